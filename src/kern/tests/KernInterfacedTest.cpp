/*
 * Checks reference counting, adapters bound to adaptable objects, interface arrays, counted side
 * references and the string helpers. The test classes report what happens to them through pointers
 * to local variables: a log of bindings, a flag for being alive, a counter of destructions. Those
 * locals must outlive the objects, so they are declared first, and some objects live in an inner
 * block. Where the array and list tests compare counts, an InterfacePtr beside the raw pointer
 * holds one reference, which keeps the object alive while its count is read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kern/KernAdapter.h"
#include "kerncore/KernArray.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernExternalizedReferences.h"
#include "kerncore/KernInterfaced.h"
#include "kern/KernStrings.h"

using namespace kalmor;

namespace {

// A counted adapter that records what it was bound to.
class Adapter : public TKernRefCountedObject, public IKernAdapter {
    KERN_CLASS(Adapter, TKernRefCountedObject)
public:
    // The optional flag lets a test see that the adapter was destroyed without touching the
    // adapter itself.
    explicit Adapter(std::vector<std::string>* log, bool* alive = nullptr) : log_(log), alive_(alive) {
        if (alive_) *alive_ = true;
    }
    ~Adapter() override {
        if (alive_) *alive_ = false;
    }
    IInterface* QueryInterface(const InterfaceId& iid) override {
        // The cast selects the IKernAdapter part of the object, whose address may differ from that
        // of the other base. This branch adds no reference.
        if (iid == IID_IKernAdapter) return static_cast<IKernAdapter*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    // AddRef and Release both forward to the counted base, so holders of either base type share
    // one count.
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    // A null adaptee means that the adapter is being detached.
    void SetAdaptee(TKernAdaptableObject* adaptee) override {
        log_->push_back(adaptee ? "bind " + adaptee->ClassName() : "unbind");
    }
    std::vector<std::string>* log_;
    bool* alive_;
};

class Thing : public TKernAdaptableObject {
    // The name given here is the one ClassName reports, so the expected texts below say "TThing"
    // and not "Thing".
    KERN_CLASS(TThing, TKernAdaptableObject)
};

class Counted : public TKernRefCountedObject {
    KERN_CLASS(Counted, TKernRefCountedObject)
public:
    explicit Counted(int* destroyed) : destroyed_(destroyed) {}
    ~Counted() override { ++*destroyed_; }
    int* destroyed_;
};

}  // namespace

// Needs a state without a factory hook: FindAdapter then answers an empty pointer, while
// GetAdapterInterface has nothing to return and raises, naming the object's class.
TEST(KernAdapter, WithoutAdapterOrHookRaises) {
    Thing thing;
    EXPECT_FALSE(thing.FindAdapter());
    try {
        thing.GetAdapterInterface();
        FAIL() << "no exception";
    } catch (const EKern& e) {
        EXPECT_STREQ(e.what(), "Adapter support not available for TThing");
    }
}

TEST(KernAdapter, HookIsAskedOnceAndItsAdapterIsKept) {
    std::vector<std::string> log;
    int hookCalls = 0;
    // The hook leaves its second parameter alone and binds the adapter through SetAdapter. The
    // second request then finds that adapter, so the hook is not called again.
    KernAdapter::SetAdapterFactoryHook([&](TKernAdaptableObject* object, InterfacePtr<IKernAdapter>&) {
        ++hookCalls;
        object->SetAdapter(InterfacePtr<IKernAdapter>(new Adapter(&log)));
    });
    bool alive = false;
    {
        Thing thing;
        // Declared after thing, both pointers are released before it is destroyed, so the binding
        // holds the last reference to the adapter.
        InterfacePtr<IInterface> first = thing.GetAdapterInterface();
        InterfacePtr<IInterface> second = thing.GetAdapterInterface();
        EXPECT_EQ(hookCalls, 1);
        EXPECT_TRUE(first);
        EXPECT_EQ(first, second);
        EXPECT_EQ(log, std::vector<std::string>{"bind TThing"});
        // The hook created the adapter without a flag, so it is attached afterwards and set by
        // hand, as the constructor has already run.
        static_cast<Adapter*>(thing.FindAdapter().get())->alive_ = &alive;
        alive = true;
    }
    // Destroying the object drops its entry and unbinds the adapter, which
    // is then released.
    EXPECT_EQ(log, (std::vector<std::string>{"bind TThing", "unbind"}));
    EXPECT_FALSE(alive);
}

TEST(KernAdapter, SettingTheSameAdapterDoesNothingReplacingUnbindsTheOld) {
    std::vector<std::string> log;
    Thing thing;
    // These pointers keep both adapters alive through every change, so the log shows binding only
    // and not destruction.
    InterfacePtr<IKernAdapter> a(new Adapter(&log)), b(new Adapter(&log));
    thing.SetAdapter(a);
    thing.SetAdapter(a);
    EXPECT_EQ(log, std::vector<std::string>{"bind TThing"});
    thing.SetAdapter(b);
    // The new adapter is bound before the old one is unbound, hence two binds in a row.
    EXPECT_EQ(log, (std::vector<std::string>{"bind TThing", "bind TThing", "unbind"}));
    EXPECT_EQ(thing.FindAdapter(), b);
    // An empty pointer takes the adapter away without a replacement.
    thing.SetAdapter(InterfacePtr<IKernAdapter>());
    EXPECT_FALSE(thing.FindAdapter());
    KernAdapter::FreeAdapterList();
    EXPECT_FALSE(thing.FindAdapter());
}

TEST(KernInterfacedObject, CountsReferencesAndAnswersItsInterfaces) {
    int destroyed = 0;
    {
        InterfacePtr<IInterface> p(new Counted(&destroyed));
        // The raw pointer takes no reference, so p alone accounts for the count of 1.
        auto* object = dynamic_cast<Counted*>(p.get());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetRefCount(), 1);
        {
            InterfacePtr<IInterface> q = p;
            EXPECT_EQ(object->GetRefCount(), 2);
        }
        EXPECT_TRUE(object->SupportsInterface(IID_IInterface));
        EXPECT_FALSE(object->SupportsInterface(IID_IKernAdapter));
        // An unknown interface is answered with null, not with an exception.
        EXPECT_EQ(object->QueryInterface("{unknown}"), nullptr);
    }
    EXPECT_EQ(destroyed, 1);

    TKernInterfaceArray plain;  // a non-counted container answers -1
    EXPECT_EQ(plain.AddRef(), -1);
    EXPECT_EQ(plain.Release(), -1);
}

TEST(KernInterfaceArray, HoldingReferencesCountsEveryAddAndReleasesOnEveryRemoval) {
    int destroyed = 0;
    auto* a = new Counted(&destroyed);
    auto* b = new Counted(&destroyed);
    auto* c = new Counted(&destroyed);
    // Each object starts with one reference from here; every place it holds in the array below
    // adds one more.
    InterfacePtr<IInterface> keepA(a), keepB(b), keepC(c);
    {
        TKernInterfaceArray array(KernContainerHoldsReferences);
        array.Add(a);
        array.Add(b);
        array.Add(c);
        array.Add(a);
        // One reference from keepA and two from the array, at positions 0 and 3.
        EXPECT_EQ(a->GetRefCount(), 3);
        // Remove takes the item and answers the position it had, or -1 if there is none. What is
        // left is b, c, a.
        EXPECT_EQ(array.Remove(a), 0);  // the first occurrence
        EXPECT_EQ(a->GetRefCount(), 2);
        EXPECT_EQ(array.Items(0), static_cast<IInterface*>(b));
        array.Delete(0);
        EXPECT_EQ(b->GetRefCount(), 1);
        EXPECT_EQ(array.Remove(b), -1);
        array.Add(b);
        // The array is c, a, b at this point, so only c keeps its place and its second reference.
        array.SetCount(1);  // cuts a and b off: both are released
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(b->GetRefCount(), 1);
        EXPECT_EQ(c->GetRefCount(), 2);
        array.SetCount(3);  // new items are empty
        EXPECT_EQ(array.Items(2), nullptr);
        array.Clear();
        EXPECT_EQ(c->GetRefCount(), 1);
        EXPECT_EQ(array.GetCapacity(), 0);
        // Added again so that the destructor has a reference to release.
        array.Add(c);
    }
    EXPECT_EQ(c->GetRefCount(), 1);  // released by the destructor
    TKernInterfaceArray plain(2, 0);
    plain.Add(a);
    plain.Delete(0);
    EXPECT_EQ(a->GetRefCount(), 1);  // without the option no reference is taken
    EXPECT_EQ(destroyed, 0);
}

TEST(KernArray, GrowsByDeltaAndRefusesBadIndexesAndCounts) {
    TKernInterfaceArray array;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 41; ++i) {
        int dummy = 0;
        // The pointer is only a value to store: an array built without the reference option does
        // not call AddRef or Release on it.
        array.Add(reinterpret_cast<IInterface*>(&dummy));  // never dereferenced
        if (capacities.empty() || capacities.back() != array.GetCapacity()) capacities.push_back(array.GetCapacity());
    }
    // Room is added when an item no longer fits: at the 1st, 9th, 17th, 25th and 33rd by 8, and at
    // the 41st by 10.
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 16, 24, 32, 40, 50}));
    array.Clear();

    // The cases share one array and run in order: the first needs it empty, the third leaves three
    // items behind.
    struct Case { const char* what; std::function<void()> run; const char* message; } cases[] = {
        {"delete on empty", [&] { array.Delete(0); }, "Index out of bounds"},
        {"negative item", [&] { array.Items(-1); }, "Index out of bounds"},
        {"capacity below count", [&] { array.SetCount(3); array.SetCapacity(2); }, "New capacity cannot be less than count"},
        {"negative count", [&] { array.SetCount(-1); }, "New count cannot be negative (-1)"},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EKernContainerError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    // The count of 3 was set in the third case; neither the refused capacity nor the refused count
    // of -1 changed it.
    EXPECT_EQ(array.Count(), 3);
}

TEST(KernExternalizedReferences, InterfaceListHoldsOneCountedReference) {
    int destroyed = 0;
    auto* side = new Counted(&destroyed);
    InterfacePtr<IInterface> keep(side);
    // Only the addresses matter: any pointer can serve as the key of an entry.
    int e1 = 0, e2 = 0;
    TKernExternalizedInterfaceReferenceList list;
    list.AddReference(&e1, keep);
    EXPECT_EQ(side->GetRefCount(), 2);
    EXPECT_EQ(list.GetReferencedInterface(&e1), keep);
    EXPECT_FALSE(list.GetReferencedInterface(&e2));
    // No entry exists for e2, so nothing happens and the reference held for e1 stays.
    list.RemoveReference(&e2);
    list.RemoveReference(&e1);
    EXPECT_EQ(side->GetRefCount(), 1);
    EXPECT_EQ(list.Count(), 0);
}

TEST(KernStrings, AppendWrapsBeforeLinesLongerThanEighty) {
    std::vector<std::string> lines;
    KernAppendToStrings(lines, "");
    EXPECT_EQ(lines, std::vector<std::string>{""});
    // Starts again with no line at all; the first append then has to create one.
    lines = {};
    KernAppendToStrings(lines, std::string(70, 'a'));
    KernAppendToStrings(lines, std::string(10, 'b'));  // exactly 80: stays
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 80u);
    KernAppendToStrings(lines, "c");  // 81: new line
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(70, 'a') + std::string(10, 'b'), "c"}));

    std::vector<std::string> counted{std::string(79, 'x')};
    // Counting bytes would give 79 + 2 = 81 and start a new line.
    KernAppendToStrings(counted, "ä");  // one character, two bytes: 80 characters
    EXPECT_EQ(counted.size(), 1u);

    // Case is ignored for umlauts too, in both directions.
    EXPECT_TRUE(KernAnsiSameText("Überweisung", "üBERWEISUNG"));
    EXPECT_FALSE(KernAnsiSameText("Projekt", "Projekte"));
}

TEST(KernStrings, ACommaTextReadsBackAsItsItems) {
    struct Case {
        std::vector<std::string> Items;
        const char* Text;
    };
    const Case cases[] = {
        {{"Projekt", "Firma"}, "Projekt,Firma"},
        {{"mit Blank", "a,b", "sagt \"ja\""}, "\"mit Blank\",\"a,b\",\"sagt \"\"ja\"\"\""},
        // Tabs and line breaks separate like blanks: quoted they stay.
        {{"mit\tTab", "zwei\nZeilen"}, "\"mit\tTab\",\"zwei\nZeilen\""},
        // An empty item stays one where empty items count.
        {{"", "b", ""}, "\"\",b,\"\""},
    };
    for (const Case& c : cases) {
        // The text is compared as well as the way back, since a writer and a reader wrong in the
        // same way would still agree with each other.
        const std::string text = KernCommaText(c.Items);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(KernCommaTextItems(text, true), c.Items) << text;
    }
    // What was written before quoting empty items reads as it did.
    EXPECT_EQ(KernCommaTextItems("a,,b", true), (std::vector<std::string>{"a", "", "b"}));
    // Without the flag, empty items are dropped when reading.
    EXPECT_EQ(KernCommaTextItems("a,,b"), (std::vector<std::string>{"a", "b"}));
}
