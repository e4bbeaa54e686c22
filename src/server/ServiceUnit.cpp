/*
 * Builds the systemd unit for the server and writes it to or removes it from a unit folder.
 * ServiceUnitFileName guards the way in: text, install and uninstall all pass the service name
 * through it, and a bad name throws before any file is touched.
 */
#include "server/ServiceUnit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/Exception.h"

namespace kalmor {

namespace fs = std::filesystem;

const std::string& DefaultServiceName() {
    static const std::string name = "KalmorService";
    return name;
}

const std::string& ServiceDescription() {
    static const std::string description = "Stellt Webserver- und XML-Dienste für Kalmor Server Software zur Verfügung";
    return description;
}

std::string ServiceUnitFileName(const std::string& serviceName) {
    // A leading "-" would look like an option to systemctl, and without "/" the name cannot leave
    // the unit folder. 200 characters plus ".service" make 208, and the temporary name 213, below
    // the usual limit of 255.
    bool ok = !serviceName.empty() && serviceName[0] != '-' && serviceName.size() <= 200;
    for (unsigned char c : serviceName)
        ok = ok && (std::isalnum(c) || c == '_' || c == '.' || c == '-');
    if (!ok) throw Exception(Format("Der Dienstname \"%s\" ist ungültig.", {serviceName}));
    return serviceName + ".service";
}

std::string ServiceUnitText(const std::string& programPath, const std::string& serviceName,
                            const std::string& displayName) {
    // Called only for its check; the result is not needed here.
    ServiceUnitFileName(serviceName);
    if (programPath.empty() || programPath[0] != '/')
        throw Exception(Format("Der Programmpfad \"%s\" ist nicht absolut.", {programPath}));
    // These characters have a meaning of their own in a unit file, such as "%" for specifiers and
    // "$" for variables. Blanks may stay, because ExecStart quotes the path.
    for (unsigned char c : programPath) {
        if (c < 0x20 || c == 0x7F || c == '%' || c == '\\' || c == '"' || c == '\'' || c == '$')
            throw Exception(Format("Der Programmpfad \"%s\" enthält ein Zeichen, das die Dienstdatei nicht "
                                   "darstellen kann.",
                                   {programPath}));
    }
    // The name goes into a comment line; a line break in it would end the comment and turn the
    // rest into unit content.
    for (unsigned char c : displayName) {
        if (c < 0x20 || c == 0x7F || c == '%')
            throw Exception(Format("Der Anzeigename \"%s\" enthält ein Zeichen, das die Dienstdatei nicht "
                                   "darstellen kann.",
                                   {displayName}));
    }
    std::string exec = "\"" + programPath + "\"";
    // ServiceCommandOf reads a first argument that is no switch as the service name, so a service
    // with another name finds itself again at start.
    if (serviceName != DefaultServiceName()) exec += " " + serviceName;
    const std::string folder = fs::path(programPath).parent_path().string();
    // SIGTERM is what the main loop stops on. With on-failure, exit code 1 of a failed start leads
    // to a restart, while a stop with 0 does not.
    return "# " + (displayName.empty() ? serviceName : displayName) + "\n"
           "[Unit]\n"
           "Description=" + ServiceDescription() + "\n"
           "After=network-online.target\n"
           "Wants=network-online.target\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=" + exec + "\n"
           "WorkingDirectory=\"" + folder + "\"\n"
           "KillSignal=SIGTERM\n"
           "Restart=on-failure\n"
           "SyslogIdentifier=" + serviceName + "\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

std::string InstallServiceUnit(const std::string& folder, const std::string& programPath,
                               const std::string& serviceName, const std::string& displayName) {
    const std::string text = ServiceUnitText(programPath, serviceName, displayName);
    const fs::path target = fs::path(folder) / ServiceUnitFileName(serviceName);
    // In the same folder as the target, so the rename stays within one file system and replaces an
    // old unit in one step.
    const fs::path temporary = fs::path(folder) / ("." + ServiceUnitFileName(serviceName) + ".new");
    // Callers pass strerror(errno) as the argument, so the reason is fixed before the removal can
    // change errno.
    auto fail = [&](const std::string& reason) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Exception(Format("Die Dienstdatei \"%s\" kann nicht geschrieben werden: %s", {target.string(), reason}));
    };
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw fail(std::strerror(errno));
        out << text;
        // Brings write errors such as a full disk to light before the rename.
        out.flush();
        if (!out) throw fail(std::strerror(errno));
    }
    if (chmod(temporary.c_str(), 0644) != 0 || rename(temporary.c_str(), target.c_str()) != 0)
        throw fail(std::strerror(errno));
    return target.string();
}

bool UninstallServiceUnit(const std::string& folder, const std::string& serviceName) {
    const fs::path target = fs::path(folder) / ServiceUnitFileName(serviceName);
    std::error_code ec;
    // A missing file is no error: remove then gives false and leaves ec clear.
    bool removed = fs::remove(target, ec);
    if (ec)
        throw Exception(Format("Die Dienstdatei \"%s\" kann nicht entfernt werden: %s", {target.string(), ec.message()}));
    return removed;
}

}  // namespace kalmor
