// Tree view benchmark: the first level of a tree over 1,000, 10,000 and
// 100,000 folders (persons below one root person, each with one subfolder),
// shown lazily (the default expansion on demand). Printed per size: the
// time from creating the window to the shown first level (one node per
// folder with its text and expand button), the evaluations of children
// lists (the root's one; no folder's), and opening one folder. The target:
// 10,000 folders in under 100 ms.
// Processor time, fastest of the runs; the nodes are checked.
//
//   kalmor_bench_treeview [--runs=3] [--max=100000]
#include <algorithm>
#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "OclBenchSpace.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernTreeView.h"
#include "binding/ManualToolkit.h"
#include "kern/KernObject.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

struct Times {
    double open = 1e9, expand = 1e9;
    int evaluations = 0;
    bool right = true;
};

void Run(int folders, Times& times) {
    OclBenchSpace space;
    space.SetUp();
    TSteppedEventLoop loop;
    SetQueuePosterFactory(&loop);
    CreateQueueLists();
    {
        TKernObject* root = space.NewPerson("Wurzel");
        for (int i = 0; i < folders; ++i) space.NewPerson("Sub", space.NewPerson("Ordner " + std::to_string(i), root));
        int evaluations = 0;
        int form = 0;
        TKernTreeView tree(&form, "frm.tree");
        TKernGenericListPart* top = tree.KernProperties().Parts().Add();
        top->SetElementExpression("children");
        top->SetInterpretAsList(true);
        TKernNodeDescription* folder = tree.KernProperties().NodeDescriptions().Add("Person");
        folder->TextController().SetExpression("name");
        TKernGenericListPart* children = folder->ListController().Parts().Add();
        children->SetInterpretAsList(true);
        children->SetOnGetElement([&](TKernGenericListPart*, TKernElement* element, TKernSubscriber* subscriber,
                                      TKernIndirectElement* result, bool resubscribe) {
            ++evaluations;
            element->EvaluateAndSubscribeToExpression("children", subscriber, result, resubscribe);
        });
        TKernExpressionHandle handle;
        handle.SetRoot(root);
        handle.SetExpression("self");
        tree.SetKernHandle(&handle);

        double start = CpuSeconds();
        tree.CreateWindow();
        while (loop.HasPending()) loop.RunPending();
        times.open = std::min(times.open, CpuSeconds() - start);
        times.evaluations = evaluations;
        times.right = times.right && tree.Count() == folders && tree.NodeCount() == folders &&
                      tree.Item(folders - 1)->Text == "Ordner " + std::to_string(folders - 1) &&
                      tree.Item(0)->ShowsButton();
        start = CpuSeconds();
        tree.SetExpanded(tree.Item(folders / 2), true);
        times.expand = std::min(times.expand, CpuSeconds() - start);
        times.right = times.right && tree.Item(folders / 2)->Count() == 1;
        tree.DestroyWindow();
    }
    FreeQueueLists();
    SetQueuePosterFactory(nullptr);
    space.TearDown();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    std::printf("%10s %12s %14s %12s\n", "folders", "level 0 ms", "children lists", "open ms");
    for (long n : Decades(argc, argv, 1000, 100000)) {
        Times times;
        for (int r = 0; r < runs; ++r) Run(static_cast<int>(n), times);
        std::printf("%10ld %12.2f %14d %12.3f%s\n", n, times.open * 1e3, times.evaluations, times.expand * 1e3,
                    times.right ? "" : "  wrong result");
    }
    return 0;
}
