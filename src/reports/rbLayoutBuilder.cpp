/*
 * Assembles a report layout step by step: the constructor sets up the page, further calls hang
 * bands, groups and labels on it, and labels can be found again by name. Data views come first,
 * then their fields, then the labels that show those fields, because Field() and Value() look up
 * what was declared before and throw std::logic_error if it is missing. The label methods go
 * through Caption(), except Rule(), and return the label stored in the band so that the caller can
 * refine it. Two helpers outside the builder create typed boolean and string values.
 */
#include "reports/rbLayoutBuilder.h"

#include <stdexcept>

#include "base/Text.h"
#include "business/common/SettingsByName.h"
#include "kern/KernAttributes.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernValueSet.h"

namespace kalmor {

namespace {
// Prefers an element made by the system's own type information, so that the value carries its
// registered type. Without a default system, without a type of that name, or when the element is
// not a T, it falls back to a T built with a null argument; an element of the wrong class is
// deleted on the way.
template <class T>
std::unique_ptr<T> NewTyped(const char* typeName) {
    if (TKernSystem* system = TKernSystem::FindDefaultSystem())
        if (TKernValueTypeInfo* type = system->GetSystemTypeInfo()->GetAttributeTypeInfoByName(typeName)) {
            std::unique_ptr<TKernDirectElement> element(type->NewDirectElementWithType(nullptr));
            if (auto* value = dynamic_cast<T*>(element.get())) {
                // Ownership moves to the pointer of the derived type; without the release both
                // pointers would delete the same object.
                element.release();
                return std::unique_ptr<T>(value);
            }
        }
    return std::make_unique<T>(nullptr);
}
}  // namespace

std::unique_ptr<TBABoolean> NewTypedBoolean() { return NewTyped<TBABoolean>("Boolean"); }
std::unique_ptr<TBAString> NewTypedString() { return NewTyped<TBAString>("XonString"); }

namespace {
// Searches depth first: the band's own labels, its header and footer, the groups, then children
// and sub-details. The first match wins, so a label with a repeated name further down is not
// reached. A null band counts as empty, which lets callers pass optional bands unchecked.
TReportLabel* FindIn(TReportBand* band, const std::string& name) {
    if (!band) return nullptr;
    for (TReportLabel& l : band->Labels)
        if (text::SameText(l.Name, name)) return &l;
    for (TReportBand* inner : {band->Header.get(), band->Footer.get()})
        if (TReportLabel* l = FindIn(inner, name)) return l;
    for (TReportGroup& g : band->Groups)
        for (TReportBand* inner : {g.Header.get(), g.Footer.get()})
            if (TReportLabel* l = FindIn(inner, name)) return l;
    for (auto& list : {&band->Children, &band->SubDetails})
        for (auto& inner : *list)
            if (TReportLabel* l = FindIn(inner.get(), name)) return l;
    return nullptr;
}
}  // namespace

// Bands outside the details are searched first, so a title label hides a detail label of the same
// name. The result points into the layout and must not outlive it.
TReportLabel* FindLabel(TReportLayout& layout, const std::string& name) {
    for (TReportBand* band : {layout.Title.get(), layout.PageHeader.get(), layout.PageFooter.get(), layout.Summary.get()})
        if (TReportLabel* l = FindIn(band, name)) return l;
    for (auto& band : layout.Details)
        if (TReportLabel* l = FindIn(band.get(), name)) return l;
    return nullptr;
}

TLayoutBuilder::TLayoutBuilder(const std::string& name, TPageOrientation orientation, double margin)
    : layout_(std::make_unique<TReportLayout>()) {
    layout_->Name = name;
    layout_->Page.Orientation = orientation;
    layout_->Page.Left = layout_->Page.Right = margin;
    layout_->Page.Top = layout_->Page.Bottom = 12;
    // Computed once, after the orientation is set; with a page 210 wide and a margin of 10 it is
    // 190. Later changes to the page margins do not reach it.
    width_ = layout_->Page.PageWidth() - 2 * margin;
}

TReportDataView& TLayoutBuilder::View(const std::string& name, const std::string& root, const std::string& master,
                                      const std::string& expression) {
    TReportDataView& view = layout_->DataViews.emplace_back();
    view.Name = name;
    view.Root = root;
    view.Master = master;
    view.Expression = expression;
    return view;
}

namespace {
// Returns the first view of that name, so names must be unique within a layout; fields meant for a
// second view of the same name would land in the first.
TReportDataView* FindView(TReportLayout& layout, const std::string& name) {
    for (TReportDataView& view : layout.DataViews)
        if (text::SameText(view.Name, name)) return &view;
    return nullptr;
}
}  // namespace

void TLayoutBuilder::Field(const std::string& view, const std::string& name, const std::string& expression) {
    TReportDataView* v = FindView(*layout_, view);
    if (!v) throw std::logic_error("no data view " + view);
    v->Fields.push_back({name, expression});
}

// An empty expression means that the field's name is itself the expression: a field "name"
// declared with "" yields "name". An unknown view and an unknown field end in the same exception.
std::string TLayoutBuilder::FieldExpression(const std::string& view, const std::string& name) const {
    if (TReportDataView* v = FindView(*layout_, view))
        for (const TDataViewField& f : v->Fields)
            if (text::SameText(f.Name, name)) return f.Expression.empty() ? f.Name : f.Expression;
    throw std::logic_error("no field " + view + "." + name);
}

TReportBand& TLayoutBuilder::Title(const std::string& caption, double height) {
    layout_->Title = MakeBand("Titel", TBandKind::Title, height);
    TReportBand& title = *layout_->Title;
    // The company is read from the settings while the layout is built and stays in it as fixed
    // text.
    Caption(title, GetPropertyAsString("Firma"), At(0, 0, width_, TLabelAlign::Left, false, 9)).Name = "Firma";
    TReportLabel& t = Caption(title, caption, At(0, 6, width_, TLabelAlign::Left, true, 14));
    t.Name = "Titel";
    // Caption() gives a height of 4.5, too little for 14 point text.
    t.Style.Height = 7;
    return title;
}

TReportBand& TLayoutBuilder::PageHeader(double height) {
    layout_->PageHeader = MakeBand("Seitenkopf", TBandKind::PageHeader, height);
    return *layout_->PageHeader;
}

TReportBand& TLayoutBuilder::PageFooter() {
    layout_->PageFooter = MakeBand("Seitenfuss", TBandKind::PageFooter, 8);
    TReportBand& foot = *layout_->PageFooter;
    Rule(foot, 0, 1, width_);
    TReportLabel& date = Caption(foot, "", At(0, 2, 40));
    date.Name = "Datum";
    date.System = TSystemData::Date;
    // Flush with the right edge: for a width of 190 the label runs from 150 to 190.
    TReportLabel& page = Caption(foot, "Seite", At(width_ - 40, 2, 40, TLabelAlign::Right));
    page.Name = "Seite";
    page.System = TSystemData::PageOfPages;
    return foot;
}

TReportBand& TLayoutBuilder::Summary(double height) {
    layout_->Summary = MakeBand("Zusammenfassung", TBandKind::Summary, height);
    return *layout_->Summary;
}

TReportBand& TLayoutBuilder::Detail(const std::string& name, const std::string& view, double height) {
    // The empty expression leaves the data view named in PipelineName as the band's source.
    TReportBand& band = layout_->AddDetail(name, "");
    band.Height = height;
    band.PipelineName = view;
    return band;
}

// Sub-details are held by pointer, so the returned band stays in place when more are added to the
// same master.
TReportBand& TLayoutBuilder::SubDetail(TReportBand& master, const std::string& name, const std::string& view,
                                       double height) {
    master.SubDetails.push_back(MakeBand(name, TBandKind::Detail, height));
    TReportBand& band = *master.SubDetails.back();
    band.PipelineName = view;
    return band;
}

// The header's name is derived from the detail's at this moment ("Liste" gives "ListeKopf"), so
// name the detail first. A second call replaces the header and invalidates references to the old
// one.
TReportBand& TLayoutBuilder::Header(TReportBand& detail, double height) {
    detail.Header = MakeBand(detail.Name + "Kopf", TBandKind::Header, height);
    detail.Header->KeepTogether = true;
    return *detail.Header;
}

TReportBand& TLayoutBuilder::Footer(TReportBand& detail, double height) {
    detail.Footer = MakeBand(detail.Name + "Fuss", TBandKind::Footer, height);
    return *detail.Footer;
}

TReportBand& TLayoutBuilder::Child(TReportBand& band, const std::string& name, double height) {
    band.Children.push_back(MakeBand(name, TBandKind::Child, height));
    return *band.Children.back();
}

TReportGroup& TLayoutBuilder::Group(TReportBand& detail, const std::string& name, const std::string& expression,
                                    bool newPage, double headerHeight, double footerHeight) {
    // The groups of a band stay in place while more are added (the layout
    // text allows at most 16 levels of nesting anyway).
    if (detail.Groups.capacity() < 16) detail.Groups.reserve(16);
    TReportGroup& group = detail.Groups.emplace_back();
    group.Name = name;
    group.Expression = expression;
    group.NewPage = newPage;
    // A height of 0 or less leaves the band out and its pointer null; callers must test Header and
    // Footer before use.
    if (headerHeight > 0) {
        group.Header = MakeBand(name + "Kopf", TBandKind::GroupHeader, headerHeight);
        group.Header->KeepTogether = true;
    }
    if (footerHeight > 0) group.Footer = MakeBand(name + "Fuss", TBandKind::GroupFooter, footerHeight);
    return group;
}

TReportLabel& TLayoutBuilder::Caption(TReportBand& band, const std::string& text, const TLabelAt& at) {
    TReportLabel l;
    l.Caption = text;
    l.Style.X = at.X;
    l.Style.Y = at.Y;
    l.Style.Width = at.Width;
    l.Style.Height = 4.5;
    l.Style.Align = at.Align;
    l.Style.Size = at.Size;
    l.Style.Bold = at.Bold;
    return band.Add(std::move(l));
}

// Copies the field's expression into the label, so a field changed afterwards does not affect it.
// The view must be one the band actually runs over, which is not checked here.
TReportLabel& TLayoutBuilder::Value(TReportBand& band, const std::string& view, const std::string& field,
                                    const TLabelAt& at, const std::string& format) {
    return Expression(band, field, FieldExpression(view, field), at, format);
}

TReportLabel& TLayoutBuilder::Expression(TReportBand& band, const std::string& name, const std::string& expression,
                                         const TLabelAt& at, const std::string& format) {
    TReportLabel& l = Caption(band, "", at);
    l.Name = name;
    l.Expression = expression;
    l.DisplayFormat = format;
    return l;
}

// "of" is the name of the label to be summed; it is stored as text and not looked up here, so a
// misspelt name raises no error in this call.
TReportLabel& TLayoutBuilder::Sum(TReportBand& band, const std::string& name, const std::string& of,
                                  const TLabelAt& at, const std::string& format, bool reset) {
    TReportLabel& l = Caption(band, "", at);
    l.Name = name;
    l.SumOf = of;
    l.DisplayFormat = format;
    l.ResetAfterPrint = reset;
    return l;
}

TReportLabel& TLayoutBuilder::Rule(TReportBand& band, double x, double y, double width) {
    TReportLabel l;
    l.Style.Rule = true;
    l.Style.X = x;
    l.Style.Y = y;
    l.Style.Width = width;
    l.Style.Height = 0;
    return band.Add(std::move(l));
}

void TLayoutBuilder::Condition(TReportLabel& label, const std::string& view, const std::string& field) {
    label.CondPipeline = view;
    label.CondField = field;
}

}  // namespace kalmor
