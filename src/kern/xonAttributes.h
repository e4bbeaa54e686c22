#pragma once
// The program's own attribute types: trimmed and length-checked text, money
// shown with grouping and the currency decimals, blobs that treat empty text
// as null, a month value, a list of business classes held as text, and an
// object list that knows the most specific class common to its objects.
//
// xonAttributes.h: TxonString, TxonCurrency, TBAxonBlob, TxonYearMonth, TBATypeList (holds class
// infos of the default object space), TxonObjectList.
#include <string>
#include <vector>

#include "kern/KernAttributes.h"
#include "kern/KernList.h"

namespace kalmor {

class TKernClassRTInfo;

class TxonString : public TBAString {
    KERN_CLASS(TxonString, TBAString)
public:
    KALMOR_ATTRIBUTE_CREATE(TxonString)
    using TBAString::TBAString;
    // A persistent attribute with run-time info refuses a text longer than
    // the model's length: "Attribute %s: Wert ist zu lang.".
    void SetStringRepresentation(int representation, const std::string& value) override;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;

protected:
    // Without leading and trailing blanks and control characters.
    std::string ShownText(const std::string& stored) const override;
};

class TxonCurrency : public TBACurrency {
    KERN_CLASS(TxonCurrency, TBACurrency)
public:
    KALMOR_ATTRIBUTE_CREATE(TxonCurrency)
    using TBACurrency::TBACurrency;
    // 0 for a null attribute.
    Currency GetAsCurrency() override;
    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
};

class TBAxonBlob : public TBABlob {
    KERN_CLASS(TBAxonBlob, TBABlob)
public:
    KALMOR_ATTRIBUTE_CREATE(TBAxonBlob)
    // A new free-standing blob starts null.
    explicit TBAxonBlob(TKernElement* owningElement);
    TBAxonBlob(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);
    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
};

// A month: the first day of it. Representation 1 "mm/yyyy", 2 "yyyymm".
class TxonYearMonth : public TBADateTime {
    KERN_CLASS(TxonYearMonth, TBADateTime)
public:
    KALMOR_ATTRIBUTE_CREATE(TxonYearMonth)
    using TBADateTime::TBADateTime;
    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
};

// A list of business classes, held as the comma text of their expression
// names (looked up in the default object space's type information).
class TBATypeList : public TBAString {
    KERN_CLASS(TBATypeList, TBAString)
public:
    KALMOR_ATTRIBUTE_CREATE(TBATypeList)
    using TBAString::TBAString;

    int Count();
    // The class at a position, nullptr outside the range.
    TKernClassRTInfo* Items(int index);
    // The expression name of the class at a position, empty outside the range.
    std::string ClassNames(int index);
    void Clear();
    void Add(TKernClassRTInfo* classInfo);
    void Remove(TKernClassRTInfo* classInfo);
    bool Includes(TKernClassRTInfo* classInfo);
    // The class is one of the listed classes or inherits from one of them.
    bool Accepts(TKernClassRTInfo* classInfo);
    bool IncludesClassOf(TKernClassRTInfo* classInfo) { return Accepts(classInfo); }
    bool AcceptsName(const std::string& expressionName);
    // Some listed class inherits from the class or is it.
    bool IncludesDescendantOf(TKernClassRTInfo* classInfo);
    TKernClassRTInfo* CommonSuperClass();

    std::string GetAsString() override;
    void SetAsString(const std::string& value) override;
    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
    void Assign(TKernElement* source) override;

private:
    std::string ListText() const;
    std::vector<TKernClassRTInfo*> classes_;
};

class TxonObjectList : public TKernObjectList {
    KERN_CLASS(TxonObjectList, TKernObjectList)
public:
    KALMOR_ATTRIBUTE_CREATE(TxonObjectList)
    using TKernObjectList::TKernObjectList;
    // The most specific class that every object of the list conforms to;
    // nullptr for an empty list.
    TKernClassRTInfo* CommonClass();
};

// Registers "TypeList", "YearMonth", "XonCurrency", "XonString",
// "ObjectReference", "KernObjectList" and "XonBlob"; StopXonAttributes
// removes them.
void StartXonAttributes();
void StopXonAttributes();

}  // namespace kalmor
