#pragma once
// The built-in reports of this layer: the designable reports
// (rbDesignableReports.h), among them "RBQORDEFAULT", the report of a
// designable definition without a name of its own.
namespace kalmor {

// Registers each report once; InstallReportService calls it.
void RegisterBuiltInReports();

}  // namespace kalmor
