#pragma once
// The building blocks every compiled layout is made of: the place of a
// label in its band, fixed texts, values of expressions, sums of other
// labels, rules, conditions on data-view fields, data views with their
// fields, the company line of the settings ("Firma") and the page footer
// with the date and "Seite x von y". The report units keep their own short
// helpers with their own defaults; those helpers only call these.
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "reports/engine/ReportLayout.h"

namespace kalmor::blocks {

// The display formats (DisplayFormat.h) that write minutes as the shared
// MinuteRenderer does (the setting "AnzeigeMinuten") and amounts as the
// TwoDigitCurrencyRenderer does (two decimals, thousands separated).
inline constexpr const char* kMinutesFormat = "hn";
inline constexpr const char* kTwoDigitsFormat = "#,##0.00";
// Two decimals with thousands separated and the sign written before a
// negative amount: the amounts of the invoice and project layouts.
inline constexpr const char* kSignedTwoDigitsFormat = "#,0.00;-#,0.00";

// Where and how a label prints in its band (the font stays the default).
TLabelStyle Place(double x, double y, double width, double height, double size, bool bold, TLabelAlign align);
// The same at the default height of a label (4.5 mm), 9 pt unless told.
TLabelStyle Place(double x, double y, double width, TLabelAlign align = TLabelAlign::Left, bool bold = false,
                  double size = 9);
// A line along the top of the place.
TLabelStyle RulePlace(double x, double y, double width);

// A fixed text.
TReportLabel Text(const std::string& name, const std::string& caption, const TLabelStyle& style);
// The value of an OCL expression on the band's current object.
TReportLabel Value(const std::string& name, const std::string& expression, const TLabelStyle& style,
                   const std::string& format = "");
// The sum of the values the label named `of` printed; started again after
// every print when reset.
TReportLabel Sum(const std::string& name, const std::string& of, const TLabelStyle& style, const std::string& format,
                 bool reset);
// A rule (a label without a name).
TReportLabel Rule(double x, double y, double width);
// The label prints only when the data view's field holds.
TReportLabel& When(TReportLabel& label, const std::string& pipeline, const std::string& field);

// A detail band below the band, walking the data view's pipeline.
TReportBand& Walk(TReportBand& band, const std::string& name, const std::string& pipeline, double height);

// A data view on a handle of the form or on the current object of its
// master data view, with fields (name, expression; an empty expression is
// the name).
TReportDataView DataView(const std::string& name, const std::string& root, const std::string& master,
                         const std::string& expression,
                         std::initializer_list<std::pair<const char*, const char*>> fields = {});
// The data view of that name in the layout (case-insensitive); nullptr
// without one.
TReportDataView* FindDataView(TReportLayout& layout, const std::string& name);

// The company of the settings ("Firma"): its text, and a label named "Firma"
// at the top left printing it.
std::string CompanyName();
TReportLabel CompanyLabel(double width, double height, double size);
// The company label, 9 pt and 4.5 mm high, added to the band when the
// settings name a company.
void AddCompany(TReportBand& band, double width);

// Page data: the date, and "Seite x von y" (a label named "Seite",
// right-aligned).
TReportLabel DateLabel(const std::string& name, const TLabelStyle& style);
TReportLabel PageOfPagesLabel(const std::string& caption, const TLabelStyle& style);
// A page footer band whose first label is a rule across the width 1 mm below
// its top.
std::unique_ptr<TReportBand> PageFooterBand(const std::string& name, double height, double width);
// The usual page footer: under the rule the date (or, with a left text,
// that text) on the left and "Seite x von y" on the right, both at 2 mm, each
// as wide as the look says.
struct TFooterLook {
    std::string Band = "Fuss";
    double Height = 8;
    double DateWidth = 40;
    double PageWidth = 40;  // the page label ends at the right margin
    double LabelHeight = 4.5;
    double Size = 8;
    std::string PageCaption = "Seite";
    // When set, this fixed text (a label named "DatumText") instead of the date.
    std::string DateText;
};
std::unique_ptr<TReportBand> PageFooter(double width, const TFooterLook& look);

}  // namespace kalmor::blocks

// The look of the designable reports' compiled layouts: 8 pt, a label as
// high as half its size.
namespace kalmor::layoutparts {

// A fixed text.
inline TReportLabel Caption(const std::string& name, const std::string& caption, double x, double y, double width,
                            TLabelAlign align = TLabelAlign::Left, double size = 8, bool bold = false) {
    return blocks::Text(name, caption, blocks::Place(x, y, width, size * 0.5, size, bold, align));
}
// The value of an OCL expression on the band's current object.
inline TReportLabel Value(const std::string& name, const std::string& expression, double x, double y, double width,
                          TLabelAlign align = TLabelAlign::Left, const std::string& format = "", double size = 8,
                          bool bold = false) {
    return blocks::Value(name, expression, blocks::Place(x, y, width, size * 0.5, size, bold, align), format);
}
// The sum of the values the label of that name printed, started again after
// every print.
inline TReportLabel Sum(const std::string& name, const std::string& of, double x, double y, double width,
                        const std::string& format, double size = 8, bool bold = false) {
    return blocks::Sum(name, of, blocks::Place(x, y, width, size * 0.5, size, bold, TLabelAlign::Right), format, true);
}
using blocks::Rule;
using blocks::When;

using blocks::AddCompany;
// "Seite x von y" at the right end of a page footer across the width.
TReportLabel PageOfPages(double width);
// Under a rule: the text on the left, "Seite x von y" on the right.
void AddPageFooter(TReportLayout& layout, const std::string& name, const TReportLabel& left);

}  // namespace kalmor::layoutparts
