#pragma once
// The model module: the one model component of the program, which carries
// the business model text whole. The program creates the module right after
// the translation dictionaries and gives mdlQor to its object-space handle;
// the module has no behaviour of its own.
//
// The business model itself is a fact of the program: BusinessModel() reads
// its text once per process, and BusinessRTModel builds the run-time model
// of the business classes (with their generated classes) once per process,
// stored or transient. Both are kept across the process-state reset; every
// object space on the business model runs on the one run-time model (each
// new space begins with a fresh evaluator of the system type, see
// TKernSystemRTInfo::SystemAttached).
#include <memory>

#include "kern/KernModel.h"
#include "kern/KernRTInfo.h"

namespace kalmor {

class TKernSystemRTInfo;

class TdmModel {
public:
    TdmModel();
    TdmModel(const TdmModel&) = delete;
    TdmModel& operator=(const TdmModel&) = delete;

    TKernModel mdlQor;
};

// The model component of the business model text, its meta model read on
// first use.
TKernModel& BusinessModel();
// The run-time model of the business classes for stored or transient object
// spaces, with the classes the installer puts in place of generated ones
// (none: the generated classes). A model is built anew only for an id class
// that differs from the one it was built with (a test that puts its own id
// class in place) or for classes installed in other places.
std::shared_ptr<TKernSystemRTInfo> BusinessRTModel(bool persistent,
                                                   const TKernGeneratedClassInstaller& installer = nullptr);

}  // namespace kalmor
