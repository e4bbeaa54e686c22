/*
 * Builds users, groups, right records and settings for tests in an object space held in memory or
 * stored in a database. Both ways of granting a right end in one record linked to a shared right
 * type and then to its owner, and the owner's link is what ClearRights undoes. The fixture owns
 * the space and collects matching error events from the process log while it lives.
 */
#include "UsersFixture.h"

#include "business/common/glbProjekt.h"
#include "kern/KernRTInfo.h"
#include "ocl/KernOcl.h"

namespace kalmor::test {

namespace {

// The right type of the kind in the object space, made when missing.
TRechtTyp* KindOf(TKernSystem* system, int kind) {
    // Linear search by index, so a second request for kind 2 returns the type made by the first. A
    // type whose index is null is passed over rather than read as a number.
    TKernClass* types = system->GetClassByExpressionName("RechtTyp");
    for (int i = 0; i < types->Count(); ++i) {
        auto* type = static_cast<TRechtTyp*>(types->GetKernObject(i));
        if (!type->IdxMember()->IsNull() && type->IdxMember()->GetAsInteger() == kind) return type;
    }
    auto* type = TKernObject::CreateOfClass<TRechtTyp>(system);
    type->IdxMember()->SetAsInteger(kind);
    type->CanDenyMember()->SetAsBoolean(true);
    type->BezeichnungMember()->SetAsString("Recht " + std::to_string(kind));
    return type;
}

}  // namespace

// Works in the user's own object space, so it needs no fixture. An empty cls leaves the class list
// empty, which makes the record general.
TClassRecht* GiveRight(TAbstractUser* user, int kind, bool grant, const std::string& cls, const std::string& member,
                       const std::string& expression) {
    TKernSystem* system = user->GetKernSystem();
    auto* record = TKernObject::CreateOfClass<TClassRecht>(system);
    if (!cls.empty()) record->KlassenMember()->Add(system->GetSystemRTInfo()->FindClassByExpressionName(cls));
    record->SetRechtTypObject(KindOf(system, kind));
    record->GrantDenyMember()->SetAsBoolean(grant);
    record->MemberNameMember()->SetAsString(member);
    record->ExpressionMember()->SetAsString(expression);
    // Linked last, so the record already has its type, grant flag and expression when it reaches
    // the user.
    record->SetBenutzerObject(user);
    return record;
}

// Detaches the records without deleting them. Taking index 0 each time relies on the link
// shrinking as each record lets go of its user.
void ClearRights(TAbstractUser* user) {
    TKernMultiLink* records = user->RechteMember();
    while (records->Count() > 0) static_cast<TBenutzerRecht*>(records->GetKernObject(0))->SetBenutzerObject(nullptr);
}

UsersFixture::UsersFixture(bool stored) {
    TKernOcl::RegisterAsSystemEvaluator();
    // Exactly one of the two pointers is set, and System and Session choose by stored_. Reopen,
    // Load and Stored dereference stored_, so they need a fixture made with true.
    if (stored)
        stored_ = std::make_unique<SystemSpace>();
    else
        memory_ = std::make_unique<BusinessSpace>(BusinessSpace::InMemory{});
    InitLogging(false);
    AddLogEventAppender("busers", [this](const LogEvent& e) {
        if (e.Category == "kalmor.busers" && e.Level == "ERROR") BusersErrors.push_back(e.Message);
    });
}

// The appender captured this, so it must go before BusersErrors is destroyed.
UsersFixture::~UsersFixture() {
    RemoveLogEventAppender("busers");
}

TProjektbearbeiter* UsersFixture::User(const std::string& login, bool aktiv) {
    auto* user = New<TProjektbearbeiter>();
    user->loginNameMember()->SetAsString(login);
    user->NameMember()->SetAsString(login);
    user->AktivMember()->SetAsBoolean(aktiv);
    return user;
}

TProjektbearbeiter* UsersFixture::Admin(const std::string& login) {
    TProjektbearbeiter* admin = User(login);
    ClassRight(admin, kRightAdmin, true);
    return admin;
}

TBenutzerGruppe* UsersFixture::Group(const std::string& name) {
    auto* group = New<TNormalGruppe>();
    group->BezeichnungMember()->SetAsString(name);
    return group;
}

TBenutzerRecht* UsersFixture::ClassRight(TAbstractUser* owner, int kind, bool grant, const std::string& cls,
                                         const std::string& member, const std::string& expression) {
    return GiveRight(owner, kind, grant, cls, member, expression);
}

template <class T>
T* UsersFixture::Setting(const std::string& name) const {
    // A property of the name but of another type fails the cast and counts as missing, so a new
    // one is made.
    if (auto* p = dynamic_cast<T*>(TProperty::PropertyByName(name))) return p;
    T* p = New<T>();
    p->PropertyNameMember()->SetAsString(name);
    return p;
}

void UsersFixture::SetBool(const std::string& name, bool value) const {
    Setting<TBooleanProperty>(name)->PropertyValueMember()->SetAsBoolean(value);
}

void UsersFixture::SetInteger(const std::string& name, int32_t value) const {
    Setting<TIntegerProperty>(name)->PropertyValueMember()->SetAsInteger(value);
}

void UsersFixture::SetDate(const std::string& name, TDateTime value) const {
    Setting<TDateTimeProperty>(name)->PropertyValueMember()->SetAsDate(value);
}

// The record is made in the fixture's space but its right type in the owner's, so the owner must
// come from this fixture.
TBenutzerRecht* UsersFixture::ObjectRight(TAbstractUser* owner, int kind, bool grant, TEintrag* object) {
    auto* record = New<TObjektRecht>();
    record->SeteintragObject(object);
    record->SetRechtTypObject(KindOf(owner->GetKernSystem(), kind));
    record->GrantDenyMember()->SetAsBoolean(grant);
    record->SetBenutzerObject(owner);
    return record;
}

}  // namespace kalmor::test
