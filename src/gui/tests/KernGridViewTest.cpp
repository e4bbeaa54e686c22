// The object grid on Qt: a list of services ("Werte": name, date, minutes,
// rate and amount) in a QTableView over the grid's model; what the widget
// shows, which rows a change repaints, the keys and the title clicks, the
// summary band, and a picture of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernDisplayQueue.h"
#include "binding/KernListHandles.h"
#include "gui/controls/KernGridView.h"
#include "gui/forms/BaseForms.h"
#include "gui/models/KernGridModel.h"
#include "gui/platform/QtPaint.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/xonAttributes.h"
#include "kerncore/KernExceptions.h"
#include "ocl/KernOcl.h"
#include "ocl/KernOclStandardOperations.h"
#include "platform/DateTime.h"
#include "testing/kern/AttributeSpace.h"

namespace kalmor::test {
namespace {

// Sets up a space of "Werte" objects, the display queue on Qt's event loop and a handle over all
// services. A test creates services, calls ShowForm() and then acts on the view, the grid behind
// it or the objects; EventLoopRound() carries a change through to the widgets before they are
// checked. grid, view and edit are null until ShowForm() has run.
class QtObjectGrid : public AttributeSpace {
protected:
    void SetUp() override {
        // No business model here: without the program's own operations.
        SetOclExtensionHook(nullptr);
        AttributeSpace::SetUp();
        TKernOcl::RegisterAsSystemEvaluator();
        Open();
        // The toolkit is registered as the poster factory before the queue lists are created, and
        // TearDown takes the steps back in the opposite order. The error handler gathers what the
        // queue's passes throw, so a test can compare errors with an empty list at its end.
        toolkit = std::make_unique<TQtToolkit>();
        SetQueuePosterFactory(toolkit.get());
        CreateQueueLists();
        SetQueueErrorHandler([this](const std::exception& error, TObject*) { errors.push_back(error.what()); });
        handle.SetRoot(System());
        handle.SetExpression("Werte.allInstances");
    }
    void TearDown() override {
        // The form goes first, while the queue and the handle its grid is bound to still exist.
        // The factory is a plain pointer to the toolkit, so it is unset before the toolkit is
        // destroyed, and the error handler, which holds this, does not outlast the test.
        form.reset();
        FreeQueueLists();
        SetQueueErrorHandler(nullptr);
        SetQueuePosterFactory(nullptr);
        toolkit.reset();
        AttributeSpace::TearDown();
    }
    // What Qt's loop does between two handlers: the posted passes and the
    // notices they post, then the repaints they asked for.
    static void EventLoopRound() {
        // Handling one posted event can post the next, hence more than one turn before the
        // repaints are processed.
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    TKernObject* NewService(const std::string& name, int minutes, int64_t rateScaled) {
        TKernObject* werte = New("Werte");
        Member<TBAString>(werte, "name")->SetAsString(name);
        Member<TBAInteger>(werte, "zahl")->SetAsInteger(minutes);
        // The rate is per hour and in ten-thousandths, so 1800000 for 90 minutes gives 2700000,
        // shown as 270.00. Multiplying before dividing keeps the fraction: 45 / 60 alone would be
        // 0 in whole numbers.
        Member<TBACurrency>(werte, "preis")->SetAsCurrency(Currency::FromScaled(rateScaled * minutes / 60));
        // The remainder keeps the day between 1 and 28, valid in any month. 90 minutes give 90 %
        // 28 = 6 and so the 7th.
        Member<TBADateTime>(werte, "datum")->SetAsDateTime(EncodeDate(2026, 12, 1 + minutes % 28));
        return werte;
    }
    // A form with the grid over the services and an edit after it.
    TKernObjectGrid& ShowForm(int width = 560, int height = 260) {
        // The form owns the layout, the grid and the edit through Qt's parents; the raw pointers
        // kept in the fixture end with it. The default width holds all columns, 17 + 200 + 90 + 70
        // + 110 = 487, while the tests that scroll sideways ask for 320.
        form = std::make_unique<QWidget>();
        form->setObjectName("frmLeistungen");
        auto* layout = new QVBoxLayout(form.get());
        grid = new TKernObjectGrid(form.get(), "grdLeistungen");
        view = &grid->View();
        edit = new QLineEdit(form.get());
        edit->setObjectName("edtBemerkung");
        layout->addWidget(grid);
        layout->addWidget(edit);
        TxonKernGrid& g = grid->Grid();
        struct Column {
            const char* expression;
            const char* caption;
            int width;
            TKernAlignment alignment;
            bool summed;
        };
        // Must be the first column added: column 0 is the fixed one, and the data columns count
        // from 1 in the checks.
        g.AddColumn();  // the indicator
        for (const Column& c : std::vector<Column>{{"name", "Leistung", 200, TKernAlignment::Left, false},
                                                   {"datum", "Datum", 90, TKernAlignment::Left, false},
                                                   {"zahl", "Minuten", 70, TKernAlignment::Right, false},
                                                   {"preis", "Betrag", 110, TKernAlignment::Right, true}}) {
            xongrid::TKernGridColumn* column = g.AddColumn();
            column->KernProperties().SetExpression(c.expression);
            column->Title().SetCaption(c.caption);
            column->SetWidth(c.width);
            column->SetAlignment(c.alignment);
            column->Title().SetAlignment(c.alignment);
            column->SetSummed(c.summed);
        }
        g.SetShowSummary(true);
        g.SummaryHeight = g.DefaultRowHeight + 2;
        // Called after the switch and the height are set, so that the band takes over both.
        grid->UpdateSummaryBand();
        g.SetKernHandle(&handle);
        form->resize(width, height);
        form->show();
        form->activateWindow();
        // Qt gives the keyboard focus only within an active window, so the focus tests would fail
        // if the form were used earlier.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        EventLoopRound();
        return *grid;
    }
    // Takes rows as the model counts them, from 0 without the titles. The grid's own Row(),
    // TopRow() and SetCurrentCell() count the title row as 0, so its row 2 is row 1 here, and
    // SetCurrentCell takes the column first.
    QString Cell(int row, int column) { return view->Model().index(row, column).data().toString(); }

    std::unique_ptr<TQtToolkit> toolkit;
    std::vector<std::string> errors;
    TKernListHandle handle;
    std::unique_ptr<QWidget> form;
    TKernObjectGrid* grid = nullptr;
    TKernGridView* view = nullptr;
    QLineEdit* edit = nullptr;
};

TEST_F(QtObjectGrid, TheViewShowsTheRowsAmountsRightAlignedAndTheSums) {
    // The amounts are 270.00, 112.50 and 45.00, which make the 427.50 expected of the band; the
    // fourth service below adds 120.00 to reach 547.50.
    NewService("Beratung", 90, 1800000);
    NewService("Entwicklung", 45, 1500000);
    NewService("Reise", 30, 900000);
    ShowForm();
    ASSERT_EQ(view->Model().rowCount(), 3);
    ASSERT_EQ(view->Model().columnCount(), 5);
    EXPECT_EQ(Cell(0, 1), "Beratung");
    EXPECT_EQ(Cell(0, 2), "07.12.2026");
    EXPECT_EQ(Cell(1, 4), "112.50");
    EXPECT_EQ(Cell(0, 0), "");  // the indicator column
    // Masked, because the alignment also carries a vertical part that is of no interest here.
    EXPECT_EQ(view->Model().index(0, 4).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    EXPECT_EQ(view->Model().headerData(4, Qt::Horizontal).toString(), "Betrag");
    EXPECT_EQ(view->columnWidth(0), 17);
    // The band lies under the rows and shows the sums of the summed columns.
    TKernGridSummaryBand& band = grid->SummaryBand();
    EXPECT_TRUE(band.isVisible());
    // bottom() of a QRect is its last row of pixels, so the band that follows without a gap begins
    // one further down.
    EXPECT_EQ(band.geometry().top(), view->geometry().bottom() + 1);
    EXPECT_EQ(band.height(), grid->Grid().SummaryHeight);
    EXPECT_EQ(band.SumText(4), "427.50");
    // Column 3, the minutes, is not marked as summed and so has no text, although it holds
    // numbers.
    EXPECT_EQ(band.SumText(3), "");
    // A new service is a new row and joins the sums.
    NewService("Support", 60, 1200000);
    EventLoopRound();
    EXPECT_EQ(view->Model().rowCount(), 4);
    EXPECT_EQ(Cell(3, 1), "Support");
    EXPECT_EQ(band.SumText(4), "547.50");
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(QtObjectGrid, AFormFindsTheObjectOfTheCellUnderAPositionAndNoneOutsideTheDataRows) {
    ShowForm();
    // An empty list shows one empty row, which holds no object.
    ASSERT_EQ(view->Model().rowCount(), 1);
    EXPECT_EQ(TfrmObjectBase::GetGridObjectAt(*view, view->visualRect(view->Model().index(0, 1)).center()), nullptr);
    TKernObject* beratung = NewService("Beratung", 90, 1800000);
    TKernObject* reise = NewService("Reise", 30, 900000);
    EventLoopRound();
    // Two services make two rows: the empty row stands in for an empty list and is gone as soon as
    // there is an element.
    ASSERT_EQ(view->Model().rowCount(), 2);
    // Goes through the middle of the cell's rectangle, in the coordinates of the view's viewport,
    // the same that a mouse position there would have.
    const auto at = [&](int row, int column) {
        return TfrmObjectBase::GetGridObjectAt(*view, view->visualRect(view->Model().index(row, column)).center());
    };
    EXPECT_EQ(at(0, 1), beratung);
    EXPECT_EQ(at(1, 4), reise);
    EXPECT_EQ(at(1, 0), reise);  // the indicator cell of the row
    // Below the last row, and above the rows (the title row is no cell of the viewport).
    const QRect last = view->visualRect(view->Model().index(1, 1));
    // 30 pixels below the last row is still inside the view but on no row, so the answer must be
    // null and not the nearest object.
    EXPECT_EQ(TfrmObjectBase::GetGridObjectAt(*view, QPoint(last.center().x(), last.bottom() + 30)), nullptr);
    EXPECT_EQ(TfrmObjectBase::GetGridObjectAt(*view, QPoint(last.center().x(), -5)), nullptr);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(QtObjectGrid, AChangeOfOneMemberOnOneOfTenThousandRowsRepaintsThatRowOnce) {
    std::vector<TKernObject*> services;
    for (int i = 0; i < 10000; ++i) services.push_back(NewService("L" + std::to_string(i), i % 600, 1000000));
    ShowForm();
    EXPECT_EQ(view->Model().rowCount(), 10000);
    // Brings row 5000 into sight as the third one from the top. The scroll bar counts data rows
    // and TopRow() counts the titles too, hence 4999 for 4998.
    view->verticalScrollBar()->setValue(4998);
    EventLoopRound();
    EXPECT_EQ(Cell(5000, 1), "L5000");
    EXPECT_EQ(grid->Grid().TopRow(), 4999);

    QSignalSpy changed(&view->Model(), &QAbstractItemModel::dataChanged);
    // Twenty changes without a turn of the event loop in between. They only mark the cell for the
    // queue, so no signal comes yet; the round afterwards must report them as one change, with the
    // last text.
    for (int i = 0; i < 20; ++i) Member<TBAString>(services[5000], "name")->SetAsString("neu " + std::to_string(i));
    EXPECT_EQ(changed.count(), 0);
    EventLoopRound();
    ASSERT_EQ(changed.count(), 1);
    // The signal's first two arguments are the top left and the bottom right cell; both in row
    // 5000 means that no other row is repainted.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 5000);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 5000);
    EXPECT_EQ(Cell(5000, 1), "neu 19");
    // Another round without changes says nothing.
    EventLoopRound();
    // Still the one signal from before: a round in which nothing has changed must not repaint.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(QtObjectGrid, TabAtTheEndAndCtrlTabGiveTheFocusToTheNextControl) {
    NewService("Beratung", 90, 1800000);
    NewService("Reise", 30, 900000);
    ShowForm();
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    // Inside the row Tab moves the grid's cell, from column 1 to 2, and the focus stays. Ctrl+Tab
    // leaves the grid from any cell, which the next key shows from the middle of the first row.
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->Grid().Col(), 2);
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(edit->hasFocus());

    grid->setFocus();
    // Column 4, row 2 is the last cell of two services, the one place where a plain Tab leaves the
    // grid. The Down key in between must neither move on nor add a row, or the Tab would start
    // from somewhere else.
    grid->Grid().SetCurrentCell(4, 2);
    QTest::keyClick(view, Qt::Key_Down);  // the last row, amNone: nothing
    EXPECT_EQ(grid->Grid().Row(), 2);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(view->currentIndex().row(), 1);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(QtObjectGrid, ATitleDoubleClickSortsThroughTheFormAndShowsTheSortGlyph) {
    NewService("Reise", 30, 900000);
    NewService("Beratung", 90, 1800000);
    NewService("Entwicklung", 45, 1500000);
    ShowForm();
    TxonSortComparer comparer;
    std::vector<int> orders;
    // Sorting is left to the form: the grid names the expression and the order, and the handler
    // puts a comparer on the handle. Without this handler the rows would keep their order.
    grid->Grid().OnSetOrder = [&](TxonKernCustomGrid*, const std::string& expression, TxonSortOrder order) {
        orders.push_back(order);
        comparer.SetExpression(expression);
        comparer.SetOrder(order);
        handle.SetKernComparer(order == coNone ? nullptr : &comparer);
    };
    QHeaderView* header = view->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(1) + 20, header->height() / 2);
    // The point is fixed once and used for both double clicks; sorting moves rows, not columns, so
    // it stays on the title of column 1.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    EventLoopRound();
    EXPECT_EQ(orders, std::vector<int>{coAscending});
    auto* titles = dynamic_cast<TKernGridHeader*>(header);
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->SortGlyph(1), TxonGridGlyph::Ascending);
    EXPECT_EQ(titles->SortGlyph(4), std::nullopt);
    // Right of the left-aligned caption, inside its section.
    const QRect glyph = titles->SortGlyphRect(1);
    // The caption starts at the left edge, so a glyph more than 50 pixels in lies behind it; the
    // next section's start is the limit on the right.
    EXPECT_GT(glyph.left(), header->sectionViewportPosition(1) + 50);
    EXPECT_LT(glyph.right(), header->sectionViewportPosition(2));
    EXPECT_EQ(Cell(0, 1), "Beratung");
    EXPECT_EQ(Cell(2, 1), "Reise");

    // An error of the form's handler does not escape into Qt's loop.
    grid->Grid().OnSetOrder = [](TxonKernCustomGrid*, const std::string&, TxonSortOrder) {
        throw EKern("kein Vergleich");
    };
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    // The second double click turns ascending into descending. The column keeps that new order
    // even though the handler threw and the rows were not sorted by it.
    EXPECT_EQ(grid->Grid().Columns().GetItem(1)->GetOrder(), coDescending);
    // The comparer is a local of this test and the handle a member of the fixture, so the handle
    // must let go of it before the test ends.
    handle.SetKernComparer(nullptr);

    // A click on the indicator's title selects every row.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(grid->Grid().IsSelectedDataRow(row)) << row;
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(QtObjectGrid, TheIndicatorColumnStaysAtTheLeftWhileTheDataColumnsScrollSideways) {
    for (int i = 0; i < 30; ++i) NewService("Leistung " + std::to_string(i + 1), 10 + i, 1200000);
    ShowForm(320, 300);
    TKernGridFixedView& fixed = view->FixedView();
    ASSERT_TRUE(fixed.isVisible());
    // The frozen part is a second view on the same model and delegate. It hides the data columns
    // instead of holding data of its own, so both views show one state.
    EXPECT_EQ(fixed.model(), view->model());
    EXPECT_EQ(fixed.itemDelegate(), view->itemDelegate());
    for (int column = 1; column < 5; ++column) EXPECT_TRUE(fixed.isColumnHidden(column)) << column;
    EXPECT_FALSE(fixed.isColumnHidden(0));
    QScrollBar* sideways = view->horizontalScrollBar();
    // Makes sure that there is something to scroll; in a form wide enough for all columns the
    // checks below would say nothing.
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    view->verticalScrollBar()->setValue(10);
    EventLoopRound();
    // The data columns moved left, the indicator did not: it lies at x 0 of
    // the rows, as wide as the column, its rows those of the view.
    EXPECT_LT(view->columnViewportPosition(0), 0);
    EXPECT_EQ(fixed.geometry().left(), view->viewport()->geometry().left());
    EXPECT_EQ(fixed.width(), 17);
    EXPECT_EQ(fixed.columnViewportPosition(0), 0);
    EXPECT_EQ(fixed.horizontalHeader()->height(), view->horizontalHeader()->height());
    EXPECT_EQ(fixed.verticalScrollBar()->value(), 10);
    // Five pixels into row 12 is well inside it. With row 10 at the top it is the third row, and
    // it must lie at the same height in both views.
    const int y = fixed.rowViewportPosition(12) + 5;
    EXPECT_EQ(view->rowViewportPosition(12) + 5, y);
    EXPECT_EQ(fixed.indexAt(QPoint(3, y)), view->Model().index(12, 0));
    // The wheel over the indicator scrolls both.
    QWheelEvent wheel(QPointF(5, y), fixed.viewport()->mapToGlobal(QPointF(5, y)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent straight to the viewport of the indicator, as the pointer would be over it. An angle of
    // -120 is one notch down, so the value must rise above 10.
    QApplication::sendEvent(fixed.viewport(), &wheel);
    EXPECT_GT(view->verticalScrollBar()->value(), 10);
    EXPECT_EQ(fixed.verticalScrollBar()->value(), view->verticalScrollBar()->value());
    // Scrolled back, because y was measured with row 10 at the top and must point to row 12 again
    // for the click.
    view->verticalScrollBar()->setValue(10);
    // The indicator is the grid's: a click on it selects that row and makes
    // it current; its title selects every row.
    QTest::mouseClick(fixed.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
    EXPECT_TRUE(grid->Grid().IsSelectedDataRow(12));
    EXPECT_EQ(handle.GetCurrentIndex(), 12);
    EXPECT_TRUE(grid->Grid().IsCurrentDataRow(12));
    QTest::mouseClick(fixed.horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, fixed.horizontalHeader()->height() / 2));
    for (int row : {0, 12, 29}) EXPECT_TRUE(grid->Grid().IsSelectedDataRow(row)) << row;
    // A cell moved to comes into sight beside the indicator, not under it.
    grid->Grid().SetCurrentCell(1, 13);
    // Row 13 of the grid is row 12 of the model and already in sight, so this move can only scroll
    // sideways. Bringing the column to x 0 would not do: it has to start right of the 17 pixels
    // that the indicator covers.
    EventLoopRound();
    EXPECT_GE(view->columnViewportPosition(1), view->FixedWidth());
    // Without fixed columns nothing is frozen.
    grid->Grid().SetFixedCols(0);
    EXPECT_FALSE(fixed.isVisible());
    EXPECT_EQ(view->FixedWidth(), 0);
    grid->Grid().SetFixedCols(1);
    EXPECT_TRUE(fixed.isVisible());
    EXPECT_EQ(fixed.width(), 17);
    const std::string folder = KALMOR_SCREENSHOT_FOLDER;
    std::filesystem::create_directories(folder);
    // The move to column 1 scrolled the view back, so it is scrolled to the right again for the
    // picture.
    sideways->setValue(sideways->maximum());
    EventLoopRound();
    ASSERT_TRUE(form->grab().toImage().save(QString::fromStdString(folder + "/ObjectGridScrolled.png")));
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(QtObjectGrid, FixedRowsAboveTheTitleRowAreDrawnByTheFormAndTheIndicatorStaysAtTheLeft) {
    for (int i = 0; i < 12; ++i) NewService("Leistung " + std::to_string(i + 1), 10 + i, 1200000);
    ShowForm(320, 320);
    TKernGridFixedRowsBand& band = grid->FixedRowsBand();
    EXPECT_FALSE(band.isVisible());
    struct Drawn {
        int col, row;
        QRect rect;
    };
    std::vector<Drawn> drawn;
    TxonKernGrid& g = grid->Grid();
    g.OnDrawCell = [&](TxonKernCustomGrid* sender, xongrid::TKernGridColumn* column, int col, int row,
                       const TKernRect& rect, ICanvas& canvas) {
        // No column belongs to a fixed row's cell, so the handler gets null for it and has to go
        // by col and row.
        EXPECT_EQ(sender, &g);
        EXPECT_EQ(column, nullptr);
        drawn.push_back({col, row, QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top)});
        if (col == 1) canvas.DrawText("Dezember 2026", rect, {TKernAlignment::Left, false, true});
    };
    // The title row counts as a fixed row, so 2 leaves one row for the band above the titles.
    g.SetFixedRows(2);
    EventLoopRound();
    // One fixed row above the titles, right above the view; the data rows
    // begin with the first service still.
    ASSERT_TRUE(band.isVisible());
    EXPECT_EQ(band.height(), g.DefaultRowHeight);
    EXPECT_EQ(band.geometry().bottom() + 1, view->geometry().top());
    EXPECT_EQ(view->Model().rowCount(), 12);
    EXPECT_EQ(Cell(0, 1), "Leistung 1");
    // The band may have been painted while the events were processed; emptied here, the list holds
    // just the calls of the grab.
    drawn.clear();
    (void)band.grab();
    // The columns in sight, the fixed one last (over the others).
    std::vector<int> columns;
    for (const Drawn& d : drawn) {
        columns.push_back(d.col);
        EXPECT_EQ(d.row, 0);
    }
    // Column 3 would begin at 17 + 200 + 90 = 307, out of sight in a form 320 wide with the
    // layout's margins, so it is not drawn. The indicator comes last so that it covers what has
    // been scrolled beneath it.
    EXPECT_EQ(columns, (std::vector<int>{1, 2, 0}));
    // The band and the view's viewport do not begin at the same x, so both are mapped to the form.
    // The difference is where the rows' left edge lies in the band.
    const int rowsLeft = view->viewport()->mapTo(form.get(), QPoint(0, 0)).x() - band.mapTo(form.get(), QPoint(0, 0)).x();
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(band.CellRect(col, 0).left(), rowsLeft + view->columnViewportPosition(col)) << col;
    // Scrolled sideways, the indicator's cell stays, the others move.
    QScrollBar* sideways = view->horizontalScrollBar();
    sideways->setValue(sideways->maximum());
    EventLoopRound();
    drawn.clear();
    (void)band.grab();
    ASSERT_EQ(drawn.back().col, 0);
    EXPECT_EQ(drawn.back().rect.left(), rowsLeft);
    EXPECT_EQ(band.CellRect(1, 0).left(), rowsLeft + view->columnViewportPosition(1));
    // Shows that column 1 now reaches under the indicator; without that, a fixed cell drawn last
    // would make no difference.
    EXPECT_LT(view->columnViewportPosition(1), 17);
    // Its top-left cell selects every row.
    QTest::mouseClick(&band, Qt::LeftButton, Qt::NoModifier, band.CellRect(0, 0).center());
    for (int row : {0, 5, 11}) EXPECT_TRUE(g.IsSelectedDataRow(row)) << row;
    sideways->setValue(0);
    g.SetCurrentCell(1, 3);
    EventLoopRound();
    const std::string folder = KALMOR_SCREENSHOT_FOLDER;
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(form->grab().toImage().save(QString::fromStdString(folder + "/ObjectGridFixedRows.png")));
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(QtObjectGrid, APictureOfTheGridWithItsSumsBand) {
    const char* names[] = {"Beratung Offerte", "Entwicklung Schnittstelle", "Reise Bern", "Support Telefon",
                           "Schulung Team", "Projektleitung", "Dokumentation", "Test und Abnahme"};
    // Service i has 15 * (i + 1) + 5 minutes at a rate of 120 + 15 * i an hour. "Reise Bern", i =
    // 2, has 50 minutes at 150 and so 125.00; all eight together make 1'825.00.
    for (int i = 0; i < 8; ++i) NewService(names[i], 15 * (i + 1) + 5, 1200000 + 150000 * i);
    ShowForm(600, 300);
    // Row 3 of the grid is row 2 of the model, so this and SelectRow(2) mean the same service,
    // "Reise Bern", which has to stay current and selected through the sorting below.
    grid->Grid().SetCurrentCell(1, 3);
    grid->Grid().SelectRow(2, {});
    grid->setFocus();
    EventLoopRound();
    const std::string folder = KALMOR_SCREENSHOT_FOLDER;
    std::filesystem::create_directories(folder);
    const QImage image = form->grab().toImage();
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/ObjectGrid.png")));
    EXPECT_EQ(grid->SummaryBand().SumText(4), "1'825.00");

    // More rows than fit, sorted by the amount, descending.
    for (int i = 0; i < 30; ++i) NewService("Nachtrag " + std::to_string(i + 1), 10 + 7 * i, 1500000);
    TxonSortComparer comparer;
    grid->Grid().OnSetOrder = [&](TxonKernCustomGrid*, const std::string& expression, TxonSortOrder order) {
        comparer.SetExpression(expression);
        comparer.SetOrder(order);
        handle.SetKernComparer(order == coNone ? nullptr : &comparer);
    };
    // Setting the order on the column calls the same handler as a double click on its title.
    grid->Grid().Columns().GetItem(4)->SetOrder(coDescending);
    EventLoopRound();
    EXPECT_EQ(Cell(0, 4), "532.50");
    // The selected current row scrolled into sight; the indicator beside
    // it shows its glyphs, on the same row.
    const int current = grid->Grid().DataRow();
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view->FixedView().verticalScrollBar()->value(), view->verticalScrollBar()->value());
    EXPECT_EQ(view->FixedView().rowViewportPosition(current), view->rowViewportPosition(current));
    EXPECT_EQ(Cell(current, 1), "Reise Bern");
    EXPECT_TRUE(grid->Grid().IsSelectedDataRow(current));
    auto* titles = dynamic_cast<TKernGridHeader*>(view->horizontalHeader());
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->SortGlyph(4), TxonGridGlyph::Descending);
    // Before the right-aligned caption, inside its section.
    const QRect glyph = titles->SortGlyphRect(4);
    QHeaderView* header = view->horizontalHeader();
    // A right-aligned caption ends at the section's right edge, so its left end is found by taking
    // its width in the title font off that edge. The glyph has to end before it.
    const int captionLeft = header->sectionViewportPosition(4) + header->sectionSize(4) -
                            QFontMetrics(ToQFont(grid->Grid().TitleFont)).horizontalAdvance("Betrag");
    EXPECT_GT(glyph.left(), header->sectionViewportPosition(4));
    EXPECT_LT(glyph.right(), captionLeft);
    const QImage sorted = form->grab().toImage();
    ASSERT_TRUE(sorted.save(QString::fromStdString(folder + "/ObjectGridSorted.png")));
    // The comparer ends with this test while the handle lives on in the fixture, so it is taken
    // off first.
    handle.SetKernComparer(nullptr);
}

}  // namespace
}  // namespace kalmor::test
