#pragma once
// The dunning list REPMAHNLISTE (TrepMahnliste): the unpaid invoices of an
// invoice container (or the one unpaid invoice the report runs on), never a
// cancelled or a pro-forma one, grouped
// by the deputy main employee of their projects, each group on a page of
// its own. A group is headed by the deputy ("kein HBStv" without one) and
// the columns: number, date, customer, total, what is outstanding
// (total − betragbezahlt), the current dunning level and an empty field
// for the new one, and an empty box "Mahnen?"; its footer "Total für" the
// deputy sums the total and the outstanding amount of the group.
//
// The root decides the run: a container whose entries are invoices lists
// its unpaid entries; an unpaid invoice lists itself; a paid, cancelled or
// pro-forma invoice runs without rows; any other root cancels the run.
#include "binding/xonKernHandles.h"
#include "kern/KernComparer.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TRechnung;

// The order of the list, each step by the locale's text order: invoices of
// which one has no project by their text alone; else by the text of the
// project's deputy main employee, then of its customer (a blank for none),
// then by the invoice number (a blank for none).
int CompareDunningInvoices(TRechnung* a, TRechnung* b);

class TrepMahnliste : public TrepQorKernList {
    KERN_CLASS(TrepMahnliste, TrepQorKernList)
public:
    TrepMahnliste();
    ~TrepMahnliste() override;

    TxonExpressionHandle hdlRechnung;
    TKernComparer srtRechnungen;
    TxonQRGroup& grpHBStv;
    TQRKernSimpleBand& bndHBStvFooter;

    TKernRootedHandle* GetFormKernHandle() override { return &hdlRechnung; }
    void theReportCreateReport(TObject* sender, bool& cancel);
};

void RegisterDunningListReports();

}  // namespace kalmor
