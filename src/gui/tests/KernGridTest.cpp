// The framework grid on Qt: automatic columns from the list's element
// class, the empty last row and the new element there, the indicator's
// title selecting all rows, the width fitting and its title menu, editing,
// and a moved column keeping its own cells.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "gui/controls/KernGrid.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "ocl/KernOclStandardOperations.h"
#include "testing/binding/BindingSpace.h"

namespace kalmor::test {
namespace {

class QtKernGrid : public BindingSpace {
protected:
    void SetUp() override {
        SetOclExtensionHook(nullptr);
        BindingSpace::SetUp();
        anna = NewPerson("Anna");
        Set(anna, "alter", Variant(41));
        persons.SetRoot(System());
        persons.SetExpression("Person.allInstances");
        grid.resize(400, 200);
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (int i = 1; i < grid.columnCount(); ++i) titles.push_back(grid.horizontalHeaderItem(i)->text().toStdString());
        return titles;
    }
    std::string Cell(int row, int column) {
        QTableWidgetItem* cell = grid.item(row, column);
        return cell ? cell->text().toStdString() : "";
    }
    void ClickTitle(int column) {
        QHeaderView* header = grid.horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    TKernObject* anna = nullptr;
    TKernListHandle persons;
    TKernGrid grid;
};

TEST_F(QtKernGrid, AnUndesignedGridShowsOneColumnPerAttributeAndSingleRoleAndRebuildsForAnotherClass) {
    grid.SetKernHandle(&persons);
    grid.show();
    Pass();
    const std::vector<std::string> personColumns{"name", "alter", "aktiv", "lohn", "tiefe", "manager"};
    EXPECT_EQ(Titles(), personColumns) << "no column for the lists children and projekte";
    EXPECT_EQ(grid.columnWidth(0), 17) << "the indicator column";
    EXPECT_EQ(Cell(0, 1), "Anna");
    EXPECT_EQ(Cell(0, 2), "41");
    EXPECT_EQ(grid.rowCount(), 2) << "one element and the empty last row";

    // A list of the same class keeps the columns.
    TKernGridColumn* kept = &grid.Column(1);
    persons.SetExpression("Person.allInstances->select(alter > 40)");
    Pass();
    EXPECT_EQ(&grid.Column(1), kept);

    NewProjekt("Umbau");
    persons.SetExpression("Projekt.allInstances");
    Pass();
    EXPECT_EQ(Titles(), std::vector<std::string>{"titel"});
    EXPECT_EQ(Cell(0, 1), "Umbau");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(QtKernGrid, DownOnTheEmptyLastRowAddsAnElementOnlyWithAddNewAtEnd) {
    TKernListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    grid.AddColumn("name");
    grid.SetKernHandle(&children);
    grid.show();
    grid.setFocus();
    Pass();
    ASSERT_EQ(grid.rowCount(), 1) << "an empty list: the titles and one empty row";
    grid.setCurrentCell(0, 1);

    QTest::keyClick(&grid, Qt::Key_Down);
    Pass();
    EXPECT_EQ(Eval(anna, "children->size"), "0");

    grid.AddNewAtEnd = true;
    QTest::keyClick(&grid, Qt::Key_Down);
    Pass();
    EXPECT_EQ(Eval(anna, "children->size"), "1");
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(QtKernGrid, TheIndicatorTitleSelectsAllRowsAndClicksSelectByTheRangeSwitch) {
    NewPerson("Bob");
    NewPerson("Carl");
    grid.AddColumn("name");
    grid.SetKernHandle(&persons);
    grid.show();
    Pass();
    auto selected = [&] {
        std::string rows;
        for (int i = 0; i < 3; ++i) rows += grid.RowFollower(i)->Selected ? 'x' : '-';
        return rows;
    };
    ClickTitle(0);
    EXPECT_EQ(selected(), "xxx");

    struct Case {
        bool rangeSelect;
        Qt::KeyboardModifiers modifiers;
        const char* want;
    } cases[] = {
        {true, Qt::ShiftModifier, "xxx"},
        {true, Qt::ControlModifier, "x-x"},
        {false, Qt::ShiftModifier, "--x"},
        {false, Qt::ControlModifier, "--x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        grid.RangeSelect = c.rangeSelect;
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualItemRect(grid.item(0, 1)).center());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, c.modifiers, grid.visualItemRect(grid.item(2, 1)).center());
        Pass();
        EXPECT_EQ(selected(), c.want);
    }
    EXPECT_EQ(persons.GetCurrentIndex(), 2) << "a click moves the handle";
}

TEST_F(QtKernGrid, AColumnThatMayOnlyGrowWidensWhileScrollingAndNeverNarrows) {
    for (int i = 0; i < 30; ++i) NewPerson("P" + std::to_string(i));
    NewPerson("Maximiliane von Sonnenberg-Hohenlohe");
    grid.AddColumn("name");
    grid.SetKernHandle(&persons);
    grid.resize(300, 120);
    grid.show();
    Pass();
    TKernGridColumn& name = grid.Column(1);
    name.SetWidth(20);
    name.SetCWAdjust({TKernCWAdjust::caAllowGrow});
    const int shortWidth = name.GetWidth();
    EXPECT_GT(shortWidth, 20) << "fits the short names at the top";

    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    Pass();
    const int longWidth = name.GetWidth();
    EXPECT_GT(longWidth, shortWidth) << "widens for the long name";

    grid.verticalScrollBar()->setValue(0);
    Pass();
    EXPECT_EQ(name.GetWidth(), longWidth) << "never narrows";

    name.SetCWAdjust({TKernCWAdjust::caAllowShrink});
    EXPECT_LT(name.GetWidth(), longWidth);
}

TEST_F(QtKernGrid, TheTitleMenuChoosesTheAutomaticWidthOfItsColumn) {
    grid.AddColumn("name", "Name");
    grid.AddColumn("alter", "Alter");
    grid.SetKernHandle(&persons);
    Pass();
    QMenu* menu = grid.TitleMenu(2);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (QAction* action : menu->actions())
        items.push_back(action->objectName().toStdString() + "=" + action->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"__mnuKernGridCWAcaAllowGrow=caAllowGrow",
                                               "__mnuKernGridCWAcaAllowShrink=caAllowShrink",
                                               "__mnuKernGridCWAcaIncludeTitle=caIncludeTitle",
                                               "__mnuKernGridSeparator=", "__mnuKernGridCancel=&Close Popup"}));
    menu->actions()[2]->trigger();
    EXPECT_EQ(grid.Column(2).GetCWAdjust(), TKernCWAdjustSet{TKernCWAdjust::caIncludeTitle});
    EXPECT_TRUE(grid.Column(1).GetCWAdjust().empty());
    EXPECT_TRUE(grid.TitleMenu(2)->actions()[2]->isChecked());
    EXPECT_FALSE(grid.TitleMenu(1)->actions()[2]->isChecked()) << "checked by the column shown";

    QMenu own;
    grid.Column(1).TitlePopupMenu = &own;
    EXPECT_EQ(grid.TitleMenu(1), &own);
    grid.Column(2).DefaultTitlePopupMenu = false;
    EXPECT_EQ(grid.TitleMenu(2), nullptr);
}

TEST_F(QtKernGrid, ACellWritesItsEditAndAReadOnlyColumnRefusesTheEditor) {
    grid.AddColumn("name");
    grid.AddColumn("alter").ColReadOnly = true;
    grid.SetKernHandle(&persons);
    grid.show();
    Pass();
    grid.setCurrentCell(0, 2);
    grid.editItem(grid.item(0, 2));
    EXPECT_EQ(grid.findChild<QLineEdit*>(), nullptr) << "no editor in a read-only column";

    grid.setCurrentCell(0, 1);
    grid.editItem(grid.item(0, 1));
    QLineEdit* editor = grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClicks(editor, "Annette");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor commits from the event loop
    Pass();
    EXPECT_EQ(Eval(anna, "name"), "Annette");
    EXPECT_EQ(Cell(0, 1), "Annette");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(QtKernGrid, AMovedColumnKeepsItsOwnCells) {
    grid.AddColumn("name", "Name");
    grid.AddColumn("alter", "Alter");
    grid.AddColumn("manager.name", "Chef");
    grid.SetKernHandle(&persons);
    grid.show();
    Pass();
    ASSERT_EQ(Cell(0, 2), "41");

    // By the title, as the user drags it: Alter goes to the end.
    grid.horizontalHeader()->moveSection(2, 3);
    Pass();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Name", "Chef", "Alter"}));
    EXPECT_EQ(Cell(0, 3), "41");
    EXPECT_EQ(Cell(0, 2), "");
    EXPECT_EQ(grid.horizontalHeader()->logicalIndex(3), 3) << "the header keeps no order of its own";

    grid.MoveColumn(3, 1);
    Pass();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Alter", "Name", "Chef"}));
    EXPECT_EQ(Cell(0, 1), "41");
    EXPECT_EQ(Cell(0, 2), "Anna");
    Set(anna, "alter", Variant(42));
    Pass();
    EXPECT_EQ(Cell(0, 1), "42");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace kalmor::test
