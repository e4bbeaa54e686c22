// The total rows of an invoice per VAT code, revenue account, cost centre
// and VAT rate (services, expenses, outlays), the per-phase sums, the
// entries of its flat-rate phases and the rows set by hand.
//
// While the invoice is open its stored rows are recomputed from its entries,
// flat-rate phases, flat amounts and discount, each rounded by itself; the
// row of the largest absolute value takes the rounding rest, so that the rows
// add up to the rounded amounts of the invoice. A billed invoice keeps its
// stored rows. Reading the rows saves the object space the way every read of
// stored sums does (SaveBeforeReading): a failing save is logged and the rows
// are still read.
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/Sync.h"
#include "business/core/SystemContext.h"
#include "business/invoicing/BRechnung.h"
#include "business/projects/BProjekte.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/glbProjekt.h"
#include "business/users/BUsers.h"
#include "business/users/RightKinds.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor {

using rechnung::AmountOf;
using rechnung::IsTrue;
using rechnung::Read;
using rechnung::ReadFlag;
using rechnung::ReadInt;
using rechnung::ReadText;
using rechnung::Rounded;
using rechnung::WatchList;

namespace {

// The text of the own member, else of the fall-back (a phase's account, else
// the project's).
std::string OwnOr(TBAString* own, TBAString* fallback, TKernSubscriber* s) {
    // The fall-back is read just when the own text is empty, and a null fall-back is allowed: the
    // result is then the empty text.
    std::string text = ReadText(own, s);
    if (text.empty() && fallback) text = ReadText(fallback, s);
    return text;
}

// The values of an entry that a row adds.
struct TEntryValues {
    Currency wertExt, wertInt, wertKosten;
    int32_t minutenInt = 0, minutenExt = 0;
};

// The external value exists on each entry; the rest depends on its class. A service brings
// internal value, cost and both minute counts, an expense or outlay brings internal value and
// cost, and its minutes stay 0. The service test comes first, so an entry takes one branch at
// most.
TEntryValues ValuesOf(TProjektEintrag* entry, TKernSubscriber* s) {
    TEntryValues v;
    v.wertExt = Read(entry->WertExtMember(), s);
    if (auto* service = dynamic_cast<TLeistung*>(entry)) {
        v.wertInt = Read(service->WertIntMember(), s);
        v.wertKosten = Read(service->WertKostenMember(), s);
        v.minutenInt = ReadInt(service->MinutenIntMember(), s);
        v.minutenExt = ReadInt(service->MinutenExtMember(), s);
    } else if (auto* item = dynamic_cast<TAuslageBase*>(entry)) {
        v.wertInt = Read(item->WertIntMember(), s);
        v.wertKosten = Read(item->WertKostenMember(), s);
    }
    return v;
}

// The rows of one list of an invoice during one derivation: found by VAT
// rate, code, account and cost centre (a linear search over the few rows),
// created when missing, and recorded once each in the order of first use.
class TRowBook {
public:
    // `attach` is the setter that links a new row to the invoice as a row of one kind. It has to
    // belong to the same list as `rows`; otherwise Row would create rows that the next derivation
    // does not find in the list it searches.
    TRowBook(TRechnung* invoice, TKernMultiLink* rows, void (TRechnungsTotal::*attach)(TRechnung*))
        : invoice_(invoice), rows_(rows), attach_(attach) {}

    // Looks in the rows already used, then in the stored ones, and creates a row last. Searching
    // `used_` first keeps a row from being recorded twice. Stored rows are matched by their key
    // alone, so after Zero the same row objects are filled again instead of being replaced at each
    // recomputation.
    TRechnungsTotal* Row(const std::string& code, const std::string& konto, const std::string& kst, Currency satz) {
        for (TRechnungsTotal* row : used_)
            if (Matches(row, code, konto, kst, satz)) return row;
        for (int i = 0; i < rows_->Count(); ++i) {
            auto* row = dynamic_cast<TRechnungsTotal*>(rows_->GetKernObject(i));
            if (row && Matches(row, code, konto, kst, satz)) {
                used_.push_back(row);
                return row;
            }
        }
        // The four key fields are set at once, because a later call of Row finds this row by
        // comparing them. The VAT amount becomes 0 and not null: null would tell DeriveMWSTBetrag
        // to compute the VAT from the rate.
        auto* row = TKernObject::CreateOfClass<TRechnungsTotal>(invoice_->GetKernSystem());
        row->MWSTCodeMember()->SetAsString(code);
        row->ErtragsKontoMember()->SetAsString(konto);
        row->KostenstelleMember()->SetAsString(kst);
        row->MWSTSatzMember()->SetAsCurrency(satz);
        for (TBACurrency* m : {row->xMWSTBetragMember(), row->WertExtMember(), row->WertExtRabattMember(), row->MWSTBetragRabattMember()})
            m->SetAsCurrency(Currency{});
        (row->*attach_)(invoice_);
        used_.push_back(row);
        return row;
    }
    // With `withExt` false the entry still adds its internal value, cost and minutes, but no
    // external value. RecomputeItemRows uses this for expenses while UseSpesen is off, so their
    // rows exist with an external value of 0.
    void Add(TRechnungsTotal* row, const TEntryValues& v, bool withExt = true) {
        if (withExt) Plus(row->WertExtMember(), v.wertExt);
        Plus(row->WertIntMember(), v.wertInt);
        Plus(row->WertKostenMember(), v.wertKosten);
        PlusInt(row->MinutenIntMember(), v.minutenInt);
        PlusInt(row->MinutenExtMember(), v.minutenExt);
    }
    // Adds to what the member holds, so a sum is right only if the rows were zeroed before. A
    // value of 0 leaves the member unwritten.
    static void Plus(TBACurrency* m, Currency value) {
        if (value.Scaled != 0) m->SetAsCurrency(curr::Add(AmountOf(m), value));
    }
    // A null count is taken as 0, so the first minutes added to an empty member set it.
    static void PlusInt(TBAInteger* m, int32_t value) {
        if (value != 0) m->SetAsInteger((m->IsNull() ? 0 : m->GetAsInteger()) + value);
    }
    // Every stored row back to zero before the rows are summed again.
    void Zero() {
        // Clears amounts and minutes but leaves code, account, cost centre and rate alone, since
        // Row needs them to recognise the stored rows. It has to run before the first Row or Add
        // of a derivation, or the new sums would be added to the old ones.
        for (int i = 0; i < rows_->Count(); ++i)
            if (auto* row = dynamic_cast<TRechnungsTotal*>(rows_->GetKernObject(i))) {
                for (TBACurrency* m : {row->WertIntMember(), row->WertExtMember(), row->WertExtRabattMember(),
                                       row->WertKostenMember(), row->xMWSTBetragMember(), row->MWSTBetragRabattMember()})
                    rechnung::SetAmount(m, Currency{});
                // Minutes are written just where they are null or differ from 0, so a row that is
                // already at 0 is not touched.
                for (TBAInteger* m : {row->MinutenIntMember(), row->MinutenExtMember()})
                    if (m->IsNull() || m->GetAsInteger() != 0) m->SetAsInteger(0);
            }
    }
    // Deletes the stored rows this derivation did not use, the last first.
    void DeleteUnused() {
        // Runs after the last use of Row, since a row not yet asked for counts as unused. Walking
        // from the end keeps the indices still to be visited valid while rows leave the list.
        for (int i = rows_->Count() - 1; i >= 0; --i) {
            auto* row = dynamic_cast<TRechnungsTotal*>(rows_->GetKernObject(i));
            // An element that is not a total row is skipped, not deleted.
            if (!row || std::find(used_.begin(), used_.end(), row) != used_.end()) continue;
            row->UnlinkAll();
            row->Delete();
        }
    }
    // The order is that of first use, and RoundRows depends on it: among rows of equal size the
    // first one takes the rounding rest.
    const std::vector<TRechnungsTotal*>& Used() const { return used_; }

private:
    static bool Matches(TRechnungsTotal* row, const std::string& code, const std::string& konto, const std::string& kst,
                        Currency satz) {
        // All four parts must be equal, the rate included. Two entries with the same code, account
        // and cost centre but rates of 7.7 and 8.1 therefore land in two rows, which lets VatOf
        // apply one rate to the whole row.
        return AmountOf(row->MWSTSatzMember()) == satz && row->MWSTCodeMember()->GetAsString() == code &&
               row->ErtragsKontoMember()->GetAsString() == konto && row->KostenstelleMember()->GetAsString() == kst;
    }

    TRechnung* invoice_;
    TKernMultiLink* rows_;
    void (TRechnungsTotal::*attach_)(TRechnung*);
    std::vector<TRechnungsTotal*> used_;
};

// A row of an entry: by the entry's own VAT code, account, cost centre and
// rate.
TRechnungsTotal* RowOf(TRowBook& book, TProjektEintrag* entry, TKernSubscriber* s) {
    // The entry's texts are taken as they are, without the fall-back of OwnOr: an entry with an
    // empty account is summed in a row with an empty account.
    return book.Row(ReadText(entry->MWSTCodeMember(), s), ReadText(entry->ErtragskontoMember(), s),
                    ReadText(entry->KostenstelleMember(), s), Read(entry->MWSTSatzMember(), s));
}

// An object that takes part in the derivation of the rows: new or stored,
// not deleted.
bool IsLive(TKernObject* object) {
    switch (object->GetPersistenceState()) {
    case bpsVirgin:
    case bpsModifiedNew:
    case bpsOld:
    case bpsModified: return true;
    default: return false;
    }
}

// A stored invoice whose billing flag is not changed in memory reads the
// flag from the database again: another client may have billed it.
void RefreshBilledFlag(TRechnung* r) {
    const TKernPersistenceState state = r->GetPersistenceState();
    // An invoice that is new has no stored flag to fetch, so its value in memory stands.
    if (state != bpsOld && state != bpsModified) return;
    TBABoolean* flag = r->VerrechnetMember();
    // A flag changed here and not yet saved must stay; fetching it again would replace the change
    // with the stored value.
    if (flag->GetPersistenceState() == bpsModified) return;
    // This just marks the value as outdated. The fetch is left to the next read, which in
    // DeriveRows is the IsBilled call that follows.
    flag->SetDbFetchState(KernFetchInvalidated);
}

// VAT of a row's value, rounded to the invoice's currency.
Currency VatOf(TRechnung* r, TRechnungsTotal* row, Currency value, TKernSubscriber* s) {
    // The rate is a percentage held by the row itself: a value of 200.00 at a rate of 8 gives
    // 16.00. The row must have its rate before this is called.
    return Rounded(r, curr::Percent(value, AmountOf(row->MWSTSatzMember())), s);
}

// Rounds every used row, the largest absolute row (the first of equal ones,
// never one of 0) taking the rest up to the whole; answers that row.
TRechnungsTotal* RoundRows(TRechnung* r, const std::vector<TRechnungsTotal*>& rows, Currency whole, TKernSubscriber* s) {
    // Two rows of 10.004 with a whole of 20.01, rounded to 0.01, become 10.00 each and sum to
    // 20.00; the rest of 0.01 goes to the first, which ends at 10.01. If all rows are 0 no row
    // takes a rest and the answer is null, so callers must test it.
    Currency sum{};
    TRechnungsTotal* largest = nullptr;
    Currency largestValue{};
    for (TRechnungsTotal* row : rows) {
        const Currency value = Rounded(r, AmountOf(row->WertExtMember()), s);
        row->WertExtMember()->SetAsCurrency(value);
        row->xMWSTBetragMember()->SetAsCurrency(VatOf(r, row, value, s));
        sum = curr::Add(sum, value);
        // The comparison uses absolute values, so a large credit row can be the one that takes the
        // rest. Starting at 0 with a strict comparison is what excludes rows of 0 and keeps the
        // first of equal rows.
        if (curr::Abs(value) > largestValue) {
            largestValue = curr::Abs(value);
            largest = row;
        }
    }
    if (largest) {
        // The rest may be negative, when the rows were rounded up. It is rounded too, so that the
        // adjusted row remains an amount of the invoice's currency.
        const Currency value = curr::Add(AmountOf(largest->WertExtMember()), Rounded(r, curr::Sub(whole, sum), s));
        largest->WertExtMember()->SetAsCurrency(value);
        // The VAT written in the loop belonged to the value before the rest was added, so it is
        // computed again from the final value.
        largest->xMWSTBetragMember()->SetAsCurrency(VatOf(r, largest, value, s));
    }
    return largest;
}

// Fills the derived list with the stored row objects themselves, so readers of the list see the
// rows that RoundRows and DeleteUnused left behind. The old content is dropped first; a second
// derivation does not append duplicates.
void CopyRows(TKernMultiLink* stored, TKernElement* member) {
    auto* result = static_cast<TKernObjectList*>(member);
    result->Clear();
    for (int i = 0; i < stored->Count(); ++i) result->AddKernObject(stored->GetKernObject(i));
}

// The flat-rate phases of the invoice (given, or all of `Pauschalphasen`)
// that bill the kind as a flat amount.
template <class F>
void ForFlatRatePhases(TRechnung* r, TProjektPhase* phase, int kind, TKernSubscriber* s, F f) {
    // The phases are gathered before the first call of `f`, so the loop does not depend on the
    // list staying unchanged while `f` works. A phase that is passed in is tested for its flag as
    // well: if it does not bill this kind as a flat amount, `f` is not called.
    std::vector<TProjektPhase*> phases;
    if (phase) {
        phases.push_back(phase);
    } else {
        TKernMultiLink* all = r->PauschalphasenMember();
        WatchList(all, s);
        for (int i = 0; i < all->Count(); ++i)
            if (auto* p = dynamic_cast<TProjektPhase*>(all->GetKernObject(i))) phases.push_back(p);
    }
    for (TProjektPhase* p : phases)
        if (ReadFlag(projekte::PauschalFlag(p, kind), s)) f(p);
}

// The entries of the kind of a phase and its sub-phases (billed ones for a
// billed invoice), those recorded afterwards left out; their value summed.
void CollectFlatRateEntries(TProjektPhase* phase, int kind, bool billed, TKernObjectList* result, Currency& sum,
                            TKernSubscriber* s, std::vector<TProjektPhase*>& seen) {
    // Guards against counting a phase twice and against endless recursion should the sub-phases
    // lead back to a phase already visited.
    if (std::find(seen.begin(), seen.end(), phase) != seen.end()) return;
    seen.push_back(phase);
    TKernMultiLink* entries = billed ? projekte::BilledEntries(phase, kind) : projekte::OpenEntries(phase, kind);
    WatchList(entries, s);
    for (int i = 0; i < entries->Count(); ++i) {
        auto* entry = dynamic_cast<TProjektEintrag*>(entries->GetKernObject(i));
        // An entry recorded afterwards is missing from both the sum and the list, so it cannot tip
        // the choice between entries and plan amount that callers make from these results.
        if (!entry || ReadFlag(entry->nacherfasstMember(), s)) continue;
        sum = curr::Add(sum, Read(entry->WertExtMember(), s));
        // `result` may be null when the caller wants the sum alone.
        if (result) result->AddKernObject(entry);
    }
    TKernMultiLink* subPhases = phase->SubPhasenMember();
    WatchList(subPhases, s);
    // Sub-phases are followed whatever their own flat-rate flag says; the flag of the phase at the
    // top decides for the whole tree.
    for (int i = 0; i < subPhases->Count(); ++i)
        if (auto* sub = dynamic_cast<TProjektPhase*>(subPhases->GetKernObject(i)))
            CollectFlatRateEntries(sub, kind, billed, result, sum, s, seen);
}

// Answers the summed external value of the entries and appends them to `result`, which is not
// cleared here. A null phase means all flat-rate phases of the invoice. Whether billed or open
// entries are collected follows from the state of the invoice, not of the phase.
Currency FlatRateEntries(TRechnung* r, TKernObjectList* result, TProjektPhase* phase, int kind, TKernSubscriber* s) {
    const bool billed = rechnung::IsBilled(r, s);
    Currency sum{};
    ForFlatRatePhases(r, phase, kind, s, [&](TProjektPhase* p) {
        std::vector<TProjektPhase*> seen;
        CollectFlatRateEntries(p, kind, billed, result, sum, s, seen);
    });
    return sum;
}

// The entries of a list of the invoice (services, expenses, outlays).
std::vector<TProjektEintrag*> EntriesOf(TKernMultiLink* list, TKernSubscriber* s) {
    WatchList(list, s);
    std::vector<TProjektEintrag*> entries;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* entry = dynamic_cast<TProjektEintrag*>(list->GetKernObject(i))) entries.push_back(entry);
    return entries;
}

}  // namespace

// The three functions from here on differ just in the kind they pass on: 0 for services, 1 for
// expenses, 2 for outlays. The same numbers select the flat-rate flag of a phase, so they must
// stay in step with PauschalFlag, BilledEntries and OpenEntries. The last parameter is not used.
Currency TRechnung::GetPauschalLeistungen(TKernObjectList* resultList, TProjektPhase* phase, TKernSubscriber* subscriber,
                                          int32_t) {
    return FlatRateEntries(this, resultList, phase, 0, subscriber);
}

Currency TRechnung::GetPauschalSpesen(TKernObjectList* resultList, TProjektPhase* phase, TKernSubscriber* subscriber, int32_t) {
    return FlatRateEntries(this, resultList, phase, 1, subscriber);
}

Currency TRechnung::GetPauschalAuslagen(TKernObjectList* resultList, TProjektPhase* phase, TKernSubscriber* subscriber,
                                        int32_t) {
    return FlatRateEntries(this, resultList, phase, 2, subscriber);
}

// ------------------------------------------------------- expense and outlay rows

namespace {

// The rows of expenses (kind 1) or outlays (kind 2) of an open invoice.
void RecomputeItemRows(TRechnung* r, int kind, TKernSubscriber* s) {
    // Zeroes the rows, books plan amounts, entries and the flat amount for expenses, then rounds,
    // and deletes what was left unused. Each step relies on the one before: rounding needs the
    // complete sums, and deleting needs to know all rows in use.
    const bool expenses = kind == 1;
    TRowBook book(r, expenses ? r->xTotaleSpesenMember() : r->xTotaleAuslagenMember(),
                  expenses ? &TRechnungsTotal::SetRechnungSpesenObject : &TRechnungsTotal::SetRechnungAuslagenObject);
    book.Zero();
    TProjekt* projekt = rechnung::ProjektOf(r, s);
    const bool useSpesen = ReadFlag(r->UseSpesenMember(), s);
    // This code and rate apply to the amounts that do not come from an entry: the planned amounts
    // of phases, of either kind, and the flat amount for expenses. Entries bring their own.
    const std::string code = ReadText(r->SpesenMWSTCodeMember(), s);
    const Currency satz = Read(r->SpesenMWSTSatzMember(), s);
    // The entries are collected here and booked after the phases were visited, so that those of
    // flat-rate phases join the invoice's own entries in one pass.
    std::vector<TProjektEintrag*> toBook = EntriesOf(expenses ? r->SpesenMember() : r->AuslagenMember(), s);
    if (!expenses || useSpesen)
        ForFlatRatePhases(r, nullptr, kind, s, [&](TProjektPhase* phase) {
            TKernObjectList entries(r->GetKernSystem());
            if (expenses) r->GetPauschalSpesen(&entries, phase, s);
            else r->GetPauschalAuslagen(&entries, phase, s);
            // For expenses and outlays the existence of entries decides, not their value: a phase
            // with one entry of 0.00 books that entry and not its planned amount. The service rows
            // decide by the sum instead.
            if (entries.Count() > 0) {
                for (int i = 0; i < entries.Count(); ++i)
                    if (auto* entry = dynamic_cast<TProjektEintrag*>(entries.GetKernObject(i))) toBook.push_back(entry);
                return;
            }
            const Currency plan = Read(expenses ? phase->PlanSpesenWertMember() : phase->PlanAuslagenWertMember(), s);
            // Without a project there is no fall-back for account and cost centre, so the planned
            // amount gets no row. A plan of 0 gets none either, and its planned cost is then left
            // out too.
            if (!projekt || plan.Scaled == 0) return;
            TRechnungsTotal* row =
                expenses ? book.Row(code, OwnOr(phase->ErtragskontoSpesenMember(), projekt->ErtragskontoSpesenMember(), s),
                                    OwnOr(phase->KostenstelleSpesenMember(), projekt->KostenstelleSpesenMember(), s), satz)
                         : book.Row(code, OwnOr(phase->ErtragskontoAuslagenMember(), projekt->ErtragsKontoAuslagenMember(), s),
                                    OwnOr(phase->KostenstelleAuslagenMember(), projekt->KostenstelleAuslagenMember(), s), satz);
            TRowBook::Plus(row->WertExtMember(), plan);
            TRowBook::Plus(row->WertKostenMember(),
                           Read(expenses ? phase->PlanKostenSpesenMember() : phase->PlanKostenAuslagenMember(), s));
        });
    // All entries get a row, even if their external value is suppressed, so that internal value,
    // cost and minutes are kept.
    for (TProjektEintrag* entry : toBook) book.Add(RowOf(book, entry, s), ValuesOf(entry, s), !expenses || useSpesen);
    if (expenses) {
        const Currency flat = Read(r->PauschalSpesenBetragEffMember(), s);
        // The flat amount belongs to no phase, so account and cost centre come straight from the
        // project. If an entry already opened a row with the same key, the amount is added to that
        // row.
        if (flat.Scaled != 0 && projekt) {
            TRechnungsTotal* row = book.Row(code, ReadText(projekt->ErtragskontoSpesenMember(), s),
                                            ReadText(projekt->KostenstelleSpesenMember(), s), satz);
            TRowBook::Plus(row->WertExtMember(), flat);
        }
    }
    // The whole is the sum of the unrounded rows and has to be taken before RoundRows overwrites
    // them. Three rows of 3.333 give 9.999; rounded to 0.01 they make 9.99, the rest of 0.009
    // rounds to 0.01, and the first row becomes 3.34, for a total of 10.00.
    Currency before{};
    for (TRechnungsTotal* row : book.Used()) before = curr::Add(before, AmountOf(row->WertExtMember()));
    RoundRows(r, book.Used(), before, s);
    book.DeleteUnused();
}

}  // namespace

namespace {

// The frame of every list of rows: live invoices only, the billing flag read
// again, the rows recomputed while open, copied, and the save of a read.
template <class Recompute>
void DeriveRows(TRechnung* r, TKernElement* member, TKernMultiLink* stored, TKernSubscriber* s, Recompute recompute) {
    // The list is emptied before the state is tested, so a deleted invoice answers an empty list
    // and not the rows of an earlier derivation.
    static_cast<TKernObjectList*>(member)->Clear();
    if (!IsLive(r)) return;
    RefreshBilledFlag(r);
    // The flag must have been refreshed by now: recomputing an invoice that another client billed
    // would overwrite the stored rows that it has to keep.
    if (!rechnung::IsBilled(r, s)) recompute();
    CopyRows(stored, member);
    // Comes last, so that the rows changed by the recomputation are already in place when the
    // object space is saved.
    SaveBeforeReading();
}

}  // namespace

void TRechnung::DeriveTotaleSpesen(TKernElement* member, bool subscribe) {
    // Without `subscribe` the subscriber is null and is passed as such through all the reads
    // below.
    TKernSubscriber* s = subscribe ? TotaleSpesenSubscriber_.get() : nullptr;
    DeriveRows(this, member, xTotaleSpesenMember(), s, [&] { RecomputeItemRows(this, 1, s); });
}

void TRechnung::DeriveTotaleAuslagen(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? TotaleAuslagenSubscriber_.get() : nullptr;
    DeriveRows(this, member, xTotaleAuslagenMember(), s, [&] { RecomputeItemRows(this, 2, s); });
}

// ------------------------------------------------------------ service rows

void TRechnung::DeriveTotaleLeistungen(TKernElement* member, bool subscribe) {
    // Works like the expense and outlay rows, with two additions: a flat amount for the whole
    // invoice and the values after discount. The whole for the rounding is LeistWertExt of the
    // invoice, not the sum of the rows, so the largest row also takes up a difference between the
    // two.
    TKernSubscriber* s = subscribe ? TotaleLeistungenSubscriber_.get() : nullptr;
    DeriveRows(this, member, xTotaleLeistungenMember(), s, [&] {
        TRowBook book(this, xTotaleLeistungenMember(), &TRechnungsTotal::SetRechnungLeistungenObject);
        book.Zero();
        TProjekt* projekt = rechnung::ProjektOf(this, s);
        // Without a project the rows of the project's accounts take none.
        auto projectText = [&](TBAString* (*of)(TProjekt*)) { return projekt ? ReadText(of(projekt), s) : std::string(); };
        const std::string code = ReadText(LeistMWSTCodeMember(), s);
        const Currency satz = Read(LeistMWSTSatzMember(), s);
        // Account and cost centre of the project serve the rows that belong to no entry or phase:
        // the flat amount of the invoice and a discount that stands alone.
        const std::string konto = projectText([](TProjekt* p) -> TBAString* { return p->ErtragskontoLeistungenMember(); });
        const std::string kst = projectText([](TProjekt* p) -> TBAString* { return p->KostenstelleLeistungenMember(); });
        const std::vector<TProjektEintrag*> services = EntriesOf(LeistungenMember(), s);

        Subscribe(PauschalMember(), s, RequestResubscribe);
        const Currency flat = Read(PauschalBetragMember(), s);
        if (IsTrue(PauschalMember()) && flat.Scaled != 0) {
            Currency value{};
            int32_t minutes = 0;
            for (TProjektEintrag* service : services) {
                const TEntryValues v = ValuesOf(service, s);
                value = curr::Add(value, v.wertExt);
                minutes += v.minutenInt;
            }
            // The flat amount gets a row of its own just if the services add up to an external
            // value of 0. Otherwise the services carry the amount: with a LeistWertExt of 1000 and
            // service rows of 600 and 300, RoundRows adds the missing 100 to the row of 600.
            if (value.Scaled == 0) {
                TRechnungsTotal* row = book.Row(code, konto, kst, satz);
                TRowBook::Plus(row->WertExtMember(), flat);
                TRowBook::PlusInt(row->MinutenIntMember(), minutes);
            }
        }
        std::vector<TProjektEintrag*> toBook = services;
        ForFlatRatePhases(this, nullptr, 0, s, [&](TProjektPhase* phase) {
            TKernObjectList entries(GetKernSystem());
            // Here the sum decides, unlike for expenses and outlays: entries that add up to 0 or
            // less are not booked, and the planned value of the phase is used in their place.
            if (GetPauschalLeistungen(&entries, phase, s).Scaled > 0) {
                for (int i = 0; i < entries.Count(); ++i)
                    if (auto* entry = dynamic_cast<TProjektEintrag*>(entries.GetKernObject(i))) toBook.push_back(entry);
                return;
            }
            const Currency plan = Read(phase->PlanWertExtMember(), s);
            // As for the other kinds, a planned value needs a project to fall back on for account
            // and cost centre.
            if (!projekt || plan.Scaled == 0) return;
            TRechnungsTotal* row =
                book.Row(code, OwnOr(phase->ErtragskontoLeistungenMember(), projekt->ErtragskontoLeistungenMember(), s),
                         OwnOr(phase->KostenstelleLeistungenMember(), projekt->KostenstelleLeistungenMember(), s), satz);
            TRowBook::Plus(row->WertExtMember(), plan);
            TRowBook::Plus(row->WertKostenMember(), Read(phase->PlanKostenLeistungMember(), s));
        });
        for (TProjektEintrag* entry : toBook) book.Add(RowOf(book, entry, s), ValuesOf(entry, s));

        const Currency rabattBetrag = Read(RabattBetragMember(), s);
        const Currency whole = Read(LeistWertExtMember(), s);
        // With a whole of 0 the discount cannot be spread in proportion, as that would divide by
        // 0. One row carries it as a negative value after discount: a discount of 50.00 at a rate
        // of 8 gives -50.00 and a VAT of -4.00, while the VAT before discount is 0.
        if (rabattBetrag.Scaled != 0 && whole.Scaled == 0) {
            TRechnungsTotal* row = book.Row(code, konto, kst, satz);
            const Currency discount = curr::Neg(rabattBetrag);
            row->WertExtRabattMember()->SetAsCurrency(discount);
            row->xMWSTBetragMember()->SetAsCurrency(Currency{});
            row->MWSTBetragRabattMember()->SetAsCurrency(VatOf(this, row, discount, s));
        } else {
            const Currency rabatt = Read(TotalRabattBetragMember(), s);
            // Each row's share after the discount, before its value is rounded.
            for (TRechnungsTotal* row : book.Used()) {
                const Currency value = AmountOf(row->WertExtMember());
                // A row of 300 in a whole of 1000 with a discount of 100 keeps 300 * 900 / 1000 =
                // 270. The test of `whole` protects the division; without a discount the value is
                // carried over unchanged.
                const Currency after = rabatt.Scaled != 0 && whole.Scaled != 0
                                           ? curr::MulDiv(value, curr::Sub(whole, rabatt).Scaled, whole.Scaled)
                                           : value;
                row->WertExtRabattMember()->SetAsCurrency(Rounded(this, after, s));
                row->MWSTBetragRabattMember()->SetAsCurrency(VatOf(this, row, AmountOf(row->WertExtRabattMember()), s));
            }
            // The row that took the rest of the values also takes the rest after discount. Three
            // rows of 10.00 with a discount of 1.00 give 9.67 each, together 29.01; the target is
            // 30.00 - 1.00 = 29.00, so the first row ends at 9.66 and its VAT is computed again.
            if (TRechnungsTotal* largest = RoundRows(this, book.Used(), whole, s)) {
                Currency sum{};
                for (TRechnungsTotal* row : book.Used()) sum = curr::Add(sum, AmountOf(row->WertExtRabattMember()));
                const Currency value = curr::Add(AmountOf(largest->WertExtRabattMember()),
                                                 Rounded(this, curr::Sub(curr::Sub(whole, rabatt), sum), s));
                largest->WertExtRabattMember()->SetAsCurrency(value);
                largest->MWSTBetragRabattMember()->SetAsCurrency(VatOf(this, largest, value, s));
            }
        }
        book.DeleteUnused();
    });
}


// ------------------------------------------------------------- phase sums

namespace {

// Hands out one total per phase, kept in the result list itself. Both passes of DerivePhasenTotale
// go through it, so a phase that bills services at a flat rate but expenses by entry still ends up
// with a single total, in the order of first use.
class TPhaseSums {
public:
    TPhaseSums(TRechnung* invoice, TKernObjectList* result) : invoice_(invoice), result_(result) {}
    TPhasenTotal* Of(TProjektPhase* phase) {
        for (int i = 0; i < result_->Count(); ++i)
            if (auto* total = dynamic_cast<TPhasenTotal*>(result_->GetKernObject(i)); total && total->PhaseObject() == phase)
                return total;
        auto* total = TKernObject::CreateOfClass<TPhasenTotal>(invoice_->GetKernSystem());
        total->SetPhaseObject(phase);
        total->SetLastPhaseObject(phase);
        total->SetRechnungObject(invoice_);
        result_->AddKernObject(total);
        return total;
    }

private:
    TRechnung* invoice_;
    TKernObjectList* result_;
};

// As with the rows, a value of 0 leaves the member unwritten.
void AddTo(TBACurrency* m, Currency value) {
    if (value.Scaled != 0) m->SetAsCurrency(curr::Add(AmountOf(m), value));
}

}  // namespace

void TRechnung::DerivePhasenTotale(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? PhasenTotaleSubscriber_.get() : nullptr;
    auto* result = static_cast<TKernObjectList*>(member);
    // The list is cleared before the totals of the previous derivation are deleted below, so that
    // it does not go on holding deleted objects.
    result->Clear();
    TKernMultiLink* previous = xPhasenTotaleMember();
    // Totals are built anew each time instead of being matched and reused like the rows. The walk
    // goes backwards because each deletion shortens the list.
    for (int i = previous->Count() - 1; i >= 0; --i)
        if (TKernObject* total = previous->GetKernObject(i)) {
            total->UnlinkAll();
            total->Delete();
        }
    TPhaseSums sums(this, result);
    // Pointers to the members of a total let one loop serve the three kinds. The position in
    // `kinds` doubles as the kind number passed to PauschalFlag and FlatRateEntries, so the order
    // services, expenses, outlays must not change.
    struct Kind {
        TKernMultiLink* entries;
        TxonCurrency* (TPhasenTotal::*intSum)() const;
        TxonCurrency* (TPhasenTotal::*extSum)() const;
        TKernObjectList* (TPhasenTotal::*list)() const;
    };
    const bool useSpesen = ReadFlag(UseSpesenMember(), s);
    const Kind kinds[] = {
        {LeistungenMember(), &TPhasenTotal::TotalWertIntLeistMember, &TPhasenTotal::TotalWertExtLeistMember,
         &TPhasenTotal::LeistungenMember},
        {SpesenMember(), &TPhasenTotal::TotalWertIntSpesenMember, &TPhasenTotal::TotalWertExtSpesenMember,
         &TPhasenTotal::SpesenMember},
        {AuslagenMember(), &TPhasenTotal::TotalWertIntAuslagenMember, &TPhasenTotal::TotalWertExtAuslagenMember,
         &TPhasenTotal::AuslagenMember},
    };
    for (int kind = 0; kind < 3; ++kind) {
        if (kind == 1 && !useSpesen) continue;
        const Kind& k = kinds[kind];
        // The flat-rate flag of each phase is read (and subscribed to) once,
        // not once for every entry of the phase.
        std::unordered_map<TProjektPhase*, bool> flatRate;
        for (TProjektEintrag* entry : EntriesOf(k.entries, s)) {
            // The reference to the phase is watched as well as the amounts, because moving an
            // entry to another phase changes two totals without changing any value.
            Subscribe(dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("phase")), s, RequestResubscribe);
            TProjektPhase* phase = projekte::PhaseOf(entry);
            // An entry without a phase has no total to go to and is left out of the phase sums.
            if (!phase) continue;
            auto [flag, first] = flatRate.try_emplace(phase, false);
            if (first) flag->second = ReadFlag(projekte::PauschalFlag(phase, kind), s);
            // Entries of a phase that bills this kind at a flat rate are skipped here, since the
            // second pass below supplies the amount of that phase; adding them in both would count
            // them twice.
            if (flag->second) continue;
            TPhasenTotal* total = sums.Of(phase);
            const TEntryValues v = ValuesOf(entry, s);
            AddTo((total->*k.intSum)(), v.wertInt);
            AddTo((total->*k.extSum)(), v.wertExt);
            (total->*k.list)()->AddKernObject(entry);
        }
    }
    TKernMultiLink* flatPhases = PauschalphasenMember();
    WatchList(flatPhases, s);
    for (int i = 0; i < flatPhases->Count(); ++i) {
        auto* phase = dynamic_cast<TProjektPhase*>(flatPhases->GetKernObject(i));
        if (!phase) continue;
        // The total is requested before the flags are tested, so each flat-rate phase of the
        // invoice gets one, even with sums of 0, and thereby shows up in DerivePhasenAufRechnung.
        TPhasenTotal* total = sums.Of(phase);
        for (int kind = 0; kind < 3; ++kind) {
            if (!ReadFlag(projekte::PauschalFlag(phase, kind), s)) continue;
            const Kind& k = kinds[kind];
            TKernObjectList entries(GetKernSystem());
            const Currency sum = FlatRateEntries(this, &entries, phase, kind, s);
            TBACurrency* plan = kind == 0 ? phase->PlanWertExtMember()
                                          : kind == 1 ? phase->PlanSpesenWertMember() : phase->PlanAuslagenWertMember();
            // Same choice as for the rows, so that phase sums and rows agree: services go by the
            // sum, expenses and outlays by the number of entries. Changing one place requires
            // changing the other.
            const bool none = kind == 0 ? sum.Scaled <= 0 : entries.Count() == 0;
            // The planned amount is external value alone; the internal sum is not touched.
            if (none) {
                (total->*k.extSum)()->SetAsCurrency(Read(plan, s));
                continue;
            }
            // These entries are summed but, unlike those of the first pass, not put in the entry
            // lists of the total.
            for (int e = 0; e < entries.Count(); ++e)
                if (auto* entry = dynamic_cast<TProjektEintrag*>(entries.GetKernObject(e))) {
                    const TEntryValues v = ValuesOf(entry, s);
                    AddTo((total->*k.extSum)(), v.wertExt);
                    AddTo((total->*k.intSum)(), v.wertInt);
                }
        }
    }
}

void TRechnung::DerivePhasenAufRechnung(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? PhasenAufRechnungSubscriber_.get() : nullptr;
    auto* result = static_cast<TKernObjectList*>(member);
    result->Clear();
    // The phases are taken from the totals, which hold each phase once, so no check for duplicates
    // is needed here and the order is the same.
    auto* totals = static_cast<TKernObjectList*>(PhasenTotaleMember());
    WatchList(totals, s);
    for (int i = 0; i < totals->Count(); ++i)
        if (auto* total = dynamic_cast<TPhasenTotal*>(totals->GetKernObject(i)))
            if (TProjektPhase* phase = total->PhaseObject()) result->AddKernObject(phase);
}

// ------------------------------------------------------------ rows by hand

void TRechnung::SetTotal(const std::string& eintragstyp, int32_t minutenint, int32_t minutenext, Currency wertint,
                         Currency wertext, Currency wertkosten, const std::string& mwstcode, Currency mwstbetrag,
                         const std::string& kostenstelle, const std::string& ertragskonto) {
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    // All three conditions must hold: a login, the admin right and super-user mode. The test
    // precedes any change, so a refused call leaves the invoice as it was.
    if (!login || !login->HasClassRight(kRightAdmin, nullptr, "", false) || !glbProjekt::IsSuperUserMode())
        throw Exception("Rechnung.SetTotal nicht zulässig");
    {
        // The context lasts until the end of this block and covers the changes to the rows; the
        // flag at the end is set outside it.
        TSystemContext context(*session);
        // `eintragstyp` is the end of a member name: "Spesen" selects xTotaleSpesen. A name that
        // does not lead to an object list ends in the same exception as a missing right.
        auto* rows = dynamic_cast<TKernObjectList*>(MemberByName("xTotale" + eintragstyp));
        if (!rows) throw Exception("Rechnung.SetTotal nicht zulässig");
        // Reduces the list to one row, which is then overwritten. The loop relies on each deletion
        // taking the row out of the list, as it always looks at index 0.
        while (rows->Count() > 1) {
            TKernObject* row = rows->GetKernObject(0);
            row->UnlinkAll();
            row->Delete();
        }
        TRechnungsTotal* row = rows->Count() > 0 ? dynamic_cast<TRechnungsTotal*>(rows->GetKernObject(0)) : nullptr;
        if (!row) {
            row = TKernObject::CreateOfClass<TRechnungsTotal>(GetKernSystem());
            rows->AddKernObject(row);
        }
        row->MinutenIntMember()->SetAsInteger(minutenint);
        row->MinutenExtMember()->SetAsInteger(minutenext);
        row->WertIntMember()->SetAsCurrency(wertint);
        row->WertExtMember()->SetAsCurrency(wertext);
        row->WertKostenMember()->SetAsCurrency(wertkosten);
        row->MWSTCodeMember()->SetAsString(mwstcode);
        row->xMWSTBetragMember()->SetAsCurrency(mwstbetrag);
        row->KostenstelleMember()->SetAsString(kostenstelle);
        row->ErtragsKontoMember()->SetAsString(ertragskonto);
        // The rate is derived from the two amounts as a percentage with four decimals: a VAT of
        // 16.00 on 200.00 gives 16 * 100 / 200 = 8.0000. With an external value of 0 there is
        // nothing to divide by, and the row keeps the rate it had.
        if (wertext.Scaled != 0) row->MWSTSatzMember()->SetAsCurrency(curr::MulDiv(mwstbetrag, 100 * 10000, wertext.Scaled));
        // A row set by hand carries no share of a discount.
        row->WertExtRabattMember()->SetToNull();
        row->MWSTBetragRabattMember()->SetToNull();
    }
    // With the flag off, DeriveTotaleLeistungen books no flat amount for the whole invoice. Note
    // that reading the rows of an open invoice sums them afresh, so values set by hand last on a
    // billed invoice.
    PauschalMember()->SetAsBoolean(false);
}

// ------------------------------------------------------------ a total row

void TRechnungsTotal::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    for (TBACurrency* m : {WertExtMember(), WertIntMember(), MWSTSatzMember()}) m->SetAsCurrency(Currency{});
    MinutenIntMember()->SetAsInteger(0);
    MinutenExtMember()->SetAsInteger(0);
    MWSTCodeMember()->SetAsString("");
    ErtragsKontoMember()->SetAsString("");
    // Null has a meaning here: as long as no VAT amount is stored, DeriveMWSTBetrag computes it
    // from value and rate.
    xMWSTBetragMember()->SetToNull();
}

void TRechnungsTotal::DeriveMWSTBetrag(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTBetragSubscriber_.get() : nullptr;
    // Subscribed before the null test, so that a VAT amount stored later triggers a new evaluation
    // even if this one takes the computed path.
    Subscribe(xMWSTBetragMember(), s, RequestReevaluate);
    // A stored amount wins, even one of 0, because it may contain a rounding rest or have been set
    // by hand. Without one, a value of 200.00 at a rate of 8 gives 16.00.
    if (!xMWSTBetragMember()->IsNull()) {
        MWSTBetragMember()->SetAsCurrency(xMWSTBetragMember()->GetAsCurrency());
        return;
    }
    MWSTBetragMember()->SetAsCurrency(
        RoundToCurrency(nullptr, s, curr::Percent(Read(WertExtMember(), s), Read(MWSTSatzMember(), s))));
}

void TRechnungsTotal::DeriveWertExtMitMWST(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertExtMitMWSTSubscriber_.get() : nullptr;
    // Uses the derived VAT, whether stored or computed, and the value before discount; the
    // discounted amounts of the row do not enter here.
    WertExtMitMWSTMember()->SetAsCurrency(curr::Add(Read(WertExtMember(), s), Read(MWSTBetragMember(), s)));
}

}  // namespace kalmor
