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
// - REPBEARBUMSATZ ("Pers. Umsatzabrechnung für:"): asks for a month
//   ("Monat für Auswertung", this month by default) and prints, from the
//   turnover evaluation of the root (TUmsatzauswertung: one row per
//   employee, its phase rows below), one page per employee: the
//   carry-over, per project its head and phase lines (phase code, "<keine>"
//   for a row without phase, description, amount, the marks of flat-rate
//   phases) with a second line "abzüglich Spesenerfolg" only where that
//   amount is not 0, the project's subtotal (amount and expense success),
//   then "Monatstotal" and "Total" in the lead currency. The evaluation
//   object lives as long as the report does.
// RegisterBearbeiterReports registers the three with the report service
// (ReportService.h).
#include <memory>
#include <string>

#include "reports/engine/ReportLayout.h"

namespace kalmor {

class TKernObject;

// The layouts for the root (a container of employees or an employee).
std::unique_ptr<TReportLayout> BearbeiterListLayout(TKernObject* root);
std::unique_ptr<TReportLayout> BearbeiterDetailLayout();
// The turnover statement over the employee rows that the expression gives
// on the object (the evaluation object's "details"), for the month of the
// year.
std::unique_ptr<TReportLayout> BearbeiterUmsatzLayout(TKernObject* rows, const std::string& expression, int month,
                                                      int year);

void RegisterBearbeiterReports();

}  // namespace kalmor
