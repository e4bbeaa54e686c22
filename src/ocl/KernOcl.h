#pragma once
// The expression evaluator of the object space: defines variables, evaluates
// expressions on elements (optionally subscribing) and gives their types.
// Parsed and checked expressions are cached per context type under the key
// "<context type>:<expression>"; the variables defined by the owner, the
// variable now and the operation symbols of its system type are kept here.
//
// Evaluation runs in its own floating-point environment: an invalid
// operation, a division by zero and an overflow raise errors, and the
// caller's environment is restored afterwards.
//
// TKernOcl (ocl/KernOcl.h) is the evaluator of a system type. A program, and every test fixture
// that evaluates expressions, installs it once with TKernOcl::RegisterAsSystemEvaluator() before
// run-time models are built (the factory is process state and is reset between tests). Owners that
// need variables of their own create further TKernOcl objects.
//
// Each facade caches parsed and checked trees under "<context type>:<expression>" (line breaks
// count as blanks); an entry is cached only for a context type of the default system. A tree whose
// check failed is dropped, never kept half rewritten. GetParseCount/GetCheckCount are diagnostics.
// The cache is bounded: past GetOclParseCacheLimit() (a process setting, SetOclParseCacheLimit,
// 10000 at start) the least recently used entries go (down to a sixteenth below the limit), never
// an entry in use by a running evaluation or the entry of the last parse. The sixteen entries found
// last are remembered with the text and context type they were asked for, so a few expressions
// evaluated in turn (the labels of a report row) build no key.
//
// Constant folding: a node is constant only when its operation is pure (TKernOclSymbol::IsPure,
// true by default; operations that read the time, a random source or the database answer false). A
// constant root is computed once per entry and handed out as an immutable reference.
//
// Nesting: with SetOclAllowNestedEvaluation(false) (the start value) an evaluation inside an
// evaluation of the same facade raises "OCL-evaluator recursive call: ...". When nesting is on, a
// nested evaluation of an entry that is being evaluated works on a fresh parse, so the outer
// evaluation keeps its node values.
//
// Floating point: every evaluation runs in a FloatEnvironmentScope (round to nearest); after each
// operation the exception flags are read: division by zero raises EKernOclRunTimeError "0:Division
// By Zero", an invalid operation EInvalidOp, an overflow EOverflow (platform/RuntimeErrors.h). The
// caller's environment, flags included, is restored. On x86-64 the scope saves only the vector
// unit's control word, writes it only where it must change (on entry and on exit), and puts the
// x87 unit back only where it changed (the whole
// environment is saved when the caller left x87 flags raised or x87 traps on); Now() computes the
// local calendar time once per second.
//
// The variable now holds the moment of the clock (platform/DateTime.h, injectable) at the start of
// every evaluation that reads it. It is set at the start of every evaluation, whatever it reads,
// as long as anything outside a running expression may see it: once it has subscribers, once an
// evaluation has handed it out as its result (or into a variable), and in an evaluation nested in
// another of the same facade.
//
// The element filter of a facade (SetElementFilter) is applied to every navigation, link objects
// included; an exception it raises ends the evaluation unchanged.
//
// Literal and type nodes keep the values the type check gave them (KeepsCheckedValue): handing a
// value over (HandValueTo) moves what an evaluation computed and copies or references a kept
// value; a branch not taken clears only computed values.
//
// No text exhausts the stack or the memory: the parser refuses nesting deeper than 500 levels and
// trees deeper than 1000 (chains of operators, dots and arrows); the pattern matcher compiles,
// copies and frees without recursion and matches in time of pattern length times text length;
// ranges, collect results and paddings beyond the size limit (SetOclSizeLimit, one million at
// start) raise an expression error.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kern/KernElement.h"
#include "kern/KernEvaluator.h"
#include "kern/KernIndexableList.h"
#include "ocl/KernOclNodes.h"
#include "ocl/KernOclValues.h"

namespace kalmor {

class TKernSymbolDictionary;
class TKernSystemTypeInfo;
class TKernValueTypeInfo;
class TKernSubscriber;
class FloatEnvironmentScope;

// The nested-evaluation switch: when off (the start value), an evaluation
// started from within an evaluation of the same facade raises.
bool GetOclAllowNestedEvaluation();
void SetOclAllowNestedEvaluation(bool allow);

// The text as an expression text literal: in single quotes, with a
// backslash before each single quote and each backslash, so that the literal
// always parses and ends where it should; a line break (which a literal may
// not hold) becomes a blank. The language keeps such backslashes in the
// value ('It\'s' reads It\'s): a text without quotes and backslashes reads
// back unchanged.
std::string OclTextLiteral(const std::string& text);

// The most entries a facade's parse cache keeps (a setting of the process,
// 10000 at start): past it the least recently used entries go, except
// those in use by a running evaluation and the entry of the last parse.
inline constexpr int32_t OclDefaultParseCacheLimit = 10000;
int32_t GetOclParseCacheLimit();
void SetOclParseCacheLimit(int32_t limit);

// One parsed expression.
class TKernOclEntry : public TObject {
    KERN_CLASS(TKernOclEntry, TObject)
public:
    TKernOclEntry(std::string expression, TKernValueTypeInfo* contextType, TKernOclNode* root);
    ~TKernOclEntry() override;

    // The cache key: the context type's text, a colon and the expression;
    // the expression alone without context type.
    static std::string KeyOf(TKernValueTypeInfo* contextType, const std::string& expression);
    const std::string& Key() const { return key_; }

    std::string Expression;  // after the blank replacement
    TKernOclVariableBinding* SelfBinding = nullptr;  // owned
    TKernSystemTypeInfo* SystemTypeInfo = nullptr;
    TKernValueTypeInfo* ContextType;
    bool NeedsCheck = true;
    bool Evaluated = false;
    bool Cached = false;
    // The tree reads the variable now (set by the check).
    bool UsesNow = false;
    // When the tree is a chain of member steps from a variable (found by the
    // check): the variable's reference and the steps, innermost first.
    TKernOclVariableReference* ChainStart = nullptr;
    std::vector<TKernOclMember*> Chain;
    TKernOclNode* Root;  // owned
    // Evaluations of this entry now running. A nested evaluation of an entry
    // in use works on a fresh parse, so the outer one keeps its node values.
    int32_t ActiveEvaluations = 0;
    // When the cache last handed the entry out (the facade's use counter).
    uint64_t LastUse = 0;

private:
    std::string key_;  // of the text and context type given at creation
};

// The parse cache: owns its entries, one case-sensitive index on the key.
class TKernOClDictionary : public TKernIndexableList {
    KERN_CLASS(TKernOClDictionary, TKernIndexableList)
public:
    TKernOClDictionary();
    TKernOclEntry* Find(const std::string& key) const;
    TKernOclEntry* Get(int32_t i) const { return static_cast<TKernOclEntry*>(Items(i)); }
};

class TKernOcl : public TKernEvaluator {
    KERN_CLASS(TKernOcl, TKernEvaluator)
public:
    TKernOcl();
    ~TKernOcl() override;

    // The binding of the name (case does not matter) is created when absent
    // and cleared; with an element it takes the element's type and refers to
    // it, without one it takes the given type when given.
    void DefineVariable(const std::string& name, TKernElement* element, TKernMetaElement* type,
                        bool subscribe) override;
    void Evaluate(const std::string& expression, TKernElement* element, TKernSubscriber* subscriber,
                  bool resubscribeAll, TKernIndirectElement* result) override;
    // The static type of the expression in the context type (parsed and
    // checked without caching); empty on an error unless raise is set.
    TKernMetaElement* ExpressionType(const std::string& expression, TKernMetaElement* contextType,
                                     bool raise) override;

    void SetVariableFromExpression(const std::string& name, const std::string& expression, TKernElement* element,
                                   bool subscribe);
    TKernOclNode* Parse(const std::string& expression, TKernValueTypeInfo* contextType, bool cache);
    TKernOclNode* ParseAndCheck(const std::string& expression, TKernValueTypeInfo* contextType, bool cache,
                                TKernSystemTypeInfo* systemTypeInfo);
    void InternalEvaluate(const std::string& expression, TKernElement* rootElement, bool cache,
                          TKernIndirectElement* result, bool resubscribeAll, TKernSubscriber* subscriber);

    // The owner's filter: navigation skips what it rejects.
    void SetElementFilter(TKernOclElementFilter filter) { elementFilter_ = std::move(filter); }
    const TKernOclElementFilter& GetElementFilter() const { return elementFilter_; }
    bool Accepts(TKernElement* element) const { return !elementFilter_ || elementFilter_(element); }

    TKernOClDictionary* GetCache() const { return cache_.get(); }
    TKernOclEntry* GetCurrentEntry() const { return current_; }
    TKernSymbolDictionary* GetSymbolDictionary() const { return symbols_.get(); }
    TKernOclEnvironment* GetEnvironment() const { return environment_.get(); }
    bool GetEvaluating() const { return evaluating_; }
    // Diagnostics: how often an expression text was parsed and a tree checked.
    int32_t GetParseCount() const { return parseCount_; }
    int32_t GetCheckCount() const { return checkCount_; }

    // Raises the error of the first floating-point fault (division by zero,
    // invalid operation, overflow) raised since the evaluation began.
    void CheckFloatFaults();

    // Registers this evaluator as the one every new system type information
    // creates.
    static void RegisterAsSystemEvaluator();

private:
    // An entry in use by one call: cached ones stay in the cache, others are
    // owned by the call.
    struct EntryUse {
        TKernOclEntry* Entry = nullptr;
        std::unique_ptr<TKernOclEntry> Owned;
    };

    // Creates the variable now when absent; sets it to the clock when
    // anything outside a running expression may see it (or when always).
    bool UpdateNow(bool outerRunning, bool always);
    // UpdateNow without always, asked only when it may do something.
    bool PrepareNow(bool outerRunning);
    TKernOclVariableBinding* FindOrCreateBinding(const std::string& name);
    EntryUse ParseEntry(const std::string& expression, TKernValueTypeInfo* contextType, bool cache, bool fresh);
    void CheckEntry(EntryUse& use, TKernValueTypeInfo* contextType, TKernSystemTypeInfo* systemTypeInfo);
    EntryUse ParseAndCheckEntry(const std::string& expression, TKernValueTypeInfo* contextType, bool cache,
                                TKernSystemTypeInfo* systemTypeInfo, bool fresh, bool* parsed,
                                bool outerRunning, bool* nowSet);
    void EvaluateEntry(TKernOclEntry& entry, TKernElement* element, TKernIndirectElement* result,
                       bool resubscribeAll, TKernSubscriber* subscriber);
    void Uncache(TKernOclEntry* entry);
    // Whether the element is a single reference (the class asked last is
    // remembered).
    bool IsReference(TKernElement* element);
    // Lets the least recently used entries go while the cache holds more
    // than the limit.
    void LimitCache(TKernOclEntry* keep);
    std::string KeyOf(TKernValueTypeInfo* contextType, const std::string& expression);

    std::unique_ptr<TKernOClDictionary> cache_;
    TKernOclElementFilter elementFilter_;
    TKernOclEntry* current_ = nullptr;
    std::unique_ptr<TKernSymbolDictionary> symbols_;
    bool dictionaryCreated_ = false;
    std::unique_ptr<TKernOclEnvironment> environment_;
    std::unique_ptr<TKernElement> now_;
    TKernOclVariableBinding* nowBinding_ = nullptr;
    // An evaluation handed the now value out: it is set at every evaluation.
    bool nowHandedOut_ = false;
    bool evaluating_ = false;
    // The entry of the last public Parse that did not go into the cache.
    std::unique_ptr<TKernOclEntry> lastUncached_;
    FloatEnvironmentScope* floatScope_ = nullptr;
    int32_t parseCount_ = 0;
    int32_t checkCount_ = 0;
    uint64_t useCounter_ = 0;
    // The text of the context type of the last key (types never change
    // their names).
    TKernValueTypeInfo* keyType_ = nullptr;
    std::string keyTypeText_;
    // The cached entries found last, with the text (as given) and context
    // type they were asked for: evaluating a few expressions again and
    // again in turn (the labels of a report row) finds them without
    // building and hashing their keys.
    struct TRecentEntry {
        TKernOclEntry* Entry = nullptr;
        TKernValueTypeInfo* Type = nullptr;
        std::string Text;
    };
    static constexpr size_t RecentEntries = 16;
    std::array<TRecentEntry, RecentEntries> recent_;
    size_t recentNext_ = 0;
    void ForgetRecent(TKernOclEntry* entry);
    TClass lastRootClass_ = nullptr;
    bool lastRootIsReference_ = false;
};

}  // namespace kalmor
