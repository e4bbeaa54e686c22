#pragma once
// Pieces of the compiled layouts of the invoice and project reports: labels
// placed in their band, data views with their fields, regions (sub-detail
// bands over the current element that print only when their expression
// keeps it, so that a region that does not print leaves no gap), the
// company head and the page foot with the date and "Seite x von y".
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "reports/engine/LayoutBlocks.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor::layout {

inline constexpr const char* kAmount = blocks::kSignedTwoDigitsFormat;
inline constexpr double kLine = 4.5;

// A fixed text.
TReportLabel Caption(const std::string& name, const std::string& caption, double x, double y, double width,
                     TLabelAlign align = TLabelAlign::Left, double size = 9, bool bold = false);
// The value of an expression on the band's current element.
TReportLabel Value(const std::string& name, const std::string& expression, double x, double y, double width,
                   TLabelAlign align = TLabelAlign::Left, const std::string& format = "", double size = 9,
                   bool bold = false);
// An amount, right-aligned in the amount format.
TReportLabel Amount(const std::string& name, const std::string& expression, double x, double y, double width,
                    bool bold = false, const std::string& format = kAmount);
// The sum of what another label printed, right-aligned.
TReportLabel Sum(const std::string& name, const std::string& of, double x, double y, double width,
                 const std::string& format = kAmount, bool reset = true, bool bold = true);
// A line along the top of the place.
TReportLabel Rule(double x, double y, double width);
// A label shown only when the field of the data view says so.
TReportLabel When(TReportLabel label, const std::string& pipeline, const std::string& field);

TReportDataView DataView(const std::string& name, const std::string& root, const std::string& master,
                         const std::string& expression,
                         std::initializer_list<std::pair<const char*, const char*>> fields);

// Adds a field for every attribute of the model class (by its expression
// name) that the data view has no field of yet, named and computed as the
// attribute; nothing without an object space.
void ImportAttributes(TReportDataView& view, const std::string& className);

// A region of the band: a sub-detail band over the band's current element
// that prints when the condition holds on it (always without one).
TReportBand& Region(TReportBand& band, const std::string& name, const std::string& condition, double height);
// A sub-detail band walking a data view.
TReportBand& Walk(TReportBand& band, const std::string& name, const std::string& pipeline, double height);

// Every element of the band after the first begins a new page.
void PagePerElement(TReportBand& band);

// The page foot: the date on the left, "Seite x von y" on the right.
std::unique_ptr<TReportBand> PageFooter(double width, const std::string& datePrefix = "");

}  // namespace kalmor::layout
