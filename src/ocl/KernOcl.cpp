/*
 * Turns expression text into a value in three stages: ParseEntry finds or builds a tree,
 * CheckEntry binds and types it, and EvaluateEntry runs it against an element. InternalEvaluate
 * drives these stages for Evaluate and SetVariableFromExpression, while Parse, ParseAndCheck and
 * ExpressionType stop after an earlier one. A tree lives in an entry, owned either by the cache or
 * by the EntryUse of the call that built it. The facade's variables, symbol table and shared "now"
 * value outlast the entries that refer to them. Float faults are collected during a run and raised
 * as exceptions after it.
 */
#include "ocl/KernOcl.h"

#include <algorithm>
#include <cfenv>
#include <vector>

#include "base/ProcessValue.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOCLSemantics.h"
#include "ocl/KernOclError.h"
#include "ocl/KernOclEvaluator.h"
#include "ocl/KernOclObjectSpaceValues.h"
#include "ocl/KernOclParser.h"
#include "ocl/KernOclStandardOperations.h"
#include "ocl/KernOclSymbol.h"
#include "ocl/KernOclTypeAccess.h"
#include "platform/DateTime.h"
#include "platform/FloatEnvironment.h"
#include "platform/RuntimeErrors.h"

namespace kalmor {

using namespace ocltypes;

namespace {

// Shared by the facades through `evaluation`, whereas the flag that an evaluation is running
// (evaluating_) belongs to each facade. The nesting check in InternalEvaluate combines both: the
// facade's flag decides, and lastExpression only supplies the outer text for the message.
struct Evaluation {
    bool allowNested = false;
    int32_t parseCacheLimit = OclDefaultParseCacheLimit;
    // The text of the innermost running evaluation (nullptr outside any);
    // it lives as long as that evaluation runs.
    const std::string* lastExpression = nullptr;
};
constinit ProcessValue<Evaluation> evaluation{"KernOcl.Evaluation"};

TKernSystem* DefaultSystemOrNull() { return TKernSystem::FindDefaultSystem(); }

// Yields nullptr when there is no default system, so callers have to test the result before using
// it.
TKernSystemTypeInfo* DefaultSystemTypeInfo() {
    TKernSystem* system = DefaultSystemOrNull();
    return system != nullptr ? system->GetSystemTypeInfo() : nullptr;
}

// Gives an OCL error the expression text (unless it has one from a nested
// evaluation) and its position from the message.
template <class E>
void Decorate(E& error, const std::string& expression) {
    // The innermost evaluation decorates first, so an error passing through several nested
    // evaluations keeps the text its position belongs to.
    if (error.Expression.empty()) error.Expression = expression;
    OclComputePosition(error);
}

// Runs the action; OCL errors leaving it carry the expression and their
// position.
template <class Action>
void Decorated(const std::string& expression, Action action) {
    try {
        action();
    } catch (EKernOCLAbort& e) {
        Decorate(e, expression);
        throw;
    } catch (EKernOCLError& e) {
        Decorate(e, expression);
        throw;
    }
}

// Counts up while an entry is evaluated.
class ActiveScope {
public:
    // The count protects the entry while its tree is being walked: ParseEntry will not share a
    // cached entry that is in use, and LimitCache will not free it. The destructor lowers it on
    // exceptions too; a count left too high would pin the entry in the cache.
    explicit ActiveScope(TKernOclEntry& entry) : entry_(entry) { ++entry_.ActiveEvaluations; }
    ~ActiveScope() { --entry_.ActiveEvaluations; }
    ActiveScope(const ActiveScope&) = delete;
    ActiveScope& operator=(const ActiveScope&) = delete;

private:
    TKernOclEntry& entry_;
};

// Whether a tree reads a variable: a reference to its binding anywhere.
class VariableReader : public TKernOclVisitor {
public:
    // Compares bindings by address, not names, so a different variable that happens to have the
    // same name does not count. The tree must have been checked already, because the check is what
    // binds the names.
    explicit VariableReader(const TKernOclVariableBinding* binding) : binding_(binding) {}
    bool Reads(TKernOclNode* node) {
        // Once a match is found the walk stops descending, and the answer stays true for the rest
        // of this reader's life.
        if (node != nullptr && !found_) node->Accept(*this);
        return found_;
    }
    void VisitListCoercion(TKernOclLIstCoercion& node) override { Reads(node.Child); }
    void VisitCollectionLiteral(TKernOClCollectionLiteral& node) override {
        Reads(node.RangeStart);
        Reads(node.RangeStop);
        ReadsAny(node.Elements);
    }
    void VisitOperation(TKernOclOperation& node) override { ReadsAny(node.Arguments); }
    void VisitIteration(TKernOclIteration& node) override { ReadsAny(node.Arguments); }
    void VisitMember(TKernOclMember& node) override {
        Reads(node.Context);
        ReadsAny(node.Qualifiers);
    }
    void VisitMethod(TKernOclMethod& node) override {
        Reads(node.Context);
        ReadsAny(node.Arguments);
    }
    void VisitVariableReference(TKernOclVariableReference& node) override {
        if (node.Binding == binding_) found_ = true;
    }

private:
    void ReadsAny(const TKernOclNodeList& list) {
        for (int32_t i = 0; i < list.Count() && !found_; ++i) Reads(list.Get(i));
    }
    const TKernOclVariableBinding* binding_;
    bool found_ = false;
};

// Finds whether the entry's tree is a chain of member steps from a variable.
void FindChain(TKernOclEntry& entry) {
    entry.ChainStart = nullptr;
    entry.Chain.clear();
    // Collected from the root inwards, that is, last step first. For self.a.b the root is b, its
    // context is a and the context of a is self, giving b, a; the reversal below makes it a, b,
    // the order in which the steps are evaluated.
    std::vector<TKernOclMember*> steps;
    TKernOclNode* node = entry.Root;
    while (node != nullptr && node->ClassType() == TKernOclMember::StaticClass()) {
        steps.push_back(static_cast<TKernOclMember*>(node));
        node = steps.back()->Context;
    }
    // A bare variable, or a chain that begins at anything other than a bound variable, leaves
    // ChainStart null. EvaluateEntry then evaluates the tree node by node.
    if (steps.empty() || node == nullptr || node->ClassType() != TKernOclVariableReference::StaticClass() ||
        static_cast<TKernOclVariableReference*>(node)->Binding == nullptr)
        return;
    std::reverse(steps.begin(), steps.end());
    entry.ChainStart = static_cast<TKernOclVariableReference*>(node);
    entry.Chain = std::move(steps);
}

// Nobody listens to a node of the entry's chain.
bool ChainUnheard(const TKernOclEntry& entry) {
    // The caller must have made sure that ChainStart is set. Listeners matter because the direct
    // way through a chain does not leave values in its nodes, so a subscriber of such a node would
    // miss them.
    if (entry.ChainStart->GetPublisher() != nullptr) return false;
    for (const TKernOclMember* step : entry.Chain)
        if (step->GetPublisher() != nullptr) return false;
    return true;
}

// Keeps the cache searchable by the entry's key, which has the form built by KeyOf. The comparison
// is case-sensitive, so two spellings that differ only in case get separate entries.
class TOCLIndex : public TKernCaseSensitiveStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override { return static_cast<TKernOclEntry*>(item)->Key(); }
};

}  // namespace

// Builds a quoted literal on a single line. Quotes and backslashes get a backslash in front, and a
// line break becomes one space, with CR LF counting as one break: a'b, CR LF, c gives 'a\'b c'.
// Line breaks are therefore not recoverable from the literal.
std::string OclTextLiteral(const std::string& text) {
    std::string literal = "'";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            literal += ' ';
            continue;
        }
        if (c == '\'' || c == '\\') literal += '\\';
        literal += c;
    }
    return literal + "'";
}

bool GetOclAllowNestedEvaluation() { return evaluation->allowNested; }
void SetOclAllowNestedEvaluation(bool allow) { evaluation->allowNested = allow; }

int32_t GetOclParseCacheLimit() { return evaluation->parseCacheLimit; }
// At least one entry is always allowed, so 0 or a negative limit becomes 1. Lowering the limit
// frees nothing by itself; the cache shrinks when the next entry is added to it.
void SetOclParseCacheLimit(int32_t limit) { evaluation->parseCacheLimit = limit < 1 ? 1 : limit; }

// ---------------------------------------------------------------- entries

TKernOclEntry::TKernOclEntry(std::string expression, TKernValueTypeInfo* contextType, TKernOclNode* root)
    : Expression(std::move(expression)), ContextType(contextType), Root(root), key_(KeyOf(ContextType, Expression)) {}

// The entry owns both its Self variable and its tree, so any node pointer taken from the tree ends
// with the entry.
TKernOclEntry::~TKernOclEntry() {
    delete SelfBinding;
    delete Root;
}

// Puts the context type in front because the same text can bind to different members for different
// types. With type text T, the expression a.b has the key T:a.b; without a context type the key is
// the bare text. TKernOcl::KeyOf must build the identical string, or lookups would miss.
std::string TKernOclEntry::KeyOf(TKernValueTypeInfo* contextType, const std::string& expression) {
    if (contextType == nullptr) return expression;
    return TypeText(contextType) + ":" + expression;
}

TKernOClDictionary::TKernOClDictionary() { AddIndex(std::make_unique<TOCLIndex>()); }

TKernOclEntry* TKernOClDictionary::Find(const std::string& key) const {
    return static_cast<TKernOclEntry*>(Indexes(0)->Find(TKernCaseSensitiveStringKey(key)));
}

// ---------------------------------------------------------------- facade

TKernOcl::TKernOcl()
    : cache_(std::make_unique<TKernOClDictionary>()), environment_(std::make_unique<TKernOclEnvironment>()) {
    EnsureOclObjectSpaceValues();
}

TKernOcl::~TKernOcl() {
    // Entries have to go before the symbols and the environment, since their trees refer to both.
    // The recent list and lastUncached_ are cleared along with them, so no pointer to a freed
    // entry is left behind.
    ForgetRecent(nullptr);
    lastUncached_.reset();
    cache_.reset();
    symbols_.reset();
    environment_.reset();  // frees the bindings before the now value they refer to
    now_.reset();
}

// Redefining a variable reuses its binding instead of pushing a second one, so trees already bound
// to that name see the new value.
TKernOclVariableBinding* TKernOcl::FindOrCreateBinding(const std::string& name) {
    TKernOclVariableBinding* binding = environment_->Find(name);
    if (binding == nullptr) {
        binding = new TKernOclVariableBinding(name);
        environment_->Push(binding);
    }
    return binding;
}

void TKernOcl::DefineVariable(const std::string& name, TKernElement* element, TKernMetaElement* type,
                              bool subscribe) {
    TKernOclVariableBinding* binding = FindOrCreateBinding(name);
    // The old value is dropped before the type changes, so the binding does not hold a value of
    // one type under another. An element determines the type itself, and the type argument counts
    // only without one; if both are null, the variable keeps its former type and has no value.
    binding->SetReferenceValue(nullptr);
    if (element != nullptr) {
        binding->SetKernType(TypeOf(element));
        binding->SetReferenceValue(element);
    } else if (type != nullptr) {
        binding->SetKernType(AsValueType(type));
    }
    binding->SubscribeToVariable = subscribe;
}

void TKernOcl::SetVariableFromExpression(const std::string& name, const std::string& expression,
                                         TKernElement* element, bool subscribe) {
    // The binding exists before the expression runs, so the expression may name the variable
    // itself and then reads it as empty. The binding also serves as the result of the evaluation,
    // and its type is taken afterwards from the value that arrived.
    TKernOclVariableBinding* binding = FindOrCreateBinding(name);
    binding->SetReferenceValue(nullptr);
    InternalEvaluate(expression, element, false, binding, false, nullptr);
    binding->SetKernType(TypeOf(binding->GetHeldValue()));
    binding->SubscribeToVariable = subscribe;
}

// Returns whether the time was set by this call. The value is created on first use, which needs a
// default system with a DateTime type; without them there is no variable "now" and the result is
// false. The one element is changed in place later, so everything holding it sees the new time.
bool TKernOcl::UpdateNow(bool outerRunning, bool always) {
    if (now_ == nullptr) {
        TKernSystemTypeInfo* system = DefaultSystemTypeInfo();
        TKernValueTypeInfo* dateTime = system != nullptr ? system->GetAttributeTypeInfoByName("DateTime") : nullptr;
        if (dateTime == nullptr) return false;
        now_.reset(dateTime->NewDirectElementWithType(nullptr));
        DefineVariable("now", now_.get(), nullptr, false);
        // Remembered so that CheckEntry can tell whether a tree reads this variable.
        nowBinding_ = environment_->Find("now");
        always = true;
    }
    // Subscribers, holders of a handed-out value and a running outer
    // evaluation see every change, as when it was set at every evaluation.
    if (!always && !outerRunning && !nowHandedOut_ && now_->GetPublisher() == nullptr) return false;
    static_cast<TBADateTime*>(now_.get())->SetAsDateTime(Now());
    return true;
}

std::string TKernOcl::KeyOf(TKernValueTypeInfo* contextType, const std::string& expression) {
    if (contextType == nullptr) return expression;
    // Evaluations in a row often share a context type, so the text of the last one is kept and not
    // built again.
    if (contextType != keyType_) {
        keyTypeText_ = TypeText(contextType);
        keyType_ = contextType;
    }
    std::string key;
    key.reserve(keyTypeText_.size() + 1 + expression.size());
    key += keyTypeText_;
    key += ':';
    key += expression;
    return key;
}

void TKernOcl::LimitCache(TKernOclEntry* keep) {
    const int32_t limit = evaluation->parseCacheLimit;
    if (cache_->Count() <= limit) return;
    // Down to a little below the limit, so that the walk is not repeated
    // for every new entry.
    const int32_t target = limit - limit / 16;
    // Sorting pairs by last use first puts the least recently used entries in front. With a limit
    // of 160 the target is 150, so the 161st entry causes 11 to be dropped. Below 16 the division
    // gives 0 and the target is the limit itself.
    std::vector<std::pair<uint64_t, int32_t>> candidates;  // last use, position
    for (int32_t i = 0; i < cache_->Count(); ++i) {
        TKernOclEntry* entry = cache_->Get(i);
        // The new entry, the current one and those being evaluated are still referred to by
        // pointer, so they stay. If too few others remain, the cache stays above its limit for
        // now.
        if (entry == keep || entry == current_ || entry->ActiveEvaluations > 0) continue;
        candidates.emplace_back(entry->LastUse, i);
    }
    const size_t drop = std::min(candidates.size(), static_cast<size_t>(cache_->Count() - target));
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(drop), candidates.end());
    std::vector<int32_t> positions;
    for (size_t i = 0; i < drop; ++i) positions.push_back(candidates[i].second);
    // From the highest position down, each goes to the end and is removed
    // there (positions above it are gone already).
    std::sort(positions.rbegin(), positions.rend());
    for (int32_t p : positions) {
        ForgetRecent(cache_->Get(p));
        cache_->Exchange(p, cache_->Count() - 1);
        cache_->RemoveByIndex(cache_->Count() - 1);  // frees it
    }
}

// Forgets an entry about to be freed (nullptr: every entry).
void TKernOcl::ForgetRecent(TKernOclEntry* entry) {
    for (TRecentEntry& recent : recent_)
        if (entry == nullptr || recent.Entry == entry) recent.Entry = nullptr;
}

void TKernOcl::Uncache(TKernOclEntry* entry) {
    // Pointers to the entry are cleared before it is freed. After this call the caller must not
    // follow its own pointer to a cached entry.
    if (current_ == entry) current_ = nullptr;
    ForgetRecent(entry);
    if (entry->Cached) cache_->Remove(entry);  // frees it
}

TKernOcl::EntryUse TKernOcl::ParseEntry(const std::string& expression, TKernValueTypeInfo* contextType, bool cache,
                                        bool fresh) {
    // Looks in three places, cheapest first: the recent list by the raw text, the cache by key,
    // then the parser. Use.Owned stays null when the cache owns the entry, and callers rely on
    // that to know whether the tree dies with their EntryUse.
    EntryUse use;
    if (!fresh)
        for (const TRecentEntry& recent : recent_)
            if (recent.Entry != nullptr && recent.Type == contextType && recent.Text == expression &&
                (recent.Entry->ActiveEvaluations == 0 || !recent.Entry->Cached)) {
                recent.Entry->LastUse = ++useCounter_;
                current_ = recent.Entry;
                use.Entry = recent.Entry;
                return use;
            }
    // The cache key and the entry use the text with its line breaks replaced, while the recent
    // list keeps the text as passed, so a hit there needs neither the replacement nor a key.
    std::string text = OclReplaceLineBreaks(expression);
    if (!fresh) {
        if (TKernOclEntry* found = cache_->Find(KeyOf(contextType, text))) {
            // An entry in use by a running evaluation is not shared.
            if (found->ActiveEvaluations == 0 || !found->Cached) {
                found->LastUse = ++useCounter_;
                TRecentEntry& recent = recent_[recentNext_];
                recentNext_ = (recentNext_ + 1) % RecentEntries;
                recent.Entry = found;
                recent.Type = contextType;
                recent.Text = expression;
                current_ = found;
                use.Entry = found;
                return use;
            }
            // The key is taken by the entry in use, so the copy parsed now is not cached: it
            // belongs to the caller and goes when the caller is done. This is how an expression
            // that calls itself gets a separate tree for each level.
            fresh = true;
        }
    }
    std::unique_ptr<TKernOclNode> root;
    Decorated(text, [&] { root = OclParse(text); });
    ++parseCount_;
    auto entry = std::make_unique<TKernOclEntry>(text, contextType, root.release());
    TKernSystemTypeInfo* defaultSystem = DefaultSystemTypeInfo();
    // Only trees for a context type of the default system are kept. An expression without a
    // context, or for a type of another system, is parsed again each time.
    if (cache && !fresh && contextType != nullptr && defaultSystem != nullptr &&
        contextType->GetSystemTypeInfo() == defaultSystem) {
        entry->Cached = true;
        entry->LastUse = ++useCounter_;
        use.Entry = entry.get();
        cache_->Add(entry.release());
        // The new entry is passed as the one to keep, otherwise a full cache could free it before
        // the caller has used it.
        LimitCache(use.Entry);
    } else {
        use.Entry = entry.get();
        use.Owned = std::move(entry);
    }
    current_ = use.Entry;
    return use;
}

void TKernOcl::CheckEntry(EntryUse& use, TKernValueTypeInfo* contextType, TKernSystemTypeInfo* systemTypeInfo) {
    TKernOclEntry& entry = *use.Entry;
    // The check rewrites the tree, so one already checked for this type is left alone. A constant
    // root does not depend on the context and needs no new check either.
    if ((!entry.NeedsCheck && contextType != nullptr && entry.ContextType == contextType) || entry.Root->Constant)
        return;
    // The model comes from the caller, else from the context type, else from the default system.
    // Without any, the check fails with position -1, as no place in the text is to blame.
    TKernElement* model = systemTypeInfo;
    if (model == nullptr && contextType != nullptr) model = contextType->GetSystemTypeInfo();
    if (model == nullptr) model = DefaultSystemTypeInfo();
    if (model == nullptr || !model->InheritsFrom(TKernSystemTypeInfo::StaticClass())) {
        EKernOCLAbort error(Format("%d:For some Reason, the model of the expression is no model...(%s)",
                                   {-1, model != nullptr ? model->ClassName() : std::string("nil")}),
                            -1, entry.Expression);
        error.PositionKnown = true;
        throw error;
    }
    auto* system = static_cast<TKernSystemTypeInfo*>(model);
    entry.SystemTypeInfo = system;
    // The symbols are built at the first check, from the model of that check, and serve all later
    // checks of this facade. The filter passes each element on to Accepts of the facade.
    if (!dictionaryCreated_) {
        symbols_ = std::make_unique<TKernSymbolDictionary>(system);
        dictionaryCreated_ = true;
        symbols_->GetHelp()->SetElementFilter([this](TKernElement* element) { return Accepts(element); });
        RegisterStandardOperations(*symbols_);
    }
    // The count is the mark to return to. Each failing way out pops down to it, since variables
    // left over from a broken check would otherwise be visible to the next expression.
    int32_t noted = environment_->Count();
    delete entry.SelfBinding;
    // The entry keeps this variable after it is popped from the environment: the tree stays bound
    // to it, and EvaluateEntry puts the element into it at each run.
    entry.SelfBinding = new TKernOclVariableBinding("Self");
    entry.SelfBinding->SetKernType(contextType);
    environment_->Push(entry.SelfBinding);
    ++checkCount_;
    try {
        TKernOclSemanticsVisitor visitor(system, environment_.get(), symbols_.get(), this);
        visitor.CheckInPlace(entry.Root);
    } catch (EKernOCLAbort& e) {
        while (environment_->Count() > noted) environment_->Pop();
        Decorate(e, entry.Expression);
        throw;
    } catch (EKernOCLError& e) {
        while (environment_->Count() > noted) environment_->Pop();
        Decorate(e, entry.Expression);
        throw;
    } catch (const std::exception& e) {
        while (environment_->Count() > noted) environment_->Pop();
        EKernOCLAbort error(Format("%d: %s", {-1, e.what()}), -1, entry.Expression);
        error.PositionKnown = true;
        throw error;
    }
    environment_->Pop();
    // After Self is popped the environment must be as deep as before. A difference means the
    // visitor pushed and popped unevenly, so the extra variables are removed and the check fails.
    if (environment_->Count() != noted) {
        int32_t count = environment_->Count();
        while (environment_->Count() > noted) environment_->Pop();
        EKernOCLInternalError error(Format("%d:Started with %d vars, ended up with %d...", {0, noted, count}), 0,
                                    entry.Expression);
        throw error;
    }
    // Reached only after a complete check. The two facts below are worked out here once because
    // the tree is now bound and in its final shape.
    entry.NeedsCheck = false;
    entry.UsesNow = nowBinding_ != nullptr && VariableReader(nowBinding_).Reads(entry.Root);
    FindChain(entry);
}

TKernOcl::EntryUse TKernOcl::ParseAndCheckEntry(const std::string& expression, TKernValueTypeInfo* contextType,
                                                bool cache, TKernSystemTypeInfo* systemTypeInfo, bool fresh,
                                                bool* parsed, bool outerRunning, bool* nowSet) {
    // Must come before the check: on the first call it creates the variable "now", which the check
    // could not bind otherwise.
    const bool set = PrepareNow(outerRunning);
    if (nowSet != nullptr) *nowSet = set;
    EntryUse use = ParseEntry(expression, contextType, cache, fresh);
    // Lets the caller tell a text that could not be parsed from one that parsed but failed its
    // check.
    if (parsed != nullptr) *parsed = true;
    // A checked entry of the same context type is used as it is.
    const TKernOclEntry& entry = *use.Entry;
    if (!entry.NeedsCheck && contextType != nullptr && entry.ContextType == contextType) return use;
    try {
        CheckEntry(use, contextType, systemTypeInfo);
    } catch (...) {
        // A tree whose check failed may be half rewritten: it is not kept.
        if (use.Owned == nullptr) Uncache(use.Entry);
        if (current_ == use.Entry) current_ = nullptr;
        throw;
    }
    return use;
}

TKernOclNode* TKernOcl::Parse(const std::string& expression, TKernValueTypeInfo* contextType, bool cache) {
    EntryUse use = ParseEntry(expression, contextType, cache, false);
    // The caller gets a borrowed tree. An uncached one is held here until the next uncached Parse
    // or ParseAndCheck replaces it; a cached one lasts as long as its entry stays in the cache.
    if (use.Owned != nullptr) lastUncached_ = std::move(use.Owned);
    return use.Entry->Root;
}

TKernOclNode* TKernOcl::ParseAndCheck(const std::string& expression, TKernValueTypeInfo* contextType, bool cache,
                                      TKernSystemTypeInfo* systemTypeInfo) {
    EntryUse use =
        ParseAndCheckEntry(expression, contextType, cache, systemTypeInfo, false, nullptr, evaluating_, nullptr);
    if (use.Owned != nullptr) lastUncached_ = std::move(use.Owned);
    return use.Entry->Root;
}

TKernMetaElement* TKernOcl::ExpressionType(const std::string& expression, TKernMetaElement* contextType,
                                           bool raise) {
    try {
        EntryUse use =
            ParseAndCheckEntry(expression, AsValueType(contextType), false, nullptr, false, nullptr, evaluating_, nullptr);
        TKernValueTypeInfo* type = StaticType(use.Entry->Root);
        // An owned entry is freed on return, so current_ must not go on pointing to it. The type
        // belongs to the model and outlives the tree.
        if (current_ == use.Owned.get()) current_ = nullptr;
        return type;
    } catch (const EKernOCLAbort&) {
        if (raise) throw;
    } catch (const EKernOCLError&) {
        if (raise) throw;
    }
    return nullptr;
}

void TKernOcl::Evaluate(const std::string& expression, TKernElement* element, TKernSubscriber* subscriber,
                        bool resubscribeAll, TKernIndirectElement* result) {
    InternalEvaluate(expression, element, true, result, resubscribeAll, subscriber);
}

bool TKernOcl::PrepareNow(bool outerRunning) {
    // Repeats the condition of UpdateNow so that the usual evaluation, where nobody would notice a
    // new time, skips the call.
    return (now_ == nullptr || outerRunning || nowHandedOut_ || now_->GetPublisher() != nullptr) &&
           UpdateNow(outerRunning, false);
}

bool TKernOcl::IsReference(TKernElement* element) {
    const TClass elementClass = element->ClassType();
    // Remembers the answer for the last class seen, as elements evaluated in a row are often of
    // one class.
    if (elementClass != lastRootClass_) {
        lastRootIsReference_ = elementClass->InheritsFrom(TKernObjectReference::StaticClass());
        lastRootClass_ = elementClass;
    }
    return lastRootIsReference_;
}

void TKernOcl::CheckFloatFaults() {
    if (floatScope_ == nullptr) return;
    // The flags add up over the whole run, so they are read once afterwards and cleared before
    // throwing. If several are set the order below decides: division by zero comes before an
    // invalid operation, and whatever is left is reported as overflow.
    int faults = floatScope_->Faults();
    if (faults == ffNone) return;
    floatScope_->Clear();
    if (faults & ffDivByZero) throw EKernOclRunTimeError(Format("%d:Division By Zero", {0}));
    if (faults & ffInvalid) throw EInvalidOp();
    throw EOverflow();
}

void TKernOcl::InternalEvaluate(const std::string& expression, TKernElement* rootElement, bool cache,
                                TKernIndirectElement* result, bool resubscribeAll, TKernSubscriber* subscriber) {
    FloatEnvironmentScope floatScope(true);  // round to nearest
    FloatEnvironmentScope* outerScope = floatScope_;
    floatScope_ = &floatScope;
    // Puts the outer evaluation's state back on every way out, exceptions included. It is declared
    // after floatScope and so is destroyed first, which means floatScope_ never points to a scope
    // that has ended.
    struct Restore {
        TKernOcl& facade;
        FloatEnvironmentScope* scope;
        bool evaluating;
        const std::string* expression;
        ~Restore() {
            facade.floatScope_ = scope;
            facade.evaluating_ = evaluating;
            evaluation->lastExpression = expression;
        }
    } restore{*this, outerScope, evaluating_, evaluation->lastExpression};

    // Tested before evaluating_ is set, so it sees only an outer evaluation of this same facade.
    // Nesting is refused unless it was allowed beforehand.
    if (!evaluation->allowNested && evaluating_) {
        EKernOCLError error(Format("OCL-evaluator recursive call: '%s' called inside '%s'",
                                   {expression, evaluation->lastExpression ? *evaluation->lastExpression
                                                                           : std::string()}),
                            0, expression);
        error.PositionKnown = true;
        throw error;
    }
    evaluating_ = true;
    evaluation->lastExpression = &expression;

    TKernElement* element = rootElement;
    // A reference is replaced by the object it points to, which gives the expression its context
    // type. The subscriber is attached to the reference first, even if it is empty, so that
    // pointing it elsewhere triggers a new evaluation. When Accepts refuses the reference or the
    // object, evaluation goes on without an element.
    if (element != nullptr && IsReference(element)) {
        auto* reference = static_cast<TKernObjectReference*>(element);
        if (subscriber != nullptr)
            reference->DefaultSubscribe(subscriber, !expression.empty() || resubscribeAll ? RequestResubscribe
                                                                                          : RequestReevaluate);
        TKernObject* object = reference->GetKernObject();
        element = object != nullptr && Accepts(reference) && Accepts(object) ? object : nullptr;
    }
    // An empty expression means the element itself, so nothing is parsed.
    if (expression.empty()) {
        if (result != nullptr) result->SetReferenceValue(element);
        if (subscriber != nullptr && element != nullptr && element->InheritsFrom(TKernDirectElement::StaticClass()))
            static_cast<TKernDirectElement*>(element)->DefaultSubscribe(
                subscriber, resubscribeAll ? RequestResubscribe : RequestReevaluate);
        return;
    }
    TKernValueTypeInfo* contextType = element != nullptr ? TypeOf(element) : nullptr;
    TKernSystemTypeInfo* system =
        contextType != nullptr ? contextType->GetSystemTypeInfo() : DefaultSystemTypeInfo();

    EntryUse use;
    bool parsed = false;
    bool nowSet = false;
    try {
        use = ParseAndCheckEntry(expression, contextType, cache, system, false, &parsed, restore.evaluating, &nowSet);
    } catch (const EKernOCLAbort&) {
        // Without an element there is no context type, and names that depend on one cannot be
        // bound. Such a check failure gives an empty result, but a syntax error is raised in any
        // case.
        if (element != nullptr || !parsed) throw;
        if (result != nullptr) result->SetReferenceValue(nullptr);
        return;
    } catch (const EKernOCLError&) {
        if (element != nullptr || !parsed) throw;
        if (result != nullptr) result->SetReferenceValue(nullptr);
        return;
    }
    TKernOclEntry& entry = *use.Entry;
    // PrepareNow may have skipped setting the time. Only now is it known that the tree reads it,
    // so it is set before the run; if it was set earlier in this call, that time is kept.
    if (entry.UsesNow && !nowSet) UpdateNow(false, true);
    // EvaluateEntry reads the fault flags after the evaluation.
    Decorated(entry.Expression, [&] { EvaluateEntry(entry, element, result, resubscribeAll, subscriber); });
    // The result now refers to the shared element and not to a copy. From here on the time is
    // refreshed at each evaluation, so that its holder sees it move.
    if (result != nullptr && result->GetHeldValue() == now_.get() && now_ != nullptr) nowHandedOut_ = true;
    if (current_ == use.Owned.get()) current_ = nullptr;
}

void TKernOcl::EvaluateEntry(TKernOclEntry& entry, TKernElement* element, TKernIndirectElement* result,
                             bool resubscribeAll, TKernSubscriber* subscriber) {
    ActiveScope active(entry);
    TKernOclNode* root = entry.Root;
    // A constant tree is run once, and later calls go straight to handing out the stored value.
    bool constant = root->Constant && entry.Evaluated;
    if (!constant) {
        entry.SelfBinding->SetReferenceValue(element);
        TKernOclEvaluatorVisitor visitor(subscriber, resubscribeAll, this);
        // A chain of member steps whose value goes to the result needs no
        // stop in its nodes (the root is empty before and after, as after
        // handing its value over; nobody listens to them).
        TKernElement* value = nullptr;
        // A subscriber needs the node-by-node way, and a constant root has to keep its value for
        // later calls, so both are excluded from the short way.
        if (result != nullptr && subscriber == nullptr && entry.ChainStart != nullptr && !root->Constant &&
            ChainUnheard(entry)) {
            if (visitor.EvaluateChain(*entry.ChainStart, entry.Chain, value)) {
                try {
                    CheckFloatFaults();
                } catch (...) {
                    root->SetReferenceValue(value);  // where a fault leaves it
                    throw;
                }
                entry.Evaluated = true;
                // As the root's value moves into the result.
                result->SetReferenceValue(value);
                // A result without a type of its own takes the root's; one that already has a type
                // keeps it.
                if (result->GetKernType() == nullptr && root->GetKernType() != nullptr)
                    result->SetKernType(root->GetKernType());
                return;
            }
        } else {
            visitor.Evaluate(*root);
        }
        CheckFloatFaults();
        entry.Evaluated = true;
        // A constant value is kept for every later evaluation; nobody may
        // change it.
        if (root->Constant && root->GetOwnsValue() && root->GetHeldValue() != nullptr)
            static_cast<TKernDirectElement*>(root->GetHeldValue())->MakeImmutable();
    }
    if (result == nullptr) return;
    // The root keeps the constant for the next call, and the result merely refers to it. That is
    // why the value was made immutable above: a change through one result would show in all
    // others.
    if (root->Constant && entry.Cached) {
        result->SetReferenceValue(root->GetHeldValue());
        return;
    }
    // An entry that is freed after this call hands its value over.
    root->HandValueTo(result);
    if (result->GetOwnsValue() && result->GetHeldValue() != nullptr)
        static_cast<TKernDirectElement*>(result->GetHeldValue())->MakeImmutable();
}

void TKernOcl::RegisterAsSystemEvaluator() {
    // The model passed in is not used here. Each call makes a new facade with its own cache and
    // variables, and the model is chosen later, when an expression is checked.
    SetKernEvaluatorFactory([](TKernSystemTypeInfo*) -> std::unique_ptr<TKernEvaluator> { return std::make_unique<TKernOcl>(); });
}

}  // namespace kalmor
