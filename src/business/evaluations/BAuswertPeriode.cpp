// An evaluation period (TAuswertPeriode) and its stored rows (TAuswertSumme);
// TAuswertProcessor (AuswertProcessor.h) fills them.
//
// A new period covers the previous month. Deleting a period needs only the
// delete right on it; its rows go with it.
//
// A row's minutes, values and costs are read only by a user who may read
// the members of services they sum (auswertung::MayReadPeriodSum): the
// rows tell no more than the services they were made from.
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/evaluations/SumValues.h"
#include "business/users/RightKinds.h"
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

void TAuswertSumme::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                 TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TBusinessClassesRoot::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    if (right == kRightRead && !auswertung::MayReadPeriodSum(session, memberName, subscriber)) {
        result = false;
        isFinal = true;
    }
}

}  // namespace kalmor
