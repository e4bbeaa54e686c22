#pragma once
// The invoiced turnover reports ("Kundenumsatz fakturiert"): for the
// productive projects of the root (a container of projects, or a project),
// the services and expenses of the invoices billed with a value date in a
// period, per phase and per project, with the invoices' surcharges and
// discounts and the advances not yet set off; totals per customer
// (REPPROJKUNDENUMSATZ) or for the report (REPPROJEKTUMSATZ).
//
// A run asks for the period ("Datumsintervall", start open, end today)
// and rebuilds each productive project's rows (TReportDetail,
// ProjectRowParts.h): string1 project ("Total für Projekt ..." on the
// total row), string2 (REPPROJEKTUMSATZ) the project's code, string3
// phase, string4 leader, curr1 services and curr2 expenses (wertExt, each
// sum rounded to 0.05), curr3 both; on the total row curr4 the invoices'
// TotalRabattBetrag (printed negated), curr5 the advances of the period
// (NettoBetrag) less what invoices billed up to the period end set off,
// curr6 curr5 + curr3 - curr4. Phase rows: REPPROJKUNDENUMSATZ the direct
// phases (entries on sub-phases are left out), REPPROJEKTUMSATZ all phases.
// A total row is kept unless its subtotal, discount and advances are all 0.
#include <vector>

#include "binding/xonKernHandles.h"
#include "reports/projects/ProjectRowParts.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObject;
class TProjekt;
class TReportDetail;

class TrepProjKundenUmsatz : public TrepQorKernList {
    KERN_CLASS(TrepProjKundenUmsatz, TrepQorKernList)
public:
    TrepProjKundenUmsatz();
    ~TrepProjKundenUmsatz() override;

    TxonExpressionHandle hdlProjekt;
    TxonQRGroup& grpKunde;
    TQRKernSimpleBand& bndgrpKundeFooter;
    TQRKernSimpleBand& bndSummary;
    TQRKernLabel* lblPeriode = nullptr;

    TKernRootedHandle* GetFormKernHandle() override { return &hdlProjekt; }
    // The report's title; the printed title stays "Kundenumsatz fakturiert".
    void SetTitle(const std::string& text) override;
    void theReportCreateReport(TObject* sender, bool& cancel);
    void FillReportDetails(TProjekt* project);

private:
    projectrows::TReportPeriod period_;
    projectrows::TPeriodEntries entries_;
    projectrows::TCustomerTotals totals_;
};

class TrepProjektUmsatz : public TrepQorKernList {
    KERN_CLASS(TrepProjektUmsatz, TrepQorKernList)
public:
    TrepProjektUmsatz();
    ~TrepProjektUmsatz() override;

    TxonExpressionHandle hdlProjekt;
    TxonQRGroup& grpKunde;
    TQRKernSimpleBand& bndSummary;
    TQRKernLabel* lblPeriode = nullptr;

    TKernRootedHandle* GetFormKernHandle() override { return &hdlProjekt; }
    // The report's title; the printed title stays "Kundenumsatz fakturiert".
    void SetTitle(const std::string& text) override;
    void theReportCreateReport(TObject* sender, bool& cancel);
    // The project's rows; adds its services and expenses to the report totals.
    void FillReportDetails(TProjekt* project);
    // The report totals of the last run.
    TCheckedAmount ServicesTotal() const { return services_; }
    TCheckedAmount ExpensesTotal() const { return expenses_; }

private:
    projectrows::TReportPeriod period_;
    projectrows::TPeriodEntries entries_;
    TCheckedAmount services_, expenses_;
};

// Registers REPPROJKUNDENUMSATZ and REPPROJEKTUMSATZ once.
void RegisterTurnoverReports();

}  // namespace kalmor
