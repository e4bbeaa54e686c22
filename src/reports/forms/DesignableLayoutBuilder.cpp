/*
 * Fills a report layout held in memory: the band methods hang bands into it, and the label methods
 * turn a TLabelAt into a finished label and add it to the band passed in. Data views and their
 * fields have to be declared before Value places a label on them, because the field's expression
 * is looked up at that moment. Take moves the layout out and leaves the builder without one, so it
 * has to be the last call. FindLabel works on any finished layout and lets callers change single
 * labels afterwards.
 */
#include "reports/forms/DesignableLayoutBuilder.h"

#include <stdexcept>

#include "base/Text.h"
#include "kern/KernAttributes.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernValueSet.h"
#include "reports/engine/LayoutBlocks.h"

namespace kalmor {

namespace {
// Asks the default system's type info for an element of the named type. With no system, an unknown
// type name or an element of another class, it falls through to a plain T made without a type.
template <class T>
std::unique_ptr<T> NewTyped(const char* typeName) {
    if (TKernSystem* system = TKernSystem::FindDefaultSystem())
        if (TKernValueTypeInfo* type = system->GetSystemTypeInfo()->GetAttributeTypeInfoByName(typeName)) {
            std::unique_ptr<TKernDirectElement> element(type->NewDirectElementWithType(nullptr));
            // The smart pointer keeps the element until the cast has succeeded. Only then does
            // release pass ownership on; an element of another class is destroyed at the end of
            // the block.
            if (auto* value = dynamic_cast<T*>(element.get())) {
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
// Searches depth first and returns the first match: the band's own labels, then its head and foot,
// its groups' bands, its child bands and last its sub-details. A null band gives nullptr, so
// optional bands can be passed unchecked. The pointer leads to the label inside the band, so a
// change through it changes the layout.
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

// The order decides between equal names: a label "Total" in the summary is found before a "Total"
// in a detail band, because the details come last.
TReportLabel* FindLabel(TReportLayout& layout, const std::string& name) {
    for (TReportBand* band : {layout.Title.get(), layout.PageHeader.get(), layout.PageFooter.get(), layout.Summary.get()})
        if (TReportLabel* l = FindIn(band, name)) return l;
    for (auto& band : layout.Details)
        if (TReportLabel* l = FindIn(band.get(), name)) return l;
    return nullptr;
}

namespace {
// The builder's labels are 4.5 mm high.
TLabelStyle Place(const TLabelAt& at) {
    return blocks::Place(at.X, at.Y, at.Width, 4.5, at.Size, at.Bold, at.Align);
}
}  // namespace

TLayoutBuilder::TLayoutBuilder(const std::string& name, TPageOrientation orientation, double margin)
    : layout_(std::make_unique<TReportLayout>()) {
    layout_->Name = name;
    layout_->Page.Orientation = orientation;
    layout_->Page.Left = layout_->Page.Right = margin;
    layout_->Page.Top = layout_->Page.Bottom = 12;
    // Worked out once: with the default margin of 15 it is the page width less 30. A later change
    // of the page through Layout() does not move it.
    width_ = layout_->Page.PageWidth() - 2 * margin;
}

TReportDataView& TLayoutBuilder::View(const std::string& name, const std::string& root, const std::string& master,
                                      const std::string& expression) {
    return layout_->DataViews.emplace_back(blocks::DataView(name, root, master, expression));
}

// The view must already have been added with View. An empty expression is stored as it is;
// FieldExpression then answers with the field's name.
void TLayoutBuilder::Field(const std::string& view, const std::string& name, const std::string& expression) {
    TReportDataView* v = blocks::FindDataView(*layout_, view);
    if (!v) throw std::logic_error("no data view " + view);
    v->Fields.push_back({name, expression});
}

// A field "Betrag" without an expression yields "Betrag"; one with the expression "a+b" yields
// "a+b". Of two fields with the same name the first wins. An unknown view and an unknown field
// raise the same error.
std::string TLayoutBuilder::FieldExpression(const std::string& view, const std::string& name) const {
    if (TReportDataView* v = blocks::FindDataView(*layout_, view))
        for (const TDataViewField& f : v->Fields)
            if (text::SameText(f.Name, name)) return f.Expression.empty() ? f.Name : f.Expression;
    throw std::logic_error("no field " + view + "." + name);
}

TReportBand& TLayoutBuilder::Title(const std::string& caption, double height) {
    layout_->Title = MakeBand("Titel", TBandKind::Title, height);
    TReportBand& title = *layout_->Title;
    Company(title);
    TReportLabel& t = Caption(title, caption, At(0, 6, width_, TLabelAlign::Left, true, 14));
    // Caption leaves its labels nameless, so the name is given afterwards; it is what lets
    // FindLabel reach the title.
    t.Name = "Titel";
    // Replaces the 4.5 mm that Place gives every label, which is too low for 14 pt. The label then
    // spans 6 to 13 mm, within the default band height of 18.
    t.Style.Height = 7;
    return title;
}

TReportBand& TLayoutBuilder::PageHeader(double height) {
    layout_->PageHeader = MakeBand("Seitenkopf", TBandKind::PageHeader, height);
    return *layout_->PageHeader;
}

TReportBand& TLayoutBuilder::PageFooter() {
    blocks::TFooterLook look;
    look.Band = "Seitenfuss";
    layout_->PageFooter = blocks::PageFooter(width_, look);
    return *layout_->PageFooter;
}

TReportBand& TLayoutBuilder::Summary(double height) {
    layout_->Summary = MakeBand("Zusammenfassung", TBandKind::Summary, height);
    return *layout_->Summary;
}

// Only the view's name is stored, without looking it up, so it must match a name given to View.
TReportBand& TLayoutBuilder::Detail(const std::string& name, const std::string& view, double height) {
    TReportBand& band = layout_->AddDetail(name, "");
    band.Height = height;
    band.PipelineName = view;
    return band;
}

TReportBand& TLayoutBuilder::SubDetail(TReportBand& master, const std::string& name, const std::string& view,
                                       double height) {
    return blocks::Walk(master, name, view, height);
}

// The band's name is derived from the detail: "Zeilen" gets "ZeilenKopf". A second call puts a new
// band in place of the first, so references to the earlier one must not be used any more.
TReportBand& TLayoutBuilder::Header(TReportBand& detail, double height) {
    detail.Header = MakeBand(detail.Name + "Kopf", TBandKind::Header, height);
    detail.Header->KeepTogether = true;
    return *detail.Header;
}

TReportBand& TLayoutBuilder::Footer(TReportBand& detail, double height) {
    detail.Footer = MakeBand(detail.Name + "Fuss", TBandKind::Footer, height);
    return *detail.Footer;
}

// Children holds pointers to bands, so a returned reference stays valid while further children are
// added.
TReportBand& TLayoutBuilder::Child(TReportBand& band, const std::string& name, double height) {
    band.Children.push_back(MakeBand(name, TBandKind::Child, height));
    return *band.Children.back();
}

TReportGroup& TLayoutBuilder::Group(TReportBand& detail, const std::string& name, const std::string& expression,
                                    bool newPage, double headerHeight, double footerHeight) {
    // The groups of a band stay in place while more are added (the layout
    // text allows at most 16 levels of nesting anyway).
    if (detail.Groups.capacity() < 16) detail.Groups.reserve(16);
    // Groups are held by value, unlike bands: a 17th group may move them all and invalidate the
    // references handed out before.
    TReportGroup& group = detail.Groups.emplace_back();
    group.Name = name;
    group.Expression = expression;
    group.NewPage = newPage;
    // A height of 0 or less leaves the group without that band, so group.Header or group.Footer is
    // then null and must be tested before use.
    if (headerHeight > 0) {
        group.Header = MakeBand(name + "Kopf", TBandKind::GroupHeader, headerHeight);
        group.Header->KeepTogether = true;
    }
    if (footerHeight > 0) group.Footer = MakeBand(name + "Fuss", TBandKind::GroupFooter, footerHeight);
    return group;
}

TReportLabel& TLayoutBuilder::Caption(TReportBand& band, const std::string& text, const TLabelAt& at) {
    return band.Add(blocks::Text("", text, Place(at)));
}

TReportLabel& TLayoutBuilder::Company(TReportBand& band) const {
    return band.Add(blocks::CompanyLabel(width_, 4.5, 9));
}

// The label receives the expression as it stands now; changing the field in the view later does
// not reach it. An unknown field raises before anything is added to the band.
TReportLabel& TLayoutBuilder::Value(TReportBand& band, const std::string& view, const std::string& field,
                                    const TLabelAt& at, const std::string& format) {
    return Expression(band, field, FieldExpression(view, field), at, format);
}

TReportLabel& TLayoutBuilder::Expression(TReportBand& band, const std::string& name, const std::string& expression,
                                         const TLabelAt& at, const std::string& format) {
    return band.Add(blocks::Value(name, expression, Place(at), format));
}

// The parameter "of" is the name of a label, not of a field. Since Value names its label after the
// field, a column placed for "Betrag" is summed with "Betrag".
TReportLabel& TLayoutBuilder::Sum(TReportBand& band, const std::string& name, const std::string& of,
                                  const TLabelAt& at, const std::string& format, bool reset) {
    return band.Add(blocks::Sum(name, of, Place(at), format, reset));
}

TReportLabel& TLayoutBuilder::Rule(TReportBand& band, double x, double y, double width) {
    return band.Add(blocks::Rule(x, y, width));
}

// Changes the label in place, so pass the reference a label method returned, not a copy of it.
void TLayoutBuilder::Condition(TReportLabel& label, const std::string& view, const std::string& field) {
    blocks::When(label, view, field);
}

}  // namespace kalmor
