#pragma once
// The model component: holds a model text and turns it on demand into the
// meta model and into run-time model information.
//
// KernModel.h: TKernModel, the model text with its cached meta model and run-time model;
// CreateRTModel(persistent, useGeneratedCode).
#include <memory>
#include <string>
#include <vector>

#include "kerncore/KernClass.h"

namespace kalmor {

class TMoldModel;
class TKernSystemRTInfo;
class TKernSystemPersistenceMapper;

class TKernModel : public TObject {
    KERN_CLASS(TKernModel, TObject)
public:
    TKernModel();
    ~TKernModel() override;

    // The model text, one entry per line.
    const std::vector<std::string>& GetModel() const { return model_; }
    // Replaces the text and frees both caches.
    void SetModelAsStrings(const std::vector<std::string>& lines);
    void SetModel(const std::vector<std::string>& lines) { SetModelAsStrings(lines); }

    // The meta model, read from the text on first use. A reading error
    // passes to the caller and leaves the cache empty.
    TMoldModel* GetMoldModel();
    // The run-time model of CreateRTModel(false, false), created on first use.
    TKernSystemRTInfo* GetRTModel();
    // A new run-time model that the caller owns; nullptr without meta model.
    std::unique_ptr<TKernSystemRTInfo> CreateRTModel(bool persistent, bool useGeneratedCode);
    // A new system persistence mapper of the mapper class the model names
    // (the registry's "<default>" for the business model); nullptr without
    // meta model. Raises EKern when no mapper class has that name.
    std::unique_ptr<TKernSystemPersistenceMapper> CreateSystemPersistenceMapper();

    // Stored form of the component: the text is stored only when it is not
    // empty and, for a component inherited from another, differs from the
    // ancestor's. The obsolete property "IsDefault" is read and discarded.
    bool IsModelStored(const TKernModel* ancestor = nullptr) const;
    void ReadIsDefault(bool) {}

private:
    void FreeCaches();
    std::vector<std::string> model_;
    std::unique_ptr<TMoldModel> moldModel_;
    std::unique_ptr<TKernSystemRTInfo> rtModel_;
};

}  // namespace kalmor
