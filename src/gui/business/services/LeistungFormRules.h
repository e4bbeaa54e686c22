#pragma once
// The rules of the service form (gui/business/services/frmLeistung.h) that
// need no widget:
// - the lookup employee: the service's employee, else the logged-in user;
// - whether the service is a piece service ("Anzahl:" instead of
//   "Aufwand:");
// - the expense grid: whether it offers a new row (an open service whose
//   user may write "spesen") and the new expense of a row: only for an
//   open service with a project and a date, linked to the service and
//   taking its project, employee, date and phase, in this order.
// With a subscriber a rule subscribes to what it reads.
namespace kalmor {

class TKernObject;
class TKernSubscriber;
class TLeistung;
class TOffeneSpesen;
class TProjektbearbeiter;

TProjektbearbeiter* LookupBearbeiter(TLeistung* service, TKernSubscriber* subscriber = nullptr);
bool IsPieceService(TLeistung* service, TKernSubscriber* subscriber = nullptr);
bool OffersNewExpense(TLeistung* service);
// nullptr when the root may not take one.
TOffeneSpesen* NewExpenseFor(TKernObject* root);

}  // namespace kalmor
