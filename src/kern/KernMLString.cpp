/*
 * Keeps texts in several languages inside one string attribute and lets value sets take their
 * captions from the objects of a model class. The known languages come from such a derived list,
 * built once from the default system's Language objects, and each system has its own
 * current-language attribute. Reading or writing a multilanguage string looks up the current
 * language, checks its name against the list and then works on the text held for that language.
 * The list and the current languages sit in one process-wide state, so building the list must not
 * itself need a language. Multilanguage value sets hold such strings as captions and go through
 * the same lookup.
 */
#include "kern/KernMLString.h"

#include <map>
#include <memory>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernList.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernRegistries.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// Ends every name and every text in the storage form. The byte 0xFF occurs in no well-formed UTF-8
// text; a name or text that did contain it would shift all pairs after it when read back.
const char kSeparator = static_cast<char>(0xFF);

void FreeLanguageAttribute(TBALanguage* a) { delete a; }
using LanguagePtr = std::unique_ptr<TBALanguage, void (*)(TBALanguage*)>;

// Drops the current-language attribute of an object space that is destroyed.
class SystemWatcher : public TKernSubscriber {
public:
    explicit SystemWatcher(std::map<TKernSystem*, LanguagePtr>& current) : current_(current) {}
    // The originator is compared by address only, because it is already being destroyed.
    void Receive(TObject* originator, int32_t sentEvent, int32_t) override {
        if (sentEvent != EventDestroying) return;
        for (auto it = current_.begin(); it != current_.end(); ++it) {
            if (static_cast<TObject*>(it->first) != originator) continue;
            // The attribute is moved out first and dies on return, after its map entry is gone, so
            // nothing that runs during its destruction finds a half-removed entry.
            LanguagePtr doomed = std::move(it->second);
            current_.erase(it);
            return;
        }
    }

private:
    std::map<TKernSystem*, LanguagePtr>& current_;
};

struct LanguageState {
    std::unique_ptr<TBADerivedValueSetValueList> list;
    bool building = false;
    std::map<TKernSystem*, LanguagePtr> current;
    // Holds a reference to current, so it is declared after it and the state must stay where it
    // was constructed.
    SystemWatcher watcher{current};
};

// The order matters: the watcher stops listening before the map it edits is emptied, and the
// language attributes go before the list that supplies their values.
constinit ProcessValue<LanguageState> state{"kern.LanguageList", [](LanguageState& s) {
    s.watcher.CancelAllSubscriptions();
    s.current.clear();
    s.list.reset();
    s.building = false;
}};

LanguageState& State() { return *state; }

// Builds the list on first use and then returns the same one until the state is reset, so Language
// objects added later do not appear in it. If building fails, no list is kept and the next call
// tries again.
TBADerivedValueSetValueList* EnsureLanguageList() {
    LanguageState& s = State();
    // Building reads LanguageName as text. Were that attribute a multilanguage string, reading it
    // would check the current language and come back here before the list exists; the flag turns
    // this endless recursion into an error.
    if (s.building)
        throw EKern("BootStrap-problem, Probably the Languagename is an MLString... Not allowed, sorry");
    if (!s.list) {
        s.building = true;
        try {
            s.list = std::make_unique<TBADerivedValueSetValueList>(TKernSystem::DefaultSystem(),
                                                                   std::vector<std::string>{"LanguageName"},
                                                                   "IntValue", "Language");
        } catch (...) {
            s.building = false;
            throw;
        }
        s.building = false;
    }
    return s.list.get();
}

// Compares the name exactly, while the entries of a string are matched with SameText. The first
// call may build the list and so raise any of its errors.
bool LanguageKnown(const std::string& name) {
    TBADerivedValueSetValueList* list = EnsureLanguageList();
    for (int i = 0; i < list->Count(); ++i)
        if (list->Items(i)->GetText(1) == name) return true;
    return false;
}

}  // namespace

// ---- derived value lists ----

TBADerivedValueSetValueList::TBADerivedValueSetValueList(TKernSystem* system,
                                                         const std::vector<std::string>& representationAttributes,
                                                         const std::string& codeAttribute,
                                                         const std::string& className) {
    Build(system, representationAttributes, codeAttribute, className);
}

// Checks the model before it touches any object, then adds one value per object of the class
// through AddFromObject.
void TBADerivedValueSetValueList::Build(TKernSystem* system, const std::vector<std::string>& representationAttributes,
                                        const std::string& codeAttribute, const std::string& className) {
    TKernClassRTInfo* classInfo = system->GetSystemRTInfo()->FindClassByExpressionName(className);
    if (!classInfo) throw EKern(Format("TBADerivedValueSetValueList.create: No class called %s", {className}));
    TKernMemberRTInfo* codeInfo = classInfo->FindMemberByExpressionName(codeAttribute);
    if (!codeInfo)
        throw EKern(Format("TBADerivedValueSetValueList.create: No attribute called %s.%s", {className, codeAttribute}));
    // The cast to TBAInteger in the loop below relies on this check, as the cast to TKernAttribute
    // relies on the IsAttribute check.
    if (!codeInfo->GetMemberClass() || !codeInfo->GetMemberClass()->InheritsFrom(TBAInteger::StaticClass()))
        throw EKern(Format("TBADerivedValueSetValueList.create: %s.%s is not an integer", {className, codeAttribute}));
    if (representationAttributes.size() != 1)
        throw EKern("This version of kern only handles one representation for Dynamic ValueSets");
    const std::string& repName = representationAttributes.front();
    TKernMemberRTInfo* repInfo = classInfo->FindMemberByExpressionName(repName);
    if (!repInfo)
        throw EKern(Format("TBADerivedValueSetValueList.create: No attribute called %s.%s", {className, repName}));
    if (!repInfo->IsAttribute())
        throw EKern(Format("TBADerivedValueSetValueList.create: %s.%s is not an Attribute", {className, repName}));

    TKernClass* extent = system->GetClassByIndex(classInfo->GetTopSortedIndex());
    int count = extent ? extent->GetCount() : 0;
    // A class without objects is an error, not an empty list. For the languages this means that
    // every name check raises until there is at least one Language object.
    if (count == 0) throw EKern(Format("%s.Create: No values in valuesetlist: %s", {ClassName(), className}));
    // Fetches all objects not yet in memory at once instead of one by one in the loop. With 3
    // objects the range is 0 to 2; the check above keeps it from becoming 0 to -1.
    extent->EnsureRange(0, count - 1);
    for (int i = 0; i < count; ++i) {
        TKernObject* object = extent->GetKernObject(i);
        auto* code = static_cast<TBAInteger*>(object->GetKernMembers(codeInfo->GetMemberIndex()));
        auto* rep = static_cast<TKernAttribute*>(object->GetKernMembers(repInfo->GetMemberIndex()));
        AddFromObject(code->GetAsInteger(), rep);
    }
    SortByCode();
}

// Takes the text as it is now; a later change of the object does not reach the list.
void TBADerivedValueSetValueList::AddFromObject(int32_t code, TKernAttribute* representation) {
    Add(code, {representation->GetStringRepresentation(1)});
}

// ---- the language list and the current language ----

TBADerivedValueSetValueList* KernLanguageList() { return EnsureLanguageList(); }

void KernCheckLanguageName(const std::string& operation, const std::string& languageName) {
    if (!LanguageKnown(languageName))
        throw EKern(Format("%s: Invalid languagename %s", {operation, languageName}));
}

TBALanguage::TBALanguage(TKernElement* owningElement) : TBAValueSet(owningElement) { InitializeValueSet(); }
TBALanguage::TBALanguage(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TBAValueSet(owningElement, memberInfo) {
    InitializeValueSet();
}

// All language attributes share the one list, whatever system they belong to.
TBAValueSetValueList* TBALanguage::GetValues() { return EnsureLanguageList(); }

// Creates the attribute on first use, with null standing for the default system. The map owns the
// result, so callers must not delete it or keep it beyond the life of the system.
TBALanguage* CurrentLanguageAttribute(TKernSystem* system) {
    if (!system) system = TKernSystem::DefaultSystem();
    LanguageState& s = State();
    auto it = s.current.find(system);
    if (it != s.current.end()) return it->second.get();
    LanguagePtr attribute(new TBALanguage(nullptr), &FreeLanguageAttribute);
    attribute->SetKernType(system->GetSystemTypeInfo()->GetAttributeTypeInfoByCodeName("TBALanguage"));
    auto [pos, inserted] = s.current.emplace(system, std::move(attribute));
    (void)inserted;
    // Lets the watcher drop the entry when the system goes; otherwise the map would keep a
    // dangling key that a new system at the same address could match.
    system->AddEventSubscription(&s.watcher, EventDestroying, RequestReevaluate);
    return pos->second.get();
}

// The name is checked first, so an unknown one raises before the current language is touched.
void KernSetCurrentLanguageByName(TKernSystem* system, const std::string& languageName) {
    KernCheckLanguageName("KernSetCurrentLanguageByName", languageName);
    CurrentLanguageAttribute(system)->SetStringRepresentation(1, languageName);
}

// ---- multilanguage texts ----

TBAMLString::TBAMLString(TKernElement* owningElement) : TBAString(owningElement) {}
TBAMLString::TBAMLString(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TBAString(owningElement, memberInfo) {}

TBAMLString::~TBAMLString() { ClearEntries(); }

// The raised depth makes ReceiveEventFromOwned ignore whatever the dying texts send, and the swap
// leaves entries_ empty before the first of them is deleted. Pointers handed out by
// GetStringByLanguage are invalid afterwards.
void TBAMLString::ClearEntries() {
    ++settingDepth_;
    std::vector<Entry> old;
    old.swap(entries_);
    for (Entry& e : old) delete e.Text;
    --settingDepth_;
}

// Finds the text for a language or adds an empty one, so even reading a language can add an entry.
// The known flag is recorded only when the entry is created. Entries hold pointers, so a returned
// text stays put when the vector grows.
TBAString* TBAMLString::EntryFor(const std::string& languageName, bool known) {
    for (Entry& e : entries_)
        if (text::SameText(e.Name, languageName)) return e.Text;
    // This string is passed as the owner so that direct changes to the text are reported to
    // ReceiveEventFromOwned.
    TBAString* t = TKernAttribute::CreateFreeStanding<TBAString>(this);
    entries_.push_back(Entry{languageName, t, known});
    return t;
}

TBAString* TBAMLString::GetStringByLanguage(const std::string& languageName) {
    KernCheckLanguageName("TBAMLString.GetStringByLanguage", languageName);
    return EntryFor(languageName, true);
}

void TBAMLString::SubscribeToLanguage(const std::string& languageName, TKernSubscriber* subscriber,
                                      int requestedEvent) {
    KernCheckLanguageName("TBAMLString.SubscribeToLanguage", languageName);
    EntryFor(languageName, true)->DefaultSubscribe(subscriber, requestedEvent);
}

// A string without an owning object uses the current language of the default system.
std::string TBAMLString::CurrentLanguageName() {
    TKernObject* object = GetOwningObject();
    return CurrentLanguageAttribute(object ? object->GetKernSystem() : nullptr)->GetStringRepresentation(1);
}

// An immutable string is left alone without an error here; the setters make their own check before
// changing anything.
void TBAMLString::SignalChange() {
    if (!GetMutable()) return;
    SetToNonNull();
}

std::string TBAMLString::GetAsString() { return GetStringByLanguage(CurrentLanguageName())->GetStringRepresentation(1); }

void TBAMLString::SetAsString(const std::string& value) {
    if (!GetMutable()) ChangeImmutableError(value);
    TBAString* t = GetStringByLanguage(CurrentLanguageName());
    // Holds back the event from the text being set, so the change is signalled once, below, and
    // not also through ReceiveEventFromOwned. Each way out must lower the depth again, or later
    // direct changes to texts would go unnoticed.
    ++settingDepth_;
    try {
        t->SetAsString(value);
    } catch (...) {
        --settingDepth_;
        throw;
    }
    --settingDepth_;
    SignalChange();
}

// Writes name, separator, text, separator for each entry, so English "Hi" and German "Hallo" give
// four separators, the last one at the very end. Entries of unknown languages are written too.
std::string TBAMLString::GetStorageText() {
    BringUpToDate();
    std::string out;
    for (Entry& e : entries_) {
        out += e.Name;
        out += kSeparator;
        out += e.Text->GetStringRepresentation(1);
        out += kSeparator;
    }
    return out;
}

// Replaces all languages at once. Empty storage leaves no entries but still marks the string as
// not null, and a language that occurs twice keeps its last text.
void TBAMLString::SetStorageText(const std::string& storage) {
    if (!GetMutable()) ChangeImmutableError(storage);
    ClearEntries();
    ++settingDepth_;
    try {
        size_t pos = 0;
        while (true) {
            // For "en", separator, "Hi", separator: nameEnd is 2 and textEnd is 5, the text has 5
            // - 2 - 1 = 2 characters, and pos moves to 6, where no further separator ends the
            // loop. A last pair that lacks a separator is dropped.
            size_t nameEnd = storage.find(kSeparator, pos);
            if (nameEnd == std::string::npos) break;
            size_t textEnd = storage.find(kSeparator, nameEnd + 1);
            if (textEnd == std::string::npos) break;
            std::string name = storage.substr(pos, nameEnd - pos);
            std::string value = storage.substr(nameEnd + 1, textEnd - nameEnd - 1);
            pos = textEnd + 1;
            bool known = false;
            // The check also raises EKern when the language list cannot be built; the entries are
            // then loaded as unknown instead of being lost.
            try {
                KernCheckLanguageName("TBAMLString.SetStringRepresentation", name);
                known = true;
            } catch (const EKern&) {
                known = false;  // kept as it is, so the stored translation survives
            }
            EntryFor(name, known)->SetAsString(value);
        }
    } catch (...) {
        --settingDepth_;
        throw;
    }
    --settingDepth_;
    SignalChange();
}

// Representation 1 is the text in the current language, -1 the storage form with all languages;
// the rest is left to the base class.
std::string TBAMLString::GetStringRepresentation(int representation) {
    if (representation == 1) return GetAsString();
    if (representation == -1) return GetStorageText();
    return TBAString::GetStringRepresentation(representation);
}

void TBAMLString::SetStringRepresentation(int representation, const std::string& value) {
    if (representation == 1) return SetAsString(value);
    if (representation == -1) return SetStorageText(value);
    TBAString::SetStringRepresentation(representation, value);
}

void TBAMLString::Assign(TKernElement* source) {
    if (!source) AssignError(source);
    if (auto* ml = dynamic_cast<TBAMLString*>(source)) {
        // The storage text is a complete copy before the old entries are cleared, so assigning a
        // string to itself keeps its texts. Other sources, handled below, set the current language
        // only.
        SetStorageText(ml->GetStorageText());
        return;
    }
    auto* direct = dynamic_cast<TKernDirectElement*>(source);
    if (!direct) AssignError(source);
    SetAsString(direct->GetStringRepresentation(1));
}

void TBAMLString::DefaultSubscribe(TKernSubscriber* subscriber, int requestedEvent) {
    TBAString::DefaultSubscribe(subscriber, requestedEvent);
    TKernObject* object = GetOwningObject();
    // Switching the language changes what representation 1 returns without touching any entry, so
    // subscribers must hear of that as well.
    CurrentLanguageAttribute(object ? object->GetKernSystem() : nullptr)->DefaultSubscribe(subscriber, requestedEvent);
}

// Passes on changes made directly to a text obtained from GetStringByLanguage. A positive depth
// means that this string is changing its texts itself and will signal on its own.
void TBAMLString::ReceiveEventFromOwned(TObject* originator, int32_t event) {
    if (settingDepth_ > 0 || event != EventValueChanged) return;
    auto* t = dynamic_cast<TBAString*>(originator);
    if (!t) return;
    if (t->IsNull()) {
        if (KernAttributeAllowsNull(this)) SetToNull();
    } else {
        SignalChange();
    }
}

// ---- multilanguage value sets ----

TBAMLValueSetValue::TBAMLValueSetValue(int32_t code, std::vector<std::unique_ptr<TBAMLString>> captions)
    : TBAValueSetValue(code, {}), captions_(std::move(captions)) {}

TBAMLValueSetValue::~TBAMLValueSetValue() = default;

// Representations count from 1: representation 1 is captions_[0].
TBAMLString* TBAMLValueSetValue::GetCaption(int representation) {
    if (representation < 1 || representation > RepresentationCount())
        throw EKern(Format("TBAMLValueSetValue. representation not supported %d", {representation}));
    return captions_[static_cast<size_t>(representation - 1)].get();
}

std::string TBAMLValueSetValue::GetText(int representation) {
    return GetCaption(representation)->GetStringRepresentation(1);
}

TBAMLValueSetValueList::TBAMLValueSetValueList(TKernSystem* system,
                                               const std::vector<std::string>& representationAttributes,
                                               const std::string& codeAttribute, const std::string& className) {
    Build(system, representationAttributes, codeAttribute, className);
}

// Checks every caption before copying any, so a wrong one raises with the list unchanged, and the
// static_cast below can rely on the type. A null caption fails the check too and is reported as
// nil.
TBAMLValueSetValue* TBAMLValueSetValueList::AddMLValue(int32_t code, const std::vector<TKernElement*>& captions) {
    for (TKernElement* c : captions)
        if (!dynamic_cast<TBAMLString*>(c))
            throw EKern(Format("TBAMLValueSets can only use TBAMLStrings, not %s",
                               {c ? c->ClassName() : std::string("nil")}));
    std::vector<std::unique_ptr<TBAMLString>> copies;
    for (TKernElement* c : captions) {
        auto* source = static_cast<TBAMLString*>(c);
        // The value owns copies, taken over with all their languages, so it does not depend on the
        // source object staying in memory.
        auto& copy = copies.emplace_back(std::make_unique<TBAMLString>(nullptr));
        copy->SetKernType(source->GetKernType());
        copy->SetStorageText(source->GetStorageText());
    }
    auto value = std::make_unique<TBAMLValueSetValue>(code, std::move(copies));
    // Taken before the move, which leaves value empty.
    TBAMLValueSetValue* raw = value.get();
    AddValue(std::move(value));
    return raw;
}

void TBAMLValueSetValueList::AddFromObject(int32_t code, TKernAttribute* representation) {
    AddMLValue(code, {representation});
}

std::string TBAMLValueSet::GetStringRepresentation(int representation) {
    TBAValueSetValue* v = GetCurrentValue();
    if (!v) return {};
    if (auto* ml = dynamic_cast<TBAMLValueSetValue*>(v)) return TranslateValueSetCaption(ml->GetText(representation));
    return TBAValueSet::GetStringRepresentation(representation);
}

// Returns null when there is no current value or it has no multilanguage captions; an unknown
// language raises even then. The text belongs to the value in the list, so changing it changes the
// caption for every attribute that uses the value.
TBAString* TBAMLValueSet::GetStringByLanguage(int representation, const std::string& languageName) {
    KernCheckLanguageName("TBAMLValueSet.GetStringByLanguage", languageName);
    auto* ml = dynamic_cast<TBAMLValueSetValue*>(GetCurrentValue());
    if (!ml) return nullptr;
    return ml->GetCaption(representation)->GetStringByLanguage(languageName);
}

std::string TBAMLValueSet::GetAsStringByLanguage(int representation, const std::string& languageName) {
    TBAString* t = GetStringByLanguage(representation, languageName);
    if (!t || t->IsNull()) return {};
    return t->GetStringRepresentation(1);
}

// Selects the value whose caption in the given language equals the text; it does not change a
// caption. The search runs to the end, so of two values with the same caption the later one is
// taken.
void TBAMLValueSet::SetAsStringByLanguage(int representation, const std::string& languageName,
                                          const std::string& text) {
    KernCheckLanguageName("TBAMLValueSet.GetStringByLanguage", languageName);
    TBAValueSetValueList* values = GetValues();
    TBAValueSetValue* found = nullptr;
    for (int i = 0; values && i < values->Count(); ++i) {
        auto* ml = dynamic_cast<TBAMLValueSetValue*>(values->Items(i));
        // The range test comes before GetCaption, which would raise. A representation that no
        // value supports thus ends in the invalid value error below.
        if (ml && representation >= 1 && representation <= ml->RepresentationCount() &&
            ml->GetCaption(representation)->GetStringByLanguage(languageName)->GetStringRepresentation(1) == text)
            found = ml;
    }
    if (!found) throw EKern(Format("%s: Invalid value %s", {ClassName(), text}));
    SetValue(found, text);
}

void TBAMLValueSet::SubscribeToLanguage(int representation, const std::string& languageName,
                                        TKernSubscriber* subscriber, int requestedEvent) {
    // Subscribes to the caption of the value that is current now and does nothing without one; a
    // value set later is not followed.
    TBAString* t = GetStringByLanguage(representation, languageName);
    if (t) t->DefaultSubscribe(subscriber, requestedEvent);
}

void TBAMLValueSet::DefaultSubscribe(TKernSubscriber* subscriber, int requestedEvent) {
    TBAValueSet::DefaultSubscribe(subscriber, requestedEvent);
    TKernObject* object = GetOwningObject();
    // The caption shown depends on the current language as well as on the value, so both are
    // subscribed to.
    CurrentLanguageAttribute(object ? object->GetKernSystem() : nullptr)->DefaultSubscribe(subscriber, requestedEvent);
}

}  // namespace kalmor

namespace kalmor {

void StartKernMLString() {
    RegisterKernClassFactory(KernMemberClassFactory<TBALanguage>());
    RegisterKernClassFactory(KernMemberClassFactory<TBAMLString>());
    MemberTypes().AddMemberType("TBALanguage", TBALanguage::StaticClass(), true);
    MemberTypes().AddMemberType("MLString", TBAMLString::StaticClass(), true);
}

// Does nothing once the registry is gone, and skips names that are not registered, so it may be
// called twice or without a start.
void StopKernMLString() {
    if (!MemberTypesAssigned()) return;
    for (const char* n : {"TBALanguage", "MLString"})
        if (MemberTypes().DescriptorByName(n)) MemberTypes().RemoveMemberType(n);
}

}  // namespace kalmor
