#pragma once
// The lookup combo's widget: a read-only edit with the drop-down button at
// its right edge and a frameless drop-down window that does not take the
// focus, a table of the popup grid's rows. The rules are the combo's of
// binding/xonKernCombo.h; the widget shows its text and selection, places
// the drop-down where it answers and hands keys and clicks to it: typed
// characters and Backspace search, Ctrl+Down, Alt+Up, Alt+Down and the button open and close,
// Up and Down move the drop-down's row, Enter and a click in the drop-down
// write the row into the link and close, Escape closes and shows the link
// again, leaving while open writes and closes. Errors of writing are
// reported and the drop-down closes anyway. The shown text's selection is
// painted only while the combo has the focus.
#include <QLineEdit>

#include <memory>
#include <string>
#include <vector>

#include "binding/xonKernCombo.h"

class QTableView;
class QToolButton;

namespace kalmor {

class TKernGridModel;
class TQtToolkit;

class TKernCombo : public QLineEdit, private IxonGridView {
public:
    explicit TKernCombo(QWidget* parent = nullptr, const std::string& name = "cbx");
    ~TKernCombo() override;

    TxonKernCombo& Combo() { return combo_; }
    // The drop-down window (hidden while closed).
    QWidget* DropDownWindow() const { return popup_.get(); }
    QTableView* DropDownTable() const { return table_; }
    QToolButton* Button() const { return button_; }
    void DropDown();
    void CloseUp();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RowsChanged(int firstDataRow, int lastDataRow) override;
    void RowCountChanged() override;
    void ColumnsChanged() override;
    void CurrentCellChanged() override;
    void ApplyAndCloseUp();
    // The selected text is painted as selected only while the combo has the
    // focus.
    void PaintSelection(bool shown);
    void ShowCurrentRow();

    std::unique_ptr<TQtToolkit> toolkit_;
    TxonKernCombo combo_;
    QToolButton* button_ = nullptr;
    std::unique_ptr<QWidget> popup_;
    QTableView* table_ = nullptr;
    TKernGridModel* model_ = nullptr;
};

// A column of a lookup combo's drop-down: the member shown, its width.
struct TComboColumn {
    const char* Expression;
    int Width;
};

// A lookup combo that edits the cells of a grid column, hidden until the
// grid places it (gui/controls/KernGridEditing.h), its object name the
// name a column names it by: it offers the elements of the lookup
// expression on the lookup handle's value (the handle's list itself for an
// empty expression) in the drop-down columns, and shows the linked object
// through `shown` when given.
TKernCombo* NewColumnCombo(QWidget* parent, const std::string& name, TKernElementHandle* lookupHandle,
                           const std::string& lookup, const std::vector<TComboColumn>& columns,
                           const std::string& shown = "");

}  // namespace kalmor
