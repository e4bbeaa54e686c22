#pragma once
// The standard operations of the expression language and the extension hook
// through which other units add their own operations.
//
// The 78 standard operations, in registration order: = <> + - unary- * /
// abs floor round min max < > <= >= div mod length concat toUpper toLower
// subString pad postPad or and not xor implies if size includes count
// includesAll isEmpty notEmpty isNull notNull sum maxValue minValue average
// exists forAll union intersection difference including excluding
// symmetricDifference select reject collect asSequence asBag asSet append
// prepend subSequence at first last orderby orderdescending asString name
// attributes associationEnds allInstances oclType oclIsKindOf oclIsTypeOf
// oclAsType strToDate sqlLike sqlLikeCaseInsensitive regExpMatch.
#include <functional>
#include <string>
#include <vector>

#include "ocl/KernOclSymbol.h"

namespace kalmor {

class TKernClassTypeInfo;

// The process-wide extension hook, empty at start (and after a process
// reset): called with each new dictionary after the standard operations. A
// unit that adds operations keeps the hook it finds, installs its own, and
// calls the kept one first from it.
using TKernOclExtensionHook = std::function<void(TKernSymbolDictionary& dictionary)>;
TKernOclExtensionHook GetOclExtensionHook();
void SetOclExtensionHook(TKernOclExtensionHook hook);

// Fills the dictionary with the 78 standard operations in their order, then
// calls the extension hook when one is set.
void RegisterStandardOperations(TKernSymbolDictionary& dictionary);

// The expression names of a class's attributes (or of its association ends)
// in member order.
std::vector<std::string> OclClassMemberNames(TKernClassTypeInfo* classType, bool attributes);

}  // namespace kalmor
