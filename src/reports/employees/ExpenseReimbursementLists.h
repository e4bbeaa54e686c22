#pragma once
// The expense reimbursement lists ("Rückzuerstattende Spesen nach
// Bearbeiter"): per employee, the expenses of a period marked for
// reimbursement (RUCKERSTATTEN), all of them, only those not yet paid out,
// or only those released and not yet paid out (the selection 0, 1, 2 of the
// prompt), each with its amount including VAT ("wertInt + mwstBetragEK")
// converted from the expense's currency into the lead currency at the
// expense's date and printed rounded to 0.05. The employee's total is the
// sum of the converted amounts, rounded to 0.05 once at the end: it can
// differ by a few hundredths from the sum of the rounded lines.
// - REPBEARBRUECKLIST: grouped by employee (a page each), lines by date.
// - REPBEARBRUECKLISTVISUM: the same with "Ort, Datum:", ", den" and
//   "Unterschrift des Mitarbeiters:" under each employee's total.
// - REPBEARBRUECKLISTNACHTYP ("... nach Bearbeiter und Typ"): a sub-group
//   per expense type with its own total, lines by employee, type and date,
//   the project's description instead of the type code, no count total.
// The condition of the fetch holds only dialect date literals and the
// fixed filter texts (RueckListCondition). An amount whose currency has no
// rate at its date fails with the currency's message.
#include <memory>
#include <string>
#include <vector>

#include "business/common/WithheldValues.h"
#include "platform/DateTime.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor {

class TKernObject;
class TKernObjectList;
class TSpesen;

enum class TRueckListKind { Plain, Visum, NachTyp };

// "(<period>) AND (RUCKERSTATTEN = 1) <filter>" for the selection.
std::string RueckListCondition(TDateTime from, TDateTime to, int selection);
// The open and charged expenses of the root's employees (the root, or the
// entries of a container) under the condition, each once, into the list.
void CollectRueckSpesen(TKernObject* root, const std::string& condition, TKernObjectList& into);
// The line's amount in the lead currency, not rounded, read under the
// reader's read check (withheld when he may not read it).
TCheckedAmount RueckAmount(TSpesen* expense);
std::unique_ptr<TReportLayout> RueckListLayout(TRueckListKind kind, TKernObjectList* expenses, TDateTime from,
                                               TDateTime to, int selection);

void RegisterRueckListReports();

}  // namespace kalmor
