// The date picker edits on Qt: what the bound picker shows of its member,
// when it writes back, the check of typed dates and the calendar.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/xonKernDatePicker.h"
#include "gui/tests/BoundControlSpace.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/ShownErrors.h"
#include "kern/KernAttributes.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Checks the date picker edits by typing, clicking and moving the focus, mostly with a picker
// bound to the name of a Karte, which holds the date as text. Form places the picker beside a
// plain line edit, Show binds and displays it, and Type replaces the text; then Return, Escape or
// a change of focus decides whether the date is written. Messages to the user are collected in
// errors, so a refusal is checked by its text and by the unchanged attribute. One test uses the
// unbound picker, and the last one takes a screenshot.
class DatePicker : public BoundControlSpace {
protected:
    void SetUp() override {
        BoundControlSpace::SetUp();
        // Sets the day.month.year format which the expected texts, the input mask and DateToStr in
        // these tests rely on.
        SetFormatSettings(SwissGermanFormatSettings());
        errors = std::make_unique<ShownErrors>();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the collector goes before the base is torn down.
        errors.reset();
        BoundControlSpace::TearDown();
    }
    TBAString* Name(TKernObject* karte) { return Member<TBAString>(karte, "name"); }
    // A form with the picker bound to the name of a Karte and an edit to
    // leave it for.
    struct Form {
        // The window comes first because the two pointers below are initialised with it as parent;
        // it also deletes them.
        QWidget window;
        TXonKernDatePickerEdit* picker = new TXonKernDatePickerEdit(&window, "dtpDatum");
        QLineEdit* other = new QLineEdit(&window);
        Form() {
            window.resize(300, 80);
            picker->setGeometry(10, 10, 140, 24);
            other->setGeometry(10, 44, 140, 24);
            picker->KernProperties().SetExpression("name");
        }
    };
    void Show(Form& form, TKernObject* karte) {
        // The element is bound here and not in Form, so a test can still set the renderer, the
        // policy or the check box before the first display.
        form.picker->Binding().SetElement(karte);
        form.window.show();
        form.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.window));
        EventLoopRound();
    }
    // In a masked edit the keys fill the places from the caret on and the points are skipped:
    // "15032024" becomes "15.03.2024". The caret is therefore put to 0 after clearing. An empty
    // string just clears the text.
    static void Type(QLineEdit& edit, const char* digits) {
        edit.setFocus();
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, digits);
    }
    std::unique_ptr<ShownErrors> errors;
};

TEST_F(DatePicker, TheMemberShowsAsDateUnreadableAsHashesWithoutMask) {
    TKernObject* karte = NewKarte("15.03.2024");
    TKernAsStringRenderer renderer;
    // Stands for a member whose value arrives as hashes. The date mask takes digits alone, so the
    // picker has to drop it to show them, and the date then counts as 0.
    renderer.OnGetAsString = [](TKernDirectElement*, int32_t, const std::string&) { return std::string("####"); };
    Form form;
    form.picker->KernProperties().SetRenderer(&renderer);
    Show(form, karte);
    EXPECT_EQ(form.picker->Text(), "####");
    EXPECT_EQ(form.picker->Edit().inputMask(), "");
    EXPECT_EQ(form.picker->GetDate(), 0);
    // Readable again (here: through the default renderer): the mask returns.
    Name(karte)->SetAsString("16.03.2024");
    form.picker->KernProperties().SetRenderer(nullptr);
    EventLoopRound();
    EXPECT_EQ(form.picker->Edit().inputMask(), "99.99.9999");
    EXPECT_EQ(form.picker->Text(), "16.03.2024");
    EXPECT_EQ(DateToStr(form.picker->GetDate()), "16.03.2024");
}

TEST_F(DatePicker, WithoutTheWriteRightOrReadOnlyThePickerIsDisabled) {
    TKernObject* karte = NewKarte("15.03.2024");
    Form form;
    // Disabled before its first display.
    EXPECT_FALSE(form.picker->isEnabled());
    Show(form, karte);
    EXPECT_TRUE(form.picker->isEnabled());
    // Read-only disables the whole picker, and not just its text; this takes effect in the next
    // round and can be undone.
    form.picker->SetReadOnly(true);
    EventLoopRound();
    EXPECT_FALSE(form.picker->isEnabled());
    form.picker->SetReadOnly(false);
    EventLoopRound();
    EXPECT_TRUE(form.picker->isEnabled());

    TKernAsStringRenderer refusing;
    refusing.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
    Form locked;
    locked.picker->KernProperties().SetRenderer(&refusing);
    Show(locked, karte);
    // A refused change does not hide the value: the date is still shown in the disabled picker.
    EXPECT_EQ(locked.picker->Text(), "15.03.2024");
    EXPECT_FALSE(locked.picker->isEnabled());
}

TEST_F(DatePicker, ClearingTheCheckBoxWritesEmptyAndTickingShowsTheTypedDateAgain) {
    TKernObject* karte = NewKarte("");
    Form form;
    form.picker->SetShowCheckBox(true);
    Show(form, karte);
    EXPECT_FALSE(form.picker->GetChecked());
    // Ticking the box comes first, as the text is read-only while it is unticked.
    QTest::mouseClick(form.picker->CheckBox(), Qt::LeftButton);
    Type(form.picker->Edit(), "15032024");
    QTest::keyClick(&form.picker->Edit(), Qt::Key_Return);
    // Return writes at once, before the event loop runs.
    EXPECT_EQ(Name(karte)->GetAsString(), "15.03.2024");
    EventLoopRound();
    ASSERT_TRUE(form.picker->GetChecked());

    QTest::mouseClick(form.picker->CheckBox(), Qt::LeftButton);
    EXPECT_EQ(Name(karte)->GetAsString(), "");
    EventLoopRound();
    EXPECT_FALSE(form.picker->GetChecked());
    EXPECT_TRUE(form.picker->Edit().isReadOnly());

    QTest::mouseClick(form.picker->CheckBox(), Qt::LeftButton);
    // The attribute is empty by now, so the date shown again must have been kept by the picker.
    // Ticking also writes it back at once.
    EXPECT_EQ(form.picker->Text(), "15.03.2024");
    EXPECT_EQ(Name(karte)->GetAsString(), "15.03.2024");
    // The streamed part is evaluated just when the check fails, and then the list has a first
    // entry.
    EXPECT_TRUE(errors->texts.empty()) << errors->texts.front();
}

TEST_F(DatePicker, ATextThatIsNoDateIsRefusedAndKeepsTheFocus) {
    TKernObject* karte = NewKarte("15.03.2024");
    Form form;
    Show(form, karte);
    // The mask accepts any digits, so 31 February can be typed; the validity is checked later, on
    // leaving or on Return.
    Type(form.picker->Edit(), "31022020");
    EXPECT_EQ(form.picker->Text(), "31.02.2020");
    form.other->setFocus();
    EventLoopRound();
    ASSERT_EQ(errors->texts.size(), 1u);
    EXPECT_EQ(errors->texts[0], "'31.02.2020' is not a valid date");
    // The focus is back in the picker although the other edit had asked for it, so the user stays
    // with the text to be corrected.
    EXPECT_TRUE(form.picker->Edit().hasFocus());
    EXPECT_EQ(Name(karte)->GetAsString(), "15.03.2024");
    // Enter checks the same way.
    QTest::keyClick(&form.picker->Edit(), Qt::Key_Return);
    ASSERT_EQ(errors->texts.size(), 2u);
    EXPECT_EQ(errors->texts[1], "'31.02.2020' is not a valid date");
    EXPECT_EQ(Name(karte)->GetAsString(), "15.03.2024");
    // A date is written when the picker is left.
    Type(form.picker->Edit(), "01042024");
    // The counter is attached after the typing, so it counts what leaving the picker causes: one
    // change for one written date.
    int changes = 0;
    form.picker->OnDateChange = [&] { ++changes; };
    form.other->setFocus();
    EventLoopRound();
    EXPECT_EQ(Name(karte)->GetAsString(), "01.04.2024");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(errors->texts.size(), 2u);
}

TEST_F(DatePicker, EnterOnAnEmptyTextWritesNoDateAndEscapeDiscards) {
    TKernObject* karte = NewKarte("15.03.2024");
    Form form;
    Show(form, karte);
    // The empty string leaves the mask blank. Return then writes an empty value, and a blank text
    // is no invalid date here.
    Type(form.picker->Edit(), "");
    QTest::keyClick(&form.picker->Edit(), Qt::Key_Return);
    EXPECT_EQ(Name(karte)->GetAsString(), "");
    EXPECT_TRUE(errors->texts.empty());
    EventLoopRound();
    Type(form.picker->Edit(), "02052024");
    QTest::keyClick(&form.picker->Edit(), Qt::Key_Escape);
    EventLoopRound();
    // Leaving the picker would write a pending text. As Escape has discarded it, the attribute
    // stays empty.
    form.other->setFocus();
    EventLoopRound();
    EXPECT_EQ(Name(karte)->GetAsString(), "");
}

TEST_F(DatePicker, ADatePickedInTheCalendarIsWrittenAtOnce) {
    TKernObject* karte = NewKarte("15.03.2024");
    Form form;
    // Under bapDemand leaving the picker would not write. The date picked below is written all the
    // same, which shows that the calendar does not wait for the policy.
    form.picker->KernProperties().ApplyPolicy = TKernApplyPolicy::bapDemand;
    Show(form, karte);
    form.picker->Edit().setFocus();
    QTest::keyClick(&form.picker->Edit(), Qt::Key_F4);
    ASSERT_TRUE(form.picker->CalendarShown());
    QCalendarWidget* calendar = form.picker->Calendar();
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 15));
    EXPECT_EQ(calendar->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    // The day grid is a table view inside the calendar widget, and it is the part that handles the
    // keys. Right moves from the 15th to the 16th, Return picks it.
    auto* days = calendar->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_FALSE(form.picker->CalendarShown());
    EXPECT_EQ(Name(karte)->GetAsString(), "16.03.2024");
    // Ctrl+Down opens and closes it too.
    QTest::keyClick(&form.picker->Edit(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(form.picker->CalendarShown());
    // Closes the calendar before the form it belongs to is destroyed.
    form.picker->CloseUp();
}

TEST_F(DatePicker, ADateBefore1899IsWrittenByTheBoundPickerAndRefusedByThePlainOne) {
    TKernObject* karte = NewKarte("15.03.2024");
    Form form;
    Show(form, karte);
    Type(form.picker->Edit(), "01011800");
    QTest::keyClick(&form.picker->Edit(), Qt::Key_Return);
    EXPECT_EQ(Name(karte)->GetAsString(), "01.01.1800");
    EXPECT_TRUE(errors->texts.empty());

    QWidget window;
    // The plain picker has no member behind it, so OnDateChange and GetDate are what shows whether
    // a date was accepted.
    auto* plain = new TXonDatePickerEdit(&window, "dtpAnfang");
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    plain->AllowNoDate = true;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int changes = 0;
    plain->OnDateChange = [&] { ++changes; };
    Type(plain->Edit(), "01011800");
    QTest::keyClick(&plain->Edit(), Qt::Key_Return);
    // The list was empty after the bound picker, so this first entry comes from the plain one: it
    // refuses the date that the other has written.
    ASSERT_EQ(errors->texts.size(), 1u);
    EXPECT_EQ(errors->texts[0], "Sie haben ein ungültiges Datum eingegeben.");
    EXPECT_EQ(changes, 0);
    // Without AllowNoDate it wants a date.
    plain->AllowNoDate = false;
    // Date 0 blanks the text. The message below quotes the mask with spaces in the places of the
    // digits.
    plain->SetDate(0);
    QTest::keyClick(&plain->Edit(), Qt::Key_Return);
    ASSERT_EQ(errors->texts.size(), 2u);
    EXPECT_EQ(errors->texts[1], "'  .  .    ' is not a valid date");
    Type(plain->Edit(), "02012024");
    QTest::keyClick(&plain->Edit(), Qt::Key_Return);
    // The count covers everything since the handler was set: neither the refused entries nor
    // SetDate(0) was reported as a change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(DateToStr(plain->GetDate()), "02.01.2024");
}

TEST_F(DatePicker, Screenshot) {
    // Skipped where no X display is set, since the picture needs the popup on a screen.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest DateAndColumnScreenshots)";
    // A user of the Swiss German locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    struct Reset {
        // The destructor also runs when an ASSERT leaves the test early, so the later tests do not
        // inherit this locale.
        ~Reset() { QLocale::setDefault(QLocale::c()); }
    } reset;
    TKernObject* karte = NewKarte("15.03.2024");
    Form form;
    form.window.resize(320, 260);
    form.picker->SetShowCheckBox(true);
    Show(form, karte);
    form.picker->Edit().setFocus();
    QTest::keyClick(&form.picker->Edit(), Qt::Key_F4);
    ASSERT_TRUE(form.picker->CalendarShown());
    EventLoopRound();
    // The window with the calendar below the picker, as the user sees both.
    QWidget* popup = form.picker->Calendar()->window();
    QImage picture(form.window.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The scope ends the painter before the image is converted to a pixmap.
        QPainter painter(&picture);
        painter.drawImage(0, 0, form.window.grab().toImage());
        // The popup's position is in screen coordinates and is converted to the form's, so it
        // lands below the picker as on the screen.
        painter.drawImage(form.window.mapFromGlobal(popup->pos()), popup->grab().toImage());
    }
    // The combined image is put into a label because the helper that saves it is given a widget.
    QLabel shot;
    shot.setPixmap(QPixmap::fromImage(picture));
    shot.resize(picture.size());
    EXPECT_TRUE(SavedScreenshot(shot, KALMOR_SCREENSHOT_FOLDER, "DatePickerCalendar"));
    form.picker->CloseUp();
}

}  // namespace
