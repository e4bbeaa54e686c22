#pragma once
// The navigator's pack and rules, without a widget: a panel of six buttons
// (first, prior, next, last, new, delete) that moves and edits a list
// handle.
// - The renderer data hold five flags computed from the follower's element
//   when it is a cursor element with a list: can go back (current index
//   above 0), can go forward (below count - 1), can create (the list's
//   CanCreateNew), may delete (the current element has no links when it is
//   an object; true otherwise) and not empty. Any other element gives five
//   false flags. The controller uses its assigned renderer, else the shared
//   DefaultNavigatorRenderer.
// - KernNavigatorButtonStates: which buttons are enabled for the flags.
// - KernNavigatorAction: what a click of a button does to the handle.
// - KernNavigatorLayout: how the width is shared among the visible buttons.
// - TKernNavigatorRepeat: the repeat of a held button on the toolkit's timers.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "binding/KernFollowerController.h"
#include "binding/KernRenderer.h"
#include "binding/ToolkitServices.h"

namespace kalmor {

class TKernListHandle;

enum class TKernNavigateBtn { nbFirst = 0, nbPrior, nbNext, nbLast, nbInsert, nbDelete };
inline constexpr int KernNavigatorButtonCount = 6;

enum class TKernDeleteMode { dmDefault = 0, dmRemoveFromList, dmDelete, dmUnlinkAllAndDelete };

// A set of buttons, one bit per TKernNavigateBtn.
class TKernButtonSet {
public:
    constexpr TKernButtonSet() = default;
    static constexpr TKernButtonSet All() { return TKernButtonSet(0x3F); }
    constexpr bool Has(TKernNavigateBtn button) const { return (bits_ >> static_cast<int>(button)) & 1u; }
    constexpr TKernButtonSet With(TKernNavigateBtn button) const {
        return TKernButtonSet(bits_ | (1u << static_cast<int>(button)));
    }
    constexpr TKernButtonSet Without(TKernNavigateBtn button) const {
        return TKernButtonSet(bits_ & ~(1u << static_cast<int>(button)));
    }
    int Count() const;
    friend constexpr bool operator==(TKernButtonSet, TKernButtonSet) = default;

private:
    explicit constexpr TKernButtonSet(std::uint8_t bits) : bits_(bits) {}
    std::uint8_t bits_ = 0;
};

class TKernNavigatorRendererData : public TKernRendererData {
    KERN_CLASS(TKernNavigatorRendererData, TKernRendererData)
public:
    using TKernRendererData::TKernRendererData;
    bool HasPrior = false;
    bool HasNext = false;
    bool CanCreate = false;
    bool MayDelete = false;
    bool NotEmpty = false;
};

class TKernNavigatorRenderer : public TKernSingleRenderer {
    KERN_CLASS(TKernNavigatorRenderer, TKernSingleRenderer)
public:
    TKernRendererDataClass GetRendererDataClass() override {
        return TKernRendererDataClass::Of<TKernNavigatorRendererData>();
    }
    void MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t representation,
                                  const std::string& expression, TKernSubscriber* subscriber) override;
};

TKernNavigatorRenderer* DefaultNavigatorRenderer();

class TKernNavigatorFollowerController : public TKernSingleFollowerController {
    KERN_CLASS(TKernNavigatorFollowerController, TKernSingleFollowerController)
public:
    using TKernSingleFollowerController::TKernSingleFollowerController;
    TKernRenderer* GetEffectiveRenderer() override;
    static TKernNavigatorRendererData& Data(TKernFollower* follower);
};

// The enabled state of each button in the order of TKernNavigateBtn, with
// enabled the navigator's own state. A delete mode outside the four raises
// "TKernCustomNavigator.MapMinus: Unknown deletemode".
std::array<bool, KernNavigatorButtonCount> KernNavigatorButtonStates(const TKernNavigatorRendererData& flags,
                                                                     bool enabled, TKernDeleteMode mode);

// The action of a click: moving the cursor, adding a new element to the
// handle's list, or deleting by the mode. confirm asks "Delete object?" and
// answers false for Cancel; it is asked only when confirmDelete is set.
// Answers whether something was done (false for a cancelled delete).
bool KernNavigatorAction(TKernListHandle& handle, TKernNavigateBtn button, TKernDeleteMode mode,
                         bool confirmDelete, const std::function<bool(const std::string& message)>& confirm);

struct TKernNavigatorButtonPlace {
    int Left = 0;
    int Width = 0;
};

struct TKernNavigatorLayoutResult {
    int Width = 0;
    int Height = 0;
    int ButtonWidth = 0;
    // In the order of TKernNavigateBtn; an invisible button lies just right
    // of the navigator.
    std::array<TKernNavigatorButtonPlace, KernNavigatorButtonCount> Buttons{};
};

inline constexpr int KernNavigatorMinButtonWidth = 20;
inline constexpr int KernNavigatorMinButtonHeight = 18;

// Shares the wanted width among the visible buttons; an aligned navigator
// keeps its width and gives the remainder to buttons spread over the row,
// one that is not aligned shrinks to a multiple of the button width.
TKernNavigatorLayoutResult KernNavigatorLayout(int width, int height, TKernButtonSet visible, bool aligned);

// The repeat of a held button: Press starts a timer of 400 ms; each tick
// sets the interval to 100 ms and, while stillHeld answers true, calls
// click. Release stops the timer. An error of click stops the timer and
// passes on.
class TKernNavigatorRepeat {
public:
    static constexpr std::chrono::milliseconds FirstDelay{400};
    static constexpr std::chrono::milliseconds Interval{100};

    TKernNavigatorRepeat(IEventLoop& loop, std::function<bool()> stillHeld, std::function<void()> click);
    ~TKernNavigatorRepeat();
    TKernNavigatorRepeat(const TKernNavigatorRepeat&) = delete;
    TKernNavigatorRepeat& operator=(const TKernNavigatorRepeat&) = delete;

    void Press();
    void Release();
    bool Running() const { return timer_ != 0; }

private:
    void Start(std::chrono::milliseconds interval);
    void Tick();

    IEventLoop& loop_;
    std::function<bool()> stillHeld_;
    std::function<void()> click_;
    TTimerId timer_ = 0;
    std::chrono::milliseconds interval_{0};
};

}  // namespace kalmor
