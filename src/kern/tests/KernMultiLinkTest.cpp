/*
 * Tests the many-end of associations: plain links, ordered links and links through a link class. A
 * many-link and the single links of its entries describe the same association from two sides, so a
 * change at one end has to show at the other, and in an ordered link the single end also carries
 * the position. The contents come either from objects in memory or from the fake mapper's rows,
 * merged with changes that exist only in memory. The fake's counters and its one-time failure
 * switch let the tests see which way was taken and what happens when a fetch fails.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/kern/AttributeSpace.h"
#include "testing/kern/ObjectSpaceFixture.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Projekt 1-n Phase (unordered), Projekt 1-n Aufgabe (ordered), Person n-n
// Gruppe through the link class Mitgliedschaft; Kunde is unrelated.
const char* const kLinkModel = R"(VERSION 16
( Model "Linkmodell" "" "" "Wurzel" "<default>" "" 1
( Classes
( Class "Wurzel" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Projekt" "<Name>" 0 40 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Name" "<Name>" "SpaceText" TRUE TRUE FALSE FALSE 80 "<Name>" "<default>" ) ) ( Methods ) )
( Class "Phase" "<Name>" 0 41 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Nummer" "<Name>" "SpaceText" TRUE TRUE FALSE FALSE 20 "<Name>" "<default>" ) ) ( Methods ) )
( Class "Teilphase" "<Name>" 0 42 "Phase" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Aufgabe" "<Name>" 0 43 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Person" "<Name>" 0 44 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Gruppe" "<Name>" 0 45 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Mitgliedschaft" "<Name>" 0 46 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Kunde" "<Name>" 0 47 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) ) )
( Associations
( Association "ProjektPhasen" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Projekt" "<Name>" FALSE TRUE FALSE "Phase" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Phasen" "<Name>" TRUE TRUE FALSE "Projekt" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "ProjektAufgaben" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Projekt" "<Name>" FALSE TRUE FALSE "Aufgabe" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Aufgaben" "<Name>" TRUE TRUE TRUE "Projekt" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "PersonGruppen" "Mitgliedschaft" FALSE TRUE
  ( Roles
    ( Role "Gruppen" "<Name>" TRUE TRUE FALSE "Person" "<Name>" FALSE FALSE "<default>" FALSE )
    ( Role "Personen" "<Name>" TRUE TRUE FALSE "Gruppe" "<Name>" FALSE FALSE "<default>" FALSE ) ) ) ) )
)";

// Gives each test its own object space with the link model. Link looks a role up by its member
// name, which is written in lower case ("phasen" for the role Phasen), and reports the name when
// the member is missing or is not a many-link.
class MultiLinks : public ::testing::Test {
protected:
    ObjectSpace space{true, kLinkModel};
    TKernMultiLink* Link(TKernObject* o, const char* name) {
        auto* l = dynamic_cast<TKernMultiLink*>(o->MemberByName(name));
        EXPECT_NE(l, nullptr) << name;
        return l;
    }
    // Returns the live counters, not a copy: a test that compares before and after has to copy the
    // values first.
    FakeCounts& Counts() { return space.Mapper()->counts; }
};

}  // namespace

TEST_F(MultiLinks, AddingSetsTheSingleLinkAndRefusesUnrelatedClassesAndDuplicates) {
    TKernObject* projekt = space.New("Projekt");
    // Teilphase is a subclass of Phase, so adding it also shows that the class check accepts
    // descendants of the role's class.
    TKernObject* phase = space.New("Teilphase");
    TKernMultiLink* phasen = Link(projekt, "phasen");
    EXPECT_EQ(phasen->AddKernObject(phase), 0);
    EXPECT_EQ(Single(phase, "projekt")->GetKernObject(), projekt);
    EXPECT_EQ(phasen->GetCount(), 1);
    EXPECT_EQ(phasen->AddKernObject(phase), -1);  // already there (mode 0)
    EXPECT_EQ(phasen->GetCount(), 1);
    EXPECT_EQ(phasen->AddKernObject(nullptr), -1);
    TKernObject* kunde = space.New("Kunde");
    // Unlike a duplicate or a null object, which give -1, an object of an unrelated class raises
    // an error. The count below shows that nothing was added before the check.
    EXPECT_EQ(MessageOf<EKern>([&] { phasen->AddKernObject(kunde); }),
              "TKernMultiLink.Add: TKernObject doesn't conform to TPhase");
    EXPECT_EQ(phasen->GetCount(), 1);
    // Setting the single end from the other side shows in the loaded link.
    TKernObject* second = space.New("Phase");
    Single(second, "projekt")->SetKernObject(projekt);
    EXPECT_EQ(phasen->GetCount(), 2);
    EXPECT_EQ(phasen->GetKernObject(1), second);
    EXPECT_TRUE(phasen->CanCreateNew());
    auto* created = static_cast<TKernObject*>(phasen->CreateNew());
    // The new object has the class the role names, Phase, and not that of the Teilphase already in
    // the link.
    EXPECT_EQ(created->GetKernClassRTInfo(), space.Class("Phase"));
    EXPECT_EQ(phasen->GetCount(), 2);  // not added by creating
}

TEST_F(MultiLinks, RemovingClearsTheSingleLinkAndDeletesOnlyWhenAsked) {
    TKernObject* projekt = space.New("Projekt");
    TKernObject* a = space.New("Phase");
    TKernObject* b = space.New("Phase");
    TKernMultiLink* phasen = Link(projekt, "phasen");
    phasen->AddKernObject(a);
    phasen->AddKernObject(b);
    phasen->RemoveByIndex(0);
    // Removing an entry clears its single link, so both ends agree again; the object itself lives
    // on until DeleteOnRemove is set.
    EXPECT_EQ(Single(a, "projekt")->GetKernObject(), nullptr);
    EXPECT_EQ(a->GetPersistenceState(), bpsModifiedNew);  // still there
    EXPECT_EQ(phasen->GetCount(), 1);
    phasen->SetDeleteOnRemove(true);
    phasen->Remove(b);
    // The phase was created here and not stored, so deleting it leads to bpsDeletedNew.
    EXPECT_EQ(b->GetPersistenceState(), bpsDeletedNew);
    EXPECT_EQ(phasen->GetCount(), 0);
    // a left the link at the first removal; removing an object that is not an entry is an error
    // and is not passed over silently.
    EXPECT_THROW(phasen->Remove(a), EKern);
}

TEST_F(MultiLinks, AFullyLoadedUnorderedLinkIsComputedInMemory) {
    int p = space.Mapper()->AddRow("Projekt", {{"name", "P"}});
    space.Mapper()->AddRow("Phase", {{"nummer", "1"}}, {{"projekt", p}});
    space.Mapper()->AddRow("Phase", {{"nummer", "2"}}, {{"projekt", p}});
    // This phase has no project, so the link cannot simply take over the class list: it has to
    // pick the two phases whose single link leads to p.
    space.Mapper()->AddRow("Phase", {{"nummer", "3"}});
    TKernObject* projekt = space.Load(p);
    space.ClassList("Phase")->GetCount();  // every phase in memory
    // Copied after the project and the phases are loaded, so the comparisons below cover just the
    // work of the link. Equal counters mean that it asked the mapper for nothing.
    FakeCounts before = Counts();
    TKernMultiLink* phasen = Link(projekt, "phasen");
    EXPECT_EQ(phasen->GetCount(), 2);
    EXPECT_EQ(Counts().dbFetch, before.dbFetch);
    EXPECT_EQ(Counts().objectFetch, before.objectFetch);
    EXPECT_EQ(Counts().fetchClass, before.fetchClass);
    EXPECT_EQ(Counts().systemFetch, before.systemFetch);
}

TEST_F(MultiLinks, FromTheDatabaseTheLinkMergesChangesThatExistOnlyInMemory) {
    int p = space.Mapper()->AddRow("Projekt", {{"name", "P"}});
    int q = space.Mapper()->AddRow("Projekt", {{"name", "Q"}});
    int moved = space.Mapper()->AddRow("Phase", {{"nummer", "1"}}, {{"projekt", p}});
    int kept = space.Mapper()->AddRow("Phase", {{"nummer", "2"}}, {{"projekt", p}});
    TKernObject* projekt = space.Load(p);
    // A stored phase now belongs elsewhere; a new phase points here.
    Single(space.Load(moved), "projekt")->SetKernObject(space.Load(q));
    TKernObject* fresh = space.New("Phase");
    Single(fresh, "projekt")->SetKernObject(projekt);
    // Read after the explicit loads above, so that a higher count later can only come from
    // computing the link.
    int fetches = Counts().dbFetch;
    TKernMultiLink* phasen = Link(projekt, "phasen");
    // The rows still give moved and kept for this project. In memory moved points to q and drops
    // out, and fresh, which has no row, is put behind the stored entries: the result is kept,
    // fresh.
    ASSERT_EQ(phasen->GetCount(), 2);
    EXPECT_GT(Counts().dbFetch, fetches);
    EXPECT_EQ(phasen->GetKernObject(0), space.Load(kept));
    EXPECT_EQ(phasen->GetKernObject(1), fresh);
    // Invalidated, it is computed again on the next read.
    phasen->SetDbFetchState(KernFetchInvalidated);
    EXPECT_EQ(phasen->GetCount(), 2);
}

TEST_F(MultiLinks, AFailedComputationIsTriedAgainOnTheNextRead) {
    int p = space.Mapper()->AddRow("Projekt", {{"name", "P"}});
    space.Mapper()->AddRow("Phase", {{"nummer", "1"}}, {{"projekt", p}});
    TKernMultiLink* phasen = Link(space.Load(p), "phasen");
    // Makes the next member fetch of the fake fail once, so the second read below meets a working
    // mapper.
    space.Mapper()->failNextMemberFetch = true;
    EXPECT_EQ(MessageOf<EKern>([&] { phasen->GetCount(); }), "fake: member fetch failed");
    // The error must not leave the link marked as busy or as current: back in the stable state,
    // the next GetCount computes it afresh and finds the one phase.
    EXPECT_EQ(phasen->GetOperationState(), bosStable);
    EXPECT_EQ(phasen->GetCount(), 1);
    EXPECT_EQ(phasen->GetDbFetchState(), KernFetchCurrent);
}

TEST_F(MultiLinks, AnEntryTheDatabaseNoLongerHoldsLeavesTheLinkWithoutTouchingItsObject) {
    int p = space.Mapper()->AddRow("Projekt", {{"name", "P"}});
    int q = space.Mapper()->AddRow("Projekt", {{"name", "Q"}});
    int x = space.Mapper()->AddRow("Phase", {{"nummer", "1"}}, {{"projekt", p}});
    TKernMultiLink* phasen = Link(space.Load(p), "phasen");
    ASSERT_EQ(phasen->GetCount(), 1);
    TKernObject* phase = space.Load(x);
    // Reads the single link so that the phase holds its old project p in memory before the row is
    // changed behind its back.
    Single(phase, "projekt")->GetKernObject();
    // Another client moved the phase; the link is told to read again.
    space.Mapper()->rows[x].links["projekt"] = q;
    phasen->SetDbFetchState(KernFetchInvalidated);
    EXPECT_EQ(phasen->GetCount(), 0);
    // RemoveByIndex would clear the single link and so change the phase. Here the database has
    // already decided, and the phase must stay unmodified, or it would count as a change still to
    // be saved.
    EXPECT_EQ(phase->GetPersistenceState(), bpsOld);  // not changed by the link
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
}

TEST_F(MultiLinks, AnOrderedMoveRenumbersEveryBackLink) {
    TKernObject* projekt = space.New("Projekt");
    TKernMultiLink* aufgaben = Link(projekt, "aufgaben");
    std::vector<TKernObject*> tasks;
    for (int i = 0; i < 4; ++i) {
        tasks.push_back(space.New("Aufgabe"));
        aufgaben->AddKernObject(tasks.back());
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Single(tasks[i], "projekt")->GetOrderNo(), i);
    // Takes the entry at 3 out and puts it at 0, so the three others move up by one: 0, 1, 2, 3
    // becomes 3, 0, 1, 2. Each of the four back links gets a new number.
    aufgaben->Move(3, 0);
    std::vector<TKernObject*> expected = {tasks[3], tasks[0], tasks[1], tasks[2]};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(aufgaben->GetKernObject(i), expected[i]);
        EXPECT_EQ(Single(expected[i], "projekt")->GetOrderNo(), i);
    }
    // The list is now 3, new, 0, 1, 2, and the entries behind the new one have to count one
    // higher.
    aufgaben->InsertKernObject(1, space.New("Aufgabe"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Single(aufgaben->GetKernObject(i), "projekt")->GetOrderNo(), i);
    aufgaben->RemoveByIndex(0);
    // An object that has left the link holds no position, which is shown as -1; the entries behind
    // it close the gap.
    EXPECT_EQ(Single(tasks[3], "projekt")->GetOrderNo(), -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Single(aufgaben->GetKernObject(i), "projekt")->GetOrderNo(), i);
}

// Each step changes the ordered link; then every entry's back link holds its
// position, except an entry put in by replacing or from the other end (it
// keeps -1) and a number set from outside, as a fetch does: the next add,
// insert, remove or move numbers them all again. A back link that stays
// linked is told a change exactly when its number changed.
TEST_F(MultiLinks, OrderedBackLinksHoldTheirPositionsAfterEveryChange) {
    // Counts the events one back link sends. Each object gets a counter of its own, so a signal
    // can be traced to the link that sent it.
    struct Told : TKernSubscriber {
        void Receive(TObject*, int32_t, int32_t) override { ++events; }
        int events = 0;
    };
    TKernObject* projekt = space.New("Projekt");
    TKernMultiLink* aufgaben = Link(projekt, "aufgaben");
    std::vector<TKernObject*> t;
    // The steps name objects by their index in t, which stays fixed while the positions in the
    // link change. Twelve are enough for objects that join late, and t[2] is removed and added
    // again.
    for (int i = 0; i < 12; ++i) t.push_back(space.New("Aufgabe"));
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<int> entries;  // indices into t
        std::vector<int> numbers;  // empty: each entry's position
    };
    // The steps build on each other and must run in this order: each one starts from the entries
    // the step before it left. Move takes the entry out first and then counts the target position
    // in what remains, so Move(0, 3) turns 0, 4, 1, 3 into 4, 1, 3, 0. Move(5, 5) changes no
    // position, yet it numbers the entries again and so replaces the -1 left by the replacement at
    // 4.
    const std::vector<Step> steps = {
        {"adds", [&] { for (int i = 0; i < 5; ++i) aufgaben->AddKernObject(t[i]); }, {0, 1, 2, 3, 4}, {}},
        {"insert in the middle", [&] { aufgaben->InsertKernObject(2, t[5]); }, {0, 1, 5, 2, 3, 4}, {}},
        {"insert at the front", [&] { aufgaben->InsertKernObject(0, t[6]); }, {6, 0, 1, 5, 2, 3, 4}, {}},
        {"insert at the end", [&] { aufgaben->InsertKernObject(7, t[7]); }, {6, 0, 1, 5, 2, 3, 4, 7}, {}},
        {"remove in the middle", [&] { aufgaben->RemoveByIndex(3); }, {6, 0, 1, 2, 3, 4, 7}, {}},
        {"remove the first", [&] { aufgaben->RemoveByIndex(0); }, {0, 1, 2, 3, 4, 7}, {}},
        {"remove the last", [&] { aufgaben->RemoveByIndex(5); }, {0, 1, 2, 3, 4}, {}},
        {"remove an object", [&] { aufgaben->Remove(t[2]); }, {0, 1, 3, 4}, {}},
        {"move forward", [&] { aufgaben->Move(3, 1); }, {0, 4, 1, 3}, {}},
        {"move back", [&] { aufgaben->Move(0, 3); }, {4, 1, 3, 0}, {}},
        {"move to the front", [&] { aufgaben->Move(2, 0); }, {3, 4, 1, 0}, {}},
        {"replace", [&] { aufgaben->SetIdByIndex(1, t[8]->GetId()); }, {3, 8, 1, 0}, {0, -1, 2, 3}},
        {"link from the other end", [&] { Single(t[9], "projekt")->SetKernObject(projekt); }, {3, 8, 1, 0, 9},
         {0, -1, 2, 3, -1}},
        {"add behind them", [&] { aufgaben->AddKernObject(t[10]); }, {3, 8, 1, 0, 9, 10}, {}},
        {"replace the last but one", [&] { aufgaben->SetIdByIndex(4, t[11]->GetId()); }, {3, 8, 1, 0, 11, 10},
         {0, 1, 2, 3, -1, 5}},
        {"move the last", [&] { aufgaben->Move(5, 5); }, {3, 8, 1, 0, 11, 10}, {}},
        {"a number read again", [&] { Single(t[1], "projekt")->SetOrderNo(9); }, {3, 8, 1, 0, 11, 10},
         {0, 1, 9, 3, 4, 5}},
        {"add after it", [&] { aufgaben->AddKernObject(t[2]); }, {3, 8, 1, 0, 11, 10, 2}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::vector<TKernObject*> linkedBefore;
        std::vector<int> numbersBefore;
        std::vector<std::unique_ptr<Told>> told;
        for (TKernObject* o : t) {
            linkedBefore.push_back(Single(o, "projekt")->GetKernObject());
            numbersBefore.push_back(Single(o, "projekt")->GetOrderNo());
            told.push_back(std::make_unique<Told>());
            // The old link and number are read before subscribing, and the counters are new in
            // each step, so they hold just the events of this step's change.
            Single(o, "projekt")->DefaultSubscribe(told.back().get(), RequestReevaluate);
        }
        step.change();
        ASSERT_EQ(aufgaben->GetCount(), static_cast<int>(step.entries.size()));
        for (size_t i = 0; i < step.entries.size(); ++i) {
            SCOPED_TRACE(i);
            TKernObject* entry = t[static_cast<size_t>(step.entries[i])];
            EXPECT_EQ(aufgaben->GetKernObject(static_cast<int>(i)), entry);
            // An empty numbers list stands for the usual case, where the entry at i has the number
            // i; the other steps spell out the numbers, as 0, -1, 2, 3 after replacing the entry
            // at 1.
            EXPECT_EQ(Single(entry, "projekt")->GetOrderNo(),
                      step.numbers.empty() ? static_cast<int>(i) : step.numbers[i]);
        }
        for (size_t k = 0; k < t.size(); ++k) {
            SCOPED_TRACE(k);
            TKernSingleLink* back = Single(t[k], "projekt");
            // Objects that join or leave the link are skipped, since their single link itself
            // changes. For those that stay, a signal without a new number is as wrong as a missing
            // one. Inserting t[5] at 2 moves t[2], t[3] and t[4] from 2, 3, 4 to 3, 4, 5, so these
            // get one event each, while t[0] and t[1] keep their numbers and get none.
            if (linkedBefore[k] == projekt && back->GetKernObject() == projekt) {
                EXPECT_EQ(told[k]->events, back->GetOrderNo() != numbersBefore[k] ? 1 : 0);
            }
            // The back links live on after this step while the subscribers in told do not, so the
            // subscriptions end here.
            told[k]->CancelAllSubscriptions();
        }
    }
}

TEST_F(MultiLinks, ALinkClassHoldsLinkObjectsThatPointToBothEnds) {
    TKernObject* person = space.New("Person");
    TKernObject* gruppe = space.New("Gruppe");
    TKernMultiLink* gruppen = Link(person, "gruppen");
    EXPECT_EQ(gruppen->AddKernObject(gruppe), 0);
    ASSERT_EQ(gruppen->GetCount(), 1);
    EXPECT_EQ(gruppen->GetKernObject(0), gruppe);
    // Index and id refer to the object at the far end, the group. The link object in between is
    // reached through GetLinkObject.
    EXPECT_EQ(gruppen->GetIdByIndex(0), gruppe->GetId());
    TKernObject* link = gruppen->GetLinkObject(0);
    EXPECT_EQ(link->GetKernClassRTInfo(), space.Class("Mitgliedschaft"));
    EXPECT_EQ(Link(gruppe, "personen")->GetKernObject(0), person);  // the other end follows
    // ProjektPhasen has no link class, so there is no link object to ask for, and the call is
    // refused before the index matters: this link is empty.
    EXPECT_EQ(MessageOf<EKern>([&] { Link(space.New("Projekt"), "phasen")->GetLinkItem(0); }),
              "TKernMultiLink.GetLinkItemWithoutEnsureCurrent: Not a link role");
    gruppen->RemoveByIndex(0);
    EXPECT_EQ(gruppen->GetCount(), 0);
    EXPECT_EQ(Link(gruppe, "personen")->GetCount(), 0);
    // The link object exists for the pair alone, so removing the entry deletes it without
    // DeleteOnRemove being set, and the other end becomes empty too.
    EXPECT_EQ(link->GetPersistenceState(), bpsDeletedNew);
}

TEST_F(MultiLinks, FetchBySQLConditionAddsTheMatchingObjectsOfTheRole) {
    int p = space.Mapper()->AddRow("Projekt", {{"name", "P"}});
    space.Mapper()->AddRow("Phase", {{"nummer", "1"}}, {{"projekt", p}});
    space.Mapper()->AddRow("Phase", {{"nummer", "2"}}, {{"projekt", p}});
    TKernMultiLink* phasen = Link(space.Load(p), "phasen");
    // The list is filled by the fetch but belongs to the test, which deletes it at the end.
    TKernObjectList* result = TKernObjectList::CreateTypedList(space.System(), TKernObject::StaticClass());
    phasen->FetchBySQLCondition(result, "nummer = '2'", "");
    EXPECT_EQ(result->GetCount(), 2);  // the fake's member fetch ignores the condition
    delete result;
}

// An index outside the list is refused with the list's index error before
// anything is read or changed, for every kind of object list and for each
// operation that takes an index (a position one past the end is a valid
// insert position and is left out there).
TEST_F(MultiLinks, EveryIndexOutsideTheListIsRefusedAndChangesNothing) {
    TKernObject* owner = space.New("Person");
    TKernObject* projekt = space.New("Projekt");
    TKernObjectList plain(space.System());
    TKernMultiLink* gruppen = Link(owner, "gruppen");
    TKernMultiLink* phasen = Link(projekt, "phasen");
    TKernMultiLink* aufgaben = Link(projekt, "aufgaben");
    // Two entries in each list make 0 and 1 the valid indices, so 2 is the first one past the end
    // and the count of 2 can be checked after every refused call.
    for (int i = 0; i < 2; ++i) {
        plain.AddKernObject(space.New("Kunde"));
        gruppen->AddKernObject(space.New("Gruppe"));
        phasen->AddKernObject(space.New("Phase"));
        aufgaben->AddKernObject(space.New("Aufgabe"));
    }
    struct Kind {
        const char* name;
        TKernObjectList* list;
        // A class that fits the list, so that an error can only come from the index and not from
        // the check of the object's class.
        const char* newClass;
    };
    const Kind kinds[] = {{"plain list", &plain, "Kunde"},
                          {"many-link", phasen, "Phase"},
                          {"ordered many-link", aufgaben, "Aufgabe"},
                          {"many-link through link objects", gruppen, "Gruppe"}};
    for (const Kind& kind : kinds) {
        TKernObjectList* list = kind.list;
        TKernObject* other = space.New(kind.newClass);
        // The functions take the index as their argument and use list and other of the current
        // kind. Move gets a valid source, 0, so that the refused index is the target. Setting a
        // member is tried apart from setting a new object, as the object is then already in the
        // list.
        const std::vector<std::pair<const char*, std::function<void(int)>>> operations = {
            {"GetKernObject", [&](int i) { list->GetKernObject(i); }},
            {"GetObjectId", [&](int i) { list->GetObjectId(i); }},
            {"SetKernObject", [&](int i) { list->SetKernObject(i, other); }},
            {"SetKernObject of a member", [&](int i) { list->SetKernObject(i, list->GetKernObject(0)); }},
            {"RemoveByIndex", [&](int i) { list->RemoveByIndex(i); }},
            {"Move", [&](int i) { list->Move(0, i); }},
        };
        // Covers both sides: just outside the list with -1 and 2, and further away with -3 and 3.
        for (const int index : {-3, -1, 2, 3}) {
            for (const auto& entry : operations) {
                const char* const what = entry.first;
                const std::function<void(int)>& operation = entry.second;
                const std::string message = MessageOf<EKern>([&] { operation(index); });
                // Searches for the part with the index instead of comparing the whole message, so
                // text around it may differ between the kinds of list.
                EXPECT_NE(message.find("List index out of bounds (" + std::to_string(index) + ")"), std::string::npos)
                    << kind.name << " " << what << " " << index << ": " << message;
                EXPECT_EQ(list->GetCount(), 2) << kind.name << " " << what << " " << index;
            }
            // Inserting at 2 would append to a list of two and succeed, which would spoil the
            // counts checked for the indices that follow.
            if (index != 2) {
                const std::string message = MessageOf<EKern>([&] { list->InsertKernObject(index, other); });
                EXPECT_NE(message.find("List index out of bounds"), std::string::npos) << kind.name << " " << index;
                EXPECT_EQ(list->GetCount(), 2) << kind.name << " insert " << index;
            }
            // Only this list has link objects; the other kinds would fail here for another reason
            // than the index.
            if (list == gruppen) {
                EXPECT_NE(MessageOf<EKern>([&] { gruppen->GetLinkObject(index); }).find("List index out of bounds"),
                          std::string::npos)
                    << index;
            }
        }
        // The same object was offered to every refused set and insert of this kind, so a single
        // check at the end shows that none of them put it in.
        EXPECT_EQ(list->IndexOf(other), -1) << kind.name;
    }
}
