#pragma once
// The rules of the edit with buttons without a widget: a select button and
// a remove button at the edit's right edge that choose or clear the object
// of a reference member. The member is the controller's expression on the
// follower's value (the value itself without expression); with
// CascadingLink it is written through the member named "x" + expression
// while the shown object is read through the plain one.
//
// With RendererControlsButton both buttons are usable only when the main
// data module's may-modify hook (binding/xonKernCtrl.h) lets the user write
// the member: on the follower's object for an object value, on the member
// itself for a member value without expression; any other value disables
// them. Without the flag, at design time, or without the hook they follow
// only Enabled. Main thread only.
#include <functional>
#include <string>

namespace kalmor {

class TKernElement;
class TKernFollower;
class TKernObject;
class TKernStringFollowerController;

enum class TXonKernEditButton { Select, Remove };

class TXonKernEdit {
public:
    // The handler may replace object; a different one that is not nullptr
    // is then written.
    using TSelectObjectEvent = std::function<void(TKernObject*& object)>;

    TXonKernEdit(TKernStringFollowerController& controller, TKernFollower& follower)
        : controller_(controller), follower_(follower) {}

    bool RendererControlsButton = false;
    bool CascadingLink = false;
    bool Designing = false;
    // The widget's enabled state.
    bool Enabled = true;

    std::function<void()> OnButtonClick;
    // Replaces the default clearing of the remove button.
    std::function<void()> OnRemoveButtonClick;
    TSelectObjectEvent OnSelectObject;
    // Called after an object (not nullptr) was written into the reference
    // (the grid's cell editor).
    std::function<void()> OnAfterSelect;

    // The expression that names the written member.
    std::string WriteExpression() const;
    bool ButtonUsable() const;
    bool ButtonEnabled() const { return Enabled && ButtonUsable(); }

    // The object the reference holds (read through the plain expression);
    // nullptr when the member is no object reference.
    TKernObject* GetLinkObject() const;
    // Sets the written member's object when it is an object reference that
    // may change; OnAfterSelect follows for an object.
    void SetLinkObject(TKernObject* object);

    // A pressed button (only when enabled and usable): select calls
    // OnButtonClick, then OnSelectObject with the link object and writes a
    // different object it answers; remove calls OnRemoveButtonClick or
    // writes nullptr.
    void ButtonAction(TXonKernEditButton button);

private:
    TKernElement* Member(const std::string& expression) const;

    TKernStringFollowerController& controller_;
    TKernFollower& follower_;
};

}  // namespace kalmor
