/*
 * Prints the expenses of one invoice in five layouts that share a single constructor, driven by a
 * constant table of variants. Some variants list objects reached from the invoice directly; the
 * others print temporary TReportDetail lines, which the create hook sums up per VAT rate or per
 * expense type and attaches to the invoice. Generate first adjusts the period labels and the
 * flat-rate band to the current root and then lets the base class run. The temporary lines belong
 * to the form, which removes them before building new ones and when it is destroyed.
 */
#include "reports/invoicing/InvoiceExpenseLists.h"

#include <cstdio>
#include <map>

#include "business/BusinessClasses.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "platform/NumberFormat.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportRun.h"

namespace kalmor {

// Rounding happens once, on the VAT, and the total is built from the rounded figure, so the three
// printed amounts always add up.
TFlatRateExpenses FlatRateExpenses(Currency net, Currency ratePercent) {
    TFlatRateExpenses f;
    f.Net = net;
    // The rate is a percentage held in ten-thousandths, hence the divisor 100 * 10000. For net
    // 123.00 at 8.1 the scaled rate is 81000, which gives 9.963, rounded to 9.95, and a total of
    // 132.95.
    f.Vat = RoundCurrency05(curr::MulDiv(net, ratePercent.Scaled, 100 * 10000));
    f.Total = curr::Add(f.Net, f.Vat);
    return f;
}

// Where the rows come from: the distinct expense types, the expenses as they are, the expenses
// with a net value by date, or the summed lines made by the create hook.
enum class TSpesRows { Types, Every, WithValue, Lines };

// The form keeps a reference to its variant, not a copy, so a variant must outlive the form; the
// constants below do.
struct TSpesListVariant {
    TSpesRows rows;
    bool datum, spesenart, bearbeiter, text, satz;  // the extra columns
    bool flatBand;     // the flat-rate band
    bool flatVat;      // the flat-rate band shows rate, VAT and gross
    bool perRate;      // lines per VAT rate (else per type)
};

namespace {

// clang-format off
//                                     rows                 datum  art    bearb  text   satz   flat   flatVat perRate
constexpr TSpesListVariant kTypes     {TSpesRows::Types,     false, false, false, false, false, false, false, false};
constexpr TSpesListVariant kCode      {TSpesRows::Every,     true,  true,  false, false, false, true,  false, false};
constexpr TSpesListVariant kG         {TSpesRows::WithValue, true,  false, true,  true,  true,  true,  true,  false};
// The flat rate is one of the summed lines here, so Generate keeps the separate band hidden
// although flatBand is set.
constexpr TSpesListVariant kSatz      {TSpesRows::Lines,     false, false, false, false, true,  true,  false, true};
// Needs no flat-rate band, because the create hook adds the flat rate as a line of its own.
constexpr TSpesListVariant kArt       {TSpesRows::Lines,     false, true,  false, false, false, false, false, false};
// clang-format on

TQRKernLabel& Put(TQRCustomBand& band, const std::string& name, const std::string& expression,
                  const std::string& caption, double x, double y, double width, TLabelAlign align = TLabelAlign::Left,
                  const std::string& format = "", bool bold = false) {
    return PlaceLabel(band, name, expression, caption, x, y, width, align, format, bold);
}

// A null object, an unknown member and a member that is not a currency all give zero instead of
// failing.
Currency CurrencyOf(TKernObject* object, const char* member) {
    auto* value = object ? dynamic_cast<TBACurrency*>(object->MemberByName(member)) : nullptr;
    return value ? value->GetAsCurrency() : Currency{};
}

// One decimal is always shown, so a rate of 8 reads "8.0%".
std::string RateText(Currency rate) { return FormatFloat("#0.0", rate) + "%"; }

}  // namespace

TrepRechSpesList::TrepRechSpesList() : TrepRechSpesList(kTypes) {}

TrepRechSpesList::TrepRechSpesList(const TSpesListVariant& v)
    : bndSubDetail(theReport.NewKernBand("bndSubDetail")),
      bndPauschale(theReport.NewKernBand("bndPauschale")),
      bndPageHeader(theReport.NewSimpleBand(TBandKind::PageHeader, "bndPageHeader")),
      bndTotal(theReport.NewSimpleBand(TBandKind::Summary, "bndTotal")),
      variant_(v) {
    SetTitle("Spesen");
    // The first page has its column titles in bndDetail; the page header repeats them on the
    // following pages only.
    theReport.FirstPageHeader = false;
    bndDetail.SetKernHandle(&hdlRoot);
    bndDetail.Expression = "self";
    // The labels are kept because the period depends on the root and is filled in by Generate.
    period_ = AddInvoiceHead(bndDetail);
    bndDetail.Height = 35;

    // Columns: the variant's own ones on the left, the amounts on the right.
    struct Col {
        // A width of 0 marks a column that shares the space left over by the fixed ones.
        const char* name;
        const char* caption;
        std::string expression;
        double width;
        TLabelAlign align;
        const char* format;
    };
    // The order of the push_back calls is the order of the columns from left to right. For summed
    // lines the expressions read the string and currency fields of TReportDetail instead of the
    // members of an expense.
    std::vector<Col> cols;
    const bool lines = v.rows == TSpesRows::Lines;
    if (v.datum) cols.push_back({"Datum", "Datum:", "datum", 18, TLabelAlign::Left, "dd.mm.yyyy"});
    if (v.bearbeiter) cols.push_back({"Bearbeiter", "Bearbeiter:", "bearbeiter", 22, TLabelAlign::Left, ""});
    if (v.spesenart)
        cols.push_back({"Spesenart", lines ? "Spesentyp:" : "Spesenart:", lines ? "string1" : "typtext", 0,
                        TLabelAlign::Left, ""});
    if (v.text)
        cols.push_back({"Text", "Text:", "if (typtext<>'') then (typtext + ' ' + text) else text endif", 0,
                        TLabelAlign::Left, ""});
    if (v.rows == TSpesRows::Types) cols.push_back({"Spesentyp", "Spesentyp:", "self", 0, TLabelAlign::Left, ""});
    if (v.satz) cols.push_back({"Satz", "MWSt-Satz:", lines ? "string1" : "mWSTSatz", 18, TLabelAlign::Right, ""});
    cols.push_back(
        {"Betrag", "Betrag:", lines ? "curr1" : "wertExt", 22, TLabelAlign::Right, blocks::kTwoDigitsFormat});
    cols.push_back({"MWSTBetrag", "MWSt-Betrag:", lines ? "curr2" : "mWSTBetrag", 22, TLabelAlign::Right,
                    blocks::kTwoDigitsFormat});
    cols.push_back({"Total", "Total:", lines ? "curr3" : "mWstbetrag + wertExt", 22, TLabelAlign::Right,
                    blocks::kTwoDigitsFormat});
    double fixed = 0;
    int flexible = 0;
    // Each column counts with a gap of 1. In kCode the fixed part is 19 + 1 + 3 * 23 = 89, and the
    // one flexible column becomes (180 - 89) / 1 - 1 = 90 wide.
    for (const Col& c : cols) {
        fixed += c.width + 1;
        flexible += c.width == 0;
    }
    for (Col& c : cols)
        if (c.width == 0) c.width = (180 - fixed) / std::max(flexible, 1) - 1;

    // Evaluates the label's expression on the row itself and prints an empty text when the result
    // is not a currency.
    rndMWSTSatz.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string& expression) {
        auto* rate = dynamic_cast<TBACurrency*>(e ? e->EvaluateExpressionAsDirectElement(expression) : nullptr);
        return rate ? RateText(rate->GetAsCurrency()) : std::string();
    };
    bndSubDetail.SetMaster(&bndDetail);
    // Expressions start at the invoice, the master's element. The last one finds the summed lines
    // because the create hook links them to the invoice, and string2 puts them in order.
    bndSubDetail.Expression = v.rows == TSpesRows::Types       ? "spesen.typ->asSet"
                              : v.rows == TSpesRows::Every     ? "self.spesen"
                              : v.rows == TSpesRows::WithValue ? "spesen->orderby(datum)"
                                                               : "reportdetail->orderby(string2)";
    // Despite its name the filter has nothing to do with the flat rate: it drops expenses whose
    // net value is exactly zero and keeps negative ones.
    if (v.rows == TSpesRows::WithValue) {
        fltPauschale.OnFilter = [](TKernDirectElement* element) {
            return CurrencyOf(dynamic_cast<TKernObject*>(element), "wertExt").Scaled != 0;
        };
        bndSubDetail.Filter = &fltPauschale;
    }
    bndSubDetail.Height = 5;
    bndPageHeader.Height = 8;
    double x = 0;
    // Where the amount columns begin: the flat rate and the totals stand under them.
    double xBetrag = 0, xMwst = 0, xTotal = 0;
    for (const Col& c : cols) {
        const std::string name = c.name;
        // The three positions are noted while the columns are placed, since they differ by
        // variant. They must be known before the flat-rate band and the totals are laid out below.
        if (name == "Betrag") xBetrag = x;
        if (name == "MWSTBetrag") xMwst = x;
        if (name == "Total") xTotal = x;
        Put(bndDetail, "lbl" + std::string(c.name) + "Titel", "", c.caption, x, 27.5, c.width, c.align, "", true);
        Put(bndPageHeader, "lbl" + std::string(c.name) + "Kopf", "", c.caption, x, 0, c.width, c.align, "", true);
        TQRKernLabel& label = Put(bndSubDetail, "lbl" + std::string(c.name), c.expression, "", x, 0, c.width, c.align,
                                  c.format);
        // In the summed lines this column already holds finished text in string1; only a raw rate
        // needs the renderer.
        if (std::string(c.name) == "Satz" && !lines) label.Renderer = &rndMWSTSatz;
        x += c.width + 1;
    }
    TQRShape& rule = bndDetail.AddLabel<TQRShape>();
    rule.Style.Y = 32.5;
    rule.Style.Width = 180;
    rule.Style.Height = 0;

    // The flat rate.
    rndRundung.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string& expression) {
        // The expression is not evaluated here but serves as a switch: "vat" selects the VAT,
        // anything else the total. Both are computed from the invoice on each call.
        auto* invoice = dynamic_cast<TRechnung*>(e);
        if (!invoice) return std::string();
        const TFlatRateExpenses f = FlatRateExpenses(invoice->PauschalSpesenBetragEffMember()->GetAsCurrency(),
                                                     invoice->SpesenMWSTSatzMember()->GetAsCurrency());
        return FormatFloat(blocks::kTwoDigitsFormat, expression == "vat" ? f.Vat : f.Total);
    };
    bndPauschale.SetMaster(&bndDetail);
    bndPauschale.Expression = "self";
    bndPauschale.Height = 6;
    if (v.flatBand) {
        // With a rate the caption ends 20 units before the amount, which leaves room for the 18
        // wide rate label starting at xBetrag - 19.
        Put(bndPauschale, "lblSpesenpauschale", "", "Spesenpauschale:", 0, 1, xBetrag - (v.flatVat ? 20 : 1));
        Put(bndPauschale, "lblPauschaleBetrag", "pauschalSpesenBetragEff", "", xBetrag, 1, 22, TLabelAlign::Right,
            blocks::kTwoDigitsFormat);
        if (v.flatVat) {
            Put(bndPauschale, "lblPauschaleSatz", "spesenMWSTSatz", "", xBetrag - 19, 1, 18, TLabelAlign::Right)
                .Renderer = &rndMWSTSatz;
            Put(bndPauschale, "lblPauschaleMWST", "vat", "", xMwst, 1, 22, TLabelAlign::Right).Renderer = &rndRundung;
            Put(bndPauschale, "lblPauschaleTotal", "total", "", xTotal, 1, 22, TLabelAlign::Right).Renderer = &rndRundung;
        }
    }

    // The totals read the invoice's own members and do not add up the printed rows, so rows that
    // were filtered out do not change them.
    bndTotal.KernHandle = &hdlRoot;
    bndTotal.Height = 8;
    TQRShape& line = bndTotal.AddLabel<TQRShape>();
    line.Style.Y = 1;
    line.Style.Width = 180;
    line.Style.Height = 0;
    Put(bndTotal, "lblTotalText", "", "Total (gerundet):", 0, 2, 60, TLabelAlign::Left, "", true);
    Put(bndTotal, "lblSpesenExt", "spesenExt", "", xBetrag, 2, 22, TLabelAlign::Right, blocks::kTwoDigitsFormat, true);
    Put(bndTotal, "lblSpesenMWST", "spesenMWST", "", xMwst, 2, 22, TLabelAlign::Right, blocks::kTwoDigitsFormat, true);
    Put(bndTotal, "lblSpesenExtMitMWST", "spesenExtMitMWST", "", xTotal, 2, 22, TLabelAlign::Right,
        blocks::kTwoDigitsFormat, true);
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
}

TrepRechSpesList::~TrepRechSpesList() { FreeLines(); }

void TrepRechSpesList::FreeLines() { DeleteReportLines(lines_); }

void TrepRechSpesList::theReportCreateReport(TObject*, bool&) {
    // Lines of an earlier run have to go first, otherwise they could still be attached to an
    // invoice and print a second time.
    FreeLines();
    auto* invoice = dynamic_cast<TRechnung*>(GetRootObject());
    // The other variants read their rows straight from the invoice and need no lines.
    if (!invoice || variant_.rows != TSpesRows::Lines) return;
    std::map<std::string, TReportDetail*> byKey;
    // Returns the line for the key and creates it on first use. The map slot is taken by reference
    // and starts as null, so assigning the new object also stores it in the map. An existing line
    // keeps its first text.
    const auto line = [&](const std::string& text, const std::string& key) {
        TReportDetail*& found = byKey[key];
        if (!found) {
            found = TKernObject::CreateOfClass<TReportDetail>(invoice->GetKernSystem());
            lines_.push_back(found);
            found->string1Member()->SetAsString(text);
            found->string2Member()->SetAsString(key);
            // This link is what makes the line reachable from the invoice by the row expression.
            found->SetEintragObject(invoice);
        }
        return found;
    };
    const auto add = [](TReportDetail* l, Currency net, Currency vat) {
        l->curr1Member()->SetAsCurrency(curr::Add(l->curr1Member()->GetAsCurrency(), net));
        l->curr2Member()->SetAsCurrency(curr::Add(l->curr2Member()->GetAsCurrency(), vat));
        // Must come last: it adds the two sums just updated above.
        l->curr3Member()->SetAsCurrency(curr::Add(l->curr1Member()->GetAsCurrency(), l->curr2Member()->GetAsCurrency()));
    };
    TKernIndirectElement result;
    invoice->EvaluateExpression("spesen", &result);
    if (auto* list = dynamic_cast<TKernList*>(result.GetHeldValue())) {
        for (int i = 0; i < list->GetCount(); ++i) {
            TKernObject* expense = ObjectAt(list, i);
            if (!expense) continue;
            const Currency net = CurrencyOf(expense, "wertExt");
            const Currency vat = CurrencyOf(expense, "mWSTBetrag");
            if (variant_.perRate) {
                // Only the lines per rate skip expenses without a net value; per type such an
                // expense still opens its line.
                if (net.Scaled == 0) continue;
                const Currency rate = CurrencyOf(expense, "mWSTSatz");
                char key[32];
                // Zero padding makes the text order follow the numeric order. A rate of 2.6 gives
                // "A000000026000" and 10 gives "A000000100000"; unpadded, 100000 would sort before
                // 26000.
                std::snprintf(key, sizeof key, "A%012lld", static_cast<long long>(rate.Scaled));
                add(line(RateText(rate), key), net, vat);
            } else {
                const std::string type = expense->EvaluateExpressionAsString("typ.text", 1);
                // The leading letter sets the sections: named types under "A" by name, then the
                // expenses without a type under "B".
                add(type.empty() ? line(Translate("Spesen ohne Spesentyp"), "B") : line(type, "A" + type), net, vat);
            }
        }
    }
    if (invoice->PauschalSpesenMember()->GetAsBoolean()) {
        const TFlatRateExpenses f = FlatRateExpenses(invoice->PauschalSpesenBetragEffMember()->GetAsCurrency(),
                                                     invoice->SpesenMWSTSatzMember()->GetAsCurrency());
        const std::string text = variant_.perRate ? "Spesenpauschale (" + RateText(invoice->SpesenMWSTSatzMember()->GetAsCurrency()) + "):"
                                                  : Translate("Spesenpauschale repSpnA");
        // The key "C" puts the flat rate after the other lines. It stays separate even when an
        // expense line has the same VAT rate.
        add(line(text, "C"), f.Net, f.Vat);
    }
}

// Band changes have to be finished before the base class generates, so that call comes last.
std::shared_ptr<TReportRun> TrepRechSpesList::Generate() {
    AdjustInvoicePeriod(period_, GetRootObject());
    auto* invoice = dynamic_cast<TRechnung*>(GetRootObject());
    // The lines per rate already contain the flat rate, so the band would show it twice.
    const bool flat = variant_.flatBand && !variant_.perRate && invoice && invoice->PauschalSpesenMember()->GetAsBoolean();
    if (!flat) {
        // Labels and height are switched together, and the other branch restores both, because the
        // same form can run again for another invoice.
        for (const auto& label : bndPauschale.Labels()) label->Enabled = false;
        bndPauschale.Height = 0;
    } else {
        for (const auto& label : bndPauschale.Labels()) label->Enabled = true;
        bndPauschale.Height = 6;
    }
    return TrepQorKernSingle::Generate();
}

TrepRechSpesListCode::TrepRechSpesListCode() : TrepRechSpesList(kCode) {}
TrepRechSpesListG::TrepRechSpesListG() : TrepRechSpesList(kG) {}
TrepRechSpesListSatz::TrepRechSpesListSatz() : TrepRechSpesList(kSatz) {}
TrepRechSpesListArt::TrepRechSpesListArt() : TrepRechSpesList(kArt) {}

// Each class is registered on its own, so a new variant needs its constant, its constructor and an
// entry here.
void RegisterExpenseListReports() {
    TReportManager& m = GetReportManager();
    m.RegisterReport(ReportFormClassOf<TrepRechSpesList>());
    m.RegisterReport(ReportFormClassOf<TrepRechSpesListCode>());
    m.RegisterReport(ReportFormClassOf<TrepRechSpesListG>());
    m.RegisterReport(ReportFormClassOf<TrepRechSpesListSatz>());
    m.RegisterReport(ReportFormClassOf<TrepRechSpesListArt>());
}

namespace {
const bool registered = AddReportRegistration(&RegisterExpenseListReports);
}  // namespace

}  // namespace kalmor
