#pragma once
// How the generic list view reads the texts of stored grid and column
// definitions, without a widget:
// - a colour field holds colour text (a colour name, "clTransparent" read as
//   white, or a number) or else an expression that gives the colour per
//   row; an empty field takes the grid definition's text;
// - a column's additional-field name is the quoted name inside
//   "zusatzfeldobj('...')" or "zusatzfeldint('...')", wherever the call
//   stands in the expression;
// - a renderer name names a component of the list form, or with a point a
//   global component and, after the first point, at most 100 characters of
//   the name of its component.
#include <string>

#include "binding/Color.h"

namespace kalmor {

struct TColumnColour {
    TColor Color;
    // The expression evaluated per row; empty for a fixed colour.
    std::string Expression;
};

// The colour text of a column, or the grid definition's when it is empty;
// fallback (clWindow, clWindowText) when it is an expression or empty.
TColumnColour ColumnColourFromText(const std::string& own, const std::string& gridDefault, TColor fallback);
// What a new column definition stores: the expression, empty for the
// fallback colour, else the colour as text.
std::string ColumnColourToText(const TColumnColour& colour, TColor fallback);

// The additional-field name of a column expression; empty when it calls
// neither operation.
std::string ZusatzfeldName(const std::string& expression);

struct TRendererName {
    std::string Owner;  // empty: a component of the list form
    std::string Component;
};
TRendererName SplitRendererName(const std::string& name);

}  // namespace kalmor
