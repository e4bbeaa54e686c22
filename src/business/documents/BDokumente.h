#pragma once
// What file documents and activities share: the effective path of a stored
// path, the file dates of a document the desktop finds, opening a document
// through the document store, and a path kept relative to the document
// folder.
#include <string>

namespace kalmor {

class TKernObject;
class TKernSubscriber;
class TUserEintrag;
class TxonString;

namespace dokumente {

// The stored path as it is when absolute; else joined to the entry's
// document folder with "\"; empty for an empty path.
std::string EffectivePath(TUserEintrag* entry, TxonString* pfad, TKernSubscriber* subscriber);
// Whether the dates of a document are those of its file: in the desktop
// program without document store, when the effective path names a file.
bool UsesFileDates(TxonString* effPfad, TKernSubscriber* subscriber);
// Opens the document through the document store; raises the business-rule
// error "Datei %s nicht gefunden." (translated) of the entry when the store
// does not find it.
void OpenDocument(TKernObject* entry, const std::string& path);
// The path of an absolute value relative to the document folder when it lies
// inside the folder; empty otherwise (a relative value, another folder or
// drive).
std::string RelativeToFolder(const std::string& value, const std::string& folder);

}  // namespace dokumente
}  // namespace kalmor
