// kalmor: the desktop program. This build holds the ground of the
// application layers only; the program tells so and ends without opening a
// database.
#include <cstdio>

#include "foundation/xonUtils.h"

int main() {
    std::fprintf(stderr,
                 "kalmor %s: this build does not contain the program's start-up yet (batch mode, automation "
                 "server); it opens no database and runs nothing.\n",
                 kalmor::GetFileVersionString().c_str());
    return 1;
}
