// The session: login by name and by reference, the derived facts of the
// client and the validation of the objects the login created.
//
// The session (BUsersSession.cpp): DoLogin fetches the active users with a fixed condition and
// compares the login names in the program (text::UpperCase, one folding for every database), so
// the name never reaches a statement; the login's display text reaches the database log at
// DoRefLogin.
#include <memory>

#include "base/Text.h"
#include "business/users/BUsers.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/Sync.h"
#include "business/core/SystemContext.h"
#include "business/common/glbProjekt.h"
#include "business/common/ObjectValues.h"
#include "foundation/TranslationManager.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/sysdb/xonSqlLog.h"

namespace kalmor {
namespace {

// The stored objects of the class that match the condition.
std::unique_ptr<TKernObjectList> Fetch(TKernSystem* system, const char* className, const std::string& condition) {
    std::unique_ptr<TKernObjectList> list(new TKernObjectList(system));
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(className);
    system->FetchObjectsBySQLCondition(list.get(), info, condition, "");
    return list;
}

bool IsValidEntry(TKernObject* object, TKernSubscriber* subscriber) {
    auto* entry = dynamic_cast<TUserEintrag*>(object);
    if (!entry) return true;
    WatchMember(entry->IsValidMember(), subscriber, RequestReevaluate);
    TBABoolean* valid = entry->IsValidMember();
    return IsTrue(valid);
}

}  // namespace

bool TQorSession::DoLogin(const std::string& loginName, const std::string& password) {
    // The name never reaches the statement: the active users are fetched and
    // their names compared here, with the one case folding of the program.
    std::unique_ptr<TKernObjectList> users = Fetch(GetKernSystem(), "Projektbearbeiter", "aktiv=1");
    const std::string wanted = text::UpperCase(loginName);
    TProjektbearbeiter* candidate = nullptr;
    for (int i = 0; i < users->Count(); ++i) {
        auto* user = dynamic_cast<TProjektbearbeiter*>(users->GetKernObject(i));
        if (!user || user->loginNameMember()->IsNull()) continue;
        if (text::UpperCase(user->loginNameMember()->GetStringRepresentation(1)) != wanted) continue;
        if (candidate) return false;  // ambiguous
        candidate = user;
    }
    if (!candidate || !candidate->IsPasswordValid(password)) return false;
    return DoRefLogin(candidate);
}

bool TQorSession::DoRefLogin(TProjektbearbeiter* user) {
    if (!user || user->AktivMember()->IsNull() || !user->AktivMember()->GetAsBoolean()) return false;
    SetLoginObject(user);
    SetSqlLogLogin(user->GetStringRepresentation(1));
    if (HasTranslationMgr()) GetTranslationMgr().GetLanguageCode();
    if (!(glbProjekt::IsServerMode() && !glbProjekt::IsNonClassicClient())) TEventScriptManager::FireEvent(3, user, "");
    return true;
}

void TQorSession::ValidateObjects() {
    TProjektbearbeiter* login = LoginObject();
    if (!login) return;
    TSystemContext context(*this);
    TKernMultiLink* created = login->newlyCreatedObjectsMember();
    for (int i = created->Count() - 1; i >= 0; --i) {
        if (i >= created->Count()) continue;
        auto* entry = dynamic_cast<TUserEintrag*>(created->GetKernObject(i));
        if (entry && IsValidEntry(entry, nullptr)) entry->SetnewlyCreatedByObject(nullptr);
    }
}

void TQorSession::DeleteInvalidObjects() {
    TProjektbearbeiter* login = LoginObject();
    if (!login) return;
    TSystemContext context(*this);
    std::vector<TKernObjectId*> invalid;
    TKernObjectList* list = InvalidObjectsMember();
    for (int i = 0; i < list->Count(); ++i) invalid.push_back(list->GetObjectId(i));
    for (size_t i = invalid.size(); i-- > 0;)
        if (auto* object = dynamic_cast<TBusinessClassesRoot*>(invalid[i]->GetKernObject())) object->DeleteEintrag();
    TKernMultiLink* created = login->newlyCreatedObjectsMember();
    for (int i = created->Count() - 1; i >= 0; --i) {
        if (i >= created->Count()) continue;
        if (auto* entry = dynamic_cast<TUserEintrag*>(created->GetKernObject(i))) entry->SetnewlyCreatedByObject(nullptr);
    }
}

void TQorSession::DeriveHasGUI(TKernElement* member, bool) {
    static_cast<TBABoolean*>(member)->SetAsBoolean(!glbProjekt::IsServerMode() || glbProjekt::IsNonClassicClient());
}

void TQorSession::DeriveAppType(TKernElement* member, bool) {
    const char* type = nullptr;
    switch (glbProjekt::ClientKind()) {
        case glbProjekt::kClientClassic: type = glbProjekt::IsServerMode() ? "ClassicServer" : "Classic"; break;
        case glbProjekt::kClientWeb: type = "Web"; break;
        case glbProjekt::kClientCloud: type = "Cloud"; break;
        case glbProjekt::kClientDesktop: type = "Desktop"; break;
        default: return;
    }
    static_cast<TKernAttribute*>(member)->SetAsVariant(Variant(std::string(type)));
}

void TQorSession::DeriveInstanceName(TKernElement* member, bool) {
    static_cast<TKernAttribute*>(member)->SetAsVariant(Variant(glbProjekt::InstanceName()));
}

void TQorSession::DeriveInvalidObjects(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? InvalidObjectsSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    WatchMember(LoginMember(), subscriber, RequestResubscribe);
    TProjektbearbeiter* login = LoginObject();
    if (!login) return;
    TKernMultiLink* created = login->newlyCreatedObjectsMember();
    WatchMember(created, subscriber, RequestResubscribe);
    for (int i = created->Count() - 1; i >= 0; --i) {
        TKernObject* object = created->GetKernObject(i);
        if (object && dynamic_cast<TUserEintrag*>(object) && !IsValidEntry(object, subscriber)) list->AddKernObject(object);
    }
}

void TQorSession::DeriveProjekteAktiv(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? ProjekteAktivSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    TKernSystem* system = GetKernSystem();
    WatchMember(system->FindClassByExpressionName("Projekt"), subscriber, RequestReevaluate);
    SaveBeforeReading();
    std::unique_ptr<TKernObjectList> active = Fetch(system, "Projekt", "aktiv=1");
    for (int i = 0; i < active->Count(); ++i) list->AddKernObject(active->GetKernObject(i));
}

}  // namespace kalmor
