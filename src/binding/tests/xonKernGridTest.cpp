/*
 * Drives the object grid without a widget and compares what it shows, selects, sorts, draws and
 * sums. A change to an object reaches the grid's followers, and the grid tells its view; the
 * recording view and canvas turn such calls into text for comparison. One fixture shows the
 * children of a person, the other sums a column over a second class. Rows are counted in two ways:
 * grid rows include the title row at 0, data rows count the list's elements from 0. Some tests
 * rebuild the fixture for each case, and the code after such a loop works on the last one.
 */
#include "binding/xonKernGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/KernDisplayQueue.h"
#include "binding/KernListHandles.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/xonAttributes.h"
#include "kerncore/KernExceptions.h"
#include "ocl/KernOcl.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"
#include "testing/kern/AttributeSpace.h"

using namespace kalmor;
using namespace kalmor::test;
using xongrid::TKernGridColumn;

namespace {

// What a widget is told, as text.
class TRecordingView : public IxonGridView {
public:
    void RowsChanged(int first, int last) override {
        log.push_back("rows " + std::to_string(first) + "-" + std::to_string(last));
    }
    void FocusNextControl(bool backward) override { log.push_back(backward ? "focus prev" : "focus next"); }
    // Counted apart from the log, so that a newly told sum does not disturb tests that compare the
    // log.
    void SummaryChanged() override { ++summaries; }
    // Repaint entries alone, since the log holds focus changes as well.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (const std::string& entry : log)
            if (entry.rfind("rows ", 0) == 0) rows.push_back(entry);
        return rows;
    }
    std::vector<std::string> log;
    int summaries = 0;
};

// A grid over the children of Anna: the indicator column, then name, lohn
// and alter.
class ObjectGrid : public BindingSpace {
protected:
    void SetUp() override {
        BindingSpace::SetUp();
        grid = std::make_unique<TxonKernGrid>(&form, "frm.grd");
        grid->SetView(&view);
        // These positions are the column indexes in the tests: 1 is name, 2 lohn, 3 alter. The
        // handle is prepared below but joins the grid in Show.
        for (const char* expression : {"", "name", "lohn", "alter"})
            grid->AddColumn()->KernProperties().SetExpression(expression);
        grid->SetVisibleRowCount(10);
        anna = NewPerson("Anna");
        handle = std::make_unique<TKernListHandle>();
        handle->SetRoot(anna);
        handle->SetExpression("children");
    }
    void TearDown() override {
        // The grid follows the handle, so it goes first; the objects behind both go with the base.
        grid.reset();
        handle.reset();
        BindingSpace::TearDown();
    }
    void Show(const std::vector<std::string>& names) {
        for (const std::string& name : names) NewPerson(name, anna);
        grid->SetKernHandle(handle.get());
        Pass();
        // What filling the grid has logged is dropped, so a test sees the entries of its own
        // steps.
        view.log.clear();
    }
    TKernObject* Child(int index) {
        // Reads Anna's own list and not the handle's, so a comparer set on the handle does not
        // change the index.
        return static_cast<TKernObject*>(static_cast<TKernList*>(Member(anna, "children"))->GetElement(index));
    }
    // The selected data rows.
    std::string Selected() {
        // The digits stand side by side, "012" for the first three rows, so the result is clear
        // for up to ten rows.
        std::string text;
        for (int i = 0; i < grid->RowFollowerCount(); ++i)
            if (grid->IsSelectedDataRow(i)) text += std::to_string(i);
        return text;
    }

    int form = 0;
    TRecordingView view;
    std::unique_ptr<TxonKernGrid> grid;
    std::unique_ptr<TKernListHandle> handle;
    TKernObject* anna = nullptr;
};

}  // namespace

TEST_F(ObjectGrid, RowsAreTheListsElementsAndAnEmptyListStillShowsOneRow) {
    struct Case {
        std::vector<std::string> names;
        TxonAddMode mode;
        int rowCount;
        bool newRow;
    };
    for (const Case& c : std::vector<Case>{{{}, TxonAddMode::amNone, 2, false},
                                           {{}, TxonAddMode::amPermanent, 2, true},
                                           {{"A", "B", "C"}, TxonAddMode::amNone, 4, false},
                                           {{"A", "B", "C"}, TxonAddMode::amPermanent, 5, true}}) {
        SCOPED_TRACE(c.rowCount);
        TearDown();
        SetUp();
        grid->SetAddMode(c.mode);
        Show(c.names);
        // Counted with the title row: 2 for an empty list in both modes, as the empty row and the
        // new row take the same place. Three persons give 4, or 5 with the new row.
        EXPECT_EQ(grid->RowCount(), c.rowCount);
        EXPECT_EQ(grid->RowFollowerCount(), static_cast<int>(c.names.size()));
        EXPECT_EQ(grid->NewRowShown(), c.newRow);
        for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(grid->GetCellText(1, static_cast<int>(i)), c.names[i]);
        // The empty row and the new row have no cells.
        EXPECT_EQ(grid->GetCellFollower(1, static_cast<int>(c.names.size())), nullptr);
    }
    // Elements that join or leave the list are rows at once after the pass.
    NewPerson("D", anna);
    Pass();
    // The last case is still shown: one title row, four persons and the new row make 6.
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(grid->GetCellText(1, 3), "D");
    EXPECT_EQ(grid->GetCellText(0, 3), "");  // the indicator column shows no text
    // A row just past the end gives null, as checked above, but a negative one is a caller's error
    // and raises.
    EXPECT_EQ(MessageOf<EKernInternal>([&] { grid->GetCellFollower(1, -1); }),
              "TxonKernCustomGrid.GetCellFollower: DataRow < 0");
}

TEST_F(ObjectGrid, OnlyTheVisibleRowsAreActiveAndScrollingMovesTheWindow) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("K" + std::to_string(i));
    Show(names);
    TKernFollower& list = grid->ListFollower();
    // Ten rows are visible, so followers 0 to 9 are active and the other thirty are not.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(list.SubFollowers(i)->Active(), i < 10) << i;
    // The window moves at once: rows 20 to 29 are active before the pass, which comes ahead of
    // reading a text.
    grid->SetTopRow(21);  // data row 20 at the top
    for (int i = 0; i < 40; ++i) EXPECT_EQ(list.SubFollowers(i)->Active(), i >= 20 && i < 30) << i;
    Pass();
    EXPECT_EQ(grid->GetCellText(1, 25), "K25");
    // Moving the current cell below the window scrolls it along.
    grid->SetCurrentCell(1, 35);
    // Grid row 35 has to be the last of ten visible rows: 35 - 10 + 1 = 26. The handle counts from
    // 0 without the title row, hence 34.
    EXPECT_EQ(grid->TopRow(), 26);
    EXPECT_EQ(handle->GetCurrentIndex(), 34);
}

TEST_F(ObjectGrid, TheIndicatorColumnIsFixedAndItsTopLeftCellSelectsAll) {
    Show({"A", "B", "C"});
    EXPECT_EQ(grid->GetFixedCols(), 1);
    EXPECT_EQ(grid->Columns().GetItem(0)->GetWidth(), 17);
    EXPECT_EQ(grid->Columns().GetItem(0)->GetColor(), clBtnFace);
    EXPECT_EQ(grid->Columns().GetItem(1)->GetColor(), clWhite);
    // A click on the indicator of a row selects that row and makes it current.
    grid->MouseDown(0, 3, {});
    EXPECT_EQ(Selected(), "2");
    EXPECT_EQ(handle->GetCurrentIndex(), 2);
    grid->MouseDown(0, 0, {});
    EXPECT_EQ(Selected(), "012");
    // A plain click on a selected row keeps the selection (to drag it).
    grid->MouseDown(1, 2, {});
    EXPECT_EQ(Selected(), "012");
    // SelectRow, unlike MouseDown, takes a data row. Ctrl toggles it, so row 0 drops out of the
    // full selection.
    grid->SelectRow(0, {.Ctrl = true});
    EXPECT_EQ(Selected(), "12");
    // Grid row 1 is data row 0, by now unselected, so this plain click replaces the selection
    // instead of keeping it.
    grid->MouseDown(1, 1, {});
    EXPECT_EQ(Selected(), "0");

    // Without fixed columns there is no indicator: column 0 is a data column
    // and the title row's first cell selects nothing.
    grid->SetFixedCols(0);
    grid->MouseDown(0, 0, {});
    // The row selected before is still the selected one, so the click on the first title cell has
    // changed nothing.
    EXPECT_EQ(Selected(), "0");
    EXPECT_EQ(grid->GetCellText(1, 0), "A");
}

TEST_F(ObjectGrid, ShiftAndCtrlSelectRangesAndToggleOnlyWithRangeSelect) {
    struct Case {
        TGridOptions options;
        const char* afterShift;
        const char* afterCtrl;
    };
    // The clicks hit data row 1, then 4 with Shift, then 3 with Ctrl. With range select that gives
    // 1 to 4 and then takes 3 out; without it Shift and Ctrl count as plain clicks and leave a
    // single row.
    for (const Case& c : std::vector<Case>{{kDefaultGridOptions, "1234", "124"},
                                           {kDefaultGridOptions & ~goRangeSelect, "4", "3"}}) {
        SCOPED_TRACE(c.afterShift);
        TearDown();
        SetUp();
        grid->SetOptions(c.options);
        // Multiple selection and the goRangeSelect option are one setting seen from two sides.
        EXPECT_EQ((grid->GetOptions() & goRangeSelect) != 0, grid->MultiSelect());
        Show({"A", "B", "C", "D", "E", "F"});
        grid->MouseDown(1, 2, {});
        EXPECT_EQ(Selected(), "1");
        grid->MouseDown(1, 5, {.Shift = true});
        EXPECT_EQ(Selected(), c.afterShift);
        grid->MouseDown(2, 4, {.Ctrl = true});
        EXPECT_EQ(Selected(), c.afterCtrl);
    }
    // Down with Shift extends the range from the anchor; a row past the list
    // clears the selection.
    grid->MouseDown(1, 1, {});
    // This goes on with the grid of the last case, which has no range select.
    grid->KeyDown(TxonGridKey::Down, {.Shift = true});
    EXPECT_EQ(Selected(), "1");  // without range select one row
    grid->SetOptions(kDefaultGridOptions);
    // The current row moves from 1 to 2 while the anchor stays at 1, so both are selected.
    grid->KeyDown(TxonGridKey::Down, {.Shift = true});
    EXPECT_EQ(Selected(), "12");
    // The list has six rows, so data row 9 does not exist.
    grid->SelectRow(9, {});
    EXPECT_EQ(Selected(), "");
}

TEST_F(ObjectGrid, ATitleDoubleClickCyclesTheOrderAndRaisesOnSetOrderEachTime) {
    Show({"B", "C", "A"});
    std::vector<std::string> orders;
    TxonSortComparer comparer;
    // The grid reports the wish and leaves the sorting to this handler, which puts the comparer on
    // the handle. For coNone it takes the comparer off, and the list falls back to its own order.
    grid->OnSetOrder = [&](TxonKernCustomGrid* sender, const std::string& expression, TxonSortOrder order) {
        EXPECT_EQ(sender, grid.get());
        orders.push_back(expression + ":" + std::to_string(order));
        comparer.SetExpression(expression);
        comparer.SetOrder(order);
        handle->SetKernComparer(order == coNone ? nullptr : &comparer);
    };
    std::vector<std::string> shown;
    for (int click = 0; click < 3; ++click) {
        grid->DblClick(1, 0);
        Pass();
        shown.push_back(grid->GetCellText(1, 0) + grid->GetCellText(1, 1) + grid->GetCellText(1, 2));
    }
    // The numbers are the order values: 1 ascending, 2 descending, 0 none. "BCA" is the order in
    // which the persons were made.
    EXPECT_EQ(orders, (std::vector<std::string>{"name:1", "name:2", "name:0"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"ABC", "CBA", "BCA"}));
    EXPECT_EQ(grid->Columns().GetItem(1)->GetOrder(), coNone);

    // One column is sorted at a time; the indicator's title and data rows
    // sort nothing.
    grid->Columns().GetItem(2)->SetOrder(coAscending);
    // Sorting by alter clears the order of lohn without an event for lohn. That makes the six
    // events counted below: three for name, then lohn:1, alter:1 and the alter:0 of
    // ClearColumnOrders.
    grid->DblClick(3, 0);
    EXPECT_EQ(grid->Columns().GetItem(2)->GetOrder(), coNone);
    EXPECT_EQ(grid->Columns().GetItem(3)->GetOrder(), coAscending);
    EXPECT_EQ(grid->GetValueColumn(), 3);
    grid->DblClick(0, 0);
    int dblClicks = 0;
    grid->OnDblClick = [&](TxonKernCustomGrid*) { ++dblClicks; };
    // Grid row 2 is a data row, so the double click goes to OnDblClick and not to the sorting.
    grid->DblClick(1, 2);
    EXPECT_EQ(dblClicks, 1);
    grid->ClearColumnOrders();
    EXPECT_EQ(orders.back(), "alter:0");
    EXPECT_EQ(orders.size(), 6u);
}

TEST_F(ObjectGrid, TheSelectionStaysWithItsElementsWhenTheListIsSortedAnew) {
    Show({"B", "D", "C", "A"});
    TxonSortComparer comparer;
    grid->OnSetOrder = [&](TxonKernCustomGrid*, const std::string& expression, TxonSortOrder order) {
        comparer.SetExpression(expression);
        comparer.SetOrder(order);
        handle->SetKernComparer(order == coNone ? nullptr : &comparer);
    };
    // The names of the selected rows, top to bottom.
    auto selectedNames = [&] {
        std::string names;
        for (int i = 0; i < grid->RowFollowerCount(); ++i)
            if (grid->IsSelectedDataRow(i)) names += grid->GetCellText(1, i);
        return names;
    };
    grid->MouseDown(1, 1, {});
    grid->MouseDown(1, 4, {.Ctrl = true});  // A, the anchor
    EXPECT_EQ(selectedNames(), "BA");
    struct Step {
        TxonSortOrder order;
        const char* shown;
    };
    // coNone ends the series, so the list is back at B, D, C, A for the steps after the loop.
    for (const Step& step : std::vector<Step>{{coAscending, "ABCD"}, {coDescending, "DCBA"}, {coNone, "BDCA"}}) {
        SCOPED_TRACE(step.shown);
        grid->SetSortColumn(1, step.order);
        Pass();
        std::string shown;
        for (int i = 0; i < grid->RowFollowerCount(); ++i) shown += grid->GetCellText(1, i);
        EXPECT_EQ(shown, step.shown);
        EXPECT_EQ(selectedNames(), step.order == coDescending ? "BA" : step.order == coAscending ? "AB" : "BA");
    }
    // The anchor moved with A: Shift on C selects from A (the last row) up
    // to C.
    grid->MouseDown(1, 3, {.Shift = true});
    // Grid row 3 is C in data row 2, and the anchor A is in data row 3. The range from 2 to 3
    // replaces the old selection, so B drops out.
    EXPECT_EQ(selectedNames(), "CA");
    TKernObjectList selected(nullptr);
    // The elements come in row order, not in the order of the clicks: C stands above A.
    grid->GetSelectedElements(selected);
    EXPECT_EQ(Names(&selected), "C|A");
}

TEST_F(ObjectGrid, AnOrderSetWhileLoadingWaitsForLoaded) {
    std::vector<std::string> orders;
    grid->OnSetOrder = [&](TxonKernCustomGrid*, const std::string& expression, TxonSortOrder order) {
        orders.push_back(expression + ":" + std::to_string(order));
    };
    // From here until Loaded, an order and the number of fixed columns are stored without taking
    // effect; Loaded then carries out both.
    grid->BeginLoading();
    grid->Columns().GetItem(3)->SetOrder(coDescending);
    grid->SetFixedCols(0);
    EXPECT_EQ(orders, std::vector<std::string>{});
    EXPECT_EQ(grid->GetFixedCols(), 1);  // also only stored
    grid->Loaded();
    EXPECT_EQ(orders, (std::vector<std::string>{"alter:2"}));
    EXPECT_EQ(grid->GetFixedCols(), 0);
    // The column-reading flag stores as well; a column update keeps the sort.
    grid->ReadingColumns = true;
    grid->Columns().GetItem(1)->SetOrder(coAscending);
    // Dropping the flag does not make up for the event; the stored order waits for the next column
    // update.
    grid->ReadingColumns = false;
    EXPECT_EQ(orders.size(), 1u);
    // A column update sorts by the first sorted column again.
    grid->Columns().BeginUpdate();
    // name at index 1 comes before alter at index 3, so the update raises the event for name.
    grid->Columns().EndUpdate();
    EXPECT_EQ(orders, (std::vector<std::string>{"alter:2", "name:1"}));
}

TEST_F(ObjectGrid, TabLeavesTheGridAtItsEndAndCtrlTabAlwaysDownStopsAtTheLastRow) {
    Show({"A", "B"});
    grid->Focused = true;
    grid->Columns().GetItem(2)->TabStop = false;
    grid->SetCurrentCell(1, 1);
    grid->KeyDown(TxonGridKey::Tab, {});
    EXPECT_EQ(grid->Col(), 3);  // lohn is no tab stop
    // From the last column Tab goes on in the next row, at name: the indicator in column 0 is
    // passed over.
    grid->KeyDown(TxonGridKey::Tab, {});
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 1);
    // The current cell is not the last one, so a plain Tab would move on inside the grid; with
    // Ctrl the focus leaves it.
    grid->KeyDown(TxonGridKey::Tab, {.Ctrl = true});
    EXPECT_EQ(view.log, std::vector<std::string>{"focus next"});
    grid->SetCurrentCell(3, 2);
    grid->KeyDown(TxonGridKey::Tab, {});
    EXPECT_EQ(view.log.back(), "focus next");
    grid->SetCurrentCell(1, 1);
    // In the first cell Shift+Tab has nowhere to go inside the grid, so the focus leaves backwards
    // and the row stays.
    grid->KeyDown(TxonGridKey::Tab, {.Shift = true});
    EXPECT_EQ(view.log.back(), "focus prev");
    EXPECT_EQ(grid->Row(), 1);

    // Down on the last row: nothing with amNone, the new row with amOnArrow.
    grid->SetCurrentCell(1, 2);
    EXPECT_TRUE(grid->KeyDown(TxonGridKey::Down, {}));
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->RowCount(), 3);
    grid->SetAddMode(TxonAddMode::amOnArrow);
    grid->KeyDown(TxonGridKey::Down, {});
    EXPECT_TRUE(grid->NewRowShown());
    EXPECT_EQ(grid->Row(), 3);
    // The new row has no element in the list, so the handle has no current one.
    EXPECT_EQ(handle->GetCurrentIndex(), -1);
    // Leaving it hides it again.
    grid->KeyDown(TxonGridKey::Up, {});
    EXPECT_FALSE(grid->NewRowShown());
    EXPECT_EQ(grid->RowCount(), 3);
}

TEST_F(ObjectGrid, ColumnsAreDeletedOnlyWhileThreeExistAndMovesKeepTheirCells) {
    Show({"A"});
    EXPECT_EQ(MessageOf<EKern>([] { TKernGridColumn column(nullptr); }),
              "Cannot create TKernGridColumn outside a TKernGridColumns");
    // Four columns lose two, from the back so that the next index stays valid. At two columns the
    // third call below does nothing.
    grid->DeleteColumn(3);
    grid->DeleteColumn(2);
    EXPECT_EQ(grid->Columns().Count(), 2);
    grid->DeleteColumn(1);
    EXPECT_EQ(grid->Columns().Count(), 2);
    EXPECT_EQ(grid->ControllerList().Count(), 2);
    Pass();
    EXPECT_EQ(grid->GetCellText(1, 0), "A");

    grid->AddColumn()->KernProperties().SetExpression("name.length");
    Pass();
    // The new column moves in front of name, and its cells move with it: the text "A" has length
    // 1.
    grid->MoveColumn(2, 1);
    Pass();
    EXPECT_EQ(grid->GetCellText(1, 0), "1");
    EXPECT_EQ(grid->GetCellText(2, 0), "A");
    // No caption was set, so the title shows the expression of the column now at this place.
    EXPECT_EQ(grid->Columns().GetItem(1)->Title().GetCaption(), "name.length");
}

TEST_F(ObjectGrid, AChangeOfOneMemberRepaintsThatRowOnlyOncePerPass) {
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i) names.push_back("K" + std::to_string(i));
    // Repaint notices go to the test's loop instead of straight to the view, which lets the twenty
    // changes below gather into one notice.
    grid->SetRepaintPoster([this](std::function<void()> notice) { loop.Post(std::move(notice)); });
    Show(names);
    // Data row 5000 is grid row 5001; a top row shortly above it brings rows 5000 and 5002 into
    // the window.
    grid->SetTopRow(5001 - 3);  // data rows 4998 to 5007 visible
    Pass();
    view.log.clear();

    TKernObject* child = Child(5000);
    // Nothing may be told before the pass. Afterwards one entry must cover the twenty changes,
    // with the last text, "neu19", in the cell.
    for (int i = 0; i < 20; ++i) Set(child, "name", Variant("neu" + std::to_string(i)));
    EXPECT_EQ(view.Rows(), std::vector<std::string>{});
    Pass();
    EXPECT_EQ(view.Rows(), std::vector<std::string>{"rows 5000-5000"});
    EXPECT_EQ(grid->GetCellText(1, 5000), "neu19");
    // Two members of two rows in one pass: two notices; a row outside the
    // window is not followed at all.
    view.log.clear();
    Set(child, "alter", Variant(7));
    Set(Child(5002), "name", Variant("x"));
    // Row 9000 lies far below the window and its follower is not active, so this change must leave
    // no entry.
    Set(Child(9000), "name", Variant("y"));
    Pass();
    EXPECT_EQ(view.Rows(), (std::vector<std::string>{"rows 5000-5000", "rows 5002-5002"}));
    EXPECT_EQ(grid->PendingRepaintRows(), 0);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(ObjectGrid, DragAndDropGoThroughTheListController) {
    Show({"A", "B", "C"});
    grid->MouseDown(0, 0, {});
    // The drag takes the selected elements, which is why the corner was clicked first to select
    // the three rows.
    grid->StartDrag();
    EXPECT_EQ(Names(&KernGUIHandler().DraggedObjects()), "A|B|C");
    grid->EndDrag();
    // The dragged objects belong to the shared GUI handler and not to this grid, so a person can
    // be put there as if dragged from elsewhere.
    KernGUIHandler().DraggedObjects().AddKernObject(NewPerson("X"));
    grid->KernProperties().SetDropMode(TKernDropMode::bdpInsert);
    EXPECT_TRUE(grid->DragOver(2));
    // Grid row 2 is B, and bdpInsert puts X in front of it. The selection stays with A, B and C,
    // so X between them is not part of it.
    grid->DragDrop(2);
    EXPECT_EQ(Names(Member(anna, "children")), "A|X|B|C");
    TKernObjectList selected(nullptr);
    grid->GetSelectedElements(selected);
    EXPECT_EQ(Names(&selected), "A|B|C");
}

TEST_F(ObjectGrid, TitlesAndColumnsTakeTheirDefaultsUntilAssignedAndCopyOnlyWhatWasAssigned) {
    TKernGridColumn* name = grid->Columns().GetItem(1);
    xongrid::TKernColumnTitle& title = name->Title();
    // Nothing is set on the title itself, so it must answer with the grid's FixedColor and
    // TitleFont as they are when asked.
    grid->FixedColor = clBtnShadow;
    grid->TitleFont.Size = 11;
    EXPECT_EQ(title.GetCaption(), "name");
    EXPECT_EQ(title.GetColor(), clBtnShadow);
    EXPECT_EQ(title.GetFont().Size, 11);
    EXPECT_FALSE(title.IsCaptionStored() || title.IsColorStored() || title.IsFontStored() || title.IsAlignmentStored());
    title.SetCaption("name");  // the default again: not stored
    EXPECT_FALSE(title.IsCaptionStored());
    title.SetCaption("Name");
    title.SetColor(clRed);
    EXPECT_TRUE(title.IsCaptionStored() && title.IsColorStored());
    name->SetColor(clRed);
    name->SetAlignment(TKernAlignment::Right);
    name->SetWidth(120);
    // Without a value of its own this is the column's expression, which is why the copy below
    // answers "name" and not "vorname".
    EXPECT_EQ(name->GetWriteableExpression(), "name");
    name->SetWriteableExpression("vorname");
    EXPECT_EQ(name->GetWriteableExpression(), "vorname");

    TKernGridColumn* copy = grid->AddColumn();
    TFontSpec serif;
    serif.Name = "Serif";
    serif.Size = 14;
    // The copy gets a font of its own so that Assign has something to take back: name has none,
    // and the copy must end with the grid's font.
    copy->SetFont(serif);
    copy->Assign(*name);
    EXPECT_EQ(copy->KernProperties().GetExpression(), "name");
    EXPECT_EQ(copy->GetColor(), clRed);
    EXPECT_EQ(copy->GetAlignment(), TKernAlignment::Right);
    EXPECT_EQ(copy->GetWidth(), 120);
    EXPECT_EQ(copy->GetFont().Size, grid->Font.Size);  // the source had no font of its own
    EXPECT_EQ(copy->Title().GetCaption(), "Name");
    EXPECT_EQ(copy->Title().GetColor(), clRed);
    EXPECT_EQ(copy->GetWriteableExpression(), "name");  // not copied

    name->RestoreDefaults();
    EXPECT_EQ(title.GetCaption(), "name");
    EXPECT_EQ(name->GetColor(), clWhite);
    EXPECT_EQ(name->GetAlignment(), TKernAlignment::Left);
}

// A canvas that records what is drawn on it.
class TRecordingCanvas : public IxonGridCanvas {
public:
    void FillRect(const TKernRect&) override { log.push_back("fill"); }
    // Logs the text, the left edge it is drawn at and ">" for right alignment, such as "B@102>".
    void DrawText(const std::string& text, const TKernRect& rect, TKernDrawFlags flags) override {
        log.push_back(text + "@" + std::to_string(rect.Left) + (flags.Alignment == TKernAlignment::Right ? ">" : ""));
    }
    void DrawGlyph(TxonGridGlyph glyph, int left, int) override {
        log.push_back("glyph" + std::to_string(static_cast<int>(glyph)) + "@" + std::to_string(left));
    }
    // The letters are the sides that are drawn, the numbers the right and bottom of the rectangle,
    // which grow when a cell reaches over a grid line.
    void DrawRaisedEdge(const TKernRect& rect, TxonEdgeSides sides) override {
        log.push_back(std::string("edge ") + (sides.Left ? "L" : "") + (sides.Top ? "T" : "") +
                      (sides.Right ? "R" : "") + (sides.Bottom ? "B" : "") + "@" + std::to_string(rect.Right) + "," +
                      std::to_string(rect.Bottom));
    }
    std::vector<std::string> log;
};

TEST_F(ObjectGrid, CellsDrawThroughTheirColumnTheIndicatorAsGlyphsAndFixedRowsThroughTheForm) {
    Show({"A", "B"});
    // Data row 1 becomes both current and selected, so its indicator draws two glyphs while that
    // of row 0 draws none.
    grid->SetCurrentCell(1, 2);
    grid->SelectRow(1, {});
    grid->Columns().GetItem(1)->SetAlignment(TKernAlignment::Right);
    struct Case {
        int column, dataRow;
        std::vector<std::string> drawn;
    };
    // The left edge is 100, so "@102" in the log is a text with a margin of 2, and "@108" a glyph
    // moved 8 to the right.
    const TKernRect rect{100, 0, 160, 17};
    for (const Case& c : std::vector<Case>{{0, 0, {"fill", "edge LTRB@160,17"}},
                                           {0, 1, {"fill", "glyph0@108", "glyph1@100", "edge LTRB@160,17"}},
                                           {1, 1, {"fill", "B@102>"}}}) {
        TRecordingCanvas canvas;
        grid->DrawCell(c.column, c.dataRow, canvas, rect);
        EXPECT_EQ(canvas.log, c.drawn) << c.column << "," << c.dataRow;
    }
    // The new row's indicator; a UserDraw column draws through the form.
    grid->SetAddMode(TxonAddMode::amPermanent);
    TRecordingCanvas canvas;
    grid->DrawCell(0, 2, canvas, rect);
    EXPECT_EQ(canvas.log, (std::vector<std::string>{"fill", "glyph2@104", "edge LTRB@160,17"}));
    // Without the fixed lines the edge leaves out that side and the cell
    // reaches over the line.
    grid->SetOptions(kDefaultGridOptions & ~goFixedVertLine);
    grid->GridLineWidth = 2;
    canvas.log.clear();
    // The missing line of width 2 is covered: the right edge goes from 160 to 162, and the R side
    // is left out. The horizontal case below does the same with the bottom, from 17 to 19.
    grid->DrawCell(0, 0, canvas, rect);
    EXPECT_EQ(canvas.log, (std::vector<std::string>{"fill", "edge LTB@162,17"}));
    grid->SetOptions(kDefaultGridOptions & ~goFixedHorzLine);
    canvas.log.clear();
    grid->DrawCell(0, 0, canvas, rect);
    EXPECT_EQ(canvas.log, (std::vector<std::string>{"fill", "edge LTR@160,19"}));
    grid->SetOptions(kDefaultGridOptions);

    // A UserDraw column draws through the form, the column the sender; so
    // do the fixed rows above the title row, the grid the sender.
    grid->Columns().GetItem(2)->UserDraw = true;
    // For a fixed row above the title row there is no column, so the pointer is null and the text
    // says "grid". The empty rectangle gives the "@0" in the log.
    grid->OnDrawCell = [&](TxonKernCustomGrid* sender, TKernGridColumn* column, int col, int row, const TKernRect&,
                           ICanvas& on) {
        EXPECT_EQ(sender, grid.get());
        on.DrawText("own " + (column ? std::to_string(column->GetIndex()) : std::string("grid")) + " " +
                        std::to_string(col) + std::to_string(row),
                    {}, {});
    };
    canvas.log.clear();
    grid->DrawCell(2, 0, canvas, rect);
    grid->DrawCell(1, 0, canvas, rect);
    EXPECT_EQ(canvas.log, (std::vector<std::string>{"fill", "own 2 20@0", "fill", "A@102>"}));
    // Grid rows 0 and 1 now lie above the title row, which moves to 2. Data rows count from below
    // the fixed rows, so A stays data row 0.
    grid->SetFixedRows(3);
    EXPECT_EQ(grid->DataRow(), 0);
    EXPECT_EQ(grid->GetCellText(1, 0), "A");
    canvas.log.clear();
    for (int row : {0, 1, 2}) grid->DrawFixedRowCell(3, row, canvas, rect);  // 2 is the title row
    // The title row is filled but not given to OnDrawCell, hence the single "fill" at the end.
    EXPECT_EQ(canvas.log, (std::vector<std::string>{"fill", "own grid 30@0", "fill", "own grid 31@0", "fill"}));
    grid->OnDrawCell = nullptr;
    canvas.log.clear();
    grid->DrawFixedRowCell(3, 0, canvas, rect);
    EXPECT_EQ(canvas.log, (std::vector<std::string>{"fill"}));
}

TEST_F(ObjectGrid, AutomaticWidthsTextSearchAndAFreedHandle) {
    Show({"Anna-Lena Muster", "Bea", "Beat", "Carla"});
    TKernGridColumn* name = grid->Columns().GetItem(1);
    name->SetWidth(30);
    // Setting the adjustment takes effect at once. The longest name has 16 characters, at 6 pixels
    // each and with 4 added that makes 100, so the width grows from 30 to it.
    name->SetCWAdjust(caAllowGrow);
    EXPECT_EQ(name->GetWidth(), 16 * 6 + 4);  // the widest text
    name->SetWidth(300);
    name->SetCWAdjust(caAllowShrink | caIncludeTitle);
    // Shrinks from 300 to 100: the title "name" counts too but is narrower than the longest text.
    EXPECT_EQ(name->GetWidth(), 16 * 6 + 4);
    name->Title().SetCaption("Ein sehr langer Titel");
    name->SetCWAdjust(caAllowGrow | caIncludeTitle);
    // Now the title is the widest: 21 characters give 130.
    EXPECT_EQ(name->GetWidth(), 21 * 6 + 4);

    struct Case {
        const char* text;
        bool stopAtGreater;
        int row;
    };
    // The search takes the first row that begins with the text, whatever the case of its letters:
    // "be" finds Bea before Beat. "Ab" sorts before the first name, so with stopAtGreater the
    // search can end there. An empty text finds nothing.
    for (const Case& c : std::vector<Case>{{"be", false, 1}, {"BEAT", false, 2}, {"c", false, 3}, {"x", false, -1},
                                           {"Ab", true, -1}, {"", false, -1}})
        EXPECT_EQ(grid->FindDataRowByText(c.text, c.stopAtGreater), c.row) << c.text;
    EXPECT_EQ(grid->GetObjectAt(1, 2), Child(2));

    // A freed handle is forgotten: no rows, no crash.
    handle.reset();
    Pass();
    EXPECT_EQ(grid->GetKernHandle(), nullptr);
    EXPECT_EQ(grid->RowFollowerCount(), 0);
    // The title row and the one row that an empty list still shows.
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->GetCurrentElement(), nullptr);
}

// ------------------------------------------------------------------- sums

namespace {

// Sums over all "Werte" objects: Betrag (currency), Faktor (float), Zahl
// (whole number), Name (text).
class GridSums : public AttributeSpace {
protected:
    void SetUp() override {
        AttributeSpace::SetUp();
        // OCL is registered before the handle gets its expression, since the expressions of the
        // handle and the column are evaluated through it.
        TKernOcl::RegisterAsSystemEvaluator();
        Open();
        handle.SetRoot(System());
        handle.SetExpression("Werte.allInstances");
        grid.SetView(&view);
        grid.SetKernHandle(&handle);
        grid.AddColumn();
        column = grid.AddColumn();
        // Gives the column the derived attribute that SumOf works with; an unsummed column has
        // none. Column 0 before it is the indicator.
        column->SetSummed(true);
    }
    TKernObject* NewWerte(const std::string& name) {
        TKernObject* werte = New("Werte");
        Member<TBAString>(werte, "name")->SetAsString(name);
        return werte;
    }
    Currency SumOf(const std::string& expression) {
        column->KernProperties().SetExpression(expression);
        // Marks the derived sum as out of date, subscriptions included, so that GetSum computes it
        // anew with the expression just set and with the hook or handler then in place.
        column->SumAttribute()->SetDeriverState(KernDeriverSubscriptionsOutOfDate);
        return column->GetSum();
    }

    int form = 0;
    TKernListHandle handle;
    TRecordingView view;
    // Declared after the handle and the view, so it is destroyed before them.
    TxonKernGrid grid{&form, "frm.grd"};
    TKernGridColumn* column = nullptr;
};

}  // namespace

TEST_F(GridSums, SumsAreExactWithFourDecimalsAndSkipNullsAndTexts) {
    TKernObject* a = NewWerte("a");
    TKernObject* b = NewWerte("b");
    TKernObject* c = NewWerte("c");
    // Shows that rounding comes after adding: 0.66666 is 6667 at four decimals, while two amounts
    // rounded first would give 6666.
    Member<TBAFloat>(a, "faktor")->SetAsFloat(0.33333);
    Member<TBAFloat>(b, "faktor")->SetAsFloat(0.33333);
    Member<TBAFloat>(c, "faktor")->SetToNull();
    // Amounts beyond the doubles' exact range add exactly.
    Member<TBACurrency>(a, "betrag")->SetAsCurrency(Currency::FromScaled(900719925474099301));
    // The amount above lies far beyond 2 to the 53rd, 9007199254740992, up to which a double holds
    // each whole number; a sum in doubles would lose this last unit.
    Member<TBACurrency>(b, "betrag")->SetAsCurrency(Currency::FromScaled(1));
    Member<TBACurrency>(c, "betrag")->SetToNull();
    Member<TBAInteger>(a, "zahl")->SetAsInteger(3);
    Member<TBAInteger>(b, "zahl")->SetAsInteger(-1);
    struct Case {
        const char* expression;
        int64_t scaled;
    };
    // Scaled counts ten-thousandths, so 3 - 1 = 2 is 20000. Texts and the object itself add
    // nothing.
    for (const Case& k : std::vector<Case>{{"faktor", 6667},
                                           {"betrag", 900719925474099302},
                                           {"zahl", 20000},
                                           {"name", 0},
                                           {"self", 0}}) {
        EXPECT_EQ(SumOf(k.expression).Scaled, k.scaled) << k.expression;
    }
    // The loop left the column at self, so the expression is set back for the text and the changes
    // below.
    EXPECT_EQ(SumOf("faktor").Scaled, 6667);
    EXPECT_EQ(column->GetSumText(), "0.67");  // the currency decimals of the locale
    // A changed value and a new element derive the sum again and tell the
    // band.
    const int told = view.summaries;
    Member<TBAFloat>(c, "faktor")->SetAsFloat(1.0);
    // The view is told by the change itself, before the sum is read again.
    EXPECT_GT(view.summaries, told);
    // 0.66666 + 1.0 = 1.66666 rounds to 16667; the 0.0001 of the next element makes it 1.66676 and
    // so 16668.
    EXPECT_EQ(column->GetSum().Scaled, 16667);
    Member<TBAFloat>(NewWerte("d"), "faktor")->SetAsFloat(0.0001);
    EXPECT_EQ(column->GetSum().Scaled, 16668);
    // The formats of the form take part.
    grid.DefaultOnGetSumAsString = [](TKernDirectElement* sum, int32_t, const std::string& expression) {
        return expression + "=" + sum->GetStringRepresentation(1);
    };
    // The form's formatter gets the sum and the column's expression and builds the whole text from
    // them.
    EXPECT_EQ(column->GetSumText(), "faktor=1.67");
    // Unsummed columns have no sum.
    grid.Columns().GetItem(0)->SetSummed(false);
    EXPECT_EQ(grid.Columns().GetItem(0)->SumAttribute(), nullptr);
}

TEST_F(GridSums, TheHookLeavesOutWhatMayNotBeReadAndOnSumMakeCurrentMaySupplyTheSum) {
    for (const char* name : {"a", "geheim", "b"})
        Member<TBACurrency>(NewWerte(name), "betrag")->SetAsCurrency(Currency::FromScaled(12500));
    std::vector<std::string> asked;
    SetGridEvaluateHook([&](TKernElement* element, const std::string& expression, TKernIndirectElement* result,
                            bool resubscribe, TKernSubscriber* subscriber) {
        const std::string name = element->EvaluateExpressionAsString("name", 1);
        asked.push_back(name + "." + expression);
        // Evaluated and subscribed before the decision, so the sum can also hear of changes in an
        // element that it leaves out.
        element->EvaluateAndSubscribeToExpression(expression, subscriber, result, resubscribe);
        if (name != "geheim") return true;
        // The result is emptied and false returned, so this element adds nothing: two amounts of
        // 1.25 remain, 25000 scaled.
        result->Clear();
        return false;
    });
    EXPECT_EQ(SumOf("betrag").Scaled, 25000);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.betrag", "geheim.betrag", "b.betrag"}));

    grid.OnSumMakeCurrent = [&](TKernGridColumn* summed, TKernSubscriber*, bool, bool& handled) {
        EXPECT_EQ(summed, column);
        // With handled set, the returned amount is the sum and the amounts in the list are not
        // added.
        handled = true;
        return Currency::FromScaled(42);
    };
    EXPECT_EQ(SumOf("betrag").Scaled, 42);
    // Without a list there is no sum.
    grid.OnSumMakeCurrent = nullptr;
    // The handler is gone, so the list would count again, but without a root there is nothing to
    // add.
    handle.SetRoot(nullptr);
    EXPECT_EQ(SumOf("betrag").Scaled, 0);
}
