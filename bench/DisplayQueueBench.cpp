// Display pass benchmark: followers of persons' names (ten expressions on
// the name per person, as ten edits of a form would show), one name changed
// on every person, then the one pass that displays them all again, at
// several follower counts, so that the cost per follower shows whether it
// stays flat; beside it the same expressions evaluated directly on the same
// persons (the work a display cannot avoid). Each run changes the names and
// runs the pass, then the direct evaluations, several rounds in one object
// space; the fastest round of each counts (processor time), so that a busy
// machine disturbs the figures less.
//
//   kalmor_bench_display [--runs=3] [--rounds=5] [--max=100000]
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "OclBenchSpace.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernFollower.h"
#include "binding/ManualToolkit.h"
#include "kern/KernElement.h"
#include "kern/KernObject.h"
#include "testing/binding/TextPack.h"

using namespace kalmor;
using namespace kalmor::bench;
using namespace kalmor::test;

namespace {

const char* const kExpressions[] = {"name",
                                    "name.length",
                                    "name.toUpper",
                                    "name.toLower",
                                    "name.concat('!')",
                                    "self.name",
                                    "name.length + 1",
                                    "name.toUpper.length",
                                    "name.concat(name)",
                                    "self.name.toLower"};
constexpr size_t kPerPerson = std::size(kExpressions);

using Space = OclBenchSpace;

struct Times {
    double pass, direct;
    bool right;
};

Times Run(size_t followers, int rounds) {
    Space space;
    space.SetUp();
    TSteppedEventLoop loop;
    SetQueuePosterFactory(&loop);
    CreateQueueLists();
    Times times{};
    {
        std::vector<std::unique_ptr<TTextController>> controllers;
        for (const char* expression : kExpressions) {
            controllers.push_back(std::make_unique<TTextController>(nullptr, "frm.edt"));
            controllers.back()->SetExpression(expression);
        }
        const size_t persons = followers / kPerPerson;
        std::vector<TKernObject*> people;
        std::vector<std::unique_ptr<TKernFollower>> all;
        all.reserve(followers);
        for (size_t p = 0; p < persons; ++p) {
            people.push_back(space.NewPerson("P" + std::to_string(p)));
            for (auto& controller : controllers) {
                all.push_back(std::make_unique<TKernFollower>(nullptr, controller.get()));
                all.back()->SetElement(people.back());
            }
        }
        loop.RunPending();  // the first display subscribes
        times = {1e9, 1e9, true};
        for (int round = 0; round < rounds; ++round) {
            const std::string prefix = "Q" + std::to_string(round) + "_";
            for (size_t p = 0; p < persons; ++p) space.Set(people[p], "name", Variant(prefix + std::to_string(p)));
            const double start = CpuSeconds();
            loop.RunPending();
            const double passed = CpuSeconds();
            size_t length = 0;
            for (size_t p = 0; p < persons; ++p) {
                for (const char* expression : kExpressions) {
                    TKernIndirectElement result;
                    people[p]->EvaluateExpression(expression, &result);
                    length += static_cast<TKernDirectElement*>(result.GetValue())->GetStringRepresentation(1).size();
                }
            }
            const double direct = CpuSeconds();
            times.pass = std::min(times.pass, passed - start);
            times.direct = std::min(times.direct, direct - passed);
            const std::string last = "q" + std::to_string(round) + "_" + std::to_string(persons - 1);
            times.right = times.right && length > 0 && TTextController::Data(all.back().get()).Shown == last;
        }
        all.clear();
    }
    FreeQueueLists();
    SetQueuePosterFactory(nullptr);
    space.TearDown();
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const int rounds = static_cast<int>(Option(argc, argv, "rounds", 5));
    std::printf("%10s %10s %16s %12s %16s %8s\n", "followers", "pass ms", "ns per follower", "direct ms",
                "ns per direct", "ratio");
    for (long n : Decades(argc, argv, 1000, 100000)) {
        std::vector<double> pass, direct;
        bool right = true;
        for (int r = 0; r < runs; ++r) {
            const Times t = Run(static_cast<size_t>(n), rounds);
            pass.push_back(t.pass);
            direct.push_back(t.direct);
            right = right && t.right;
        }
        const double p = Median(pass), d = Median(direct);
        std::printf("%10ld %10.2f %16.1f %12.2f %16.1f %8.2f%s\n", n, p * 1e3, p * 1e9 / static_cast<double>(n),
                    d * 1e3, d * 1e9 / static_cast<double>(n), p / d, right ? "" : "  wrong result");
    }
    return 0;
}
