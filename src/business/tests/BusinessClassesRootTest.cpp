// The root of the business classes: rights checks of objects, members and
// classes for the logged-in user, and the delete protocol over owned and
// linked objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BusinessSpace.h"
#include "business/BusinessClasses.h"
#include "business/BusinessClassesRoot.h"
#include "business/SystemContext.h"
#include "business/UserRights.h"
#include "business/glbProjekt.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernClassFactory.h"
#include "kern/KernSystem.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// The events logged to one category.
class LogCapture {
public:
    explicit LogCapture(std::string category) : category_("kalmor." + std::move(category)) {
        // The lambda holds this object's address, so the appender must not stay registered longer
        // than the capture lives. The destructor removes it by the same name, "capture".
        AddLogEventAppender("capture", [this](const LogEvent& e) {
            // Events of other categories are dropped, so the tests can compare the number of
            // events exactly. A capture of "businessclassesroot" keeps only events of
            // "kalmor.businessclassesroot".
            if (e.Category == category_) events.push_back(e);
        });
    }
    ~LogCapture() { RemoveLogEventAppender("capture"); }
    std::vector<LogEvent> events;

private:
    std::string category_;
};

// A communication entry whose class hook gives a verdict, final or not.
class TVerdictKommMittel : public TKommMittel {
    KERN_CLASS(TVerdictKommMittel, TKommMittel)
public:
    using TKommMittel::TKommMittel;
    // Hands out the preset verdict without calling the inherited hook, so the test alone decides
    // what the class says. The name is kept as it arrives, which shows the form in which the
    // caller passes it.
    void DoCheckRight(TQorSession*, int32_t, const std::string& memberName, TKernSubscriber*, bool& isFinal,
                      bool& result) override {
        hookMember = memberName;
        isFinal = final;
        result = verdict;
    }
    // Counts before refusing, so a refused check is counted too. Without a refusal the inherited
    // check decides.
    bool CheckDelete(bool raiseException, TKernObjectList* originator) override {
        ++deleteChecks;
        if (refuseDelete) return false;
        return TKommMittel::CheckDelete(raiseException, originator);
    }
    bool final = false;
    bool verdict = true;
    bool refuseDelete = false;
    int deleteChecks = 0;
    std::string hookMember;
};

// An address whose link check fails with an error.
class TFailingAdresse : public TEinfacheAdresse {
    KERN_CLASS(TFailingAdresse, TEinfacheAdresse)
public:
    using TEinfacheAdresse::TEinfacheAdresse;
    // Counts before throwing, so linkChecks == 0 proves that the address was not asked at all, not
    // merely that no error came out.
    bool CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                         bool raiseException) override {
        ++linkChecks;
        if (fail) throw Exception("link check broken");
        return TEinfacheAdresse::CheckLinkMember(membName, newValue, opType, raiseException);
    }
    bool fail = false;
    int linkChecks = 0;
};

TKernGeneratedClassInstaller RootTestInstaller() {
    RegisterKernClassFactory(KernObjectClassFactory<TVerdictKommMittel>());
    RegisterKernClassFactory(KernObjectClassFactory<TFailingAdresse>());
    return [](TKernGeneratedClassList& classes) {
        GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
        for (int i = 0; i < classes.Count(); ++i) {
            auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
            // Only the class is exchanged and the model name stays, so an object made as
            // "KommMittel" is a TVerdictKommMittel. The dynamic_casts of the fixtures rely on
            // this.
            if (d->ModelClassName == "KommMittel") d->Class = TVerdictKommMittel::StaticClass();
            if (d->ModelClassName == "EinfacheAdresse") d->Class = TFailingAdresse::StaticClass();
        }
    };
}

// The rights entries of the test: one answer per question, recorded.
struct RightsEntries {
    // One recorded call of the hook. element tells only whether an object was passed; it is false
    // for questions about a class, such as the create check.
    struct Question {
        int kind;
        bool element;
        std::string member;
        bool defaultResult;
    };
    RightsEntries() {
        SetUserRightsHook([this](TProjektbearbeiter*, int kind, TClass, TKernObject* element, const std::string& member,
                                 bool defaultResult) {
            // Answered from admin and not recorded, so super-user tests do not disturb the exact
            // question counts the tests expect.
            if (!element && kind == 6) return admin;  // the super-user test
            questions.push_back({kind, element != nullptr, member, defaultResult});
            // A set answer overrides the default: with default false and answer pointing to true,
            // the result is true. With nullptr the default goes back unchanged.
            return answer ? *answer : defaultResult;
        });
    }
    bool admin = false;
    // Not owned. The bool it points to must live as long as checks are made, so the tests point it
    // at locals or at a fixture member.
    const bool* answer = nullptr;  // nullptr: the default result
    std::vector<Question> questions;
};

// Offers a space with one employee and one communication entry, but nobody logged in. Each test
// calls LogIn itself, because some check what happens before a login.
class RootRights : public ::testing::Test {
protected:
    RootRights() : space(RootTestInstaller()) {
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        komm = dynamic_cast<TVerdictKommMittel*>(space.New("KommMittel"));
    }
    void LogIn() { space.Session()->SetLoginObject(user); }
    // Sets the command line switch and the answer to the super-user question together. A test that
    // wants to leave super mode has to reset both.
    void SuperMode() {
        glbProjekt::SetCommandLine({"/SUPER"});
        rights.admin = true;
    }

    // Members are built in this order and destroyed in reverse, so the space exists before the
    // rights hook is set. The objects are made in the constructor body, when both are ready.
    BusinessSpace space;
    RightsEntries rights;
    TProjektbearbeiter* user = nullptr;
    TVerdictKommMittel* komm = nullptr;
};

TEST_F(RootRights, WithoutALoginOnlySettingsSessionAndVersionMayBeReadAndEachCallWarns) {
    LogCapture log("businessclassesroot");
    struct Case {
        const char* cls;
        int right;
        bool allowed;
    } cases[] = {
        {"BooleanProperty", 1, true}, {"BooleanProperty", 2, false}, {"QorSession", 1, true},
        {"DBVersion", 1, true},       {"DBVersion", 4, false},       {"KommMittel", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " right " + std::to_string(c.right));
        auto* object = space.New<TBusinessClassesRoot>(c.cls);
        // The first call asks about the whole object; the second, inside a system context, also
        // names a member. Both must give the same answer.
        EXPECT_EQ(object->CheckRight(space.Session(), c.right), c.allowed);
        // Not even the system context opens more without a login.
        TSystemContext context(*space.Session());
        EXPECT_EQ(object->CheckRight(space.Session(), c.right, "Wert"), c.allowed);
    }
    // Six rows with two calls each make 12 warnings, so the permitted reads warn as well as the
    // refused ones.
    ASSERT_EQ(log.events.size(), 2 * std::size(cases));
    for (const LogEvent& e : log.events) {
        EXPECT_EQ(e.Level, "WARN");
        EXPECT_EQ(e.Message, "CheckRight called with session.login=nil");
    }
    // Without a login the decision is made before the rights entries are reached.
    EXPECT_TRUE(rights.questions.empty());
}

TEST_F(RootRights, AWholeObjectIsAlwaysReadableWhileMembersFollowTheRightsEntries) {
    LogIn();
    const bool deny = false;
    rights.answer = &deny;
    EXPECT_TRUE(komm->CheckRight(space.Session(), 1, ""));
    EXPECT_TRUE(rights.questions.empty());  // the fast exit asks no rights entry
    EXPECT_FALSE(komm->CheckRight(space.Session(), 1, "Zieladresse"));
    EXPECT_FALSE(komm->CheckMemberRight(space.Session(), 1, komm->ZieladresseMember()));
    EXPECT_FALSE(komm->CheckRight(space.Session(), 2, ""));
    // The three questions are the two reads of Zieladresse, one by name and one by member, and
    // right 2 on the whole object. That last call carried an empty name, which is what the hook
    // recorded.
    ASSERT_EQ(rights.questions.size(), 3u);
    // Member names reach the hook and the rights entries in upper case.
    EXPECT_EQ(komm->hookMember, "");
    EXPECT_EQ(rights.questions[0].member, "ZIELADRESSE");
    EXPECT_TRUE(rights.questions[0].element);
    // A system context passes every check before any rights entry is asked.
    rights.questions.clear();
    {
        TSystemContext context(*space.Session());
        // The answer still points to deny, so a true result can only come from the system context.
        EXPECT_TRUE(komm->CheckRight(space.Session(), 2, "Zieladresse"));
        EXPECT_TRUE(space.Session()->IsSystemContext());
    }
    // The context ended with its block, and the session is back in its normal state.
    EXPECT_FALSE(space.Session()->IsSystemContext());
    EXPECT_TRUE(rights.questions.empty());
}

// The hook refuses and the rights entries grant in each row, so the result tells which of the two
// had the last word.
TEST_F(RootRights, AFinalVerdictOfTheClassHookBindsOnlyForMembersOutsideSuperMode) {
    LogIn();
    const bool grant = true;
    rights.answer = &grant;
    struct Case {
        const char* member;
        bool final;
        bool super;
        bool asked;  // the rights entries are consulted
    } cases[] = {
        {"Zieladresse", true, false, false},  // a member: the hook's final word holds
        {"zf_Farbe", true, false, true},      // no member (a custom field): the entries decide
        {"Zieladresse", true, true, true},    // super mode overrides a final false
        {"Zieladresse", false, false, true},  // not final: the verdict is only the default
        {"*", true, false, false},            // "*" stands for the whole object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + (c.final ? " final" : "") + (c.super ? " super" : ""));
        // The row before may have switched super mode on, so both of its parts are reset for each
        // row.
        glbProjekt::SetCommandLine({});
        rights.admin = false;
        if (c.super) SuperMode();
        rights.questions.clear();
        komm->final = c.final;
        komm->verdict = false;
        // The result equals asked: true means the granting entries decided, false means the hook's
        // refusal stood and no question was recorded.
        EXPECT_EQ(komm->CheckRight(space.Session(), 2, c.member), c.asked);
        ASSERT_EQ(rights.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_FALSE(rights.questions[0].defaultResult);  // the hook's verdict
        }
    }
}

TEST_F(RootRights, CreatingNeedsACreateRightUnlessAClassHookGrantsIt) {
    const TClass cls = TKommMittel::StaticClass();
    EXPECT_FALSE(TBusinessClassesRoot::CheckCreate(cls, space.Session()));  // no login
    {
        TSystemContext context(*space.Session());
        EXPECT_TRUE(TBusinessClassesRoot::CheckCreate(cls, space.Session()));
    }
    LogIn();
    // No answer is set here, so the hook returns the default it was given, and that default is a
    // refusal.
    EXPECT_FALSE(TBusinessClassesRoot::CheckCreate(cls, space.Session()));
    // One question in all: the calls without a login and in the system context asked none.
    ASSERT_EQ(rights.questions.size(), 1u);
    EXPECT_EQ(rights.questions[0].kind, 3);
    EXPECT_FALSE(rights.questions[0].element);
    const bool grant = true;
    rights.answer = &grant;
    EXPECT_TRUE(TBusinessClassesRoot::CheckCreate(cls, space.Session()));
    EXPECT_EQ(MessageOf([&] { TBusinessClassesRoot::CheckCreate(cls, nullptr); }),
              "Assertion failed: CheckCreate without session (BusinessClasses)");
}

// ------------------------------------------------------------------ delete

class RootDelete : public RootRights {
protected:
    // The base fixture is complete at this point, so its session and komm can be used. Linking
    // komm to the address makes it one of the entries that the address deletes with itself.
    RootDelete() {
        LogIn();
        rights.answer = &grant;
        adresse = dynamic_cast<TFailingAdresse*>(space.New("EinfacheAdresse"));
        komm->SetEintragObject(adresse);
    }
    // A member and not a local of the constructor, because rights.answer still points to it while
    // the test body runs.
    const bool grant = true;
    TFailingAdresse* adresse = nullptr;
};

TEST_F(RootDelete, AnAddressChecksAndDeletesItsCommunicationEntriesFirst) {
    auto* second = dynamic_cast<TVerdictKommMittel*>(space.New("KommMittel"));
    second->SetEintragObject(adresse);
    adresse->fail = true;  // must not be asked: the entries go with the address
    EXPECT_TRUE(adresse->CheckDelete(false, nullptr));
    EXPECT_EQ(komm->deleteChecks, 1);
    EXPECT_EQ(second->deleteChecks, 1);
    EXPECT_EQ(adresse->linkChecks, 0);

    second->refuseDelete = true;
    // One refusing entry is enough to refuse the delete of the whole address.
    EXPECT_FALSE(adresse->CheckDelete(false, nullptr));
    second->refuseDelete = false;

    adresse->DeleteEintrag();
    EXPECT_EQ(adresse->GetPersistenceState(), bpsDeletedNew);
    EXPECT_EQ(komm->GetPersistenceState(), bpsDeletedNew);
    EXPECT_EQ(second->GetPersistenceState(), bpsDeletedNew);
    // A second delete of an object already deleted does nothing.
    adresse->Delete();
    EXPECT_EQ(adresse->GetPersistenceState(), bpsDeletedNew);
}

TEST_F(RootDelete, TheDeleteRightIsCheckedFirstAndSuperModeSkipsTheLinks) {
    const bool deny = false;
    rights.answer = &deny;
    // A refused right ends the check before the linked address is asked, as linkChecks shows
    // below. With raiseException true the same refusal comes as an ExonMemberRightError.
    EXPECT_FALSE(komm->CheckDelete(false, nullptr));
    const std::string refused = MessageOf<ExonMemberRightError>([&] { komm->CheckDelete(true, nullptr); });
    EXPECT_NE(refused, "(no error)");
    EXPECT_EQ(adresse->linkChecks, 0);

    rights.answer = &grant;
    // The address would now throw if asked, so the true result and the zero count both show that
    // super mode passes over the links.
    adresse->fail = true;
    SuperMode();
    EXPECT_TRUE(komm->CheckDelete(false, nullptr));
    EXPECT_EQ(adresse->linkChecks, 0);
}

TEST_F(RootDelete, APartnerCheckThatRaisesRefusesTheDelete) {
    LogCapture log("businessclassesroot");
    EXPECT_TRUE(komm->CheckDelete(false, nullptr));
    EXPECT_EQ(adresse->linkChecks, 1);  // its list of communication entries loses one

    adresse->fail = true;
    // The partner's exception does not reach the caller; it becomes a plain false and one logged
    // error. The successful check before it logged nothing.
    EXPECT_FALSE(komm->CheckDelete(false, nullptr));
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].Level, "ERROR");
    EXPECT_NE(log.events[0].Message.find("link check broken"), std::string::npos) << log.events[0].Message;

    // Unlike CheckDelete(false, ...), the delete itself lets the partner's error through. The
    // entry must then be as before: not deleted and still linked to its address.
    EXPECT_EQ(MessageOf([&] { komm->DeleteEintrag(); }), "link check broken");
    EXPECT_EQ(komm->GetPersistenceState(), bpsModifiedNew);
    EXPECT_EQ(komm->EintragObject(), adresse);
    EXPECT_FALSE(space.Session()->IsSystemContext());  // left on the error too
}

}  // namespace
}  // namespace kalmor::test
