// The report prompts of the desktop (with KALMOR_SCREENSHOTS naming a folder,
// the reimbursement selection's dialog is saved there as
// PeriodReimbursementSelection.png): the period with a project type offers
// "Alle" and the project types, and answers none for "Alle"; the period with
// the reimbursement selection checks the given one and answers the checked
// one; the period with fees answers the tick of "Honorar anzeigen"; the period
// of the booking recapitulation (saved as PeriodWithOpenInvoices.png) shows
// the given "auch offene Rechnungen" and answers the tick on OK only.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/forms/ReportPrompts.h"
#include "gui/platform/QtText.h"
#include "gui/tests/GuiTestSupport.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

// Two project types are created, so the list must hold three items with "Alle" in front. The
// preset id matches neither type, which makes the dialog fall back to index 0 and the answer to an
// empty id.
TEST(ReportPrompts, ThePeriodWithAProjectTypeOffersAlleFirstAndAnswersNoneForIt) {
    SetFormatSettings(SwissGermanFormatSettings());
    // The evaluator is registered before the business space is set up, because the rights of the
    // logged-in user are expressions.
    TKernOcl::RegisterAsSystemEvaluator();
    BusinessSpace space{AnsweredUserInstaller()};
    space.Session()->SetLoginObject(space.New<TProjektbearbeiter>("Projektbearbeiter"));
    // Grants every right that is asked for, so that no right hides a project type. The answer is
    // global and is taken back at the end of the test.
    SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    for (const char* name : {"Produktiv", "Intern"})
        space.New<TProjektTyp>("ProjektTyp")->BezeichnungMember()->SetAsString(name);

    std::vector<std::string> items;
    std::string title;
    // The handler has to be registered before the prompt is called, since AskPeriodProjectType
    // does not return until the dialog is closed. Pressing OK as the last step is what lets it
    // return.
    WhenModal([&](QWidget& dialog) {
        auto& form = static_cast<TfrmPopUpDatumsintervallFaktVorsch&>(dialog);
        title = FromQString(form.windowTitle());
        for (int i = 0; i < form.cmbProjekttyp().count(); ++i) items.push_back(FromQString(form.cmbProjekttyp().itemText(i)));
        EXPECT_EQ(form.cmbProjekttyp().currentIndex(), 0);
        form.findChild<QPushButton*>("btnOK")->click();
    });
    TDateTime from = EncodeDate(2026, 1, 1), to = EncodeDate(2026, 1, 31);
    std::string projectType = "4711";
    TDialogPrompts prompts;
    ASSERT_TRUE(prompts.AskPeriodProjectType("Periode", "Fakturavorschlag", from, to, projectType));
    EXPECT_EQ(title, "Fakturavorschlag");
    // Stops here on a wrong count, because the next line reads the first item.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], "Alle");
    EXPECT_EQ(projectType, "") << "an id of none of them selects \"Alle\"";
    EXPECT_EQ(from, EncodeDate(2026, 1, 1));
    EXPECT_EQ(to, EncodeDate(2026, 1, 31));
    SetAnsweredRights(nullptr);
}

// The rows cover the three valid numbers 0, 1 and 2, two numbers outside them, and a cancel. Out
// of range means "rdoAlle": 7 and -1 both open with it checked. In the last row another button is
// clicked but the dialog is cancelled, so the selection stays 1.
TEST(ReportPrompts, ThePeriodWithTheReimbursementSelectionChecksTheGivenOneAndAnswersTheCheckedOne) {
    SetFormatSettings(SwissGermanFormatSettings());
    struct Case {
        int32_t given;
        const char* checked;  // when the dialog shows
        const char* click;    // then, or nullptr
        bool ok;
        int32_t answered;
    };
    for (const Case& c : std::vector<Case>{{0, "rdoAlle", nullptr, true, 0},
                                           {1, "rdoNichtAusbezahlt", nullptr, true, 1},
                                           {2, "rdoFreigegebene", "rdoAlle", true, 0},
                                           {7, "rdoAlle", "rdoFreigegebene", true, 2},
                                           {-1, "rdoAlle", "rdoNichtAusbezahlt", true, 1},
                                           {1, "rdoNichtAusbezahlt", "rdoFreigegebene", false, 1}}) {
        SCOPED_TRACE(c.given);
        std::string checked, title;
        bool panelAbove = false;
        WhenModal([&](QWidget& dialog) {
            title = FromQString(dialog.windowTitle());
            // The names of all checked buttons are joined, so two checked at once would give a
            // longer text and none an empty one; either fails the comparison below.
            for (auto* button : dialog.findChildren<QRadioButton*>())
                if (button->isChecked()) checked += FromQString(button->objectName());
            auto* panel = dialog.findChild<QWidget*>("pnlAusbezahlt");
            auto* year = dialog.findChild<QWidget*>("cmbYear");
            // Compares the panel's bottom edge with the top of the year list in screen
            // coordinates, as the two widgets may have different parents and so different local
            // origins.
            panelAbove = panel && year && panel->mapToGlobal(QPoint(0, panel->height())).y() <= year->mapToGlobal(QPoint()).y();
            // Two rows have 1 as the given number. Both save the same view, since the picture is
            // taken before any click, and the second simply overwrites the first.
            if (const char* folder = std::getenv("KALMOR_SCREENSHOTS"); folder && c.given == 1) {
                std::filesystem::create_directories(folder);
                dialog.grab().save(QString::fromStdString(std::string(folder) + "/PeriodReimbursementSelection.png"));
            }
            if (c.click) dialog.findChild<QRadioButton*>(c.click)->click();
            dialog.findChild<QPushButton*>(c.ok ? "btnOK" : "btnCancel")->click();
        });
        TDateTime from = EncodeDate(2026, 3, 1), to = EncodeDate(2026, 3, 31);
        int32_t selection = c.given;
        TDialogPrompts prompts;
        EXPECT_EQ(prompts.AskPeriodSelection("Periode", "Spesen", from, to, selection, {"a", "b", "c"}), c.ok);
        EXPECT_EQ(title, "Spesen");
        EXPECT_EQ(checked, c.checked);
        EXPECT_TRUE(panelAbove);
        // A cancelled dialog must leave the caller's variable as it was, even though a different
        // button had been clicked.
        EXPECT_EQ(selection, c.ok ? c.answered : c.given);
        EXPECT_EQ(from, EncodeDate(2026, 3, 1));
        EXPECT_EQ(to, EncodeDate(2026, 3, 31));
    }
}

TEST(ReportPrompts, ThePeriodWithFeesAnswersWhetherHonorarAnzeigenWasTicked) {
    SetFormatSettings(SwissGermanFormatSettings());
    // Runs once with the tick and once without, so an answer that is constant would fail one of
    // the two rounds.
    for (bool tick : {true, false}) {
        bool shownUnticked = false;
        WhenModal([&](QWidget& dialog) {
            auto* form = dynamic_cast<TfrmPopUpMonatHonorar*>(&dialog);
            if (!form) {
                ADD_FAILURE() << "not the period dialog with fees";
                // The dialog is closed even when it is of the wrong class; otherwise its modal
                // loop would never end and the test would hang instead of failing.
                dialog.findChild<QPushButton*>("btnOK")->click();
                return;
            }
            // The state is read before the click, because it is to show how the dialog opens.
            shownUnticked = !form->chkHonorar().isChecked();
            if (tick) QTest::mouseClick(&form->chkHonorar(), Qt::LeftButton);
            form->findChild<QPushButton*>("btnOK")->click();
        });
        TDateTime from = EncodeDate(2026, 3, 1), to = EncodeDate(2026, 3, 31);
        bool showFee = false;
        TDialogPrompts prompts;
        ASSERT_TRUE(prompts.AskPeriodFee("Periode", "Datumsintervall", from, to, showFee));
        EXPECT_TRUE(shownUnticked);
        EXPECT_EQ(showFee, tick);
        EXPECT_EQ(from, EncodeDate(2026, 3, 1));
        EXPECT_EQ(to, EncodeDate(2026, 3, 31));
    }
}

TEST(ReportPrompts, ThePeriodWithOpenInvoicesShowsTheGivenFlagAndAnswersTheTickOnOkOnly) {
    SetFormatSettings(SwissGermanFormatSettings());
    // The month list is compared with the German name "März", so the default locale is set for the
    // dialog and put to the C locale at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    struct Case {
        bool given;
        bool click;        // the check box, once
        const char* year;  // chosen in the year list (the month stays), or nullptr
        bool ok;
        bool answered;     // the flag afterwards
        TDateTime from, to;  // the period afterwards
    };
    const TDateTime march1 = EncodeDate(2026, 3, 1), march31 = EncodeDate(2026, 3, 31);
    // The first and fourth rows make the same inputs, a tick and the year 2025, and differ in the
    // button: OK answers true with 1 to 31 March 2025, Cancel keeps false and March 2026. The
    // third row starts ticked, so its click removes the tick.
    for (const Case& c : std::vector<Case>{
             {false, true, "2025", true, true, EncodeDate(2025, 3, 1), EncodeDate(2025, 3, 31)},
             {true, false, nullptr, true, true, march1, march31},
             {true, true, nullptr, true, false, march1, march31},
             {false, true, "2025", false, false, march1, march31},
             {true, true, nullptr, false, true, march1, march31}}) {
        SCOPED_TRACE(testing::Message() << c.given << c.click << c.ok);
        // Starts as the opposite of the expected value, so the comparison fails if the handler
        // never got as far as reading the check box.
        bool shown = !c.given, panelBelow = false;
        std::string title, year, month, checkBoxCaption;
        WhenModal([&](QWidget& dialog) {
            auto* form = dynamic_cast<TfrmPopUpDatumsintervallVerrechnet*>(&dialog);
            if (!form) {
                ADD_FAILURE() << "not the period dialog with open invoices";
                dialog.findChild<QPushButton*>("btnCancel")->click();
                return;
            }
            title = FromQString(form->windowTitle());
            year = FromQString(form->cmbYear().currentText());
            month = FromQString(form->cmbMonth().currentText());
            shown = form->cbAuchOffene().isChecked();
            checkBoxCaption = FromQString(form->cbAuchOffene().text());
            auto* panel = form->findChild<QWidget*>("pnlOffRech");
            // The check box must sit inside the panel, and the panel's top must lie at or below
            // the bottom edge of the end date, again measured on the screen.
            panelBelow = panel && panel->isAncestorOf(&form->cbAuchOffene()) &&
                         panel->mapToGlobal(QPoint()).y() >=
                             form->dtpEnde().mapToGlobal(QPoint(0, form->dtpEnde().height())).y();
            // Just the second row matches, the one that opens ticked and is not clicked, so the
            // picture is written once.
            if (const char* folder = std::getenv("KALMOR_SCREENSHOTS"); folder && c.given && !c.click) {
                std::filesystem::create_directories(folder);
                dialog.grab().save(QString::fromStdString(std::string(folder) + "/PeriodWithOpenInvoices.png"));
            }
            if (c.click) QTest::mouseClick(&form->cbAuchOffene(), Qt::LeftButton);
            // Choosing a year moves both ends of the period and keeps the month, which is why the
            // first row expects March 2025.
            if (c.year) form->cmbYear().setCurrentText(c.year);
            form->findChild<QPushButton*>(c.ok ? "btnOK" : "btnCancel")->click();
        });
        TDateTime from = march1, to = march31;
        bool withOpen = c.given;
        TDialogPrompts prompts;
        EXPECT_EQ(prompts.AskPeriodCharged("Datumsintervall", "Rekapitulation", from, to, withOpen), c.ok);
        EXPECT_EQ(title, "Rekapitulation");
        EXPECT_EQ(year, "2026");
        EXPECT_EQ(month, "März");
        EXPECT_EQ(shown, c.given);
        EXPECT_EQ(checkBoxCaption, "auch offene Rechnungen");
        EXPECT_TRUE(panelBelow);
        EXPECT_EQ(withOpen, c.answered);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
    }
    // The default locale belongs to the whole process, so tests that run later would otherwise see
    // German month names.
    QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace kalmor::test
