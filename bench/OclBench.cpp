// Expression language benchmark: evaluations per second of a cached one-step
// navigation (self.manager.name) against the same navigation written
// directly on the members, and the parse cache while many distinct
// expression texts are evaluated.
//
//   kalmor_bench_ocl [--runs=5] [--evaluations=2000000] [--texts=50000]
#include <memory>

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
    TKernObject* chefin = system->CreateNewObjectByExpressionName("Person");
    TKernObject* person = system->CreateNewObjectByExpressionName("Person");
    static_cast<TKernAttribute*>(chefin->MemberByName("name"))->SetAsVariant(Variant(std::string("Chefin")));
    static_cast<TKernAttribute*>(person->MemberByName("alter"))->SetAsVariant(Variant(int32_t{41}));
    static_cast<TKernObjectReference*>(person->MemberByName("manager"))->SetKernObject(chefin);
    const int managerIndex = person->IndexOfMember("manager");
    const int nameIndex = chefin->IndexOfMember("name");

    size_t check = 0;
    const double oclT = MedianOf(runs, [&] {
        TKernIndirectElement result;
        const double t0 = Seconds();
        for (long i = 0; i < evaluations; ++i) {
            ocl.Evaluate("self.manager.name", person, nullptr, false, &result);
            check += result.GetHeldValue() != nullptr;
        }
        return Seconds() - t0;
    });
    const double directT = MedianOf(runs, [&] {
        const double t0 = Seconds();
        for (long i = 0; i < evaluations; ++i) {
            auto* manager = static_cast<TKernObjectReference*>(person->GetKernMembers(managerIndex));
            TKernObject* object = manager->GetKernObject();
            Variant name = static_cast<TKernAttribute*>(object->GetKernMembers(nameIndex))->GetAsVariant();
            check += name.AsString().size();
        }
        return Seconds() - t0;
    });
    std::printf("expression language: medians of %d runs of %ld evaluations\n", runs, evaluations);
    std::printf("self.manager.name cached: %.0f evaluations/s; direct member navigation: %.0f/s; ratio %.1f\n",
                static_cast<double>(evaluations) / oclT, static_cast<double>(evaluations) / directT, oclT / directT);

    // Many distinct texts: the cache keeps a steady size.
    const size_t heap0 = HeapInUse();
    const double t0 = Seconds();
    TKernIndirectElement result;
    for (long i = 0; i < texts; ++i) {
        ocl.Evaluate("self.alter + " + std::to_string(i), person, nullptr, false, &result);
        if (i + 1 == texts / 2)
            std::printf("distinct texts: after %ld: cache entries %d, heap %+.1f MB\n", i + 1, ocl.GetCache()->Count(),
                        (static_cast<double>(HeapInUse()) - static_cast<double>(heap0)) / 1e6);
    }
    const double distinctT = Seconds() - t0;
    std::printf("distinct texts: after %ld: cache entries %d, heap %+.1f MB; %.1f microseconds per new text\n", texts,
                ocl.GetCache()->Count(), (static_cast<double>(HeapInUse()) - static_cast<double>(heap0)) / 1e6,
                distinctT * 1e6 / static_cast<double>(texts));
    if (check == 0) std::printf("(no results)\n");

    TKernSystem::SetDefaultSystem(nullptr);
    system->Discard();
    system->Free();
    return 0;
}
