/*
 * Helpers around the stored period sums: they add to sum members, word the SQL condition for
 * closed flat-rate phases without services, and decide whether a login may read a sum. The read
 * check leads from the name of a sum to the service member that guards it, then to the other
 * members its value draws on, and asks for the read right on each. FlatRatePhasesCondition and
 * CountsWithItsInvoice look into the database through CountOf, so their answers hold for the
 * moment of the call.
 */
#include "business/evaluations/SumValues.h"

#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/SystemDatabase.h"
#include "business/common/qorSessionAccess.h"
#include "business/evaluations/LeistungSumIterator.h"
#include "business/users/RightKinds.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernAttributes.h"

namespace kalmor::auswertung {

// Only these four spellings count, whatever their case or outer blanks; any other text, an empty
// one included, is not taken as a stored false.
bool IsStoredFalse(const std::string& value) {
    const std::string t = text::UpperCase(text::Trim(value));
    return t == "0" || t == "F" || t == "FALSE" || t == "N";
}

void AddTo(TBAInteger* member, int32_t value) {
    // Adding 0 skips the setter, so the member is not written when nothing changes; the currency
    // variant does the same.
    if (value) member->SetAsInteger(member->GetAsInteger() + value);
}

void AddTo(TBACurrency* member, Currency value) {
    if (value.Scaled) member->SetAsCurrency(curr::Add(member->GetAsCurrency(), value));
}

int32_t CountOf(const std::string& select) {
    const Variant v = ExecuteSqlScalar(select);
    return v.IsEmptyOrNull() ? 0 : static_cast<int32_t>(v.AsInt64());
}

std::string FlatRatePhasesCondition(const std::string& selection) {
    // The selection is placed between ANDs without brackets, so one that contains OR must bring
    // its own. The subqueries refer to PROJEKTPHASE.KERN_ID, so the outer statement must read
    // PROJEKTPHASE under its own name.
    std::string where = "PAUSCHAL=1 AND ABGESCHLOSSEN=1 AND " + selection +
                        " AND NOT EXISTS(SELECT 1 FROM OFFENELEISTUNG WHERE OFFENELEISTUNG.PHASE=PROJEKTPHASE.KERN_ID)"
                        " AND NOT EXISTS(SELECT 1 FROM VERRECHNETELEISTUNG WHERE "
                        "VERRECHNETELEISTUNG.PHASE=PROJEKTPHASE.KERN_ID)";
    // The longer tests are added only when some phase has a parent. They drop a phase if a direct
    // sub-phase has open or billed services, or if a sub-phase has sub-phases itself. The aliases
    // S and SS keep PROJEKTPHASE pointing at the outer row.
    if (CountOf("SELECT COUNT(1) FROM PROJEKTPHASE WHERE PARENTPHASE <> -1") > 0)
        where += " AND NOT EXISTS(SELECT 1 FROM OFFENELEISTUNG O JOIN PROJEKTPHASE S ON O.PHASE=S.KERN_ID WHERE "
                 "S.PARENTPHASE=PROJEKTPHASE.KERN_ID) AND "
                 "NOT EXISTS(SELECT 1 FROM VERRECHNETELEISTUNG V JOIN PROJEKTPHASE S ON V.PHASE=S.KERN_ID WHERE "
                 "S.PARENTPHASE=PROJEKTPHASE.KERN_ID) AND "
                 "NOT EXISTS(SELECT 1 FROM PROJEKTPHASE SS JOIN PROJEKTPHASE S ON SS.PARENTPHASE=S.KERN_ID WHERE "
                 "S.PARENTPHASE=PROJEKTPHASE.KERN_ID)";
    return where;
}

bool CountsWithItsInvoice(TRechnung* invoice) {
    if (!invoice || !IsTrue(invoice->PauschalMember())) return false;
    const std::string id = std::to_string(StoredIdOf(invoice));
    // One service, open or billed, is enough for false; the second count runs only when the first
    // finds none.
    return CountOf("SELECT COUNT(*) FROM OFFENELEISTUNG WHERE RECHNUNG=" + id) == 0 &&
           CountOf("SELECT COUNT(*) FROM VERRECHNETELEISTUNG WHERE RECHNUNG=" + id) == 0;
}

// Expects the name in upper case, as MayReadPeriodSum passes it. An empty result means that no
// service member guards the sum.
std::string GuardingServiceMember(const std::string& name) {
    if (name == "MINUTENINTOFFEN" || name == "MINUTENINTVERRECHNET" || name == "MINUTENINTOFFENUNPROD" ||
        name == "MINUTENINTVERRECHNETUNPROD")
        return "MINUTENINT";
    if (name == "MINUTENEXTOFFEN" || name == "MINUTENEXTVERRECHNET" || name == "MINUTENEXTOFFENUNPROD" ||
        name == "MINUTENEXTVERRECHNETUNPROD")
        return "MINUTENEXT";
    if (name == "WERTINTOFFEN" || name == "WERTINTVERRECHNET" || name == "WERTINTOFFENUNPROD" ||
        name == "WERTINTVERRECHNETUNPROD")
        return "WERTINT";
    if (name == "WERTEXTOFFEN" || name == "WERTEXTVERRECHNET" || name == "WERTEXTOFFENUNPROD" ||
        name == "WERTEXTVERRECHNETUNPROD" || name == "WERTEXTINDIREKT")
        return "WERTEXT";
    if (name == "WERTBEARBEITEROFFEN" || name == "WERTBEARBEITERVERRECHNET") return "WERTBEARBEITER";
    // The costs of a sum: the cost values of its services.
    if (name == "WERTKOSTENOFFEN" || name == "WERTKOSTENVERRECHNET" || name == "KOSTENDIREKT" ||
        name == "KOSTENINDIREKT" || name == "NORMKOSTEN")
        return "WERTKOSTEN";
    return std::string();
}

namespace {

// The members, besides those of services, a stored row's sum is made of:
// closed flat-rate phases and flat-rate invoices without services give
// their planned values, planned costs and discounts, the employees'
// salaries and overheads the direct costs.
struct TSumSource {
    TClass Class;
    const char* Member;
};
std::vector<TSumSource> OtherSourcesOf(const std::string& name, const std::string& guard) {
    if (guard == "WERTEXT")
        return {{TProjektPhase::StaticClass(), "PLANWERTEXT"},
                {TRechnung::StaticClass(), "PAUSCHALBETRAG"},
                {TRechnung::StaticClass(), "TOTALRABATTBETRAG"}};
    if (guard == "WERTINT")
        return {{TProjektPhase::StaticClass(), "PLANWERTEXT"}, {TRechnung::StaticClass(), "PAUSCHALBETRAG"}};
    // Tested by name, not by guard: WERTKOSTENOFFEN shares the guard WERTKOSTEN but has no further
    // sources.
    if (name == "KOSTENDIREKT")
        return {{TProjektPhase::StaticClass(), "PLANKOSTENLEISTUNG"},
                {TBearbeiterVorgabe::StaticClass(), "LOHN"},
                {TBearbeiterVorgabe::StaticClass(), "GEMEINKOSTEN"}};
    return {};
}

}  // namespace

bool MayReadPeriodSum(TQorSession* session, const std::string& member, TKernSubscriber* subscriber) {
    if (!session || session->IsSystemContext()) return true;
    TProjektbearbeiter* login = SessionLogin(session);
    // Without a login the rights are not asked, and a supervisor passes before the name is looked
    // at.
    if (!login || login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber)) return true;
    const std::string name = text::UpperCase(member);
    const std::string guard = GuardingServiceMember(name);
    if (guard.empty()) return true;
    if (!login->HasClassRight(kRightRead, TLeistung::StaticClass(), guard, true, subscriber)) return false;
    // One refusal is enough. WERTEXTOFFEN needs the read right on WERTEXT of the services and also
    // on PLANWERTEXT, PAUSCHALBETRAG and TOTALRABATTBETRAG.
    for (const TSumSource& source : OtherSourcesOf(name, guard))
        if (!login->HasClassRight(kRightRead, source.Class, source.Member, true, subscriber)) return false;
    return true;
}

// Two checks must both pass: what the sum is made of, then the column itself on TAuswertSumme. The
// login is tested up front because the last step calls a method on it.
bool MayReadPeriodColumn(TQorSession* session, const std::string& column) {
    if (!session || session->IsSystemContext() || !SessionLogin(session)) return true;
    if (!MayReadPeriodSum(session, column, nullptr)) return false;
    return SessionLogin(session)->HasClassRight(kRightRead, TAuswertSumme::StaticClass(), text::UpperCase(column), true,
                                                nullptr);
}

}  // namespace kalmor::auswertung
