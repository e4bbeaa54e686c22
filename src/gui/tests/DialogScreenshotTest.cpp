// The message dialog, the prompt and the custom dialog as a user sees them,
// under a real X server (xvfb-run, ctest DialogScreenshot.Dialogs): each is
// grabbed to a PNG in the build folder's screenshots/ and checked for its
// captions, for every text fitting its widget and for not being blank.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/dialogs/LoginDialog.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/tests/GuiTestSupport.h"

namespace kalmor::test {
namespace {

// Grabs the window to screenshots/<name>.png; answers whether it is more
// than one flat colour.
bool Grabbed(QWidget& window, const std::string& name) {
    return window.width() > 100 && window.height() > 50 && SavedScreenshot(window, KALMOR_SCREENSHOT_FOLDER, name);
}

// The buttons' captions left to right; every caption and label fits.
std::vector<std::string> ButtonsInRow(QWidget& window) {
    std::vector<std::pair<int, std::string>> buttons;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        // As wide as the style needs for the caption, inside the window.
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        EXPECT_LE(b->geometry().right(), window.width()) << b->text().toStdString();
        buttons.emplace_back(b->x(), b->text().toStdString());
    }
    std::sort(buttons.begin(), buttons.end());
    std::vector<std::string> row;
    for (const auto& b : buttons) row.push_back(b.second);
    for (QLabel* label : window.findChildren<QLabel*>())
        if (!label->text().isEmpty()) {
            EXPECT_LE(label->geometry().right(), window.width()) << label->text().toStdString();
        }
    return row;
}

class DialogScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest DialogScreenshot.Dialogs)";
    }
};

TEST_F(DialogScreenshot, MessageDialog) {
    TxonMessageDlg dialog;
    dialog.DlgType = TMsgDlgType::mtConfirmation;
    dialog.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
    dialog.Message = "Die Änderungen an der Adresse »Müller & Söhne AG« sind noch nicht gespeichert.\n"
                     "Möchten Sie sie jetzt speichern?";
    WhenModal([](QWidget& w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(ButtonsInRow(w), (std::vector<std::string>{"&Ja", "&Nein", "Abbrechen"}));
        EXPECT_EQ(w.windowTitle().toStdString(), "Bestätigen");
        EXPECT_TRUE(Grabbed(w, "MessageDialog"));
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.Execute(), mrCancel);
}

TEST_F(DialogScreenshot, LoginDialog) {
    TQorLoginDialog dialog;
    dialog.Prepare("Kalmor Login", "Administrator", "", "Database", true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The check box in the entries' column, the buttons below in a row.
    EXPECT_EQ(ButtonsInRow(dialog), (std::vector<std::string>{"Passwort speichern", "&OK", "&Abbrechen"}));
    EXPECT_EQ(dialog.SavePassword().x(), dialog.EditPassword().x());
    QAbstractButton* ok = dialog.findChild<QAbstractButton*>("btnOK");
    EXPECT_LT(dialog.SavePassword().geometry().bottom(), ok->mapTo(&dialog, QPoint(0, 0)).y());
    EXPECT_EQ(dialog.Database().text().toStdString(), "Database");
    EXPECT_EQ(dialog.Database().x(), dialog.EditName().x());
    EXPECT_EQ(dialog.focusWidget(), &dialog.EditPassword());
    EXPECT_TRUE(Grabbed(dialog, "LoginDialog"));
}

TEST_F(DialogScreenshot, Prompt) {
    TxonPromptForStringDlg prompt;
    prompt.DlgCaption = "Neue Adresse";
    prompt.DlgPrompt = "Bitte geben Sie den Namen der neuen Adresse ein:";
    prompt.Text = "Müller & Söhne AG";
    WhenModal([](QWidget& w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(ButtonsInRow(w), (std::vector<std::string>{"OK", "Abbrechen"}));
        auto* label = w.findChild<QLabel*>("lblPrompt");
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_TRUE(Grabbed(w, "PromptDialog"));
        QTest::keyClick(w.findChild<QLineEdit*>("edtString"), Qt::Key_Return);
    });
    EXPECT_TRUE(prompt.Execute());
}

TEST_F(DialogScreenshot, CustomDialog) {
    TxonCustomDlg dialog;
    dialog.DlgType = TMsgDlgType::mtWarning;
    dialog.Message = "Der Eintrag »Offerte 2026-014« ist in 3 Ordnern abgelegt.\n"
                     "Soll nur der Verweis in diesem Ordner entfernt oder der ganze Eintrag gelöscht werden?";
    const std::vector<std::string> captions{"Nur Verweis entfernen", "Ganzen Eintrag löschen", "Abbrechen"};
    dialog.SetButtons(&captions);
    dialog.CancelButton = 2;
    dialog.DefaultButton = 0;
    WhenModal([&captions](QWidget& w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(ButtonsInRow(w), captions);
        EXPECT_TRUE(Grabbed(w, "CustomDialog"));
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.Execute(), 2);
}

}  // namespace
}  // namespace kalmor::test
