#pragma once
// The generation of an object space: a number each space gets when it is
// made and no other space of the process gets, before or after. A cache that
// belongs to one space keys by it, never by the space's address: a space
// made where a freed one lived has the same address but another generation.
#include <cstdint>

namespace kalmor {

class TKernSystem;

// The space's generation (from 1 on); 0 for none and for a space that is
// gone.
uint64_t SystemGeneration(const TKernSystem* system);

}  // namespace kalmor
