/*
 * Builds the texts of two desktop entry files and writes or removes them below a given data
 * folder. ShellEntryFiles fixes both paths and their order, and registering and unregistering both
 * take the paths from it, so they touch the same files. Each text is written to a ".part" file
 * beside its target and then renamed over it, so a reader meets the old entry or the complete new
 * one.
 */
#include "programs/file/ShellEntry.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/Exception.h"
#include "programs/file/FilingTexts.h"

namespace kalmor::filing {
namespace {

namespace fs = std::filesystem;

const char* const kApplication = "applications/kalmor-file.desktop";
const char* const kServiceMenu = "kio/servicemenus/kalmor-file.desktop";

// Name=, Name[en]=, Name[fr]=, Name[it]= of the entry's caption.
std::string NameLines() {
    // A manager of its own instead of the shared Texts(), so that switching languages here leaves
    // the language of the program's messages alone. It starts as "DE", which gives the unmarked
    // Name= line.
    TTranslationManager texts;
    std::string lines = "Name=" + texts.translate("In Kalmor speichern") + "\n";
    for (const char* code : {"en", "fr", "it"}) {
        texts.SetLanguage(code);
        lines += std::string("Name[") + code + "]=" + texts.translate("In Kalmor speichern") + "\n";
    }
    return lines;
}

void WriteFile(const fs::path& file, const std::string& text, bool executable) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    const fs::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing before the test flushes the buffer, so a full disk is noticed here, while the
        // old file is still in place.
        out.close();
        if (!out) {
            fs::remove(part, error);
            throw Exception(Format("Die Datei %s kann nicht geschrieben werden.", {file.string()}));
        }
    }
    ::chmod(part.c_str(), executable ? 0755 : 0644);
    fs::rename(part, file, error);
    if (error) {
        fs::remove(part, error);
        throw Exception(Format("Die Datei %s kann nicht geschrieben werden.", {file.string()}));
    }
}

}  // namespace

std::vector<std::string> ShellEntryFiles(const std::string& dataFolder) {
    return {(fs::path(dataFolder) / kApplication).string(), (fs::path(dataFolder) / kServiceMenu).string()};
}

std::string QuotedExecArgument(const std::string& programFile) {
    std::string quoted = "\"";
    for (const char c : programFile) {
        // For example, /opt/a$b/kalmor-file becomes "/opt/a\$b/kalmor-file", with the quotes as
        // part of the result.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ApplicationEntryText(const std::string& programFile) {
    return "[Desktop Entry]\nType=Application\nVersion=1.0\n" + NameLines() +
           "Exec=" + QuotedExecArgument(programFile) + " %f\n"
           "Icon=document-save\nTerminal=false\nNoDisplay=true\nMimeType=application/octet-stream;\n";
}

std::string ServiceMenuEntryText(const std::string& programFile) {
    return "[Desktop Entry]\nType=Service\nMimeType=all/allfiles;\nActions=saveToKalmor;\n"
           "X-KDE-Priority=TopLevel\n\n[Desktop Action saveToKalmor]\n" + NameLines() +
           "Icon=document-save\nExec=" + QuotedExecArgument(programFile) + " %f\n";
}

void RegisterShellEntry(const std::string& dataFolder, const std::string& programFile) {
    const std::vector<std::string> files = ShellEntryFiles(dataFolder);
    WriteFile(files[0], ApplicationEntryText(programFile), false);
    WriteFile(files[1], ServiceMenuEntryText(programFile), true);
}

void UnregisterShellEntry(const std::string& dataFolder) {
    for (const std::string& file : ShellEntryFiles(dataFolder)) {
        // The overload with an error code does not throw, so a first file that cannot be removed
        // does not keep the second from being tried.
        std::error_code error;
        fs::remove(file, error);
    }
}

}  // namespace kalmor::filing
