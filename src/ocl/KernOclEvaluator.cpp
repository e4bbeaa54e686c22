/*
 * Walks a checked expression tree and leaves each computed value in its node, either owned by the
 * node or as a reference to an element that lives elsewhere. A visit evaluates the child nodes it
 * needs, reads their held values and then sets its own, subscribing to referenced elements along
 * the way when there is a subscriber. Member steps have a short path, PlainStep, shared by
 * VisitMember and EvaluateChain, and a general one, NavigateMember, for what the short path
 * declines. The element filter and the floating-point check come from the facade. The type check
 * must have run before, because symbols, static types, member indexes and variable bindings are
 * taken from the nodes as they stand.
 */
#include "ocl/KernOclEvaluator.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/Text.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOcl.h"
#include "ocl/KernOclError.h"
#include "ocl/KernOclOperationRules.h"
#include "ocl/KernOclSymbol.h"
#include "ocl/KernOclTypeAccess.h"

namespace kalmor {

using namespace ocltypes;

namespace {

// Gives null past the last argument, so that VisitOperation can pass a fixed set of slots to a
// symbol whatever the number of arguments.
TKernOclNode* Arg(TKernOclOperation& node, int32_t i) {
    return i < node.Arguments.Count() ? node.Arguments.Get(i) : nullptr;
}

// The node's value is present and a true boolean.
bool IsTrue(TKernOclNode* node) {
    TKernElement* value = node != nullptr ? node->GetHeldValue() : nullptr;
    // A missing value and one that is not an attribute count as false, so IF takes its else branch
    // and OR goes on to its right side.
    if (value == nullptr || !value->InheritsFrom(TKernAttribute::StaticClass())) return false;
    Variant v = static_cast<TKernAttribute*>(value)->GetAsVariant();
    return v.VarType() == 11 && v.AsBoolean();
}

// A new owned, empty list of the node's static type that allows duplicates.
TKernList* NewResultList(TKernOclNode& node) {
    TKernValueTypeInfo* type = StaticType(&node);
    if (!IsList(type))
        throw EKernOCLInternalError(
            Format("%d:A list was expected as type of this node (%s)", {node.Position, TypeText(type)}));
    TKernElement* created = OclValues("result list").NewList(type);
    // The list gets its owner before it is filled, so an exception raised while filling does not
    // leak it.
    node.SetOwnedValue(created);
    return static_cast<TKernList*>(created);
}

[[noreturn]] void SingleLinkObjectNotImplemented() {
    throw EKernFeatureNotImplementedYet("TKernSingleLink.GetLinkObject is not implemented yet...");
}

}  // namespace

// Pairs an element with a holder for its sort key. The holder is needed because one key node
// serves the whole collection and its value is replaced at the next element; it belongs to the
// pair and is deleted with it.
TKernOCLSortClass::TKernOCLSortClass(TKernElement* element) : Element(element), Key(new TKernIndirectElement()) {}

TKernOCLSortClass::~TKernOCLSortClass() { delete Key; }

// Subscriber and facade may both be null: without a subscriber the visitor places no
// subscriptions, without a facade nothing is filtered and the floating-point flags are not read.
TKernOclEvaluatorVisitor::TKernOclEvaluatorVisitor(TKernSubscriber* subscriber, bool resubscribeAll, TKernOcl* facade)
    : subscriber_(subscriber), resubscribeAll_(resubscribeAll), facade_(facade) {}

bool TKernOclEvaluatorVisitor::Accepts(TKernElement* element) const {
    return facade_ == nullptr || facade_->Accepts(element);
}

// A change of a navigation source can alter which elements the expression reaches, so it asks for
// new subscriptions and not just for a new value. While resubscribeAll_ is set, other nodes ask
// for the same.
int TKernOclEvaluatorVisitor::RequestFor(const TKernOclNode& node) const {
    return node.NavigationSource || resubscribeAll_ ? RequestResubscribe : RequestReevaluate;
}

// Elements that are not direct elements are passed over silently, as is a null element, so callers
// need not test what they hand in.
void TKernOclEvaluatorVisitor::Subscribe(TKernElement* element, int requestedEvent) const {
    if (subscriber_ == nullptr || element == nullptr) return;
    if (element->InheritsFrom(TKernDirectElement::StaticClass()))
        static_cast<TKernDirectElement*>(element)->DefaultSubscribe(subscriber_, requestedEvent);
}

// Call this after the node's value is set, since it reads the held value. A value the node owns is
// a result made for this node and is skipped; code that builds such a result subscribes to its
// sources itself.
void TKernOclEvaluatorVisitor::SubscribeValue(TKernOclNode& node) const {
    if (subscriber_ == nullptr || node.GetOwnsValue()) return;
    Subscribe(node.GetHeldValue(), RequestFor(node));
}

// Used for the conditions of IF, OR and AND: when a condition changes, another branch may be
// evaluated, whose elements have no subscription yet. The flag is put back after an exception too,
// so that it never stays on beyond the condition.
void TKernOclEvaluatorVisitor::EvaluateResubscribing(TKernOclNode& node) {
    bool saved = resubscribeAll_;
    resubscribeAll_ = true;
    try {
        Evaluate(node);
    } catch (...) {
        resubscribeAll_ = saved;
        throw;
    }
    resubscribeAll_ = saved;
}

// Evaluates the arguments, then has the operation's symbol put the result into the node. IF, OR
// and AND are recognised by name, in any case, and by argument count, and evaluate only what they
// need: in "false and X" the node X is not visited, yet the symbol still runs and finds no
// computed value there.
void TKernOclEvaluatorVisitor::VisitOperation(TKernOclOperation& node) {
    int32_t count = node.Arguments.Count();
    std::string name = text::UpperCase(node.OperationName);
    // A branch that is not evaluated must not hand over a value of an
    // earlier evaluation; a literal or type keeps its own.
    auto skip = [](TKernOclNode* argument) {
        if (argument != nullptr && !argument->KeepsCheckedValue()) argument->SetReferenceValue(nullptr);
    };
    if (name == "IF" && count == 3) {
        EvaluateResubscribing(*Arg(node, 0));
        if (IsTrue(Arg(node, 0))) {
            Evaluate(*Arg(node, 1));
            skip(Arg(node, 2));
        } else {
            skip(Arg(node, 1));
            Evaluate(*Arg(node, 2));
        }
    } else if (name == "OR" && count == 2) {
        EvaluateResubscribing(*Arg(node, 0));
        if (!IsTrue(Arg(node, 0)))
            Evaluate(*Arg(node, 1));
        else
            skip(Arg(node, 1));
    } else if (name == "AND" && count == 2) {
        EvaluateResubscribing(*Arg(node, 0));
        if (IsTrue(Arg(node, 0)))
            Evaluate(*Arg(node, 1));
        else
            skip(Arg(node, 1));
    } else {
        for (int32_t i = 0; i < count; ++i) Evaluate(*Arg(node, i));
    }
    // The symbol is bound by the check, so a tree that was merely parsed ends here with an error.
    if (node.Symbol == nullptr)
        throw EKernOCLInternalError(Format("%d:Operation %s was not checked", {node.Position, node.OperationName}));
    node.Symbol->Evaluate(Arg(node, 0), Arg(node, 1), Arg(node, 2), count >= 4 ? Arg(node, 3) : nullptr, &node,
                          subscriber_);
    // Read before the result is used any further, so that a division by zero ends the evaluation
    // here and no infinite value is passed on to the enclosing operation.
    if (facade_ != nullptr) facade_->CheckFloatFaults();
    TKernElement* value = node.GetHeldValue();
    // A value the symbol left without a type takes the static type of the node, because later
    // steps choose their path by the type of the value.
    if (value != nullptr && value->GetKernType() == nullptr) value->SetKernType(StaticType(&node));
    SubscribeValue(node);
}

// Evaluates the collection once and the body once per element, with the loop variable referring to
// that element; the iterator's symbol works each body value into the node's result. The starting
// result is set before the collection is looked at, so an empty or missing collection gives true
// for forAll, false for exists and an empty list for the others.
void TKernOclEvaluatorVisitor::VisitIteration(TKernOclIteration& node) {
    TKernOclNode* collectionNode = Arg(node, 0);
    TKernOclNode* body = Arg(node, 1);
    Evaluate(*collectionNode);
    TKernList* result = nullptr;
    switch (node.IteratorKind) {
    case ikExists:
    case ikForAll: {
        node.Symbol->GetHelp()->SetBooleanResult(&node, node.IteratorKind == ikForAll);
        break;
    }
    case ikSelect:
    case ikReject:
    case ikCollect:
    case ikOrderBy:
    case ikOrderDescending:
        result = NewResultList(node);
        break;
    default:
        throw EKernOCLAbort(Format("%d:Semantics for this iterator has not been implemented", {node.Position}));
    }
    TKernElement* collectionValue = collectionNode->GetHeldValue();
    if (collectionValue == nullptr || !collectionValue->InheritsFrom(TKernList::StaticClass())) return;
    auto* collection = static_cast<TKernList*>(collectionValue);
    if (node.IteratorKind == ikOrderBy || node.IteratorKind == ikOrderDescending) {
        Sort(node, collection, result);
        return;
    }
    TKernOclVariableBinding* variable = node.LoopVariable;
    int count = collection->GetCount();
    for (int i = 0; i < count; ++i) {
        // Cleared so that no type set for an earlier element stays on the variable when it refers
        // to the next one, which may be of another class.
        variable->SetKernType(nullptr);
        variable->SetReferenceValue(collection->GetElement(i));
        Evaluate(*body);
        // The symbol gets the body and the loop variable as arguments, so it has both the computed
        // value and the element it was computed for.
        node.Symbol->Evaluate(body, variable, nullptr, nullptr, &node, subscriber_);
        if (facade_ != nullptr) facade_->CheckFloatFaults();
    }
}

// Computes the keys of all elements first, then sorts and fills the result. Elements with equal
// keys keep their order in the collection, descending sorts included, because the comparison is
// reversed and not the finished list: the keys 2, 1, 2 give the indexes 1, 0, 2 ascending and 0,
// 2, 1 descending.
void TKernOclEvaluatorVisitor::Sort(TKernOclIteration& node, TKernList* collection, TKernList* result) {
    TKernOclVariableBinding* variable = node.LoopVariable;
    TKernOclNode* key = Arg(node, 1);
    std::vector<std::unique_ptr<TKernOCLSortClass>> entries;
    int count = collection->GetCount();
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TKernElement* element = collection->GetElement(i);
        variable->SetKernType(nullptr);
        variable->SetReferenceValue(element);
        Evaluate(*key);
        auto entry = std::make_unique<TKernOCLSortClass>(element);
        // The key has to leave the node before the next turn evaluates it again. A computed value
        // is moved out, while a literal keeps its own value in the node.
        key->HandValueTo(entry->Key);
        entries.push_back(std::move(entry));
    }
    // Empty keys first; present keys by the first key's comparison.
    auto compare = [](const TKernOCLSortClass& a, const TKernOCLSortClass& b) -> int {
        TKernElement* ka = a.Key->GetHeldValue();
        TKernElement* kb = b.Key->GetHeldValue();
        if (ka == nullptr) return kb == nullptr ? 0 : -1;
        if (kb == nullptr) return 1;
        return static_cast<TKernDirectElement*>(ka)->CompareTo(kb);
    };
    bool descending = node.IteratorKind == ikOrderDescending;
    // Indexes are sorted in place of the entries, so the entries and the keys they own stay where
    // they are.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        int c = compare(*entries[x], *entries[y]);
        // Reading the same comparison the other way round also moves empty keys to the end of a
        // descending sort.
        return descending ? c > 0 : c < 0;
    });
    for (size_t i : order) result->AddElement(entries[i]->Element);
}

// Tells how a step gets from its context to an object: the context is the object, is a reference
// to it, or needs the general path. The node remembers the answer for the last pair of class and
// type, and both must match, since an object class alone does not settle the form; a context of
// another pair replaces the entry.
TKernOclEvaluatorVisitor::StepForm TKernOclEvaluatorVisitor::ContextForm(TKernOclMember& node,
                                                                         TKernElement* context) const {
    const TClass contextClass = context->ClassType();
    if (contextClass == node.SeenContextClass && context->GetKernType() == node.SeenContextType)
        return static_cast<StepForm>(node.SeenContextForm);
    // The form follows from the class and the type alone: learnt once.
    StepForm form = sfGeneral;
    if (Kind(TypeOf(context)) == KernTypeKindClass) {
        if (contextClass->InheritsFrom(TKernObject::StaticClass()))
            form = sfObject;
        else if (contextClass->InheritsFrom(TKernObjectReference::StaticClass()))
            form = sfReference;
    }
    node.SeenContextClass = contextClass;
    node.SeenContextType = context->GetKernType();
    node.SeenContextForm = form;
    return form;
}

// Tries the common step from one object to one of its members. With srValue the result, possibly
// null, is in value and the node is untouched; with srInNode the node holds a list; with srGeneral
// nothing was done and the caller must use NavigateMember. Subscribing to a referenced result is
// left to the caller.
TKernOclEvaluatorVisitor::StepResult TKernOclEvaluatorVisitor::PlainStep(TKernOclMember& node, TKernElement* context,
                                                                       TKernElement*& value) {
    if (node.LinkObject) return srGeneral;
    const StepForm form = ContextForm(node, context);
    if (form != sfObject && form != sfReference) return srGeneral;
    TKernObject* object = form == sfObject ? static_cast<TKernObject*>(context)
                                           : static_cast<TKernObjectReference*>(context)->GetKernObject();
    value = nullptr;
    // An empty reference is an ordinary empty result and not a reason to take the general path.
    if (object == nullptr) return srValue;
    TKernMember* member = object->GetKernMembers(node.MemberIndex);
    if (member == nullptr || !Accepts(member)) return srValue;
    const TClass memberClass = member->ClassType();
    // The inheritance test runs again only when the member's class differs from the one seen last
    // by this node.
    if (memberClass != node.SeenMemberClass) {
        node.SeenMemberIsList = memberClass->InheritsFrom(TKernObjectList::StaticClass());
        node.SeenMemberClass = memberClass;
    }
    if (node.SeenMemberIsList) {
        // A list may need a filtered copy, and that copy needs the node as its owner, so lists go
        // into the node and not into value.
        PutFiltered(node, static_cast<TKernObjectList*>(member));
        return srInNode;
    }
    value = member;
    return srValue;
}

void TKernOclEvaluatorVisitor::VisitMember(TKernOclMember& node) {
    Evaluate(*node.Context);
    TKernElement* context = node.Context->GetHeldValue();
    // An empty context leaves the node empty and raises nothing, so a path of several steps runs
    // through to its end when a link in the middle is empty.
    if (context == nullptr) {
        node.SetReferenceValue(nullptr);
        return;
    }
    TKernElement* value = nullptr;
    switch (PlainStep(node, context, value)) {
    case srValue:
        node.SetReferenceValue(value);
        SubscribeValue(node);
        return;
    case srInNode:
        // This reaches the list when the node refers to it; for a filtered copy it does nothing,
        // as PutFiltered has already subscribed to the source list.
        SubscribeValue(node);
        return;
    case srGeneral:
        NavigateMember(node, context);
        return;
    }
}

// Runs a chain of member steps in a loop, carrying the value in a local variable and not through
// each node. Returns true when the result is in value alone and false when the last step's node
// holds it as well, perhaps as its owner. Plain referenced values get no subscription here, so the
// walk suits evaluations without a subscriber; VisitMember subscribes to them.
bool TKernOclEvaluatorVisitor::EvaluateChain(TKernOclVariableReference& start,
                                             const std::vector<TKernOclMember*>& chain, TKernElement*& value) {
    // Drops what an earlier evaluation left, as this walk does not write the start node and would
    // otherwise leave an old value in it.
    if (start.GetHeldValue() != nullptr) start.SetReferenceValue(nullptr);
    value = start.Binding->GetHeldValue();
    bool inNode = false;
    for (TKernOclMember* step : chain) {
        // Only the step about to run is cleared. The value in hand may be a list owned by the step
        // before, which must live until this step has read it.
        if (step->GetHeldValue() != nullptr) step->SetReferenceValue(nullptr);
        inNode = false;
        // An empty context leaves the steps after it empty.
        if (value == nullptr) continue;
        TKernElement* next = nullptr;
        switch (PlainStep(*step, value, next)) {
        case srValue:
            value = next;
            continue;
        case srInNode:
            break;
        case srGeneral:
            NavigateMember(*step, value);
            break;
        }
        value = step->GetHeldValue();
        inNode = true;
    }
    return !inNode;
}

// Chooses the path by the kind of the context's type: a list is navigated object by object, an
// object or reference in one step, and a system through its class lists. Other kinds raise an
// error.
void TKernOclEvaluatorVisitor::NavigateMember(TKernOclMember& node, TKernElement* context) {
    switch (Kind(TypeOf(context))) {
    case KernTypeKindList:
        if (!context->InheritsFrom(TKernObjectList::StaticClass()))
            throw EKern(Format("unknown type of member: %s", {context->ClassName()}));
        NavigateList(node, static_cast<TKernObjectList*>(context));
        break;
    case KernTypeKindClass:
        NavigateObject(node, context);
        break;
    case KernTypeKindSystem:
        NavigateSystem(node, context);
        break;
    default: {
        TKernValueTypeInfo* type = TypeOf(context);
        throw EKern(Format("unknown type of member: %s", {type != nullptr ? type->ClassName() : std::string("nil")}));
    }
    }
    // Covers results the node merely refers to. Where the node owns its result list, the sources
    // were subscribed to while it was filled.
    SubscribeValue(node);
}

// Collects one member over all objects of a list into a new list owned by the node. Lists are
// flattened by one level: members holding a, b and b give a, b, b, because the result allows
// duplicates. Null objects and members that are missing or not of the expected class are left out.
void TKernOclEvaluatorVisitor::NavigateList(TKernOclMember& node, TKernObjectList* context) {
    int linkRequest = node.NavigationSource ? RequestResubscribe : RequestReevaluate;
    int count = context->GetCount();
    switch (Kind(node.MemberType)) {
    case KernTypeKindList: {
        auto* result = static_cast<TKernObjectList*>(NewResultList(node));
        for (int i = 0; i < count; ++i) {
            TKernObject* object = context->GetKernObject(i);
            if (object == nullptr) continue;
            TKernMember* member = object->GetKernMembers(node.MemberIndex);
            if (member == nullptr || !member->InheritsFrom(TKernObjectList::StaticClass())) continue;
            auto* link = static_cast<TKernObjectList*>(member);
            // Comes before the filter is asked, so a change of a link that is rejected now still
            // reaches the subscriber.
            Subscribe(link, linkRequest);
            // The filter is applied twice in this case: to the link as a whole and then to each
            // object found in it.
            if (!Accepts(link)) continue;
            bool linkObjects = node.LinkObject && link->InheritsFrom(TKernMultiLink::StaticClass());
            int linkCount = link->GetCount();
            for (int j = 0; j < linkCount; ++j) {
                TKernObject* element = linkObjects ? static_cast<TKernMultiLink*>(link)->GetLinkObject(j)
                                                   : link->GetKernObject(j);
                if (element != nullptr && Accepts(element)) result->AddKernObject(element);
            }
        }
        break;
    }
    // A single reference adds at most one target per object and empty ones are dropped: three
    // objects, one of them with an empty reference, give at most two targets.
    case KernTypeKindClass: {
        auto* result = static_cast<TKernObjectList*>(NewResultList(node));
        for (int i = 0; i < count; ++i) {
            TKernObject* object = context->GetKernObject(i);
            if (object == nullptr) continue;
            TKernMember* member = object->GetKernMembers(node.MemberIndex);
            if (member == nullptr || !member->InheritsFrom(TKernObjectReference::StaticClass())) continue;
            auto* reference = static_cast<TKernObjectReference*>(member);
            Subscribe(reference, linkRequest);
            if (!Accepts(reference)) continue;
            if (node.LinkObject) SingleLinkObjectNotImplemented();
            if (TKernObject* target = reference->GetKernObject()) result->AddKernObject(target);
        }
        break;
    }
    case KernTypeKindAttribute: {
        TKernList* result = NewResultList(node);
        for (int i = 0; i < count; ++i) {
            TKernObject* object = context->GetKernObject(i);
            if (object == nullptr) continue;
            TKernMember* member = object->GetKernMembers(node.MemberIndex);
            if (member == nullptr) continue;
            // The attribute is added without a look at its content, so one that holds no value is
            // not left out for that reason; only a missing or rejected member is.
            if (Accepts(member)) result->AddElement(member);
            Subscribe(member, RequestFor(node));
        }
        break;
    }
    default:
        throw EKern(Format("unknown type of member: %s",
                           {node.MemberType != nullptr ? node.MemberType->ClassName() : std::string("nil")}));
    }
}

// Takes the step from one object or the object behind a reference. A plain member gives a
// reference to itself or, for a list, what PutFiltered makes of it; a link step gives a list of
// link objects owned by the node. Plain members are handled in PlainStep too, so a change of their
// rules has to be made in both.
void TKernOclEvaluatorVisitor::NavigateObject(TKernOclMember& node, TKernElement* context) {
    // The class of the context is asked once: this is the step of every
    // navigation.
    const TClass contextClass = context->ClassType();
    TKernObject* object;
    if (contextClass->InheritsFrom(TKernObject::StaticClass()))
        object = static_cast<TKernObject*>(context);
    else if (contextClass->InheritsFrom(TKernObjectReference::StaticClass()))
        object = static_cast<TKernObjectReference*>(context)->GetKernObject();
    else
        throw EKern(Format("unknown type of memberof: %s", {context->ClassName()}));
    if (object == nullptr) {
        node.SetReferenceValue(nullptr);
        return;
    }
    TKernMember* member = object->GetKernMembers(node.MemberIndex);
    if (node.LinkObject) {
        uint8_t kind = Kind(node.MemberType);
        if (kind == KernTypeKindClass) SingleLinkObjectNotImplemented();
        if (kind != KernTypeKindList)
            throw EKernOCLInternalError(Format("%d:unknown link-type %s", {node.Position, TypeText(node.MemberType)}));
        // A missing link leaves the node without a value, whereas a link the filter rejects gives
        // an empty list, as the result list is in place by then.
        if (member == nullptr || !member->InheritsFrom(TKernMultiLink::StaticClass())) {
            node.SetReferenceValue(nullptr);
            return;
        }
        auto* link = static_cast<TKernMultiLink*>(member);
        // The subscription goes to the link itself, since the result is a list owned by the node,
        // which SubscribeValue skips.
        Subscribe(link, RequestFor(node));
        auto* result = static_cast<TKernObjectList*>(NewResultList(node));
        // Link objects pass the element filter like any navigation.
        if (!Accepts(link)) return;
        int count = link->GetCount();
        for (int j = 0; j < count; ++j) {
            TKernObject* linkObject = link->GetLinkObject(j);
            if (linkObject != nullptr && Accepts(linkObject)) result->AddKernObject(linkObject);
        }
        return;
    }
    if (member == nullptr || !Accepts(member)) {
        node.SetReferenceValue(nullptr);
        return;
    }
    if (member->InheritsFrom(TKernObjectList::StaticClass()))
        PutFiltered(node, static_cast<TKernObjectList*>(member));
    else
        node.SetReferenceValue(member);
}

// Gives the system's list for the class that is the element type of the node's static type. The
// class is found by its top-sorted index and not by the node's member index, and the list passes
// the element filter like a member list.
void TKernOclEvaluatorVisitor::NavigateSystem(TKernOclMember& node, TKernElement* context) {
    if (!context->InheritsFrom(TKernSystem::StaticClass()))
        throw EKern(Format("unknown type of memberof: %s", {context->ClassName()}));
    auto* system = static_cast<TKernSystem*>(context);
    TKernClassTypeInfo* classType = AsClass(ElementOf(StaticType(&node)));
    TKernClass* classList =
        classType != nullptr ? system->GetClassByIndex(classType->GetClassRTInfo()->GetTopSortedIndex()) : nullptr;
    if (classList == nullptr) {
        node.SetReferenceValue(nullptr);
        return;
    }
    PutFiltered(node, classList);
}

// Puts a list into the node with rejected objects left out. Without a filter, or when nothing is
// left out, the node refers to the original list; otherwise it owns a copy in the same order: a,
// b, c with b rejected gives a, c. With a filter set the list must be an object list, because it
// is cast without a test.
void TKernOclEvaluatorVisitor::PutFiltered(TKernOclMember& node, TKernList* list) {
    if (facade_ == nullptr || !facade_->GetElementFilter()) {
        node.SetReferenceValue(list);
        return;
    }
    auto* objects = static_cast<TKernObjectList*>(list);
    // Held here until it is complete, because the filter may raise an exception halfway through
    // the copying.
    std::unique_ptr<TKernList> copy(list->CreateEmptyLike(nullptr));
    // An object that stands in the source list twice is to stand in the copy twice as well.
    copy->SetDuplicateMode(TKernList::dmAllow);
    auto* accepted = static_cast<TKernObjectList*>(copy.get());
    int count = objects->GetCount();
    bool all = true;
    for (int i = 0; i < count; ++i) {
        TKernObject* object = objects->GetKernObject(i);
        if (object != nullptr && Accepts(object))
            accepted->AddKernObject(object);
        else
            all = false;
    }
    if (all) {
        node.SetReferenceValue(list);
        return;
    }
    node.SetOwnedValue(copy.release());
    // The node's own copy is not subscribed to; the list it was taken from
    // is, so that a change of the list still reaches the subscriber.
    Subscribe(list, RequestFor(node));
}

// The node refers to the value of the binding and does not own it, so the binding must outlive the
// use of the result.
void TKernOclEvaluatorVisitor::VisitVariableReference(TKernOclVariableReference& node) {
    TKernOclVariableBinding* binding = node.Binding;
    if (binding == nullptr)
        throw EKernOCLInternalError(Format("%d:Can't find variable %s in environment", {node.Position, node.VariableName}));
    node.SetReferenceValue(binding->GetHeldValue());
    SubscribeValue(node);
    // The subscription to the value does not cover the variable being given another element; this
    // one, placed only when the binding asks for it, is on the variable itself.
    if (binding->SubscribeToVariable && subscriber_ != nullptr)
        binding->AddEventSubscription(subscriber_, EventValueChanged, RequestReevaluate);
}

void TKernOclEvaluatorVisitor::VisitListCoercion(TKernOclLIstCoercion& node) {
    Evaluate(*node.Child);
    TKernElement* value = node.Child->GetHeldValue();
    if (value == nullptr || !value->InheritsFrom(TKernDirectElement::StaticClass())) {
        node.SetReferenceValue(nullptr);
        return;
    }
    // The node is handed over as the receiver of the list. Without a value to convert it has been
    // left empty above, and no empty list is made in its place.
    static_cast<TKernDirectElement*>(value)->GetAsList(&node);
}

// Fills a list owned by the node, either with the whole numbers of a range or with the values of
// the listed elements, evaluated in order.
void TKernOclEvaluatorVisitor::VisitCollectionLiteral(TKernOClCollectionLiteral& node) {
    TKernList* list = nullptr;
    // The list of an earlier evaluation is cleared and used again as long as the node still owns
    // it. Once it has been handed over to a result, a new one is created.
    if (node.GetOwnsValue() && node.GetHeldValue() != nullptr && node.GetHeldValue()->InheritsFrom(TKernList::StaticClass())) {
        list = static_cast<TKernList*>(node.GetHeldValue());
        list->Clear();
    } else {
        TKernElement* created = StaticType(&node)->NewDirectElementWithType(nullptr);
        node.SetOwnedValue(created);
        list = static_cast<TKernList*>(created);
    }
    if (node.Range) {
        Evaluate(*node.RangeStart);
        Evaluate(*node.RangeStop);
        TKernElement* start = node.RangeStart->GetHeldValue();
        TKernElement* stop = node.RangeStop->GetHeldValue();
        // Both bounds need an attribute as value. The error carries the position of the start
        // bound, also when the stop bound is the cause.
        if (start == nullptr || stop == nullptr || !start->InheritsFrom(TKernAttribute::StaticClass()) ||
            !stop->InheritsFrom(TKernAttribute::StaticClass()))
            throw EKernOclRunTimeError(Format("%d:Invalid value of range", {node.RangeStart->Position}));
        int32_t from = static_cast<TKernAttribute*>(start)->GetAsVariant().AsInteger();
        int32_t to = static_cast<TKernAttribute*>(stop)->GetAsVariant().AsInteger();
        TKernValueTypeInfo* integer = ElementOf(StaticType(&node));
        // Counted in 64 bits, as the full 32-bit range has 4294967296 numbers; 3 to 5 counts 3.
        // The check comes before the first element is created, so an oversized range raises
        // without using memory for its elements.
        OclCheckSize(int64_t{to} - from + 1, node.Position);
        // With a 32-bit counter a range ending at 2147483647 would overflow on its last step. When
        // the start lies above the stop, as in 5 to 3, the body never runs.
        for (int64_t i = from; i <= to; ++i) {
            std::unique_ptr<TKernElement> value(integer->NewDirectElementWithType(nullptr));
            static_cast<TKernAttribute*>(value.get())->SetAsVariant(Variant(static_cast<int32_t>(i)));
            // The element is destroyed at the end of each turn, so this relies on the list not
            // holding on to the pointer it is given.
            list->AddElement(value.get());
        }
        return;
    }
    for (int32_t i = 0; i < node.Elements.Count(); ++i) {
        TKernOclNode* element = node.Elements.Get(i);
        Evaluate(*element);
        TKernElement* value = element->GetHeldValue();
        // Elements without a value are left out, so a literal with three elements, one of them
        // empty, adds two at most.
        if (value == nullptr) continue;
        // A reference is replaced by the object it points to, so that the object is added and not
        // the reference; an empty reference is left out like an empty value.
        if (value->InheritsFrom(TKernObjectReference::StaticClass())) {
            value = static_cast<TKernObjectReference*>(value)->GetKernObject();
            if (value == nullptr) continue;
        }
        list->AddElement(value);
    }
}

}  // namespace kalmor
