#pragma once
// The work-in-progress reports ("Angefangene Arbeiten"): for the productive
// projects of the root (a container of projects, or a project), the value
// of the services and expenses of a period not yet invoiced at its end, per
// project and phase, with the advances still open, totalled per customer
// (REPANGEFARB, REPANGEFARBKOST with the cost column) or per project
// (REPANGEFARBNACHPROJEKT).
//
// A run asks for the period ("Datumsintervall", start open, end today),
// rebuilds the rows (TReportDetail, ProjectRowParts.h) of each
// productive project and lists them. An entry counts unless its deciding
// invoice is billed with a value date up to the period end; the deciding
// invoice is the phase's for a closed flat-rate phase (flat-rate expenses
// for expenses), else the entry's own. Row fields: string1 project
// ("Total für Projekt ..." on the total row), string3 phase, string4
// leader, curr1 services, curr2 expenses (each sum of wertExt rounded to
// 0.05), curr3 both, curr4 open advances (Betrag; per project: NettoBetrag;
// rounded to 0.05), curr5 curr3 - curr4, curr6 costs (wertKosten), curr7
// (per project) curr3.
//
// REPANGEFARB: a phase row per phase with a nonzero subtotal and a project
// total row (kept when its subtotal or total is nonzero); advances and
// totals print on total rows only; the customer footer sums the total
// rows of the customer's projects. REPANGEFARBNACHPROJEKT walks all phases
// including sub-phases, has no total row, and its project footer shows
// the project's advances once.
#include <vector>

#include "binding/xonKernHandles.h"
#include "reports/projects/ProjectRowParts.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObject;
class TProjekt;
class TReportDetail;

class TrepAngefArb : public TrepQorKernList {
    KERN_CLASS(TrepAngefArb, TrepQorKernList)
public:
    TrepAngefArb() : TrepAngefArb(false) {}
    ~TrepAngefArb() override;

    TxonExpressionHandle hdlProjekt;
    TxonQRGroup& grpKunde;
    TQRKernSimpleBand& bndgrpKundeFooter;
    TQRKernSimpleBand& bndSummary;
    TQRKernLabel* lblPeriode = nullptr;

    TKernRootedHandle* GetFormKernHandle() override { return &hdlProjekt; }
    void theReportCreateReport(TObject* sender, bool& cancel);

    // The sum of the currency member over the entries, rounded to 0.05.
    static TCheckedAmount CalcSum(const std::vector<TKernObject*>& entries, const std::string& member);
    // The project's advances of the period (Betrag) less what invoices
    // billed with a value date up to the period end set off, rounded to 0.05.
    TCheckedAmount CalcVorschuesse(TProjekt* project) const;
    void FillReportDetails(TProjekt* project);
    const projectrows::TReportPeriod& Period() const { return period_; }

protected:
    explicit TrepAngefArb(bool withCosts);

private:
    projectrows::TReportPeriod period_;
    mutable projectrows::TPeriodEntries entries_;
    projectrows::TCustomerTotals totals_;
};

// REPANGEFARB with the cost column "Kosten:" (curr6).
class TrepAngefArbKost : public TrepAngefArb {
    KERN_CLASS(TrepAngefArbKost, TrepAngefArb)
public:
    TrepAngefArbKost() : TrepAngefArb(true) {}
};

class TrepAngefArbNachProjekt : public TrepQorKernList {
    KERN_CLASS(TrepAngefArbNachProjekt, TrepQorKernList)
public:
    TrepAngefArbNachProjekt();
    ~TrepAngefArbNachProjekt() override;

    TxonExpressionHandle hdlProjekt;
    TxonQRGroup& grpProjekt;
    TQRKernSimpleBand& bndgrpProjektFooter;
    TQRKernSimpleBand& bndSummary;
    TQRKernLabel* lblPeriode = nullptr;

    TKernRootedHandle* GetFormKernHandle() override { return &hdlProjekt; }
    void theReportCreateReport(TObject* sender, bool& cancel);
    // As REPANGEFARB's, with the advances' NettoBetrag.
    TCheckedAmount CalcVorschuesse(TProjekt* project) const;
    void FillReportDetails(TProjekt* project);

private:
    projectrows::TReportPeriod period_;
    mutable projectrows::TPeriodEntries entries_;
    std::vector<TReportDetail*> rows_;
};

// Registers REPANGEFARB, REPANGEFARBKOST and REPANGEFARBNACHPROJEKT once.
void RegisterWorkInProgressReports();

}  // namespace kalmor
