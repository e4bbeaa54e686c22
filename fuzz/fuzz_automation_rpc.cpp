// The automation interface's JSON-RPC requests: each input line one request
// on one connection without objects of its own (no classes registered).
#include <string>

#include "FuzzSpace.h"
#include "automation/rpc/KernComRpc.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TComRpcConnection connection;
    for (const std::string& line : fuzz::Lines(fuzz::Text(data, size))) {
        (void)connection.HandleRequest(line);
        if (connection.CloseRequested()) break;
    }
    return 0;
}
