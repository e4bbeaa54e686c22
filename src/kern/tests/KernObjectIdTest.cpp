// Object ids: transient serials, the chains of the id table, rehashing,
// the object binding and id lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "kern/KernClassFactory.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernObjectId.h"
#include "kern/KernRegistries.h"

namespace kalmor {
namespace {

// A persistent-like id: no number (hash -1) until it is given one.
class TNumberedId : public TKernObjectId {
    KERN_CLASS(TNumberedId, TKernObjectId)
public:
    // The base is built with no system and value_ is set before the body runs, because
    // EnterIdTable gets nothing but the table and has to file the id under HashCode(), which reads
    // value_. A hash without a chain makes this constructor throw.
    TNumberedId(TKernDirectElementIdList& table, int32_t value) : TKernObjectId(nullptr), value_(value) {
        EnterIdTable(table);
    }
    int32_t HashCode() const override { return value_; }
    std::string AsString() const override { return std::to_string(value_); }
    int32_t AsInteger() const override { return value_; }
    // Hands over whatever object the test put into fetched_; EnsureKernObject ends up here when
    // nothing is bound to the id.
    TKernObject* FetchKernObject() override { return fetched_; }
    // Changes the hash but leaves the id in its old chain, so a caller must follow with Rehash and
    // pass the old hash.
    void SetValue(int32_t value) { value_ = value; }
    TKernObject* fetched_ = nullptr;

private:
    int32_t value_;
};

// Compares pointers and not hashes, since ids of different hashes can share a chain. A hash
// without a chain gives a null head, so the loop ends at once and the answer is false.
bool ChainHolds(const TKernDirectElementIdList& table, int32_t hash, const TKernObjectId* id) {
    for (TKernObjectId* walk = table.GetChain(hash); walk; walk = walk->GetNext())
        if (walk == id) return true;
    return false;
}

TEST(KernObjectId, ConsecutiveTransientIdsHaveConsecutiveSerials) {
    TKernDirectElementIdList table;
    auto* first = new TKernTransientObjectId(nullptr, table);
    auto* second = new TKernTransientObjectId(nullptr, table);
    EXPECT_EQ(first->GetSerial(), 0);  // the counter starts at 0
    EXPECT_EQ(second->GetSerial(), first->GetSerial() + 1);
    EXPECT_EQ(second->HashCode(), second->GetSerial());
    EXPECT_EQ(second->AsInteger(), -1);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_TRUE(ChainHolds(table, 1, second));

    // The setter is static and names no table, so the counter belongs to no single table. The two
    // ids above took 0 and 1, and the next one takes 5.
    TKernTransientObjectId::SetNextSerial(5);
    EXPECT_EQ((new TKernTransientObjectId(nullptr, table))->AsString(), "Transient id: 5");
}

TEST(KernObjectId, TheSerialCounterWrapsToZeroInsteadOfGoingNegative) {
    TKernDirectElementIdList table;
    // One more than INT32_MAX does not fit the type, and a negative serial would be a negative
    // hash, which in general has no chain. The counter therefore goes on at 0.
    TKernTransientObjectId::SetNextSerial(INT32_MAX);
    auto* last = new TKernTransientObjectId(nullptr, table);
    auto* wrapped = new TKernTransientObjectId(nullptr, table);
    EXPECT_EQ(last->GetSerial(), INT32_MAX);
    EXPECT_EQ(wrapped->GetSerial(), 0);
    EXPECT_TRUE(ChainHolds(table, last->HashCode(), last));
    EXPECT_TRUE(ChainHolds(table, 0, wrapped));
}

TEST(KernObjectId, OnlyHashMinusOneAndItsRemainderClassAmongNegativeHashesHaveAChain) {
    const std::pair<int32_t, bool> cases[] = {
        {0, true}, {1, true}, {INT32_MAX, true}, {-1, true}, {-1024, true}, {-2, false}, {-5, false}, {INT32_MIN, false},
    };
    // The cases fit a division by 1023, where the C++ remainder keeps the sign of the dividend: -1
    // and -1024 both leave -1 and have a chain, while -2, -5 and INT32_MIN leave -2, -5 and -2 and
    // have none.
    for (auto [hash, has] : cases) EXPECT_EQ(TKernDirectElementIdList::HasChain(hash), has) << hash;
    TKernDirectElementIdList table;
    EXPECT_EQ(table.GetChain(-2), nullptr);
    EXPECT_THROW(TNumberedId(table, -5), EKernInternal);
    auto* minus = new TNumberedId(table, -1024);
    auto* fresh = new TNumberedId(table, -1);
    EXPECT_EQ(table.GetChain(-1), fresh);  // one chain, pushed at the head
    EXPECT_TRUE(ChainHolds(table, -1024, fresh));
    EXPECT_TRUE(ChainHolds(table, -1, minus));
}

// Ids are found under their hash at every size of the table: sequential
// numbers (as the database gives them), spread ones, and many ids of one
// hash, whose order in their chain survives the growth.
TEST(KernObjectId, TheTableGrowsAndEveryIdStaysInTheChainOfItsHash) {
    TKernDirectElementIdList table;
    const int32_t initial = table.ChainCount();
    std::vector<TNumberedId*> ids;
    for (int32_t i = 0; i < 20000; ++i) ids.push_back(new TNumberedId(table, i));
    // The largest value is 2999 * 65536 + 7 = 196542471, which fits int32_t. All these numbers
    // share their low 16 bits, so a table that chose chains by those bits alone would pile them
    // into one.
    for (int32_t i = 0; i < 3000; ++i) ids.push_back(new TNumberedId(table, i * 65536 + 7));
    std::vector<TNumberedId*> same;
    for (int i = 0; i < 5; ++i) same.push_back(new TNumberedId(table, 123456789));
    // These are left out of ids on purpose: 3000 ids of hash -1 share one chain and would break
    // the limit on the longest chain below.
    for (int i = 0; i < 3000; ++i) new TNumberedId(table, -1);

    // 20000 sequential, 3000 spread, 5 of one hash and 3000 of hash -1. The next check leaves out
    // the last group, since more chains cannot spread it: 23005 / 2 asks for at least 11502
    // chains.
    EXPECT_EQ(table.Count(), 26005);
    EXPECT_GE(table.ChainCount(), 23005 / 2);
    EXPECT_GT(table.ChainCount(), initial);
    for (TNumberedId* id : ids) ASSERT_TRUE(ChainHolds(table, id->HashCode(), id)) << id->HashCode();
    size_t longest = 0;
    for (TNumberedId* id : ids) {
        size_t length = 0;
        for (TKernObjectId* walk = table.GetChain(id->HashCode()); walk; walk = walk->GetNext()) ++length;
        longest = std::max(longest, length);
    }
    EXPECT_LE(longest, 16u);
    // The chain may also hold ids of other hashes, so the walk filters by hash before it compares
    // the order. New ids go to the head, hence the last one made comes first.
    std::vector<TKernObjectId*> order;
    for (TKernObjectId* walk = table.GetChain(123456789); walk; walk = walk->GetNext())
        if (walk->HashCode() == 123456789) order.push_back(walk);
    EXPECT_EQ(order, (std::vector<TKernObjectId*>{same[4], same[3], same[2], same[1], same[0]}));
}

TEST(KernObjectId, ANewPersistentIdMovesFromChainMinusOneWhenNumbered) {
    TKernDirectElementIdList table;
    auto* other = new TNumberedId(table, -1);
    auto* id = new TNumberedId(table, -1);
    auto* same = new TNumberedId(table, 1500);  // already has the target hash
    EXPECT_EQ(table.GetChain(-1), id);  // pushed at the head
    EXPECT_TRUE(ChainHolds(table, -1, other));

    // The value changes first, so that HashCode() already gives the new chain. Rehash needs the
    // old hash, -1, as an argument because the id can no longer tell it.
    id->SetValue(1500);
    table.Rehash(id, -1);
    EXPECT_FALSE(ChainHolds(table, -1, id));
    EXPECT_TRUE(ChainHolds(table, -1, other));
    EXPECT_EQ(table.GetChain(1500), id);
    EXPECT_TRUE(ChainHolds(table, 1500, same));
    // Rehashing moves the id and does not enter it a second time, so the count stays at 3.
    EXPECT_EQ(table.Count(), 3);
}

TEST(KernObjectId, AnIdWithABoundObjectRefusesTheCheckedFree) {
    TKernDirectElementIdList table;
    auto* id = new TNumberedId(table, 7);
    // Lends its address as a bound object that is not null. No TKernObject lives there, so nothing
    // may look into it.
    int token = 0;
    id->SetKernObject(reinterpret_cast<TKernObject*>(&token));
    try {
        TKernObjectId::Free(id);
        FAIL() << "no error";
    } catch (const EKernInternal& e) {
        EXPECT_STREQ(e.what(), "TKernObjectId.Destroy: KernObject assigned");
    }
    // Takes the address of the local token out of the id again before the test's locals end.
    id->SetKernObject(nullptr);
}

TEST(KernObjectId, CreateNewGoesThroughTheRegisteredIdClass) {
    TKernDirectElementIdList table;
    TKernObjectIdClassTypeDescriptor* transient = ObjectIdClasses().DescriptorByName("<transient>");
    ASSERT_NE(transient, nullptr);
    TKernObjectId* id = TKernObjectId::CreateNew(transient->IdClass, nullptr, table);
    EXPECT_TRUE(id->InheritsFrom(TKernTransientObjectId::StaticClass()));
    EXPECT_EQ(table.Count(), 1);
    try {
        // Nothing is bound, so this goes on to FetchKernObject, which a transient id answers with
        // an error.
        id->EnsureKernObject();
        FAIL() << "no error";
    } catch (const EKernInternal& e) {
        EXPECT_STREQ(e.what(), "TKernTransientObjectId.FetchKernObject: Can't fetch transient object");
    }
    try {
        // TNumberedId brings no creation of its own, so the call is refused with the name of the
        // class that was passed in.
        TKernObjectId::CreateNew(TNumberedId::StaticClass(), nullptr, table);
        FAIL() << "no error";
    } catch (const EKernInternal& e) {
        EXPECT_STREQ(e.what(), "TNumberedId.CreateNew is abstract.");
    }
}

// Stand-ins for objects: the binding records what the id asks of them.
struct TFakeObject {
    // ForgetId must clear this before Free runs; otherwise the log shows "free with id" in place
    // of "free".
    TKernObjectId* id = nullptr;
    bool discarded = false;
};
// Points to the log of the running test. ForgetId and Free write through it without a null check,
// so it must be set before an object is unloaded.
std::vector<std::string>* gCalls = nullptr;

// The callbacks cast each TKernObject pointer back to TFakeObject, so they may be given no other
// objects while this binding is installed.
TKernObjectIdBinding FakeBinding() {
    TKernObjectIdBinding binding;
    binding.ForgetId = [](TKernObject* o) {
        reinterpret_cast<TFakeObject*>(o)->id = nullptr;
        gCalls->push_back("forget");
    };
    binding.Free = [](TKernObject* o) {
        gCalls->push_back(reinterpret_cast<TFakeObject*>(o)->id ? "free with id" : "free");
        delete reinterpret_cast<TFakeObject*>(o);
    };
    binding.Discard = [](TKernObject* o) { reinterpret_cast<TFakeObject*>(o)->discarded = true; };
    binding.IdOf = [](const TKernObject* o) { return reinterpret_cast<const TFakeObject*>(o)->id; };
    return binding;
}

TEST(KernObjectId, UnloadFreesTheObjectAndKeepsTheId) {
    std::vector<std::string> calls;
    gCalls = &calls;
    SetKernObjectIdBinding(FakeBinding());
    TKernDirectElementIdList table;
    auto* id = new TNumberedId(table, 12);
    // Must come from new, since the binding's Free deletes it.
    auto* object = new TFakeObject{id};
    auto* asObject = reinterpret_cast<TKernObject*>(object);
    id->SetKernObject(asObject);

    EXPECT_TRUE(TKernObjectId::IdOfObjectIs(id, asObject));
    EXPECT_FALSE(TKernObjectId::IdOfObjectIs(nullptr, asObject));
    // The fake IdOf reads its argument unchecked, so a missing object has to be answered before
    // the binding is asked. No id and no object count as a match.
    EXPECT_TRUE(TKernObjectId::IdOfObjectIs(nullptr, nullptr));
    id->DiscardObject();
    EXPECT_TRUE(object->discarded);

    id->Unload();
    EXPECT_EQ(calls, (std::vector<std::string>{"forget", "free"}));
    EXPECT_EQ(id->GetKernObject(), nullptr);
    EXPECT_EQ(table.GetChain(12), id);
    id->Unload();  // nothing bound: nothing happens
    EXPECT_EQ(calls.size(), 2u);

    // The next read loads a new object bound to the same id.
    auto* reloaded = new TFakeObject{id};
    id->fetched_ = reinterpret_cast<TKernObject*>(reloaded);
    EXPECT_EQ(id->EnsureKernObject(), id->fetched_);
    id->Unload();
    // The binding goes first, because its callbacks would write through gCalls once that is null.
    SetKernObjectIdBinding({});
    gCalls = nullptr;
}

// An object list as far as id lists use it.
struct TFakeObjectList {
    // The struct shares no base with the real object list, so CreateFromList and AddMissingTo
    // compile against the names of these members, which must stay as they are.
    std::vector<TKernObjectId*> ids;
    int32_t Count() const { return static_cast<int32_t>(ids.size()); }
    TKernObjectId* GetObjectId(int32_t i) const { return ids[static_cast<size_t>(i)]; }
    int32_t IndexOfId(TKernObjectId* id) const {
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) return static_cast<int32_t>(i);
        return -1;
    }
    void AddId(TKernObjectId* id) { ids.push_back(id); }
};

TEST(KernObjectIDList, AddMissingToAddsOnlyTheOthersInIdListOrder) {
    TKernDirectElementIdList table;
    TKernObjectId* ids[5];
    for (int i = 0; i < 5; ++i) ids[i] = new TNumberedId(table, 100 + i);
    TFakeObjectList objects{{ids[3], ids[1]}};
    std::unique_ptr<TKernObjectIDList> list(TKernObjectIDList::CreateFromList(objects));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItem(0), ids[3]);

    TKernObjectIDList wanted;
    for (int i : {4, 1, 0, 3, 2}) wanted.AddId(ids[i]);
    EXPECT_TRUE(wanted.Includes(ids[0]));
    EXPECT_FALSE(list->Includes(ids[0]));
    wanted.AddMissingTo(objects);
    // Wanted holds 104, 101, 100, 103, 102 and the list began with 103, 101. The two present ones
    // are skipped and keep their places; 104, 100 and 102 follow in wanted's order.
    EXPECT_EQ(objects.ids, (std::vector<TKernObjectId*>{ids[3], ids[1], ids[4], ids[0], ids[2]}));

    std::unique_ptr<TKernObjectIDList> copy(wanted.CreateCopy());
    ASSERT_EQ(copy->Count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(copy->GetItem(i), wanted.GetItem(i));
}

}  // namespace
}  // namespace kalmor
