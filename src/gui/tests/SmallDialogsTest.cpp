// The period prompts of the reports and the small dialogs around them: the
// three prompts preset their lists from the given period by the calendar
// rule and hand back the open period; a report asked in the desktop asks
// through them (the reference date through the date dialog), and cancelling
// cancels its run; the date dialog cuts the time of day, the waiting window
// shows only after its delay on the process's clock, the language dialog
// stores the chosen code. Pictures of the prompts and dialogs under
// xvfb-run (ctest PeriodPromptsScreenshot).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/forms/DatePopUps.h"
#include "gui/forms/ReportPrompts.h"
#include "gui/forms/SmallDialogs.h"
#include "gui/platform/QtText.h"
#include "gui/tests/GuiTestSupport.h"
#include "ocl/KernOcl.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/service/ReportService.h"

namespace kalmor::test {
namespace {

// A space with a logged-in user who may do everything, Swiss German dates
// and month names.
class PeriodPrompts : public testing::Test {
protected:
    // The process-wide settings come first: the expected month names such as "März" are German, so
    // number and date formats and Qt's default locale are fixed before a test builds its dialog.
    // The user is created in the space and then made its login object, so the space has to exist
    // before either.
    void SetUp() override {
        SetFormatSettings(SwissGermanFormatSettings());
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
        TKernOcl::RegisterAsSystemEvaluator();
        space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
        user = space->New<TProjektbearbeiter>("Projektbearbeiter");
        space->Session()->SetLoginObject(user);
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    }
    void TearDown() override {
        SetAnsweredRights(nullptr);
        space.reset();
        QLocale::setDefault(QLocale::c());
        // Two tests install a clock whose lambda holds a reference to a local of the test body.
        // Left in place, it would read a dead variable in the next test, so the fixture takes it
        // out for all of them.
        SetClock(nullptr);
    }
    std::unique_ptr<BusinessSpace> space;
    TProjektbearbeiter* user = nullptr;
};

// What a prompt showed when it opened.
struct Shown {
    // className holds the dialog's Qt object name, not its C++ type. The dates below mean
    // something only if the matching checked flag is set.
    std::string className, year, month;
    bool startChecked = false, endChecked = false;
    TDateTime start = 0, end = 0;
};

// Copies the values out, because the dialog is gone once its prompt has returned. The cast is to a
// reference, so a modal window that is no period prompt throws std::bad_cast. The braced list
// follows the order of the fields in Shown.
Shown Look(QWidget& dialog) {
    auto& form = dynamic_cast<TfrmPopUpDatumsintervall&>(dialog);
    return {form.objectName().toStdString(),      FromQString(form.cmbYear().currentText()),
            FromQString(form.cmbMonth().currentText()), form.dtpAnfang().GetChecked(),
            form.dtpEnde().GetChecked(),          form.dtpAnfang().GetDate(),
            form.dtpEnde().GetDate()};
}

// The three prompts, each asked once with the period and confirmed (or
// cancelled) at once.
using TAsk = std::function<bool(TDateTime&, TDateTime&)>;
// Brings three different signatures down to one, so that the tests can loop over the prompts. Each
// lambda keeps the prompt's extra in/out value (flag, project type or selection) in a local and
// drops it; those values have tests of their own. The string is the object name expected of the
// dialog.
std::vector<std::pair<std::string, TAsk>> ThePrompts() {
    return {{"frmPopUpDatumsintervallVerrechnet",
             [](TDateTime& from, TDateTime& to) {
                 bool withOpen = false;
                 return PopUpDatumsintervallVerrechnet("Periode", from, to, WindowHandle(), withOpen);
             }},
            {"frmPopUpDatumsintervallFaktVorsch",
             [](TDateTime& from, TDateTime& to) {
                 std::string type;
                 return PopUpDatumsintervallFaktVorsch("Periode", from, to, WindowHandle(), type);
             }},
            {"frmPopupDatumRueck", [](TDateTime& from, TDateTime& to) {
                 int32_t selection = 0;
                 return PopUpDatumRueck("Periode", from, to, selection);
             }}};
}

TEST_F(PeriodPrompts, TheGivenPeriodPresetsTheListsByTheCalendarRuleAndOkHandsBackTheOpenPeriod) {
    // Read once for the whole table, so that the case ending today compares its input and its
    // answer with the same day.
    const TDateTime today = Today();
    // from and to go into the prompt, 0 standing for an open side. year and month are the texts
    // the lists should show, "-" if the period fits none. The answered dates are what OK hands
    // back.
    struct Case {
        const char* what;
        TDateTime from, to;
        std::string year, month;
        bool startChecked, endChecked;
        TDateTime answeredFrom, answeredTo;
    };
    // The end that OK returns when the end date is unchecked. An open start comes back as 0, so
    // only the end has a replacement date.
    const TDateTime open = EncodeDate(2899, 12, 30);
    // A month is recognised by its length from the start date: 1 March plus one month is 1 April,
    // less a day is 31 March, hence "2026" and "März". A period that fits neither a year nor a
    // month, such as 31 January to 28 February, leaves both lists at "-" but keeps its two dates
    // checked and unchanged.
    for (const Case& c : std::vector<Case>{
             {"a year", EncodeDate(2026, 1, 1), EncodeDate(2026, 12, 31), "2026", "-", true, true,
              EncodeDate(2026, 1, 1), EncodeDate(2026, 12, 31)},
             {"a month", EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31), "2026", "März", true, true,
              EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31)},
             // 31 January plus one month is 28 February (clamped), less a day.
             {"a clamped month", EncodeDate(2026, 1, 31), EncodeDate(2026, 2, 27), "2026", "Januar", true, true,
              EncodeDate(2026, 1, 31), EncodeDate(2026, 2, 27)},
             {"a day more than the clamped month", EncodeDate(2026, 1, 31), EncodeDate(2026, 2, 28), "-", "-", true,
              true, EncodeDate(2026, 1, 31), EncodeDate(2026, 2, 28)},
             {"nothing", 0, 0, "-", "-", false, false, 0, open},
             {"open start up to today", 0, today, "-", "-", false, true, 0, today}}) {
        for (const auto& [className, ask] : ThePrompts()) {
            SCOPED_TRACE(std::string(c.what) + " in " + className);
            Shown shown;
            // Has to be set up before the prompt is asked, since the call below blocks until a
            // button closes the dialog. The state is read before the click, while the dialog is
            // still as it opened.
            WhenModal([&](QWidget& dialog) {
                shown = Look(dialog);
                dialog.findChild<QPushButton*>("btnOK")->click();
            });
            // Fresh copies for each prompt, as it writes its answer back through the references.
            TDateTime from = c.from, to = c.to;
            ASSERT_TRUE(ask(from, to));
            EXPECT_EQ(shown.className, className);
            EXPECT_EQ(shown.year, c.year);
            EXPECT_EQ(shown.month, c.month);
            EXPECT_EQ(shown.startChecked, c.startChecked);
            EXPECT_EQ(shown.endChecked, c.endChecked);
            // For an unchecked side the case says nothing about the date in the picker, so only a
            // checked one is compared.
            if (c.startChecked) {
                EXPECT_EQ(shown.start, c.from);
            }
            if (c.endChecked) {
                EXPECT_EQ(shown.end, c.to);
            }
            EXPECT_EQ(from, c.answeredFrom);
            EXPECT_EQ(to, c.answeredTo);
        }
    }
}

TEST_F(PeriodPrompts, CancellingAPromptChangesNothing) {
    for (const auto& [className, ask] : ThePrompts()) {
        SCOPED_TRACE(className);
        WhenModal([](QWidget& dialog) {
            auto& form = dynamic_cast<TfrmPopUpDatumsintervall&>(dialog);
            // Choosing another year gives the prompt something to hand back: if cancelling let it
            // through, the dates below would no longer be those of March 2026.
            form.cmbYear().setCurrentText("2025");
            form.findChild<QPushButton*>("btnCancel")->click();
        });
        TDateTime from = EncodeDate(2026, 3, 1), to = EncodeDate(2026, 3, 31);
        EXPECT_FALSE(ask(from, to));
        EXPECT_EQ(from, EncodeDate(2026, 3, 1));
        EXPECT_EQ(to, EncodeDate(2026, 3, 31));
    }
    // Neither the selection nor the flag, whatever the user ticked.
    WhenModal([](QWidget& dialog) {
        dialog.findChild<QRadioButton*>("rdoFreigegebene")->click();
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
    TDateTime from = 0, to = 0;
    // Neither 0 nor a value the click could be mistaken for leaving alone: a 5 afterwards shows
    // that the variable was not written.
    int32_t selection = 5;
    EXPECT_FALSE(PopUpDatumRueck("Periode", from, to, selection));
    EXPECT_EQ(selection, 5);
    WhenModal([](QWidget& dialog) {
        dialog.findChild<QCheckBox*>("cbAuchOffene")->click();
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
    bool withOpen = false;
    EXPECT_FALSE(PopUpDatumsintervallVerrechnet("Periode", from, to, WindowHandle(), withOpen));
    EXPECT_FALSE(withOpen);
}

TEST_F(PeriodPrompts, AnUnknownSelectionOrProjectTypeChecksAlle) {
    std::string checked;
    WhenModal([&](QWidget& dialog) {
        // Joins the names of all checked buttons, so the comparison with "rdoAlle" also fails if
        // two are checked at once or none is.
        for (auto* button : dialog.findChildren<QRadioButton*>())
            if (button->isChecked()) checked += FromQString(button->objectName());
        dialog.findChild<QPushButton*>("btnOK")->click();
    });
    // Both dates are reused by the later calls of this test. After the first OK, to holds the
    // far-off open end instead of 0, which does not matter here, as only the selection and the
    // project type are checked.
    TDateTime from = 0, to = 0;
    int32_t selection = 5;
    ASSERT_TRUE(PopUpDatumRueck("Periode", from, to, selection));
    EXPECT_EQ(checked, "rdoAlle");
    // The unknown 5 is not handed back: OK returns the value of the button that was checked, and
    // that of "Alle" is 0.
    EXPECT_EQ(selection, 0);

    // Without project types only "Alle"; with them, "Alle" for an id of none.
    for (bool withTypes : {false, true}) {
        // The pass without types has to run first, because the project types created in the second
        // pass stay in the space.
        std::vector<TProjektTyp*> types;
        if (withTypes)
            for (const char* name : {"Produktiv", "Intern"}) {
                types.push_back(space->New<TProjektTyp>("ProjektTyp"));
                types.back()->BezeichnungMember()->SetAsString(name);
            }
        const std::string unknown = "99";
        std::vector<std::string> items;
        std::string current;
        WhenModal([&](QWidget& dialog) {
            auto& form = dynamic_cast<TfrmPopUpDatumsintervallFaktVorsch&>(dialog);
            for (int i = 0; i < form.cmbProjekttyp().count(); ++i) items.push_back(FromQString(form.cmbProjekttyp().itemText(i)));
            current = FromQString(form.cmbProjekttyp().currentText());
            form.findChild<QPushButton*>("btnOK")->click();
        });
        std::string type = unknown;
        ASSERT_TRUE(PopUpDatumsintervallFaktVorsch("Periode", from, to, WindowHandle(), type));
        // "Alle" leads the list and the types follow in the order they were created, not by
        // alphabet: "Produktiv" comes before "Intern".
        const std::vector<std::string> offered =
            withTypes ? std::vector<std::string>{"Alle", "Produktiv", "Intern"} : std::vector<std::string>{"Alle"};
        EXPECT_EQ(items, offered);
        EXPECT_EQ(current, "Alle") << "an id of no project type selects \"Alle\"";
        // "Alle" is answered as an empty id, so the unknown "99" does not survive an OK.
        EXPECT_EQ(type, "");
    }
}

// Each report that asks for a period (or a reference date) asks the
// desktop's prompt that fits it; cancelling it cancels the run, which gives
// no pages.
TEST_F(PeriodPrompts, AReportAskedInTheDesktopAsksThroughItsPromptAndCancellingPrintsNothing) {
    InstallReportService();
    auto* folder = space->New<TOrdner>("Ordner");
    auto* project = space->New<TProjekt>("Projekt");
    folder->Add(project);
    struct Case {
        const char* report;
        TKernObject* root;
        const char* prompt;  // the object name of the dialog it opens
    };
    for (const Case& c : std::vector<Case>{{"REPPROJREKAPBUCHUNG", project, "frmPopUpDatumsintervallVerrechnet"},
                                           {"RBPROJREKAPBUCHUNGEN", project, "frmPopUpDatumsintervallVerrechnet"},
                                           {"REPFAKTURAJOURNAL", folder, "frmPopUpDatumsintervallFaktVorsch"},
                                           {"REPBEARBRUECKLIST", user, "frmPopupDatumRueck"},
                                           {"RBBEARBFERIEN", user, "dlgDatum"}}) {
        SCOPED_TRACE(c.report);
        // Stays empty if the report opens no dialog, so the comparison with the expected prompt
        // fails then too.
        std::string opened;
        WhenModal([&](QWidget& dialog) {
            opened = dialog.objectName().toStdString();
            dialog.findChild<QPushButton*>("btnCancel")->click();
        });
        TDialogPrompts prompts;
        std::unique_ptr<TReportRun> run = RunReport(c.report, nullptr, c.root, prompts);
        // A cancelled run may come back as null or as a run without pages, and both pass. The null
        // test stands first so that Pages is not read through a null pointer.
        EXPECT_TRUE(!run || run->Pages.Pages.empty()) << "a cancelled run has no pages";
        EXPECT_EQ(opened, c.prompt);
    }
}

TEST_F(PeriodPrompts, TheDateDialogCutsTheTimeOfDayAndCancelLeavesTheDate) {
    // An empty caption or prompt is replaced by the dialog's own "Datum wählen" and "Datum:",
    // while given texts are shown as they are.
    struct Case {
        const char *caption, *prompt;
        const char *shownCaption, *shownPrompt;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{"", "", "Datum wählen", "Datum:", true},
                                           {"Stichdatum wählen", "Stichdatum:", "Stichdatum wählen", "Stichdatum:", true},
                                           {"", "", "Datum wählen", "Datum:", false}}) {
        SCOPED_TRACE(c.shownCaption);
        std::string caption, prompt;
        WhenModal([&](QWidget& dialog) {
            auto& form = dynamic_cast<TdlgDatum&>(dialog);
            caption = FromQString(form.windowTitle());
            prompt = FromQString(form.lblPrompt().text());
            // A fraction of 0.75 is 18:00. After OK the caller gets 9 April with no fraction.
            form.edtDatum().SetDate(EncodeDate(2026, 4, 9) + 0.75);
            form.findChild<QPushButton*>(c.ok ? "btnOK" : "btnCancel")->click();
        });
        // Starts at noon, so that cancelling can be told from cutting: the date must come back
        // with its 0.5 intact.
        TDateTime date = EncodeDate(2026, 3, 5) + 0.5;
        EXPECT_EQ(DatumDialog(nullptr, date, c.caption, c.prompt), c.ok ? mrOk : mrCancel);
        EXPECT_EQ(caption, c.shownCaption);
        EXPECT_EQ(prompt, c.shownPrompt);
        EXPECT_EQ(date, c.ok ? EncodeDate(2026, 4, 9) : EncodeDate(2026, 3, 5) + 0.5);
    }
}

TEST_F(PeriodPrompts, TheWaitingWindowShowsOnlyOnceTheOperationHasLastedTenSeconds) {
    TDateTime now = EncodeDate(2026, 3, 5) + 0.5;
    // The clock reads now by reference, so adding to the variable moves the time without a real
    // wait. It is installed before the window is created, so that the delay is measured on one
    // clock from the start.
    SetClock([&now] { return now; });
    std::unique_ptr<TfrmWaiting> waiting(TfrmWaiting::CreateWithTexts(nullptr, "Daten aktualisieren", "Eins", "Zwei"));
    EXPECT_EQ(FromQString(waiting->windowTitle()), "Daten aktualisieren");
    EXPECT_EQ(FromQString(waiting->lblText1().text()), "Eins");
    EXPECT_EQ(FromQString(waiting->lblText2().text()), "Zwei");
    EXPECT_TRUE(waiting->Animation().isValid());
    EXPECT_GT(waiting->Animation().frameCount(), 1);
    // TDateTime counts in days, so seconds are divided by 86400. This puts the clock at 9.5
    // seconds, and the 0.5 added further down brings it to the limit of 10.
    now += 9.5 / 86400;
    // A real wait that runs the event loop, so that the window's delay timer can fire and look at
    // the moved clock.
    QTest::qWait(700);
    EXPECT_FALSE(waiting->isVisible()) << "an operation of less than 10 seconds shows nothing";
    EXPECT_TRUE(waiting->tmrDelay().isActive());
    now += 0.5 / 86400;
    QTest::qWait(700);
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_FALSE(waiting->isModal());
    // The timer has done its work once the window is up, whereas it was still running at 9.5
    // seconds.
    EXPECT_FALSE(waiting->tmrDelay().isActive());
}

// The dictionaries' base languages, the second one current.
struct Languages : TTranslationMgr {
    // "-" is no language code, so it shows that SetLanguage was not called.
    std::string switchedTo = "-";
    void SetLanguage(const std::string& code, bool) override { switchedTo = code; }
    std::string GetLanguage(int) override { return "EN"; }
    std::string GetLanguageCode() override { return "EN"; }
    void SubscribeToLanguage(TKernSubscriber*, int) override {}
    int FillLanguages(std::vector<std::string>* names, std::vector<std::string>* codes) override {
        *names = {"Deutsch", "Englisch", "Französisch"};
        *codes = {"DE", "EN", "FR"};
        // Counted from 0, this is "Englisch", in line with the "EN" that the getters answer.
        return 1;
    }
};

TEST_F(PeriodPrompts, TheLanguageDialogStoresTheChosenCodeOnOkOnly) {
    SetStringSetting(space->System(), "Language", "EN");
    // Cancel comes first, while the setting is still "EN". The OK pass then stores "FR", which
    // would spoil the cancel check if the order were turned round.
    for (bool ok : {false, true}) {
        auto languages = std::make_unique<Languages>();
        // Taken before the pointer is moved into the registration, to look at the manager
        // afterwards. It may be used only until the manager is unregistered at the end of the
        // pass.
        Languages& seen = *languages;
        RegisterTranslationMgr(std::move(languages));
        std::vector<std::string> items;
        std::string selected;
        WhenModal([&](QWidget& dialog) {
            auto& list = *dialog.findChild<QListWidget*>("lstLanguages");
            for (int i = 0; i < list.count(); ++i) items.push_back(FromQString(list.item(i)->text()));
            selected = FromQString(list.currentItem()->text());
            // Row 2 is "Französisch", whose code at the same position is "FR". The row is changed
            // in both passes, so only the button decides whether it counts.
            list.setCurrentRow(2);
            dialog.findChild<QPushButton*>(ok ? "btnOK" : "btnCancel")->click();
        });
        EXPECT_EQ(SelectLanguage(nullptr), ok ? mrOk : mrCancel);
        EXPECT_EQ(items, (std::vector<std::string>{"Deutsch", "Englisch", "Französisch"}));
        EXPECT_EQ(selected, "Englisch");
        EXPECT_EQ(GetPropertyAsString("Language"), ok ? "FR" : "EN");
        EXPECT_EQ(seen.switchedTo, ok ? "FR" : "-");
        RegisterTranslationMgr(nullptr);
    }
}

#ifdef KALMOR_SCREENSHOT_FOLDER
// The three prompts, the date dialog, the calendar pop-up, the waiting
// window and the language dialog as a user sees them.
TEST_F(PeriodPrompts, Screenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest PeriodPromptsScreenshot)";
    // Gives the project type list entries besides "Alle" for its picture.
    for (const char* name : {"Produktiv", "Intern"})
        space->New<TProjektTyp>("ProjektTyp")->BezeichnungMember()->SetAsString(name);
    // Only prepares the picture: it is taken when the next modal dialog opens, so each call must
    // be followed directly by the one that opens its dialog. The name is captured by value because
    // the inner lambda runs after shot has returned. Closing with Cancel leaves from and to alone,
    // so each prompt opens with March 2026 again.
    const auto shot = [](const char* name) {
        WhenModal([name](QWidget& dialog) {
            // Lets the event loop run so that the dialog is painted before it is grabbed.
            QTest::qWait(50);
            EXPECT_TRUE(SavedScreenshot(dialog, KALMOR_SCREENSHOT_FOLDER, name));
            dialog.findChild<QPushButton*>("btnCancel")->click();
        });
    };
    TDateTime from = EncodeDate(2026, 3, 1), to = EncodeDate(2026, 3, 31);
    bool withOpen = true;
    shot("PeriodPromptOpenInvoices");
    PopUpDatumsintervallVerrechnet("Rekapitulation Buchungen", from, to, WindowHandle(), withOpen);
    std::string type;
    shot("PeriodPromptProjectType");
    PopUpDatumsintervallFaktVorsch("Datumsintervall", from, to, WindowHandle(), type);
    int32_t selection = 1;
    shot("PeriodPromptReimbursement");
    PopUpDatumRueck("Datumsintervall", from, to, selection);
    TDateTime date = EncodeDate(2026, 3, 5);
    shot("DateDialog");
    DatumDialog(nullptr, date, "Stichdatum wählen", "Stichdatum:");
    TfrmPopUpPickDateTime calendar;
    shot("PickDate");
    PickDate(calendar, date);
    // The language dialog takes its list from the registered manager, so one is needed for this
    // picture and is taken out again afterwards.
    RegisterTranslationMgr(std::make_unique<Languages>());
    shot("SelectLanguage");
    SelectLanguage(nullptr);
    RegisterTranslationMgr(nullptr);
    TDateTime now = EncodeDate(2026, 3, 5);
    SetClock([&now] { return now; });
    std::unique_ptr<TfrmWaiting> waiting(TfrmWaiting::CreateWithTexts(
        nullptr, "Daten aktualisieren", "Kalmor aktualisiert die Datenbank für die neue Version.",
        "Bitte haben Sie einen Moment Geduld und unterbrechen Sie diesen Vorgang nicht."));
    // One second past the limit of 10, so the window shows at the timer's next turn within the
    // short real wait.
    now += 11.0 / 86400;
    QTest::qWait(700);
    ASSERT_TRUE(waiting->isVisible());
    EXPECT_TRUE(SavedScreenshot(*waiting, KALMOR_SCREENSHOT_FOLDER, "WaitingWindow"));
}
#endif

}  // namespace
}  // namespace kalmor::test
