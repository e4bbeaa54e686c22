// The root of the business classes: rights checks of objects, members and
// classes for the logged-in user, and the delete protocol over owned and
// linked objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/SystemContext.h"
#include "business/core/UpdateDbTracker.h"
#include "business/common/dmModelU.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/ProjektSpace.h"
#include "business/common/glbProjekt.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernClassFactory.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "testing/base/Messages.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {
namespace {

// The events logged to one category.
class LogCapture {
public:
    // The category is passed without its "kalmor." prefix and compared for equality, so events of
    // loggers below it are not kept. The appender holds a pointer to this object and is known by
    // the fixed name "capture", so the object has to stay where it was built, and the destructor
    // takes the appender out by that name before the vector goes.
    explicit LogCapture(std::string category) : category_("kalmor." + std::move(category)) {
        AddLogEventAppender("capture", [this](const LogEvent& e) {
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
    // Answers from the fields the test has set and does not ask the base class. Just the latest
    // member name is kept, so a test has to read hookMember before its next check overwrites it.
    void DoCheckRight(TQorSession*, int32_t, const std::string& memberName, TKernSubscriber*, bool& isFinal,
                      bool& result) override {
        hookMember = memberName;
        isFinal = final;
        result = verdict;
    }
    // The call is recorded before the verdict, so a refused check appears in linkChecks too. With
    // refuseLink set, the && stops early and the generated class is not asked at all.
    bool CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                         bool raiseException) override {
        linkChecks.push_back({membName, newValue, opType});
        return !refuseLink && TKommMittel::CheckLinkMember(membName, newValue, opType, raiseException);
    }
    // Counts before it refuses, so a test can tell an entry that was asked and said no from one
    // that was never asked.
    bool CheckDelete(bool raiseException, TKernObjectList* originator) override {
        ++deleteChecks;
        if (refuseDelete) return false;
        return TKommMittel::CheckDelete(raiseException, originator);
    }
    // The owner is what a change of this entry marks as changed. With ownedByEntry false the entry
    // names no owner, and its address keeps its state when the entry changes.
    TKernObject* ModifOwner() override { return ownedByEntry ? EintragObject() : nullptr; }
    bool final = false;
    bool verdict = true;
    bool refuseDelete = false;
    bool ownedByEntry = false;
    bool refuseLink = false;
    struct LinkCheck {
        std::string member;
        TKernObject* newValue;
        int opType;
        // The defaulted comparison lets a test compare the whole recorded vector at once, which
        // pins the number and the order of the checks as well as their content.
        bool operator==(const LinkCheck&) const = default;
    };
    std::vector<LinkCheck> linkChecks;
    int deleteChecks = 0;
    std::string hookMember;
};

// An address whose link check fails with an error.
class TFailingAdresse : public TEinfacheAdresse {
    KERN_CLASS(TFailingAdresse, TEinfacheAdresse)
public:
    using TEinfacheAdresse::TEinfacheAdresse;
    // The arguments are stored before the throw, so linkChecks also counts a call that ends in the
    // error. With fail left false, the check behaves like that of the base class.
    bool CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                         bool raiseException) override {
        ++linkChecks;
        lastMember = membName;
        lastValue = newValue;
        lastOpType = opType;
        if (fail) throw Exception("link check broken");
        return TEinfacheAdresse::CheckLinkMember(membName, newValue, opType, raiseException);
    }
    bool fail = false;
    int linkChecks = 0;
    std::string lastMember;
    TKernObject* lastValue = nullptr;
    // Starts at a value that no test expects, so a check that never came cannot pass for one with
    // operation 0 or 2.
    int lastOpType = -1;
};

// The rights entries of the test: one answer per question, recorded.
struct RightsEntries {
    // The element itself is not kept, just whether there was one. That is enough to tell a
    // question about a class (false) from one about an object (true).
    struct Question {
        int kind;
        bool element;
        std::string member;
        bool defaultResult;
    };
    // The user objects are made by the space from their class, so the test cannot hand them this
    // struct; they find it through the static pointer. Just one instance may live at a time, since
    // a second would take over the pointer and set it to null when it goes.
    RightsEntries() { current = this; }
    ~RightsEntries() { current = nullptr; }
    // The admin question leaves before the recording, so the counts in the tests cover the real
    // rights questions alone. With no answer set, the caller gets its own default back: a default
    // of false returns false, and the recorded question shows which default was passed.
    bool Answer(int kind, TKernObject* element, const std::string& member, bool defaultResult) {
        if (!element && kind == kRightAdmin) return admin;  // the super-user test
        questions.push_back({kind, element != nullptr, member, defaultResult});
        return answer ? *answer : defaultResult;
    }
    bool admin = false;
    // Not owned. The tests point it at a static constant or a fixture member, because the value is
    // read at the time of each question and has to outlive the checks.
    const bool* answer = nullptr;  // nullptr: the default result
    std::vector<Question> questions;
    static inline RightsEntries* current = nullptr;
};

// A user whose rights questions the test answers.
class TAnsweredBearbeiter : public TProjektbearbeiter {
    KERN_CLASS(TAnsweredBearbeiter, TProjektbearbeiter)
public:
    using TProjektbearbeiter::TProjektbearbeiter;
    // Passes a null element, which marks the question as one about a class and lets Answer
    // recognise the admin test. The class asked about is dropped, so a test cannot see it.
    bool HasClassRight(int32_t kind, TClass, const std::string& memberName, bool defaultResult, TKernSubscriber*,
                       int32_t) override {
        return RightsEntries::current->Answer(kind, nullptr, memberName, defaultResult);
    }
    bool HasElementRight(int32_t kind, TKernObject* element, const std::string& memberName, bool defaultResult,
                         TKernSubscriber*, int32_t) override {
        return RightsEntries::current->Answer(kind, element, memberName, defaultResult);
    }
};

// Registers the factories of the three test classes at once, while the returned function does its
// work later, when a space builds its class list. The generated installer has to run first,
// because the loop can only redirect descriptors that are already in the list.
TKernGeneratedClassInstaller RootTestInstaller() {
    RegisterKernClassFactory(KernObjectClassFactory<TVerdictKommMittel>());
    RegisterKernClassFactory(KernObjectClassFactory<TFailingAdresse>());
    RegisterKernClassFactory(KernObjectClassFactory<TAnsweredBearbeiter>());
    return [](TKernGeneratedClassList& classes) {
        GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
        for (int i = 0; i < classes.Count(); ++i) {
            auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
            // The model name stays and just the C++ class behind it changes. So New("KommMittel")
            // creates a TVerdictKommMittel, while the model and its member names are those of the
            // generated class.
            if (d->ModelClassName == "KommMittel") d->Class = TVerdictKommMittel::StaticClass();
            if (d->ModelClassName == "EinfacheAdresse") d->Class = TFailingAdresse::StaticClass();
            if (d->ModelClassName == "Projektbearbeiter") d->Class = TAnsweredBearbeiter::StaticClass();
        }
    };
}

class RootRights : public ::testing::Test {
protected:
    // The user is created but not logged in, so every test starts without a login and calls LogIn
    // when it needs one. The rights member is set up before this body runs, so the static pointer
    // is in place when the first user object is made.
    RootRights() : space(RootTestInstaller()) {
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        // The cast succeeds only because the installer has put the test class behind the model
        // name; otherwise komm would be null.
        komm = dynamic_cast<TVerdictKommMittel*>(space.New("KommMittel"));
    }
    void LogIn() { space.Session()->SetLoginObject(user); }
    // Sets the command-line switch and the admin answer together. A test that goes back to normal
    // mode has to clear both, as the verdict test does before each case.
    void SuperMode() {
        glbProjekt::SetCommandLine({"/SUPER"});
        rights.admin = true;
    }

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
        // A new object for each row, made by model name, since what may be read without a login
        // depends on the class: a BooleanProperty passes with right 1 and fails with right 2,
        // while a KommMittel fails with right 1 already.
        auto* object = space.New<TBusinessClassesRoot>(c.cls);
        EXPECT_EQ(object->CheckRight(space.Session(), c.right), c.allowed);
        // Not even the system context opens more without a login.
        TSystemContext context(*space.Session());
        EXPECT_EQ(object->CheckRight(space.Session(), c.right, "Wert"), c.allowed);
    }
    // Two calls per row, one for the whole object and one for a member inside a system context:
    // six rows give twelve warnings. The context therefore does not silence the warning either.
    ASSERT_EQ(log.events.size(), 2 * std::size(cases));
    for (const LogEvent& e : log.events) {
        EXPECT_EQ(e.Level, "WARN");
        EXPECT_EQ(e.Message, "CheckRight called with session.login=nil");
    }
    // Without a login there is no user to ask, so the answers above come from the class of the
    // object and not from a rights entry.
    EXPECT_TRUE(rights.questions.empty());
}

TEST_F(RootRights, AWholeObjectIsAlwaysReadableWhileMembersFollowTheRightsEntries) {
    LogIn();
    static const bool deny = false;
    // With every entry denying, a check that still returns true must have been decided before the
    // entries were reached. The constant is static because rights keeps a pointer to it.
    rights.answer = &deny;
    EXPECT_TRUE(komm->CheckRight(space.Session(), kRightRead, ""));
    EXPECT_TRUE(rights.questions.empty());  // the fast exit asks no rights entry
    EXPECT_FALSE(komm->CheckRight(space.Session(), kRightRead, "Zieladresse"));
    EXPECT_FALSE(komm->CheckMemberRight(space.Session(), kRightRead, komm->ZieladresseMember()));
    EXPECT_FALSE(komm->CheckRight(space.Session(), kRightWrite, ""));
    // One question for each of the three refusals: the member read by name, the same read through
    // the member object, and the write of the whole object. The fast exit covers reading alone, so
    // the write of the whole object does get asked, and it leaves the empty name in the hook.
    ASSERT_EQ(rights.questions.size(), 3u);
    // Member names reach the hook and the rights entries in upper case.
    EXPECT_EQ(komm->hookMember, "");
    EXPECT_EQ(rights.questions[0].member, "ZIELADRESSE");
    EXPECT_TRUE(rights.questions[0].element);
    // A system context passes every check before any rights entry is asked.
    rights.questions.clear();
    {
        // The denying answer is still set, so a true here can only come from the context. It lasts
        // for this block, and the checks after the brace show that leaving the scope ends it.
        TSystemContext context(*space.Session());
        EXPECT_TRUE(komm->CheckRight(space.Session(), kRightWrite, "Zieladresse"));
        EXPECT_TRUE(space.Session()->IsSystemContext());
    }
    EXPECT_FALSE(space.Session()->IsSystemContext());
    EXPECT_TRUE(rights.questions.empty());
}

TEST_F(RootRights, AMemberCheckFollowsTheLoginWhileTheFastExitsSubscribeNothing) {
    LogIn();
    int events = 0;
    // Does nothing but count, so any event that reaches it proves that a check has subscribed it
    // to something.
    TKernPassthroughSubscriber subscriber([&](TObject*, int32_t, int32_t) { ++events; });
    EXPECT_TRUE(komm->CheckRight(space.Session(), kRightRead, "", &subscriber));
    {
        TSystemContext context(*space.Session());
        EXPECT_TRUE(komm->CheckRight(space.Session(), kRightWrite, "Zieladresse", &subscriber));
    }
    // A change of login is the event a rights check would wait for. The count stays at 0 although
    // both checks above were given the subscriber, so neither the read of the whole object nor the
    // system context has subscribed it.
    space.Session()->SetLoginObject(space.New<TProjektbearbeiter>("Projektbearbeiter"));
    EXPECT_EQ(events, 0);
    // This check goes the full way and depends on the user, so it subscribes. No answer is set, so
    // the result is the default that comes from the hook's verdict, which is true.
    EXPECT_TRUE(komm->CheckRight(space.Session(), kRightWrite, "Zieladresse", &subscriber));
    // The second user is logged in at this point, so going back to the first is a real change and
    // has to reach the subscriber.
    LogIn();
    EXPECT_GT(events, 0);  // displays work out their rights again
}

TEST_F(RootRights, AFinalVerdictOfTheClassHookBindsOnlyForMembersOutsideSuperMode) {
    LogIn();
    static const bool grant = true;
    // The entries grant while the hook refuses, so the result tells who decided: true means the
    // entries, false means the hook. That is why the column "asked" also serves as the expected
    // result of CheckRight.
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
        // Command line and admin answer outlast a row, so both are reset before each one.
        // Otherwise the rows after the super mode one would run in super mode as well.
        glbProjekt::SetCommandLine({});
        rights.admin = false;
        if (c.super) SuperMode();
        rights.questions.clear();
        komm->final = c.final;
        komm->verdict = false;
        EXPECT_EQ(komm->CheckRight(space.Session(), kRightWrite, c.member), c.asked);
        // Also in super mode there is just one question, because the admin test is answered
        // without being recorded.
        ASSERT_EQ(rights.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_FALSE(rights.questions[0].defaultResult);  // the hook's verdict
        }
    }
}

TEST_F(RootRights, CreatingNeedsACreateRightUnlessAClassHookGrantsIt) {
    const TClass cls = TBerichtWordDoc::StaticClass();  // a class without a create hook
    EXPECT_FALSE(TBusinessClassesRoot::CheckCreate(cls, space.Session()));  // no login
    {
        TSystemContext context(*space.Session());
        // Unlike the right checks on an object, creating is allowed in a system context even when
        // nobody is logged in.
        EXPECT_TRUE(TBusinessClassesRoot::CheckCreate(cls, space.Session()));
    }
    LogIn();
    // No answer is set yet, so the entry gives back the default it was passed. The refusal shows
    // that creating is denied by default when no entry says otherwise.
    EXPECT_FALSE(TBusinessClassesRoot::CheckCreate(cls, space.Session()));
    // The two calls before the login have asked nothing, so the one question comes from the call
    // above. There is no object yet, which is why it is asked for the class and the element is
    // missing.
    ASSERT_EQ(rights.questions.size(), 1u);
    EXPECT_EQ(rights.questions[0].kind, 3);
    EXPECT_FALSE(rights.questions[0].element);
    static const bool grant = true;
    rights.answer = &grant;
    EXPECT_TRUE(TBusinessClassesRoot::CheckCreate(cls, space.Session()));
    // A null session counts as a programming error and raises, whereas a session without a login
    // just gives false.
    EXPECT_EQ(MessageOf([&] { TBusinessClassesRoot::CheckCreate(cls, nullptr); }),
              "Assertion failed: CheckCreate without session (BusinessClasses)");
}

// ------------------------------------------------------------------ delete

class RootDelete : public RootRights {
protected:
    // Logs in and grants every right, so that in the delete tests the result depends on the links
    // and the owned objects unless a test replaces the answer.
    RootDelete() {
        LogIn();
        rights.answer = &grant;
        adresse = dynamic_cast<TFailingAdresse*>(space.New("EinfacheAdresse"));
        // Setting the single link also puts komm into the address's list of communication entries.
        // Both delete directions in the tests below build on this one link.
        komm->SetEintragObject(adresse);
    }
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
    // One refusing entry is enough to keep the whole address, even though the first entry would
    // agree. With false as first argument the refusal is a return value and not an exception.
    EXPECT_FALSE(adresse->CheckDelete(false, nullptr));
    // Taken back before the real delete, which runs the same checks and would otherwise not go
    // through.
    second->refuseDelete = false;

    adresse->DeleteEintrag();
    // The objects were never stored, so they end in the state of a deleted new object. Both
    // entries follow the address without a delete call of their own.
    EXPECT_EQ(adresse->GetPersistenceState(), bpsDeletedNew);
    EXPECT_EQ(komm->GetPersistenceState(), bpsDeletedNew);
    EXPECT_EQ(second->GetPersistenceState(), bpsDeletedNew);
    // A second delete of an object already deleted does nothing.
    adresse->Delete();
    EXPECT_EQ(adresse->GetPersistenceState(), bpsDeletedNew);
}

TEST_F(RootDelete, ThePartnersOfLinksThatGoAreAskedForTheirOppositeEnd) {
    // A single link: the address's list loses the entry.
    EXPECT_TRUE(komm->CheckDelete(false, nullptr));
    // The partner is asked under its own member name, not that of komm: deleting komm clears the
    // entry's link to the address, and the address is asked about its list "kommMittel".
    EXPECT_EQ(adresse->lastMember, "kommMittel");
    EXPECT_EQ(adresse->lastValue, komm);
    // The operation tells how the partner's end changes: 2 when a list loses the object passed as
    // value, and 0, with a null value, when a single link is emptied, as in the second half of
    // this test.
    EXPECT_EQ(adresse->lastOpType, 2);
    // A multi link: each entry's single link to the type is set to nil.
    auto* typ = space.New<TKommMittelTyp>("KommMittelTyp");
    komm->SetTypObject(typ);
    EXPECT_TRUE(typ->CheckDelete(false, nullptr));
    // Exactly one record, so neither setting the links nor the earlier check of komm itself has
    // called komm's own link check. It is asked only as the partner of another object's delete.
    EXPECT_EQ(komm->linkChecks, (std::vector<TVerdictKommMittel::LinkCheck>{{"typ", nullptr, 0}}));
    komm->refuseLink = true;
    // A partner that refuses blocks the delete of the type, though the type itself has nothing
    // against it.
    EXPECT_FALSE(typ->CheckDelete(false, nullptr));
}

TEST_F(RootDelete, TheDeleteRightIsCheckedFirstAndSuperModeSkipsTheLinks) {
    static const bool deny = false;
    rights.answer = &deny;
    EXPECT_FALSE(komm->CheckDelete(false, nullptr));
    // With true as first argument the same refusal raises the member right error. MessageOf gives
    // "(no error)" when nothing is thrown, so the next line fails if the call just returned false.
    const std::string refused = MessageOf<ExonMemberRightError>([&] { komm->CheckDelete(true, nullptr); });
    EXPECT_NE(refused, "(no error)");
    // Both refused calls ended at the right, before any partner was asked.
    EXPECT_EQ(adresse->linkChecks, 0);

    rights.answer = &grant;
    // The address would raise if it were asked, so the true result and the count of 0 together
    // show that super mode leaves out the link checks and does not merely overrule their answer.
    adresse->fail = true;
    SuperMode();
    EXPECT_TRUE(komm->CheckDelete(false, nullptr));
    EXPECT_EQ(adresse->linkChecks, 0);
}

TEST_F(RootDelete, APartnerCheckThatRaisesRefusesTheDelete) {
    LogCapture log("businessclassesroot");
    // First without the error, to show that this delete does ask the address once. The refusal
    // further down then comes from the exception alone.
    EXPECT_TRUE(komm->CheckDelete(false, nullptr));
    EXPECT_EQ(adresse->linkChecks, 1);  // its list of communication entries loses one

    adresse->fail = true;
    // A call that asks for no exception gets none: the partner's error is logged once and turned
    // into a refusal.
    EXPECT_FALSE(komm->CheckDelete(false, nullptr));
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].Level, "ERROR");
    EXPECT_NE(log.events[0].Message.find("link check broken"), std::string::npos) << log.events[0].Message;

    // The real delete lets the partner's error through to its caller, with its text unchanged and
    // without a second log entry.
    EXPECT_EQ(MessageOf([&] { komm->DeleteEintrag(); }), "link check broken");
    EXPECT_EQ(log.events.size(), 1u);  // the caller has the error itself
    // The check comes before any change, so after the error komm has the state it had and is still
    // linked to its address.
    EXPECT_EQ(komm->GetPersistenceState(), bpsModifiedNew);
    EXPECT_EQ(komm->EintragObject(), adresse);
    EXPECT_FALSE(space.Session()->IsSystemContext());  // left on the error too
}

// ---------------------------------------------------------- member changes

struct ScriptEvent {
    int kind;
    TKernObject* object;
    std::string member;
    bool inSystemContext;
};

// Records what reaches the event scripts.
struct ScriptEvents {
    // The script service is shared by the process. The destructor installs an empty one, because
    // the functions set here hold a pointer to this object and must not be called after it is
    // gone.
    ScriptEvents() {
        TEventScriptService service;
        service.FireEvent = [this](int kind, TKernObject* object, const std::string& member) {
            // The context count is read at the moment of firing, since the context has ended by
            // the time the test looks at the record.
            fired.push_back({kind, object, member, glbProjekt::SystemContextCount() > 0});
        };
        service.RunDeleteEvents = [this](TKernObject* object) { deleted.push_back(object); };
        SetEventScriptService(std::move(service));
    }
    ~ScriptEvents() { SetEventScriptService({}); }
    std::vector<ScriptEvent> fired;
    std::vector<TKernObject*> deleted;
};

TEST_F(RootRights, AMemberChangeFiresTheChangeScriptsInASystemContextUnlessSuppressed) {
    ScriptEvents scripts;
    komm->ZieladresseMember()->SetAsString("info@example.ch");
    ASSERT_EQ(scripts.fired.size(), 1u);
    EXPECT_EQ(scripts.fired[0].kind, 2);
    EXPECT_EQ(scripts.fired[0].object, komm);
    EXPECT_EQ(scripts.fired[0].member, "zieladresse");  // the expression name
    EXPECT_TRUE(scripts.fired[0].inSystemContext);
    EXPECT_FALSE(space.Session()->IsSystemContext());

    // The session's own members and suppressed changes fire nothing.
    space.Session()->LeistSumsOutOfDateMember()->SetAsBoolean(true);
    {
        // The suppression is a scope bracket and may be nested. If the inner one simply cleared
        // the flag at its end, the change after it would fire a script and the count below would
        // be 2.
        TMemberChangedSuppression outer;
        {
            TMemberChangedSuppression inner;
        }
        EXPECT_TRUE(GetMemberChangedSuppressed());  // the inner bracket restores what it found
        komm->ZieladresseMember()->SetAsString("office@example.ch");
    }
    EXPECT_FALSE(GetMemberChangedSuppressed());
    // Still the one event from the first change: neither the session's member nor the suppressed
    // change has added to it.
    EXPECT_EQ(scripts.fired.size(), 1u);

    // While events are disabled no script hears a change or a delete.
    glbProjekt::DisableEvents();
    komm->ZieladresseMember()->SetAsString("mail@example.ch");
    TEventScriptManager::RunDeleteEvents(komm);
    glbProjekt::EnableEvents();
    EXPECT_EQ(scripts.fired.size(), 1u);
    EXPECT_TRUE(scripts.deleted.empty());

    // A member change needs the session of the process.
    glbProjekt::SetSession(nullptr);
    EXPECT_EQ(MessageOf([&] { komm->ZieladresseMember()->SetAsString("x"); }), "qorSession not assigned.");
    // The session pointer belongs to the process, so it is put back before the fixture and its
    // space are torn down.
    glbProjekt::SetSession(space.Session());
}

TEST_F(RootDelete, DeletingRunsTheDeleteScriptsOfEveryObjectItDeletes) {
    ScriptEvents scripts;
    // The address entry owns its means, its first postal address and the
    // layout that shows it.
    std::vector<TKernObject*> expected = {adresse, komm, adresse->OwnedAdressenMember()->GetKernObject(0),
                                          adresse->AdresslayoutsMember()->GetKernObject(0)};
    adresse->DeleteEintrag();
    // The count and the search below work together: four expected objects, all found, in a list of
    // four, so none is missing, extra or reported twice. Of the order, just the address at the
    // front is fixed.
    ASSERT_EQ(scripts.deleted.size(), expected.size());
    EXPECT_EQ(scripts.deleted.front(), adresse);
    for (TKernObject* o : expected)
        EXPECT_NE(std::find(scripts.deleted.begin(), scripts.deleted.end(), o), scripts.deleted.end());
}

// --------------------------------------------------------------- utilities

TEST_F(RootRights, CommandsVisibilityAndTextOfABusinessObject) {
    LogIn();
    struct Case {
        int category;
        bool admin;
        std::vector<std::string> commands;
    } cases[] = {
        {0, false, {"CMDDELETEOBJECT"}}, {2, true, {"CMDSYSEDIT", "CMDDELETEOBJECT"}}, {1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        rights.admin = c.admin;
        // A new vector for each row, so that names from the row before cannot pass for names added
        // by this one. For an administrator the edit command comes before the delete command in
        // category 2, and category 1 stays empty.
        std::vector<std::string> commands;
        komm->GetCommandNames(commands, c.category, nullptr, RequestReevaluate);
        EXPECT_EQ(commands, c.commands);
    }
    // A transient class offers no delete.
    std::vector<std::string> commands;
    rights.admin = false;
    space.Session()->GetCommandNames(commands, 0, nullptr, RequestReevaluate);
    EXPECT_TRUE(commands.empty());

    EXPECT_FALSE(TBusinessClassesRoot::CheckMemberVisible("dpIntern"));
    EXPECT_TRUE(TBusinessClassesRoot::CheckMemberVisible("Adresse"));
    EXPECT_TRUE(komm->CheckObjectVisible());
    // The default text is the model name and the id, with one blank between them. It does not show
    // the C++ class, which is a test class here.
    EXPECT_EQ(komm->GetStringRepresentation(1), "KommMittel " + komm->GetId()->AsString());
    EXPECT_EQ(komm->GiveMemberByExpressionName("zieladresse"), komm->ZieladresseMember());
    // An unknown name gives null and raises nothing, so callers have to test the result.
    EXPECT_EQ(komm->GiveMemberByExpressionName("Unbekannt"), nullptr);
}

TEST_F(RootRights, GetByAttrComparesTheShownTextWithoutCaseAndGetFirstTakesTheFirstObject) {
    const TClass cls = TVerdictKommMittel::StaticClass();  // the class of the model class here
    komm->ZieladresseMember()->SetAsString("O'Brien & Co");
    auto* second = space.New<TKommMittel>("KommMittel");
    second->ZieladresseMember()->SetAsString("o'brien & co");
    // Both objects match without case, and the one created first is returned. The quote in the
    // value needs no special care from the caller.
    EXPECT_EQ(TBusinessClassesRoot::GetByAttr(cls, "Zieladresse", "O'BRIEN & CO"), komm);
    // The whole text has to match: "O'Brien" is just the beginning of the stored value and finds
    // nothing.
    EXPECT_EQ(TBusinessClassesRoot::GetByAttr(cls, "Zieladresse", "O'Brien"), nullptr);
    EXPECT_EQ(TBusinessClassesRoot::GetByAttr(cls, "Zieladresse", ""), nullptr);
    // A member the class does not have raises an error, while a value that no object has gives
    // null.
    EXPECT_NE(MessageOf([&] { TBusinessClassesRoot::GetByAttr(cls, "Unbekannt", "x"); }), "(no error)");
    EXPECT_EQ(TBusinessClassesRoot::GetFirst(cls), komm);
    EXPECT_EQ(TBusinessClassesRoot::GetFirst(TKommMittelTyp::StaticClass()), nullptr);
}

TEST_F(RootRights, TheFootprintCountsTheTextsAndTheOwnedObjects) {
    auto* adresse = space.New<TEinfacheAdresse>("EinfacheAdresse");
    const int32_t empty = komm->MemFootprint();
    komm->ZieladresseMember()->SetAsString("not-number");  // nothing normalised
    // Ten characters of text raise the figure by ten, measured against the same object while its
    // text was empty.
    EXPECT_EQ(komm->MemFootprint(), empty + 10);
    // Taken before the link is made, as from then on the address includes what it owns. The entry
    // then adds its full footprint, text included.
    const int32_t alone = adresse->MemFootprint();
    komm->SetEintragObject(adresse);
    EXPECT_EQ(adresse->MemFootprint(), alone + komm->MemFootprint());
}

TEST(ModelModule, CarriesTheBusinessModelWithItsGeneratedClasses) {
    TdmModel module;
    std::unique_ptr<TKernSystemRTInfo> rt = module.mdlQor.CreateRTModel(false, true);
    EXPECT_EQ(rt->GetRootClass()->GetModelName(), "BusinessClassesRoot");
    // Pins the size of the model, so a class added to it or dropped from it has to be followed
    // here.
    EXPECT_EQ(rt->GetClasses().Count(), 289);
    TKernClassRTInfo* komm = rt->GetClasses().FindByClass(TKommMittel::StaticClass());
    ASSERT_NE(komm, nullptr);
    EXPECT_EQ(komm->GetModelName(), "KommMittel");
}

// Object spaces on the business model run on the run-time model of the
// process, which the reset between tests keeps; each space begins with an
// evaluator of its own that knows nothing of what an earlier one parsed.
TEST(ModelModule, EverySpaceRunsOnTheModelOfTheProcessWithAFreshEvaluator) {
    // Has to come before the space is built, as the space takes its evaluator from this
    // registration. It is repeated after the reset for the same reason.
    TKernOcl::RegisterAsSystemEvaluator();
    TKernSystemRTInfo* model = nullptr;
    {
        BusinessSpace space;
        // The pointer is used after the space has gone. That works because the run-time model is
        // kept by the process and not by the space.
        model = space.System()->GetSystemRTInfo();
        EXPECT_EQ(model, BusinessRTModel(false).get());
        auto* ocl = dynamic_cast<TKernOcl*>(space.System()->GetEvaluator());
        ASSERT_NE(ocl, nullptr);
        ocl->ExpressionType("languageName", model->FindClassByModelName("Language")->GetClassTypeInfo(), false);
        // One expression has been parsed, so the count of 0 in the second space shows that its
        // evaluator is a new one.
        EXPECT_EQ(ocl->GetParseCount(), 1);
    }
    // The model outlives the space but must not hold on to the space's evaluator, or the next
    // space would meet it there.
    EXPECT_FALSE(model->GetSystemTypeInfo()->HasEvaluator());
    ResetProcessState();

    TKernOcl::RegisterAsSystemEvaluator();
    BusinessSpace next;
    EXPECT_EQ(next.System()->GetSystemRTInfo(), model);
    EXPECT_NE(BusinessRTModel(true).get(), model);
    auto* ocl = dynamic_cast<TKernOcl*>(next.System()->GetEvaluator());
    ASSERT_NE(ocl, nullptr);
    EXPECT_EQ(ocl->GetParseCount(), 0);
}

// Spaces with classes of a test in place of generated ones run on one kept
// model per set of installed classes, across the reset too; the generated
// classes keep theirs.
TEST(ModelModule, SpacesWithTheSameInstalledClassesShareTheirModel) {
    TKernSystemRTInfo* installed = nullptr;
    {
        // RootTestInstaller returns a new function object on each call, yet the second space gets
        // the same model. What counts is the set of classes installed, not the installer object.
        BusinessSpace space(RootTestInstaller());
        installed = space.System()->GetSystemRTInfo();
        EXPECT_NE(installed, BusinessRTModel(false).get());
        EXPECT_NE(dynamic_cast<TVerdictKommMittel*>(space.New("KommMittel")), nullptr);
    }
    ResetProcessState();
    {
        BusinessSpace again(RootTestInstaller());
        EXPECT_EQ(again.System()->GetSystemRTInfo(), installed);
        EXPECT_NE(dynamic_cast<TVerdictKommMittel*>(again.New("KommMittel")), nullptr);
    }
    // Other classes in place: a model of their own, with the generated class
    // where they put none.
    const TKernGeneratedClassInstaller failing = [](TKernGeneratedClassList& classes) {
        GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
        for (int i = 0; i < classes.Count(); ++i) {
            auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
            if (d->ModelClassName == "EinfacheAdresse") d->Class = TFailingAdresse::StaticClass();
        }
    };
    BusinessSpace other(failing);
    EXPECT_NE(other.System()->GetSystemRTInfo(), installed);
    EXPECT_EQ(other.System()->GetSystemRTInfo(), BusinessRTModel(false, failing).get());
    EXPECT_EQ(dynamic_cast<TVerdictKommMittel*>(other.New("KommMittel")), nullptr);
    EXPECT_NE(dynamic_cast<TFailingAdresse*>(other.New("EinfacheAdresse")), nullptr);
}

// ------------------------------------------------------ on a stored space

class RootStored : public ::testing::Test {
protected:
    // The database member is declared before the space, so it exists when the space opens its file
    // and is destroyed after it. This fixture has no RightsEntries, which the answering user class
    // needs, so a test that logs in a user here has to create one first.
    RootStored() : space(std::make_unique<BusinessSpace>(database.File(), false, RootTestInstaller())) {
        // The validation of the session's new objects is not under test here.
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
    }
    ProjektDatabase database;
    IKernDataBase* db = &database.Db();
    std::unique_ptr<BusinessSpace> space;
};

TEST_F(RootStored, GetByAttrWithAnEmptyValueLoadsNothing) {
    TKernClass* list = space->System()->GetClassByExpressionName("KommMittel");
    // An empty value is answered with null before the class list is fetched, so the fetch state
    // stays short of current. The search for "x" finds nothing either but has to load the list
    // first, which makes the state current.
    EXPECT_EQ(TBusinessClassesRoot::GetByAttr(TVerdictKommMittel::StaticClass(), "zieladresse", ""), nullptr);
    EXPECT_NE(list->GetDbFetchState(), KernFetchCurrent);
    EXPECT_EQ(TBusinessClassesRoot::GetByAttr(TVerdictKommMittel::StaticClass(), "zieladresse", "x"), nullptr);
    EXPECT_EQ(list->GetDbFetchState(), KernFetchCurrent);
}

TEST_F(RootStored, ReloadSavesFirstAndReadsTheObjectAndItsLinkedObjectsAgain) {
    LogCapture log("businessclassesroot");
    LogInfo("test", "logging");  // debug events need the logger hierarchy, which a first event makes
    SetDebugCategories("kalmor.businessclassesroot");
    auto* adresse = space->New<TEinfacheAdresse>("EinfacheAdresse");
    auto* komm = space->New<TKommMittel>("KommMittel");
    komm->SetEintragObject(adresse);
    komm->ZieladresseMember()->SetAsString("O'Brien");
    adresse->NameMember()->SetAsString("Muster");
    space->System()->UpdateDatabase();
    // Read after the save, because the statements below need the id under which the row is stored.
    const std::string id = komm->GetId()->AsString();
    // Changes the rows behind the back of the space, so the new values can only reach the objects
    // through a reload. The doubled quote is SQL for a single one: the stored text is D'Arc.
    fbtest::Exec(*db, {"UPDATE KommMittel SET Zieladresse = 'D''Arc' WHERE KERN_ID = " + id,
                       "UPDATE Adresseintrag SET Name = 'Neu' WHERE KERN_ID = " + adresse->GetId()->AsString()});
    // A change that exists in memory alone. The reload would lose it if it did not save first.
    komm->BezeichnungMember()->SetAsString("pending");
    // A value close to zero, so that the time stamp set by the save stands out clearly against it.
    adresse->ModifiedDateTimeMember()->SetAsDateTime(1.0);

    komm->ReloadFromDB();
    // Saved through the save entry point, which stamps the changed entry.
    EXPECT_GT(adresse->ModifiedDateTimeMember()->GetAsDateTime(), 40000.0);
    // The save before the reload wrote the pending member but not the old text O'Brien over the
    // row. Changes made to other columns in the database therefore survive it.
    EXPECT_EQ(komm->ZieladresseMember()->GetAsString(), "D'Arc");
    EXPECT_EQ(komm->EintragObject(), adresse);
    EXPECT_EQ(adresse->NameMember()->GetAsString(), "Neu");
    EXPECT_EQ(komm->BezeichnungMember()->GetAsString(), "pending");
    EXPECT_EQ(fbtest::Column(*db, "SELECT Bezeichnung FROM KommMittel WHERE KERN_ID = " + id).at(0).AsString(), "pending");
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back().Message, "ReloadFromDB, class=KommMittel, id=" + id);
}

TEST_F(RootStored, AChangeOfAnOwnedObjectMarksItsStoredOwnerChanged) {
    auto* adresse = space->New<TEinfacheAdresse>("EinfacheAdresse");
    auto* komm = dynamic_cast<TVerdictKommMittel*>(space->New("KommMittel"));
    komm->SetEintragObject(adresse);
    space->System()->UpdateDatabase();
    ASSERT_EQ(adresse->GetPersistenceState(), bpsOld);
    // Here komm names no owner, so its change leaves the address as stored. The save after it
    // makes komm unchanged again, and the second attempt starts from the same state as the first.
    komm->ZieladresseMember()->SetAsString("unowned");
    EXPECT_EQ(adresse->GetPersistenceState(), bpsOld);
    space->System()->UpdateDatabase();

    komm->ownedByEntry = true;
    komm->ZieladresseMember()->SetAsString("owned");
    EXPECT_EQ(adresse->GetPersistenceState(), bpsModified);
    // The state alone would not be enough: the address also has to be on the list of changed
    // objects, from which the save then brings it back to the stored state.
    const std::vector<TKernObject*> dirty = space->System()->GetDirtyObjects();
    EXPECT_NE(std::find(dirty.begin(), dirty.end(), adresse), dirty.end());
    space->System()->UpdateDatabase();
    EXPECT_EQ(adresse->GetPersistenceState(), bpsOld);
}

TEST_F(RootStored, CopyingMembersAssignsValuesAndAddsListEntriesLastFirst) {
    ScriptEvents scripts;
    auto* from = space->New<TEinfacheAdresse>("EinfacheAdresse");
    auto* to = space->New<TEinfacheAdresse>("EinfacheAdresse");
    auto* u1 = space->New<TProjektbearbeiter>("Projektbearbeiter");
    auto* u2 = space->New<TProjektbearbeiter>("Projektbearbeiter");
    auto* u3 = space->New<TProjektbearbeiter>("Projektbearbeiter");
    from->NameMember()->SetAsString("Muster");
    from->VornameMember()->SetAsString("Anna");
    from->BearbeiterMember()->AddKernObject(u1);
    from->BearbeiterMember()->AddKernObject(u2);
    to->BearbeiterMember()->AddKernObject(u3);
    // Setting up the objects has fired change scripts of its own. They are dropped here so that
    // the record covers the copying alone.
    scripts.fired.clear();

    std::vector<std::string> except = {"vorname", "Name"};  // expression names, compared exactly
    // The exception "Name" does not match the expression name, which is in lower case, so the name
    // is copied; "vorname" matches and stays empty.
    from->CopyToWithExceptions(to, except);
    EXPECT_EQ(to->NameMember()->GetAsString(), "Muster");
    EXPECT_EQ(to->VornameMember()->GetAsString(), "");
    TKernMultiLink* users = to->BearbeiterMember();
    // The target keeps its own entry u3 in front, and the source list u1, u2 is walked from its
    // end, which gives u3, u2, u1.
    ASSERT_EQ(users->Count(), 3);
    EXPECT_EQ(users->GetKernObject(0), u3);
    EXPECT_EQ(users->GetKernObject(1), u2);
    EXPECT_EQ(users->GetKernObject(2), u1);
    EXPECT_TRUE(scripts.fired.empty());  // copying runs no member-changed reaction
    EXPECT_FALSE(GetMemberChangedSuppressed());

    // This class has a member for the same expression name, but it is a number and not a list. The
    // copy fails both ways, and the message tells whether source or target was the wrong one.
    auto* summe = space->New<TAuswertSumme>("AuswertSumme");
    EXPECT_EQ(MessageOf([&] { from->CopyMemberTo(summe, from->BearbeiterMember()); }),
              "TBusinessClassesRoot.CopyMemberTo: Target is not a TKernObjectList (TBAInteger)");
    EXPECT_EQ(MessageOf([&] { summe->CopyMemberTo(from, summe->BearbeiterMember()); }),
              "TBusinessClassesRoot.CopyMemberTo: Source is not a TKernObjectList (TBAInteger)");
    EXPECT_FALSE(GetMemberChangedSuppressed());  // restored on the error too
}

}  // namespace
}  // namespace kalmor::test
