#pragma once
// Editing the cells of the object grid's widget (gui/controls/KernGridView.h)
// with the rules of binding/xonKernGridEdit.h: a cell editor placed over the
// current cell as the view's delegate editor. A column without control edits
// its text in a line edit; a column may embed a lookup combo, an edit with
// buttons (both write their member themselves) or a check box (which writes
// "T" or "F"); the cells of an edit's column show their texts as the edit
// does (its CharCase and PasswordChar). A printable key on the grid opens
// the editor on the current cell (when the cell may be shown and changed)
// and is typed into it; on the new row the first key creates the object
// and the editor continues on the new object's cell with that key. Moving to another cell, Tab and the
// arrow keys commit (bapExit writes; a refused value is reported and the
// cell shows the stored value again); Escape drops the pending change.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <map>

#include "binding/xonKernGridEdit.h"
#include "gui/controls/KernGridView.h"

class QCheckBox;

namespace kalmor {

class TKernCombo;
class TKernLinkEdit;
class TKernGridCellEditing;

class TKernGridEditDelegate : public TKernGridDelegate {
public:
    TKernGridEditDelegate(TKernGridView& view, TKernGridCellEditing& editing)
        : TKernGridDelegate(view), editing_(editing) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    TKernGridCellEditing& editing_;
};

class TKernGridCellEditing : public QObject {
public:
    explicit TKernGridCellEditing(TKernGridView& view);
    ~TKernGridCellEditing() override;

    TxonKernGridEditor& Editor() { return editor_; }
    // The controls a column embeds (owned by the form; hidden while not
    // editing).
    void SetColumnCombo(int column, TKernCombo* combo);
    void SetColumnEdit(int column, TKernLinkEdit* edit);
    void SetColumnCheckBox(int column);
    // The column edits its text again (its control is no longer used).
    void ClearColumnControl(int column);
    // The open editor's widget, or nullptr.
    QWidget* EditorWidget() const { return widget_; }
    // Opens the editor on the current cell when the rules let it show.
    bool OpenEditor();
    // Commits (when asked) and closes the editor.
    void CloseEditor(bool commit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TKernGridEditDelegate;
    QWidget* CreateEditorWidget(QWidget* parent, const QModelIndex& index);
    void ReleaseEditorWidget(QWidget* widget);
    void TypeInto(const QString& text);

    TKernGridView& view_;
    TxonKernGridEditor editor_;
    TKernGridEditDelegate delegate_;
    std::map<int, QWidget*> controls_;
    QPersistentModelIndex open_;
    QPointer<QWidget> widget_;
    bool closing_ = false;
    bool viewGone_ = false;
};

}  // namespace kalmor
