// An evaluation period (TAuswertPeriode) and its stored rows (TAuswertSumme);
// TAuswertProcessor (AuswertProcessor.h) fills them.
//
// A new period covers the previous month. Deleting a period needs only the
// delete right on it; its rows go with it.
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "foundation/xonErrors.h"
#include "foundation/xonUtils.h"
#include "platform/DateTime.h"

namespace kalmor {

void TAuswertPeriode::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    const TDateTime lastMonth = FirstDayOfMonth(Today()) - 1;
    vonDatumMember()->SetAsDate(FirstDayOfMonth(lastMonth));
    bisDatumMember()->SetAsDate(LastDayOfMonth(lastMonth));
    lastCalcMember()->SetToNull();
    calcUntilMember()->SetToNull();
    CalcLogMember()->SetToNull();
}

bool TAuswertPeriode::CheckDelete(bool raiseException, TKernObjectList*) {
    if (CheckRight(glbProjekt::Session(), kRightDelete)) return true;
    if (raiseException) throw ExonMemberRightError(this, "CheckDelete", this, "");
    return false;
}

void TAuswertSumme::Clear() {
    for (TBAInteger* count : {LeistungCountMember(), MinutenIntOffenMember(), MinutenIntVerrechnetMember(),
                              MinutenExtOffenMember(), MinutenExtVerrechnetMember(), MinutenIntOffenUnprodMember(),
                              MinutenIntVerrechnetUnprodMember()})
        count->SetAsInteger(0);
    for (TxonCurrency* amount : {WertExtOffenMember(), WertExtVerrechnetMember(), WertExtOffenUnprodMember(),
                                 WertExtVerrechnetUnprodMember(), WertIntOffenMember(), WertIntVerrechnetMember(),
                                 KostenDirektMember(), KostenIndirektMember(), WertExtIndirektMember(),
                                 NormkostenMember()})
        amount->SetAsCurrency(Currency{});
}

}  // namespace kalmor
