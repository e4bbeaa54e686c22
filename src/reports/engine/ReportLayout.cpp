/*
 * Creates bands for a layout; whatever is not set here keeps the defaults of TReportBand.
 */
#include "reports/engine/ReportLayout.h"

namespace kalmor {

std::unique_ptr<TReportBand> MakeBand(const std::string& name, TBandKind kind, double height) {
    auto band = std::make_unique<TReportBand>();
    band->Name = name;
    band->Kind = kind;
    band->Height = height;
    return band;
}

TReportBand& TReportLayout::AddDetail(const std::string& name, const std::string& expression) {
    // The list holds pointers, so the returned reference survives later additions. The 5 mm are a
    // starting height.
    TReportBand& band = *Details.emplace_back(MakeBand(name, TBandKind::Detail, 5));
    band.Expression = expression;
    return band;
}

}  // namespace kalmor
