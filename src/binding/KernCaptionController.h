#pragma once
// The caption controller: a component without a widget that writes the
// text of its controller's expression into the caption of another control
// (a form's title, a button's text). The tracked control is reached through
// ICaptionTarget, which the widget layer implements. Each display stores
// the caption and writes it into the tracked control unless both the stored
// caption and the control's text equal it already; another tracked control
// gets the current caption at once. At design time the caption is the
// expression, else the component's name (KernCaptionText, which the label
// shares).
#include <string>

#include "binding/KernControlBinding.h"
#include "binding/KernStringPack.h"

namespace kalmor {

class ICaptionTarget {
public:
    virtual ~ICaptionTarget() = default;
    virtual std::string GetCaptionText() = 0;
    virtual void SetCaptionText(const std::string& text) = 0;
};

// The caption of a string control: at design time the expression (the
// name without one), at run time the follower's current string.
std::string KernCaptionText(bool designing, TKernStringFollowerController& controller, const std::string& name,
                            TKernFollower* follower);

class TKernCaptionController {
public:
    TKernCaptionController(const void* form, const std::string& name);
    ~TKernCaptionController();

    TKernStringFollowerController& KernProperties() { return control_.Controller(); }
    void SetKernProperties(const TKernStringFollowerController& source) { control_.Controller().Assign(source); }
    TKernControlBinding& Binding() { return control_.Binding(); }
    TKernElementHandle* GetKernHandle() { return control_.Binding().GetKernHandle(); }
    void SetKernHandle(TKernElementHandle* handle) { control_.Binding().SetKernHandle(handle); }

    ICaptionTarget* GetTrackControl() const { return track_; }
    // nullptr when the tracked control goes before this component.
    void SetTrackControl(ICaptionTarget* target);
    const std::string& GetCaption() const { return caption_; }
    bool Designing = false;

private:
    void Display();
    void WriteCaption(const std::string& caption);

    std::string name_;
    TKernSingleControl<TKernStringFollowerController> control_;
    ICaptionTarget* track_ = nullptr;
    std::string caption_;
};

}  // namespace kalmor
