// The date pop-ups on Qt: what they preselect, what their boxes and fields
// make of the period and what they answer.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <string>

#include "gui/controls/xonKernDatePicker.h"
#include "gui/forms/DatePopUps.h"
#include "gui/tests/GuiTestSupport.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Opens each date pop-up modally and plays the user from inside it. A test hands WhenModal a
// lambda, then makes the Ask call that blocks until the dialog closes; the lambda reads the boxes,
// changes them and ends with Ok or Cancel. What it saw goes into captured locals, checked
// afterwards together with the by-reference arguments the call may have changed. SetUp pins the
// clock to 17.12.2026, 06:00 (0.25 of a day) and sets Swiss German formats, on which the expected
// texts rest.
class DatePopUps : public ::testing::Test {
protected:
    void SetUp() override {
        // The formats come first because the clock line below already parses a day.month.year
        // text.
        SetFormatSettings(SwissGermanFormatSettings());
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
        PinClock(StrToDate("17.12.2026") + 0.25);
    }
    // QLocale's default is shared by the whole process, so it goes back to C for tests that run
    // later in the same program.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    static TDateTime D(const char* text) { return StrToDate(text); }
    static std::string T(TDateTime value) { return DateToStr(value); }
    static std::string Text(QComboBox& box) { return box.currentText().toStdString(); }
    // findChild looks up the object name and gives null when nothing matches, so a dialog driven
    // from here needs a button named "btnOK". click() runs the button's handlers before it
    // returns, and does nothing on a disabled button.
    static void Ok(QWidget& dialog) { dialog.findChild<QPushButton*>("btnOK")->click(); }
    static void Cancel(QWidget& dialog) { dialog.findChild<QPushButton*>("btnCancel")->click(); }
};

// A whole calendar year sets the year box alone, and a month sets both boxes. A month need not
// begin on the 1st: 15.03. to 14.04. runs up to the day before the same day of the next month and
// counts as März. Half a month, 01.03. to 15.03., leaves both on "-".
TEST_F(DatePopUps, ThePeriodDialogPreselectsTheYearOrMonthThatMakeThePeriod) {
    struct Case {
        const char* start;
        const char* end;
        const char* year;
        const char* month;
    } cases[] = {
        {"01.03.2024", "31.03.2024", "2024", "März"},
        {"01.01.2024", "31.12.2024", "2024", "-"},
        {"15.03.2024", "14.04.2024", "2024", "März"},
        {"01.03.2024", "15.03.2024", "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " - " + c.end);
        TDateTime start = D(c.start), end = D(c.end);
        std::string year, month, from, to;
        bool checked = false;
        // The widgets are read while the dialog is open and copied out as strings, so the checks
        // after the call touch no widget.
        WhenModal([&](QWidget& dialog) {
            auto& form = static_cast<TfrmPopUpDatumsintervall&>(dialog);
            year = Text(form.cmbYear());
            month = Text(form.cmbMonth());
            from = form.dtpAnfang().Text();
            to = form.dtpEnde().Text();
            checked = form.dtpAnfang().GetChecked() && form.dtpEnde().GetChecked();
            Ok(dialog);
        });
        // A false answer ends the whole test here, so the remaining cases do not run.
        ASSERT_TRUE(AskDateInterval("Zeitraum", start, end));
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(from, c.start);
        EXPECT_EQ(to, c.end);
        EXPECT_TRUE(checked);
        // Unchanged on OK.
        EXPECT_EQ(T(start), c.start);
        EXPECT_EQ(T(end), c.end);
    }
}

// Start and end of 0 stand for a period not chosen yet. Picking a year fills the fields with the
// whole year, and a month picked after that narrows them to that month of the same year.
TEST_F(DatePopUps, AYearAndThenAMonthMakeThatMonth) {
    TDateTime start = 0, end = 0;
    std::string caption, from, to;
    WhenModal([&](QWidget& dialog) {
        auto& form = static_cast<TfrmPopUpDatumsintervall&>(dialog);
        caption = dialog.windowTitle().toStdString();
        // A new dialog: both boxes "-", the fields on today and unchecked.
        EXPECT_EQ(Text(form.cmbYear()), "-");
        EXPECT_EQ(form.dtpAnfang().Text(), "17.12.2026");
        EXPECT_FALSE(form.dtpAnfang().GetChecked());
        // Twelve entries are the "-" and eleven years. The first year, 2021, lies five before the
        // pinned 2026.
        EXPECT_EQ(form.cmbYear().count(), 12);
        EXPECT_EQ(form.cmbYear().itemText(1), "2021");
        form.cmbYear().setCurrentText("2023");
        EXPECT_EQ(form.dtpAnfang().Text(), "01.01.2023");
        EXPECT_EQ(form.dtpEnde().Text(), "31.12.2023");
        form.cmbMonth().setCurrentIndex(2);  // after "-" and "Januar"
        EXPECT_EQ(Text(form.cmbMonth()), "Februar");
        from = form.dtpAnfang().Text();
        to = form.dtpEnde().Text();
        // The field started unchecked; choosing a period from the boxes also checks it, which is
        // what makes its date count as given.
        EXPECT_TRUE(form.dtpEnde().GetChecked());
        Ok(dialog);
    });
    ASSERT_TRUE(AskDateInterval("Leistungen", start, end));
    EXPECT_EQ(caption, "Leistungen");
    EXPECT_EQ(from, "01.02.2023");
    // 2023 is no leap year, so February ends on the 28th.
    EXPECT_EQ(to, "28.02.2023");
    EXPECT_EQ(T(start), "01.02.2023");
    EXPECT_EQ(T(end), "28.02.2023");
}

// The year box falls back to "-" once the end is unchecked, because a period without an end makes
// neither a year nor a month.
TEST_F(DatePopUps, UncheckingTheEndAnswersTheOpenEnd) {
    TDateTime start = D("01.03.2024"), end = D("31.03.2024");
    std::string year;
    WhenModal([&](QWidget& dialog) {
        auto& form = static_cast<TfrmPopUpDatumsintervall&>(dialog);
        QTest::mouseClick(form.dtpEnde().CheckBox(), Qt::LeftButton);
        year = Text(form.cmbYear());
        Ok(dialog);
    });
    ASSERT_TRUE(AskDateInterval("Zeitraum", start, end));
    EXPECT_EQ(year, "-");
    EXPECT_EQ(T(start), "01.03.2024");
    // An open end is answered as a real date far ahead, not as 0, so callers can go on comparing
    // dates with it.
    EXPECT_EQ(T(end), "30.12.2899");
    // An end of 0 passed in comes back open.
    TDateTime open = 0, from = D("01.03.2024");
    WhenModal([](QWidget& dialog) { Ok(dialog); });
    ASSERT_TRUE(AskDateInterval("Zeitraum", from, open));
    EXPECT_EQ(open, OpenEndDate());
    // Cancel leaves the values.
    TDateTime kept = D("01.03.2024"), keptEnd = D("31.03.2024");
    WhenModal([](QWidget& dialog) {
        auto& form = static_cast<TfrmPopUpDatumsintervall&>(dialog);
        // This choice would have made the period 01.01.2023 to 31.12.2023, so Cancel has a real
        // change to drop.
        form.cmbYear().setCurrentText("2023");
        Cancel(dialog);
    });
    EXPECT_FALSE(AskDateInterval("Zeitraum", kept, keptEnd));
    EXPECT_EQ(T(kept), "01.03.2024");
    EXPECT_EQ(T(keptEnd), "31.03.2024");
}

// The month is passed and answered counting from 1: 3 shows "März", and "Oktober" comes back as
// 10.
TEST_F(DatePopUps, MonthAndYearAnswerTheChosenMonthAndAYearThatIsNoNumberFails) {
    int month = 3, year = 2024;
    std::string caption;
    WhenModal([&](QWidget& dialog) {
        auto& form = static_cast<TfrmPopUpDatumMonat&>(dialog);
        caption = dialog.windowTitle().toStdString();
        EXPECT_EQ(Text(form.cmbMonth()), "März");
        EXPECT_EQ(Text(form.cmbYear()), "2024");
        form.cmbMonth().setCurrentText("Oktober");
        form.cmbYear().setCurrentText("2025");
        Ok(dialog);
    });
    ASSERT_TRUE(AskMonthYear("Datumsabfrage Leistungstabelle", month, year));
    EXPECT_EQ(caption, "Datumsabfrage Leistungstabelle");
    EXPECT_EQ(month, 10);
    EXPECT_EQ(year, 2025);
    // A month name the box no longer matches gives January.
    WhenModal([](QWidget& dialog) {
        static_cast<TfrmPopUpDatumMonat&>(dialog).cmbMonth().setCurrentText("Brachet");
        Ok(dialog);
    });
    // The month goes in as 10 from the call before, so the 1 that comes back is the fallback and
    // not a value left alone.
    ASSERT_TRUE(AskMonthYear("Monat", month, year));
    EXPECT_EQ(month, 1);
    // A year that is no number: the conversion error, the values kept.
    month = 5;
    WhenModal([](QWidget& dialog) {
        static_cast<TfrmPopUpDatumMonat&>(dialog).cmbYear().setCurrentText("zwanzig");
        Ok(dialog);
    });
    // The conversion error leaves AskMonthYear and reaches the caller, so a caller must be ready
    // for an exception as well as for false.
    EXPECT_EQ(MessageOf<EConvertError>([&] { AskMonthYear("Monat", month, year); }),
              "'zwanzig' is not a valid integer value");
    // The month box still held a readable month, yet neither argument is written when the year
    // fails.
    EXPECT_EQ(month, 5);
    EXPECT_EQ(year, 2025);
}

// The 2019 passed in does not decide the preselection: the box shows 2026, the year of the pinned
// clock. Its eleven entries are one fewer than in the period dialog, whose list begins with "-".
TEST_F(DatePopUps, TheYearDialogStartsOnTheCurrentYear) {
    int year = 2019;
    std::string shown;
    WhenModal([&](QWidget& dialog) {
        auto& form = static_cast<TfrmPopUpJahr&>(dialog);
        shown = Text(form.cmbYear());
        EXPECT_EQ(form.cmbYear().count(), 11);
        form.cmbYear().setCurrentText("2022");
        Ok(dialog);
    });
    ASSERT_TRUE(AskYear("Jahr", year));
    EXPECT_EQ(shown, "2026");
    EXPECT_EQ(year, 2022);
}

// The period works as in the plain dialog: March 2024 preselects "März", and choosing "April"
// keeps the year and gives 01.04. to 30.04.2024. The fee flag goes in as the state of the check
// box and comes back as the user left it.
TEST_F(DatePopUps, ThePeriodWithFeeAnswersTheFeeOption) {
    TDateTime start = D("01.03.2024"), end = D("31.03.2024");
    bool fee = true;
    std::string caption, month;
    WhenModal([&](QWidget& dialog) {
        auto& form = static_cast<TfrmPopUpMonatHonorar&>(dialog);
        caption = dialog.windowTitle().toStdString();
        month = Text(form.cmbMonth());
        EXPECT_TRUE(form.chkHonorar().isChecked());
        EXPECT_EQ(form.chkHonorar().text(), "Honorar anzeigen");
        form.chkHonorar().setChecked(false);
        form.cmbMonth().setCurrentText("April");
        Ok(dialog);
    });
    ASSERT_TRUE(AskDateIntervalWithFee("Honorarabrechnung", start, end, fee));
    EXPECT_EQ(caption, "Honorarabrechnung");
    EXPECT_EQ(month, "März");
    EXPECT_FALSE(fee);
    EXPECT_EQ(T(start), "01.04.2024");
    EXPECT_EQ(T(end), "30.04.2024");
}

// The caller owns the dialog and passes it in, so one instance serves both calls, and the second
// has to start from the date it is given.
TEST_F(DatePopUps, PickDateShowsTheDayAndAnswersTheChosenOne) {
    TfrmPopUpPickDateTime dialog;
    EXPECT_EQ(dialog.windowTitle(), "Datum auswählen");
    WhenModal([](QWidget& shown) {
        auto& form = static_cast<TfrmPopUpPickDateTime&>(shown);
        EXPECT_EQ(form.MonthCalendar1().selectedDate(), QDate(2024, 3, 15));
        form.MonthCalendar1().setSelectedDate(QDate(2024, 3, 20));
        Ok(shown);
    });
    // The 0.75 puts the value at 18:00, while the calendar must still select the 15th. T prints
    // the date alone, so this line says nothing about the time of the answer.
    EXPECT_EQ(T(PickDate(dialog, D("15.03.2024") + 0.75)), "20.03.2024");
    WhenModal([](QWidget& shown) { Cancel(shown); });
    // Compared as a number and not as text: Cancel gives back the value passed in with its time of
    // day.
    EXPECT_EQ(PickDate(dialog, D("15.03.2024") + 0.75), D("15.03.2024") + 0.75);
}

TEST_F(DatePopUps, Screenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest DateAndColumnScreenshots)";
    std::unique_ptr<TfrmPopUpDatumsintervall> form(TfrmBase::Create<TfrmPopUpDatumsintervall>());
    form->setWindowTitle("Datumsperiode");
    TDateTime start = D("01.03.2024"), end = D("31.03.2024");
    WhenModal([](QWidget& dialog) {
        // A label narrower than its size hint would cut its text off, which a picture alone would
        // not report.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        EXPECT_TRUE(SavedScreenshot(dialog, KALMOR_SCREENSHOT_FOLDER, "DatePeriodPopUp"));
        Ok(dialog);
    });
    ASSERT_TRUE(form->Execute("Datumsperiode", start, end));
}

}  // namespace
