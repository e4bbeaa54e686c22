// The framework grid on Qt: automatic columns from the list's element
// class, the empty last row and the new element there, the indicator's
// title selecting all rows, the width fitting and its title menu, editing,
// and a moved column keeping its own cells.
#include <gtest/gtest.h>

#include <QAction>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QPainter>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernGUIHandler.h"
#include "binding/KernListHandles.h"
#include "gui/controls/KernControlDrag.h"
#include "gui/controls/KernGrid.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "ocl/KernOclStandardOperations.h"
#include "testing/binding/BindingSpace.h"

namespace kalmor::test {
namespace {

// Gives the tests one person, a list handle over all persons and a grid that is not yet bound to
// it. A test designs columns or leaves them to the grid, sets the handle, shows the grid and calls
// Pass(), then compares cells, titles and widths. A later change to the list, its objects or the
// order of the columns is followed by Pass() before cells are read again. What goes wrong
// meanwhile is gathered in errors.
class QtKernGrid : public BindingSpace {
protected:
    void SetUp() override {
        // The hook lies outside the fixture, so it is cleared before the base class builds its
        // space; the tests then run without additional OCL operations, whatever was hooked in
        // before.
        SetOclExtensionHook(nullptr);
        BindingSpace::SetUp();
        // Later checks rely on Anna being 41 and having no manager: the filter alter > 40 keeps
        // her row, and her Chef cell is empty.
        anna = NewPerson("Anna");
        Set(anna, "alter", Variant(41));
        persons.SetRoot(System());
        persons.SetExpression("Person.allInstances");
        grid.resize(400, 200);
    }
    // Reads the titles by logical index from 1 on, so the indicator column 0 is left out. A move
    // made in the header alone would not show here; a changed order in the result means that the
    // columns themselves moved. Each data column must have its header item, as the pointer is used
    // unchecked.
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (int i = 1; i < grid.columnCount(); ++i) titles.push_back(grid.horizontalHeaderItem(i)->text().toStdString());
        return titles;
    }
    // Rows count from 0 without the title row, columns from 0 with the indicator. A missing item
    // gives the same result as an item without text, so a comparison with "" does not tell the two
    // apart.
    std::string Cell(int row, int column) {
        QTableWidgetItem* cell = grid.item(row, column);
        return cell ? cell->text().toStdString() : "";
    }
    void ClickTitle(int column) {
        QHeaderView* header = grid.horizontalHeader();
        // The middle of the section keeps the click clear of the borders, where a header starts
        // resizing instead. The point is in the coordinates of the header's viewport: the
        // indicator, 17 wide at position 0, is clicked at x = 8.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    TKernObject* anna = nullptr;
    // Declared before the grid and therefore destroyed after it, so the handle is still there
    // while the grid goes.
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
    // Anna's 41 passes the filter, so the row stays and the element class is still Person.
    // Comparing addresses shows that the column object itself was kept, not replaced by an equal
    // one.
    persons.SetExpression("Person.allInstances->select(alter > 40)");
    Pass();
    EXPECT_EQ(&grid.Column(1), kept);

    // A list of another class brings other columns, so the reference taken above is not used from
    // here on.
    NewProjekt("Umbau");
    persons.SetExpression("Projekt.allInstances");
    Pass();
    EXPECT_EQ(Titles(), std::vector<std::string>{"titel"});
    EXPECT_EQ(Cell(0, 1), "Umbau");
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(QtKernGrid, DownOnTheEmptyLastRowAddsAnElementOnlyWithAddNewAtEnd) {
    TKernListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    // A column added by hand takes the place of the automatic ones, so the grid shows this one
    // beside the indicator.
    grid.AddColumn("name");
    grid.SetKernHandle(&children);
    grid.show();
    grid.setFocus();
    Pass();
    ASSERT_EQ(grid.rowCount(), 1) << "an empty list: the titles and one empty row";
    // The key acts from the current cell. Row 0 is the empty last row here, and column 1 the first
    // one beside the indicator.
    grid.setCurrentCell(0, 1);

    QTest::keyClick(&grid, Qt::Key_Down);
    Pass();
    EXPECT_EQ(Eval(anna, "children->size"), "0");

    // The same key is pressed on the same cell twice and only this switch differs: children stays
    // at 0 the first time and becomes 1 the second. The count is asked of the model, not of the
    // grid; the grid then has the new element's row and again an empty one, 2 in all.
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
    // Writes the selection as one letter a row, so "x-x" stands for Anna and Carl selected and Bob
    // not. The loop ends at the third person because RowFollower's result is used unchecked, and
    // the empty row after them has no element.
    auto selected = [&] {
        std::string rows;
        for (int i = 0; i < 3; ++i) rows += grid.RowFollower(i)->Selected ? 'x' : '-';
        return rows;
    };
    ClickTitle(0);
    EXPECT_EQ(selected(), "xxx");

    // Each case starts from row 0 alone and then clicks row 2 with a modifier. With RangeSelect,
    // Shift takes the rows between as well and Ctrl adds just the one clicked; without it both
    // modifiers count for nothing and row 2 alone remains.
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
        // The plain click puts the selection back to row 0, so no case depends on the one before:
        // the second case expects "x-x" right after "xxx". It also sets the row from which a Shift
        // click reaches.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualItemRect(grid.item(0, 1)).center());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, c.modifiers, grid.visualItemRect(grid.item(2, 1)).center());
        Pass();
        EXPECT_EQ(selected(), c.want);
    }
    EXPECT_EQ(persons.GetCurrentIndex(), 2) << "a click moves the handle";
}

TEST_F(QtKernGrid, AColumnThatMayOnlyGrowWidensWhileScrollingAndNeverNarrows) {
    // With Anna there are 32 persons, far more than fit into a grid 120 high. The long name is
    // added last and so lies out of sight until the grid is scrolled to its end.
    for (int i = 0; i < 30; ++i) NewPerson("P" + std::to_string(i));
    NewPerson("Maximiliane von Sonnenberg-Hohenlohe");
    grid.AddColumn("name");
    grid.SetKernHandle(&persons);
    grid.resize(300, 120);
    grid.show();
    Pass();
    TKernGridColumn& name = grid.Column(1);
    // Starts narrower than the short names need, since a column that may only grow would show
    // nothing if it began wide. Setting the adjustment fits the column at once; no Pass() stands
    // between it and the width read.
    name.SetWidth(20);
    name.SetCWAdjust({TKernCWAdjust::caAllowGrow});
    const int shortWidth = name.GetWidth();
    EXPECT_GT(shortWidth, 20) << "fits the short names at the top";

    // The width follows the rows in sight, so the long name counts from the moment it is scrolled
    // to.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    Pass();
    const int longWidth = name.GetWidth();
    EXPECT_GT(longWidth, shortWidth) << "widens for the long name";

    grid.verticalScrollBar()->setValue(0);
    Pass();
    EXPECT_EQ(name.GetWidth(), longWidth) << "never narrows";

    // Replaces the set, so the column may now shrink but no longer grow. Back at the top the short
    // names are in sight, which is why the width falls below that of the long name.
    name.SetCWAdjust({TKernCWAdjust::caAllowShrink});
    EXPECT_LT(name.GetWidth(), longWidth);
}

TEST_F(QtKernGrid, TheAutomaticWidthMeasuresWithTheColumnsOwnFont) {
    NewPerson("Maximiliane von Sonnenberg");
    grid.AddColumn("name");
    grid.SetKernHandle(&persons);
    grid.resize(600, 120);
    grid.show();
    Pass();
    TKernGridColumn& name = grid.Column(1);
    // Begins wider than the text, as shrinking is the only change allowed; the ASSERT below makes
    // sure that the column really was fitted and did not just keep its 500.
    name.SetWidth(500);
    name.SetCWAdjust({TKernCWAdjust::caAllowShrink});
    const int inGridFont = name.GetWidth();
    ASSERT_LT(inGridFont, 500);

    TFontSpec large = name.GetFont();
    large.Size *= 3;
    name.SetFont(large);
    // Widened again before the second measurement, or the column would still have the width of the
    // small font and could not grow. As 500 is the most it can reach now, the check for more than
    // twice the width holds only while the first width is below 250. For example, 160 before asks
    // for more than 320 here.
    name.SetWidth(500);
    name.SetCWAdjust({TKernCWAdjust::caAllowShrink});
    EXPECT_GT(name.GetWidth(), inGridFont * 2) << "the text in three times the size needs about three times the width";
}

TEST_F(QtKernGrid, TheTitleMenuChoosesTheAutomaticWidthOfItsColumn) {
    grid.AddColumn("name", "Name");
    grid.AddColumn("alter", "Alter");
    grid.SetKernHandle(&persons);
    Pass();
    // Asking for a column's menu also ties the menu to that column: the action triggered below
    // changes column 2 because the menu was last fetched for it. Fetch it again before using it
    // for another column.
    QMenu* menu = grid.TitleMenu(2);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (QAction* action : menu->actions())
        items.push_back(action->objectName().toStdString() + "=" + action->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"__mnuKernGridCWAcaAllowGrow=caAllowGrow",
                                               "__mnuKernGridCWAcaAllowShrink=caAllowShrink",
                                               "__mnuKernGridCWAcaIncludeTitle=caIncludeTitle",
                                               "__mnuKernGridSeparator=", "__mnuKernGridCancel=&Close Popup"}));
    // Index 2 is the third entry of the list compared above, caIncludeTitle; a change to the order
    // of the menu must be followed here.
    menu->actions()[2]->trigger();
    EXPECT_EQ(grid.Column(2).GetCWAdjust(), TKernCWAdjustSet{TKernCWAdjust::caIncludeTitle});
    EXPECT_TRUE(grid.Column(1).GetCWAdjust().empty());
    // The check marks are set when the menu is fetched, so each line has to ask for the menu anew
    // and read the mark directly.
    EXPECT_TRUE(grid.TitleMenu(2)->actions()[2]->isChecked());
    EXPECT_FALSE(grid.TitleMenu(1)->actions()[2]->isChecked()) << "checked by the column shown";

    // A menu of the column's own comes before the width menu. It is destroyed at the end of the
    // test, earlier than the fixture's grid, which is allowed because a title forgets a destroyed
    // menu (see ADestroyedTitleMenuIsForgotten).
    QMenu own;
    grid.Column(1).Title().SetPopupMenu(&own);
    EXPECT_EQ(grid.TitleMenu(1), &own);
    // Column 2 has no menu of its own, so without the default one nothing is left to show.
    grid.Column(2).DefaultTitlePopupMenu = false;
    EXPECT_EQ(grid.TitleMenu(2), nullptr);
}

TEST_F(QtKernGrid, ACellWritesItsEditAndAReadOnlyColumnRefusesTheEditor) {
    grid.AddColumn("name");
    grid.AddColumn("alter").ColReadOnly = true;
    grid.SetKernHandle(&persons);
    grid.show();
    Pass();
    // The read-only column comes first: findChild searches the whole grid, and an editor opened
    // earlier for the name would be found here too.
    grid.setCurrentCell(0, 2);
    grid.editItem(grid.item(0, 2));
    EXPECT_EQ(grid.findChild<QLineEdit*>(), nullptr) << "no editor in a read-only column";

    grid.setCurrentCell(0, 1);
    grid.editItem(grid.item(0, 1));
    QLineEdit* editor = grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The editor opens with the cell's text, so it is emptied before typing; otherwise "Annette"
    // could be added to "Anna".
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
    // Moving the section at 2 to 3 lets Chef slip from 3 to 2. Titles and cells are both read by
    // logical index, so they prove that the grid reordered its columns and did not leave the move
    // to the header.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Name", "Chef", "Alter"}));
    EXPECT_EQ(Cell(0, 3), "41");
    EXPECT_EQ(Cell(0, 2), "");
    EXPECT_EQ(grid.horizontalHeader()->logicalIndex(3), 3) << "the header keeps no order of its own";

    // The same by code and in the other direction: Alter goes from the end to the front, and Name
    // and Chef each move one place to the right.
    grid.MoveColumn(3, 1);
    Pass();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Alter", "Name", "Chef"}));
    EXPECT_EQ(Cell(0, 1), "41");
    EXPECT_EQ(Cell(0, 2), "Anna");
    // A change of the object after two moves must arrive in the column's new place, 1, and not
    // where the column stood when it was bound.
    Set(anna, "alter", Variant(42));
    Pass();
    EXPECT_EQ(Cell(0, 1), "42");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A column's font and colour follow the grid until set, a title's font the
// grid's TitleFont; only the values set are stored and copied by Assign,
// and restoring a title's defaults forgets them.
TEST_F(QtKernGrid, ColumnsAndTitlesFollowTheGridUntilTheirOwnValuesAreSet) {
    grid.AddColumn("name", "Name");
    grid.AddColumn("alter");
    TKernGridColumn& name = grid.Column(1);
    TKernGridColumn& alter = grid.Column(2);
    // Three sizes keep the sources apart: 12 is the grid's font, 14 the font set on alter, 11 the
    // grid's title font. A check that finds the wrong number thus tells where the value came from.
    QFont font = grid.font();
    font.setPointSize(12);
    grid.setFont(font);
    TFontSpec own = name.GetFont();
    own.Size = 14;
    alter.SetFont(own);
    TFontSpec titles = grid.GetTitleFont();
    titles.Size = 11;
    grid.SetTitleFont(titles);
    TFontSpec bold = titles;
    bold.Styles.Bold = true;
    alter.Title().SetFont(bold);
    alter.SetColor(TColor{0xC0FFC0});
    name.SetColor(clWhite);
    alter.Title().SetColor(TColor{0x80FFFF});

    EXPECT_EQ(name.GetFont().Size, 12) << "the grid's font";
    EXPECT_EQ(alter.GetFont().Size, 14);
    EXPECT_EQ(name.Title().GetFont().Size, 11) << "the grid's title font";
    EXPECT_EQ(grid.horizontalHeaderItem(1)->font().pointSize(), 11);
    EXPECT_TRUE(grid.horizontalHeaderItem(2)->font().bold());
    EXPECT_EQ(grid.Column(0).GetColor(), clBtnFace) << "the indicator column";
    EXPECT_EQ(alter.GetColor(), TColor{0xC0FFC0});
    EXPECT_EQ(alter.Title().GetColor(), TColor{0x80FFFF});
    EXPECT_EQ(name.Title().GetColor(), clBtnFace);
    struct Case {
        const char* what;
        bool stored, want;
    };
    // Set and stored are not the same: name's white was set, but it equals the default and so is
    // not stored, while Assign further down still copies it. Likewise alter shows a caption, but
    // as that is only its expression, it is not stored.
    for (const Case& c : {Case{"name's colour, set to its default", name.IsStored(TKernColumnValue::Color), false},
                          Case{"name's font, never set", name.IsStored(TKernColumnValue::Font), false},
                          Case{"alter's colour", alter.IsStored(TKernColumnValue::Color), true},
                          Case{"alter's font", alter.IsStored(TKernColumnValue::Font), true},
                          Case{"name's caption", name.Title().IsStored(TKernColumnValue::Caption), true},
                          Case{"alter's caption, its expression", alter.Title().IsStored(TKernColumnValue::Caption),
                               false},
                          Case{"alter's title font", alter.Title().IsStored(TKernColumnValue::Font), true}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.stored, c.want);
    }

    // Assign copies what is set and leaves the target's own values alone.
    TKernGridColumn& copy = grid.AddColumn("manager.name");
    // The colour is given so that the first Assign has something to replace. name and alter are
    // still used after this column was added, so adding a column must not move the existing ones
    // in memory.
    copy.SetColor(TColor{0xFFC0C0});
    copy.Assign(name);
    EXPECT_EQ(copy.KernProperties().GetExpression(), "name");
    EXPECT_EQ(copy.GetTitleCaption(), "Name");
    EXPECT_EQ(copy.GetColor(), clWhite) << "name's colour was set";
    // The second Assign must not leave the caption "Name" from the first one behind: alter has
    // none set, so the copy shows its expression.
    copy.Assign(alter);
    EXPECT_EQ(copy.GetFont().Size, 14);
    EXPECT_EQ(copy.GetTitleCaption(), "alter") << "alter's caption was never set";
    EXPECT_TRUE(copy.Title().GetFont().Styles.Bold);

    // Gives the title a caption of its own first, so that RestoreDefaults() has a caption, a bold
    // font and a colour to drop.
    alter.Title().SetCaption("Jahre");
    alter.Title().RestoreDefaults();
    EXPECT_EQ(alter.GetTitleCaption(), "alter");
    EXPECT_FALSE(alter.Title().GetFont().Styles.Bold);
    EXPECT_EQ(alter.Title().GetColor(), clBtnFace);
    EXPECT_EQ(grid.horizontalHeaderItem(2)->text().toStdString(), "alter");
}

// A user-drawn column's cells are the form's: OnUserDrawCell draws each
// shown row of it, with the cell's rectangle; the other columns draw
// their text.
TEST_F(QtKernGrid, AUserDrawnColumnsCellsAreDrawnByTheForm) {
    NewPerson("Bob");
    grid.AddColumn("name");
    grid.AddColumn("alter").UserDraw = true;
    std::vector<std::string> drawn;
    grid.OnUserDrawCell = [&](TKernGridColumn& column, int col, const TKernGridDrawState&, QPainter& painter,
                              const QRect& rect, int row) {
        EXPECT_EQ(&column, &grid.Column(2));
        EXPECT_EQ(rect, grid.visualItemRect(grid.item(row, col)));
        painter.drawText(rect, "*");
        drawn.push_back(std::to_string(col) + "/" + std::to_string(row));
    };
    grid.SetKernHandle(&persons);
    grid.show();
    Pass();
    // Showing the grid may already have painted cells; the list is emptied so that it holds the
    // calls of the grab below.
    drawn.clear();
    (void)grid.viewport()->grab();
    // A cell may be painted more than once and in any order, so the calls are sorted and doubles
    // removed before comparing. "2/0" is column 2, row 0.
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"2/0", "2/1"})) << "the two persons, not the empty row";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The title's own menu is forgotten when it is destroyed: the width menu
// shows again.
TEST_F(QtKernGrid, ADestroyedTitleMenuIsForgotten) {
    grid.AddColumn("name");
    auto own = std::make_unique<QMenu>();
    grid.Column(1).Title().SetPopupMenu(own.get());
    EXPECT_EQ(grid.TitleMenu(1), own.get());
    // Destroys the menu while the title still points to it, without telling the grid.
    own.reset();
    EXPECT_EQ(grid.Column(1).Title().GetPopupMenu(), nullptr);
    EXPECT_EQ(grid.TitleMenu(1), &grid.WidthMenu());
}

// Drags go through the list controller: a press on the indicator column
// and a move beyond the drag distance drag the selected rows' objects; a
// drag over the grid is the controller's (a drop appends to the list)
// unless the form decides, or it comes from the grid itself without
// InternalDrag. The drop position counts the title row as row 0.
TEST_F(QtKernGrid, DragsAndDropsGoThroughTheListController) {
    // Kid is already a child of Anna, so the list has one row to drag over and the drop of Bob
    // makes 2.
    TKernObject* kid = NewPerson("Kid", anna);
    TKernObject* bob = NewPerson("Bob");
    TKernListHandle children;
    children.SetRoot(anna);
    children.SetExpression("children");
    // The drag events arrive through the viewport.
    struct Grid : TKernGrid {
        bool Deliver(QEvent* event) { return viewportEvent(event); }
    } grid;
    grid.resize(400, 200);
    grid.AddColumn("name");
    grid.SetKernHandle(&children);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    Pass();
    // Builds the events by hand, as no real drag runs. The mime data carries just the format; the
    // dragged objects are those in DraggedObjects(). A drop is sent only if the move was accepted,
    // as Qt does it, so the result tells whether the whole drag was taken.
    auto dragOver = [&](bool drop) {
        QMimeData data;
        data.setData(KernDragFormat, QByteArray());
        const QPoint at = grid.visualItemRect(grid.item(0, 1)).center();
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        grid.Deliver(&move);
        if (!move.isAccepted() || !drop) return move.isAccepted();
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        grid.Deliver(&dropped);
        Pass();
        return dropped.isAccepted();
    };
    // The list of dragged objects belongs to the GUI handler and outlasts the test, so it is
    // emptied before use and again after the drops.
    KernGUIHandler().DraggedObjects().Clear();
    KernGUIHandler().DraggedObjects().AddKernObject(bob);
    grid.KernProperties().SetDropMode(TKernDropMode::bdpAppend);
    EXPECT_TRUE(dragOver(true));
    EXPECT_EQ(Eval(anna, "children->size"), "2") << "Bob appended";

    std::vector<int> asked;
    grid.OnDragOver = [&](QObject*, int row) {
        asked.push_back(row);
        return false;
    };
    EXPECT_FALSE(dragOver(false)) << "the form refuses";
    EXPECT_EQ(asked, std::vector<int>{1}) << "the first element's row";
    EXPECT_EQ(grid.DropRow(QPoint(-5, -5)), -1);
    grid.OnDragOver = nullptr;
    grid.KernProperties().SetDropMode(TKernDropMode::bdpNone);
    EXPECT_FALSE(dragOver(false)) << "no drop mode, no form: refused";
    KernGUIHandler().DraggedObjects().Clear();

    // The drag from the indicator column.
    auto renderer = std::make_unique<TKernCursorElementAsFollowerListRenderer>();
    // Filled when a drag ends. At that time the dragged objects are still listed, so their number
    // can be read before the handler clears them.
    std::vector<int> seen;
    renderer->OnEndDrag = [&] {
        seen.push_back(KernGUIHandler().DraggedObjects().GetCount());
        KernGUIHandler().DraggedObjects().Clear();
    };
    grid.KernProperties().SetRenderer(renderer.get());
    grid.KernProperties().SetDragMode(TKernDragMode::bdgSelection);
    Pass();
    const int distance = QApplication::startDragDistance();
    // Column 1 goes first, because seen is not emptied between the rounds: it must still be empty
    // after the data cell and hold one count after the indicator.
    for (int column : {1, 0}) {
        SCOPED_TRACE(column);
        const QPoint at = grid.visualRect(grid.model()->index(0, column)).center();
        QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(grid.viewport(), at + QPoint(0, distance + 2));
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(0, distance + 2));
        EXPECT_EQ(seen, column == 0 ? std::vector<int>{1} : std::vector<int>{}) << "from the indicator only";
    }
    // The renderer is destroyed before the grid, as it was declared later, so the grid has to let
    // go of it here.
    grid.KernProperties().SetRenderer(nullptr);
    EXPECT_NE(kid, nullptr);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Under xvfb-run (ctest KernGridScreenshot): a grid whose Alter column the
// form draws as a bar with the age, a Chef column of its own colour and
// titles in a bold title font, into screenshots/kern-grid-user-draw.png.
TEST_F(QtKernGrid, Screenshot) {
    if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "runs under xvfb-run (ctest KernGridScreenshot)";
    TKernObject* bob = NewPerson("Bob");
    Set(bob, "alter", Variant(int32_t{67}));
    // Carla and Dora get Bob as their manager, which gives the Chef column something to show; row
    // 2 is Carla.
    for (const auto& [name, age] : std::vector<std::pair<std::string, int32_t>>{{"Carla", 29}, {"Dora", 52}}) {
        TKernObject* person = NewPerson(name, bob);
        Set(person, "alter", Variant(age));
    }
    TFontSpec titles = grid.GetTitleFont();
    titles.Styles.Bold = true;
    grid.SetTitleFont(titles);
    grid.AddColumn("name", "Name").SetWidth(110);
    TKernGridColumn& alter = grid.AddColumn("alter", "Alter");
    alter.UserDraw = true;
    alter.SetWidth(120);
    TKernGridColumn& chef = grid.AddColumn("manager.name", "Chef");
    chef.SetColor(TColor{0xFFF0E0});
    chef.SetWidth(110);
    chef.Title().SetAlignment(TKernAlignment::Center);
    grid.OnUserDrawCell = [&](TKernGridColumn& column, int, const TKernGridDrawState&, QPainter& painter,
                              const QRect& rect, int row) {
        TKernFollower* cell = grid.CellFollower(column.Index(), row);
        const std::string text = cell ? column.KernProperties().GetCurrentAsString(cell) : "";
        // stoi throws on an empty text, so a cell without an age counts as 0 and gets no bar.
        const int age = text.empty() ? 0 : std::stoi(text);
        // 34 pixels stay free for the number at the right, and ages above 100 are cut to the full
        // length. In a cell 120 wide, 41 gives 86 * 41 / 100 = 35 pixels.
        const QRect bar(rect.left() + 2, rect.top() + 3, (rect.width() - 34) * std::min(age, 100) / 100,
                        rect.height() - 6);
        painter.fillRect(bar, QColor(90, 150, 210));
        painter.drawText(rect.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(text));
    };
    grid.SetKernHandle(&persons);
    grid.resize(380, 120);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    Pass();
    persons.SetCurrentIndex(1);
    Pass();
    // Lets the event loop run for a moment, so that the new current row is painted before the
    // picture is taken.
    QTest::qWait(100);
    std::filesystem::create_directories(KALMOR_SCREENSHOT_FOLDER);
    ASSERT_TRUE(grid.grab().save(QString(KALMOR_SCREENSHOT_FOLDER) + "/kern-grid-user-draw.png"));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Name", "Alter", "Chef"}));
    EXPECT_EQ(Cell(2, 3), "Bob");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace kalmor::test
