// The dialogs of the start: the login dialog (its focus rule, what OK and
// cancel answer, its place in the dialog registry), the message box's
// buttons and answers by style code, and the offer of a first password. Driven with QTest from the dialog's own
// modal loop.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dbmQorU.h"
#include "gui/dialogs/LoginDialog.h"
#include "gui/shell/QtGuiHelper.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/tests/GuiTestSupport.h"

namespace kalmor::test {
namespace {

// Drives the dialogs with keys and clicks and checks what they answer. For a modal run the handler
// is given to WhenModal before the blocking call, finds widgets by object name and must close the
// window, or the call would not return. The focus and password tests work on a dialog directly,
// without a modal loop. The login dialog is run both by its own Execute and by name through the
// registry, and the two treat Cancel differently.
QPushButton* Button(QWidget& window, const char* name) { return window.findChild<QPushButton*>(name); }

// The password field gets the focus in one case only: a name is given and the password is still
// empty. With both filled in, the focus goes to the name.
TEST(LoginDialog, TheFocusGoesToThePasswordWhenANameIsGiven) {
    const struct {
        std::string name, password;
        const char* focused;
    } cases[] = {{"", "", "EditName"}, {"Administrator", "", "EditPassword"}, {"Administrator", "x", "EditName"}};
    for (const auto& c : cases) {
        TQorLoginDialog dialog;
        dialog.Prepare("Kalmor Login", c.name, c.password);
        dialog.show();
        // QApplication::focusWidget() is null until a window of the program is active, so the test
        // has to wait before it reads the name.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focused) << c.name << "/" << c.password;
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Kalmor Login");
        EXPECT_EQ(dialog.EditPassword().echoMode(), QLineEdit::Password);
    }
}

// Both strings go in as the first texts and come back as the entries. Cancel clears them, even the
// name that was passed in, so a caller that wants to keep it needs its own copy.
TEST(LoginDialog, OkAnswersTheTextsAndCancelEmptiesThem) {
    TQorLoginDialog dialog;
    std::string name = "Admin", password;
    WhenModal([](QWidget& window) {
        QTest::keyClicks(window.findChild<QLineEdit*>("EditPassword"), "geheim");
        QTest::keyClick(&window, Qt::Key_Return);  // OK is the default button
    });
    ASSERT_TRUE(dialog.Execute("Kalmor Login", name, password));
    EXPECT_EQ(name, "Admin");
    EXPECT_EQ(password, "geheim");

    WhenModal([](QWidget& window) { QTest::mouseClick(Button(window, "btnCancel"), Qt::LeftButton); });
    EXPECT_FALSE(dialog.Execute("Kalmor Login", name, password));
    EXPECT_EQ(name, "");
    EXPECT_EQ(password, "");
}

// The login dialog is the registry's: it shows the named values and answers
// the entries in them when confirmed, and leaves them when cancelled.
TEST(LoginDialog, TheRegistryRunsItWithNamedValues) {
    // Registration has to come before ExecuteDialog, which finds the dialog by its name.
    RegisterDesktopDialogs();
    InterfacePtr<TDialogValues> values(new TDialogValues);
    values->SetItem("Title", Variant("Kalmor Login"));
    values->SetItem("Name", Variant("Admin"));
    values->SetItem("Database", Variant("Archiv"));
    // The Variant holds a reference to the same object as the local pointer, so the entries the
    // dialog stores can be read through "values" afterwards.
    const Variant held{InterfacePtr<IInterface>(values)};
    WhenModal([](QWidget& window) {
        EXPECT_EQ(window.windowTitle().toStdString(), "Kalmor Login");
        EXPECT_EQ(window.findChild<QLabel*>("lblDatabase")->text().toStdString(), "Archiv");
        auto* save = window.findChild<QCheckBox*>("chkSavePassword");
        EXPECT_EQ(save->text().toStdString(), "Passwort speichern");
        EXPECT_FALSE(save->isChecked());
        QTest::keyClicks(window.findChild<QLineEdit*>("EditPassword"), "geheim");
        // The password first, the name, then the box.
        QTest::keyClick(window.findChild<QLineEdit*>("EditPassword"), Qt::Key_Tab);
        // Each key goes to whichever widget has the focus by now, so a changed tab order shows up
        // in the check that follows.
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(window.focusWidget(), save);
        QTest::keyClick(window.focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(save->isChecked());
        QTest::keyClick(&window, Qt::Key_Return);
    });
    // Confirming answers -1 and cancelling 0, so the result is a code to compare and not a count.
    EXPECT_EQ(ExecuteDialog("qorlogindialog", held).AsInteger(), -1);
    EXPECT_EQ(values->Item("Name").AsString(), "Admin");
    EXPECT_EQ(values->Item("Password").AsString(), "geheim");
    EXPECT_TRUE(values->Item("SavePassword").AsBoolean());

    // A value unlike the one typed before shows that Cancel neither clears the entry nor writes
    // over it, other than Execute with its two strings.
    values->SetItem("Password", Variant("alt"));
    WhenModal([](QWidget& window) { QTest::mouseClick(Button(window, "btnCancel"), Qt::LeftButton); });
    EXPECT_EQ(ExecuteDialog(kLoginDialog, held).AsInteger(), 0);
    EXPECT_EQ(values->Item("Password").AsString(), "alt");
}

// The style codes of scripts and automation clients arrive as our style:
// the buttons in the desktop's order, the icon, the default button, and the
// answer of each button and of Escape.
TEST(MessageBox, ButtonsIconsAndAnswersFollowTheStyle) {
    using A = TMsgAnswer;
    // A code adds up a button set (0 to 5), an icon (16, 32, 48 or 64) and 256 for the second
    // button as default. So 4 | 16 | 256 is 276: Ja and Nein, an icon, and Nein as default.
    const struct {
        int code;
        std::vector<std::string> captions;
        bool icon;
        // One entry longer than the captions. Escape answers Cancel where there is such a button,
        // otherwise Ok for the single button, No for Ja and Nein, and Abort for the set of three.
        std::vector<A> answers;  // per button, then Escape
        std::string defaultButton;
    } cases[] = {
        {0, {"OK"}, false, {A::Ok, A::Ok}, "OK"},
        {1 | 48, {"OK", "Abbrechen"}, true, {A::Ok, A::Cancel, A::Cancel}, "OK"},
        {3 | 32, {"&Ja", "&Nein", "Abbrechen"}, true, {A::Yes, A::No, A::Cancel, A::Cancel}, "&Ja"},
        {4 | 16 | 256, {"&Ja", "&Nein"}, true, {A::Yes, A::No, A::No}, "&Nein"},
        {2, {"&Abbrechen", "&Wiederholen", "&Ignorieren"}, false, {A::Abort, A::Retry, A::Ignore, A::Abort},
         "&Abbrechen"},
        {5 | 64, {"&Wiederholen", "Abbrechen"}, true, {A::Retry, A::Cancel, A::Cancel}, "&Wiederholen"},
    };
    for (const auto& c : cases) {
        const TMsgStyle style = MsgStyleFromCode(c.code);
        // The way back has to give the same number, so no part of the code may be lost in the
        // style.
        EXPECT_EQ(MsgStyleCode(style), c.code);
        // This form is only built and never run, so captions, default button and icon can be read
        // without a modal loop. The unique_ptr frees it at the end of each case.
        std::unique_ptr<TMessageForm> probe(MessageBoxDialog(nullptr, "Kalmor", style).MakeForm("Text"));
        EXPECT_EQ(probe->windowTitle().toStdString(), "Kalmor");
        std::vector<std::string> captions;
        std::string defaultButton;
        for (int i = 0; i < probe->ButtonCount(); ++i) {
            captions.push_back(probe->Button(i)->text().toStdString());
            if (probe->Button(i)->isDefault()) defaultButton = captions.back();
        }
        EXPECT_EQ(captions, c.captions) << c.code;
        EXPECT_EQ(defaultButton, c.defaultButton) << c.code;
        EXPECT_EQ(probe->findChild<QLabel*>("Image") != nullptr, c.icon) << c.code;
        // Runs one round past the last button for Escape: Ja and Nein take rounds 0 and 1, and
        // round 2 presses the key. Each round opens a new box, since every answer closes it.
        for (size_t i = 0; i <= c.captions.size(); ++i) {
            const bool escape = i == c.captions.size();
            const std::string name = "button" + std::to_string(i);
            // The name and the flag are captured by value, so the handler does not depend on
            // locals of this round. The buttons are expected to be named "button0", "button1" and
            // so on from left to right.
            WhenModal([name, escape](QWidget& window) {
                if (escape)
                    QTest::keyClick(&window, Qt::Key_Escape);
                else
                    QTest::mouseClick(window.findChild<QPushButton*>(QString::fromStdString(name)), Qt::LeftButton);
            });
            const TMsgAnswer answer = ShowMessageBox(nullptr, "Text", "Kalmor", style);
            EXPECT_EQ(answer, c.answers[i]) << c.code << " " << (escape ? "Escape" : c.captions[i]);
        }
    }
}

// OK needs two equal entries that are not empty. The hint follows the confirmation: "abc" with
// nothing after it stays silent because the user is still typing, while an "abd" that differs is
// told, even against an empty first entry.
TEST(NewPasswordDialog, OkOnlyWhileBothEntriesAgree) {
    TNewPasswordDialog dialog(nullptr, "Administrator");
    // A confirmation that differs says why OK stays grey.
    const struct {
        const char *first, *second;
        bool enabled, told;
    } cases[] = {{"", "", false, false}, {"abc", "", false, false}, {"abc", "abd", false, true},
                 {"", "abd", false, true}, {"abc", "abc", true, false}};
    for (const auto& c : cases) {
        // One dialog goes through all rows, so each row starts from the state of the last. setText
        // emits textChanged just as typing does, so the button and the hint can follow without key
        // events.
        dialog.EditPassword().setText(c.first);
        dialog.EditConfirm().setText(c.second);
        EXPECT_EQ(dialog.OkButton().isEnabled(), c.enabled) << c.first << "/" << c.second;
        // isHidden is asked because the dialog is never shown: isVisible would be false for every
        // child, whatever the hint's own state.
        EXPECT_EQ(!dialog.Hint().isHidden(), c.told) << c.first << "/" << c.second;
    }
    EXPECT_EQ(dialog.Hint().text().toStdString(), "Die Passwörter stimmen nicht überein.");
    // The last row left "abc" in both fields, so the order of the table matters to this line.
    EXPECT_EQ(dialog.Password(), "abc");
}

}  // namespace
}  // namespace kalmor::test
