/*
 * Builds the absence list form: the main grid comes from the base class, a combo picks the type in
 * its cells, and a second grid shows the absences of an employee's groups. The constructor creates
 * the extra parts hidden or disabled; SetRootObject then looks at the container and switches the
 * label, the panel and its list handle together. ColumnsShown ties the combo to wherever the type
 * column currently stands. The group grid takes its rows from hdlGroupAbwesenheiten, which derives
 * them from the container handle, and is sorted through that handle's comparer.
 */
#include "gui/business/worktime/frmAbwesenheitList.h"

#include <QBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

#include "app/dbmQorU.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "gui/business/core/frmUserEintragList.h"
#include "gui/business/projects/FormRows.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"

namespace kalmor {

TfrmAbwesenheitList::TfrmAbwesenheitList() {
    setObjectName("frmAbwesenheitList");
    // The cast needs MainPanel to carry a box layout. Index 0 puts the label above what the base
    // class has laid out, while the group panel is appended at the end.
    auto* main = static_cast<QBoxLayout*>(MainPanel->layout());
    lblBearbeiterAbwesenheiten = new QLabel(FormText("Abwesenheiten für Bearbeiter"), MainPanel);
    lblBearbeiterAbwesenheiten->setObjectName("lblBearbeiterAbwesenheiten");
    main->insertWidget(0, lblBearbeiterAbwesenheiten);
    lblBearbeiterAbwesenheiten->hide();

    hdlGroupAbwesenheiten.SetName("hdlGroupAbwesenheiten");
    hdlGroupAbwesenheiten.SetKernHandle(&hdlContainer);
    // The type cast in the expression only fits a container whose parent entry is an employee, so
    // the handle starts disabled and SetRootObject enables it after checking exactly that.
    hdlGroupAbwesenheiten.SetExpression("parenteintrag->oclAsType(Projektbearbeiter).gruppen.abwesenheiten");
    hdlGroupAbwesenheiten.SetEnabled(false);

    pnlGroupAbwesenheiten = new QWidget(MainPanel);
    pnlGroupAbwesenheiten->setObjectName("pnlGroupAbwesenheiten");
    auto* panel = new QVBoxLayout(pnlGroupAbwesenheiten);
    panel->setContentsMargins(0, 4, 0, 0);
    panel->addWidget(new QLabel(FormText("Abwesenheiten von Bearbeitergruppen"), pnlGroupAbwesenheiten));
    grdAbwesenheitenGruppe = new TKernObjectGrid(pnlGroupAbwesenheiten, "grdAbwesenheitenGruppe");
    grdAbwesenheitenGruppe->setObjectName("grdAbwesenheitenGruppe");
    grdAbwesenheitenGruppe->setMinimumHeight(120);
    TxonKernGrid& grid = grdAbwesenheitenGruppe->Grid();
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goRowSelect);
    grid.DefaultRowHeight = 17;
    grid.SetShowSummary(false);
    // This column has no expression, only a renderer; its width of 17 equals the row height, which
    // makes the cell square.
    xongrid::TKernGridColumn* icon = grid.AddColumn();
    icon->SetWidth(17);
    icon->KernProperties().SetRenderer(&rndFirstColumn);
    struct Column {
        const char* title;
        const char* expression;
        int width;
        const char* renderer;
    };
    for (const Column& c : {Column{"Datum", "datum", 74, nullptr}, Column{"bis Datum", "bisdatum", 74, nullptr},
                            Column{"Typ", "typlink", 80, nullptr}, Column{"Gruppe", "bearbeiter", 80, nullptr},
                            Column{"Beschreibung", "beschreibung", 135, nullptr},
                            Column{"Stunden", "minutenabwesend", 60, "MinuteRenderer"}}) {
        xongrid::TKernGridColumn* column = grid.AddColumn();
        column->Title().SetCaption(Translate(c.title));
        column->KernProperties().SetExpression(c.expression);
        column->SetWidth(c.width);
        column->ColReadOnly = true;
        // Only the hours name a renderer, so theirs is the one column looked up in dbmQOR and
        // aligned right.
        if (c.renderer) {
            column->KernProperties().SetRenderer(renderers_.Find("dbmQOR", c.renderer));
            column->SetAlignment(TKernAlignment::Right);
        }
    }
    grid.OnSetOrder = [this](TxonKernCustomGrid*, const std::string& expression, TxonSortOrder order) {
        grdAbwesenheitenGruppeSetOrder(expression, order);
    };
    grid.SetKernHandle(&hdlGroupAbwesenheiten);
    panel->addWidget(grdAbwesenheitenGruppe);
    main->addWidget(pnlGroupAbwesenheiten);
    pnlGroupAbwesenheiten->hide();

    cmbAbwesenheitsTyp = new TKernCombo(theGrid, "cmbAbwesenheitsTyp");
    cmbAbwesenheitsTyp->setObjectName("cmbAbwesenheitsTyp");
    TxonKernCombo& types = cmbAbwesenheitsTyp->Combo();
    types.KernProperties().SetExpression("");
    types.SetLinkExpression("typlink");
    for (const auto& [expression, width] : {std::pair{"code", 50}, std::pair{"beschrieb", 150}}) {
        xongrid::TKernGridColumn* shown = types.Columns().Add();
        shown->KernProperties().SetExpression(expression);
        shown->SetWidth(width);
    }
    types.Loaded();
    // Without a data module the combo is simply left without a lookup handle.
    if (dbmQOR()) types.SetLookupHandle(&dbmQOR()->hdlQorSystem);
    types.SetLookupExpression("abwesenheitstyp->select(aktiv)->orderby(beschrieb)");
    cmbAbwesenheitsTyp->hide();
}

TfrmAbwesenheitList::~TfrmAbwesenheitList() {
    // Members die after this body but before the base class takes down the widgets, so the links
    // are cut here: the grid must not keep a pointer to the handle, nor the handle one to
    // cmpGroupList, which is destroyed before it.
    if (typColumn_ >= 0) theGridEditing->ClearColumnControl(typColumn_);
    hdlGroupAbwesenheiten.SetKernComparer(nullptr);
    grdAbwesenheitenGruppe->Grid().SetKernHandle(nullptr);
    hdlGroupAbwesenheiten.SetKernHandle(nullptr);
}

std::vector<TDesignColumn> TfrmAbwesenheitList::DesignColumns() {
    return {ListColumn("datum", "Datum", 74), ListColumn("bisdatum", "bis Datum", 74), ListColumn("typlink", "Typ", 80),
            ListColumn("beschreibung", "Beschreibung", 216),
            ListColumn("minutenabwesend", "Stunden", 60, renderers_.Find("dbmQOR", "MinuteRenderer"), true)};
}

// Finds the type column by its expression, because its index changes with the columns shown: in
// the design order typlink follows two others, but moved to the front it is 0. The combo is taken
// off the old index first, or it would stay on a foreign column. With no such column typColumn_
// stays -1 and no combo is attached.
void TfrmAbwesenheitList::ColumnsShown() {
    if (typColumn_ >= 0) theGridEditing->ClearColumnControl(typColumn_);
    typColumn_ = -1;
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    for (int i = 0; i < columns.Count() && typColumn_ < 0; ++i)
        if (text::SameText(columns.GetItem(i)->KernProperties().GetExpression(), "typlink")) typColumn_ = i;
    if (typColumn_ >= 0) theGridEditing->SetColumnCombo(typColumn_, cmbAbwesenheitsTyp);
}

// The comparer is detached before its expression and order change, so the handle never sorts by a
// half-changed one. With coNone it stays detached and the order of the expression's result
// applies.
void TfrmAbwesenheitList::grdAbwesenheitenGruppeSetOrder(const std::string& expression, TxonSortOrder order) {
    hdlGroupAbwesenheiten.SetKernComparer(nullptr);
    if (order == coNone) return;
    cmpGroupList.SetExpression(expression);
    cmpGroupList.SetOrder(order);
    hdlGroupAbwesenheiten.SetKernComparer(&cmpGroupList);
}

// A null container or one of another type makes the first cast null, which counts as no employee.
// Handle and panel follow the same flag, so the expression's cast is not left enabled for a group.
void TfrmAbwesenheitList::SetRootObject(TKernObject* container) {
    TfrmQorKernGridList::SetRootObject(container);
    auto* wrapper = dynamic_cast<TWrapperLinkContainer*>(container);
    const bool employee = wrapper && dynamic_cast<TProjektbearbeiter*>(wrapper->GetContainerParent());
    hdlGroupAbwesenheiten.SetEnabled(employee);
    pnlGroupAbwesenheiten->setVisible(employee);
    lblBearbeiterAbwesenheiten->setVisible(employee);
}

TFormClass AbwesenheitListFormClass() { return ProvidedFormClass<TfrmAbwesenheitList>(); }

}  // namespace kalmor
