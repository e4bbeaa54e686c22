#pragma once
// Follower controllers: the published settings of an object-aware control
// (its KernProperties, owned by the control, assigned into and never
// replaced): the expression evaluated on the follower's value (empty: the
// value itself), the representation number, the apply policy, drag and drop
// modes, the pop-up settings and the renderer to use. Every change of a
// setting sends event 8 to the followers that subscribed to the controller,
// which then display again with fresh subscriptions. The controller asks its
// effective renderer (the assigned one, else a default) for everything it
// does for a follower. A single-value controller also has the renderer
// compute the shown value (binding/KernRenderer.h, TKernSingleRenderer).
// Packs (the concrete controls' controllers) write the edited value in
// MakeClean and name their own default renderer.
#include <cstdint>
#include <functional>
#include <string>

#include "binding/KernGUIHandler.h"
#include "binding/KernRenderer.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernElement;
class TKernFollower;

enum class TKernApplyPolicy { bapChange = 0, bapExit = 1, bapDemand = 2 };
enum class TKernPopupDeleteType { bpdNone, bdpModel, bpdDelete, bdpUnlink };

// The pop-up settings of a control; only Enable changes behaviour, the others
// are stored with forms and copied.
class TKernPopup {
public:
    bool Enable = false;
    bool InsertNew = false;
    TKernPopupDeleteType Delete = TKernPopupDeleteType::bpdNone;
    bool Move = false;

    // Records the control and element in the GUI handler; answers nullptr when
    // enabled (the control's own menu), else the shared empty menu.
    TKernSharedPopupMenu* GetMenu(const void* control, TKernElement* element);
};

class TKernFollowerController : public TKernSubscribablePersistent {
    KERN_CLASS(TKernFollowerController, TKernSubscribablePersistent)
public:
    using TFollowerEvent = std::function<void(TKernFollower* follower)>;

    // owner: the control; namePath: its name path for messages
    // ("frmProjekt.edtName").
    TKernFollowerController(const void* owner, std::string namePath);
    // Tells its followers first, while it is whole.
    ~TKernFollowerController() override;
    TKernFollowerController(const TKernFollowerController&) = delete;
    TKernFollowerController& operator=(const TKernFollowerController&) = delete;

    const void* GetOwner() const { return owner_; }
    // The name path of the settings: "<control>.KernProperties".
    std::string GetNamePath() const;

    TKernApplyPolicy ApplyPolicy = TKernApplyPolicy::bapExit;
    bool CleanOnEqual = false;
    TKernPopup Popup;
    TFollowerEvent AfterMakeUptodate;
    TFollowerEvent BeforeMakeUptodate;

    TKernDragMode GetDragMode() const { return dragMode_; }
    void SetDragMode(TKernDragMode mode) { dragMode_ = mode; }
    TKernDropMode GetDropMode() const { return dropMode_; }
    void SetDropMode(TKernDropMode mode) { dropMode_ = mode; }
    int32_t GetRepresentation() const { return representation_; }
    void SetRepresentation(int32_t representation);
    const std::string& GetExpression() const { return expression_; }
    void SetExpression(const std::string& expression);
    TKernRenderer* GetRenderer() const { return renderer_; }
    void SetRenderer(TKernRenderer* renderer);

    // Sends event 8 to the subscribers of the controller.
    void Changed();

    // Copies the settings of another controller (its renderer when it has
    // one); Assign does it for a controller of the same class and raises
    // otherwise.
    virtual void AssignFrom(const TKernFollowerController& source);
    void Assign(const TKernFollowerController& source);

    // The assigned renderer of a pack, else its default; the base: the
    // default renderer of the framework.
    virtual TKernRenderer* GetEffectiveRenderer();
    virtual void MakeUptodateAndSubscribe(TKernFollower* follower, bool subscribe);
    virtual void ComponentRemoved(TObject* component);
    // Writes the follower's edited value into the object space; the base
    // raises.
    virtual void MakeClean(TKernFollower* follower);
    virtual bool DragOver(TKernFollower* follower, int index);
    virtual void DragDrop(TKernFollower* follower, int index);
    virtual void DrawOnCanvas(TKernFollower* follower, ICanvas& canvas, const TKernRect& rect,
                              TKernAlignment alignment, int margins);

    // BeforeMakeUptodate, MakeUptodateAndSubscribe, then always
    // AfterMakeUptodate.
    void MakeFollowerUptodate(TKernFollower* follower, bool subscribe);
    void HoldsChangedValue(TKernFollower* follower);
    void ReleaseChangedValue(TKernFollower* follower);
    bool MayModify(TKernFollower* follower);
    void StartDrag(TKernFollower* follower);
    void EndDrag();
    TKernRendererDataClass RendererDataClass();

private:
    void WatchRenderer();

    const void* owner_;
    std::string namePath_;
    TKernDragMode dragMode_ = TKernDragMode::bdgNone;
    TKernDropMode dropMode_ = TKernDropMode::bdpNone;
    int32_t representation_ = 1;
    std::string expression_;
    TKernRenderer* renderer_ = nullptr;
    // Learns of the renderer's release (free notification).
    TKernPassthroughSubscriber rendererWatch_;
};

// The controller of a single value: its effective renderer is a
// TKernSingleRenderer that computes the shown value.
class TKernSingleFollowerController : public TKernFollowerController {
    KERN_CLASS(TKernSingleFollowerController, TKernFollowerController)
public:
    using TKernFollowerController::TKernFollowerController;
    void MakeUptodateAndSubscribe(TKernFollower* follower, bool subscribe) override;
};

// The renderer the base controller uses: one per process.
TKernRenderer* KernDefaultRenderer();

}  // namespace kalmor
