#pragma once
// The model module: the one model component of the program, which carries
// the business model text whole. The program creates the module right after
// the translation dictionaries and gives mdlQor to its object-space handle;
// the module has no behaviour of its own.
//
// dmModelU.h: TdmModel, the model module; its model component mdlQor carries the business model
// text.
#include "kern/KernModel.h"

namespace kalmor {

class TdmModel {
public:
    TdmModel();
    TdmModel(const TdmModel&) = delete;
    TdmModel& operator=(const TdmModel&) = delete;

    TKernModel mdlQor;
};

}  // namespace kalmor
