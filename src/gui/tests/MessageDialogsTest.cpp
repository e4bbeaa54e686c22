// The message dialogs as a user meets them: what each way of leaving a
// custom dialog answers, the help button that leaves it open, where the
// icon and the message stand and how wide a long message makes it; the
// message dialog's buttons of a set and their results; the prompt; the own
// buttons.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "gui/controls/OwnButtons.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/tests/GuiTestSupport.h"

namespace kalmor::test {
namespace {

// Looks the button up by its object name, so index 2 means "button2". The index counts from 0 in
// the order the captions were given. A name that is not there gives nullptr, which the callers
// pass on unchecked.
QPushButton* Button(QWidget& window, int index) {
    return window.findChild<QPushButton*>(QString("button%1").arg(index));
}

// cancelButton is an index into the three captions: 2 makes "Abbrechen" the answer to Escape, -1
// leaves Escape without a button.
TxonCustomDlg ThreeButtons(int cancelButton) {
    TxonCustomDlg dialog;
    dialog.Message = "Nur den Verweis entfernen oder den ganzen Eintrag löschen?";
    const std::vector<std::string> captions{"Verweis entfernen", "Eintrag löschen", "Abbrechen"};
    dialog.SetButtons(&captions);
    dialog.CancelButton = cancelButton;
    return dialog;
}

TEST(CustomDialog, EachButtonAnswersItsIndexEscapeTheCancelButtonAndTheCloseBoxMinusOne) {
    TxonCustomDlg dialog = ThreeButtons(2);
    const struct {
        const char* how;
        // Gets the open dialog and must leave it, because Execute returns only when the dialog has
        // been left.
        std::function<void(QWidget&)> leave;
        int answer;
    } cases[] = {
        {"button 0", [](QWidget& w) { QTest::mouseClick(Button(w, 0), Qt::LeftButton); }, 0},
        {"button 1", [](QWidget& w) { QTest::mouseClick(Button(w, 1), Qt::LeftButton); }, 1},
        {"button 2", [](QWidget& w) { QTest::mouseClick(Button(w, 2), Qt::LeftButton); }, 2},
        {"Escape", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); }, 2},
        {"close box", [](QWidget& w) { w.close(); }, -1},
    };
    for (const auto& c : cases) {
        // Arranged before Execute, which blocks until the dialog is left; set up afterwards, the
        // action would come too late. Button 2 and Escape both answer 2, while the close box stays
        // apart with -1.
        WhenModal(c.leave);
        EXPECT_EQ(dialog.Execute(), c.answer) << c.how;
    }
}

TEST(CustomDialog, WithoutCancelButtonEscapeDoesNothingAndTheHelpButtonNeverCloses) {
    int helped = 0;
    // ApplicationHelp hands out a reference to a hook shared by the whole program, so its old
    // value is kept and put back further down.
    std::function<void(int)> kept = ApplicationHelp();
    ApplicationHelp() = [&helped](int context) {
        // The hook is expected to receive 0, although HelpContext is set to 1216 below.
        EXPECT_EQ(context, 0);
        ++helped;
    };
    TxonCustomDlg dialog = ThreeButtons(-1);
    dialog.HelpButton = 1;
    dialog.HelpContext = 1216;
    // The order carries the proof: Escape and two help clicks come first, the dialog must still be
    // visible, and then button 0 ends it. Without that last click Execute would not return.
    WhenModal([](QWidget& w) {
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::mouseClick(Button(w, 1), Qt::LeftButton);
        QTest::mouseClick(Button(w, 1), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        QTest::mouseClick(Button(w, 0), Qt::LeftButton);
    });
    // The answer 0 comes from the last click, and the two clicks on help button 1 show up only in
    // the counter.
    EXPECT_EQ(dialog.Execute(), 0);
    EXPECT_EQ(helped, 2);
    // The lambda refers to the local counter, so it must be gone from the shared hook before this
    // function ends.
    ApplicationHelp() = kept;

    // No buttons at all: only the close box ends it.
    TxonCustomDlg empty;
    empty.Message = "Ohne Knöpfe";
    WhenModal([](QWidget& w) {
        // An empty button set must not bring a default button of its own. Escape then has nothing
        // to answer, and close() is what yields -1.
        EXPECT_EQ(w.findChildren<QPushButton*>().size(), 0);
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        w.close();
    });
    EXPECT_EQ(empty.Execute(), -1);
}

TEST(CustomDialog, TheIconAndTheMessageStandInTheMarginsAndALongMessageWraps) {
    TxonCustomDlg dialog = ThreeButtons(2);
    const struct {
        TMsgDlgType type;
        bool icon;
    } types[] = {{TMsgDlgType::mtCustom, false}, {TMsgDlgType::mtWarning, true}, {TMsgDlgType::mtConfirmation, true}};
    for (const auto& t : types) {
        dialog.DlgType = t.type;
        // MakeForm builds the form without running it, so positions can be read outside a modal
        // loop. The caller owns the form, and the metrics below are a reference into it that ends
        // with this round.
        std::unique_ptr<TMessageForm> form(dialog.MakeForm());
        const TMessageMetrics& m = form->Metrics();
        auto* message = form->findChild<QLabel*>("Message");
        ASSERT_NE(message, nullptr);
        auto* image = form->findChild<QLabel*>("Image");
        // The image label has to exist exactly when the type has an icon; for mtCustom it is
        // absent, not merely hidden.
        ASSERT_EQ(image != nullptr, t.icon);
        if (image) {
            EXPECT_EQ(image->geometry(), QRect(m.HorzMargin, m.VertMargin, 32, 32));
        }
        // With an icon the text moves right by the icon's 32 pixels and one horizontal spacing;
        // without one it starts at the margin.
        EXPECT_EQ(message->x(), m.HorzMargin + (t.icon ? 32 + m.HorzSpacing : 0));
        EXPECT_EQ(message->y(), m.VertMargin);
        // The row of buttons is centred, in order, at equal spacing.
        const int rowWidth = 3 * m.ButtonWidth + 2 * m.ButtonSpacing;
        // The row is three buttons and the two gaps between them. Buttons 80 wide and 4 apart
        // would make 248, so a form 400 wide would start the row at 76.
        EXPECT_EQ(form->Button(0)->x(), (form->width() - rowWidth) / 2);
        EXPECT_EQ(form->Button(2)->x() - form->Button(1)->x(), m.ButtonWidth + m.ButtonSpacing);
        EXPECT_EQ(form->Button(2)->objectName().toStdString(), "button2");
        // Every caption fits its button.
        for (int i = 0; i < 3; ++i) {
            // Leaves at least 8 pixels of the button's width beyond the text, measured in the
            // button's own font.
            EXPECT_LE(form->Button(i)->fontMetrics().horizontalAdvance(form->Button(i)->text()) + 8,
                      form->Button(i)->width());
        }
    }

    dialog.DlgType = TMsgDlgType::mtInformation;
    std::string longText;
    // 60 repeats of 29 characters make 1740, about 35 lines of fifty, so the text is certain to
    // need far more than three lines.
    for (int i = 0; i < 60; ++i) longText += "Die Rechnung wurde verbucht. ";
    std::unique_ptr<TMessageForm> wide(dialog.MakeForm(longText));
    const TMessageMetrics& m = wide->Metrics();
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    auto* message = wide->findChild<QLabel*>("Message");
    // The width of fifty average letters: the advance of 52 letters is divided first and the
    // remainder dropped. 415 pixels give 7 per letter and so 350.
    const int fifty = message->fontMetrics().horizontalAdvance(
                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52 * 50;
    // The narrower limit counts: half the screen on a small one, fifty letters on a wide one. The
    // checks below allow one pixel more for rounding.
    const int line = std::min(halfScreen, fifty);
    EXPECT_LE(message->width(), line + 1);
    EXPECT_GT(message->height(), 3 * message->fontMetrics().height());
    EXPECT_LE(wide->width(), 32 + m.HorzSpacing + line + 1 + 2 * m.HorzMargin);

    // One sentence: a box of its size, its lines at most about fifty
    // characters long.
    const std::string sentence =
        "Sind Sie sicher, dass Sie den Eintrag Muster AG vollständig aus dem System löschen möchten ?";
    // The sentence has 92 characters, so at about fifty to a line it needs two or three lines.
    std::unique_ptr<TMessageForm> question(dialog.MakeForm(sentence));
    auto* asked = question->findChild<QLabel*>("Message");
    EXPECT_LE(asked->width(), fifty + 1);
    EXPECT_LE(asked->height(), 3 * asked->fontMetrics().height()) << "two or three lines";
    EXPECT_LT(question->width(), 500);
}

TEST(MessageDialog, TheButtonsOfTheSetStandInTheDesktopsOrderAndAnswerTheirResults) {
    using B = TMsgDlgBtn;
    TxonMessageDlg dialog;
    dialog.Message = "Änderungen speichern?";
    dialog.DlgType = TMsgDlgType::mtConfirmation;
    // The set is given out of order on purpose; the form has to bring it into the order Yes, No,
    // Cancel, Yes to all.
    dialog.Buttons = {B::mbCancel, B::mbYesToAll, B::mbNo, B::mbYes};
    std::unique_ptr<TMessageForm> form(dialog.MakeForm());
    std::vector<std::string> captions;
    for (int i = 0; i < form->ButtonCount(); ++i) captions.push_back(form->Button(i)->text().toStdString());
    // The ampersands belong to the button text and mark the mnemonic letters, so they are part of
    // the comparison.
    EXPECT_EQ(captions, (std::vector<std::string>{"&Ja", "&Nein", "Abbrechen", "Ja für &alle"}));
    EXPECT_TRUE(form->Button(0)->isDefault());
    EXPECT_EQ(form->windowTitle().toStdString(), "Bestätigen");
    // Listed in the order the buttons stand in, so that one index serves the button, its result
    // and its caption.
    const int results[] = {mrYes, mrNo, mrCancel, mrYesToAll};
    for (int i = 0; i < 4; ++i) {
        WhenModal([i](QWidget& w) { QTest::mouseClick(Button(w, i), Qt::LeftButton); });
        EXPECT_EQ(dialog.Execute(), results[i]) << captions[static_cast<size_t>(i)];
    }
    // Here the close box answers like the Cancel button, unlike the custom dialog, which answers
    // -1.
    WhenModal([](QWidget& w) { w.close(); });
    EXPECT_EQ(dialog.Execute(), mrCancel);
    // The text given to Execute stands in for the message.
    WhenModal([](QWidget& w) {
        EXPECT_EQ(w.findChild<QLabel*>("Message")->text().toStdString(), "Projekt P-17 löschen?");
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.Execute("Projekt P-17 löschen?"), mrCancel);
}

TEST(PromptDialog, OkTakesTheTextAndEveryOtherWayKeepsIt) {
    TxonPromptForStringDlg prompt;
    prompt.DlgCaption = "Neue Adresse";
    prompt.DlgPrompt = "Name der neuen Adresse:";
    prompt.Text = "Muster AG";
    WhenModal([](QWidget& w) {
        EXPECT_EQ(w.windowTitle().toStdString(), "Neue Adresse");
        EXPECT_EQ(w.findChild<QLabel*>("lblPrompt")->text().toStdString(), "Name der neuen Adresse:");
        auto* edit = w.findChild<QLineEdit*>("edtString");
        EXPECT_EQ(edit->text().toStdString(), "Muster AG");
        // Selecting first lets the typed name replace "Muster AG"; otherwise the keys would be
        // added to the old text.
        edit->selectAll();
        QTest::keyClicks(edit, "Beispiel GmbH");
        QTest::keyClick(edit, Qt::Key_Return);  // OK is the default
    });
    EXPECT_TRUE(prompt.Execute());
    EXPECT_EQ(prompt.Text, "Beispiel GmbH");

    // The prompt names its button "Button2" with a capital letter. Object names are matched by
    // case, so the Button helper above would not find it.
    const std::function<void(QWidget&)> others[] = {
        [](QWidget& w) { QTest::mouseClick(w.findChild<QPushButton*>("Button2"), Qt::LeftButton); },
        [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); },
        [](QWidget& w) { w.close(); },
    };
    for (const auto& leave : others) {
        // Types a letter before leaving, so that an edit exists that could wrongly be taken over.
        // Text must still hold the value accepted in the first run.
        WhenModal([leave](QWidget& w) {
            QTest::keyClicks(w.findChild<QLineEdit*>("edtString"), "x");
            leave(w);
        });
        EXPECT_FALSE(prompt.Execute());
        EXPECT_EQ(prompt.Text, "Beispiel GmbH");
    }
}

TEST(OwnButtons, TheGifButtonReportsAfterTheUsualHandlingAndTheArrowSurvivesALockedDesktop) {
    TxonGIFButton gif;
    gif.resize(40, 20);
    std::vector<std::string> seen;
    gif.OnClick = [&seen](TxonGIFButton*) { seen.push_back("click"); };
    gif.OnMouseDown = [&seen](TxonGIFButton*, QEvent*) { seen.push_back("down"); };
    gif.OnMouseUp = [&seen](TxonGIFButton*, QEvent*) { seen.push_back("up"); };
    QTest::mouseClick(&gif, Qt::LeftButton);
    // Qt emits the click while it handles the release. OnMouseUp reports after that handling,
    // hence click before up.
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "click", "up"}));

    TxonArrowButton arrow;
    arrow.resize(20, 20);
    // A denied permission stands for the locked desktop and must be swallowed in painting. The I/O
    // error below must pass through, so the button may not catch every system_error.
    arrow.Paint = [](QPaintEvent*) { throw std::system_error(std::make_error_code(std::errc::permission_denied)); };
    EXPECT_NO_THROW(arrow.grab());
    arrow.Paint = [](QPaintEvent*) { throw std::system_error(std::make_error_code(std::errc::io_error)); };
    // The event is sent directly, because sendEvent delivers it at once and the exception reaches
    // this caller.
    QPaintEvent event(arrow.rect());
    EXPECT_THROW(QApplication::sendEvent(&arrow, &event), std::system_error);
}

}  // namespace
}  // namespace kalmor::test
