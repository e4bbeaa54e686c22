#pragma once
// The rules of the office add-in dialogs that need no widget: the project
// and address search (the typed text bound as a parameter, every character
// searched for itself), the projects used in the last twelve months, the
// customer projects and link roles of the chosen addresses, the preselection
// by ids, the proposed document path, the recipients and attachments of an
// e-mail, and the checks of the argument keys another program passes in.
//
// The argument keys come from outside the program: every text is bounded,
// every truth value must be one, and a file name answered always lies inside
// the document folder (no "..", no absolute path and no folder part from the
// caller, no symbolic link that leads out of the folder).
#include <cstddef>
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

class IDialogValues;
class TKernElement;
class TKernObject;
class TKernObjectList;
class TKernSystem;
class TLinkRolle;

namespace addin {

// ---- search

struct TSearchSql {
    std::string ClassName;
    std::string Where;
    std::string Order;
    std::vector<std::string> Params;
};
// Projects: code, description or subject hold the text; addresses: name or
// alias hold it; only active entries unless withInactive.
TSearchSql SearchCondition(bool projects, bool withInactive, const std::string& typed);
// The saved-to-database search into the list (cleared first).
void RunSearch(TKernSystem* system, const TSearchSql& search, TKernObjectList* result);

// ---- entries

// A project, a project phase or an address entry: what the selection takes.
bool IsSelectable(TKernObject* entry);
bool IsProject(TKernObject* entry);
bool IsPhase(TKernObject* entry);
bool IsAddress(TKernObject* entry);
// The ids of a comma text whose objects are selectable, in their order;
// other ids, unknown ones and blanks are skipped.
std::vector<TKernObject*> PreselectedEntries(const std::string& ids);
// The document path of the first phase, else the first project, else the
// first address entry, else the first other entry; empty without one.
std::string PreferredDocumentPath(const std::vector<TKernObject*>& selection);
// The attachment folder of the e-mail: the first project's path, else the
// first phase's, else the first address entry's; holder is the entry whose
// path it is (nullptr: none of them is chosen).
std::string AttachmentFolder(const std::vector<TKernObject*>& selection, TKernObject** holder);

// ---- the tree of related entries

// The active projects with an activity after today minus twelve months (the
// program's clock) that was sent from the e-mail address, belongs to one of
// the addresses or is linked to one of them; nothing without e-mail and
// addresses.
void UsedProjects(TKernSystem* system, const std::vector<TKernObject*>& roots, const std::string& senderEmail,
                  TKernObjectList* result);
// The active projects of the address entries as customer, for a contact the
// company's as well, each once.
std::vector<TKernObject*> CustomerProjects(const std::vector<TKernObject*>& roots);
// The link roles of the address entries' (and a contact's company's) link
// containers that hold projects or addresses, those of projects first, one
// per designation, without "Projekte als Kunde" and "Mandate als Kunde".
std::vector<TLinkRolle*> LinkRoles(const std::vector<TKernObject*>& roots);
// The entries under a role: for every address entry (and a contact's
// company) those of its first link container whose role has the
// designation.
std::vector<TKernObject*> RoleEntries(const std::vector<TKernObject*>& roots, const std::string& bezeichnung);
// The link containers of an entry that hold projects, addresses or phases.
std::vector<TKernObject*> EntryContainers(TKernObject* entry);
// The objects of an expression's list on the object (nothing on an error).
std::vector<TKernObject*> ListOf(TKernElement* object, const std::string& expression);

// ---- document path

// The proposal with a delimiter and the e-mail sub-folder when both are set.
std::string WithSubFolder(const std::string& proposal, const std::string& subFolder);
// The path of the path edit after the proposal changed: a path set by the
// user stays when it begins (letter case ignored) with the proposal; else the
// proposal, and the user's flag goes.
std::string FollowProposal(const std::string& current, const std::string& proposal, bool& setByUser);

// ---- e-mail

// The addresses of a comma text: split at commas and blanks outside double
// quotes, so that "Muster, Hans" <h@x.ch> stays whole; empty parts dropped.
std::vector<std::string> SplitAddresses(const std::string& text);
// The items joined by "," in their order.
std::string JoinRecipients(const std::vector<std::string>& items);
// The paths as a comma text, a path holding blanks, commas or quotes in
// double quotes (its quotes doubled).
std::string AttachmentText(const std::vector<std::string>& paths);
// Whether the same path (the whole path, not part of another) is listed.
bool IsListed(const std::vector<std::string>& paths, const std::string& path);

// ---- argument keys

inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxTextLength = 4000;
inline constexpr std::size_t kMaxIdsLength = 20000;

// Raises the translated "Ungültiges Argument "<key>": <why>" when the key is
// present and its value is no text or longer than the bound; empty when
// absent.
std::string TextKey(IDialogValues& values, const char* key, std::size_t maxLength);
// A truth value (boolean, a number, "true"/"false"/"-1"/"0"/"1"); raises for
// anything else; the default when absent.
bool BoolKey(IDialogValues& values, const char* key, bool absent);
// A document name of the caller: one file name, without folder parts, "..",
// control characters (a line break) or an absolute path; raises otherwise.
// An empty name passes.
std::string CheckedDocumentName(const std::string& name);
// The e-mail sub-folder of the caller: relative folder names below the
// document folder, without ".." and control characters; raises otherwise.
std::string CheckedSubFolder(const std::string& folder);
// The file answered: the folder with a delimiter and the name, raising when
// the name is not a plain file name or the path (a symbolic link resolved)
// leads out of the folder.
std::string DocumentFileInFolder(const std::string& folder, const std::string& name);

}  // namespace addin
}  // namespace kalmor
