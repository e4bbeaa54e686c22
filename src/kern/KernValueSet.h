#pragma once
// Value sets: attributes whose value is one entry of a fixed list of values,
// each with an integer code (the stored value) and one or more texts (its
// representations). Booleans are value sets with codes 0 and 1.
//
// KernValueSet.h: TBAValueSetValue, TBAValueSetValueList, TBAValueSet (its code through
// GetAsInteger/SetAsInteger), TBABoolean and the process-wide caption hook
// (SetValueSetCaptionHook): shown captions pass it; a text selects a value by its shown or its
// stored caption. xonValueSets.h: TXonValueSet and the nineteen domain enumerations, with their
// tables (XonValueSetEntries). A concrete value-set class calls InitializeValueSet in its
// constructors (the first value of its list, without a change signal).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Variant.h"
#include "kern/KernAttributes.h"

namespace kalmor {

// The process-wide caption hook (text in, text out; empty at start) through
// which value-set captions are translated when they are shown. The
// translation module sets it and clears it.
using TBAValueSetCaptionHook = std::function<std::string(const std::string&)>;
void SetValueSetCaptionHook(TBAValueSetCaptionHook hook);
const TBAValueSetCaptionHook& GetValueSetCaptionHook();
// The text through the hook (unchanged when none is set).
std::string TranslateValueSetCaption(const std::string& text);

// One value: its code and the texts of representations 1 to N.
class TBAValueSetValue : public TKernDirectElement {
    KERN_CLASS(TBAValueSetValue, TKernDirectElement)
public:
    TBAValueSetValue(int32_t code, std::vector<std::string> texts);

    int32_t GetCode() const { return code_; }
    // The number of representations (N).
    virtual int RepresentationCount() const { return static_cast<int>(texts_.size()) - 1; }
    // The stored text of a representation; empty outside 1 to N.
    virtual std::string GetText(int representation);
    // The text as shown: through the caption hook.
    std::string GetShownText(int representation);

    std::string GetStringRepresentation(int32_t representation) override { return GetShownText(representation); }
    void DefaultSubscribe(TKernSubscriber*, int32_t) override {}
    void GetAsList(TKernIndirectElement* holder) override;

private:
    int32_t code_;
    std::vector<std::string> texts_;  // entry 0 stays empty
};

// A list of texts with an object each (the strings-with-objects of lists
// that displays fill).
using TKernStringsWithObjects = std::vector<std::pair<std::string, TBAValueSetValue*>>;

// The values of one value set, in the order they were added; owns them.
class TBAValueSetValueList : public TObject {
    KERN_CLASS(TBAValueSetValueList, TObject)
public:
    TBAValueSetValueList() = default;
    ~TBAValueSetValueList() override;

    TBAValueSetValue* Add(int32_t code, const std::vector<std::string>& texts);
    // The value with that code (the last one when several have it), or nullptr.
    TBAValueSetValue* FindByInteger(int32_t code) const;
    // The value whose text in that representation equals the text exactly:
    // the shown (translated) text or the stored one; the last match.
    TBAValueSetValue* FindByString(int representation, const std::string& text) const;
    TBAValueSetValue* First() const;
    int Count() const { return static_cast<int>(values_.size()); }
    TBAValueSetValue* Items(int index) const { return values_.at(static_cast<size_t>(index)).get(); }
    // Appends, for each value in ascending order of codes, its shown text in
    // the representation, with the value as the entry's object.
    void ToStrings(int representation, TKernStringsWithObjects& strings) const;
    std::vector<std::string> ToStrings(int representation) const;

protected:
    void AddValue(std::unique_ptr<TBAValueSetValue> value) { values_.push_back(std::move(value)); }
    void SortByCode();

private:
    std::vector<std::unique_ptr<TBAValueSetValue>> values_;
};

// The attribute over a value list: its current value.
class TBAValueSet : public TKernAttribute {
    KERN_CLASS(TBAValueSet, TKernAttribute)
public:
    explicit TBAValueSet(TKernElement* owningElement);
    TBAValueSet(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    // The value list of the class; each concrete class builds its list once.
    virtual TBAValueSetValueList* GetValues() { return nullptr; }

    int32_t GetValueCode();
    void SetByInteger(int32_t code);
    // The code, for callers that treat value sets as numbers.
    int32_t GetAsInteger() { return GetValueCode(); }
    void SetAsInteger(int32_t code) { SetByInteger(code); }
    // The current value, nullptr when null.
    TBAValueSetValue* GetCurrentValue();

    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
    void Assign(TKernElement* source) override;
    Variant GetAsVariant() override;
    void SetAsVariant(const Variant& value) override;

protected:
    // Makes the first value of the list current without a change signal, or
    // the attribute null when the list is empty; raises
    // "%s: Values not properly initalized" when there is no list. The
    // constructors of concrete classes call it.
    void InitializeValueSet();
    // The three steps of setting: immutability, invalid value, change.
    void SetValue(TBAValueSetValue* value, const std::string& attemptedText);
    TBAValueSetValue* InternalCurrentValue() const { return current_; }

private:
    TBAValueSetValue* current_ = nullptr;
};

// Booleans: codes 0 ("N", "F", "False") and 1 ("Y", "T", "True").
class TBABoolean : public TBAValueSet {
    KERN_CLASS(TBABoolean, TBAValueSet)
public:
    KALMOR_ATTRIBUTE_CREATE(TBABoolean)
    explicit TBABoolean(TKernElement* owningElement);
    TBABoolean(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    TBAValueSetValueList* GetValues() override;
    bool GetAsBoolean();
    void SetAsBoolean(bool value) { SetByInteger(value ? 1 : 0); }

    Variant GetAsVariant() override;
    void SetAsVariant(const Variant& value) override;
};

}  // namespace kalmor
