/*
 * Recalculates the stored sums of an evaluation period. Calculate saves the period without a
 * calculation time, collects its present rows as spares, then feeds open and billed services,
 * flat-rate phases and flat-rate invoices into sum rows. Each source asks Find for the row of a
 * six-part key; it returns the row already in the list, recycles a spare or creates one, so
 * amounts with the same key accumulate. Cost spreading works on the finished rows and therefore
 * follows the sources, and spares still unused are deleted at the end. Prepare must run before the
 * sources, since it sets the target currency and empties the list.
 */
#include "business/evaluations/AuswertProcessor.h"

#include <map>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/Sync.h"
#include "business/evaluations/LeistungSumIterator.h"
#include "business/common/SystemDatabase.h"
#include "business/common/SettingsByName.h"
#include "business/evaluations/SumValues.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kerncore/KernExceptions.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "foundation/xonUtils.h"

namespace kalmor {

namespace {

using auswertung::AddTo;
using auswertung::CountOf;
using auswertung::IsStoredFalse;

// Null becomes -1, the same value the id helpers return for no object, so a row read back gives
// the key it was filed under.
int32_t IntOf(TBAInteger* member) { return member->IsNull() ? -1 : member->GetAsInteger(); }

// The id of the object a reference member (by name) holds; -1 for none.
int32_t ReferencedId(TKernObject* object, const char* member) {
    // A null object and a member that is no reference both end in -1, so callers need no checks of
    // their own.
    auto* ref = object ? dynamic_cast<TKernObjectReference*>(object->FindMemberByName(member)) : nullptr;
    return ref ? StoredIdOf(ref->GetKernObject()) : -1;
}

// An id column of a result row; -1 for null.
int32_t RowIdOf(TLeistungSumIterator& iterator, const std::string& field) {
    const std::string text = text::Trim(iterator.GetRowText(field));
    return text.empty() ? -1 : std::stoi(text);
}

TDateTime DateOfMember(TBADateTime* member) { return member->IsNull() ? 0 : DateOf(member->GetAsDateTime()); }

// The project leader and main employee of work: those frozen on a billed
// invoice when it froze them, else the project's.
void LeadersOf(TRechnung* invoice, TProjekt* projekt, int32_t& projektleiter, int32_t& hb) {
    const bool frozen = invoice && IsTrue(invoice->VerrechnetMember());
    projektleiter = frozen ? IntOf(invoice->verrProjektleiterMember()) : -1;
    hb = frozen ? IntOf(invoice->verrHBMember()) : -1;
    // Each of the two falls back on its own, so an invoice that froze leader 7 but no main
    // employee gives 7 and the project's hb. Open work comes in without an invoice and takes both
    // from the project.
    if (projektleiter == -1) projektleiter = ReferencedId(projekt, "projektleiter");
    if (hb == -1) hb = ReferencedId(projekt, "hb");
}

}  // namespace

// ------------------------------------------------------------ the key

TSumKey::TSumKey(int32_t projekt, int32_t bearbeiter, int32_t hb, int32_t projektleiter, int32_t typ, int32_t phase)
    : TKernKey(Kind::Cardinal), parts_{projekt, bearbeiter, hb, projektleiter, typ, phase} {}

TSumKey::TSumKey(TAuswertSumme* row)
    : TSumKey(IntOf(row->ProjektMember()), IntOf(row->BearbeiterMember()), IntOf(row->HBMember()),
              IntOf(row->ProjektleiterMember()), IntOf(row->TypMember()), IntOf(row->PhaseMember())) {}

uint32_t TSumKey::Hash() const {
    // Adding wraps around in uint32, so -1 parts just subtract: 12, 5, 7, 5, -1, -1 give 27. Keys
    // with the same ids in other places share a hash, for example with employee and leader
    // swapped, and the comparison of the parts in Match tells them apart.
    uint32_t h = 0;
    for (int32_t part : parts_) h += static_cast<uint32_t>(part);
    return h & 0x7FFFFFFF;
}

bool TSumKey::operator==(const TSumKey& other) const {
    for (int i = 0; i < 6; ++i)
        if (parts_[i] != other.parts_[i]) return false;
    return true;
}

bool TSumHashIndex::Match(const TKernKey& key, TObject* item) const {
    return static_cast<const TSumKey&>(key) == TSumKey(static_cast<TAuswertSumme*>(item));
}

uint32_t TSumHashIndex::Hash(TObject* item) const { return TSumKey(static_cast<TAuswertSumme*>(item)).Hash(); }

TAuswertSumList::TAuswertSumList() {
    SetOwnsEntries(false);
    // Find asks index 0, so this index has to be the first one added.
    AddIndex(std::make_unique<TSumHashIndex>());
}

TAuswertSumme* TAuswertSumList::Find(const TSumKey& key) const {
    return static_cast<TAuswertSumme*>(Indexes(0)->Find(key));
}

TAuswertSumme* TAuswertSumList::Row(int32_t i) const { return static_cast<TAuswertSumme*>(Items(i)); }

// ------------------------------------------------------------ the processor

TAuswertProcessor::TAuswertProcessor(TAuswertPeriode* periode)
    : periode_(periode),
      system_(periode ? periode->GetKernSystem() : nullptr),
      sums_(std::make_unique<TAuswertSumList>()) {}

TAuswertProcessor::~TAuswertProcessor() = default;

void TAuswertProcessor::Log(const std::string& message) {
    // Reads the whole log, appends one line with the time and writes it back. It uses periode_
    // unchecked, so Calculate tests the period before its first call.
    TBAxonBlob* log = periode_->CalcLogMember();
    const std::string before = log->IsNull() ? std::string() : log->GetStringRepresentation(1);
    log->SetStringRepresentation(1, before + DateTimeToStr(Now()) + " - " + message + "\n");
}

void TAuswertProcessor::Calculate(bool autoCalc) {
    if (!periode_) throw EKernInternal("TAuswertProcessor.Calculate: no period");
    if (autoCalc && !IsTrue(periode_->doAutocalcMember())) return;
    periode_->CalcLogMember()->SetToNull();
    Log(autoCalc ? "auto calculation started." : "manual calculation started.");
    Prepare();
    SumServices();
    {
        TMemberChangedSuppression sums;
        // Saves loading phases when the database has no flat-rate phase at all. The block ends the
        // suppression object before the next log line.
        if (CountOf("SELECT COUNT(1) FROM PROJEKTPHASE WHERE PAUSCHAL=1") > 0) AddFlatRatePhases();
        AddFlatRateInvoices();
    }
    Log(Format("summation completed. %d sums created.", {sums_->Count()}));
    CalculateCosts();
    Log("cost calculations completed.");
    RemoveOldRows();
    periode_->lastCalcMember()->SetAsDateTime(Now());
    // A manual run leaves the mark alone. An automatic one keeps it while calcUntil is empty or
    // still ahead: an hour before that time the period stays marked, at that time or later the
    // mark is cleared.
    if (autoCalc) {
        TBADate* until = periode_->calcUntilMember();
        periode_->doAutocalcMember()->SetAsBoolean(until->IsNull() || Now() < until->GetAsDateTime());
    }
    Log("calculations completed.");
    GetSyncManager().UpdateDatabase();
    Log("database updated.");
}

void TAuswertProcessor::Prepare() {
    // Saved empty before the work starts, so the database does not show an old calculation time
    // while the sums are being replaced.
    periode_->lastCalcMember()->SetToNull();
    GetSyncManager().UpdateDatabase();
    waehrung_ = periode_->waehrungObject();
    if (!waehrung_) waehrung_ = TWaehrung::GetLeitwaehrung();
    // The previous list goes before its rows are offered for reuse; kept, it would still index
    // them under their old keys.
    sums_ = std::make_unique<TAuswertSumList>();
    oldRows_.clear();
    TKernMultiLink* rows = periode_->summenMember();
    for (int i = 0; i < rows->Count(); ++i)
        if (auto* row = dynamic_cast<TAuswertSumme*>(rows->GetKernObject(i))) oldRows_.push_back(row);
}

TAuswertSumme* TAuswertProcessor::Find(int32_t projekt, int32_t bearbeiter, int32_t hb, int32_t projektleiter,
                                       int32_t typ, int32_t phase) {
    const TSumKey key(projekt, bearbeiter, hb, projektleiter, typ, phase);
    if (TAuswertSumme* found = sums_->Find(key)) return found;
    TAuswertSumme* row = nullptr;
    if (!oldRows_.empty()) {
        // Any spare will do, whatever key it had, since Clear runs and the six key members are
        // written anew.
        row = oldRows_.back();
        oldRows_.pop_back();
    } else {
        row = TKernObject::CreateOfClass<TAuswertSumme>(system_);
        row->periodeMember()->SetKernObject(periode_);
    }
    row->Clear();
    row->ProjektMember()->SetAsInteger(projekt);
    row->BearbeiterMember()->SetAsInteger(bearbeiter);
    row->HBMember()->SetAsInteger(hb);
    row->ProjektleiterMember()->SetAsInteger(projektleiter);
    row->TypMember()->SetAsInteger(typ);
    row->PhaseMember()->SetAsInteger(phase);
    // Add comes after the key members are set, because TSumHashIndex computes the hash from them.
    sums_->Add(row);
    return row;
}

void TAuswertProcessor::SumServices() {
    TOffeneLeistungSumIterator open(false, waehrung_, false), openConverted(true, waehrung_, false);
    TVerrechneteLeistungSumIterator billed(false, waehrung_, false), billedConverted(true, waehrung_, false);
    TMemberChangedSuppression sums;
    Run(open, false);
    Run(openConverted, false);
    Run(billed, true);
    Run(billedConverted, true);
}

void TAuswertProcessor::Run(TLeistungSumIterator& iterator, bool billed) {
    const bool usePhasen = IsTrue(periode_->usePhasenMember()), useTyp = IsTrue(periode_->useTypMember());
    iterator.SetKernSystem(system_);
    iterator.SetUseDateCondition(true);
    iterator.SetDateFrom(DateOfMember(periode_->vonDatumMember()));
    iterator.SetDateTo(DateOfMember(periode_->bisDatumMember()));
    iterator.AddKeyColumn("L.PROJEKT", "PROJEKT");
    // PROD is a key so that a result row is wholly productive or wholly not. With 60 productive
    // and 30 unproductive open minutes for one key, two result rows reach the same sum row:
    // MinutenIntOffen gets 90, MinutenIntOffenUnprod 30.
    iterator.AddKeyColumn("PROJEKTTYP.PRODUKTIV", "PROD");
    iterator.AddKeyColumn("BEARBEITER", "-");
    if (usePhasen) iterator.AddKeyColumn("PHASE", "-");
    if (useTyp) iterator.AddKeyColumn("L.TYP", "TYP");
    // Billed work is also split by invoice, since each invoice may have frozen its own leader and
    // main employee; parts with the same leaders meet again in one row through Find.
    if (billed) iterator.AddKeyColumn("L.RECHNUNG", "RECHNUNG");
    for (iterator.Open(); !iterator.Eof(); iterator.Next()) {
        TProjekt* projekt = iterator.GetProjekt();
        int32_t projektleiter = -1, hb = -1;
        LeadersOf(billed ? iterator.GetRechnung() : nullptr, projekt, projektleiter, hb);
        // Parts the period does not use go in as -1, so without useTyp services that differ in
        // activity alone fall into one row.
        TAuswertSumme* row = Find(RowIdOf(iterator, "PROJEKT"), RowIdOf(iterator, "BEARBEITER"), hb, projektleiter,
                                  useTyp ? RowIdOf(iterator, "TYP") : -1, usePhasen ? RowIdOf(iterator, "PHASE") : -1);
        const int32_t minutenInt = iterator.GetMinutenIntSum();
        const Currency wertExt = iterator.GetWertExtSum();
        AddTo(billed ? row->MinutenExtVerrechnetMember() : row->MinutenExtOffenMember(), iterator.GetMinutenExtSum());
        AddTo(billed ? row->MinutenIntVerrechnetMember() : row->MinutenIntOffenMember(), minutenInt);
        AddTo(billed ? row->WertExtVerrechnetMember() : row->WertExtOffenMember(), wertExt);
        AddTo(billed ? row->WertIntVerrechnetMember() : row->WertIntOffenMember(), iterator.GetWertIntSum());
        AddTo(row->KostenDirektMember(), iterator.GetWertKostenSum());
        AddTo(row->LeistungCountMember(), iterator.GetCount());
        if (IsStoredFalse(iterator.GetRowText("PROD"))) {
            AddTo(billed ? row->MinutenIntVerrechnetUnprodMember() : row->MinutenIntOffenUnprodMember(), minutenInt);
            AddTo(billed ? row->WertExtVerrechnetUnprodMember() : row->WertExtOffenUnprodMember(), wertExt);
        }
    }
}

double TAuswertProcessor::FactorOf(TProjekt* projekt, double day) const {
    TWaehrung* from = projekt ? projekt->WaehrungObject() : nullptr;
    // The rate is 1 when the project, its currency or the period's currency is missing, which
    // leaves the amount unconverted.
    return !from || !waehrung_ ? 1.0 : from->GetKursTo(waehrung_, day);
}

void TAuswertProcessor::AddFlatRatePhases() {
    const std::string where = auswertung::FlatRatePhasesCondition(
        SqlHelper().BetweenDates("ABSCHLUSSDATUM", DateOfMember(periode_->vonDatumMember()),
                                 DateOfMember(periode_->bisDatumMember())));
    TKernClassRTInfo* info = system_->GetSystemRTInfo()->FindClassByExpressionName("Projektphase");
    std::unique_ptr<TKernObjectList> phases(TKernObjectList::CreateTypedList(system_, info->GetObjectClass()));
    system_->FetchObjectsBySQLCondition(phases.get(), info, where, "");
    for (int i = 0; i < phases->Count(); ++i) {
        auto* phase = static_cast<TProjektPhase*>(phases->GetKernObject(i));
        TRechnung* invoice = phase->RechnungObject();
        if (auswertung::CountsWithItsInvoice(invoice)) continue;  // counted with the flat-rate invoices
        TProjekt* projekt = phase->GetProjekt();
        int32_t projektleiter = -1, hb = -1;
        LeadersOf(invoice, projekt, projektleiter, hb);
        // The leader's id fills both the employee and the leader part of the key, as a phase
        // without services has no employee of its own.
        TAuswertSumme* row = Find(ReferencedId(phase, "projekt"), projektleiter, hb, projektleiter, -1, StoredIdOf(phase));
        const double factor = FactorOf(projekt, DateOfMember(phase->AbschlussDatumMember()));
        const bool billed = IsTrue(phase->verrechnetMember());
        const Currency planned = phase->PlanWertExtMember()->GetAsCurrency();
        const Currency value = curr::MulFactor(planned, factor);
        AddTo(billed ? row->WertExtVerrechnetMember() : row->WertExtOffenMember(), value);
        AddTo(billed ? row->WertIntVerrechnetMember() : row->WertIntOffenMember(), value);
        AddTo(row->KostenDirektMember(), curr::MulFactor(phase->PlanKostenLeistungMember()->GetAsCurrency(), factor));
        if (invoice && IsTrue(invoice->RabattMember())) {
            const Currency total = invoice->LeistWertExtMember()->GetAsCurrency();
            // The phase bears the invoice discount in proportion to its planned value, and the
            // external value alone is reduced. With services of 1000, a discount of 100 and 250
            // planned, d is 100 × 250 / 1000 = 25, converted by the factor before it is taken off.
            // Both Scaled values carry the same scale, so it cancels out; a zero total gives no
            // discount instead of a division by zero.
            const Currency d = total.Scaled == 0
                                   ? Currency{}
                                   : curr::MulDiv(invoice->TotalRabattBetragMember()->GetAsCurrency(), planned.Scaled,
                                                  total.Scaled);
            AddTo(billed ? row->WertExtVerrechnetMember() : row->WertExtOffenMember(),
                  curr::Neg(curr::MulFactor(d, factor)));
        }
    }
}

void TAuswertProcessor::AddFlatRateInvoices() {
    const TDateTime from = DateOfMember(periode_->vonDatumMember()), to = DateOfMember(periode_->bisDatumMember());
    const std::string where =
        "PAUSCHAL=1 AND (" + SqlHelper().BetweenDates("SQLVALUTADATUM", from, to) +
        ") AND (SELECT COUNT(*) FROM OFFENELEISTUNG WHERE OFFENELEISTUNG.RECHNUNG=RECHNUNG.KERN_ID)=0"
        " AND (SELECT COUNT(*) FROM VERRECHNETELEISTUNG WHERE VERRECHNETELEISTUNG.RECHNUNG=RECHNUNG.KERN_ID)=0";
    TKernClassRTInfo* info = system_->GetSystemRTInfo()->FindClassByExpressionName("Rechnung");
    std::unique_ptr<TKernObjectList> invoices(TKernObjectList::CreateTypedList(system_, info->GetObjectClass()));
    system_->FetchObjectsBySQLCondition(invoices.get(), info, where, "");
    for (int i = 0; i < invoices->Count(); ++i) {
        auto* invoice = static_cast<TRechnung*>(invoices->GetKernObject(i));
        const TDateTime valuta = DateOfMember(invoice->ValutaDatumMember());
        if (valuta < from || valuta > to) continue;
        TProjekt* projekt = invoice->ProjektObject();
        int32_t projektleiter = -1, hb = -1;
        LeadersOf(invoice, projekt, projektleiter, hb);
        TAuswertSumme* row = Find(ReferencedId(invoice, "projekt"), projektleiter, hb, projektleiter, -1, -1);
        const double factor = FactorOf(projekt, valuta);
        const Currency p = curr::MulFactor(invoice->PauschalBetragMember()->GetAsCurrency(), factor);
        const Currency r = curr::MulFactor(invoice->TotalRabattBetragMember()->GetAsCurrency(), factor);
        const bool billed = IsTrue(invoice->VerrechnetMember());
        // The internal value keeps the amount before the discount: 1000 less 100 gives 900
        // external and 1000 internal.
        AddTo(billed ? row->WertExtVerrechnetMember() : row->WertExtOffenMember(), curr::Sub(p, r));
        AddTo(billed ? row->WertIntVerrechnetMember() : row->WertIntOffenMember(), p);
    }
}

void TAuswertProcessor::CalculateCosts() {
    if (GetPropertyAsString("Kostenberechnung") != "Lohn-/Gemeinkosten") return;
    Log("Berechne Lohn-/Gemeinkosten Anteile.");
    struct TBearbRec {
        Currency Kosten{};
        int64_t Minuten = 0;
    };
    const TDateTime from = DateOfMember(periode_->vonDatumMember()), to = DateOfMember(periode_->bisDatumMember());
    std::map<int32_t, TBearbRec> employees;
    // Widened before adding, so two large minute counts cannot overflow int32.
    auto minutesOf = [](TAuswertSumme* row) -> int64_t {
        return int64_t{row->MinutenIntOffenMember()->GetAsInteger()} + row->MinutenIntVerrechnetMember()->GetAsInteger();
    };
    for (int32_t i = 0; i < sums_->Count(); ++i) {
        TAuswertSumme* row = sums_->Row(i);
        const int32_t id = IntOf(row->BearbeiterMember());
        // Salary and overhead are fetched once, when an employee's first row is met; an id that
        // finds no employee keeps costs of 0.
        auto [it, created] = employees.try_emplace(id);
        if (created)
            if (auto* employee =
                    dynamic_cast<TProjektbearbeiter*>(FindStoredObject(system_, id, "Projektbearbeiter")))
                it->second.Kosten = curr::Add(employee->GetLohn(from, to), employee->GetGemeinkosten(from, to));
        it->second.Minuten += minutesOf(row);
    }
    TMemberChangedSuppression costs;
    for (int32_t i = 0; i < sums_->Count(); ++i) {
        TAuswertSumme* row = sums_->Row(i);
        const TBearbRec& rec = employees[IntOf(row->BearbeiterMember())];
        // Costs of 6000 over rows of 600 and 1200 minutes become 2000 and 4000. Minutes of 0 in
        // total would divide by zero, so such an employee's rows get cost 0, replacing what was
        // summed before.
        row->KostenDirektMember()->SetAsCurrency(rec.Minuten == 0 ? Currency{}
                                                                  : curr::MulDiv(rec.Kosten, minutesOf(row), rec.Minuten));
    }
}

void TAuswertProcessor::RemoveOldRows() {
    while (!oldRows_.empty()) {
        TAuswertSumme* row = oldRows_.back();
        oldRows_.pop_back();
        // Taken out of the period's link before it is deleted, so the period keeps no reference to
        // a deleted row.
        row->periodeMember()->SetKernObject(nullptr);
        row->Delete();
    }
}

void AutoCalcAllPeriods(TKernSystem* system) {
    TKernClass* periods = system->GetClassByExpressionName("AuswertPeriode");
    std::vector<TAuswertPeriode*> marked;
    for (int i = 0; i < periods->Count(); ++i)
        if (auto* periode = dynamic_cast<TAuswertPeriode*>(periods->GetKernObject(i)))
            if (IsTrue(periode->doAutocalcMember())) marked.push_back(periode);
    // The marked periods are gathered first, because a calculation creates and deletes objects,
    // clears marks and saves, which should not happen while the class extent is walked. Each
    // period gets its own processor, so neither rows nor currency carry over.
    for (TAuswertPeriode* periode : marked) TAuswertProcessor(periode).Calculate(true);
}

}  // namespace kalmor
