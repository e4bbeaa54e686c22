// The expression editor as a user drives it: the members of the context,
// the live check that enables OK, appending an entry by double click, what
// OK and Cancel answer; and its picture under a real X server (ctest
// ExpressionEditScreenshot).
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "business/tests/BusinessSpace.h"
#include "gui/dialogs/ExpressionEdit.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

// Drives the expression editor with key and mouse events and reads back its labels, its entry list
// and its answer. Each test gets its own object space, and the evaluator used by the editor comes
// from that space's type information. The tests open the editor on the class Projekt, find its
// widgets by object name and compare what they show after each input. The last one checks the
// layout and saves a picture.
class ExpressionEditWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        // The evaluator is registered before the space is made, because Ocl() takes it from the
        // space's type information and casts it to TKernOcl without a check.
        SetFormatSettings(SwissGermanFormatSettings());
        TKernOcl::RegisterAsSystemEvaluator();
        space_ = std::make_unique<BusinessSpace>();
    }
    TKernValueTypeInfo* Projekt() const {
        return space_->System()->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName("Projekt");
    }
    TKernOcl& Ocl() const { return *static_cast<TKernOcl*>(space_->System()->GetSystemTypeInfo()->GetEvaluator()); }
    static std::string Text(QWidget& window, const char* label) {
        return window.findChild<QLabel*>(label)->text().toStdString();
    }
    static std::vector<std::string> Shown(QListWidget& list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list.count(); ++i) texts.push_back(list.item(i)->text().toStdString());
        return texts;
    }
    // Compares the whole text, so callers must include the blank at the end of an entry, as in
    // "xLoginFibu ". Answers null when nothing matches; the item still belongs to the list.
    static QListWidgetItem* Item(QListWidget& list, const std::string& text) {
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->text().toStdString() == text) return list.item(i);
        return nullptr;
    }
    std::unique_ptr<BusinessSpace> space_;
    // visualItemRect answers viewport coordinates, so the item is scrolled into view first and the
    // events go to the viewport, not to the list widget.
    static void DoubleClick(QListWidget& list, QListWidgetItem* item) {
        list.scrollToItem(item);
        const QRect place = list.visualItemRect(item);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, place.center());
    }
};

TEST_F(ExpressionEditWidgets, TheCheckFollowsTheTypingAndEnablesOk) {
    TfrmExpressionEdit editor(nullptr, Ocl());
    editor.SetContext(Projekt());
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(editor.windowTitle().toStdString(), "OCL Expression bearbeiten");
    EXPECT_EQ(QApplication::focusWidget(), &editor.Memo());
    EXPECT_EQ(Text(editor, "lblContext"), "Projekt");
    EXPECT_EQ(Text(editor, "lblStatus1"), "leere Expression");
    // An empty expression counts as valid, so OK starts out enabled.
    auto* ok = editor.findChild<QPushButton*>("btnOK");
    EXPECT_TRUE(ok->isEnabled());
    // The members without a leading point, with their images.
    const std::vector<std::string> shown = Shown(editor.List());
    int members = 0;
    for (int i = 0; i < editor.List().count(); ++i) {
        const std::string entry = editor.List().item(i)->data(Qt::UserRole + 1).toString().toStdString();
        // Entries of other kinds are passed over. An empty string yields the null character here,
        // so an entry without this data is skipped too.
        if (entry[0] != 'M' && entry[0] != 'A') continue;
        ++members;
        EXPECT_NE(shown[static_cast<size_t>(i)][0], '.') << entry;
    }
    // Without a lower bound the loop above would also pass on a list that holds no members.
    EXPECT_GT(members, 10);
    ASSERT_NE(Item(editor.List(), "xLoginFibu "), nullptr);
    EXPECT_FALSE(Item(editor.List(), "xLoginFibu ")->icon().isNull());

    // The plus has no right operand yet, so the check fails. The keys typed further down complete
    // it to "xLoginFibu + 'x'", which makes it valid again.
    QTest::keyClicks(&editor.Memo(), "xLoginFibu +");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(Text(editor, "lblStatus1"), "OCL Fehler (EOCLError)");
    EXPECT_FALSE(Text(editor, "lblStatus2").empty());
    QTest::keyClicks(&editor.Memo(), " 'x'");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(Text(editor, "lblStatus1"), "Expression ist OK");
    // rfind with start position 0 can only match at the very beginning, so this tests the prefix
    // and leaves the type's name open.
    EXPECT_EQ(Text(editor, "lblStatus2").rfind("Aktueller Typ: ", 0), 0u);
}

TEST_F(ExpressionEditWidgets, ADoubleClickAppendsTheEntry) {
    TfrmExpressionEdit editor(nullptr, Ocl());
    editor.SetContext(Projekt());
    editor.SetExpression("");
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QListWidgetItem* name = Item(editor.List(), "xLoginFibu ");
    ASSERT_NE(name, nullptr);
    DoubleClick(editor.List(), name);
    // The entry's trailing blank is not taken over: "xLoginFibu " in the list becomes "xLoginFibu"
    // in the memo.
    EXPECT_EQ(editor.Expression(), "xLoginFibu");
    // The list was built anew for a string.
    QListWidgetItem* part = Item(editor.List(), ".subString(«Integer»,«Integer») ");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Item(editor.List(), ".xLoginFibu "), nullptr);
    // This entry brings its own point, so it is simply put behind the text already there.
    DoubleClick(editor.List(), part);
    EXPECT_EQ(editor.Expression(), "xLoginFibu.subString(«Integer»,«Integer»)");
    // The placeholders must be replaced before OK.
    EXPECT_FALSE(editor.findChild<QPushButton*>("btnOK")->isEnabled());
}

TEST_F(ExpressionEditWidgets, OkAnswersTheMemoAndCancelTheExpressionGiven) {
    struct Case {
        const char* button;
        TKernOcl* ocl;
        const char* answer;
    };
    const std::vector<Case> cases = {{"btnCancel", &Ocl(), "xLoginFibu"},
                                     {"btnOK", &Ocl(), "xLoginFibu.toUpper"},
                                     {"btnOK", nullptr, "xLoginFibu.toUpper"}};
    for (const Case& c : cases) {
        // The handler is set up before the call because EditOclExpression returns only once its
        // modal dialog is closed.
        WhenModal([&c](QWidget& window) {
            auto* memo = window.findChild<QPlainTextEdit*>("memExpression");
            // "xLoginFibu" has 10 characters, so position 10 lies behind the last one and the
            // typed ".toUpper" extends the expression.
            EXPECT_EQ(memo->textCursor().position(), 10);  // at the end
            QTest::keyClicks(memo, ".toUpper");
            QTest::mouseClick(window.findChild<QPushButton*>(c.button), Qt::LeftButton);
        });
        // A text that is neither the expression given nor the edited one shows that Cancel writes
        // the result too.
        std::string result = "unverändert";
        EditOclExpression(Projekt(), "xLoginFibu", nullptr, result, c.ocl);
        EXPECT_EQ(result, c.answer) << c.button;
    }
}

TEST_F(ExpressionEditWidgets, Screenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest ExpressionEditScreenshot)";
    TfrmExpressionEdit editor(nullptr, Ocl());
    editor.SetContext(Projekt());
    editor.SetExpression("xLoginFibu");
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    for (QLabel* label : editor.findChildren<QLabel*>()) {
        // Only labels with text on a single line are measured; a wrapping label may rightly be
        // narrower than its size hint. For the others a smaller width means that the text is cut
        // off.
        if (label->text().isEmpty() || label->wordWrap()) continue;
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    EXPECT_TRUE(SavedScreenshot(editor, KALMOR_SCREENSHOT_FOLDER, "ExpressionEdit"));
}

}  // namespace
}  // namespace kalmor::test
