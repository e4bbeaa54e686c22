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

constinit ProcessValue<TDocStoreExtension> extension{"DocStore.Extension"};

[[noreturn]] void NotFound(const std::string& path) {
    throw Exception(Format(Translate("Datei %s nicht gefunden."), {path}));
}

}  // namespace

namespace DocStore {

void SetExtension(TDocStoreExtension value) { *extension = std::move(value); }

bool IsActive() { return static_cast<bool>(extension->OpenFile); }

bool CheckFileExists(const std::string& path) {
    if (extension->CheckFileExists) return extension->CheckFileExists(path);
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

void OpenFile(const std::string& path, bool flag) {
    if (extension->OpenFile) {
        extension->OpenFile(path, flag);
        return;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (path.empty() || error || !ShellOpen(absolute.string())) NotFound(path);
}

}  // namespace DocStore
}  // namespace kalmor
