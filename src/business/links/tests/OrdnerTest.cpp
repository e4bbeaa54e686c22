// Folders on an embedded Firebird database: the hierarchy, exclusive
// folders, SQL folders (whose conditions only read), query folders and the
// singleton folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "business/core/UpdateDbTracker.h"
#include "business/links/BLinks.h"
#include "business/links/tests/LinkSpace.h"
#include "business/tests/FailingSave.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "testing/base/Messages.h"
#include "testing/persistence/engines/EngineTestSupport.h"

namespace kalmor::test {
namespace {

// The caption is what identifies a note in these tests: Captions reads it back, and the
// expressions and SQL conditions filter on it, so notes within one test get different captions.
TNotiz* Note(LinkSpace& space, const std::string& caption) {
    auto* note = space.New<TNotiz>("Notiz");
    note->BezeichnungMember()->SetAsString(caption);
    return note;
}

// The captions of the notes a folder lists, in its order.
std::vector<std::string> Captions(TAbstractOrdner* folder) {
    std::vector<std::string> captions;
    TKernObjectList* entries = folder->EintraegeMember();
    // The cast to TNotiz is unchecked, so this helper may be used only on folders whose entries
    // are all notes. The order is kept as listed; a test that cares only about membership sorts
    // the result itself.
    for (int i = 0; i < entries->Count(); ++i)
        captions.push_back(static_cast<TNotiz*>(entries->GetKernObject(i))->BezeichnungMember()->GetAsString());
    return captions;
}

// Links the parent from the parent's side with AddSubOrdner. Tests that need a self-reference or a
// preset parent call SetParentordnerObject on the child instead.
TOrdner* Folder(LinkSpace& space, const std::string& caption, TOrdner* parent = nullptr) {
    auto* folder = space.New<TOrdner>("Ordner");
    folder->BezeichnungMember()->SetAsString(caption);
    folder->TypesMember()->SetAsString("Notiz");
    if (parent) parent->AddSubOrdner(folder);
    return folder;
}

TEST(Ordner, AFolderThatIsItsOwnParentLosesTheParentOnTheNextWalk) {
    LinkSpace space;
    TOrdner* top = Folder(space, "oben");
    struct Case {
        const char* walk;
        bool fromChild;
    };
    // Both walks are started once at the faulty folder itself and once at a child below it, since
    // the child reaches the fault only on its way up.
    for (const Case& c : {Case{"IsInOrdner", false}, Case{"IsInOrdner", true}, Case{"SubscribeToHierarchy", false},
                          Case{"SubscribeToHierarchy", true}}) {
        // Each case needs its own pair of folders, because the walk under test resets the faulty
        // parent and so uses the fault up.
        TOrdner* loop = Folder(space, "Schlaufe");
        TOrdner* child = Folder(space, "unten", loop);
        space.Save();
        loop->SetParentordnerObject(loop);
        TAbstractOrdner* start = c.fromChild ? static_cast<TAbstractOrdner*>(child) : loop;
        // The message names the looping folder by caption and id even when the walk starts at the
        // child, so the expectation is built from loop and not from start.
        const std::string expected =
            Format("Ungültige Ordnerhierarchie: Ordner Schlaufe, Id:%s hat sich selbst als Oberordner. Oberordner "
                   "Zuordnung wurde zurückgesetzt.",
                   {loop->GetId()->AsString()});
        const std::string message = MessageOf<ExonBusinessRuleError>([&] {
            if (std::string(c.walk) == "IsInOrdner")
                start->IsInOrdner(top);
            else
                start->SubscribeToHierarchy(nullptr);
        });
        EXPECT_EQ(message, expected) << c.walk << (c.fromChild ? " from the child" : "");
        EXPECT_EQ(loop->ParentordnerObject(), nullptr) << c.walk;
        // The hierarchy is sound again.
        EXPECT_TRUE(child->IsInOrdner(loop));
        // The unrelated folder forces a walk up the whole chain: child, loop, then no parent. If
        // the self-reference were still there, this call would raise again instead of returning
        // false.
        EXPECT_FALSE(child->IsInOrdner(top));
    }
}

TEST(Ordner, AFolderMadeInAFolderGoesBelowItButNeverBelowItself) {
    LinkSpace space;
    TOrdner* owner = Folder(space, "Besitzer");
    TOrdner* earlier = Folder(space, "bisher");
    TNotiz* note = Note(space, "n");
    struct Case {
        const char* what;
        std::vector<int> context;  // 0 the new folder, 1 the owner folder, 2 a note
        bool hasParent;
        TOrdner* expected;
    };
    // The numbers are positions in a context list. {0, 1} holds the new folder and then the owner:
    // the new folder is passed over and the owner becomes the parent. {0, 0} and {0, 2} offer no
    // other folder, so the parent stays null.
    const std::vector<Case> cases = {
        {"new folder, owner", {0, 1}, false, owner},
        {"owner, note", {1, 2}, false, owner},
        {"new folder alone", {0}, false, nullptr},
        {"new folder twice", {0, 0}, false, nullptr},
        {"new folder, note", {0, 2}, false, nullptr},
        {"a parent already", {0, 1}, true, earlier},
    };
    for (const Case& c : cases) {
        for (const char* cls : {"Ordner", "ExpressionOrdner"}) {
            auto* folder = space.New<TAbstractOrdner>(cls);
            // Set before InitFromContext, so that the context {0, 1} offers the owner to a folder
            // that already has a parent. The earlier parent must win.
            if (c.hasParent) folder->SetParentordnerObject(earlier);
            // The caller owns the list that CreateTypedList returns, hence the unique_ptr. It is
            // typed to TEintrag, the class wide enough for both the folders and the note.
            std::unique_ptr<TKernObjectList> context(TKernObjectList::CreateTypedList(space.System(), TEintrag::StaticClass()));
            for (int k : c.context)
                context->AddKernObject(k == 0 ? static_cast<TKernObject*>(folder) : k == 1 ? static_cast<TKernObject*>(owner) : note);
            folder->InitFromContext(space.Session(), context.get());
            EXPECT_EQ(folder->ParentordnerObject(), c.expected) << c.what << " / " << cls;
        }
    }
}

TEST(Ordner, AnExpressionFolderListsOnlyWhatTheUserMayRead) {
    LinkSpace space;
    for (const char* caption : {"a", "b"}) Note(space, caption);
    struct Case {
        std::string expression;
        bool captionReadable;
        std::vector<std::string> expected;
    };
    // Refusing the caption does not hide the notes: the second case still lists both, and Captions
    // can still read their names. Only the select that tests the caption loses its matches. The
    // last case evaluates to a number, not to objects, so the folder stays empty.
    const std::vector<Case> cases = {
        {"Notiz.allInstances", true, {"a", "b"}},
        {"Notiz.allInstances", false, {"a", "b"}},
        {"Notiz.allInstances->select(n | n.Bezeichnung = 'a')", true, {"a"}},
        // A condition on a member the user may not read tests nothing.
        {"Notiz.allInstances->select(n | n.Bezeichnung = 'a')", false, {}},
        {"Notiz.allInstances->select(n | n.Bezeichnung = 'b')->first", true, {"b"}},
        {"Notiz.allInstances->size", true, {}},
    };
    for (const Case& c : cases) {
        // The flag is captured by copy, so the stored predicate does not depend on the loop
        // variable. A new call replaces the earlier predicate; otherwise the third case would
        // still be refused. Member names arrive in upper case.
        space.Refuse([refused = !c.captionReadable](int kind, TClass, const std::string& member) {
            return refused && kind == kRightRead && member == "BEZEICHNUNG";
        });
        auto* folder = space.New<TExpressionOrdner>("ExpressionOrdner");
        folder->ExpressionMember()->SetAsString(c.expression);
        std::vector<std::string> got = Captions(folder);
        // The expressions ask for no order, so only the set of captions is compared.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.expression << (c.captionReadable ? "" : " (caption refused)");
    }
}

TEST(Ordner, AnEntryStaysInOneSubfolderOfAnExclusiveFolder) {
    LinkSpace space;
    TOrdner* exclusive = Folder(space, "Status");
    exclusive->ExclusiveMember()->SetAsBoolean(true);
    TOrdner* open = Folder(space, "offen", exclusive);
    TOrdner* done = Folder(space, "erledigt", exclusive);
    // The inner call makes a second top folder that is not exclusive. The archive therefore lies
    // outside the exclusive folder and must keep its entry.
    TOrdner* elsewhere = Folder(space, "Archiv", Folder(space, "Andere"));
    TNotiz* note = Note(space, "n");

    // The order matters: the note goes into the first subfolder, then into the unrelated one, and
    // last into the sibling. Only the last step may take it out of a folder, and only out of the
    // first subfolder.
    open->Add(note);
    elsewhere->Add(note);
    done->Add(note);
    // Checked before the save, so the removal has to happen in Add itself and not when the data is
    // written.
    EXPECT_FALSE(note->ordnerMember()->Includes(open));
    EXPECT_TRUE(note->ordnerMember()->Includes(done));
    EXPECT_TRUE(note->ordnerMember()->Includes(elsewhere));
    space.Save();
    EXPECT_EQ(Captions(done), std::vector<std::string>{"n"});
    EXPECT_TRUE(Captions(open).empty());
    EXPECT_EQ(exclusive->CalcIconIndex(nullptr, RequestReevaluate), 41);
}

// An inclusive folder files every candidate that no folder of its subtree
// holds (nor an expression folder below it shows) into its default folder.
TEST(Ordner, AnInclusiveFolderFilesWhatItsSubtreeDoesNotHoldIntoItsDefaultFolder) {
    LinkSpace space;
    TOrdner* top = Folder(space, "Alle");
    TOrdner* done = Folder(space, "Erledigt", top);
    TOrdner* deeper = Folder(space, "Tief", done);
    TOrdner* rest = Folder(space, "Rest", top);
    // This folder is not below the inclusive one, so the note in it counts as not held and stays a
    // candidate.
    TOrdner* foreign = Folder(space, "Fremd");
    done->Add(Note(space, "erledigt"));
    deeper->Add(Note(space, "tief"));
    foreign->Add(Note(space, "fremd"));
    Note(space, "lose");
    Note(space, "gezeigt");
    auto* shown = space.New<TExpressionOrdner>("ExpressionOrdner");
    shown->ExpressionMember()->SetAsString("Notiz.allInstances->select(n | n.Bezeichnung = 'gezeigt')");
    // The expression folder hangs below a subfolder and not directly below the top, so what it
    // shows must be found at any depth. Its note is linked to no folder at all.
    shown->SetParentordnerObject(done);
    space.Save();
    // Reads the entries linked to the default folder, anew on each call, and sorts them because
    // the order of filing is not part of the expectation.
    const auto filed = [&] {
        std::vector<std::string> captions;
        TKernMultiLink* entries = rest->ordEintraegeMember();
        for (int i = 0; i < entries->Count(); ++i)
            captions.push_back(static_cast<TNotiz*>(entries->GetKernObject(i))->BezeichnungMember()->GetAsString());
        std::sort(captions.begin(), captions.end());
        return captions;
    };
    using Captions = std::vector<std::string>;

    // Not inclusive, or without a default folder: nothing moves.
    top->SubordnerTypesMember()->SetAsString("Notiz");
    top->SetDefaultOrdnerObject(rest);
    top->UpdateInclusive(nullptr);
    // From the alias above to the end of this test, Captions means the vector type and hides the
    // function of the same name.
    EXPECT_EQ(filed(), Captions{});
    top->InclusiveMember()->SetAsBoolean(true);
    top->SetDefaultOrdnerObject(nullptr);
    top->UpdateInclusive(nullptr);
    EXPECT_EQ(filed(), Captions{});

    // The candidates are the objects of the subfolder classes.
    top->SetDefaultOrdnerObject(rest);
    EXPECT_EQ(top->CalcIconIndex(nullptr, 8), 41);  // runs the filing too
    // Of the five notes, "erledigt" and "tief" are held in the subtree and "gezeigt" is shown by
    // the expression folder. That leaves "fremd", held only outside the subtree, and "lose", held
    // nowhere.
    EXPECT_EQ(filed(), (Captions{"fremd", "lose"}));
    top->UpdateInclusive(nullptr);  // what is filed is held
    EXPECT_EQ(filed(), (Captions{"fremd", "lose"}));

    // With a base folder its entries are the candidates.
    TOrdner* base = Folder(space, "Basis");
    TNotiz* fromBase = Note(space, "basis");
    base->Add(fromBase);
    Note(space, "ausserhalb");
    space.Save();
    top->SetBaseOrdnerObject(base);
    top->UpdateInclusive(nullptr);
    // The note "ausserhalb" is in no folder and would have been filed without the base folder; its
    // absence shows that the candidates now come from the base only. The two notes filed earlier
    // stay, since the filing adds entries and takes none out.
    EXPECT_EQ(filed(), (Captions{"basis", "fremd", "lose"}));
}

TEST(Ordner, AnSqlFolderListsWhatItsConditionReads) {
    LinkSpace space;
    // Created out of alphabetical order, so that the sorted lists expected further down cannot
    // come from the order of creation.
    for (const char* caption : {"c", "a", "b"}) Note(space, caption);
    auto* folder = space.New<TSqlOrdner>("SqlOrdner");
    folder->ExpressionMember()->SetAsString("Notiz");
    EXPECT_TRUE(folder->AllowShowAllMember()->GetAsBoolean());

    // Neither a condition nor prepared ones: nothing.
    EXPECT_TRUE(Captions(folder).empty());

    // The word for "no restriction" is accepted with blanks around it.
    folder->WhereClauseMember()->SetAsString(" ALL ");
    EXPECT_EQ(Captions(folder).size(), 3u);
    // The pending notes were saved through the save step, which stamps
    // entries with their modifier.
    TNotiz* pending = Note(space, "d");
    // Setting a clause makes the next listing read again, but here the clause is unchanged, so the
    // new note shows up only after an explicit refresh.
    folder->RefreshEintraege();
    EXPECT_EQ(Captions(folder).size(), 4u);
    EXPECT_EQ(pending->ModifierObject(), space.User());
    // Takes the fourth note out again, because the counts below rely on three.
    pending->DeleteEintrag();

    // "\login_id" stands for the logged-in user.
    folder->WhereClauseMember()->SetAsString("Modifier = \\login_id");
    EXPECT_EQ(Captions(folder).size(), 3u);
    auto* other = space.New<TProjektbearbeiter>("Projektbearbeiter");
    // Saved while the first user is still logged in, so nothing is stamped with the new employee.
    // After the switch the condition therefore matches no note.
    space.Save();
    space.Session()->SetLoginObject(other);
    folder->RefreshEintraege();
    EXPECT_TRUE(Captions(folder).empty());
    space.Session()->SetLoginObject(space.User());

    // Without a dialog the first prepared condition is taken.
    folder->WhereClauseMember()->SetAsString("");
    folder->WhereFormatsMember()->SetAsString("Bezeichnung='b',Bezeichnung='c'");
    EXPECT_EQ(Captions(folder), std::vector<std::string>{"b"});
    // The chosen condition is written back into the clause. From here on the folder has a
    // condition of its own.
    EXPECT_EQ(folder->WhereClauseMember()->GetAsString(), "Bezeichnung='b'");

    // A closing order-by clause orders and leaves the condition.
    folder->WhereClauseMember()->SetAsString("Bezeichnung<>'x' order by Bezeichnung");
    EXPECT_EQ(Captions(folder), (std::vector<std::string>{"a", "b", "c"}));
    // The separate order clause takes precedence over the order by that still stands in the
    // condition: the list turns from a, b, c into c, b, a.
    folder->OrderClauseMember()->SetAsString("Bezeichnung desc");
    EXPECT_EQ(Captions(folder), (std::vector<std::string>{"c", "b", "a"}));

    folder->OrderClauseMember()->SetAsString("");
    folder->WhereClauseMember()->SetAsString("NoSuchColumn=1");
    const std::string message = MessageOf<ExonBusinessRuleError>([&] { folder->RefreshEintraege(); });
    // Finding the prefix at position 0 is a "starts with" test. What follows is the database's own
    // text, which is printed on failure but not compared.
    EXPECT_EQ(message.rfind("Fehler in SQL Abfrage NoSuchColumn=1: ", 0), 0u) << message;
    // A failed read leaves an empty list, not the three entries of the read before it.
    EXPECT_EQ(folder->EintraegeMember()->InternalCount(), 0);
}

TEST(Ordner, AnSqlFolderConditionNeverChangesData) {
    LinkSpace space;
    for (const char* caption : {"a", "b"}) Note(space, caption);
    // The rows have to be in the database already, because the procedure below updates the table
    // directly and has no condition: a write that got through would rename both notes.
    space.Save();
    // A selectable procedure that writes: a condition may read it, but the
    // condition runs in a transaction that cannot write.
    fbtest::Exec(space.Db(), {"CREATE PROCEDURE WIPE RETURNS (N INTEGER) AS BEGIN "
                              "UPDATE Notiz SET Bezeichnung = 'weg'; N = 1; SUSPEND; END"});
    auto* folder = space.New<TSqlOrdner>("SqlOrdner");
    folder->ExpressionMember()->SetAsString("Notiz");

    // Only the first statement runs.
    folder->WhereClauseMember()->SetAsString("Bezeichnung='a'; delete from Notiz");
    EXPECT_EQ(Captions(folder), std::vector<std::string>{"a"});
    // Evaluating this condition calls the procedure, whose first step is the update. The read has
    // to fail there and be reported as the folder's query error.
    folder->WhereClauseMember()->SetAsString("1=(SELECT N FROM WIPE)");
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { folder->RefreshEintraege(); }).rfind("Fehler in SQL Abfrage ", 0),
              0u);
    EXPECT_EQ(folder->EintraegeMember()->InternalCount(), 0);

    // Reads the table directly and not through the note objects, which could still hold the old
    // captions after a write.
    const std::vector<Variant> captions = enginetest::Column(space.Db(), "SELECT Bezeichnung FROM Notiz ORDER BY 1");
    // An ASSERT, because the two lines below index into the result.
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0].AsString(), "a");
    EXPECT_EQ(captions[1].AsString(), "b");
}

// A folder's condition names only what its user may read and never a stored
// password; the program's own search (the object looked up by its class's
// table) still runs.
TEST(Ordner, AnSqlFolderConditionNamesOnlyWhatItsUserMayRead) {
    LinkSpace space;
    for (const char* caption : {"a", "b"}) Note(space, caption);
    auto* folder = space.New<TSqlOrdner>("SqlOrdner");
    folder->ExpressionMember()->SetAsString("Notiz");
    space.Save();
    // Only the remark column is refused here. The password column is not mentioned, so its
    // rejection below comes from a fixed rule and not from a missing right.
    space.Refuse([](int kind, TClass, const std::string& member) { return kind == 1 && member == "BEMERKUNG"; });
    struct Case {
        const char *where, *error;
    };
    // Positions count characters from 1. In the first condition "passwd" starts at character 57,
    // inside the subselect, so nested queries are checked as well. The second error gives the
    // column in its declared spelling although the condition writes it in lower case.
    const Case refused[] = {
        {"kern_id in (select kern_id from projektbearbeiter where passwd > 'a')",
         "WhereClause: column passwd is never accepted in a condition at position 57"},
        {"bemerkung is null", "WhereClause: no read access to column Bemerkung (Notiz.Bemerkung) at position 1"},
    };
    for (const Case& c : refused) {
        folder->WhereClauseMember()->SetAsString(c.where);
        EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { folder->RefreshEintraege(); }),
                  std::string("Fehler in SQL Abfrage ") + c.where + ": " + c.error);
        EXPECT_EQ(folder->EintraegeMember()->InternalCount(), 0);
    }
    // A subselect on the folder's own table under an alias is accepted when the columns are
    // readable. The pattern matches only the caption "b", and the order by stands outside the
    // outer parentheses.
    folder->WhereClauseMember()->SetAsString(
        "(kern_type in (151) and kern_id in (select kern_id from notiz n where n.bezeichnung like '%b%')) order by "
        "bezeichnung");
    EXPECT_EQ(Captions(folder), std::vector<std::string>{"b"});
}

// A folder's read saves the pending changes first; when that save fails, the
// folder still lists the stored rows and the failure is logged.
TEST(Ordner, AnSqlFolderListsTheStoredRowsWhenTheSaveBeforeItsReadFails) {
    LinkSpace space;
    for (const char* caption : {"b", "a"}) Note(space, caption);
    space.Save();
    // Left unsaved on purpose. It meets the condition below, so it would be listed if the save
    // before the read had succeeded.
    Note(space, "ungespeichert");
    auto* folder = space.New<TSqlOrdner>("SqlOrdner");
    folder->ExpressionMember()->SetAsString("Notiz");
    // The capture has to exist before the refresh, which is where the failure is logged.
    enginetest::LogCapture log("sync");
    InterfacePtr<IUpdateDbListener> failing(new FailingSave);
    GetUpdateDbTracker().AddListener(failing);
    folder->WhereClauseMember()->SetAsString("Bezeichnung<>'x' order by Bezeichnung");
    folder->RefreshEintraege();
    // The list is copied while the listener is still registered, and the listener is removed
    // before anything is checked. The tracker is shared, so a listener left in it would also make
    // later saves fail.
    const std::vector<std::string> listed = Captions(folder);
    GetUpdateDbTracker().RemoveListener(failing.get());
    EXPECT_EQ(listed, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(log.Contains("The save before a read failed")) << ::testing::PrintToString(log.Lines());
}

TEST(Ordner, AQueryFolderAppendsExcludesAndIntersectsItsSources) {
    LinkSpace space;
    TNotiz* a = Note(space, "a");
    TNotiz* b = Note(space, "b");
    TNotiz* c = Note(space, "c");
    TOrdner* x = Folder(space, "X");
    TOrdner* y = Folder(space, "Y");
    for (TNotiz* n : {a, b}) x->Add(n);
    for (TNotiz* n : {b, c}) y->Add(n);
    space.Save();

    struct Case {
        int firstOperator, secondOperator;
        std::vector<std::string> expected;
    };
    // Operator 0 appends, 1 excludes and 2 intersects, applied source by source to the result so
    // far. X holds a and b, Y holds b and c. Appending both gives b only once. Excluding X from
    // the still empty result leaves nothing, and appending Y then gives b and c.
    const std::vector<Case> cases = {
        {0, 1, {"a"}},            // X without Y
        {0, 2, {"b"}},            // X and Y
        {0, 0, {"a", "b", "c"}},  // X, then Y
        {1, 0, {"b", "c"}},       // a first source that excludes leaves nothing to start with
    };
    for (const Case& k : cases) {
        auto* query = space.New<TAbfrageOrdner>("AbfrageOrdner");
        int order = 0;
        for (auto [folder, op] : {std::pair{x, k.firstOperator}, std::pair{y, k.secondOperator}}) {
            auto* source = space.New<TAbfrageSource>("AbfrageSource");
            // No case sets an expression, so all of them depend on this default.
            EXPECT_EQ(source->ExpressionMember()->GetAsString(), "self");
            // The order index fixes that X is applied before Y; with exclusion the outcome depends
            // on it.
            source->OrderIdxMember()->SetAsInteger(order++);
            source->OperatorMember()->SetAsInteger(op);
            source->SetOrdnerObject(folder);
            source->SetAbfrageObject(query);
        }
        std::vector<std::string> got = Captions(query);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, k.expected) << k.firstOperator << "," << k.secondOperator;
    }

    // A change of a source touches the folder it reads.
    auto* stored = space.New<TAbfrageOrdner>("AbfrageOrdner");
    auto* reading = space.New<TAbfrageSource>("AbfrageSource");
    reading->SetOrdnerObject(y);
    reading->SetAbfrageObject(stored);
    space.Save();
    // An ASSERT, because the check after the change means something only if the folder was
    // unmodified before it.
    ASSERT_EQ(y->GetPersistenceState(), bpsOld);
    reading->OrderIdxMember()->SetAsInteger(7);
    EXPECT_EQ(y->GetPersistenceState(), bpsModified);
    // The query folder that owns the source stays unmodified; only the folder being read is
    // touched.
    EXPECT_EQ(stored->GetPersistenceState(), bpsOld);

    // A first source that excludes yields an empty list.
    auto* query = space.New<TAbfrageOrdner>("AbfrageOrdner");
    auto* source = space.New<TAbfrageSource>("AbfrageSource");
    source->OperatorMember()->SetAsInteger(1);
    source->SetOrdnerObject(x);
    source->SetAbfrageObject(query);
    EXPECT_TRUE(Captions(query).empty());
}

TEST(Ordner, SingletonFoldersExistOnceAndGoOnlyWithTheDeleteRight) {
    LinkSpace space;
    auto* folder = SingletonOrdnerOf<TOrdnerStammdaten>();
    // The same pointer is expected, not merely an equal folder: the second request must not make
    // another one.
    EXPECT_EQ(SingletonOrdnerOf<TOrdnerStammdaten>(), folder);
    EXPECT_EQ(folder->BezeichnungMember()->GetAsString(), "Stammdaten");
    EXPECT_EQ(folder->IdxMember()->GetAsInteger(), 300);
    EXPECT_NE(SingletonOrdnerOf<TOrdnerEinstellungen>(), nullptr);

    // The class may be null when the predicate is asked, so it is tested before InheritsFrom is
    // called on it.
    space.Refuse([](int kind, TClass cls, const std::string&) {
        return kind == kRightDelete && cls && cls->InheritsFrom(TSingletonOrdner::StaticClass());
    });
    // With false the refusal is only returned; with true the same check raises it as an error.
    EXPECT_FALSE(folder->CheckDelete(false, nullptr));
    const std::string message = MessageOf<ExonError>([&] { folder->CheckDelete(true, nullptr); });
    EXPECT_NE(message.find("Singleton Ordner lässt sich nicht löschen."), std::string::npos) << message;
    // Drops the predicate. That the same call now succeeds shows that only the missing right stood
    // in the way.
    space.Refuse(nullptr);
    EXPECT_TRUE(folder->CheckDelete(true, nullptr));
}

// The settings folder opens the settings form: it lists nothing, even what
// is linked to it (a plain folder lists the same).
TEST(Ordner, TheSettingsFolderListsNoEntriesAndNoSubfolders) {
    LinkSpace space;
    auto* settings = SingletonOrdnerOf<TPropertyOrdner>();
    auto* plain = Folder(space, "Ablage");
    // Both folders get the same subfolder and the same kind of entry, so the plain one serves as
    // the control: its counts of 1 prove that the links were made and that the zeros come from the
    // settings folder.
    for (TOrdner* folder : {static_cast<TOrdner*>(settings), plain}) {
        // Allowed explicitly, so that an empty subfolder list cannot be explained by a folder that
        // takes no subfolders.
        folder->CanHaveSubOrdnerMember()->SetAsBoolean(true);
        folder->AddSubOrdner(Folder(space, "Unter"));
        folder->Add(Note(space, "n"));
    }
    space.Save();
    EXPECT_FALSE(settings->GetExpandable());
    EXPECT_EQ(settings->EintraegeMember()->Count(), 0);
    EXPECT_EQ(settings->SubordnerMember()->Count(), 0);
    EXPECT_EQ(plain->EintraegeMember()->Count(), 1);
    EXPECT_EQ(plain->SubordnerMember()->Count(), 1);
}

}  // namespace
}  // namespace kalmor::test
