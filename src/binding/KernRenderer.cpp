/*
 * Implements the default behaviour of renderers and the dispatch that lets an assigned event
 * replace it. Editing works on the element that the expression yields: MayModify asks,
 * HoldsChangedValue begins the modification and ReleaseChangedValue ends it. Dragging passes its
 * objects through the shared list of the GUI handler, filled at the start, read while over a
 * target and on the drop, and cleared at the end. Between BeginDisplay and EndDisplay, the private
 * display state carries one evaluation from the modification check to the code that shows the
 * value.
 */
#include "binding/KernRenderer.h"

#include "base/Exception.h"
#include "binding/KernGUIHandler.h"
#include "foundation/TranslationManager.h"
#include "kern/KernElement.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

TKernRenderer::~TKernRenderer() {
    try {
        GetPublisher()->NotifySubscribersDestroyed(this);
    } catch (...) {
        // A destructor stays silent.
    }
}

// Both the order and the text of the captions count in the comparison, so a list with only the
// first two default entries differs and is stored.
bool TKernRenderer::StoresRepresentations() {
    return !representations_.empty() && representations_ != DefaultRepresentationStringList();
}

TKernRendererDataClass TKernRenderer::GetRendererDataClass() { return TKernRendererDataClass::Of<TKernRendererData>(); }

TKernDirectElement* TKernRenderer::EvaluateTarget(TKernElement* element, const std::string& expression) {
    return element ? element->EvaluateExpressionAsDirectElement(expression) : nullptr;
}

// Objects left over from an earlier drag raise, so they cannot mix with the new ones. An object is
// dragged itself, a reference contributes the object it holds. Any other element, or nullptr, adds
// nothing, and DefaultDragOver then refuses because the list is empty.
void TKernRenderer::DefaultStartDrag(TKernElement* element, TKernDragMode, TKernRendererData*) {
    TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
    if (dragged.GetCount() > 0)
        throw EKern(Translate("TKernRenderer.DefaultStartDrag: KernGUIHandler.DraggedObjects not cleared"));
    if (auto* object = dynamic_cast<TKernObject*>(element)) {
        dragged.AddKernObject(object);
    } else if (auto* reference = dynamic_cast<TKernObjectReference*>(element)) {
        if (TKernObject* held = reference->GetKernObject()) dragged.AddKernObject(held);
    }
}

void TKernRenderer::DefaultEndDrag() { KernGUIHandler().DraggedObjects().Clear(); }

bool TKernRenderer::DefaultDragOver(TKernElement* element, TKernDropMode, bool, TKernRendererData*, int) {
    auto* direct = dynamic_cast<TKernDirectElement*>(element);
    if (!direct || !direct->CanModify(nullptr)) return false;
    TKernGUIHandler& gui = KernGUIHandler();
    return gui.DraggedObjects().GetCount() > 0 && gui.DraggedObjectsFitLink(element);
}

// Accepts at most one dragged object. Insert and append raise when the link is filled and an
// object is dropped, while replace overwrites: with A in the link and B dragged, insert raises and
// replace leaves B. With nothing dragged, dropped is nullptr and these three modes set the link to
// that.
void TKernRenderer::DefaultDragDrop(TKernElement* element, TKernDropMode mode, int) {
    auto* link = dynamic_cast<TKernSingleLink*>(element);
    if (!link)
        throw EKern(Format("%s: Invalid class typecast to TKernSingleLink", {element ? element->ClassName() : "nil"}));
    TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
    if (dragged.GetCount() > 1) throw EKern(Translate("Can't DragOver multiple objects"));
    TKernObject* dropped = dragged.GetCount() == 1 ? dragged.GetKernObject(0) : nullptr;
    switch (mode) {
        case TKernDropMode::bdpInsert:
        case TKernDropMode::bdpAppend:
            if (link->GetKernObject() && dropped) throw EKern(Translate("Link already assigned"));
            link->SetKernObject(dropped);
            break;
        case TKernDropMode::bdpReplace:
            link->SetKernObject(dropped);
            break;
        case TKernDropMode::bdpNone:
            break;
    }
}

void TKernRenderer::DrawOnCanvas(TKernRendererData*, ICanvas&, const TKernRect&, TKernAlignment, int) {}

std::vector<std::string> TKernRenderer::DefaultRepresentationStringList() {
    return {"1=" + Translate("Default"), "2=" + Translate("Short"), "3=" + Translate("Long")};
}

// The first check within an open display evaluates with the display's subscriber and keeps the
// result, even when the answer is false. Outside a display, for a nil element or while a result is
// still kept, it only looks up the target without subscribing.
bool TKernRenderer::DefaultMayModify(TKernElement* element, int32_t, const std::string& expression,
                                     TKernSubscriber* subscriber) {
    if (display_.open && element && !display_.result) {
        // Kept for the display's EvaluateShown.
        display_.result = std::make_unique<TKernIndirectElement>();
        display_.element = element;
        display_.expression = expression;
        element->EvaluateAndSubscribeToExpression(expression, display_.subscriber, display_.result.get(), false);
        // A result that owns its value holds a temporary made by the evaluation, not an element of
        // the object space.
        if (display_.result->GetOwnsValue()) return false;  // computed: nothing to modify
        auto* target = dynamic_cast<TKernDirectElement*>(display_.result->GetHeldValue());
        return target && target->CanModify(subscriber);
    }
    TKernDirectElement* target = EvaluateTarget(element, expression);
    return target && target->CanModify(subscriber);
}

// Takes the kept result only when subscriber, expression and element match; otherwise it evaluates
// anew and leaves the kept result alone. Without a subscriber, a holder whose value is the
// displayed element matches as well.
void TKernRenderer::EvaluateShown(TKernElement* element, const std::string& expression, TKernSubscriber* subscriber,
                                  TKernIndirectElement* result) {
    if (!element) return;
    // A holder subscribes its subscriber to itself too: with a subscriber,
    // only the same element will do.
    if (display_.result && subscriber == display_.subscriber && expression == display_.expression &&
        (element == display_.element || (!subscriber && element->GetValue() == display_.element))) {
        // The kept result is handed over once. A second request in the same display evaluates
        // again, as the value has moved to the first caller.
        display_.result->TransferValue(result);
        display_.result.reset();
        return;
    }
    element->EvaluateAndSubscribeToExpression(expression, subscriber, result, false);
}

// Only the outermost call opens the display. A nested call gets false, and passing that false to
// EndDisplay leaves the outer state intact; the outer call's true then resets it.
bool TKernRenderer::BeginDisplay(TKernSubscriber* subscriber) {
    if (display_.open) return false;
    display_.open = true;
    display_.subscriber = subscriber;
    return true;
}

void TKernRenderer::EndDisplay(bool opened) {
    if (!opened) return;
    // Also frees a kept result that nobody took, and forgets the element and subscriber so that no
    // later display can match them.
    display_ = TDisplayEvaluation{};
}

// Beginning an edit without a target raises, because there is nothing to hold. The matching
// release below quietly does nothing when the expression no longer gives an element.
void TKernRenderer::DefaultHoldsChangedValue(TKernElement* element, int32_t, const std::string& expression,
                                             TKernSubscriber* subscriber) {
    TKernDirectElement* target = EvaluateTarget(element, expression);
    if (!target) throw EKern(Format("%s.DefaultHoldsChangedValue: Can't Modify Value", {ClassName()}));
    target->BeginModification(subscriber);
}

void TKernRenderer::DefaultReleaseChangedValue(TKernElement* element, int32_t, const std::string& expression,
                                               TKernSubscriber*) {
    if (TKernDirectElement* target = EvaluateTarget(element, expression)) target->EndModification();
}

// The event is skipped for a nil element, so its handler can rely on having one; the default then
// answers false. The hold and release events below get no such filter and must cope with nullptr.
bool TKernRenderer::MayModify(TKernElement* element, int32_t representation, const std::string& expression,
                              TKernSubscriber* subscriber) {
    if (OnMayModify && element) return OnMayModify(element, representation, expression, subscriber);
    return DefaultMayModify(element, representation, expression, subscriber);
}

void TKernRenderer::HoldsChangedValue(TKernElement* element, int32_t representation, const std::string& expression,
                                      TKernSubscriber* subscriber) {
    if (OnHoldsChangedValue) OnHoldsChangedValue(element, representation, expression, subscriber);
    else DefaultHoldsChangedValue(element, representation, expression, subscriber);
}

void TKernRenderer::ReleaseChangedValue(TKernElement* element, int32_t representation, const std::string& expression,
                                        TKernSubscriber* subscriber) {
    if (OnReleaseChangedValue) OnReleaseChangedValue(element, representation, expression, subscriber);
    else DefaultReleaseChangedValue(element, representation, expression, subscriber);
}

// A handler replaces the default entirely, so it has to fill the dragged objects itself if the
// default drop operations are to find any.
void TKernRenderer::StartDrag(TKernElement* element, TKernDragMode mode, TKernRendererData* data) {
    if (OnStartDrag) OnStartDrag(element, mode, data);
    else DefaultStartDrag(element, mode, data);
}

void TKernRenderer::EndDrag() {
    if (OnEndDrag) OnEndDrag();
    else DefaultEndDrag();
}

bool TKernRenderer::DragOver(TKernElement* element, TKernDropMode mode, bool internalDrag, TKernRendererData* data,
                             int index) {
    if (OnDragOver) return OnDragOver(element, mode, internalDrag, data, index);
    return DefaultDragOver(element, mode, internalDrag, data, index);
}

// DragOver is not consulted here, so the default drop does its own checks and raises when the
// target is not a single link.
void TKernRenderer::DragDrop(TKernElement* element, TKernDropMode mode, int index) {
    if (OnDragDrop) OnDragDrop(element, mode, index);
    else DefaultDragDrop(element, mode, index);
}

}  // namespace kalmor
