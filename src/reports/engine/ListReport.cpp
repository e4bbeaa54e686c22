/*
 * Builds the layout of a tabular list from a specification: title, column captions, one detail
 * band for the rows, optional groups, totals and page footer. Captions, detail labels and totals
 * are placed in separate loops over the same columns, so they line up only while the loops advance
 * x in the same way. Group footers and the summary exist only if some column is summed.
 */
#include "reports/engine/ListReport.h"

#include "reports/engine/LayoutBlocks.h"

namespace kalmor {
namespace {

constexpr double kRow = 5;

TReportLabel Text(const std::string& name, const std::string& caption, double x, double width, TLabelAlign align,
                  double size = 9, bool bold = false) {
    return blocks::Text(name, caption, blocks::Place(x, 0, width, kRow, size, bold, align));
}

TReportLabel Rule(double y, double width) { return blocks::Rule(0, y, width); }

// The totals of the summed columns in a band; the caption before the first
// column that is summed.
void AddTotals(TReportBand& band, const TListReportSpec& spec, const std::string& prefix, bool reset,
               double width) {
    band.Add(Rule(0.5, width));
    band.Add(Text(prefix + "Caption", spec.TotalCaption, 0, 40, TLabelAlign::Left, 9, true)).Style.Y = 1;
    double x = 0;
    for (const TListColumn& c : spec.Columns) {
        // Columns without a total still move x on, so a sum stands under its own column. With
        // widths 30 and 20 the columns begin at 0 and 32, the gap being 2.
        if (c.Total) {
            TReportLabel& sum = band.Add(Text(prefix + c.Name, "", x, c.Width, c.Align, 9, true));
            // Refers to the detail label by name; BuildListReport names that label after the
            // column too.
            sum.SumOf = c.Name;
            sum.DisplayFormat = c.DisplayFormat;
            sum.ResetAfterPrint = reset;
            sum.Style.Y = 1;
        }
        x += c.Width + 2;
    }
}

}  // namespace

std::unique_ptr<TReportLayout> BuildListReport(const TListReportSpec& spec) {
    auto layout = std::make_unique<TReportLayout>();
    layout->Name = spec.Name;
    layout->Page.Orientation = spec.Orientation;
    layout->Page.Left = layout->Page.Right = spec.Margin;
    // Needs the margins set above: a margin of 10 takes 20 off the page width.
    const double width = layout->Page.PageWidth() - layout->Page.Left - layout->Page.Right;
    bool totals = false;
    for (const TListColumn& c : spec.Columns) totals = totals || c.Total;

    // The subtitle starts at 15.5, below the caption that ends at 7 + 8 = 15, and with a row of 5
    // reaches 20.5, so the band needs more than 20.
    layout->Title = MakeBand("Titel", TBandKind::Title, spec.Subtitle.empty() ? 20 : 25);
    TReportBand& title = *layout->Title;
    if (!spec.Company.empty()) title.Add(Text("Firma", spec.Company, 0, width, TLabelAlign::Left, 9));
    TReportLabel& caption = title.Add(Text("Titel", spec.Title, 0, width, TLabelAlign::Center, 14, true));
    caption.Style.Y = 7;
    caption.Style.Height = 8;
    if (!spec.Subtitle.empty())
        title.Add(Text("Untertitel", spec.Subtitle, 0, width, TLabelAlign::Center, 10)).Style.Y = 15.5;

    layout->PageHeader = MakeBand("Kopf", TBandKind::PageHeader, 8);
    double x = 0;
    for (const TListColumn& c : spec.Columns) {
        layout->PageHeader->Add(Text("Kopf" + c.Name, c.Caption, x, c.Width, c.Align, 9, true)).Style.Y = 1;
        x += c.Width + 2;
    }
    layout->PageHeader->Add(Rule(7, width));

    TReportBand& detail = layout->AddDetail("Zeile", spec.ListExpression);
    x = 0;
    for (const TListColumn& c : spec.Columns) {
        TReportLabel& l = detail.Add(Text(c.Name, "", x, c.Width, c.Align));
        l.Expression = c.Expression;
        l.DisplayFormat = c.DisplayFormat;
        l.Renderer = c.Renderer;
        l.Representation = c.Representation;
        x += c.Width + 2;
    }
    for (const TListGroup& g : spec.Groups) {
        // The reference is used within this round only, since the next emplace_back may move the
        // groups.
        TReportGroup& group = detail.Groups.emplace_back();
        group.Name = g.Name;
        group.Expression = g.Expression;
        group.NewPage = g.NewPage;
        group.Header = MakeBand(g.Name + "Kopf", TBandKind::GroupHeader, 7);
        group.Header->KeepTogether = true;
        TReportLabel& head = group.Header->Add(Text(g.Name, "", 0, width, TLabelAlign::Left, 10, true));
        head.Expression = g.Expression;
        head.Style.Y = 1.5;
        if (totals) {
            group.Footer = MakeBand(g.Name + "Total", TBandKind::GroupFooter, 8);
            // Group totals reset after printing, while the summary passes false to keep its sums
            // running over the whole list.
            AddTotals(*group.Footer, spec, g.Name + "Total", true, width);
        }
    }
    if (totals) {
        layout->Summary = MakeBand("Total", TBandKind::Summary, 9);
        AddTotals(*layout->Summary, spec, "Total", false, width);
    }

    blocks::TFooterLook foot;
    foot.LabelHeight = kRow;
    layout->PageFooter = blocks::PageFooter(width, foot);
    return layout;
}

}  // namespace kalmor
