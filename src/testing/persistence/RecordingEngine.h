#pragma once
// The Firebird engine with the statement text of every pooled query recorded
// when it runs: tests that show what reaches the database (a mapper's
// statements, a login that must not put its name into one) install it in
// place of the Firebird engine.
#include <functional>
#include <string>
#include <vector>

namespace kalmor::fbtest {

struct StatementLog {
    // The texts in the order they ran, lines joined by "\n".
    std::vector<std::string> texts;
    // Called with each statement text before it runs, when set.
    std::function<void(const std::string&)> beforeRun;
    void Clear() {
        texts.clear();
        beforeRun = nullptr;
    }
    // The statements that begin with the prefix.
    std::vector<std::string> Starting(const std::string& prefix) const;
    // The statements that hold the text anywhere.
    std::vector<std::string> Holding(const std::string& part) const;
};
StatementLog& RecordedStatements();

// Installs the recording engine as the engine of the process and clears the
// log; the process-state reset puts the engine slot back.
void InstallRecordingEngine();

}  // namespace kalmor::fbtest
