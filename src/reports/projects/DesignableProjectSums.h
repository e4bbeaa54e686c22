#pragma once
// The project summary reports.
//
// TrbProjektSum (a period report) sums, for the projects of its root (the
// entries of a container whose entry class is exactly Projekt, or the root
// when it is a project), the services, expenses, outlays and advances of
// the period per project, phase, fourth key and employee into transient
// ReportDetail rows, which its layout reads through the handle "Details":
// obj1 project, obj2 phase, obj3 the fourth key (the activity type of the
// services, or with invoice grouping the invoice: a flat-rate phase's own
// invoice for its entries), obj4 the employee (with employee grouping);
// curr1..curr4 the external, internal and cost value and the internal
// minutes (1 minute = 1.00) of the services, curr5..curr7 and curr8..curr10
// the external, internal and cost values of the expenses and the outlays,
// curr11 the advances. The projects are read in batches of 200 ids; the
// services are summed by the database, the expenses, outlays and advances
// loaded in one statement per batch each. Outside the system context the
// services are loaded as well: a row's service sum that holds a member the
// reader may not read (WertExt, WertInt, WertKosten, MinutenInt) is
// withheld (WithheldValues.h) and prints as a value he may not read; the
// expenses and outlays are read under the reader's read check alike.
//
// An advance puts what charged invoices deducted of it on the rows of
// those invoices (with invoice grouping; else on the project row) and the
// rest of its net amount on the project row without phase, key and
// employee. With the budget cap, the services of a flat-rate phase that is
// completed (status 2) or whose planned external value they reach count
// exactly that planned value.
//
// TrbAngefArb: grouped by invoice instead of employee and activity type,
// all time up to the end of the previous month, with the budget cap, and
// without the rows whose external and internal service values, expenses,
// outlays and advances are all 0; its layout "Angefangene Arbeiten" lists
// the work in progress of the productive projects in the lead currency.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Variant.h"
#include "reports/forms/DesignableParameterBases.h"

namespace kalmor {

class TKernSystem;
class TKernObjectList;
class TProjekt;
class TReportDetail;

// The rows of a summary in creation order, found by their four keys.
class TProjektSumRows {
public:
    explicit TProjektSumRows(TKernSystem* system) : system_(system) {}
    // The row of the keys, made with zero amounts when there is none.
    TReportDetail* Row(TKernObject* projekt, TKernObject* phase, TKernObject* fourth, TKernObject* employee);
    const std::vector<TReportDetail*>& Rows() const { return rows_; }

private:
    struct Key {
        TKernObject* Projekt;
        TKernObject* Phase;
        TKernObject* Fourth;
        TKernObject* Employee;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    TKernSystem* system_;
    std::vector<TReportDetail*> rows_;
    std::unordered_map<Key, TReportDetail*, KeyHash> index_;
};

// One group of services as the database sums it.
struct TProjektSumServices {
    TKernObject* Projekt = nullptr;
    TKernObject* Phase = nullptr;
    TKernObject* Typ = nullptr;
    TKernObject* Rechnung = nullptr;  // a flat-rate phase's invoice, else the services'
    TKernObject* Bearbeiter = nullptr;
    Currency WertExt{}, WertInt{}, WertKosten{};
    int32_t MinutenInt = 0;
};

class TrbProjektSum : public TrbVonBisBase {
    KERN_CLASS(TrbProjektSum, TrbVonBisBase)
public:
    TrbProjektSum();
    ~TrbProjektSum() override;

    void DoCalcReport() override;
    // The projects the root stands for.
    std::vector<TProjekt*> ProjectsOfRoot() const;
    void CalcDetails(const std::vector<TProjekt*>& projects);
    // "Details": the result list.
    TKernElement* HandleValue(const std::string& name) const override;
    // The rows of the last computation.
    std::vector<TReportDetail*> Details() const;

    bool InvoiceGrouping() const { return invoiceGrouping_; }
    bool EmployeeGrouping() const { return employeeGrouping_; }
    bool BudgetCap() const { return budgetCap_; }

    // The steps of a computation on the rows (CalcDetails calls them on
    // what the database answers).
    void AddServices(TProjektSumRows& rows, const TProjektSumServices& services) const;
    // Withholds the sums of the service's row that hold a member of it the
    // reader may not read (its fees, internal value, costs or minutes).
    void WithholdUnreadable(TProjektSumRows& rows, TKernObject* service) const;
    // An expense (Spesen) or an outlay (Auslage).
    void AddEntry(TProjektSumRows& rows, TKernObject* entry, bool outlay) const;
    void AddAdvance(TProjektSumRows& rows, TKernObject* advance) const;
    // Makes the rows the result (the rows of a computation before are
    // deleted).
    void TakeRows(const TProjektSumRows& rows);

protected:
    void SetGrouping(bool invoice, bool employee, bool budgetCap);
    // Whether TakeRows drops the rows whose listed sums (services' external
    // and internal values, expenses, outlays, advances) are all 0 (kept by
    // default).
    void DropZeroRows() { keepZeroRows_ = false; }

private:
    void ClearDetails();

    std::unique_ptr<TKernIndirectElement> details_;
    std::vector<TReportDetail*> made_;
    bool invoiceGrouping_ = false;
    bool employeeGrouping_ = true;
    bool budgetCap_ = false;
    bool keepZeroRows_ = true;
};

class TrbAngefArb : public TrbProjektSum {
    KERN_CLASS(TrbAngefArb, TrbProjektSum)
public:
    TrbAngefArb();
    void SetDefaultParameters() override;
};

// The compiled layout of TrbAngefArb.
std::unique_ptr<TReportLayout> AngefArbLayout();

}  // namespace kalmor
