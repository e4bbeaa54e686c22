#pragma once
// What is still open per project (TrepProjOffLSVList), landscape: for each
// active project of a productive type that has an open service, expense or
// outlay or an advance, its currency, the open services, expenses and
// outlays with their total, the open advances and the total after them,
// with an empty field to tick before and after the advances; the sums of
// the amount columns at the end.
//
// A row shows its project's amounts in the project's currency, as stored.
// The sums are in the lead currency (named in the currency column): each
// open service, expense and outlay counts its value in the lead currency
// (converted at its conversion date), each advance its open amount
// converted from its project's currency at the advance's date; they are
// added unrounded and rounded only as printed. A value the reader may not
// read withholds the sum that would include it.
#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "business/common/WithheldValues.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernDirectElement;
class TKernList;

// The sums of the projects of the list in the lead currency.
struct TOpenEntriesTotals {
    TCheckedAmount Services, Expenses, Outlays, Advances;
};
TOpenEntriesTotals OpenEntriesTotals(TKernList* projects);

// Whether the project is listed: active, of a productive type, and with an
// open service, expense or outlay or an advance.
bool HasOpenEntriesOrAdvances(TKernDirectElement* element);

class TrepProjOffLSVList : public TrepQorKernList {
    KERN_CLASS(TrepProjOffLSVList, TrepQorKernList)
public:
    TrepProjOffLSVList();
    ~TrepProjOffLSVList() override;
    TKernFilter fltProjekteFilter;
    TKernAsStringRenderer rndLeitwaehrung;
    TQRKernSimpleBand& bndSummary;
};

void RegisterOpenEntriesListReport();

}  // namespace kalmor
