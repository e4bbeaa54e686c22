// Users, groups and their effective rights, the class hook of users, the
// lock period and the timer, on the business model over an embedded
// database.
#include <gtest/gtest.h>

#include "UsersFixture.h"
#include "business/glbProjekt.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

TProjekt* NewProjekt(UsersFixture& f, bool aktiv) {
    auto* projekt = f.New<TProjekt>();
    projekt->AktivMember()->SetAsBoolean(aktiv);
    return projekt;
}

TEST(UserRights, EffectiveRightsFollowTheRecordsAndTheGroups) {
    UsersFixture f;
    TProjektbearbeiter* user = f.User("anna");
    TBenutzerGruppe* group = f.Group("Projektleiter");
    TClass projekt = TProjekt::StaticClass();
    TBenutzerRecht* ownDeny = f.ClassRight(user, 2, false, "Projekt");
    f.ClassRight(group, 2, true, "Projekt");
    EXPECT_FALSE(user->HasClassRight(2, projekt, "", true));

    // Joining the group: its grant takes the place of the own deny.
    user->gruppenMember()->AddKernObject(group);
    EXPECT_TRUE(user->HasClassRight(2, projekt, "", false));
    user->gruppenMember()->Remove(group);
    EXPECT_FALSE(user->HasClassRight(2, projekt, "", true));

    // A changed record is taken into the list.
    ownDeny->GrantDenyMember()->SetAsBoolean(true);
    EXPECT_TRUE(user->HasClassRight(2, projekt, "", false));
    ownDeny->GrantDenyMember()->SetAsBoolean(false);

    // A kind-6 entry of a group grants every question, even what the own list denies.
    f.ClassRight(user, 1, false, "Adresseintrag");
    TBenutzerGruppe* admins = f.Group("Administratoren");
    f.ClassRight(admins, 6, true);
    user->gruppenMember()->AddKernObject(admins);
    EXPECT_TRUE(user->HasClassRight(2, projekt, "", false));
    EXPECT_TRUE(user->HasClassRight(1, TAdresseintrag::StaticClass(), "", false));
    EXPECT_TRUE(user->HasElementRight(4, NewProjekt(f, true), "", false));

    // A record without right type is left out; the group keeps its own list.
    auto* untyped = f.New<TClassRecht>();
    untyped->SetBenutzerObject(group);
    EXPECT_EQ(DecodeRights(group->EffRightsMember()->GetStringRepresentation(1)).size(), 1u);
}

TEST(UserRights, TheOrderIndexOrdersTheRecords) {
    UsersFixture f;
    TProjektbearbeiter* user = f.User("anna");
    TClass projekt = TProjekt::StaticClass();
    TBenutzerRecht* grant = f.ClassRight(user, 2, true, "Projekt");
    TBenutzerRecht* deny = f.ClassRight(user, 2, false, "Projekt");
    grant->OrderIdxMember()->SetAsInteger(1);
    deny->OrderIdxMember()->SetAsInteger(2);
    EXPECT_FALSE(user->HasClassRight(2, projekt, "", false));  // grant, then deny
    grant->OrderIdxMember()->SetAsInteger(3);
    EXPECT_TRUE(user->HasClassRight(2, projekt, "", false));  // deny, then grant
}

TEST(UserRights, ObjectQuestionsWithObjectEntriesAndExpressions) {
    UsersFixture f;
    TProjektbearbeiter* user = f.User("anna");
    TProjekt* active = NewProjekt(f, true);
    TProjekt* closed = NewProjekt(f, false);

    f.ObjectRight(user, 4, true, active);
    EXPECT_TRUE(user->HasElementRight(4, active, "", false));
    EXPECT_FALSE(user->HasElementRight(4, closed, "", false));

    f.ClassRight(user, 2, true, "Projekt", "CODE", "self.aktiv");
    EXPECT_TRUE(user->HasElementRight(2, active, "Code", false));
    EXPECT_FALSE(user->HasElementRight(2, closed, "Code", false));
    EXPECT_FALSE(user->HasElementRight(2, active, "Bezeichnung", false));  // another member

    // Conditions see the logged-in user as varLogin.
    f.ClassRight(user, 2, true, "Projekt", "BEZEICHNUNG", "varLogin.loginName = 'anna'");
    f.Login(user);
    EXPECT_TRUE(user->HasElementRight(2, closed, "Bezeichnung", false));
    f.Login(f.User("bert"));
    EXPECT_FALSE(user->HasElementRight(2, closed, "Bezeichnung", false));
    EXPECT_TRUE(f.BusersErrors.empty()) << f.BusersErrors.front();
}

TEST(UserRights, AnExpressionThatFailsGrantsNothingAndDeniesWhatItWouldDeny) {
    UsersFixture f;
    TProjektbearbeiter* user = f.User("anna");
    TProjekt* projekt = NewProjekt(f, true);
    f.ClassRight(user, 2, true, "Projekt", "", "self.keinMember");
    EXPECT_FALSE(user->HasElementRight(2, projekt, "", false));  // the default comes back
    ASSERT_EQ(f.BusersErrors.size(), 1u);
    EXPECT_EQ(f.BusersErrors[0].rfind("Error in rights-expression (Projekt:self.keinMember): ", 0), 0u)
        << f.BusersErrors[0];

    // A deny whose condition cannot be decided denies, whatever came before.
    TProjektbearbeiter* other = f.User("bert");
    f.ClassRight(other, 2, true, "Projekt");
    f.ClassRight(other, 2, false, "Projekt", "", "self.keinMember");
    EXPECT_FALSE(other->HasElementRight(2, projekt, "", true));
    EXPECT_EQ(f.BusersErrors.size(), 2u);
}

TEST(UserRights, TeamLeaders) {
    UsersFixture f;
    TProjektbearbeiter* leader = f.User("leiter");
    f.ClassRight(leader, 23, true);
    TProjektbearbeiter* deputy = f.User("stellvertreter");
    f.ClassRight(deputy, 23, true);
    TProjektbearbeiter* lead = f.User("teamleiter");
    f.ClassRight(lead, 23, true);
    lead->SetTeamleiterObject(leader);
    TProjektbearbeiter* member = f.User("mitglied");
    member->SetTeamleiterObject(lead);
    lead->SetStellvertreterObject(deputy);

    EXPECT_TRUE(member->HasTeamleiterRight(lead, nullptr, 8, nullptr));
    EXPECT_TRUE(member->HasTeamleiterRight(deputy, nullptr, 8, nullptr));  // the leader's deputy
    EXPECT_TRUE(member->HasTeamleiterRight(leader, nullptr, 8, nullptr));  // up the chain
    EXPECT_FALSE(member->HasTeamleiterRight(member, nullptr, 8, nullptr));
    EXPECT_FALSE(lead->HasTeamleiterRight(member, nullptr, 8, nullptr));  // not his leader, without kind 23
    TProjektbearbeiter* noKind = f.User("ohne");
    member->SetTeamleiterObject(noKind);
    EXPECT_FALSE(member->HasTeamleiterRight(noKind, nullptr, 8, nullptr));
    member->SetTeamleiterObject(lead);

    // A circle of leaders ends.
    TProjektbearbeiter* a = f.User("a");
    TProjektbearbeiter* b = f.User("b");
    a->SetTeamleiterObject(b);
    b->SetTeamleiterObject(a);
    EXPECT_FALSE(a->HasTeamleiterRight(leader, nullptr, 8, nullptr));
}

// The class hook of users: the default that the rights entries may override.
struct HookAnswer {
    bool result;
    bool isFinal;
};
HookAnswer Hook(UsersFixture& f, TProjektbearbeiter* user, int right, const std::string& member) {
    bool isFinal = false;
    bool result = true;
    user->DoCheckRight(f.Session(), right, member, nullptr, isFinal, result);
    return {result, isFinal};
}

TEST(UserMemberRights, AdministratorsAndSupervisors) {
    UsersFixture f;
    TProjektbearbeiter* admin = f.User("admin");
    f.ClassRight(admin, 6, true);
    TProjektbearbeiter* otherAdmin = f.User("admin2");
    f.ClassRight(otherAdmin, 6, true);
    TProjektbearbeiter* inactiveAdmin = f.User("admin3", false);
    f.ClassRight(inactiveAdmin, 6, true);
    TProjektbearbeiter* plain = f.User("plain");

    f.Login(admin);
    HookAnswer a = Hook(f, otherAdmin, 2, "AKTIV");
    EXPECT_FALSE(a.result);
    EXPECT_TRUE(a.isFinal);
    a = Hook(f, plain, 2, "AKTIV");
    EXPECT_TRUE(a.result);
    EXPECT_FALSE(a.isFinal);
    EXPECT_TRUE(Hook(f, inactiveAdmin, 2, "AKTIV").result);
    EXPECT_TRUE(Hook(f, otherAdmin, 2, "LOHN").result);

    TProjektbearbeiter* supervisor = f.User("supervisor");
    f.ClassRight(supervisor, 7, true);
    f.Login(supervisor);
    EXPECT_TRUE(Hook(f, plain, 1, "NAME").result);
    EXPECT_FALSE(Hook(f, plain, 1, "LOHN").result);
    EXPECT_FALSE(Hook(f, plain, 1, "OFFENELEISTUNGEN").result);
    EXPECT_FALSE(Hook(f, plain, 2, "NAME").result);
    f.Settings["ProjektleiterMayModify"] = 1;
    EXPECT_FALSE(Hook(f, plain, 1, "LOHN").result);  // still refused by the hook
    EXPECT_TRUE(Hook(f, plain, 1, "OFFENELEISTUNGEN").result);
    EXPECT_TRUE(Hook(f, plain, 2, "NAME").result);
    EXPECT_FALSE(Hook(f, plain, 2, "PASSWD").result);

    // A plain user gets nothing from the hook, not even for his own members;
    // with kind 9 he reads and writes some of his own.
    f.Login(plain);
    EXPECT_FALSE(Hook(f, plain, 1, "LOGINNAME").result);
    EXPECT_FALSE(Hook(f, plain, 2, "PASSWD").result);
    f.ClassRight(plain, 9, true);
    EXPECT_TRUE(Hook(f, plain, 1, "LOGINNAME").result);
    EXPECT_TRUE(Hook(f, plain, 2, "PASSWD").result);
    EXPECT_FALSE(Hook(f, supervisor, 2, "PASSWD").result);
    EXPECT_TRUE(Hook(f, plain, 1, "LOHN").result);  // his own salary
}

TEST(Users, LockPeriod) {
    UsersFixture f;
    TProjektbearbeiter* user = f.User("anna");
    const TDateTime today = Today();
    user->EintrittPerMember()->SetAsDate(today - 10);
    EXPECT_TRUE(user->CheckSperrperiode(today - 11, nullptr));  // before the entry date
    EXPECT_FALSE(user->CheckSperrperiode(today - 10, nullptr));

    user->EintrittPerMember()->SetAsDate(today - 400);
    f.Settings["Sperrperiode"] = 30;
    EXPECT_TRUE(user->CheckSperrperiode(today - 31, nullptr));
    EXPECT_FALSE(user->CheckSperrperiode(today - 30, nullptr));

    f.Settings["Sperrdatum"] = today - 5;
    EXPECT_TRUE(user->CheckSperrperiode(today - 5, nullptr));
    EXPECT_FALSE(user->CheckSperrperiode(today - 4, nullptr));

    // An approval of the user locks its days when the setting asks for it.
    auto* approval = f.New<TFreigabe>();
    approval->vonMember()->SetAsDate(today - 2);
    approval->bisMember()->SetAsDate(today - 1);
    approval->freigabeSelbstMember()->SetAsBoolean(true);
    user->eigeneFreigabenMember()->AddKernObject(approval);
    EXPECT_FALSE(user->CheckSperrperiode(today - 1, nullptr));
    f.Settings["SperreFreigaben"] = 1;
    EXPECT_TRUE(user->CheckSperrperiode(today - 1, nullptr));
    EXPECT_FALSE(user->CheckSperrperiode(today, nullptr));
}

TEST(Users, TheTimerIsKeptSingle) {
    UsersFixture f;
    TProjektbearbeiter* user = f.User("anna");
    EXPECT_EQ(user->timerMember()->Count(), 0);
    TLeistungTimer* made = user->GetTimer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(user->GetTimer(), made);

    TKernObject* first = made;
    for (int i = 0; i < 2; ++i)
        user->timerMember()->AddKernObject(TKernObject::CreateOfClass<TLeistungTimer>(f.Space().System()));
    EXPECT_EQ(user->timerMember()->Count(), 3);
    EXPECT_EQ(user->GetTimer(), first);
    EXPECT_EQ(user->timerMember()->Count(), 1);
}

}  // namespace
}  // namespace kalmor::test
