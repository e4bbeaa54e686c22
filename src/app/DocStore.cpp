/*
 * Sends folder, document and server-path requests either to the document store's automation object
 * or to the local file system. The folder functions strip the path, let GoesToStore choose the
 * side and then act on the stripped path. StoreDocument and ServerPath look only at whether a
 * store object is there, so an absolute path reaches the store as well.
 */
#include "app/DocStore.h"

#include <filesystem>
#include <system_error>

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "base/Exception.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"

namespace kalmor::DocStore {
namespace {

namespace fs = std::filesystem;

// "docs//" becomes "docs", while a lone "/" stays, since the loop stops at one character.
std::string WithoutDelimiter(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

void InstallExtensionRouting() {
    // Each lambda fetches the extension when it is called, so no extension object is held here
    // between calls.
    SetExtension({[](const std::string& path) { return CallExtension(GetDocStoreExtension(), "CheckFileExists", {path}).AsBoolean(); },
                  [](const std::string& path, bool checkout) {
                      CallExtension(GetDocStoreExtension(), "OpenFile", {path, checkout});
                  },
                  [] { return ExtensionManager::HasDocStoreExtension(); }});
}

Variant GetDocStoreExtension() { return ExtensionManager::GetDocStore(); }

bool CheckFolderExists(const std::string& path) {
    const std::string folder = WithoutDelimiter(path);
    if (GoesToStore(folder)) return CallExtension(GetDocStoreExtension(), "CheckFolderExists", {folder}).AsBoolean();
    // The error_code overload makes a path that can't be examined answer false instead of
    // throwing.
    std::error_code error;
    return !folder.empty() && fs::is_directory(folder, error);
}

void OpenFolder(const std::string& path) {
    const std::string folder = WithoutDelimiter(path);
    if (GoesToStore(folder)) {
        CallExtension(GetDocStoreExtension(), "OpenFolder", {folder});
        return;
    }
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) {
        LogWarn("gui", "not a folder, not opened: " + folder);
        return;
    }
    ShellOpen(fs::absolute(folder, error).string());
}

void EnsurePath(const std::string& path) {
    const std::string folder = WithoutDelimiter(path);
    if (GoesToStore(folder)) {
        CallExtension(GetDocStoreExtension(), "EnsurePath", {folder});
        return;
    }
    std::error_code error;
    if (folder.empty()) throw Exception("Error from ForceDirectories. Could not create path " + path);
    fs::create_directories(folder, error);
    // create_directories also returns false for a folder that already exists, so its result is no
    // sign of failure; the error code and a fresh look at the folder decide.
    if (error || !fs::is_directory(folder, error))
        throw Exception("Error from ForceDirectories. Could not create path " + path);
}

void StoreDocument(const std::string& sourcePath, const std::string& targetPath, TKernObject* rootObj,
                   TKernObject* optargObj, const std::string& betreff, const std::string& text,
                   TKernObject* templateObj, bool checkout) {
    const Variant store = GetDocStoreExtension();
    // Without a store the document is dropped silently, and the caller gets no sign of it.
    if (!DispatchOf(store)) return;
    CallExtension(store, "StoreDocument",
                  {sourcePath, targetPath, ObjectForExtension(rootObj), ObjectForExtension(optargObj), betreff, text,
                   ObjectForExtension(templateObj), checkout});
}

std::string ServerPath(const std::string& path) {
    const Variant store = GetDocStoreExtension();
    if (!DispatchOf(store)) return path;
    return CallExtension(store, "ServerPath", {path}).AsString();
}

}  // namespace kalmor::DocStore
