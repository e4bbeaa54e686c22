/*
 * Gives extensions access to the program's settings through one shared object that keeps no data
 * of its own: each call looks the TProperty up by name and works on it directly. Typed callers use
 * the two property interfaces, while late-bound ones come in through Invoke, which checks the
 * argument count and forwards to the same methods. Creating and updating a setting share SetKind,
 * which derives kind code and expression from one selection text.
 */
#include "automation/rpc/ExtensionProperties.h"

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

[[noreturn]] void Unknown(const std::string& name) { throw Exception(Format("unknown property \"%s\"", {name})); }

TProperty* Require(const std::string& name) {
    TProperty* property = TProperty::PropertyByName(name);
    if (!property) Unknown(name);
    return property;
}

// Code and expression come from the same text, so they cannot drift apart. A kind without an
// expression overwrites an earlier one with an empty text.
void SetKind(TProperty* property, const std::string& caption, int32_t group, const std::string& auswahlTyp) {
    property->PropertyCaptionMember()->SetAsString(caption);
    property->GruppeMember()->SetAsInteger(group);
    property->AuswahlTypMember()->SetAsInteger(ExtensionPropertiesText::KindCode(auswahlTyp));
    property->ExpressionMember()->SetAsString(ExtensionPropertiesText::ExpressionFromKind(auswahlTyp));
}

class TExtensionProperties final : public TKernRefCountedObject,
                                   public IExtensionProperties,
                                   public IExtensionProperties2,
                                   public IExtensionDispatch {
public:
    // Each cast picks the base that belongs to the interface asked for; other ids are left to the
    // base class.
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IExtensionProperties) return static_cast<IExtensionProperties*>(this);
        if (iid == IID_IExtensionProperties2) return static_cast<IExtensionProperties2*>(this);
        if (iid == IID_IExtensionDispatch) return static_cast<IExtensionDispatch*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    // Forwarding both calls gives all the interfaces one common reference count, whichever of them
    // a caller holds.
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }

    bool CheckProperty(const std::string& name) override {
        return TProperty::PropertyByName(text::UpperCase(name)) != nullptr;
    }

    Variant GetPropertyValue(const std::string& name) override {
        return Variant(Require(name)->GetStringRepresentation(1));
    }

    void SetPropertyValue(const std::string& name, const Variant& value) override {
        TProperty* property = Require(name);
        // An empty or null value is written as an empty text instead of being converted.
        property->SetStringRepresentation(1, value.IsEmptyOrNull() ? std::string() : value.AsString());
    }

    void CreateProperty(const std::string& propType, const std::string& name, const std::string& caption,
                        int32_t group, const std::string& extensionId, const std::string&,
                        const std::string& auswahlTyp) override {
        TKernSystem* system = TKernSystem::DefaultSystem();
        TKernSystemRTInfo* info = system->GetSystemRTInfo();
        TKernClassRTInfo* settings = info->FindClassByExpressionName("Property");
        TKernClassRTInfo* cls = info->FindClassByExpressionName(propType);
        // The class is checked before anything is made, so a wrong type leaves nothing to clean
        // up.
        if (!settings || !cls || !cls->ConformsTo(settings)) throw Exception("invalid property type");
        TKernObject* made = system->CreateNewObjectByExpressionName(cls->GetExpressionName());
        auto* property = dynamic_cast<TProperty*>(made);
        try {
            // This check sits inside the try so that a created object of another class is deleted
            // as well.
            if (!property) throw Exception("invalid property type");
            property->PropertyNameMember()->SetAsString(name);
            SetKind(property, caption, group, auswahlTyp);
            if (!extensionId.empty()) property->OwnerMember()->SetAsString(extensionId);
        } catch (...) {
            // Removes the half-filled setting, then passes the original error on to the caller.
            made->Delete();
            throw;
        }
    }

    void RemoveProperty(const std::string& name) override {
        // Any count but one returns silently, even for a name that does not exist. The declaring
        // extension must therefore still be counted when this is called: at 0 the setting stays,
        // just as at 2. Only with a count of one does a missing setting raise an error.
        if (ExtensionManager::CountPropertyUsers(name) != 1) return;
        TProperty* property = TProperty::PropertyByName(name);
        if (!property) Unknown(name);
        property->Delete();
    }

    // The class name is ignored: an existing setting keeps its class and its owner, and a missing
    // one is not created.
    bool EnsureProperty(const std::string&, const std::string& name, const std::string& caption, int32_t group,
                        const std::string& auswahlTyp) override {
        TProperty* property = TProperty::PropertyByName(name);
        if (!property) return false;
        SetKind(property, caption, group, auswahlTyp);
        return true;
    }

    // Late binding: the members of IExtensionProperties only.
    Variant Invoke(const std::string& member, TExtensionInvokeKind kind, const std::vector<Variant>& args) override {
        // Reads an argument as text; one that is missing, empty or null counts as an empty text.
        auto text = [&](size_t i) { return i < args.size() && !args[i].IsEmptyOrNull() ? args[i].AsString() : std::string(); };
        // The count must match exactly, and reading or assigning the member like a property is
        // refused with the same message as a wrong count.
        auto need = [&](size_t count) {
            if (kind != TExtensionInvokeKind::Method || args.size() != count)
                throw Exception(Format("%s: %d arguments expected", {member, static_cast<int>(count)}));
        };
        if (text::SameText(member, "CheckProperty")) {
            need(1);
            return Variant(CheckProperty(text(0)));
        }
        if (text::SameText(member, "GetPropertyValue")) {
            need(1);
            return GetPropertyValue(text(0));
        }
        if (text::SameText(member, "SetPropertyValue")) {
            need(2);
            // The value goes on as a Variant, since SetPropertyValue does its own handling of
            // null.
            SetPropertyValue(text(0), args[1]);
            return Variant();
        }
        if (text::SameText(member, "CreateProperty")) {
            need(7);
            // The group is the one argument taken as a number. The sixth is required by the count
            // although CreateProperty does not use it.
            CreateProperty(text(0), text(1), text(2), args[3].AsInteger(), text(4), text(5), text(6));
            return Variant();
        }
        if (text::SameText(member, "RemoveProperty")) {
            need(1);
            RemoveProperty(text(0));
            return Variant();
        }
        // Reached for every name not matched above, whatever the call kind or number of arguments,
        // because those are checked only after a match.
        throw EExtensionNoMember(member);
    }
};

// Holds a reference of its own, so the object outlives the callers that release theirs.
constinit ProcessValue<InterfacePtr<IExtensionProperties>> theObject{"automation.ExtensionProperties"};

}  // namespace

// Only the beginning counts, so "Pathway" gives 5 just like "PATH". No prefix in the table begins
// another one, so their order does not affect the result.
int32_t ExtensionPropertiesText::KindCode(const std::string& auswahlTyp) {
    const std::string upper = text::UpperCase(auswahlTyp);
    static const std::pair<const char*, int32_t> kinds[] = {{"EXTENSION", 6}, {"PATH", 5},    {"FILE", 4},
                                                            {"OBJECT", 1},    {"ADRESSE", 2}, {"ORDNER", 3}};
    for (const auto& [prefix, code] : kinds)
        if (StartsWith(upper, prefix)) return code;
    return 0;
}

// Skips the prefix and one character, whatever that character is: "Ordner:Eingang" drops 7
// characters and gives "EINGANG". The size checks keep a bare "ORDNER" or "ORDNER:" from reaching
// substr and yield an empty text. The result is in capitals because it is cut from the converted
// text.
std::string ExtensionPropertiesText::ExpressionFromKind(const std::string& auswahlTyp) {
    const std::string upper = text::UpperCase(auswahlTyp);
    if (StartsWith(upper, "EXTENSION")) return upper.size() > 10 ? upper.substr(10) : std::string();
    if (StartsWith(upper, "ORDNER")) return upper.size() > 7 ? upper.substr(7) : std::string();
    return {};
}

InterfacePtr<IExtensionProperties> GetExtensionProperties() {
    // Taken by reference so that the assignment below fills the process-wide slot. There is no
    // lock around the test and the creation, which is why calls must stay on the main thread.
    InterfacePtr<IExtensionProperties>& object = *theObject;
    if (!object) object = InterfacePtr<IExtensionProperties>(static_cast<IExtensionProperties*>(new TExtensionProperties));
    return object;
}

}  // namespace kalmor
