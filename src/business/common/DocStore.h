#pragma once
// The document store as the business classes see it: whether documents
// exist and opening them, on the local file system with the desktop's
// opener, or through a document-store extension when one is loaded.
#include <functional>
#include <string>

namespace kalmor {

// A document-store extension: its existence test and its opener.
struct TDocStoreExtension {
    std::function<bool(const std::string& path)> CheckFileExists;
    std::function<void(const std::string& path, bool flag)> OpenFile;
};

namespace DocStore {

// Loads (or, with an empty extension, removes) the document-store extension.
void SetExtension(TDocStoreExtension extension);
// True while a document-store extension is loaded.
bool IsActive();
// Whether the document exists: the extension's test, else a local file.
bool CheckFileExists(const std::string& path);
// Opens the document: through the extension, else with the desktop's opener,
// which is given the file's absolute path as its one argument (no shell, so
// nothing in the path is interpreted, and no path is taken for an option).
// Raises "Datei %s nicht gefunden." (path, translated) when it cannot be
// opened.
void OpenFile(const std::string& path, bool flag);

}  // namespace DocStore
}  // namespace kalmor
