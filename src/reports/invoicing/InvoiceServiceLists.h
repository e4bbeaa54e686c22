#pragma once
// The services of one invoice as an attachment to it (the root is an
// invoice): a family of lists that differ in their columns, totals and
// groups, one row of a table each (kLeistListVariants in the unit); the
// lines per activity (TrepRechLeistListTaet) and the cost ceiling per
// project phase (TrepRechProjektphasen).
//
// Every list prints the invoice's head ("Projekt:", "Rechnungsnummer:",
// "Betreffend:", "Rechnungsperiode:" with "vom:" and "bis:") and lists the
// services that are not hidden and have a value or are to be printed always.
// A flat-rate service prints without the effort and rate columns of its
// variant; the effort total counts only services that are not flat rate,
// the fee total is the invoice's.
#include <memory>
#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "business/common/WithheldValues.h"
#include "binding/KernStringPack.h"
#include "kern/KernComparer.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernList;
class TRechnung;

// The invoice's head of the service and expense lists: "Rechnungsperiode:"
// with "vom:" and "bis:" and their values, placed in the band.
struct TInvoicePeriodLabels {
    TQRKernLabel* periode = nullptr;
    TQRKernLabel* vom = nullptr;
    TQRKernLabel* von = nullptr;
    TQRKernLabel* bisText = nullptr;
    TQRKernLabel* bis = nullptr;
    double vomX = 0, vonX = 0, bisTextX = 0, bisX = 0;  // as designed
};
// Adds the head of the invoice (title lines up to the period) to the band.
TInvoicePeriodLabels AddInvoiceHead(TQRCustomBand& band);
// Before printing: without a start the end moves to the place of "vom:";
// without an end "vom:" reads "ab:" and "bis:" is hidden; without both the
// whole period line is hidden.
void AdjustInvoicePeriod(TInvoicePeriodLabels& labels, TKernObject* root);

// A label of the band: the value of the expression, else the caption.
TQRKernLabel& PlaceLabel(TQRCustomBand& band, const std::string& name, const std::string& expression,
                         const std::string& caption, double x, double y, double width,
                         TLabelAlign align = TLabelAlign::Left, const std::string& format = "", bool bold = false);
// PlaceLabel in 8 points (the invoice journal and the dunning list).
TQRKernLabel& SmallLabel(TQRCustomBand& band, const std::string& name, const std::string& expression,
                         const std::string& caption, double x, double y, double width,
                         TLabelAlign align = TLabelAlign::Left, const std::string& format = "", bool bold = false);
// Unlinks and deletes the transient report lines and empties the list.
void DeleteReportLines(std::vector<TKernObject*>& lines);
// The object at the index of an object list or a link.
TKernObject* ObjectAt(TKernList* list, int index);
// Whether a service is listed: not hidden, and its value not zero or to be
// printed always.
bool ListsService(TKernElement* element);

struct TLeistListVariant;

class TrepRechLeistList : public TrepQorKernSingle {
    KERN_CLASS(TrepRechLeistList, TrepQorKernSingle)
public:
    TrepRechLeistList();
    ~TrepRechLeistList() override;

    TKernFilter fltVerdecktoderNull;
    TKernComparer cmpGruppe;
    TKernAsStringRenderer rndNichtVerrText;
    TQRKernBand& bndSubDetail;
    TQRKernSimpleBand& bndPageHeader;
    TQRKernSimpleBand& bndTotal;

    void theReportBeforePrint();
    std::shared_ptr<TReportRun> Generate() override;

protected:
    explicit TrepRechLeistList(const TLeistListVariant& variant);

private:
    void Build(const TLeistListVariant& variant);
    TInvoicePeriodLabels period_;
};

#define KALMOR_LEISTLIST(Name, Base)                       \
    class Name : public Base {                             \
        KERN_CLASS(Name, Base)                             \
    public:                                                \
        Name();                                            \
                                                           \
    protected:                                             \
        explicit Name(const TLeistListVariant& variant);   \
    };
KALMOR_LEISTLIST(TrepRechLeistListBS, TrepRechLeistList)
KALMOR_LEISTLIST(TrepRechLeistListAS, TrepRechLeistList)
KALMOR_LEISTLIST(TrepRechLeistListBA, TrepRechLeistList)
KALMOR_LEISTLIST(TrepRechLeistListBAK, TrepRechLeistList)
KALMOR_LEISTLIST(TrepRechLeistListG, TrepRechLeistList)
KALMOR_LEISTLIST(TrepRechLeistListInt, TrepRechLeistList)
KALMOR_LEISTLIST(TrepRechLeistListIntDiff, TrepRechLeistList)
KALMOR_LEISTLIST(TrepRechLeistListgrpPhase, TrepRechLeistList)
KALMOR_LEISTLIST(TrepRechLeistListVorg, TrepRechLeistListgrpPhase)
KALMOR_LEISTLIST(TrepRechLeistListVorgErf, TrepRechLeistListgrpPhase)
KALMOR_LEISTLIST(TrepRechLeistListBearb, TrepRechLeistListG)
KALMOR_LEISTLIST(TrepPOMRechLeistListPhaseDiff, TrepRechLeistListBearb)
#undef KALMOR_LEISTLIST

// One line per activity of the listed services, ordered by activity: the
// code, the text, the effort and the fee, with their sums.
class TrepRechLeistListTaet : public TrepQorKernSingle {
    KERN_CLASS(TrepRechLeistListTaet, TrepQorKernSingle)
public:
    TrepRechLeistListTaet();
    ~TrepRechLeistListTaet() override;
    TQRKernBand& bndSubDetail;
    TQRKernSimpleBand& bndTotal;

    void theReportCreateReport(TObject* sender, bool& cancel);
    std::shared_ptr<TReportRun> Generate() override;
    // The lines made on creation (string1 code, string2 text, curr1 effort,
    // curr2 fee), in print order.
    const std::vector<TKernObject*>& Lines() const { return lines_; }

private:
    void FreeLines();
    std::vector<TKernObject*> lines_;
    TInvoicePeriodLabels period_;
};

// Per phase of the project the cost ceiling, the costs of this invoice, the
// costs billed so far and the rest, for services and for expenses.
class TrepRechProjektphasen : public TrepQorKernSingle {
    KERN_CLASS(TrepRechProjektphasen, TrepQorKernSingle)
public:
    TrepRechProjektphasen();
    ~TrepRechProjektphasen() override;
    TQRKernBand& bndSubDetail;
    TQRKernSimpleBand& bndTotal;
    TKernAsStringRenderer rndKosten;
    TKernAsStringRenderer rndKostenTotal;

    std::shared_ptr<TReportRun> Generate() override;

protected:
    TrepRechProjektphasen(const char* title, const char* codeCaption, const char* phaseCaption);

private:
    TInvoicePeriodLabels period_;
};

class TrepRechPOMProjektphasen : public TrepRechProjektphasen {
    KERN_CLASS(TrepRechPOMProjektphasen, TrepRechProjektphasen)
public:
    TrepRechPOMProjektphasen();
};

// The costs of the invoice's services ("leistungen") or else expenses in
// the phase; all of them without a phase; read under the reader's read
// check (withheld when one of them may not be read).
TCheckedAmount InvoiceCostsOfPhase(TKernObject* invoice, TKernObject* phase, const std::string& expression);

void RegisterServiceListReports();

}  // namespace kalmor
