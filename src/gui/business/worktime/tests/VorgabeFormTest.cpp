// Staff targets: the weekday codec and dialog, the current values of an
// employee in the list's panel against the calculators, the period values
// text; and the absence list with the absences of the employee's groups.
#include "gui/business/worktime/frmBearbeiterVorgabeList.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <sstream>
#include <string>
#include <vector>

#include "business/common/AmountsAndTimes.h"
#include "business/worktime/Arbeitszeiten.h"
#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/business/services/tests/ProgramTexts.h"
#include "gui/business/worktime/VorgabeRules.h"
#include "gui/business/worktime/frmAbwesenheitList.h"
#include "gui/business/worktime/frmBearbeiterVorgabe.h"
#include "gui/business/worktime/dlgWTage.h"
#include "binding/Color.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor::test {
namespace {

using vorgaben::TWeekDays;

// Writes each day followed by a space, with "-" for a day without a value. Scaled holds four
// decimals, so 480 is stored as 4800000 and the division gives 480 back; fractions are dropped,
// which is why the test below checks them through the codec instead.
std::string Days(const TWeekDays& days) {
    std::ostringstream out;
    for (const auto& day : days) out << (day ? std::to_string(day->Scaled / 10000) : "-") << " ";
    return out.str();
}

// An empty day and a day of 0 are different things and must stay so in both directions. Text that
// is no number, such as "acht", reads as an empty day, and positions missing at the end do too.
// Writing always gives seven positions, six commas, unless no day has a value: then the text is
// empty.
TEST(WeekdayTargets, TheCodecReadsEveryPositionAndWritesEmptyDaysAsEmptyPositions) {
    struct Case {
        const char* text;
        const char* days;
        const char* written;  // what the days write back
    };
    for (const Case& c : {Case{"480,480,480,480,480,,", "480 480 480 480 480 - - ", "480,480,480,480,480,,"},
                          Case{"480,480,480,480,480,0,0", "480 480 480 480 480 0 0 ", "480,480,480,480,480,0,0"},
                          Case{"240,acht,,240", "240 - - 240 - - - ", "240,,,240,,,"},
                          Case{"", "- - - - - - - ", ""},
                          Case{",,,,,,", "- - - - - - - ", ""}}) {
        SCOPED_TRACE(c.text);
        const TWeekDays days = vorgaben::DecodeWTage(c.text);
        EXPECT_EQ(Days(days), c.days);
        EXPECT_EQ(vorgaben::EncodeWTage(days), c.written);
    }
    // Fractions keep "." as decimal point.
    EXPECT_EQ(vorgaben::EncodeWTage(vorgaben::DecodeWTage("425.2,425.25,,,,,")), "425.2,425.25,,,,,");
}

// "Frei:" has 5 characters and gets 20 spaces, then comes one space between the parts, then 5
// spaces before the 5 characters of "12:00": 25 + 1 + 10 = 36 in all. Both parts are cut at their
// right end, so the value loses its last digit.
TEST(WeekdayTargets, ThePeriodLineIsALeftLabelOfTwentyFiveAndARightValueOfTen) {
    EXPECT_EQ(vorgaben::PeriodLine("Frei:", "12:00"), "Frei:" + std::string(20, ' ') + " " + std::string(5, ' ') + "12:00");
    // Longer texts are cut.
    EXPECT_EQ(vorgaben::PeriodLine("Ein sehr langer Beschriftungstext:", "12345678901"),
              "Ein sehr langer Beschrift 1234567890");
}

// Base for the tests of staff targets. The dialogs are reached through replaceable functions,
// RunWTageDialog() and RunPeriodDialog(); a test puts a lambda there that works the dialog and
// returns, in place of waiting for a user.
class StaffTargets : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        PinClock(EncodeDate(2026, 6, 15) + 0.5);
        employee = New<TProjektbearbeiter>("Projektbearbeiter");
        employee->NameMember()->SetAsString("Beat Keller");
        employee->KuerzelMember()->SetAsString("BK");
        // Well before the pinned year, so the carry-over dates fall on 1 January unless a test
        // moves the entry.
        employee->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
    }
    void TearDown() override {
        // The lambdas set by the tests refer to local variables that are gone by now, so the saved
        // functions have to be put back before anything else can open a dialog.
        RunWTageDialog() = saveRun;
        RunPeriodDialog() = savePeriod;
        MoneyForms::TearDown();
        SetClock(nullptr);
    }
    // The owner may be an employee or a group. An empty wtage leaves the member untouched. The
    // holidays are 25 days of 480 minutes, 12000 in all.
    TBearbeiterVorgabe* Target(TAbstractUser* owner, TDateTime from, const std::string& wtage) {
        auto* target = New<TBearbeiterVorgabe>("BearbeiterVorgabe");
        target->datumMember()->SetAsDate(from);
        if (!wtage.empty()) target->WTageMember()->SetAsString(wtage);
        target->FerienMember()->SetAsInteger(25 * 480);
        target->SetbearbeiterObject(owner);
        return target;
    }
    // The entries expression is evaluated on the owner, so the same helper serves the targets and,
    // in the class further down, the absences.
    TContainer* Container(TAbstractUser* owner, const std::string& entries = "orderedvorgaben") {
        auto* role = New<TWrapperLinkRolle>("WrapperLinkRolle");
        role->EintraegeExpMember()->SetAsString(entries);
        auto* container = New<TWrapperLinkContainer>("WrapperLinkContainer");
        container->SetRolleObject(role);
        container->ParentEintragMember()->SetKernObject(owner);
        return container;
    }
    static std::string Text(QLabel* label) { return label->text().toStdString(); }
    // Texts in the order of lblTage, Monday first.
    static std::vector<std::string> DayLabels(TfrmBearbeiterVorgabeList& f) {
        std::vector<std::string> days;
        for (QLabel* label : f.lblTage) days.push_back(Text(label));
        return days;
    }

    TProjektbearbeiter* employee = nullptr;
    // Both are read when the fixture is constructed, before a test can replace the functions.
    TRunWTageDialog saveRun = RunWTageDialog();
    TRunPeriodDialog savePeriod = RunPeriodDialog();
};

// Without a target the panel keeps the weekly caption and shows no figures. With one it shows the
// week's sum and the days, and a monthly target takes precedence over both.
TEST_F(StaffTargets, TheTargetInForceShowsAsWeeklyOrMonthlyTarget) {
    const std::string hours8 = FormatMinutes(1, 480);
    const std::vector<std::string> none(7, "");
    {
        auto& f = Open<TfrmBearbeiterVorgabeList>(Container(employee));
        // isVisibleTo asks whether the panel would show once the form does, so the answer does not
        // depend on the form being on screen.
        ASSERT_TRUE(f.pnlValues->isVisibleTo(&f));
        EXPECT_EQ(f.grpVorgabenAktuell->title().toStdString(), "Aktuelle Werte per " + DateToStr(EncodeDate(2026, 6, 15)));
        EXPECT_EQ(Text(f.lblSollLabel), "Wochensollzeit:");
        EXPECT_EQ(Text(f.lblSoll), "");
        EXPECT_EQ(DayLabels(f), none);
    }
    TBearbeiterVorgabe* target = Target(employee, EncodeDate(2026, 1, 1), "480,480,480,480,480,,");
    Round();
    {
        auto& f = Open<TfrmBearbeiterVorgabeList>(Container(employee));
        EXPECT_EQ(Text(f.lblSollLabel), "Wochensollzeit:");
        // The sum of the five days: 5 * 480 = 2400 minutes.
        EXPECT_EQ(Text(f.lblSoll), FormatMinutes(1, 2400));
        EXPECT_EQ(DayLabels(f), (std::vector<std::string>{hours8, hours8, hours8, hours8, hours8, "", ""}));
        // A monthly target replaces the weekly one; the days go.
        target->SollMember()->SetAsInteger(9000);
        Round();
        EXPECT_EQ(Text(f.lblSollLabel), "Monatssollzeit:");
        EXPECT_EQ(Text(f.lblSoll), FormatMinutes(1, 9000));
        EXPECT_EQ(DayLabels(f), none);
    }
}

// Carry-overs start at the later of 1 January and the date of entry. The holidays granted run to
// the end of the year, while balances and holidays taken stop at yesterday, 14 June for the pinned
// clock.
TEST_F(StaffTargets, AnEntryThisYearMovesTheCarryOverDatesAndThePanelAgreesWithTheBalances) {
    const TDateTime entry = EncodeDate(2026, 3, 1);
    const TDateTime today = EncodeDate(2026, 6, 15);
    Target(employee, EncodeDate(2026, 1, 1), "480,480,480,480,480,,");
    employee->EintrittPerMember()->SetAsDate(entry);
    auto& f = Open<TfrmBearbeiterVorgabeList>(Container(employee));
    EXPECT_EQ(Text(f.lblUeberzeitvortragDatum), DateToStr(entry));
    EXPECT_EQ(Text(f.lblFerienvortragDatum), DateToStr(entry));
    EXPECT_EQ(Text(f.lblFerienIntervall), DateToStr(entry) + " - " + DateToStr(EncodeDate(2026, 12, 31)));
    EXPECT_EQ(Text(f.lblFerienbezugIntervall), DateToStr(entry) + " - " + DateToStr(today - 1));
    // The figures are the employee's own.
    EXPECT_EQ(Text(f.lblFerien), FormatMinutes(1, employee->GetFerienVorgabe(entry, EncodeDate(2026, 12, 31))));
    EXPECT_EQ(Text(f.lblUeberzeitvortrag), FormatMinutes(1, employee->GetUeberzeitVortrag(entry)));
    EXPECT_EQ(Text(f.lblUeberzeitsaldo), FormatMinutes(1, employee->GetUeberzeitSaldo(today - 1)));
    EXPECT_EQ(Text(f.lblFeriensaldo), FormatMinutes(1, employee->GetFerienSaldo(today - 1)));
    EXPECT_FALSE(f.pnlManUeberzeitVortrag->isVisibleTo(&f));

    // An entry before this year leaves 1 January.
    employee->EintrittPerMember()->SetAsDate(EncodeDate(2019, 5, 1));
    Round();
    EXPECT_EQ(Text(f.lblUeberzeitvortragDatum), DateToStr(EncodeDate(2026, 1, 1)));
    EXPECT_EQ(Text(f.lblFerienvortragDatum), DateToStr(EncodeDate(2026, 1, 1)));
}

// The current values belong to a single person, so the whole panel is hidden for a group.
TEST_F(StaffTargets, AGroupsTargetsShowNoPanel) {
    auto* group = New<TBenutzerGruppe>("BenutzerGruppe");
    group->BezeichnungMember()->SetAsString("Teilzeit");
    auto& f = Open<TfrmBearbeiterVorgabeList>(Container(group));
    EXPECT_FALSE(f.pnlValues->isVisibleTo(&f));
}

TEST_F(StaffTargets, ThePeriodValuesAreTheCalculatorsForTheSameEmployeeAndYear) {
    Target(employee, EncodeDate(2026, 1, 1), "480,480,480,480,480,,");
    const TDateTime from = EncodeDate(2026, 1, 1);
    const TDateTime to = EncodeDate(2026, 12, 31);
    std::string shown;
    // Runs inside btnCalcPeriodeClick() below, with the dialog the list has made; the result text
    // is copied out because the dialog is not available to the test afterwards.
    RunPeriodDialog() = [&](TdlgCalcBearbeiterWerte& d) {
        EXPECT_EQ(d.lblMitarbeiter->text().toStdString(), employee->GetStringRepresentation(1));
        d.edtVon->SetDate(from);
        d.edtBis->SetDate(to);
        QTest::mouseClick(d.btnBerechnen, Qt::LeftButton);
        shown = d.memResult->toPlainText().toStdString();
    };
    auto& f = Open<TfrmBearbeiterVorgabeList>(Container(employee));
    f.btnCalcPeriodeClick();

    // The expected figures come from the same calculators, given the same employee and period.
    TBearbeitervorgabeCalc targets(employee, 8, nullptr, from, to);
    TArbeitszeitCalc work(employee, from, to, nullptr, false);
    const int32_t target = targets.GetWTage();
    const int32_t effective = work.GetSollzeit();
    // A target of zero would let the lines below agree without showing anything.
    ASSERT_GT(target, 0);
    // Each line is looked for together with its line break, so a longer value that merely begins
    // the same does not pass. "Frei" is the difference between the target and the effective time.
    for (const std::string& line :
         {vorgaben::PeriodLine("Sollzeit Vorgabe:", FormatMinutes(1, target)),
          vorgaben::PeriodLine("Sollzeit Effektiv:", FormatMinutes(1, effective)),
          vorgaben::PeriodLine("Frei:", FormatMinutes(1, target - effective)),
          vorgaben::PeriodLine("Ferienguthaben:", FormatMinutes(1, targets.GetFerien())),
          std::string("Mitarbeiter: Beat Keller"), std::string("Kürzel: BK")})
        EXPECT_NE(shown.find(line + "\n"), std::string::npos) << line << "\n" << shown;
}

// Goes through the dialog's ways out in turn on one target: OK without a change, cancel after
// clearing, OK after clearing, and OK after typing. Each step starts from the text the step before
// left.
TEST_F(StaffTargets, TheWeekdayDialogWritesTheDaysBackAndAllClearedLeaveNoText) {
    TBearbeiterVorgabe* target = Target(employee, EncodeDate(2026, 1, 1), "480,480,480,480,480,,");
    const std::string hours8 = FormatMinutes(1, 480);
    std::vector<std::string> shown;
    RunWTageDialog() = [&](TdlgWTage& d) {
        d.show();
        Round();
        for (TKernEdit* day : d.edtTage) shown.push_back(day->text().toStdString());
        EXPECT_FALSE(d.edtBeschaeftigungsgrad->isHidden());
        // The week's sum shows with the days.
        EXPECT_EQ(d.edtWochensoll->text().toStdString(), FormatMinutes(1, 2400));
        d.btnOKClick();
    };
    // The dialog runs within this call, so the results can be checked right after it.
    EditWeekdayTargets(nullptr, target);
    EXPECT_EQ(shown, (std::vector<std::string>{hours8, hours8, hours8, hours8, hours8, "", ""}));
    EXPECT_EQ(target->WTageMember()->GetAsString(), "480,480,480,480,480,,");

    // Cancel writes nothing.
    RunWTageDialog() = [&](TdlgWTage& d) {
        // The days are cleared before the dialog is rejected, so the check below would fail if
        // clearing wrote to the target at once.
        d.btnClearClick();
        d.reject();
    };
    EditWeekdayTargets(nullptr, target);
    EXPECT_EQ(target->WTageMember()->GetAsString(), "480,480,480,480,480,,");

    RunWTageDialog() = [&](TdlgWTage& d) {
        d.show();
        QTest::mouseClick(d.btnClear, Qt::LeftButton);
        Round();
        d.btnOKClick();
    };
    EditWeekdayTargets(nullptr, target);
    EXPECT_EQ(target->WTageMember()->GetAsString(), "");

    // A weekly target typed spreads over the working days; a day typed
    // changes the week's sum.
    std::string weekAfterMonday, tuesdayAfterWeek;
    RunWTageDialog() = [&](TdlgWTage& d) {
        d.show();
        Round();
        d.edtWochensoll->setFocus();
        // The edit is empty after the clearing above, so nothing has to be selected first. 2000
        // spread over five days gives 400 each.
        QTest::keyClicks(d.edtWochensoll, "2000");
        d.edtWochensoll->Follower().Apply();
        Round();
        tuesdayAfterWeek = d.edtTage[1]->text().toStdString();
        d.edtTage[0]->setFocus();
        // Monday already holds 400; without the selection the keys would be added to that text.
        d.edtTage[0]->selectAll();
        QTest::keyClicks(d.edtTage[0], "500");
        d.edtTage[0]->Follower().Apply();
        Round();
        // Monday's 500 and four days of 400 make 2100.
        weekAfterMonday = d.edtWochensoll->text().toStdString();
        d.btnOKClick();
    };
    EditWeekdayTargets(nullptr, target);
    // Saturday and Sunday become 0 and not empty: spreading a weekly target gives them a value
    // too.
    EXPECT_EQ(target->WTageMember()->GetAsString(), "500,400,400,400,400,0,0");
    EXPECT_EQ(tuesdayAfterWeek, FormatMinutes(1, 400));
    EXPECT_EQ(weekAfterMonday, FormatMinutes(1, 2100));
    // Emptied again, so that the next dialog opens without days and typing needs no selection.
    target->WTageMember()->SetAsString("");

    // The detail form's weekly target opens the dialog for its target.
    TBearbeiterVorgabe* asked = nullptr;
    RunWTageDialog() = [&](TdlgWTage& d) {
        asked = target;
        d.show();
        Round();
        d.edtTage[0]->setFocus();
        // Typed but not applied: OK has to take over the text still pending in the edit.
        QTest::keyClicks(d.edtTage[0], "300");
        EXPECT_EQ(d.edtTage[0]->text().toStdString(), "300");
        d.btnOKClick();
    };
    auto& f = Open<TfrmBearbeiterVorgabe>(target);
    f.edtWSoll->Button()->click();
    EXPECT_EQ(asked, target);
    // Typing a single day leaves the other six empty, unlike typing the weekly sum.
    EXPECT_EQ(target->WTageMember()->GetAsString(), "300,,,,,,");
}

// A row counts as the owner's own only if it belongs to the employee directly; a target that comes
// from his group is shown but locked. All three renderers the columns use have to agree on this.
TEST_F(StaffTargets, TheTargetsOfTheEmployeesGroupsAreReadOnlyAndGrey) {
    auto* group = New<TBenutzerGruppe>("BenutzerGruppe");
    employee->gruppenMember()->AddKernObject(group);
    TBearbeiterVorgabe* inherited = Target(group, EncodeDate(2024, 1, 1), "504,504,504,504,504,,");
    TBearbeiterVorgabe* own = Target(employee, EncodeDate(2026, 1, 1), "480,480,480,480,480,,");
    auto& f = Open<TfrmBearbeiterVorgabeList>(Container(employee));
    struct Case {
        TBearbeiterVorgabe* row;
        bool own;
    };
    for (const Case& c : {Case{inherited, false}, Case{own, true}}) {
        for (TKernAsStringRenderer* renderer : {&f.rndVorgabeMinuten, &f.rndVorgabeCurrency, &f.rndVorgabeDatum}) {
            EXPECT_EQ(renderer->MayModify(c.row, 1, "ueberzeitvortrag", nullptr), c.own);
            // Starts as white, so a renderer that leaves the colour alone counts as not grey.
            TColor color = clWhite;
            renderer->SetColor(c.row, color, 1, "ueberzeitvortrag", clWhite);
            EXPECT_EQ(color == clBtnFace, !c.own);
        }
    }
    // The weekday dialog is offered only for an own row.
    bool opened = false;
    RunWTageDialog() = [&](TdlgWTage&) { opened = true; };
    for (TBearbeiterVorgabe* row : {inherited, own}) {
        opened = false;
        // Clears the current row first, so a row that is not found cannot pass as the one chosen
        // in the round before.
        f.KernListHandle.SetCurrentIndex(-1);
        for (int i = 0; i < f.KernListHandle.GetCount(); ++i) {
            f.KernListHandle.SetCurrentIndex(i);
            if (f.KernListHandle.GetCurrentKernObject() == row) break;
        }
        f.edtWTageButtonClick();
        EXPECT_EQ(opened, row == own);
    }
}

// The same rule as above, this time through the grid: the editor is opened in the cell and its
// button pressed by keyboard.
TEST_F(StaffTargets, TheWeeklyTargetInPlaceOpensTheWeekdayDialogOfAnOwnRowOnly) {
    auto* group = New<TBenutzerGruppe>("BenutzerGruppe");
    employee->gruppenMember()->AddKernObject(group);
    TBearbeiterVorgabe* inherited = Target(group, EncodeDate(2024, 1, 1), "504,504,504,504,504,,");
    TBearbeiterVorgabe* own = Target(employee, EncodeDate(2026, 1, 1), "480,480,480,480,480,,");
    auto& f = Open<TfrmBearbeiterVorgabeList>(Container(employee), 1000, 500);
    TxonKernGrid& grid = f.theGrid->Grid();
    int column = -1;
    for (int i = 0; i < grid.Columns().Count(); ++i)
        if (grid.Columns().GetItem(i)->Title().GetCaption() == "Wochensollzeit") column = i;
    ASSERT_GE(column, 0);
    TBearbeiterVorgabe* asked = nullptr;
    // Takes the target from the dialog itself, which shows that it was opened for the row
    // selected.
    RunWTageDialog() = [&](TdlgWTage& d) { asked = d.Target(); };
    for (TBearbeiterVorgabe* row : {inherited, own}) {
        SCOPED_TRACE(row == own ? "own" : "inherited");
        int index = -1;
        for (int i = 0; i < f.KernListHandle.GetCount(); ++i)
            if (f.KernListHandle.GetList()->GetElement(i) == row) index = i;
        ASSERT_GE(index, 0);
        // The list index counts data rows from 0, while the grid counts its fixed rows as well.
        grid.SetCurrentCell(column, grid.GetFixedRows() + index);
        Round();
        // Reset after the cell has been selected, so that only a dialog opened from the editor
        // counts.
        asked = nullptr;
        // For an inherited row the editor may refuse to open or may open without a dialog; either
        // way asked has to stay null.
        if (f.theGridEditing->OpenEditor()) {
            ASSERT_EQ(f.theGridEditing->EditorWidget(), f.edtWTage);
            // Ctrl+Down is the keyboard's way to the button in the link edit.
            QTest::keyClick(f.edtWTage, Qt::Key_Down, Qt::ControlModifier);
            Round();
            f.theGridEditing->CloseEditor(false);
        }
        EXPECT_EQ(asked, row == own ? own : nullptr);
    }
}

// The absences of an employee or a group.
class AbsenceLists : public StaffTargets {
protected:
    TContainer* Absences(TAbstractUser* owner) { return Container(owner, "abwesenheiten"); }
    TAbwesenheit* Absence(TAbstractUser* owner, const std::string& text) {
        auto* absence = New<TAbwesenheit>("Abwesenheit");
        absence->BeschreibungMember()->SetAsString(text);
        absence->DatumMember()->SetAsDate(EncodeDate(2026, 7, 1));
        owner->abwesenheitenMember()->AddKernObject(absence);
        return absence;
    }
};

// The group's absences sit in a panel and a handle of their own, apart from the employee's list.
// For a group there is nothing to inherit, so the handle is switched off as well as the panel
// hidden.
TEST_F(AbsenceLists, AnEmployeesListAddsTheAbsencesOfHisGroupsAndAGroupsListDoesNot) {
    auto* group = New<TBenutzerGruppe>("BenutzerGruppe");
    group->BezeichnungMember()->SetAsString("Werkhof");
    employee->gruppenMember()->AddKernObject(group);
    Absence(employee, "Arzt");
    TAbwesenheit* closed = Absence(group, "Betriebsferien");
    {
        auto& f = Open<TfrmAbwesenheitList>(Absences(employee));
        EXPECT_TRUE(f.pnlGroupAbwesenheiten->isVisibleTo(&f));
        EXPECT_TRUE(f.hdlGroupAbwesenheiten.GetEnabled());
        ASSERT_EQ(f.hdlGroupAbwesenheiten.GetCount(), 1);
        EXPECT_EQ(f.hdlGroupAbwesenheiten.GetList()->GetElement(0), closed);
    }
    auto& f = Open<TfrmAbwesenheitList>(Absences(group));
    EXPECT_FALSE(f.pnlGroupAbwesenheiten->isVisibleTo(&f));
    EXPECT_FALSE(f.hdlGroupAbwesenheiten.GetEnabled());
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(StaffTargets, Screenshot) {
    TdmIcons icons;
    // Registered before the form is built, since forms translate their captions while they are
    // being constructed.
    RegisterTranslationMgr(std::make_unique<ProgramTexts>());
    auto* group = New<TBenutzerGruppe>("BenutzerGruppe");
    group->BezeichnungMember()->SetAsString("Vollzeit");
    employee->gruppenMember()->AddKernObject(group);
    Target(group, EncodeDate(2024, 1, 1), "504,504,504,504,504,,");
    TBearbeiterVorgabe* first = Target(employee, EncodeDate(2025, 1, 1), "504,504,504,504,504,,");
    // Four decimals again: 72000000 stands for 7200.
    first->LohnMember()->SetAsCurrency(Currency::FromScaled(72000000));
    first->UeberzeitvortragMember()->SetAsInteger(750);
    // Four days of 8 hours and a Friday of 4 make a week of 36 hours.
    TBearbeiterVorgabe* second = Target(employee, EncodeDate(2026, 1, 1), "480,480,480,480,240,,");
    second->LohnMember()->SetAsCurrency(Currency::FromScaled(76500000));
    second->GemeinkostenMember()->SetAsCurrency(Currency::FromScaled(12000000));
    auto& f = Open<TfrmBearbeiterVorgabeList>(Container(employee), 1000, 640);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "StaffTargetList"));
    // The period values and the weekday dialog, as the list opens them.
    RunPeriodDialog() = [&](TdlgCalcBearbeiterWerte& d) {
        d.show();
        d.edtVon->SetDate(EncodeDate(2026, 1, 1));
        d.edtBis->SetDate(EncodeDate(2026, 6, 30));
        QTest::mouseClick(d.btnBerechnen, Qt::LeftButton);
        // A failed assertion leaves only this lambda; the test body goes on after it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_TRUE(SavedScreenshot(d, KALMOR_SCREENSHOT_FOLDER, "PeriodValuesDialog"));
    };
    f.btnCalcPeriodeClick();
    RunWTageDialog() = [&](TdlgWTage& d) {
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        Round();
        EXPECT_TRUE(SavedScreenshot(d, KALMOR_SCREENSHOT_FOLDER, "WeekdayDialog"));
        // Rejected, so the detail form below still shows the target as it was set up.
        d.reject();
    };
    EditWeekdayTargets(&f, second);
    auto& detail = Open<TfrmBearbeiterVorgabe>(second, 560, 480);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));
    EXPECT_TRUE(SavedScreenshot(detail, KALMOR_SCREENSHOT_FOLDER, "StaffTargetForm"));
    // The form goes while the translations it was built with are still registered; after that they
    // can be removed.
    form.reset();
    RegisterTranslationMgr(nullptr);
}
#endif

}  // namespace
}  // namespace kalmor::test
