#pragma once
// The item model of the object grid (binding/xonKernGrid.h) for a
// QTableView: one model row per data row of the grid (the title row is the
// view's header), one model column per grid column, the indicator column
// included. What a cell shows comes from its cell follower; the model only
// hands it on and tells the view what changed: the rows a display pass
// showed anew (dataChanged, one range of rows at a time), a new row count or
// new columns (a reset), new titles (headerDataChanged). It never evaluates
// anything itself.
#include <QAbstractTableModel>

#include "binding/xonKernGrid.h"

namespace kalmor {

class TKernGridModel : public QAbstractTableModel {
public:
    explicit TKernGridModel(TxonKernCustomGrid& grid, QObject* parent = nullptr);

    TxonKernCustomGrid& Grid() const { return grid_; }
    // Data rows first to last showed anew.
    void RowsChanged(int firstDataRow, int lastDataRow);
    // The grid's row count or the rows' order changed: rows are inserted or
    // removed at the end, and every row shows anew.
    void SyncRows();
    // The columns changed: likewise for columns and the titles.
    void SyncColumns();
    void TitlesChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display: the cell's text; alignment: the column's; background and
    // foreground: the cell's colours; font: the cell's font.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The title's caption, alignment, colour and font.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int GridRows() const;
    TxonKernCustomGrid& grid_;
    // What the view was told.
    int rows_ = 0;
    int columns_ = 0;
};

}  // namespace kalmor
