// List handle benchmark: a list handle over all persons of an object space
// (10,000 and 100,000) with a filter (age at least 100, nine in ten kept)
// and a two-key sort (age, then name), then 1,000 single-object changes
// (a kept person's age), each followed by reading the list and the current
// element as a list control would. Printed per size: the first evaluation
// of the list beside std::sort of the same kept persons with the same
// comparison (and, for scale, std::sort of the extracted key pairs), and the
// cost and the comparisons per change, which must stay flat from 10,000 to
// 100,000 objects (no full sort per change). Processor time, fastest of the runs; the result is
// checked against a sort from scratch.
//
//   kalmor_bench_listhandle [--runs=3] [--changes=1000] [--max=100000]
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "OclBenchSpace.h"
#include "binding/KernListHandles.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"

using namespace kalmor;
using namespace kalmor::bench;
using namespace kalmor::test;

namespace {

using Space = OclBenchSpace;

struct Keys {
    int name = 0, alter = 0;
    int32_t Age(TKernElement* e) const {
        return static_cast<TBAInteger*>(static_cast<TKernObject*>(e)->GetKernMembers(alter))->GetAsInteger();
    }
    std::string Name(TKernElement* e) const {
        return static_cast<TBAString*>(static_cast<TKernObject*>(e)->GetKernMembers(name))->GetAsString();
    }
    int Compare(TKernElement* a, TKernElement* b) const {
        const int32_t x = Age(a), y = Age(b);
        if (x != y) return x < y ? -1 : 1;
        return Name(a).compare(Name(b));
    }
};

struct Times {
    double first = 1e9, sortSame = 1e9, sortKeys = 1e9, perChange = 1e9;
    double comparesPerChange = 0;
    bool right = true;
};

int32_t AgeOf(size_t i) { return static_cast<int32_t>((i * 7919) % 1000); }

void Run(size_t persons, int changes, Times& times) {
    Space space;
    space.SetUp();
    TKernSystem* system = space.System();
    auto* type = system->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName("Person");
    Keys keys{type->MemberIndexByExpressionName("name"), type->MemberIndexByExpressionName("alter")};
    std::vector<TKernObject*> all;
    char name[32];
    for (size_t i = 0; i < persons; ++i) {
        std::snprintf(name, sizeof name, "p%07zu", (i * 104729) % persons);
        TKernObject* p = space.NewPerson(name);
        static_cast<TBAInteger*>(p->GetKernMembers(keys.alter))->SetAsInteger(AgeOf(i));
        all.push_back(p);
    }
    auto kept = [&](TKernElement* e) { return keys.Age(e) >= 100; };

    // The work a first evaluation cannot avoid: sorting the kept persons.
    {
        std::vector<TKernElement*> same;
        for (TKernObject* p : all)
            if (kept(p)) same.push_back(p);
        const double start = CpuSeconds();
        std::sort(same.begin(), same.end(), [&](TKernElement* a, TKernElement* b) { return keys.Compare(a, b) < 0; });
        times.sortSame = std::min(times.sortSame, CpuSeconds() - start);
        std::vector<std::pair<int32_t, std::string>> pairs;
        for (TKernObject* p : all)
            if (kept(p)) pairs.emplace_back(keys.Age(p), keys.Name(p));
        const double keyStart = CpuSeconds();
        std::sort(pairs.begin(), pairs.end());
        times.sortKeys = std::min(times.sortKeys, CpuSeconds() - keyStart);
    }

    TKernFilter filter;
    filter.OnFilter = [&](TKernDirectElement* e) { return kept(e); };
    TKernComparer comparer;
    long compares = 0;
    comparer.OnCompare = [&](TKernDirectElement* a, TKernDirectElement* b) {
        ++compares;
        return keys.Compare(a, b);
    };
    auto subscribe = [&](TKernElement* e, TKernSubscriber* subscriber) {
        auto* object = static_cast<TKernObject*>(e);
        object->GetKernMembers(keys.alter)->DefaultSubscribe(subscriber, RequestReevaluate);
        object->GetKernMembers(keys.name)->DefaultSubscribe(subscriber, RequestReevaluate);
    };
    filter.OnSubscribe = subscribe;
    comparer.OnSubscribe = subscribe;
    {
        TKernListHandle handle;
        handle.SetRoot(system);
        handle.SetExpression("Person.allInstances");
        handle.SetKernFilter(&filter);
        handle.SetKernComparer(&comparer);

        const double start = CpuSeconds();
        TKernList* list = handle.GetList();
        handle.GetCurrentElement();
        times.first = std::min(times.first, CpuSeconds() - start);
        if (!list) times.right = false;

        compares = 0;
        const double changeStart = CpuSeconds();
        for (int k = 0; k < changes; ++k) {
            TKernObject* p = all[(static_cast<size_t>(k) * 15485863u) % persons];
            const int32_t age = 100 + static_cast<int32_t>((static_cast<size_t>(k) * 31) % 900);
            static_cast<TBAInteger*>(p->GetKernMembers(keys.alter))->SetAsInteger(keys.Age(p) >= 100 ? age : AgeOf(0));
            handle.GetList();
            handle.GetCurrentElement();
        }
        times.perChange = std::min(times.perChange, (CpuSeconds() - changeStart) / changes);
        times.comparesPerChange = static_cast<double>(compares) / changes;

        // What it shows is a sort from scratch.
        std::vector<TKernElement*> expected;
        for (TKernObject* p : all)
            if (kept(p)) expected.push_back(p);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](TKernElement* a, TKernElement* b) { return keys.Compare(a, b) < 0; });
        list = handle.GetList();
        if (!list || list->GetCount() != static_cast<int>(expected.size())) {
            times.right = false;
        } else {
            for (int i = 0; i < list->GetCount(); ++i)
                if (keys.Compare(list->GetElement(i), expected[static_cast<size_t>(i)]) != 0) times.right = false;
        }
    }
    all.clear();
    space.TearDown();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const int changes = static_cast<int>(Option(argc, argv, "changes", 1000));
    std::printf("%10s %10s %14s %8s %14s %16s %20s\n", "objects", "first ms", "std::sort ms", "ratio", "keys sort ms",
                "us per change", "compares per change");
    for (long n : Decades(argc, argv, 10000, 100000)) {
        Times times;
        for (int r = 0; r < runs; ++r) Run(static_cast<size_t>(n), changes, times);
        std::printf("%10ld %10.2f %14.2f %8.2f %14.2f %16.2f %20.1f%s\n", n, times.first * 1e3, times.sortSame * 1e3,
                    times.first / times.sortSame, times.sortKeys * 1e3, times.perChange * 1e6, times.comparesPerChange,
                    times.right ? "" : "  wrong result");
    }
    return 0;
}
