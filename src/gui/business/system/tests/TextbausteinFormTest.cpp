// The text block form: OCL marks through the toggle, what a paste keeps,
// the style list on the blocks, and an editor the user may not write.
#include "gui/business/system/frmTextbaustein.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTabWidget>
#include <QTextCursor>

#include <algorithm>
#include <string>

#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/business/system/TextbausteinRules.h"
#include "gui/controls/KernMemo.h"
#include "gui/controls/xonKernHTMLEdit.h"
#include "kern/xonAttributes.h"

namespace kalmor::test {
namespace {

// Opens the text block form on one fresh block and compares what the editor shows with what the
// block stores. SetText() fills the block before the form opens or while it is open, the tests
// place the caret or a selection by searching for a word, and Stored() reads the HTML back.
// Editing reaches the block through events, so Round() comes between an action and a look at the
// stored text.
class TextbausteinForm : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        block = New<TTextbaustein>("Textbaustein");
        block->BezeichnungMember()->SetAsString("Mahnung");
    }
    std::string Stored() { return block->TextMember()->GetStringRepresentation(1); }
    void SetText(const std::string& html) { block->TextMember()->SetStringRepresentation(1, html); }
    // Selects the first occurrence of the word in the editor.
    static void SelectWord(TfrmTextbaustein& f, const QString& word) {
        QTextCursor found = f.edtHTML->document()->find(word);
        ASSERT_FALSE(found.isNull()) << word.toStdString();
        f.edtHTML->setTextCursor(found);
    }
    static void PlaceCaret(TfrmTextbaustein& f, const QString& word, int offset) {
        QTextCursor found = f.edtHTML->document()->find(word);
        ASSERT_FALSE(found.isNull()) << word.toStdString();
        // Setting the position drops the selection that the search made. The offset counts from
        // the start of the word, so an offset equal to its length puts the caret right behind the
        // last letter.
        found.setPosition(found.selectionStart() + offset);
        f.edtHTML->setTextCursor(found);
    }
    // Counts the attribute exactly as written here. A span with a second class or other quotes
    // would not be counted.
    static int OclSpans(const std::string& html) {
        int count = 0;
        for (size_t at = html.find("class=\"ocl\""); at != std::string::npos; at = html.find("class=\"ocl\"", at + 1))
            ++count;
        return count;
    }

    TTextbaustein* block = nullptr;
};

TEST_F(TextbausteinForm, ToggelingOclMarksTheSelectionAndASecondToggleLeavesItUnmarked) {
    SetText("<p>Offen: betragoffen Franken</p>");
    auto& f = Open<TfrmTextbaustein>(block);
    SelectWord(f, "betragoffen");
    // The search selects unmarked text, so the action must be off before the first trigger.
    // Otherwise that trigger would remove a mark instead of setting one.
    EXPECT_FALSE(f.actOCL->isChecked());
    f.actOCL->trigger();
    Round();
    EXPECT_TRUE(f.actOCL->isChecked());
    EXPECT_NE(Stored().find("<span class=\"ocl\">betragoffen</span>"), std::string::npos) << Stored();
    EXPECT_EQ(OclSpans(Stored()), 1);
    // The source page shows the same text.
    EXPECT_TRUE(f.memHTML->toPlainText().contains("<span class=\"ocl\">betragoffen</span>"));
    f.actOCL->trigger();
    Round();
    EXPECT_FALSE(f.actOCL->isChecked());
    EXPECT_EQ(OclSpans(Stored()), 0) << Stored();
    EXPECT_EQ(f.edtHTML->toPlainText().toStdString(), "Offen: betragoffen Franken");
}

TEST_F(TextbausteinForm, TheStoredTextHoldsNumericReferencesForWhatIsNotAscii) {
    SetText("<p>Grüsse</p>");
    auto& f = Open<TfrmTextbaustein>(block);
    PlaceCaret(f, "Grüsse", 6);
    f.edtHTML->setFocus();
    // Lets the events run after each key, so the text is stored between keystrokes. If storing
    // reloaded the editor and moved the caret, the letters would end up in the wrong order.
    for (char key : std::string(" aus Zurich")) {
        QTest::keyClick(f.edtHTML, key);
        Round();
    }
    const std::string stored = Stored();
    // The letter "ü" is code point 252 and is stored as "&#252;".
    EXPECT_NE(stored.find("Gr&#252;sse aus Zurich"), std::string::npos) << stored;
    // A plain char can be signed, in which case a byte of 0x80 or more would be negative and pass
    // the comparison. The cast to unsigned char prevents that.
    EXPECT_TRUE(std::all_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    // Read back, the references are the characters again.
    SetText(stored);
    Round();
    EXPECT_EQ(f.edtHTML->toPlainText().toStdString(), "Grüsse aus Zurich");
}

TEST_F(TextbausteinForm, AStoredSpanShowsTickedAndTheToggleWithoutSelectionUnmarksTheCurrentSpan) {
    SetText("<p>Sehr geehrte <span class=\"ocl\">anrede</span>, Ihr <b>Saldo</b> ist offen.</p>");
    auto& f = Open<TfrmTextbaustein>(block);
    struct Case {
        const char* word;
        int offset;
        bool ticked;
    };
    // Offset 6 is the end of "anrede". The caret takes the format of the character before it, so
    // the action is still ticked there.
    for (const Case& c : {Case{"anrede", 3, true}, Case{"anrede", 6, true}, Case{"Saldo", 2, false},
                          Case{"geehrte", 2, false}}) {
        PlaceCaret(f, c.word, c.offset);
        EXPECT_EQ(f.actOCL->isChecked(), c.ticked) << c.word << "+" << c.offset;
    }
    PlaceCaret(f, "anrede", 2);
    f.actOCL->trigger();
    Round();
    EXPECT_EQ(OclSpans(Stored()), 0) << Stored();
    // Bold stays bold: only the mark goes.
    EXPECT_NE(Stored().find("font-weight:700"), std::string::npos) << Stored();
    // Without a selection the caret's run of text is marked.
    PlaceCaret(f, "Saldo", 3);
    // The caret stands inside "Saldo" with nothing selected, and the one span counted afterwards
    // covers the run around it.
    f.actOCL->trigger();
    Round();
    EXPECT_EQ(OclSpans(Stored()), 1) << Stored();
    EXPECT_TRUE(f.actOCL->isChecked());
}

TEST_F(TextbausteinForm, APasteInsertsTheTextAloneAndNeverAMark) {
    SetText("<p>Betrag: <span class=\"ocl\">total</span></p>");
    auto& f = Open<TfrmTextbaustein>(block);
    struct Case {
        const char* word;
        int offset;
    };
    // Once into plain text, once into a marked span.
    for (const Case& c : {Case{"Betrag", 0}, Case{"total", 3}}) {
        // Made anew in each pass, because the clipboard takes ownership of the data it is given.
        auto* data = new QMimeData;
        // The HTML carries bold, a colour and a mark of its own, while the plain text has the same
        // words without them. The paste has to use the plain text.
        data->setHtml("<b>fett</b> <span class=\"ocl\" style=\"color:#ff0000\">rot</span>");
        data->setText("fett rot");
        QApplication::clipboard()->setMimeData(data);
        PlaceCaret(f, c.word, c.offset);
        f.edtHTML->setFocus();
        f.edtHTML->paste();
        Round();
    }
    // The first paste lands in front of "Betrag", the second behind the third letter of "total",
    // which splits it into "tot" and "al".
    EXPECT_EQ(f.edtHTML->toPlainText().toStdString(), "fett rotBetrag: totfett rotal");
    const std::string stored = Stored();
    EXPECT_EQ(stored.find("font-weight:700"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("#ff0000"), std::string::npos) << stored;
    // The span that was there stays one span around its own text only.
    EXPECT_NE(stored.find("<span class=\"ocl\">tot</span>fett rot<span class=\"ocl\">al</span>"), std::string::npos)
        << stored;
}

TEST_F(TextbausteinForm, TheStyleListFollowsTheCaretsBlockAndGivesItItsStyle) {
    SetText("<h3>Zahlungserinnerung</h3><p>Sehr geehrte Damen und Herren</p>");
    auto& f = Open<TfrmTextbaustein>(block);
    EXPECT_EQ(f.Styles(), (std::vector<std::string>{"", "h1", "h2", "h3", "indent"}));
    PlaceCaret(f, "Zahlungserinnerung", 2);
    EXPECT_EQ(f.cmbStyles->currentText().toStdString(), "Überschrift 3");
    PlaceCaret(f, "Damen", 1);
    EXPECT_EQ(f.cmbStyles->currentText().toStdString(), "Standard");
    struct Case {
        int item;
        const char* tag;
        const char* shown;
    };
    // The items are positions in the style list checked above: 2 is "h2", 4 is "indent" and 0 is
    // the empty standard style.
    for (const Case& c : {Case{2, "<h2", "Überschrift 2"}, Case{4, "margin-left:40px", "Eingerückt"},
                          Case{0, "<p", "Standard"}}) {
        PlaceCaret(f, "Damen", 1);
        f.cmbStyles->setCurrentIndex(c.item);
        f.cmbStylesChange();
        Round();
        const std::string stored = Stored();
        const size_t at = stored.find("Sehr geehrte");
        ASSERT_NE(at, std::string::npos);
        // Searches backwards from the paragraph's text. The heading before it is an "h3", so a
        // match for "<h2" or the margin can come from this paragraph alone.
        EXPECT_NE(stored.rfind(c.tag, at), std::string::npos) << c.tag << "\n" << stored;
        // Moves the caret to the heading and back, so the list must read the style from the block.
        // Without this it could still show the item the test had just set.
        PlaceCaret(f, "Zahlungserinnerung", 1);
        PlaceCaret(f, "Damen", 1);
        EXPECT_EQ(f.cmbStyles->currentText().toStdString(), c.shown);
        // After a choice the focus belongs back in the editor. A window that is not active has no
        // focus widget, so the check is waived there.
        EXPECT_TRUE(f.edtHTML->hasFocus() || !f.isActiveWindow());
    }
    // The heading above keeps its own style.
    EXPECT_NE(Stored().find("<h3"), std::string::npos);
}

TEST_F(TextbausteinForm, AUserWhoMayNotWriteTheTextGetsNoEditingActions) {
    SetText("<p>Offen: betragoffen</p>");
    // The refusal is in place before the form opens, so the form finds it when it sets up the
    // editor and the actions.
    refusedWrite = {"TEXT"};
    auto& f = Open<TfrmTextbaustein>(block);
    EXPECT_TRUE(f.edtHTML->isReadOnly());
    for (QAction* action : {f.actOCL, f.actBold, f.actNumbering, f.actIndent})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_FALSE(f.cmbStyles->isEnabled());
    SelectWord(f, "betragoffen");
    // A disabled action ignores trigger(), so the handler is called directly to show that it
    // refuses on its own. The result is read from the editor, because a mark made there might
    // never have been stored.
    f.actOCLExecute();
    Round();
    EXPECT_EQ(OclSpans(f.edtHTML->ExportedHtml()), 0);
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(TextbausteinForm, Screenshot) {
    SetText("<h2>Zahlungserinnerung</h2><p>Sehr geehrte <span class=\"ocl\">adresse.briefanrede</span></p>"
            "<p>Unsere Rechnung <b><span class=\"ocl\">nummer</span></b> vom <span class=\"ocl\">datum</span> ist "
            "noch offen.</p><ul><li>Betrag: <span class=\"ocl\">betragoffen</span> CHF</li></ul>");
    block->KommentarMember()->SetAsString("Erste Mahnstufe");
    block->aktivMember()->SetAsBoolean(true);
    user->NameMember()->SetAsString("Anna Keller");
    block->SetautorObject(user);
    auto& f = Open<TfrmTextbaustein>(block, 720, 640);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The caret stands in a mark inside bold text, so the picture shows both states, and the check
    // below confirms that bold does not hide the mark.
    PlaceCaret(f, "nummer", 2);
    Round();
    EXPECT_TRUE(f.actOCL->isChecked());
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "TextbausteinForm"));
    f.pagText->setCurrentWidget(f.tabHTML);
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "TextbausteinFormHTML"));
}
#endif

}  // namespace
}  // namespace kalmor::test
