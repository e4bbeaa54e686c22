/*
 * Feeds a Qt table view from the object grid, leaving out the grid's fixed rows. The counts last
 * announced to the view are kept in rows_ and columns_, while data and headerData read the grid
 * live. After a change of the grid, the Sync methods compare its present counts with the stored
 * ones, announce the difference at the end and mark the whole range as changed, so that the view
 * asks data again. RowsChanged marks a range without touching the counts.
 */
#include "gui/models/KernGridModel.h"

#include <algorithm>

#include "base/Exception.h"
#include "gui/platform/QtPaint.h"
#include "gui/platform/QtText.h"

namespace kalmor {

// GridRows reads grid_, which is declared before rows_ and so is already bound here.
TKernGridModel::TKernGridModel(TxonKernCustomGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), rows_(GridRows()), columns_(grid.ColCount()) {}

// With 10 grid rows of which 1 is fixed, 9 are data rows; a grid with fewer rows than fixed ones
// gives 0, not a negative count.
int TKernGridModel::GridRows() const { return std::max(0, grid_.RowCount() - grid_.GetFixedRows()); }

void TKernGridModel::RowsChanged(int firstDataRow, int lastDataRow) {
    // The range is cut to the announced rows: with rows_ at 5, a change of 3 to 9 is reported as 3
    // to 4.
    if (rows_ == 0 || columns_ == 0 || firstDataRow >= rows_) return;
    emit dataChanged(index(std::max(firstDataRow, 0), 0), index(std::min(lastDataRow, rows_ - 1), columns_ - 1));
}

void TKernGridModel::SyncRows() {
    const int rows = GridRows();
    if (rows > rows_) {
        // Qt needs the count to change between begin and end; growing from 5 to 8 announces rows 5
        // to 7.
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    // Sent with an unchanged count too, since a new order of the rows shows only when the cells
    // are read again.
    if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

void TKernGridModel::SyncColumns() {
    const int columns = grid_.ColCount();
    if (columns > columns_) {
        beginInsertColumns(QModelIndex(), columns_, columns - 1);
        columns_ = columns;
        endInsertColumns();
    } else if (columns < columns_) {
        beginRemoveColumns(QModelIndex(), columns, columns_ - 1);
        columns_ = columns;
        endRemoveColumns();
    }
    TitlesChanged();
    if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

void TKernGridModel::TitlesChanged() {
    if (columns_ > 0) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

int TKernGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TKernGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant TKernGridModel::data(const QModelIndex& index, int role) const {
    // Checked against the live grid, which may already have shrunk while the view still asks by
    // the announced counts.
    if (!index.isValid() || index.column() >= grid_.Columns().Count() || index.row() >= GridRows()) return {};
    const int column = index.column(), row = index.row();
    xongrid::TKernGridColumn* col = grid_.Columns().GetItem(column);
    try {
        switch (role) {
        case Qt::DisplayRole: return ToQString(grid_.GetCellText(column, row));
        case Qt::TextAlignmentRole: return QVariant::fromValue(ToQtAlignment(col->GetAlignment()));
        case Qt::BackgroundRole: return ToQColor(grid_.CellColor(column, row));
        case Qt::ForegroundRole: return FontColor(grid_.CellFont(column, row));
        case Qt::FontRole: return ToQFont(grid_.CellFont(column, row));
        default: return {};
        }
    } catch (const std::exception&) {
        // The follower framework reports errors of displays; a cell that
        // cannot be read shows nothing.
        return {};
    }
}

QVariant TKernGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= grid_.Columns().Count())
        return QAbstractTableModel::headerData(section, orientation, role);
    const xongrid::TKernColumnTitle& title = grid_.Columns().GetItem(section)->Title();
    switch (role) {
    // Fixed columns get an empty caption.
    case Qt::DisplayRole: return section < grid_.GetFixedCols() ? QString() : ToQString(title.GetCaption());
    case Qt::TextAlignmentRole: return QVariant::fromValue(ToQtAlignment(title.GetAlignment()));
    case Qt::BackgroundRole: return ToQColor(title.GetColor());
    case Qt::FontRole: return ToQFont(title.GetFont());
    default: return {};
    }
}

Qt::ItemFlags TKernGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

}  // namespace kalmor
