/*
 * Supplies the logic of a navigator panel apart from any widget. The renderer turns a cursor and
 * its list into five flags, KernNavigatorButtonStates turns the flags and the delete mode into
 * enabled buttons, and KernNavigatorAction carries out a click on the list handle.
 * KernNavigatorLayout computes the button positions, and TKernNavigatorRepeat produces the clicks
 * of a held button with one timer that it restarts at a shorter interval.
 */
#include "binding/KernNavigatorControlPack.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "base/ProcessValue.h"
#include "binding/KernListHandles.h"
#include "binding/KernPackCast.h"
#include "foundation/TranslationManager.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

// constinit demands constant initialization, so this object is ready before any dynamic
// initializer runs.
constinit ProcessValue<std::unique_ptr<TKernNavigatorRenderer>> defaultNavigatorRenderer{
    "binding.DefaultNavigatorRenderer", [] { return std::make_unique<TKernNavigatorRenderer>(); }};

// Reached for a number cast to the enum outside its four values. Being noreturn, it lets callers
// go on without a result for that case.
[[noreturn]] void UnknownDeleteMode() {
    throw EKern(Translate("TKernCustomNavigator.MapMinus: Unknown deletemode"));
}

}  // namespace

int TKernButtonSet::Count() const { return std::popcount(bits_); }

TKernNavigatorRenderer* DefaultNavigatorRenderer() { return defaultNavigatorRenderer->get(); }

void TKernNavigatorRenderer::MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t,
                                                      const std::string& expression, TKernSubscriber* subscriber) {
    auto& flags = static_cast<TKernNavigatorRendererData&>(*data);
    // Cleared first, so the early return below leaves no flags from an earlier element.
    flags.HasPrior = flags.HasNext = flags.CanCreate = flags.MayDelete = flags.NotEmpty = false;
    auto* cursor = dynamic_cast<TKernCursorElement*>(element);
    TKernElement* root = cursor ? cursor->GetRoot() : nullptr;
    auto* list = root ? dynamic_cast<TKernList*>(root->GetValue()) : nullptr;
    if (!list) {
        // The element is subscribed to even without a list, so that a later change of it can be
        // noticed.
        if (element && subscriber) element->SubscribeToExpression(std::string(), subscriber, true);
        return;
    }
    if (subscriber) {
        cursor->SubscribeToExpression(expression, subscriber, true);
        list->DefaultSubscribe(subscriber, RequestReevaluate);
    }
    const int index = cursor->GetCurrentIndex();
    const int count = cursor->Count();
    flags.HasPrior = index > 0;
    // With 3 elements, index 0 gives only next and index 2 only prior. Index -1 with 3 elements
    // still allows next, and with an empty list -1 < -1 is false, so both stay off.
    flags.HasNext = index < count - 1;
    flags.CanCreate = list->CanCreateNew();
    auto* object = dynamic_cast<TKernObject*>(cursor->GetCurrentElement());
    // Also true when there is no current element; NotEmpty is what disables the delete button for
    // an empty list.
    flags.MayDelete = object ? object->HasNoLinks() : true;
    flags.NotEmpty = count > 0;
}

TKernRenderer* TKernNavigatorFollowerController::GetEffectiveRenderer() {
    return GetRenderer() ? GetRenderer() : DefaultNavigatorRenderer();
}

TKernNavigatorRendererData& TKernNavigatorFollowerController::Data(TKernFollower* follower) {
    return KernPackCast<TKernNavigatorRendererData>(follower->GetRendererData());
}

std::array<bool, KernNavigatorButtonCount> KernNavigatorButtonStates(const TKernNavigatorRendererData& flags,
                                                                     bool enabled, TKernDeleteMode mode) {
    // Links matter only to dmDelete: dmUnlinkAllAndDelete cuts them first, and the other two modes
    // only take the element off the list. An unknown mode throws here even when the navigator is
    // disabled.
    bool deleteNeedsNoLinks = false;
    switch (mode) {
    case TKernDeleteMode::dmDefault:
    case TKernDeleteMode::dmRemoveFromList:
    case TKernDeleteMode::dmUnlinkAllAndDelete: break;
    case TKernDeleteMode::dmDelete: deleteNeedsNoLinks = true; break;
    default: UnknownDeleteMode();
    }
    const bool back = enabled && flags.HasPrior;
    const bool forward = enabled && flags.HasNext;
    // The positions follow TKernNavigateBtn. For an enabled navigator at the first of several
    // linked objects, with creating allowed, dmDelete gives false, false, true, true, true, false;
    // dmUnlinkAllAndDelete makes the last one true.
    return {back,
            back,
            forward,
            forward,
            enabled && flags.CanCreate,
            enabled && flags.NotEmpty && (!deleteNeedsNoLinks || flags.MayDelete)};
}

bool KernNavigatorAction(TKernListHandle& handle, TKernNavigateBtn button, TKernDeleteMode mode,
                         bool confirmDelete, const std::function<bool(const std::string& message)>& confirm) {
    switch (button) {
    case TKernNavigateBtn::nbFirst: handle.First(); return true;
    case TKernNavigateBtn::nbPrior: handle.Prior(); return true;
    case TKernNavigateBtn::nbNext: handle.Next(); return true;
    case TKernNavigateBtn::nbLast: handle.Last(); return true;
    case TKernNavigateBtn::nbInsert: {
        TKernList* list = handle.GetList();
        if (!list) return false;
        list->AddNew();
        return true;
    }
    case TKernNavigateBtn::nbDelete: break;
    }
    // Checked before the question, so the user is not asked to confirm a delete that then throws.
    if (mode != TKernDeleteMode::dmDefault && mode != TKernDeleteMode::dmRemoveFromList &&
        mode != TKernDeleteMode::dmDelete && mode != TKernDeleteMode::dmUnlinkAllAndDelete)
        UnknownDeleteMode();
    // An empty confirm function counts as consent, even with confirmDelete set.
    if (confirmDelete && confirm && !confirm(Translate("Delete object?"))) return false;
    switch (mode) {
    case TKernDeleteMode::dmDefault:
    case TKernDeleteMode::dmRemoveFromList: handle.RemoveCurrentElement(); break;
    case TKernDeleteMode::dmDelete:
    case TKernDeleteMode::dmUnlinkAllAndDelete: {
        TKernObject* object = handle.GetCurrentKernObject();
        // Without a current object nothing is deleted and the answer is false, though the question
        // may already have been asked.
        if (!object) return false;
        if (mode == TKernDeleteMode::dmUnlinkAllAndDelete) object->UnlinkAll();
        object->Delete();
        break;
    }
    }
    return true;
}

TKernNavigatorLayoutResult KernNavigatorLayout(int width, int height, TKernButtonSet visible, bool aligned) {
    TKernNavigatorLayoutResult result;
    // At least 1, so that the division below also works with no visible button.
    const int n = std::max(1, visible.Count());
    width = std::max(width, n * KernNavigatorMinButtonWidth);
    height = std::max(height, KernNavigatorMinButtonHeight);
    const int bw = width / n;
    if (!aligned) width = n * bw;
    // The remainder lies between 0 and n - 1 and is 0 when not aligned, because the width was cut
    // to n * bw above.
    const int extra = width - n * bw;
    // d is a running error term that spreads the extra pixels over the row. For width 122 and six
    // buttons bw is 20 and extra 2; d starts at 3 and the widths become 20, 21, 20, 20, 21, 20,
    // which add up to 122.
    int d = n / 2;
    int x = 0;
    for (int i = 0; i < KernNavigatorButtonCount; ++i) {
        auto& place = result.Buttons[static_cast<std::size_t>(i)];
        if (!visible.Has(static_cast<TKernNavigateBtn>(i))) {
            // Skipping the rest leaves d and x alone, so hidden buttons take no space and no extra
            // pixel.
            place = {width + 1, bw};
            continue;
        }
        int w = bw;
        if (d - extra < 0) {
            ++w;
            d = d - extra + n;
        } else {
            d -= extra;
        }
        place = {x, w};
        x += w;
    }
    result.Width = width;
    result.Height = height;
    result.ButtonWidth = bw;
    return result;
}

TKernNavigatorRepeat::TKernNavigatorRepeat(IEventLoop& loop, std::function<bool()> stillHeld,
                                           std::function<void()> click)
    : loop_(loop), stillHeld_(std::move(stillHeld)), click_(std::move(click)) {}

// The timer callback holds this, so the timer must not outlive the object.
TKernNavigatorRepeat::~TKernNavigatorRepeat() { Release(); }

void TKernNavigatorRepeat::Start(std::chrono::milliseconds interval) {
    // Stops the old timer first, so at most one runs. Tick calls this too, so the loop must allow
    // a timer to be stopped from its own callback.
    if (timer_) loop_.StopTimer(timer_);
    interval_ = interval;
    timer_ = loop_.StartTimer(interval, [this] { Tick(); });
}

void TKernNavigatorRepeat::Press() { Start(FirstDelay); }

void TKernNavigatorRepeat::Release() {
    if (timer_) loop_.StopTimer(timer_);
    timer_ = 0;
}

void TKernNavigatorRepeat::Tick() {
    // Only the first tick after Press sees 400 here and restarts the timer; clicks of a held
    // button come about 400, 500 and 600 ms after Press.
    if (interval_ != Interval) Start(Interval);
    // The timer keeps running, so clicks resume when stillHeld answers true again.
    if (!stillHeld_()) return;
    try {
        click_();
    } catch (...) {
        // Stopped before the error passes on, or a failing click would be repeated every 100 ms.
        Release();
        throw;
    }
}

}  // namespace kalmor
