// A second process for the database manager's tests.
//   lock <start time> <parameter line>...   at the start time (milliseconds
//       since the epoch) takes the upgrade lock with the connection
//       parameters; exit 0 when it holds the lock, 3 when another holder
//       has it, 1 on any other error
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "persistence/manager/UpgradeLocking.h"

using namespace kalmor;

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd != "lock" || argc < 4) {
        std::fputs("usage: lock <start time> <parameter line>...\n", stderr);
        return 2;
    }
    const std::chrono::system_clock::time_point start{std::chrono::milliseconds(std::atoll(argv[2]))};
    std::vector<std::string> params(argv + 3, argv + argc);
    std::this_thread::sleep_until(start);
    try {
        UpgradeLocking::Lock(params);
        return 0;
    } catch (const std::exception& e) {
        const std::string text = e.what();
        if (text.find("wegen Datenkonvertierung") != std::string::npos) return 3;
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
