#pragma once
// The built-in reports of this layer: "RBQORDEFAULT", the designable
// report without a name of its own, whose compiled layout lists the
// entries of its root (a container's entries, or the entry itself) by
// their display text.
namespace kalmor {

// Registers each report once; InstallReportService calls it.
void RegisterBuiltInReports();

}  // namespace kalmor
