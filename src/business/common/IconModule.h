#pragma once
// What business classes know of the icon list of the desktop: it holds four
// blocks of equal size (normal, invalid, inactive, inactive and invalid), and
// an entry's icon index adds the block size once, twice or three times. The
// desktop sets the size when it loads the icons; 0 (the start value) means
// that no icon list is loaded, and indexes stay in the first block.
//
// Icons: the icon list has four blocks of IconBlockSize() icons (business/common/IconModule.h;
// the desktop sets it when it loads the icons, 0 until then): normal, invalid, inactive, inactive
// and invalid.
#include <cstdint>

namespace kalmor {

int32_t IconBlockSize();
void SetIconBlockSize(int32_t size);

}  // namespace kalmor
