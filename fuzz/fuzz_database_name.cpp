// Database names: a Firebird name split into server and path, the name of
// a database section joined from server and file and split again, the file
// base name and a sibling's name, and the names that may stand unquoted in
// statement text. A name holds lines: the name, the server, the file.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSpace.h"
#include "base/Exception.h"
#include "persistence/db/KernSqlText.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/firebird/FbClient.h"
#include "persistence/manager/DBManager.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::Text(data, size);
    std::vector<std::string> parts = fuzz::Lines(input);
    parts.resize(3);
    const std::string& name = parts[0];
    try {
        const fb::TFbDatabaseName split = fb::SplitDatabaseName(name);
        if (split.Server.size() + split.Path.size() > name.size()) std::abort();
        std::string server, path;
        DBManager::SplitServerPath(name, server, path);
        DBManager::ExtractLocalPath(name);
        std::vector<std::string> params = {"DRIVER=INTRBASE", "ServerName=" + parts[1], "DatabaseName=" + parts[2]};
        DBManager::GetServerName(params);
        DBManager::NormalizeFirebirdParams(params);
        IsPlainIdentifier(name);
        ParseSqlParams(name);
        TKernFIBDatabase db(name);
        db.GetDatabaseBaseName();
        db.SetDatabaseBaseName(parts[1]);
        db.GetDatabaseName();
    } catch (const Exception&) {
    }
    return 0;
}
