// Object space benchmark: creating objects of a class with three attributes
// (against a std::map<std::string, Variant> per object doing the same),
// memory per object, and discarding, unloading and freeing a system (against
// deleting the maps and the vector that holds them), each at several object
// counts so that the cost per object shows whether it stays flat. Times are
// processor time of the process.
//
//   kalmor_bench_objects [--runs=5] [--max=1000000]
#include <map>
#include <memory>

#include "BenchSupport.h"
#include "KernBenchSpace.h"
#include "base/Variant.h"
#include "kern/KernMember.h"
#include "kern/KernModel.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

// The attributes are declared as "Name", "Alter" and "Lohn", while CreateObjects looks them up as
// "name", "alter" and "lohn" and creates the class as "Person". A renamed class or attribute here
// therefore has to be changed there too, and in CreateRecords if both sides are to keep the same
// keys.
const char* const kModel = R"(VERSION 16
( Model "Bench" "" "" "BenchRoot" "<default>" "" 1
 ( Classes
  ( Class "BenchRoot" "<Name>" 0 1 "<NONE>" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
  ( Class "Person" "<Name>" 0 2 "BenchRoot" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes
    ( Attribute "Name" "<Name>" "String" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Alter" "<Name>" "Integer" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Lohn" "<Name>" "Float" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" ) )
   ( Methods ) ) )
 ( Associations ) )
)";

// The member indexes are looked up on the first object and reused for the rest, which holds
// because all the objects are of the one class Person. This keeps the name lookup out of the cost
// per object. The returned pointers are not for the caller to delete: main leaves the objects to
// the system's Discard and Free.
std::vector<TKernObject*> CreateObjects(TKernSystem* system, long n) {
    std::vector<TKernObject*> objects;
    objects.reserve(static_cast<size_t>(n));
    int name = -1, alter = -1, lohn = -1;
    for (long i = 0; i < n; ++i) {
        TKernObject* o = system->CreateNewObjectByExpressionName("Person");
        if (name < 0) {
            name = o->IndexOfMember("name");
            alter = o->IndexOfMember("alter");
            lohn = o->IndexOfMember("lohn");
        }
        static_cast<TKernAttribute*>(o->GetKernMembers(name))->SetAsVariant(Variant(std::string("Person")));
        static_cast<TKernAttribute*>(o->GetKernMembers(alter))->SetAsVariant(Variant(static_cast<int32_t>(i)));
        // The values match those in CreateRecords, so both sides store the same data: object 2
        // gets "Person", 2 and 1002.5.
        static_cast<TKernAttribute*>(o->GetKernMembers(lohn))->SetAsVariant(Variant(1000.5 + static_cast<double>(i)));
        objects.push_back(o);
    }
    return objects;
}

using Record = std::map<std::string, Variant>;

// The counterpart without an object space: each record builds its own three string keys. The
// caller owns the records and must delete them one by one, as main does.
std::vector<Record*> CreateRecords(long n) {
    std::vector<Record*> records;
    records.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        auto* r = new Record;
        (*r)["name"] = Variant(std::string("Person"));
        (*r)["alter"] = Variant(static_cast<int32_t>(i));
        (*r)["lohn"] = Variant(1000.5 + static_cast<double>(i));
        records.push_back(r);
    }
    return records;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 5));
    const long max = Option(argc, argv, "max", 1000000);
    std::printf("object space: medians of %d runs, microseconds per object\n", runs);
    std::printf("%9s %9s %9s %7s %9s %9s %9s %9s %9s %9s %9s %7s\n", "objects", "create", "map", "ratio", "bytes/obj",
                "map b/obj", "discard", "unl.fwd", "unl.back", "free", "map free", "ratio");
    for (long n : {1000L, 10000L, 100000L, 1000000L}) {
        // The sizes rise, so the first one above the limit ends the series: --max=50000 measures
        // 1000 and 10000 objects.
        if (n > max) break;
        // Turns seconds for n objects into microseconds per object: with n = 100000 the factor is
        // 10, so a median of 0.5 s is printed as 5.
        const double per = 1e6 / static_cast<double>(n);
        double createT = 0, mapT = 0, discardT = 0, unloadFwdT = 0, unloadBackT = 0, freeT = 0, mapFreeT = 0;
        double bytes = 0, mapBytes = 0;
        std::vector<double> creates, maps, discards, unloadsFwd, unloadsBack, frees, mapFrees;
        for (int r = 0; r < runs; ++r) {
            {
                const size_t heap0 = HeapInUse();
                const double t0 = CpuSeconds();
                std::vector<Record*> records = CreateRecords(n);
                maps.push_back(CpuSeconds() - t0);
                // The difference includes the vector's own buffer of n pointers, as it does for
                // the objects below. Each run overwrites the figure, so the last run's value is
                // printed, not a median.
                mapBytes = static_cast<double>(HeapInUse() - heap0) / static_cast<double>(n);
                const double t1 = CpuSeconds();
                for (Record* rec : records) delete rec;
                // Swapping with an empty vector gives the buffer back inside the measured time;
                // clear() would keep the capacity.
                std::vector<Record*>().swap(records);
                mapFrees.push_back(CpuSeconds() - t1);
            }
            {
                // The space is opened before the heap and the clock are read, so the model and the
                // system itself count neither as bytes nor as time per object.
                ModelSpace space(kModel);
                const size_t heap0 = HeapInUse();
                const double t0 = CpuSeconds();
                std::vector<TKernObject*> objects = CreateObjects(space.System(), n);
                creates.push_back(CpuSeconds() - t0);
                bytes = static_cast<double>(HeapInUse() - heap0) / static_cast<double>(n);
                const double t1 = CpuSeconds();
                // Discard comes before Free and is timed apart from it. The pointers in objects
                // must not be used from here on.
                space.System()->Discard();
                discards.push_back(CpuSeconds() - t1);
                const double t2 = CpuSeconds();
                space.Free();
                frees.push_back(CpuSeconds() - t2);
            }
            // Unloading uses up the population, so each direction gets a new space and new
            // objects.
            for (bool forward : {true, false}) {
                ModelSpace space(kModel);
                std::vector<TKernObject*> objects = CreateObjects(space.System(), n);
                std::vector<TKernObjectId*> ids;
                // The ids are collected before the clock starts, so the measured loop goes through
                // them alone and never reaches through an object that may already be unloaded.
                for (TKernObject* o : objects) ids.push_back(o->GetId());
                if (!forward) std::reverse(ids.begin(), ids.end());
                const double t0 = CpuSeconds();
                for (TKernObjectId* id : ids) id->Unload();
                (forward ? unloadsFwd : unloadsBack).push_back(CpuSeconds() - t0);
            }
        }
        createT = Median(creates) * per;
        mapT = Median(maps) * per;
        discardT = Median(discards) * per;
        unloadFwdT = Median(unloadsFwd) * per;
        unloadBackT = Median(unloadsBack) * per;
        freeT = Median(frees) * per;
        mapFreeT = Median(mapFrees) * per;
        // Both ratios are object space over map, so above 1 means the map is faster: 3 against 1.5
        // microseconds prints 2.00. The last one compares Free alone; Discard has its own column.
        std::printf("%9ld %9.3f %9.3f %7.2f %9.0f %9.0f %9.3f %9.3f %9.3f %9.3f %9.3f %7.2f\n", n, createT, mapT,
                    createT / mapT, bytes, mapBytes, discardT, unloadFwdT, unloadBackT, freeT, mapFreeT, freeT / mapFreeT);
        std::fflush(stdout);
    }
    return 0;
}
