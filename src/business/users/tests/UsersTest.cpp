// Users, groups and their effective rights, the class hook of users, the
// lock period and the timer, on the business model over an embedded
// database.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "business/tests/UsersFixture.h"
#include "business/links/BLinks.h"
#include "business/core/SystemContext.h"
#include "business/common/glbProjekt.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Creates the project through the fixture and sets only its aktiv member, the value that the
// condition self.aktiv reads in the tests on expressions. Nothing is saved here; a test that wants
// the project in the database has to call Save itself.
TProjekt* NewProjekt(UsersFixture& f, bool aktiv) {
    auto* projekt = f.New<TProjekt>();
    projekt->AktivMember()->SetAsBoolean(aktiv);
    return projekt;
}

// Puts one question after each change to a record or a membership, without saving in between, so
// the answers show that effective rights follow at once. The last argument is the answer given
// when no entry decides. Here it is the opposite of the expected result in each question, so that
// the default cannot pass for a right.
TEST(UserRights, EffectiveRightsFollowTheRecordsAndTheGroups) {
    // Each test in this file that uses Save, Reopen or Stored constructs its fixture with true.
    UsersFixture f(true);
    TProjektbearbeiter* user = f.User("anna");
    TBenutzerGruppe* group = f.Group("Projektleiter");
    TClass projekt = TProjekt::StaticClass();
    TBenutzerRecht* ownDeny = f.ClassRight(user, kRightWrite, false, "Projekt");
    f.ClassRight(group, kRightWrite, true, "Projekt");
    EXPECT_FALSE(user->HasClassRight(kRightWrite, projekt, "", true));

    // Joining the group: its grant takes the place of the own deny.
    user->gruppenMember()->AddKernObject(group);
    EXPECT_TRUE(user->HasClassRight(kRightWrite, projekt, "", false));
    user->gruppenMember()->Remove(group);
    EXPECT_FALSE(user->HasClassRight(kRightWrite, projekt, "", true));

    // A changed record is taken into the list.
    ownDeny->GrantDenyMember()->SetAsBoolean(true);
    EXPECT_TRUE(user->HasClassRight(kRightWrite, projekt, "", false));
    // Back to deny before the kind-6 part, so that the write grant seen there can come only from
    // the administrators' group and not from this record.
    ownDeny->GrantDenyMember()->SetAsBoolean(false);

    // A kind-6 entry of a group grants every question, even what the own list denies.
    f.ClassRight(user, kRightRead, false, "Adresseintrag");
    TBenutzerGruppe* admins = f.Group("Administratoren");
    f.ClassRight(admins, kRightAdmin, true);
    user->gruppenMember()->AddKernObject(admins);
    // The three questions differ in what the user has of his own: a deny on Projekt, a deny on
    // reading Adresseintrag, and no entry at all for deleting. The group's entry has to grant all
    // three.
    EXPECT_TRUE(user->HasClassRight(kRightWrite, projekt, "", false));
    EXPECT_TRUE(user->HasClassRight(kRightRead, TAdresseintrag::StaticClass(), "", false));
    EXPECT_TRUE(user->HasElementRight(kRightDelete, NewProjekt(f, true), "", false));

    // A record without right type is left out; the group keeps its own list.
    auto* untyped = f.New<TClassRecht>();
    // The group now owns two records, its write grant on Projekt and this one without a type. One
    // decoded entry therefore means that the untyped record was skipped, and that the kind-6 entry
    // of the other group has not leaked in.
    untyped->SetBenutzerObject(group);
    EXPECT_EQ(DecodeRights(group->EffRightsMember()->GetStringRepresentation(1)).size(), 1u);
}

// Two records for the same kind and class contradict each other, so only their order can decide;
// the one with the higher index has the last word.
TEST(UserRights, TheOrderIndexOrdersTheRecords) {
    UsersFixture f(true);
    TProjektbearbeiter* user = f.User("anna");
    TClass projekt = TProjekt::StaticClass();
    TBenutzerRecht* grant = f.ClassRight(user, kRightWrite, true, "Projekt");
    TBenutzerRecht* deny = f.ClassRight(user, kRightWrite, false, "Projekt");
    grant->OrderIdxMember()->SetAsInteger(1);
    deny->OrderIdxMember()->SetAsInteger(2);
    EXPECT_FALSE(user->HasClassRight(kRightWrite, projekt, "", false));  // grant, then deny
    // Only the grant moves, from 1 to 3, past the deny at 2. The effective list must be ordered
    // anew by the index, not by the order in which the records were made, which is still grant
    // before deny.
    grant->OrderIdxMember()->SetAsInteger(3);
    EXPECT_TRUE(user->HasClassRight(kRightWrite, projekt, "", false));  // deny, then grant
}

TEST(UserRights, ObjectQuestionsWithObjectEntriesAndExpressions) {
    UsersFixture f;
    TProjektbearbeiter* user = f.User("anna");
    TProjekt* active = NewProjekt(f, true);
    TProjekt* closed = NewProjekt(f, false);

    // An object entry covers exactly one object. The closed project is of the same class, but gets
    // only the default, false.
    f.ObjectRight(user, kRightDelete, true, active);
    EXPECT_TRUE(user->HasElementRight(kRightDelete, active, "", false));
    EXPECT_FALSE(user->HasElementRight(kRightDelete, closed, "", false));

    // The entry grants only when class, member and condition all fit. For the closed project
    // self.aktiv is false, and for Bezeichnung the member differs. The record holds CODE while the
    // question says Code, so the case of a member name does not matter.
    f.ClassRight(user, kRightWrite, true, "Projekt", "CODE", "self.aktiv");
    EXPECT_TRUE(user->HasElementRight(kRightWrite, active, "Code", false));
    EXPECT_FALSE(user->HasElementRight(kRightWrite, closed, "Code", false));
    EXPECT_FALSE(user->HasElementRight(kRightWrite, active, "Bezeichnung", false));  // another member

    // Conditions see the logged-in user as varLogin.
    f.ClassRight(user, kRightWrite, true, "Projekt", "BEZEICHNUNG", "varLogin.loginName = 'anna'");
    f.Login(user);
    EXPECT_TRUE(user->HasElementRight(kRightWrite, closed, "Bezeichnung", false));
    // The question still goes to the same user with the same records; only the login changes.
    // varLogin is thus the one logged in, not the one whose rights are asked.
    f.Login(f.User("bert"));
    EXPECT_FALSE(user->HasElementRight(kRightWrite, closed, "Bezeichnung", false));
    // A condition that is merely false is not an error, so the log must be empty. The streamed
    // front() is evaluated only when the assertion fails, that is, when there is an entry to show.
    EXPECT_TRUE(f.BusersErrors.empty()) << f.BusersErrors.front();
}

// A failing condition is treated differently for grants and denies: a grant drops out and leaves
// the answer as it was, while a deny takes effect. Either way the failure is logged and no
// exception reaches the caller.
TEST(UserRights, AnExpressionThatFailsGrantsNothingAndDeniesWhatItWouldDeny) {
    UsersFixture f(true);
    TProjektbearbeiter* user = f.User("anna");
    TProjekt* projekt = NewProjekt(f, true);
    f.ClassRight(user, kRightWrite, true, "Projekt", "", "self.keinMember");
    EXPECT_FALSE(user->HasElementRight(kRightWrite, projekt, "", false));  // the default comes back
    ASSERT_EQ(f.BusersErrors.size(), 1u);
    // rfind with start position 0 tests for a prefix. The text after the colon comes from the
    // evaluation of the expression and is deliberately not compared.
    EXPECT_EQ(f.BusersErrors[0].rfind("Error in rights-expression (Projekt:self.keinMember): ", 0), 0u)
        << f.BusersErrors[0];

    // A deny whose condition cannot be decided denies, whatever came before.
    TProjektbearbeiter* other = f.User("bert");
    f.ClassRight(other, kRightWrite, true, "Projekt");
    f.ClassRight(other, kRightWrite, false, "Projekt", "", "self.keinMember");
    // Both the earlier grant and the default would give true, so only the undecidable deny can
    // explain false.
    EXPECT_FALSE(other->HasElementRight(kRightWrite, projekt, "", true));
    // One more entry than before: the unconditional grant of the same user logs nothing, the
    // failing deny logs once for its question.
    EXPECT_EQ(f.BusersErrors.size(), 2u);
}

// Builds the chain mitglied, teamleiter, leiter, with stellvertreter as deputy of teamleiter;
// those three above the member hold the team leader kind. The user asked is the one being led and
// the first argument is the possible leader, so swapping the two asks a different question.
TEST(UserRights, TeamLeaders) {
    UsersFixture f(true);
    TProjektbearbeiter* leader = f.User("leiter");
    f.ClassRight(leader, kRightTeamLeader, true);
    TProjektbearbeiter* deputy = f.User("stellvertreter");
    f.ClassRight(deputy, kRightTeamLeader, true);
    TProjektbearbeiter* lead = f.User("teamleiter");
    f.ClassRight(lead, kRightTeamLeader, true);
    lead->SetTeamleiterObject(leader);
    TProjektbearbeiter* member = f.User("mitglied");
    member->SetTeamleiterObject(lead);
    lead->SetStellvertreterObject(deputy);

    EXPECT_TRUE(member->HasTeamleiterRight(lead, nullptr, RequestReevaluate, nullptr));
    EXPECT_TRUE(member->HasTeamleiterRight(deputy, nullptr, RequestReevaluate, nullptr));  // the leader's deputy
    EXPECT_TRUE(member->HasTeamleiterRight(leader, nullptr, RequestReevaluate, nullptr));  // up the chain
    // Nobody counts as his own leader.
    EXPECT_FALSE(member->HasTeamleiterRight(member, nullptr, RequestReevaluate, nullptr));
    EXPECT_FALSE(lead->HasTeamleiterRight(member, nullptr, RequestReevaluate, nullptr));  // not his leader, without kind 23
    // This user becomes the direct leader but holds no team leader entry. The link alone is not
    // enough; the kind must be there too.
    TProjektbearbeiter* noKind = f.User("ohne");
    member->SetTeamleiterObject(noKind);
    EXPECT_FALSE(member->HasTeamleiterRight(noKind, nullptr, RequestReevaluate, nullptr));
    member->SetTeamleiterObject(lead);

    // A circle of leaders ends.
    TProjektbearbeiter* a = f.User("a");
    TProjektbearbeiter* b = f.User("b");
    a->SetTeamleiterObject(b);
    b->SetTeamleiterObject(a);
    EXPECT_FALSE(a->HasTeamleiterRight(leader, nullptr, RequestReevaluate, nullptr));
}

// The class hook of users: the default that the rights entries may override.
struct HookAnswer {
    bool result;
    // Set when the answer stands whatever the rights entries say; otherwise an entry can still
    // overrule the result.
    bool isFinal;
};
// Puts a single question to the hook, past the session and the rights entries it would consult.
// The user passed in is the target; the one whose rights count is whoever is logged in. Since
// result starts as true, a false was certainly written by the hook, while a true may just be the
// start value left alone.
HookAnswer Hook(UsersFixture& f, TProjektbearbeiter* user, int right, const std::string& member) {
    bool isFinal = false;
    bool result = true;
    user->DoCheckRight(f.Session(), right, member, nullptr, isFinal, result);
    return {result, isFinal};
}

// Two active administrators, an inactive one, a plain user and a supervisor
// (kind 7), as the member rights of users tell them apart.
struct RightsCast {
    TProjektbearbeiter* admin;
    TProjektbearbeiter* otherAdmin;
    TProjektbearbeiter* inactiveAdmin;
    TProjektbearbeiter* plain;
    TProjektbearbeiter* supervisor;
};

RightsCast MakeRightsCast(UsersFixture& f) {
    // The braces fill the members by position, and the tests take the cast apart by position too.
    // A new member must therefore be added in the same place in the struct, here and in each
    // structured binding.
    RightsCast cast{f.User("admin"), f.User("admin2"), f.User("admin3", false), f.User("plain"), f.User("supervisor")};
    f.ClassRight(cast.admin, kRightAdmin, true);
    f.ClassRight(cast.otherAdmin, kRightAdmin, true);
    // The inactive administrator gets the same entry as the other two, so that only his missing
    // active state tells him apart.
    f.ClassRight(cast.inactiveAdmin, kRightAdmin, true);
    f.ClassRight(cast.supervisor, kRightSupervisor, true);
    return cast;
}

TEST(UserMemberRights, AdministratorsAndSupervisors) {
    UsersFixture f(true);
    auto [admin, otherAdmin, inactiveAdmin, plain, supervisor] = MakeRightsCast(f);

    f.Login(admin);
    // The one final refusal in this test: an administrator may not write AKTIV on another active
    // administrator. Because isFinal is set, his own kind-6 entry cannot bring the right back.
    HookAnswer a = Hook(f, otherAdmin, 2, "AKTIV");
    EXPECT_FALSE(a.result);
    EXPECT_TRUE(a.isFinal);
    a = Hook(f, plain, 2, "AKTIV");
    EXPECT_TRUE(a.result);
    EXPECT_FALSE(a.isFinal);
    // Each of these two questions drops one condition of the final refusal: first the target is no
    // longer active, then the member is no longer AKTIV.
    EXPECT_TRUE(Hook(f, inactiveAdmin, 2, "AKTIV").result);
    EXPECT_TRUE(Hook(f, otherAdmin, 2, "LOHN").result);

    f.Login(supervisor);
    EXPECT_TRUE(Hook(f, plain, 1, "NAME").result);
    EXPECT_FALSE(Hook(f, plain, 1, "LOHN").result);
    EXPECT_FALSE(Hook(f, plain, 1, "OFFENELEISTUNGEN").result);
    EXPECT_FALSE(Hook(f, plain, 2, "NAME").result);
    // The setting opens writing NAME and reading OFFENELEISTUNGEN to a supervisor. Reading LOHN
    // and writing PASSWD stay refused, so it is not a general release.
    f.SetBool("ProjektleiterMayModify", true);
    EXPECT_FALSE(Hook(f, plain, 1, "LOHN").result);  // still refused by the hook
    EXPECT_TRUE(Hook(f, plain, 1, "OFFENELEISTUNGEN").result);
    EXPECT_TRUE(Hook(f, plain, 2, "NAME").result);
    EXPECT_FALSE(Hook(f, plain, 2, "PASSWD").result);

    // A plain user gets nothing from the hook, not even for his own members;
    // with kind 9 he reads and writes some of his own.
    f.Login(plain);
    EXPECT_FALSE(Hook(f, plain, 1, "LOGINNAME").result);
    EXPECT_FALSE(Hook(f, plain, 2, "PASSWD").result);
    // Added while the user is already logged in; the next questions must take it into account
    // without a new login.
    f.ClassRight(plain, kRightSelfTracking, true);
    EXPECT_TRUE(Hook(f, plain, 1, "LOGINNAME").result);
    EXPECT_TRUE(Hook(f, plain, 2, "PASSWD").result);
    // Kind 9 reaches only the user's own record. The same member that was just granted is refused
    // on somebody else.
    EXPECT_FALSE(Hook(f, supervisor, 2, "PASSWD").result);
    EXPECT_TRUE(Hook(f, plain, 1, "LOHN").result);  // his own salary
}

// CheckSperrperiode answers true for a locked day. Four sources of a lock are added one after the
// other, each reaching further towards today than the one before, and each is tested on the last
// locked day and the first open day.
TEST(Users, LockPeriod) {
    UsersFixture f(true);
    TProjektbearbeiter* user = f.User("anna");
    // Read once, so that all day offsets set up and asked in this test count from the same date.
    const TDateTime today = Today();
    user->EintrittPerMember()->SetAsDate(today - 10);
    EXPECT_TRUE(user->CheckSperrperiode(today - 11, nullptr));  // before the entry date
    EXPECT_FALSE(user->CheckSperrperiode(today - 10, nullptr));

    // Moves the entry date far back; at ten days ago it would still lock the days that the 30-day
    // period is to decide.
    user->EintrittPerMember()->SetAsDate(today - 400);
    // With 30 days the limit itself is still open: today - 31 is locked, today - 30 is not.
    f.SetInteger("Sperrperiode", 30);
    EXPECT_TRUE(user->CheckSperrperiode(today - 31, nullptr));
    EXPECT_FALSE(user->CheckSperrperiode(today - 30, nullptr));

    // The lock date includes its own day, unlike the two limits before: today - 5 is locked and
    // today - 4 is the first open day. Being later than the 30-day limit, it is the one that
    // decides.
    f.SetDate("Sperrdatum", today - 5);
    EXPECT_TRUE(user->CheckSperrperiode(today - 5, nullptr));
    EXPECT_FALSE(user->CheckSperrperiode(today - 4, nullptr));

    // An approval of the user locks its days when the setting asks for it.
    auto* approval = f.New<TFreigabe>();
    // The approval covers today - 2 to today - 1, both after the lock date. Yesterday is therefore
    // open until the setting is on and locked afterwards, while today lies beyond the end of the
    // approval and stays open.
    approval->vonMember()->SetAsDate(today - 2);
    approval->bisMember()->SetAsDate(today - 1);
    approval->freigabeSelbstMember()->SetAsBoolean(true);
    user->eigeneFreigabenMember()->AddKernObject(approval);
    EXPECT_FALSE(user->CheckSperrperiode(today - 1, nullptr));
    f.SetBool("SperreFreigaben", true);
    EXPECT_TRUE(user->CheckSperrperiode(today - 1, nullptr));
    EXPECT_FALSE(user->CheckSperrperiode(today, nullptr));
}

// GetTimer creates a timer when there is none, returns the existing one on further calls, and
// clears away surplus ones. Callers can rely on one timer per user after the call, even if the
// list held more before.
TEST(Users, TheTimerIsKeptSingle) {
    UsersFixture f(true);
    TProjektbearbeiter* user = f.User("anna");
    EXPECT_EQ(user->timerMember()->Count(), 0);
    TLeistungTimer* made = user->GetTimer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(user->GetTimer(), made);

    TKernObject* first = made;
    // Adds two timers straight to the list, past GetTimer, because GetTimer itself would not make
    // a second one.
    for (int i = 0; i < 2; ++i)
        user->timerMember()->AddKernObject(TKernObject::CreateOfClass<TLeistungTimer>(f.System()));
    EXPECT_EQ(user->timerMember()->Count(), 3);
    // This call does the tidying: it keeps the first timer, the one already handed out, and
    // removes the other two. Only then does the count drop from 3 to 1.
    EXPECT_EQ(user->GetTimer(), first);
    EXPECT_EQ(user->timerMember()->Count(), 1);

    // The two that went are gone from the database too.
    f.Save();
    // The id is taken after Save and before Reopen. From then on the test works only with objects
    // loaded by id and not with pointers from before.
    const int32_t id = KernDbValueOf(user->GetId());
    f.Reopen();
    EXPECT_EQ(static_cast<TProjektbearbeiter*>(f.Load(id))->timerMember()->Count(), 1);
    EXPECT_EQ(f.Stored().Scalar("SELECT COUNT(*) FROM LeistungTimer").AsInteger(), 1);
}

// ------------------------------------------------------------ passwords

// The user changes his own password (kind 9 lets him write it).
TProjektbearbeiter* SelfTracker(UsersFixture& f) {
    TProjektbearbeiter* user = f.User("anna");
    f.ClassRight(user, kRightSelfTracking, true);
    // Whether a password may be changed depends on the logged-in user, so the entry alone would
    // not do. Tests that reopen the database have to log the user in again.
    f.Login(user);
    return user;
}

TEST(Passwords, TheSettingsRefuseWithOneLinePerConfiguredRequirement) {
    const std::string length8 = "Das Passwort muss mindestens 8 Zeichen enthalten.";
    const std::string cases = "Das Passwort muss mindestens einen Gross- und Kleinbuchstaben enthalten.";
    const std::string digit = "Das Passwort muss mindestens eine Zahl enthalten.";
    const std::string special = "Das Passwort muss mindestens ein Sonderzeichen enthalten.";
    struct Case {
        int length, requirements;
        const char* password;
        std::string refusal;  // empty: accepted
    };
    // Level 1 asks for upper and lower case, level 2 also for a digit, level 3 also for a special
    // character. When a password misses one of them, the refusal names all that the level asks
    // for: abc1!x lacks only a capital but gets three lines. Length is checked separately and its
    // line comes first, so Ab1! fails on length alone and still gets all four. The underscore
    // counts as a special character, and Ä as a capital.
    const Case table[] = {
        {8, 0, "abc", length8},
        {8, 0, "abcdefgh", ""},
        {0, 3, "Abc1!x", ""},
        {0, 3, "abc1!x", cases + "\r\n" + digit + "\r\n" + special},
        {0, 3, "ABC1!X", cases + "\r\n" + digit + "\r\n" + special},
        {0, 3, "Abc1x", cases + "\r\n" + digit + "\r\n" + special},
        {0, 3, "Abc_1", ""},
        {0, 2, "Abcdef", cases + "\r\n" + digit},
        {0, 1, "Äbc", ""},
        {8, 3, "Ab1!", length8 + "\r\n" + cases + "\r\n" + digit + "\r\n" + special},
    };
    UsersFixture f(true);
    TProjektbearbeiter* user = SelfTracker(f);
    // Gives the user a password first, so that the check for an unchanged one compares against a
    // real value and not against an empty member.
    ASSERT_TRUE(user->ChangePassword("vorher"));
    for (const Case& c : table) {
        SCOPED_TRACE(c.password);
        f.SetInteger("PasswordLength", c.length);
        f.SetInteger("PasswordRequirements", c.requirements);
        // Read anew in each round, because an accepted password replaces the stored one and the
        // next refusal must leave that one in place.
        const std::string before = user->passwdMember()->GetAsString();
        // A password against the rules raises EGuiError; it does not return false. The inner
        // expectation is therefore reached only when nothing was thrown, and MessageOf then yields
        // the text (no error).
        const std::string message = MessageOf<EGuiError>([&] { EXPECT_TRUE(user->ChangePassword(c.password)); });
        if (c.refusal.empty()) {
            EXPECT_EQ(message, "(no error)");
            EXPECT_TRUE(user->IsPasswordValid(c.password));
        } else {
            EXPECT_EQ(message, c.refusal);
            EXPECT_EQ(user->passwdMember()->GetAsString(), before);  // the old password stays
        }
    }
}

TEST(Passwords, TheStoredPasswordIsAHashThatChecksAfterReloading) {
    UsersFixture f(true);
    TProjektbearbeiter* user = SelfTracker(f);
    ASSERT_TRUE(user->ChangePassword("Geheim-42"));
    f.Save();
    const int32_t id = KernDbValueOf(user->GetId());
    f.Reopen();
    // Reads the column by SQL, past the object, so that the check sees what is really in the
    // database.
    const std::string stored =
        f.Stored().Scalar("SELECT passwd FROM Projektbearbeiter WHERE KERN_ID = " + std::to_string(id)).AsString();
    // The stored value must carry the prefix $s1$ and must not contain the password in plain text
    // anywhere.
    EXPECT_EQ(stored.rfind("$s1$", 0), 0u) << stored;
    EXPECT_EQ(stored.find("Geheim-42"), std::string::npos);
    auto* reloaded = static_cast<TProjektbearbeiter*>(f.Load(id));
    EXPECT_TRUE(reloaded->IsPasswordValid("Geheim-42"));
    EXPECT_FALSE(reloaded->IsPasswordValid("geheim-42"));
    EXPECT_FALSE(reloaded->IsPasswordValid(""));

    // An empty password (no rules) clears the stored one.
    f.Login(reloaded);
    // Both rules are switched off, so that the empty password is not refused for its length or its
    // characters.
    f.SetInteger("PasswordLength", 0);
    f.SetInteger("PasswordRequirements", 0);
    ASSERT_TRUE(reloaded->ChangePassword(""));
    EXPECT_EQ(reloaded->passwdMember()->GetAsString(), "");
    // With nothing stored only the empty password fits; the earlier one must no longer be
    // accepted.
    EXPECT_TRUE(reloaded->IsPasswordValid(""));
    EXPECT_FALSE(reloaded->IsPasswordValid("Geheim-42"));
}

TEST(Passwords, WithoutTheWriteRightNothingChanges) {
    UsersFixture f(true);
    TProjektbearbeiter* other = f.User("bert");
    // Logs in anna, so bert's password is somebody else's and kind 9 does not cover it. The
    // missing right shows as a return value of false, not as an exception.
    TProjektbearbeiter* user = SelfTracker(f);
    EXPECT_FALSE(other->ChangePassword("neu"));
    EXPECT_EQ(other->passwdMember()->GetAsString(), "");
    // The same text on her own record is accepted, so the refusal before was about the right and
    // not about the password.
    EXPECT_TRUE(user->ChangePassword("neu"));
}

// ------------------------------------------------------------ rights on users through the session

TEST(UserMemberRights, TheSessionsVerdictOnAdministratorsAndSupervisors) {
    UsersFixture f(true);
    auto [admin, otherAdmin, inactiveAdmin, plain, supervisor] = MakeRightsCast(f);
    f.Save();
    // The earlier test of the same cast asks the hook alone; here the session joins the hook's
    // answer with the rights entries of the logged-in user, which is the verdict callers get.
    TQorSession* session = f.Session();

    // Kind 6 grants everything, except deactivating another active administrator.
    f.Login(admin);
    // The kind-6 entry would grant this write, but the hook's refusal is final and is not put to
    // the entries.
    EXPECT_FALSE(otherAdmin->CheckRight(session, kRightWrite, "Aktiv"));
    EXPECT_TRUE(otherAdmin->CheckRight(session, kRightWrite, "Name"));
    EXPECT_TRUE(plain->CheckRight(session, kRightWrite, "Aktiv"));
    EXPECT_TRUE(inactiveAdmin->CheckRight(session, kRightWrite, "Aktiv"));

    // A supervisor reads names, not salaries; he changes nothing without
    // "ProjektleiterMayModify".
    f.Login(supervisor);
    EXPECT_TRUE(plain->CheckRight(session, kRightRead, "Name"));
    EXPECT_FALSE(plain->CheckRight(session, kRightRead, "Lohn"));
    EXPECT_FALSE(plain->CheckRight(session, kRightWrite, "Name"));
    f.SetBool("ProjektleiterMayModify", true);
    EXPECT_TRUE(plain->CheckRight(session, kRightWrite, "Name"));
    EXPECT_FALSE(plain->CheckRight(session, kRightRead, "Lohn"));
    // A rights entry may still grant what the hook refuses.
    f.ClassRight(supervisor, kRightRead, true, "Projektbearbeiter", "LOHN");
    EXPECT_TRUE(plain->CheckRight(session, kRightRead, "Lohn"));
}

// ------------------------------------------------------------ delete and the rate step

std::string RuleOf(const std::function<void()>& f) {
    // Turns the outcome into text so that refusals and successes fit into one table of cases. Only
    // business rule errors are caught; any other exception goes through and fails the test.
    try {
        f();
    } catch (const ExonBusinessRuleError& e) {
        return e.GetRuleText();
    }
    return "(no error)";
}

TEST(Users, DeleteRefusals) {
    UsersFixture f(true);
    TProjektbearbeiter* admin = f.Admin();
    TProjektbearbeiter* plain = f.User("plain");
    TProjektbearbeiter* active = f.User("aktiv");
    TProjektbearbeiter* withEntries = f.User("mit", false);
    // This user is inactive, so that the refusal for active users cannot hide the one for
    // remaining entries.
    withEntries->OffeneLeistungenMember()->AddKernObject(f.New<TOffeneLeistung>());
    TProjektbearbeiter* inactive = f.User("inaktiv", false);
    f.Save();
    // Users made by the login and not yet validated may be deleted while active. Clearing the
    // creator takes that exception away, so that the ordinary rules are tested.
    for (TProjektbearbeiter* user : {active, withEntries, inactive}) user->SetnewlyCreatedByObject(nullptr);

    struct Case {
        TProjektbearbeiter* login;
        TProjektbearbeiter* user;
        std::string refusal;
    };
    // Each refused case breaks one rule: still active, entries left, or no right to delete. The
    // last one breaks none and must go through.
    const Case cases[] = {
        {admin, active, "Ein aktiver Bearbeiter kann nicht gelöscht werden."},
        {admin, withEntries, "Der Bearbeiter besitzt noch Projekteinträge und kann darum nicht gelöscht werden."},
        {plain, inactive, "Keine Berechtigung zum Löschen des Bearbeiters."},
        {admin, inactive, "(no error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        f.Login(c.login);
        // With true the check throws the rule, with false it only returns the answer. Both ways
        // must agree, and neither deletes anything, so the same users can be asked repeatedly.
        EXPECT_EQ(RuleOf([&] { c.user->CheckDelete(true, nullptr); }), c.refusal);
        EXPECT_EQ(c.user->CheckDelete(false, nullptr), c.refusal == "(no error)");
    }

    // A user that the login has just made, and not yet validated, may go while active.
    f.Login(admin);
    // The administrator must be logged in before the user is made, because the login is what ends
    // up as the creator.
    TProjektbearbeiter* fresh = f.User("neu");
    ASSERT_EQ(fresh->newlyCreatedByObject(), admin);
    EXPECT_TRUE(fresh->CheckDelete(false, nullptr));

    const int32_t id = KernDbValueOf(inactive->GetId());
    // The row disappears with the following Save, so the count is taken only after it.
    inactive->DeleteEintrag();
    f.Save();
    EXPECT_EQ(f.Stored()
                  .Scalar("SELECT COUNT(*) FROM Projektbearbeiter WHERE KERN_ID = " + std::to_string(id))
                  .AsInteger(),
              0);
}

TEST(Users, TheRateStepCannotBeRemoved) {
    UsersFixture f(true);
    TProjektbearbeiter* admin = f.Admin();
    f.Login(admin);
    auto* step = f.New<TBearbeiterStufe>();
    auto* other = f.New<TBearbeiterStufe>();
    TProjektbearbeiter* user = f.User("anna");
    user->SetStufeObject(step);
    f.Save();

    // A null target asks whether the link may be emptied. The call only checks: the step stays on
    // the user, which is why deleting it is refused further down.
    EXPECT_EQ(RuleOf([&] { user->CheckLinkMember("STUFE", nullptr, 0, true); }), "Stufe darf nicht entfernt werden.");
    EXPECT_FALSE(user->CheckLinkMember("STUFE", nullptr, 0, false));
    EXPECT_TRUE(user->CheckLinkMember("STUFE", other, 0, false));  // another step may take its place
    // A level an employee still holds is not deleted.
    EXPECT_EQ(RuleOf([&] { step->CheckDelete(true, nullptr); }),
              "Die Bearbeiterstufe wird noch verwendet und kann nicht gelöscht werden.");
    // Moves the user to the other step. That was the only use of the first one, so its deletion
    // now passes the check.
    user->SetStufeObject(other);
    EXPECT_EQ(RuleOf([&] { step->CheckDelete(true, nullptr); }), "(no error)");
}

// ------------------------------------------------------------ names, commands, currency

TEST(Users, NamesFollowTheInitialsSettingsAndTheRepresentationExpression) {
    UsersFixture f;
    TProjektbearbeiter* user = f.User("amu");
    user->NameMember()->SetAsString("Anna Muster");
    user->KuerzelMember()->SetAsString("AM");
    TProjektbearbeiter* noInitials = f.User("bert");
    struct Case {
        bool initialsInt, initialsExt;
        TProjektbearbeiter* user;
        const char *rep1, *rep3;
    };
    // Representation 1 follows UseInitialsInt and representation 3 follows UseInitialsExt, each on
    // its own. The brief name is expected to match representation 3 throughout. A user without
    // initials keeps his name even with both settings on.
    const Case cases[] = {
        {false, false, user, "Anna Muster", "Anna Muster"},
        {true, false, user, "AM", "Anna Muster"},
        {false, true, user, "Anna Muster", "AM"},
        {true, true, noInitials, "bert", "bert"},  // no initials: the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rep1) + "/" + c.rep3);
        // Both settings are written in each round, so no case depends on what the one before left
        // behind.
        f.SetBool("UseInitialsInt", c.initialsInt);
        f.SetBool("UseInitialsExt", c.initialsExt);
        EXPECT_EQ(c.user->GetStringRepresentation(1), c.rep1);
        EXPECT_EQ(c.user->GetStringRepresentation(3), c.rep3);
        EXPECT_EQ(c.user->BriefNameMember()->GetAsString(), c.rep3);
    }
    // A brief name of the user's own takes precedence over the one worked out from the settings.
    user->xBriefNameMember()->SetAsString("Frau A. Muster");
    EXPECT_EQ(user->BriefNameMember()->GetAsString(), "Frau A. Muster");

    // A representation expression comes first, for users and groups alike;
    // it reads with the rights of the logged-in user (here an administrator).
    f.Login(f.Admin());
    // Both initials settings are still on from the last case and would give AM. The expression
    // wins over them and serves representations 1 and 3 alike.
    user->StringRepExpressionMember()->SetAsString("'Login ' + loginName");
    EXPECT_EQ(user->GetStringRepresentation(1), "Login amu");
    EXPECT_EQ(user->GetStringRepresentation(3), "Login amu");
    TBenutzerGruppe* group = f.Group("Leitung");
    EXPECT_EQ(group->GetStringRepresentation(1), "Leitung");
    group->StringRepExpressionMember()->SetAsString("'Gruppe ' + bezeichnung");
    EXPECT_EQ(group->GetStringRepresentation(1), "Gruppe Leitung");
}

// Tells whether the object offers the command in the category to the user now logged in, so
// callers must log in first. Names are compared exactly, case included.
bool Offers(TBusinessClassesRoot* object, const std::string& command, int category = 0) {
    std::vector<std::string> names;
    object->GetCommandNames(names, category, nullptr, RequestReevaluate);
    return std::find(names.begin(), names.end(), command) != names.end();
}

TEST(Users, CommandsOfUsersAndGroups) {
    UsersFixture f(true);
    TProjektbearbeiter* admin = f.Admin();
    TProjektbearbeiter* plain = f.User("plain");
    TProjektbearbeiter* other = f.User("other");
    TBenutzerGruppe* group = f.Group("Team");
    {
        // The braces limit the life of the system context: it ends once the tokens are made,
        // before the commands are asked for the various logins.
        TSystemContext context(*f.Session());
        // Only these two users get tokens. The administrator has none, which is why the command to
        // delete tokens is missing on his own record.
        for (TProjektbearbeiter* owner : {plain, other}) {
            auto* token = f.New<TAuthToken>();
            token->HashMember()->SetAsString("h");
            token->DescriptionMember()->SetAsString("d");
            token->CreatedMember()->SetAsDateTime(Now());
            token->SetbearbeiterObject(owner);
        }
    }
    f.Save();
    // Client kind 0 hides the token command, as the end of the test shows, so another kind must be
    // set before the table is run.
    glbProjekt::ClientKind() = 3;

    struct Case {
        TProjektbearbeiter* login;
        TBusinessClassesRoot* object;
        int category;
        bool balances, tokens;
    };
    // Both commands appear in categories 0 and 2 but not in 1. The administrator gets the balances
    // on users and groups alike; the plain user gets only the tokens, and only on himself.
    const Case cases[] = {
        {admin, plain, 0, true, true},
        {admin, plain, 2, true, true},
        {admin, plain, 1, false, false},
        {admin, admin, 0, true, false},  // no tokens
        {plain, plain, 0, false, true},  // his own tokens
        {plain, other, 0, false, false},
        {admin, group, 0, true, false},
        {plain, group, 0, false, false},
        {admin, group, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object->GetStringRepresentation(1) + " for " + c.login->GetStringRepresentation(1) +
                     ", category " + std::to_string(c.category));
        f.Login(c.login);
        EXPECT_EQ(Offers(c.object, "CMDSALDOUEBERTRAG", c.category), c.balances);
        EXPECT_EQ(Offers(c.object, "CMDDELETEAUTHTOKENS", c.category), c.tokens);
    }

    // Tokens are not deleted in the Classic client; the balances need the
    // write right on the targets.
    glbProjekt::ClientKind() = 0;
    f.Login(admin);
    EXPECT_FALSE(Offers(plain, "CMDDELETEAUTHTOKENS"));
    // The table refused this user the balances on the other user and on the group. One write entry
    // for the member VORGABEN of Projektbearbeiter opens both, although it does not name the class
    // of groups.
    f.ClassRight(plain, kRightWrite, true, "Projektbearbeiter", "VORGABEN");
    f.Login(plain);
    EXPECT_TRUE(Offers(other, "CMDSALDOUEBERTRAG"));
    EXPECT_TRUE(Offers(group, "CMDSALDOUEBERTRAG"));
}

TEST(Users, TheCurrencyIsTheOwnOrTheLeadCurrency) {
    UsersFixture f;
    TProjektbearbeiter* user = f.User("anna");
    EXPECT_EQ(user->WaehrungMember()->GetKernObject(), nullptr);  // no currency at all
    auto* chf = f.New<TWaehrung>();
    // A currency that points to itself is the lead currency, and the user without one of his own
    // gets it.
    chf->SetLeitwaehrungObject(chf);
    EXPECT_EQ(user->WaehrungMember()->GetKernObject(), chf);
    auto* eur = f.New<TWaehrung>();
    eur->SetLeitwaehrungObject(chf);
    // Sets the user's own currency, which goes before the lead currency. Setting it back to null
    // lets the lead currency through again.
    user->SetxwaehrungObject(eur);
    EXPECT_EQ(user->WaehrungMember()->GetKernObject(), eur);
    user->SetxwaehrungObject(nullptr);
    EXPECT_EQ(user->WaehrungMember()->GetKernObject(), chf);
    // A new lead currency is followed.
    chf->SetLeitwaehrungObject(eur);
    EXPECT_EQ(user->WaehrungMember()->GetKernObject(), eur);
}

TEST(Users, TheGroupLinkTypeLinksUsersAndGroups) {
    UsersFixture f;
    TProjektbearbeiter* admin = f.Admin();
    f.Login(admin);
    auto* type = LinkTypInstance<TBenutzerBenutzerGruppeLinkTyp>();
    auto* a = dynamic_cast<TWrapperLinkRolle*>(type->RolleAObject());
    auto* b = dynamic_cast<TWrapperLinkRolle*>(type->RolleBObject());
    // A role of another class makes the cast yield null; ASSERT ends the test here, before the
    // rows use the pointers.
    ASSERT_TRUE(a && b);
    struct Row {
        TWrapperLinkRolle* role;
        const char *bezeichnung, *eintraegeExp, *targetClass;
        bool showContainer;
        int orderIdx;
    };
    // Role A leads from a user to his groups and role B from a group to its users. The expressions
    // gruppen and benutzer name the same members that are checked after linking.
    for (const Row& r : {Row{a, "Bearbeitergruppen", "gruppen", "BenutzerGruppe", false, 110},
                         Row{b, "Bearbeiter", "benutzer", "Projektbearbeiter", true, 100}}) {
        SCOPED_TRACE(r.bezeichnung);
        EXPECT_EQ(r.role->BezeichnungMember()->GetAsString(), r.bezeichnung);
        EXPECT_EQ(r.role->EintraegeExpMember()->GetAsString(), r.eintraegeExp);
        EXPECT_EQ(r.role->TargetClassNameMember()->GetAsString(), r.targetClass);
        EXPECT_EQ(r.role->showContainerMember()->GetAsBoolean(), r.showContainer);
        EXPECT_EQ(r.role->orderIdxMember()->GetAsInteger(), r.orderIdx);
    }
    EXPECT_EQ(a->PersistentIconMember()->GetAsInteger(), 30);

    TProjektbearbeiter* user = f.User("anna");
    TBenutzerGruppe* group = f.Group("Team");
    // A single call must fill both sides. The user comes first and the group second, in the order
    // of the roles.
    type->MakeLink(user, group);
    EXPECT_TRUE(user->gruppenMember()->Includes(group));
    EXPECT_TRUE(group->benutzerMember()->Includes(user));
}

TEST(Users, ANewUserStartsActiveInTheNormalGroupOnRateStepZero) {
    UsersFixture f(true);
    // A second kind of group must exist, so that the test can tell the normal group from just any
    // group.
    f.New<TSuperGruppe>();
    auto* normal = f.New<TNormalGruppe>();
    EXPECT_EQ(normal->BezeichnungMember()->GetAsString(), "normale Benutzer");
    // The step with index 1 is made before the one with index 0. Taking the first step made would
    // give the wrong one; the choice must go by the index.
    auto* one = f.New<TBearbeiterStufe>();
    one->IdxMember()->SetAsInteger(1);
    auto* zero = f.New<TBearbeiterStufe>();
    zero->IdxMember()->SetAsInteger(0);
    f.Save();
    const int32_t normalId = KernDbValueOf(normal->GetId());
    const int32_t zeroId = KernDbValueOf(zero->GetId());
    // After reopening, the new user's group and step have to be found in the database and not
    // among objects still at hand.
    f.Reopen();

    // Made with New and not with the fixture's User, which would already supply a login name. The
    // members thus show the bare starting values.
    auto* user = f.New<TProjektbearbeiter>();
    ASSERT_EQ(user->gruppenMember()->Count(), 1);
    EXPECT_EQ(user->gruppenMember()->GetKernObject(0), f.Load(normalId));
    EXPECT_EQ(user->StufeObject(), f.Load(zeroId));
    EXPECT_TRUE(user->AktivMember()->GetAsBoolean());
    EXPECT_EQ(user->EintrittPerMember()->GetAsDateTime(), Today());
    EXPECT_TRUE(user->AustrittPerMember()->IsNull());
    EXPECT_TRUE(user->AnsatzExtMember()->IsNull());
    EXPECT_TRUE(user->HasUeberzeitSaldoMember()->GetAsBoolean());
    EXPECT_TRUE(user->HasFerienSaldoMember()->GetAsBoolean());

    // Without a login name the user is not valid.
    for (const char* login : {"", "   "}) {
        user->loginNameMember()->SetAsString(login);
        std::vector<std::string> messages;
        EXPECT_FALSE(user->CheckIsValid(messages, nullptr, false));
        EXPECT_EQ(messages, std::vector<std::string>{"Login-Name ist leer"});
    }
    user->loginNameMember()->SetAsString("anna");
    std::vector<std::string> messages;
    EXPECT_TRUE(user->CheckIsValid(messages, nullptr, false));
}

TEST(Users, CostCentresAndRevenueAccountsByKindOfEntry) {
    UsersFixture f;
    TProjektbearbeiter* user = f.User("anna");
    // Four different values, so that a mix-up between cost centre and revenue account, or between
    // services and expenses, shows in the result.
    user->KostenstelleLeistungenMember()->SetAsString("KL");
    user->KostenstelleSpesenMember()->SetAsString("KS");
    user->ErtragskontoLeistungenMember()->SetAsString("EL");
    user->ErtragskontoSpesenMember()->SetAsString("ES");
    struct Case {
        TProjektEintrag* entry;
        const char *kostenstelle, *ertragskonto;
    };
    // Outlays share the cost centre of expenses, KS, but not their revenue account: the result is
    // empty although ES is set on the user.
    const Case cases[] = {
        {f.New<TOffeneLeistung>(), "KL", "EL"},
        {f.New<TOffeneSpesen>(), "KS", "ES"},
        {f.New<TOffeneAuslage>(), "KS", ""},  // outlays get no revenue account from the user
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry->ClassName());
        EXPECT_EQ(user->KostenstelleFor(c.entry), c.kostenstelle);
        EXPECT_EQ(user->ErtragskontoFor(c.entry), c.ertragskonto);
    }
}

// ------------------------------------------------------------ right records

TEST(RightRecords, FollowTheirTypeAndOwnerAndNameWhatTheyGrant) {
    UsersFixture f;
    TProjektbearbeiter* user = f.User("anna");
    TBenutzerGruppe* group = f.Group("Team");
    auto* record = f.New<TClassRecht>();
    EXPECT_TRUE(record->GrantDenyMember()->GetAsBoolean());  // a new record grants

    // A type that cannot deny, be given to members or to classes clears what it cannot hold.
    auto* type = f.New<TRechtTyp>();
    // A new right type cannot deny from the start, so only the other two abilities need to be
    // switched off below.
    EXPECT_FALSE(type->CanDenyMember()->GetAsBoolean());
    EXPECT_TRUE(type->CanAssignToMembersMember()->GetAsBoolean());
    EXPECT_TRUE(type->CanAssignToClassMember()->GetAsBoolean());
    type->IdxMember()->SetAsInteger(12);
    type->BezeichnungMember()->SetAsString("Buchen");
    type->CanAssignToMembersMember()->SetAsBoolean(false);
    type->CanAssignToClassMember()->SetAsBoolean(false);
    // Gives the record a deny, a member and a class before it has its type, so that there is
    // something to clear in all three places.
    record->GrantDenyMember()->SetAsBoolean(false);
    record->MemberNameMember()->SetAsString("CODE");
    record->KlassenMember()->Add(f.System()->GetSystemRTInfo()->FindClassByExpressionName("Projekt"));
    // Assigning the type is what adjusts the record: the deny turns into a grant, the member name
    // CODE is emptied and the class list goes from one entry to none.
    record->SetRechtTypObject(type);
    EXPECT_TRUE(record->GrantDenyMember()->GetAsBoolean());
    EXPECT_EQ(record->MemberNameMember()->GetAsString(), "");
    EXPECT_EQ(record->KlassenMember()->Count(), 0);

    // A record given to an owner goes last.
    f.ClassRight(user, kRightRead, true);
    // The index is set to 7 although the user has only two records. The next one must get 8, the
    // highest index plus one; a number taken from the count would be smaller.
    f.ClassRight(user, kRightRead, true)->OrderIdxMember()->SetAsInteger(7);
    record->SetBenutzerObject(user);
    EXPECT_EQ(record->OrderIdxMember()->GetAsInteger(), 8);
    // Its owner is not changed any more.
    TQorSession* session = f.Session();
    TProjektbearbeiter* admin = f.Admin();
    f.Login(admin);
    // The refusal holds even for an administrator and concerns only the owner; GrantDeny on the
    // same record stays writable.
    EXPECT_FALSE(record->CheckRight(session, kRightWrite, "Benutzer"));
    EXPECT_TRUE(record->CheckRight(session, kRightWrite, "GrantDeny"));

    struct Case {
        TBenutzerRecht* record;
        const char* text;
    };
    // The text names the class with its member, or the object with its class, then the number of
    // the right, then Erlauben or Verweigern. An entry without class or object starts directly
    // with the right.
    const Case cases[] = {
        {f.ClassRight(user, kRightWrite, true, "Projekt", "CODE"), "Projekt.CODE, Recht 2, Erlauben"},
        {f.ClassRight(user, kRightWrite, false, "Projekt"), "Projekt, Recht 2, Verweigern"},
        {f.ClassRight(user, kRightSupervisor, false), "Recht 7, Verweigern"},
        {f.ObjectRight(user, kRightDelete, true, group), "NormalGruppe:Team, Recht 4, Erlauben"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.record->GetStringRepresentation(1), c.text);
}

TEST(UserRights, TheStoredRecordsGiveTheSameRightsAfterReloading) {
    UsersFixture f(true);
    TProjektbearbeiter* user = f.User("anna");
    TBenutzerGruppe* group = f.Group("Leitung");
    user->gruppenMember()->AddKernObject(group);
    TProjekt* projekt = NewProjekt(f, true);
    TProjekt* other = NewProjekt(f, true);
    // The records cover the ways a right can come about: an own deny against a group's grant, a
    // deny on one member, a grant on one object and a kind without a class. All must survive
    // saving and loading.
    f.ClassRight(user, kRightWrite, false, "Projekt");
    f.ClassRight(group, kRightWrite, true, "Projekt");
    f.ClassRight(user, kRightRead, false, "Projekt", "CODE");
    f.ObjectRight(group, kRightDelete, true, projekt);
    f.ClassRight(group, kRightSupervisor, true);
    f.Save();
    const int32_t userId = KernDbValueOf(user->GetId());
    const int32_t projektId = KernDbValueOf(projekt->GetId());
    const int32_t otherId = KernDbValueOf(other->GetId());
    f.Reopen();

    auto* reloaded = static_cast<TProjektbearbeiter*>(f.Load(userId));
    TKernObject* p = f.Load(projektId);
    TKernObject* q = f.Load(otherId);
    EXPECT_TRUE(reloaded->HasClassRight(kRightWrite, TProjekt::StaticClass(), "", false));  // the group's grant
    EXPECT_FALSE(reloaded->HasElementRight(kRightRead, p, "Code", true));
    // The own deny names only CODE. No entry covers reading Bezeichnung, so the default, true,
    // comes back.
    EXPECT_TRUE(reloaded->HasElementRight(kRightRead, p, "Bezeichnung", true));
    EXPECT_TRUE(reloaded->HasElementRight(kRightDelete, p, "", false));
    EXPECT_FALSE(reloaded->HasElementRight(kRightDelete, q, "", false));
    // This kind was given without a class, so the question is put with a null class.
    EXPECT_TRUE(reloaded->HasClassRight(kRightSupervisor, nullptr, "", false));
    // Leaving the group takes its rights away.
    reloaded->gruppenMember()->Clear();
    EXPECT_FALSE(reloaded->HasClassRight(kRightWrite, TProjekt::StaticClass(), "", true));
    EXPECT_FALSE(reloaded->HasClassRight(kRightSupervisor, nullptr, "", false));
}

TEST(Users, PersonalFoldersGoWithTheirUser) {
    UsersFixture f(true);
    TProjektbearbeiter* admin = f.Admin();
    f.Login(admin);
    // Inactive from the start, because an active user could not be deleted at the end of the test.
    TProjektbearbeiter* user = f.User("anna", false);
    TBenutzerGruppe* group = f.Group("Team");
    user->gruppenMember()->AddKernObject(group);
    auto* shared = f.New<TOrdner>();
    shared->IdxMember()->SetAsInteger(3);
    auto* own = f.New<TPersoenlicherOrdner>();
    user->PersRootEintraegeMember()->AddKernObject(shared);
    user->PersRootEintraegeMember()->AddKernObject(own);
    group->PersRootEintraegeMember()->AddKernObject(shared);
    // The folder with index 2 goes into the group before the one with index 1, so the expected
    // order can only come from sorting by index.
    auto* second = f.New<TOrdner>();
    second->IdxMember()->SetAsInteger(2);
    auto* first = f.New<TOrdner>();
    first->IdxMember()->SetAsInteger(1);
    group->PersRootEintraegeMember()->AddKernObject(second);
    group->PersRootEintraegeMember()->AddKernObject(first);
    // A second group of the user holds one of the same folders.
    TBenutzerGruppe* other = f.Group("Leitung");
    user->gruppenMember()->AddKernObject(other);
    other->PersRootEintraegeMember()->AddKernObject(first);

    EXPECT_EQ(user->GetPersOrdner(), own);
    // The own root entries, then the groups' folders by their index, each
    // folder once.
    TKernObjectList* roots = user->RootEintraegeMember();
    std::vector<TKernObject*> listed;
    for (int i = 0; i < roots->Count(); ++i) listed.push_back(roots->GetKernObject(i));
    EXPECT_EQ(listed, (std::vector<TKernObject*>{shared, own, first, second}));
    f.Save();
    user->SetnewlyCreatedByObject(nullptr);
    const int32_t ownId = KernDbValueOf(own->GetId());
    const int32_t sharedId = KernDbValueOf(shared->GetId());

    // Deleting the user deletes the folder that is his alone.
    user->DeleteEintrag();
    f.Save();
    auto count = [&](int32_t id) {
        return f.Stored().Scalar("SELECT COUNT(*) FROM AbstractOrdner WHERE KERN_ID = " + std::to_string(id)).AsInteger();
    };
    EXPECT_EQ(count(ownId), 0);
    EXPECT_EQ(count(sharedId), 1);
}

// A folder that cannot be deleted must not stop the deletion of its user: the refusal goes to the
// log and the call returns normally.
TEST(Users, APersonalFolderThatRefusesToGoStaysLoggedAndTheUserGoes) {
    UsersFixture f;
    // Who may delete users, not folders.
    TProjektbearbeiter* boss = f.User("boss");
    // The grant names only Projektbearbeiter, so it covers the user but not the folders.
    f.ClassRight(boss, kRightAnyOperation, true, "Projektbearbeiter");
    f.Login(boss);
    TProjektbearbeiter* user = f.User("anna", false);
    auto* single = f.New<TSingletonOrdner>();
    user->PersRootEintraegeMember()->AddKernObject(single);
    user->SetnewlyCreatedByObject(nullptr);

    user->DeleteEintrag();
    // Either state counts as deleted. Nothing is saved in this test, so the state in memory is
    // checked and not the database.
    EXPECT_TRUE(user->GetPersistenceState() == bpsDeletedNew || user->GetPersistenceState() == bpsToDelete)
        << KernPersistenceStateName(user->GetPersistenceState());
    EXPECT_FALSE(single->GetPersistenceState() == bpsDeletedNew || single->GetPersistenceState() == bpsToDelete);
    // ASSERT, because the lines after it read the first log entry and need it to exist.
    ASSERT_EQ(f.BusersErrors.size(), 1u);
    // A single log entry must carry both the introduction and the folder's own reason for
    // refusing.
    EXPECT_NE(f.BusersErrors[0].find("A personal folder of a deleted user stays: "), std::string::npos)
        << f.BusersErrors[0];
    EXPECT_NE(f.BusersErrors[0].find("Singleton Ordner lässt sich nicht löschen."), std::string::npos)
        << f.BusersErrors[0];
}

TEST(Groups, OnlyAdministratorsReadTheRightsOfAGroup) {
    UsersFixture f;
    TBenutzerGruppe* group = f.Group("Team");
    TProjektbearbeiter* admin = f.Admin();
    TProjektbearbeiter* plain = f.User("plain");
    struct Case {
        TProjektbearbeiter* login;
        int right;
        const char* member;
        bool expected;
    };
    // A plain user may read the name of a group but neither its records nor its effective rights,
    // and may not write the name. The administrator reads both lists.
    const Case cases[] = {
        {plain, 1, "BEZEICHNUNG", true}, {plain, 1, "RECHTE", false}, {plain, 1, "EFFRIGHTS", false},
        {plain, 2, "BEZEICHNUNG", false}, {admin, 1, "RECHTE", true},  {admin, 1, "EFFRIGHTS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        f.Login(c.login);
        bool isFinal = false;
        // Starts with the opposite of the expected answer, so the test passes only if the hook
        // itself writes the result.
        bool result = !c.expected;
        group->DoCheckRight(f.Session(), c.right, c.member, nullptr, isFinal, result);
        EXPECT_EQ(result, c.expected);
        EXPECT_FALSE(isFinal);  // the rights entries decide
    }
}

}  // namespace
}  // namespace kalmor::test
