/*
 * Edits the rights of one user or group as an ordered list, with a grid above and the fields of
 * one right below. SetUser puts the user into hdlAbstractUser; hdlBerechtigungen derives the list
 * from it, and its current element is the right that the edits, buttons and both queues work on.
 * Renderers turn a right into text and hand typed text to the rule functions, while the ellipsis
 * buttons get their values from replaceable chooser functions. The queues follow the current right
 * and its kind and set the radio buttons and edits, so most handlers only have to change the data.
 */
#include "gui/business/users/frmBerechtigungen.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <memory>

#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "binding/KernGUIHandler.h"
#include "gui/business/system/SettingsGrids.h"
#include "gui/business/users/RightsEditorRules.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernMemo.h"
#include "business/users/qorSecurityUtils.h"
#include "gui/dialogs/ExpressionEdit.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/forms/SelectClasses.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"

namespace kalmor {

namespace {


// Both helpers accept an empty row: a null element, a missing value or an object of another class
// gives nullptr, which the renderers below test for or pass on.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }
TBenutzerRecht* RightOf(TKernElement* element) { return dynamic_cast<TBenutzerRecht*>(ObjectOf(element)); }

// Background of an edit that may be changed; the colour below marks a read-only one. The second
// queue sets them together with the read-only state.
constexpr TColor kWindowColour{0xFFFFFF};
constexpr TColor kButtonFaceColour{0xF0F0F0};

// Kept untranslated, because this constant is set up before a language can be chosen;
// edtMemberButtonClick translates it when it shows it.
const char* const kNoDatentypOrObject =
    "Wählen Sie erst den Datentyp / Eintrag aus, für den diese Berechtigung gelten soll, bevor Sie die weiteren "
    "Eigenschaften dieser Berechtigung editieren..";

// Subscribes to what decides how a right may be edited. A change of the kind asks for new
// subscriptions, since another kind object brings other flags to watch; the rest asks only for a
// new evaluation. Without a subscriber nothing happens, so callers that want just the present
// state pass null.
void WatchRight(TBenutzerRecht* right, TKernSubscriber* watch) {
    if (!right || !watch) return;
    right->RechtTypMember()->DefaultSubscribe(watch, RequestResubscribe);
    right->GrantDenyMember()->DefaultSubscribe(watch, RequestReevaluate);
    // The target sits in klassen for a class right and in eintrag for an object right, so each is
    // watched only where it exists.
    if (auto* classRight = dynamic_cast<TClassRecht*>(right))
        classRight->KlassenMember()->DefaultSubscribe(watch, RequestReevaluate);
    if (auto* objectRight = dynamic_cast<TObjektRecht*>(right))
        objectRight->eintragMember()->DefaultSubscribe(watch, RequestReevaluate);
    // Without a kind there are no flags to watch; the subscription on RechtTyp above brings the
    // caller back once a kind is set.
    if (TRechtTyp* kind = right->RechtTypObject())
        for (TKernMember* flag : {static_cast<TKernMember*>(kind->CanDenyMember()),
                                  static_cast<TKernMember*>(kind->CanAssignToClassMember()),
                                  static_cast<TKernMember*>(kind->CanAssignToMembersMember()),
                                  static_cast<TKernMember*>(kind->IdxMember())})
            flag->DefaultSubscribe(watch, RequestReevaluate);
}

// The edit is editable only while the flag and the write right allow.
bool Editable(TKernElement* element, const char* member, bool TRightFields::*field, TKernSubscriber* subscriber) {
    // The watches are placed before the answer is worked out, so a field that is locked now is
    // asked about again when the kind or target changes. field points to one flag of TRightFields:
    // with &TRightFields::Member only that flag and the write right on the named member count. No
    // right gives false.
    TBenutzerRecht* right = RightOf(element);
    WatchRight(right, subscriber);
    return right && EditableRightFields(right).*field && xonRendererMayModify(right, 1, member, subscriber);
}

// A double click accepts like the OK button. It also makes the row current, so Selected() then
// returns the row that was clicked.
QTreeWidget* ChooserGrid(QDialog* dialog, const char* name, const QStringList& titles) {
    auto* grid = new QTreeWidget(dialog);
    grid->setObjectName(name);
    grid->setRootIsDecorated(false);
    grid->setHeaderLabels(titles);
    QObject::connect(grid, &QTreeWidget::itemDoubleClicked, dialog, [dialog] { dialog->accept(); });
    return grid;
}

// The buttons only end the dialog with Accepted or Rejected. The choice is read afterwards from
// the current row, which works because the choosers keep the dialog on their stack until
// Selected() has been called.
void ChooserButtons(QDialog* dialog, QVBoxLayout* page) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(ToQString(Translate("&OK")), dialog);
    ok->setObjectName("btnOK");
    auto* cancel = new QPushButton(ToQString(Translate("&Abbrechen")), dialog);
    cancel->setObjectName("btnCancel");
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    page->addLayout(buttons);
}

}  // namespace

// ------------------------------------------------------------ choosers

TfrmPopUpSelectRechtTyp::TfrmPopUpSelectRechtTyp(QWidget* owner, const std::string& classText, TRechtTyp* current)
    : QDialog(owner), kinds_(RightKindsFor(TKernSystem::FindDefaultSystem(), classText)) {
    setObjectName("frmPopUpSelectRechtTyp");
    setWindowTitle(ToQString(Translate("Benutzerrecht auswählen")));
    resize(520, 360);
    auto* page = new QVBoxLayout(this);
    auto* hint = new QLabel(ToQString(Translate(
                                "Wählen Sie das gewünschte Benutzerrecht aus und klicken Sie anschliessend auf OK. In der "
                                "Liste erscheinen nur diejenigen Rechte, welche für den gewählten Datentypen anwendbar sind.")),
                            this);
    hint->setWordWrap(true);
    page->addWidget(hint);
    grdRechtTypen = ChooserGrid(this, "grdRechtTypen", {ToQString(Translate("Bezeichnung")), ToQString(Translate("Beschreibung"))});
    // Adds one row for each kind in the order of kinds_. Selected() uses the row number as index
    // into that vector, so rows must be neither skipped nor sorted without changing it too.
    for (TRechtTyp* kind : kinds_) {
        auto* item = new QTreeWidgetItem(grdRechtTypen, {ToQString(Translate(TextOf(kind->BezeichnungMember()))),
                                                         ToQString(Translate(TextOf(kind->BeschreibungMember())))});
        // If the current kind is not among those offered for the class text, this loop preselects
        // nothing.
        if (kind == current) grdRechtTypen->setCurrentItem(item);
    }
    grdRechtTypen->setColumnWidth(0, 200);
    page->addWidget(grdRechtTypen, 1);
    ChooserButtons(this, page);
}

// Without a current row the index is -1 and the result nullptr; with the third row current it is
// 2, which gives kinds_[2].
TRechtTyp* TfrmPopUpSelectRechtTyp::Selected() const {
    const int row = grdRechtTypen->indexOfTopLevelItem(grdRechtTypen->currentItem());
    return row >= 0 && row < static_cast<int>(kinds_.size()) ? kinds_[static_cast<size_t>(row)] : nullptr;
}

TfrmPopUpSelectKernMember::TfrmPopUpSelectKernMember(QWidget* owner, TKernClassRTInfo* cls, const std::string& current)
    : QDialog(owner) {
    setObjectName("frmPopUpSelectKernMember");
    setWindowTitle(ToQString(Translate("Feld auswählen")));
    resize(300, 400);
    auto* page = new QVBoxLayout(this);
    grdMembers = ChooserGrid(this, "grdMembers", {ToQString(Translate("Feldname"))});
    for (const std::string& name : MemberNamesOf(cls)) {
        auto* item = new QTreeWidgetItem(grdMembers, {ToQString(name)});
        if (text::SameText(name, current)) grdMembers->setCurrentItem(item);
    }
    page->addWidget(grdMembers, 1);
    ChooserButtons(this, page);
}

// The name is read back from the row's text, so the column has to show the plain member name, not
// a translation. Without a current row the result is empty, which ChooseMember treats as nothing
// chosen.
std::string TfrmPopUpSelectKernMember::Selected() const {
    QTreeWidgetItem* item = grdMembers->currentItem();
    return item ? item->text(0).toStdString() : std::string();
}

// ------------------------------------------------------------ the frame

TfrmBerechtigungen::TAsk& TfrmBerechtigungen::Ask() {
    // A static returned by reference: all frames share the one function, and assigning to Ask()
    // replaces it for all of them, which lets the handlers run without a dialog. The five
    // functions below work in the same way. Here only Yes counts as consent; any other answer is a
    // refusal.
    static TAsk ask = [](QWidget* owner, const std::string& question) {
        return ShowMessageBox(owner, question, Translate("Bestätigung"), {TMsgButtons::YesNo, TMsgIcon::Question, 0}) ==
               TMsgAnswer::Yes;
    };
    return ask;
}

TfrmBerechtigungen::TInform& TfrmBerechtigungen::Inform() {
    static TInform inform = [](QWidget* owner, const std::string& text) {
        ShowMessageBox(owner, text, Translate("Information"), {TMsgButtons::Ok, TMsgIcon::Information, 0});
    };
    return inform;
}

TfrmBerechtigungen::TChooseKind& TfrmBerechtigungen::ChooseKind() {
    // nullptr stands for a cancelled dialog as well as for OK without a row; edtRechtButtonClick
    // then leaves the kind as it is.
    static TChooseKind choose = [](QWidget* owner, const std::string& classText, TRechtTyp* current) -> TRechtTyp* {
        TfrmPopUpSelectRechtTyp dialog(owner, classText, current);
        return dialog.exec() == QDialog::Accepted ? dialog.Selected() : nullptr;
    };
    return choose;
}

TfrmBerechtigungen::TChooseMember& TfrmBerechtigungen::ChooseMember() {
    static TChooseMember choose = [](QWidget* owner, TKernClassRTInfo* cls, const std::string& current) {
        TfrmPopUpSelectKernMember dialog(owner, cls, current);
        const bool ok = dialog.exec() == QDialog::Accepted;
        const std::string chosen = ok ? dialog.Selected() : std::string();
        // A cancelled dialog and OK without a row both give back the current name in lower case,
        // so the caller can write the result without asking whether anything was chosen. After a
        // cancel, "Name" comes back as "name".
        return chosen.empty() ? text::LowerCase(current) : chosen;
    };
    return choose;
}

TfrmBerechtigungen::TChooseClass& TfrmBerechtigungen::ChooseClass() {
    // The return value tells whether result may be used; edtKlasseOrObjektButtonClick writes
    // klassen only on true.
    static TChooseClass choose = [](QWidget* owner, const std::string& preset, std::string& result) {
        return SelectClassesDialog(owner, preset, false, false, result);
    };
    return choose;
}

TfrmBerechtigungen::TEditExpression& TfrmBerechtigungen::EditExpression() {
    static TEditExpression edit = [](QWidget* owner, TKernClassRTInfo* cls, const std::string& expression,
                                     std::string& result) {
        // The outcome is judged by comparing texts: result starts as the old expression, and only
        // a difference afterwards counts as an edit. A dialog that leaves the text unchanged
        // therefore gives false, whether it was confirmed or not.
        result = expression;
        EditOclExpression(cls ? cls->GetClassTypeInfo() : nullptr, expression, owner, result, &GetUserRightOcl());
        return result != expression;
    };
    return edit;
}

// The order matters: handles and renderers are set up before the controls that refer to them, and
// the queues become active last, as their callbacks use the edits and radio buttons.
TfrmBerechtigungen::TfrmBerechtigungen(QWidget* parent)
    : TfmeQor(parent), queEnableDisableGrantDeny(this), queEnableDisableClassOrMemberName(this) {
    setObjectName("frmBerechtigungen");
    TKernRenderer* translate = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;

    hdlAbstractUser.SetName("hdlAbstractUser");
    hdlAbstractUser.SetExpression("self");
    hdlBerechtigungen.SetName("hdlBerechtigungen");
    // Sorted by orderIdx, the member whose write right Move() asks for before it shifts a right.
    hdlBerechtigungen.SetExpression("rechte->orderby(orderIdx)");
    hdlBerechtigungen.SetAutoFirst(true);
    hdlBerechtigungen.SetKernHandle(&hdlAbstractUser);

    // The expression of the column is taken as a member name, with grantdeny standing in for an
    // empty one.
    rdrGrantDenyAsString.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string& expression) {
        TKernObject* row = ObjectOf(element);
        return row ? GrantDenyText(row->FindMemberByName(expression.empty() ? "grantdeny" : expression)) : std::string();
    };
    // Has to find the member by the same rule as OnGetAsString; otherwise the cell would watch a
    // member other than the one it shows.
    rdrGrantDenyAsString.OnSubscribe = [](TKernElement* element, int32_t, const std::string& expression,
                                          TKernSubscriber* subscriber) {
        WatchShown(element, subscriber);
        if (TKernObject* row = ObjectOf(element); row && subscriber)
            if (TKernMember* member = row->FindMemberByName(expression.empty() ? "grantdeny" : expression))
                member->DefaultSubscribe(subscriber, RequestReevaluate);
    };
    // The column is for display only. The value is changed through the radio buttons, where
    // WriteGrant also checks whether denying is allowed.
    rdrGrantDenyAsString.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };

    // One text for both sorts of right: an object right shows the string representation of its
    // entry, or nothing while it has none, and any other right shows its target class text.
    rdrClassTypeEintrag.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) -> std::string {
        TBenutzerRecht* right = RightOf(element);
        if (auto* objectRight = dynamic_cast<TObjektRecht*>(right))
            return objectRight->eintragObject() ? objectRight->eintragObject()->GetStringRepresentation(1) : "";
        return TargetClassText(right);
    };
    // WatchRight covers klassen and eintrag, the two places the shown target comes from.
    rdrClassTypeEintrag.OnSubscribe = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        WatchShown(element, subscriber);
        WatchRight(RightOf(element), subscriber);
    };
    // Only a class right takes typed text. An object right gets its entry in this frame by a drop,
    // which OnDragOver and OnDragDrop below decide on separately.
    rdrClassTypeEintrag.OnMayModify = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        return dynamic_cast<TClassRecht*>(RightOf(element)) &&
               Editable(element, "klassen", &TRightFields::KlasseOrObjekt, subscriber);
    };
    rdrClassTypeEintrag.OnSetAsString = [](TKernDirectElement* element, const std::string& value, int32_t,
                                           const std::string&) {
        SetRightClassText(dynamic_cast<TClassRecht*>(RightOf(element)), value);
    };

    // An object dropped on the edit becomes an object right's object.
    const auto droppedEntry = [](TKernElement* element) -> TKernObject* {
        // Shared by drag-over and drop, so both apply the same conditions: an object right,
        // exactly one dragged object, the write right on eintrag, and an object that is a
        // TEintrag. Two dragged entries, for example, give nullptr even if each would fit.
        TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
        auto* right = dynamic_cast<TObjektRecht*>(RightOf(element));
        if (!right || dragged.Count() != 1 || !right->CheckRight(BusinessSession(), kRightWrite, "eintrag", nullptr))
            return nullptr;
        return dynamic_cast<TEintrag*>(dragged.GetKernObject(0));
    };
    // droppedEntry is captured by copy, because the local lambda is gone once the constructor has
    // returned.
    rdrClassTypeEintrag.OnDragOver = [droppedEntry](TKernElement* element, TKernDropMode, bool, TKernRendererData*, int) {
        return droppedEntry(element) != nullptr;
    };
    rdrClassTypeEintrag.OnDragDrop = [droppedEntry](TKernElement* element, TKernDropMode, int) {
        // The conditions are tested again at the drop instead of relying on the answer given while
        // dragging, as the right or the dragged list may have changed since.
        if (TKernObject* entry = droppedEntry(element)) SetObjectRightEntry(RightOf(element), entry);
    };

    rdrMemberName.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) -> std::string {
        TBenutzerRecht* right = RightOf(element);
        return right ? TextOf(right->MemberNameMember()) : "";
    };
    rdrMemberName.OnSubscribe = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        WatchShown(element, subscriber);
        if (TBenutzerRecht* right = RightOf(element); right && subscriber)
            right->MemberNameMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    };
    rdrMemberName.OnMayModify = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        return Editable(element, "membername", &TRightFields::Member, subscriber);
    };
    rdrMemberName.OnSetAsString = [](TKernDirectElement* element, const std::string& value, int32_t, const std::string&) {
        SetRightMemberName(RightOf(element), value);
    };

    rndRightExpression.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) -> std::string {
        TBenutzerRecht* right = RightOf(element);
        return right ? TextOf(right->ExpressionMember()) : "";
    };
    rndRightExpression.OnSubscribe = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        WatchShown(element, subscriber);
        if (TBenutzerRecht* right = RightOf(element); right && subscriber)
            right->ExpressionMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    };
    rndRightExpression.OnMayModify = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        return Editable(element, "expression", &TRightFields::Expression, subscriber);
    };
    // An empty error text means the expression is accepted. Otherwise the message appears from
    // within the validation, and false refuses the text; this is captured only for the message and
    // its owner window.
    rndRightExpression.OnValidateString = [this](TKernDirectElement* element, const std::string& value, int32_t,
                                                 const std::string&) {
        const std::string error = RightExpressionError(RightOf(element), value);
        if (!error.empty()) Inform()(this, error);
        return error.empty();
    };
    rndRightExpression.OnSetAsString = [](TKernDirectElement* element, const std::string& value, int32_t,
                                          const std::string&) { SetRightExpression(RightOf(element), value); };

    // The class or object a right names, as its edit below shows it.
    KernGrid1 = SettingsGrid(this, "KernGrid1", hdlBerechtigungen,
                             {{"Klasse/Objekt", "self", &rdrClassTypeEintrag, 150},
                              {"Feldname", "memberName", nullptr, 100},
                              {"Recht", "rechttyp", translate, 110},
                              {"erteilen/verweigern?", "grantdeny", &rdrGrantDenyAsString, 135},
                              {"Expression", "expression", nullptr, 100},
                              {"Bemerkung", "bemerkung", renderers_.Find("MultilineRenderer"), 90}},
                             false);
    // The handler comes in as a pointer to member, so one lambda can build both arrows; click is
    // captured by value because the connection outlives this call.
    auto arrow = [this](const char* name, Qt::ArrowType type, const char* hint, void (TfrmBerechtigungen::*click)()) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setArrowType(type);
        button->setAutoRaise(true);
        button->setToolTip(ToQString(Translate(hint)));
        connect(button, &QToolButton::clicked, this, [this, click] { RunReported([this, click] { (this->*click)(); }); });
        return button;
    };
    btnUp = arrow("btnUp", Qt::UpArrow, "Verschiebt die aktuell markierte Berechtigung nach oben",
                  &TfrmBerechtigungen::btnUpClick);
    btnDown = arrow("btnDown", Qt::DownArrow, "Verschiebt die aktuell markierte Berechtigung nach unten",
                    &TfrmBerechtigungen::btnDownClick);

    auto* group = new QGroupBox(ToQString(Translate("Berechtigung bearbeiten")), this);
    group->setObjectName("grpBerechtigung");
    // All four edits are bound to hdlBerechtigungen, so their expressions start at the current
    // right and they follow the row chosen in the grid.
    auto edit = [&](const char* name, const char* expression, TKernRenderer* renderer, bool ellipsis) {
        auto* e = new TKernEdit(group, name);
        e->setObjectName(name);
        e->KernProperties().SetExpression(expression);
        if (renderer) e->KernProperties().SetRenderer(renderer);
        e->Binding().SetKernHandle(&hdlBerechtigungen);
        if (ellipsis) e->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        return e;
    };
    edtRecht = edit("edtRecht", "rechttyp", translate, true);
    // Stops typing, since the kind is an object to be picked. The button still works:
    // edtRechtButtonClick, unlike the other three ellipsis handlers, does not ask for the
    // read-only state.
    edtRecht->SetReadOnly(true);
    edtRecht->OnButtonClick = [this] { RunReported([this] { edtRechtButtonClick(); }); };
    // self hands the whole right to the renderer, because the text comes from a different member
    // depending on the class of the right.
    edtKlasseOrObjekt = edit("edtKlasseOrObjekt", "self", &rdrClassTypeEintrag, true);
    // Lets the edit take drops at all; which object is accepted is decided by the renderer's
    // OnDragOver.
    edtKlasseOrObjekt->KernProperties().SetDropMode(TKernDropMode::bdpReplace);
    edtKlasseOrObjekt->OnButtonClick = [this] { RunReported([this] { edtKlasseOrObjektButtonClick(); }); };
    edtMember = edit("edtMember", "membername", &rdrMemberName, true);
    edtMember->OnButtonClick = [this] { RunReported([this] { edtMemberButtonClick(); }); };
    edtExpression = edit("edtExpression", "expression", &rndRightExpression, true);
    edtExpression->OnButtonClick = [this] { RunReported([this] { edtExpressionButtonClick(); }); };
    rdoErteilen = new QRadioButton(ToQString(Translate("erteilen")), group);
    rdoErteilen->setObjectName("rdoErteilen");
    rdoVerweigern = new QRadioButton(ToQString(Translate("verweigern")), group);
    rdoVerweigern->setObjectName("rdoVerweigern");
    connect(rdoErteilen, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoErteilenClick(); }); });
    connect(rdoVerweigern, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoVerweigernClick(); }); });
    memBemerkung = new TKernMemo(group, "memBemerkung");
    memBemerkung->setObjectName("memBemerkung");
    memBemerkung->KernProperties().SetExpression("bemerkung");
    memBemerkung->Binding().SetKernHandle(&hdlBerechtigungen);
    memBemerkung->setFixedHeight(48);
    auto* fields = new QGridLayout(group);
    auto caption = [&](const char* text, int row, int column) {
        fields->addWidget(new QLabel(ToQString(Translate(text)), group), row, column);
    };
    caption("Recht:", 0, 0);
    fields->addWidget(edtRecht, 0, 1);
    caption("Klasse/Objekt:", 0, 2);
    fields->addWidget(edtKlasseOrObjekt, 0, 3);
    auto* grant = new QHBoxLayout;
    grant->addWidget(rdoErteilen);
    grant->addWidget(rdoVerweigern);
    grant->addStretch(1);
    fields->addLayout(grant, 1, 1);
    caption("Feldname:", 1, 2);
    fields->addWidget(edtMember, 1, 3);
    caption("Expression:", 2, 0);
    fields->addWidget(edtExpression, 2, 1, 1, 3);
    caption("Bemerkungen:", 3, 0);
    fields->addWidget(memBemerkung, 3, 1, 1, 3);
    // The two field columns share the spare width, while the caption columns 0 and 2 keep the
    // width of their texts.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto button = [this](const char* name, const char* text, void (TfrmBerechtigungen::*click)()) {
        auto* b = new QPushButton(ToQString(Translate(text)), this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, click] { RunReported([this, click] { (this->*click)(); }); });
        return b;
    };
    btnNeuBerechtigung = button("btnNeuBerechtigung", "Neue &Berechtigung", &TfrmBerechtigungen::btnNeuBerechtigungClick);
    btnNeuObjRecht = button("btnNeuObjRecht", "Neue &Objekt-Berechtigung", &TfrmBerechtigungen::btnNeuObjRechtClick);
    btnBerechtigungLoeschen =
        button("btnBerechtigungLoeschen", "Berechtigung lösc&hen", &TfrmBerechtigungen::btnBerechtigungLoeschenClick);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    top->addWidget(KernGrid1, 1);
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(btnUp);
    arrows->addWidget(btnDown);
    arrows->addStretch(1);
    top->addLayout(arrows);
    page->addLayout(top, 1);
    page->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNeuBerechtigung);
    buttons->addWidget(btnNeuObjRecht);
    buttons->addWidget(btnBerechtigungLoeschen);
    buttons->addStretch(1);
    page->addLayout(buttons);

    queEnableDisableGrantDeny.Name = "queEnableDisableGrantDeny";
    queEnableDisableGrantDeny.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) {
        queEnableDisableGrantDenyMakeKernCurrent(s, r);
    };
    queEnableDisableGrantDeny.SetActive(true);
    queEnableDisableClassOrMemberName.Name = "queEnableDisableClassOrMemberName";
    queEnableDisableClassOrMemberName.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) {
        queEnableDisableClassOrMemberNameMakeKernCurrent(s, r);
    };
    queEnableDisableClassOrMemberName.SetActive(true);
}

TfrmBerechtigungen::~TfrmBerechtigungen() {
    // Takes down in the reverse direction: first the queues, then the controls let go of
    // hdlBerechtigungen, then that handle lets go of hdlAbstractUser. The controls are child
    // widgets, deleted by the QWidget destructor only after the handle members are gone, so a
    // binding left in place would point to a destroyed handle.
    queEnableDisableGrantDeny.SetActive(false);
    queEnableDisableClassOrMemberName.SetActive(false);
    KernGrid1->Grid().SetKernHandle(nullptr);
    for (TKernEdit* e : {edtRecht, edtKlasseOrObjekt, edtMember, edtExpression}) e->Binding().SetKernHandle(nullptr);
    memBemerkung->Binding().SetKernHandle(nullptr);
    hdlBerechtigungen.SetKernHandle(nullptr);
    hdlAbstractUser.SetRoot(nullptr);
}

// Setting the root is enough: the list, the current right and the controls follow through the
// handles and the queues' subscriptions. nullptr releases the user, as the destructor does.
void TfrmBerechtigungen::SetUser(TAbstractUser* user) { hdlAbstractUser.SetRoot(user); }

// nullptr when there is no current right. The click handlers test for that, and the queue
// callbacks pass it on to MayDeny and EditableRightFields.
TBenutzerRecht* TfrmBerechtigungen::CurrentRight() {
    return dynamic_cast<TBenutzerRecht*>(hdlBerechtigungen.GetCurrentElement());
}

void TfrmBerechtigungen::btnNeuBerechtigungClick() {
    // When no right was created, the current row stays where it was. Otherwise the last row
    // becomes current so that the fields below show the new right, which relies on it being sorted
    // to the end.
    if (!NewClassRight(dynamic_cast<TAbstractUser*>(hdlAbstractUser.GetValue()))) return;
    hdlBerechtigungen.Last();
}

void TfrmBerechtigungen::btnNeuObjRechtClick() {
    if (!NewObjectRight(dynamic_cast<TAbstractUser*>(hdlAbstractUser.GetValue()))) return;
    hdlBerechtigungen.Last();
}

void TfrmBerechtigungen::btnBerechtigungLoeschenClick() {
    TBenutzerRecht* right = CurrentRight();
    // || stops at a missing right, so the question appears only when there is something to delete.
    if (!right || !Ask()(this, Translate("Möchten Sie die aktuelle Berechtigung wirklich löschen?"))) return;
    right->DeleteEintrag();
}

// step is -1 for up and +1 for down. The write right on orderidx is asked of the current right
// alone, with a null subscriber since the answer is needed just once; what happens at either end
// of the list is up to MoveRight.
void TfrmBerechtigungen::Move(int step) {
    TBenutzerRecht* right = CurrentRight();
    if (!right || !xonRendererMayModify(right, 1, "orderidx", nullptr)) return;
    MoveRight(right, step);
}

void TfrmBerechtigungen::btnUpClick() { Move(-1); }
void TfrmBerechtigungen::btnDownClick() { Move(+1); }

void TfrmBerechtigungen::edtRechtButtonClick() {
    TBenutzerRecht* right = CurrentRight();
    // The write right is asked for directly, because edtRecht is permanently read-only and its
    // state says nothing about whether the kind may change.
    if (!right || !right->CheckRight(BusinessSession(), kRightWrite, "RechtTyp", nullptr)) return;
    // The target class text narrows the offered kinds to those that fit it, and the present kind
    // is preselected. nullptr from the chooser writes nothing.
    if (TRechtTyp* kind = ChooseKind()(this, TargetClassText(right), right->RechtTypObject())) right->SetRechtTypObject(kind);
}

void TfrmBerechtigungen::edtKlasseOrObjektButtonClick() {
    auto* right = dynamic_cast<TClassRecht*>(CurrentRight());
    // An object right ends here, as the cast gives nullptr. The read-only state dates from the
    // last run of the queue, so the flag is worked out anew to take in changes made since then.
    if (!right || edtKlasseOrObjekt->GetReadOnly() || !EditableRightFields(right).KlasseOrObjekt) return;
    std::string result;
    if (ChooseClass()(this, right->KlassenMember()->GetAsString(), result)) right->KlassenMember()->SetAsString(result);
}

void TfrmBerechtigungen::edtMemberButtonClick() {
    TBenutzerRecht* right = CurrentRight();
    if (!right || edtMember->GetReadOnly() || !EditableRightFields(right).Member) return;
    // The member list is taken from the target class, so without one there is nothing to choose
    // from and the user is told to set it first.
    if (TargetClassText(right).empty()) {
        Inform()(this, Translate(kNoDatentypOrObject));
        return;
    }
    // Takes the name as it stands in the edit, not the stored one, as the preset. The result is
    // written without a test, because the default chooser returns the preset in lower case when
    // nothing was picked.
    right->MemberNameMember()->SetAsString(ChooseMember()(this, TargetClass(right), edtMember->Text()));
}

void TfrmBerechtigungen::edtExpressionButtonClick() {
    TBenutzerRecht* right = CurrentRight();
    // The write right on the expression member is asked for here as well, since the dialog does
    // not pass through the renderer's OnMayModify.
    if (!right || edtExpression->GetReadOnly() || !EditableRightFields(right).Expression ||
        !right->CheckMemberRight(BusinessSession(), kRightWrite, right->ExpressionMember(), nullptr))
        return;
    std::string result;
    // False means the text did not change, and nothing is written. A changed text goes through
    // SetRightExpression, the same way as one typed into the edit.
    if (EditExpression()(this, TargetClass(right), TextOf(right->ExpressionMember()), result))
        SetRightExpression(right, result);
}

void TfrmBerechtigungen::WriteGrant(bool grant) {
    // updating_ is set while the queue callback puts the marks on the buttons, so setting them
    // can't be taken for a choice by the user.
    if (updating_) return;
    TBenutzerRecht* right = CurrentRight();
    // Nothing to do when the value is already there: a click on "erteilen" with grantdeny true
    // compares true with true and returns.
    if (!right || IsTrue(right->GrantDenyMember()) == grant) return;
    // Only denying depends on MayDeny; granting is not limited by it. The queue callback enables
    // rdoVerweigern by the same test.
    if (!grant && !MayDeny(right)) return;
    if (!xonRendererMayModify(right, 1, "grantdeny", nullptr)) {
        // Qt has already moved the mark to the clicked button. Calling the callback directly,
        // without a subscriber, places no watches and just sets the buttons back to the stored
        // value.
        queEnableDisableGrantDenyMakeKernCurrent(nullptr, false);
        return;
    }
    right->GrantDenyMember()->SetAsBoolean(grant);
}

void TfrmBerechtigungen::rdoErteilenClick() { WriteGrant(true); }
void TfrmBerechtigungen::rdoVerweigernClick() { WriteGrant(false); }

void TfrmBerechtigungen::queEnableDisableGrantDenyMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Another current right asks for new subscriptions, because the members watched by WatchRight
    // then belong to the former one.
    if (watch) hdlBerechtigungen.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TBenutzerRecht* right = CurrentRight();
    WatchRight(right, watch);
    updating_ = true;
    // A stored true puts the mark on rdoErteilen, a stored false on rdoVerweigern.
    const bool grant = right && IsTrue(right->GrantDenyMember());
    rdoErteilen->setChecked(grant);
    rdoVerweigern->setChecked(right && !grant);
    rdoVerweigern->setEnabled(MayDeny(right));
    updating_ = false;
}

// Has the same watches as the callback above but its own queue, and sets only the three edits that
// TRightFields covers. edtRecht is left out because it stays read-only, and the remark because no
// flag governs it.
void TfrmBerechtigungen::queEnableDisableClassOrMemberNameMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) hdlBerechtigungen.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TBenutzerRecht* right = CurrentRight();
    WatchRight(right, watch);
    const TRightFields fields = EditableRightFields(right);
    const std::pair<TKernEdit*, bool> edits[] = {
        {edtKlasseOrObjekt, fields.KlasseOrObjekt}, {edtMember, fields.Member}, {edtExpression, fields.Expression}};
    // Read-only state and colour are set together so that they cannot disagree. With Member false,
    // for example, edtMember turns read-only and grey, and edtMemberButtonClick returns at its
    // GetReadOnly() test.
    for (const auto& [control, editable] : edits) {
        control->SetReadOnly(!editable);
        control->SetBaseColor(editable ? kWindowColour : kButtonFaceColour);
    }
}

}  // namespace kalmor
