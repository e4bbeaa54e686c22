#pragma once
// What is still open per project (TrepProjOffLSVList), landscape: for each
// active project of a productive type that has an open service, expense or
// outlay or an advance, its currency, the open services, expenses and
// outlays with their total, the open advances and the total after them,
// with an empty field to tick before and after the advances; the sums of
// the amount columns at the end.
#include "binding/KernListHandles.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernDirectElement;

// Whether the project is listed: active, of a productive type, and with an
// open service, expense or outlay or an advance.
bool HasOpenEntriesOrAdvances(TKernDirectElement* element);

class TrepProjOffLSVList : public TrepQorKernList {
    KERN_CLASS(TrepProjOffLSVList, TrepQorKernList)
public:
    TrepProjOffLSVList();
    ~TrepProjOffLSVList() override;
    TKernFilter fltProjekteFilter;
    TQRKernSimpleBand& bndSummary;
};

void RegisterOpenEntriesListReport();

}  // namespace kalmor
