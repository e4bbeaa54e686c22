/*
 * Runs commands through proxies, keeps those proxies enabled for the current element and builds
 * menu entries that point at them. The enabling pass and the menu builder both get their ids from
 * QueryIds, which calls the assigned handler, and match them to proxies ignoring case. A change of
 * the handle reaches UpdateProxies through the queue, or directly while the queue is inactive.
 * Proxies are shared: a menu build reuses the proxy an id already has and overwrites its Element
 * and Context, which Execute reads later.
 */
#include "app/xonCommands.h"

#include <algorithm>

#include "base/Text.h"
#include "binding/KernHandles.h"
#include "business/common/CmdFactory.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"

namespace kalmor {

namespace {

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::any_of(ids.begin(), ids.end(), [&](const std::string& each) { return text::SameText(each, id); });
}

}  // namespace

// ------------------------------------------------------------------ TCmdProxy

bool TCmdProxy::Execute() {
    if (!Enabled) return false;
    std::unique_ptr<TCommand> command = TCmdFactory::CreateCommand(CmdName);
    if (list_) {
        if (list_->AfterCreateCommand) list_->AfterCreateCommand(list_, command.get());
        if (list_->AfterCreateCommand2) list_->AfterCreateCommand2(list_, this, command.get());
    }
    // BeforeExecute is asked even when the factory made no command, so a handler must expect null;
    // its true cannot force a run, since the next line still needs a command.
    const bool run = BeforeExecute ? BeforeExecute(this, command.get()) : command != nullptr;
    if (!run || !command) return true;
    TKernElement* element = Element ? Element : list_ ? list_->GetCurrentElement() : nullptr;
    if (auto* list = dynamic_cast<TKernObjectList*>(element)) {
        TContextList objects;
        for (int i = 0; i < list->Count(); ++i) objects.push_back(list->GetKernObject(i));
        TCmdFactory::ExecuteOnEach(*command, objects);
    } else if (!element || dynamic_cast<TKernObject*>(element)) {
        if (auto* kern = dynamic_cast<TCmdKern*>(command.get())) kern->SetElement(element);
        command->Execute();
    }
    return true;
}

// ------------------------------------------------------------------ TMenuItem

int TMenuItem::IndexOf(const TMenuItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

TMenuItem* TMenuItem::Insert(int index, std::unique_ptr<TMenuItem> item) {
    // The item must not be null. The index is clamped to the entries present: with three entries,
    // 9 appends at 3 and -1 inserts at 0.
    item->parent_ = this;
    const auto at = items_.begin() + std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(items_.size()));
    return items_.insert(at, std::move(item))->get();
}

// -------------------------------------------------------------- TCmdProxyList

TCmdProxyList::TCmdProxyList() {
    queue_.Name = "TCmdProxyList";
    queue_.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        UpdateProxies(subscriber, resubscribe);
    };
    handleWatch_.SetMethod([this](TObject* originator, int32_t event, int32_t) {
        if (event == EventDestroying && handle_ && originator == static_cast<TObject*>(handle_)) {
            handle_ = nullptr;
            handleWatch_.CancelAllSubscriptions();
            // The proxies follow in the next pass, with fresh subscriptions.
            if (queue_.GetActive()) queue_.Receive(nullptr, EventDestroying, RequestResubscribe);
        }
    });
}

TCmdProxyList::~TCmdProxyList() { handleWatch_.CancelAllSubscriptions(); }

void TCmdProxyList::WatchHandle() {
    handleWatch_.CancelAllSubscriptions();
    if (handle_) handle_->GetPublisher()->AddEventSubscription(&handleWatch_, EventDestroying, RequestReevaluate);
}

void TCmdProxyList::SetKernHandle(TKernElementHandle* handle) {
    if (handle == handle_) return;
    handle_ = handle;
    WatchHandle();
    if (!queue_.GetActive()) {
        // With the queue inactive the update is done here once, directly, and takes no
        // subscriptions.
        UpdateProxies(nullptr, false);
        return;
    }
    // Runs the queue's code now, with fresh subscriptions.
    queue_.Receive(nullptr, EventValueChanged, RequestResubscribe);
    queue_.Display();
}

TKernElement* TCmdProxyList::GetCurrentElement() const { return handle_ ? handle_->GetValue() : nullptr; }

TCmdProxy* TCmdProxyList::AddProxy(const std::string& cmdName) {
    proxies_.push_back(std::make_unique<TCmdProxy>(this));
    proxies_.back()->CmdName = cmdName;
    return proxies_.back().get();
}

TCmdProxy* TCmdProxyList::FindProxy(const std::string& cmdName) const {
    for (const auto& proxy : proxies_)
        if (text::SameText(proxy->CmdName, cmdName)) return proxy.get();
    return nullptr;
}

std::vector<std::string> TCmdProxyList::QueryIds(TKernElement* element, const std::set<int32_t>& categories,
                                                 TKernSubscriber* subscriber, TContextList& context) {
    std::vector<std::string> ids;
    // The extended handler wins when both are assigned. The plain one gets neither categories nor
    // subscriber, so it can neither filter by the first nor subscribe the second.
    if (OnGetCommandsExt)
        OnGetCommandsExt(element, ids, context, categories, subscriber, RequestReevaluate);
    else if (OnGetCommands)
        OnGetCommands(element, ids, context);
    return ids;
}

void TCmdProxyList::UpdateProxies(TKernSubscriber* subscriber, bool resubscribe) {
    if (!resubscribe) subscriber = nullptr;
    // Comes before the handler check below, so value changes of the handle are followed even while
    // no ids handler is assigned.
    if (subscriber && handle_)
        handle_->GetValueElement()->AddEventSubscription(subscriber, EventValueChanged, RequestReevaluate);
    if (!OnGetCommands && !OnGetCommandsExt) return;
    context_.clear();
    const std::vector<std::string> ids = QueryIds(GetCurrentElement(), {1}, subscriber, context_);
    for (const auto& proxy : proxies_) {
        if (proxy->KernAutoEnable) proxy->Enabled = Contains(ids, proxy->CmdName);
        proxy->Context = context_;
    }
}

// A removed entry takes everything below it along; the recursion then searches the entries that
// stay, so those this list made inside a submenu of the form go too.
void TCmdProxyList::RemoveCreatedItems(TMenuItem* menu) {
    auto& items = menu->items_;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [this](const std::unique_ptr<TMenuItem>& item) { return item->creator_ == this; }),
                items.end());
    for (const auto& item : items) RemoveCreatedItems(item.get());
}

void TCmdProxyList::AddCommandMenuItems(TMenuItem* anchor, TKernElement* element, const std::set<int32_t>& categories,
                                        bool keepExisting, const TContextList& context) {
    if (!OnGetCommands && !OnGetCommandsExt) return;
    TMenuItem* menu = anchor->GetParent();
    // Done before the anchor's index is asked, since removal shifts the entries. The anchor should
    // not be an entry of this list: it would go here as well, and IndexOf would then answer -1.
    if (!keepExisting && menu) RemoveCreatedItems(menu);
    TKernElement* target = element ? element : GetCurrentElement();

    // The ids: for a selection those every object offers, in the first
    // object's order.
    auto* selection = dynamic_cast<TKernObjectList*>(target);
    std::vector<std::string> ids;
    // Menu queries write their context here, so context_ keeps what the last UpdateProxies
    // delivered.
    TContextList scratch;
    if (selection) {
        // Each further object strikes the ids it lacks: A, B, C from the first and C, A from the
        // second leave A, C. An empty selection offers nothing.
        for (int i = 0; i < selection->Count(); ++i) {
            std::vector<std::string> offered = QueryIds(selection->GetKernObject(i), categories, nullptr, scratch);
            if (i == 0)
                ids = std::move(offered);
            else
                ids.erase(std::remove_if(ids.begin(), ids.end(),
                                         [&](const std::string& id) { return !Contains(offered, id); }),
                          ids.end());
        }
    } else {
        ids = QueryIds(target, categories, nullptr, scratch);
    }

    std::vector<TCmdProxy*> waiting;
    for (const std::string& id : ids) {
        TCmdProxy* proxy = FindProxy(id);
        if (!proxy) {
            proxy = AddProxy(id);
            proxy->IsListCommand = TCmdFactory::IsListCommand(id);
        }
        if (proxy->Caption.empty()) proxy->Caption = TCmdFactory::CaptionOfId(id);
        if (proxy->Caption.empty() && OnGetCaption) OnGetCaption(this, proxy);
        // The argument is stored, not target: with null the proxy stays on whatever element is
        // current when it runs.
        proxy->Element = element;
        proxy->Context = context;
        if (!selection || proxy->IsListCommand) waiting.push_back(proxy);
    }
    if (!menu) return;

    // Placement: group 0 directly after the anchor, group g as the first
    // entry of the item made here whose tag is g; the passes walk the
    // waiting proxies from the last, so that siblings keep the id order.
    std::vector<TMenuItem*> made;
    auto place = [&](TCmdProxy* proxy, TMenuItem* parent) {
        auto item = std::make_unique<TMenuItem>(proxy->Caption);
        item->Action = proxy;
        item->Tag = proxy->SubGroup;
        item->creator_ = this;
        made.push_back(parent ? parent->Insert(0, std::move(item))
                              : menu->Insert(menu->IndexOf(anchor) + 1, std::move(item)));
    };
    // Searches just the entries made in this call, not those kept from earlier builds; among equal
    // tags the one made first wins.
    auto groupItem = [&](int32_t group) -> TMenuItem* {
        for (TMenuItem* item : made)
            if (item->Tag == group) return item;
        return nullptr;
    };
    bool placed = true;
    // Passes repeat until one places nothing, since a parent may appear only after its child was
    // tried. With ids A (SubGroup 5), B (Group 5) and C, the first pass places C, skips B and
    // places A before C; the second puts B below A.
    while (placed && !waiting.empty()) {
        placed = false;
        for (size_t i = waiting.size(); i-- > 0;) {
            TCmdProxy* proxy = waiting[i];
            TMenuItem* parent = proxy->Group == 0 ? nullptr : groupItem(proxy->Group);
            if (proxy->Group != 0 && !parent) continue;
            place(proxy, parent);
            waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
            placed = true;
        }
    }
    // Proxies whose group never came up, a cycle of groups included, become plain entries;
    // inserted last at the anchor, they stand before those of group 0.
    for (size_t i = waiting.size(); i-- > 0;) place(waiting[i], nullptr);
}

}  // namespace kalmor
