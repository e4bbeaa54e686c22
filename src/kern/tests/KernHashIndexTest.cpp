/*
 * Exercises hash indexes over items, the list that keeps such indexes in step, and the lists that
 * attach side objects to elements. Small index subclasses supply only the key of an item; hashing,
 * chaining and lookup come from their bases and are checked through counts, bucket numbers and
 * find results. Items can write their destruction to a shared log, which shows what was freed and
 * in which order, so a log has to be declared before the objects that write to it. Keys are read
 * from the live item, so a changed key must be reported to the index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kerncore/KernExceptions.h"
#include "kern/KernExternalizedReferences.h"
#include "kern/KernHashIndex.h"
#include "kern/KernIndexableList.h"

using namespace kalmor;

namespace {

// A named item; records its destruction in a shared log.
class Named : public TObject {
    KERN_CLASS(Named, TObject)
public:
    Named(std::string name, std::vector<std::string>* freed = nullptr, uint32_t number = 0)
        : name_(std::move(name)), freed_(freed), number_(number) {}
    ~Named() override {
        if (freed_) freed_->push_back(name_);
    }
    std::string name_;
    // Not owned; null means that the destruction goes unrecorded.
    std::vector<std::string>* freed_;
    uint32_t number_;
};

class NameIndex : public TKernStringHashIndex {
public:
    // The downcast is unchecked, so only Named objects may be added to this index.
    std::string ItemAsKeyString(TObject* item) const override { return static_cast<Named*>(item)->name_; }
};
// Takes the same key as NameIndex and leaves it to the base class that case counts, so both can be
// filled with the same items and compared.
class ExactNameIndex : public TKernCaseSensitiveStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override { return static_cast<Named*>(item)->name_; }
};
class NumberIndex : public TKernCardinalHashIndex {
public:
    uint32_t ItemAsKeyCardinal(TObject* item) const override { return static_cast<Named*>(item)->number_; }
};
class ClassIndex : public TKernClassHashIndex {
public:
    // The class comes from the item itself without a downcast, so this index would take any
    // TObject.
    TClass ItemAsKeyClass(TObject* item) const override { return item->ClassType(); }
};

}  // namespace

TEST(KernStringHash, FollowsTheMaskedShiftRule) {
    // Each step shifts the hash by three bits and xors in the next character: "AB" gives 65 * 8 =
    // 520, then 520 ^ 66 = 586. "Ä" must count as the single code 0xC4; its two UTF-8 bytes C3 84
    // would give 0x69C.
    struct Case { const char* text; uint32_t hash; } cases[] = {
        {"", 0}, {"A", 65}, {"AB", 586}, {"PROJEKT", 23951180}, {"Ä", 0xC4},
    };
    for (const auto& c : cases) EXPECT_EQ(KernStringHash(c.text), c.hash) << c.text;
    // Bit 31 is cleared after the shift, so this is not a rotation: a high
    // bit shifted out at the top comes back only through the right shift.
    const std::string longText(40, 'z');
    // The texts in the table are too short to reach the top bits. The highest bit of 'z' is bit 6,
    // so after nine characters the highest set bit is 30, and the tenth step is the first to wrap:
    // bits 29 and 30 return as bits 0 and 1, while bit 28 lands on bit 31 and is dropped.
    uint32_t h = 0;
    for (char ch : longText) h = ((((h << 3) & 0x7FFFFFFFu) | (h >> 29)) ^ static_cast<unsigned char>(ch));
    EXPECT_EQ(KernStringHash(longText), h);
}

TEST(KernHashIndex, GrowsAtTheFourthTwentyEighthAndSeventySixthEntry) {
    NameIndex index;
    EXPECT_EQ(index.GetBucketCount(), 4);
    std::vector<std::unique_ptr<Named>> items;
    std::vector<std::pair<int, int>> seen;  // (entries, buckets) whenever the count changes
    int last = index.GetBucketCount();
    for (int i = 1; i <= 100; ++i) {
        items.push_back(std::make_unique<Named>("item" + std::to_string(i)));
        index.Add(items.back().get());
        // Compared after every Add, so the recorded number is that of the entry whose insertion
        // made the table grow.
        if (index.GetBucketCount() != last) {
            last = index.GetBucketCount();
            seen.emplace_back(i, last);
        }
    }
    // Each growth doubles the buckets and adds two: 4 * 2 + 2 = 10, 10 * 2 + 2 = 22, 22 * 2 + 2 =
    // 46. Entries 77 to 100 cause no further change.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{4, 10}, {28, 22}, {76, 46}}));
    EXPECT_EQ(index.GetCount(), 100);
    // Three rebuilds must not lose an entry; the names are distinct, so each lookup has exactly
    // one right answer.
    for (auto& item : items) EXPECT_EQ(index.FindByString(item->name_), item.get());
    // It never shrinks.
    for (auto& item : items) index.Remove(item.get());
    EXPECT_EQ(index.GetCount(), 0);
    EXPECT_EQ(index.GetBucketCount(), 46);
}

TEST(KernHashIndex, StringIndexIgnoresCaseTheCaseSensitiveOneDoesNot) {
    Named projekt("Projekt"), umlaut("Übung"), mixed("Maßstab");
    NameIndex byName;
    ExactNameIndex exact;
    for (TObject* o : {static_cast<TObject*>(&projekt), static_cast<TObject*>(&umlaut), static_cast<TObject*>(&mixed)}) {
        byName.Add(o);
        exact.Add(o);
    }
    EXPECT_EQ(byName.FindByString("PROJEKT"), &projekt);
    EXPECT_EQ(byName.FindByString("projekt"), &projekt);
    // Case folding covers umlauts too. The hash has to fold as the comparison does, or the lookup
    // would search the wrong chain.
    EXPECT_EQ(byName.FindByString("übung"), &umlaut);
    EXPECT_EQ(exact.FindByCaseSensitiveString("PROJEKT"), nullptr);
    EXPECT_EQ(exact.FindByCaseSensitiveString("Projekt"), &projekt);
    // Longer and shorter texts miss: the whole key must agree, not just a common beginning.
    EXPECT_EQ(byName.FindByString("Projekte"), nullptr);
    EXPECT_EQ(byName.FindByString("PROJEK"), nullptr);
    EXPECT_EQ(byName.FindByString("projektü"), nullptr);
    // ß matches itself inside a folded word but is not expanded to SS.
    EXPECT_EQ(byName.FindByString("MAßSTAB"), &mixed);
    EXPECT_EQ(byName.FindByString("MASSSTAB"), nullptr);
}

TEST(KernHashIndex, EqualKeysFindTheLastAddedUntilARebuildReversesThem) {
    NameIndex index;
    // The names differ only in case, which makes them equal keys for this index.
    Named first("x"), second("X");
    index.Add(&first);
    index.Add(&second);
    // A new entry goes to the head of its chain, so the search meets second before first, and
    // FindAll reports the chain in that same order.
    EXPECT_EQ(index.FindByString("x"), &second);
    std::vector<TObject*> all;
    index.FindAll(TKernStringKey("x"), all);
    EXPECT_EQ(all, (std::vector<TObject*>{&second, &first}));
    // Two more entries make the table grow; the chain is re-inserted at the
    // head in its old order, which reverses it.
    Named a("a"), b("b");
    index.Add(&a);
    index.Add(&b);
    // The next check depends on the rebuild, so the test stops here if the fourth entry did not
    // cause one. Walking the old chain (second, first) from its head and putting each entry in
    // front yields (first, second).
    ASSERT_EQ(index.GetBucketCount(), 10);
    EXPECT_EQ(index.FindByString("x"), &first);
}

TEST(KernHashIndex, RemoveAndIncludesAndRenamedItems) {
    NameIndex index;
    Named item("Alt"), other("Other"), stranger("Stranger");
    index.Add(&item);
    index.Add(&other);
    index.Remove(&stranger);  // absent: nothing changes
    EXPECT_EQ(index.GetCount(), 2);
    EXPECT_TRUE(index.Includes(&item));
    item.name_ = "Neu";  // key changed: the old chain cannot be computed
    // Includes searches under the present key "Neu" while the entry is still filed under "Alt", so
    // a renamed item counts as absent until ItemChanged refiles it.
    EXPECT_FALSE(index.Includes(&item));
    // Only the item is passed and its old key is gone, so the stale entry has to be found without
    // it. The count staying at 2 shows that the item was moved and not added a second time.
    index.ItemChanged(&item);
    EXPECT_EQ(index.GetCount(), 2);
    EXPECT_EQ(index.FindByString("neu"), &item);
    EXPECT_EQ(index.FindByString("alt"), nullptr);
    index.ItemChanged(&item);  // already filed under its key: nothing
    EXPECT_EQ(index.GetCount(), 2);
}

TEST(KernHashIndex, NumberAndClassKeys) {
    NumberIndex numbers;
    ClassIndex classes;
    // The second number has only its top bit set, so the key must keep all 32 bits.
    Named a("a", nullptr, 7), b("b", nullptr, 1u << 31);
    numbers.Add(&a);
    numbers.Add(&b);
    classes.Add(&a);
    EXPECT_EQ(numbers.FindByCardinal(7), &a);
    EXPECT_EQ(numbers.FindByCardinal(1u << 31), &b);
    EXPECT_EQ(numbers.FindByCardinal(8), nullptr);
    EXPECT_EQ(classes.FindByClass(Named::StaticClass()), &a);
    // The class must match exactly: a Named object is not found under its base class.
    EXPECT_EQ(classes.FindByClass(TObject::StaticClass()), nullptr);
    // A key of another kind never matches.
    EXPECT_EQ(numbers.Find(TKernStringKey("a")), nullptr);
}

TEST(KernIndexableList, KeepsItsIndexesInStepAndFreesOwnedItemsLastFirst) {
    std::vector<std::string> freed;
    {
        TKernIndexableList list;
        // An index that does not exist is answered with null, whereas Items throws for a bad
        // position.
        EXPECT_EQ(list.Indexes(0), nullptr);
        // The list takes over the indexes and numbers them in the order of adding, which the
        // unchecked downcasts below rely on.
        list.AddIndex(std::make_unique<NameIndex>());
        list.AddIndex(std::make_unique<NumberIndex>());
        auto* a = new Named("a", &freed, 1);
        auto* b = new Named("b", &freed, 2);
        auto* c = new Named("c", &freed, 3);
        list.Add(a);
        list.Add(b);
        list.Add(c);
        auto* names = static_cast<NameIndex*>(list.Indexes(0));
        auto* numbers = static_cast<NumberIndex*>(list.Indexes(1));
        EXPECT_EQ(names->FindByString("B"), b);
        EXPECT_EQ(numbers->FindByCardinal(3), c);

        // The list owns its items unless told otherwise, so this deletes b. It must leave both
        // indexes as well, or they would keep a pointer to a freed object.
        list.Remove(b);
        EXPECT_EQ(freed, std::vector<std::string>{"b"});
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(names->FindByString("b"), nullptr);
        EXPECT_EQ(numbers->GetCount(), 2);

        // Only positions change: a, c becomes c, a, and lookups by key go on as before.
        list.Exchange(0, 1);
        EXPECT_EQ(list.Items(0), c);
        EXPECT_EQ(list.IndexOf(a), 1);
        EXPECT_EQ(names->FindByString("a"), a);
        EXPECT_THROW(list.Items(2), EKernContainerError);
        // Forgets b, so that the log then holds only what the list's destructor frees: a from
        // position 1, then c from position 0.
        freed.clear();
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"a", "c"}));  // last item first
}

TEST(KernIndexableList, RemovingTwiceRemovesOnceAndNeverFreesTwice) {
    std::vector<std::string> freed;
    TKernIndexableList list;
    // These items live on the stack, so the list must not delete them.
    list.SetOwnsEntries(false);
    list.AddIndex(std::make_unique<NameIndex>());
    Named a("a", &freed), b("b", &freed);
    list.Add(&a);
    list.Add(&a);
    list.Add(&b);
    // One call removes one occurrence: a, a, b becomes a, b. The second removal of b finds nothing
    // and leaves the single a.
    list.Remove(&a);
    list.Remove(&b);
    list.Remove(&b);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0), &a);
    // An owning list frees a removed item once; removing it again is a no-op.
    TKernIndexableList owning;
    auto* c = new Named("c", &freed);
    owning.Add(c);
    owning.Remove(c);
    // Here c points to a freed object, so the list may compare the address but must not read the
    // item's key.
    owning.Remove(c);
    // Holding c alone, the log also shows that the list without ownership deleted neither a nor b.
    EXPECT_EQ(freed, std::vector<std::string>{"c"});
    owning.Add(nullptr);  // a nil item is held but never indexed
    owning.Remove(nullptr);
    EXPECT_EQ(owning.Count(), 0);
}

TEST(KernExternalizedReferences, AttachSideObjectsAndInterfaces) {
    std::vector<std::string> freed;
    Named e1("e1"), e2("e2");
    {
        TKernExternalizedObjectReferenceList owning;
        owning.SetOwnsReferencedObjects(true);
        // The element serves as the lookup key; ownership concerns only the side object.
        owning.AddReference(&e1, new Named("side1", &freed));
        owning.AddReference(&e2, new Named("side2", &freed));
        EXPECT_EQ(static_cast<Named*>(owning.GetReferencedObject(&e1))->name_, "side1");
        owning.RemoveReference(&e1);
        owning.RemoveReference(&e1);  // none left: nothing
        EXPECT_EQ(freed, std::vector<std::string>{"side1"});
        EXPECT_EQ(owning.GetReferencedObject(&e1), nullptr);
        EXPECT_EQ(owning.Count(), 1);
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"side1", "side2"}));

    // Its destructor writes to freed when the test ends, after the size check below, so an entry
    // before that check would mean that the list had deleted it.
    Named side("side", &freed);
    TKernExternalizedObjectReferenceList plain;  // owns nothing by default
    plain.AddReference(&e1, &side);
    plain.RemoveReference(&e1);
    EXPECT_EQ(freed.size(), 2u);
}

// Removing an entry moves another one into its place: whatever the order of
// removal, every entry left answers its own side object, the removed ones
// answer none, and each side object is freed exactly once (at its removal or
// with the list).
TEST(KernExternalizedReferences, RemovalInAnyOrderKeepsEveryOtherEntry) {
    constexpr int n = 40;
    std::vector<int> forward(n);
    for (int i = 0; i < n; ++i) forward[static_cast<size_t>(i)] = i;
    std::vector<int> backward(forward.rbegin(), forward.rend());
    std::vector<int> evenThenOdd;
    // Gives 0, 2, ..., 38, 1, 3, ..., 39. Stopping after 30 removals takes all even elements and
    // the odd ones up to 19.
    for (int start : {0, 1})
        for (int i = start; i < n; i += 2) evenThenOdd.push_back(i);
    std::vector<int> shuffled = forward;
    // The fixed seed repeats the same order on each run, so a failure can be reproduced.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(33));
    struct Case {
        const char* name;
        std::vector<int> order;
        // How many entries of order are removed one by one; below n, the rest is left to the
        // list's destructor.
        size_t removed;
    } cases[] = {{"first to last", forward, n}, {"last to first", backward, n},
                 {"even, then odd", evenThenOdd, 30}, {"shuffled", shuffled, 25}, {"shuffled, all", shuffled, n}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> freed;
        // Elements get no log, so freed records side objects only.
        std::vector<std::unique_ptr<Named>> elements;
        for (int i = 0; i < n; ++i) elements.push_back(std::make_unique<Named>("e" + std::to_string(i)));
        std::vector<bool> gone(n, false);
        {
            TKernExternalizedObjectReferenceList list;
            list.SetOwnsReferencedObjects(true);
            for (int i = 0; i < n; ++i) list.AddReference(elements[static_cast<size_t>(i)].get(), new Named("s" + std::to_string(i), &freed));
            for (size_t k = 0; k < c.removed; ++k) {
                const int i = c.order[k];
                list.RemoveReference(elements[static_cast<size_t>(i)].get());
                gone[static_cast<size_t>(i)] = true;
                // k counts from 0: after the first removal 40 - 0 - 1 = 39 entries are left.
                EXPECT_EQ(list.Count(), n - static_cast<int>(k) - 1);
                // All elements are asked again after each removal, because a badly moved entry
                // shows up at another element than the one just removed.
                for (int j = 0; j < n; ++j) {
                    auto* side = static_cast<Named*>(list.GetReferencedObject(elements[static_cast<size_t>(j)].get()));
                    if (gone[static_cast<size_t>(j)])
                        EXPECT_EQ(side, nullptr) << j;
                    else
                        EXPECT_TRUE(side && side->name_ == "s" + std::to_string(j)) << j;
                }
            }
        }
        // The order of freeing is not under test, so both sides are sorted as text, "s10" before
        // "s2". A side object freed twice or not at all would still make them differ.
        std::sort(freed.begin(), freed.end());
        std::vector<std::string> all;
        for (int i = 0; i < n; ++i) all.push_back("s" + std::to_string(i));
        std::sort(all.begin(), all.end());
        EXPECT_EQ(freed, all);
    }
}
