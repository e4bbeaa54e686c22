// List and column definitions: the defaults of new definitions, their
// owners for modification and rights, and the order of a grid's columns.
#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"

namespace kalmor {

namespace {

// Transient definitions may be read and created, never written or deleted.
void TransientRight(int32_t right, bool& isFinal, bool& result) {
    // Write and delete are refused and every other right is granted, whoever asks: no session,
    // user or member enters the decision. isFinal is set for both answers.
    result = !(right == kRightWrite || right == kRightDelete);
    isFinal = true;
}

}  // namespace

void TAbstractGridDef::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    ZeilenhoeheMember()->SetAsInteger(17);
    // Null instead of a value, so a new definition can be told from one where these two were set.
    GhostrowMember()->SetToNull();
    EditingMember()->SetToNull();
}

// A definition that hangs on a role and lies in no folder answers nullptr here, although
// DoCheckRight lets the role decide its rights.
TKernObject* TGridDef::ModifOwner() { return ordnerObject(); }

void TGridDef::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                            TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // The folder comes before the role, which is asked only when there is no folder. Both get an
    // empty member name, so they answer for themselves as a whole and not for the single member of
    // this definition.
    if (TAbstractOrdner* folder = ordnerObject()) {
        folder->DoCheckRight(session, right, "", subscriber, isFinal, result);
    } else if (TLinkRolle* role = linkrolleObject()) {
        role->DoCheckRight(session, right, "", subscriber, isFinal, result);
    } else {
        TAbstractGridDef::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
        // Without folder and role the right is granted whatever the base class answered; its call
        // above still counts for isFinal.
        result = true;
    }
}

void TTransientGridDef::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber*,
                                     bool& isFinal, bool& result) {
    TransientRight(right, isFinal, result);
}

void TAbstractGridColDef::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    FontNameMember()->SetAsString("MS Sans Serif");
    AlignmentMember()->SetAsInteger(0);
    // -1 means "no place yet"; QorMemberChanged replaces it once the column is linked to a grid.
    OrderIdxMember()->SetAsInteger(-1);
    ColorMember()->SetAsString("");
    FontColorMember()->SetAsString("");
    ControlDefinitionMember()->SetToNull();
    NurLesenMember()->SetAsBoolean(false);
    SortOrderMember()->SetAsInteger(0);
    TitelFontSizeMember()->SetAsInteger(8);
    TitelColorMember()->SetAsString("clBtnFace");
    RepresentationMember()->SetAsInteger(1);
    TitelFontNameMember()->SetAsString("MS Sans Serif");
    TabStopMember()->SetAsBoolean(true);
    TitelFontColorMember()->SetAsString("clWindowText");
    FontSizeMember()->SetAsInteger(8);
}

TKernObject* TGridColDef::ModifOwner() { return griddefObject(); }

void TGridColDef::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                               TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // The question climbs from the column to its grid, and a TGridDef passes it on to its folder
    // or role. A column without a grid is granted every right.
    if (TAbstractGridDef* grid = griddefObject()) {
        grid->DoCheckRight(session, right, "", subscriber, isFinal, result);
    } else {
        TAbstractGridColDef::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
        result = true;
    }
}

void TGridColDef::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TAbstractGridColDef::QorMemberChanged(Session, Sender);
    TAbstractGridDef* grid = griddefObject();
    if (!grid) return;
    // Only a column still at -1 is numbered, so an index set before linking survives.
    if (Sender == griddefMember() && OrderIdxMember()->GetAsInteger() == -1) {
        OrderIdxMember()->SetAsInteger(GetNextOrderIdx(grid->gridcolsMember(), "orderidx"));
    } else if (Sender == SortOrderMember() && SortOrderMember()->GetAsInteger() > 0) {
        // A positive sort order takes the sorting away from the grid's other columns: with 1, -1
        // and 0 on them, setting 2 here leaves them all at 0. Writing 0 fails the test above, so
        // the resets can't start further ones.
        TKernMultiLink* cols = grid->gridcolsMember();
        for (int i = 0; i < cols->Count(); ++i) {
            auto* other = dynamic_cast<TAbstractGridColDef*>(cols->GetKernObject(i));
            if (other && other != this && other->SortOrderMember()->GetAsInteger() != 0)
                other->SortOrderMember()->SetAsInteger(0);
        }
    }
}

void TTransientGridColDef::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber*,
                                        bool& isFinal, bool& result) {
    TransientRight(right, isFinal, result);
}

}  // namespace kalmor
