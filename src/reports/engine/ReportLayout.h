#pragma once
// What a report prints: the page, the bands and their labels. A layout is a
// value: built-in reports build one in C++ (ListReport.h), designable ones
// read it from their stored text (LayoutText.h). Generation (BandEngine.h)
// walks it over the object space into a record stream, pagination
// (Pagination.h) puts the records on pages, the painter (ReportPainter.h)
// draws them.
//
// Geometry is in millimetres: a band's height, a label's place in its band.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kalmor {

class TKernElement;
class TKernIndirectElement;
class TKernObject;
class TKernPipeline;

enum class TBandKind {
    Title,        // once, at the start of the first page
    PageHeader,   // at the top of every page
    PageFooter,   // at the bottom of every page
    Summary,      // once, after the last detail
    Detail,       // once per element of its list
    Header,       // before the first element of a detail band
    Footer,       // after the last element of a detail band
    GroupHeader,  // when a group of a detail band breaks
    GroupFooter,  // before the next group begins and after the last element
    Child,        // after the band it belongs to, on the same element
};

enum class TLabelAlign { Left, Right, Center };

enum class TPageOrientation { Portrait, Landscape };

// Where a label prints inside its band and how.
struct TLabelStyle {
    double X = 0, Y = 0, Width = 30, Height = 4.5;
    TLabelAlign Align = TLabelAlign::Left;
    std::string Font = "Arial";  // the family; "Arial" prints in Liberation Sans
    double Size = 9;             // points
    bool Bold = false;
    // The text wraps onto as many lines as the label's width needs, and the
    // band grows with it (TextWrap.h); otherwise a text wider than the
    // label ends in an ellipsis.
    bool WordWrap = false;
    bool Rule = false;           // a line along the label's top instead of text
    bool Frame = false;          // with Rule: a frame around the label's place instead of the line
};

// A label's own way to its text (the Renderer of TReportLabel): the text
// of the expression on the element in the representation.
using TLabelRenderer =
    std::function<std::string(TKernElement* element, int32_t representation, const std::string& expression)>;
// A label's own evaluation (the components' OnEvaluate): fills result with
// the value of the expression on the element.
using TLabelEvaluation =
    std::function<void(TKernElement* element, const std::string& expression, TKernIndirectElement* result)>;
// A label's display of the value it holds (the components' DispRenderer).
using TLabelDisplay = std::function<std::string(TKernElement* value, int32_t representation)>;

enum class TSystemData { None, PageNumber, PageCount, Date, PageOfPages };

struct TReportLabel {
    std::string Name;
    std::string Caption;       // the fixed text of a label without expression
    std::string Expression;    // OCL on the band's current element
    std::string EngineExpression;  // the engine's own language: OCL(Band, 'expression'), texts, numbers, "+"
    TLabelRenderer Renderer;   // not stored in layout texts
    TLabelEvaluation Evaluate;  // not stored; instead of the read-checked evaluation
    TLabelDisplay Display;      // not stored; the text of the value instead of its display text
    int32_t Representation = 1;
    std::string DisplayFormat;  // DisplayFormat.h; empty: the value's display text
    std::string SumOf;          // the name of the label whose printed values this label sums
    bool ResetAfterPrint = false;
    TSystemData System = TSystemData::None;
    TLabelStyle Style;
    // The visibility condition (ConditionalComponents.h): the name of a
    // data view's pipeline and the name of one of its fields; no condition
    // without a pipeline name.
    std::string CondPipeline;
    std::string CondField;
};

struct TReportBand;

// A group of a detail band: breaks when the value of its expression on the
// current element changes.
struct TReportGroup {
    std::string Name;
    std::string Expression;
    std::unique_ptr<TReportBand> Header;
    std::unique_ptr<TReportBand> Footer;
    bool NewPage = false;  // every group after the first begins a page
};

struct TReportBand {
    std::string Name;
    TBandKind Kind = TBandKind::Detail;
    double Height = 5;
    bool KeepTogether = false;  // a header stays on the page of the band that follows it
    std::vector<TReportLabel> Labels;

    // Detail bands: the list is Expression on the report's root, or on the
    // master's current element for a band below another; a single element
    // prints once.
    std::string Expression;
    // Detail bands: every element after the first begins a page (its first
    // record, a group header when a group breaks with it).
    bool NewPage = false;
    // Not stored: the band's own root from the root it would have (the
    // report's, or the master's current element): a handle's value or list;
    // title, summary and page bands print on it too.
    std::function<TKernElement*(TKernElement* given)> Root;
    std::function<bool(TKernObject* object)> Filter;
    std::function<bool(TKernObject* a, TKernObject* b)> Before;  // the comparer: true when a sorts before b
    // A designable report's band walks its pipeline instead (KernPipeline.h),
    // positioned on each record while it prints.
    TKernPipeline* Pipeline = nullptr;
    // The data view whose pipeline the band walks (designable layouts);
    // the form attaches the pipeline of that name before a run.
    std::string PipelineName;
    std::unique_ptr<TReportBand> Header, Footer;
    std::vector<TReportGroup> Groups;           // outermost first
    std::vector<std::unique_ptr<TReportBand>> Children;    // print after this band, same element
    std::vector<std::unique_ptr<TReportBand>> SubDetails;  // detail bands over this band's element

    TReportLabel& Add(TReportLabel label) { return Labels.emplace_back(std::move(label)); }
};

struct TPageSetup {
    TPageOrientation Orientation = TPageOrientation::Portrait;
    // A4; margins in millimetres.
    double Left = 15, Top = 12, Right = 15, Bottom = 12;
    // Moves everything printed (the print offsets of the settings).
    double OffsetX = 0, OffsetY = 0;
    double PageWidth() const { return Orientation == TPageOrientation::Portrait ? 210 : 297; }
    double PageHeight() const { return Orientation == TPageOrientation::Portrait ? 297 : 210; }
};

// A data view of a designable layout: a pipeline (KernPipeline.h) over the
// objects of its expression on a handle of the form ("Eintraege", "Root",
// "CurrentUser") or on the current object of its master data view, and its
// fields (a field's expression is its name when empty).
// A field's data type, display format, display width and alignment are
// what the designer gives a label made from it (DesignerDataViews.h).
enum class TFieldDataType { String, Boolean, Date, Time, DateTime, Integer, Double, Currency };
struct TDataViewField {
    std::string Name;
    std::string Expression;
    TFieldDataType DataType = TFieldDataType::String;
    std::string DisplayFormat{};
    int DisplayWidth = 50;
    TLabelAlign Align = TLabelAlign::Left;
};
// The place of a data view's window on the designer's data page (pixels;
// none while Width is 0).
struct TDataViewPlace {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};
struct TReportDataView {
    std::string Name;
    std::string Root;
    std::string Master;
    std::string Expression;
    std::vector<TDataViewField> Fields;
    TDataViewPlace Place{};
};

struct TReportLayout {
    std::string Name;
    TPageSetup Page;
    std::vector<TReportDataView> DataViews;
    std::unique_ptr<TReportBand> Title, PageHeader, PageFooter, Summary;
    std::vector<std::unique_ptr<TReportBand>> Details;
    // The page header prints on the first page too (below the title).
    bool FirstPageHeader = true;

    TReportBand& AddDetail(const std::string& name, const std::string& expression);
};

// A new band of the kind.
std::unique_ptr<TReportBand> MakeBand(const std::string& name, TBandKind kind, double height);

}  // namespace kalmor
