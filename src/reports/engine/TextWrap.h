#pragma once
// Texts that wrap. A label marked WordWrap prints its text on as many lines
// as its width needs, broken between words (a word wider than the label
// between its characters), each paragraph of the text on lines of its own.
// Pagination breaks the texts once, with the fonts and the resolution the
// PDF prints in, and the band grows by what its wrapping labels need below
// its own height; the painter then prints the lines as they are.
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "reports/engine/ReportLayout.h"

class QFont;
class QImage;

namespace kalmor {

struct TWrappedText {
    std::string Text;     // the lines, joined by '\n'
    double Height = 0;    // millimetres the lines take, at least the label's height
};

// Breaks texts in the fonts of the labels; keeps the fonts it made, so one
// is made per pagination. Needs the reports' application
// (EnsureGuiApplication), which it makes when the process has none.
class TTextWrapper {
public:
    TTextWrapper();
    ~TTextWrapper();
    TTextWrapper(const TTextWrapper&) = delete;
    TTextWrapper& operator=(const TTextWrapper&) = delete;

    TWrappedText Wrap(const TLabelStyle& style, const std::string& text);

private:
    const QFont& FontOf(const TLabelStyle& style);

    std::unique_ptr<QImage> device_;  // measures at the PDF's resolution
    std::map<std::tuple<std::string, double, bool>, std::unique_ptr<QFont>> fonts_;
};

}  // namespace kalmor
