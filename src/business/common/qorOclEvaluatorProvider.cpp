/*
 * Evaluates expressions under the read rights of the session's user, with evaluators lent from a
 * pool that works as a stack, so that an evaluation may start another one. Each evaluator passes
 * the elements it meets to ReadCheck, which throws on a refusal; the entry points at the end also
 * check the final value and either report the refusal as false or let the exception through. The
 * pool belongs to one default object system and is emptied when that system changes or goes away.
 */
#include "business/common/qorOclEvaluatorProvider.h"

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "business/common/WithheldValues.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernMember.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"

namespace kalmor {

namespace {

// Without a session or its login only the session, the settings and the
// database version may be read, and only as whole objects.
bool ReadableWithoutLogin(TKernObject* object) {
    return object->InheritsFrom(TQorSession::StaticClass()) || object->InheritsFrom(TProperty::StaticClass()) ||
           object->InheritsFrom(TDBVersion::StaticClass());
}

bool ObjectRead(TBusinessClassesRoot* object, const std::string& memberName) {
    TQorSession* session = BusinessSession();
    if (!session) return ReadableWithoutLogin(object);
    // The object decides for itself; an empty member name asks about the object as a whole.
    return object->CheckRight(session, kRightRead, memberName);
}

std::string TypeNameOf(TKernElement* element) {
    TKernMetaElement* type = element->GetKernType();
    return type ? type->GetExpressionName() : std::string();
}

}  // namespace

// Allows unless something refuses: null, elements that are neither business objects nor members,
// and members whose owner is no business object all pass. The withheld mark is looked at before
// the rights, because a row member may carry it although no right on the row itself would refuse
// the read.
bool ReadAllowed(TKernElement* element) {
    bool allowed = true;
    if (!element) return true;
    // A computed row's value made from what the reader may not read.
    if (IsWithheld(element)) return false;
    // The class tokens of the object space, not the language's casts: this
    // runs for every element an expression of a report or list reaches.
    if (element->InheritsFrom(TBusinessClassesRoot::StaticClass())) {
        allowed = ObjectRead(static_cast<TBusinessClassesRoot*>(element), "");
    } else if (element->InheritsFrom(TKernMember::StaticClass())) {
        auto* member = static_cast<TKernMember*>(element);
        // A member has no rights of its own here: its owner is asked, with the member's expression
        // name.
        TKernObject* owner = member->GetOwningObject();
        if (owner && owner->InheritsFrom(TBusinessClassesRoot::StaticClass()))
            allowed = ObjectRead(static_cast<TBusinessClassesRoot*>(owner),
                                 member->GetKernMemberRTInfo()->GetExpressionName());
    }
    if (!allowed && dynamic_cast<TKernBusinessElement*>(element))
        LogDebug("security", Format("read-access check on %s:%s failed", {TypeNameOf(element), element->ClassName()}));
    return allowed;
}

void ReadCheck(TKernElement* element) {
    if (ReadAllowed(element)) return;
    throw EXonReadCheckException("read-access check failed.", element ? TypeNameOf(element) : std::string());
}

// ------------------------------------------------------------------- pool

// A pooled evaluator and the element its read check passed last.
struct TOclEvaluatorProvider::Pooled {
    TKernOcl Ocl;
    // Kept for comparing addresses only; TryEvaluateOcl uses it to spare the final value a second
    // check.
    TKernElement* Accepted = nullptr;
};

TOclEvaluatorProvider::TOclEvaluatorProvider() {
    systemWatcher_.SetMethod([this](TObject*, int32_t sentEvent, int32_t) {
        if (sentEvent != EventDestroying) return;
        system_ = nullptr;
        // While an evaluator is lent out (index_ at 0 or above) the pool must stay, since a
        // running evaluation still uses it. The flag then makes the next outermost GetEvaluator
        // empty it.
        systemGone_ = true;
        if (index_ < 0) evaluators_.clear();  // before the types they refer to
    });
}

TOclEvaluatorProvider::~TOclEvaluatorProvider() { systemWatcher_.CancelAllSubscriptions(); }

void TOclEvaluatorProvider::FollowDefaultSystem() {
    TKernSystem* current = TKernSystem::FindDefaultSystem();
    // Comparing pointers is not enough: after a destruction system_ is null, and with no new
    // default system current is null too, so without the flag the evaluators of the old system
    // would be kept.
    if (current == system_ && !systemGone_) return;
    evaluators_.clear();
    systemGone_ = false;
    systemWatcher_.CancelAllSubscriptions();
    system_ = current;
    if (current) current->AddEventSubscription(&systemWatcher_, EventDestroying, RequestReevaluate);
}

// Lends the next slot of the stack: the outermost evaluation gets slot 0, one started inside it
// slot 1, and so on. The default system is followed only when nothing is lent, because that step
// may destroy the evaluators. Each call needs its ReturnEvaluator, on the error path too.
TOclEvaluatorProvider::Pooled* TOclEvaluatorProvider::GetEvaluator() {
    if (index_ < 0) FollowDefaultSystem();
    ++index_;
    if (index_ < static_cast<int32_t>(evaluators_.size())) return evaluators_[static_cast<size_t>(index_)].get();
    auto evaluator = std::make_unique<Pooled>();
    Pooled* pooled = evaluator.get();
    // The filter keeps a plain pointer to the entry that contains it. Entries are held by
    // unique_ptr, so their addresses stay the same when the vector grows.
    pooled->Ocl.SetElementFilter([pooled](TKernElement* element) {
        ReadCheck(element);
        pooled->Accepted = element;
        return true;
    });
    evaluators_.push_back(std::move(evaluator));
    return evaluators_.back().get();
}

// Evaluators come back in reverse order of lending; anything else throws. One unused level above
// the returned slot is dropped: after a depth of 3, returning slot 2 drops nothing, returning slot
// 1 drops slot 2 and returning slot 0 drops slot 1, so slot 0 alone remains for reuse.
void TOclEvaluatorProvider::ReturnEvaluator(Pooled* evaluator) {
    if (evaluators_.empty() || index_ < 0 || evaluators_[static_cast<size_t>(index_)].get() != evaluator)
        throw Exception("TOclEvaluatorProvider: illegal usage of ReturnEvaluator");
    while (static_cast<int32_t>(evaluators_.size()) > index_ + 1) evaluators_.pop_back();
    --index_;
}

void TOclEvaluatorProvider::Evaluate(const std::string& expression, TKernElement* element,
                                     TKernIndirectElement* result, bool resubscribe, TKernSubscriber* subscriber,
                                     TKernElement** accepted) {
    Pooled* evaluator = GetEvaluator();
    // The slot may have served before, and an element accepted then must not vouch for the value
    // of this evaluation.
    evaluator->Accepted = nullptr;
    try {
        evaluator->Ocl.Evaluate(expression, element, subscriber, resubscribe, result);
    } catch (...) {
        ReturnEvaluator(evaluator);
        throw;
    }
    // Copied while the slot is still lent, before another evaluation can take it and reset the
    // field.
    if (accepted) *accepted = evaluator->Accepted;
    ReturnEvaluator(evaluator);
}

void TOclEvaluatorProvider::SetVariableFromExpression(const std::string& name, TKernElement* element, bool subscribe,
                                                      const std::string& expression) {
    Pooled* evaluator = GetEvaluator();
    try {
        evaluator->Ocl.SetVariableFromExpression(name, expression, element, subscribe);
    } catch (...) {
        ReturnEvaluator(evaluator);
        throw;
    }
    ReturnEvaluator(evaluator);
}

namespace {
constinit ProcessValue<std::unique_ptr<TOclEvaluatorProvider>> provider{"qorOclEvaluatorProvider"};
}  // namespace

TOclEvaluatorProvider& OclEvaluatorProvider() {
    if (!*provider) *provider = std::make_unique<TOclEvaluatorProvider>();
    return **provider;
}

// Destroys the pool along with the provider, so it must not be called during an evaluation; the
// next use makes a new provider.
void FreeOclEvaluatorProvider() { provider->reset(); }

// ---------------------------------------------------------- entry points

bool TryEvaluateOcl(TKernElement* element, const std::string& expression, TKernIndirectElement* result,
                    bool resubscribe, TKernSubscriber* subscriber) {
    // Only a refused read turns into false; other exceptions, such as those of a faulty
    // expression, reach the caller.
    try {
        // The value the evaluation's own read check passed last is not
        // checked again.
        TKernElement* accepted = nullptr;
        OclEvaluatorProvider().Evaluate(expression, element, result, resubscribe, subscriber, &accepted);
        TKernElement* value = result->GetHeldValue();
        // A null value fails the first test but passes ReadAllowed, so an expression without a
        // result counts as success.
        if ((value && value == accepted) || ReadAllowed(value)) return true;
    } catch (const EXonReadCheckException&) {
    }
    // Both ways of refusal end here, and clearing the result keeps a value the user may not read
    // from reaching the caller.
    result->Clear();
    return false;
}

void EvaluateOclReadChecked(TKernElement* element, const std::string& expression, TKernIndirectElement* result,
                            bool resubscribe, TKernSubscriber* subscriber) {
    OclEvaluatorProvider().Evaluate(expression, element, result, resubscribe, subscriber);
    // Here a refusal is thrown instead of returned, and the result is not cleared first, so a
    // caller that catches the exception must not use what it holds.
    ReadCheck(result->GetHeldValue());
}

void SetOclVariable(const std::string& name, TKernElement* element, bool subscribe, const std::string& expression) {
    OclEvaluatorProvider().SetVariableFromExpression(name, element, subscribe, expression);
}

}  // namespace kalmor
