#pragma once
// The bookings of the invoices of a project or of the projects of a
// container (TrepProjRekapBuchung, "Rekapitulation Buchungen "): for the
// period asked for, the bookings with an account of the booking documents
// dated in it, of billed invoices only unless "auch offene Rechnungen" is
// chosen; per account with its net, VAT and gross totals, and the grand
// totals.
#include <memory>
#include <string>

#include "binding/KernStringPack.h"
#include "binding/xonKernHandles.h"
#include "platform/DateTime.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObjectList;

// "<start> - <end>" in the short date format, an absent start or open end
// left empty; empty when both are absent.
std::string PeriodLabel(TDateTime from, TDateTime to);

class TrepProjRekapBuchung : public TrepQorKernList {
    KERN_CLASS(TrepProjRekapBuchung, TrepQorKernList)
public:
    TrepProjRekapBuchung();
    ~TrepProjRekapBuchung() override;
    TxonListHandle hdlBuchungen;
    TQRKernSimpleBand& bndSummary;
    TKernAsStringRenderer rndX;
    TDateTime Start = 0, End = 0;
    bool OffeneRechnungen = false;

    void theReportCreateReport(TObject* sender, bool& cancel);
    // The bookings of the last creation.
    TKernObjectList* Buchungen() const { return buchungen_.get(); }

private:
    std::unique_ptr<TKernObjectList> buchungen_;
    TQRKernLabel* periode_ = nullptr;
};

void RegisterBookingRecapReport();

}  // namespace kalmor
