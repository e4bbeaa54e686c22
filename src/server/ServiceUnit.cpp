#include "server/ServiceUnit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/Exception.h"

namespace kalmor {

namespace fs = std::filesystem;

const std::string& ServiceUnitName() {
    static const std::string name = "KalmorServer.service";
    return name;
}

std::string ServiceUnitText(const std::string& programPath) {
    if (programPath.empty() || programPath[0] != '/')
        throw Exception(Format("Der Programmpfad \"%s\" ist nicht absolut.", {programPath}));
    for (unsigned char c : programPath) {
        if (c < 0x20 || c == 0x7F || c == '%' || c == '\\' || c == '"' || c == '\'')
            throw Exception(Format("Der Programmpfad \"%s\" enthält ein Zeichen, das die Dienstdatei nicht "
                                   "darstellen kann.",
                                   {programPath}));
    }
    std::string folder = fs::path(programPath).parent_path().string();
    return "[Unit]\n"
           "Description=Kalmor server (web and XML host, notification relay)\n"
           "After=network-online.target\n"
           "Wants=network-online.target\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=\"" + programPath + "\"\n"
           "WorkingDirectory=\"" + folder + "\"\n"
           "KillSignal=SIGTERM\n"
           "Restart=on-failure\n"
           "SyslogIdentifier=KalmorServer\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

std::string InstallServiceUnit(const std::string& folder, const std::string& programPath) {
    const std::string text = ServiceUnitText(programPath);
    const fs::path target = fs::path(folder) / ServiceUnitName();
    const fs::path temporary = fs::path(folder) / ("." + ServiceUnitName() + ".new");
    auto fail = [&](const std::string& reason) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Exception(Format("Die Dienstdatei \"%s\" kann nicht geschrieben werden: %s", {target.string(), reason}));
    };
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw fail(std::strerror(errno));
        out << text;
        out.flush();
        if (!out) throw fail(std::strerror(errno));
    }
    if (chmod(temporary.c_str(), 0644) != 0 || rename(temporary.c_str(), target.c_str()) != 0)
        throw fail(std::strerror(errno));
    return target.string();
}

bool UninstallServiceUnit(const std::string& folder) {
    const fs::path target = fs::path(folder) / ServiceUnitName();
    std::error_code ec;
    bool removed = fs::remove(target, ec);
    if (ec)
        throw Exception(Format("Die Dienstdatei \"%s\" kann nicht entfernt werden: %s", {target.string(), ec.message()}));
    return removed;
}

}  // namespace kalmor
