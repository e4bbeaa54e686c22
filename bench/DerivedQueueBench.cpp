// Deferred derivation benchmark: members queued on the derived-element queue
// by a change of their source, then derived by one flush, at several member
// counts, so that the cost per member shows whether it stays flat; beside it
// the same derivations run by reading each member (no queue) and the flush
// of a queue whose members are already current (the queue's own walk).
//
//   kalmor_bench_queue [--runs=5] [--max=1000000]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "kern/KernDerivedElementQueue.h"
#include "kern/KernElement.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

class Value : public TKernDirectElement {
    KERN_CLASS(TBenchValue, TKernDirectElement)
public:
    int value = 0;
    std::string GetStringRepresentation(int32_t) override { return std::to_string(value); }
    void DefaultSubscribe(TKernSubscriber* subscriber, int32_t requested) override {
        AddSubscription(subscriber, KernEventSet({EventValueChanged}), requested);
    }
    void GetAsList(TKernIndirectElement* holder) override { holder->SetReferenceValue(this); }
    void Set(int v) {
        value = v;
        SendEvent(this, EventValueChanged);
    }
};

// A derived member: twice its source.
struct Member {
    Value source, derived;
    TKernDerivedElementQueue queue{&derived};
    Member() {
        derived.SetDerived(true);
        derived.SetEventHandler(KernDeriveHandler, [this](TKernElement*, bool subscribe) {
            if (subscribe) source.DefaultSubscribe(&queue, RequestReevaluate);
            derived.value = 2 * source.value;
        });
        derived.BringUpToDate();
    }
};

struct Times {
    double queue, flush, direct, walk;
};

Times Run(size_t n) {
    std::vector<std::unique_ptr<Member>> members;
    members.reserve(n);
    for (size_t i = 0; i < n; ++i) members.push_back(std::make_unique<Member>());
    const double start = Seconds();
    for (size_t i = 0; i < n; ++i) members[i]->source.Set(static_cast<int>(i));
    const double queued = Seconds();
    TKernDerivedElementQueue::Flush();
    const double flushed = Seconds();
    if (members[n - 1]->derived.value != 2 * static_cast<int>(n - 1)) std::printf("wrong result\n");
    // The same derivations without the queue (each member read in turn),
    // then the flush of a queue whose members are all current.
    for (size_t i = 0; i < n; ++i) members[i]->source.Set(static_cast<int>(i) + 1);
    const double again = Seconds();
    for (size_t i = 0; i < n; ++i) members[i]->derived.BringUpToDate();
    const double derived = Seconds();
    TKernDerivedElementQueue::Flush();
    const double walked = Seconds();
    return {queued - start, flushed - queued, derived - again, walked - derived};
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 5));
    std::printf("%10s %10s %10s %14s %12s %10s\n", "members", "queue ms", "flush ms", "ns per member",
                "direct ms", "walk ms");
    for (long n : Decades(argc, argv, 10000, 1000000)) {
        std::vector<double> queue, flush, direct, walk;
        for (int r = 0; r < runs; ++r) {
            const Times t = Run(static_cast<size_t>(n));
            queue.push_back(t.queue);
            flush.push_back(t.flush);
            direct.push_back(t.direct);
            walk.push_back(t.walk);
        }
        const double q = Median(queue), f = Median(flush);
        std::printf("%10ld %10.2f %10.2f %14.1f %12.2f %10.2f\n", n, q * 1e3, f * 1e3,
                    (q + f) * 1e9 / static_cast<double>(n), Median(direct) * 1e3, Median(walk) * 1e3);
    }
    return 0;
}
