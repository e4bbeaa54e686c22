// List pack benchmark: a list box over a list handle of all children of one
// person (1,000, 10,000 and 100,000 items), one string item per child
// showing its name, with an active range of 50 rows. Printed per size:
// - fill: the first display of the list follower (one sub-follower per
//   item, the 50 of the range displayed) beside building the same number of
//   plain followers of the same persons with the same item controller
//   (ratio: fill / plain);
// - scroll: moving the active range down by one row, many times, per step;
//   it must stay flat from 1,000 to 100,000 items (the two ranges are
//   touched, not the list).
// Processor time, fastest of the runs; the shown names are checked.
//
//   kalmor_bench_listpack [--runs=3] [--scrolls=2000] [--max=100000]
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "OclBenchSpace.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernListHandles.h"
#include "binding/KernListPacks.h"
#include "binding/KernStringPack.h"
#include "binding/ManualToolkit.h"
#include "kern/KernObject.h"

using namespace kalmor;
using namespace kalmor::bench;
using namespace kalmor::test;

namespace {

constexpr int kRange = 50;

using Space = OclBenchSpace;

struct Times {
    double fill = 1e9, plain = 1e9, scroll = 1e9;
    bool right = true;
};

void Run(int items, int scrolls, Times& times) {
    Space space;
    space.SetUp();
    TSteppedEventLoop loop;
    SetQueuePosterFactory(&loop);
    CreateQueueLists();
    {
        TKernObject* anna = space.NewPerson("Anna");
        std::vector<TKernObject*> children;
        for (int i = 0; i < items; ++i) children.push_back(space.NewPerson("K" + std::to_string(i), anna));
        TKernStringFollowerController item(nullptr, "frm.lst.item");
        item.SetExpression("name");
        TKernCursorElementAsFollowerListController list(nullptr, "frm.lst", &item);
        TKernListHandle handle;
        handle.SetRoot(anna);
        handle.SetExpression("children");
        handle.GetList();

        // Plain followers of the same persons, not displayed.
        double start = CpuSeconds();
        {
            std::vector<std::unique_ptr<TKernFollower>> plain;
            plain.reserve(children.size());
            for (TKernObject* child : children) {
                plain.push_back(std::make_unique<TKernFollower>(nullptr, &item));
                plain.back()->SetElement(child);
            }
            times.plain = std::min(times.plain, CpuSeconds() - start);
            // The newest first: each leaves the display queue from its end.
            while (!plain.empty()) plain.pop_back();
        }

        TKernFollower follower(nullptr, &list);
        follower.SetElement(handle.GetCursor());
        list.SetActiveRange(&follower, 0, kRange - 1);
        start = CpuSeconds();
        loop.RunPending();  // the list, then the items it queued
        loop.RunPending();
        times.fill = std::min(times.fill, CpuSeconds() - start);
        times.right = times.right && follower.SubFollowerCount() == items &&
                      TKernStringFollowerController::Data(follower.SubFollowers(kRange - 1)).CurrentString ==
                          "K" + std::to_string(kRange - 1);

        const int steps = std::min(scrolls, items - kRange);
        start = CpuSeconds();
        for (int first = 1; first <= steps; ++first) list.SetActiveRange(&follower, first, first + kRange - 1);
        times.scroll = std::min(times.scroll, (CpuSeconds() - start) / steps);
        times.right = times.right && !follower.SubFollowers(0)->Active() &&
                      TKernStringFollowerController::Data(follower.SubFollowers(steps + kRange - 1)).CurrentString ==
                          "K" + std::to_string(steps + kRange - 1);
    }
    FreeQueueLists();
    SetQueuePosterFactory(nullptr);
    space.TearDown();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const int scrolls = static_cast<int>(Option(argc, argv, "scrolls", 2000));
    std::printf("%10s %10s %10s %8s %16s\n", "items", "fill ms", "plain ms", "ratio", "scroll us/step");
    for (long n : Decades(argc, argv, 1000, 100000)) {
        Times times;
        for (int r = 0; r < runs; ++r) Run(static_cast<int>(n), scrolls, times);
        std::printf("%10ld %10.2f %10.2f %8.2f %16.2f%s\n", n, times.fill * 1e3, times.plain * 1e3,
                    times.fill / times.plain, times.scroll * 1e6, times.right ? "" : "  wrong result");
    }
    return 0;
}
