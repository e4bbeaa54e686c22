// KalmorServer: the server program (web and XML host, notification relay),
// run by systemd in the foreground, in a console or in a window
// (NOSERVICE) (docs/ServerService.md).
#include <string>
#include <vector>

#include "binding/ManualToolkit.h"
#include "foundation/xonUtils.h"
#include "server/ServerProgram.h"
#include "server/ServerSystem.h"
#include "server/window/ServerMainWindow.h"

int main(int argc, char** argv) {
    // The main loop runs the timers of the object space: it outlives it.
    kalmor::TSteppedEventLoop loop;
    kalmor::TServerKernSystem system(&loop);
    kalmor::TServerRun run;
    run.loop = &loop;
    for (int i = 1; i < argc; ++i) run.args.emplace_back(argv[i]);
    run.programPath = kalmor::GetProgramFileName();
    run.system = &system;
    run.runWindow = kalmor::RunServerWindow;
    return kalmor::RunServerProgram(run);
}
