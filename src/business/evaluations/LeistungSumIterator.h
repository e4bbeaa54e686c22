#pragma once
// The service sums read straight from the database: one aggregate statement
// over open (TOffeneLeistungSumIterator, table OFFENELEISTUNG) or billed
// services (TVerrechneteLeistungSumIterator, VERRECHNETELEISTUNG), alias L.
// The caller adds key columns and conditions; the iterator adds the sums,
// the joins to project, project type, the service's invoice (R), the phase
// and the phase's invoice (PPR), the columns that split rows by invoice and
// discount, and those the currency choice needs. It hands out one group of
// services of one key after another: the count, the external and internal
// minutes and the external, internal, cost and employee values.
//
// Amounts are summed exactly: the stored values are cast to four decimals
// before the database adds them, and the cost and employee values are the
// sums of rate times minutes, divided by 60 once per row. The rows are
// ordered by their key and group columns, so that rows of one key follow one
// another and every pass meets them in the same order.
//
// Invoice discounts (ApplyDiscount): an invoice's total discount is spread
// over its services in proportion to their external values. The share of a
// row is the rounded share of everything met of that invoice so far, less
// what the rows before it took: the shares of an invoice whose services are
// all met add up to its discount exactly, the remainder falling to the rows
// the order puts later.
//
// Conversion (ConvertCurrency): each row's amounts are converted at the
// exchange rate from the project's currency to the target currency on the
// service date, and rounded to four decimals.
//
// IsSumColumn and IsFlatRateColumn tell services and phases whether a
// changed member touches these sums.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/Variant.h"
#include "business/evaluations/GroupQuery.h"

namespace kalmor {

class TKernField;
class TKernObject;
class TProjekt;
class TProjektbearbeiter;
class TProjektPhase;
class TRechnung;
class TTaetigkeit;
class TWaehrung;

class TKernSystem;

// The stored object of a database id of the class (by its expression name):
// the loaded one, else fetched by its id; nullptr for -1 or an id that names
// no object of the class.
TKernObject* FindStoredObject(TKernSystem* system, int32_t id, const char* className);
// The database id of an object; -1 for none and for an object not yet stored.
int32_t StoredIdOf(TKernObject* object);

class TLeistungSumIterator : public TGroupQuery {
public:
    // Without conversion only the projects in the target currency (the lead
    // currency when none is given) are read, with conversion only the others;
    // allCurrencies reads all of them.
    TLeistungSumIterator(bool convert, TWaehrung* target, bool allCurrencies);

    bool Eof() override;
    void Open() override;
    void Next() override;

    // The current group.
    int32_t GetCount() const { return count_; }
    int32_t GetMinutenExtSum() const { return minutenExt_; }
    int32_t GetMinutenIntSum() const { return minutenInt_; }
    Currency GetWertExtSum() const { return wertExt_; }
    Currency GetWertIntSum() const { return wertInt_; }
    Currency GetWertKostenSum() const { return wertKosten_; }
    Currency GetWertBearbeiterSum() const { return wertBearbeiter_; }

    bool GetApplyDiscount() const { return applyDiscount_; }
    void SetApplyDiscount(bool value) { applyDiscount_ = value; }
    bool GetConvertCurrency() const { return convert_; }
    TWaehrung* GetTargetWaehrung() const { return target_; }

    // The objects of the last row of the current group (nullptr for a null
    // column or an id that names no object).
    TProjekt* GetProjekt();
    TProjektPhase* GetPhase();
    TProjektbearbeiter* GetBearbeiter();
    TTaetigkeit* GetTyp();
    // The invoice of a flat-rate phase when the phase is one, else the
    // service's invoice.
    TRechnung* GetRechnung();
    TWaehrung* GetRowWaehrung();
    // Column DATUM; 0 without one.
    TDateTime GetRowDatum();
    // The text of a column of that row (empty for null or missing).
    std::string GetRowText(const std::string& field);

    static bool IsSumColumn(const std::string& memberName);
    static bool IsFlatRateColumn(const std::string& memberName);

protected:
    virtual void AfterOpen() {}

    // The values of the current row.
    virtual int32_t GetMinutenExt();
    virtual int32_t GetMinutenInt();
    virtual Currency GetWertExt();
    virtual Currency GetWertInt();
    virtual Currency GetWertKosten();
    virtual Currency GetWertBearbeiter();
    // Reads the rows of one key into the sums.
    virtual void ReadGroup();

private:
    struct CachedObject {
        int32_t Id = -1;
        bool Loaded = false;
        TKernObject* Object = nullptr;
    };
    // The row the getters answer for: the values of every field of the
    // statement, copied when the row is read.
    void TakeRow();
    const Variant& Row(const char* field) const;
    int32_t RowId(const char* field) const;
    TKernObject* CachedRowObject(CachedObject& cache, const char* field, const char* className);
    Currency DiscountShare(Currency value);

    bool convert_;
    TWaehrung* target_;
    bool applyDiscount_ = true;
    bool end_ = true;
    int32_t count_ = 0, minutenExt_ = 0, minutenInt_ = 0;
    Currency wertExt_{}, wertInt_{}, wertKosten_{}, wertBearbeiter_{};
    std::vector<std::pair<std::string, TKernField*>> fields_;
    std::map<std::string, Variant> row_;
    CachedObject projekt_, phase_, bearbeiter_, typ_, rechnung_, waehrung_;
    // Per invoice: the external value met so far and the discount given on it.
    struct DiscountSeen {
        Currency Value{};
        Currency Given{};
    };
    std::map<TKernObject*, DiscountSeen> discounts_;
};

class TOffeneLeistungSumIterator : public TLeistungSumIterator {
public:
    TOffeneLeistungSumIterator(bool convert, TWaehrung* target, bool allCurrencies);
};

class TVerrechneteLeistungSumIterator : public TLeistungSumIterator {
public:
    TVerrechneteLeistungSumIterator(bool convert, TWaehrung* target, bool allCurrencies);
};

}  // namespace kalmor
