#include "reports/BuiltInReports.h"

#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "reports/ListReport.h"
#include "reports/ReportService.h"
#include "reports/rbParameterBases.h"

namespace kalmor {
namespace {

class TDefaultDesignableReport : public TBuiltInReport {
public:
    std::unique_ptr<TReportLayout> BuildLayout(TKernObject* root, IReportPrompts&) override {
        TListReportSpec spec;
        spec.Name = "RBQORDEFAULT";
        spec.Company = GetPropertyAsString("Firma");
        spec.Title = root ? root->GetStringRepresentation(1) : std::string();
        spec.ListExpression = dynamic_cast<TContainer*>(root) ? "eintraege" : "self";
        TListColumn entry;
        entry.Name = "Eintrag";
        entry.Caption = "Eintrag";
        entry.Expression = "self";
        entry.Width = 180;
        spec.Columns.push_back(entry);
        return BuildListReport(spec);
    }
};

}  // namespace

void RegisterBuiltInReports() {
    if (!IsReportRegistered("RBQORDEFAULT"))
        RegisterReport("RBQORDEFAULT", [] { return std::make_unique<TDefaultDesignableReport>(); });
    RegisterParameterBases();
}

}  // namespace kalmor
