/*
 * Makes labels, data views and bands as ready values for compiled layouts, without a builder
 * object to hold state. The label functions return a label by value that the caller then adds to a
 * band; Value(), Amount() and Sum() all start from Caption(), so position and font are set in one
 * place. Region(), Walk() and PagePerElement() instead change the band they are given.
 * ImportAttributes() fills up a data view from the class information of the running system.
 */
#include "reports/rbLayoutParts.h"

#include "base/Text.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"

namespace kalmor::layout {

TReportLabel Caption(const std::string& name, const std::string& caption, double x, double y, double width,
                     TLabelAlign align, double size, bool bold) {
    TReportLabel l;
    l.Name = name;
    l.Caption = caption;
    l.Style.X = x;
    l.Style.Y = y;
    l.Style.Width = width;
    // Text above 10 point gets half its size as height, so 14 point gives 7; 10 point still takes
    // the normal line height.
    l.Style.Height = size > 10 ? size * 0.5 : kLine;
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

TReportLabel Amount(const std::string& name, const std::string& expression, double x, double y, double width,
                    bool bold, const std::string& format) {
    return Value(name, expression, x, y, width, TLabelAlign::Right, format, 9, bold);
}

TReportLabel Sum(const std::string& name, const std::string& of, double x, double y, double width,
                 const std::string& format, bool reset, bool bold) {
    TReportLabel l = Caption(name, "", x, y, width, TLabelAlign::Right, 9, bold);
    l.SumOf = of;
    l.DisplayFormat = format;
    l.ResetAfterPrint = reset;
    return l;
}

TReportLabel Rule(double x, double y, double width) {
    TReportLabel l;
    l.Name = "";
    l.Style.Rule = true;
    l.Style.X = x;
    l.Style.Y = y;
    l.Style.Width = width;
    l.Style.Height = 0;
    return l;
}

// Works on a copy and returns it, so it can wrap another call, as in When(Value(...), ...); a
// label passed by name stays unchanged.
TReportLabel When(TReportLabel label, const std::string& pipeline, const std::string& field) {
    label.CondPipeline = pipeline;
    label.CondField = field;
    return label;
}

TReportDataView DataView(const std::string& name, const std::string& root, const std::string& master,
                         const std::string& expression,
                         std::initializer_list<std::pair<const char*, const char*>> fields) {
    TReportDataView view;
    view.Name = name;
    view.Root = root;
    view.Master = master;
    view.Expression = expression;
    // Both strings of a pair must be non-null; use "" for an expression that is left out.
    for (const auto& [field, expr] : fields) view.Fields.push_back({field, expr});
    return view;
}

// Call it after the explicit fields are in place: a name already present keeps its own expression,
// and a second call adds nothing new. Without a default system or a class of that name the view
// stays as it is.
void ImportAttributes(TReportDataView& view, const std::string& className) {
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    TKernClassRTInfo* info = system ? system->GetSystemRTInfo()->FindClassByExpressionName(className) : nullptr;
    if (!info) return;
    TKernMemberRTInfoList& members = info->GetMembers();
    for (int32_t i = 0; i < members.Count(); ++i) {
        TKernMemberRTInfo* member = members.GetMember(i);
        if (!member || !member->IsAttribute()) continue;
        const std::string& name = member->GetExpressionName();
        // Members without an expression name count as present and are thereby skipped.
        bool present = name.empty();
        for (const TDataViewField& f : view.Fields) present = present || text::SameText(f.Name, name);
        if (!present) view.Fields.push_back({name, ""});
    }
}

TReportBand& Region(TReportBand& band, const std::string& name, const std::string& condition, double height) {
    auto region = MakeBand(name, TBandKind::Detail, height);
    // The condition decides whether the region has an object to run on: "aktiv" becomes
    // "self->select(aktiv)", which is empty when the condition fails.
    region->Expression = condition.empty() ? "self" : "self->select(" + condition + ")";
    return *band.SubDetails.emplace_back(std::move(region));
}

TReportBand& Walk(TReportBand& band, const std::string& name, const std::string& pipeline, double height) {
    auto walk = MakeBand(name, TBandKind::Detail, height);
    walk->PipelineName = pipeline;
    return *band.SubDetails.emplace_back(std::move(walk));
}

// Grouping by "self" starts a new group, and with it a new page, when the element changes. The
// band needs its final name before the call, since both names are built from it.
void PagePerElement(TReportBand& band) {
    TReportGroup& group = band.Groups.emplace_back();
    group.Name = band.Name + "JeSeite";
    group.Expression = "self";
    group.NewPage = true;
    // The break of a page comes with the group's head.
    group.Header = MakeBand(band.Name + "Seitenwechsel", TBandKind::GroupHeader, 0);
}

std::unique_ptr<TReportBand> PageFooter(double width, const std::string& datePrefix) {
    auto footer = MakeBand("Fuss", TBandKind::PageFooter, 8);
    footer->Add(Rule(0, 1, width));
    // A non-empty text is printed as it stands and takes the place of the system date.
    if (datePrefix.empty()) {
        TReportLabel& date = footer->Add(Caption("Datum", "", 0, 2, 60));
        date.System = TSystemData::Date;
    } else {
        footer->Add(Caption("DatumText", datePrefix, 0, 2, 60));
    }
    // Both labels are 60 wide, so the footer needs a width of at least 120 to keep them apart.
    TReportLabel& page = footer->Add(Caption("Seite", "", width - 60, 2, 60, TLabelAlign::Right));
    page.System = TSystemData::PageOfPages;
    return footer;
}

}  // namespace kalmor::layout
