// The dialogs of the start: the login dialog (its focus rule, what OK and
// cancel answer), the message box's buttons and answers by style code, and
// the offer of a first password. Driven with QTest from the dialog's own
// modal loop.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/dialogs/LoginDialog.h"
#include "gui/dialogs/MessageDialogs.h"

namespace kalmor::test {
namespace {

// Runs step on the modal dialog once its loop runs.
void WhenModal(const std::function<void(QWidget&)>& step) {
    QTimer::singleShot(0, [step] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        step(*modal);
    });
}

QPushButton* Button(QWidget& window, const char* name) { return window.findChild<QPushButton*>(name); }

TEST(LoginDialog, TheFocusGoesToThePasswordWhenANameIsGiven) {
    const struct {
        std::string name, password;
        const char* focused;
    } cases[] = {{"", "", "EditName"}, {"Administrator", "", "EditPassword"}, {"Administrator", "x", "EditName"}};
    for (const auto& c : cases) {
        TQorLoginDialog dialog;
        dialog.Prepare("Kalmor Login", c.name, c.password);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focused) << c.name << "/" << c.password;
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Kalmor Login");
        EXPECT_EQ(dialog.EditPassword().echoMode(), QLineEdit::Password);
    }
}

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

// The style codes of scripts and automation clients arrive as our style.
TEST(MessageBox, ButtonsIconsAndAnswersFollowTheStyle) {
    using A = TMsgAnswer;
    const struct {
        int code;
        std::vector<std::string> captions;
        QMessageBox::Icon icon;
        std::vector<A> answers;  // per button, then Escape
        std::string defaultButton;
    } cases[] = {
        {0, {"OK"}, QMessageBox::NoIcon, {A::Ok, A::Ok}, "OK"},
        {1 | 48, {"OK", "Abbrechen"}, QMessageBox::Warning, {A::Ok, A::Cancel, A::Cancel}, "OK"},
        {3 | 32, {"&Ja", "&Nein", "Abbrechen"}, QMessageBox::Question, {A::Yes, A::No, A::Cancel, A::Cancel}, "&Ja"},
        {4 | 16 | 256, {"&Ja", "&Nein"}, QMessageBox::Critical, {A::Yes, A::No, A::No}, "&Nein"},
        {2, {"&Abbrechen", "&Wiederholen", "&Ignorieren"}, QMessageBox::NoIcon, {A::Abort, A::Retry, A::Ignore, A::Abort},
         "&Abbrechen"},
        {5 | 64, {"&Wiederholen", "Abbrechen"}, QMessageBox::Information, {A::Retry, A::Cancel, A::Cancel},
         "&Wiederholen"},
    };
    for (const auto& c : cases) {
        const TMsgStyle style = MsgStyleFromCode(c.code);
        EXPECT_EQ(MsgStyleCode(style), c.code);
        std::unique_ptr<QMessageBox> probe(MakeMessageBox(nullptr, "Text", "Kalmor", style));
        ASSERT_NE(probe->defaultButton(), nullptr);
        EXPECT_EQ(probe->defaultButton()->text().toStdString(), c.defaultButton) << c.code;
        std::vector<std::string> captions;
        for (QAbstractButton* button : probe->buttons()) captions.push_back(button->text().toStdString());
        std::sort(captions.begin(), captions.end());
        std::vector<std::string> expected = c.captions;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(captions, expected) << c.code;
        EXPECT_EQ(probe->icon(), c.icon) << c.code;
        for (size_t i = 0; i <= c.captions.size(); ++i) {
            const bool escape = i == c.captions.size();
            const std::string caption = escape ? std::string() : c.captions[i];
            WhenModal([caption, escape](QWidget& window) {
                if (escape) {
                    QTest::keyClick(&window, Qt::Key_Escape);
                    return;
                }
                for (QAbstractButton* button : static_cast<QMessageBox&>(window).buttons())
                    if (button->text().toStdString() == caption) QTest::mouseClick(button, Qt::LeftButton);
            });
            const TMsgAnswer answer = ShowMessageBox(nullptr, "Text", "Kalmor", style);
            EXPECT_EQ(answer, c.answers[i]) << c.code << " " << (escape ? "Escape" : caption);
        }
    }
}

TEST(NewPasswordDialog, OkOnlyWhileBothEntriesAgree) {
    TNewPasswordDialog dialog(nullptr, "Administrator");
    const struct {
        const char *first, *second;
        bool enabled;
    } cases[] = {{"", "", false}, {"abc", "", false}, {"abc", "abd", false}, {"abc", "abc", true}};
    for (const auto& c : cases) {
        dialog.EditPassword().setText(c.first);
        dialog.EditConfirm().setText(c.second);
        EXPECT_EQ(dialog.OkButton().isEnabled(), c.enabled) << c.first << "/" << c.second;
    }
    EXPECT_EQ(dialog.Password(), "abc");
}

}  // namespace
}  // namespace kalmor::test
