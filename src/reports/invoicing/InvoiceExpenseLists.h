#pragma once
// The expenses of one invoice as an attachment to it (the root is an
// invoice): per expense type (TrepRechSpesList), every expense with its
// date and type (…Code), the expenses with a value by date with employee,
// text and VAT rate (…G), one line per VAT rate (…Satz) and one line per
// expense type with the flat rate as a line of its own (…Art). The flat-rate
// expenses print as a band of their own when the invoice has them; the
// totals are the invoice's rounded ones.
#include <memory>
#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "reports/forms/BuiltInFormBases.h"
#include "reports/invoicing/InvoiceServiceLists.h"

namespace kalmor {

// The flat-rate expenses with their VAT: the VAT rounded to 0.05.
struct TFlatRateExpenses {
    Currency Net, Vat, Total;
};
TFlatRateExpenses FlatRateExpenses(Currency net, Currency ratePercent);

struct TSpesListVariant;

class TrepRechSpesList : public TrepQorKernSingle {
    KERN_CLASS(TrepRechSpesList, TrepQorKernSingle)
public:
    TrepRechSpesList();
    ~TrepRechSpesList() override;
    TQRKernBand& bndSubDetail;
    TQRKernBand& bndPauschale;
    TQRKernSimpleBand& bndPageHeader;
    TQRKernSimpleBand& bndTotal;
    TKernFilter fltPauschale;
    TKernAsStringRenderer rndRundung;
    TKernAsStringRenderer rndMWSTSatz;

    void theReportCreateReport(TObject* sender, bool& cancel);
    std::shared_ptr<TReportRun> Generate() override;
    // The lines made on creation (per rate or per type): string1 the text,
    // string2 the sort key, curr1 net, curr2 VAT, curr3 total.
    const std::vector<TKernObject*>& Lines() const { return lines_; }

protected:
    explicit TrepRechSpesList(const TSpesListVariant& variant);

private:
    void FreeLines();
    const TSpesListVariant& variant_;
    std::vector<TKernObject*> lines_;
    TInvoicePeriodLabels period_;
};

#define KALMOR_SPESLIST(Name)                   \
    class Name : public TrepRechSpesList {      \
        KERN_CLASS(Name, TrepRechSpesList)      \
    public:                                     \
        Name();                                 \
    };
KALMOR_SPESLIST(TrepRechSpesListCode)
KALMOR_SPESLIST(TrepRechSpesListG)
KALMOR_SPESLIST(TrepRechSpesListSatz)
KALMOR_SPESLIST(TrepRechSpesListArt)
#undef KALMOR_SPESLIST

void RegisterExpenseListReports();

}  // namespace kalmor
