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
class TKernIndirectElement;

// Answers whether the band exists and runs; current is its element.
using TBandLookup = std::function<bool(const std::string& band, TKernElement*& current)>;
// Evaluates an OCL expression on an element; false when reading is refused.
using TOclEvaluation = std::function<bool(TKernElement* element, const std::string& expression,
                                          TKernIndirectElement* result)>;

// Without an evaluation: TryEvaluateOcl (the read-checked pool).
Variant EvaluateEngineExpression(const std::string& expression, const TBandLookup& bands,
                                 const TOclEvaluation& evaluate = nullptr);

}  // namespace kalmor
