/*
 * Builds the layout of the default report and keeps the program's list of designable report
 * classes. Units add functions, not finished entries, while the program starts; Designables calls
 * these functions and joins their results whenever names or registrations are asked for. The order
 * of the list follows the order in which the units' constants were initialised.
 */
#include "reports/forms/DesignableReports.h"

#include "foundation/TranslationManager.h"
#include "platform/DateTime.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/engine/ListReport.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"

namespace kalmor {

std::unique_ptr<TReportLayout> DefaultDesignableLayout() {
    TListReportSpec spec;
    spec.Name = "RBQORDEFAULT";
    spec.Company = blocks::CompanyName();
    spec.ListExpression = "self";
    spec.Margin = 6.35;
    TListColumn entry;
    entry.Name = "Eintrag";
    entry.Caption = "Eintrag";
    entry.Expression = "self";
    // The width left between the side margins: 210 - 2 * 6.35 = 197.3 mm.
    entry.Width = 210 - 2 * spec.Margin;
    spec.Columns.push_back(entry);
    std::unique_ptr<TReportLayout> layout = BuildListReport(spec);
    layout->Page.Top = layout->Page.Bottom = 6.35;
    // The title is the root's text.
    for (TReportLabel& label : layout->Title->Labels)
        if (label.Name == "Titel") label.Expression = "self";
    TReportDataView liste;
    liste.Name = "Liste";
    liste.Root = "Eintraege";
    liste.Expression = "self";
    layout->DataViews.push_back(liste);
    TReportBand& detail = *layout->Details.front();
    detail.Name = "Liste";
    detail.Expression.clear();
    // The band takes its rows from the data view of this name, so its own expression is cleared
    // and the two names must stay equal.
    detail.PipelineName = "Liste";
    return layout;
}

TrbQorDefault::TrbQorDefault() { SetReport(DefaultDesignableLayout()); }

namespace {

// Filled while the program starts (the units' constants), read afterwards.
std::vector<TDesignables>& Lists() {
    // A static inside the function is made on first call, so a unit whose constants are
    // initialised before this file's can already add to it.
    static std::vector<TDesignables> lists;
    return lists;
}

std::vector<TDesignable> Designables() {
    std::vector<TDesignable> all;
    for (TDesignables list : Lists())
        for (TDesignable& d : list()) all.push_back(std::move(d));
    return all;
}

}  // namespace

bool AddDesignableReports(TDesignables designables) {
    Lists().push_back(designables);
    return true;
}

std::vector<std::string> DesignableReportNames() {
    std::vector<std::string> names;
    for (const TDesignable& d : Designables()) names.push_back(d.Name);
    return names;
}

void RegisterDesignableReports() {
    TReportManager& manager = GetReportManager();
    // The check also covers a name listed twice: the first class stays.
    for (const TDesignable& d : Designables())
        if (!manager.IsRegistered(d.Name)) manager.RegisterReport(d.FormClass);
}

namespace {
const bool designable = AddDesignableReports([] { return std::vector{Designable<TrbQorDefault>()}; });
// The function is handed over, not called here, since units initialised later would still be
// absent from the list.
const bool registered = AddReportRegistration(&RegisterDesignableReports);
}  // namespace

}  // namespace kalmor
