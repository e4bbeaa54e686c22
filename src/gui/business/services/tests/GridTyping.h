#pragma once
// Typing into a cell of a form's grid as a user does: the cell made
// current, its first key opening the cell's editor, the whole text typed
// over what the editor holds and the up arrow leaving the cell.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <functional>
#include <string>

#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"

namespace kalmor::test {

inline void TypeIntoCell(TKernObjectGrid& grid, TKernGridCellEditing& editing, int column, int row, const char* text,
                         const std::function<void()>& round) {
    grid.Grid().SetCurrentCell(column, row);
    round();
    QTest::keyClick(&grid.View(), text[0]);
    round();
    auto* edit = qobject_cast<QLineEdit*>(editing.EditorWidget());
    if (!edit) {
        ADD_FAILURE() << "no cell editor in column " << column << " for " << text;
        return;
    }
    // (the replay of the first key may come late: the whole text again)
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Up);
    round();
}

}  // namespace kalmor::test
