/*
 * Keeps the process-wide block size of the icon list, stored exactly as it is set.
 */
#include "business/common/IconModule.h"

#include "base/ProcessValue.h"

namespace kalmor {
namespace {
constinit ProcessValue<int32_t> iconBlockSize{"IconModule.BlockSize"};
}

int32_t IconBlockSize() { return *iconBlockSize; }
void SetIconBlockSize(int32_t size) { *iconBlockSize = size; }

}  // namespace kalmor
