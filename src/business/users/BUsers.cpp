// Users: creation, member rights, delete and link rules, validity, commands,
// the derived names, passwords, the timer and the lock period.
#include <memory>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/BUsers.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/PasswordHashHelper.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernList.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlRegex.h"
#include "platform/DateTime.h"

namespace kalmor {
namespace {

// Much of this code turns on the session's login: DoCheckRight weighs the right kinds that login
// holds against the member asked for, while CheckDelete, ChangePassword and GetCommandNames ask
// CheckRight before they go on. The Derive methods write their result into the member they are
// handed and, when told to subscribe, pass their own subscriber along so that the members and
// settings read are watched. The name derivations build on each other, from initials or name up to
// the letter name. Values set in InitializeNew meet rules further down, such as the refusal to
// delete an active user or to remove the Stufe link.
TDateTime DateOf(TBADateTime* member) { return member->IsNull() ? 0.0 : member->GetAsDateTime(); }

// The comparison is exact and respects case. The lists in DoCheckRight are in upper case, so a
// member name in another case would match none of them.
bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}
// Searching backwards from position 0 allows a match only at the very start, so the rest of the
// name is not scanned. "FERIENSALDO" and any longer name that begins with it both match the prefix
// "FERIENSALDO".
bool StartsWith(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

// May the session's user exercise the right on the member of the object?
bool SessionMayMember(TBusinessClassesRoot* object, int right, const std::string& member) {
    // Without a session the answer is false, so code that runs outside a login is refused rather
    // than let through.
    TQorSession* session = glbProjekt::Session();
    return session && object->CheckRight(session, right, member);
}

// The first object of the class in the object space, nullptr when none.
TKernObject* FirstOfClass(TKernSystem* system, const char* expressionName) {
    // An unknown class name and an empty class both give nullptr, so callers need only one check.
    TKernClass* list = system->FindClassByExpressionName(expressionName);
    return list && list->Count() > 0 ? list->GetKernObject(0) : nullptr;
}

// Callers pass the untranslated German text, which is translated here. The function always throws,
// so a return after a call to it serves only the path that does not raise.
[[noreturn]] void RefuseRule(TObject* object, const char* operation, const char* text) {
    throw ExonBusinessRuleError(object, operation, nullptr, Translate(text));
}

}  // namespace

// ------------------------------------------------------------ creation

void TProjektbearbeiter::InitializeNew() {
    // The base class sets its defaults first, so the values below are the ones that last.
    TAbstractUser::InitializeNew();
    // The new user joins the first NormalGruppe found. When there is none, the cast yields nullptr
    // and the user is left without this group instead of failing.
    if (auto* group = dynamic_cast<TNormalGruppe*>(FirstOfClass(GetKernSystem(), "NormalGruppe")))
        gruppenMember()->AddKernObject(group);
    AktivMember()->SetAsBoolean(true);
    EintrittPerMember()->SetAsDate(Today());
    // These members start as null, which differs from a stored zero or a stored date. The casts
    // give the member types one common pointer type, without which the braced list would not
    // compile.
    for (TKernAttribute* m : {static_cast<TKernAttribute*>(AustrittPerMember()), static_cast<TKernAttribute*>(AnsatzExtMember()),
                              static_cast<TKernAttribute*>(TagespauschaleExtMember()),
                              static_cast<TKernAttribute*>(AnsatzKostenMember()),
                              static_cast<TKernAttribute*>(AnsatzBearbeiterMember())})
        m->SetToNull();
    HasUeberzeitSaldoMember()->SetAsBoolean(true);
    HasFerienSaldoMember()->SetAsBoolean(true);
    if (TKernClass* steps = GetKernSystem()->FindClassByExpressionName("BearbeiterStufe"))
        for (int i = 0; i < steps->Count(); ++i) {
            // The index is compared as text, and the first step whose index reads "0" is taken. If
            // no step matches, no Stufe is set here. Once one is set, CheckLinkMember lets it be
            // replaced but not removed.
            auto* step = dynamic_cast<TBearbeiterStufe*>(steps->GetKernObject(i));
            if (step && text::SameText(TextOf(step->IdxMember()), "0")) {
                SetStufeObject(step);
                break;
            }
        }
}

bool TProjektbearbeiter::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    TProjektbearbeiter* login = SessionLogin(session);
    // A missing login raises here, whereas DoCheckRight answers the same situation with a plain
    // false.
    if (!login) throw EKernInternal("TProjektbearbeiter.DoCheckCreate: no login");
    // An administrator may create users without the base class being asked; for everyone else the
    // base class decides.
    if (login->HasClassRight(kRightAdmin, nullptr, "", false, subscriber)) return true;
    return TAbstractUser::DoCheckCreate(session, subscriber, IsFinal);
}

// ------------------------------------------------------------ member rights

void TProjektbearbeiter::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                      TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // The answer starts as false and is built in layers: administrator, then supervisor or team
    // leader, then the basic and own-record rights, and last the tracking controller. A later
    // layer can only add to what an earlier one granted. Member names are expected in upper case,
    // and an empty name stands for the whole object.
    TProjektbearbeiter* login = SessionLogin(session);
    result = false;
    if (!login) return;
    // Each right kind is asked with the subscriber, so that a change in the login's rights leads
    // to a new evaluation of the answer.
    auto has = [&](int kind) { return UserHolds(login, kind, subscriber, RequestReevaluate); };
    const std::string& m = memberName;
    const bool read = right == kRightRead;
    const bool write = right == kRightWrite;
    if (has(kRightAdmin)) {
        result = true;
        // Two users are involved: the login is known to be an administrator, and HasClassRight is
        // asked of the user being changed. Writing AKTIV is therefore refused for an active
        // administrator, but allowed for an active ordinary user or for an administrator who is
        // already inactive.
        if (write && m == "AKTIV" && IsTrue(AktivMember()) &&
            HasClassRight(kRightAdmin, nullptr, "", false, subscriber)) {
            // An active administrator cannot be deactivated.
            result = false;
            isFinal = true;
        }
    } else {
        const bool supervisor = has(kRightSupervisor);
        if (supervisor || HasTeamleiterRight(login, subscriber, RequestReevaluate, nullptr)) {
            // The setting is read from the user being accessed, not from the login. When it is
            // off, supervisors and team leaders get no write, create or delete right from this
            // block.
            const bool mayModify = GetBoolProperty("ProjektleiterMayModify", subscriber);
            if (write) {
                // Even with the setting on, account data, groups, targets and the entry and
                // leaving dates stay out of reach of this rule.
                result = mayModify && !IsOneOf(m, {"AKTIV", "PASSWD", "LOGINNAME", "GRUPPEN", "VORGABEN",
                                                  "ORDEREDVORGABEN", "HASUEBERZEITSALDO", "HASFERIENSALDO",
                                                  "EINTRITTPER", "AUSTRITTPER"});
            } else if (read) {
                // Without the setting, open entries and pending work are hidden while the
                // remaining members stay readable, apart from those taken away just below.
                result = mayModify || !IsOneOf(m, {"OFFENELEISTUNGEN", "OFFENESPESEN", "OFFENEAUSLAGEN", "PENDENZEN",
                                                  "EIGENEAKTIVITAETEN"});
                // These members are withheld even when the setting allows changes. For the login's
                // own record the own-record rule below can give some of them back: a supervisor
                // reading LOHN gets false here and true there, but gets true for nobody else's
                // record. PASSWD is absent from that read list, so no path for non-administrators
                // grants reading it.
                if (IsOneOf(m, {"PASSWD", "VORGABEN", "ORDEREDVORGABEN", "LOHN", "GEMEINKOSTEN", "WOCHENSOLLZEIT",
                                "WTAGE", "BESCHAEFTIGUNGSGRAD", "FERIEN"}))
                    result = false;
            } else if (right == kRightCreate || right == kRightDelete) {
                result = mayModify;
            }
        }
        const bool manager = has(kRightManager);
        // This block runs only when nothing has been granted so far and contains no refusal, so it
        // widens the answer and never narrows it.
        if (!result && (supervisor || manager || has(kRightSelfTracking))) {
            // The empty name lets these logins read the user as a whole, together with the few
            // members needed to identify one.
            if (read && (m.empty() || IsOneOf(m, {"NAME", "KUERZEL", "AKTIV", "ERFPROJEKTE"}))) result = true;
            // The prefix test covers the whole family of balance members, not just the two exact
            // names. A login with self tracking alone passes it only for its own record, through
            // the read list below.
            if (read && (manager || supervisor) && (StartsWith(m, "UEBERZEITSALDO") || StartsWith(m, "FERIENSALDO")))
                result = true;
            // Identity is compared by object address: the login and the user being accessed must
            // be the same object.
            if (login == this) {
                // The write list is kept apart from the read list. FERIEN and LOHN, for example,
                // can be read on one's own record but not written, while PASSWD can be written but
                // not read.
                if (write &&
                    (StartsWith(m, "KTGROUPING") ||
                     IsOneOf(m, {"PASSWD", "XBRIEFNAME", "BRIEFEMAIL", "KONTONUMMER", "SESSIONSETTINGS", "FORMPOSMAIN",
                                 "ROOTEINTRAEGE", "OFFENELEISTUNGEN", "OFFENESPESEN", "OFFENEAUSLAGEN", "PRAESENZZEITEN",
                                 "ABWESENHEITEN", "PENDENZEN", "EIGENEAKTIVITAETEN", "PENDAKTIVITAETEN", "SKILLS",
                                 "BETREUTEADRESSEN", "EIGENEFREIGABEN", "LEITERPROJEKTE", "HBPROJEKTE", "HBSTVPROJEKTE",
                                 "SEKRPROJEKTE"})))
                    result = true;
                if (read &&
                    (StartsWith(m, "KTGROUPING") || StartsWith(m, "UEBERZEITSALDO") || StartsWith(m, "FERIENSALDO") ||
                     IsOneOf(m, {"LOGINNAME", "XBRIEFNAME", "BRIEFNAME", "BRIEFEMAIL", "KONTONUMMER", "EINTRITTPER",
                                 "AUSTRITTPER", "WAEHRUNG", "HASUEBERZEITSALDO", "HASFERIENSALDO", "SESSIONSETTINGS",
                                 "FORMPOSMAIN", "ABWESENHEITEN", "CONTAINERS", "VORGABEN", "ORDEREDVORGABEN",
                                 "GRUPPEN", "STUFE", "LEITERPROJEKTE", "ERFPROJEKTE", "BEARBPROJEKTE", "ROOTEINTRAEGE",
                                 "OFFENELEISTUNGEN", "OFFENESPESEN", "OFFENEAUSLAGEN", "VERRECHNETELEISTUNGEN",
                                 "VERRECHNETESPESEN", "VERRECHNETEAUSLAGEN", "PRAESENZZEITEN", "PENDENZEN",
                                 "EIGENEAKTIVITAETEN", "PENDAKTIVITAETEN", "SKILLS", "TEAM", "TEAMLEITER", "ADRESSE",
                                 "STELLVERTRETER", "BETREUTEADRESSEN", "PROPERTIES", "EIGENEFREIGABEN", "HBPROJEKTE",
                                 "HBSTVPROJEKTE", "SEKRPROJEKTE", "OWNEDKTINFO", "BESCHAEFTIGUNGSGRAD",
                                 "WOCHENSOLLZEIT", "TAGESSOLLZEIT", "WTAGE", "FERIEN", "LOHN"})))
                    result = true;
            }
        }
    }
    // This comes after the other layers and outside the administrator branch, so it holds whatever
    // they answered. It grants reading and writing of these members on any user's record, not only
    // the login's own.
    if ((read || write) && has(kRightTrackingController) &&
        IsOneOf(m, {"OFFENELEISTUNGEN", "UEBERZEITSALDO", "FERIENSALDO", "OFFENEAUSLAGEN", "OFFENESPESEN",
                    "ABWESENHEITEN", "OWNEDKTINFO"}))
        result = true;
}

bool TAbstractUser::CheckMemberVisible(const std::string& memberName) {
    // For this one member the kind of client alone decides and the base class is not asked. The
    // name is matched without regard to case.
    if (text::SameText(memberName, "Rechte")) return glbProjekt::IsNonClassicClient();
    return TUserEintrag::CheckMemberVisible(memberName);
}

bool TProjektbearbeiter::CheckMemberVisible(const std::string& memberName) {
    return TAbstractUser::CheckMemberVisible(memberName);
}

// ------------------------------------------------------------ delete and links

bool TProjektbearbeiter::CheckDelete(bool raiseException, TKernObjectList* originator) {
    // At most one reason is kept, the first that applies: still active, then existing entries,
    // then missing permission. With raiseException the reason becomes an exception; otherwise the
    // caller learns only that deletion is refused.
    const char* refusal = nullptr;
    // InitializeNew makes each new user active, so without the exception for newly created objects
    // a user just created could not be discarded again.
    if (IsTrue(AktivMember()) && !newlyCreatedByObject())
        refusal = "Ein aktiver Bearbeiter kann nicht gelöscht werden.";
    else {
        // One entry in any of the six lists is enough to refuse, whether it is still open or
        // already charged.
        for (TKernMultiLink* entries : {OffeneLeistungenMember(), VerrechneteLeistungenMember(), OffeneSpesenMember(),
                                        VerrechneteSpesenMember(), offeneAuslagenMember(), verrechneteAuslagenMember()})
            if (entries->Count() > 0) {
                refusal = "Der Bearbeiter besitzt noch Projekteinträge und kann darum nicht gelöscht werden.";
                break;
            }
    }
    if (!refusal) {
        TQorSession* session = glbProjekt::Session();
        // A missing session counts as missing permission.
        if (!session || !CheckRight(session, kRightDelete)) refusal = "Keine Berechtigung zum Löschen des Bearbeiters.";
    }
    if (refusal) {
        if (raiseException) RefuseRule(this, "CheckDelete", refusal);
        return false;
    }
    // The base class is asked last and can still refuse.
    return TAbstractUser::CheckDelete(raiseException, originator);
}

void TAbstractUser::DoDeleteImpl() {
    TKernMultiLink* roots = PersRootEintraegeMember();
    // The loop runs backwards because deleting a folder shortens the list. One deletion may remove
    // several entries, so the index is checked against the current count before it is used.
    for (int i = roots->Count() - 1; i >= 0; --i) {
        if (i >= roots->Count()) continue;
        auto* folder = dynamic_cast<TAbstractOrdner*>(roots->GetKernObject(i));
        // Only a top-level folder held by no more than one user or group is deleted. A folder
        // inside another one, or one that a second holder shares, is left in place.
        if (!folder || folder->ParentordnerMember()->GetKernObject() || folder->AbstractUserAsRootMember()->Count() > 1)
            continue;
        try {
            folder->DeleteEintrag();
        } catch (const std::exception& e) {
            // A personal folder that cannot go stays; the user is deleted anyway.
            LogError("busers", std::string("A personal folder of a deleted user stays: ") + e.what());
        }
    }
    // The user itself goes last, since the loop above still needs its links to the folders.
    TUserEintrag::DoDeleteImpl();
}

bool TProjektbearbeiter::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                         bool raiseException) {
    if (!TAbstractUser::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    // Only an empty new value is refused, so exchanging one step for another passes.
    if (text::SameText(membName, "STUFE") && !newValue) {
        if (raiseException) RefuseRule(this, "CheckLinkMember", "Stufe darf nicht entfernt werden.");
        return false;
    }
    return true;
}

bool TProjektbearbeiter::IsModifMember(TKernMember* member) {
    // The group link counts here whatever the base class would say; the other members follow the
    // base rule.
    if (member == gruppenMember()) return true;
    return TAbstractUser::IsModifMember(member);
}

// ------------------------------------------------------------ validity and commands

bool TProjektbearbeiter::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber,
                                      bool Resubscribe) {
    // The base result is kept and its messages stay in the list, so the user sees those problems
    // and the missing login name together.
    bool valid = TAbstractUser::CheckIsValid(Messages, Subscriber, Resubscribe);
    if (Resubscribe) WatchMember(loginNameMember(), Subscriber, RequestReevaluate);
    // The name is trimmed before the test, so a login name made only of spaces counts as empty.
    if (text::Trim(TextOf(loginNameMember())).empty()) {
        Messages.push_back(Translate("Login-Name ist leer"));
        valid = false;
    }
    return valid;
}

void TProjektbearbeiter::GetCommandNames(std::vector<std::string>& cmdList, int32_t category,
                                         TKernSubscriber* subscriber, int32_t reqEvent) {
    TAbstractUser::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (category != 0 && category != 2) return;
    TQorSession* session = glbProjekt::Session();
    if (session && CheckRight(session, kRightWrite, "vorgaben", subscriber)) cmdList.push_back("CMDSALDOUEBERTRAG");
    TProjektbearbeiter* login = SessionLogin(session);
    // The tokens are watched before the count is tested, so a list that is empty now can still
    // bring the command up once a token is added.
    WatchMember(authTokensMember(), subscriber, reqEvent);
    // The command is offered only to the user who owns the tokens or to an administrator, and only
    // while there is a token to delete.
    if (glbProjekt::IsNonClassicClient() && authTokensMember()->Count() > 0 && login &&
        (login == this || login->HasClassRight(kRightAdmin, nullptr, "", false, subscriber)))
        cmdList.push_back("CMDDELETEAUTHTOKENS");
}

// ------------------------------------------------------------ names

std::string TProjektbearbeiter::GetStringRepresentation(int32_t representation) {
    std::string text;
    // A representation set for the class takes precedence. Otherwise 3 selects the external name
    // and any other number the internal one.
    if (xonGetStringRep(representation, text)) return text;
    return TextOf(representation == 3 ? NameKuerzelExtMember() : NameKuerzelIntMember());
}

void TProjektbearbeiter::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                         int32_t requestedEvent) {
    // This must choose the same source as GetStringRepresentation, or the subscriber would miss
    // changes to the text it shows.
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    WatchMember(representation == 3 ? NameKuerzelExtMember() : NameKuerzelIntMember(), subscriber, requestedEvent);
}

int32_t TProjektbearbeiter::GetClassIconIndex() { return 10; }

namespace {

// The name or, when the setting asks for initials and there are some, the
// initials.
std::string NameOrInitials(TProjektbearbeiter* user, const char* setting, TKernSubscriber* subscriber) {
    // Both members are watched before the setting is read, so the result follows either one
    // whichever is shown. With the name "Muster" and the initials "MU" the result is "MU" when the
    // setting is on and "Muster" when it is off or the initials are empty.
    WatchMember(user->NameMember(), subscriber, RequestReevaluate);
    WatchMember(user->KuerzelMember(), subscriber, RequestReevaluate);
    if (GetBoolProperty(setting, subscriber)) {
        std::string initials = TextOf(user->KuerzelMember());
        if (!initials.empty()) return initials;
    }
    return TextOf(user->NameMember());
}

}  // namespace

void TProjektbearbeiter::DeriveNameKuerzelInt(TKernElement* member, bool subscribe) {
    // The subscriber is passed only when subscribing was asked for; a plain evaluation passes
    // nullptr. The external variant below differs only in its setting and its subscriber.
    static_cast<TKernAttribute*>(member)->SetAsVariant(
        Variant(NameOrInitials(this, "UseInitialsInt", subscribe ? NameKuerzelIntSubscriber_.get() : nullptr)));
}

void TProjektbearbeiter::DeriveNameKuerzelExt(TKernElement* member, bool subscribe) {
    static_cast<TKernAttribute*>(member)->SetAsVariant(
        Variant(NameOrInitials(this, "UseInitialsExt", subscribe ? NameKuerzelExtSubscriber_.get() : nullptr)));
}

void TProjektbearbeiter::DeriveBriefName(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? BriefNameSubscriber_.get() : nullptr;
    WatchMember(xBriefNameMember(), subscriber, RequestReevaluate);
    std::string name = TextOf(xBriefNameMember());
    // A letter name entered by hand wins. Only when it is empty is the external representation
    // used, and only then is that representation watched.
    if (name.empty()) {
        SubscribeToStringRepresentation(3, subscriber, RequestReevaluate);
        name = GetStringRepresentation(3);
    }
    static_cast<TKernAttribute*>(member)->SetAsVariant(Variant(name));
}

void TProjektbearbeiter::DeriveWaehrung(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? WaehrungSubscriber_.get() : nullptr;
    // A resubscription is requested because this link decides what else must be watched: with a
    // currency of its own the user does not depend on the currency table at all.
    WatchMember(xwaehrungMember(), subscriber, RequestResubscribe);
    TKernObject* currency = xwaehrungMember()->GetKernObject();
    if (!currency) {
        // The lead currency, which the first currency of the table names.
        TKernClass* extent = GetKernSystem()->GetClassByExpressionName("Waehrung");
        if (subscriber)
            extent->AddSubscription(subscriber, KernEventSet({EventItemAdded, EventItemRemoved, EventItemReplaced}),
                                    RequestResubscribe);
        // An empty currency table leaves the result null, so readers of the derived member must
        // expect that.
        if (extent->Count() > 0) {
            auto* first = static_cast<TWaehrung*>(extent->GetKernObject(0));
            WatchMember(first->LeitwaehrungMember(), subscriber, RequestResubscribe);
            currency = first->LeitwaehrungObject();
        }
    }
    static_cast<TKernObjectReference*>(member)->SetKernObject(currency);
}

// Spesen and Auslage share one cost centre, while Leistung has its own. Any other entry, and a
// null one, gives an empty string because each cast then yields nullptr.
std::string TProjektbearbeiter::KostenstelleFor(TProjektEintrag* entry) {
    if (dynamic_cast<TLeistung*>(entry)) return TextOf(KostenstelleLeistungenMember());
    if (dynamic_cast<TSpesen*>(entry) || dynamic_cast<TAuslage*>(entry)) return TextOf(KostenstelleSpesenMember());
    return {};
}

// Unlike the cost centre, the revenue account has no case for Auslage, so such an entry gives an
// empty string.
std::string TProjektbearbeiter::ErtragskontoFor(TProjektEintrag* entry) {
    if (dynamic_cast<TLeistung*>(entry)) return TextOf(ErtragskontoLeistungenMember());
    if (dynamic_cast<TSpesen*>(entry)) return TextOf(ErtragskontoSpesenMember());
    return {};
}

// The branches mirror KostenstelleFor. An entry type added there needs its case here as well, or
// its readers will not notice changes.
void TProjektbearbeiter::SubscribeToKostenstelleFor(TProjektEintrag* entry, TKernSubscriber* subscriber,
                                                    bool resubscribe) {
    const int event = resubscribe ? RequestResubscribe : RequestReevaluate;
    if (dynamic_cast<TLeistung*>(entry))
        WatchMember(KostenstelleLeistungenMember(), subscriber, event);
    else if (dynamic_cast<TSpesen*>(entry) || dynamic_cast<TAuslage*>(entry))
        WatchMember(KostenstelleSpesenMember(), subscriber, event);
}

void TProjektbearbeiter::SubscribeToErtragskontoFor(TProjektEintrag* entry, TKernSubscriber* subscriber,
                                                    bool resubscribe) {
    const int event = resubscribe ? RequestResubscribe : RequestReevaluate;
    if (dynamic_cast<TLeistung*>(entry))
        WatchMember(ErtragskontoLeistungenMember(), subscriber, event);
    else if (dynamic_cast<TSpesen*>(entry))
        WatchMember(ErtragskontoSpesenMember(), subscriber, event);
}

// ------------------------------------------------------------ passwords

bool TProjektbearbeiter::ChangePassword(const std::string& newPassword) {
    // Without the right the method returns false, whereas a password that breaks the rules raises
    // an error. Callers have to handle both outcomes.
    if (!SessionMayMember(this, kRightWrite, "passwd")) return false;
    const int32_t length = GetIntegerProperty("PasswordLength", nullptr);
    const int32_t requirements = GetIntegerProperty("PasswordRequirements", nullptr);
    // The requirement levels build on each other: 1 asks for mixed case, 2 also for a digit, 3
    // also for a special character. Each test runs only if the ones before it passed.
    bool ok = static_cast<int32_t>(text::Length(newPassword)) >= length;
    // A text equal to its own upper-case or lower-case form lacks one of the two cases. "abc1"
    // equals its lower-case form and fails; "Abc1" differs from both forms and passes.
    if (ok && requirements > 0)
        ok = newPassword != text::UpperCase(newPassword) && newPassword != text::LowerCase(newPassword);
    if (ok && requirements > 1) {
        static const TSqlRegex digit("\\d");
        TSqlRegexMatch match;
        ok = digit.Find(newPassword, 0, match);
    }
    if (ok && requirements > 2) {
        // The underscore is named explicitly because \W does not include it.
        static const TSqlRegex special("[_\\W]");
        TSqlRegexMatch match;
        ok = special.Find(newPassword, 0, match);
    }
    if (!ok) {
        // The message lists every rule in force, not just the one that failed, so the user can
        // meet them all at the next attempt.
        std::vector<std::string> lines;
        if (length > 0) lines.push_back(Format(Translate("Das Passwort muss mindestens %d Zeichen enthalten."), {length}));
        if (requirements > 0)
            lines.push_back(Translate("Das Passwort muss mindestens einen Gross- und Kleinbuchstaben enthalten."));
        if (requirements > 1) lines.push_back(Translate("Das Passwort muss mindestens eine Zahl enthalten."));
        if (requirements > 2) lines.push_back(Translate("Das Passwort muss mindestens ein Sonderzeichen enthalten."));
        std::string message;
        for (const std::string& line : lines) message += (message.empty() ? "" : "\r\n") + line;
        throw EGuiError(message);
    }
    // An empty password is stored as an empty string and not as a hash, which is the state
    // IsPasswordValid tests for first.
    passwdMember()->SetAsString(newPassword.empty() ? std::string() : TPasswordHashHelper::HashPassword(newPassword));
    return true;
}

bool TProjektbearbeiter::IsPasswordValid(const std::string& password) {
    const std::string stored = TextOf(passwdMember());
    if (stored.empty()) return password.empty();
    return TPasswordHashHelper::CheckPassword(password, stored);
}

// ------------------------------------------------------------ timer, folders, address

TLeistungTimer* TProjektbearbeiter::GetTimer() {
    // After this call the user has exactly one timer: a missing one is created and surplus ones
    // are removed from the end, so the first is the one that survives. Even a plain query can
    // therefore change the object space.
    TKernMultiLink* timers = timerMember();
    if (timers->Count() == 0) {
        auto* timer = TKernObject::CreateOfClass<TLeistungTimer>(GetKernSystem());
        timers->AddKernObject(timer);
    }
    while (timers->Count() > 1) {
        TKernObject* last = timers->GetKernObject(timers->Count() - 1);
        // The links are cut before the deletion. The loop ends only because this shortens the
        // list.
        last->UnlinkAll();
        last->Delete();
    }
    return static_cast<TLeistungTimer*>(timers->GetKernObject(0));
}

TPersoenlicherOrdner* TProjektbearbeiter::GetPersOrdner() {
    TKernMultiLink* roots = PersRootEintraegeMember();
    // The first personal folder in list order wins; nullptr means that there is none, and none is
    // created.
    for (int i = 0; i < roots->Count(); ++i)
        if (auto* folder = dynamic_cast<TPersoenlicherOrdner*>(roots->GetKernObject(i))) return folder;
    return nullptr;
}

TAdresseintrag* TProjektbearbeiter::GetDefaultAdresse() { return AdresseObject(); }

void TProjektbearbeiter::DeriveRootEintraege(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? RootEintraegeSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    // The list is rebuilt from scratch, with the user's own folders first and those of the groups
    // after them, ordered by idx.
    list->Clear();
    TKernMultiLink* own = PersRootEintraegeMember();
    WatchMember(own, subscriber, RequestResubscribe);
    for (int i = 0; i < own->Count(); ++i) list->AddKernObject(own->GetKernObject(i));
    TKernIndirectElement groupFolders;
    EvaluateAndSubscribeToExpression("gruppen.persrooteintraege->oclAsType(AbstractOrdner)->orderby(idx)", subscriber,
                                     &groupFolders, true);
    // A folder that several of the user's groups (or the user and a group)
    // hold is listed once, where it first comes.
    if (auto* folders = dynamic_cast<TKernObjectList*>(groupFolders.GetHeldValue()))
        for (int i = 0; i < folders->Count(); ++i)
            if (!list->Includes(folders->GetKernObject(i))) list->AddKernObject(folders->GetKernObject(i));
}

// ------------------------------------------------------------ lock period

bool TProjektbearbeiter::CheckSperrperiode(TDateTime date, TKernSubscriber* subscriber) {
    // Returns true when the date is closed for entries. The tests go from the entry date over
    // approvals and the fixed lock date to the moving period, and any one of them is enough.
    WatchMember(EintrittPerMember(), subscriber, RequestReevaluate);
    // The entry date itself is still open, since only earlier days are locked. A missing entry
    // date reads as 0 and so locks no later day.
    bool locked = DateOf(EintrittPerMember()) > date;
    if (!locked && GetBoolProperty("SperreFreigaben", subscriber)) {
        TKernMultiLink* approvals = eigeneFreigabenMember();
        WatchMember(approvals, subscriber, RequestResubscribe);
        for (int i = 0; i < approvals->Count(); ++i) {
            auto* approval = dynamic_cast<TFreigabe*>(approvals->GetKernObject(i));
            if (!approval) continue;
            // All four members are watched before the range is tested, because an approval that
            // does not cover the date now may do so after a change.
            for (TKernMember* m : {static_cast<TKernMember*>(approval->vonMember()), static_cast<TKernMember*>(approval->bisMember()),
                                   static_cast<TKernMember*>(approval->freigabeSelbstMember()),
                                   static_cast<TKernMember*>(approval->freigabeAndererMember())})
                WatchMember(m, subscriber, RequestReevaluate);
            // Both ends belong to the approved range. A missing start reads as 0 and leaves the
            // range open towards the past; a missing end also reads as 0, so the approval covers
            // no later date.
            if (DateOf(approval->vonMember()) > date || date > DateOf(approval->bisMember())) continue;
            // Approval by the user or by someone else is enough on its own, and one approved range
            // locks the date whatever the others say.
            if (IsTrue(approval->freigabeSelbstMember()))
                locked = true;
            else
                locked = locked || IsTrue(approval->freigabeAndererMember());
        }
    }
    // The lock date itself is locked: with 31 March set, 31 March is closed and 1 April goes on to
    // the period test.
    if (!locked && date <= GetDateTimeProperty("Sperrdatum", subscriber)) return true;
    const int32_t period = GetIntegerProperty("Sperrperiode", subscriber);
    if (period == 0) return locked;
    // The period counts back from today, so the limit moves on daily. With today as day 100 and a
    // period of 30, day 69 is locked and day 70 is still open. A period of 0 switches this test
    // off.
    return locked || date < Today() - period;
}

// ------------------------------------------------------------ access tokens

bool TAuthToken::DoCheckCreate(TQorSession*, TKernSubscriber*, bool& IsFinal) {
    // No login may create a token through the rights check, not even an administrator.
    IsFinal = true;
    return false;
}

void TAuthToken::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber,
                              bool& isFinal, bool& result) {
    isFinal = true;
    result = false;
    // Reading and writing are refused to everybody, the owner included; deletion is the only right
    // that can be granted.
    if (right != kRightDelete) return;
    TProjektbearbeiter* login = SessionLogin(session);
    if (!login) return;
    // The login is known to be set here, so a token without an owner matches nobody and is left to
    // administrators.
    result = login == bearbeiterObject() || login->HasClassRight(kRightAdmin, nullptr, "", false, subscriber);
}

}  // namespace kalmor
