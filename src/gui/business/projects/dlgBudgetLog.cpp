/*
 * Shows and edits the logged changes of one planned phase value in a small dialog placed over the
 * edit it came from. The constructor takes the phase and the member name from the owner's binding,
 * then chains two handles: one holds the phase, the next lists its changes and feeds the grid.
 * Whether the user may read the member is only recorded, so the caller must ask MayShow() before
 * showing the dialog. Deleting goes through the grid's current row and has its own right check.
 */
#include "gui/business/projects/dlgBudgetLog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "gui/business/projects/FormRows.h"
#include "gui/business/projects/ProjektFormRules.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/QtText.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

TdlgBudgetLog::TdlgBudgetLog(TKernEdit* owner, const std::string& title) : QDialog(owner) {
    setObjectName("dlgBudgetLog");
    if (!owner) throw EKernInternal("owner is no KernEdit");
    TKernElementHandle* handle = owner->Binding().GetKernHandle();
    // A missing handle or an empty one ends up as a null phase, and so in the same error as a
    // value of another type.
    TKernElement* value = handle ? handle->GetValueElement() : nullptr;
    phase_ = dynamic_cast<TProjektPhase*>(value ? value->GetValue() : nullptr);
    if (!phase_) throw EKernInternal("Handle.value is no Phase");
    member_ = owner->KernProperties().GetExpression();
    mayShow_ = phase_->CheckRight(BusinessSession(), kRightRead, member_);
    // The type of the member, not its name, chooses the columns: a currency member shows "oldwert"
    // and "newwert", any other "oldminuten" and "newminuten".
    const bool amounts = dynamic_cast<TBACurrency*>(phase_->MemberByName(member_)) != nullptr;

    setWindowTitle(ToQString(BudgetLogCaption(title)));
    resize(620, 300);
    auto* layout = new QVBoxLayout(this);
    hdlPhase.SetName("hdlPhase");
    hdlPhase.SetRoot(phase_);
    hdlChanges.SetName("hdlChanges");
    hdlChanges.SetKernHandle(&hdlPhase);
    // For the edit of "planWertExt" the list expression is "changesplanWertExt".
    hdlChanges.SetExpression("changes" + member_);
    grdChanges = new TKernObjectGrid(this, "grdChanges");
    grdChanges->setObjectName("grdChanges");
    TxonKernGrid& grid = grdChanges->Grid();
    grid.SetAddMode(TxonAddMode::amNone);
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing | goTabs);
    grid.SetFixedCols(1);
    grid.DefaultRowHeight = 17;
    grid.SetShowSummary(false);
    // The one fixed column: narrow, with no expression or caption, so the data columns start at
    // index 1.
    grid.AddColumn()->SetWidth(11);
    const struct {
        const char* caption;
        std::string expression;
        const char* renderer;
        bool readOnly;
        int width;
    } columns[] = {
        {"Datum", "datum", "", false, 80},
        {"Wert alt", amounts ? "oldwert" : "oldminuten", amounts ? "TwoDigitCurrencyRenderer" : "MinuteRenderer", true, 90},
        {"Wert neu", amounts ? "newwert" : "newminuten", amounts ? "TwoDigitCurrencyRenderer" : "MinuteRenderer", true, 90},
        {"Bemerkung", "comment", "", false, 180},
        {"MA", "creator", "", true, 80},
    };
    for (const auto& c : columns) {
        xongrid::TKernGridColumn* column = grid.AddColumn();
        column->Title().SetCaption(Translate(c.caption));
        column->KernProperties().SetExpression(c.expression);
        // Columns with a renderer hold numbers and are right-aligned; the others keep the grid's
        // default display.
        if (*c.renderer) {
            column->KernProperties().SetRenderer(renderers_.Find("dbmQOR", c.renderer));
            column->SetAlignment(TKernAlignment::Right);
        }
        column->ColReadOnly = c.readOnly;
        column->SetWidth(c.width);
    }
    grdChangesEditing = new TKernGridCellEditing(grdChanges->View());
    // Bound last, when the columns already have their expressions and renderers.
    grid.SetKernHandle(&hdlChanges);
    layout->addWidget(grdChanges, 1);
    auto* buttons = new QHBoxLayout;
    btnDelete = new QPushButton(FormText("Zeile löschen"), this);
    btnDelete->setObjectName("btnDelete");
    btnClose = new QPushButton(FormText("Schliessen"), this);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunReported([this] { btnDeleteClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // At the owner edit's top-left corner on the screen.
    move(owner->mapToGlobal(QPoint(0, 0)));
}

// The grid must go first, by hand: the handles and renderers are members and would be destroyed
// before the QDialog base deletes its child widgets, leaving the grid bound to dead objects. The
// cell editing works on the grid's view, so it goes before the grid.
TdlgBudgetLog::~TdlgBudgetLog() {
    delete grdChangesEditing;
    grdChanges->Grid().SetKernHandle(nullptr);
    delete grdChanges;
}

void TdlgBudgetLog::btnDeleteClick() {
    auto* change = dynamic_cast<TKernObject*>(grdChanges->Grid().GetCurrentElement());
    // The row's element may hold the entry as its value; if so, one step leads to the entry
    // itself. If that value is no object, the cast gives null and nothing is deleted.
    if (change && change->GetValue()) change = dynamic_cast<TKernObject*>(change->GetValue());
    auto* entry = dynamic_cast<TBudgetChange*>(change);
    // No current row, another type or a missing delete right ends the click without a message.
    if (!entry || !entry->CheckRight(BusinessSession(), kRightDelete)) return;
    entry->Delete();
}

}  // namespace kalmor
