#pragma once
// The parts that the project and the phase form lay out alike:
// - the panel that fills a page (the form deletes it before its handles);
// - the budget table: a header "geplant", "effektiv", "Differenz", per row
//   a plan edit (named "edtPlan_" + member), the effective and difference
//   labels ("lblEff_", "lblDiff_" + member), amounts and minutes
//   right-aligned, group captions in bold, and for a phase the "Pauschal"
//   box of the group's first row;
// - the rate rows of "Vorgaben" with their notes;
// - the row "Verrechnungsart für Auslagen:" with its three-state override;
// - a read-only renderer whose text a rule computes from the root;
// - the order panel of a list form ("Reihenfolge:", up, down and a note)
//   above its grid.
// Main thread only.
#include <string>
#include <vector>

#include "gui/business/projects/FormRows.h"
#include "gui/business/projects/ProjektFormRules.h"

class QPushButton;
class QWidget;

namespace kalmor {

class TKernCheckBox;
class TKernEdit;
class TKernLabel;

QWidget* AddPagePanel(QWidget* page, const char* name);

struct TBudgetControls {
    std::vector<TKernEdit*> Plans;
    std::vector<TKernLabel*> Sums;  // effective, difference, by row
    std::vector<TKernCheckBox*> FlatRates;
};
// From row on; planRenderers: the renderers of planned minutes and amounts.
TBudgetControls AddBudgetTable(TFormRows& rows, int& row, const std::vector<TBudgetRow>& table,
                               const char* minutesRenderer, const char* amountRenderer, bool flatRates);

void AddRateRows(TFormRows& rows, const char* renderer);
void AddWeiterleitenRow(TFormRows& rows, int row, TKernRenderer* renderer);

struct TOrderPanel {
    QWidget* Panel;
    QPushButton* Up;
    QPushButton* Down;
};
// Inserted at the top of the list form's main panel.
TOrderPanel AddOrderPanel(QWidget* mainPanel, const char* note);

using TRuleText = std::string (*)(TKernElement* root, TKernSubscriber* subscriber);
void MakeRuleRenderer(TKernAsStringRenderer& renderer, TRuleText text);

}  // namespace kalmor
