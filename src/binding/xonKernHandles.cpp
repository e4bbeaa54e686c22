/*
 * Computes the values and types behind two kinds of handles and finds a list element by the start
 * of its text. When a value is out of date, the element behind the handle runs DoDerive, which
 * passes the root, the expression and the element's own subscriber to an event, an evaluator or
 * the framework's derivation. The setters merely mark that element out of date, so the work waits
 * for the next read. Declared types take a separate path that asks an evaluator for the type of an
 * expression.
 */
#include "binding/xonKernHandles.h"

#include "base/Exception.h"
#include "foundation/xonUtils.h"
#include "kern/KernEvaluator.h"
#include "kern/KernList.h"
#include "kern/KernTypeInfo.h"
#include "kern/xonSortComparer.h"

namespace kalmor {

namespace {

// The type of the design type expression in the default system; nullptr at
// run time when there is none, the German error at design time.
TKernMetaElement* DesignType(const std::string& expression, TKernEvaluator* evaluator, bool designing) {
    TKernMetaElement* system = nullptr;
    try {
        system = TKernSystemHandle::DefaultKernSystemHandle()->GetDeclaredSystemType();
    } catch (const std::exception&) {
        if (designing) throw Exception(kNoDefaultSystemHandleText);
        return nullptr;
    }
    if (!system) return nullptr;
    // The handle's own evaluator goes first; a caller that passes nullptr gets the one of the
    // system type.
    TKernEvaluator* used = evaluator ? evaluator : system->GetEvaluator();
    return used->ExpressionType(expression, system, false);
}

TKernMetaElement* ElementTypeOf(TKernMetaElement* type) {
    // dynamic_cast accepts nullptr, so a type that could not be found passes through as nullptr,
    // just like a type that is no list.
    auto* list = dynamic_cast<TKernListTypeInfo*>(type);
    return list ? list->GetElementType() : nullptr;
}

// The start of the value as long as the text (in characters).
std::string Prefix(const std::string& value, const std::string& text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the cut falls
    // between characters. For the value "Müller" and the text "mü" the count is 2; the loop stops
    // at byte 3, the first "l", and the result is "Mü".
    size_t characters = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++characters;
    size_t at = 0;
    for (; at < value.size(); ++at) {
        if ((static_cast<unsigned char>(value[at]) & 0xC0) != 0x80) {
            if (characters == 0) break;
            --characters;
        }
    }
    return value.substr(0, at);
}

}  // namespace

// ------------------------------------------------------------- list handle

void TxonListElement::DoDerive(bool resubscribe) {
    // The old subscriptions must go before the derivation makes new ones; afterwards this would
    // cancel the new ones too.
    if (resubscribe) Subscriber().CancelAllSubscriptions();
    if (!handle_) {
        TKernExpressionAsListElement::DoDerive(resubscribe);
        return;
    }
    handle_->DeriveList(this, RootValueHolder(), &Subscriber(), resubscribe);
}

TxonListHandle::TxonListHandle() : TKernListHandle(std::make_unique<TxonListElement>()) {
    Stage()->handle_ = this;
}

// The cast is unchecked and relies on the constructor handing a TxonListElement to the base class.
TxonListElement* TxonListHandle::Stage() const { return static_cast<TxonListElement*>(GetExpressionStage()); }

void TxonListHandle::SetOnMakeKernCurrent(TMakeKernCurrentEvent event) {
    onMakeKernCurrent_ = std::move(event);
    Stage()->Invalidate();
}

void TxonListHandle::SetEvaluator(TKernEvaluator* evaluator) {
    if (evaluator == evaluator_) return;
    evaluator_ = evaluator;
    Stage()->Invalidate();
}

void TxonListHandle::DeriveList(TxonListElement* element, TKernElement* root, TKernSubscriber* subscriber,
                                bool resubscribe) {
    if (!root && !onMakeKernCurrent_) {
        element->SetReferenceValue(nullptr);
        return;
    }
    TKernIndirectElement result;
    // The event wins over the evaluator and may get a null root. The other two branches need a
    // root, which the test at the top ensures.
    if (onMakeKernCurrent_)
        onMakeKernCurrent_(this, root, GetExpression(), subscriber, &result, resubscribe);
    else if (evaluator_)
        evaluator_->Evaluate(GetExpression(), root->GetValue(), resubscribe ? subscriber : nullptr, resubscribe,
                             &result);
    else
        root->EvaluateAndSubscribeToExpression(GetExpression(), subscriber, &result, resubscribe);
    // No value, or one that is not a TKernDirectElement, gives a null list. A list that result
    // owns is handed over to the element, because result ends with this call; other values are
    // asked for their list form.
    auto* value = dynamic_cast<TKernDirectElement*>(result.GetHeldValue());
    if (!value)
        element->SetReferenceValue(nullptr);
    else if (result.GetOwnsValue() && value->InheritsFrom(TKernList::StaticClass()))
        result.TransferValue(element);
    else
        value->GetAsList(element);
}

TKernMetaElement* TxonListHandle::GetDeclaredValueType() {
    if (!DesignTypeExpression.empty())
        return ElementTypeOf(DesignType(DesignTypeExpression, evaluator_, IsDesigning()));
    // Without a design expression the type follows from the declared type of the root handle,
    // again as the type of the elements and not of the list.
    TKernElementHandle* handle = GetKernHandle();
    TKernMetaElement* context = handle ? handle->GetDeclaredValueType() : nullptr;
    if (!context) return nullptr;
    TKernEvaluator* used = evaluator_ ? evaluator_ : context->GetEvaluator();
    return ElementTypeOf(used->ExpressionType(GetExpression(), context, false));
}

int TxonListHandle::LocateByText(const std::string& text, const std::string& expression) {
    TKernList* list = GetList();
    if (!list || text.empty()) return -1;
    std::string key = expression;
    bool sorted = false;
    // The comparer's expression replaces the given one, because starting midway and stopping early
    // are right only for the key the list is sorted by.
    if (auto* comparer = dynamic_cast<TxonSortComparer*>(GetKernComparer())) {
        key = comparer->GetExpression();
        sorted = true;
    }
    auto valueAt = [&](int index) {
        auto* element = dynamic_cast<TKernDirectElement*>(list->GetElement(index));
        if (!element) return std::string();
        return key.empty() ? element->GetStringRepresentation(1) : element->EvaluateExpressionAsString(key, 1);
    };
    auto matches = [&](const std::string& value) { return CompareTextLocale(Prefix(value, text), text) == 0; };
    const int count = list->GetCount();
    int start = 0;
    const int current = GetCurrentIndex();
    // Where to start in a sorted list: at the current element if the text does not sort before it,
    // else at the first of the adjacent matches, else at 0. With "Anton", "Beate", "Berta",
    // current index 2 and the text "Be", start steps back to 1, as "Anton" does not match, and 1
    // is the answer.
    if (sorted && current >= 0 && current < count) {
        const std::string value = valueAt(current);
        if (CompareTextLocale(text, value) < 0) {
            if (matches(value)) {
                start = current;
                while (start > 0 && matches(valueAt(start - 1))) --start;
            }
        } else {
            start = current;
        }
    }
    for (int index = start; index < count; ++index) {
        const std::string value = valueAt(index);
        if (matches(value)) {
            SetCurrentIndex(index);
            return index;
        }
        // Sorted: past the place where the text would be.
        if (sorted && CompareTextLocale(text, value) <= 0) return -1;
    }
    return -1;
}

// ------------------------------------------------------- expression handle

void TxonExpressionElement::DoDerive(bool resubscribe) {
    TxonExpressionHandle* handle = handler_;
    if (!handle || !handle->onMakeKernCurrent_) {
        TKernExpressionElement::DoDerive(resubscribe);
        return;
    }
    if (resubscribe) Subscriber().CancelAllSubscriptions();
    handle->onMakeKernCurrent_(RootValueHolder(), this, GetExpression(), &Subscriber(), resubscribe);
}

TxonExpressionHandle::TxonExpressionHandle() : TKernExpressionHandle(std::make_unique<TxonExpressionElement>()) {}

TxonExpressionElement* TxonExpressionHandle::Element() const {
    return static_cast<TxonExpressionElement*>(GetValueElement());
}

void TxonExpressionHandle::SetOnMakeKernCurrent(TMakeHandleCurrentEvent event) {
    onMakeKernCurrent_ = std::move(event);
    // The back pointer stands only while an event is installed, so an empty event sends DoDerive
    // back to the base class.
    Element()->handler_ = onMakeKernCurrent_ ? this : nullptr;
    Element()->Invalidate();
}

TKernMetaElement* TxonExpressionHandle::GetDeclaredValueType() {
    if (!DesignTypeExpression.empty()) return DesignType(DesignTypeExpression, nullptr, IsDesigning());
    return TKernExpressionHandle::GetDeclaredValueType();
}

}  // namespace kalmor
