/*
 * Lets the user pick a search provider from a menu and runs the search with it. Reload fills the
 * menu from the search manager and chooses the first provider; RunSearch passes the text, the
 * provider's tag and the context to the manager, whose result comes back through a callback set
 * for that search.
 */
#include "gui/controls/SearchPanel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "app/SearchManager.h"
#include "base/Exception.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "gui/platform/QtText.h"

namespace kalmor {

TSearchPanel::TSearchPanel(QWidget* parent, bool contextOnly) : QWidget(parent), contextOnly_(contextOnly) {
    setObjectName("pnlSearch");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName("edtSearch");
    edtSearch->setMinimumWidth(160);
    btnProvider = new QToolButton(this);
    btnProvider->setObjectName("btnSearchProvider");
    btnProvider->setPopupMode(QToolButton::MenuButtonPopup);
    mnuProviders = new QMenu(btnProvider);
    mnuProviders->setObjectName("mnuSearchProviders");
    btnProvider->setMenu(mnuProviders);
    layout->addWidget(edtSearch, 1);
    layout->addWidget(btnProvider);
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] { RunSearch(); });
    connect(btnProvider, &QToolButton::clicked, this, [this] { RunSearch(); });
    Reload();
}

void TSearchPanel::SetCurrentProvider(int tag) {
    provider_ = tag;
    // Checks the one action with the tag and unchecks the others by hand, since the actions form
    // no exclusive group. An unknown tag still becomes provider_ but leaves the button's text as
    // it was.
    for (QAction* action : mnuProviders->actions()) {
        action->setChecked(action->data().toInt() == tag);
        if (action->data().toInt() == tag) {
            btnProvider->setText(action->text());
            edtSearch->setPlaceholderText(action->text());
        }
    }
}

void TSearchPanel::Reload() {
    mnuProviders->clear();
    provider_ = -1;
    std::vector<TSearchMenuItem> items;
    try {
        // If this throws, items stays empty, so after the message the menu has no entries,
        // provider_ remains -1 and the panel hides.
        items = SearchManager().MenuItems(contextOnly_);
    } catch (const Exception& e) {
        TMsgStyle style;
        style.Icon = TMsgIcon::Error;
        GetGuiHelper()->MsgBox(e.what(), Translate("Suche"), style);
    }
    for (const TSearchMenuItem& item : items) {
        QAction* action = mnuProviders->addAction(ToQString(item.Caption));
        action->setCheckable(true);
        action->setData(item.Tag);
        connect(action, &QAction::triggered, this, [this, tag = item.Tag] { SetCurrentProvider(tag); });
    }
    if (!items.empty()) SetCurrentProvider(items.front().Tag);
    setVisible(!items.empty());
}

void TSearchPanel::RunSearch() {
    if (provider_ < 0) return;
    TSearchManager& manager = SearchManager();
    // The callback holds this while the manager is shared, so it is taken out again both after a
    // normal search and after a caught error.
    manager.SetResultCallback([this](TKernObject* object) {
        if (OnResult) OnResult(object);
    });
    try {
        manager.Search(provider_, FromQString(edtSearch->text()), Context ? Context() : std::string());
    } catch (const std::exception& e) {
        manager.SetResultCallback(nullptr);
        TMsgStyle style;
        style.Icon = TMsgIcon::Error;
        GetGuiHelper()->MsgBox(e.what(), Translate("Suche"), style);
        return;
    }
    manager.SetResultCallback(nullptr);
}

}  // namespace kalmor
