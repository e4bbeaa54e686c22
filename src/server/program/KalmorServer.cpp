// KalmorServer: the server program (web and XML host, notification relay).
// This build holds the ground of the server layer only; the program tells
// so and ends without serving anything.
#include <cstdio>

#include "foundation/xonUtils.h"

int main() {
    std::fprintf(stderr,
                 "KalmorServer %s: this build does not contain the server yet (web and XML host, notification "
                 "relay); it starts nothing.\n",
                 kalmor::GetFileVersionString().c_str());
    return 1;
}
