// User groups, right records and right types.
#include "base/Text.h"
#include "business/users/BUsers.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/glbProjekt.h"
#include "business/links/LinkRoles.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"

namespace kalmor {
namespace {

// Right records, right types and groups work together here to describe who is allowed what. A
// record belongs to one user or group and points to a right type, whose flags limit what the
// record may hold; QorMemberChanged enforces those limits when the type is set and places the
// record last when the owner is set. The position matters because the last applying entry decides
// a rights question. Display texts are put together on request, and the matching subscribe methods
// watch their sources, including the interface language where a text is translated.
void WatchLanguage(TKernSubscriber* subscriber, int requestedEvent) {
    if (subscriber && HasTranslationMgr()) GetTranslationMgr().SubscribeToLanguage(subscriber, requestedEvent);
}

}  // namespace

// ------------------------------------------------------------ groups

void TBenutzerGruppe::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                   TKernSubscriber* subscriber, bool&, bool& result) {
    // Groups can be read by everyone, and no other right is granted here. The rights lists are the
    // exception: reading them takes an administrator, and a missing login is refused.
    result = right == kRightRead;
    if (result && (memberName == "RECHTE" || memberName == "EFFRIGHTS")) {
        TProjektbearbeiter* login = SessionLogin(session);
        result = login && login->HasClassRight(kRightAdmin, nullptr, "", false, subscriber);
    }
}

std::string TBenutzerGruppe::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    return TextOf(BezeichnungMember());
}

void TBenutzerGruppe::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // When the class has its own representation it supplies the subscription as well, so the name
    // is watched only in the remaining case. This matches the order in GetStringRepresentation.
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    WatchMember(BezeichnungMember(), subscriber, requestedEvent);
}

int32_t TBenutzerGruppe::GetClassIconIndex() { return 30; }

void TBenutzerGruppe::GetCommandNames(std::vector<std::string>& cmdList, int32_t category,
                                      TKernSubscriber* subscriber, int32_t reqEvent) {
    TAbstractUser::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (category != 0 && category != 2) return;
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    // The right is asked for the user class and not for this group, because the command depends on
    // being allowed to write the targets of users.
    if (login &&
        login->HasClassRight(kRightWrite, TProjektbearbeiter::StaticClass(), "VORGABEN", false, subscriber, reqEvent))
        cmdList.push_back("CMDSALDOUEBERTRAG");
}

// The link type between users and their groups.
void TBenutzerBenutzerGruppeLinkTyp::InitializeRollen() {
    // Fields left out keep their defaults. Designated initializers must follow the order in which
    // the fields are declared, so a field added here has to go in its proper place.
    SetWrapperRoles(this,
                    {.Bezeichnung = "Bearbeitergruppen", .EintraegeExp = "gruppen", .TargetClassName = "BenutzerGruppe",
                     .ShowContainer = false, .PersistentIcon = 30, .OrderIdx = 110},
                    {.Bezeichnung = "Bearbeiter", .EintraegeExp = "benutzer", .TargetClassName = "Projektbearbeiter",
                     .ShowContainer = true, .OrderIdx = 100});
}

void TNormalGruppe::InitializeNew() {
    TBenutzerGruppe::InitializeNew();
    // The name is stored as plain text and shown without translation, unlike the names of right
    // types.
    BezeichnungMember()->SetAsString("normale Benutzer");
}

void TSuperGruppe::InitializeNew() {
    TBenutzerGruppe::InitializeNew();
    BezeichnungMember()->SetAsString("Administratoren");
}

// ------------------------------------------------------------ right records

void TBenutzerRecht::InitializeNew() {
    TUserEintrag::InitializeNew();
    // A new record grants. That is valid for every right type, since only denying depends on a
    // flag of the type.
    GrantDenyMember()->SetAsBoolean(true);
}

void TBenutzerRecht::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    if (Sender == RechtTypMember()) {
        TRechtTyp* type = RechtTypObject();
        // Without a type there are no limits to apply, so the record keeps its values.
        if (!type) return;
        // A record set to deny becomes a grant when its new type does not support denying. Like
        // the two adjustments below, this writes only if the value really has to change.
        if (!IsTrue(type->CanDenyMember()) && !IsTrue(GrantDenyMember())) GrantDenyMember()->SetAsBoolean(true);
        if (!IsTrue(type->CanAssignToMembersMember()) && !TextOf(MemberNameMember()).empty())
            MemberNameMember()->SetAsString("");
        // Only class records carry a class list, so other records skip this step.
        if (auto* classRecord = dynamic_cast<TClassRecht*>(this))
            if (!IsTrue(type->CanAssignToClassMember()) && classRecord->KlassenMember()->Count() > 0)
                classRecord->KlassenMember()->Clear();
    } else if (Sender == BenutzerMember()) {
        TAbstractUser* owner = BenutzerObject();
        // A record that loses its owner keeps its old index.
        if (!owner) return;
        // The next order index over the owner's rights: the record goes last.
        TKernMultiLink* rights = owner->RechteMember();
        int32_t next = 1;
        // The record itself is skipped because it may already be in the owner's list. If the other
        // records have the indexes 1, 4 and null, the new one gets 5: gaps are not filled and
        // nulls are ignored. With no other record it gets 1.
        for (int i = 0; i < rights->Count(); ++i)
            if (auto* record = dynamic_cast<TBenutzerRecht*>(rights->GetKernObject(i)); record && record != this) {
                TBAInteger* idx = record->OrderIdxMember();
                if (!idx->IsNull() && idx->GetAsInteger() + 1 > next) next = idx->GetAsInteger() + 1;
            }
        OrderIdxMember()->SetAsInteger(next);
    }
}

TKernObject* TBenutzerRecht::ModifOwner() { return BenutzerObject(); }

void TBenutzerRecht::DoCheckRight(TQorSession*, int32_t right, const std::string& memberName, TKernSubscriber*,
                                  bool& isFinal, bool& result) {
    // Every request is answered with false at this level. Only the attempt to move a record that
    // already has an owner is marked final.
    result = false;
    if (right == kRightWrite && memberName == "BENUTZER" && BenutzerObject()) isFinal = true;
}

std::string TBenutzerRecht::GetClassName() {
    // A class record gives the text of its class list, and an object record gives the class name,
    // a colon and the object's own text, such as "Projekt:Neubau". An empty result means that no
    // target is set, or that the record is of neither kind.
    if (auto* classRecord = dynamic_cast<TClassRecht*>(this)) return TextOf(classRecord->KlassenMember());
    if (auto* objectRecord = dynamic_cast<TObjektRecht*>(this)) {
        TEintrag* entry = objectRecord->eintragObject();
        if (!entry) return {};
        TKernClassRTInfo* info = entry->GetKernClassRTInfo();
        return (info ? info->GetExpressionName() : entry->ClassName()) + ":" + entry->GetStringRepresentation(1);
    }
    return {};
}

std::string TBenutzerRecht::GetStringRepresentation(int32_t) {
    const std::string grant = Translate(IsTrue(GrantDenyMember()) ? "Erlauben" : "Verweigern");
    TRechtTyp* type = RechtTypObject();
    const std::string typeText = type ? type->GetStringRepresentation(1) : std::string();
    const std::string className = GetClassName();
    // Without a target the member name is left out, even if one is set. With the class Projekt,
    // the member NAME and a type shown as Lesen, the German text is "Projekt.NAME, Lesen,
    // Erlauben"; without the member it is "Projekt, Lesen, Erlauben".
    if (className.empty()) return Format("%s, %s", {typeText, grant});
    const std::string member = TextOf(MemberNameMember());
    if (!member.empty()) return Format("%s.%s, %s, %s", {className, member, typeText, grant});
    return Format("%s, %s, %s", {className, typeText, grant});
}

void TBenutzerRecht::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (auto* classRecord = dynamic_cast<TClassRecht*>(this))
        WatchMember(classRecord->KlassenMember(), subscriber, requestedEvent);
    else if (auto* objectRecord = dynamic_cast<TObjektRecht*>(this))
        WatchMember(objectRecord->eintragMember(), subscriber, requestedEvent);
    WatchMember(RechtTypMember(), subscriber, requestedEvent);
    WatchMember(MemberNameMember(), subscriber, requestedEvent);
    WatchMember(GrantDenyMember(), subscriber, requestedEvent);
    // The word for grant or deny is translated when the text is built, so a change of language has
    // to refresh it too.
    WatchLanguage(subscriber, requestedEvent);
}

int32_t TBenutzerRecht::GetClassIconIndex() { return 101; }

// ------------------------------------------------------------ right types

void TRechtTyp::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    // Denying has to be switched on for each type. Until then QorMemberChanged turns a denying
    // record that receives this type into a grant.
    CanDenyMember()->SetAsBoolean(false);
    CanAssignToMembersMember()->SetAsBoolean(true);
    CanAssignToClassMember()->SetAsBoolean(true);
}

void TRechtTyp::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber*, bool& isFinal,
                             bool& result) {
    // Right types are readable by everyone and closed to every other right. The answer is final
    // for administrators too.
    result = right == kRightRead;
    isFinal = true;
}

// The stored name serves as the key for the translation, so the text depends on the language as
// well as on the member. The subscribe method below therefore watches both.
std::string TRechtTyp::GetStringRepresentation(int32_t) { return Translate(TextOf(BezeichnungMember())); }

void TRechtTyp::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    WatchMember(BezeichnungMember(), subscriber, requestedEvent);
    WatchLanguage(subscriber, requestedEvent);
}

}  // namespace kalmor
