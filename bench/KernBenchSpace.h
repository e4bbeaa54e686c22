#pragma once
// An object space of the benchmark programs on a model given as text, with
// no database behind it.
#include "BenchSupport.h"
#include "kern/KernModel.h"
#include "kern/KernSystem.h"

namespace kalmor::bench {

class ModelSpace {
public:
    explicit ModelSpace(const char* modelText) {
        model_.SetModelAsStrings(Lines(modelText));
        system_ = TKernSystem::CreateWithRTInfo(nullptr, nullptr, model_.CreateRTModel(false, false));
    }
    ~ModelSpace() { Free(); }
    ModelSpace(const ModelSpace&) = delete;
    ModelSpace& operator=(const ModelSpace&) = delete;

    void Free() {
        if (system_) system_->Free();
        system_ = nullptr;
    }
    TKernSystem* System() const { return system_; }

private:
    TKernModel model_;
    TKernSystem* system_ = nullptr;
};

}  // namespace kalmor::bench
