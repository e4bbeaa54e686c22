#include "reports/rbLayoutParts.h"

#include "business/common/SettingsByName.h"

namespace kalmor::layoutparts {

TReportLabel Caption(const std::string& name, const std::string& caption, double x, double y, double width,
                     TLabelAlign align, double size, bool bold) {
    TReportLabel l;
    l.Name = name;
    l.Caption = caption;
    l.Style.X = x;
    l.Style.Y = y;
    l.Style.Width = width;
    l.Style.Height = size * 0.5;
    l.Style.Align = align;
    l.Style.Size = size;
    l.Style.Bold = bold;
    return l;
}

TReportLabel Value(const std::string& name, const std::string& expression, double x, double y, double width,
                   TLabelAlign align, const std::string& format, double size, bool bold) {
    TReportLabel l = Caption(name, "", x, y, width, align, size, bold);
    l.Expression = expression;
    l.DisplayFormat = format;
    return l;
}

TReportLabel Sum(const std::string& name, const std::string& of, double x, double y, double width,
                 const std::string& format, double size, bool bold) {
    TReportLabel l = Caption(name, "", x, y, width, TLabelAlign::Right, size, bold);
    l.SumOf = of;
    l.ResetAfterPrint = true;
    l.DisplayFormat = format;
    return l;
}

TReportLabel Rule(double x, double y, double width) {
    TReportLabel l;
    l.Style.Rule = true;
    l.Style.X = x;
    l.Style.Y = y;
    l.Style.Width = width;
    l.Style.Height = 0;
    return l;
}

TReportLabel& When(TReportLabel& label, const std::string& pipeline, const std::string& field) {
    label.CondPipeline = pipeline;
    label.CondField = field;
    return label;
}

void AddCompany(TReportBand& band, double width) {
    const std::string company = GetPropertyAsString("Firma");
    if (!company.empty()) band.Add(Caption("Firma", company, 0, 0, width, TLabelAlign::Left, 9));
}

void AddPageFooter(TReportLayout& layout, const std::string& name, const TReportLabel& left) {
    const double width = layout.Page.PageWidth() - layout.Page.Left - layout.Page.Right;
    layout.PageFooter = MakeBand(name, TBandKind::PageFooter, 7);
    layout.PageFooter->Add(Rule(0, 1, width));
    TReportLabel& text = layout.PageFooter->Add(left);
    text.Style.Y = 2;
    TReportLabel& pages = layout.PageFooter->Add(Caption("Seite", "", width - 50, 2, 50, TLabelAlign::Right, 8));
    pages.System = TSystemData::PageOfPages;
}

}  // namespace kalmor::layoutparts
