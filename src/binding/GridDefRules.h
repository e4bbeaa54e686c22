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
//
// PlanGridColumns turns the column definitions of a grid definition (in
// OrderIdx order) into the columns after the fixed one: a definition whose
// member the entry class does not show is skipped, the last definition with
// a sort order wins, a summed column switches the summary on.
#include <functional>
#include <string>
#include <vector>

#include "binding/Color.h"
#include "binding/FontSpec.h"
#include "kern/xonSortComparer.h"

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

// The stored values of one column definition.
struct TGridColDefValues {
    std::string Expression, WriteableExpression;
    std::string Titel;  // in the current language (after its fallback)
    int Alignment = 0, TitelAlignment = 0, Breite = 64, Representation = 1, SortOrder = 0;
    bool Summiert = false, NurLesen = false, TabStop = true;
    std::string TitelColor, TitelFontColor, TitelFontName, TitelFontStyle;
    int TitelFontSize = 8;
    std::string Color, FontColor, FontName, FontStyle;
    int FontSize = 8;
    std::string ControlName, RendererName;
};

struct TGridColumnPlan {
    std::string Expression;
    std::string WriteableExpression;  // empty when it equals Expression
    std::string Caption;
    int Alignment = 0, TitleAlignment = 0, Width = 64, Representation = 1;
    bool Summed = false, ReadOnly = false, TabStop = true;
    TColor TitleColor = clBtnFace;
    TFontSpec TitleFont;
    TColumnColour Colour;
    TColumnColour FontColour;
    TFontSpec Font;  // its colour is FontColour's
    bool ZusatzfeldCombo = false;      // ControlName "CMBZUSATZFELD"
    std::string ControlName;           // another control of the form
    TRendererName Renderer;            // empty Component: none
};

struct TGridPlan {
    std::vector<TGridColumnPlan> Columns;
    bool ShowSummary = false;
    // The index in Columns of the sort column, -1 for none.
    int SortColumn = -1;
    TxonSortOrder Order = coNone;
};

// visible answers whether the entry class shows a member expression (no
// check: every column).
TGridPlan PlanGridColumns(const std::vector<TGridColDefValues>& definitions, const std::string& gridColor,
                          const std::string& gridFontColor, const std::function<bool(const std::string&)>& visible);

}  // namespace kalmor
