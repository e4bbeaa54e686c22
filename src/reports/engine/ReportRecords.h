#pragma once
// The record stream: what generation printed, band instance by band
// instance, with the resolved texts and values of their labels. Pagination
// and the painter work from it alone; tests compare its text.
#include <string>
#include <vector>

#include "base/Variant.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor {

struct TReportField {
    const TReportLabel* Label = nullptr;
    std::string Text;
    Variant Value;  // the printed value (a sum's sum); empty for texts
};

struct TReportRecord {
    const TReportBand* Band = nullptr;
    bool NewPage = false;  // begins a page (a group or a detail band with NewPage)
    std::vector<TReportField> Fields;
};

struct TRecordStream {
    // Evaluated once on the root; pagination repeats them on every page.
    TReportRecord PageHeader, PageFooter;
    std::vector<TReportRecord> Records;

    // One line per record: "<band>: <label>=<text> | ..."; labels without
    // a name and page data are left out; the page header and footer first
    // when the layout has them.
    std::string Text() const;
};

}  // namespace kalmor
