/*
 * Turns the callbacks of a follower tree into sheets and items and keeps both sides linked. A
 * follower's ControlData holds its sheet or item, whose Follower or Data points back, so removing
 * a control also means clearing ControlData. InsertNode creates the control and then has the
 * follower compute its parts, which can bring callbacks for text, icon and child nodes.
 * BeforeTreeUpdate and AfterTreeUpdate frame an update and carry the active sheet across it.
 * Clicks run beside this and leave a watched pointer to the clicked object.
 */
#include "binding/xonKernShortCutBar.h"

#include <algorithm>

#include "binding/KernFollower.h"
#include "kern/KernElement.h"

namespace kalmor {

namespace {

TKernNodeFollowerController* NodeController(TKernFollower* follower) {
    return follower ? dynamic_cast<TKernNodeFollowerController*>(follower->GetController()) : nullptr;
}

}  // namespace

// root_ is built on properties_.get(), so properties_ must stay declared before it in the class.
// The callbacks capture this, which is why the destructor clears them.
TxonKernShortCutBar::TxonKernShortCutBar(const void* owner, const std::string& name)
    : properties_(std::make_unique<TKernTreeFollowerController>(owner, name)),
      root_(std::make_unique<TKernFollower>(owner, properties_.get())) {
    properties_->AfterMakeUptodate = [this](TKernFollower* follower) { AfterTreeUpdate(follower); };
    properties_->BeforeMakeUptodate = [this](TKernFollower* follower) { BeforeTreeUpdate(follower); };
    properties_->BeforeDeleteItem = [this](TKernFollower* follower) { DeleteNode(follower); };
    properties_->TextChanged = [this](TKernFollower* follower) { SetNodeText(follower); };
    properties_->IconChanged = [this](TKernFollower* follower) { SetNodeImageIndex(follower); };
    properties_->AfterInsertItem = [this](TKernFollower* follower) { InsertNode(follower); };
    properties_->NodeOwner = this;
    // Comparing the originator with clicked_ ignores events of other objects. Whichever of the two
    // events comes first cancels both subscriptions and clears the pointer.
    clickedWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if ((sentEvent == EventDestroying || sentEvent == EventObjectDeleted) && clicked_ &&
            originator == static_cast<TObject*>(clicked_)) {
            clickedWatch_.CancelAllSubscriptions();
            clicked_ = nullptr;
        }
    });
}

TxonKernShortCutBar::~TxonKernShortCutBar() {
    // Set first, so that InsertNode, AfterTreeUpdate and NodeFollowerGone do nothing if they are
    // still called while the tree is taken down.
    destroying_ = true;
    clickedWatch_.CancelAllSubscriptions();
    properties_->NodeOwner = nullptr;
    properties_->AfterMakeUptodate = nullptr;
    properties_->BeforeMakeUptodate = nullptr;
    properties_->BeforeDeleteItem = nullptr;
    properties_->TextChanged = nullptr;
    properties_->IconChanged = nullptr;
    properties_->AfterInsertItem = nullptr;
    // No follower may point to a sheet or item that goes with the bar.
    for (int i = 0; i < SheetCount(); ++i) {
        auto* sheet = static_cast<TxonKernShortCutSheet*>(Sheets(i));
        if (sheet->Follower) sheet->Follower->ControlData = nullptr;
        if (TShortcutList* list = sheet->ItemList())
            for (int j = 0; j < list->Items().Count(); ++j)
                if (TKernFollower* node = FollowerOf(list->Items().Item(j))) node->ControlData = nullptr;
    }
    // The root follower was built on the controller, so it has to go before it.
    root_.reset();
    properties_.reset();
}

void TxonKernShortCutBar::SetKernHandle(TKernElementHandle* handle) {
    if (handle == handle_) return;
    handle_ = handle;
    // The value now: a later change of the handle does not reach the bar.
    root_->SetElement(handle_ ? handle_->GetValue() : nullptr);
}

TxonKernShortCutSheet* TxonKernShortCutBar::SheetOf(const TKernFollower* follower) const {
    // ControlData may be a sheet or an item, so it is compared with the sheets present now instead
    // of being cast. The follower of an item gives nullptr here, and ItemOf works the same way for
    // items.
    if (!follower || !follower->ControlData) return nullptr;
    for (int i = 0; i < SheetCount(); ++i)
        if (Sheets(i) == follower->ControlData) return static_cast<TxonKernShortCutSheet*>(Sheets(i));
    return nullptr;
}

TShortcutItem* TxonKernShortCutBar::ItemOf(const TKernFollower* follower) const {
    if (!follower || !follower->ControlData) return nullptr;
    for (int i = 0; i < SheetCount(); ++i)
        if (TShortcutList* list = Sheets(i)->ItemList())
            for (int j = 0; j < list->Items().Count(); ++j)
                if (list->Items().Item(j) == follower->ControlData) return list->Items().Item(j);
    return nullptr;
}

void TxonKernShortCutBar::Compute(TKernFollower* follower, int first, int last) {
    if (!follower->IsCurrentOrDirty()) follower->EnsureSubfollowersUptodate();
    NodeController(follower)->SetActiveRange(follower, first, last);
    follower->EnsureSubfollowersUptodate();
}

TxonKernShortCutSheet* TxonKernShortCutBar::CreateSheet() {
    auto* sheet = static_cast<TxonKernShortCutSheet*>(InsertSheet(std::make_unique<TxonKernShortCutSheet>()));
    TShortcutList* list = sheet->AddShortcutList();
    list->SetImageSize(ImageWidth, ImageHeight);
    list->OnClick = [this](TShortcutList& clicked) { ItemClicked(clicked); };
    list->OnDragOver = OnShortCutListDragOver;
    list->OnDragDrop = OnShortCutListDragDrop;
    list->OnPopup = ShortCutListPopup;
    return sheet;
}

void TxonKernShortCutBar::InsertNode(TKernFollower* follower) {
    if (destroying_ || !NodeController(follower)) return;
    TKernFollower* parent = follower->GetParentFollower();
    if (parent == root_.get()) {
        TxonKernShortCutSheet* sheet = CreateSheet();
        sheet->Follower = follower;
        // Both links must stand before Compute, which can lead to InsertNode for the children and
        // SetNodeText for the caption; these find the sheet through ControlData.
        follower->ControlData = sheet;
        // The new sheet is already counted, so the last place is SheetCount() - 1: with 3 sheets
        // an index of 5 becomes 2.
        sheet->SetSheetIndex(std::clamp(follower->GetIndex(), 0, SheetCount() - 1));
        Compute(follower, 0, 2);
        return;
    }
    // An item's follower lies two levels below that of its sheet, with the follower of the child
    // list between them.
    TKernFollower* owner = parent ? parent->GetParentFollower() : nullptr;
    if (TxonKernShortCutSheet* sheet = SheetOf(owner); sheet && sheet->ItemList()) {
        TShortcutItems& items = sheet->ItemList()->Items();
        // The item is not in the list yet, so Count() itself is a valid place and appends: with 3
        // items an index of 5 becomes 3.
        TShortcutItem* item = items.Insert(std::clamp(follower->GetIndex(), 0, items.Count()));
        item->Data = follower;
        follower->ControlData = item;
        // The range leaves out 0, the children, which the range 0 to 2 of a sheet takes in. This
        // ends the tree at the second level.
        Compute(follower, 1, 2);
        return;
    }
    follower->SetActive(false);
}

void TxonKernShortCutBar::SetNodeText(TKernFollower* follower) {
    // The callback passes the follower of the text; the node linked to a sheet or item is its
    // parent.
    TKernFollower* node = follower->GetParentFollower();
    auto& controller = static_cast<TKernStringFollowerController&>(*follower->GetController());
    if (TxonKernShortCutSheet* sheet = SheetOf(node)) sheet->SetCaption(controller.GetCurrentAsString(follower));
    else if (TShortcutItem* item = ItemOf(node)) item->SetCaption(controller.GetCurrentAsString(follower));
}

void TxonKernShortCutBar::SetNodeImageIndex(TKernFollower* follower) {
    if (TShortcutItem* item = ItemOf(follower->GetParentFollower())) {
        auto& controller = static_cast<TKernIntegerFollowerController&>(*follower->GetController());
        item->SetImageIndex(controller.GetCurrentAsInteger(follower));
    }
}

void TxonKernShortCutBar::FreeSheet(TxonKernShortCutSheet* sheet) {
    // The followers of its items point to nothing any more.
    if (TShortcutList* list = sheet->ItemList())
        for (int j = 0; j < list->Items().Count(); ++j)
            if (TKernFollower* node = FollowerOf(list->Items().Item(j))) node->ControlData = nullptr;
    if (sheet->Follower) sheet->Follower->ControlData = nullptr;
    // Otherwise AfterTreeUpdate could take a new sheet at the same address for the one that was
    // active before.
    if (remembered_ == sheet) remembered_ = nullptr;
    RemoveSheet(sheet);
}

void TxonKernShortCutBar::DeleteNode(TKernFollower* follower) {
    if (TxonKernShortCutSheet* sheet = SheetOf(follower)) {
        FreeSheet(sheet);
        return;
    }
    TShortcutItem* item = ItemOf(follower);
    if (!item) return;
    TShortcutList* list = item->List();
    follower->ControlData = nullptr;
    list->Items().Delete(item->Index());
    if (!HideNodesWithNoItems || list->Items().Count() > 0) return;
    for (int i = 0; i < SheetCount(); ++i) {
        auto* sheet = static_cast<TxonKernShortCutSheet*>(Sheets(i));
        if (sheet->ItemList() != list) continue;
        // Takes icon and text out of the active range. This must come before FreeSheet, as the
        // follower is reached through the sheet.
        if (sheet->Follower) NodeController(sheet->Follower)->SetActiveRange(sheet->Follower, 0, 0);
        FreeSheet(sheet);
        return;
    }
}

void TxonKernShortCutBar::NodeFollowerGone(TKernFollower* follower) {
    if (destroying_) return;
    if (TxonKernShortCutSheet* sheet = SheetOf(follower)) {
        FreeSheet(sheet);
    } else if (TShortcutItem* item = ItemOf(follower)) {
        follower->ControlData = nullptr;
        item->Data = nullptr;
        item->List()->Items().Delete(item->Index());
    }
}

void TxonKernShortCutBar::BeforeTreeUpdate(TKernFollower* follower) {
    if (follower == root_.get()) remembered_ = GetActiveSheet();
}

void TxonKernShortCutBar::AfterTreeUpdate(TKernFollower* follower) {
    if (follower != root_.get() || destroying_) return;
    TShortcutSheet* remembered = remembered_;
    remembered_ = nullptr;
    bool present = false;
    // The remembered pointer is only compared until it is known to be present. If it is nullptr,
    // no sheet equals it and the first sheet becomes active.
    for (int i = 0; i < SheetCount(); ++i) present = present || Sheets(i) == remembered;
    if (present) SetActiveSheet(remembered);
    else if (SheetCount() > 0) SetActiveSheet(Sheets(0));
}

void TxonKernShortCutBar::ItemClicked(TShortcutList& list) {
    TShortcutItem* item = list.CurrentItem();
    TKernFollower* follower = item ? FollowerOf(item) : nullptr;
    // The previous object's watch ends before clicked_ changes. A click that hits no item clears
    // clicked_ and still tells OnItemClick.
    clickedWatch_.CancelAllSubscriptions();
    clicked_ = follower ? follower->Value() : nullptr;
    if (clicked_) {
        clicked_->AddEventSubscription(&clickedWatch_, EventDestroying, RequestResubscribe);
        clicked_->AddEventSubscription(&clickedWatch_, EventObjectDeleted, RequestResubscribe);
    }
    if (OnItemClick) OnItemClick(*this);
}

void TxonKernShortCutBar::AddContextElements(std::vector<TKernElement*>& list) const {
    // Adds two entries, nullptr included, so that their positions tell which is which.
    list.push_back(clicked_);
    const auto* sheet = static_cast<const TxonKernShortCutSheet*>(GetActiveSheet());
    list.push_back(sheet && sheet->Follower ? sheet->Follower->Value() : nullptr);
}

}  // namespace kalmor
