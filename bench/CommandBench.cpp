// The command framework on selections of business objects, in memory:
// - the context menu of a selection of N notes (the ids every note offers,
//   asked of each note's GetCommandNames, with their proxies and entries),
//   for N = 100, 1,000 and 10,000;
// - a list command run through its proxy on a selection of N notes, against
//   the same operation called on each note of the selection directly.
// Times are processor time of the process, medians of the runs.
//
//   kalmor_bench_commands [--runs=5] [--objects=10000]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/xonCommands.h"
#include "business/BusinessClasses.h"
#include "business/common/CmdFactory.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernList.h"
#include "ocl/KernOcl.h"

using namespace kalmor;
using namespace kalmor::bench;
using kalmor::test::BusinessSpace;

namespace {

// The operation: a note's text is written.
void Touch(TKernElement* element, int i) {
    static_cast<TNotiz*>(element)->BezeichnungMember()->SetAsString("Notiz " + std::to_string(i));
}

class TCmdTouch : public TQorCommand {
    KERN_COMMAND(TCmdTouch, TQorCommand)
public:
    TKernObject* DoIt() override {
        Touch(GetElement(), ++count);
        return nullptr;
    }
    static inline int count = 0;
};

double Menu(TCmdProxyList& list, TKernObjectList* selection) {
    TMenuItem menu;
    TMenuItem* anchor = menu.Add(std::make_unique<TMenuItem>("anchor"));
    const double start = CpuSeconds();
    list.AddCommandMenuItems(anchor, selection, {1}, false, {});
    return CpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 5));
    const int largest = static_cast<int>(Option(argc, argv, "objects", 10000));
    TKernOcl::RegisterAsSystemEvaluator();
    BusinessSpace space;
    TCmdFactory::Register<TCmdTouch>("CMDBENCHTOUCH", "Touch", true);
    std::vector<TKernObject*> notes;
    for (int i = 0; i < largest; ++i) notes.push_back(space.New("Notiz"));

    TCmdProxyList list;
    list.OnGetCommands = [](TKernElement* object, std::vector<std::string>& ids, TContextList&) {
        static_cast<TBusinessClassesRoot*>(object)->GetCommandNames(ids, 1, nullptr, RequestReevaluate);
        ids.push_back("CMDBENCHTOUCH");
    };
    std::printf("context menu of a selection (processor seconds, median of %d)\n", runs);
    double previous = 0;
    for (int n = 100; n <= largest; n *= 10) {
        TKernObjectList selection(nullptr);
        for (int i = 0; i < n; ++i) selection.AddKernObject(notes[static_cast<size_t>(i)]);
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) times.push_back(Menu(list, &selection));
        const double time = Median(times);
        std::printf("  %6d objects: %.6f s", n, time);
        if (previous > 0) std::printf("  (%.1fx the tenth)", time / previous);
        std::printf("\n");
        previous = time;
    }

    TKernObjectList selection(nullptr);
    for (TKernObject* note : notes) selection.AddKernObject(note);
    TCmdProxy* proxy = list.FindProxy("CMDBENCHTOUCH");
    proxy->Element = &selection;
    std::vector<double> direct, command;
    for (int r = 0; r < runs; ++r) {
        double start = CpuSeconds();
        for (int i = 0; i < selection.Count(); ++i) Touch(selection.GetKernObject(i), i + r * largest);
        direct.push_back(CpuSeconds() - start);
        start = CpuSeconds();
        proxy->Execute();
        command.push_back(CpuSeconds() - start);
    }
    const double d = Median(direct), c = Median(command);
    std::printf("list command on %d objects: %.6f s through the proxy, %.6f s directly (%.2fx)\n", largest, c, d,
                d > 0 ? c / d : 0);
    return 0;
}
