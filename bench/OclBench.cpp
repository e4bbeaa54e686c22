// Expression language benchmark: evaluations per second of a cached one-step
// navigation (self.manager.name) over populations of three sizes against the
// same navigation written directly on the members, and the parse cache while
// many distinct expression texts are evaluated. Times are processor time of
// the process; the two sides of the navigation alternate run by run, and the
// ratio is the cached evaluation's speed over the direct navigation's (the
// goal: at least 0.8).
//
//   kalmor_bench_ocl [--runs=5] [--evaluations=2000000] [--texts=50000]
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "base/Variant.h"
#include "kern/KernMember.h"
#include "kern/KernModel.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOcl.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

const char* const kModel = R"(VERSION 16
( Model "Firma" "" "" "FirmaRoot" "<default>" "" 1
 ( Classes
  ( Class "FirmaRoot" "KERN_OBJECT" 0 1 "<NONE>" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
  ( Class "Person" "<Name>" 0 2 "FirmaRoot" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes
    ( Attribute "Name" "<Name>" "String" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Alter" "<Name>" "Integer" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" ) )
   ( Methods ) ) )
 ( Associations
  ( Association "Fuehrung" "<NONE>" FALSE FALSE
   ( Roles
    ( Role "Manager" "<Name>" FALSE TRUE FALSE "Person" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Children" "<Name>" TRUE TRUE FALSE "Person" "<Name>" FALSE FALSE "<default>" FALSE ) ) ) ) )
)";

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 5));
    const long evaluations = Option(argc, argv, "evaluations", 2000000);
    const long texts = Option(argc, argv, "texts", 50000);

    TKernOcl::RegisterAsSystemEvaluator();
    TKernModel model;
    model.SetModelAsStrings(Lines(kModel));
    TKernSystem* system = TKernSystem::CreateWithRTInfo(nullptr, nullptr, model.CreateRTModel(false, false));
    TKernSystem::SetDefaultSystem(system);
    auto& ocl = *static_cast<TKernOcl*>(system->GetSystemTypeInfo()->GetEvaluator());
    // Persons, each led by one of a tenth as many managers; the expression is
    // evaluated on the persons in turn, at three population sizes.
    TKernObject* person = nullptr;
    size_t check = 0;
    std::printf("expression language: medians of %d runs of %ld evaluations\n", runs, evaluations);
    std::printf("%9s %16s %16s %7s\n", "persons", "cached eval/s", "direct nav/s", "ratio");
    for (long n : {1000L, 10000L, 100000L}) {
        std::vector<TKernObject*> persons;
        std::vector<TKernObject*> managers;
        for (long i = 0; i < n / 10; ++i) {
            TKernObject* m = system->CreateNewObjectByExpressionName("Person");
            static_cast<TKernAttribute*>(m->MemberByName("name"))->SetAsVariant(Variant("Chefin " + std::to_string(i)));
            managers.push_back(m);
        }
        for (long i = 0; i < n; ++i) {
            TKernObject* p = system->CreateNewObjectByExpressionName("Person");
            static_cast<TKernAttribute*>(p->MemberByName("alter"))->SetAsVariant(Variant(static_cast<int32_t>(i % 90)));
            static_cast<TKernObjectReference*>(p->MemberByName("manager"))->SetKernObject(managers[static_cast<size_t>(i / 10)]);
            persons.push_back(p);
        }
        person = persons.front();
        const int managerIndex = person->IndexOfMember("manager");
        const int nameIndex = managers.front()->IndexOfMember("name");
        auto evaluated = [&] {
            TKernIndirectElement result;
            const double t0 = CpuSeconds();
            for (long i = 0; i < evaluations; ++i) {
                ocl.Evaluate("self.manager.name", persons[static_cast<size_t>(i % n)], nullptr, false, &result);
                check += result.GetHeldValue() != nullptr;
            }
            return CpuSeconds() - t0;
        };
        auto direct = [&] {
            const double t0 = CpuSeconds();
            for (long i = 0; i < evaluations; ++i) {
                auto* manager =
                    static_cast<TKernObjectReference*>(persons[static_cast<size_t>(i % n)]->GetKernMembers(managerIndex));
                TKernObject* object = manager->GetKernObject();
                Variant name = static_cast<TKernAttribute*>(object->GetKernMembers(nameIndex))->GetAsVariant();
                check += name.AsString().size();
            }
            return CpuSeconds() - t0;
        };
        // The two sides interleaved run by run; the ratio is the median of
        // the runs' ratios (evaluations per second over direct navigations
        // per second).
        std::vector<double> oclTimes, directTimes, ratios;
        for (int r = 0; r < runs; ++r) {
            oclTimes.push_back(evaluated());
            directTimes.push_back(direct());
            ratios.push_back(oclTimes.back() > 0 ? directTimes.back() / oclTimes.back() : 0);
        }
        const double oclT = Median(oclTimes), directT = Median(directTimes);
        std::printf("%9ld %16.0f %16.0f %7.2f\n", n, static_cast<double>(evaluations) / oclT,
                    static_cast<double>(evaluations) / directT, Median(ratios));
        std::fflush(stdout);
    }

    // Many distinct texts: the cache keeps a steady size.
    const size_t heap0 = HeapInUse();
    const double t0 = CpuSeconds();
    TKernIndirectElement result;
    for (long i = 0; i < texts; ++i) {
        ocl.Evaluate("self.alter + " + std::to_string(i), person, nullptr, false, &result);
        if (i + 1 == texts / 2)
            std::printf("distinct texts: after %ld: cache entries %d, heap %+.1f MB\n", i + 1, ocl.GetCache()->Count(),
                        (static_cast<double>(HeapInUse()) - static_cast<double>(heap0)) / 1e6);
    }
    const double distinctT = CpuSeconds() - t0;
    std::printf("distinct texts: after %ld: cache entries %d, heap %+.1f MB; %.1f microseconds per new text\n", texts,
                ocl.GetCache()->Count(), (static_cast<double>(HeapInUse()) - static_cast<double>(heap0)) / 1e6,
                distinctT * 1e6 / static_cast<double>(texts));
    if (check == 0) std::printf("(no results)\n");

    TKernSystem::SetDefaultSystem(nullptr);
    system->Discard();
    system->Free();
    return 0;
}
