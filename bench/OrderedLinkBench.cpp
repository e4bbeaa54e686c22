// Ordered association benchmark: filling the ordered many end of an
// association (Projekt 1-n Aufgabe, each back link numbered by its position)
// object by object, against filling an unordered one (Projekt 1-n Phase) the
// same way, at several object counts so that the cost per object shows
// whether it stays flat. Also inserting at the front and removing from the
// front of the filled ordered link (both renumber what follows, so their
// cost per object grows with the count; their figures are per operation).
// Times are processor time of the process.
//
//   kalmor_bench_ordered [--runs=3] [--sizes=1000,10000,100000]
#include <vector>

#include "BenchSupport.h"
#include "KernBenchSpace.h"
#include "kern/KernModel.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

const char* const kModel = R"(VERSION 16
( Model "Bench" "" "" "Wurzel" "<default>" "" 1
( Classes
( Class "Wurzel" "<Name>" 0 35 "<NONE>" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Projekt" "<Name>" 0 40 "Wurzel" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Phase" "<Name>" 0 41 "Wurzel" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Aufgabe" "<Name>" 0 43 "Wurzel" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) ) )
( Associations
( Association "ProjektPhasen" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Projekt" "<Name>" FALSE TRUE FALSE "Phase" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Phasen" "<Name>" TRUE TRUE FALSE "Projekt" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "ProjektAufgaben" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Projekt" "<Name>" FALSE TRUE FALSE "Aufgabe" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Aufgaben" "<Name>" TRUE TRUE TRUE "Projekt" "<Name>" FALSE FALSE "<default>" FALSE ) ) ) ) )
)";

struct Filled {
    TKernMultiLink* link;
    std::vector<TKernObject*> objects;
};

// n new objects of the class, created before the clock starts.
std::vector<TKernObject*> NewObjects(TKernSystem* system, const char* className, long n) {
    std::vector<TKernObject*> objects;
    objects.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) objects.push_back(system->CreateNewObjectByExpressionName(className));
    return objects;
}

// Seconds to add every object to the link of a new Projekt.
double Fill(TKernSystem* system, const char* linkName, const std::vector<TKernObject*>& objects,
            TKernMultiLink** filled = nullptr) {
    TKernObject* projekt = system->CreateNewObjectByExpressionName("Projekt");
    auto* link = static_cast<TKernMultiLink*>(projekt->MemberByName(linkName));
    const double t0 = CpuSeconds();
    for (TKernObject* o : objects) link->AddKernObject(o);
    const double t = CpuSeconds() - t0;
    if (link->GetCount() != static_cast<int>(objects.size())) std::abort();
    if (filled) *filled = link;
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const std::vector<long> sizes = Sizes(argc, argv, "sizes", {1000, 10000, 100000});
    std::printf("ordered links: medians of %d runs, microseconds per object\n", runs);
    std::printf("%9s %11s %11s %7s %11s %11s\n", "objects", "fill order", "fill plain", "ratio", "insert 1st",
                "remove 1st");
    for (long n : sizes) {
        const double per = 1e6 / static_cast<double>(n);
        std::vector<double> ordered, plain, inserts, removes;
        const long edits = n < 1000 ? n : 1000;
        for (int r = 0; r < runs; ++r) {
            {
                ModelSpace space(kModel);
                std::vector<TKernObject*> phases = NewObjects(space.System(), "Phase", n);
                plain.push_back(Fill(space.System(), "phasen", phases));
            }
            {
                ModelSpace space(kModel);
                std::vector<TKernObject*> tasks = NewObjects(space.System(), "Aufgabe", n);
                TKernMultiLink* link = nullptr;
                ordered.push_back(Fill(space.System(), "aufgaben", tasks, &link));
                std::vector<TKernObject*> more = NewObjects(space.System(), "Aufgabe", edits);
                double t0 = CpuSeconds();
                for (TKernObject* o : more) link->InsertKernObject(0, o);
                inserts.push_back((CpuSeconds() - t0) / static_cast<double>(edits) * static_cast<double>(n));
                t0 = CpuSeconds();
                for (long i = 0; i < edits; ++i) link->RemoveByIndex(0);
                removes.push_back((CpuSeconds() - t0) / static_cast<double>(edits) * static_cast<double>(n));
            }
        }
        const double orderedT = Median(ordered) * per, plainT = Median(plain) * per;
        std::printf("%9ld %11.3f %11.3f %7.2f %11.3f %11.3f\n", n, orderedT, plainT, orderedT / plainT,
                    Median(inserts) * per, Median(removes) * per);
        std::fflush(stdout);
    }
    return 0;
}
