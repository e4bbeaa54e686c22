#pragma once
// Small elements and an evaluator for the element tests.
#include <string>
#include <vector>

#include "kern/KernBusinessElement.h"
#include "kern/KernElement.h"
#include "kern/KernEvaluator.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"

namespace kalmor::test {

// A text value; records the events it is told of as an owner.
class TextElement : public TKernDirectElement {
    KERN_CLASS(TTextElement, TKernDirectElement)
public:
    explicit TextElement(std::string text = {}, TKernElement* owner = nullptr)
        : TKernDirectElement(owner), text(std::move(text)) {}
    std::string GetStringRepresentation(int32_t) override { return text; }
    void SetStringRepresentation(int32_t, const std::string& value) override {
        if (!GetMutable()) ChangeImmutableError(value);
        text = value;
        SendEvent(this, EventValueChanged);
    }
    void DefaultSubscribe(TKernSubscriber* subscriber, int32_t requested) override {
        AddSubscription(subscriber, KernEventSet({EventValueChanged}), requested);
    }
    void GetAsList(TKernIndirectElement* holder) override { holder->SetReferenceValue(this); }
    void ReceiveEventFromOwned(TObject* originator, int32_t event) override {
        ownedEvents.push_back({originator, event});
    }
    std::string text;
    std::vector<std::pair<TObject*, int32_t>> ownedEvents;
};

// Evaluates a handful of fixed expressions:
//   "self"  the context element itself (a navigation)
//   "text"  a new text element holding the context's text (computed)
//   "abort" a parse error; "fail" another error
// With a subscriber it subscribes it to the context.
class FakeEvaluator : public TKernEvaluator {
    KERN_CLASS(FakeEvaluator, TKernEvaluator)
public:
    void DefineVariable(const std::string&, TKernElement*, TKernMetaElement*, bool) override {}
    void Evaluate(const std::string& expression, TKernElement* element, TKernSubscriber* subscriber,
                  bool resubscribeAll, TKernIndirectElement* result) override {
        ++evaluations;
        if (expression == "abort") throw EKernOCLAbort("0:Unexpected token", 0, "abort");
        if (expression == "fail") throw EKern("evaluation failed");
        if (subscriber)
            element->AddSubscription(subscriber, KernEventSet({EventValueChanged}),
                                     resubscribeAll ? RequestResubscribe : RequestReevaluate);
        if (!result) return;
        if (expression == "self")
            result->SetReferenceValue(element);
        else
            result->SetOwnedValue(new TextElement(static_cast<TextElement*>(element)->text));
    }
    TKernMetaElement* ExpressionType(const std::string&, TKernMetaElement* contextType, bool) override {
        return contextType;
    }
    int evaluations = 0;
};

// A type that hands out the fake evaluator and conforms to its parent type.
class TestType : public TKernMetaElement {
    KERN_CLASS(TTestType, TKernMetaElement)
public:
    TestType(std::string name, FakeEvaluator* evaluator, TestType* parent = nullptr)
        : TKernMetaElement(name, name, name), evaluator_(evaluator), parent_(parent) {}
    TKernEvaluator* GetEvaluator() override { return evaluator_; }
    bool ConformsTo(TKernMetaElement* type) override {
        for (TestType* t = this; t; t = t->parent_)
            if (t == type) return true;
        return false;
    }

private:
    FakeEvaluator* evaluator_;
    TestType* parent_;
};

// A business element with a virtual constructor and an Assign that copies a
// number (and refuses a negative one).
class Business : public TKernBusinessElement {
    KERN_CLASS(TBusiness, TKernBusinessElement)
public:
    explicit Business(TKernElement* owner = nullptr) : TKernBusinessElement(owner) {}
    ~Business() override { ++destroyed; }
    TKernBusinessElement* Create(TKernElement* owner) const override { return new Business(owner); }
    void DefaultSubscribe(TKernSubscriber*, int32_t) override {}
    void GetAsList(TKernIndirectElement*) override {}
    void Assign(TKernElement* source) override {
        auto* other = dynamic_cast<Business*>(source);
        if (!other) AssignError(source);
        if (other->number < 0) throw EKern("negative");
        number = other->number;
    }
    int number = 0;
    static inline int destroyed = 0;
};

}  // namespace kalmor::test
