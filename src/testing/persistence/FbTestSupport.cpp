#include "testing/persistence/FbTestSupport.h"

namespace kalmor::fbtest {

const char* FbTestClientProgram() { return KALMOR_FB_TESTCLIENT; }

}  // namespace kalmor::fbtest
