/*
 * Lets the user tick classes in a list and returns their names joined by commas. The constructor
 * collects the names in names_ in the order delivered, then adds the rows sorted by caption; each
 * row stores its index into names_, which CheckedClasses uses to get back from row to name.
 * ClickCheck reacts to ticks once the list is filled and enforces the single choice.
 */
#include "gui/forms/SelectClasses.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <sstream>

#include "app/SelectionRules.h"
#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "gui/dialogs/SelectionDialog.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

// Compares whole trimmed parts: "A, B" contains "B" but "AB" does not. An empty text contains
// nothing.
bool InCommaText(const std::string& commaText, const std::string& name) {
    std::istringstream parts(commaText);
    std::string part;
    while (std::getline(parts, part, ','))
        if (text::SameText(text::Trim(part), name)) return true;
    return false;
}

}  // namespace

TfrmSelectClasses::TfrmSelectClasses(QWidget* owner, const std::string& preset, bool multiSelect, bool openEntries)
    : TfrmQorDialog(owner), list_(new QListWidget), multiSelect_(multiSelect) {
    setObjectName("frmSelectClasses");
    setWindowTitle(ToQString(Translate("Klassen auswählen")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    list_->setObjectName("lstClasses");
    struct TShown {
        size_t Index;
        std::string Caption;
    };
    std::vector<TShown> shown;
    for (const TSelectableClass& c : SelectableClasses(openEntries)) {
        // names_.size() is the index the name gets in the next statement, so the two must stay in
        // this order.
        shown.push_back({names_.size(), Translate(c.Caption)});
        names_.push_back(c.Name);
    }
    // Sorting moves the captions but not names_. Captions "Zeit" (0) and "Adresse" (1) appear as
    // rows with indexes 1, 0. Equal captions keep their order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TShown& a, const TShown& b) { return CompareTextLocale(a.Caption, b.Caption) < 0; });
    for (const TShown& s : shown) {
        auto* item = new QListWidgetItem(ToQString(s.Caption), list_);
        item->setData(Qt::UserRole, static_cast<int>(s.Index));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(InCommaText(preset, names_[s.Index]) ? Qt::Checked : Qt::Unchecked);
    }
    // Connected only after filling, because setCheckState above would already trigger ClickCheck
    // and a preset of several classes would shrink to the last one in single choice.
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { ClickCheck(item); });
    QDialogButtonBox* buttons = OkCancelButtons(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(260, 380);
}

// Unticking is ignored, so a single choice may also end with nothing ticked. guard_ makes the
// nested calls caused by the loop return at once.
void TfrmSelectClasses::ClickCheck(QListWidgetItem* item) {
    if (multiSelect_ || guard_ || item->checkState() != Qt::Checked) return;
    guard_ = true;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i) != item) list_->item(i)->setCheckState(Qt::Unchecked);
    guard_ = false;
}

std::string TfrmSelectClasses::CheckedClasses() const {
    std::string result;
    for (int i = 0; i < list_->count(); ++i) {
        const QListWidgetItem* item = list_->item(i);
        if (item->checkState() != Qt::Checked) continue;
        if (!result.empty()) result += ",";
        result += names_[static_cast<size_t>(item->data(Qt::UserRole).toInt())];
    }
    return result;
}

bool SelectClassesDialog(QWidget* owner, const std::string& preset, bool multiSelect, bool openEntries,
                         std::string& result) {
    TfrmSelectClasses dialog(owner, preset, multiSelect, openEntries);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The value is built before it is assigned, so preset and result may be the same string.
    result = ok ? dialog.CheckedClasses() : preset;
    return ok;
}

}  // namespace kalmor
