/*
 * Provides the form for an employee's rates and the list that shows such entries in a grid. Both
 * let the user choose an active employee from a combo and a level through ratelinks::SelectStufe;
 * ChoosesLevels sets up the level edit for the form and the grid alike. The list creates one combo
 * and one level edit, keeps them hidden, and lends them to the matching columns in ColumnsShown,
 * which must run again whenever the columns change.
 */
#include "gui/business/users/frmBearbeiterLink.h"

#include <QGridLayout>
#include <QGroupBox>

#include "app/dbmQorU.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "gui/business/core/frmUserEintragList.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/business/users/frmBearbeiter.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/dialogs/ObjectPopup.h"
#include "kern/KernObject.h"

namespace kalmor {

namespace {

// Null without the dbmQOR module; the combos then get no handle to take employees from.
TKernElementHandle* ActiveEmployees() { return dbmQOR() ? &dbmQOR()->hdlBearbeiterAktiv : nullptr; }

// The employee combo: the employee's text, the active employees to choose.
void OfferActiveEmployees(TKernCombo& combo) {
    TxonKernCombo& rules = combo.Combo();
    rules.KernProperties().SetExpression("");
    // The link expression is what a choice changes, here the bearbeiter of the row; the lookup
    // handle below only supplies the candidates.
    rules.SetLinkExpression("bearbeiter");
    rules.Columns().Add()->KernProperties().SetExpression("");
    rules.Columns().GetItem(0)->SetWidth(180);
    rules.Loaded();
    rules.SetLookupHandle(ActiveEmployees());
    rules.SetLookupExpression("");
}

// In a grid the editor opens only on a cell that may be changed.
void ChoosesLevels(TKernLinkEdit& edit, bool inGrid) {
    edit.SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edit.SetShowRemoveButton(true);
    edit.Rules().RendererControlsButton = !inGrid;
    // The lambda captures nothing, so it does not depend on the edit or form it is attached to.
    // SelectStufe changes only the object passed by reference.
    edit.Rules().OnSelectObject = [](TKernObject*& object) { RunReported([&] { ratelinks::SelectStufe(object); }); };
}

}  // namespace

namespace ratelinks {

// Shared by the form and the list. The default opens a selection list for the given expression,
// and replacing it changes the choice in both places.
TChooseStufe& ChooseStufe() {
    static TChooseStufe choose = [](const std::string& expression) {
        return SelectObjectFromList(expression, nullptr, false);
    };
    return choose;
}

void SelectStufe(TKernObject*& object) {
    // When nothing is chosen, or something that is not a level, object keeps its value and the
    // entry its present level.
    if (auto* level = dynamic_cast<TBearbeiterStufe*>(ChooseStufe()(kStufen))) object = level;
}

}  // namespace ratelinks

// ------------------------------------------------------------ the link

TfrmBearbeiterLink::TfrmBearbeiterLink() {
    setObjectName("frmBearbeiterLink");
    setWindowTitle(FormText("Bearbeiteransätze"));
    resize(520, 380);
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    ownWidgets_.push_back(pnlStandard);
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    int row = 0;
    rows.Caption("Bearbeiter:", row, 0);
    cmbBearbeiter = rows.LinkCombo("cmbBearbeiter", "bearbeiter", "", ActiveEmployees(), "", {{"", 180}}, row++, 1);
    rows.Caption("Bearbeiterstufe:", row, 0);
    edtBearbeiterstufe = rows.ObjectEdit("edtBearbeiterstufe", nullptr, "bearbeiterstufe", "", row++, 1);
    ChoosesLevels(*edtBearbeiterstufe, false);
    rows.Caption("Bezeichnung:", row, 0);
    rows.Edit("edtBezeichnung", "bezeichnung", "", false, row++, 1);
    QGroupBox* group = rows.Group("Ansätze", row++, 0, 1, 2);
    TFormRows rates(group, &KernExpressionHandle, renderers_);
    // The same four rate rows as on the employee form, here read from and written to the link
    // object.
    AddRateRows(rates);
    rows.Grid()->setColumnStretch(1, 1);
    rows.Grid()->setRowStretch(row, 1);
}

TfrmBearbeiterLink::~TfrmBearbeiterLink() {
    // Runs in the destructor body, so the controls are gone before the members of this class are
    // destroyed.
    for (QWidget* widget : ownWidgets_) delete widget;
}

// ------------------------------------------------------------ the list

TfrmBearbeiterLinkList::TfrmBearbeiterLinkList() {
    setObjectName("frmBearbeiterLinkList");
    // Created as a child of theGrid, because it is to appear over a cell; it stays hidden until
    // the grid needs it as an editor.
    cmbBearbeiter = new TKernCombo(theGrid, "cmbBearbeiter");
    cmbBearbeiter->setObjectName("cmbBearbeiter");
    OfferActiveEmployees(*cmbBearbeiter);
    cmbBearbeiter->hide();
    edtBearbeiterstufe = new TKernLinkEdit(theGrid, "edtBearbeiterstufe");
    edtBearbeiterstufe->setObjectName("edtBearbeiterstufe");
    // The cell's handle holds the row's reference itself.
    ChoosesLevels(*edtBearbeiterstufe, true);
    edtBearbeiterstufe->hide();
}

TfrmBearbeiterLinkList::~TfrmBearbeiterLinkList() {
    // The column entries point to the two editors made in the constructor, so they are taken back
    // before this class is gone.
    for (int column : controlColumns_) theGridEditing->ClearColumnControl(column);
}

std::vector<TDesignColumn> TfrmBearbeiterLinkList::DesignColumns() {
    // The four rate columns differ only in expression and caption; the width of 110 and the
    // renderer for rates are the same for each.
    const auto rate = [](const char* expression, const char* caption) {
        TDesignColumn c = ListColumn(expression, caption, 110, nullptr, true);
        c.RendererName = "dbmQOR.AnsatzRenderer";
        return c;
    };
    return {ListColumn("bearbeiter", "Bearbeiter", 110),
            ListColumn("bearbeiterstufe", "Bearbeiterstufe", 110),
            rate("ansatzext", "Ansatz Extern"),
            rate("ansatzkosten", "Ansatz Kosten"),
            rate("ansatzbearbeiter", "Ansatz Bearbeiter"),
            rate("tagespauschaleext", "Tagespauschale"),
            ListColumn("bezeichnung", "Bezeichnung", 131)};
}

void TfrmBearbeiterLinkList::ColumnsShown() {
    // The stored numbers refer to the earlier column layout, so they are released before the new
    // one is read. If the two editors sat on columns 0 and 1 and "bezeichnung" now comes first, 0
    // and 1 are cleared and 1 and 2 are stored.
    for (int column : controlColumns_) theGridEditing->ClearColumnControl(column);
    controlColumns_.clear();
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        // Columns are recognised by their expression and not by position, and in lower case, so
        // the spelling "Bearbeiter" matches too.
        const std::string expression = text::LowerCase(columns.GetItem(i)->KernProperties().GetExpression());
        if (expression == "bearbeiter") theGridEditing->SetColumnCombo(i, cmbBearbeiter);
        else if (expression == "bearbeiterstufe") theGridEditing->SetColumnEdit(i, edtBearbeiterstufe);
        else continue;
        // Reached only for the two columns that got an editor; the others have left through
        // continue.
        controlColumns_.push_back(i);
    }
}

TFormClass BearbeiterLinkFormClass() { return ProvidedFormClass<TfrmBearbeiterLink>(); }
TFormClass BearbeiterLinkListFormClass() { return ProvidedFormClass<TfrmBearbeiterLinkList>(); }

}  // namespace kalmor
