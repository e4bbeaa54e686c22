#pragma once
// The compiled layouts of the designable reports are built with this small
// builder: data views with their fields, and bands whose labels print a
// caption, a field of a data view (its expression on the band's current
// object), a sum of another label, or page data. The look is the one of
// every report of the program: the company and the title at the top of the
// first page, captions in bold, amounts right-aligned, the date and "Seite x
// von y" at the foot of every page.
#include <memory>
#include <string>

#include "reports/engine/LayoutBlocks.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor {

class TBABoolean;
class TBAString;

// A boolean and a text attribute of the object space's types (so that a
// variable holding them is typed), untyped without an object space.
std::unique_ptr<TBABoolean> NewTypedBoolean();
std::unique_ptr<TBAString> NewTypedString();

// Label styles.
struct TLabelAt {
    double X = 0, Y = 0, Width = 30;
    TLabelAlign Align = TLabelAlign::Left;
    double Size = 8;
    bool Bold = false;
};
inline TLabelAt At(double x, double y, double width, TLabelAlign align = TLabelAlign::Left, bool bold = false,
                   double size = 8) {
    return {x, y, width, align, size, bold};
}
inline TLabelAt Right(double x, double y, double width, bool bold = false) {
    return At(x, y, width, TLabelAlign::Right, bold);
}

// A column of a table: its caption in a head band, the field of a data view
// in the line band.
struct TColumn {
    const char* Caption;
    const char* Field;
    double X, Width;
    bool Right;
    const char* Format;
    TLabelAt Head(double y) const { return At(X, y, Width, Right ? TLabelAlign::Right : TLabelAlign::Left, true); }
    TLabelAt Line(double y) const { return At(X, y, Width, Right ? TLabelAlign::Right : TLabelAlign::Left); }
};

class TLayoutBuilder {
public:
    TLayoutBuilder(const std::string& name, TPageOrientation orientation = TPageOrientation::Portrait,
                   double margin = 15);

    // The usable width between the margins.
    double Width() const { return width_; }

    // A data view on a handle of the form ("Eintraege") or on the current
    // object of its master data view.
    TReportDataView& View(const std::string& name, const std::string& root, const std::string& master,
                          const std::string& expression);
    void Field(const std::string& view, const std::string& name, const std::string& expression = "");
    // The expression of a field of a data view (raises std::logic_error for
    // an unknown field: a fault of the compiled layout).
    std::string FieldExpression(const std::string& view, const std::string& name) const;

    // The title band: the company of the settings and the title (a label
    // named "Titel"); its height in mm.
    TReportBand& Title(const std::string& caption, double height = 18);
    TReportBand& PageHeader(double height);
    // The date on the left, "Seite x von y" on the right, under a rule.
    TReportBand& PageFooter();
    TReportBand& Summary(double height);
    // A detail band at the top level, walking the data view.
    TReportBand& Detail(const std::string& name, const std::string& view, double height);
    // A detail band below another one, walking the data view.
    TReportBand& SubDetail(TReportBand& master, const std::string& name, const std::string& view, double height);
    TReportBand& Header(TReportBand& detail, double height);
    TReportBand& Footer(TReportBand& detail, double height);
    TReportBand& Child(TReportBand& band, const std::string& name, double height);
    TReportGroup& Group(TReportBand& detail, const std::string& name, const std::string& expression, bool newPage,
                        double headerHeight, double footerHeight);

    static TReportLabel& Caption(TReportBand& band, const std::string& text, const TLabelAt& at);
    // The company of the settings ("Firma") at the top left of the band, 9 pt.
    TReportLabel& Company(TReportBand& band) const;
    // The captions of the columns in the head band at y, their fields in the
    // line band (labels named after the fields).
    template <size_t N>
    void Columns(TReportBand& head, double y, TReportBand& line, const std::string& view, const TColumn (&columns)[N]) {
        for (const TColumn& c : columns) {
            Caption(head, c.Caption, c.Head(y));
            Value(line, view, c.Field, c.Line(0), c.Format);
        }
    }
    // A label printing the data view's field (the label is named after it).
    TReportLabel& Value(TReportBand& band, const std::string& view, const std::string& field, const TLabelAt& at,
                        const std::string& format = "");
    // A label printing an expression on the band's current object.
    static TReportLabel& Expression(TReportBand& band, const std::string& name, const std::string& expression,
                                    const TLabelAt& at, const std::string& format = "");
    // The sum of the values the named label printed.
    static TReportLabel& Sum(TReportBand& band, const std::string& name, const std::string& of, const TLabelAt& at,
                             const std::string& format, bool reset);
    static TReportLabel& Rule(TReportBand& band, double x, double y, double width);
    // The label prints only when the data view's field is true (not zero).
    static void Condition(TReportLabel& label, const std::string& view, const std::string& field);

    std::unique_ptr<TReportLayout> Take() { return std::move(layout_); }
    TReportLayout& Layout() { return *layout_; }

private:
    std::unique_ptr<TReportLayout> layout_;
    double width_;
};

// The label of that name anywhere in the layout; nullptr without one.
TReportLabel* FindLabel(TReportLayout& layout, const std::string& name);

// Amounts, hours and percentages as the reports print them.
inline constexpr const char* kAmount = blocks::kSignedTwoDigitsFormat;
inline constexpr const char* kHours = "hn";
inline constexpr const char* kHoursMinutes = "h:nn";
inline constexpr const char* kPercent = "0.00 %";

}  // namespace kalmor
