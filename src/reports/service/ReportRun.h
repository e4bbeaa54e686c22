#pragma once
// A generated and paginated report: what the preview shows, the printer
// prints and the PDF file holds.
#include <memory>
#include <string>

#include "reports/engine/Pagination.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/ReportRecords.h"

namespace kalmor {

struct TReportRun {
    std::string Title;
    std::unique_ptr<TReportLayout> Layout;
    TRecordStream Stream;
    TPagedReport Pages;
};

}  // namespace kalmor
