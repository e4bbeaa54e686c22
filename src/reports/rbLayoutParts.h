#pragma once
// Building blocks of the compiled default layouts of designable reports:
// labels placed in millimetres (captions, OCL expressions, sums of other
// labels, rules), conditions on data-view fields, and the company line of
// the system settings ("Firma") with the page footer "Seite x von y".
#include <string>

#include "reports/ReportLayout.h"

namespace kalmor::layoutparts {

// A fixed text.
TReportLabel Caption(const std::string& name, const std::string& caption, double x, double y, double width,
                     TLabelAlign align = TLabelAlign::Left, double size = 8, bool bold = false);
// The value of an OCL expression on the band's current object.
TReportLabel Value(const std::string& name, const std::string& expression, double x, double y, double width,
                   TLabelAlign align = TLabelAlign::Left, const std::string& format = "", double size = 8,
                   bool bold = false);
// The sum of the values the label of that name printed, started again after
// every print.
TReportLabel Sum(const std::string& name, const std::string& of, double x, double y, double width,
                 const std::string& format, double size = 8, bool bold = false);
// A line along the top of the label's place.
TReportLabel Rule(double x, double y, double width);
// Shown only when the field of the data view holds.
TReportLabel& When(TReportLabel& label, const std::string& pipeline, const std::string& field);

// The company of the settings at the top left of a band (nothing without one).
void AddCompany(TReportBand& band, double width);
// Under a rule: the text on the left, "Seite x von y" on the right.
void AddPageFooter(TReportLayout& layout, const std::string& name, const TReportLabel& left);

}  // namespace kalmor::layoutparts
