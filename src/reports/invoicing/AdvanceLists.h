#pragma once
// The advances of a set of projects (TrepVorschuesseList: the root is a
// container of projects; a project without advances is left out) with
// their amounts, VAT rate, gross and open amounts and billed state, and the
// grand totals rounded to 0.05; and the single advance's sheet
// (TrepVorschuesseDetail: the title "Vorschüsse" and the print date).
#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "kern/KernComparer.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

// The sum of the member over the advances of the projects, rounded to 0.05.
Currency AdvanceGrandTotal(const std::vector<TKernObject*>& projects, const std::string& member);

class TrepVorschuesseList : public TrepQorKernList {
    KERN_CLASS(TrepVorschuesseList, TrepQorKernList)
public:
    TrepVorschuesseList();
    ~TrepVorschuesseList() override;
    TKernFilter fltProjekte;
    TKernComparer cmpCode;
    TKernAsStringRenderer rndMWSTSatz;
    TKernAsStringRenderer rndTotalBetrag;
    TKernAsStringRenderer rndTranslate;
    TQRKernBand& bndVorschuesse;
    TQRKernSimpleBand& bndTotal;
};

class TrepVorschuesseDetail : public TrepQorKernSingle {
    KERN_CLASS(TrepVorschuesseDetail, TrepQorKernSingle)
public:
    TrepVorschuesseDetail();
};

void RegisterAdvanceListReports();

}  // namespace kalmor
