/*
 * Assembles the labels, bands and data views of a report layout as plain data, before anything is
 * printed. The label makers start from a style made by Place or RulePlace, and those with a name
 * go through Text before they set what is special to them. Both page footers begin with
 * PageFooterBand, which draws the rule, and then add a left and a right label beneath it. The
 * settings are read only for the company name, at the moment its label is built.
 */
#include "reports/engine/LayoutBlocks.h"

#include "base/Text.h"
#include "business/common/SettingsByName.h"

namespace kalmor::blocks {

TLabelStyle Place(double x, double y, double width, double height, double size, bool bold, TLabelAlign align) {
    TLabelStyle s;
    s.X = x;
    s.Y = y;
    s.Width = width;
    s.Height = height;
    s.Size = size;
    s.Bold = bold;
    s.Align = align;
    return s;
}

TLabelStyle Place(double x, double y, double width, TLabelAlign align, bool bold, double size) {
    // Takes the height from a default style, so a changed default reaches these labels as well.
    return Place(x, y, width, TLabelStyle().Height, size, bold, align);
}

TLabelStyle RulePlace(double x, double y, double width) {
    TLabelStyle s;
    s.Rule = true;
    s.X = x;
    s.Y = y;
    s.Width = width;
    s.Height = 0;
    return s;
}

TReportLabel Text(const std::string& name, const std::string& caption, const TLabelStyle& style) {
    TReportLabel l;
    l.Name = name;
    l.Caption = caption;
    l.Style = style;
    return l;
}

TReportLabel Value(const std::string& name, const std::string& expression, const TLabelStyle& style,
                   const std::string& format) {
    TReportLabel l = Text(name, "", style);
    l.Expression = expression;
    l.DisplayFormat = format;
    return l;
}

TReportLabel Sum(const std::string& name, const std::string& of, const TLabelStyle& style, const std::string& format,
                 bool reset) {
    TReportLabel l = Text(name, "", style);
    l.SumOf = of;
    l.DisplayFormat = format;
    l.ResetAfterPrint = reset;
    return l;
}

TReportLabel Rule(double x, double y, double width) {
    TReportLabel l;
    l.Style = RulePlace(x, y, width);
    return l;
}

// Changes the label in place and returns the same one, so the call can wrap a label that already
// sits in a band.
TReportLabel& When(TReportLabel& label, const std::string& pipeline, const std::string& field) {
    label.CondPipeline = pipeline;
    label.CondField = field;
    return label;
}

TReportBand& Walk(TReportBand& band, const std::string& name, const std::string& pipeline, double height) {
    auto walk = MakeBand(name, TBandKind::Detail, height);
    walk->PipelineName = pipeline;
    // The parent band owns the new one; the returned reference serves to add labels to it and is
    // good only while the parent keeps it.
    return *band.SubDetails.emplace_back(std::move(walk));
}

TReportDataView DataView(const std::string& name, const std::string& root, const std::string& master,
                         const std::string& expression,
                         std::initializer_list<std::pair<const char*, const char*>> fields) {
    TReportDataView view;
    view.Name = name;
    view.Root = root;
    view.Master = master;
    view.Expression = expression;
    // An empty expression is stored as it is; the name is not put in its place here.
    for (const auto& [field, expr] : fields) view.Fields.push_back({field, expr});
    return view;
}

// The pointer leads into the layout's own container, so changes through it reach the layout; look
// the view up again after adding others.
TReportDataView* FindDataView(TReportLayout& layout, const std::string& name) {
    for (TReportDataView& view : layout.DataViews)
        if (text::SameText(view.Name, name)) return &view;
    return nullptr;
}

std::string CompanyName() { return GetPropertyAsString("Firma"); }

TReportLabel CompanyLabel(double width, double height, double size) {
    return Text("Firma", CompanyName(), Place(0, 0, width, height, size, false, TLabelAlign::Left));
}

void AddCompany(TReportBand& band, double width) {
    TReportLabel company = CompanyLabel(width, 4.5, 9);
    // The name is read once, when the label is made, and without one the band stays unchanged.
    if (!company.Caption.empty()) band.Add(std::move(company));
}

TReportLabel DateLabel(const std::string& name, const TLabelStyle& style) {
    TReportLabel l = Text(name, "", style);
    l.System = TSystemData::Date;
    return l;
}

TReportLabel PageOfPagesLabel(const std::string& caption, const TLabelStyle& style) {
    TReportLabel l = Text("Seite", caption, style);
    // Set after the style was copied, so it overrides whatever alignment the caller passed.
    l.Style.Align = TLabelAlign::Right;
    l.System = TSystemData::PageOfPages;
    return l;
}

std::unique_ptr<TReportBand> PageFooterBand(const std::string& name, double height, double width) {
    auto band = MakeBand(name, TBandKind::PageFooter, height);
    // Takes the top of the band; the footers here put their texts at 2 mm, below this line.
    band->Add(Rule(0, 1, width));
    return band;
}

std::unique_ptr<TReportBand> PageFooter(double width, const TFooterLook& look) {
    auto band = PageFooterBand(look.Band, look.Height, width);
    const TLabelStyle date = Place(0, 2, look.DateWidth, look.LabelHeight, look.Size, false, TLabelAlign::Left);
    // The two variants carry different names, so code that looks for "Datum" finds no such label
    // once a fixed text is set.
    band->Add(look.DateText.empty() ? DateLabel("Datum", date) : Text("DatumText", look.DateText, date));
    // Measured from the right: a width of 180 and a page label of 40 give x = 140, so the label
    // ends exactly at 180.
    band->Add(PageOfPagesLabel(look.PageCaption, Place(width - look.PageWidth, 2, look.PageWidth, look.LabelHeight,
                                                      look.Size, false, TLabelAlign::Right)));
    return band;
}

}  // namespace kalmor::blocks

namespace kalmor::layoutparts {

void AddPageFooter(TReportLayout& layout, const std::string& name, const TReportLabel& left) {
    // The printable width: a page of 210 mm with margins of 20 and 10 leaves 180.
    const double width = layout.Page.PageWidth() - layout.Page.Left - layout.Page.Right;
    // Replaces a footer the layout may already have.
    layout.PageFooter = blocks::PageFooterBand(name, 7, width);
    // Add returns the label stored in the band, so only this copy moves below the rule and the
    // caller's label keeps its place.
    layout.PageFooter->Add(left).Style.Y = 2;
    layout.PageFooter->Add(PageOfPages(width));
}

TReportLabel PageOfPages(double width) {
    // The label is 50 mm wide and ends at the given width: for 180 it starts at 130.
    return blocks::PageOfPagesLabel("", blocks::Place(width - 50, 2, 50, 4, 8, false, TLabelAlign::Right));
}

}  // namespace kalmor::layoutparts
