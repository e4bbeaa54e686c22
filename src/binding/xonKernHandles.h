#pragma once
// The handles that list forms and data modules of the program use beside
// the framework's:
// - TxonListHandle: a list handle whose list the form's code may compute
//   (OnMakeKernCurrent) instead of Expression, optionally with an evaluator
//   of its own, whose element type can be declared for design time
//   (DesignTypeExpression), and which finds an element by typed text
//   (LocateByText, the incremental search of list forms).
// - TxonExpressionHandle: an expression handle whose value the form's code
//   may compute, with a declared type likewise.
// Sorting by expressions is TxonSortComparer (kern/xonSortComparer.h), set
// as the KernComparer. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "binding/KernListHandles.h"

namespace kalmor {

class TKernEvaluator;
class TxonListHandle;
class TxonExpressionHandle;

// The message when a design type is asked for while the default system
// handle cannot give its type.
inline constexpr const char* kNoDefaultSystemHandleText =
    "DefaultKernSystemHandle nicht aktiv. Entsprechendes Form oder DataModule muss geöffnet werden.";

// The expression stage of a TxonListHandle: its derivation is the handle's.
class TxonListElement : public TKernExpressionAsListElement {
    KERN_CLASS(TxonListElement, TKernExpressionAsListElement)
public:
    void DoDerive(bool resubscribe) override;
    // Derives again with new subscriptions when next read.
    void Invalidate() { SetDeriverState(KernDeriverSubscriptionsOutOfDate); }

private:
    friend class TxonListHandle;
    TxonListHandle* handle_ = nullptr;
};

class TxonListHandle : public TKernListHandle {
    KERN_CLASS(TxonListHandle, TKernListHandle)
public:
    // Computes the list into result and subscribes the subscriber to what it
    // depends on.
    using TMakeKernCurrentEvent =
        std::function<void(TObject* sender, TKernElement* root, const std::string& expression,
                           TKernSubscriber* subscriber, TKernIndirectElement* result, bool resubscribe)>;
    TxonListHandle();

    const TMakeKernCurrentEvent& GetOnMakeKernCurrent() const { return onMakeKernCurrent_; }
    // Makes the list out of date.
    void SetOnMakeKernCurrent(TMakeKernCurrentEvent event);
    std::string DesignTypeExpression;
    // Not owned: the form that sets it frees it.
    TKernEvaluator* GetEvaluator() const { return evaluator_; }
    void SetEvaluator(TKernEvaluator* evaluator);

    // The list of the expression stage on root (nullptr without one) into
    // element, its old subscriptions already dropped when resubscribing.
    virtual void DeriveList(TxonListElement* element, TKernElement* root, TKernSubscriber* subscriber,
                            bool resubscribe);
    // The index of the first element whose value of expression (the first
    // sort expression when sorted by a TxonSortComparer) starts with text,
    // which becomes current; -1 without list, for an empty text and when
    // none matches (the current element stays).
    int LocateByText(const std::string& text, const std::string& expression);

    TKernMetaElement* GetDeclaredValueType() override;

private:
    TxonListElement* Stage() const;
    TMakeKernCurrentEvent onMakeKernCurrent_;
    TKernEvaluator* evaluator_ = nullptr;
};

// The value element of a TxonExpressionHandle: with a handler installed its
// derivation is the handler's.
class TxonExpressionElement : public TKernExpressionElement {
    KERN_CLASS(TxonExpressionElement, TKernExpressionElement)
public:
    void DoDerive(bool resubscribe) override;
    void Invalidate() { SetDeriverState(KernDeriverSubscriptionsOutOfDate); }

private:
    friend class TxonExpressionHandle;
    TxonExpressionHandle* handler_ = nullptr;
};

class TxonExpressionHandle : public TKernExpressionHandle {
    KERN_CLASS(TxonExpressionHandle, TKernExpressionHandle)
public:
    using TMakeHandleCurrentEvent =
        std::function<void(TKernElement* root, TKernIndirectElement* resultElement, const std::string& expression,
                           TKernSubscriber* subscriber, bool resubscribe)>;
    TxonExpressionHandle();

    std::string DesignTypeExpression;
    const TMakeHandleCurrentEvent& GetOnMakeKernCurrent() const { return onMakeKernCurrent_; }
    // Installs (or, empty, removes) the derivation of the value by the
    // event; the value is out of date afterwards.
    void SetOnMakeKernCurrent(TMakeHandleCurrentEvent event);

    TKernMetaElement* GetDeclaredValueType() override;

private:
    friend class TxonExpressionElement;
    TxonExpressionElement* Element() const;
    TMakeHandleCurrentEvent onMakeKernCurrent_;
};

}  // namespace kalmor
