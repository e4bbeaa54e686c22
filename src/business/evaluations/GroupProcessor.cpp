/*
 * Sums services and planned flat-rate amounts into one entry per combination of the chosen
 * dimensions. The settings must be in place before Execute, which streams iterator rows through
 * Run, then adds flat-rate phases and invoices, and last fills empty periods. These steps meet in
 * FindOrCreate, which looks a six-part key up in the hash-indexed list and makes a zeroed entry
 * when none matches, so services and flat rates with the same key share an entry. SortResult then
 * hands the entries over in grouping order. Results add up in sums_, which starts empty in the
 * constructor, so each evaluation needs its own processor.
 */
#include "business/evaluations/GroupProcessor.h"

#include <algorithm>
#include <functional>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/WithheldValues.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/evaluations/LeistungSumIterator.h"
#include "business/common/SystemDatabase.h"
#include "business/evaluations/SumValues.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonUtils.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSortedList.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "kern/xonSortComparer.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

using auswertung::AddTo;
using auswertung::CountOf;
using auswertung::IsStoredFalse;

// An IN list holds at most this many ids; longer lists are joined with OR.
constexpr size_t kIdsPerList = 1000;

// "<column> in (<ids>)" over the stored objects of the list (an object not
// yet stored has no rows to match: none gives a condition that is false).
std::string InCondition(const std::string& column, TKernObjectList* list) {
    // Splits the ids into lists of kIdsPerList: 2500 stored objects give three lists of 1000, 1000
    // and 500 ids, joined with OR.
    std::vector<std::string> ids;
    for (int i = 0; i < list->Count(); ++i)
        if (const int32_t id = StoredIdOf(list->GetKernObject(i)); id != -1) ids.push_back(std::to_string(id));
    // An empty "in ()" is not valid SQL in common dialects, so a list without stored objects
    // becomes a condition that matches no row.
    if (ids.empty()) return "1=0";
    std::string condition;
    for (size_t from = 0; from < ids.size(); from += kIdsPerList) {
        std::string part;
        for (size_t i = from; i < std::min(ids.size(), from + kIdsPerList); ++i) part += (i > from ? "," : "") + ids[i];
        condition += (from ? " OR " : "") + column + " in (" + part + ")";
    }
    // Several lists need the outer parentheses, because AND binds tighter than OR and the result
    // is joined to other conditions. With exactly 1000 ids there is a single list and no OR to
    // protect.
    return ids.size() > kIdsPerList ? "(" + condition + ")" : condition;
}

// Joins the stored ids with commas, for example "3,7,9", and gives an empty text when nothing
// qualifies, which callers must test before building an IN list. The filter is asked only for
// stored objects; without one they all pass.
std::string IdText(TKernObjectList* list, const std::function<bool(TKernObject*)>& keep = nullptr) {
    std::string text;
    for (int i = 0; i < list->Count(); ++i) {
        TKernObject* object = list->GetKernObject(i);
        const int32_t id = StoredIdOf(object);
        if (id == -1 || (keep && !keep(object))) continue;
        text += (text.empty() ? "" : ",") + std::to_string(id);
    }
    return text;
}

// Compares by pointer, not by id. A null object is never contained, so a phase or invoice without
// a project or employee drops out as soon as the matching restriction list is set.
bool Contains(TKernObjectList* list, TKernObject* object) {
    if (!object) return false;
    for (int i = 0; i < list->Count(); ++i)
        if (list->GetKernObject(i) == object) return true;
    return false;
}

// The employee responsible for an invoice: for a billed one its frozen
// project leader, else the leader of its project.
TProjektbearbeiter* ResponsibleOf(TRechnung* invoice) {
    // A billed invoice keeps the leader recorded on it, so a later change of the project's leader
    // does not move its value to another employee.
    if (IsTrue(invoice->VerrechnetMember())) {
        TBAInteger* frozen = invoice->verrProjektleiterMember();
        const int32_t id = frozen->IsNull() ? -1 : frozen->GetAsInteger();
        return static_cast<TProjektbearbeiter*>(FindStoredObject(invoice->GetKernSystem(), id, "Projektbearbeiter"));
    }
    TProjekt* projekt = invoice->ProjektObject();
    return projekt ? projekt->projektleiterObject() : nullptr;
}

// A project without a type, or no project at all, counts as productive.
bool IsUnproductive(TProjekt* projekt) {
    TProjektTyp* type = projekt ? projekt->typObject() : nullptr;
    return type && !IsTrue(type->ProduktivMember());
}

// Loads the objects that match an SQL condition into a new typed list, which the caller owns. The
// class name must be one the run-time information knows, since the result of the lookup is used
// unchecked.
std::unique_ptr<TKernObjectList> Fetch(const char* className, const std::string& where) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(className);
    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(system, info->GetObjectClass()));
    system->FetchObjectsBySQLCondition(list.get(), info, where, "");
    return list;
}

}  // namespace

// ------------------------------------------------------------ the key

TGroupSumKey::TGroupSumKey(TDateTime datum, TKernObject* projekt, TKernObject* bearbeiter, TKernObject* phase,
                           TKernObject* typ, TKernObject* rechnung)
    : TKernKey(Kind::Object), datum_(datum), parts_{projekt, bearbeiter, phase, typ, rechnung} {}

// Rebuilds the key from the members FindOrCreate filled. A null date reads as 0, the same value
// DateKey gives without a period, so such an entry is found again.
TGroupSumKey::TGroupSumKey(TLeistSum* sum)
    : TGroupSumKey(sum->datumMember()->IsNull() ? 0 : sum->datumMember()->GetAsDateTime(),
                   sum->ProjektMember()->GetKernObject(), sum->BearbeiterMember()->GetKernObject(),
                   sum->PhaseMember()->GetKernObject(), sum->TypMember()->GetKernObject(),
                   sum->RechnungMember()->GetKernObject()) {}

uint32_t TGroupSumKey::Hash() const {
    // The date goes through a signed 64-bit integer because converting a negative floating-point
    // value straight to an unsigned type is undefined. The time of day is cut off here, which only
    // costs hash spread: equality still compares the full value.
    uint32_t h = static_cast<uint32_t>(static_cast<int64_t>(datum_));
    // Multiplying before mixing in each part makes the position count, so the same object as
    // project or as employee usually leads to different hashes.
    for (TKernObject* part : parts_) h = (h * 31u) ^ KernReferenceHash(part);
    // Clears the top bit, so the hash stays non-negative when read as a signed 32-bit number.
    return h & 0x7FFFFFFF;
}

// Two keys are equal when the dates match exactly and each part is the same object; two null parts
// match too.
bool TGroupSumKey::operator==(const TGroupSumKey& other) const {
    return datum_ == other.datum_ && std::equal(std::begin(parts_), std::end(parts_), std::begin(other.parts_));
}

// The key passed in must be a TGroupSumKey, as the cast is unchecked. Hash and Match both derive
// the item's key from its current members, so these six members must not change while the entry is
// in the list.
bool TGroupSumHashIndex::Match(const TKernKey& key, TObject* item) const {
    return static_cast<const TGroupSumKey&>(key) == TGroupSumKey(static_cast<TLeistSum*>(item));
}

uint32_t TGroupSumHashIndex::Hash(TObject* item) const { return TGroupSumKey(static_cast<TLeistSum*>(item)).Hash(); }

TGroupSumList::TGroupSumList() {
    SetOwnsEntries(false);
    // The only index, and therefore number 0, which Find relies on. Another index has to be added
    // after it.
    AddIndex(std::make_unique<TGroupSumHashIndex>());
}

TLeistSum* TGroupSumList::Find(const TGroupSumKey& key) const { return static_cast<TLeistSum*>(Indexes(0)->Find(key)); }

TLeistSum* TGroupSumList::Sum(int32_t i) const { return static_cast<TLeistSum*>(Items(i)); }

// ------------------------------------------------------------ the processor

TGroupProcessor::TGroupProcessor() : sums_(std::make_unique<TGroupSumList>()) {}

TGroupProcessor::~TGroupProcessor() = default;

// Upper case is needed because Has, Execute and SortResult compare with upper-case words.
void TGroupProcessor::SetGroupBy(const std::string& text) { groupBy_ = text::UpperCase(text); }

bool TGroupProcessor::Has(const char* dimension) const { return groupBy_.find(dimension) != std::string::npos; }

TDateTime TGroupProcessor::DateKey(TDateTime date) const {
    // If the text names several periods, the first test that succeeds decides, from day to year.
    // With MONTH, 15 March 2024 becomes 1 March 2024, so all days of that month share a key.
    if (Has("DAY")) return DateOf(date);
    if (Has("WEEK")) return FirstDayOfWeek(date);
    if (Has("MONTH")) return FirstDayOfMonth(date);
    if (Has("YEAR")) return FirstDayOfYear(date);
    return 0;
}

void TGroupProcessor::InitIterator(TLeistungSumIterator& iterator) {
    iterator.SetKernSystem(TKernSystem::DefaultSystem());
    iterator.SetUseDateCondition(UseDateCondition);
    iterator.SetDateFrom(DateFrom);
    iterator.SetDateTo(DateTo);
    // A null list means no restriction, while an empty one is an error. The exception leaves
    // before Run opens the iterator.
    if (ProjektList) {
        if (ProjektList->Count() == 0) throw Exception("TGroupProcessor.InitIterator: ProjektList empty");
        iterator.Conditions().push_back(InCondition("L.PROJEKT", ProjektList));
    }
    if (BearbeiterList) {
        if (BearbeiterList->Count() == 0) throw Exception("TGroupProcessor.InitIterator: BearbeiterList empty");
        iterator.Conditions().push_back(InCondition("L.BEARBEITER", BearbeiterList));
    }
    if (PhaseList) {
        if (PhaseList->Count() == 0) throw Exception("TGroupProcessor.InitIterator: PhaseList empty");
        iterator.Conditions().push_back(InCondition("L.PHASE", PhaseList));
    }
    if (Has("PROJEKT")) iterator.AddKeyColumn("L.PROJEKT", "PROJEKT");
    // Added whatever the grouping is, since Run reads PROD from each row to fill the unproductive
    // sums. It is no part of the entry key: productive and unproductive rows with the same key end
    // in the same entry.
    iterator.AddKeyColumn("PROJEKTTYP.PRODUKTIV", "PROD");
    if (Has("BEARBEITER")) iterator.AddKeyColumn("BEARBEITER", "-");
    if (Has("PHASE")) iterator.AddKeyColumn("PHASE", "-");
    if (Has("TYP")) iterator.AddKeyColumn("L.TYP", "TYP");
    if (Has("RECHNUNG")) iterator.AddKeyColumn("L.RECHNUNG", "RECHNUNG");
    // The key column is the plain date also for weeks, months and years; Run folds it into the
    // period through DateKey, so several rows can add to one entry.
    if (Has("DAY") || Has("MONTH") || Has("WEEK") || Has("YEAR")) iterator.AddKeyColumn("L.DATUM", "DATUM");
    if (!Condition.empty()) iterator.Conditions().push_back(Condition);
}

TLeistSum* TGroupProcessor::FindOrCreate(TDateTime datum, TKernObject* projekt, TKernObject* bearbeiter,
                                         TKernObject* phase, TKernObject* typ, TKernObject* rechnung) {
    const TGroupSumKey key(datum, projekt, bearbeiter, phase, typ, rechnung);
    if (TLeistSum* found = sums_->Find(key)) return found;
    auto* sum = TKernObject::CreateOfClass<TLeistSum>(TKernSystem::DefaultSystem());
    {
        // Holds back change notifications while the new entry is filled.
        TMemberChangedSuppression keys;
        sum->datumMember()->SetAsDateTime(datum);
        sum->ProjektMember()->SetKernObject(projekt);
        sum->BearbeiterMember()->SetKernObject(bearbeiter);
        sum->PhaseMember()->SetKernObject(phase);
        sum->TypMember()->SetKernObject(typ);
        sum->RechnungMember()->SetKernObject(rechnung);
        // The sums start at zero rather than null, so an entry made only to fill a gap shows
        // zeros.
        for (TBAInteger* m : {sum->MinutenIntOffenMember(), sum->MinutenIntVerrechnetMember(),
                              sum->MinutenExtOffenMember(), sum->MinutenExtVerrechnetMember(),
                              sum->MinutenIntOffenUnprodMember(), sum->MinutenIntVerrechnetUnprodMember(),
                              sum->MinutenExtOffenUnprodMember(), sum->MinutenExtVerrechnetUnprodMember(),
                              sum->LeistungCountMember()})
            m->SetAsInteger(0);
        for (TxonCurrency* m : {(sum->WertIntOffenMember()), sum->WertIntVerrechnetMember(),
                               sum->WertExtOffenMember(), sum->WertExtVerrechnetMember(), sum->WertKostenOffenMember(),
                               sum->WertKostenVerrechnetMember(), sum->WertBearbeiterOffenMember(),
                               sum->WertBearbeiterVerrechnetMember(), sum->WertIntOffenUnprodMember(),
                               sum->WertIntVerrechnetUnprodMember(), sum->WertExtOffenUnprodMember(),
                               sum->WertExtVerrechnetUnprodMember()})
            m->SetAsCurrency(Currency{});
    }
    // Added only now, because the index computes the hash from the key members set above.
    sums_->Add(sum);
    return sum;
}

void TGroupProcessor::Run(std::unique_ptr<TLeistungSumIterator> iterator, bool billed) {
    // The discount setting and the conditions must be in place before Open.
    iterator->SetApplyDiscount(ApplyDiscount);
    InitIterator(*iterator);
    TMemberChangedSuppression sums;
    for (iterator->Open(); !iterator->Eof(); iterator->Next()) {
        // A dimension that is not grouped by has no key column, so its getter is not called and
        // null takes its place. Rows that differ only in such a dimension therefore share an
        // entry.
        TLeistSum* e = FindOrCreate(DateKey(iterator->GetRowDatum()), Has("PROJEKT") ? iterator->GetProjekt() : nullptr,
                                    Has("BEARBEITER") ? iterator->GetBearbeiter() : nullptr,
                                    Has("PHASE") ? iterator->GetPhase() : nullptr,
                                    Has("TYP") ? iterator->GetTyp() : nullptr,
                                    Has("RECHNUNG") ? iterator->GetRechnung() : nullptr);
        const int32_t minutenExt = iterator->GetMinutenExtSum(), minutenInt = iterator->GetMinutenIntSum();
        const Currency wertExt = iterator->GetWertExtSum(), wertInt = iterator->GetWertIntSum();
        AddTo(billed ? e->MinutenExtVerrechnetMember() : e->MinutenExtOffenMember(), minutenExt);
        AddTo(billed ? e->MinutenIntVerrechnetMember() : e->MinutenIntOffenMember(), minutenInt);
        AddTo(billed ? e->WertExtVerrechnetMember() : e->WertExtOffenMember(), wertExt);
        AddTo(billed ? e->WertIntVerrechnetMember() : e->WertIntOffenMember(), wertInt);
        AddTo(billed ? e->WertBearbeiterVerrechnetMember() : e->WertBearbeiterOffenMember(),
              iterator->GetWertBearbeiterSum());
        AddTo(billed ? e->WertKostenVerrechnetMember() : e->WertKostenOffenMember(), iterator->GetWertKostenSum());
        AddTo(e->LeistungCountMember(), iterator->GetCount());
        // The unproductive sums are a part of the totals, not an addition to them: 60 open
        // internal minutes on an unproductive project raise both MinutenIntOffen and
        // MinutenIntOffenUnprod by 60.
        if (IsStoredFalse(iterator->GetRowText("PROD"))) {
            AddTo(billed ? e->MinutenIntVerrechnetUnprodMember() : e->MinutenIntOffenUnprodMember(), minutenInt);
            AddTo(billed ? e->MinutenExtVerrechnetUnprodMember() : e->MinutenExtOffenUnprodMember(), minutenExt);
            AddTo(billed ? e->WertIntVerrechnetUnprodMember() : e->WertIntOffenUnprodMember(), wertInt);
            AddTo(billed ? e->WertExtVerrechnetUnprodMember() : e->WertExtOffenUnprodMember(), wertExt);
        }
    }
}

void TGroupProcessor::Execute() {
    // Set before the first run, as the iterators and later FactorOf work with this currency. The
    // choice stays in the setting afterwards.
    if (!Waehrung) Waehrung = TWaehrung::GetLeitwaehrung();
    Run(std::make_unique<TOffeneLeistungSumIterator>(false, Waehrung, NoConversion), false);
    // Without conversion the first iterator is told so and the converting pass is left out, for
    // open services here and for billed ones below.
    if (!NoConversion) Run(std::make_unique<TOffeneLeistungSumIterator>(true, Waehrung, false), false);
    Run(std::make_unique<TVerrechneteLeistungSumIterator>(false, Waehrung, NoConversion), true);
    if (!NoConversion) Run(std::make_unique<TVerrechneteLeistungSumIterator>(true, Waehrung, false), true);
    if (!SkipFlatRate) AddFlatRate();
    // Has to come last: periods that contain only flat-rate amounts must already have their
    // entries, or they would be taken for gaps. Only the first dimension decides, so
    // "PROJEKT,MONTH" gets no filling.
    if (groupBy_.starts_with("MONTH") || groupBy_.starts_with("YEAR")) FillGaps();
}

// ------------------------------------------------------------ flat rates

std::string TGroupProcessor::FlatRateDateCondition(const std::string& column) const {
    // A condition that is true for every row lets the callers append it with AND without a special
    // case.
    if (!UseDateCondition || (DateFrom == 0 && DateTo == 0)) return "1=1";
    if (DateFrom != 0 && DateTo != 0) return SqlHelper().BetweenDates(column, DateFrom, DateTo);
    if (DateFrom != 0) return column + " >= " + SqlHelper().QuotedDate(DateFrom);
    return column + " <= " + SqlHelper().QuotedDate(DateTo);
}

// Falls back to 1 also when the project has no currency or no target currency is set, which leaves
// the amount unchanged.
double TGroupProcessor::FactorOf(TProjekt* projekt, TDateTime day) const {
    TWaehrung* from = projekt ? projekt->WaehrungObject() : nullptr;
    return NoConversion || !from || !Waehrung ? 1.0 : from->GetKursTo(Waehrung, day);
}

// Planned work without services: its value counts as external and internal
// value (and as unproductive on a type that is not productive).
namespace {

// Adds a flat-rate phase's or invoice's value, scaled, to a sum: a value the
// reader may not read withholds the sum (business/common/WithheldValues.h),
// which then stays withheld whatever is added to it.
void AddChecked(TBACurrency* member, const TCheckedAmount& value, double factor) {
    if (value.Withheld) SetWithheld(member, true);
    else AddTo(member, curr::MulFactor(value.Value, factor));
}

}  // namespace

// Planned amounts touch values only; the minutes and LeistungCount of the entry stay as they are.
void TGroupProcessor::AddPlanned(TLeistSum* e, bool billed, TProjekt* projekt, const TCheckedAmount& value,
                                 double factor) {
    AddChecked(billed ? e->WertExtVerrechnetMember() : e->WertExtOffenMember(), value, factor);
    AddChecked(billed ? e->WertIntVerrechnetMember() : e->WertIntOffenMember(), value, factor);
    if (IsUnproductive(projekt))
        AddChecked(billed ? e->WertExtVerrechnetUnprodMember() : e->WertExtOffenUnprodMember(), value, factor);
}

void TGroupProcessor::AddFlatRate() {
    TMemberChangedSuppression sums;
    // Spares the phase query and its loop when no flat-rate phase exists at all.
    if (CountOf("SELECT COUNT(1) FROM PROJEKTPHASE WHERE PAUSCHAL=1") > 0)
        AddFlatRatePhases(FlatRateDateCondition("ABSCHLUSSDATUM"));
    // Flat-rate invoices are booked without a phase, so none of them can belong to a restriction
    // by phases.
    if (!PhaseList) AddFlatRateInvoices(FlatRateDateCondition("SQLVALUTADATUM"));
}

void TGroupProcessor::AddFlatRatePhases(const std::string& dateCondition) {
    // Collects the ids of both restriction lists as a union, only to narrow the query. The checks
    // in the loop below enforce that a phase satisfies each list that is set.
    std::string ids;
    if (ProjektList)
        for (int i = 0; i < ProjektList->Count(); ++i)
            if (auto* projekt = dynamic_cast<TProjekt*>(ProjektList->GetKernObject(i))) {
                const std::string more = IdText(projekt->AllePhasenMember(), [](TKernObject* o) {
                    auto* phase = static_cast<TProjektPhase*>(o);
                    return IsTrue(phase->PauschalMember()) && IsTrue(phase->AbgeschlossenMember());
                });
                if (!more.empty()) ids += (ids.empty() ? "" : ",") + more;
            }
    if (PhaseList) {
        const std::string more = IdText(PhaseList);
        if (!more.empty()) ids += (ids.empty() ? "" : ",") + more;
    }
    // Without ids the IN part is left out, as an empty IN list would be invalid. The query then
    // loads more phases than wanted, for example when the chosen projects have no closed flat-rate
    // phase, and the loop drops them.
    const std::unique_ptr<TKernObjectList> phases = Fetch(
        "Projektphase", auswertung::FlatRatePhasesCondition(
                            dateCondition + (ids.empty() ? std::string() : " AND (KERN_ID IN (" + ids + "))")));
    for (int i = 0; i < phases->Count(); ++i) {
        auto* phase = static_cast<TProjektPhase*>(phases->GetKernObject(i));
        TRechnung* invoice = phase->RechnungObject();
        // Skipping here keeps the amount from being counted twice.
        if (auswertung::CountsWithItsInvoice(invoice)) continue;  // counted with the flat-rate invoices
        TProjekt* projekt = phase->GetProjekt();
        // The frozen leader applies only when the phase's invoice is billed. Otherwise the leader
        // comes from the phase's own project, also when there is no invoice yet.
        TProjektbearbeiter* employee = invoice && IsTrue(invoice->VerrechnetMember())
                                           ? ResponsibleOf(invoice)
                                           : (projekt ? projekt->projektleiterObject() : nullptr);
        if (ProjektList && !Contains(ProjektList, projekt)) continue;
        if (BearbeiterList && !Contains(BearbeiterList, employee)) continue;
        if (PhaseList && !Contains(PhaseList, phase)) continue;
        const TDateTime closed = phase->AbschlussDatumMember()->IsNull() ? 0 : phase->AbschlussDatumMember()->GetAsDateTime();
        // A planned amount has no activity, so the type part is null even when TYP is a dimension.
        TLeistSum* e = FindOrCreate(DateKey(closed), Has("PROJEKT") ? projekt : nullptr,
                                    Has("BEARBEITER") ? employee : nullptr, Has("PHASE") ? phase : nullptr, nullptr,
                                    Has("RECHNUNG") ? invoice : nullptr);
        const double factor = FactorOf(projekt, closed);
        // The phase's own flag chooses between open and billed sums, not that of the invoice.
        const bool billed = IsTrue(phase->verrechnetMember());
        const TCheckedAmount planned = CheckedAmountOf(phase->PlanWertExtMember());
        AddPlanned(e, billed, projekt, planned, factor);
        AddChecked(billed ? e->WertKostenVerrechnetMember() : e->WertKostenOffenMember(),
                   CheckedAmountOf(phase->PlanKostenLeistungMember()), factor);
        // The invoice's discount is spread over its phases by their share of the external value.
        // With a discount of 1000, an invoice value of 10000 and a planned value of 2500, this
        // phase takes 1000 * 2500 / 10000 = 250, subtracted from the external value only.
        if (ApplyDiscount && invoice && IsTrue(invoice->RabattMember())) {
            const Currency total = invoice->LeistWertExtMember()->GetAsCurrency();
            const TCheckedAmount discount = CheckedAmountOf(invoice->TotalRabattBetragMember());
            // The share reveals something of both amounts, so it is withheld when either of them
            // is. It starts at zero and stays there when the invoice value is zero, which also
            // avoids a division by zero.
            TCheckedAmount d(Currency{}, discount.Withheld || planned.Withheld);
            if (!d.Withheld && total.Scaled != 0) d = curr::MulDiv(discount.Value, planned.Value.Scaled, total.Scaled);
            AddChecked(billed ? e->WertExtVerrechnetMember() : e->WertExtOffenMember(),
                       TCheckedAmount(curr::Neg(d.Value), d.Withheld), factor);
        }
    }
}

void TGroupProcessor::AddFlatRateInvoices(const std::string& dateCondition) {
    // The date condition is wrapped in parentheses so that it stays one term among the ANDs.
    std::string where = "PAUSCHAL=1 AND (" + dateCondition + ")";
    if (ProjektList) where += " AND (" + InCondition("PROJEKT", ProjektList) + ")";
    if (BearbeiterList)
        where += " AND (PROJEKT IN (SELECT KERN_ID FROM PROJEKT WHERE " + InCondition("PROJEKTLEITER", BearbeiterList) +
                 "))";
    where += " AND (SELECT COUNT(*) FROM OFFENELEISTUNG WHERE OFFENELEISTUNG.RECHNUNG=RECHNUNG.KERN_ID)=0"
             " AND (SELECT COUNT(*) FROM VERRECHNETELEISTUNG WHERE VERRECHNETELEISTUNG.RECHNUNG=RECHNUNG.KERN_ID)=0";
    const std::unique_ptr<TKernObjectList> invoices = Fetch("Rechnung", where);
    for (int i = 0; i < invoices->Count(); ++i) {
        auto* invoice = static_cast<TRechnung*>(invoices->GetKernObject(i));
        const TDateTime valuta = invoice->ValutaDatumMember()->IsNull() ? 0 : invoice->ValutaDatumMember()->GetAsDateTime();
        // Checks the range again on the loaded object. A missing value date counts as 0 and so
        // fails once a start date is set.
        if (UseDateCondition && ((DateFrom != 0 && valuta < DateFrom) || (DateTo != 0 && valuta > DateTo))) continue;
        TProjekt* projekt = invoice->ProjektObject();
        TProjektbearbeiter* employee = ResponsibleOf(invoice);
        if (ProjektList && !Contains(ProjektList, projekt)) continue;
        // The statement compares the project's current leader, while this compares the responsible
        // employee, who for a billed invoice is the frozen one. An invoice has to pass both.
        if (BearbeiterList && !Contains(BearbeiterList, employee)) continue;
        // Phase and type are null, so when grouped by them these amounts gather in an entry
        // without phase or type.
        TLeistSum* e = FindOrCreate(DateKey(valuta), Has("PROJEKT") ? projekt : nullptr,
                                    Has("BEARBEITER") ? employee : nullptr, nullptr, nullptr,
                                    Has("RECHNUNG") ? invoice : nullptr);
        const double factor = FactorOf(projekt, valuta);
        const bool billed = IsTrue(invoice->VerrechnetMember());
        AddPlanned(e, billed, projekt, CheckedAmountOf(invoice->PauschalBetragMember()), factor);
        // The discount belongs to this one invoice, so it is subtracted whole, without the sharing
        // used for phases.
        if (ApplyDiscount && IsTrue(invoice->RabattMember())) {
            const TCheckedAmount discount = CheckedAmountOf(invoice->TotalRabattBetragMember());
            AddChecked(billed ? e->WertExtVerrechnetMember() : e->WertExtOffenMember(),
                       TCheckedAmount(curr::Neg(discount.Value), discount.Withheld), factor);
        }
    }
}

// ------------------------------------------------------------ gaps and order

void TGroupProcessor::FillGaps() {
    // Execute calls this only when the text starts with MONTH or YEAR, so anything that is not a
    // month is a year.
    const bool byMonth = groupBy_.starts_with("MONTH");
    auto periodOf = [byMonth](TDateTime d) { return byMonth ? FirstDayOfMonth(d) : FirstDayOfYear(d); };
    auto nextPeriod = [byMonth](TDateTime d) {
        const DateParts p = DecodeDate(d);
        if (!byMonth) return EncodeDate(p.Year + 1, 1, 1);
        // December rolls over: 1 December 2023 is followed by 1 January 2024.
        return p.Month == 12 ? EncodeDate(p.Year + 1, 1, 1) : EncodeDate(p.Year, p.Month + 1, 1);
    };
    // Here 0 means that the bound is not known yet. The date range comes first; a side it leaves
    // open is taken from the entries below.
    TDateTime first = 0, last = 0;
    if (UseDateCondition && DateFrom > 0) first = periodOf(DateFrom);
    if (UseDateCondition && DateTo > 0) last = periodOf(DateTo);
    std::vector<TDateTime> taken;
    TDateTime lowest = 0, highest = 0;
    for (int32_t i = 0; i < sums_->Count(); ++i) {
        TBADate* datum = sums_->Sum(i)->datumMember();
        const TDateTime d = datum->IsNull() ? 0 : datum->GetAsDateTime();
        // An entry without a date neither occupies a period nor widens the range.
        if (d == 0) continue;
        taken.push_back(periodOf(d));
        if (lowest == 0 || d < lowest) lowest = d;
        if (highest == 0 || d > highest) highest = d;
    }
    // With a start of 15 January and no end, and the latest entry in April, the range runs from 1
    // January to 1 April.
    if (first == 0 && lowest != 0) first = periodOf(lowest);
    if (last == 0 && highest != 0) last = periodOf(highest);
    if (first == 0 || last == 0) return;
    // The binary search below requires sorted periods; duplicates do no harm.
    std::sort(taken.begin(), taken.end());
    // Both bounds are included. With entries in January and March only February gets a new one, a
    // single entry whose other key parts are null, however many dimensions are grouped. A start
    // after the end creates nothing.
    for (TDateTime period = first; period <= last; period = nextPeriod(period))
        if (!std::binary_search(taken.begin(), taken.end(), period))
            FindOrCreate(period, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void TGroupProcessor::SortResult(TKernObjectList* target) {
    // The order names only the known dimensions (never other text of
    // GroupBy): each becomes its member, a period the date.
    std::vector<std::string> expressions;
    // "MONTH,PROJEKT" becomes the sort expressions "datum" and "projekt", so the order of the
    // words sets the priority.
    for (const std::string& item : KernCommaTextItems(groupBy_)) {
        const std::string word = text::Trim(item);
        if (word == "DAY" || word == "WEEK" || word == "MONTH" || word == "YEAR") expressions.push_back("datum");
        else if (word == "PROJEKT" || word == "BEARBEITER" || word == "PHASE" || word == "TYP" || word == "RECHNUNG")
            expressions.push_back(text::LowerCase(word));
    }
    TKernSystem* system = TKernSystem::DefaultSystem();
    std::unique_ptr<TKernObjectList> typed(TKernObjectList::CreateTypedList(system, TLeistSum::StaticClass()));
    for (int32_t i = 0; i < sums_->Count(); ++i) typed->AddKernObject(sums_->Sum(i));
    // With no dimension to sort by, the entries are handed over in the order of the list.
    if (expressions.empty()) {
        for (int i = 0; i < typed->Count(); ++i) target->AddKernObject(typed->GetKernObject(i));
        return;
    }
    // Works on the temporary list, which is declared earlier and so outlives it.
    TKernSortedList sorted(typed.get());
    sorted.SetComparer(std::make_unique<TxonSortComparer>(expressions));
    for (TKernElement* element : sorted.Elements()) target->AddKernObject(static_cast<TKernObject*>(element));
}

}  // namespace kalmor
