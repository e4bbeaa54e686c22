/*
 * Lets the user pick one kernel object from a grid bound to a list handle. SelectObjectFromList
 * gives the handle its root and expression, then the comparer, runs the dialog and reads the
 * handle's current object back. The grid, the search field and "Löschen" work on that same handle,
 * so its current index is the answer however the user got there.
 */
#include "gui/dialogs/ObjectPopup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"

namespace kalmor {

TfrmPopUpObjectList::TfrmPopUpObjectList(QWidget* owner)
    : QDialog(owner), search_(new QLineEdit), grid_(new TKernObjectGrid(nullptr, "theGrid")) {
    setObjectName("frmPopUpObjectList");
    setWindowTitle(ToQString(Translate("Objekt auswählen")));
    handle_.SetName("KernListHandle");
    comparer_.SetExpression("");
    comparer_.SetOrder(coAscending);
    search_->setObjectName("edtSuchfeld");
    TxonKernGrid& grid = grid_->Grid();
    grid.SetAddMode(TxonAddMode::amNone);
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing);
    grid.DefaultRowHeight = 17;
    grid.AddColumn();  // the indicator
    xongrid::TKernGridColumn* texts = grid.AddColumn();
    texts->KernProperties().SetExpression("");
    texts->SetWidth(238);
    grid.OnDblClick = [this](TxonKernCustomGrid*) { accept(); };
    grid.SetKernHandle(&handle_);
    auto* ok = new QPushButton(ToQString(Translate("&OK")));
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* clear = new QPushButton(ToQString(Translate("Löschen")));
    clear->setObjectName("btnClear");
    auto* cancel = new QPushButton(ToQString(Translate("&Abbrechen")));
    cancel->setObjectName("btnCancel");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] {
        handle_.SetCurrentIndex(-1);
        accept();
    });
    connect(search_, &QLineEdit::textChanged, this, [this] { SearchChanged(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(clear);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    resize(300, 360);
}

// The grid is a child widget, and QWidget deletes its children only after the members handle_ and
// comparer_ are gone. Unbinding here keeps the grid from reaching a destroyed handle.
TfrmPopUpObjectList::~TfrmPopUpObjectList() { grid_->Grid().SetKernHandle(nullptr); }

// The list itself becomes the root, and "self" makes the handle evaluate to just that root.
void TfrmPopUpObjectList::SetList(TKernObjectList* list) {
    handle_.SetRoot(list);
    handle_.SetExpression("self");
}

void TfrmPopUpObjectList::SetExpression(const std::string& expression) {
    handle_.SetRoot(TKernSystem::DefaultSystem());
    handle_.SetExpression(expression);
}

// The handle gets the address of a member, so the comparer has to live as long as it is set; null
// takes the sorting off.
void TfrmPopUpObjectList::SetSorted(bool sorted) { handle_.SetKernComparer(sorted ? &comparer_ : nullptr); }

// Searches the handle's present list by identity, so the list or expression must be set first.
// Null or an object outside the list leaves the current index as it was.
void TfrmPopUpObjectList::SetCurrentObject(TKernObject* object) {
    if (!object) return;
    TKernList* list = handle_.GetList();
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->GetElement(i) == static_cast<TKernElement*>(object)) {
            handle_.SetCurrentIndex(i);
            return;
        }
}

TKernObject* TfrmPopUpObjectList::CurrentObject() { return handle_.GetCurrentKernObject(); }

void TfrmPopUpObjectList::SearchChanged() {
    const std::string typed = text::Trim(FromQString(search_->text()));
    // Blank input, like a text without a match below, keeps the present selection.
    if (typed.empty()) return;
    TxonKernGrid& grid = grid_->Grid();
    const int index = handle_.LocateByText(typed, "");
    if (index < 0) return;
    grid.SelectRow(index, {});
    // Scrolls only for a row more than 10 below the top one: with a top row of 1, index 11 stays
    // put, while 12 sets the top row to 12 plus the fixed rows.
    if (index > grid.TopRow() + 10) grid.SetTopRow(index + grid.GetFixedRows());
}

TKernObject* SelectObjectFromList(const std::string& expression, TKernObjectList* list, bool sorted) {
    TfrmPopUpObjectList popup(QApplication::activeWindow());
    if (list) {
        popup.SetList(list);
    } else {
        popup.SetExpression(expression);
    }
    popup.SetSorted(sorted);
    if (popup.exec() != QDialog::Accepted) return nullptr;
    return popup.CurrentObject();
}

}  // namespace kalmor
