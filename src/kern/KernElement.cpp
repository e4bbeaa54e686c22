/*
 * Implements elements that refresh themselves when read. Two small state fields in the flag word,
 * one for the database fetch and one for derivation, say what is out of date, and BringUpToDate
 * runs what is due. Losing the current derivation state sends EventValueChanged; the derived
 * subscribers of dependent elements then mark their own element, and nothing is computed until a
 * read. Direct elements evaluate expressions on themselves, while indirect ones hold another
 * element, owned or not, and pass the work on to it. Handlers and modifiers live in side tables
 * keyed by element, which the destructor has to leave.
 */
#include "kern/KernElement.h"

#include <memory>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "kern/KernEvaluator.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernExternalizedReferences.h"

namespace kalmor {

namespace {

class TKernElementHandlerStructure : public TObject {
    KERN_CLASS(TKernElementHandlerStructure, TObject)
public:
    // Slot numbers count from 1, so the handler of a slot is at slot - 1.
    TKernElementHandler Handlers[2];
};

// The element module's side tables: handler structures (owned) and the
// owners that modify elements (not owned).
struct ElementTables {
    std::unique_ptr<TKernExternalizedObjectReferenceList> handlers;
    std::unique_ptr<TKernExternalizedObjectReferenceList> modifiers;

    // Also serves the reset: assigning new lists frees the old ones, and the handler structures
    // with them.
    void Create() {
        handlers = std::make_unique<TKernExternalizedObjectReferenceList>();
        handlers->SetOwnsReferencedObjects(true);
        modifiers = std::make_unique<TKernExternalizedObjectReferenceList>();
    }
};

constinit ProcessValue<ElementTables> tables{"kern.element-tables",
                                             [] {
                                                 ElementTables t;
                                                 t.Create();
                                                 return t;
                                             },
                                             [](ElementTables& t) { t.Create(); }};

ElementTables& Tables() { return *tables; }

TKernElementHandlerStructure* HandlerStructure(const TKernElement* element) {
    // The flag spares elements without handlers the table lookup. It must be set whenever a
    // structure is entered, or the structure would not be found.
    if (!element->GetElementFlag(KernFlagElementHandlers)) return nullptr;
    return static_cast<TKernElementHandlerStructure*>(Tables().handlers->GetReferencedObject(element));
}

}  // namespace

const char* KernCompareTypeName(TKernCompareType kind) {
    static const char* const names[] = {"ctDefault",      "ctAsString", "ctAsText", "ctAsAnsiString",
                                        "ctAsAnsiText",   "ctAsDate",   "ctAsTime"};
    const auto i = static_cast<unsigned>(kind);
    // The names follow the order of TKernCompareType. The unsigned cast turns a negative value
    // into a large one, so anything outside 0 to 6 gives an empty text.
    return i < sizeof names / sizeof names[0] ? names[i] : "";
}

// ------------------------------------------------------------------- element

TKernElement::~TKernElement() {
    try {
        ReleaseOwnPublisher();
    } catch (...) {
    }
    // The tables are keyed by address: an entry left behind would be taken for that of a later
    // element at the same place.
    if (GetElementFlag(KernFlagElementHandlers)) Tables().handlers->RemoveReference(this);
    auto& modifiers = Tables().modifiers;
    // No flag marks an element under modification, so the count is what saves the lookup when the
    // table is empty.
    if (modifiers->Count() > 0) modifiers->RemoveReference(this);
}

void TKernElement::ReleasePublisher() { ReleaseOwnPublisher(); }

void TKernElement::SetElementFlag(int number, bool value) {
    // Flags use the upper half of the word: number 0 is bit 16, number 3 is bit 19. The number
    // must stay within 0 to 15; the state fields lie below, at shifts 0 and 4.
    const uint32_t bit = 1u << (16 + number);
    flags_ = value ? (flags_ | bit) : (flags_ & ~bit);
}

void TKernElement::SetDerived(bool value) {
    if (GetIsDerived() == value) return;
    SetElementFlag(KernFlagDerived, value);
    if (value) {
        // A newly derived element has no subscriptions yet, so its first derivation must set them
        // up, not just compute the value. The fetch state becomes current because the value no
        // longer comes from the database. Switching derivation off changes only the flag.
        SetDeriverState(KernDeriverSubscriptionsOutOfDate);
        SetDbFetchState(KernFetchCurrent);
        SetTrackKern(true);
    }
}

void TKernElement::SetTrackKern(bool value) {
    if (GetTrackKern() != value) SetElementFlag(KernFlagTrack, value);
}

void TKernElement::SetSubscribeToDbChanges(bool) {
    throw EKernFeatureNotImplementedYet(
        "TKernElement.SetSubscribeToDbChanges: Subscription to DB changes not supported yet");
}

void TKernElement::DoDerive(bool) {}
void TKernElement::DoMakeDbCurrent(bool) {}
void TKernElement::ReceiveEventFromOwned(TObject*, int32_t) {}

void TKernElement::SetKernType(TKernMetaElement* type) {
    if (type == kernType_) return;
    // A type can be set once or cleared, but not exchanged directly; a holder that needs another
    // type goes through nullptr first.
    if (kernType_ && type)
        throw EKern(Format("%s: You can't change KernType after it's assigned", {ClassName()}));
    kernType_ = type;
}

void TKernElement::SetDeriverState(uint32_t state) {
    const uint32_t current = GetDeriverState();
    if (state == current) return;
    // Marked first, so that an element that hears of its own change again
    // while announcing it (through elements that depend on it) is already
    // out of date and stays silent.
    SetFlagField(4, state);
    // Only the step away from current is announced. Going from an outdated value to outdated
    // subscriptions is silent, because dependents were told at the first step.
    if (current == KernDeriverCurrent) SendEvent(this, EventValueChanged);
}

void TKernElement::BringUpToDate() {
    // The fetch comes first, and the derivation state is read only afterwards because a fetch can
    // change it. A field that is already running matches neither test, so an element read during
    // its own derivation does not start it a second time.
    const uint32_t fetch = GetDbFetchState();
    if (fetch == KernFetchNotFetched || fetch == KernFetchInvalidated) RunDbFetch(fetch == KernFetchInvalidated);
    const uint32_t derive = GetDeriverState();
    if (derive == KernDeriverValueOutOfDate || derive == KernDeriverSubscriptionsOutOfDate)
        RunDerivation(derive == KernDeriverSubscriptionsOutOfDate);
}

// Fetch and derivation share one pattern: mark the field running (3), call
// the handler of the slot or the element's own operation, mark it current
// (0). On failure the field goes back to 1 or 2, from where the next read
// runs it again: the state before, or by the flag when it was current.
void TKernElement::RunStateField(int shift, int slot, bool flag, void (TKernElement::*own)(bool)) {
    const uint32_t before = GetFlagField(shift);
    SetFlagField(shift, 3);
    try {
        TKernElementHandlerStructure* s = HandlerStructure(this);
        // A handler set on the element replaces its own operation and does not run in addition to
        // it.
        if (s && s->Handlers[slot - 1])
            s->Handlers[slot - 1](this, flag);
        else
            (this->*own)(flag);
    } catch (...) {
        // A derivation (shift 4) that was at 1 returns to 1. One forced while current, with 0
        // before, goes to 2 when flag is true and to 1 otherwise. Leaving it at 3 would block it
        // for good, since BringUpToDate skips a running field.
        SetFlagField(shift, before == 1 || before == 2 ? before : (flag ? 2u : 1u));
        throw;
    }
    // Written straight into the field, as at the start, so that neither beginning nor finishing a
    // run sends an event.
    SetFlagField(shift, 0);
}

void TKernElement::RunDbFetch(bool invalidated) {
    RunStateField(0, KernFetchHandler, invalidated, &TKernElement::DoMakeDbCurrent);
}

void TKernElement::RunDerivation(bool subscribe) {
    RunStateField(4, KernDeriveHandler, subscribe, &TKernElement::DoDerive);
}

void TKernElement::SetEventHandler(int slot, TKernElementHandler handler) {
    // The slot is checked before it is used as an index into the two handlers.
    if (slot != KernDeriveHandler && slot != KernFetchHandler)
        throw EKernInternal(Format("%s.SetEventHandler: Unknown handler slot (%d)", {ClassName(), slot}));
    TKernElementHandlerStructure* s = HandlerStructure(this);
    if (!s) {
        s = new TKernElementHandlerStructure;
        // The table takes ownership of the structure. It is made with the first handler and stays
        // when a handler is set to empty, which brings back the element's own operation.
        Tables().handlers->AddReference(this, s);
        SetElementFlag(KernFlagElementHandlers, true);
    }
    s->Handlers[slot - 1] = std::move(handler);
}

TKernElementHandler TKernElement::GetEventHandler(int slot) const {
    // An unknown slot gives an empty handler here, where SetEventHandler throws. A handler of the
    // element itself goes before the one of its class.
    if (slot != KernDeriveHandler && slot != KernFetchHandler) return {};
    TKernElementHandlerStructure* s = HandlerStructure(this);
    if (s && s->Handlers[slot - 1]) return s->Handlers[slot - 1];
    return ClassEventHandler(slot);
}

TKernElementHandler TKernElement::ClassEventHandler(int) const { return {}; }

void TKernElement::EvaluateExpression(const std::string& expression, TKernIndirectElement* result) {
    EvaluateAndSubscribeToExpression(expression, nullptr, result, false);
}

void TKernElement::SubscribeToExpression(const std::string& expression, TKernSubscriber* subscriber,
                                         bool resubscribe) {
    // Only the subscriptions are wanted; the value lands in a holder that ends with this call.
    TKernIndirectElement temporary;
    EvaluateAndSubscribeToExpression(expression, subscriber, &temporary, resubscribe);
}

std::string TKernElement::EvaluateExpressionAsString(const std::string& expression, int32_t representation) {
    TKernIndirectElement result;
    EvaluateExpression(expression, &result);
    TKernElement* value = result.GetHeldValue();
    // An expression without a value gives an empty text. A value that is not a direct element has
    // no string form and raises.
    if (!value) return {};
    auto* direct = dynamic_cast<TKernDirectElement*>(value);
    if (!direct)
        throw EKern(Format("%s.GetStringRepresentation: Representation %d not supported",
                           {value->ClassName(), representation}));
    return direct->GetStringRepresentation(representation);
}

TKernDirectElement* TKernElement::EvaluateExpressionAsDirectElement(const std::string& expression) {
    TKernIndirectElement result;
    // Only an element that lives outside the local holder can be handed out, such as an existing
    // member that the expression leads to. No value, or a value that is not a direct element,
    // gives nullptr as well.
    EvaluateExpression(expression, &result);
    if (result.GetOwnsValue()) return nullptr;  // computed: freed with the holder
    return dynamic_cast<TKernDirectElement*>(result.GetHeldValue());
}

// ------------------------------------------------------------ direct element

TKernDirectElement::TKernDirectElement(TKernElement* owningElement) : owningElement_(owningElement) {
    SetElementFlag(KernFlagMutable, true);
}

void TKernDirectElement::SendEvent(TObject* originator, int32_t event) {
    // The owning element hears of the event before the element's own subscribers do.
    // PublishEventDirect leaves the owner out.
    if (owningElement_) owningElement_->ReceiveEventFromOwned(originator, event);
    TKernElement::SendEvent(originator, event);
}

void TKernDirectElement::PublishEventDirect(TObject* originator, int32_t event) {
    TKernElement::SendEvent(originator, event);
}

void TKernDirectElement::ReleasePublisher() {
    TKernElement::ReleasePublisher();
    // Puts the flag back as the constructor sets it, so an element made immutable is mutable again
    // after this call.
    SetElementFlag(KernFlagMutable, true);
}

TKernElement* TKernDirectElement::GetValue() {
    BringUpToDate();
    return this;
}

TKernEvaluator* TKernDirectElement::GetEvaluator() {
    // The evaluator comes from the type, so an untyped element cannot evaluate expressions.
    if (!GetKernType())
        throw EKern(Format("%s.GetEvaluator: Element has no type, can not get evaluator", {ClassName()}));
    return GetKernType()->GetEvaluator();
}

void TKernDirectElement::EvaluateAndSubscribeToExpression(const std::string& expression,
                                                          TKernSubscriber* subscriber,
                                                          TKernIndirectElement* result, bool resubscribe) {
    try {
        // The evaluation starts from this element, so its own value must be current first.
        BringUpToDate();
        GetEvaluator()->Evaluate(expression, this, subscriber, resubscribe, result);
        // An owned result was computed for this evaluation and is stored nowhere else, so it is
        // closed to changes. A referenced result is an existing element and keeps its flag.
        if (result && result->GetOwnsValue() && result->GetHeldValue())
            result->GetHeldValue()->SetElementFlag(KernFlagMutable, false);
    } catch (const EKernOCLAbort& e) {
        // Only an aborted expression is reworded, to carry the expression text; other exceptions
        // pass through unchanged.
        throw EKern(Format("OCL Expression: %s\r\nError: %s\r\n", {e.Expression, e.Message()}));
    }
}

std::string TKernDirectElement::GetStringRepresentation(int32_t representation) {
    throw EKern(Format("%s.GetStringRepresentation: Representation %d not supported", {ClassName(), representation}));
}

void TKernDirectElement::SetStringRepresentation(int32_t representation, const std::string&) {
    throw EKern(Format("%s.SetStringRepresentation: Representation %d not supported", {ClassName(), representation}));
}

int TKernDirectElement::CompareToAs(TKernCompareType, TKernElement*) {
    throw EKern(Format("%s.CompareToAs is abstract", {ClassName()}));
}

bool TKernDirectElement::IsEqualAs(TKernCompareType kind, TKernElement* other) {
    // A class that overrides CompareToAs gets equality from it; without that, this raises too.
    return CompareToAs(kind, other) == 0;
}

void TKernDirectElement::Assign(TKernElement*) { throw EKern(Format("%s.Assign is abstract", {ClassName()})); }

bool TKernDirectElement::ValidateCharacter(char32_t, int32_t) { return true; }

bool TKernDirectElement::ValidateString(const std::string& value, int32_t representation) {
    // Goes by decoded characters, not bytes, so one of several bytes is checked once. The first
    // refusal ends the check, and an empty text passes.
    for (char32_t c : text::Decode(value))
        if (!ValidateCharacter(c, representation)) return false;
    return true;
}

void TKernDirectElement::SubscribeToStringRepresentation(int32_t, TKernSubscriber*, int32_t) {}

// Modification is refused unless a class overrides this; the variant with an originator ignores
// the originator and asks here.
bool TKernDirectElement::CanModify(TObject*) { return false; }

bool TKernDirectElement::CanModifyWithOriginator(TObject*, TObject* modifier) { return CanModify(modifier); }

void TKernDirectElement::PutAsReferenceValue(TKernIndirectElement* holder) { holder->SetReferenceValue(this); }

void TKernDirectElement::BeginModification(TObject* owner) {
    auto& modifiers = Tables().modifiers;
    TObject* current = modifiers->GetReferencedObject(this);
    // The same owner may begin again, but the calls are not counted: a single EndModification ends
    // it, whoever calls it. A different owner is refused until then.
    if (current && current != owner)
        throw EKern(Format("%s: Member already under modification", {ClassName()}));
    // The old entry is removed first so that a repeated begin leaves one entry for the element.
    modifiers->RemoveReference(this);
    modifiers->AddReference(this, owner);
}

void TKernDirectElement::EndModification() { Tables().modifiers->RemoveReference(this); }

TObject* TKernDirectElement::GetModifier() const { return Tables().modifiers->GetReferencedObject(this); }

void TKernDirectElement::CompareError(TKernElement* other) const {
    throw EKern(Format("%s: Cannot compare with a %s", {ClassName(), other ? other->ClassName() : std::string("nil")}));
}

void TKernDirectElement::AssignError(TKernElement* source) const {
    if (!source) throw EKern(Format("%s: Cannot assign nil", {ClassName()}));
    throw EKern(Format("%s: Cannot assign a %s", {ClassName(), source->ClassName()}));
}

void TKernDirectElement::CompareTypeError(TKernCompareType kind) const {
    throw EKern(Format("%s: Comparetype '%s' not supported when comparing to %s",
                       {ClassName(), KernCompareTypeName(kind), "TKernDirectElement"}));
}

void TKernDirectElement::ChangeImmutableError(const std::string& newText) {
    // Reads the current text through representation 1; in a class without that representation, its
    // error is raised in place of this one.
    throw EKern(Format("%s: Tried to change the value of an immutable element from '%s' to '%s'",
                       {ClassName(), GetStringRepresentation(1), newText}));
}

// -------------------------------------------------------------- meta element

TKernMetaElement::TKernMetaElement(std::string modelName, std::string codeName, std::string expressionName)
    : TKernDirectElement(nullptr),
      modelName_(std::move(modelName)),
      codeName_(std::move(codeName)),
      expressionName_(std::move(expressionName)) {
    // Model elements do not change once built. DefaultSubscribe relies on this: for an immutable
    // element there is nothing to listen to, so it returns without subscribing.
    MakeImmutable();
}

std::string TKernMetaElement::GetStringRepresentation(int32_t) { return expressionName_; }

void TKernMetaElement::DefaultSubscribe(TKernSubscriber*, int32_t) {
    if (GetMutable())
        throw EKern(Format("%s.DefaultSubscribe: Subscription on mutable MetaElements is not possible", {ClassName()}));
}

void TKernMetaElement::GetAsList(TKernIndirectElement*) {
    throw EKernFeatureNotImplementedYet("TKernMetaElement.GetAsList has not been implemented yet.");
}

// Without an override a type conforms to itself alone, by identity and not by name.
bool TKernMetaElement::ConformsTo(TKernMetaElement* type) { return type == this; }

// ---------------------------------------------------------- indirect element

TKernIndirectElement::~TKernIndirectElement() {
    try {
        // Subscribers are released while the held value still exists; the value is freed
        // afterwards, and only when it is owned.
        ReleaseOwnPublisher();
    } catch (...) {
    }
    if (GetOwnsValue()) delete value_;
    value_ = nullptr;
}

TKernElement* TKernIndirectElement::GetValue() {
    BringUpToDate();
    return value_;
}

TKernMetaElement* TKernIndirectElement::GetValueType() const { return value_ ? value_->GetKernType() : nullptr; }

void TKernIndirectElement::Store(TKernElement* element, bool owned) {
    // The old value is due to be freed only if it was owned and really is replaced; storing the
    // same element again must not free it.
    TKernElement* old = GetOwnsValue() && element != value_ ? value_ : nullptr;
    const bool changed = element != value_;
    value_ = element;
    // An empty holder never counts as owning.
    SetElementFlag(KernFlagOwnsValue, owned && element);
    if (changed) {
        // Freed at the end of this block, after the event, so the old value still exists while
        // subscribers react, and it is freed even if one of them throws. With an owned A replaced
        // by B, the holder shows B, the event goes out, then A is deleted.
        std::unique_ptr<TKernElement> freeLater(old);
        SendEvent(this, EventValueChanged);
    }
}

void TKernIndirectElement::SetReferenceValue(TKernElement* element) {
    // Storing an owned value as a mere reference would drop the ownership and leave nobody to free
    // it.
    if (element == value_ && element && GetOwnsValue())
        throw EKern("TKernInDirectElement.SetReferenceValue: New value alread owned!");
    Store(element, false);
}

void TKernIndirectElement::SetOwnedValue(TKernElement* element) { Store(element, true); }

void TKernIndirectElement::TransferValue(TKernIndirectElement* destination) {
    TKernElement* value = value_;
    // Ownership is noted and the holder emptied before the value is passed on, so the two holders
    // never own it together.
    const bool owned = GetOwnsValue();
    value_ = nullptr;
    SetElementFlag(KernFlagOwnsValue, false);
    if (destination) {
        if (owned)
            destination->SetOwnedValue(value);
        else
            destination->SetReferenceValue(value);
        // A destination without a type takes over this holder's type; one that has a type keeps
        // it.
        if (!destination->GetKernType() && GetKernType()) destination->SetKernType(GetKernType());
    } else if (owned) {
        // With no destination an owned value has nowhere to go and is freed.
        delete value;
    }
    SendEvent(this, EventValueChanged);
}

TKernElement* TKernIndirectElement::RelinquishValue() {
    TKernElement* value = value_;
    value_ = nullptr;
    // If the value was owned, the caller must now free it. Ask GetOwnsValue before this call,
    // because the flag is gone afterwards.
    SetElementFlag(KernFlagOwnsValue, false);
    SendEvent(this, EventValueChanged);
    return value;
}

void TKernIndirectElement::Clear() {
    // The publisher goes first and no EventValueChanged is sent, unlike in RelinquishValue.
    ReleasePublisher();
    TKernElement* old = GetOwnsValue() ? value_ : nullptr;
    value_ = nullptr;
    SetElementFlag(KernFlagOwnsValue, false);
    // Deleted only when the holder no longer points to it, so code that runs during the deletion
    // finds an empty holder.
    delete old;
    // The holder's type may change any number of times: empty it directly.
    TKernElement::SetKernType(nullptr);
}

void TKernIndirectElement::SetKernType(TKernMetaElement* type) {
    if (type == GetKernType()) return;
    TKernMetaElement* valueType = GetValueType();
    // A held value must conform to the new type; an empty holder takes any type, and nullptr is
    // accepted with any value.
    if (valueType && type && !valueType->ConformsTo(type))
        throw EKern(Format("%s.Value (%s) doesn't conform to new KernType (%s)",
                           {ClassName(), valueType->GetStringRepresentation(1), type->GetStringRepresentation(1)}));
    // The base class refuses to exchange one type for another, so the old one is cleared first.
    TKernElement::SetKernType(nullptr);
    TKernElement::SetKernType(type);
}

TKernEvaluator* TKernIndirectElement::GetEvaluator() {
    if (!value_) throw EKern("TKernInDirectElement.GetEvaluator: No value, no evaluator");
    return value_->GetEvaluator();
}

void TKernIndirectElement::DoDerive(bool subscribe) {
    // A holder has nothing of its own to derive and runs the held value's derivation, with the
    // same wish for subscriptions. An empty holder simply becomes current.
    if (value_) value_->RunDerivation(subscribe);
}

void TKernIndirectElement::DoMakeDbCurrent(bool invalidated) {
    if (value_) value_->RunDbFetch(invalidated);
}

void TKernIndirectElement::EvaluateAndSubscribeToExpression(const std::string& expression,
                                                            TKernSubscriber* subscriber,
                                                            TKernIndirectElement* result, bool resubscribe) {
    // A derived holder (a handle's rooted element) computes its value first.
    BringUpToDate();
    // An empty holder still sets the result, to nullptr, so that no value of an earlier evaluation
    // stays in it.
    if (value_)
        value_->EvaluateAndSubscribeToExpression(expression, subscriber, result, resubscribe);
    else if (result)
        result->SetReferenceValue(nullptr);
    // Made even when the holder is empty: storing a value later sends EventValueChanged, and the
    // subscriber then evaluates again on the new value.
    if (subscriber)
        AddSubscription(subscriber, KernEventSet({EventDestroying, EventValueChanged}), RequestResubscribe);
}

// ------------------------------------------------------ derived subscriber

void TKernDerivedElementSubscriber::Receive(TObject*, int32_t, int32_t requestedEvent) {
    switch (requestedEvent) {
        case RequestReevaluate:
            // Acts only on a current element. One whose subscriptions are out of date already
            // needs more than a new value, and must not be set back to the lesser state.
            if (element_->GetDeriverState() == KernDeriverCurrent)
                element_->SetDeriverState(KernDeriverValueOutOfDate);
            break;
        case RequestResubscribe: {
            const uint32_t state = element_->GetDeriverState();
            // Subscriptions already out of date need no second mark, and a running derivation is
            // left to finish. An outdated value alone is raised to outdated subscriptions, without
            // a further event.
            if (state == KernDeriverSubscriptionsOutOfDate || state == KernDeriverDeriving) break;
            // The old subscriptions go before the mark is set, as marking can send an event; the
            // next derivation subscribes anew.
            CancelAllSubscriptions();
            element_->SetDeriverState(KernDeriverSubscriptionsOutOfDate);
            break;
        }
        default:
            throw EKern(Format("%s.Receive: Unknown message received (%d)", {element_->ClassName(), requestedEvent}));
    }
}

}  // namespace kalmor

