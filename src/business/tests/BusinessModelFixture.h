#pragma once
// The business model text read into its meta model and into a transient
// run-time model, with lookups by model name for the tests.
#include <memory>
#include <string>
#include <vector>

#include "kern/KernRTInfo.h"
#include "kern/MoldModel.h"

namespace kalmor::test {

// The lines of the business model text.
std::vector<std::string> BusinessModelLines();

class BusinessModelFixture {
public:
    BusinessModelFixture();
    ~BusinessModelFixture();

    TMoldModel& Model() { return *model_; }
    // The run-time model of the text, without generated code and transient.
    TKernSystemRTInfo& RTModel();
    TMoldClass* Class(const std::string& name);
    TKernClassRTInfo* Info(const std::string& name);
    // The model names of the members [from, to) of a class.
    std::vector<std::string> MemberNames(const std::string& cls, int from, int to);
    // The class's own members that its code derives, in member order.
    std::vector<std::string> DerivedInCode(const std::string& cls);

private:
    std::unique_ptr<TMoldModel> model_;
    std::unique_ptr<TMoldModel> rtSource_;
    std::unique_ptr<TKernSystemRTInfo> rt_;
};

}  // namespace kalmor::test
