// The session: login by name and by reference on a stored database, the
// facts of the client, the system context, and the validation of the
// objects a login creates.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/Sync.h"
#include "business/core/SystemContext.h"
#include "business/common/glbProjekt.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/SystemSpace.h"
#include "foundation/PasswordHashHelper.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sysdb/xonSqlLog.h"
#include "testing/foundation/TestDir.h"
#include "testing/persistence/RecordingEngine.h"

namespace kalmor::test {
namespace {

// The login scripts that the session fires.
struct LoginScripts {
    // Installs a script service for the whole process that records the objects of kRightCreate
    // events and ignores the other kinds. The session fires such an event for the user it logs in.
    LoginScripts() {
        TEventScriptService service;
        service.FireEvent = [this](int kind, TKernObject* object, const std::string&) {
            if (kind == kRightCreate) users.push_back(object);
        };
        SetEventScriptService(std::move(service));
    }
    // The installed function holds this, so it must be gone before the object is. An empty service
    // takes its place; one that was installed earlier is not brought back.
    ~LoginScripts() { SetEventScriptService({}); }
    // In the order of firing, so the last element belongs to the latest login.
    std::vector<TKernObject*> users;
};

// An empty password leaves the password member unset instead of storing the hash of an empty text;
// the user "Leer" relies on this. Any other password is stored only as its hash.
TProjektbearbeiter* NewUser(const SystemSpace& space, const std::string& login, const std::string& password,
                            bool aktiv = true) {
    auto* user = space.New<TProjektbearbeiter>();
    user->loginNameMember()->SetAsString(login);
    user->NameMember()->SetAsString(login);
    user->AktivMember()->SetAsBoolean(aktiv);
    if (!password.empty()) user->passwdMember()->SetAsString(TPasswordHashHelper::HashPassword(password));
    return user;
}

// The form a name takes inside an SQL literal: o'Brien becomes o''Brien.
std::string DoubledQuotes(const std::string& text) {
    std::string result;
    for (char c : text) result += c == '\'' ? std::string("''") : std::string(1, c);
    return result;
}

// The text for a missing login lets a comparison fail with a readable message instead of following
// a null pointer.
std::string LoginName(TQorSession* session) {
    TProjektbearbeiter* login = session->LoginObject();
    return login ? login->loginNameMember()->GetAsString() : std::string("(none)");
}

// Each case is one login attempt on the same session. It is judged by its answer, by the login the
// session then holds, by the script events it fired and by the SQL statements it sent. The cases
// build on each other, because a failed attempt must keep the login of the last successful one.
TEST(SessionLogin, ByNameFindsExactlyOneActiveUserWithoutLettingTheNameIntoTheStatement) {
    SystemSpace space{SystemSpace::RecordingStatements{}};
    NewUser(space, "o'Brien", "Kleeblatt1");
    NewUser(space, "Müller", "Grüezi");
    NewUser(space, "šárka", "s1");
    NewUser(space, "anna", "a1");
    NewUser(space, "ANNA", "a1");
    NewUser(space, "Ruth", "r1", false);
    NewUser(space, "Leer", "");
    space.Reopen();
    // Taken before the attempts and compared after them, so a name that managed to delete or add
    // users would show.
    const Variant users = space.Scalar("SELECT COUNT(*) FROM Projektbearbeiter");
    LoginScripts scripts;
    fbtest::StatementLog& statements = fbtest::RecordedStatements();

    // loggedIn holds the stored spelling and not the typed one: "O'BRIEN" logs in "o'Brien".
    // Letter case is ignored for the name but counts for the password, so "kleeblatt1" fails where
    // "Kleeblatt1" succeeds.
    const struct {
        std::string name;
        std::string password;
        std::string loggedIn;  // empty: the login fails
    } cases[] = {
        {"o'Brien", "Kleeblatt1", "o'Brien"},
        {"O'BRIEN", "Kleeblatt1", "o'Brien"},
        {"o'Brien", "kleeblatt1", ""},
        {"MÜLLER", "Grüezi", "Müller"},
        {"müller", "Grüezi", "Müller"},
        // A letter beyond Latin-1 that the database would fold differently.
        {"šárka", "s1", "šárka"},
        {"šÁRKA", "s1", "šárka"},
        {"Leer", "", "Leer"},
        {"Leer", "x", ""},
        // Two users whose names differ only in case: ambiguous.
        {"anna", "a1", ""},
        {"Anna", "a1", ""},
        // Inactive.
        {"Ruth", "r1", ""},
        {"unbekannt", "", ""},
        {"", "", ""},
        // Names that would change a statement built from them.
        {"niemand' OR upper(loginName)='O''BRIEN", "Kleeblatt1", ""},
        {"o'Brien' --", "Kleeblatt1", ""},
        {"x' OR '1'='1", "", ""},
        {"'; DELETE FROM Projektbearbeiter; --", "", ""},
    };
    for (const auto& c : cases) {
        // A failed login leaves the login that was there.
        TProjektbearbeiter* before = space.Session()->LoginObject();
        // The list of events grows over all cases, so an attempt is measured by the difference:
        // one more after a success, none after a failure.
        const size_t fired = scripts.users.size();
        // Without this the searches below would also find the statements of earlier attempts.
        statements.Clear();
        EXPECT_EQ(space.Session()->DoLogin(c.name, c.password), !c.loggedIn.empty()) << c.name;
        // The users are read from the database, and no statement holds the
        // name, as written, in capitals or with its quotes doubled.
        EXPECT_FALSE(statements.Holding("Projektbearbeiter").empty()) << c.name;
        // The empty name is left out because an empty text is part of every statement, so
        // searching for it would show nothing.
        if (!c.name.empty()) {
            // Four forms are searched for; for o'Brien they are o'Brien, o''Brien, O'BRIEN and
            // O''BRIEN.
            for (const std::string& form : {c.name, text::UpperCase(c.name)})
                for (const std::string& written : {form, DoubledQuotes(form)}) {
                    EXPECT_EQ(statements.Holding(written), std::vector<std::string>{}) << c.name;
                }
        }
        if (c.loggedIn.empty()) {
            EXPECT_EQ(space.Session()->LoginObject(), before) << c.name;
            EXPECT_EQ(scripts.users.size(), fired) << c.name;
        } else {
            EXPECT_EQ(LoginName(space.Session()), c.loggedIn) << c.name;
            EXPECT_EQ(scripts.users.size(), fired + 1) << c.name;
            // The check above does not stop the test, and back() on an empty list would be
            // undefined.
            if (scripts.users.size() == fired + 1) {
                EXPECT_EQ(scripts.users.back(), space.Session()->LoginObject()) << c.name;
            }
        }
    }
    EXPECT_EQ(space.Scalar("SELECT COUNT(*) FROM Projektbearbeiter"), users);
    // Seven users were made and Ruth alone is inactive, which leaves 6; no attempt may have
    // switched a user on or off.
    EXPECT_EQ(space.Scalar("SELECT COUNT(*) FROM Projektbearbeiter WHERE aktiv = 1"), Variant(int32_t(6)));
    // Logging in must leave nothing to be saved, neither on the user nor on the session.
    EXPECT_EQ(space.System()->GetDirtyObjects().size(), 0u);
}

// A login has two sources: the names stored in the database and the names of users already loaded,
// which may differ from the stored ones. The first half shows that looking for a name does not
// build the other users, the second that a loaded user counts with the name it holds at that
// moment.
TEST(SessionLogin, ByNameBuildsOnlyTheUserItLogsInAndComparesLoadedUsersByTheirNames) {
    SystemSpace space;
    std::vector<TProjektbearbeiter*> users;
    for (int i = 0; i < 20; ++i) users.push_back(NewUser(space, "user" + std::to_string(i), "pw"));
    space.System()->UpdateDatabase();
    // Read after the save and kept as plain numbers, because the user objects do not outlast the
    // reopening.
    std::vector<int32_t> ids;
    for (TProjektbearbeiter* user : users) ids.push_back(KernDbValueOf(user->GetId()));
    space.Reopen();
    // Gives positions in the list and not ids, so {7} means user7. The space may know an id
    // without having built its object, therefore both are checked.
    auto loaded = [&] {
        std::vector<int> found;
        for (size_t i = 0; i < ids.size(); ++i)
            if (TKernDefaultObjectId* id = TKernDefaultObjectId::FindId(space.System(), ids[i]); id && id->GetKernObject())
                found.push_back(static_cast<int>(i));
        return found;
    };
    // The later checks mean something only if no user is loaded at the start, so the test stops
    // here otherwise.
    ASSERT_EQ(loaded(), std::vector<int>{});
    EXPECT_TRUE(space.Session()->DoLogin("USER7", "pw"));
    EXPECT_EQ(LoginName(space.Session()), "user7");
    EXPECT_EQ(loaded(), std::vector<int>{7}) << "the other users are not built";
    EXPECT_FALSE(space.Session()->DoLogin("user8", "falsch"));
    EXPECT_EQ(LoginName(space.Session()), "user7");

    // A user the space holds is compared by the name it holds, saved or not.
    auto* renamed = space.Load<TProjektbearbeiter>(ids[3]);
    // Not saved on purpose: the database still says "user3" while the space says "umbenannt".
    renamed->loginNameMember()->SetAsString("umbenannt");
    // The stored name matches, but the loaded user no longer bears it, so the old name is refused.
    EXPECT_FALSE(space.Session()->DoLogin("user3", "pw"));
    // No stored row has this name; the login can find it only among the loaded users.
    EXPECT_TRUE(space.Session()->DoLogin("Umbenannt", "pw"));
    EXPECT_EQ(space.Session()->LoginObject(), renamed);
    // One loaded, one stored only, of the same name: ambiguous.
    renamed->loginNameMember()->SetAsString("user9");
    // The stored user9 and the loaded, renamed user3 now share the name. Neither may be preferred,
    // and the login of before stays.
    EXPECT_FALSE(space.Session()->DoLogin("user9", "pw"));
    EXPECT_EQ(space.Session()->LoginObject(), renamed);
    // Deactivated in the space, still active in the database: refused, as the
    // login checks the user it found.
    auto* user5 = space.Load<TProjektbearbeiter>(ids[5]);
    // The stored row still says active, so a search in the database alone would let this user in.
    user5->AktivMember()->SetAsBoolean(false);
    EXPECT_FALSE(space.Session()->DoLogin("user5", "pw"));
}

TEST(SessionLogin, ByReferenceOnlyAnActiveUserBecomesTheLogin) {
    SystemSpace space;
    TProjektbearbeiter* active = NewUser(space, "aktiv", "");
    TProjektbearbeiter* inactive = NewUser(space, "inaktiv", "", false);
    TProjektbearbeiter* unset = NewUser(space, "ohne", "");
    // Null is a third state beside true and false, and it must count as not active.
    unset->AktivMember()->SetToNull();
    LoginScripts scripts;
    TQorSession* session = space.Session();

    EXPECT_FALSE(session->DoRefLogin(nullptr));
    EXPECT_EQ(session->LoginObject(), nullptr);
    EXPECT_TRUE(session->DoRefLogin(active));
    EXPECT_EQ(session->LoginObject(), active);
    EXPECT_FALSE(session->DoRefLogin(inactive));
    EXPECT_FALSE(session->DoRefLogin(unset));
    // A null reference is refused and does not log out the user who is there.
    EXPECT_FALSE(session->DoRefLogin(nullptr));
    EXPECT_EQ(session->LoginObject(), active);
    // Of the five calls so far one succeeded, and only that one may have fired the script.
    EXPECT_EQ(scripts.users, std::vector<TKernObject*>{active});
    // The user's end of the link names the session.
    EXPECT_EQ(active->SessionObject(), session);

    // Deactivated after the login: no new login by reference.
    active->AktivMember()->SetAsBoolean(false);
    // The user is still the current login, yet the call fails: the active flag is read again at
    // each call and not taken over from the earlier login.
    EXPECT_FALSE(session->DoRefLogin(active));
}

// Each log entry must carry the user who was logged in when it was logged. The two messages are
// therefore placed before and after the login and looked up by their text.
TEST(SessionLogin, TheDatabaseLogKnowsTheLoggedInUser) {
    TestDir data;
    data.Write("Kalmor.ini", "[Log]\nSqlLogTable=true\n");
    SystemSpace space;
    InstallDatabaseLog();
    InitLogging(false);
    TProjektbearbeiter* user = NewUser(space, "hans", "");
    // Differs from the login name "hans", so the check below shows that the log takes the user's
    // name and not the login name.
    user->NameMember()->SetAsString("Muster Hans");
    space.Save();
    LogInfo("appmanager", "vorher");
    ASSERT_TRUE(space.Session()->DoRefLogin(user));
    LogInfo("appmanager", "nachher");
    // Log events wait before they reach the table; without this call the queries could come too
    // early. It runs after the login, so "vorher" keeps NONE only if the user is noted at the time
    // of logging.
    WritePendingSqlLogEvents();
    EXPECT_EQ(space.Scalar("SELECT LOGIN FROM LOGDATA WHERE LOGMESSAGE = 'vorher'"), Variant(std::string("NONE")));
    EXPECT_EQ(space.Scalar("SELECT LOGIN FROM LOGDATA WHERE LOGMESSAGE = 'nachher'"),
              Variant(std::string("Muster Hans")));
}

// ---------------------------------------------------------------- the client

TEST(SessionClient, TheKindOfClientAndTheModeGiveTheApplicationTypeTheUserInterfaceAndTheLoginScripts) {
    BusinessSpace space;
    auto* user = space.New<TProjektbearbeiter>("Projektbearbeiter");
    user->AktivMember()->SetAsBoolean(true);
    // The mode matters only for kind 0: mode 0 gives "Classic", modes 1 and 2 give
    // "ClassicServer", the one type without user interface and login scripts. Mode 1 with kind 3
    // is a plain "Desktop". The unknown kind 4 gives an empty type but keeps both interface and
    // scripts.
    const struct {
        int mode;
        int kind;
        std::string appType;
        bool gui;
        bool scripts;
    } cases[] = {
        {0, 0, "Classic", true, true},
        {1, 0, "ClassicServer", false, false},
        {2, 0, "ClassicServer", false, false},
        {0, 1, "Web", true, true},
        {2, 1, "Web", true, true},
        {1, 2, "Cloud", true, true},
        {0, 3, "Desktop", true, true},
        {1, 3, "Desktop", true, true},
        {0, 4, "", true, true},
    };
    for (const auto& c : cases) {
        // The facts of the client belong to the process, so they are set before the session that
        // reports them is made.
        glbProjekt::ApplicationMode() = c.mode;
        glbProjekt::ClientKind() = c.kind;
        glbProjekt::InstanceName() = "Filiale " + std::to_string(c.mode);
        auto* session = space.New<TQorSession>("QorSession");
        // Made anew in each round, so its count starts at zero.
        LoginScripts scripts;
        const std::string at = std::to_string(c.mode) + "/" + std::to_string(c.kind);
        EXPECT_EQ(session->AppTypeMember()->GetStringRepresentation(1), c.appType) << at;
        EXPECT_EQ(session->HasGUIMember()->GetAsBoolean(), c.gui) << at;
        EXPECT_EQ(session->InstanceNameMember()->GetStringRepresentation(1), glbProjekt::InstanceName()) << at;
        EXPECT_TRUE(session->DoRefLogin(user)) << at;
        // The login succeeds in all rounds; where scripts are off, only the event is missing.
        EXPECT_EQ(scripts.users.size(), c.scripts ? 1u : 0u) << at;
    }
}

// The member reads its list from the database, so unsaved changes have to be written first. One
// project is closed and one is added without saving; a query on the stored state alone would
// return "abgeschlossen" and miss "neu".
TEST(SessionClient, TheActiveProjectsAreTheStoredOnesAfterThePendingChangesAreSaved) {
    SystemSpace space;
    auto project = [&](const std::string& name, bool aktiv) {
        auto* p = space.New<TProjekt>();
        p->CodeMember()->SetAsString(name);
        p->AktivMember()->SetAsBoolean(aktiv);
        return p;
    };
    TProjekt* stored = project("gespeichert", true);
    project("inaktiv", false);
    TProjekt* closed = project("abgeschlossen", true);
    space.Save();
    closed->AktivMember()->SetAsBoolean(false);
    TProjekt* fresh = project("neu", true);
    auto names = [&] {
        std::vector<std::string> found;
        TKernObjectList* list = space.Session()->ProjekteAktivMember();
        for (int i = 0; i < list->Count(); ++i)
            found.push_back(static_cast<TProjekt*>(list->GetKernObject(i))->CodeMember()->GetAsString());
        // Sorted because the order of the list is not part of what is checked.
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"gespeichert", "neu"}));
    // Shows that reading the member saved the new project as a side effect: its state is now that
    // of a stored object.
    EXPECT_EQ(fresh->GetPersistenceState(), bpsOld);
    // A new project of the class is seen at once.
    project("noch eins", true);
    // The list was read before, so this fails if the earlier result is simply kept.
    EXPECT_EQ(names(), (std::vector<std::string>{"gespeichert", "neu", "noch eins"}));
    (void)stored;
}

// ------------------------------------------------------------ system context

TEST(SessionSystemContext, ContextsNestAndBelongToTheProcessNotToOneSession) {
    // Two sessions share one counter. After both have begun a context, the End of either takes one
    // off, and both report a system context until the counter is back at 0.
    BusinessSpace space;
    TQorSession* session = space.Session();
    auto* other = space.New<TQorSession>("QorSession");
    EXPECT_FALSE(session->IsSystemContext());
    session->BeginSystemContext();
    other->BeginSystemContext();
    EXPECT_TRUE(session->IsSystemContext());
    session->EndSystemContext();
    EXPECT_TRUE(session->IsSystemContext());  // the inner End leaves the outer context open
    EXPECT_TRUE(other->IsSystemContext());
    other->EndSystemContext();
    EXPECT_FALSE(session->IsSystemContext());
    EXPECT_FALSE(other->IsSystemContext());

    // A bracket ends its context on an error too, and the outer one stays.
    {
        TSystemContext outer(*session);
        // The exception leaves the inner scope, so the inner bracket is destroyed and takes the
        // counter from 2 to 1 before the checks below run. The outer bracket is still alive and
        // holds the remaining 1.
        EXPECT_THROW(
            {
                TSystemContext inner(*other);
                EXPECT_EQ(glbProjekt::SystemContextCount(), 2);
                throw std::runtime_error("refused");
            },
            std::runtime_error);
        EXPECT_TRUE(session->IsSystemContext());
        EXPECT_EQ(glbProjekt::SystemContextCount(), 1);
    }
    EXPECT_FALSE(session->IsSystemContext());
    EXPECT_EQ(glbProjekt::SystemContextCount(), 0);
}

// ---------------------------------------------------------- new objects

class SessionNewObjects : public ::testing::Test {
protected:
    // The constraint makes a firm with the code XX invalid; any other code used here is valid. The
    // user is saved and logged in before a test creates its first firm, because new objects are
    // entered in the list of the user logged in at that time.
    void SetUp() override {
        AddConstraint(space.System(), "Firma", "self.Landcode <> 'XX'", "Land XX gesperrt");
        user = NewUser(space, "hans", "");
        space.Save();
        ASSERT_TRUE(space.Session()->DoRefLogin(user));
    }
    // Creating the firm is enough to mark it as newly created; the tests do not enter it in the
    // list themselves.
    TFirma* NewFirma(const std::string& landcode) {
        auto* firma = space.New<TFirma>();
        firma->LandcodeMember()->SetAsString(landcode);
        return firma;
    }
    // The objects marked for the user, valid or not, whereas Invalid gives those that fail
    // validation.
    std::vector<TKernObject*> Created() const {
        std::vector<TKernObject*> objects;
        TKernMultiLink* list = user->newlyCreatedObjectsMember();
        for (int i = 0; i < list->Count(); ++i) objects.push_back(list->GetKernObject(i));
        return objects;
    }
    // Reads the session's member again at each call, so a test can see an object leave the list as
    // soon as it is mended, without a save.
    std::vector<TKernObject*> Invalid() const {
        std::vector<TKernObject*> objects;
        TKernObjectList* list = space.Session()->InvalidObjectsMember();
        for (int i = 0; i < list->Count(); ++i) objects.push_back(list->GetKernObject(i));
        return objects;
    }
    // Counts rows and not objects, so it shows what a save has really written. Firms are stored in
    // the table Adresseintrag.
    int32_t StoredFirmen(const std::string& landcode) const {
        return space.Scalar("SELECT COUNT(*) FROM Adresseintrag WHERE Landcode = '" + landcode + "'").AsInteger();
    }

    SystemSpace space;
    // Belongs to the space as it was at SetUp. After the space is reopened, the user has to be
    // taken from the session again.
    TProjektbearbeiter* user = nullptr;
};

// Being invalid does not keep an object from being saved; it only keeps its mark. Validation looks
// at the current values, so the list of invalid objects changes at once, while a mark is cleared
// only by the next save.
TEST_F(SessionNewObjects, TheSaveValidatesTheNewObjectsAndLeavesTheInvalidOnesMarked) {
    TFirma* first = NewFirma("XX");
    TFirma* good = NewFirma("CH");
    TFirma* second = NewFirma("XX");
    EXPECT_EQ(first->newlyCreatedByObject(), user);
    // Last created first.
    EXPECT_EQ(Invalid(), (std::vector<TKernObject*>{second, first}));

    GetSyncManager().UpdateDatabase();
    EXPECT_EQ(good->newlyCreatedByObject(), nullptr);
    std::vector<TKernObject*> created = Created();
    EXPECT_EQ(std::count(created.begin(), created.end(), good), 0);
    EXPECT_EQ(std::count(created.begin(), created.end(), first), 1);
    EXPECT_EQ(std::count(created.begin(), created.end(), second), 1);
    EXPECT_EQ(Invalid(), (std::vector<TKernObject*>{second, first}));
    // Both invalid firms are in the database all the same.
    EXPECT_EQ(StoredFirmen("XX"), 2);

    // Mended, the object leaves the list of invalid ones, and the next save
    // its mark.
    first->LandcodeMember()->SetAsString("DE");
    EXPECT_EQ(Invalid(), std::vector<TKernObject*>{second});
    GetSyncManager().UpdateDatabase();
    EXPECT_EQ(first->newlyCreatedByObject(), nullptr);
    // The second firm was not touched, so it is still invalid and must keep its mark through
    // another save.
    EXPECT_EQ(second->newlyCreatedByObject(), user);
}

// Between two saves each entry meets one of these; the second save clears
// the mark of every entry valid by then, however it came to be marked or
// valid, and leaves every invalid one marked.
TEST_F(SessionNewObjects, EachSaveClearsTheMarksOfWhatCameOrBecameValidSinceTheLastOne) {
    // The codes decide: XX is invalid, all others are valid. "spoilt after its validation" ends
    // without a mark although it is invalid, because the first save took it off the list and
    // changing it later does not put it back.
    const struct {
        const char* what;
        const char* before;  // Landcode at the first save; nullptr: created after it
        std::function<void(TFirma*)> between;
        bool markedAfter;
    } cases[] = {
        {"stays invalid", "XX", [](TFirma*) {}, true},
        {"mended, unread", "XX", [](TFirma* f) { f->LandcodeMember()->SetAsString("DE"); }, false},
        {"mended and read", "XX",
         [](TFirma* f) {
             f->LandcodeMember()->SetAsString("AT");
             EXPECT_TRUE(f->IsValidMember()->GetAsBoolean());
         },
         false},
        // validated at the first save, an entry is no longer newly created
        {"spoilt after its validation", "CH", [](TFirma* f) { f->LandcodeMember()->SetAsString("XX"); }, false},
        {"marked again at the end", "CH",
         [this](TFirma* f) { user->newlyCreatedObjectsMember()->AddKernObject(f); }, false},
        {"new and invalid", nullptr, [](TFirma* f) { f->LandcodeMember()->SetAsString("XX"); }, true},
        {"new and valid", nullptr, [](TFirma* f) { f->LandcodeMember()->SetAsString("FR"); }, false},
    };
    std::vector<TFirma*> firmen;
    for (const auto& c : cases) firmen.push_back(c.before ? NewFirma(c.before) : nullptr);
    // Saved three times, so the entries that stay invalid have been through repeated saves before
    // they are mended; a later save must still look at them again.
    for (int save = 0; save < 3; ++save) GetSyncManager().UpdateDatabase();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The entries with no code for the first save are created only now; the step that follows
        // gives them their real code.
        if (!firmen[i]) firmen[i] = NewFirma("");
        cases[i].between(firmen[i]);
    }
    GetSyncManager().UpdateDatabase();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(firmen[i]->newlyCreatedByObject() == user, cases[i].markedAfter) << cases[i].what;

    // Marked again before the others, a valid entry loses its mark too.
    TFirma* mended = firmen[2];
    // Put in front of entries that earlier saves have already seen. A save that looked only at the
    // end of the list for new entries would miss it.
    user->newlyCreatedObjectsMember()->InsertKernObject(0, mended);
    GetSyncManager().UpdateDatabase();
    EXPECT_EQ(mended->newlyCreatedByObject(), nullptr);

    // Stored and read again with the same login, the entries still marked
    // are validated as well.
    std::vector<TFirma*> marked;
    // These are "stays invalid" and "new and invalid", both with the code XX.
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].markedAfter) marked.push_back(firmen[i]);
    // From here on only marked and the session's login are used; user, mended and firmen belong to
    // the space before it was reopened.
    space.ReopenWith(marked);
    for (TFirma* f : marked) {
        // The mark itself must have been stored and read back; otherwise the final check would
        // pass without any validation.
        ASSERT_EQ(f->newlyCreatedByObject(), space.Session()->LoginObject());
        f->LandcodeMember()->SetAsString("IT");
    }
    GetSyncManager().UpdateDatabase();
    for (TFirma* f : marked) EXPECT_EQ(f->newlyCreatedByObject(), nullptr);
}

// Three firms in different states: XX is stored and invalid, YY is stored, valid and already
// without a mark, CH is new, valid and still marked. Only the first may be deleted, but the mark
// of CH has to go as well.
TEST_F(SessionNewObjects, DeletingTheInvalidObjectsDeletesThemAndClearsEveryMark) {
    TFirma* bad = NewFirma("XX");
    NewFirma("YY");
    GetSyncManager().UpdateDatabase();
    TFirma* valid = NewFirma("CH");
    EXPECT_EQ(Invalid(), std::vector<TKernObject*>{bad});

    space.Session()->DeleteInvalidObjects();
    EXPECT_TRUE(Created().empty());
    EXPECT_TRUE(Invalid().empty());
    EXPECT_EQ(valid->newlyCreatedByObject(), nullptr);
    // The deletion reaches the stored rows only with this save, which also writes CH for the first
    // time.
    GetSyncManager().UpdateDatabase();
    EXPECT_EQ(StoredFirmen("XX"), 0);
    EXPECT_EQ(StoredFirmen("CH"), 1);
    EXPECT_EQ(StoredFirmen("YY"), 1);
}

TEST_F(SessionNewObjects, AnInvalidObjectThatGoesWithItsInvalidOwnerIsDeletedOnce) {
    // A condition that can never hold, so each note is invalid whatever it contains.
    AddConstraint(space.System(), "Notiz", "1 = 2", "Notiz ungültig");
    TFirma* bad = NewFirma("XX");
    auto* notiz = space.New<TNotiz>();
    // Makes the firm the owner of the note, so deleting the firm takes the note with it. Both are
    // also in the list of invalid objects, which would lead to the note a second time.
    notiz->SetEintragObject(bad);
    EXPECT_EQ(Invalid(), (std::vector<TKernObject*>{notiz, bad}));

    space.Session()->DeleteInvalidObjects();
    EXPECT_TRUE(Created().empty());
    // Neither object was ever saved, so both end in the state of a deleted new object and there is
    // no row to remove.
    EXPECT_EQ(bad->GetPersistenceState(), bpsDeletedNew);
    EXPECT_EQ(notiz->GetPersistenceState(), bpsDeletedNew);
}

TEST_F(SessionNewObjects, WithoutLoginThereIsNothingToValidate) {
    TFirma* bad = NewFirma("XX");
    // The list belongs to the user and not to the session. With the login gone the session has no
    // list to work on, though the firm stays entered with the user.
    space.Session()->SetLoginObject(nullptr);
    EXPECT_TRUE(Invalid().empty());
    // Both calls have to accept a missing login and do nothing.
    space.Session()->ValidateObjects();
    space.Session()->DeleteInvalidObjects();
    // The mark is untouched, so the firm can still be validated when this user is logged in again.
    EXPECT_EQ(bad->newlyCreatedByObject(), user);
    EXPECT_NE(bad->GetPersistenceState(), bpsToDelete);
}

}  // namespace
}  // namespace kalmor::test
