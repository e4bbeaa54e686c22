// The lookup combo: its list opens under the combo (or above it near the
// bottom of the screen) as high as its rows, shows the edited person's
// manager as current, and a click in it writes the manager and closes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "gui/controls/KernLookupComboBox.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "ocl/KernOclStandardOperations.h"
#include "testing/binding/BindingSpace.h"

namespace kalmor::test {
namespace {

class QtLookupComboBox : public BindingSpace {
protected:
    void SetUp() override {
        SetOclExtensionHook(nullptr);
        BindingSpace::SetUp();
        NewPerson("Anna");
        bob = NewPerson("Bob");
        NewPerson("Carl");
        kind = NewPerson("Kind", bob);
        edited.SetRoot(kind);
        edited.SetExpression("self");
        bosses.SetRoot(System());
        bosses.SetExpression("Person.allInstances->select(name <> 'Kind')");
    }
    void Bind(TKernLookupComboBox& combo) {
        combo.KernEditProperties().SetExpression("manager.name");
        combo.KernRowProperties().SetExpression("name");
        combo.SetKernEditHandle(&edited);
        combo.SetKernEditExpression("manager");
        combo.SetKernListHandle(&bosses);
    }

    // A drop-down list of the bosses on a shown form, without an edited
    // value: the link may not write, so the combo only chooses.
    TKernLookupComboBox* SelectionOnly(QWidget& form) {
        form.resize(300, 200);
        auto* combo = new TKernLookupComboBox(&form);
        combo->setGeometry(10, 10, 180, 25);
        combo->KernRowProperties().SetExpression("name");
        combo->SetKernListHandle(&bosses);
        combo->Style = TKernLookupComboStyle::bcsDropDownList;
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        Pass();
        return combo;
    }

    TKernObject* bob = nullptr;
    TKernObject* kind = nullptr;
    TKernExpressionHandle edited;
    TKernListHandle bosses;
};

TEST_F(QtLookupComboBox, TheListOpensUnderTheComboAsHighAsItsItemsAndAClickWritesAndClosesIt) {
    QWidget form;
    form.resize(300, 200);
    form.move(40, 40);
    auto* combo = new TKernLookupComboBox(&form);
    combo->setGeometry(10, 10, 180, 25);
    Bind(*combo);
    int dropDowns = 0;
    combo->OnDropDown = [&] { ++dropDowns; };
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    combo->setFocus();
    Pass();
    EXPECT_EQ(combo->text(), QString("Bob"));
    EXPECT_EQ(combo->DropDownCount, 8);
    EXPECT_FALSE(combo->ListVisible());

    QTest::keyClick(combo, Qt::Key_Down);
    TKernPopupControl& list = combo->Popup();
    ASSERT_TRUE(combo->ListVisible());
    EXPECT_EQ(dropDowns, 1);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.height(), 3 * list.RowHeight(0) + 4);
    EXPECT_EQ(list.width(), combo->width() + 2);
    EXPECT_GE(list.geometry().top(), combo->mapToGlobal(QPoint(0, combo->height())).y() - 1) << "below the combo";
    EXPECT_TRUE(list.isWindow()) << "floats above the form";
    EXPECT_EQ(list.currentRow(), 1) << "Bob, the held manager";
    EXPECT_EQ(QApplication::focusWidget(), combo);

    // The drop-down button closes the open list and opens it again.
    combo->Button()->click();
    EXPECT_FALSE(combo->ListVisible());
    combo->Button()->click();
    ASSERT_TRUE(combo->ListVisible());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(list.item(2)).center());
    Pass();
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(Eval(kind, "manager.name"), "Carl");
    EXPECT_EQ(combo->text(), QString("Carl"));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(QtLookupComboBox, NearTheBottomOfTheScreenTheListOpensAboveAndANarrowComboOpensNone) {
    const int screenHeight = QApplication::primaryScreen()->geometry().height();
    QWidget form(nullptr, Qt::FramelessWindowHint);
    form.setGeometry(40, screenHeight - 60, 300, 60);
    auto* combo = new TKernLookupComboBox(&form);
    combo->setGeometry(10, 20, 180, 25);
    Bind(*combo);
    auto* narrow = new TKernLookupComboBox(&form);
    narrow->setGeometry(200, 20, 20, 25);
    Bind(*narrow);
    form.show();
    Pass();

    combo->DropDown();
    ASSERT_TRUE(combo->ListVisible());
    const QRect list = combo->Popup().geometry();
    EXPECT_LE(list.bottom(), combo->mapToGlobal(QPoint(0, 0)).y() + 1) << "above the combo";
    EXPECT_EQ(list.height(), 3 * combo->Popup().RowHeight(0) + 4);

    narrow->DropDown();
    EXPECT_FALSE(narrow->ListVisible());
}

TEST_F(QtLookupComboBox, ADropDownListOnAValueThatCannotBeSetOnlyChoosesByClicks) {
    // Without an edited value the link may not write, so typing does
    // nothing and a click on the combo opens the list.
    QWidget form;
    TKernLookupComboBox* combo = SelectionOnly(form);
    ASSERT_TRUE(combo->SelectionOnly());
    QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_TRUE(combo->ListVisible());
    QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_FALSE(combo->ListVisible());

    QTest::keyClicks(combo, "x");
    EXPECT_EQ(combo->text(), QString());

    Bind(*combo);
    Pass();
    EXPECT_FALSE(combo->SelectionOnly()) << "a reference that may be set";
}

// In selection-only mode the press on the combo holds the mouse: moved
// into the open list it presses the row there, and releasing it chooses
// that row and closes the list.
TEST_F(QtLookupComboBox, ASelectionOnlyPressMovedIntoTheListChoosesTheRowReleasedOn) {
    QWidget form;
    TKernLookupComboBox* combo = SelectionOnly(form);
    ASSERT_TRUE(combo->SelectionOnly());
    QTest::mousePress(combo, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    ASSERT_TRUE(combo->ListVisible());
    TKernPopupControl& list = combo->Popup();
    ASSERT_EQ(list.count(), 3);
    const QPoint row = combo->mapFromGlobal(list.viewport()->mapToGlobal(list.visualItemRect(list.item(2)).center()));
    QTest::mouseMove(combo, QPoint(25, 12));
    EXPECT_TRUE(combo->ListVisible()) << "moving within the combo";
    QTest::mouseMove(combo, row);
    EXPECT_EQ(QWidget::mouseGrabber(), list.viewport()) << "the list holds the mouse";
    // Qt hands the release to the widget that holds the mouse.
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.viewport()->mapFromGlobal(combo->mapToGlobal(row)));
    Pass();
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(bosses.GetCurrentIndex(), 2) << "the row released on";
}

// A press anywhere else in the program closes the open list; one in the
// list does not (its release does).
TEST_F(QtLookupComboBox, APressOnAnotherWidgetClosesTheList) {
    QWidget form;
    form.resize(300, 200);
    auto* combo = new TKernLookupComboBox(&form);
    combo->setGeometry(10, 10, 180, 25);
    Bind(*combo);
    auto* other = new QLabel("Andere", &form);
    other->setGeometry(10, 150, 100, 20);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    combo->setFocus();
    Pass();
    combo->DropDown();
    ASSERT_TRUE(combo->ListVisible());
    QTest::mousePress(combo->Popup().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(combo->ListVisible());
    QTest::mouseRelease(combo->Popup().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(combo->ListVisible());

    combo->DropDown();
    ASSERT_TRUE(combo->ListVisible());
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_TRUE(combo->hasFocus()) << "the label takes no focus: the press alone closed it";
}

// Cut and paste leave the combo's text alone; the combo never gets lower
// than its font needs.
// Entering by the keyboard or from code selects the whole text when
// AutoSelect is on; a mouse click, AutoSelect off or the selection-only mode
// leave it unselected.
TEST_F(QtLookupComboBox, EnteringSelectsTheWholeTextOnlyWithAutoSelectAndNotByAClick) {
    struct Case {
        bool autoSelect;
        bool selectionOnly;
        Qt::FocusReason reason;
        bool selected;
    };
    const Case cases[] = {
        {true, false, Qt::TabFocusReason, true},        {true, false, Qt::OtherFocusReason, true},
        {true, false, Qt::MouseFocusReason, false},     {false, false, Qt::TabFocusReason, false},
        {false, false, Qt::OtherFocusReason, false},    {true, true, Qt::TabFocusReason, false},
        {true, true, Qt::OtherFocusReason, false},
    };
    for (const Case& c : cases) {
        QWidget form;
        form.resize(300, 200);
        auto* before = new QLineEdit(&form);
        before->setGeometry(10, 50, 100, 25);
        auto* combo = new TKernLookupComboBox(&form);
        combo->setGeometry(10, 10, 180, 25);
        combo->KernRowProperties().SetExpression("name");
        combo->SetKernListHandle(&bosses);
        if (c.selectionOnly)
            combo->Style = TKernLookupComboStyle::bcsDropDownList;
        else
            Bind(*combo);
        combo->AutoSelect = c.autoSelect;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        Pass();
        ASSERT_EQ(combo->SelectionOnly(), c.selectionOnly);
        combo->setText("Bob");
        combo->deselect();
        before->setFocus();
        Pass();
        combo->setFocus(c.reason);
        Pass();
        EXPECT_EQ(combo->hasSelectedText(), c.selected)
            << "AutoSelect " << c.autoSelect << ", selection-only " << c.selectionOnly << ", reason " << c.reason;
    }
}

TEST_F(QtLookupComboBox, CutAndPasteChangeNothingAndTheHeightFollowsTheFont) {
    QWidget form;
    auto* combo = new TKernLookupComboBox(&form);
    combo->setGeometry(10, 10, 180, 25);
    Bind(*combo);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    combo->setFocus();
    Pass();
    ASSERT_EQ(combo->text().toStdString(), "Bob");
    ASSERT_FALSE(combo->isReadOnly());
    QApplication::clipboard()->setText("Zed");
    combo->selectAll();
    QTest::keyClick(combo, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(combo, Qt::Key_V, Qt::ControlModifier);
    Pass();
    EXPECT_EQ(combo->text().toStdString(), "Bob");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Zed");

    const auto minimum = [](const QFont& own) {
        const int system = QFontMetrics(QApplication::font()).height(), height = QFontMetrics(own).height();
        return 4 + std::min(system, height) / 4 + height + 1;
    };
    combo->resize(180, 5);
    EXPECT_EQ(combo->height(), minimum(combo->font()));
    TFontSpec large = combo->GetBaseFont();
    large.Size = 28;
    combo->SetBaseFont(large);
    Pass();
    EXPECT_EQ(combo->font().pointSize(), 28);
    EXPECT_EQ(combo->height(), minimum(combo->font()));
    EXPECT_GT(combo->height(), 25);
}

}  // namespace
}  // namespace kalmor::test
