#pragma once
// The engine's own expression language, as far as layouts need it: texts in
// single quotes ('' is a quote), whole and decimal numbers, "+" (numbers
// add, anything else joins as text) and the function OCL(Band, 'expression')
// that evaluates an OCL expression on the current element of the named
// band. OCL answers a whole number for a whole-number attribute, a number
// for other numbers, the display text (at most 255 characters) of anything
// else and the empty text for nothing.
//
// An error yields its message (at most 255 characters) as the result: a
// first argument that names no running band gives "no valid root assigned.".
#include <functional>
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TKernElement;

// Answers whether the band exists and runs; current is its element.
using TBandLookup = std::function<bool(const std::string& band, TKernElement*& current)>;

Variant EvaluateEngineExpression(const std::string& expression, const TBandLookup& bands);

}  // namespace kalmor
