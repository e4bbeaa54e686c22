#include "business/services/dmModelU.h"

#include "business/BusinessClasses.h"

namespace kalmor {

TdmModel::TdmModel() { mdlQor.SetModelAsStrings(BusinessModelText()); }

}  // namespace kalmor
