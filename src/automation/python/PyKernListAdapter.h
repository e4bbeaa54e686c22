#pragma once
// The list wrapper KernListAdapter of the module xonkern: an object list of
// the object space as a Python sequence (len, lst[i], lst[i] = obj, obj in
// lst, lst += other, iteration) with the methods append, remove and eval.
// Changes need the write right on the list's member when the list belongs
// to a business object; item deletion (del lst[i]) is refused.
#include <pybind11/pybind11.h>

#include "automation/python/PyAdapter.h"

namespace kalmor {

class TKernObjectList;

class TPyKernListAdapter : public TPyAdapter {
    KERN_CLASS(TPyKernListAdapter, TPyAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
    // Registers the type for TKernObjectList and the module function
    // CreateKernListAdapter (a new wrapper without list).
    static void RegisterType(pybind11::module_& module, TPyAdapterFactory& factory);

    // The list; RuntimeError "KernList adapter has no list" without one.
    TKernObjectList* List() const;
    // Raises EXonReadCheckException "write access denied on %s.%s" unless
    // the logged-in user may change the list of its owner (lists of no
    // business object pass).
    static void CheckWriteAccess(TKernObjectList* list);
};

}  // namespace kalmor
