// KalmorServer: the server program (web and XML host, notification relay),
// run by systemd in the foreground or in a console (docs/ServerService.md).
#include <string>
#include <vector>

#include "foundation/xonUtils.h"
#include "server/ServerProgram.h"

int main(int argc, char** argv) {
    kalmor::TServerRun run;
    for (int i = 1; i < argc; ++i) run.args.emplace_back(argv[i]);
    run.programPath = kalmor::GetProgramFileName();
    return kalmor::RunServerProgram(run);
}
