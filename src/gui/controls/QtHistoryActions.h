#pragma once
// The actions and drop-down menus of binding/xonTreeViewHistory.h on Qt: a
// QAction that the history enables and whose trigger it handles, and a
// QMenu that the history fills each time it is about to show. Neither owns
// its Qt object.
#include <functional>
#include <string>

#include <QMetaObject>

#include "binding/xonTreeViewHistory.h"

class QAction;
class QMenu;

namespace kalmor {

class TQtAction final : public IKernAction {
public:
    explicit TQtAction(QAction* action);
    ~TQtAction();
    TQtAction(const TQtAction&) = delete;
    TQtAction& operator=(const TQtAction&) = delete;

    void SetEnabled(bool enabled) override;
    void SetOnExecute(std::function<void()> handler) override;

private:
    QAction* action_;
    std::function<void()> handler_;
    QMetaObject::Connection connection_;
};

class TQtPopupMenu final : public IKernPopupMenu {
public:
    explicit TQtPopupMenu(QMenu* menu);
    ~TQtPopupMenu();
    TQtPopupMenu(const TQtPopupMenu&) = delete;
    TQtPopupMenu& operator=(const TQtPopupMenu&) = delete;

    void ClearItems() override;
    // The item's data is the tag.
    void AddItem(const std::string& caption, int tag, std::function<void()> onClick) override;
    void SetOnPopup(std::function<void()> handler) override;

private:
    QMenu* menu_;
    std::function<void()> handler_;
    QMetaObject::Connection connection_;
};

}  // namespace kalmor
