/*
 * Tests for documents and opens them, either through an installed extension or on the local file
 * system. GoesToStore makes the choice for both operations, and each falls back to the local way
 * when the extension lacks the function in question. The extension is process state set by
 * SetExtension.
 */
#include "business/common/DocStore.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"

namespace kalmor {
namespace {

namespace fs = std::filesystem;

constinit ProcessValue<TDocStoreExtension> extension{"DocStore.Extension"};

[[noreturn]] void NotFound(const std::string& path) {
    throw Exception(Format(Translate("Datei %s nicht gefunden."), {path}));
}

// A file the desktop would run rather than show.
bool IsProgram(const fs::path& file) {
    std::error_code error;
    // The status follows symbolic links, so a link is judged by the permissions of its target.
    const fs::file_status status = fs::status(file, error);
    if (error) return false;
    const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return (status.permissions() & exec) != fs::perms::none || file.extension() == ".desktop";
}

}  // namespace

namespace DocStore {

void SetExtension(TDocStoreExtension value) { *extension = std::move(value); }

bool IsActive() {
    // The extension's own answer takes precedence over having an opener.
    if (extension->IsActive) return extension->IsActive();
    return static_cast<bool>(extension->OpenFile);
}

bool HasDrive(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool GoesToStore(const std::string& path) { return !HasDrive(path) && IsActive(); }

bool CheckFileExists(const std::string& path) {
    if (GoesToStore(path) && extension->CheckFileExists) return extension->CheckFileExists(path);
    std::error_code error;
    // A folder answers false here, although OpenFile accepts it.
    return !path.empty() && fs::is_regular_file(path, error);
}

void OpenFile(const std::string& path, bool flag) {
    if (GoesToStore(path) && extension->OpenFile) {
        extension->OpenFile(path, flag);
        return;
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (path.empty() || error || !fs::exists(absolute, error)) NotFound(path);
    // Folders are let through first, because their execute permission only means that they can be
    // entered.
    if (!fs::is_directory(absolute, error) && (!fs::is_regular_file(absolute, error) || IsProgram(absolute)))
        throw Exception(Format(Translate("Die Datei %s ist ein Programm und wird nicht geöffnet."), {path}));
    if (!ShellOpen(absolute.string())) NotFound(path);
}

}  // namespace DocStore
}  // namespace kalmor
