/*
 * Turns the rows of the aggregate statement into one total per key. The constructor registers
 * sums, joins, grouping columns and the currency condition; Open adds an ordering, lists the
 * result fields and reads the first group. ReadGroup copies each row into row_, adds it and moves
 * the query on until the key changes, so the query is already one row ahead while the getters
 * answer from row_. Running discounts and cached row objects last for one pass and are reset by
 * Open. Keys and conditions must be added before Open.
 */
#include "business/evaluations/LeistungSumIterator.h"

#include <memory>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernList.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernDefaultMapper.h"

namespace kalmor {

namespace {

// A stored amount summed to four decimals.
std::string Exact(const std::string& column) { return "CAST(" + column + " AS NUMERIC(18,4))"; }

// An amount of a field: null is 0; whole numbers and four-decimal numbers
// come as they are.
Currency AmountOf(const Variant& v) {
    if (v.IsEmptyOrNull()) return Currency{};
    return v.AsCurrency();
}

// SQL gives a null sum when a group holds no value at all; it counts as 0.
int32_t IntegerOf(const Variant& v) { return v.IsEmptyOrNull() ? 0 : static_cast<int32_t>(v.AsInt64()); }

// A stored boolean: the databases keep "1" and "0" (or a number, or a
// boolean).
bool IsTrueValue(const Variant& v) {
    if (v.IsEmptyOrNull()) return false;
    if (v.Kind() == VarKind::String) {
        // Case and outer blanks do not matter, and any other text is false, so the string "2" is
        // not true.
        const std::string t = text::UpperCase(text::Trim(v.AsString()));
        return t == "1" || t == "T" || t == "TRUE" || t == "Y";
    }
    return v.AsBoolean();
}

}  // namespace

TLeistungSumIterator::TLeistungSumIterator(bool convert, TWaehrung* target, bool allCurrencies)
    : convert_(convert), target_(target ? target : TWaehrung::GetLeitwaehrung()) {
    AddSumColumn("L.MINUTENINT", "MINUTENINT");
    AddSumColumn("L.SQLMINUTENEXT", "SQLMINUTENEXT");
    AddSumColumn(Exact("L.WERTINT"), "WERTINT");
    AddSumColumn(Exact("L.SQLWERTEXT"), "SQLWERTEXT");
    // Rate times minutes; the division by 60 follows per row.
    AddSumColumn(Exact("L.ANSATZKOSTEN") + " * L.MINUTENINT", "WERTKOSTEN");
    AddSumColumn(Exact("L.ANSATZBEARBEITER") + " * L.MINUTENINT", "WERTBEARBEITER");
    Joins().push_back("PROJEKT ON L.PROJEKT = PROJEKT.KERN_ID");
    Joins().push_back("PROJEKTTYP ON PROJEKT.TYP = PROJEKTTYP.KERN_ID");
    Joins().push_back("RECHNUNG R ON L.RECHNUNG = R.KERN_ID");
    Joins().push_back("PROJEKTPHASE ON L.PHASE = PROJEKTPHASE.KERN_ID");
    Joins().push_back("RECHNUNG PPR ON PROJEKTPHASE.RECHNUNG=PPR.KERN_ID");
    // The flag, the invoice ids and the discounts are grouped so that each row belongs to one
    // invoice, which DiscountShare needs. Rows of one key that differ only here are added together
    // again in ReadGroup.
    AddGroupColumn("PROJEKTPHASE.PAUSCHAL", "PPAUSCHAL");
    AddGroupColumn("L.RECHNUNG", "RECHNUNG");
    AddGroupColumn("R.SQLRABATTBETRAG", "RRABATT");
    AddGroupColumn("PROJEKTPHASE.RECHNUNG", "PPRECHNUNG");
    AddGroupColumn("PPR.SQLRABATTBETRAG", "PPRRABATT");
    const std::string targetId = std::to_string(StoredIdOf(target_));
    // With target id 3, a converting iterator reads PROJEKT.WAEHRUNG <> 3 and a plain one
    // PROJEKT.WAEHRUNG = 3, so the two together meet no project twice.
    if (!allCurrencies) Conditions().push_back((convert ? "PROJEKT.WAEHRUNG <> " : "PROJEKT.WAEHRUNG = ") + targetId);
    if (convert) {
        AddGroupColumn("PROJEKT.WAEHRUNG", "WAEHRUNG");
        // The exchange rate depends on the service date, so each date needs a row of its own. The
        // alias "-" keeps the field name DATUM, under which ReadGroup looks for it.
        AddGroupColumn("L.DATUM", "-");
    }
}

bool TLeistungSumIterator::Eof() { return end_; }

void TLeistungSumIterator::Open() {
    std::vector<std::string> lines = BuildSql();
    const std::vector<Column> select = SelectColumns();
    if (!select.empty()) {
        // ReadGroup merges neighbouring rows only, and GROUP BY alone promises no order. Without
        // this a key could come back as several groups.
        lines.push_back("ORDER BY ");
        for (size_t i = 0; i < select.size(); ++i)
            lines.push_back(select[i].Expression + (i + 1 < select.size() ? ", " : " "));
    }
    OpenStatement(lines);
    // These belong to one pass. Discounts kept from an earlier pass would make the invoice's
    // running value exceed its total and give wrong shares.
    discounts_.clear();
    projekt_ = phase_ = bearbeiter_ = typ_ = rechnung_ = waehrung_ = CachedObject{};
    fields_.clear();
    TKernFields& fields = GetQuery()->GetFields();
    // The names are upper-cased because Row looks them up in exact case. The list is built once
    // per Open, which spares a search by name for every row.
    for (int32_t i = 0; i < fields.Count(); ++i)
        fields_.emplace_back(text::UpperCase(fields.Fields(i).GetFieldName()), &fields.Fields(i));
    row_.clear();
    // Derived classes get their turn when the field list is ready but no row has been read yet.
    AfterOpen();
    ReadGroup();
}

// The query stands on the first row of the next group already.
void TLeistungSumIterator::Next() { ReadGroup(); }

void TLeistungSumIterator::TakeRow() {
    for (const auto& [name, field] : fields_) row_[name] = field->GetValue();
}

const Variant& TLeistungSumIterator::Row(const char* field) const {
    static const Variant none = Variant::Null();
    // A field the statement does not have answers like a null one, so a getter such as GetPhase
    // yields nullptr when PHASE was not added as a key.
    const auto it = row_.find(field);
    return it == row_.end() ? none : it->second;
}

int32_t TLeistungSumIterator::RowId(const char* field) const {
    const Variant& v = Row(field);
    return v.IsEmptyOrNull() ? -1 : static_cast<int32_t>(v.AsInt64());
}

int32_t TLeistungSumIterator::GetMinutenExt() { return IntegerOf(Row("SQLMINUTENEXT")); }
int32_t TLeistungSumIterator::GetMinutenInt() { return IntegerOf(Row("MINUTENINT")); }
Currency TLeistungSumIterator::GetWertInt() { return AmountOf(Row("WERTINT")); }
// The statement summed rate times minutes: 90 minutes at a rate of 120 arrive as 10800 and leave
// as 180.
Currency TLeistungSumIterator::GetWertKosten() { return curr::DivInt(AmountOf(Row("WERTKOSTEN")), 60); }
Currency TLeistungSumIterator::GetWertBearbeiter() { return curr::DivInt(AmountOf(Row("WERTBEARBEITER")), 60); }

// Not a plain getter: DiscountShare adds the value to the invoice's running total, so this must be
// called once per row, as ReadGroup does. A second call would count the row twice.
Currency TLeistungSumIterator::GetWertExt() {
    const Currency w = AmountOf(Row("SQLWERTEXT"));
    return curr::Sub(w, DiscountShare(w));
}

Currency TLeistungSumIterator::DiscountShare(Currency value) {
    if (!applyDiscount_) return Currency{};
    // Null or 0 in both discount columns settles the matter without loading the invoice.
    if (AmountOf(Row("RRABATT")).Scaled == 0 && AmountOf(Row("PPRRABATT")).Scaled == 0) return Currency{};
    TRechnung* invoice = GetRechnung();
    if (!invoice) return Currency{};
    const Currency total = invoice->LeistWertExtMember()->GetAsCurrency();
    // The total is the divisor below, so an invoice without external value gives no share.
    if (total.Scaled == 0) return Currency{};
    DiscountSeen& seen = discounts_[invoice];
    seen.Value = curr::Add(seen.Value, value);
    // Example: a discount of 10 on a total of 300, met as three rows of 100. The running shares
    // are 3.3333, 6.6667 and 10, so the rows take 3.3333, 3.3334 and 3.3333, which add up to 10.
    // Rounding each row alone would give 9.9999.
    const Currency upToHere =
        curr::MulDiv(invoice->TotalRabattBetragMember()->GetAsCurrency(), seen.Value.Scaled, total.Scaled);
    const Currency share = curr::Sub(upToHere, seen.Given);
    seen.Given = upToHere;
    return share;
}

// Expects the query on the first unread row and leaves it on the first row of the next group or at
// the end. The totals are cleared before the end test, so after the last group they read 0.
void TLeistungSumIterator::ReadGroup() {
    count_ = minutenExt_ = minutenInt_ = 0;
    wertExt_ = wertInt_ = wertKosten_ = wertBearbeiter_ = Currency{};
    IKernQuery* query = GetQuery();
    end_ = query->Eof();
    if (end_) return;
    StoreKey();
    for (;;) {
        TakeRow();
        double factor = 1;
        bool converted = false;
        if (convert_ && target_) {
            const Variant& date = Row("DATUM");
            // A row without a currency object or without a date is added unconverted. The date is
            // tested first-hand here because the rate is looked up for that day.
            if (TWaehrung* currency = GetRowWaehrung(); currency && !date.IsEmptyOrNull()) {
                factor = currency->GetKursTo(target_, date.AsDateTime());
                converted = true;
            }
        }
        // The external value comes in with its discount already taken off, so the discount share
        // is worked out before conversion and converted along with the rest.
        auto add = [&](Currency sum, Currency value) {
            return curr::Add(sum, converted ? curr::MulFactor(value, factor) : value);
        };
        count_ += IntegerOf(Row("CNT"));
        minutenExt_ += GetMinutenExt();
        minutenInt_ += GetMinutenInt();
        wertExt_ = add(wertExt_, GetWertExt());
        wertInt_ = add(wertInt_, GetWertInt());
        wertKosten_ = add(wertKosten_, GetWertKosten());
        wertBearbeiter_ = add(wertBearbeiter_, GetWertBearbeiter());
        query->Next();
        // Eof is asked first because KeyUnchanged reads the row the query stands on. For rows with
        // keys 7, 7 and 9 the loop runs twice and stops on 9, where the next call begins.
        if (query->Eof() || !KeyUnchanged()) break;
    }
}

int32_t StoredIdOf(TKernObject* object) { return object && object->GetId() ? object->GetId()->AsInteger() : -1; }

TKernObject* FindStoredObject(TKernSystem* system, int32_t id, const char* className) {
    if (id == -1 || !system) return nullptr;
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(className);
    // An object already known under this id is used only if it is of the wanted class or derived
    // from it; otherwise the database is asked for that class.
    if (TKernDefaultObjectId* known = TKernDefaultObjectId::FindId(system, id))
        if (TKernObject* object = known->GetKernObject(); object && object->InheritsFrom(info->GetObjectClass()))
            return object;
    std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(system, info->GetObjectClass()));
    system->FetchObjectsBySQLCondition(found.get(), info, "Kern_id = " + std::to_string(id), "");
    return found->Count() > 0 ? found->GetKernObject(0) : nullptr;
}

TKernObject* TLeistungSumIterator::CachedRowObject(CachedObject& cache, const char* field, const char* className) {
    const int32_t id = RowId(field);
    // Loaded also remembers a miss, so an id that names no object is not searched again while rows
    // repeat it. Only the last id is kept: 5, 5, 8, 5 leads to three searches.
    if (cache.Loaded && cache.Id == id) return cache.Object;
    cache = CachedObject{id, true, FindStoredObject(GetKernSystem(), id, className)};
    return cache.Object;
}

TProjekt* TLeistungSumIterator::GetProjekt() {
    return static_cast<TProjekt*>(CachedRowObject(projekt_, "PROJEKT", "Projekt"));
}
TProjektPhase* TLeistungSumIterator::GetPhase() {
    return static_cast<TProjektPhase*>(CachedRowObject(phase_, "PHASE", "Projektphase"));
}
TProjektbearbeiter* TLeistungSumIterator::GetBearbeiter() {
    return static_cast<TProjektbearbeiter*>(CachedRowObject(bearbeiter_, "BEARBEITER", "Projektbearbeiter"));
}
TTaetigkeit* TLeistungSumIterator::GetTyp() {
    return static_cast<TTaetigkeit*>(CachedRowObject(typ_, "TYP", "Taetigkeit"));
}
TRechnung* TLeistungSumIterator::GetRechnung() {
    // Both columns can share one cache because both hold ids of the same class; the cache compares
    // the id, whichever column it came from.
    const char* column = IsTrueValue(Row("PPAUSCHAL")) ? "PPRECHNUNG" : "RECHNUNG";
    return static_cast<TRechnung*>(CachedRowObject(rechnung_, column, "Rechnung"));
}
TWaehrung* TLeistungSumIterator::GetRowWaehrung() {
    return static_cast<TWaehrung*>(CachedRowObject(waehrung_, "WAEHRUNG", "Waehrung"));
}

TDateTime TLeistungSumIterator::GetRowDatum() {
    const Variant& v = Row("DATUM");
    return v.IsEmptyOrNull() ? 0 : v.AsDateTime();
}

std::string TLeistungSumIterator::GetRowText(const std::string& field) {
    const Variant& v = Row(text::UpperCase(field).c_str());
    return v.IsEmptyOrNull() ? std::string() : v.AsString();
}

bool TLeistungSumIterator::IsSumColumn(const std::string& memberName) {
    static const char* const kColumns[] = {"DATUM",  "MINUTENINT", "WERTINT",  "ANSATZKOSTEN",     "SQLMINUTENEXT",
                                           "SQLWERTEXT", "PROJEKT", "PHASE", "RECHNUNG", "ISSTUECKLEISTUNG", "PAUSCHAL"};
    // Whole names are compared, ignoring case: Projekt matches, ProjektTyp does not.
    const std::string name = text::UpperCase(memberName);
    for (const char* column : kColumns)
        if (name == column) return true;
    return false;
}

bool TLeistungSumIterator::IsFlatRateColumn(const std::string& memberName) {
    return text::UpperCase(memberName) == "PAUSCHAL";
}

TOffeneLeistungSumIterator::TOffeneLeistungSumIterator(bool convert, TWaehrung* target, bool allCurrencies)
    : TLeistungSumIterator(convert, target, allCurrencies) {
    // The alias must be L, since the base constructor has already written its sums, joins and
    // group columns with that prefix.
    SetTable("OFFENELEISTUNG", "L");
}

TVerrechneteLeistungSumIterator::TVerrechneteLeistungSumIterator(bool convert, TWaehrung* target, bool allCurrencies)
    : TLeistungSumIterator(convert, target, allCurrencies) {
    // The same alias rule holds here, and the table must offer the same L columns as the open
    // services.
    SetTable("VERRECHNETELEISTUNG", "L");
}

}  // namespace kalmor
