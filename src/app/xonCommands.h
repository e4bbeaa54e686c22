#pragma once
// The command proxies of the forms and their menus, as plain data: the
// widget layer shows a TCmdProxy as an action (button, menu entry) and a
// TMenuItem tree as a menu, and calls TCmdProxy::Execute when it is chosen.
//
// A TCmdProxyList is bound to an element handle of the form
// (binding/KernHandles.h) whose value is the current element. Its proxies
// are enabled exactly when the current element offers their command id
// (OnGetCommands / OnGetCommandsExt, which ask the business object's
// GetCommandNames); the list's placeable queue (binding/xonKernCtrl.h)
// re-enables them once per display pass whenever the handle's value or
// anything the offered ids depend on changed. A proxy creates its command
// from the command factory (business/common/CmdFactory.h) when it runs, runs
// it on the proxy's element (else the current element), on each object when
// that is a list, and frees it afterwards.
//
// AddCommandMenuItems builds the context menu of an element or a selection:
// the ids every selected object offers, in the first object's order (on a
// selection only list commands), each with its proxy, placed after an anchor
// item and grouped below the items whose tag (SubGroup) is the proxy's
// Group.
//
// Menu items belong to the menu they are placed in; a menu built by a proxy
// list must not outlive the list, whose proxies its items run. Main thread
// only.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "binding/KernFollowerController.h"
#include "binding/xonKernCtrl.h"

namespace kalmor {

class TCommand;
class TCmdProxyList;
class TKernElement;
class TKernElementHandle;
class TKernObject;
class TKernSubscriber;

using TContextList = std::vector<TKernObject*>;

class TCmdProxy {
public:
    using TBeforeExecute = std::function<bool(TCmdProxy* proxy, TCommand* command)>;

    explicit TCmdProxy(TCmdProxyList* list = nullptr) : list_(list) {}
    TCmdProxy(const TCmdProxy&) = delete;
    TCmdProxy& operator=(const TCmdProxy&) = delete;

    // Runs the command: false at once when the proxy is disabled; otherwise
    // creates the command by CmdName, lets the list's AfterCreateCommand
    // handlers see it, and, when BeforeExecute (if assigned) answers true
    // and a command exists, runs it on the element (the proxy's own, else
    // the list's current element): on a single object or none directly (its
    // errors reach the caller as they are), on a list on each object (every
    // one tried, the last failure reported, TCmdFactory::ExecuteOnEach), on
    // any other element not at all. The command is freed afterwards. True
    // unless disabled.
    bool Execute();

    TCmdProxyList* GetProxyList() const { return list_; }

    std::string CmdName;
    TBeforeExecute BeforeExecute;
    int32_t SubGroup = 0;
    int32_t Group = 0;
    bool KernAutoEnable = true;
    bool IsListCommand = false;
    bool Enabled = true;
    bool Visible = true;
    std::string Caption;
    std::string Hint;
    std::string Shortcut;
    int32_t ImageIndex = -1;
    int32_t HelpContext = 0;
    // The object the proxy acts on (set by the menu builder); none: the
    // list's current element.
    TKernElement* Element = nullptr;
    TContextList Context;

private:
    TCmdProxyList* list_;
};

// An entry of a menu: a caption, the proxy it runs (none for the form's own
// entries), a tag and the entries below it, which it owns.
class TMenuItem {
public:
    TMenuItem() = default;
    explicit TMenuItem(std::string caption) : Caption(std::move(caption)) {}
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    std::string Caption;
    TCmdProxy* Action = nullptr;
    int32_t Tag = 0;

    TMenuItem* GetParent() const { return parent_; }
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    // The index of a direct entry; -1 when it is none.
    int IndexOf(const TMenuItem* item) const;
    // Inserts the item at the index (appends beyond the end); answers it.
    TMenuItem* Insert(int index, std::unique_ptr<TMenuItem> item);
    TMenuItem* Add(std::unique_ptr<TMenuItem> item) { return Insert(Count(), std::move(item)); }
    // The proxy list that made the item; none for the form's own items.
    const TCmdProxyList* GetCreator() const { return creator_; }

private:
    friend class TCmdProxyList;
    TMenuItem* parent_ = nullptr;
    const TCmdProxyList* creator_ = nullptr;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

class TCmdProxyList {
public:
    using TGetCommands = std::function<void(TKernElement* object, std::vector<std::string>& ids, TContextList& context)>;
    using TGetCommandsExt =
        std::function<void(TKernElement* object, std::vector<std::string>& ids, TContextList& context,
                           const std::set<int32_t>& categories, TKernSubscriber* subscriber, int32_t requestedEvent)>;
    using TGetCaption = std::function<void(TCmdProxyList* sender, TCmdProxy* proxy)>;
    using TAfterCreateCommand = std::function<void(TCmdProxyList* sender, TCommand* command)>;
    using TAfterCreateCommand2 = std::function<void(TCmdProxyList* sender, TCmdProxy* proxy, TCommand* command)>;

    TCmdProxyList();
    ~TCmdProxyList();
    TCmdProxyList(const TCmdProxyList&) = delete;
    TCmdProxyList& operator=(const TCmdProxyList&) = delete;

    // The handle whose value is the current element; cleared when the
    // handle is destroyed. Setting it enables the proxies anew at once.
    void SetKernHandle(TKernElementHandle* handle);
    TKernElementHandle* GetKernHandle() const { return handle_; }
    // The handle's value; none without a handle.
    TKernElement* GetCurrentElement() const;
    // Whether the display queue follows changes (its Active; on by
    // default). Switched on again, it enables the proxies in the next pass.
    bool GetTrackKern() const { return queue_.GetActive(); }
    void SetTrackKern(bool value) { queue_.SetActive(value); }
    // The list's follower settings: assigned into its own, never replaced.
    TKernFollowerController& GetKernProperties() { return properties_; }
    void SetKernProperties(const TKernFollowerController& source) { properties_.Assign(source); }
    // The display queue whose code is UpdateProxies.
    TxonKernPlaceableQueue& GetQueue() { return queue_; }

    // A new proxy of the list for the id.
    TCmdProxy* AddProxy(const std::string& cmdName);
    // The proxy whose CmdName equals the id ignoring case; none when none.
    TCmdProxy* FindProxy(const std::string& cmdName) const;
    const std::vector<std::unique_ptr<TCmdProxy>>& Proxies() const { return proxies_; }
    // The objects the last query of the current element's ids delivered.
    const TContextList& GetContext() const { return context_; }

    // Enables each proxy with KernAutoEnable exactly when the current element
    // offers its id (categories {1}); with resubscribe first subscribes the
    // subscriber to value changes of the handle, and the ids query gets it
    // with requested event 8. Every proxy gets the list's context list.
    void UpdateProxies(TKernSubscriber* subscriber, bool resubscribe);
    // Places the command entries of the element (none: the current element)
    // after the anchor item; unless told to keep them, the entries this list
    // placed before below the anchor's parent go first.
    void AddCommandMenuItems(TMenuItem* anchor, TKernElement* element, const std::set<int32_t>& categories,
                             bool keepExisting, const TContextList& context);

    TGetCommands OnGetCommands;
    TGetCommandsExt OnGetCommandsExt;
    TGetCaption OnGetCaption;
    TAfterCreateCommand AfterCreateCommand;
    TAfterCreateCommand2 AfterCreateCommand2;

private:
    // The ids the element offers; the query's context goes to context.
    std::vector<std::string> QueryIds(TKernElement* element, const std::set<int32_t>& categories,
                                      TKernSubscriber* subscriber, TContextList& context);
    void RemoveCreatedItems(TMenuItem* menu);
    void WatchHandle();

    TKernElementHandle* handle_ = nullptr;
    std::vector<std::unique_ptr<TCmdProxy>> proxies_;
    TContextList context_;
    TKernFollowerController properties_{this, "TCmdProxyList"};
    TKernPassthroughSubscriber handleWatch_;
    // Last: it leaves the display queue before the rest goes.
    TxonKernPlaceableQueue queue_{this};
};

}  // namespace kalmor
