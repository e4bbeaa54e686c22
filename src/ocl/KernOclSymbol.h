#pragma once
// Operation symbols of the expression language: each carries the signature
// (name, formal argument types, result type or result-type rule, dot
// notation) and the implementation of one operation. The symbol dictionary
// of a system type holds them by name (case does not matter).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kerncore/KernClass.h"
#include "kern/KernHashIndex.h"
#include "kern/KernIndexableList.h"
#include "ocl/KernOclValues.h"

namespace kalmor {

class TKernElement;
class TKernSubscriber;
class TKernOclNode;
class TKernValueTypeInfo;
class TKernSystemTypeInfo;
class TKernList;

// Result-type rules (used when a symbol has no fixed result type).
enum TKernOclDeduceMethod : uint8_t {
    dmNone = 0,                 // the fixed result type
    dmLoopVariable = 1,         // type of the loop variable (iterations only)
    dmArg1 = 2,
    dmListElementOfArg1 = 3,
    dmArg2 = 4,
    dmArg3 = 5,
    dmCommonSuperOfArg1Arg2 = 6,
    dmCommonSuperOfArg2Arg3 = 7,
    dmListOfArg2 = 8,           // arg 2's type when a list, else the list of it
    dmObjectList = 9,           // list of the class that arg 1's value names
    dmMetaType = 10,            // the type of arg 1's type
    dmTypeCast = 11,            // the type that arg 2's value names
    dmListOfArg1 = 12,          // arg 1's type when a list, else the list of it
};
// "No DeduceMethod", "Same type as loopvariable", ...
const char* OclDeduceMethodDescription(uint8_t rule);

// The types operations declare themselves with, and the functions that
// build results. Shared by all symbols of one dictionary.
class TKernOclSymbolHelp {
public:
    explicit TKernOclSymbolHelp(TKernSystemTypeInfo* systemTypeInfo);

    TKernValueTypeInfo* AttributeType = nullptr;  // "Attribute"
    TKernValueTypeInfo* NumericType = nullptr;    // "Numeric"
    TKernValueTypeInfo* IntegerType = nullptr;    // "Integer"
    TKernValueTypeInfo* BooleanType = nullptr;    // "Boolean"
    TKernValueTypeInfo* FloatType = nullptr;      // "Float"
    TKernValueTypeInfo* CurrencyType = nullptr;   // "Currency"
    TKernValueTypeInfo* StringType = nullptr;     // "String"
    TKernValueTypeInfo* MetaType = nullptr;       // the type of the system type information
    TKernValueTypeInfo* ModelClass = nullptr;     // the class named like the system type; may be empty
    TKernValueTypeInfo* UntypedListType = nullptr;
    TKernValueTypeInfo* ModelClassListType = nullptr;
    TKernValueTypeInfo* NumericListType = nullptr;
    TKernValueTypeInfo* StringListType = nullptr;
    TKernValueTypeInfo* DateTimeType = nullptr;   // "DateTime"
    TKernValueTypeInfo* MetaTypeListType = nullptr;
    TKernSystemTypeInfo* SystemTypeInfo = nullptr;

    // Each makes sure the result node owns a mutable attribute of the right
    // type (a new one when it owns none or one of another class), then sets
    // the value. The currency result keeps the given currency type (the
    // program's own currency class).
    void SetFloatResult(TKernOclNode* result, double value);
    void SetStringResult(TKernOclNode* result, const std::string& value);
    // A string of that kind of String (the plain String without one).
    void SetStringResult(TKernOclNode* result, TKernValueTypeInfo* stringType, const std::string& value);
    void SetIntegerResult(TKernOclNode* result, int32_t value);
    void SetBooleanResult(TKernOclNode* result, bool value);
    void SetDateTimeResult(TKernOclNode* result, TDateTime value);
    void SetCurrencyResult(TKernOclNode* result, TKernValueTypeInfo* currencyType, int64_t scaled);
    // An owned value (or none) moves into the result; a referenced value is
    // copied, so operations that change a collection never change the argument.
    void CopyArgumentToResult(TKernOclNode* argument, TKernOclNode* result);

    // The element filter of the evaluator that owns the dictionary; the
    // facade installs a forwarding function. Empty accepts everything.
    void SetElementFilter(TKernOclElementFilter filter) { elementFilter_ = std::move(filter); }
    bool Accepts(TKernElement* element) const { return !elementFilter_ || elementFilter_(element); }
    // Puts the list into the result filtered: without a filter, or when the
    // filter accepts every element, the result references the list itself;
    // otherwise it owns a new list of the list's type with the accepted ones.
    void PutFilteredList(TKernElement* list, TKernOclNode* result);

private:
    void SetAttributeResult(TKernOclNode* result, TKernValueTypeInfo* type, const Variant& value);
    TKernOclElementFilter elementFilter_;
};

class TKernOclSymbol : public TObject {
    KERN_CLASS(TKernOclSymbol, TObject)
public:
    // Creates a symbol of the class: stores the help, runs Init, then derives
    // the dot-call flag.
    template <class T>
    static std::unique_ptr<T> Create(TKernOclSymbolHelp* help) {
        std::unique_ptr<T> symbol(new T());
        symbol->Initialize(help);
        return symbol;
    }

    // Declares the symbol (calls InitSymbol).
    virtual void Init() = 0;
    // Computes the result into the result node from up to four argument
    // nodes (empty for absent ones).
    virtual void Evaluate(TKernOclNode* a0, TKernOclNode* a1, TKernOclNode* a2, TKernOclNode* a3,
                          TKernOclNode* result, TKernSubscriber* subscriber) = 0;

    TKernOclSymbolHelp* GetHelp() const { return help_; }
    const std::string& GetName() const { return name_; }
    TKernValueTypeInfo* GetFormalArgument(int32_t index) const { return formals_.at(static_cast<size_t>(index)); }
    int32_t GetArgumentCount() const { return static_cast<int32_t>(formals_.size()); }
    uint8_t GetDeduceMethod() const { return deduceMethod_; }
    TKernValueTypeInfo* GetResultType() const { return resultType_; }
    bool GetDotCallAllowed() const { return dotCallAllowed_; }
    bool GetDotNotation() const { return dotNotation_; }
    // Whether the result depends on the arguments alone. An operation that
    // reads the time, a random source or the database answers false, so the
    // type check never treats a call of it as a constant.
    virtual bool IsPure() const { return true; }

    // Tolerant argument readers: an empty node, an empty value or a null
    // attribute read as false, 0, 0.0, 0 or the empty text.
    bool ArgAsBoolean(TKernOclNode* node) const;
    int32_t ArgAsInteger(TKernOclNode* node) const;
    double ArgAsFloat(TKernOclNode* node) const;
    int64_t ArgAsCurrency(TKernOclNode* node) const;  // scaled by 10 000
    std::string ElementAsString(TKernOclNode* node) const;  // representation 1
    TDateTime ArgAsDateTime(TKernOclNode* node) const;
    // The value as a type; empty when there is none; an invalid-cast error
    // when it is something else.
    TKernValueTypeInfo* ArgAsType(TKernOclNode* node) const;
    // The value as a list, with the same rule.
    TKernElement* ArgAsList(TKernOclNode* node) const;
    // The value when it is a list, else nullptr (a non-list counts as absent).
    TKernElement* ArgListOrNull(TKernOclNode* node) const;
    // The object itself, the object of a single reference, else nullptr.
    TKernElement* ObjectOfElement(TKernOclNode* node) const;

protected:
    TKernOclSymbol() = default;
    void InitSymbol(const std::string& name, std::vector<TKernValueTypeInfo*> formals, uint8_t deduceMethod,
                    TKernValueTypeInfo* resultType, bool dotNotation);

private:
    void Initialize(TKernOclSymbolHelp* help);

    TKernOclSymbolHelp* help_ = nullptr;
    std::string name_;
    std::vector<TKernValueTypeInfo*> formals_;
    uint8_t deduceMethod_ = dmNone;
    TKernValueTypeInfo* resultType_ = nullptr;
    bool dotCallAllowed_ = false;
    bool dotNotation_ = false;
};

// The name index of the symbol dictionary (case-insensitive).
class TSymbolNameIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override;
};

class TKernSymbolDictionary : public TKernIndexableList {
    KERN_CLASS(TKernSymbolDictionary, TKernIndexableList)
public:
    // Owns its symbols and its help, created from the system type information.
    explicit TKernSymbolDictionary(TKernSystemTypeInfo* systemTypeInfo);

    TKernOclSymbolHelp* GetHelp() const { return help_.get(); }
    void AddSymbol(std::unique_ptr<TKernOclSymbol> symbol);
    // By name regardless of case; nullptr when absent.
    TKernOclSymbol* FindByName(const std::string& name) const;
    TKernOclSymbol* GetSymbol(int32_t index) const;

private:
    std::unique_ptr<TKernOclSymbolHelp> help_;
};

}  // namespace kalmor
