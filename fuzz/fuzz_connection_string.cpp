// Connection strings: the input as the program's connection string of the
// SQL Server engine, and as the lines of a database section (one a line)
// that the database manager turns into one. Read as the driver reads it
// (key=value parts, a value in braces may hold ";"), no string made of
// either ever holds a password key.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSpace.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "persistence/manager/DBManager.h"
#include "persistence/odbc/KernADOInterfaces.h"

using namespace kalmor;

namespace {

// The keys of an ODBC connection string as a driver reads them.
std::vector<std::string> DriverKeys(const std::string& s) {
    std::vector<std::string> keys;
    size_t i = 0;
    while (i < s.size()) {
        const size_t eq = s.find_first_of("=;", i);
        if (eq == std::string::npos) break;
        if (s[eq] == ';') {
            i = eq + 1;
            continue;
        }
        keys.push_back(text::UpperCase(text::Trim(s.substr(i, eq - i))));
        size_t j = eq + 1;
        if (j < s.size() && s[j] == '{') {
            for (++j; j < s.size(); ++j) {
                if (s[j] != '}') continue;
                if (j + 1 < s.size() && s[j + 1] == '}') {
                    ++j;
                    continue;
                }
                break;
            }
        }
        const size_t semi = s.find(';', j);
        i = semi == std::string::npos ? s.size() : semi + 1;
    }
    return keys;
}

void CheckNoPassword(const std::string& odbc) {
    for (const std::string& key : DriverKeys(odbc))
        if (key.find("PWD") != std::string::npos || key.find("PASSWORD") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::Text(data, size);
    CheckNoPassword(AdoToOdbcConnectionString(input));

    std::vector<std::string> lines = fuzz::Lines(input);
    lines.push_back("User ID=u");
    lines.push_back("Initial Catalog=k");
    try {
        CheckNoPassword(AdoToOdbcConnectionString(DBManager::BuildAdoConnectionString(lines)));
    } catch (const Exception&) {
    }
    return 0;
}
