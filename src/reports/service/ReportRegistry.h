#pragma once
// The registry of the program's built-in reports: every report unit of the
// catalogue adds the registration of its reports when the program starts,
// and installing the report service runs them all. The registry knows none
// of the reports it serves; the library is linked whole, so that the linker
// leaves no report unit out. A report unit ends with
//
//   namespace {
//   const bool registered = AddReportRegistration(&RegisterVesrReports);
//   }  // namespace
//
// The designable reports join through one registration of their own
// (RegisterDesignableReports, forms/DesignableReports.h).
namespace kalmor {

// Registers the reports of one unit with the report manager; it runs at
// every installation of the report service.
using TReportRegistration = void (*)();
// Adds the registration to the program's list; answers true (the value of
// the unit's constant).
bool AddReportRegistration(TReportRegistration registration);

// Runs every registration of the list, in the order they were added;
// InstallReportService calls it.
void RegisterBuiltInReports();

}  // namespace kalmor
