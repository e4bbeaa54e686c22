/*
 * Fills a two-column list, lets the user pick a row by click or by typed prefix, and turns the
 * chosen row back into its key. The constructor builds the widgets and appends to keys_ in the
 * same loop that adds the rows, so a row's index is also its key's index. Answer relies on that
 * pairing, so the list must not be sorted or have rows added or removed without changing keys_
 * too. SelectFromListDialog runs the whole sequence on a dialog that lives for one call.
 */
#include "gui/dialogs/SelectionDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "gui/platform/QtText.h"

namespace kalmor {

// The box is returned without a parent; the caller has to put it into a layout of the dialog,
// which then owns it.
QDialogButtonBox* OkCancelButtons(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(ToQString(Translate("OK")), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    buttons->addButton(ToQString(Translate("Abbrechen")), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

TfrmSelectionDlg::TfrmSelectionDlg(QWidget* parent, const std::string& caption, const std::string& text,
                                   const std::string& col1Caption, const std::string& col2Caption,
                                   const std::string& defaultKey, const std::vector<std::string>& col1,
                                   const std::vector<std::string>& col2, const std::vector<std::string>* keys)
    : QDialog(parent), rows_(new QTreeWidget), search1_(new QLineEdit), search2_(new QLineEdit),
      defaultKey_(defaultKey) {
    setObjectName("frmSelectionDlg");
    setWindowTitle(ToQString(caption));
    auto* label = new QLabel(ToQString(text));
    label->setObjectName("lblText");
    label->setWordWrap(true);
    auto* searchPanel = new QWidget;
    searchPanel->setObjectName("pnlSearch");
    auto* searchLayout = new QHBoxLayout(searchPanel);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    search1_->setObjectName("edtSearch1");
    search2_->setObjectName("edtSearch2");
    search1_->setFixedWidth(90);
    searchLayout->addWidget(search1_);
    searchLayout->addWidget(search2_, 1);
    rows_->setObjectName("grdList");
    rows_->setRootIsDecorated(false);
    rows_->setUniformRowHeights(true);
    rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rows_->setHeaderLabels({ToQString(col1Caption), ToQString(col2Caption)});
    rows_->header()->setStretchLastSection(true);
    rows_->setColumnWidth(0, 90);
    rows_->setColumnWidth(1, 205);
    QTreeWidgetItem* preset = nullptr;
    for (size_t i = 0; i < col1.size(); ++i) {
        // Missing second texts become empty, so col1 alone sets the number of rows.
        const std::string second = i < col2.size() ? col2[i] : std::string();
        auto* item = new QTreeWidgetItem(rows_, {ToQString(col1[i]), ToQString(second)});
        item->setSizeHint(0, QSize(90, 18));
        // A key list shorter than col1 is filled up from the first column: with keys {"a"} and
        // three rows, row 0 gets "a", rows 1 and 2 their own first text.
        keys_.push_back(keys && i < keys->size() ? (*keys)[i] : col1[i]);
        if (text::SameText(keys_.back(), defaultKey)) preset = item;
    }
    if (preset) {
        rows_->setCurrentItem(preset);
    } else {
        rows_->setCurrentItem(nullptr);
        rows_->clearSelection();
    }
    QDialogButtonBox* buttons = OkCancelButtons(*this);
    connect(rows_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    // textEdited reports typing only, not clear() or setText(), so emptying the other field in
    // Search does not start a search there.
    connect(search1_, &QLineEdit::textEdited, this, [this] { Search(0, *search1_, *search2_); });
    connect(search2_, &QLineEdit::textEdited, this, [this] { Search(1, *search2_, *search1_); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(searchPanel);
    layout->addWidget(rows_);
    layout->addWidget(buttons);
    resize(340, 360);
}

// An empty text is a prefix of every row and so selects the first one. When nothing matches, the
// current row stays as it was.
void TfrmSelectionDlg::Search(int column, QLineEdit& typed, QLineEdit& other) {
    other.clear();
    const QString text = typed.text();
    for (int i = 0; i < rows_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = rows_->topLevelItem(i);
        if (item->text(column).startsWith(text, Qt::CaseSensitive)) {
            rows_->setCurrentItem(item);
            rows_->scrollToItem(item);
            return;
        }
    }
}

std::string TfrmSelectionDlg::Answer(bool accepted) const {
    if (!accepted) return {};
    QTreeWidgetItem* item = rows_->currentItem();
    // A row can be current without being selected, so both are checked before its index counts as
    // a choice.
    const int index = item && item->isSelected() ? rows_->indexOfTopLevelItem(item) : -1;
    return index >= 0 ? keys_[static_cast<size_t>(index)] : defaultKey_;
}

std::string TfrmSelectionDlg::Execute() { return Answer(exec() == QDialog::Accepted); }

void SelectFromListDialog(QWidget* owner, const std::string& caption, const std::string& text,
                          const std::string& col1Caption, const std::string& col2Caption, const std::string& preset,
                          const std::vector<std::string>& col1, const std::vector<std::string>& col2,
                          const std::vector<std::string>* keys, std::string& result) {
    // Set first so that result holds the preset if building or running the dialog throws; a cancel
    // still replaces it with an empty text.
    result = preset;
    TfrmSelectionDlg dialog(owner, caption, text, col1Caption, col2Caption, preset, col1, col2, keys);
    result = dialog.Execute();
}

}  // namespace kalmor
