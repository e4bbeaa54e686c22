#pragma once
// The Firebird engine with the statement text of every pooled query recorded
// when it runs: tests that show what reaches the database (a mapper's
// statements, a login that must not put its name into one) install it in
// place of the Firebird engine.
#include <string>
#include <vector>

namespace kalmor::fbtest {

struct StatementLog {
    // The texts in the order they ran, lines joined by "\n".
    std::vector<std::string> texts;
    void Clear() { texts.clear(); }
    // The statements that begin with the prefix.
    std::vector<std::string> Starting(const std::string& prefix) const;
    // The statements that hold the text anywhere.
    std::vector<std::string> Holding(const std::string& part) const;
};
StatementLog& RecordedStatements();

// Installs the recording engine as the engine of the process and clears the
// log; the process-state reset puts the engine slot back.
void InstallRecordingEngine();
// Installs the Firebird engine unless the recording engine (which runs on
// it) is installed: the set-up of a test space that may run under either.
void InstallFirebirdEngine();

}  // namespace kalmor::fbtest
