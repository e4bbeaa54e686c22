#pragma once
// Multilanguage attributes: the language list built from the objects of the
// business class "Language", the current language of each object space, text
// attributes with one text per language, and value sets whose captions are
// multilanguage texts.
//
// KernMLString.h: the language list over class "Language" (built from the default object space on
// first need, kept until the process-state reset), TBALanguage, the current language per object
// space (CurrentLanguageAttribute / KernLanguageForSystem; dropped when its object space is
// destroyed), TBAMLString (representation -1 is the storage text; pairs of unknown languages are
// kept), TBAMLValueSet and its lists. An object with a TBALanguage member can only be created once
// "Language" objects exist.
#include <memory>
#include <string>
#include <vector>

#include "kern/KernAttributes.h"
#include "kern/KernValueSet.h"

namespace kalmor {

class TKernSystem;
class TKernSubscriber;

// A value list built from the objects of one class: each object gives one
// value, its integer attribute as code and the text of one attribute as
// representation 1; sorted by code.
class TBADerivedValueSetValueList : public TBAValueSetValueList {
    KERN_CLASS(TBADerivedValueSetValueList, TBAValueSetValueList)
public:
    TBADerivedValueSetValueList(TKernSystem* system, const std::vector<std::string>& representationAttributes,
                                const std::string& codeAttribute, const std::string& className);

protected:
    TBADerivedValueSetValueList() = default;
    void Build(TKernSystem* system, const std::vector<std::string>& representationAttributes,
               const std::string& codeAttribute, const std::string& className);
    virtual void AddFromObject(int32_t code, TKernAttribute* representation);
};

// The process-wide language list over class "Language" ("IntValue" as code,
// "LanguageName" as text), built from the default object space on first need.
TBADerivedValueSetValueList* KernLanguageList();
// Checks a language name for a by-language operation: raises the bootstrap
// message while the list is being built, builds it when needed and raises
// "%s: Invalid languagename %s" for a name that no language carries.
void KernCheckLanguageName(const std::string& operation, const std::string& languageName);

// The language value set; its value list is the language list.
class TBALanguage : public TBAValueSet {
    KERN_CLASS(TBALanguage, TBAValueSet)
public:
    KALMOR_ATTRIBUTE_CREATE(TBALanguage)
    explicit TBALanguage(TKernElement* owningElement);
    TBALanguage(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);
    TBAValueSetValueList* GetValues() override;
};

// The current-language attribute of an object space (nullptr: the default
// one), created on first request and kept until the process ends.
TBALanguage* CurrentLanguageAttribute(TKernSystem* system);
inline TBALanguage* KernLanguageForSystem(TKernSystem* system) { return CurrentLanguageAttribute(system); }
// Sets the object space's current language to the language of that name.
void KernSetCurrentLanguageByName(TKernSystem* system, const std::string& languageName);

// A text per language; representation 1 is the text of the current
// language, representation -1 the storage text (per language: name, byte
// 255, text, byte 255). Pairs of languages that are not in the language list
// are kept as they were, so writing the attribute back loses no translation.
class TBAMLString : public TBAString {
    KERN_CLASS(TBAMLString, TBAString)
public:
    KALMOR_ATTRIBUTE_CREATE(TBAMLString)
    explicit TBAMLString(TKernElement* owningElement);
    TBAMLString(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);
    ~TBAMLString() override;

    // The text attribute of a language, created empty when absent.
    TBAString* GetStringByLanguage(const std::string& languageName);
    void SubscribeToLanguage(const std::string& languageName, TKernSubscriber* subscriber, int requestedEvent);

    std::string GetAsString() override;
    void SetAsString(const std::string& value) override;
    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
    void Assign(TKernElement* source) override;
    void DefaultSubscribe(TKernSubscriber* subscriber, int requestedEvent) override;
    void ReceiveEventFromOwned(TObject* originator, int32_t event) override;

    // The storage text (representation -1).
    std::string GetStorageText();
    void SetStorageText(const std::string& storage);

private:
    struct Entry {
        std::string Name;
        TBAString* Text;  // owned
        bool Known;       // the name is in the language list
    };
    TBAString* EntryFor(const std::string& languageName, bool known);
    void ClearEntries();
    std::string CurrentLanguageName();
    void SignalChange();

    std::vector<Entry> entries_;
    int settingDepth_ = 0;
};

// A value whose captions are multilanguage texts, one per representation.
class TBAMLValueSetValue : public TBAValueSetValue {
    KERN_CLASS(TBAMLValueSetValue, TBAValueSetValue)
public:
    TBAMLValueSetValue(int32_t code, std::vector<std::unique_ptr<TBAMLString>> captions);
    ~TBAMLValueSetValue() override;
    int RepresentationCount() const override { return static_cast<int>(captions_.size()); }
    // The caption in the current language; raises
    // "TBAMLValueSetValue. representation not supported %d" outside 1 to N.
    std::string GetText(int representation) override;
    TBAMLString* GetCaption(int representation);

private:
    std::vector<std::unique_ptr<TBAMLString>> captions_;
};

class TBAMLValueSetValueList : public TBADerivedValueSetValueList {
    KERN_CLASS(TBAMLValueSetValueList, TBADerivedValueSetValueList)
public:
    TBAMLValueSetValueList(TKernSystem* system, const std::vector<std::string>& representationAttributes,
                           const std::string& codeAttribute, const std::string& className);
    TBAMLValueSetValueList() = default;
    // Adds a value with copies of the given multilanguage texts; any other
    // element raises "TBAMLValueSets can only use TBAMLStrings, not %s".
    TBAMLValueSetValue* AddMLValue(int32_t code, const std::vector<TKernElement*>& captions);

protected:
    void AddFromObject(int32_t code, TKernAttribute* representation) override;
};

// A value set over multilanguage captions. Concrete classes give the value
// list and call InitializeValueSet in their constructors.
class TBAMLValueSet : public TBAValueSet {
    KERN_CLASS(TBAMLValueSet, TBAValueSet)
public:
    using TBAValueSet::TBAValueSet;

    std::string GetStringRepresentation(int representation) override;
    TBAString* GetStringByLanguage(int representation, const std::string& languageName);
    std::string GetAsStringByLanguage(int representation, const std::string& languageName);
    void SetAsStringByLanguage(int representation, const std::string& languageName, const std::string& text);
    std::string GetTextByLanguage(int representation, const std::string& languageName) {
        return GetAsStringByLanguage(representation, languageName);
    }
    void SetTextByLanguage(int representation, const std::string& languageName, const std::string& text) {
        SetAsStringByLanguage(representation, languageName, text);
    }
    void SubscribeToLanguage(int representation, const std::string& languageName, TKernSubscriber* subscriber,
                             int requestedEvent);
    void DefaultSubscribe(TKernSubscriber* subscriber, int requestedEvent) override;
};

// Registers "TBALanguage" and "MLString"; StopKernMLString removes them.
void StartKernMLString();
void StopKernMLString();

}  // namespace kalmor
