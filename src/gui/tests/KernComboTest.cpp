// The lookup combo's widget offscreen: typed keys search and show the match
// selected, the drop-down is a window of its own with the lookup's rows,
// Enter writes the row into the link, Escape leaves it unchanged; the
// selection shows only while the combo has the focus.
#include "gui/controls/KernCombo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "binding/KernHandles.h"
#include "kern/KernObject.h"
#include "ocl/KernOclStandardOperations.h"
#include "testing/binding/BindingSpace.h"

namespace kalmor::test {
namespace {

// Wim's combo shows the name of his manager and offers the boss's children as rows. The window
// owns the combo as its Qt parent, so combo is a plain pointer that dies with the window.
class QtLookupCombo : public BindingSpace {
protected:
    void SetUp() override {
        // No business model here: without the program's own operations.
        SetOclExtensionHook(nullptr);
        BindingSpace::SetUp();
        boss = NewPerson("Chef");
        wim = NewPerson("Wim");
        window = std::make_unique<QWidget>();
        window->resize(320, 80);
        combo = new TKernCombo(window.get(), "frm.cbxManager");
        combo->setGeometry(20, 20, 200, 24);
        TxonKernCombo& rules = combo->Combo();
        rules.KernProperties().SetExpression("name");
        // The link is taken from the root set at the end of SetUp, so a choice is written to Wim's
        // manager.
        rules.SetLinkExpression("manager");
        rules.Columns().Add()->KernProperties().SetExpression("name");
        rules.Columns().GetItem(0)->SetWidth(150);
        rules.Loaded();
        // The rows hang on a root of their own: children is evaluated on the boss, while Wim stays
        // the root of the link.
        lookup.SetRoot(boss);
        rules.SetLookupHandle(&lookup);
        rules.SetLookupExpression("children");
        rules.SetRoot(wim);
    }
    void TearDown() override {
        // The widgets go while the objects they are bound to still exist; the base class then
        // takes down the space.
        window.reset();
        BindingSpace::TearDown();
    }
    void Staff(int count) {
        // Starting at 10 keeps the numbers at two digits, so text order equals number order: a
        // count of 18 gives 10 to 27.
        for (int i = 0; i < count; ++i) NewPerson("Mitarbeiter " + std::to_string(i + 10), boss);
        // Anna and Anton share "An", so a search needs its third letter to tell them apart. They
        // are made last but listed first.
        NewPerson("Anna", boss);
        NewPerson("Anton", boss);
        Round();
        EXPECT_EQ(errors, std::vector<std::string>{});
    }

    // The passes of the stepped loop, then what Qt's loop holds.
    void Round() {
        Pass();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        // Qt's events may have queued further work, so a last pass runs before the test looks at
        // anything.
        Pass();
    }

    TKernExpressionHandle lookup;
    std::unique_ptr<QWidget> window;
    TKernCombo* combo = nullptr;
    TKernObject* boss = nullptr;
    TKernObject* wim = nullptr;
};

TEST_F(QtLookupCombo, TypingSearchesTheDropDownShowsTheRowsAndEnterWritesTheLink) {
    Staff(18);
    // This makes Wim a child of the boss as well, and so one of the rows of his own combo.
    SetManager(wim, boss);
    window->show();
    combo->setFocus();
    Round();
    EXPECT_EQ(combo->text().toStdString(), "Chef");
    // The line edit itself takes no text: typed keys go to the search, which sets the text shown.
    EXPECT_TRUE(combo->isReadOnly());
    ASSERT_NE(combo->Button(), nullptr);

    QTest::keyClick(combo, Qt::Key_A);
    Round();
    EXPECT_EQ(combo->text().toStdString(), "Anna");
    // The selection covers what was typed; the remaining "nna" is the completion from the matching
    // row.
    EXPECT_EQ(combo->selectedText().toStdString(), "A");
    ASSERT_TRUE(combo->DropDownWindow()->isVisible()) << "the first search key opens the drop-down";
    EXPECT_TRUE(combo->DropDownWindow()->isWindow());
    // 18 numbered people, Anna, Anton and Wim make 21 rows.
    EXPECT_EQ(combo->DropDownTable()->model()->rowCount(), 21) << "Wim is one of the boss's people too";
    EXPECT_EQ(combo->DropDownTable()->model()->index(0, 0).data().toString().toStdString(), "Anna");
    // The drop-down shows 8 of the 21 rows at a time.
    EXPECT_EQ(combo->Combo().Popup().VisibleRowCount(), 8);

    // These keys extend the search begun with A: "An" still fits Anna in row 0, "Ant" fits Anton
    // in row 1.
    QTest::keyClicks(combo, "nt");
    EXPECT_EQ(combo->text().toStdString(), "Anton");
    EXPECT_EQ(combo->selectedText().toStdString(), "Ant");
    // Down moves from Anton in row 1 to row 2, and the Up that follows returns to Anton before
    // Enter chooses.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->Combo().LookupList().GetCurrentIndex(), 2);
    QTest::keyClick(combo, Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_FALSE(combo->DropDownWindow()->isVisible());
    // Read before the next Round: Enter writes the link itself and leaves nothing to a later pass.
    EXPECT_EQ(Eval(wim, "manager.name"), "Anton");
    Round();
    EXPECT_EQ(combo->text().toStdString(), "Anton");
}

TEST_F(QtLookupCombo, EscapeClosesAndShowsTheLinkAgain) {
    Staff(2);
    SetManager(wim, boss);
    window->show();
    combo->setFocus();
    Round();
    // Ctrl+Down opens the drop-down without a search, so Chef is still shown when the first letter
    // is typed.
    QTest::keyClick(combo, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(combo->DropDownWindow()->isVisible());
    QTest::keyClick(combo, Qt::Key_A);
    EXPECT_EQ(combo->text().toStdString(), "Anna");
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_FALSE(combo->DropDownWindow()->isVisible());
    // Escape takes back the match shown by the search, again without a Round in between.
    EXPECT_EQ(combo->text().toStdString(), "Chef");
    EXPECT_EQ(Eval(wim, "manager.name"), "Chef");
}

TEST_F(QtLookupCombo, TheSelectedTextIsPaintedSelectedOnlyWhileTheComboHasTheFocus) {
    // A second widget that can take the focus, so the combo can be without it while the window
    // stays open.
    auto* other = new QLineEdit(window.get());
    other->setGeometry(20, 50, 100, 24);
    window->show();
    other->setFocus();
    SetManager(wim, boss);
    Round();
    const auto painted = [&] {
        const QPalette colours = combo->palette();
        // A selection is visible when its highlight differs from the background; equal colours
        // hide it although the text remains selected.
        return colours.color(QPalette::Active, QPalette::Highlight) != colours.color(QPalette::Active, QPalette::Base);
    };
    // A selected text is not painted so in a combo without the focus.
    EXPECT_EQ(combo->text().toStdString(), "Chef");
    // Four characters select the whole of "Chef".
    combo->setSelection(0, 4);
    ASSERT_TRUE(combo->hasSelectedText());
    EXPECT_FALSE(painted());
    combo->setFocus();
    Round();
    EXPECT_TRUE(painted());
    other->setFocus();
    Round();
    EXPECT_FALSE(painted());
}

}  // namespace
}  // namespace kalmor::test
