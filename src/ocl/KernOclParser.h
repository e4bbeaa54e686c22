#pragma once
// The parser of the expression language: builds the parse tree of an
// expression with the dialect's seven precedence levels:
//   1 (loosest)  = < > <= >= <>
//   2            implies
//   3            and or xor
//   4            infix + -, prefix -
//   5            * / div mod
//   6            prefix not
//   7 (tightest) postfix . and ->
// Comparisons group to the right, so that a = b and c = d is
// a = ((b and c) = d); all other infix operators group to the left.
// Errors are EKernOCLAbort carrying the whole expression and the position.
#include <memory>
#include <string>

#include "ocl/KernOclNodes.h"

namespace kalmor {

// Replaces tab, line feed, form feed and carriage return by blanks; the
// offsets of all other characters stay as they were.
std::string OclReplaceLineBreaks(const std::string& expression);

// Parses the expression (after OclReplaceLineBreaks); the caller owns the tree.
std::unique_ptr<TKernOclNode> OclParse(const std::string& expression);

}  // namespace kalmor
