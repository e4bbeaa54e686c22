// kalmor: the desktop program (src/programs/start/ProgramStart.h tells what
// this build of it runs).
#include <string>
#include <vector>

#include "programs/start/ProgramStart.h"

int main(int argc, char** argv) {
    return kalmor::RunKalmor(std::vector<std::string>(argv + 1, argv + argc));
}
