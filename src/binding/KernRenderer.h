#pragma once
// Renderers: what converts between an element of the object space and what
// a control shows, decides whether the value may be modified, holds and
// releases an edited element and handles drag and drop. A renderer may be
// shared by many controls (the named renderers of the program). Each
// operation calls its assigned event and the virtual Default... operation
// otherwise; the defaults work on the target, the element that the
// controller's expression gives on the follower's value (EvaluateTarget).
// The objects being dragged are those of the GUI handler
// (binding/KernGUIHandler.h). Freeing a renderer tells its controllers,
// which forget it.
//
// One evaluation per display: while a single-value controller displays a
// follower (BeginDisplay to EndDisplay, with the subscriber the display
// subscribes), DefaultMayModify evaluates the expression with that
// subscriber and keeps the result, and EvaluateShown of the same expression
// and subscriber on the same element takes it instead of evaluating again.
// Single-value renderers evaluate what they show through EvaluateShown.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernFollower.h"
#include "binding/ToolkitServices.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernElement;
class TKernDirectElement;
class TKernIndirectElement;

enum class TKernDragMode { bdgNone, bdgSelection };
enum class TKernDropMode { bdpNone, bdpInsert, bdpAppend, bdpReplace };

class TKernRenderer : public TKernSubscribableComponent {
    KERN_CLASS(TKernRenderer, TKernSubscribableComponent)
public:
    using TMayModifyEvent = std::function<bool(TKernElement* element, int32_t representation,
                                               const std::string& expression, TKernSubscriber* subscriber)>;
    using TElementEvent = std::function<void(TKernElement* element, int32_t representation,
                                             const std::string& expression, TKernSubscriber* subscriber)>;
    using TStartDragEvent = std::function<void(TKernElement* element, TKernDragMode mode, TKernRendererData* data)>;
    using TEndDragEvent = std::function<void()>;
    using TDragOverEvent = std::function<bool(TKernElement* element, TKernDropMode mode, bool internalDrag,
                                              TKernRendererData* data, int index)>;
    using TDragDropEvent = std::function<void(TKernElement* element, TKernDropMode mode, int index)>;

    TKernRenderer() = default;
    // Tells the controllers that use it.
    ~TKernRenderer() override;

    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TMayModifyEvent OnMayModify;
    TElementEvent OnHoldsChangedValue;
    TElementEvent OnReleaseChangedValue;
    TElementEvent OnSubscribe;

    // The representation captions, "<number>=<caption>", empty until set.
    std::vector<std::string>& Representations() { return representations_; }
    // Whether the captions are stored with a form: not empty and not the
    // default list.
    bool StoresRepresentations();

    virtual TKernRendererDataClass GetRendererDataClass();
    virtual void DefaultStartDrag(TKernElement* element, TKernDragMode mode, TKernRendererData* data);
    virtual void DefaultEndDrag();
    virtual bool DefaultDragOver(TKernElement* element, TKernDropMode mode, bool internalDrag,
                                 TKernRendererData* data, int index);
    virtual void DefaultDragDrop(TKernElement* element, TKernDropMode mode, int index);
    // Paints nothing here.
    virtual void DrawOnCanvas(TKernRendererData* data, ICanvas& canvas, const TKernRect& rect,
                              TKernAlignment alignment, int margins);
    // "1=Default", "2=Short", "3=Long" (translated).
    virtual std::vector<std::string> DefaultRepresentationStringList();
    virtual bool DefaultMayModify(TKernElement* element, int32_t representation, const std::string& expression,
                                  TKernSubscriber* subscriber);
    virtual void DefaultHoldsChangedValue(TKernElement* element, int32_t representation,
                                          const std::string& expression, TKernSubscriber* subscriber);
    virtual void DefaultReleaseChangedValue(TKernElement* element, int32_t representation,
                                            const std::string& expression, TKernSubscriber* subscriber);

    bool MayModify(TKernElement* element, int32_t representation, const std::string& expression,
                   TKernSubscriber* subscriber);
    void HoldsChangedValue(TKernElement* element, int32_t representation, const std::string& expression,
                           TKernSubscriber* subscriber);
    void ReleaseChangedValue(TKernElement* element, int32_t representation, const std::string& expression,
                             TKernSubscriber* subscriber);
    void StartDrag(TKernElement* element, TKernDragMode mode, TKernRendererData* data);
    void EndDrag();
    bool DragOver(TKernElement* element, TKernDropMode mode, bool internalDrag, TKernRendererData* data, int index);
    void DragDrop(TKernElement* element, TKernDropMode mode, int index);

    // The element the defaults work on: nullptr for a nil element, else the
    // existing element that the expression gives on it.
    static TKernDirectElement* EvaluateTarget(TKernElement* element, const std::string& expression);

    // The expression's result on the element into result (nothing for a nil
    // element), subscribing the subscriber to what it depends on.
    void EvaluateShown(TKernElement* element, const std::string& expression, TKernSubscriber* subscriber,
                       TKernIndirectElement* result);
    // The display of one follower begins: answers whether this call opened
    // it (a display inside another keeps the outer one's); EndDisplay with
    // that answer.
    bool BeginDisplay(TKernSubscriber* subscriber);
    void EndDisplay(bool opened);

private:
    struct TDisplayEvaluation {
        bool open = false;
        TKernElement* element = nullptr;
        TKernSubscriber* subscriber = nullptr;
        std::string expression;
        std::unique_ptr<TKernIndirectElement> result;
    };
    std::vector<std::string> representations_;
    TDisplayEvaluation display_;
};

// The renderer side of displaying a single value: every single-value
// renderer computes its renderer data here and, with a subscriber,
// subscribes it to everything the shown value depends on.
class TKernSingleRenderer : public TKernRenderer {
    KERN_CLASS(TKernSingleRenderer, TKernRenderer)
public:
    virtual void MakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t representation,
                                          const std::string& expression, TKernSubscriber* subscriber) = 0;
};

}  // namespace kalmor
