#pragma once
// Document store routing: every file operation on a document or document
// folder goes to the local file system and the desktop's opener, or, for a
// path without a drive (not absolute) while a document-store extension
// (kind DOCSTORE) is installed, to that extension's late-bound methods
// CheckFolderExists, CheckFileExists, OpenFolder, OpenFile, EnsurePath,
// StoreDocument and ServerPath. The existence test of files and the opener
// of files are the business layer's (business/common/DocStore.h), which
// InstallExtensionRouting points at the extension; the folder operations,
// the storing of documents and the server path are here. Errors of the
// extension reach the caller unchanged. The unit has no state of its own.
// Main thread only.
#include <string>

#include "base/Variant.h"
#include "business/common/DocStore.h"

namespace kalmor {

class TKernObject;

namespace DocStore {

// Routes the business layer's file test and opener to the DOCSTORE
// extension, activated on first use (the start-up installs it once).
void InstallExtensionRouting();
// The extension object, Null when there is none.
Variant GetDocStoreExtension();
// A trailing "/" is dropped before the test.
bool CheckFolderExists(const std::string& path);
// A trailing "/" is dropped; locally only a folder is handed to the opener.
void OpenFolder(const std::string& path);
// Makes the folder with every missing parent (trailing "/" dropped); locally
// raises "Error from ForceDirectories. Could not create path " + path when it
// cannot.
void EnsurePath(const std::string& path);
// Hands the document to the store; nothing without one. Business objects
// pass as automation objects (an absent one as an empty value).
void StoreDocument(const std::string& sourcePath, const std::string& targetPath, TKernObject* rootObj,
                   TKernObject* optargObj, const std::string& betreff, const std::string& text,
                   TKernObject* templateObj, bool checkout);
// The store's server path of the path; the path itself without a store.
std::string ServerPath(const std::string& path);

}  // namespace DocStore
}  // namespace kalmor
