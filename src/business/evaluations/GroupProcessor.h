#pragma once
// How much work, and of what value, lies in given projects, employees or
// phases, grouped by chosen dimensions and periods. TGroupProcessor runs up
// to four service sum iterators (open and billed services, each once for the
// projects in the target currency and once, converted, for the others), then
// adds the planned values of closed flat-rate phases and flat-rate invoices
// that have no services, and leaves one transient TLeistSum per combination
// of the chosen dimensions in Sums. When the first dimension is a month or a
// year, the periods without work get empty entries.
//
// GroupBy names the dimensions, comma-separated: PROJEKT, BEARBEITER,
// PHASE, TYP, RECHNUNG and one of DAY, WEEK, MONTH, YEAR; a dimension counts
// when its word stands anywhere in the text. The date key of a sum is the
// day, the Monday of its week (a Sunday belongs to the week before), the
// first of its month or the 1st of January of its year; 0 without a period.
//
// A date range with a start only reaches to the end of time, one with an end
// only from its beginning. The restriction lists are not owned; an empty one
// raises "TGroupProcessor.InitIterator: ProjektList empty" (BearbeiterList,
// PhaseList) before any statement runs. Every statement holds only ids and
// dialect date literals; Condition is a condition of the program's own.
//
// The entries are transient objects of the default object space that the
// caller deletes; Sums (TGroupSumList) indexes them by their six key parts
// and owns neither them nor the restriction lists.
#include <cstdint>
#include <memory>
#include <string>

#include "base/Variant.h"
#include "business/common/WithheldValues.h"
#include "kern/KernHashIndex.h"
#include "kern/KernIndexableList.h"

namespace kalmor {

class TKernObject;
class TKernObjectList;
class TLeistSum;
class TLeistungSumIterator;
class TProjekt;
class TProjektbearbeiter;
class TProjektPhase;
class TRechnung;
class TWaehrung;

// The six parts of a sum's key: the date key and the project, employee,
// phase, activity and invoice (each may be none).
class TGroupSumKey : public TKernKey {
public:
    TGroupSumKey(TDateTime datum, TKernObject* projekt, TKernObject* bearbeiter, TKernObject* phase, TKernObject* typ,
                 TKernObject* rechnung);
    // The key of an entry.
    explicit TGroupSumKey(TLeistSum* sum);
    uint32_t Hash() const override;
    bool operator==(const TGroupSumKey& other) const;

private:
    TDateTime datum_;
    TKernObject* parts_[5];
};

class TGroupSumHashIndex : public TKernHashIndex {
public:
    bool Match(const TKernKey& key, TObject* item) const override;
    uint32_t Hash(TObject* item) const override;
};

class TGroupSumList : public TKernIndexableList {
public:
    TGroupSumList();
    TLeistSum* Find(const TGroupSumKey& key) const;
    TLeistSum* Sum(int32_t i) const;
};

class TGroupProcessor {
public:
    TGroupProcessor();
    ~TGroupProcessor();
    TGroupProcessor(const TGroupProcessor&) = delete;
    TGroupProcessor& operator=(const TGroupProcessor&) = delete;

    // The settings, read by Execute.
    TKernObjectList* ProjektList = nullptr;
    TKernObjectList* BearbeiterList = nullptr;
    TKernObjectList* PhaseList = nullptr;
    TDateTime DateFrom = 0, DateTo = 0;
    bool UseDateCondition = false;
    std::string Condition;
    bool ApplyDiscount = false;
    bool NoConversion = false;
    bool SkipFlatRate = false;
    // The lead currency when none is set at Execute.
    TWaehrung* Waehrung = nullptr;

    // Stored upper-cased.
    void SetGroupBy(const std::string& text);
    const std::string& GetGroupBy() const { return groupBy_; }

    void Execute();
    // Adds the entries to the target, ordered by the grouping dimensions in
    // their order (the periods by their date).
    void SortResult(TKernObjectList* target);
    // Prepares an iterator: object space, dates, restrictions, key columns,
    // the further condition.
    void InitIterator(TLeistungSumIterator& iterator);

    TGroupSumList& Sums() { return *sums_; }
    // The date key of a day by the period that GroupBy names.
    TDateTime DateKey(TDateTime date) const;

private:
    bool Has(const char* dimension) const;
    TLeistSum* FindOrCreate(TDateTime datum, TKernObject* projekt, TKernObject* bearbeiter, TKernObject* phase,
                            TKernObject* typ, TKernObject* rechnung);
    void Run(std::unique_ptr<TLeistungSumIterator> iterator, bool billed);
    void AddFlatRate();
    void AddFlatRatePhases(const std::string& dateCondition);
    void AddFlatRateInvoices(const std::string& dateCondition);
    std::string FlatRateDateCondition(const std::string& column) const;
    // The rate from the project's currency to the target on the day (1
    // without conversion).
    double FactorOf(TProjekt* projekt, TDateTime day) const;
    void AddPlanned(TLeistSum* e, bool billed, TProjekt* projekt, const TCheckedAmount& value, double factor);
    void FillGaps();

    std::string groupBy_;
    std::unique_ptr<TGroupSumList> sums_;
};

}  // namespace kalmor
