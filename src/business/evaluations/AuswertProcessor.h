#pragma once
// The stored sums of an evaluation period (TAuswertPeriode, its rows
// TAuswertSumme in table AUSWERTSUMME), condensed from the services of the
// period so that the evaluations read them instead of the services.
//
// TAuswertProcessor.Calculate runs one calculation of one period:
//  - the open and the billed services of the period (each once for the
//    projects in the period's currency and once converted for the others,
//    invoice discounts deducted) are summed per project, employee, project
//    leader, main employee, activity (when the period uses activities) and
//    phase (when it uses phases); the leader and main employee of billed
//    work are those frozen on its invoice;
//  - closed flat-rate phases without services add their planned value (and
//    planned cost), less their share of their invoice's discount, and
//    flat-rate invoices without services their amount less their discount,
//    both to a row of the responsible project leader;
//  - with the setting "Kostenberechnung" at "Lohn-/Gemeinkosten", the
//    salary and overhead of each employee in the period replace the direct
//    costs, spread over his rows in proportion to their internal minutes;
//  - rows of the period are reused for the new keys (a row keeps its
//    identity), rows left over are deleted.
// The period's lastCalc is emptied and saved before the sums, and set to the
// end time once they are done; each step appends a line to CalcLog. An
// automatic calculation (auto) runs only for a period marked doAutocalc and
// turns that off once the time reaches calcUntil.
//
// Every statement holds only ids and dialect date literals.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kern/KernHashIndex.h"
#include "kern/KernIndexableList.h"

namespace kalmor {

class TAuswertPeriode;
class TAuswertSumme;
class TKernSystem;
class TLeistungSumIterator;
class TProjekt;
class TRechnung;
class TWaehrung;

// The six key parts of a row: project, employee, main employee, project
// leader, activity and phase ids (-1 for none).
class TSumKey : public TKernKey {
public:
    TSumKey(int32_t projekt, int32_t bearbeiter, int32_t hb, int32_t projektleiter, int32_t typ, int32_t phase);
    explicit TSumKey(TAuswertSumme* row);
    uint32_t Hash() const override;
    bool operator==(const TSumKey& other) const;

private:
    int32_t parts_[6];
};

class TSumHashIndex : public TKernHashIndex {
public:
    bool Match(const TKernKey& key, TObject* item) const override;
    uint32_t Hash(TObject* item) const override;
};

// The rows of one calculation, indexed by their key; owns none of them.
class TAuswertSumList : public TKernIndexableList {
public:
    TAuswertSumList();
    TAuswertSumme* Find(const TSumKey& key) const;
    TAuswertSumme* Row(int32_t i) const;
};

class TAuswertProcessor {
public:
    explicit TAuswertProcessor(TAuswertPeriode* periode);
    ~TAuswertProcessor();
    TAuswertProcessor(const TAuswertProcessor&) = delete;
    TAuswertProcessor& operator=(const TAuswertProcessor&) = delete;

    void Calculate(bool autoCalc);

    // The rows of the last calculation.
    TAuswertSumList& Sums() { return *sums_; }

private:
    void Log(const std::string& message);
    void Prepare();
    TAuswertSumme* Find(int32_t projekt, int32_t bearbeiter, int32_t hb, int32_t projektleiter, int32_t typ,
                        int32_t phase);
    void SumServices();
    void Run(TLeistungSumIterator& iterator, bool billed);
    void AddFlatRatePhases();
    void AddFlatRateInvoices();
    void CalculateCosts();
    void RemoveOldRows();
    // The rate from the project's currency to the period's on the day.
    double FactorOf(TProjekt* projekt, double day) const;

    TAuswertPeriode* periode_;
    TKernSystem* system_;
    TWaehrung* waehrung_ = nullptr;
    std::unique_ptr<TAuswertSumList> sums_;
    std::vector<TAuswertSumme*> oldRows_;
};

// Calculates every period of the object space marked for the automatic
// calculation, in the order of the class extent.
void AutoCalcAllPeriods(TKernSystem* system);

}  // namespace kalmor
