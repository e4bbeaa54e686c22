/*
 * Makes the single pieces of a layout without keeping any state. The label functions return a
 * label by value, which the caller adds to a band, while Region, Walk and PagePerElement change
 * the band they are given. The sizes of the labels placed through PlaceOf follow from their font
 * size.
 */
#include "reports/forms/DesignableLayoutParts.h"

#include "base/Text.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "reports/engine/LayoutBlocks.h"

namespace kalmor::layout {

namespace {
// Labels are a line high, large ones half their size.
TLabelStyle PlaceOf(double x, double y, double width, TLabelAlign align, double size, bool bold) {
    // Up to 10 pt the height is 4.5; above that it is half the font size, so 9 pt gives 4.5, 11 pt
    // gives 5.5 and 14 pt gives 7.
    return blocks::Place(x, y, width, size > 10 ? size * 0.5 : kLine, size, bold, align);
}
}  // namespace

TReportLabel Caption(const std::string& name, const std::string& caption, double x, double y, double width,
                     TLabelAlign align, double size, bool bold) {
    return blocks::Text(name, caption, PlaceOf(x, y, width, align, size, bold));
}

TReportLabel Value(const std::string& name, const std::string& expression, double x, double y, double width,
                   TLabelAlign align, const std::string& format, double size, bool bold) {
    return blocks::Value(name, expression, PlaceOf(x, y, width, align, size, bold), format);
}

TReportLabel Amount(const std::string& name, const std::string& expression, double x, double y, double width,
                    bool bold, const std::string& format) {
    return Value(name, expression, x, y, width, TLabelAlign::Right, format, 9, bold);
}

TReportLabel Sum(const std::string& name, const std::string& of, double x, double y, double width,
                 const std::string& format, bool reset, bool bold) {
    return blocks::Sum(name, of, PlaceOf(x, y, width, TLabelAlign::Right, 9, bold), format, reset);
}

TReportLabel Rule(double x, double y, double width) {
    return blocks::Rule(x, y, width);
}

// Works on its own copy, so it can wrap a call such as Value directly. The label passed in stays
// unconditional; only the returned one carries the condition.
TReportLabel When(TReportLabel label, const std::string& pipeline, const std::string& field) {
    return blocks::When(label, pipeline, field);
}

TReportDataView DataView(const std::string& name, const std::string& root, const std::string& master,
                         const std::string& expression,
                         std::initializer_list<std::pair<const char*, const char*>> fields) {
    return blocks::DataView(name, root, master, expression, fields);
}

// Call it after the view's own fields are declared: a field already there keeps its expression,
// and a second call adds nothing. An unknown class name leaves the view unchanged without an
// error.
void ImportAttributes(TReportDataView& view, const std::string& className) {
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    TKernClassRTInfo* info = system ? system->GetSystemRTInfo()->FindClassByExpressionName(className) : nullptr;
    if (!info) return;
    TKernMemberRTInfoList& members = info->GetMembers();
    for (int32_t i = 0; i < members.Count(); ++i) {
        TKernMemberRTInfo* member = members.GetMember(i);
        if (!member || !member->IsAttribute()) continue;
        const std::string& name = member->GetExpressionName();
        // Starting as true for a nameless attribute skips it. The comparison also covers fields
        // added earlier in this loop, so two members with the same expression name give one field.
        bool present = name.empty();
        for (const TDataViewField& f : view.Fields) present = present || text::SameText(f.Name, name);
        if (!present) view.Fields.push_back({name, ""});
    }
}

TReportBand& Region(TReportBand& band, const std::string& name, const std::string& condition, double height) {
    auto region = MakeBand(name, TBandKind::Detail, height);
    // The condition "betrag > 0" becomes "self->select(betrag > 0)", which yields the current
    // element or nothing. The band therefore prints once or not at all, and the condition has to
    // be written relative to that element.
    region->Expression = condition.empty() ? "self" : "self->select(" + condition + ")";
    return *band.SubDetails.emplace_back(std::move(region));
}

TReportBand& Walk(TReportBand& band, const std::string& name, const std::string& pipeline, double height) {
    return blocks::Walk(band, name, pipeline, height);
}

void PagePerElement(TReportBand& band) {
    // Adding a group can move the band's existing ones, so hold no TReportGroup reference across
    // this call.
    TReportGroup& group = band.Groups.emplace_back();
    group.Name = band.Name + "JeSeite";
    // The value of "self" differs from one element to the next, so each element opens a group of
    // its own, and NewPage puts that on a new page.
    group.Expression = "self";
    group.NewPage = true;
    // The break of a page comes with the group's head.
    group.Header = MakeBand(band.Name + "Seitenwechsel", TBandKind::GroupHeader, 0);
}

std::unique_ptr<TReportBand> PageFooter(double width, const std::string& datePrefix) {
    // The band keeps the name TFooterLook gives it, unlike the foot of TLayoutBuilder, which is
    // named "Seitenfuss".
    blocks::TFooterLook look;
    look.DateWidth = look.PageWidth = 60;
    look.Size = 9;
    look.LabelHeight = kLine;
    look.PageCaption = "";
    look.DateText = datePrefix;
    return blocks::PageFooter(width, look);
}

}  // namespace kalmor::layout
