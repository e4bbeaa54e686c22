/*
 * Turns typed text into parameterised SQL searches, finds the projects, roles and containers
 * related to selected entries, works out document folders, and checks the arguments a caller
 * passes in under keys. The lookups start from the address entries among the roots, mostly widened
 * by a contact's company, and collect results without duplicates. A failing OCL evaluation or id
 * lookup yields nothing, whereas an invalid argument raises a translated exception naming its key.
 * No state is kept between calls, and the lists returned hold plain pointers to objects they do
 * not own.
 */
#include "gui/business/office/AddinRules.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/core/BUserEintrag.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "gui/business/addresses/AddressToolRules.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSqlParamCondition.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"

namespace kalmor::addin {
namespace {

// The where text with its parameters ":p1", ":p2", ...
class TAddinParams {
public:
    // The placeholder takes the count after the push, so the first value is :p1 and number and
    // value always belong together. The like clause names ! as its escape character, which the
    // pattern from ContainsPattern has to share.
    std::string Contains(const std::string& column, const std::string& typed) {
        params_.push_back(ContainsPattern(typed));
        return LikeSubject(column) + " like :p" + std::to_string(params_.size()) + " escape '!'";
    }
    std::string Equals(const std::string& column, const std::string& value) {
        params_.push_back(value);
        return column + " = :p" + std::to_string(params_.size());
    }
    // Moves the values out and leaves the list empty, so it is to be called after the last
    // condition; a later one would start again at :p1.
    std::vector<std::string> Take() { return std::move(params_); }

private:
    std::vector<std::string> params_;
};

// Splits at each single delimiter and keeps empty pieces: "a,,b" gives "a", "" and "b", and an
// empty text gives one empty piece. Callers have to skip those themselves.
std::vector<std::string> Pieces(const std::string& text, const char* delimiters) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find_first_of(delimiters, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

std::string IdNumber(TKernObject* object) { return std::to_string(object->GetId()->AsInteger()); }

// Ignores null and keeps the order of first adding, so callers can pass links that may not be set.
void AddOnce(std::vector<TKernObject*>& list, TKernObject* object) {
    if (object && std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
}

// The address entries of the roots, each followed by a contact's company.
std::vector<TKernObject*> AddressesWithCompanies(const std::vector<TKernObject*>& roots) {
    std::vector<TKernObject*> addresses;
    for (TKernObject* root : roots) {
        if (!IsAddress(root)) continue;
        AddOnce(addresses, root);
        if (auto* kontakt = dynamic_cast<TKontakt*>(root)) AddOnce(addresses, kontakt->FirmaObject());
    }
    return addresses;
}

// A missing role has an empty name, the same as a role without a designation.
std::string RoleName(TLinkRolle* role) { return role ? role->BezeichnungMember()->GetAsString() : std::string(); }

// An object that is no container, and a container whose check throws, both count as not holding
// the class, so one bad container does not end a whole listing.
bool HoldsClass(TKernObject* container, TClass cls) {
    auto* c = dynamic_cast<TContainer*>(container);
    try {
        return c && c->ContainsClass(cls);
    } catch (const std::exception&) {
        return false;
    }
}

// Being noreturn lets BoolKey end with this call without returning a value.
[[noreturn]] void Invalid(const std::string& key, const std::string& why) {
    throw Exception(Format(Translate("Ungültiges Argument \"%s\": %s"), {key, why}));
}

bool HasControl(const std::string& text) {
    // The cast matters for UTF-8: the bytes of an umlaut are negative where char is signed and
    // would otherwise count as below 0x20.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace

// ---- search

TSearchSql SearchCondition(bool projects, bool withInactive, const std::string& typed) {
    // Contains is called several times within one expression below, in an order C++ leaves open.
    // That does no harm, since each call assigns its number and stores its value together.
    TAddinParams p;
    const std::string text = text::Trim(typed);
    TSearchSql search;
    // Ends in "and", so the alternatives that follow are wrapped in an outer pair of parentheses;
    // without it the active filter would bind to the first of them only.
    std::string where = withInactive ? "" : "(aktiv <> 0) and ";
    if (projects) {
        search.ClassName = "Projekt";
        search.Order = "code";
        where += "((" + p.Contains("code", text) + ") or (" + p.Contains("beschrieb", text) + ") or (" +
                 p.Contains("betreffend", text) + "))";
    } else {
        search.ClassName = "Adresseintrag";
        search.Order = "alias";
        where += "((" + p.Contains("name", text) + ") or (" + p.Contains("alias", text) + "))";
    }
    search.Where = where;
    search.Params = p.Take();
    return search;
}

// The list is cleared first, so an unknown class name leaves it empty instead of holding earlier
// hits.
void RunSearch(TKernSystem* system, const TSearchSql& search, TKernObjectList* result) {
    result->Clear();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(search.ClassName);
    if (info) FetchObjectsBySQLParams(system, result, info, search.Where, search.Order, search.Params);
}

// ---- entries

bool IsProject(TKernObject* entry) { return dynamic_cast<TProjekt*>(entry) != nullptr; }
bool IsPhase(TKernObject* entry) { return dynamic_cast<TProjektPhase*>(entry) != nullptr; }
bool IsAddress(TKernObject* entry) { return dynamic_cast<TAbstractAdresseintrag*>(entry) != nullptr; }
// Null is not selectable, since each of the three casts gives null for it. PreselectedEntries
// relies on this when an id finds nothing.
bool IsSelectable(TKernObject* entry) { return IsProject(entry) || IsPhase(entry) || IsAddress(entry); }

// Reads a comma-separated list of ids and keeps its order. Whatever is no id, is not found or is
// of another kind is skipped without a message, so "12, x, 12" gives at most the one entry 12.
std::vector<TKernObject*> PreselectedEntries(const std::string& ids) {
    std::vector<TKernObject*> entries;
    for (const std::string& part : Pieces(ids, ",")) {
        const std::string id = text::Trim(part);
        // Only plain digits, at most 20 of them, reach the lookup; signs, decimals and empty
        // pieces are passed over.
        if (id.empty() || id.size() > 20 || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        TKernObject* object = nullptr;
        try {
            // Caught for each id separately, so one that fails does not lose the others.
            object = FindObjectByKernId(id);
        } catch (const std::exception&) {
            object = nullptr;
        }
        if (IsSelectable(object)) AddOnce(entries, object);
    }
    return entries;
}

namespace {

// An entry that carries no document path of its own, null included, gives an empty text.
std::string PathOf(TKernObject* entry) {
    auto* user = dynamic_cast<TUserEintrag*>(entry);
    return user ? user->DokPfadMember()->GetAsString() : std::string();
}

TKernObject* FirstOf(const std::vector<TKernObject*>& list, bool (*is)(TKernObject*)) {
    for (TKernObject* entry : list)
        if (is(entry)) return entry;
    return nullptr;
}

}  // namespace

// The kind decides before the position: with a project selected first and a phase second, the
// phase's path is returned. The first hit is final even when its path is empty; no other kind is
// tried then.
std::string PreferredDocumentPath(const std::vector<TKernObject*>& selection) {
    for (bool (*is)(TKernObject*) : {&IsPhase, &IsProject, &IsAddress})
        if (TKernObject* entry = FirstOf(selection, is)) return PathOf(entry);
    // Gets here only when nothing selected is a phase, project or address.
    return selection.empty() ? std::string() : PathOf(selection.front());
}

// Here a project goes before a phase, the reverse of PreferredDocumentPath. The holder must point
// to a variable, as it is always written: null when nothing fits, otherwise the entry, even if its
// path is empty.
std::string AttachmentFolder(const std::vector<TKernObject*>& selection, TKernObject** holder) {
    *holder = nullptr;
    for (bool (*is)(TKernObject*) : {&IsProject, &IsPhase, &IsAddress})
        if (TKernObject* entry = FirstOf(selection, is)) {
            *holder = entry;
            return PathOf(entry);
        }
    return {};
}

// ---- tree

std::vector<TKernObject*> ListOf(TKernElement* object, const std::string& expression) {
    // A null object, an expression that fails and a result that is no object list all end in an
    // empty list, so callers can loop over the answer without checks.
    std::vector<TKernObject*> objects;
    TKernIndirectElement result;
    try {
        if (!object || !TryEvaluateOcl(object, expression, &result)) return objects;
    } catch (const std::exception&) {
        return objects;
    }
    // The pointers are copied out because the result, which holds the list, ends with this
    // function.
    if (auto* list = dynamic_cast<TKernObjectList*>(result.GetHeldValue()))
        for (int i = 0; i < list->Count(); ++i) objects.push_back(list->GetKernObject(i));
    return objects;
}

// Finds active projects with an activity in the last twelve months that either came from the
// sender or is linked to one of the addresses. The conditions are gathered first and then joined
// with OR.
void UsedProjects(TKernSystem* system, const std::vector<TKernObject*>& roots, const std::string& senderEmail,
                  TKernObjectList* result) {
    result->Clear();
    TAddinParams p;
    std::vector<std::string> parts;
    if (!senderEmail.empty()) parts.push_back("(" + p.Equals("a.emailsender", senderEmail) + ")");
    // The ids are numbers turned into text, such as "7,9", and so can stand in the statement
    // directly. The sender is free text and goes in as a parameter.
    std::string ids;
    for (TKernObject* root : roots)
        if (IsAddress(root)) ids += (ids.empty() ? "" : ",") + IdNumber(root);
    if (!ids.empty()) {
        parts.push_back("(a.adresseintrag in (" + ids + "))");
        parts.push_back("(a.kern_id in (select aktivitaeten from aktivitaetenlink where eintraege in (" + ids + ")))");
    }
    // With neither sender nor address there is nothing to match, and an empty pair of parentheses
    // would make the statement invalid.
    if (parts.empty()) return;
    std::string condition;
    for (const std::string& part : parts) condition += (condition.empty() ? "" : " OR ") + part;
    // The parts refer to the activity as a, the alias given here. The parentheses around the
    // joined condition keep the date limit in force for all of its alternatives.
    const std::string where = "(aktiv=1) AND (kern_id in (select projekt from aktivitaet a where (a.datum > " +
                              SqlHelper().QuotedDate(IncMonth(Now(), -12)) + ") AND (" + condition + ")))";
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName("Projekt");
    if (info) FetchObjectsBySQLParams(system, result, info, where, "", p.Take());
}

// A contact's own projects come before those of its company, and a project reached through both
// appears once.
std::vector<TKernObject*> CustomerProjects(const std::vector<TKernObject*>& roots) {
    std::vector<TKernObject*> projects;
    for (TKernObject* address : AddressesWithCompanies(roots))
        for (TKernObject* projekt : ListOf(address, "projekte->select(aktiv)")) AddOnce(projects, projekt);
    return projects;
}

std::vector<TLinkRolle*> LinkRoles(const std::vector<TKernObject*>& roots) {
    std::vector<TLinkRolle*> roles;
    // Roles are told apart by name, not by object, so of several with the same designation only
    // the first one found is offered.
    const auto known = [&roles](const std::string& name) {
        return std::any_of(roles.begin(), roles.end(), [&](TLinkRolle* r) { return RoleName(r) == name; });
    };
    for (TKernObject* address : AddressesWithCompanies(roots))
        for (TKernObject* container : ListOf(address, "containers")) {
            auto* link = dynamic_cast<TLinkContainer*>(container);
            if (!link) continue;
            const bool projects = HoldsClass(link, TProjekt::StaticClass());
            // Containers that can hold neither projects nor addresses are left out. One that can
            // hold both counts as a project container.
            if (!projects && !HoldsClass(link, TAbstractAdresseintrag::StaticClass())) continue;
            TLinkRolle* role = link->RolleObject();
            const std::string name = RoleName(role);
            if (!role || name == "Projekte als Kunde" || name == "Mandate als Kunde" || known(name)) continue;
            // Project roles go to the front, so they precede the address roles but in reverse
            // order of finding: project roles A and B and address role C come out as B, A, C.
            if (projects)
                roles.insert(roles.begin(), role);
            else
                roles.push_back(role);
        }
    return roles;
}

// Sorting applies within one container; across addresses the entries follow the order of the
// addresses. An empty designation matches a container without a role.
std::vector<TKernObject*> RoleEntries(const std::vector<TKernObject*>& roots, const std::string& bezeichnung) {
    std::vector<TKernObject*> entries;
    for (TKernObject* address : AddressesWithCompanies(roots))
        for (TKernObject* container : ListOf(address, "containers")) {
            auto* link = dynamic_cast<TLinkContainer*>(container);
            if (!link || RoleName(link->RolleObject()) != bezeichnung) continue;
            for (TKernObject* entry : ListOf(link, "eintraege->orderby(stringrepresentation(1))")) AddOnce(entries, entry);
            // Only the first matching container of an address is used; the outer loop then goes on
            // with the next address.
            break;
        }
    return entries;
}

std::vector<TKernObject*> EntryContainers(TKernObject* entry) {
    std::vector<TKernObject*> containers;
    for (TKernObject* container : ListOf(entry, "containers"))
        if (HoldsClass(container, TProjekt::StaticClass()) || HoldsClass(container, TAbstractAdresseintrag::StaticClass()) ||
            HoldsClass(container, TProjektPhase::StaticClass()))
            containers.push_back(container);
    return containers;
}

// ---- document path

std::string WithSubFolder(const std::string& proposal, const std::string& subFolder) {
    // Without a proposal nothing is appended, as "/" plus the folder would otherwise point to the
    // root.
    if (proposal.empty() || subFolder.empty()) return proposal;
    return dokpfad::WithoutTrailingDelimiters(proposal) + "/" + subFolder;
}

// Keeps a path the user has set as long as it still begins with the proposal, ignoring case. With
// "/p/100/Mails" set, the proposal "/p/100" keeps it, while "/p/200" replaces it and clears the
// flag, so later proposals are followed again.
std::string FollowProposal(const std::string& current, const std::string& proposal, bool& setByUser) {
    if (setByUser && text::LowerCase(current).rfind(text::LowerCase(proposal), 0) == 0) return current;
    setByUser = false;
    return proposal;
}

// ---- e-mail

std::vector<std::string> SplitAddresses(const std::string& text) {
    // Splits at commas, semicolons and white space outside quotation marks: a, b;c gives three
    // parts, whereas a quoted "x, y" stays whole. Runs of separators give no empty parts, and
    // after a quotation mark that is never closed the rest is one part.
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false;
    const auto flush = [&] {
        if (!part.empty()) parts.push_back(part);
        part.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Toggled before the separator test, and the mark itself falls through into the part, so
        // quotation marks stay in the result.
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            // The blank between a quoted display name and its "<address>"
            // belongs to the address.
            const size_t next = text.find_first_not_of(' ', i);
            // The size is tested first because front and back need a part that is not empty, and
            // it is empty after another separator. Only a quoted name holds on to what follows; an
            // unquoted one ends at its blank.
            const bool namePart = c == ' ' && part.size() > 1 && part.front() == '"' && part.back() == '"' &&
                                  next != std::string::npos && text[next] == '<';
            if (!namePart) {
                flush();
                continue;
            }
        }
        part += c;
    }
    flush();
    return parts;
}

std::string JoinRecipients(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : ",") + item;
    return joined;
}

// Paths are separated by commas, so one with a blank, comma or quotation mark is quoted and its
// inner marks are doubled: a b.pdf and c.pdf become "a b.pdf",c.pdf, and a"b becomes "a""b".
std::string AttachmentText(const std::vector<std::string>& paths) {
    std::string result;
    for (const std::string& path : paths) {
        std::string item = path;
        if (path.find_first_of(" ,\"") != std::string::npos) {
            item = "\"";
            for (char c : path) item += c == '"' ? std::string("\"\"") : std::string(1, c);
            item += "\"";
        }
        result += (result.empty() ? "" : ",") + item;
    }
    return result;
}

// Compares exactly, so a different case or another way of writing the same path counts as not
// listed.
bool IsListed(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// ---- argument keys

std::string TextKey(IDialogValues& values, const char* key, std::size_t maxLength) {
    // A missing key, an empty value and null all mean no text. Other kinds are refused and not
    // converted, numbers included; a text of exactly the maximum length still passes.
    if (!values.Exists(key)) return {};
    const Variant value = values.Item(key);
    if (value.IsEmptyOrNull()) return {};
    if (value.Kind() != VarKind::String) Invalid(key, Translate("kein Text"));
    std::string text = value.AsString();
    if (text.size() > maxLength)
        Invalid(key, Format(Translate("zu lang (höchstens %d Zeichen)"), {static_cast<int>(maxLength)}));
    return text;
}

// The default applies to a missing key, an empty value and null, but not to an empty text, which
// is refused. As a number any value other than 0 is true, while as text only the listed words
// count: 2 is true, "2" is an error.
bool BoolKey(IDialogValues& values, const char* key, bool absent) {
    if (!values.Exists(key)) return absent;
    const Variant value = values.Item(key);
    switch (value.Kind()) {
        case VarKind::Empty:
        case VarKind::Null: return absent;
        case VarKind::Boolean: return value.AsBoolean();
        case VarKind::Int32:
        case VarKind::Int64: return value.AsInt64() != 0;
        case VarKind::String: {
            const std::string t = text::LowerCase(text::Trim(value.AsString()));
            if (t == "true" || t == "-1" || t == "1") return true;
            if (t == "false" || t == "0") return false;
            break;
        }
        default: break;
    }
    Invalid(key, Translate("kein Wahrheitswert"));
}

std::string CheckedDocumentName(const std::string& name) {
    // An empty name is allowed and means that none was given; DocumentFileInFolder then answers
    // with the folder alone.
    if (name.empty()) return name;
    if (name.size() > kMaxNameLength)
        Invalid("filename", Format(Translate("zu lang (höchstens %d Zeichen)"), {static_cast<int>(kMaxNameLength)}));
    if (HasControl(name)) Invalid("filename", Translate("enthält Steuerzeichen"));
    // Both slashes are refused whatever the platform, so a name is judged the same everywhere.
    if (dokpfad::IsAbsolute(name) || name.find_first_of("/\\") != std::string::npos)
        Invalid("filename", Translate("nur ein Dateiname ohne Verzeichnis ist erlaubt"));
    // These two contain no slash and therefore pass the test above, but they denote directories.
    if (name == "." || name == "..") Invalid("filename", Translate("kein Dateiname"));
    return name;
}

// Returns the folder in one uniform form: both kinds of slash split it, empty and "." pieces drop
// out, and the rest is joined with "/", so "a\.\b//c" becomes "a/b/c". A folder made only of such
// pieces comes back empty.
std::string CheckedSubFolder(const std::string& folder) {
    if (folder.empty()) return folder;
    if (folder.size() > kMaxNameLength)
        Invalid("emailordner", Format(Translate("zu lang (höchstens %d Zeichen)"), {static_cast<int>(kMaxNameLength)}));
    if (HasControl(folder)) Invalid("emailordner", Translate("enthält Steuerzeichen"));
    if (dokpfad::IsAbsolute(folder)) Invalid("emailordner", Translate("nur ein Unterverzeichnis ist erlaubt"));
    std::string normalised;
    for (const std::string& piece : Pieces(folder, "/\\")) {
        if (piece.empty() || piece == ".") continue;
        // Refused and not resolved, even where the path as a whole would stay inside, as in
        // "a/../b".
        if (piece == "..") Invalid("emailordner", Translate("nur ein Unterverzeichnis ist erlaubt"));
        normalised += (normalised.empty() ? "" : "/") + piece;
    }
    return normalised;
}

std::string DocumentFileInFolder(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    // Throws for a bad name before any path is built from it.
    CheckedDocumentName(name);
    const std::string base = dokpfad::WithoutTrailingDelimiters(folder);
    const std::string path = base + "/" + name;
    // Ends in a slash, so the result reads as a folder and not as a file.
    if (name.empty()) return base + "/";
    std::error_code error;
    // A link at the name (or a link anywhere that makes the folder another)
    // must not lead out of the folder.
    const fs::path realFolder = fs::weakly_canonical(fs::path(base), error);
    if (error) return path;
    const fs::path realFile = fs::weakly_canonical(fs::path(path), error);
    if (error) return path;
    // If the name is a link to a file elsewhere, its resolved parent is that other folder and the
    // comparison fails.
    if (realFile.parent_path() != realFolder)
        Invalid("filename", Translate("der Pfad führt aus dem Dokumentverzeichnis hinaus"));
    // The caller gets the path as composed, not the resolved one, which only serves the
    // comparison.
    return path;
}

}  // namespace kalmor::addin
