// The texts of a stored column definition as the list view reads them: the
// input's lines are the colour, the grid definition's colour, the
// expression, the renderer name and a style list. An additional-field name
// lies inside the expression, a renderer's component name has at most 100
// characters, and a colour expression is always the text that was read.
#include <string>
#include <vector>

#include "FuzzSpace.h"
#include "binding/FontSpec.h"
#include "binding/GridDefRules.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data, size));
    lines.resize(5);
    const TColumnColour colour = ColumnColourFromText(lines[0], lines[1], clWindowText);
    const std::string read = lines[0].empty() ? lines[1] : lines[0];
    if (!colour.Expression.empty() && colour.Expression != read) __builtin_trap();
    (void)ColumnColourToText(colour, clWindowText);
    const std::string name = ZusatzfeldName(lines[2]);
    if (!name.empty() && lines[2].find(name) == std::string::npos) __builtin_trap();
    if (SplitRendererName(lines[3]).Component.size() > 100 && lines[3].find('.') != std::string::npos)
        __builtin_trap();
    (void)FontStylesFromText(lines[4]);
    return 0;
}
