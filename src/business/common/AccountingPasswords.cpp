#include "business/common/AccountingPasswords.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/SettingsByName.h"
#include "foundation/SecretBox.h"
#include "foundation/TranslationManager.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"

namespace kalmor {

namespace {

// The marks of the protected forms of an accounting password; they hold
// characters that neither sealed nor masked texts hold, so that no protected
// text is read as clear. "{S1}": sealed with the installation key (the form
// that is stored); "{P}": the masked-setting form of older releases (and of
// a type that takes the masked setting), still read.
constexpr const char* kSealedMark = "{S1}";
constexpr const char* kProtectedMark = "{P}";
constexpr size_t kStoredLength = 255;

bool StartsWith(const std::string& text, const char* mark) { return text.rfind(mark, 0) == 0; }

std::string WithoutMark(const std::string& text, const char* mark) {
    return text.substr(std::char_traits<char>::length(mark));
}

bool IsSealed(const std::string& stored) { return StartsWith(stored, kSealedMark); }

}  // namespace

bool IsProtectedAccountingPassword(const std::string& stored) {
    return IsSealed(stored) || StartsWith(stored, kProtectedMark);
}

std::string ProtectAccountingPassword(const std::string& clear) {
    if (clear.empty() || IsProtectedAccountingPassword(clear)) return clear;
    if (clear.size() > kLongestAccountingPassword ||
        std::char_traits<char>::length(kSealedMark) + SealedSecretLength(clear.size()) > kStoredLength)
        throw Exception(Translate("Das Passwort ist zu lang."));
    return kSealedMark + SealWithInstallationKey(clear);
}

std::string ProtectedFormOfMaskedSetting(const std::string& stored) { return kProtectedMark + stored; }

std::string RevealAccountingPassword(const std::string& stored) {
    if (IsSealed(stored)) return OpenWithInstallationKey(WithoutMark(stored, kSealedMark));
    if (StartsWith(stored, kProtectedMark)) return MaskedSettingClearText(WithoutMark(stored, kProtectedMark));
    return stored;
}

namespace {

// The sealed form of a stored value that is not sealed yet (one written in
// clear or in the older form); nothing for an empty or a sealed one.
std::optional<std::string> SealedAnew(TxonString* member) {
    if (member->IsNull()) return std::nullopt;
    const std::string value = member->GetAsString();
    if (value.empty() || IsSealed(value)) return std::nullopt;
    return ProtectAccountingPassword(RevealAccountingPassword(value));
}

}  // namespace

namespace {

// The protected value that a member keeping a secret held last as accepted
// in this process, by member (with its object's id, which tells a member of
// another object that took the same place).
struct TAcceptedSecret {
    TKernObjectId* owner = nullptr;
    std::string value;
};
constinit ProcessValue<std::unordered_map<const TxonString*, TAcceptedSecret>> acceptedSecrets{
    "business.AcceptedSecrets"};
// Set while a member gets its accepted value back.
constinit ProcessValue<bool> restoringSecret{"business.RestoringSecret"};

TKernObjectId* OwnerId(const TxonString* member) {
    TKernObject* owner = member->GetOwningObject();
    return owner ? owner->GetId() : nullptr;
}

bool IsStored(const TKernObject* object) {
    const TKernPersistenceState state = object->GetPersistenceState();
    return state == bpsOld || state == bpsModified || state == bpsToDelete;
}

}  // namespace

void AcceptSecret(TxonString* member) {
    (*acceptedSecrets)[member] = {OwnerId(member), member->IsNull() ? std::string() : member->GetAsString()};
}

void RestoreAcceptedSecret(TxonString* member) {
    const bool previous = std::exchange(*restoringSecret, true);
    struct TRestored {
        bool previous;
        ~TRestored() { *restoringSecret = previous; }
    } restored{previous};
    const auto found = acceptedSecrets->find(member);
    if (found != acceptedSecrets->end() && found->second.owner == OwnerId(member)) {
        member->SetAsString(found->second.value);
        return;
    }
    TKernObject* owner = member->GetOwningObject();
    if (owner && IsStored(owner)) {
        // Unchanged in this process: the stored value is the accepted one.
        static_cast<TKernElement*>(member)->DoMakeDbCurrent(false);
        return;
    }
    member->SetAsString("");
}

void ProtectStoredPassword(TxonString* member) {
    if (*restoringSecret) return;
    try {
        if (std::optional<std::string> sealed = SealedAnew(member)) member->SetAsString(*sealed);
        else if (!member->IsNull() && IsSealed(member->GetAsString())) RevealAccountingPassword(member->GetAsString());
    } catch (...) {
        // A password that cannot be protected, or a sealed text that does
        // not open, is not kept: the member keeps the value it had.
        RestoreAcceptedSecret(member);
        throw;
    }
    AcceptSecret(member);
}

namespace {

// A masked setting in the older form is stored sealed (its text form writes
// the stored form of the clear text).
void RenewMaskedSetting(TStringProperty* setting) {
    if (!IsTrue(setting->MaskedMember())) return;
    TxonString* value = setting->PropertyValueMember();
    if (value->IsNull()) return;
    const std::string stored = value->GetAsString();
    if (stored.empty() || IsSealedMaskedSetting(stored)) return;
    setting->SetStringRepresentation(1, MaskedSettingClearText(stored));
}

}  // namespace

void RenewStoredPassword(TxonString* member) {
    if (std::optional<std::string> sealed = SealedAnew(member)) member->SetAsString(*sealed);
}

void RenewStoredPasswords(const std::vector<TKernObject*>& objects) {
    for (TKernObject* object : objects) {
        const TKernPersistenceState state = object->GetPersistenceState();
        if (state == bpsToDelete || state == bpsDeletedNew || state == bpsDeletedOld) continue;
        if (auto* type = dynamic_cast<TProjektTyp*>(object)) RenewStoredPassword(type->xPasswordFibuMember());
        else if (auto* projekt = dynamic_cast<TProjekt*>(object)) RenewStoredPassword(projekt->xPasswordFibuMember());
        else if (auto* setting = dynamic_cast<TStringProperty*>(object)) RenewMaskedSetting(setting);
    }
}

}  // namespace kalmor
