// Lists long enough to carry their id index: the duplicate rules, positions
// and order must be those of the list itself, and lists emptied from either
// end keep the order of what remains.
#include <gtest/gtest.h>

#include <algorithm>

#include "testing/kern/KernTestElements.h"
#include "testing/kern/ObjectSpaceFixture.h"
#include "kern/KernRTInfo.h"

namespace kalmor::test {
namespace {

constexpr int kObjects = 40;  // well past the few entries after which the index exists

std::vector<TKernObjectId*> IdsOf(TKernObjectList* list) {
    std::vector<TKernObjectId*> ids;
    for (int i = 0; i < list->GetCount(); ++i) ids.push_back(list->GetObjectId(i));
    return ids;
}

// Every id's first position and count, against a plain search of the ids.
void ExpectLookupsMatch(TKernObjectList* list, const std::vector<TKernObjectId*>& all) {
    const std::vector<TKernObjectId*> ids = IdsOf(list);
    for (TKernObjectId* id : all) {
        const auto first = std::find(ids.begin(), ids.end(), id);
        EXPECT_EQ(list->IndexOfId(id), first == ids.end() ? -1 : static_cast<int>(first - ids.begin()));
        EXPECT_EQ(list->InternalCountOfId(id), std::count(ids.begin(), ids.end(), id));
    }
}

TEST(KernObjectList, LongListKeepsTheDuplicateRules) {
    ObjectSpace space(false);
    std::vector<TKernObject*> objects;
    std::vector<TKernObjectId*> ids;
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(space.New("Projekt"));
        ids.push_back(objects.back()->GetId());
    }
    struct Case {
        uint8_t mode;
        int secondAdd;        // result of adding object 5 again
        const char* addError;
        int count;            // entries afterwards
        const char* replaceError;  // putting object 7 at position 2
    };
    const Case cases[] = {
        {TKernList::dmIgnore, -1, nullptr, kObjects, "TKernObjectList.CheckReplace: Duplicate value in list"},
        {TKernList::dmAllow, kObjects, nullptr, kObjects + 1, nullptr},
        {TKernList::dmRaise, 0, "TKernObjectList.CheckAdd: Duplicate value in list", kObjects,
         "TKernObjectList.CheckReplace: Duplicate value in list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        std::unique_ptr<TKernObjectList> list(new TKernObjectList(nullptr));
        list->SetDuplicateMode(c.mode);
        for (TKernObject* o : objects) list->AddKernObject(o);
        if (c.addError)
            EXPECT_EQ(MessageOf([&] { list->AddKernObject(objects[5]); }), c.addError);
        else
            EXPECT_EQ(list->AddKernObject(objects[5]), c.secondAdd);
        EXPECT_EQ(list->GetCount(), c.count);
        if (c.replaceError)
            EXPECT_EQ(MessageOf([&] { list->SetKernObject(2, objects[7]); }), c.replaceError);
        else
            list->SetKernObject(2, objects[7]);
        ExpectLookupsMatch(list.get(), ids);

        // removing the first occurrence leaves the later one to be found
        list->RemoveByIndex(5);
        ExpectLookupsMatch(list.get(), ids);
        // an id present elsewhere: mode 0 moves it, mode 1 inserts it again
        if (c.mode != TKernList::dmRaise) {
            list->InsertKernObject(1, objects[30]);
            ExpectLookupsMatch(list.get(), ids);
        }
        // back to mode 0: later duplicates go, the first of each stays
        list->SetDuplicateMode(TKernList::dmIgnore);
        ExpectLookupsMatch(list.get(), ids);
        std::vector<TKernObjectId*> now = IdsOf(list.get());
        std::vector<TKernObjectId*> unique(now);
        std::sort(unique.begin(), unique.end());
        EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
    }
}

TEST(KernObjectList, LongListEmptiedFromBothEndsAndTheMiddle) {
    ObjectSpace space(false);
    std::vector<TKernObjectId*> ids;
    for (int i = 0; i < kObjects; ++i) ids.push_back(space.New("Projekt")->GetId());
    std::unique_ptr<TKernObjectList> list(new TKernObjectList(nullptr));
    list->SetDuplicateMode(TKernList::dmAllow);
    for (TKernObjectId* id : ids) list->AddId(id);
    for (int i = 0; i < 10; ++i) list->AddId(ids[static_cast<size_t>(i * 3)]);  // some twice
    std::vector<TKernObjectId*> model = IdsOf(list.get());
    // front, back, middle, inserts at the front and the middle, moves
    for (int step = 0; step < 30; ++step) {
        SCOPED_TRACE(step);
        const int n = list->GetCount();
        switch (step % 5) {
        case 0: list->RemoveByIndex(0); model.erase(model.begin()); break;
        case 1: list->RemoveByIndex(n - 1); model.pop_back(); break;
        case 2: list->RemoveByIndex(n / 2); model.erase(model.begin() + n / 2); break;
        case 3:
            list->InsertId(step % 2 ? 0 : n / 3, ids[static_cast<size_t>(step)]);
            model.insert(model.begin() + (step % 2 ? 0 : n / 3), ids[static_cast<size_t>(step)]);
            break;
        case 4: {
            list->Move(n - 1, 1);
            TKernObjectId* moved = model.back();
            model.pop_back();
            model.insert(model.begin() + 1, moved);
            break;
        }
        }
        ASSERT_EQ(IdsOf(list.get()), model);
        ExpectLookupsMatch(list.get(), ids);
    }
}

TEST(KernClass, ObjectsLeavingInAnyOrderKeepTheOrderOfTheRest) {
    for (const char* order : {"creation", "reverse", "alternate"}) {
        SCOPED_TRACE(order);
        ObjectSpace space(false);
        std::vector<TKernObject*> made;
        for (int i = 0; i < kObjects; ++i) made.push_back(space.New(i % 4 ? "Phase" : "Teilphase"));
        std::vector<TKernObject*> leaving(made.begin(), made.begin() + kObjects / 2);
        if (std::string(order) == "reverse") std::reverse(leaving.begin(), leaving.end());
        if (std::string(order) == "alternate") {
            leaving.clear();
            for (int i = 0; i < kObjects; i += 2) leaving.push_back(made[static_cast<size_t>(i)]);
        }
        // deleted, they leave the class lists; unloaded, they leave memory
        std::vector<TKernObjectId*> leavingIds;
        for (TKernObject* o : leaving) {
            leavingIds.push_back(o->GetId());
            o->Delete();
        }
        for (TKernObjectId* id : leavingIds) id->Unload();
        std::vector<TKernObject*> rest;
        for (TKernObject* o : made)
            if (std::find(leaving.begin(), leaving.end(), o) == leaving.end()) rest.push_back(o);

        EXPECT_EQ(space.System()->GetLoadedObjects(), rest);
        // the subclass list and the superclass lists hold the rest in creation order
        for (const char* cls : {"Teilphase", "Phase", "Wurzel"}) {
            SCOPED_TRACE(cls);
            TKernClass* list = space.ClassList(cls);
            std::vector<TKernObject*> expected;
            for (TKernObject* o : rest)
                if (o->GetKernClassRTInfo()->GetExpressionName() == "Teilphase" || std::string(cls) != "Teilphase")
                    expected.push_back(o);
            std::vector<TKernObject*> held;
            for (int i = 0; i < list->GetCount(); ++i) held.push_back(list->GetKernObject(i));
            EXPECT_EQ(held, expected);
            for (TKernObjectId* id : leavingIds) EXPECT_EQ(list->IndexOfId(id), -1);
        }
    }
}

// Class lists of one depth share what an id knows of them (how often it
// stands in any of them): an id may stand in several of them, added by hand,
// twice where duplicates are allowed, or put in place of another entry, and
// leave them again; every lookup stays that of the lists themselves.
TEST(KernClass, ClassListsOfOneDepthSharingAnIdKeepTheirLookups) {
    ObjectSpace space(false);
    std::vector<TKernObjectId*> ids;
    for (int i = 0; i < kObjects; ++i) ids.push_back(space.New(i % 2 ? "Phase" : "Projekt")->GetId());
    TKernObjectId* shared = ids[4];  // a "Projekt"
    std::vector<TKernClass*> lists;
    for (const char* cls : {"Wurzel", "Projekt", "Phase", "Teilphase", "Person", "Ausweis", "Leitung"})
        lists.push_back(space.ClassList(cls));
    const auto check = [&](const std::string& step) {
        SCOPED_TRACE(step);
        for (TKernClass* list : lists) ExpectLookupsMatch(list, ids);
    };
    const auto removeShared = [&](const char* cls) {
        TKernClass* list = space.ClassList(cls);
        list->InternalRemoveByIndex(list->IndexOfId(shared));
        check(std::string("removed from ") + cls);
    };
    check("created");
    for (const char* cls : {"Phase", "Person", "Ausweis", "Leitung"}) {
        TKernClass* list = space.ClassList(cls);
        const int count = list->GetCount();
        EXPECT_EQ(list->AddId(shared), count);
        check(std::string("added to ") + cls);
    }
    TKernClass* phase = space.ClassList("Phase");
    phase->SetDuplicateMode(TKernList::dmAllow);
    phase->AddId(shared);
    check("twice in Phase");
    space.ClassList("Person")->SetIdByIndex(0, ids[6]);
    check("replaced in Person");
    removeShared("Phase");
    removeShared("Leitung");
    removeShared("Phase");
    removeShared("Ausweis");
    EXPECT_EQ(space.ClassList("Projekt")->IndexOfId(shared), 2);
    shared->GetKernObject()->Delete();
    check("deleted");
    for (TKernClass* list : lists) EXPECT_EQ(list->IndexOfId(shared), -1);
}

// A new object that is unloaded is gone for good: it leaves its class list
// and every superclass list, short (no index) or long, so that reading the
// lists never asks for an object that was never stored.
TEST(KernClass, UnloadedNewObjectsLeaveTheClassLists) {
    for (int count : {3, kObjects}) {
        SCOPED_TRACE(count);
        ObjectSpace space(false);
        std::vector<TKernObject*> made;
        for (int i = 0; i < count; ++i) made.push_back(space.New(i % 2 ? "Phase" : "Teilphase"));
        TKernObjectId* first = made.front()->GetId();  // a "Teilphase"
        TKernObjectId* last = made.back()->GetId();
        first->Unload();
        last->Unload();
        EXPECT_EQ(first->GetKernObject(), nullptr);
        std::vector<TKernObject*> rest(made.begin() + 1, made.end() - 1);
        EXPECT_EQ(space.System()->GetLoadedObjects(), rest);
        for (const char* cls : {"Teilphase", "Phase", "Wurzel"}) {
            SCOPED_TRACE(cls);
            TKernClass* list = space.ClassList(cls);
            EXPECT_EQ(list->IndexOfId(first), -1);
            EXPECT_EQ(list->IndexOfId(last), -1);
            std::vector<TKernObject*> expected;
            for (TKernObject* o : rest)
                if (o->GetKernClassRTInfo()->GetExpressionName() == "Teilphase" || std::string(cls) != "Teilphase")
                    expected.push_back(o);
            std::vector<TKernObject*> held;
            for (int i = 0; i < list->GetCount(); ++i) held.push_back(list->GetKernObject(i));
            EXPECT_EQ(held, expected);
        }
    }
}

TEST(KernSystem, DiscardOfManyDirtyObjectsLeavesNoneDirty) {
    ObjectSpace space;
    for (int i = 0; i < kObjects; ++i) Text(space.New("Projekt"), "name")->SetAsString(std::to_string(i));
    EXPECT_EQ(space.System()->GetDirtyObjects().size(), static_cast<size_t>(kObjects));
    space.System()->Discard();
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    for (TKernObject* o : space.System()->GetLoadedObjects()) EXPECT_EQ(o->GetPersistenceState(), bpsInValid);
    space.FreeSystem();
}

}  // namespace
}  // namespace kalmor::test
