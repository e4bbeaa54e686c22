// Model texts: read into a meta model and, when that succeeds, built into a
// run-time model and an object space with one object of every class.
#include <sstream>
#include <vector>

#include "FuzzSpace.h"
#include "kern/KernModel.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/MoldBLDRW.h"
#include "kern/MoldModel.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Space();  // the evaluator and the locale setting
    std::vector<std::string> lines;
    std::istringstream in(fuzz::Text(data, size));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    try {
        TMoldBLDRW::ReadModel(lines);
        TKernModel model;
        model.SetModelAsStrings(lines);
        std::unique_ptr<TKernSystemRTInfo> info = model.CreateRTModel(false, false);
        std::unique_ptr<TKernSystem> system(TKernSystem::CreateWithRTInfo(nullptr, nullptr, std::move(info)));
        TKernClassRTInfoList& classes = system->GetSystemRTInfo()->GetClasses();
        for (int32_t i = 0; i < classes.Count(); ++i) {
            try {
                system->CreateNewObjectByExpressionName(classes.GetClass(i)->GetExpressionName());
            } catch (const std::exception&) {
            }
        }
        system->Discard();
    } catch (const std::exception&) {
    }
    return 0;
}
