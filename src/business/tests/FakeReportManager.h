#pragma once
// A report manager for tests of the layers that call it: each operation
// calls its function when one is given, else does nothing (answers false,
// nil).
#include <functional>
#include <memory>

#include "business/common/ReportsInterface.h"

namespace kalmor::test {

struct FakeReportManager : TAbstractReportManager {
    std::function<bool(TBericht*)> Available;
    std::function<void(const TReportRequest&)> Execute;

    bool IsReportAvailable(TBericht* definition) override { return Available && Available(definition); }
    void PrintReport(TKernObject*, TKernObject*, TBericht*) override {}
    void PreviewReport(TKernObject*, TKernObject*, TBericht*, TOwnerWindow) override {}
    void DesignReport(TBericht*) override {}
    InterfacePtr<IInterface> ExecuteFileReport(const std::string&, TKernObject*, TKernObject*, const std::string&,
                                               const std::string&, const std::string&, bool, bool, bool) override {
        return nullptr;
    }
    void ExecuteReport(const TReportRequest& request) override {
        if (Execute) Execute(request);
    }
    void ExecuteFileReportSimple(TKernObject*, TKernObject*, TBericht*) override {}
    void GetReports(TKernObject*, TKernClassRTInfo*, std::vector<TBericht*>&) override {}
    void PurgeReports() override {}

    // Registers a new fake and answers it.
    static FakeReportManager& Register(std::function<bool(TBericht*)> available,
                                       std::function<void(const TReportRequest&)> execute = nullptr) {
        auto fake = std::make_shared<FakeReportManager>();
        fake->Available = std::move(available);
        fake->Execute = std::move(execute);
        ReportsInterface::RegisterReportManager(fake);
        return *fake;
    }
};

}  // namespace kalmor::test
