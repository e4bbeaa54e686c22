/*
 * Checks how a business element moves between its persistence and operation states, and which
 * event handlers run on the way. The central test is a table: a row forces a starting pair of
 * states, fires one transition on a freshly made element and compares the final states, the error
 * text and the recorded handler runs. The later tests cover the fetch and derivation states, the
 * persistent flag, freeing, copying and the search for the root owner. Elements are mostly held by
 * a smart pointer whose deleter sets the destroying state before it calls Free.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/kern/KernTestElements.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {


// Frees a test element the checked way.
struct Release {
    void operator()(Business* b) const {
        // Free refuses an element in a state such as bosStable, so the state is forced first. This
        // also lets a test stop in the middle of a fetch or an update and still clean up.
        b->SetOperationState(bosDestroying);
        b->Free();
    }
};
using BusinessPtr = std::unique_ptr<Business, Release>;

// PostFetch takes a found flag and therefore has two values here, which keeps a table row plain
// data instead of a callable.
enum Transition { InitializeNew, PreFetch, PostFetchFound, PostFetchMissing, PreUpdateDb, DbUpdated, RolledBack,
                  Committed, PreApply, PostApply, Changed };

// An exception from the element passes through unchanged, so the caller can check its text and
// class.
void RunTransition(Business& b, Transition t) {
    switch (t) {
        case InitializeNew: b.InitializeNew(); break;
        case PreFetch: b.PreFetch(); break;
        case PostFetchFound: b.PostFetch(true); break;
        case PostFetchMissing: b.PostFetch(false); break;
        case PreUpdateDb: b.PreUpdateDb(); break;
        case DbUpdated: b.DbUpdated(); break;
        case RolledBack: b.RolledBack(); break;
        case Committed: b.Committed(); break;
        case PreApply: b.PreApply(); break;
        case PostApply: b.PostApply(); break;
        case Changed: b.Changed(); break;
    }
}

// Installs every handler and records which ran.
void Watch(Business& b, std::vector<std::string>& ran) {
    // The text for a slot is names[slot - 1], so slot 1 records "pre-fetch". The order has to
    // follow the handler constants, and a constant added up to bhChanged needs a name here too, or
    // the index runs past the array.
    static const char* const names[] = {"pre-fetch", "pre-update", "db-updated", "rolled-back",
                                        "committed", "pre-apply",  "post-apply", "changed"};
    // The handler keeps a reference to ran, so the vector has to be alive whenever a transition
    // fires. The slot is captured by value because the loop goes on changing it.
    for (int slot = bhPreFetch; slot <= bhChanged; ++slot)
        b.SetBusinessEventHandler(slot, [&ran, slot](TKernBusinessElement*) { ran.push_back(names[slot - 1]); });
    // This handler has its own setter because it also receives the found flag. The flag goes into
    // the recorded text so that a row can tell the two outcomes apart.
    b.SetPostFetchEventHandler([&ran](TKernBusinessElement*, bool found) {
        ran.push_back(found ? "post-fetch found" : "post-fetch missing");
    });
}

}  // namespace

// A refused transition has to leave both states as they were, so refused rows repeat the starting
// pair as the expected one. Their handler has nevertheless run before the refusal, except for
// InitializeNew, which has none.
TEST(KernBusinessElement, EveryTransitionAllowedAndRefused) {
    // Here legal means only that the call does not throw. Committed from bosStable is legal, for
    // example, although it changes nothing.
    struct Case {
        Transition transition;
        const char* name;
        TKernPersistenceState fromP;
        TKernOperationState fromO;
        bool legal;
        TKernPersistenceState toP;
        TKernOperationState toO;
        const char* handler;  // nullptr: no handler runs
    };
    // The persistence state decides what a missing row means in PostFetch: from bpsCreated the
    // element still becomes bpsOld, while from bpsOld or bpsModified it becomes bpsToDelete. A
    // successful fetch ends in bpsOld from each of the accepted states.
    const Case cases[] = {
        {InitializeNew, "InitializeNew", bpsCreated, bosStable, true, bpsVirgin, bosStable, nullptr},
        {InitializeNew, "InitializeNew", bpsVirgin, bosStable, false, bpsVirgin, bosStable, nullptr},
        {InitializeNew, "InitializeNew", bpsOld, bosFetching, false, bpsOld, bosFetching, nullptr},

        {PreFetch, "PreFetch", bpsCreated, bosStable, true, bpsCreated, bosFetching, "pre-fetch"},
        {PreFetch, "PreFetch", bpsOld, bosApplying, false, bpsOld, bosApplying, "pre-fetch"},

        {PostFetchFound, "PostFetch", bpsCreated, bosFetching, true, bpsOld, bosStable, "post-fetch found"},
        {PostFetchMissing, "PostFetch", bpsCreated, bosFetching, true, bpsOld, bosStable, "post-fetch missing"},
        {PostFetchFound, "PostFetch", bpsModifiedNew, bosFetching, true, bpsOld, bosStable, "post-fetch found"},
        {PostFetchMissing, "PostFetch", bpsModifiedNew, bosFetching, true, bpsToDelete, bosStable, "post-fetch missing"},
        {PostFetchFound, "PostFetch", bpsOld, bosFetching, true, bpsOld, bosStable, "post-fetch found"},
        {PostFetchMissing, "PostFetch", bpsOld, bosFetching, true, bpsToDelete, bosStable, "post-fetch missing"},
        {PostFetchFound, "PostFetch", bpsModified, bosFetching, true, bpsOld, bosStable, "post-fetch found"},
        {PostFetchMissing, "PostFetch", bpsModified, bosFetching, true, bpsToDelete, bosStable, "post-fetch missing"},
        {PostFetchFound, "PostFetch", bpsToDelete, bosFetching, true, bpsOld, bosStable, "post-fetch found"},
        {PostFetchMissing, "PostFetch", bpsToDelete, bosFetching, true, bpsToDelete, bosStable, "post-fetch missing"},
        {PostFetchFound, "PostFetch", bpsVirgin, bosFetching, false, bpsVirgin, bosFetching, "post-fetch found"},
        {PostFetchFound, "PostFetch", bpsDeletedNew, bosFetching, false, bpsDeletedNew, bosFetching, "post-fetch found"},
        {PostFetchFound, "PostFetch", bpsInValid, bosFetching, false, bpsInValid, bosFetching, "post-fetch found"},
        {PostFetchFound, "PostFetch", bpsDeletedOld, bosFetching, false, bpsDeletedOld, bosFetching, "post-fetch found"},
        {PostFetchFound, "PostFetch", bpsOld, bosStable, false, bpsOld, bosStable, "post-fetch found"},

        {PreUpdateDb, "PreUpdateDb", bpsModified, bosStable, true, bpsModified, bosUpdatingDb, "pre-update"},
        {PreUpdateDb, "PreUpdateDb", bpsModified, bosFetching, false, bpsModified, bosFetching, "pre-update"},
        {DbUpdated, "DbUpdated", bpsModified, bosUpdatingDb, true, bpsModified, bosDbUpdated, "db-updated"},
        {DbUpdated, "DbUpdated", bpsModified, bosStable, false, bpsModified, bosStable, "db-updated"},
        {RolledBack, "RolledBack", bpsModified, bosUpdatingDb, true, bpsModified, bosStable, "rolled-back"},
        {RolledBack, "RolledBack", bpsModified, bosDbUpdated, false, bpsModified, bosDbUpdated, "rolled-back"},

        {Committed, "Committed", bpsVirgin, bosDbUpdated, true, bpsOld, bosStable, "committed"},
        {Committed, "Committed", bpsModifiedNew, bosDbUpdated, true, bpsOld, bosStable, "committed"},
        {Committed, "Committed", bpsModified, bosDbUpdated, true, bpsOld, bosStable, "committed"},
        {Committed, "Committed", bpsOld, bosDbUpdated, true, bpsOld, bosStable, "committed"},
        {Committed, "Committed", bpsToDelete, bosDbUpdated, true, bpsDeletedOld, bosStable, "committed"},
        {Committed, "Committed", bpsCreated, bosDbUpdated, false, bpsCreated, bosDbUpdated, "committed"},
        {Committed, "Committed", bpsDeletedNew, bosDbUpdated, false, bpsDeletedNew, bosDbUpdated, "committed"},
        {Committed, "Committed", bpsInValid, bosDbUpdated, false, bpsInValid, bosDbUpdated, "committed"},
        // Not written yet: nothing at all happens, not even the handler.
        {Committed, "Committed", bpsModified, bosUpdatingDb, true, bpsModified, bosUpdatingDb, nullptr},
        {Committed, "Committed", bpsModified, bosStable, true, bpsModified, bosStable, nullptr},

        {PreApply, "PreApply", bpsOld, bosStable, true, bpsOld, bosApplying, "pre-apply"},
        {PreApply, "PreApply", bpsOld, bosApplying, false, bpsOld, bosApplying, "pre-apply"},
        {PostApply, "PostApply", bpsOld, bosApplying, true, bpsOld, bosStable, "post-apply"},
        {PostApply, "PostApply", bpsOld, bosStable, false, bpsOld, bosStable, "post-apply"},

        {Changed, "Changed", bpsVirgin, bosStable, true, bpsModifiedNew, bosStable, "changed"},
        {Changed, "Changed", bpsModifiedNew, bosStable, true, bpsModifiedNew, bosStable, "changed"},
        {Changed, "Changed", bpsOld, bosStable, true, bpsModified, bosStable, "changed"},
        {Changed, "Changed", bpsModified, bosFetching, true, bpsModified, bosFetching, "changed"},
        // Outside bpsVirgin..bpsModified nothing happens, not even the handler.
        {Changed, "Changed", bpsCreated, bosFetching, true, bpsCreated, bosFetching, nullptr},
        {Changed, "Changed", bpsBeforePostCreate, bosBeforePostCreate, true, bpsBeforePostCreate, bosBeforePostCreate, nullptr},
        {Changed, "Changed", bpsToDelete, bosStable, true, bpsToDelete, bosStable, nullptr},
        {Changed, "Changed", bpsDeletedOld, bosStable, true, bpsDeletedOld, bosStable, nullptr},
    };
    for (const Case& c : cases) {
        // The rows share the same expectations, so a failure needs the row's name, such as
        // "Changed from bpsOld/bosStable".
        SCOPED_TRACE(std::string(c.name) + " from " + KernPersistenceStateName(c.fromP) + "/" +
                     KernOperationStateName(c.fromO));
        // Declared before the element so that it outlives it. It also supplies the first part of
        // the path in the error text.
        TextElement owner;
        BusinessPtr b(new Business(&owner));
        // Both states are set directly rather than reached through transitions, so a row depends
        // on nothing but the one call it tests.
        b->SetPersistenceState(c.fromP);
        b->SetOperationState(c.fromO);
        std::vector<std::string> ran;
        Watch(*b, ran);
        if (c.legal) {
            EXPECT_NO_THROW(RunTransition(*b, c.transition));
        } else {
            // The text names the states at the time of the call, which are still the starting ones
            // when the transition is refused.
            const std::string expected =
                std::string("[TTextElement.TBusiness]\r\nIllegal state change in ") + c.name +
                ".\r\nPersistenceState: " + KernPersistenceStateName(c.fromP) +
                ", OperationState: " + KernOperationStateName(c.fromO);
            // The call is made twice, once for the text and once for the exception class. The
            // second refusal is identical only because the first one left the states alone.
            EXPECT_EQ(MessageOf([&] { RunTransition(*b, c.transition); }), expected);
            EXPECT_THROW(RunTransition(*b, c.transition), EKernInternal);
        }
        EXPECT_EQ(b->GetPersistenceState(), c.toP);
        EXPECT_EQ(b->GetOperationState(), c.toO);
        // A refused row was fired twice, so a refused PreFetch records "pre-fetch" two times,
        // while a legal one records it once. A row without a handler expects an empty list.
        const std::vector<std::string> expectedRan =
            c.handler ? std::vector<std::string>(c.legal ? 1 : 2, c.handler) : std::vector<std::string>{};
        EXPECT_EQ(ran, expectedRan);
    }
}

TEST(KernBusinessElement, TransitionsAlsoSettleFetchAndDerivationStates) {
    BusinessPtr b(new Business);
    EXPECT_EQ(b->GetPersistenceState(), bpsBeforePostCreate);
    EXPECT_EQ(b->GetOperationState(), bosBeforePostCreate);
    // A newly constructed element is still before its post-create step. This call brings it to the
    // pair from which both PreFetch and InitializeNew are legal.
    b->InitializeStates();
    EXPECT_EQ(b->GetPersistenceState(), bpsCreated);
    EXPECT_EQ(b->GetOperationState(), bosStable);

    b->SetDbFetchState(KernFetchNotFetched);
    // Moves the element to bosFetching, without which the PostFetch below would be refused.
    b->PreFetch();
    b->SetDerived(true);  // derivation state 2
    // SetDerived has reset the fetch state, so it is set again here. PostFetch then has two states
    // to settle, fetch and derivation.
    b->SetDbFetchState(KernFetchFetching);
    b->PostFetch(true);
    EXPECT_EQ(b->GetDbFetchState(), KernFetchCurrent);
    EXPECT_EQ(b->GetDeriverState(), KernDeriverCurrent);

    // PreUpdateDb also makes an invalidated fetch state current, not just the operation state
    // updating.
    b->SetDbFetchState(KernFetchInvalidated);
    b->PreUpdateDb();
    EXPECT_EQ(b->GetDbFetchState(), KernFetchCurrent);
    b->RolledBack();

    BusinessPtr fresh(new Business);
    fresh->InitializeStates();
    fresh->SetDbFetchState(KernFetchNotFetched);
    fresh->InitializeNew();
    EXPECT_EQ(fresh->GetDbFetchState(), KernFetchCurrent);
    // The first call left bpsVirgin, from which a second one is refused. Without an owner the path
    // in the text starts with a bare dot.
    EXPECT_EQ(MessageOf([&] { fresh->InitializeNew(); }),
              "[.TBusiness]\r\nIllegal state change in InitializeNew.\r\nPersistenceState: bpsVirgin, "
              "OperationState: bosStable");
}

TEST(KernBusinessElement, PersistenceFlagNeedsPersistentInfoAndNewElementsToDrop) {
    TKernMetaElement transientInfo("T", "T", "T"), persistentInfo("P", "P", "P");
    persistentInfo.SetElementFlag(KernFlagPersistent, true);
    BusinessPtr b(new Business);
    b->SetPersistent(false);  // unchanged: nothing
    // Missing type info is refused with the same text as type info that lacks the persistent flag,
    // which the next step tries.
    EXPECT_EQ(MessageOf([&] { b->SetPersistent(true); }), "TBusiness: Can't make element persistent");
    b->SetRTInfo(&transientInfo);
    EXPECT_EQ(MessageOf([&] { b->SetPersistent(true); }), "TBusiness: Can't make element persistent");
    b->SetRTInfo(&persistentInfo);
    b->SetPersistent(true);
    EXPECT_TRUE(b->GetPersistent());

    b->SetPersistenceState(bpsOld);
    b->SetOperationState(bosStable);
    // An element in bpsOld has to stay persistent, and the refused call leaves the flag set.
    EXPECT_EQ(MessageOf([&] { b->SetPersistent(false); }),
              "TBusiness: Can't make element transient.\r\nPersistenceState: bpsOld, OperationState: bosStable");
    EXPECT_TRUE(b->GetPersistent());
    // These are the two states of a new element in which the flag may be dropped. It is set again
    // in each round because the round before cleared it.
    for (TKernPersistenceState p : {bpsVirgin, bpsModifiedNew}) {
        b->SetPersistent(true);
        b->SetPersistenceState(p);
        b->SetPersistent(false);
        EXPECT_FALSE(b->GetPersistent());
    }
}

TEST(KernBusinessElement, FreeRefusesAnElementNotBeingDestroyed) {
    TextElement owner;
    // A raw pointer, because the test calls Free itself and a smart pointer would free the element
    // a second time.
    auto* b = new Business(&owner);
    b->InitializeStates();
    // The counter is shared by the whole class and also counts elements of earlier tests, so only
    // the difference from here on means anything.
    const int before = Business::destroyed;
    EXPECT_EQ(MessageOf([&] { b->Free(); }),
              "[TTextElement.TBusiness]\r\nIllegal state change in Destroy.\r\nPersistenceState: bpsCreated, "
              "OperationState: bosStable");
    // The refused Free has left the object alive, which is why it may still be used below.
    EXPECT_EQ(Business::destroyed, before);
    b->SetOperationState(bosDestroying);
    b->Free();
    EXPECT_EQ(Business::destroyed, before + 1);
}

TEST(KernBusinessElement, CopiesAndRootOwner) {
    FakeEvaluator evaluator;
    TestType type("Zahl", &evaluator);
    BusinessPtr original(new Business);
    original->SetKernType(&type);
    original->number = 42;
    // The caller owns the new copy, so it goes straight into a smart pointer.
    BusinessPtr copy(static_cast<Business*>(original->CreateCopy()));
    EXPECT_EQ(copy->number, 42);
    EXPECT_EQ(copy->GetKernType(), &type);
    EXPECT_EQ(copy->GetOwningElement(), nullptr);
    EXPECT_EQ(original->GetCopyClass(), Business::StaticClass());

    // A number of -1 makes the copying fail after the new object already exists.
    original->number = -1;
    const int before = Business::destroyed;
    EXPECT_THROW(original->CreateCopy(), EKern);
    EXPECT_EQ(Business::destroyed, before + 1);  // the half-made copy is freed

    // The owner chain is followed while owners are business elements.
    TextElement top;
    // Locals are destroyed in reverse order, so the leaf goes before its owner, and the owner
    // before the top element.
    BusinessPtr middle(new Business(&top));
    BusinessPtr leaf(new Business(middle.get()));
    // The leaf's owner is a business element, so the search goes on to that one's owner. The text
    // element found there is not one, so the search ends with it.
    EXPECT_EQ(leaf->GetRootOwner(), &top);
    BusinessPtr lone(new Business);
    BusinessPtr child(new Business(lone.get()));
    // When the last business element has no owner, it is the root itself, also when it is asked
    // directly.
    EXPECT_EQ(child->GetRootOwner(), lone.get());
    EXPECT_EQ(lone->GetRootOwner(), lone.get());
}
