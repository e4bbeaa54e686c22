/*
 * Reads the business model text into a meta model at construction, and a second time into a
 * separate source when the run-time model is first asked for. Class searches the meta model, while
 * Info, MemberNames and DerivedInCode go through RTModel and so set off the second read. A class
 * name that is not found throws std::runtime_error, so callers get no null to check.
 */
#include "BusinessModelFixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kern/KernRegistries.h"
#include "kern/MoldBLDRW.h"

namespace kalmor::test {

std::vector<std::string> BusinessModelLines() {
    std::ifstream in(KALMOR_BUSINESS_MODEL_FILE);
    if (!in) throw std::runtime_error("business model text not found");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

BusinessModelFixture::BusinessModelFixture() : model_(TMoldBLDRW::ReadModel(BusinessModelLines())) {}

BusinessModelFixture::~BusinessModelFixture() = default;

TKernSystemRTInfo& BusinessModelFixture::RTModel() {
    if (!rt_) {
        EnsureKernRegistryModulesStarted();
        // SetPersistent(false) changes this second copy alone, so Model() still shows the text as
        // read. The member order in the header destroys rt_ before the source it was built from.
        rtSource_ = TMoldBLDRW::ReadModel(BusinessModelLines());
        rtSource_->SetPersistent(false);
        rt_ = std::make_unique<TKernSystemRTInfo>(*rtSource_);
    }
    return *rt_;
}

TMoldClass* BusinessModelFixture::Class(const std::string& name) {
    auto* c = static_cast<TMoldClass*>(model_->GetClasses().FindByName(name));
    if (!c) throw std::runtime_error("no class " + name);
    return c;
}

TKernClassRTInfo* BusinessModelFixture::Info(const std::string& name) {
    TKernClassRTInfo* c = RTModel().FindClassByModelName(name);
    if (!c) throw std::runtime_error("no class info " + name);
    return c;
}

std::vector<std::string> BusinessModelFixture::MemberNames(const std::string& cls, int from, int to) {
    std::vector<std::string> names;
    TKernClassRTInfo* c = Info(cls);
    // A range past the last member is cut short: (1, 8) on a class of five members gives the names
    // at 1 to 4.
    for (int i = from; i < to && i < c->GetMemberCount(); ++i) names.push_back(c->GetMembers().GetMember(i)->GetModelName());
    return names;
}

std::vector<std::string> BusinessModelFixture::DerivedInCode(const std::string& cls) {
    std::vector<std::string> names;
    TKernClassRTInfo* c = Info(cls);
    // Starting at the first own member leaves inherited derived members out.
    for (int i = c->GetFirstOwnMemberIndex(); i < c->GetMemberCount(); ++i) {
        TKernMemberRTInfo* m = c->GetMembers().GetMember(i);
        if (m->GetIsDerived()) names.push_back(m->GetModelName());
    }
    return names;
}

}  // namespace kalmor::test
