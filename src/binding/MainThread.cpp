#include "binding/MainThread.h"

#include <string>
#include <thread>

#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {
// Set while the process starts, on the thread that starts it.
const std::thread::id mainThread = std::this_thread::get_id();
}  // namespace

bool IsMainThread() { return mainThread == std::thread::id() || mainThread == std::this_thread::get_id(); }

void CheckMainThread(const char* name) {
    if (!IsMainThread()) throw EKernInternal(std::string(name) + ": used outside the main thread");
}

}  // namespace kalmor
