#pragma once
// The program's own operations of the expression language: key values,
// custom fields and tags, lists and conversions, dates, grouped service
// sums, working time, budget and exchange rate, navigation, the resource
// plan and rights tests. Expressions of folders, list columns, rights,
// templates and reports reach the business logic through them.
//
// The unit's start installs RegisterProgramOclOperations as the extension
// hook of the expression language's symbol dictionary, keeping the hook that
// was installed before and calling it first. The process-state reset empties
// the hook; the installation is made again after it, so every dictionary
// built afterwards holds the program's operations too.
//
// Every operation is written after its receiver. An unsuitable receiver or
// argument gives a neutral result (unset, nil, 0, false or an empty list)
// instead of an error; a null date raises the null-value error of the
// attribute. The operations are declared in the files of their subject
// (OclOps*.cpp); OclOperations.cpp holds the order of registration.
#include <string>
#include <vector>

namespace kalmor {

class TKernSymbolDictionary;

// The names of the program's operations in their order of registration.
const std::vector<std::string>& ProgramOclOperationNames();
// Adds one object of each operation, in that order, to the dictionary.
void RegisterProgramOclOperations(TKernSymbolDictionary& dictionary);
// Installs the hook that calls the hook installed now, then
// RegisterProgramOclOperations (what the unit's start does).
void InstallProgramOclOperations();

}  // namespace kalmor
