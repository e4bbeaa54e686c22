#pragma once
// The actual time control ("IST-Zeitkontrolle"): per employee, the minutes
// recorded from 1 January to the end of a chosen month ("Monat": month and
// year), month by month, in two sections: productive projects ("P": the
// project's type is productive) and unproductive ones ("U"); a project
// without type is in neither. The rows are transient report rows linked to
// the employee; an employee without rows is left out.
//
// - REPBEARBISTZEIT (TrepBearbIstZeit): per customer, a row per phase of a
//   project with phases and a total row per project ("Total für Projekt
//   <code>"); the customer's total from its projects' total rows, the
//   employee's total per section.
// - REPBEARBISTZEITNACHPROJEKT (TrepBearbIstZeitNachProjekt): per project,
//   a row per phase (projects with phases) or one project row; the project's
//   and the employee's totals.
//
// A month without minutes prints an empty cell. Services without date or
// project are skipped. The minutes are read under the reader's read check:
// a cell that holds minutes he may not read prints as a value he may not
// read, and so does every total over it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/common/WithheldValues.h"
#include "reports/forms/BuiltInFormParts.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObjectList;
class TLeistung;
class TProjekt;
class TProjektPhase;
class TProjektbearbeiter;
class TReportDetail;

// What both forms share: the prompt, the period, the rows and the bands.
class TrepBearbIstZeitBase : public TrepQorKernList {
    KERN_CLASS(TrepBearbIstZeitBase, TrepQorKernList)
public:
    ~TrepBearbIstZeitBase() override;

    TxonExpressionHandle hdlBearbeiter;
    TKernRootedHandle* GetFormKernHandle() override { return &hdlBearbeiter; }
    std::shared_ptr<TReportRun> Generate() override;

    void theReportCreateReport(TObject* sender, bool& cancel);
    // Builds the rows of the employee (its previous rows deleted).
    void FillEmployee(TProjektbearbeiter* employee);
    // Deletes the rows of every listed employee.
    void ClearRows();
    // The employee's rows.
    static std::vector<TReportDetail*> RowsOf(TProjektbearbeiter* employee);

    TDateTime PeriodStart() const { return start_; }
    TDateTime PeriodEnd() const { return end_; }

protected:
    explicit TrepBearbIstZeitBase(bool byProject);
    // The project row, found or created.
    virtual TReportDetail* GetProjectRow(TProjektbearbeiter* employee, TProjekt* project) = 0;
    // The phase row; none when the phase is missing or has no project.
    TReportDetail* GetPhaseRow(TProjektbearbeiter* employee, TProjektPhase* phase);
    // Adds the service's minutes to the rows it counts in.
    virtual void AddService(TProjektbearbeiter* employee, TLeistung* service, TProjekt* project, int32_t month) = 0;
    // A new row of the employee with the fields of the project (and phase).
    TReportDetail* NewRow(TProjektbearbeiter* employee, TProjekt* project, TProjektPhase* phase);
    static void AddMinutes(TReportDetail* row, int32_t month, const TCheckedCount& minutes);

    bool byProject_;
    TDateTime start_ = 0, end_ = 0;
    std::string periodCondition_;
    std::unique_ptr<TKernObjectList> employees_;  // the listed employees
    TMinutesRenderer display_;

private:
    void BuildSection(const char* kind, const char* caption, const char* groupFooterCaption);
    void Evaluate(TKernElement* element, const std::string& expression, TKernIndirectElement* result);
    TQRKernLabel* lblTitel_ = nullptr;
};

class TrepBearbIstZeit : public TrepBearbIstZeitBase {
    KERN_CLASS(TrepBearbIstZeit, TrepBearbIstZeitBase)
public:
    TrepBearbIstZeit();
    ~TrepBearbIstZeit() override;

protected:
    TReportDetail* GetProjectRow(TProjektbearbeiter* employee, TProjekt* project) override;
    void AddService(TProjektbearbeiter* employee, TLeistung* service, TProjekt* project, int32_t month) override;
};

class TrepBearbIstZeitNachProjekt : public TrepBearbIstZeitBase {
    KERN_CLASS(TrepBearbIstZeitNachProjekt, TrepBearbIstZeitBase)
public:
    TrepBearbIstZeitNachProjekt();
    ~TrepBearbIstZeitNachProjekt() override;

protected:
    TReportDetail* GetProjectRow(TProjektbearbeiter* employee, TProjekt* project) override;
    void AddService(TProjektbearbeiter* employee, TLeistung* service, TProjekt* project, int32_t month) override;
};

}  // namespace kalmor
