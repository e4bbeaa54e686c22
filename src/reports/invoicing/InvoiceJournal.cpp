/*
 * Prints a journal of the invoices and advances of one or more projects for a period the user is
 * asked for. The constructor builds three invoice sections and one for advances, with their
 * headers, footers and sums, but no data. On each run the create hook asks for the parameters,
 * collects the projects from the root, fetches the dated records and sorts them into lists owned
 * by the form. The bands ask for those lists only when they print, so the lists have to stay alive
 * until the next run or the destructor clears them.
 */
#include "reports/invoicing/InvoiceJournal.h"

#include <algorithm>
#include <memory>

#include "business/BusinessClasses.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonUtils.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/LocaleCompare.h"
#include "platform/LocaleText.h"
#include "platform/NumberFormat.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportRoots.h"
#include "reports/service/ReportService.h"
#include "reports/invoicing/InvoiceServiceLists.h"

namespace kalmor {

// The sign is turned before rounding to 0.05, so a stored 12.34 is shown as minus 12.35:
// deductions print negative and surcharges positive.
std::string JournalDiscountText(Currency v) {
    return FormatFloat(blocks::kTwoDigitsFormat, RoundCurrency05(curr::Neg(v)));
}

// Orders by value date, then by project text. The result is used for a stable sort, so returning 0
// leaves two invoices in the order they were collected.
int CompareJournalInvoices(TRechnung* a, TRechnung* b) {
    if (!a || !b) return 0;
    const auto date = [](TRechnung* r) {
        // An invoice not yet charged counts with date 0. In the section of open invoices the dates
        // are therefore all equal and the project text decides.
        return r->VerrechnetMember()->GetAsBoolean() ? r->ValutaDatumMember()->GetAsDateTime() : 0.0;
    };
    const TDateTime da = date(a), db = date(b);
    if (da != db) return da < db ? -1 : 1;
    TProjekt* pa = a->ProjektObject();
    TProjekt* pb = b->ProjektObject();
    if (!pa || !pb) return 0;
    return LocaleCompareText(pa->GetStringRepresentation(1), pb->GetStringRepresentation(1));
}

namespace {

// A shape with height 0 over a width of 180 serves as a line.
void Rule(TQRCustomBand& band, double y) {
    TQRShape& line = band.AddLabel<TQRShape>();
    line.Style.Y = y;
    line.Style.Width = 180;
    line.Style.Height = 0;
}

// x of the amount columns: services, expenses, discount, advances, net, VAT, total.
constexpr double kX[] = {38, 58, 78, 98, 118, 138, 158};
// The last column begins at 158 and so ends at 179, within the 180 units of the rules.
constexpr double kW = 21;

// Serves invoices and advances alike, since both bands use the same renderer. Without a project
// the text is empty; without a customer the code stands alone.
std::string CustomerAndCode(TKernObject* object) {
    TProjekt* project = nullptr;
    if (auto* r = dynamic_cast<TRechnung*>(object)) project = r->ProjektObject();
    if (auto* v = dynamic_cast<TVorschuss*>(object)) project = v->ProjektObject();
    if (!project) return {};
    const std::string code = project->CodeMember()->GetAsString();
    if (TKernObject* customer = project->KundeObject())
        return customer->EvaluateExpressionAsString("name", 1) + " / " + code;
    return code;
}

}  // namespace

TrepFakturajournal::TrepFakturajournal() {
    SetTitle("Fakturajournal");
    theReport.Page.Orientation = TPageOrientation::Portrait;
    // The root itself is the only element of the main list; the projects are collected in the
    // create hook instead.
    hdlRootList.SetExpression("self");
    titleBand.Height = 20;
    // Left empty here: the create hook looks this label up by its name and writes the period into
    // it, so the name must match there.
    TQRKernLabel& periode = SmallLabel(titleBand, "lblPeriode", "", "", 0, 14, 180, TLabelAlign::Center);
    (void)periode;
    pageHeaderBand.Height = 10;
    theReport.FirstPageHeader = true;
    SmallLabel(pageHeaderBand, "lblFaktNr", "", "Fakt.nr.", 0, 0, 18, TLabelAlign::Left, "", true);
    SmallLabel(pageHeaderBand, "lblKundeProjekt", "", "Kunde/Projekt", 19, 0, 60, TLabelAlign::Left, "", true);
    SmallLabel(pageHeaderBand, "lblDatumKopf", "", "Datum:", 19, 4.5, 18, TLabelAlign::Left, "", true);
    const char* heads[] = {"Leistungen:", "Spesen:", "Zu-/Abschlag:", "Vorschüsse:", "Total:", "MWST:", "Fakturatotal:"};
    for (int i = 0; i < 7; ++i)
        SmallLabel(pageHeaderBand, std::string("lblKopf") + char('1' + i), "", heads[i], kX[i], 4.5, kW, TLabelAlign::Right, "", true);
    Rule(pageHeaderBand, 9.5);

    // Gets the amount itself as the element, not the invoice, and therefore ignores the
    // expression.
    rndRabatt.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string&) {
        auto* value = dynamic_cast<TBACurrency*>(e);
        return value ? JournalDiscountText(value->GetAsCurrency()) : std::string();
    };
    rndKundeProjekt.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string&) {
        return CustomerAndCode(dynamic_cast<TKernObject*>(e));
    };

    // The detail band prints nothing of its own and only acts as master of the four bands below.
    detailBand.Height = 0;
    const char* titles[] = {"Verbucht:", "Verrechnet:", "Offen:"};
    // The index ties together the title, the list in sections_ and the bucket chosen in the create
    // hook: 0 posted, 1 charged, 2 open. Change the order in all three places or in none.
    for (int s = 0; s < 3; ++s) {
        TQRKernBand& rows = theReport.NewKernBand(std::string("bndSection") + char('1' + s));
        rows.SetMaster(&detailBand);
        // The list is looked up when the band prints, not captured here, because each run replaces
        // the lists with new ones. The index is captured by value, so every band keeps its own.
        rows.OnMakeCurrent = [this, s](TKernElement*, TKernIndirectElement* result, const std::string&) {
            result->SetReferenceValue(sections_[s]);
        };
        rows.Height = 9;
        SmallLabel(rows, "lblNummer", "nummer", "", 0, 0, 18);
        SmallLabel(rows, "lblKunde", "self", "", 19, 0, 100).Renderer = &rndKundeProjekt;
        SmallLabel(rows, "lblValuta", "valutadatum", "", 19, 4.5, 18, TLabelAlign::Left, "dd.mm.yyyy");
        // The net column takes the VAT out of the total and the next one shows that VAT, so both
        // add up to the last column. With total 1030.00 and VAT of 81.00 on services, 4.05 on
        // expenses and 40.50 on advances, the VAT is 44.55 and the net 985.45.
        const char* exprs[] = {"leistWertExt", "spesenExt", "totalRabattBetrag", "vorschussEffektiv",
                               "total - leistMWST - spesenMWST + vorschusseffektivMWST",
                               "leistMWST + spesenMWST - vorschusseffektivMWST", "total"};
        // Keeps the labels of this section in column order, so that each footer sum can be bound
        // to its own column.
        std::vector<TQRKernLabel*> amounts;
        for (int i = 0; i < 7; ++i) {
            TQRKernLabel& a = SmallLabel(rows, std::string("lblBetrag") + char('1' + i), exprs[i], "", kX[i], 4.5, kW,
                                         TLabelAlign::Right, blocks::kTwoDigitsFormat);
            // Discount and advances are shown with the opposite sign. Their footer sums get the
            // same renderer, so rows and totals agree.
            if (i == 2 || i == 3) a.DispRenderer = &rndRabatt;
            amounts.push_back(&a);
        }
        // The header and footer are requested first, because both are fetched and dereferenced
        // right after.
        rows.Bands.SetHasHeader(true);
        rows.Bands.SetHasFooter(true);
        TQRCustomBand& head = *rows.GetHeaderBand();
        head.Height = 7;
        SmallLabel(head, "lblSection", "", titles[s], 0, 1.5, 60, TLabelAlign::Left, "", true).Style.Size = 9;
        TQRCustomBand& foot = *rows.GetFooterBand();
        foot.Height = 8;
        Rule(foot, 0.5);
        SmallLabel(foot, "lblTotalText", "", "Total:", 0, 1.5, 40, TLabelAlign::Left, "", true);
        for (int i = 0; i < 7; ++i) {
            TxonQRSumLabel& sum = foot.AddLabel<TxonQRSumLabel>(std::string("lblSumme") + char('1' + i));
            sum.SetKernLabel(amounts[i]);
            // The copied style brings x, width and alignment of the column; Y and bold are set
            // afterwards so that the copy does not overwrite them.
            sum.Style = amounts[i]->Style;
            sum.Style.Y = 1.5;
            sum.Style.Bold = true;
            sum.DisplayFormat = blocks::kTwoDigitsFormat;
            if (i == 2 || i == 3) sum.DispRenderer = &rndRabatt;
        }
    }
    TQRKernBand& adv = theReport.NewKernBand("bndVorschuesse");
    adv.SetMaster(&detailBand);
    // As with the invoice sections, the list is read at print time because a new run replaces it.
    adv.OnMakeCurrent = [this](TKernElement*, TKernIndirectElement* result, const std::string&) {
        result->SetReferenceValue(advances_);
    };
    adv.Height = 9;
    SmallLabel(adv, "lblKunde", "self", "", 19, 0, 100).Renderer = &rndKundeProjekt;
    SmallLabel(adv, "lblDatum", "datum", "", 19, 4.5, 18, TLabelAlign::Left, "dd.mm.yyyy");
    const char* advExprs[] = {"nettobetrag", "mwstbetrag", "bruttobetrag"};
    std::vector<TQRKernLabel*> advAmounts;
    // The offset of 4 places net, VAT and gross under the net, VAT and total columns of the
    // invoices.
    for (int i = 0; i < 3; ++i)
        advAmounts.push_back(&SmallLabel(adv, std::string("lblVorschuss") + char('1' + i), advExprs[i], "", kX[4 + i],
                                         4.5, kW, TLabelAlign::Right, blocks::kTwoDigitsFormat));
    adv.Bands.SetHasHeader(true);
    adv.Bands.SetHasFooter(true);
    TQRCustomBand& advHead = *adv.GetHeaderBand();
    advHead.Height = 12;
    SmallLabel(advHead, "lblSection", "", "Vorschüsse:", 0, 1.5, 60, TLabelAlign::Left, "", true).Style.Size = 9;
    const char* advHeads[] = {"Betrag o. MWSt:", "MWST:", "Betrag:"};
    // The first caption is longer than its column: it reaches into the
    // column left of it, which the advances leave empty.
    for (int i = 0; i < 3; ++i) {
        // The first caption starts 118 - 98 = 20 units further left and is wider by the same
        // amount. Its right edge stays at 139, in line with the amounts.
        const double extra = i == 0 ? kX[4] - kX[3] : 0;
        SmallLabel(advHead, std::string("lblVorschussKopf") + char('1' + i), "", advHeads[i], kX[4 + i] - extra, 7,
                   kW + extra, TLabelAlign::Right, "", true);
    }
    TQRCustomBand& advFoot = *adv.GetFooterBand();
    advFoot.Height = 8;
    Rule(advFoot, 0.5);
    SmallLabel(advFoot, "lblTotalText", "", "Total:", 0, 1.5, 40, TLabelAlign::Left, "", true);
    for (int i = 0; i < 3; ++i) {
        TxonQRSumLabel& sum = advFoot.AddLabel<TxonQRSumLabel>(std::string("lblVorschussSumme") + char('1' + i));
        sum.SetKernLabel(advAmounts[i]);
        sum.Style = advAmounts[i]->Style;
        sum.Style.Y = 1.5;
        sum.Style.Bold = true;
        sum.DisplayFormat = blocks::kTwoDigitsFormat;
    }
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
}

// The form owns the four lists and releases them here.
TrepFakturajournal::~TrepFakturajournal() { Clear(); }

// Pointers are set to null after the delete, so calling this again, or before the first run, does
// no harm.
void TrepFakturajournal::Clear() {
    for (TKernObjectList*& list : sections_) {
        delete list;
        list = nullptr;
    }
    delete advances_;
    advances_ = nullptr;
}

void TrepFakturajournal::theReportCreateReport(TObject*, bool& cancel) {
    // Cancelled unless the end of the method is reached; leaving the prompt is the only early way
    // out.
    cancel = true;
    // The defaults are set anew for each run, so the answers of an earlier run do not carry over:
    // open start, end today, no project type.
    Start = 0;
    End = Today();
    ProjectType.clear();
    if (!Prompts().AskPeriodProjectType("Datumsintervall", "Datumsintervall", Start, End, ProjectType)) return;
    // Comes after the prompt, so a cancelled prompt leaves the lists of the previous run
    // untouched.
    Clear();
    TKernObject* root = GetRootObject();
    TKernElement* system = root ? static_cast<TKernElement*>(root->GetKernSystem()) : nullptr;
    // Lists are created whatever the root is, so the bands have an empty list to show when no
    // project is found.
    for (TKernObjectList*& list : sections_) list = TKernObjectList::CreateTypedList(system, TRechnung::StaticClass());
    advances_ = TKernObjectList::CreateTypedList(system, TVorschuss::StaticClass());
    // A container of projects gives its entries (of the type chosen), a
    // project itself; any other root runs with empty lists.
    std::vector<TProjekt*> projects;
    if (TContainer* container = ContainerOfClass(root, TProjekt::StaticClass())) {
        TKernObjectList* entries = container->EintraegeMember();
        for (int i = 0; i < entries->GetCount(); ++i)
            if (auto* p = dynamic_cast<TProjekt*>(entries->GetKernObject(i)); p && IsOfProjectType(p, ProjectType))
                projects.push_back(p);
    } else if (auto* project = dynamic_cast<TProjekt*>(root)) {
        // The chosen project type limits only the entries of a container; a single project is
        // taken as it is.
        projects.push_back(project);
    }
    // The invoices and advances dated in the period, as the database holds
    // them (by date, which stays the order of invoices that compare equal).
    const std::string dated = SqlHelper().BetweenDates("datum", Start, End);
    // Records of all projects are first gathered here, since sorting has to work across projects
    // and not within each one.
    std::vector<TRechnung*> invoices[3];
    std::vector<TVorschuss*> advances;
    for (TProjekt* p : projects) {
        // This list is only a vehicle for the fetch. The pointers taken from it are still used
        // after it is released.
        std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(system, TRechnung::StaticClass()));
        p->RechnungenMember()->FetchBySQLCondition(found.get(), dated, "datum");
        for (int i = 0; i < found->GetCount(); ++i) {
            auto* r = dynamic_cast<TRechnung*>(found->GetKernObject(i));
            if (!r) continue;
            const bool billed = r->VerrechnetMember()->GetAsBoolean();
            // The posted flag is looked at only for charged invoices, so one that is not charged
            // lands among the open ones in any case.
            invoices[billed ? (r->IsGebuchtMember()->GetAsBoolean() ? 0 : 1) : 2].push_back(r);
        }
        // Replaces the invoice list with a list typed for advances, releasing the first one.
        found.reset(TKernObjectList::CreateTypedList(system, TVorschuss::StaticClass()));
        p->VorschuesseMember()->FetchBySQLCondition(found.get(), dated, "datum");
        for (int i = 0; i < found->GetCount(); ++i)
            if (auto* v = dynamic_cast<TVorschuss*>(found->GetKernObject(i))) advances.push_back(v);
    }
    for (int s = 0; s < 3; ++s) {
        std::stable_sort(invoices[s].begin(), invoices[s].end(),
                         [](TRechnung* a, TRechnung* b) { return CompareJournalInvoices(a, b) < 0; });
        for (TRechnung* r : invoices[s]) sections_[s]->AddKernObject(r);
    }
    // Advances go by date, then by customer text. If either has no customer they count as equal
    // and keep the order in which they were collected.
    std::stable_sort(advances.begin(), advances.end(), [](TVorschuss* a, TVorschuss* b) {
        const TDateTime da = a->DatumMember()->GetAsDateTime(), db = b->DatumMember()->GetAsDateTime();
        if (da != db) return da < db;
        TKernObject* ca = a->ProjektObject() ? a->ProjektObject()->KundeObject() : nullptr;
        TKernObject* cb = b->ProjektObject() ? b->ProjektObject()->KundeObject() : nullptr;
        return ca && cb && LocaleCompareText(ca->GetStringRepresentation(1), cb->GetStringRepresentation(1)) < 0;
    });
    for (TVorschuss* v : advances) advances_->AddKernObject(v);
    // A start of 0 and an end at or beyond the open end date each leave their side blank; with
    // both open the caption is just "Periode: " followed by the dash.
    std::string period = Start != 0 ? DateToStr(Start) : std::string();
    period += " - ";
    if (End < OpenEndDate()) period += DateToStr(End);
    for (const auto& label : titleBand.Labels())
        if (label->Name == "lblPeriode") label->Caption = "Periode: " + period;
    // Reached for unsuitable roots too, so these print a journal without entries instead of being
    // cancelled.
    cancel = false;
}

void RegisterInvoiceJournalReports() { GetReportManager().RegisterReport(ReportFormClassOf<TrepFakturajournal>()); }

namespace {
// The initializer runs at program start and passes on the registration function, so the journal
// becomes known without an explicit call here.
const bool registered = AddReportRegistration(&RegisterInvoiceJournalReports);
}  // namespace

}  // namespace kalmor
