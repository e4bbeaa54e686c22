// A second process for the mapping tests: it opens an object space on a
// database the test process holds and writes to it at the same time.
//   create <embedded|server> <file> <tag> <count>   count updates of one new
//       Bearbeiter each (Kuerzel tag + number); exit 0 when all succeeded
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/MappingFixture.h"
#include "kern/KernAttributes.h"

using namespace kalmor;
using namespace kalmor::maptest;

int main(int argc, char** argv) {
    try {
        const std::string cmd = argc > 1 ? argv[1] : "";
        if (cmd != "create" || argc != 6) return 2;
        Access access = std::string(argv[2]) == "server" ? Access::Server : Access::Embedded;
        Database db(access, argv[3], false);
        Space space(db, false);
        const int count = std::atoi(argv[5]);
        for (int i = 0; i < count; ++i) {
            TKernObject* b = space.New("Bearbeiter");
            M<TBAString>(b, "kuerzel")->SetAsString(std::string(argv[4]) + std::to_string(i));
            space.Save();
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
