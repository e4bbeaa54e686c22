#pragma once
// The two-column selection of the GUI helper's SelectFromList: a caption, a
// text above the rows, two column captions, the rows and their keys (none:
// a row's key is its first column's text). The row whose key equals the
// preset key (case ignored; the last of several) is selected when it opens;
// no row when none matches. OK (or a double click on a row) answers the
// selected row's key (the preset key when no row is selected), Abbrechen,
// Escape and the close box an empty text. Typing into the search field of a
// column clears the other one and selects the first row whose text in that
// column begins with the typed text (letter case counts).
#include <QDialog>

#include <string>
#include <vector>

class QDialogButtonBox;
class QLineEdit;
class QTreeWidget;

namespace kalmor {

// The row of the selection dialogs: "OK" (btnOK, the default) accepts the
// dialog, "Abbrechen" (btnCancel) rejects it.
QDialogButtonBox* OkCancelButtons(QDialog& dialog);

class TfrmSelectionDlg : public QDialog {
public:
    TfrmSelectionDlg(QWidget* parent, const std::string& caption, const std::string& text,
                     const std::string& col1Caption, const std::string& col2Caption, const std::string& defaultKey,
                     const std::vector<std::string>& col1, const std::vector<std::string>& col2,
                     const std::vector<std::string>* keys);
    QTreeWidget& Rows() const { return *rows_; }
    // The answer once the dialog ended as it did.
    std::string Answer(bool accepted) const;
    std::string Execute();

private:
    void Search(int column, QLineEdit& typed, QLineEdit& other);

    QTreeWidget* rows_;
    QLineEdit* search1_;
    QLineEdit* search2_;
    std::vector<std::string> keys_;
    std::string defaultKey_;
};

// The selection over the owner window: result := the answer (the preset when
// OK leaves no row selected, empty when cancelled).
void SelectFromListDialog(QWidget* owner, const std::string& caption, const std::string& text,
                          const std::string& col1Caption, const std::string& col2Caption, const std::string& preset,
                          const std::vector<std::string>& col1, const std::vector<std::string>& col2,
                          const std::vector<std::string>* keys, std::string& result);

}  // namespace kalmor
