#pragma once
// The layout of a list report, built from its columns: the company and the
// title (with an optional second line such as the period) on the first
// page, the column heads under a rule at the top of every page, one detail
// band per element of the list, optional groups with their heads and
// totals, the totals of the summed columns in bold under a rule, and the
// page footer with the date and "Seite x von y". Amounts and minutes are
// right-aligned.
#include <memory>
#include <string>
#include <vector>

#include "reports/engine/ReportLayout.h"

namespace kalmor {

struct TListColumn {
    std::string Name;
    std::string Caption;
    std::string Expression;
    double Width = 30;
    TLabelAlign Align = TLabelAlign::Left;
    std::string DisplayFormat;
    TLabelRenderer Renderer;
    int32_t Representation = 1;
    bool Total = false;  // summed in the group footers and the summary
};

struct TListGroup {
    std::string Name;
    std::string Expression;  // breaks the group; its text heads the group
    bool NewPage = false;
};

struct TListReportSpec {
    std::string Name;
    std::string Company;
    std::string Title;
    std::string Subtitle;
    std::string ListExpression = "eintraege";
    TPageOrientation Orientation = TPageOrientation::Portrait;
    double Margin = 15;  // left and right, in mm; the lines span what is between
    std::vector<TListColumn> Columns;
    std::vector<TListGroup> Groups;
    std::string TotalCaption = "Total";
};

std::unique_ptr<TReportLayout> BuildListReport(const TListReportSpec& spec);

}  // namespace kalmor
