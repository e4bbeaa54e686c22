/*
 * Shows evaluations of recorded fees and times, either for many details side by side or for one
 * object alone. The base form keeps the object in KernExpressionHandle, and the grid and value
 * labels read through that handle. The multi form chains DetailHandle to it; its check boxes, sort
 * buttons and bar limit lead to FillChart, which rebuilds the bar chart from the same sorted
 * details the grid shows. The single form binds labels to expressions and refills its percentage
 * chart on Refresh; the employee form remodels that finished layout for productive time. Grid and
 * labels are child widgets that outlive the forms' members, so the destructors unhook them first.
 */
#include "gui/business/evaluations/frmQorAnaKern.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QIntValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "gui/business/evaluations/AuswertRules.h"
#include "gui/business/projects/FormRows.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/platform/QtText.h"
#include "platform/LocaleText.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"

namespace kalmor {

namespace {

// Answers null for a null element as well as for a value that is not a TKernObject, so callers
// need only one test.
TKernObject* ObjectOf(TKernElement* element) {
    return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr);
}

}  // namespace

// ------------------------------------------------------------ base

TfrmQorAnaKern::TfrmQorAnaKern() {
    KernExpressionHandle.SetName("KernExpressionHandle");
    // The expression "self" makes the handle's value the root itself, which is how GetRootObject
    // gets back what SetRootObject put in.
    KernExpressionHandle.SetExpression("self");
}

TfrmQorAnaKern::~TfrmQorAnaKern() = default;

// The handle takes the object before the base class runs, so GetRootObject and Evaluation already
// answer the new object during the inherited part.
void TfrmQorAnaKern::SetRootObject(TKernObject* object) {
    KernExpressionHandle.SetRoot(object);
    TfrmObjectBase::SetRootObject(object);
}

// No separate pointer is kept: the handle is the one place that knows the object, and without a
// root the answer is null.
TKernObject* TfrmQorAnaKern::GetRootObject() { return ObjectOf(KernExpressionHandle.GetValue()); }

// Null when there is no root or when the root is not an evaluation; callers test for it before
// they read details or draw bars.
TAuswertBase* TfrmQorAnaKern::Evaluation() { return dynamic_cast<TAuswertBase*>(GetRootObject()); }

// ------------------------------------------------------------ multi

TfrmQorAnaKernMulti::TfrmQorAnaKernMulti() {
    setObjectName("frmQorAnaKernMulti");
    const std::vector<auswert::TMeasure>& measures = auswert::Measures();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    // The left panel: the measures by their caption group.
    auto* left = new QWidget(this);
    left->setObjectName("pnlLeft");
    auto* panel = new QGridLayout(left);
    panel->setContentsMargins(2, 2, 2, 2);
    panel->setVerticalSpacing(1);
    // The numbers are indexes into auswert::Measures(), listed in the order they appear on the
    // panel.
    struct Group {
        const char* caption;
        std::vector<int> measures;
    };
    // Each index from 0 to 18 stands in exactly one group, so each slot of checks and sorts gets
    // its widget; a new measure has to be entered here too, or its slot stays null and the loops
    // over kMeasureCount would dereference it. The key figures must stay the last group, because
    // the constructor hides their heading through groupLabels.back().
    const Group groups[] = {{"total:", {4, 2, 6, 7}},
                            {"offen:", {1, 10, 11}},
                            {"verrechnet:", {0, 3, 5, 8, 9, 12}},
                            {"Kennzahlen:", {13, 14, 15, 16, 17, 18}}};
    // Sized in advance because the widgets are created in panel order but stored by measure index:
    // checks[i] and sorts[i] belong to Measures()[i].
    checks.resize(auswert::kMeasureCount);
    sorts.resize(auswert::kMeasureCount);
    // Headings and measures share one running row: "total:" takes row 0, its four measures rows 1
    // to 4, and "offen:" follows in row 5.
    int row = 0;
    for (const Group& group : groups) {
        auto* label = new QLabel(FormText(group.caption), left);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        groupLabels.push_back(label);
        panel->addWidget(label, row++, 0, 1, 2);
        for (int index : group.measures) {
            const auswert::TMeasure& m = measures[index];
            auto* check = new QCheckBox(left);
            // The object names are more than labels for tests: the stored standard lists them, and
            // SortExpression derives the sort expression from the button's name.
            check->setObjectName(QString("chk") + m.Name);
            check->setProperty("tag", m.Group);
            // Radio buttons with the same parent exclude each other, so one sort is active across
            // all groups, not one per group.
            auto* sort = new QRadioButton(FormText(m.SortCaption), left);
            sort->setObjectName(QString("btn") + m.Name);
            checks[index] = check;
            sorts[index] = sort;
            panel->addWidget(check, row, 0);
            panel->addWidget(sort, row++, 1);
            // The signal is clicked, not toggled, so setChecked from code does not come back here;
            // code that checks a box and wants the consequences has to call CheckClick itself.
            connect(check, &QCheckBox::clicked, this, [this, index] { RunReported([this, index] { CheckClick(index); }); });
            connect(sort, &QRadioButton::clicked, this, [this, index] { RunReported([this, index] { SortClick(index); }); });
        }
    }
    panel->addWidget(new QLabel(FormText("aktuelle Sortierung:"), left), row++, 0, 1, 2);
    lblSortierung = new QLabel(left);
    lblSortierung->setObjectName("lblSortierung");
    panel->addWidget(lblSortierung, row++, 0, 1, 2);
    panel->addWidget(new QLabel(FormText("max. Anzahl Balken"), left), row++, 0, 1, 2);
    auto* barsRow = new QHBoxLayout;
    // The starting text is given before textChanged is connected, and nothing changes it until the
    // chart exists, so FillChart is not called too early.
    edtMaxBalken = new QLineEdit("10", left);
    edtMaxBalken->setObjectName("edtMaxBalken");
    // The validator limits what is typed; an empty field still counts as an intermediate state, so
    // the text can be read while it holds no number.
    edtMaxBalken->setValidator(new QIntValidator(0, 99999, edtMaxBalken));
    edtMaxBalken->setFixedWidth(60);
    udUp = new QToolButton(left);
    udUp->setArrowType(Qt::UpArrow);
    udUp->setObjectName("udUp");
    udDown = new QToolButton(left);
    udDown->setArrowType(Qt::DownArrow);
    udDown->setObjectName("udDown");
    barsRow->addWidget(edtMaxBalken);
    barsRow->addWidget(udUp);
    barsRow->addWidget(udDown);
    barsRow->addStretch(1);
    panel->addLayout(barsRow, row++, 0, 1, 2);
    // Steps from the number in the field, or from 0 when MaxBars finds none, and stops at 0: "10"
    // becomes 11 or 9, while an empty field becomes 1 or 0. Setting the text emits textChanged
    // when it differs, and that redraws the chart.
    const auto step = [this](int by) {
        const std::optional<int> now = auswert::MaxBars(edtMaxBalken->text().toStdString());
        edtMaxBalken->setText(QString::number(std::max(0, now.value_or(0) + by)));
    };
    connect(udUp, &QToolButton::clicked, this, [step] { step(1); });
    connect(udDown, &QToolButton::clicked, this, [step] { step(-1); });
    connect(edtMaxBalken, &QLineEdit::textChanged, this, [this] { RunReported([this] { FillChart(); }); });
    btnStandard = new QPushButton(FormText("als Standard"), left);
    btnStandard->setObjectName("btnStandard");
    connect(btnStandard, &QPushButton::clicked, this, [this] { RunReported([this] { btnStandardClick(); }); });
    panel->addWidget(btnStandard, row++, 0, 1, 2);
    panel->addWidget(new QLabel(FormText("Aufwand in Stunden.Dezimal"), left), row++, 0, 1, 2);
    // The empty row after the last one takes all spare height and keeps the controls together at
    // the top.
    panel->setRowStretch(row, 1);
    layout->addWidget(left);

    auto* right = new QVBoxLayout;
    lblCaption = new QLabel(this);
    lblCaption->setObjectName("lblCaption");
    QFont big = lblCaption->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    lblCaption->setFont(big);
    right->addWidget(lblCaption);
    stack_ = new QStackedWidget(this);

    DetailHandle.SetName("DetailHandle");
    // Evaluated from the value of KernExpressionHandle, so the details belong to whatever object
    // the form shows.
    DetailHandle.SetExpression("details");
    DetailHandle.SetKernHandle(&KernExpressionHandle);
    // The direction is fixed to descending here; SortClick later changes only the expression. Grid
    // and chart both read DetailHandle, so they receive the details in the same order.
    srtListComparer.SetOrder(coDescending);
    DetailHandle.SetKernComparer(&srtListComparer);
    theGrid = new TKernObjectGrid(stack_, "theGrid");
    theGrid->setObjectName("theGrid");
    {
        TxonKernGrid& grid = theGrid->Grid();
        grid.SetAddMode(TxonAddMode::amNone);
        grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing);
        grid.DefaultRowHeight = 17;
        grid.AddColumn()->SetWidth(11);
        // Without this setting the grid gets no key figure columns, matching the boxes and buttons
        // hidden further down.
        const bool keyFigures = GetBoolProperty("AuswertShowKennzahlen");
        for (const auswert::TGridColumn& c : auswert::GridColumns(keyFigures)) {
            xongrid::TKernGridColumn* column = grid.AddColumn();
            column->Title().SetCaption(Translate(c.Caption));
            column->KernProperties().SetExpression(c.Expression);
            // The caption column is the only one treated as text: it gets a fixed width of 200 and
            // keeps its default renderer and alignment, while the others are right-aligned
            // numbers.
            const bool first = std::string(c.Expression) == "caption";
            // Numeric columns are as wide as their translated title plus 24 pixels, but at least
            // 90: a title of 50 pixels gives 90, one of 100 gives 124.
            const int titleWidth = theGrid->fontMetrics().horizontalAdvance(ToQString(Translate(c.Caption))) + 24;
            column->SetWidth(first ? 200 : std::max(90, titleWidth));
            if (!first) {
                column->KernProperties().SetRenderer(
                    renderers_.Find("dbmQOR", c.Minutes ? "DezimalRenderer" : "TwoDigitCurrencyRenderer"));
                column->SetAlignment(TKernAlignment::Right);
                column->Title().SetAlignment(TKernAlignment::Right);
            }
            column->ColReadOnly = true;
            column->SetSummed(c.Summed);
        }
        // The sums as their cells show them: minutes in decimal hours.
        grid.DefaultOnGetSumAsString = [](TKernDirectElement* sum, int32_t, const std::string& expression) {
            auto* amount = dynamic_cast<TxonCurrency*>(sum);
            // A sum that is missing or not a currency counts as zero.
            const Currency value = amount ? amount->GetAsCurrency() : Currency{};
            // The column is found by its expression, ignoring case, among all columns including
            // the key figures. Sums of minutes are divided by 60, so 90 minutes appear as 1.5
            // hours with two decimals; other sums stay as they are.
            for (const auswert::TGridColumn& c : auswert::GridColumns(true))
                if (c.Minutes && text::LowerCase(c.Expression) == text::LowerCase(expression))
                    return CurrToStrNumber(Currency::FromScaled(value.Scaled / 60), 2);
            return CurrToStrNumber(value, 2);
        };
        grid.SummaryHeight = 19;
        grid.SetShowSummary(true);
        grid.SetKernHandle(&DetailHandle);
        theGrid->UpdateSummaryBand();
    }
    stack_->addWidget(theGrid);

    chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    bars = new QBarSeries(chart);
    chart->addSeries(bars);
    chart->setTitle(QString());
    axisX_ = new QBarCategoryAxis(chart);
    // An axis has to be added to the chart before a series can be attached to it, hence the order
    // of these calls for both axes.
    chart->addAxis(axisX_, Qt::AlignBottom);
    bars->attachAxis(axisX_);
    axisY_ = new QValueAxis(chart);
    axisY_->setLabelFormat("%.0f");
    chart->addAxis(axisY_, Qt::AlignLeft);
    bars->attachAxis(axisY_);
    // The view takes ownership of the chart, and the chart owns its series and axes.
    theChart = new QChartView(chart, stack_);
    theChart->setObjectName("theChart");
    theChart->setRenderHint(QPainter::Antialiasing);
    stack_->addWidget(theChart);
    right->addWidget(stack_, 1);
    layout->addLayout(right, 1);

    // Only "Honorar erfasst" checked, sorted by it.
    checks[auswert::MeasureIndex("SumWertInt")]->setChecked(true);
    // SortClick marks a grid column and ends in FillChart, so it can run only after grid, chart
    // and both axes exist. There is no root yet, so Details answers an empty list.
    SortClick(auswert::MeasureIndex("SumWertInt"));
    // "als Standard" for those who may do everything.
    TProjektbearbeiter* user = CurrentLogin();
    // The right governs only who sees the button; the stored standard is applied for everybody in
    // the next step.
    btnStandard->setVisible(user && user->HasClassRight(kRightAdmin, nullptr, "", false));
    ApplyStandard();
    // Has to follow ApplyStandard, which may have checked a key figure named in the stored text;
    // here such boxes are unchecked and hidden again. setChecked does not emit clicked, so the
    // chart is not redrawn until the next FillChart, for instance from SetRootObject.
    if (!GetBoolProperty("AuswertShowKennzahlen")) {
        for (int i = 0; i < auswert::kMeasureCount; ++i)
            if (auswert::IsKeyFigure(i)) {
                checks[i]->setChecked(false);
                checks[i]->setVisible(false);
                sorts[i]->setVisible(false);
            }
        // Relies on the key figures being the last entry of groups.
        groupLabels.back()->setVisible(false);
    }
}

TfrmQorAnaKernMulti::~TfrmQorAnaKernMulti() {
    // The grid is a child widget and is deleted only in the QWidget destructor, after DetailHandle
    // is gone, so it must let go of the handle here.
    theGrid->Grid().SetKernHandle(nullptr);
    // With comparer and parent handle detached too, the order in which these members are destroyed
    // no longer matters.
    DetailHandle.SetKernComparer(nullptr);
    DetailHandle.SetKernHandle(nullptr);
}

// Replays the stored choice as if the user had clicked it. The text is searched for the object
// names of boxes and buttons; a blank text leaves the constructor's choice as it is.
void TfrmQorAnaKernMulti::ApplyStandard() {
    const std::string standard = GetPropertyAsString("AuswStandardDisp");
    if (text::Trim(standard).empty()) return;
    checks[auswert::MeasureIndex("SumWertExt")]->setChecked(false);
    for (int i = 0; i < auswert::kMeasureCount; ++i) {
        if (auswert::InStandard(standard, checks[i]->objectName().toStdString()) && !checks[i]->isChecked()) {
            // Setting the box does not emit clicked, so CheckClick is called by hand to apply the
            // rules of AfterCheck. These may change other boxes, which is why the condition reads
            // the current state of each box in turn.
            checks[i]->setChecked(true);
            CheckClick(i);
        }
        if (auswert::InStandard(standard, sorts[i]->objectName().toStdString())) {
            sorts[i]->setChecked(true);
            // If the text names more than one sort button, the last one in measure order wins.
            SortClick(i);
        }
    }
}

// The inherited call comes first because FillChart reads the details through the handle it sets.
// For an object that is not an evaluation the caption is cleared and the chart gets no details.
void TfrmQorAnaKernMulti::SetRootObject(TKernObject* object) {
    TfrmQorAnaKern::SetRootObject(object);
    auto* evaluation = dynamic_cast<TAuswertBase*>(object);
    lblCaption->setText(evaluation ? ToQString(Translate(evaluation->CaptionMember()->GetAsString())) : QString());
    FillChart();
}

void TfrmQorAnaKernMulti::Refresh() { FillChart(); }

// Hands the state after the click, together with the clicked index, to AfterCheck and puts the
// complete answer back into the boxes. Which measures may be shown together is decided there, not
// here.
void TfrmQorAnaKernMulti::CheckClick(int index) {
    // A call that arrives while the boxes are being set returns at once, so one click leads to one
    // pass and one redraw.
    if (checking_) return;
    checking_ = true;
    std::vector<bool> checked;
    for (QCheckBox* check : checks) checked.push_back(check->isChecked());
    checked = auswert::AfterCheck(checked, index);
    for (int i = 0; i < auswert::kMeasureCount; ++i) checks[i]->setChecked(checked[i]);
    checking_ = false;
    FillChart();
}

// Makes one measure the sort key for comparer, caption, grid columns and chart together. It is
// called for clicks and also directly by the constructor and ApplyStandard.
void TfrmQorAnaKernMulti::SortClick(int index) {
    // Unlike the plain index operator, at throws for an index outside the list.
    QRadioButton* button = sorts.at(index);
    // Changes nothing after a real click, but calls from code need it; it also releases the button
    // that was checked before.
    button->setChecked(true);
    const std::string expression = auswert::SortExpression(button->objectName().toStdString());
    srtListComparer.SetExpression(expression);
    sortCaption_ = button->text().toStdString();
    lblSortierung->setText(button->text());
    TxonKernGrid& grid = theGrid->Grid();
    for (int c = 0; c < grid.Columns().Count(); ++c) {
        xongrid::TKernGridColumn* column = grid.Columns().GetItem(c);
        // Only the column's side is turned to lower case, so SortExpression has to answer in lower
        // case for a column to match.
        const bool sorted = text::LowerCase(column->KernProperties().GetExpression()) == expression;
        grid.ReadingColumns = true;
        column->SetOrder(sorted ? coAscending : coNone);
        grid.ReadingColumns = false;
    }
    // The chart holds copied values and does not follow the comparer, so a new order needs a new
    // fill.
    FillChart();
}

// Collects the names ApplyStandard looks for: a measure named SumWertInt contributes
// "chkSumWertInt" when shown and "btnSumWertInt" when sorted by.
void TfrmQorAnaKernMulti::btnStandardClick() {
    std::vector<std::string> names;
    for (QCheckBox* check : checks)
        if (check->isChecked()) names.push_back(check->objectName().toStdString());
    for (QRadioButton* sort : sorts)
        if (sort->isChecked()) names.push_back(sort->objectName().toStdString());
    try {
        SetStringProperty("AuswStandardDisp", auswert::StandardText(names));
    } catch (const std::exception&) {
        // Without the setting there is nothing to store.
    }
}

void TfrmQorAnaKernMulti::ShowChart(bool chartShown) {
    // The two widgets have different classes, and the cast gives both branches of the conditional
    // a common type.
    stack_->setCurrentWidget(chartShown ? static_cast<QWidget*>(theChart) : theGrid);
    if (chartShown) FillChart();
}

bool TfrmQorAnaKernMulti::ChartShown() const { return stack_->currentWidget() == theChart; }

// Reads the details in the order of the sorted handle. Without an evaluation the handle is not
// asked at all; a missing list gives an empty answer, and elements that are not objects are
// skipped.
std::vector<TKernObject*> TfrmQorAnaKernMulti::Details() {
    std::vector<TKernObject*> details;
    if (!Evaluation()) return details;
    TKernList* list = DetailHandle.GetList();
    for (int i = 0; list && i < list->Count(); ++i)
        if (TKernObject* detail = ObjectOf(list->GetElement(i))) details.push_back(detail);
    return details;
}

// Throws away all series and builds one for each checked measure, so it can be called after any
// change without knowing what changed.
void TfrmQorAnaKernMulti::FillChart() {
    // barSets returns its own list, so removing during the loop is harmless; remove also deletes
    // the set.
    for (QBarSet* set : bars->barSets()) bars->remove(set);
    const std::vector<TKernObject*> details = Details();
    const std::optional<int> max = auswert::MaxBars(edtMaxBalken->text().toStdString());
    QStringList categories;
    // Category labels come from the first checked measure only. This works because Bars gets the
    // same details and the same limit for each measure, so the n-th bar of each series must stand
    // for the same detail.
    bool first = true;
    // Starting both at 0 keeps the zero line on the axis; negative values can only push the lower
    // end down.
    double low = 0, high = 0;
    for (int i = 0; i < auswert::kMeasureCount; ++i) {
        if (!checks[i]->isChecked()) continue;
        const auswert::TMeasure& m = auswert::Measures()[i];
        auto* set = new QBarSet(ToQString(Translate(m.SeriesTitle)));
        set->setObjectName(QString("ser") + m.Name);
        for (const auswert::TBar& bar : auswert::Bars(details, m.Name, max)) {
            set->append(bar.Value);
            low = std::min(low, bar.Value);
            high = std::max(high, bar.Value);
            if (first) categories << ToQString(bar.Label);
        }
        first = false;
        bars->append(set);
    }
    axisX_->setCategories(categories);
    // Leaves 5 percent of air above the highest bar: values up to 100 give 0 to 105 before
    // rounding to even ticks. With no bars or only zeros, high equals low and the range becomes 0
    // to 1, so it is never empty.
    axisY_->setRange(low, high > low ? high * 1.05 : low + 1);
    axisY_->applyNiceNumbers();
}

// Reads the labels back from the axis, so the answer is what the chart holds, not a new
// calculation from the details.
std::vector<std::string> TfrmQorAnaKernMulti::Categories() const {
    std::vector<std::string> categories;
    for (const QString& c : axisX_->categories()) categories.push_back(c.toStdString());
    return categories;
}

// Series are identified by their translated legend title, and their values stand in the order of
// Categories.
std::vector<TfrmQorAnaKernMulti::TShownSeries> TfrmQorAnaKernMulti::ShownSeries() const {
    std::vector<TShownSeries> shown;
    for (QBarSet* set : bars->barSets()) {
        TShownSeries series{set->label().toStdString(), {}};
        for (int i = 0; i < set->count(); ++i) series.Values.push_back(set->at(i));
        shown.push_back(std::move(series));
    }
    return shown;
}

// ------------------------------------------------------------ single

TfrmQorAnaKernSingle::TfrmQorAnaKernSingle() {
    setObjectName("frmQorAnaKernSingle");
    auto* layout = new QHBoxLayout(this);
    numbers_ = new QWidget(this);
    numbers_->setObjectName("pnlZahlen");
    auto* grid = new QGridLayout(numbers_);
    grid->setHorizontalSpacing(14);
    auto* head = new QLabel(FormText("Anteile in Zahlen"), numbers_);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    grid->addWidget(head, 0, 0);
    // In the next loop this counts columns, not rows: "Honorar" goes to column 1 and "Zeit" to
    // column 2 of the heading row. After that it is reset and counts rows.
    int row = 1;
    for (const char* title : {"Honorar", "Zeit"}) {
        auto* label = new QLabel(FormText(title), numbers_);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFont(bold);
        grid->addWidget(label, 0, row++);
    }
    // One row of the table: a caption, the expression of the amount and the expression of the
    // minutes.
    struct Line {
        const char* caption;
        const char* amount;
        const char* minutes;
    };
    row = 1;
    for (const Line& line : {Line{"Gesamthaft erfasst:", "sumWertInt", "sumMinutenInt"},
                             Line{"Noch offen:", "sumWertExtOffen", "sumMinutenIntOffen"},
                             Line{"Bereits verrechnet:", "sumWertExtVerrechnet", "sumMinutenIntVerrechnet"},
                             Line{"Abgeschrieben:", "sumWertDiffVerrechnet", "sumMinutenDiffVerrechnet"}}) {
        grid->addWidget(new QLabel(FormText(line.caption), numbers_), row, 0);
        grid->addWidget(Bind(numbers_, line.amount, "TwoDigitCurrencyRenderer"), row, 1);
        grid->addWidget(Bind(numbers_, line.minutes, "MinuteRenderer"), row, 2);
        ++row;
    }
    grid->setRowMinimumHeight(row++, 10);
    grid->addWidget(new QLabel(FormText("Vom verrechneten Honorar"), numbers_), row++, 0);
    grid->addWidget(new QLabel(FormText("- tatsächlich verrechnet:"), numbers_), row, 0);
    // This expression is already bound in the table above, so two labels carry the same object
    // name; ValueLabel answers the earlier one.
    grid->addWidget(Bind(numbers_, "sumWertExtVerrechnet", "TwoDigitCurrencyRenderer"), row++, 1);
    grid->addWidget(new QLabel(FormText("- erfasst:"), numbers_), row, 0);
    grid->addWidget(Bind(numbers_, "sumWertIntVerrechnet", "TwoDigitCurrencyRenderer"), row++, 1);
    grid->setRowMinimumHeight(row++, 10);
    // The key figures have a panel of their own so that one setVisible hides captions and values
    // together.
    pnlKennzahlen = new QWidget(numbers_);
    pnlKennzahlen->setObjectName("pnlKennzahlen");
    auto* key = new QGridLayout(pnlKennzahlen);
    key->setContentsMargins(0, 0, 0, 0);
    int keyRow = 0;
    for (auto [caption, expression] : {std::pair{"Entstandene Kosten:", "kostenSum"},
                                       std::pair{"Deckungsbeitrag (DB):", "gewinnSum"},
                                       std::pair{"Kalkulatorischer DB:", "sumGewinnKalk"},
                                       std::pair{"Stundensatz (verrechnet):", "satzVerrProPraesenz"},
                                       std::pair{"Kosten pro Stunde:", "kostenSatz"},
                                       std::pair{"Gewinn pro Stunde:", "gewinnSatz"}}) {
        key->addWidget(new QLabel(FormText(caption), pnlKennzahlen), keyRow, 0);
        key->addWidget(Bind(pnlKennzahlen, expression, "TwoDigitCurrencyRenderer"), keyRow++, 1);
    }
    grid->addWidget(pnlKennzahlen, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);
    pnlKennzahlen->setVisible(GetBoolProperty("AuswertShowKennzahlen"));
    layout->addWidget(numbers_);

    percent_ = new QWidget(this);
    percent_->setObjectName("pnlProzent");
    auto* right = new QVBoxLayout(percent_);
    auto* title = new QLabel(FormText("Anteile in Prozent"), percent_);
    title->setFont(bold);
    right->addWidget(title);
    // The employee form finds this label by its text and replaces it, so a change of the wording
    // has to be made there as well.
    right->addWidget(new QLabel(FormText("am erfassten Honorar:"), percent_));
    auto* lines = new QGridLayout;
    lines->addWidget(new QLabel(FormText("Verrechnet:"), percent_), 0, 0);
    lines->addWidget(Bind(percent_, "prozWertExtVerrechnet", "TwoDigitCurrencyRenderer"), 0, 1);
    lines->addWidget(new QLabel("%", percent_), 0, 2);
    lines->addWidget(new QLabel(FormText("Noch offen:"), percent_), 1, 0);
    lines->addWidget(Bind(percent_, "prozWertExtOffen", "TwoDigitCurrencyRenderer"), 1, 1);
    lines->addWidget(new QLabel("%", percent_), 1, 2);
    right->addLayout(lines);
    // Each name is "ser" followed by the member whose value the bar shows; FillChart depends on
    // this form.
    ProzChart = PercentChart(percent_, "ProzChart",
                             {{"serProzWertExtVerrechnet", "% verrechnet"}, {"serProzWertExtOffen", "% offen"}});
    right->addWidget(ProzChart, 1);
    layout->addWidget(percent_, 1);
}

TfrmQorAnaKernSingle::~TfrmQorAnaKernSingle() {
    // The labels are child widgets and live on until the QWidget destructor, when the handle and
    // renderers they point to are gone. Labels a derived form made through Bind are in the same
    // list and are released here too.
    for (TKernLabel* label : values_) {
        label->Binding().SetKernHandle(nullptr);
        label->KernProperties().SetRenderer(nullptr);
    }
}

// Creates a label that shows one expression of the current object and enters it in values_, which
// the destructor and ValueLabel rely on. The expression also becomes the object name.
TKernLabel* TfrmQorAnaKernSingle::Bind(QWidget* parent, const std::string& expression, const char* renderer) {
    auto* label = new TKernLabel(parent, expression);
    label->setObjectName(ToQString(expression));
    label->Alignment = TKernAlignment::Right;
    label->KernProperties().SetExpression(expression);
    label->KernProperties().SetRenderer(renderers_.Find("dbmQOR", renderer));
    label->Binding().SetKernHandle(&KernExpressionHandle);
    label->setMinimumWidth(90);
    values_.push_back(label);
    return label;
}

// Answers the first label bound under this name, or null if there is none.
TKernLabel* TfrmQorAnaKernSingle::ValueLabel(const std::string& expression) const {
    for (TKernLabel* label : values_)
        if (label->objectName() == ToQString(expression)) return label;
    return nullptr;
}

// Builds only the series with named, empty sets; FillChart adds axes and values later. The view
// owns the chart, so no other pointer to it is kept.
QChartView* TfrmQorAnaKernSingle::PercentChart(QWidget* parent, const char* name,
                                               const std::vector<std::pair<const char*, const char*>>& series) {
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* bars = new QHorizontalBarSeries(chart);
    for (auto [serName, title] : series) {
        auto* set = new QBarSet(FormText(title));
        set->setObjectName(serName);
        bars->append(set);
    }
    chart->addSeries(bars);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setMinimumHeight(150);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// Works for each chart made by PercentChart, because the sets themselves say through their names
// which member to read.
void TfrmQorAnaKernSingle::FillChart(QChartView* view) {
    QChart* chart = view->chart();
    auto* bars = dynamic_cast<QHorizontalBarSeries*>(chart->series().value(0));
    if (!bars) return;
    // The axes are rebuilt on each fill. removeAxis hands ownership back to the caller, so the
    // axis has to be deleted here.
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    TAuswertBase* evaluation = Evaluation();
    // A list of one object, so that the same Bars function serves as for the many details of the
    // multi form; without an evaluation the list is empty.
    const std::vector<TKernObject*> one = evaluation ? std::vector<TKernObject*>{evaluation} : std::vector<TKernObject*>{};
    QStringList categories;
    for (QBarSet* set : bars->barSets()) {
        // Empties the values but keeps the set, whose name and legend title are needed for this
        // and later fills.
        set->remove(0, set->count());
        // Cuts off "ser": "serProzWertExtOffen" gives "ProzWertExtOffen".
        const std::string member = set->objectName().toStdString().substr(3);
        for (const auswert::TBar& bar : auswert::Bars(one, member, std::nullopt)) {
            set->append(bar.Value);
            // All sets describe the same object, so one label is enough for the category axis.
            if (categories.isEmpty()) categories << ToQString(bar.Label);
        }
    }
    auto* y = new QBarCategoryAxis;
    y->append(categories);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
    auto* x = new QValueAxis;
    x->setLabelFormat("%.0f");
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    // The axis covers at least 0 to 100 percent, so charts stay comparable; a value of 120
    // stretches it to 120.
    double high = 100;
    for (QBarSet* set : bars->barSets())
        for (int i = 0; i < set->count(); ++i) high = std::max(high, set->at(i));
    x->setRange(0, high);
}

// The labels read through the handle, but the bars are copied numbers and have to be filled again.
void TfrmQorAnaKernSingle::Refresh() { FillChart(ProzChart); }

// Reads the bars back from the chart, each with the name of its set. The category label is shared
// by all bars and stays empty when the axis has no category.
std::vector<TfrmQorAnaKernSingle::TProzBar> TfrmQorAnaKernSingle::ChartBars(QChartView* view) {
    std::vector<TProzBar> shown;
    auto* bars = dynamic_cast<QHorizontalBarSeries*>(view->chart()->series().value(0));
    if (!bars) return shown;
    std::string label;
    for (QAbstractAxis* axis : view->chart()->axes(Qt::Vertical))
        if (auto* y = dynamic_cast<QBarCategoryAxis*>(axis); y && y->count() > 0) label = y->at(0).toStdString();
    for (QBarSet* set : bars->barSets())
        for (int i = 0; i < set->count(); ++i) shown.push_back({set->objectName().toStdString(), label, set->at(i)});
    return shown;
}

// ------------------------------------------------------------ employee single

TfrmAnaBearbeiterSingle::TfrmAnaBearbeiterSingle() {
    setObjectName("frmAnaBearbeiterSingle");
    // The base constructor has already built the fee chart; it stays in the layout but hidden, and
    // Refresh of this form leaves it out.
    ProzChart->setVisible(false);
    // The cast relies on the base constructor having given percent_ a QVBoxLayout.
    auto* right = static_cast<QVBoxLayout*>(percent_->layout());
    // The percentages of the productive time instead of the fee's.
    for (QLabel* label : percent_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->text() == FormText("am erfassten Honorar:")) label->setText(FormText("der produktiv erfassten Zeit:"));
    // The two percentage labels of the base form are reused: each gets the expression for
    // productive time, and its object name follows, so ValueLabel finds it under the new
    // expression and no longer under the old one.
    for (const char* expression : {"prozWertExtVerrechnet", "prozWertExtOffen"})
        if (TKernLabel* label = ValueLabel(expression)) {
            const std::string productive = std::string(expression) == "prozWertExtVerrechnet"
                                               ? "prozMinutenIntProduktivVerrechnet"
                                               : "prozMinutenIntProduktivOffen";
            label->KernProperties().SetExpression(productive);
            label->setObjectName(ToQString(productive));
        }
    ProzProdChart = PercentChart(percent_, "ProzProdChart",
                                 {{"serProzMinutenIntProduktivVerrechnet", "% verrechnet"},
                                  {"serProzMinutenIntProduktivOffen", "% offen"}});
    // The hidden fee chart was the last item of this layout, so the new chart appears in its
    // place.
    right->addWidget(ProzProdChart, 1);
    auto* title = new QLabel(FormText("Produktiv / Unproduktiv"), percent_);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    right->addWidget(title);
    right->addWidget(new QLabel(FormText("an der erfassten Zeit:"), percent_));
    auto* lines = new QGridLayout;
    lines->addWidget(new QLabel(FormText("Produktiv:"), percent_), 0, 0);
    lines->addWidget(Bind(percent_, "prozMinutenIntProduktiv", "TwoDigitCurrencyRenderer"), 0, 1);
    lines->addWidget(new QLabel("%", percent_), 0, 2);
    lines->addWidget(new QLabel(FormText("Unproduktiv:"), percent_), 1, 0);
    lines->addWidget(Bind(percent_, "prozMinutenIntUnproduktiv", "TwoDigitCurrencyRenderer"), 1, 1);
    lines->addWidget(new QLabel("%", percent_), 1, 2);
    right->addLayout(lines);
    ProdChart = PercentChart(percent_, "ProdChart",
                             {{"serProzMinutenIntProduktiv", "Produktiv"}, {"serProzMinutenIntUnproduktiv", "Unproduktiv"}});
    right->addWidget(ProdChart, 1);
    auto* times = new QGridLayout;
    int row = 0;
    for (auto [caption, expression] : {std::pair{"Produktiv:", "sumMinutenIntProduktiv"},
                                       std::pair{"Unproduktiv:", "sumMinutenIntUnproduktiv"},
                                       std::pair{"Verrechnet:", "sumMinutenIntProduktivVerrechnet"},
                                       std::pair{"Noch offen:", "sumMinutenIntProduktivOffen"}}) {
        times->addWidget(new QLabel(FormText(caption), numbers_), row, 0);
        times->addWidget(Bind(numbers_, expression, "MinuteRenderer"), row++, 1);
    }
    // Row 30 lies well below the rows used by the base form, whose stretch row 11 takes the spare
    // height and pushes these times to the bottom of the panel.
    static_cast<QGridLayout*>(numbers_->layout())->addLayout(times, 30, 0, 1, 3);
}

// Replaces the inherited refresh and fills only the two charts visible here.
void TfrmAnaBearbeiterSingle::Refresh() {
    FillChart(ProzProdChart);
    FillChart(ProdChart);
}

}  // namespace kalmor
