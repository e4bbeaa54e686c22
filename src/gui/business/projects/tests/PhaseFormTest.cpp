// The phase form, the phase list and the budget log: accounts inherited from
// the project and the phase's own, the flat-rate boxes under flat-rate
// parents, the change log of a planned value and the order of the phases.
#include "gui/business/projects/frmProjektPhase.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include "gui/business/projects/ProjektFormRules.h"
#include "gui/business/projects/dlgBudgetLog.h"
#include "gui/business/projects/frmProjektPhaseList.h"
#include "gui/business/projects/tests/ProjectFormSpace.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernGridView.h"
#include "gui/models/KernGridModel.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// Fixture for the form tests on phases. Each test starts with one project and builds its own
// phases on it. The pickers are reached through a static function returning a reference, so
// whatever a test puts there would outlive the test unless the saved copy is put back.
class PhaseForm : public ProjectFormSpace {
protected:
    // The base runs first because Projekt creates its object in the space that the base sets up.
    void SetUp() override {
        ProjectFormSpace::SetUp();
        saved = TfrmProjektPhase::Pickers();
        projekt = Projekt("2026-014");
    }
    // The pickers go back before the base tears down. The lambdas a test installed capture its
    // local variables by reference, and those are gone by now, while the base still destroys the
    // form and runs events.
    void TearDown() override {
        TfrmProjektPhase::Pickers() = saved;
        ProjectFormSpace::TearDown();
    }
    // Links the phase either to its parent or to the project, not to both. A sub-phase therefore
    // has no project link of its own, and it reaches the project through its parent; the picker
    // test relies on this when it expects nullptr.
    TProjektPhase* Phase(const std::string& code, TProjektPhase* parent = nullptr) {
        auto* phase = New<TProjektPhase>("ProjektPhase");
        if (parent)
            phase->SetParentPhaseObject(parent);
        else
            phase->SetProjektObject(projekt);
        phase->CodeMember()->SetAsString(code);
        return phase;
    }
    // The dark green text colour marks a value that the phase holds itself. An inherited value is
    // drawn in another colour, so the tests use this to tell the two apart when the text alone
    // would not show it.
    static bool Green(QWidget* label) { return label->palette().color(QPalette::WindowText) == QColor(0, 0x80, 0); }

    TfrmProjektPhase::TPickers saved;
    TProjekt* projekt = nullptr;
};

// P1 has no account of its own, so the 3200 on P1.1 has to come from the project across two
// levels. The label shows the value in force, while the edit shows what the phase holds itself and
// so stays empty.
TEST_F(PhaseForm, AnEmptyAccountShowsTheProjectsAsInheritedAndTypingWritesThePhasesOwn) {
    projekt->xErtragskontoLeistungenMember()->SetAsString("3200");
    projekt->xKostenstelleSpesenMember()->SetAsString("K1");
    TProjektPhase* main = Phase("P1");
    TProjektPhase* sub = Phase("P1.1", main);
    TfrmProjektPhase& f = Open<TfrmProjektPhase>(sub);
    ShowPage(f.tabBuchhaltung);
    EXPECT_EQ(LabelText("lbl_ertragskontoleistungen"), "3200");
    EXPECT_FALSE(Green(Find<QWidget>("lbl_ertragskontoleistungen")));
    EXPECT_EQ(LabelText("lbl_kostenstellespesen"), "K1");
    EXPECT_EQ(EditText("edt_ertragskontoleistungen"), "");

    // Type also leaves the edit, so the value is in the member when the call returns. The write
    // must land on the sub-phase and leave the project's 3200 alone.
    Type("edt_ertragskontoleistungen", "3250");
    EXPECT_EQ(sub->ErtragskontoLeistungenMember()->GetAsString(), "3250");
    EXPECT_EQ(projekt->xErtragskontoLeistungenMember()->GetAsString(), "3200");
    EXPECT_EQ(LabelText("lbl_ertragskontoleistungen"), "3250");
    EXPECT_TRUE(Green(Find<QWidget>("lbl_ertragskontoleistungen")));

    // Cleared again, the project's shows once more.
    sub->ErtragskontoLeistungenMember()->SetAsString("");
    // The member changes at once but the label follows through the event loop, so the text can be
    // read after a round and not before.
    Round();
    EXPECT_EQ(LabelText("lbl_ertragskontoleistungen"), "3200");
    // The label must still follow the project after the phase had a value in between: 3300 set on
    // the project has to arrive without reopening the form.
    projekt->xErtragskontoLeistungenMember()->SetAsString("3300");
    Round();
    EXPECT_EQ(LabelText("lbl_ertragskontoleistungen"), "3300");
}

// Each picker call is recorded with the text and the project it was given. Both pickers write into
// the same list, and the prefix "KST " tells a cost centre call from an account call, so the order
// of the calls is checked too.
TEST_F(PhaseForm, TheAccountPickersHandTheTextAndTheOwnProjectLinkAndWriteTheAnswer) {
    TProjektPhase* main = Phase("P1");
    TProjektPhase* sub = Phase("P1.1", main);
    std::vector<std::pair<std::string, TKernObject*>> asked;
    TfrmProjektPhase::Pickers().Konto = [&](const std::string& current, TKernObject* project) {
        asked.push_back({current, project});
        return std::string("3400");
    };
    TfrmProjektPhase::Pickers().Kostenstelle = [&](const std::string& current, TKernObject* project) {
        asked.push_back({"KST " + current, project});
        return std::string("K9");
    };
    main->KostenstelleAuslagenMember()->SetAsString("K2");
    TfrmProjektPhase& f = Open<TfrmProjektPhase>(main);
    ShowPage(f.tabBuchhaltung);
    // The second argument chooses the picker: false asks Konto, true asks Kostenstelle. The answer
    // is written to the member behind the edit that is passed in.
    f.AccountButtonClick(Find<TKernEdit>("edt_ertragskontospesen"), false);
    f.AccountButtonClick(Find<TKernEdit>("edt_kostenstelleauslagen"), true);
    Round();
    EXPECT_EQ(main->ErtragskontoSpesenMember()->GetAsString(), "3400");
    EXPECT_EQ(main->KostenstelleAuslagenMember()->GetAsString(), "K9");
    f.SetRootObject(sub);
    Round();
    f.AccountButtonClick(Find<TKernEdit>("edt_ertragskontospesen"), false);
    using Asked = std::vector<std::pair<std::string, TKernObject*>>;
    // The first click finds an empty member on P1, the second finds K2, and both pass the project.
    // P1 holds 3400 by the time of the third click, yet P1.1 passes an empty text: the picker
    // starts from the phase's own value, not the inherited one. Its project is nullptr because
    // P1.1 is linked to its parent alone.
    EXPECT_EQ(asked, (Asked{{"", projekt}, {"KST K2", projekt}, {"", nullptr}}));

    // Without the write right the edit refuses the answer.
    refusedWrite = {"ertragskontoleistungen"};
    RightsMoved();
    // The picker still answers 3400 here. The refusal comes out as an exception from the click,
    // and the member must stay as empty as it was.
    EXPECT_THROW(f.AccountButtonClick(Find<TKernEdit>("edt_ertragskontoleistungen"), false), std::exception);
    EXPECT_EQ(sub->ErtragskontoLeistungenMember()->GetAsString(), "");
}

// The three flags follow the order of FlatRateBoxes: the first box belongs to Pauschal and the
// third to PauschalAuslagen, as the two expectations on the sub-phase show.
TEST_F(PhaseForm, AFlatRateBoxHidesWhileAParentPhaseHasTheSameFlag) {
    TProjektPhase* main = Phase("P1");
    TProjektPhase* sub = Phase("P1.1", main);
    main->PauschalMember()->SetAsBoolean(true);
    TfrmProjektPhase& f = Open<TfrmProjektPhase>(sub);
    const auto shown = [&] {
        std::vector<bool> visible;
        // isVisibleTo asks whether the box would show if the form did, so the result does not hang
        // on the window being on screen.
        for (TKernCheckBox* box : f.FlatRateBoxes()) visible.push_back(box->isVisibleTo(&f));
        return visible;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, true}));
    main->PauschalMember()->SetAsBoolean(false);
    main->PauschalAuslagenMember()->SetAsBoolean(true);
    Round();
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false}));
    // P1 still has PauschalAuslagen set, but it has no parent phase. A phase's own flag must not
    // hide its box, otherwise it could not be unticked again.
    f.SetRootObject(main);
    Round();
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
}

// The value -1 stands for no setting at all. The passes build on one another: the second creates
// the setting, and the third switches that same object off, so changing their order would use a
// null pointer.
TEST_F(PhaseForm, WerteAnzeigenStartsTickedUnlessDispPhasenSummenIsOff) {
    TProjektPhase* phase = Phase("P1");
    TBooleanProperty* setting = nullptr;
    for (auto [value, ticked] : {std::pair{-1, true}, std::pair{1, true}, std::pair{0, false}}) {
        SCOPED_TRACE(value);
        if (value == 1) setting = BoolSetting("DispPhasenSummen", true);
        if (value == 0) setting->PropertyValueMember()->SetAsBoolean(false);
        TfrmProjektPhase& f = Open<TfrmProjektPhase>(phase);
        EXPECT_EQ(f.chkWerteAnzeigen->isChecked(), ticked);
        // The tick decides whether the sum labels are bound. With the box off, each label must be
        // without a handle, not merely empty.
        for (TKernLabel* label : f.SumLabels()) EXPECT_EQ(label->Binding().GetKernHandle() != nullptr, ticked);
    }
}

TEST_F(PhaseForm, TheBudgetLogOpensOnlyWithLogBudgetChangesAndShowsOneRowPerChange) {
    TProjektPhase* phase = Phase("P1");
    std::vector<std::string> captions;
    std::vector<int> rows;
    std::vector<std::vector<std::string>> values;
    // Takes the place of running the dialog. It shows the dialog, reads its caption, row count and
    // cells, and returns, so that the double click comes back to the test. The cast below rests on
    // the form handing over a TdlgBudgetLog, which nothing here checks.
    TfrmProjektPhase::Pickers().RunDialog = [&](QDialog& dialog) {
        captions.push_back(dialog.windowTitle().toStdString());
        dialog.show();
        Round();
        auto& log = static_cast<TdlgBudgetLog&>(dialog);
        TKernList* list = log.hdlChanges.GetList();
        // A missing list is recorded as -1, so it fails the later comparison instead of crashing
        // inside the callback.
        rows.push_back(list ? list->Count() : -1);
        TKernGridModel& model = log.grdChanges->View().Model();
        std::vector<std::string> texts;
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column : {2, 3})
                texts.push_back(model.index(row, column).data().toString().toStdString());
        values.push_back(texts);
    };
    Open<TfrmProjektPhase>(phase);
    TKernEdit* plan = Find<TKernEdit>("edtPlan_planWertExt");
    TKernEdit* minutes = Find<TKernEdit>("edtPlan_planMinutenInt");
    // No LogBudgetChanges setting exists yet, so the double click must not reach RunDialog.
    QTest::mouseDClick(plan, Qt::LeftButton);
    EXPECT_TRUE(captions.empty());

    // The setting has to be on before the typing, because the rows expected below come from the
    // changes made after it.
    BoolSetting("LogBudgetChanges", true);
    Type("edtPlan_planWertExt", "5000");
    // A currency is held in ten-thousandths: 5000 times 10000 gives 50000000.
    EXPECT_EQ(phase->xPlanWertExtMember()->GetAsCurrency().Scaled, 50000000);
    Type("edtPlan_planMinutenInt", "90");
    QTest::mouseDClick(plan, Qt::LeftButton);
    QTest::mouseDClick(minutes, Qt::LeftButton);
    ASSERT_EQ(captions, (std::vector<std::string>{"Änderungsprotokoll für Honorare", "Änderungsprotokoll für Aufwand"}));
    // Two values were changed, but each log shows one row, so a log lists the changes of its own
    // edit and not those of the whole phase.
    EXPECT_EQ(rows, (std::vector<int>{1, 1}));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], (std::vector<std::string>{"0.00", "5'000.00"}));
    EXPECT_EQ(values[1].size(), 2u);
    // The missing decimal point tells minutes from an amount; the exact text is left open.
    EXPECT_EQ(values[1].back().find('.'), std::string::npos) << values[1].back();

    // Without the write right on the log nothing opens.
    refusedWrite = {"budgetChanges"};
    QTest::mouseDClick(plan, Qt::LeftButton);
    EXPECT_EQ(captions.size(), 2u);
}

// Two owners are refused by the constructor: none at all, and an edit whose handle leads to a
// project instead of a phase.
TEST_F(PhaseForm, TheBudgetLogRefusesAnOwnerThatIsNoPlanEditOfAPhase) {
    QWidget parent;
    auto* edit = new TKernEdit(&parent, "edt");
    TKernExpressionHandle handle;
    handle.SetRoot(projekt);
    edit->Binding().SetKernHandle(&handle);
    EXPECT_THROW(TdlgBudgetLog(nullptr, "Honorare"), std::exception);
    EXPECT_THROW(TdlgBudgetLog(edit, "Honorare"), std::exception);
    // Locals are destroyed in reverse order, so the handle goes before the parent widget deletes
    // the edit. Unbinding first keeps the edit from holding a pointer to a handle that is gone.
    edit->Binding().SetKernHandle(nullptr);
}

// The phase list over the project's phases.
class PhaseList : public PhaseForm {
protected:
    // The role supplies the expression and the parent entry supplies the object it is evaluated
    // on. The container thus lists the project's phases without the test adding them one by one.
    TContainer* PhaseContainer() {
        auto* role = New<TWrapperLinkRolle>("WrapperLinkRolle");
        role->EintraegeExpMember()->SetAsString("phasen");
        auto* container = New<TWrapperLinkContainer>("WrapperLinkContainer");
        container->SetRolleObject(role);
        container->ParentEintragMember()->SetKernObject(projekt);
        return container;
    }
    // Sorts by orderIdx first, so the result shows the stored order whatever order the container
    // returns its entries in. Equal indexes would come out in an unspecified order, since
    // std::sort is not stable.
    std::vector<std::string> Codes(TContainer* container) {
        std::vector<std::string> codes;
        TKernObjectList* entries = container->EintraegeMember();
        std::vector<TProjektPhase*> phases;
        for (int i = 0; i < entries->Count(); ++i) phases.push_back(static_cast<TProjektPhase*>(entries->GetKernObject(i)));
        std::sort(phases.begin(), phases.end(), [](TProjektPhase* a, TProjektPhase* b) {
            return a->orderIdxMember()->GetAsInteger() < b->orderIdxMember()->GetAsInteger();
        });
        for (TProjektPhase* phase : phases) codes.push_back(phase->CodeMember()->GetAsString());
        return codes;
    }
};

// The starting order A, B, C comes from the order of creation. The positions are read from the
// phases' stored indexes first and from the form's own list at the end.
TEST_F(PhaseList, UpAndDownMoveAPhaseOnePlaceAndTheFirstStaysFirst) {
    TProjektPhase* a = Phase("A");
    TProjektPhase* b = Phase("B");
    Phase("C");
    TContainer* container = PhaseContainer();
    ASSERT_EQ(container->EintraegeMember()->Count(), 3);
    EXPECT_TRUE(ShowsPhaseOrder(container));
    TfrmProjektPhaseList& f = Open<TfrmProjektPhaseList>(container);
    EXPECT_TRUE(f.pnlOrder->isVisibleTo(&f));
    // A is already first, so moving it up must change nothing, and it must not wrap round to the
    // end.
    f.MovePhase(a, -1);
    EXPECT_EQ(Codes(container), (std::vector<std::string>{"A", "B", "C"}));
    f.MovePhase(b, -1);
    EXPECT_EQ(Codes(container), (std::vector<std::string>{"B", "A", "C"}));
    f.MovePhase(a, 1);
    EXPECT_EQ(Codes(container), (std::vector<std::string>{"B", "C", "A"}));
    // A became last with the previous move, so the limit holds at the lower end as well.
    f.MovePhase(a, 1);
    EXPECT_EQ(Codes(container), (std::vector<std::string>{"B", "C", "A"}));
    Round();
    // After the events have run, the form's own list must start with B, which shows that the list
    // is sorted by the new order and not just that the indexes were stored.
    TKernList* listed = f.KernListHandle.GetList();
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(listed->Count(), 3);
    EXPECT_EQ(static_cast<TProjektPhase*>(listed->GetElement(0))->CodeMember()->GetAsString(), "B");

    // Another container shows no order panel.
    auto* folder = New<TOrdner>("Ordner");
    EXPECT_FALSE(ShowsPhaseOrder(folder));
}

// The sum under the effort column is minutes as its cells are, not an amount.
TEST_F(PhaseList, TheEffortSumShowsMinutesAsTheCellsDo) {
    // With this setting at 1, minutes are shown as hours and minutes.
    IntegerSetting("AnzeigeMinuten", 1);
    TProjektPhase* phases[] = {Phase("A"), Phase("B")};
    // The sum is 600 + 1530 = 2130 minutes, which is 35 hours and 30 minutes, so the band must
    // read 35:30.
    const int minutes[] = {600, 1530};
    for (int i = 0; i < 2; ++i) {
        auto* service = New<TOffeneLeistung>("OffeneLeistung");
        service->SetBearbeiterObject(user);
        service->SetProjektObject(projekt);
        service->SetphaseObject(phases[i]);
        service->MinutenIntMember()->SetAsInteger(minutes[i]);
    }
    TfrmProjektPhaseList& f = Open<TfrmProjektPhaseList>(PhaseContainer());
    Round();
    TxonKernGrid& grid = f.theGrid->Grid();
    // The band counts grid columns including the fixed ones, so the index of the effort column is
    // shifted by their number.
    const int effort = grid.GetFixedCols() + 3;
    EXPECT_EQ(f.theGrid->SummaryBand().SumText(effort), "35:30");
}

}  // namespace
}  // namespace kalmor::test

#ifdef KALMOR_SCREENSHOT_FOLDER
namespace kalmor::test {
namespace {

// A phase with budgets, services and an own account; its pages, the change
// log of its planned fees and the list of the project's phases.
TEST_F(PhaseList, Screenshot) {
    IntegerSetting("AnzeigeMinuten", 1);
    // Must be on before the plan values change below, as the log picture needs the entries those
    // changes leave.
    BoolSetting("LogBudgetChanges", true);
    user->NameMember()->SetAsString("Anna Keller");
    user->KuerzelMember()->SetAsString("AK");
    projekt->xAnsatzExtMember()->SetAsCurrency(Currency::FromScaled(1650000));
    projekt->xErtragskontoLeistungenMember()->SetAsString("3200");
    projekt->xKostenstelleLeistungenMember()->SetAsString("KST 40");
    TProjektPhase* phases[] = {Phase("10"), Phase("20"), Phase("30")};
    const char* texts[] = {"Vorprojekt", "Bauprojekt und Bewilligung", "Ausführung"};
    const int planned[] = {42000, 118000, 260000};
    const int minutes[][2] = {{600, 420}, {1500, 960}, {240, 0}};
    for (int i = 0; i < 3; ++i) {
        phases[i]->BeschreibungMember()->SetAsString(texts[i]);
        phases[i]->StatusMember()->SetAsInteger(1);
        // Each planned fee is set twice, first a tenth and then the full value, for example 11800
        // and then 118000, so the log has a step between two amounts to show.
        phases[i]->ChangePlanWert("planWertExt", std::to_string(planned[i] / 10));
        phases[i]->ChangePlanWert("planWertExt", std::to_string(planned[i]));
        // Integer division turns the fee into whole hours at the project's rate of 165.00, kept as
        // minutes: 42000 * 60 / 165 = 15272, and / 60 * 60 cuts that to 15240, which is 254 hours.
        phases[i]->xPlanMinutenIntMember()->SetAsInteger(planned[i] * 60 / 165 / 60 * 60);
        for (int m : minutes[i]) {
            // A zero means no service, so the third phase gets one service instead of two.
            if (!m) continue;
            auto* service = New<TOffeneLeistung>("OffeneLeistung");
            service->SetBearbeiterObject(user);
            service->SetProjektObject(projekt);
            service->SetphaseObject(phases[i]);
            service->MinutenIntMember()->SetAsInteger(m);
        }
    }
    // The middle phase is the one pictured, so it alone gets an own account, 3210 against the
    // project's 3200, and a flat-rate flag.
    phases[1]->ErtragskontoLeistungenMember()->SetAsString("3210");
    phases[1]->PauschalSpesenMember()->SetAsBoolean(true);
    phases[1]->EvaluateExpressionAsDirectElement("bemerkung")->SetStringRepresentation(1, "Gemäss Offerte vom 3. November.");
    auto& f = Open<TfrmProjektPhase>(phases[1]);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    for (auto [page, name] : {std::pair{f.tabStandard, "Standard"}, std::pair{f.tabVorgaben, "Vorgaben"},
                              std::pair{f.tabBuchhaltung, "Buchhaltung"}}) {
        ShowPage(page);
        EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, std::string("PhaseForm") + name));
    }
    ShowPage(f.tabStandard);
    {
        // The log is built on an edit of the open form. The block ends its life before the next
        // Open destroys that form together with the edit.
        TdlgBudgetLog log(Find<TKernEdit>("edtPlan_planWertExt"), "Honorare");
        log.show();
        Round();
        EXPECT_TRUE(SavedScreenshot(log, KALMOR_SCREENSHOT_FOLDER, "PhaseBudgetLog"));
    }
    // Opening the list replaces the phase form, so f must not be used from here on.
    auto& list = Open<TfrmProjektPhaseList>(PhaseContainer());
    list.resize(800, 260);
    Round();
    EXPECT_TRUE(SavedScreenshot(list, KALMOR_SCREENSHOT_FOLDER, "PhaseList"));
}

}  // namespace
}  // namespace kalmor::test
#endif
