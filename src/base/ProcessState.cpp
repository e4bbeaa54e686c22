/*
 * Keeps a list of named reset routines and runs them on request.
 */
#include "base/ProcessState.h"

#include <utility>
#include <vector>

namespace kalmor {

namespace {
struct Entry {
    std::string name;
    std::function<void()> reset;
};
// Built on first call, so static initialisers of other units can register.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}
}  // namespace

void RegisterProcessReset(const std::string& name, std::function<void()> reset) {
    for (auto& e : Entries()) {
        if (e.name == name) { e.reset = std::move(reset); return; }
    }
    Entries().push_back({name, std::move(reset)});
}

void ResetProcessState() {
    // Copy: a reset routine may register another one.
    auto entries = Entries();
    // A routine registered during this loop first runs at the next reset.
    for (auto& e : entries) {
        if (e.reset) e.reset();
    }
}

}  // namespace kalmor
