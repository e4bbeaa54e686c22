// The session: login by name and by reference, the derived facts of the
// client and the validation of the objects the login created (at each save
// only those that came or whose validity changed since the last one).
//
// The session (BUsersSession.cpp): DoLogin reads the ids and login names of the active users with
// a fixed statement and compares the names in the program (text::UpperCase, one folding for every
// database), so the name never reaches a statement; only the user it logs in becomes an object (a
// user loaded already is compared by the name it holds). The login's display text reaches the
// database log at DoRefLogin.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/ProcessValue.h"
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
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernSubscription.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernDefaultMapper.h"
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

// The active users whose login name, folded, is the wanted one, as objects.
// Their ids and names are read as rows; a user the object space holds
// already is compared by the name it holds. Only the users that match are
// made objects (the others are not built to log one in).
std::vector<TProjektbearbeiter*> ActiveUsersNamed(TKernSystem* system, const std::string& wanted) {
    std::vector<TProjektbearbeiter*> found;
    auto consider = [&](TKernObject* object) {
        auto* user = dynamic_cast<TProjektbearbeiter*>(object);
        if (!user || user->loginNameMember()->IsNull()) return;
        if (text::UpperCase(user->loginNameMember()->GetStringRepresentation(1)) == wanted) found.push_back(user);
    };
    auto* mapper = dynamic_cast<TKernSystemBDEMapper*>(system->GetPersistenceMapper());
    if (!mapper || !dynamic_cast<TKernSystemDefaultMapper*>(mapper)) {
        std::unique_ptr<TKernObjectList> users = Fetch(system, "Projektbearbeiter", "aktiv=1");
        for (int i = 0; i < users->Count(); ++i) consider(users->GetKernObject(i));
        return found;
    }
    std::vector<int32_t> named;
    {
        TKernMapperQuery q(*mapper);
        q->Close();
        q->GetSQL() = {"SELECT KERN_ID, loginName FROM Projektbearbeiter WHERE aktiv=1"};
        q->Open();
        TKernFields& fields = q->GetFields();
        for (; !q->Eof(); q->Next()) {
            const int32_t id = fields.Fields(0).AsInteger();
            if (TKernDefaultObjectId* known = TKernDefaultObjectId::FindId(system, id); known && known->GetKernObject()) {
                consider(known->GetKernObject());
                continue;
            }
            if (fields.Fields(1).IsNull()) continue;
            if (text::UpperCase(fields.Fields(1).AsString()) == wanted) named.push_back(id);
        }
        q->Close();
    }
    for (int32_t id : named) {
        std::unique_ptr<TKernObjectList> user = Fetch(system, "Projektbearbeiter", "KERN_ID = " + std::to_string(id));
        for (int i = 0; i < user->Count(); ++i) consider(user->GetKernObject(i));
    }
    return found;
}

bool IsValidEntry(TKernObject* object, TKernSubscriber* subscriber) {
    auto* entry = dynamic_cast<TUserEintrag*>(object);
    if (!entry) return true;
    WatchMember(entry->IsValidMember(), subscriber, RequestReevaluate);
    TBABoolean* valid = entry->IsValidMember();
    return IsTrue(valid);
}

// What the validation of a login's newly created objects has to look at
// again. An entry found invalid keeps that answer until its validity changes,
// and reading it again would only read the same answer; so the login's list
// is watched, and a validation looks at the entries that came since the last
// one and at those whose validity changed since, instead of the whole list
// at every save. Whatever else the list does (a fetch that replaces entries,
// an insertion or move, an entry of it freed) makes the next validation walk
// the whole list, as the first one does. Like the object space it serves, a
// watch is used by one thread.
class TNewlyCreatedWatch : public TKernSubscriber {
    KERN_CLASS(TNewlyCreatedWatch, TKernSubscriber)
public:
    explicit TNewlyCreatedWatch(TKernMultiLink* list) : list_(list) {
        list->AddSubscription(this, KernEventSet({EventItemAdded, EventItemReplaced, EventOrderChanged, EventValueChanged}),
                              RequestReevaluate);
        list->AddEventSubscription(this, EventDestroying, RequestReevaluate);
    }
    TNewlyCreatedWatch(const TNewlyCreatedWatch&) = delete;
    TNewlyCreatedWatch& operator=(const TNewlyCreatedWatch&) = delete;
    ~TNewlyCreatedWatch() override { CancelAllSubscriptions(); }

    void Receive(TObject* originator, int32_t event, int32_t) override {
        if (originator == static_cast<TObject*>(list_)) {
            if (event == EventDestroying) {
                list_ = nullptr;
                whole_ = true;
                pending_.clear();
            } else if (event == EventItemAdded && list_->InternalCount() > 0) {
                // An entry comes at the end of the list (an insertion tells
                // its new order too, and that makes the next walk whole).
                Note(list_->InternalId(list_->InternalCount() - 1));
            } else {
                whole_ = true;
            }
            return;
        }
        if (event == EventDestroying) {
            // An entry's object is freed (deleted or unloaded): its id may
            // stand in the list still, or be freed with it.
            whole_ = true;
            pending_.clear();
            return;
        }
        // The validity of a watched entry changed or is to be derived again.
        if (auto* member = dynamic_cast<TKernMember*>(originator))
            if (TKernObject* owner = member->GetOwningObject()) Note(owner->GetId());
    }

    // The list this watch follows; nullptr once that list is freed.
    TKernMultiLink* List() const { return list_; }
    // The next validation walks the whole list.
    bool Whole() const { return whole_; }
    // The ids to look at, in the order they were noted; the watch starts
    // noting afresh. A validation that fails on the way makes the next one
    // walk the whole list (Restart).
    std::vector<TKernObjectId*> TakePending() {
        whole_ = false;
        noted_.clear();
        return std::exchange(pending_, {});
    }
    void Restart() {
        whole_ = true;
        pending_.clear();
        noted_.clear();
    }
    // An entry found invalid: a change of its validity brings it back.
    void Watch(TUserEintrag* entry) {
        entry->IsValidMember()->AddSubscription(this, KernEventSet({EventValueChanged, EventDestroying}),
                                                RequestReevaluate);
    }

private:
    void Note(TKernObjectId* id) {
        if (whole_ || !id) return;
        if (noted_.insert(id).second) pending_.push_back(id);
    }

    TKernMultiLink* list_;
    bool whole_ = true;
    std::vector<TKernObjectId*> pending_;
    std::unordered_set<TKernObjectId*> noted_;
};

// The watches of the logins' lists of newly created objects, by list.
constinit ProcessValue<std::unordered_map<const TKernMultiLink*, std::unique_ptr<TNewlyCreatedWatch>>> newlyCreatedWatches{
    "Session.NewlyCreatedWatches"};

TNewlyCreatedWatch& WatchOf(TKernMultiLink* list) {
    auto& watches = *newlyCreatedWatches;
    auto found = watches.find(list);
    if (found != watches.end() && found->second->List() == list) return *found->second;
    // A list seen for the first time, or another one made at the address of
    // a list freed since: the watches of freed lists go.
    std::erase_if(watches, [](const auto& watch) { return !watch.second->List(); });
    return *(watches[list] = std::make_unique<TNewlyCreatedWatch>(list));
}

}  // namespace

bool TQorSession::DoLogin(const std::string& loginName, const std::string& password) {
    // The name never reaches the statement: the active users are fetched and
    // their names compared here, with the one case folding of the program.
    const std::vector<TProjektbearbeiter*> users = ActiveUsersNamed(GetKernSystem(), text::UpperCase(loginName));
    if (users.size() != 1) return false;  // none, or ambiguous
    TProjektbearbeiter* candidate = users.front();
    if (!candidate->IsPasswordValid(password)) return false;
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
    TNewlyCreatedWatch& watch = WatchOf(created);
    // Brought up to date first: what a fetch brings comes now.
    created->Count();
    try {
        if (watch.Whole()) {
            watch.TakePending();
            for (int i = created->Count() - 1; i >= 0; --i) {
                if (i >= created->Count()) continue;
                auto* entry = dynamic_cast<TUserEintrag*>(created->GetKernObject(i));
                if (!entry) continue;
                if (IsValidEntry(entry, nullptr)) entry->SetnewlyCreatedByObject(nullptr);
                else watch.Watch(entry);
            }
            return;
        }
        // The entries noted since, from the last to the first. One that left
        // the list meanwhile is passed over; its id is looked up in the list
        // only, since it may be freed with its object.
        const std::vector<TKernObjectId*> pending = watch.TakePending();
        for (size_t i = pending.size(); i-- > 0;) {
            if (created->InternalCountOfId(pending[i]) == 0) continue;
            pending[i]->EnsureKernObject();
            auto* entry = dynamic_cast<TUserEintrag*>(pending[i]->GetKernObject());
            if (!entry || entry->newlyCreatedByObject() != login) continue;
            if (IsValidEntry(entry, nullptr)) entry->SetnewlyCreatedByObject(nullptr);
            else watch.Watch(entry);
        }
    } catch (...) {
        watch.Restart();
        throw;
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
