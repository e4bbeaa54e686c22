#pragma once
// The built-in reports on employees (TProjektbearbeiter), each under the
// company of the settings ("Firma"), with the print date and
// "Seite x von y" in the page footer:
// - REPBEARBLIST ("Bearbeiters"): the employees of a container (or the one
//   employee the report runs on) by name: number, name, level, login name,
//   daily rate and whether active (translated "Ja"/"Nein"), and below, in
//   three lines, the internal rate, the external rate and the cost rate.
//   The column heads repeat on every page; amounts are right-aligned with
//   two decimals.
// - REPBEARBDET ("Übersicht Bearbeiter"): the master data of one employee
//   in sections: name, login, level and active; the hourly rates of the
//   rate type "Bearbeiter"; the external payroll number; the accounting
//   data of services and of expenses.
// RegisterBearbeiterReports registers both with the report service
// (ReportService.h).
#include <memory>
#include <string>

#include "reports/ReportLayout.h"

namespace kalmor {

class TKernObject;

// The layouts for the root (a container of employees or an employee).
std::unique_ptr<TReportLayout> BearbeiterListLayout(TKernObject* root);
std::unique_ptr<TReportLayout> BearbeiterDetailLayout();

void RegisterBearbeiterReports();

}  // namespace kalmor
