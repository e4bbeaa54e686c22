// The navigator on Qt: its buttons follow the handle's cursor, the width is
// shared among the buttons, delete asks first, the keys move the focus and
// Prior and Next repeat on the timers of the stepped event loop.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernNavigator.h"
#include "kern/KernObject.h"
#include "ocl/KernOclStandardOperations.h"
#include "testing/binding/BindingSpace.h"

namespace kalmor::test {
namespace {

using Btn = TKernNavigateBtn;

// Fixture with a navigator over the children of one person. Names become children of anna, a
// Pass() lets the display catch up, and the tests read the result as a string of button letters
// and the name at the cursor.
class QtNavigator : public BindingSpace {
protected:
    void SetUp() override {
        // Not the business model: without the program's own operations.
        SetOclExtensionHook(nullptr);
        BindingSpace::SetUp();
        anna = NewPerson("Anna");
        children.SetRoot(anna);
        children.SetExpression("children");
        // The navigator gets the stepped loop, so its repeat timers move only when a test advances
        // the time.
        nav = std::make_unique<TKernNavigator>(loop);
        nav->SetKernHandle(&children);
        nav->show();
        Pass();
    }
    void TearDown() override {
        // The navigator goes before the base is torn down, because it was built on the loop and
        // points at the children handle.
        nav.reset();
        BindingSpace::TearDown();
    }
    // One Pass() follows the whole batch, so callers see the buttons as they are for the full
    // list.
    void AddChildren(std::initializer_list<const char*> names) {
        for (const char* name : names) NewPerson(name, anna);
        Pass();
    }
    // The enabled buttons as letters in button order, "-" for a disabled one.
    std::string Enabled() const {
        // The letter at index i belongs to the button with the value i, so text and enum must keep
        // the same order and length. A seventh button would put the string's terminating zero into
        // the result.
        static const char letters[] = "FPNLID";
        std::string text;
        for (int i = 0; i < KernNavigatorButtonCount; ++i)
            text += nav->Button(static_cast<Btn>(i))->isEnabled() ? letters[i] : '-';
        return text;
    }
    std::string Current() { return Names(children.GetCurrentElement()); }

    TKernObject* anna = nullptr;
    TKernListHandle children;
    std::unique_ptr<TKernNavigator> nav;
};

TEST_F(QtNavigator, TheButtonsFollowTheCursorAndTheHandle) {
    EXPECT_EQ(Enabled(), "----I-") << "an empty list only grows";
    AddChildren({"A", "B", "C"});
    // On the first of three there is nothing before the cursor, so F and P are off: "--NLID". On
    // the last one N and L are off instead.
    children.First();
    Pass();
    EXPECT_EQ(Enabled(), "--NLID");
    QTest::mouseClick(nav->Button(Btn::nbLast), Qt::LeftButton);
    Pass();
    EXPECT_EQ(Current(), "C");
    EXPECT_EQ(Enabled(), "FP--ID");

    // A child widget of a disabled parent reports itself disabled, so all six letters vanish at
    // once. The cursor has not moved, hence the same "FP--ID" comes back without a Pass().
    nav->setEnabled(false);
    EXPECT_EQ(Enabled(), "------");
    nav->setEnabled(true);
    EXPECT_EQ(Enabled(), "FP--ID");

    EXPECT_EQ(nav->Button(Btn::nbInsert)->toolTip(), QString::fromStdString(Translate("New")));
    // Hints go by button order: the fifth entry is Insert's. An empty entry leaves the translated
    // default, as First shows, and the list may be shorter than the buttons.
    nav->SetHints({"", "", "", "", "Neuer Eintrag"});
    EXPECT_EQ(nav->Button(Btn::nbInsert)->toolTip(), QString("Neuer Eintrag"));
    EXPECT_EQ(nav->Button(Btn::nbFirst)->toolTip(), QString::fromStdString(Translate("First")));

    {
        // The handle dies at the end of this block while the navigator still points at it. The
        // navigator has to drop the pointer by itself, and without a handle even Insert is off.
        auto gone = std::make_unique<TKernListHandle>();
        nav->SetKernHandle(gone.get());
    }
    EXPECT_EQ(nav->GetKernHandle(), nullptr) << "a freed handle is forgotten";
    EXPECT_EQ(Enabled(), "------");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(QtNavigator, TheWidthIsSharedAmongTheButtons) {
    // 145 / 6 is 24 with a rest of 1, so the width falls back to 6 * 24 = 144.
    EXPECT_EQ(nav->size(), QSize(144, 25)) << "145 is no multiple of six buttons";
    nav->SetAligned(true);
    nav->resize(200, 25);
    std::vector<int> widths, lefts;
    for (int i = 0; i < KernNavigatorButtonCount; ++i) {
        widths.push_back(nav->Button(static_cast<Btn>(i))->width());
        lefts.push_back(nav->Button(static_cast<Btn>(i))->x());
    }
    // An aligned navigator keeps the 200 pixels and spreads the rest. The edges are the rounded
    // multiples of 200 / 6: 33.3 gives 33, 66.7 gives 67, then 100, 133 and 167, so two buttons
    // are 34 wide and no gap is left.
    EXPECT_EQ(widths, (std::vector<int>{33, 34, 33, 33, 34, 33}));
    EXPECT_EQ(lefts, (std::vector<int>{0, 33, 67, 100, 133, 167}));
    EXPECT_EQ(nav->Button(Btn::nbNext)->height(), 25);

    nav->SetAligned(false);
    // Four buttons remain and 200 / 4 is exactly 50, so nothing is cut off even unaligned, and
    // Last as the fourth starts at 150.
    nav->SetVisibleButtons(TKernButtonSet::All().Without(Btn::nbInsert).Without(Btn::nbDelete));
    nav->resize(200, 25);
    EXPECT_EQ(nav->width(), 200);
    EXPECT_EQ(nav->Button(Btn::nbLast)->geometry(), QRect(150, 0, 50, 25));
    EXPECT_FALSE(nav->Button(Btn::nbDelete)->isVisibleTo(nav.get()));
}

TEST_F(QtNavigator, DeleteAsksFirstAndClickFollowsEveryAction) {
    AddChildren({"A", "B"});
    std::vector<std::string> asked;
    bool ok = false;
    // The answer is read through the reference at each question, so setting ok later turns the
    // same callback from cancel to agree.
    nav->Confirm = [&](const std::string& message) {
        asked.push_back(message);
        return ok;
    };
    std::vector<Btn> clicked;
    nav->OnClick = [&](TKernNavigator*, Btn button) { clicked.push_back(button); };
    QTest::mouseClick(nav->Button(Btn::nbDelete), Qt::LeftButton);
    EXPECT_EQ(children.GetCount(), 2) << "cancelled";
    ok = true;
    QTest::mouseClick(nav->Button(Btn::nbDelete), Qt::LeftButton);
    EXPECT_EQ(Names(children.GetList()), "B");
    // The third delete no longer asks: two questions stand against three clicks. The cancelled
    // delete is among the clicks too, so OnClick tells of the button, not of a deletion.
    nav->ConfirmDelete = false;
    QTest::mouseClick(nav->Button(Btn::nbDelete), Qt::LeftButton);
    EXPECT_EQ(children.GetCount(), 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"Delete object?", "Delete object?"}));
    EXPECT_EQ(clicked, (std::vector<Btn>{Btn::nbDelete, Btn::nbDelete, Btn::nbDelete}));
    Pass();
    EXPECT_EQ(Enabled(), "----I-");
}

TEST_F(QtNavigator, TheKeysMoveTheFocusAndSpaceClicks) {
    AddChildren({"A", "B", "C"});
    nav->SetVisibleButtons(TKernButtonSet::All().Without(Btn::nbPrior));
    QTest::keyClick(nav.get(), Qt::Key_Left);
    EXPECT_EQ(nav->FocusedButton(), Btn::nbFirst) << "not past the first";
    QTest::keyClick(nav.get(), Qt::Key_Right);
    EXPECT_EQ(nav->FocusedButton(), Btn::nbNext) << "over the invisible Prior";
    QTest::keyClick(nav.get(), Qt::Key_Space);
    EXPECT_EQ(Current(), "B");
    // From Next only Last, Insert and Delete follow, so the fourth and fifth key have nowhere to
    // go.
    for (int i = 0; i < 5; ++i) QTest::keyClick(nav.get(), Qt::Key_Right);
    EXPECT_EQ(nav->FocusedButton(), Btn::nbDelete) << "not past the last";
}

// Counted from the press, the moves come at 400 ms (B), 500 ms (C) and 600 ms (D), and the release
// adds E.
TEST_F(QtNavigator, HoldingNextMovesAfter400MsThenEvery100Ms) {
    AddChildren({"A", "B", "C", "D", "E", "F"});
    children.First();
    Pass();
    TKernNavButton* next = nav->Button(Btn::nbNext);
    EXPECT_TRUE(next->Repeating());
    EXPECT_FALSE(nav->Button(Btn::nbLast)->Repeating());
    QTest::mousePress(next, Qt::LeftButton);
    // Stopping one millisecond short pins the delay from both sides: a shorter one would already
    // show B here, a longer one would still show A after the next step.
    loop.Advance(std::chrono::milliseconds(399));
    EXPECT_EQ(Current(), "A");
    loop.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(Current(), "B");
    loop.Advance(std::chrono::milliseconds(99));
    EXPECT_EQ(Current(), "B");
    loop.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(Current(), "C");
    loop.Advance(std::chrono::milliseconds(100));
    EXPECT_EQ(Current(), "D");
    QTest::mouseRelease(next, Qt::LeftButton);
    // F is still ahead, so staying on E for another second shows that the timer has stopped and
    // not that the list has ended.
    EXPECT_EQ(Current(), "E") << "the release clicks once more";
    loop.Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(Current(), "E") << "released: no more repeats";
    EXPECT_EQ(loop.TimerCount(), 0);

    if (const char* folder = std::getenv("KALMOR_SCREENSHOT_FOLDER")) {
        Pass();
        nav->resize(200, 25);
        nav->repaint();
        EXPECT_TRUE(nav->grab().toImage().save(QString::fromUtf8(folder) + "/navigator.png"));
    }
}

}  // namespace
}  // namespace kalmor::test
