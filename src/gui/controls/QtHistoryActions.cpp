/*
 * Connects the history's handlers to Qt signals: a trigger of the action or the menu's aboutToShow
 * runs the stored handler through Guarded. The handler is looked up at each signal, so it can be
 * set or replaced after construction.
 */
#include "gui/controls/QtHistoryActions.h"

#include <QAction>
#include <QMenu>

#include "gui/platform/QtText.h"
#include "gui/platform/Guarded.h"

namespace kalmor {

TQtAction::TQtAction(QAction* action) : action_(action) {
    connection_ = QObject::connect(action_, &QAction::triggered, [this] {
        if (handler_) Guarded(handler_);
    });
}

// The lambda holds this, and the QAction may live on; the connection has to go with the wrapper.
TQtAction::~TQtAction() { QObject::disconnect(connection_); }

void TQtAction::SetEnabled(bool enabled) { action_->setEnabled(enabled); }

void TQtAction::SetOnExecute(std::function<void()> handler) { handler_ = std::move(handler); }

TQtPopupMenu::TQtPopupMenu(QMenu* menu) : menu_(menu) {
    connection_ = QObject::connect(menu_, &QMenu::aboutToShow, [this] {
        if (handler_) Guarded(handler_);
    });
}

TQtPopupMenu::~TQtPopupMenu() { QObject::disconnect(connection_); }

void TQtPopupMenu::ClearItems() { menu_->clear(); }

void TQtPopupMenu::AddItem(const std::string& caption, int tag, std::function<void()> onClick) {
    QAction* item = menu_->addAction(ToQString(caption));
    item->setData(tag);
    // The click handler belongs to the item and goes when clear() deletes it.
    QObject::connect(item, &QAction::triggered, menu_, [click = std::move(onClick)] {
        if (click) Guarded(click);
    });
}

void TQtPopupMenu::SetOnPopup(std::function<void()> handler) { handler_ = std::move(handler); }

}  // namespace kalmor
