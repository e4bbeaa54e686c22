#pragma once
// The labels that the built-in reports place in their bands: a fixed text at
// a position of the band, and a horizontal rule.
#include <string>

#include "reports/ReportLayout.h"

namespace kalmor {

inline TReportLabel PlacedText(const std::string& name, const std::string& caption, double x, double y, double width,
                               double height, double size, bool bold, TLabelAlign align) {
    TReportLabel l;
    l.Name = name;
    l.Caption = caption;
    l.Style.X = x;
    l.Style.Y = y;
    l.Style.Width = width;
    l.Style.Height = height;
    l.Style.Size = size;
    l.Style.Bold = bold;
    l.Style.Align = align;
    return l;
}

// A rule across the width at the band's height y.
inline TReportLabel PlacedRule(double y, double width) {
    TReportLabel l;
    l.Style.Rule = true;
    l.Style.Y = y;
    l.Style.Width = width;
    l.Style.Height = 0;
    return l;
}

}  // namespace kalmor
