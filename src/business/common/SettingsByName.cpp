/*
 * Reads and writes settings by name and converts masked settings between clear and stored text.
 * The readers share a lookup that picks the setting for the logged-in user and subscribes the
 * caller; those for a given type answer a setting that does not fit with false, 0 or nullptr. The
 * writers share a stricter lookup that raises instead. A mark at the start of a stored masked
 * value decides how it is read back.
 */
#include "business/common/SettingsByName.h"

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "foundation/SecretBox.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonIniFile.h"
#include "kern/KernAttributes.h"

namespace kalmor {

// ---------------------------------------------------------------- settings

std::vector<std::string> ChoiceEntries(const std::string& text) {
    // Each round of the loop reads one entry and its comma. The text a,"b ""x"", c" gives two
    // entries: a, and b "x", c.
    std::vector<std::string> entries;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        std::string entry;
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        entry += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text[i++];
            }
            while (i < n && text[i] != ',') ++i;
        } else {
            while (i < n && text[i] != ',') entry += text[i++];
        }
        entries.push_back(entry);
        if (i < n) ++i;  // the comma
        // A trailing comma ends the loop before the empty entry behind it is read, so that entry
        // is added here: "a," gives a and an empty one. An empty text gives no entries.
        if (i == n && !text.empty() && text.back() == ',') entries.emplace_back();
    }
    return entries;
}


namespace {

// The setting of that name that applies to the logged-in user, subscribed.
TProperty* EffectiveProperty(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // The lookup asks for RequestResubscribe whatever event the caller wants; the requested event
    // matters just for the value below.
    TProperty* p = TProperty::PropertyByName(name, subscriber, RequestResubscribe);
    if (!p) return nullptr;
    p = p->GetUserProperty(false, subscriber);
    // The event shrinks to a yes or no here: the default RequestReevaluate is passed as false.
    p->SubscribeToPropertyValue(subscriber, requestedEvent == RequestResubscribe);
    return p;
}

TKernAttribute* ValueOf(TProperty* p) {
    // The value is found by its member name, so no particular setting class is needed.
    return p ? dynamic_cast<TKernAttribute*>(p->FindMemberByName("PropertyValue")) : nullptr;
}

// The setting to write: the user's copy of a per-user setting (created when
// missing); a missing one or one of another class raises.
template <class T>
T* WritableProperty(const std::string& name) {
    TProperty* p = TProperty::PropertyByName(name);
    if (p) p = p->GetUserProperty(true, nullptr);
    // The class must be tested here because the static_cast below does no check of its own.
    if (!p || !p->InheritsFrom(T::StaticClass())) throw Exception(Format("falscher Propertyname %s", {name}));
    return static_cast<T*>(p);
}

}  // namespace

bool GetBoolProperty(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    auto* p = dynamic_cast<TBooleanProperty*>(EffectiveProperty(name, subscriber, requestedEvent));
    return p && IsTrue(p->PropertyValueMember());
}

int32_t GetIntegerProperty(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    TProperty* p = EffectiveProperty(name, subscriber, requestedEvent);
    // The test is on the type of the value, not on the class of the setting. A missing setting, a
    // value of another type and an unset one all give 0.
    auto* value = dynamic_cast<TBAInteger*>(ValueOf(p));
    if (!value || value->IsNull()) return 0;
    return value->GetAsInteger();
}

TDateTime GetDateTimeProperty(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    auto* p = dynamic_cast<TDateTimeProperty*>(EffectiveProperty(name, subscriber, requestedEvent));
    // Callers cannot tell a missing or unset date from a stored 0.
    if (!p || p->PropertyValueMember()->IsNull()) return 0;
    return p->PropertyValueMember()->GetAsDateTime();
}

TKernObject* GetObjectProperty(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    auto* p = dynamic_cast<TObjectProperty*>(EffectiveProperty(name, subscriber, requestedEvent));
    return p ? p->GetObject(subscriber) : nullptr;
}

std::string GetPropertyAsString(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    TProperty* p = EffectiveProperty(name, subscriber, requestedEvent);
    return p ? p->GetStringRepresentation(1) : std::string();
}

void SetBoolProperty(const std::string& name, bool value) {
    WritableProperty<TBooleanProperty>(name)->PropertyValueMember()->SetAsBoolean(value);
}

void SetStringProperty(const std::string& name, const std::string& value) {
    // Through the text form, so that a masked setting stores its protected form.
    WritableProperty<TStringProperty>(name)->SetStringRepresentation(1, value);
}

void SetObjectProperty(const std::string& name, TKernObject* object) {
    WritableProperty<TObjectProperty>(name)->SetObject(object);
}

namespace {
constexpr char kMaskedSettingKey = 'P';
// The mark of the sealed form; the scrambled form holds no "{".
constexpr std::string_view kSealedMark = "{S1}";
constexpr size_t kStoredLength = 255;
}  // namespace

bool IsSealedMaskedSetting(const std::string& stored) { return stored.starts_with(kSealedMark); }

std::string MaskedSettingStoredForm(const std::string& clear) {
    // The limit covers mark and sealed text together: the mark takes 4 of the 255 bytes, which
    // leaves 251. The length is computed beforehand, so a text that is too long raises before it
    // is sealed.
    if (kSealedMark.size() + SealedSecretLength(clear.size()) > kStoredLength)
        throw Exception(Translate("Der Wert ist zu lang."));
    return std::string(kSealedMark) + SealWithInstallationKey(clear);
}

std::string MaskedSettingClearText(const std::string& stored) {
    // The mark was put in front after sealing, so it is cut off before opening.
    if (IsSealedMaskedSetting(stored)) return OpenWithInstallationKey(stored.substr(kSealedMark.size()));
    return DescrambleSetting(stored, kMaskedSettingKey);
}

}  // namespace kalmor
