#pragma once
// The report manager as the business classes see it: registered by the
// reports when they start.
#include <functional>

namespace kalmor {

class TBericht;

struct TReportManager {
    // Whether the report definition can be used: an internal one only when
    // its name is registered with the manager.
    std::function<bool(TBericht* definition)> IsReportAvailable;
};

namespace ReportsInterface {

// Registers the manager (an empty one removes it).
void SetReportManager(TReportManager manager);
// The registered manager; raises "ReportsInterface.ReportManager: no
// ReportManager registered" when there is none.
const TReportManager& ReportManager();

}  // namespace ReportsInterface
}  // namespace kalmor
