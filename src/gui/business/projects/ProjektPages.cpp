/*
 * Builds the widget groups that the project and phase pages have in common and hands back the
 * controls the form must reach later. The builders place captions and bound controls through a
 * TFormRows, which supplies the grid and the binding, so the form decides by its TFormRows whether
 * the controls start bound. Nothing here keeps state or connects a button; that stays with the
 * form. MakeRuleRenderer turns a rule function into a display-only renderer, which must be set up
 * before a bound label uses it.
 */
#include "gui/business/projects/ProjektPages.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dbmQorU.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"

namespace kalmor {

// The page must not have a layout yet, as Qt accepts only one per widget. The margins are zero so
// that the panel covers the page completely.
QWidget* AddPagePanel(QWidget* page, const char* name) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(page);
    panel->setObjectName(name);
    outer->addWidget(panel);
    return panel;
}

TBudgetControls AddBudgetTable(TFormRows& rows, int& row, const std::vector<TBudgetRow>& table,
                               const char* minutesRenderer, const char* amountRenderer, bool flatRates) {
    constexpr int kCellWidth = 110;
    TBudgetControls made;
    for (auto [title, column] : {std::pair{"geplant", 2}, std::pair{"effektiv", 3}, std::pair{"Differenz", 4}}) {
        QLabel* header = rows.Caption(title, row, column);
        header->setFixedWidth(kCellWidth);
        header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    ++row;
    std::string group;
    for (const TBudgetRow& budget : table) {
        // Compares text, since group is a std::string; the empty start value makes the first row
        // write its caption.
        if (budget.Group != group) {
            group = budget.Group;
            QLabel* caption = rows.Caption(budget.Group, row, 0);
            QFont bold = caption->font();
            bold.setBold(true);
            caption->setFont(bold);
        }
        rows.Caption(budget.Caption, row, 1);
        const std::string member = budget.Plan;
        // Only the planned cell takes the caller's renderers. The two sums have fixed ones, so a
        // project's minutes row pairs "CascMinuteRenderer" in the edit with "MinuteRenderer" in
        // the labels.
        const char* sumRenderer = budget.Minutes ? "MinuteRenderer" : "TwoDigitCurrencyRenderer";
        TKernEdit* plan = rows.Edit(("edtPlan_" + member).c_str(), member,
                                    budget.Minutes ? minutesRenderer : amountRenderer, true, row, 2);
        TKernLabel* effective = rows.Value(("lblEff_" + member).c_str(), budget.Effective, sumRenderer, true, row, 3);
        TKernLabel* difference = rows.Value(("lblDiff_" + member).c_str(), budget.Difference, sumRenderer, true, row, 4);
        for (QWidget* cell : std::initializer_list<QWidget*>{plan, effective, difference}) cell->setFixedWidth(kCellWidth);
        made.Plans.push_back(plan);
        // Keeps two entries per table row: row i has its effective label at 2 * i and its
        // difference at 2 * i + 1.
        made.Sums.push_back(effective);
        made.Sums.push_back(difference);
        if (flatRates && budget.FlatRate)
            made.FlatRates.push_back(
                rows.Check((std::string("chk_") + budget.FlatRate).c_str(), "Pauschal", budget.FlatRate, row, 5));
        ++row;
    }
    return made;
}

// Lines are counted from 0, so the TFormRows needs a grid of its own. The note column takes the
// spare width and the edits stay at 100 pixels.
void AddRateRows(TFormRows& rows, const char* renderer) {
    const struct {
        const char* caption;
        const char* expression;
        const char* note;
    } rates[] = {{"Ansatz Extern:", "ansatzext", nullptr},
                 {"Ansatz Kosten:", "ansatzkosten", "Normkostensatz"},
                 {"Ansatz Bearbeiter:", "ansatzbearbeiter", "interner Stundensatz (Lohn)"},
                 {"Tagespauschale:", "tagespauschaleext", nullptr}};
    int row = 0;
    for (const auto& rate : rates) {
        rows.Caption(rate.caption, row, 0);
        rows.Edit((std::string("edt_") + rate.expression).c_str(), rate.expression, renderer, true, row, 1)
            ->setFixedWidth(100);
        if (rate.note) rows.Caption(rate.note, row, 2)->setStyleSheet("color: palette(mid)");
        ++row;
    }
    rows.Grid()->setColumnStretch(2, 1);
}

// The label shows the value in force while the box edits the "x" member. The grayed state must
// stay allowed, or a user could not return the box to neither yes nor no.
void AddWeiterleitenRow(TFormRows& rows, int row, TKernRenderer* renderer) {
    rows.Caption("Verrechnungsart für Auslagen:", row, 0);
    rows.Value("lblAuslagenweiterleiten", "auslagenweiterleiten", renderer, false, row, 1)->setMinimumWidth(90);
    rows.Check("chkAuslagenweiterleiten", "weiterleiten?", "xAuslagenweiterleiten", row, 2)->AllowGrayed = true;
}

TOrderPanel AddOrderPanel(QWidget* mainPanel, const char* note) {
    TOrderPanel made{new QWidget(mainPanel), nullptr, nullptr};
    made.Panel->setObjectName("pnlOrder");
    auto* order = new QHBoxLayout(made.Panel);
    order->setContentsMargins(4, 2, 4, 2);
    order->addWidget(new QLabel(FormText("Reihenfolge:"), made.Panel));
    made.Up = new QPushButton(QString::fromUtf8("▲"), made.Panel);
    made.Up->setObjectName("btnUp");
    made.Down = new QPushButton(QString::fromUtf8("▼"), made.Panel);
    made.Down->setObjectName("btnDown");
    for (QPushButton* button : {made.Up, made.Down}) {
        button->setFixedWidth(28);
        order->addWidget(button);
    }
    order->addWidget(new QLabel(FormText(note), made.Panel));
    order->addStretch(1);
    // The list form's main panel must already have a box layout, because the cast is not checked;
    // index 0 puts the buttons above whatever it holds.
    static_cast<QBoxLayout*>(mainPanel->layout())->insertWidget(0, made.Panel);
    return made;
}

// The rule is a plain function pointer, so only functions and lambdas without captures fit.
void MakeRuleRenderer(TKernAsStringRenderer& renderer, TRuleText text) {
    renderer.OnGetAsString = [text](TKernDirectElement* element, int32_t, const std::string&) {
        return text(element, nullptr);
    };
    renderer.OnSubscribe = [text](TKernElement* element, int32_t representation, const std::string& expression,
                                  TKernSubscriber* subscriber) {
        xonRendererSubscribe(element, representation, expression, subscriber);
        // The rule runs a second time just for its subscriptions, and its text is dropped. Without
        // this call, changes to the members that the rule reads by itself would not be reported
        // through the rule.
        if (subscriber) text(element, subscriber);
    };
    renderer.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
}

}  // namespace kalmor
