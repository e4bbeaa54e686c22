#include "gui/dialogs/SelectionDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "gui/platform/QtText.h"

namespace kalmor {

TfrmSelectionDlg::TfrmSelectionDlg(QWidget* parent, const std::string& caption, const std::string& text,
                                   const std::string& col1Caption, const std::string& col2Caption,
                                   const std::string& defaultKey, const std::vector<std::string>& col1,
                                   const std::vector<std::string>& col2, const std::vector<std::string>* keys)
    : QDialog(parent), rows_(new QTreeWidget), defaultKey_(defaultKey) {
    setObjectName("frmSelectionDlg");
    setWindowTitle(ToQString(caption));
    auto* label = new QLabel(ToQString(text));
    label->setObjectName("lblText");
    label->setWordWrap(true);
    rows_->setObjectName("lvItems");
    rows_->setRootIsDecorated(false);
    rows_->setHeaderLabels({ToQString(col1Caption), ToQString(col2Caption)});
    rows_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QTreeWidgetItem* preset = nullptr;
    for (size_t i = 0; i < col1.size(); ++i) {
        const std::string second = i < col2.size() ? col2[i] : std::string();
        auto* item = new QTreeWidgetItem(rows_, {ToQString(col1[i]), ToQString(second)});
        keys_.push_back(keys && i < keys->size() ? (*keys)[i] : col1[i]);
        if (!defaultKey.empty() && text::SameText(keys_.back(), defaultKey)) preset = item;
    }
    if (preset) rows_->setCurrentItem(preset);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(ToQString(Translate("OK")), QDialogButtonBox::AcceptRole)->setObjectName("btnOK");
    buttons->addButton(ToQString(Translate("Abbrechen")), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(rows_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(rows_);
    layout->addWidget(buttons);
    resize(460, 340);
}

std::string TfrmSelectionDlg::Answer(bool accepted) const {
    if (!accepted) return {};
    QTreeWidgetItem* item = rows_->currentItem();
    const int index = item ? rows_->indexOfTopLevelItem(item) : -1;
    return index >= 0 ? keys_[static_cast<size_t>(index)] : defaultKey_;
}

std::string TfrmSelectionDlg::Execute() { return Answer(exec() == QDialog::Accepted); }

}  // namespace kalmor
