#pragma once
// The invoice journal (TrepFakturajournal): the invoices and advances of a
// project or of the projects of a container of projects (of the project type
// chosen), dated in the period asked for; any other root runs with nothing
// listed. In three sections – posted, billed and open – with services,
// expenses, discount, advances, net, VAT and total, each with its sums, then
// the advances. Discounts and advances print with the opposite sign, rounded
// to 0.05.
#include <memory>
#include <string>
#include <vector>

#include "binding/KernStringPack.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObjectList;
class TRechnung;

// −v rounded to 0.05 in "#,##0.00".
std::string JournalDiscountText(Currency v);
// The journal's order: billed invoices by value date first (the others on
// the zero date), then by the projects' text.
int CompareJournalInvoices(TRechnung* a, TRechnung* b);

class TrepFakturajournal : public TrepQorKernList {
    KERN_CLASS(TrepFakturajournal, TrepQorKernList)
public:
    TrepFakturajournal();
    ~TrepFakturajournal() override;
    TKernAsStringRenderer rndRabatt;
    TKernAsStringRenderer rndKundeProjekt;
    TDateTime Start = 0, End = 0;
    std::string ProjectType;

    void theReportCreateReport(TObject* sender, bool& cancel);
    // The invoices of the sections (posted, billed, open) and the advances.
    TKernObjectList* Section(int index) const { return sections_[index]; }
    TKernObjectList* Advances() const { return advances_; }

private:
    void Clear();
    TKernObjectList* sections_[3] = {nullptr, nullptr, nullptr};
    TKernObjectList* advances_ = nullptr;
};

void RegisterInvoiceJournalReports();

}  // namespace kalmor
