#pragma once
// The document store as the business classes see it: whether documents
// exist and opening them, on the local file system with the desktop's
// opener, or through a document-store extension when one is there. A path
// with a drive (on this system an absolute path, beginning with "/") is
// always local; only a path without one goes to the store. The application
// layer adds the folder operations and installs the store
// (app/DocStore.h).
//
// The desktop's opener gets documents and folders only: a program (a file
// with an execute permission, a desktop launcher) is never handed to it.
#include <functional>
#include <string>

namespace kalmor {

// A document-store extension: its existence test and its opener, and
// whether it is there (without that test: while it has an opener).
struct TDocStoreExtension {
    std::function<bool(const std::string& path)> CheckFileExists;
    std::function<void(const std::string& path, bool flag)> OpenFile;
    std::function<bool()> IsActive;
};

namespace DocStore {

// Loads (or, with an empty extension, removes) the document-store extension.
void SetExtension(TDocStoreExtension extension);
// True while a document-store extension is there.
bool IsActive();
// Whether the path has a drive: an absolute path.
bool HasDrive(const std::string& path);
// Whether an operation on the path goes to the store: one is there and the
// path has no drive.
bool GoesToStore(const std::string& path);
// Whether the document exists: the store's test, else a local file.
bool CheckFileExists(const std::string& path);
// Opens the document: through the store, else with the desktop's opener,
// which is given the file's absolute path as its one argument (no shell, so
// nothing in the path is interpreted, and no path is taken for an option).
// Raises "Datei %s nicht gefunden." (path, translated) when it cannot be
// opened, and "Die Datei %s ist ein Programm und wird nicht geöffnet." for a
// program.
void OpenFile(const std::string& path, bool flag);

}  // namespace DocStore
}  // namespace kalmor
