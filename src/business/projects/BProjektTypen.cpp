// Project types: creation, the default type, the accounts and the payment
// terms they give their projects, the protected accounting password, the
// delete check; the links of types to employees, activities, expense and
// outlay types; the link type of a project's counterparties.
#include "business/projects/BProjektTypen.h"

#include <memory>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/addresses/BAdressen.h"
#include "business/common/ObjectValues.h"
#include "business/projects/BProjekte.h"
#include "business/common/SettingsByName.h"
#include "business/links/LinkRoles.h"
#include "business/users/BUsers.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"

namespace kalmor {
namespace {

// The text of an override member when it is not empty, else the setting of
// that name as text; subscribed to both.
std::string OverrideOrSetting(TxonString* own, const char* setting, TKernSubscriber* subscriber) {
    // Stays empty unless one of the two callbacks fills it. A derivation that runs without
    // subscribing passes a null subscriber through to both reads.
    std::string value;
    projekte::OwnOrInherited(
        own, subscriber, [&] { value = own->GetAsString(); },
        [&] { value = GetPropertyAsString(setting, subscriber); });
    return value;
}

// The protected form of the setting "PasswordFibu": a masked setting keeps
// the masked form already, an unmasked one (of an older database) its clear
// text. The masked value is read here without the reader's right: it never
// leaves in clear but through AccountingPasswordOf.
std::string ProtectedPasswordSetting(TKernSubscriber* subscriber) {
    // Resubscribing rather than reevaluating: another property under this name also changes which
    // members have to be watched below. An unknown name yields empty text.
    TProperty* p = TProperty::PropertyByName("PasswordFibu", subscriber, RequestResubscribe);
    if (!p) return "";
    // From here on p is the object GetUserProperty returned, so the watches and reads below
    // concern that one and not the property found by name.
    p = p->GetUserProperty(false, subscriber);
    p->SubscribeToPropertyValue(subscriber, false);
    if (auto* text = dynamic_cast<TStringProperty*>(p)) {
        // The flag decides how the stored text is read. If it flips while the text stays the same,
        // the derived password still has to be computed again.
        WatchMember(text->MaskedMember(), subscriber, RequestReevaluate);
        const std::string stored = text->PropertyValueMember()->GetAsString();
        // Leaves before either conversion, so a setting without a password stays empty text.
        if (stored.empty()) return "";
        const bool masked = IsTrue(text->MaskedMember());
        return masked ? ProtectedFormOfMaskedSetting(stored) : ProtectAccountingPassword(stored);
    }
    // A property that is not a string property has no masked flag to consult, so its text is
    // treated as clear text and protected here.
    return ProtectAccountingPassword(p->GetStringRepresentation(1));
}

}  // namespace

// ------------------------------------------------------ accounting password

std::string AccountingPasswordOf(TProjektTyp* type) {
    // Reads the effective member, not xPasswordFibu, so the choice between the type's own password
    // and the setting has already been made by DerivePasswordFibu. The result is clear text; a
    // null type gives empty text.
    return type ? RevealAccountingPassword(type->PasswordFibuMember()->GetAsString()) : std::string();
}

// Takes the password from the project's own member and does not go through its type. The result is
// clear text here too, and empty for a null project.
std::string AccountingPasswordOf(TProjekt* projekt) {
    return projekt ? RevealAccountingPassword(projekt->PasswordFibuMember()->GetAsString()) : std::string();
}

// ------------------------------------------------------------ project types

TProjektTyp* TProjektTyp::GetDefault() {
    // The type with the lowest Idx wins, found by one pass over the extent. The result is null
    // when there is no default system or no project type, so callers have to check it.
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    if (!system) return nullptr;
    TKernClass* extent = system->GetClassByExpressionName("ProjektTyp");
    TProjektTyp* best = nullptr;
    int32_t bestIdx = 0;
    for (int i = 0; i < extent->Count(); ++i) {
        auto* type = dynamic_cast<TProjektTyp*>(extent->GetKernObject(i));
        if (!type) continue;
        // A missing Idx counts as 0 and so comes before 1 and up. With the Idx values 3, null and
        // 1 in extent order, the second type replaces the first (0 < 3) and the third does not
        // replace it (1 < 0 fails).
        const int32_t idx = type->IdxMember()->IsNull() ? 0 : type->IdxMember()->GetAsInteger();
        // The strict comparison keeps the first type met when several share the lowest Idx.
        // Testing best first lets any type win the opening round, so the initial 0 in bestIdx
        // never competes.
        if (!best || idx < bestIdx) {
            best = type;
            bestIdx = idx;
        }
    }
    return best;
}

void TProjektTyp::InitializeNew() {
    TUserEintrag::InitializeNew();
    // These members start as null instead of 0 or some preset value, so that "nothing entered"
    // stays distinguishable from an entered 0. It runs after the base initialization so that the
    // nulls are what remains.
    for (TKernAttribute* m : {static_cast<TKernAttribute*>(AnsatzExtMember()), static_cast<TKernAttribute*>(AnsatzKostenMember()),
                              static_cast<TKernAttribute*>(AnsatzBearbeiterMember()),
                              static_cast<TKernAttribute*>(TagespauschaleExtMember()),
                              static_cast<TKernAttribute*>(SpracheMember())})
        m->SetToNull();
    // Finds the highest Idx in use so that the new type goes to the end. Types with 2, null and 7
    // give 8; the first type gets 1. Gaps are not refilled. As GetDefault looks for the lowest
    // Idx, adding a type behind existing ones does not change the default.
    int32_t highest = 0;
    TKernClass* extent = GetKernSystem()->GetClassByExpressionName("ProjektTyp");
    for (int i = 0; i < extent->Count(); ++i) {
        auto* type = dynamic_cast<TProjektTyp*>(extent->GetKernObject(i));
        // The new object may already be part of the extent, so it is left out and its own Idx
        // cannot influence the number it is given.
        if (type && type != this && !type->IdxMember()->IsNull())
            highest = std::max(highest, type->IdxMember()->GetAsInteger());
    }
    IdxMember()->SetAsInteger(highest + 1);
    SetwaehrungObject(TWaehrung::GetLeitwaehrung());
    AktivMember()->SetAsBoolean(true);
}

void TProjektTyp::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    // Reacts to the change of the member itself, so a password entered in clear is turned into its
    // protected form whichever caller assigned it, as long as this notification arrives. Only the
    // type's own member is handled; the effective one is written in protected form by
    // DerivePasswordFibu.
    if (Sender == xPasswordFibuMember()) ProtectStoredPassword(xPasswordFibuMember());
}

// The accounting password, the type's own and the effective one, is never
// read as a member: not by any user, not through expressions, lists, reports
// or interfaces that read members by name (AccountingPasswordOf gives it to
// the accounting extension).
void TProjektTyp::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                               TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // Upper case makes the test independent of how the caller spells the member name, so
    // "passwordfibu" is refused like "PasswordFibu".
    const std::string name = text::UpperCase(memberName);
    // Only reading is refused. Other rights, such as writing, are decided by the base class, so a
    // password can be entered without being readable afterwards.
    if (right == kRightRead && (name == "PASSWORDFIBU" || name == "XPASSWORDFIBU")) {
        result = false;
        // Marks the refusal as final and returns without asking the base class, which could
        // otherwise put its own answer in result.
        isFinal = true;
        return;
    }
    TUserEintrag::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
}

bool TProjektTyp::CheckDelete(bool raiseException, TKernObjectList* originator) {
    // The base class check comes first and handles raiseException itself. Only when it agrees are
    // the projects counted; one remaining project is enough to block the deletion.
    if (!TUserEintrag::CheckDelete(raiseException, originator)) return false;
    if (projekteMember()->Count() == 0) return true;
    if (raiseException)
        throw ExonBusinessRuleError(this, "CheckDelete", nullptr,
                                    Translate("Der Projekttyp wird noch von Projekten verwendet und kann nicht "
                                              "gelöscht werden."));
    return false;
}

std::string TProjektTyp::GetStringRepresentation(int32_t representation) {
    std::string text;
    // A text supplied by xonGetStringRep takes precedence, and Bezeichnung is the fallback.
    // SubscribeToStringRepresentation follows the same order; change both together, or displayed
    // texts will no longer follow their source.
    if (xonGetStringRep(representation, text)) return text;
    return TextOf(BezeichnungMember());
}

void TProjektTyp::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    WatchMember(BezeichnungMember(), subscriber, requestedEvent);
}

int32_t TProjektTyp::GetClassIconIndex() { return 59; }

// The accounts: the type's own text, else the system setting.
void TProjektTyp::DeriveErtragsKontoLeistungen(TKernElement*, bool subscribe) {
    // Each derived member has its own subscriber, so a change re-derives just the members that
    // depend on it. The setting names are plain strings the compiler cannot check, and their
    // spelling differs from the members: "ErtragskontoLeistungen" here, "DebitorenKonto" for
    // DebitorKonto.
    TKernSubscriber* s = subscribe ? ErtragsKontoLeistungenSubscriber_.get() : nullptr;
    ErtragsKontoLeistungenMember()->SetAsString(OverrideOrSetting(xErtragsKontoLeistungenMember(), "ErtragskontoLeistungen", s));
}

void TProjektTyp::DeriveErtragsKontoSpesen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? ErtragsKontoSpesenSubscriber_.get() : nullptr;
    ErtragsKontoSpesenMember()->SetAsString(OverrideOrSetting(xErtragsKontoSpesenMember(), "ErtragskontoSpesen", s));
}

void TProjektTyp::DeriveErtragsKontoAuslagen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? ErtragsKontoAuslagenSubscriber_.get() : nullptr;
    ErtragsKontoAuslagenMember()->SetAsString(OverrideOrSetting(xErtragsKontoAuslagenMember(), "ErtragskontoAuslagen", s));
}

void TProjektTyp::DeriveDebitorKonto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? DebitorKontoSubscriber_.get() : nullptr;
    DebitorKontoMember()->SetAsString(OverrideOrSetting(xDebitorKontoMember(), "DebitorenKonto", s));
}

void TProjektTyp::DeriveVorschussKonto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? VorschussKontoSubscriber_.get() : nullptr;
    VorschussKontoMember()->SetAsString(OverrideOrSetting(xVorschussKontoMember(), "VorschussKonto", s));
}

void TProjektTyp::DeriveDatenbankFibu(TKernElement*, bool subscribe) {
    // Database, login and password are resolved independently of each other. A type with its own
    // database but no login of its own combines that database with the login from the setting.
    TKernSubscriber* s = subscribe ? DatenbankFibuSubscriber_.get() : nullptr;
    DatenbankFibuMember()->SetAsString(OverrideOrSetting(xDatenbankFibuMember(), "DatenbankFibu", s));
}

void TProjektTyp::DeriveLoginFibu(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? LoginFibuSubscriber_.get() : nullptr;
    LoginFibuMember()->SetAsString(OverrideOrSetting(xLoginFibuMember(), "LoginFibu", s));
}

// The effective password in its protected form only.
void TProjektTyp::DerivePasswordFibu(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? PasswordFibuSubscriber_.get() : nullptr;
    // Does not use OverrideOrSetting, which would hand on the setting's text as it is read. Here
    // both branches end in a protected form: the own text through ProtectAccountingPassword, the
    // setting through ProtectedPasswordSetting.
    projekte::OwnOrInherited(
        xPasswordFibuMember(), s,
        [&] { PasswordFibuMember()->SetAsString(ProtectAccountingPassword(xPasswordFibuMember()->GetAsString())); },
        [&] { PasswordFibuMember()->SetAsString(ProtectedPasswordSetting(s)); });
}

void TProjektTyp::Derivemwsttyp(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? mwsttypSubscriber_.get() : nullptr;
    // Watched before the link is read, and with a resubscribe, because setting or clearing it also
    // decides whether the default setting has to be watched.
    WatchMember(xMWSTTypMember(), s, RequestResubscribe);
    TKernObject* type = xMWSTTypObject();
    // The setting is consulted only when the type has no link of its own. If neither provides an
    // object, the derived link is set to null.
    if (!type) type = GetObjectProperty("MWSTTypDefault", s);
    mwsttypMember()->SetKernObject(type);
}

void TProjektTyp::DeriveDebiKondition(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? DebiKonditionSubscriber_.get() : nullptr;
    // Same pattern as for mwsttyp: the own link decides, and the setting is read and watched only
    // while that link is empty.
    WatchMember(xDebiKonditionMember(), s, RequestResubscribe);
    TKernObject* terms = xDebiKonditionObject();
    if (!terms) terms = GetObjectProperty("DebiKondition", s);
    DebiKonditionMember()->SetKernObject(terms);
}

// ------------------------------------------------------ project-type links

namespace {

// The validity of a link of a project type to a target: the missing target,
// then the missing type.
bool CheckTypeLink(TKernSingleLink* target, TKernSingleLink* type, const char* missingTarget,
                   std::vector<std::string>& messages, TKernSubscriber* subscriber, bool resubscribe) {
    if (resubscribe) {
        WatchMember(target, subscriber, RequestResubscribe);
        WatchMember(type, subscriber, RequestResubscribe);
    }
    // Both ends are checked without an early return, so a link lacking both reports two messages,
    // the target's first. Messages are appended, which keeps those the base class has already
    // added.
    bool valid = true;
    if (!target->GetObjectId()) {
        messages.push_back(Translate(missingTarget));
        valid = false;
    }
    if (!type->GetObjectId()) {
        messages.push_back(Translate("Kein Projekttyp zugeordnet"));
        valid = false;
    }
    return valid;
}

// "<type>, <target>"; empty unless both are set.
std::string TypeLinkText(TKernSingleLink* type, TKernSingleLink* target) {
    TKernObject* t = type->GetKernObject();
    TKernObject* o = target->GetKernObject();
    // Without this test a half-filled link, such as one just created, would have only one of the
    // two objects to take its text from.
    if (!t || !o) return "";
    return t->GetStringRepresentation(1) + ", " + o->GetStringRepresentation(1);
}

void SubscribeToTypeLinkText(TKernSingleLink* type, TKernSingleLink* target, TKernSubscriber* subscriber,
                             int32_t requestedEvent) {
    if (!subscriber) return;
    // Replacing an end means another object supplies part of the text, so the subscriptions have
    // to be rebuilt. A mere change of an end's text needs only the event the caller requested, as
    // passed on in the loop below.
    WatchMember(type, subscriber, RequestResubscribe);
    WatchMember(target, subscriber, RequestResubscribe);
    for (TKernSingleLink* end : {type, target})
        if (TKernObject* o = end->GetKernObject()) o->SubscribeToStringRepresentation(1, subscriber, requestedEvent);
}

}  // namespace

bool TProjekttypBearbeiterLink::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    const bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    // CheckTypeLink stands on the left of && so that it runs even when the base check failed;
    // swapped, its messages would be lost in that case. It takes the target first, whereas
    // TypeLinkText takes the type first. Both parameters have the same type, so the compiler does
    // not notice a mix-up.
    return CheckTypeLink(bearbeiterMember(), projekttypMember(), "Kein Mitarbeiter zugeordnet", Messages, Subscriber, Resubscribe) && valid;
}

TKernObject* TProjekttypBearbeiterLink::ModifOwner() { return projekttypObject(); }

// The requested representation is ignored: both ends always contribute their representation 1, the
// same one SubscribeToTypeLinkText subscribes to.
std::string TProjekttypBearbeiterLink::GetStringRepresentation(int32_t) { return TypeLinkText(projekttypMember(), bearbeiterMember()); }

void TProjekttypBearbeiterLink::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToTypeLinkText(projekttypMember(), bearbeiterMember(), subscriber, requestedEvent);
}

int32_t TProjekttypBearbeiterLink::GetClassIconIndex() { return 10; }

bool TProjekttypTaetigkeitLink::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    const bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    // As for the employee link, the base result is computed beforehand and combined last, so all
    // messages are collected in one call.
    return CheckTypeLink(taetigkeitMember(), projekttypMember(), "Keine Tätigkeit zugeordnet", Messages, Subscriber, Resubscribe) && valid;
}

TKernObject* TProjekttypTaetigkeitLink::ModifOwner() { return projekttypObject(); }

std::string TProjekttypTaetigkeitLink::GetStringRepresentation(int32_t) { return TypeLinkText(projekttypMember(), taetigkeitMember()); }

void TProjekttypTaetigkeitLink::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToTypeLinkText(projekttypMember(), taetigkeitMember(), subscriber, requestedEvent);
}

int32_t TProjekttypTaetigkeitLink::GetClassIconIndex() { return 12; }

bool TProjekttypSpesentypLink::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    const bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    // The target is the expense type here; the order of operands matters as in the other link
    // classes.
    return CheckTypeLink(spesentypMember(), projekttypMember(), "Kein Spesentyp zugeordnet", Messages, Subscriber, Resubscribe) && valid;
}

TKernObject* TProjekttypSpesentypLink::ModifOwner() { return projekttypObject(); }

std::string TProjekttypSpesentypLink::GetStringRepresentation(int32_t) { return TypeLinkText(projekttypMember(), spesentypMember()); }

void TProjekttypSpesentypLink::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToTypeLinkText(projekttypMember(), spesentypMember(), subscriber, requestedEvent);
}

int32_t TProjekttypSpesentypLink::GetClassIconIndex() { return 15; }

bool TProjekttypAuslagetypLink::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    const bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    // The target is the outlay type here; a missing project type is reported after it by the
    // shared check.
    return CheckTypeLink(auslagetypMember(), projekttypMember(), "Kein Auslagentyp zugeordnet", Messages, Subscriber, Resubscribe) && valid;
}

TKernObject* TProjekttypAuslagetypLink::ModifOwner() { return projekttypObject(); }

std::string TProjekttypAuslagetypLink::GetStringRepresentation(int32_t) { return TypeLinkText(projekttypMember(), auslagetypMember()); }

void TProjekttypAuslagetypLink::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToTypeLinkText(projekttypMember(), auslagetypMember(), subscriber, requestedEvent);
}

int32_t TProjekttypAuslagetypLink::GetClassIconIndex() { return 49; }

// ------------------------------------------------ counterparties of projects

void TProjektGegenparteiLinkTyp::InitializeRollen() {
    // The first role lists the counterparties, whose targets are addresses; the second lists the
    // projects seen from an address. Designated initializers must follow the declaration order of
    // the fields, and fields not named, such as OrderIdx in the second role, keep their defaults.
    SetWrapperRoles(this,
                    {.Bezeichnung = "Gegenparteien", .EintraegeExp = "gegenparteien",
                     .TargetClassName = "AbstractAdressEintrag", .OrderIdx = 1600},
                    {.Bezeichnung = "Projekte als Gegenpartei", .EintraegeExp = "gegenprojekte", .TargetClassName = "Projekt"});
}

// A counterparty that is the customer of a project is named with the first
// such project found.
std::string TProjektGegenparteiLinkTyp::GetLinkWarning(TUserEintrag*, TUserEintrag* trg) {
    // The source of the link is not used, so the warning appears for an address that is the
    // customer of any project, not just of the one being linked. Empty text means no warning.
    TKernObjectId* id = trg ? trg->GetId() : nullptr;
    if (!id || !trg->InheritsFrom(TAbstractAdresseintrag::StaticClass())) return "";
    const int32_t dbId = KernDbValueOf(id);
    // With a negative database value no query is made, and the link is accepted without a warning.
    if (dbId < 0) return "";
    TKernSystem* system = trg->GetKernSystem();
    // The list belongs to this function and is released on every way out, including an exception
    // from the fetch. Both names are therefore read while it still exists.
    std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(system, TProjekt::StaticClass()));
    // The id goes into the condition as a number: 42 gives "KUNDE=42", so no quoting is needed.
    system->FetchObjectsBySQLCondition(found.get(), system->GetSystemRTInfo()->FindClassByExpressionName("Projekt"),
                                       Format("KUNDE=%d", {dbId}), "");
    if (found->Count() == 0) return "";
    TKernObject* projekt = found->GetKernObject(0);
    // The template is translated before the names are filled in, so the lookup text stays
    // constant. A translation has to keep both placeholders in this order, the address first and
    // then the project.
    return Format(Translate("Die Adresse \"%s\" ist beim Projekt \"%s\" als Kunde eingetragen."),
                  {trg->GetStringRepresentation(1), projekt->GetStringRepresentation(1)});
}

}  // namespace kalmor
