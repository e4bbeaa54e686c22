// The evaluation window, its views and its period dialogs over a project
// whose period rows hold the work of four employees: tabs per period and
// entry, the measures and their units, the bar limit, the key figures, the
// figures against the evaluation objects of the same rows, the new period's
// currency and its hint, the level pop-up, the class projections, and the
// pictures of the window and of a saved chart.
#include <gtest/gtest.h>

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "business/common/SettingsByName.h"
#include "business/evaluations/AuswertManager.h"
#include "business/evaluations/LeistungSumIterator.h"
#include "foundation/CurrencyMath.h"
#include "gui/business/evaluations/AuswertRules.h"
#include "gui/business/evaluations/frmAnaPopups.h"
#include "gui/business/evaluations/frmAuswertMain.h"
#include "gui/business/evaluations/frmAuswertPerioden.h"
#include "gui/business/evaluations/frmQorAnaKern.h"
#include "gui/business/services/tests/ServiceFormsSpace.h"
#include "gui/controls/KernGridView.h"
#include "gui/forms/ExplorerCommands.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernTreeWidget.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "platform/LocaleText.h"

namespace kalmor::test {
namespace {

// Fixture for a window, its views and the period dialogs over one project with four employees of a
// single level. SetUp stores the master data and leaves the periods out, so each test decides
// which periods exist and whether they exist before Open, which matters because the window picks
// its period when it opens. The tests then drive real controls and compare what the views show
// with the stored figures.
class AuswertWindow : public ServiceFormsSpace {
protected:
    void SetUp() override {
        ServiceFormsSpace::SetUp();
        // A copy of the shared hooks is taken before a test can replace one. TearDown puts it
        // back, also after a failed assertion has ended the test early.
        savedHooks = TfrmAuswertMain::Hooks();
        chf = NewCurrency("CHF");
        // CHF is its own lead currency and EUR points to CHF as well. A new period is therefore
        // expected to start with CHF, and choosing EUR is a real change.
        chf->SetLeitwaehrungObject(chf);
        eur = NewCurrency("EUR");
        eur->SetLeitwaehrungObject(chf);
        projekt = Projekt("2013-041", "Umbau Schulhaus");
        // The employee comparison shows employees of the levels it names.
        auto* level = New<TBearbeiterStufe>("BearbeiterStufe");
        level->BezeichnungMember()->SetAsString("Senior");
        const char* names[] = {"Anna", "Beat", "Carla", "Dora"};
        for (const char* name : names) {
            auto* e = New<TProjektbearbeiter>("Projektbearbeiter");
            e->SetStufeObject(level);
            e->NameMember()->SetAsString(name);
            e->KuerzelMember()->SetAsString(name);
            e->AktivMember()->SetAsBoolean(true);
            // The position in this vector matters: October pairs it with its arrays of minutes and
            // amounts, so Anna is 0, Beat 1, Carla 2 and Dora 3.
            employees.push_back(e);
        }
        Save();
    }
    void TearDown() override {
        TfrmAuswertMain::Hooks() = savedHooks;
        // The window goes before the base class tears down, so that its views do not outlive the
        // objects they display.
        window.reset();
        ServiceFormsSpace::TearDown();
    }
    TWaehrung* NewCurrency(const char* name) {
        auto* c = New<TWaehrung>("Waehrung");
        c->BezeichnungMember()->SetAsString(name);
        c->AktivMember()->SetAsBoolean(true);
        return c;
    }
    // Leaves saving to the caller; tests that need several periods create October last, whose Save
    // covers the earlier ones. Types and phases are switched off, in step with the -1 that Row
    // writes for both keys.
    TAuswertPeriode* Period(TDateTime from, TDateTime to) {
        TAuswertPeriode* p = auswert::NewPeriod(System());
        p->vonDatumMember()->SetAsDate(from);
        p->bisDatumMember()->SetAsDate(to);
        p->useTypMember()->SetAsBoolean(false);
        p->usePhasenMember()->SetAsBoolean(false);
        return p;
    }
    // A stored row of the project: the employee's open work.
    void Row(TAuswertPeriode* p, TProjektbearbeiter* e, int minutes, int64_t wertInt, int64_t wertExt) {
        auto* row = New<TAuswertSumme>("AuswertSumme");
        row->periodeMember()->SetKernObject(p);
        // Clear runs before the keys and figures are set, so that it cannot wipe them.
        row->Clear();
        // The row refers to the project and the employee by stored id, not by object. Both must
        // have been saved before, which SetUp does.
        row->ProjektMember()->SetAsInteger(StoredIdOf(projekt));
        row->BearbeiterMember()->SetAsInteger(StoredIdOf(e));
        // These four keys are equal in all rows, so the rows of a period differ only by employee
        // and figures.
        for (TBAInteger* key : {row->ProjektleiterMember(), row->HBMember(), row->TypMember(), row->PhaseMember()})
            key->SetAsInteger(-1);
        row->LeistungCountMember()->SetAsInteger(1);
        // Of the minutes and amounts only the open ones are filled. Any total a view shows must
        // therefore come out of the open part.
        row->MinutenIntOffenMember()->SetAsInteger(minutes);
        row->MinutenExtOffenMember()->SetAsInteger(minutes);
        row->WertIntOffenMember()->SetAsCurrency(curr::FromInt(wertInt));
        row->WertExtOffenMember()->SetAsCurrency(curr::FromInt(wertExt));
        // Integer division, but exact for the amounts October passes: 150, 800, 400 and 50 give
        // 75, 400, 200 and 25.
        row->KostenDirektMember()->SetAsCurrency(curr::FromInt(wertInt / 2));
    }
    // The period of October with the four employees' work, saved.
    TAuswertPeriode* October() {
        TAuswertPeriode* p = Period(EncodeDate(2013, 10, 1), EncodeDate(2013, 10, 31));
        // Each amount is the time at 100 per hour: 90 minutes give 150, 480 give 800. The totals
        // are 840 minutes and 1400. Sorted descending, by time or by amount, the order is Beat,
        // Carla, Anna, Dora, which differs from the order of creation, so a view that does not
        // sort is noticed.
        const int minutes[] = {90, 480, 240, 30};
        const int64_t wert[] = {150, 800, 400, 50};
        for (size_t i = 0; i < employees.size(); ++i) Row(p, employees[i], minutes[i], wert[i], wert[i] - 10);
        Save();
        return p;
    }
    TfrmAuswertMain& Open() {
        // The window has no Qt parent, so the unique_ptr is its one owner. reset builds the new
        // window before it destroys an old one; tests that open a second window therefore call
        // window.reset() first. Periods the window should find by itself must be stored by now.
        window.reset(TfrmBase::Create<TfrmAuswertMain>(nullptr));
        window->resize(1180, 640);
        window->show();
        Round();
        return *window;
    }
    // Compares the whole caption and returns the first match, or -1 when no tab has it.
    int TabOf(const char* caption) const {
        for (int i = 0; i < window->AnalysePageControl->count(); ++i)
            if (window->AnalysePageControl->tabText(i) == caption) return i;
        return -1;
    }
    // Needs an open window with an entry selected. The tab is brought to the front first, because
    // ActiveMulti answers for the current tab. EXPECT is used since the ASSERT macros need a
    // function that returns void.
    TfrmQorAnaKernMulti& Employees() {
        const int tab = TabOf("Bearbeiters");
        EXPECT_GE(tab, 0);
        window->AnalysePageControl->setCurrentIndex(tab);
        Round();
        auto* multi = window->ActiveMulti();
        EXPECT_NE(multi, nullptr);
        return *multi;
    }
    // To be called before Open: the views take such settings into account when they are built.
    void Bool(const char* name, bool value) {
        Setting<TBooleanProperty>(name)->PropertyValueMember()->SetAsBoolean(value);
    }
    // Sends a real mouse click, so a disabled button does not react. Tests that want the handler
    // regardless of the button's state call it directly instead.
    static void Click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        Round();
    }

    TfrmAuswertMain::THooks savedHooks;
    TWaehrung* chf = nullptr;
    TWaehrung* eur = nullptr;
    TProjekt* projekt = nullptr;
    std::vector<TProjektbearbeiter*> employees;
    std::unique_ptr<TfrmAuswertMain> window;
};

TEST_F(AuswertWindow, WithoutPeriodsTheWindowShowsNoTabsAndDisabledTools) {
    TfrmAuswertMain& w = Open();
    w.SelectEntry(projekt);
    EXPECT_EQ(w.CurrentPeriod(), nullptr);
    EXPECT_EQ(w.AnalysePageControl->count(), 0);
    EXPECT_EQ(w.cmbPeriodenAuswahl->count(), 0);
    for (QAction* a : {w.btnExcel, w.btnPrint, w.btnSave, w.btnGrafik, w.btnListe, w.btnProjekttypen, w.btnBearbeiterstufen})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // A node that is no entry shows none either.
    October();
    // The window was opened before this period existed, so it is set by hand. Now the missing
    // entry is the one reason left for having no tabs.
    w.SetCurrentPeriod(auswert::LatestPeriod(System()));
    w.SelectEntry(nullptr);
    EXPECT_EQ(w.AnalysePageControl->count(), 0);
}

TEST_F(AuswertWindow, AProjectShowsItsOverviewAndItsEmployeesInTheLatestPeriod) {
    Period(EncodeDate(2013, 9, 1), EncodeDate(2013, 9, 30));
    TAuswertPeriode* october = October();
    TfrmAuswertMain& w = Open();
    EXPECT_EQ(w.CurrentPeriod(), october);
    EXPECT_EQ(w.cmbPeriodenAuswahl->count(), 2);
    EXPECT_EQ(w.lblWaehrung->text(), "CHF");
    w.SelectEntry(projekt);
    ASSERT_EQ(w.AnalysePageControl->count(), 2);
    EXPECT_EQ(w.AnalysePageControl->tabText(0), "Übersicht");
    EXPECT_EQ(w.AnalysePageControl->tabPosition(), QTabWidget::South);
    // Tab 0 is a single evaluation, which cannot be switched between grid and chart, hence the
    // disabled chart button. On the employee tab that button is enabled, as is the level filter,
    // while the project type filter stays off.
    EXPECT_NE(dynamic_cast<TfrmQorAnaKernSingle*>(w.FormAt(0)), nullptr);
    EXPECT_FALSE(w.btnGrafik->isEnabled());
    TfrmQorAnaKernMulti& multi = Employees();
    EXPECT_TRUE(w.btnGrafik->isEnabled());
    EXPECT_TRUE(w.btnBearbeiterstufen->isEnabled());
    EXPECT_FALSE(w.btnProjekttypen->isEnabled());
    EXPECT_EQ(multi.Details().size(), 4u);
}

TEST_F(AuswertWindow, ClickingAnEntryInTheTreeShowsItsEvaluations) {
    auto* folder = New<TOrdner>("Ordner");
    folder->BezeichnungMember()->SetAsString("Projekte");
    folder->Add(projekt);
    // The folder must be among the user's root entries before Open, where it becomes the tree's
    // one top item.
    user->RootEintraegeMember()->AddKernObject(folder);
    October();
    TfrmAuswertMain& w = Open();
    ASSERT_EQ(w.TreeView->topLevelItemCount(), 1);
    QTreeWidgetItem* top = w.TreeView->topLevelItem(0);
    EXPECT_EQ(top->text(0), "Projekte");
    // A folder shows the evaluations its master offers.
    QTest::mouseClick(w.TreeView->viewport(), Qt::LeftButton, {}, w.TreeView->visualItemRect(top).center());
    // qWait keeps the event loop running, so timers due within these 150 ms also fire before the
    // selection is read.
    QTest::qWait(150);
    Round();
    EXPECT_EQ(w.SelectedEntry(), folder);
    TAuswertManager manager;
    // The expected number comes from a manager of the test's own, so the test holds whatever set
    // of evaluations a folder's master offers.
    EXPECT_EQ(w.AnalysePageControl->count(),
              manager.GetMaster(folder, w.CurrentPeriod())->AuswertungenMember()->Count());
    // The item must be expanded first: visualItemRect gives an empty rectangle for an item under a
    // collapsed parent, and the click would miss it.
    w.TreeView->expandItem(top);
    Round();
    ASSERT_EQ(top->childCount(), 1);
    QTreeWidgetItem* item = top->child(0);
    QTest::mouseClick(w.TreeView->viewport(), Qt::LeftButton, {}, w.TreeView->visualItemRect(item).center());
    QTest::qWait(150);
    Round();
    EXPECT_EQ(w.SelectedEntry(), projekt);
    EXPECT_EQ(w.lblTitle->text().toStdString(), projekt->GetStringRepresentation(1));
    EXPECT_EQ(w.AnalysePageControl->count(), 2);
}

TEST_F(AuswertWindow, TheFiguresAreThoseOfTheEvaluationObjectsOfTheSameRows) {
    // Set before the window opens, so that the key figures are part of the views compared below.
    Bool("AuswertShowKennzahlen", true);
    TAuswertPeriode* october = October();
    TfrmAuswertMain& w = Open();
    w.SelectEntry(projekt);
    TfrmQorAnaKernMulti& multi = Employees();

    // The same rows through evaluation objects of their own.
    TAuswertManager manager;
    // These evaluation objects are separate from the ones the window holds. Equal figures thus
    // come from the same rows, not from a shared object.
    TAuswertMaster* master = manager.GetMaster(projekt, october);
    TAuswertSingle* overview = nullptr;
    TAuswertMulti* byEmployee = nullptr;
    TKernObjectList* all = master->AuswertungenMember();
    for (int i = 0; i < all->Count(); ++i) {
        // Keeps the first single evaluation but the last multi evaluation. For a project this is
        // the overview and the comparison by employee, matching its two tabs.
        if (auto* s = dynamic_cast<TAuswertSingle*>(all->GetKernObject(i)); s && !overview) overview = s;
        if (auto* m = dynamic_cast<TAuswertMulti*>(all->GetKernObject(i))) byEmployee = m;
    }
    ASSERT_NE(overview, nullptr);
    ASSERT_NE(byEmployee, nullptr);
    // The members read below are filled by Calculate, so both calls must come before any
    // comparison.
    overview->Calculate();
    byEmployee->Calculate();

    // The single view.
    auto* single = dynamic_cast<TfrmQorAnaKernSingle*>(w.FormAt(0));
    ASSERT_NE(single, nullptr);
    const std::pair<const char*, Currency> amounts[] = {
        {"sumWertInt", overview->SumWertIntMember()->GetAsCurrency()},
        {"sumWertExtOffen", overview->SumWertExtOffenMember()->GetAsCurrency()},
        {"kostenSum", overview->KostensumMember()->GetAsCurrency()},
        {"gewinnSum", overview->GewinnSumMember()->GetAsCurrency()},
        {"sumGewinnKalk", overview->SumGewinnKalkMember()->GetAsCurrency()}};
    for (const auto& [expression, value] : amounts) {
        ASSERT_NE(single->ValueLabel(expression), nullptr) << expression;
        EXPECT_EQ(single->ValueLabel(expression)->Text(), CurrToStrNumber(value, 2)) << expression;
    }
    // Guards the comparisons above: if no row had been read, both sides would be zero and still
    // agree. October's rows add up to 1400.
    EXPECT_NE(overview->SumWertIntMember()->GetAsCurrency().Scaled, 0);

    // The grid: its rows by "Honorar erfasst" descending, its sums.
    std::vector<TAuswertBase*> expected;
    TKernObjectList* details = byEmployee->DetailsMember();
    for (int i = 0; i < details->Count(); ++i) expected.push_back(static_cast<TAuswertBase*>(details->GetKernObject(i)));
    // Repeats the view's default order on the test's own objects, comparing the scaled integers so
    // no rounding is involved. The amounts 800, 400, 150 and 50 put Beat first and Dora last.
    std::stable_sort(expected.begin(), expected.end(), [](TAuswertBase* a, TAuswertBase* b) {
        return a->SumWertIntMember()->GetAsCurrency().Scaled > b->SumWertIntMember()->GetAsCurrency().Scaled;
    });
    TxonKernGrid& grid = multi.theGrid->Grid();
    ASSERT_EQ(expected.size(), 4u);
    // Column 0 is the indicator column, so the caption is in column 1 and the first measure in
    // column 2.
    for (size_t row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(grid.GetCellText(1, static_cast<int>(row)), expected[row]->CaptionMember()->GetAsString());
        EXPECT_EQ(grid.GetCellText(2, static_cast<int>(row)),
                  CurrToStrNumber(expected[row]->SumWertIntMember()->GetAsCurrency(), 2));
    }
    EXPECT_EQ(grid.Columns().GetItem(2)->GetSum(), overview->SumWertIntMember()->GetAsCurrency());
    const int64_t minutes = overview->SumMinutenIntMember()->GetAsInteger();
    // The sum itself stays in minutes; a currency value counts in ten-thousandths, so 840 minutes
    // are 8400000 scaled. Only the text converts to hours: 8400000 / 60 is 140000, which is 14.00.
    EXPECT_EQ(grid.Columns().GetItem(4)->GetSum().Scaled, minutes * 10000);
    // The summary shows the minutes in hours, as the cells do.
    EXPECT_EQ(grid.Columns().GetItem(4)->GetSumText(), CurrToStrNumber(Currency::FromScaled(minutes * 10000 / 60), 2));
    // Beat's 480 minutes give 4800000 / 60 = 80000, shown as 8.00. Multiplying before dividing
    // keeps the fraction: 90 minutes become 15000, or 1.5 hours, where dividing first would leave
    // 1.
    EXPECT_EQ(grid.GetCellText(4, 0), CurrToStrNumber(Currency::FromScaled(expected[0]->SumMinutenIntMember()->GetAsInteger() * 10000 / 60), 2));
    // The chart: the same figures, hours for minutes.
    w.btnGrafik->trigger();
    Round();
    auto series = multi.ShownSeries();
    // One measure is checked by default. Its series title is the group's label followed by the
    // measure's caption.
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].Title, "total: Honorar erfasst");
    ASSERT_EQ(series[0].Values.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(series[0].Values[i], static_cast<double>(expected[i]->SumWertIntMember()->GetAsCurrency().Scaled) / 10000);
    // Minutes belong to another unit group than amounts, so this click also unchecks "Honorar
    // erfasst" and one series remains.
    Click(multi.checks[auswert::MeasureIndex("SumMinutenInt")]);
    series = multi.ShownSeries();
    ASSERT_EQ(series.size(), 1u);
    // Dividing by 60.0 keeps the division in floating point. The rows are still sorted by amount,
    // so the first bar is Beat's with 8.0 hours.
    EXPECT_DOUBLE_EQ(series[0].Values[0], expected[0]->SumMinutenIntMember()->GetAsInteger() / 60.0);
}

TEST_F(AuswertWindow, CheckingAnHourMeasureUnchecksTheAmountsAndTheChartShowsHoursOnly) {
    October();
    TfrmAuswertMain& w = Open();
    w.SelectEntry(projekt);
    TfrmQorAnaKernMulti& multi = Employees();
    // Both checked measures are amounts and may share the chart's value axis, hence two series.
    // The click on an hour measure that follows must clear both of them.
    Click(multi.checks[auswert::MeasureIndex("SumWertExt")]);
    EXPECT_EQ(multi.ShownSeries().size(), 2u);
    Click(multi.checks[auswert::MeasureIndex("SumMinutenInt")]);
    for (int i = 0; i < auswert::kMeasureCount; ++i)
        EXPECT_EQ(multi.checks[i]->isChecked(), i == auswert::MeasureIndex("SumMinutenInt"))
            << auswert::Measures()[i].Name;
    ASSERT_EQ(multi.ShownSeries().size(), 1u);
    EXPECT_EQ(multi.ShownSeries()[0].Title, "total: Aufwand erfasst");
    // Sorting by a button: its caption, the order of the rows, the marked column.
    Click(multi.sorts[auswert::MeasureIndex("SumMinutenInt")]);
    EXPECT_EQ(multi.lblSortierung->text(), "Aufwand erfasst");
    ASSERT_FALSE(multi.Categories().empty());
    // Beat has the most time, 480 minutes, so the largest value stands first.
    EXPECT_EQ(multi.Categories().front(), "Beat");
    // The order mark shows which column sorts the grid. It is coAscending on that column although
    // the rows run from the largest value down, and the formerly sorting column goes back to
    // coNone.
    EXPECT_EQ(multi.theGrid->Grid().Columns().GetItem(4)->GetOrder(), coAscending);
    EXPECT_EQ(multi.theGrid->Grid().Columns().GetItem(2)->GetOrder(), coNone);
}

TEST_F(AuswertWindow, TheBarLimitCutsTheSortedDetailsAndZeroOrEmptyShowsAll) {
    October();
    TfrmAuswertMain& w = Open();
    w.SelectEntry(projekt);
    TfrmQorAnaKernMulti& multi = Employees();
    EXPECT_EQ(multi.edtMaxBalken->text(), "10");
    struct Case {
        const char* text;
        std::vector<std::string> categories;
    };
    // The limit cuts after sorting, so 3 drops Dora, who has the smallest amount. The order of the
    // cases matters too: the last one leaves "1" in the field, and the click on the up button
    // below counts from there to "2".
    const Case cases[] = {{"3", {"Beat", "Carla", "Anna"}},
                          {"0", {"Beat", "Carla", "Anna", "Dora"}},
                          {"", {"Beat", "Carla", "Anna", "Dora"}},
                          {"1", {"Beat"}}};
    for (const Case& c : cases) {
        multi.edtMaxBalken->setText(c.text);
        Round();
        EXPECT_EQ(multi.Categories(), c.categories) << '"' << c.text << '"';
        ASSERT_EQ(multi.ShownSeries().size(), 1u);
        // The values must be cut together with the categories, otherwise bars and names would no
        // longer match.
        EXPECT_EQ(multi.ShownSeries()[0].Values.size(), c.categories.size()) << c.text;
    }
    Click(multi.udUp);
    EXPECT_EQ(multi.edtMaxBalken->text(), "2");
    multi.edtMaxBalken->setText("0");
    // Zero already means no limit, so the down button stops there and does not go negative.
    Click(multi.udDown);
    EXPECT_EQ(multi.edtMaxBalken->text(), "0");
}

TEST_F(AuswertWindow, WithoutTheKeyFiguresTheGridHasTwentyColumnsAndNoKeyFigureControls) {
    auto* setting = Setting<TBooleanProperty>("AuswertShowKennzahlen");
    October();
    for (bool keyFigures : {false, true}) {
        // Must change before Open, because columns and controls are laid out for the setting while
        // the views are built. That is why every pass uses a window of its own.
        setting->PropertyValueMember()->SetAsBoolean(keyFigures);
        TfrmAuswertMain& w = Open();
        w.SelectEntry(projekt);
        auto* single = dynamic_cast<TfrmQorAnaKernSingle*>(w.FormAt(0));
        ASSERT_NE(single, nullptr);
        // isVisibleTo asks whether the widget would show if its form did, so the answer does not
        // depend on which tab is in front.
        EXPECT_EQ(single->pnlKennzahlen->isVisibleTo(single), keyFigures);
        TfrmQorAnaKernMulti& multi = Employees();
        // The indicator column and the data columns.
        TxonKernGrid& grid = multi.theGrid->Grid();
        // Thirty data columns plus the indicator make 31; without the key figures 19 plus the
        // indicator make 20.
        EXPECT_EQ(grid.Columns().Count(), keyFigures ? 31 : 20) << keyFigures;
        EXPECT_EQ(grid.Columns().GetItem(grid.Columns().Count() - 1)->Title().GetCaption(),
                  keyFigures ? "Kosten/Stunde" : "Honorar verrechenbar unproduktiv");
        for (int i = 0; i < auswert::kMeasureCount; ++i)
            if (auswert::IsKeyFigure(i)) {
                EXPECT_EQ(multi.checks[i]->isVisibleTo(&multi), keyFigures);
                EXPECT_EQ(multi.sorts[i]->isVisibleTo(&multi), keyFigures);
            }
        EXPECT_EQ(multi.groupLabels.back()->isVisibleTo(&multi), keyFigures);
        window.reset();
    }
}

TEST_F(AuswertWindow, TheStandardViewIsStoredAndAppliedToTheNextView) {
    October();
    // Called for its effect, the result is not needed: the property is in place before the window
    // opens.
    Setting<TStringProperty>("AuswStandardDisp");
    TfrmAuswertMain& w = Open();
    w.SelectEntry(projekt);
    TfrmQorAnaKernMulti& multi = Employees();
    EXPECT_TRUE(multi.btnStandard->isVisibleTo(&multi));
    // Checking this hour measure also drops the default amount, so the stored text names one check
    // box and one sort button.
    Click(multi.checks[auswert::MeasureIndex("SumMinutenExt")]);
    Click(multi.sorts[auswert::MeasureIndex("SumMinutenExt")]);
    Click(multi.btnStandard);
    EXPECT_EQ(GetPropertyAsString("AuswStandardDisp"), "chkSumMinutenExt,btnSumMinutenExt");
    // A view built on its own, without window or evaluation. What it shows can only come from its
    // constructor applying the stored text.
    TfrmQorAnaKernMulti next;
    for (int i = 0; i < auswert::kMeasureCount; ++i)
        EXPECT_EQ(next.checks[i]->isChecked(), i == auswert::MeasureIndex("SumMinutenExt")) << auswert::Measures()[i].Name;
    EXPECT_EQ(next.lblSortierung->text(), "Aufwand verrechenbar");
}

TEST_F(AuswertWindow, DeletingTheCurrentPeriodSwitchesToTheFirstRemainingOne) {
    TAuswertPeriode* september = Period(EncodeDate(2013, 9, 1), EncodeDate(2013, 9, 30));
    Period(EncodeDate(2013, 8, 1), EncodeDate(2013, 8, 31));
    TAuswertPeriode* october = October();
    TfrmAuswertMain& w = Open();
    ASSERT_EQ(w.CurrentPeriod(), october);
    // The hook takes the place of the modal dialog: it deletes the period the window passed in and
    // returns, whereupon the window has to choose another one.
    TfrmAuswertMain::Hooks().Periods = [&](QWidget* owner, TKernSystem* system, TKernObject* periode) {
        TfrmAuswertPerioden dialog(owner, system);
        dialog.Position(periode);
        EXPECT_EQ(dialog.Current(), october);
        dialog.btnLoeschenClick();
    };
    w.btnPerioden->click();
    Round();
    ASSERT_NE(w.CurrentPeriod(), nullptr);
    // The window takes the first period of its list. That is August, although September was
    // created earlier and lies closer to the deleted October.
    EXPECT_EQ(w.CurrentPeriod()->bisDatumMember()->GetAsDate(), EncodeDate(2013, 8, 31));
    EXPECT_EQ(w.cmbPeriodenAuswahl->count(), 2);
    EXPECT_EQ(w.cmbPeriodenAuswahl->currentIndex(), 0);
    (void)september;
    // With none left the window has no period.
    TfrmAuswertMain::Hooks().Periods = [&](QWidget* owner, TKernSystem* system, TKernObject*) {
        // Each deletion moves the dialog on to another period, so the loop ends when Current
        // returns null.
        TfrmAuswertPerioden dialog(owner, system);
        while (dialog.Current()) dialog.btnLoeschenClick();
    };
    w.btnPerioden->click();
    Round();
    EXPECT_EQ(w.CurrentPeriod(), nullptr);
    EXPECT_EQ(w.AnalysePageControl->count(), 0);
}

TEST_F(AuswertWindow, ANewPeriodUsesTheLeadCurrencyAndAChangedCurrencyAsksForARecalculation) {
    TfrmAuswertPerioden dialog(nullptr, System());
    // The dialog has to be shown, because isVisible is false for any child of a hidden dialog and
    // the checks of the hint would mean nothing.
    dialog.show();
    EXPECT_EQ(dialog.Current(), nullptr);
    EXPECT_FALSE(dialog.btnBerechnen->isEnabled());
    Click(dialog.btnNeu);
    TAuswertPeriode* periode = dialog.Current();
    ASSERT_NE(periode, nullptr);
    EXPECT_EQ(periode->waehrungObject(), chf);
    // A period keeps two currencies, the chosen one and the one its figures are shown in. They
    // start equal; the hint appears once they differ and goes when a calculation brings the second
    // in line with the first.
    EXPECT_EQ(periode->displayWaehrungObject(), chf);
    EXPECT_TRUE(periode->useTypMember()->GetAsBoolean());
    EXPECT_TRUE(periode->usePhasenMember()->GetAsBoolean());
    EXPECT_FALSE(dialog.lblWaehrungGeaendert->isVisible());
    // Never calculated: no date, no log.
    EXPECT_TRUE(dialog.lblLastCalc->text().isEmpty());
    bool logShown = false;
    // This hook is not part of the window's Hooks that TearDown restores, so the test keeps a copy
    // and puts it back at its end.
    const auto savedLog = TfrmAuswertPerioden::RunLog();
    TfrmAuswertPerioden::RunLog() = [&](QDialog&) { logShown = true; };
    Click(dialog.btnProtokoll);
    EXPECT_FALSE(logShown);

    const int euro = dialog.cmbWaehrung->findText("EUR");
    ASSERT_GE(euro, 0);
    dialog.cmbWaehrung->setCurrentIndex(euro);
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the signal is sent by hand.
    emit dialog.cmbWaehrung->activated(euro);
    Round();
    EXPECT_EQ(periode->waehrungObject(), eur);
    EXPECT_TRUE(dialog.lblWaehrungGeaendert->isVisible());
    EXPECT_EQ(dialog.lblWaehrungGeaendert->text(), "Währung geändert. Bitte neu berechnen.");
    Click(dialog.btnBerechnen);
    EXPECT_EQ(periode->displayWaehrungObject(), eur);
    EXPECT_FALSE(dialog.lblWaehrungGeaendert->isVisible());
    EXPECT_FALSE(dialog.lblLastCalc->text().isEmpty());
    // Now the log shows.
    std::string shownLog;
    TfrmAuswertPerioden::RunLog() = [&](QDialog& log) {
        // The text is copied while the log dialog is still alive; the comparison takes place after
        // it has closed.
        shownLog = static_cast<TfrmAuswertShowLog&>(log).memLog->toPlainText().toStdString();
    };
    Click(dialog.btnProtokoll);
    EXPECT_FALSE(shownLog.empty());
    EXPECT_EQ(shownLog, periode->CalcLogMember()->GetStringRepresentation(1));
    TfrmAuswertPerioden::RunLog() = savedLog;
}

TEST_F(AuswertWindow, WithoutTheRightsThePeriodsAreNeitherMadeNorChangedNorRecalculated) {
    TAuswertPeriode* october = October();
    // Grants kind 1 and refuses all others. October was created before this, so the test data does
    // not depend on these answers.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
        return kind == 1;
    });
    TfrmAuswertPerioden dialog(nullptr, System());
    // The handlers are called directly, which shows that they refuse by themselves and do not rely
    // on a disabled button. Making a period is refused quietly, while calculating throws and
    // leaves the calculation date null.
    dialog.btnNeuClick();
    EXPECT_EQ(auswert::PeriodsByEnd(System()).size(), 1u);
    ASSERT_EQ(dialog.Current(), october);
    EXPECT_ANY_THROW(dialog.btnBerechnenClick());
    EXPECT_TRUE(october->lastCalcMember()->IsNull());
    // setChecked emits the toggle just as a user's click would. The refused change must neither
    // reach the period nor stay visible in the box.
    dialog.chkUseTyp->setChecked(true);
    EXPECT_FALSE(october->useTypMember()->GetAsBoolean());
    // The field shows the period again.
    EXPECT_FALSE(dialog.chkUseTyp->isChecked());
}

TEST_F(AuswertWindow, TheLevelPopUpTicksWholeLevelNamesOnly) {
    for (const char* name : {"Junior", "Junior Senior"}) {
        auto* level = New<TBearbeiterStufe>("BearbeiterStufe");
        level->BezeichnungMember()->SetAsString(name);
    }
    TfrmAnaPopStufenAuswahl popup;
    popup.Load(System(), "Junior Senior,");
    // SetUp's "Senior" and the two levels made here. The list keeps the order of creation: Senior
    // is item 0, Junior 1 and Junior Senior 2.
    ASSERT_EQ(popup.lstItems->count(), 3);
    EXPECT_EQ(popup.Ticked(), (std::vector<std::string>{"Junior Senior"}));
    popup.lstItems->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(popup.Result(), "Senior,Junior Senior,");
    // Cancel leaves the text as it was.
    WhenModal([](QWidget& modal) { static_cast<TfrmAnaPopAuswahl&>(modal).btnCancel->click(); });
    EXPECT_EQ(SelectBearbeiterStufen(popup, System(), "Junior Senior,"), "Junior Senior,");
    // Arranged before the call, because SelectBearbeiterStufen does not return until its dialog is
    // closed.
    WhenModal([](QWidget& modal) {
        auto& dialog = static_cast<TfrmAnaPopAuswahl&>(modal);
        dialog.lstItems->item(1)->setCheckState(Qt::Checked);
        dialog.btnOK->click();
    });
    // The pop-up is loaded anew from the text passed in, so the tick set on "Senior" earlier is
    // gone and just Junior is added. The result follows the list's order, not the order of
    // ticking.
    EXPECT_EQ(SelectBearbeiterStufen(popup, System(), "Junior Senior,"), "Junior,Junior Senior,");
}

TEST_F(AuswertWindow, ClassProjectionsOfAddressesAreSharedByEveryAddressEntry) {
    auto* folder = New<TOrdner>("Ordner");
    folder->BezeichnungMember()->SetAsString("Hochbau");
    const auto saved = TfrmEditProjections::ChooseFolder();
    // Replaces the folder selection dialog, so that btnAdd gets this folder without user input.
    TfrmEditProjections::ChooseFolder() = [folder](QWidget*) { return folder; };
    auto* firma = New<TFirma>("Firma");
    auto* person = New<TPerson>("Person");
    {
        TfrmEditProjections editor(nullptr, firma);
        Click(editor.btnAdd);
        ASSERT_EQ(editor.Projections().size(), 1u);
        auto* projection = static_cast<TAuswertClassProjection*>(editor.Projections()[0]);
        // Added for a company but stored under the common class name of addresses, which is why
        // the editor for a person below lists it too. The project's editor starts empty, as its
        // projections go by "Projekt".
        EXPECT_EQ(projection->ClassNameMember()->GetAsString(), "AdressEintrag");
        EXPECT_EQ(projection->OrdnerObject(), folder);
    }
    EXPECT_EQ(TfrmEditProjections(nullptr, person).Projections().size(), 1u);
    {
        TfrmEditProjections editor(nullptr, projekt);
        EXPECT_TRUE(editor.Projections().empty());
        Click(editor.btnAdd);
        EXPECT_EQ(static_cast<TAuswertClassProjection*>(editor.Projections()[0])->ClassNameMember()->GetAsString(),
                  "Projekt");
        // Removing works on the current row, so one must be selected first.
        editor.lstProjections->setCurrentRow(0);
        Click(editor.btnRemove);
        EXPECT_TRUE(editor.Projections().empty());
    }
    // A folder keeps its own links.
    auto* other = New<TOrdner>("Ordner");
    TfrmEditProjections editor(nullptr, other);
    Click(editor.btnAdd);
    ASSERT_EQ(editor.Projections().size(), 1u);
    // For a folder the editor creates a link from this one folder to the chosen one, not a
    // projection that applies to a whole class.
    auto* link = static_cast<TAuswertProjectionLink*>(editor.Projections()[0]);
    EXPECT_EQ(link->fromAuswertProjectionsObject(), other);
    EXPECT_EQ(link->auswertProjectionsObject(), folder);
    EXPECT_EQ(editor.lstProjections->item(0)->text(), QString::fromStdString(folder->GetStringRepresentation(1)));
    // The kind of the projection is the current row's.
    editor.lstProjections->setCurrentRow(0);
    editor.cmbProjectionType->setCurrentIndex(1);
    emit editor.cmbProjectionType->activated(1);
    EXPECT_EQ(link->projectionTypeMember()->GetAsInteger(), 1);
    TfrmEditProjections::ChooseFolder() = saved;
}

TEST_F(AuswertWindow, AUserWithoutTheExportRightSeesNoExcelButton) {
    // Refuses kind 24 and grants everything else, so nothing but this right can hide the button.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
        return kind != 24;
    });
    TfrmAuswertMain& w = Open();
    EXPECT_FALSE(w.btnExcel->isVisible());
    // The first window goes before the rights change. The second one, opened with every right,
    // confirms that the button is otherwise visible.
    window.reset();
    SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    EXPECT_TRUE(Open().btnExcel->isVisible());
}

TEST_F(AuswertWindow, TheExplorerOpensOneWindowForTheProgramAndOnlyListsExportToExcel) {
    const auto saved = ExplorerOpeners().Evaluation;
    InstallBusinessWindows();
    ASSERT_TRUE(ExplorerOpeners().Evaluation);
    ExplorerOpeners().Evaluation(nullptr);
    TfrmAuswertMain* first = AuswertMainInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Benchmarking");
    // A second request must reuse the open window. This window belongs to the program and not to
    // the fixture's pointer, so the test has to close it itself.
    ExplorerOpeners().Evaluation(nullptr);
    EXPECT_EQ(AuswertMainInstance(), first);
    // The overview is no list.
    October();
    first->SetCurrentPeriod(auswert::LatestPeriod(System()));
    first->SelectEntry(projekt);
    std::string told;
    // Catches the message that would otherwise open a box and wait for the user.
    TfrmAuswertMain::Hooks().Inform = [&](QWidget*, const std::string& text) { told = text; };
    first->AnalysePageControl->setCurrentIndex(0);
    first->btnExcelClick();
    EXPECT_EQ(told, "Diese Ansicht kann nicht in Excel exportiert werden. Bitte wählen Sie eine Liste.");
    first->close();
    // A closed window is removed by deferred deletion, which ordinary event processing may leave
    // pending. Delivering those events here lets the instance pointer become null before it is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AuswertMainInstance(), nullptr);
    ExplorerOpeners().Evaluation = saved;
}

TEST_F(AuswertWindow, SwitchingATabTakesUnderATenthOfASecond) {
    October();
    TfrmAuswertMain& w = Open();
    w.SelectEntry(projekt);
    ASSERT_EQ(w.AnalysePageControl->count(), 2);
    std::vector<qint64> times;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Tab 0 is in front at the start, so the even passes go to tab 1 and every pass is a real
        // switch.
        w.AnalysePageControl->setCurrentIndex(i % 2 == 0 ? 1 : 0);
        // Part of the measured time, so the work that the switch leaves to the event loop counts
        // as well.
        Round();
        times.push_back(timer.elapsed());
    }
    std::sort(times.begin(), times.end());
    RecordProperty("median_ms", static_cast<int>(times[times.size() / 2]));
    // The median of nine sorted times is the one at index 4. A single slow switch, such as the
    // first one, does not decide the result.
    EXPECT_LT(times[times.size() / 2], 100);
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(AuswertWindow, Screenshot) {
    TdmIcons icons;
    Bool("AuswertShowKennzahlen", true);
    user->NameMember()->SetAsString("Anna Keller");
    auto* folder = New<TOrdner>("Ordner");
    folder->BezeichnungMember()->SetAsString("Projekte");
    folder->Add(projekt);
    user->RootEintraegeMember()->AddKernObject(folder);
    October();
    TfrmAuswertMain& w = Open();
    w.SelectEntry(projekt);
    w.TreeView->expandAll();
    TfrmQorAnaKernMulti& multi = Employees();
    Round();
    EXPECT_TRUE(SavedScreenshot(w, KALMOR_SCREENSHOT_FOLDER, "AuswertMainGrid"));
    Click(multi.checks[auswert::MeasureIndex("SumWertExt")]);
    w.btnGrafik->trigger();
    Round();
    EXPECT_TRUE(SavedScreenshot(w, KALMOR_SCREENSHOT_FOLDER, "AuswertMainChart"));
    const std::string file = std::string(KALMOR_SCREENSHOT_FOLDER) + "/AuswertChartSaved.png";
    // A picture left by an earlier run would satisfy the check below even if nothing were saved
    // now.
    std::filesystem::remove(file);
    // Supplies the file name in place of the save dialog.
    TfrmAuswertMain::Hooks().ChartFile = [&](QWidget*) { return file; };
    w.btnSave->trigger();
    Round();
    const QImage saved(QString::fromStdString(file));
    EXPECT_FALSE(saved.isNull());
    // Saving the picture must not leave a title on the chart shown in the window.
    EXPECT_TRUE(multi.chart->title().isEmpty());
    w.AnalysePageControl->setCurrentIndex(0);
    Round();
    EXPECT_TRUE(SavedScreenshot(w, KALMOR_SCREENSHOT_FOLDER, "AuswertMainSingle"));
}
#endif

}  // namespace
}  // namespace kalmor::test
