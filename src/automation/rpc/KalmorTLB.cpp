/*
 * Describes the program's two type libraries as tables in memory and answers questions about them.
 * Small builders turn each member into an entry with a dispatch id, a kind, parameters and a
 * result; Dual joins a member table to an interface, and the two Make functions gather the
 * interfaces and classes into libraries that are built once, on first use. Types refer to each
 * other by name, and the lookups resolve these names by searching the library and walking up the
 * parents. CheckTypeLibrary compares the tables with separately declared counts, so a change to a
 * table has to be matched in the numbers.
 */
#include "automation/rpc/KalmorTLB.h"

#include <set>
#include <utility>

#include "automation/rpc/QorTypedInterfaces.h"
#include "base/Exception.h"
#include "base/Text.h"

namespace kalmor {

namespace {

using P = TParamType;

// The interface name belongs to parameters of type P::Interface; the tables leave it empty for the
// other types.
TTypeParam In(std::string name, TParamType type, std::string iface = {}) {
    return TTypeParam{std::move(name), type, std::move(iface), pfIn, {}};
}
// The value of a property setter: no stored name.
TTypeParam Value(TParamType type) { return TTypeParam{{}, type, {}, pfIn, {}}; }

// The parameters of a getter are its indexes, so a plain property has an empty list and "Member"
// has one entry, the index.
TTypeMember Get(std::string name, int32_t dispId, std::vector<TTypeParam> params, TParamType result,
                std::string resultIface = {}) {
    return TTypeMember{std::move(name), dispId, TInvokeKind::PropertyGet, std::move(params), result,
                       std::move(resultIface)};
}
// The indexes come first and the new value last, as in "Zusatzfeld" with Name and then the value.
// The setter uses the dispatch id of its getter, and only the kind tells the two entries apart.
TTypeMember Put(std::string name, int32_t dispId, std::vector<TTypeParam> params) {
    return TTypeMember{std::move(name), dispId, TInvokeKind::PropertyPut, std::move(params), P::Void, {}};
}
// Without a result type the method returns nothing, which the tables use for plain commands such
// as "Delete".
TTypeMember Method(std::string name, int32_t dispId, std::vector<TTypeParam> params, TParamType result = P::Void,
                   std::string resultIface = {}) {
    return TTypeMember{std::move(name), dispId, TInvokeKind::Method, std::move(params), result,
                       std::move(resultIface)};
}

// The table has 29 entries for the ids 1 to 25, because 1, 2, 12 and 16 each occur twice, as
// getter and setter. The entries do not stand in the order of their ids, so a new id has to be
// checked against the whole table. A new entry also changes the declared counts in
// MakeKalmorLibrary, here and in each interface that has IXonObject as its parent.
std::vector<TTypeMember> XonObjectMembers() {
    return {
        Get("Member", 1, {In("Index", P::Variant)}, P::Variant),
        Put("Member", 1, {In("Index", P::Variant), Value(P::Variant)}),
        Get("AsString", 2, {}, P::BStr),
        Put("AsString", 2, {Value(P::BStr)}),
        Get("className", 3, {}, P::BStr),
        Get("MemberCount", 4, {}, P::Long),
        Method("Delete", 5, {}),
        Method("Eval", 6, {In("expression", P::BStr)}, P::Variant),
        Method("IsOfType", 7, {In("typeName", P::BStr)}, P::Bool),
        Method("EvalAsString", 8, {In("expression", P::BStr)}, P::BStr),
        Method("MemberWithSQL", 9, {In("membName", P::BStr), In("sqlWhere", P::BStr), In("sqlOrder", P::BStr)},
               P::Interface, "IXonObjectList"),
        Method("DefaultInterface", 10, {}, P::Dispatch),
        Method("SetMemberValue", 11, {In("Index", P::Variant), In("Value", P::Variant)}),
        Method("LinkTo", 13, {In("target", P::Interface, "IXonObject"), In("rolle", P::BStr)}),
        Method("Unlink", 14, {In("target", P::Interface, "IXonObject"), In("rolle", P::BStr)}),
        Get("Zusatzfeld", 12, {In("Name", P::BStr)}, P::BStr),
        Put("Zusatzfeld", 12, {In("Name", P::BStr), Value(P::BStr)}),
        Method("UnloadObject", 15, {}),
        Get("ZusatzfeldAsVariant", 16, {In("Name", P::BStr)}, P::Variant),
        Put("ZusatzfeldAsVariant", 16, {In("Name", P::BStr), Value(P::Variant)}),
        Method("SetMemberOutOfDate", 17, {In("membername", P::BStr)}),
        Method("SetMLValue", 18, {In("Index", P::Variant), In("Value", P::BStr), In("Language", P::BStr)}),
        Method("GetMLValue", 19, {In("Index", P::Variant), In("Language", P::BStr)}, P::BStr),
        Method("SetMember", 23, {In("Index", P::Variant), In("Value", P::Variant)}),
        Method("SetZusatzfeld", 24, {In("Name", P::BStr), In("Value", P::BStr)}),
        Method("SetZusatzfeldAsVariant", 25, {In("Name", P::BStr), In("Value", P::Variant)}),
        Method("IsObjectExpression", 20, {In("expression", P::BStr)}, P::Bool),
        Method("IsObjectZusatzfeld", 21, {In("Name", P::BStr)}, P::Bool),
        Method("IsObjectMember", 22, {In("Name", P::BStr)}, P::Bool),
    };
}

// Eleven entries with the ids 1 to 11 and no setter, so ids and entries match one to one.
// "Objects" returns a plain P::Dispatch without an interface name, while the members that take an
// object or a list name the interface they expect.
std::vector<TTypeMember> XonObjectListMembers() {
    return {
        Get("Count", 1, {}, P::Long),
        Get("Objects", 2, {In("Index", P::Long)}, P::Dispatch),
        Method("Add", 3, {In("obj", P::Interface, "IXonObject")}),
        Method("Remove", 4, {In("obj", P::Interface, "IXonObject")}),
        Method("RemoveByIndex", 5, {In("Index", P::Long)}),
        Method("AddList", 6, {In("list", P::Interface, "IXonObjectList")}),
        Method("IndexOf", 7, {In("item", P::Interface, "IXonObject")}, P::Long),
        Method("Includes", 8, {In("item", P::Interface, "IXonObject")}, P::Bool),
        Method("Eval", 9, {In("expression", P::BStr)}, P::Variant),
        Method("EvalAsString", 10, {In("expression", P::BStr)}, P::BStr),
        Method("IsObjectExpression", 11, {In("expression", P::BStr)}, P::Bool),
    };
}

// An optional parameter: a missing argument reaches the member empty.
TTypeParam Opt(std::string name, TParamType type, std::string iface = {}) {
    return TTypeParam{std::move(name), type, std::move(iface), pfIn | pfOptional, {}};
}

// Ids 1 to 37, each used once, with 18 standing before 17. TKalmorApp::CallMember picks out 15,
// 16, 20 and 21 by number, so these must not be renumbered here alone. In each member that has
// optional parameters they follow the required ones, so a caller can leave out arguments from the
// end.
std::vector<TTypeMember> XonSessionMembers() {
    const std::string o = "IXonObject", l = "IXonObjectList", r = "IAddinDialogResult";
    // In sets only pfIn. This parameter also carries a value back to the caller, so it is built
    // ahead of the table, where its flags can be widened.
    TTypeParam options = In("options", P::BStr);
    options.Flags = pfIn | pfOut;
    // The keys as text come back with the answers.
    TTypeParam dialogArgs = In("args", P::Variant);
    dialogArgs.Flags = pfIn | pfOut;
    return {
        Method("Login", 1, {In("Name", P::BStr), In("password", P::BStr)}, P::Bool),
        Get("CurrentObject", 2, {}, P::Dispatch),
        Get("User", 3, {}, P::Dispatch),
        Method("Eval", 4, {In("expression", P::BStr)}, P::Variant),
        Method("CreateObject", 5, {In("clsName", P::BStr)}, P::Dispatch),
        Method("SetObjVariable", 6, {In("varName", P::BStr), In("Value", P::Variant)}),
        Method("GetWithSQL", 7, {In("clsName", P::BStr), In("sqlWhere", P::BStr), In("sqlOrder", P::BStr)},
               P::Interface, l),
        Method("GetPlugin", 8, {In("Name", P::BStr)}, P::Dispatch),
        Method("ExecutePlugin", 9, {In("Name", P::BStr), In("arg", P::Variant), In("raiseExceptions", P::Bool)},
               P::Variant),
        Method("UpdateDatabase", 10, {}),
        Method("GetExtension", 11, {In("Name", P::BStr)}, P::Dispatch),
        Method("Translate", 12, {In("text", P::BStr)}, P::BStr),
        Method("CreateList", 13, {In("clsName", P::BStr)}, P::Interface, l),
        Method("ShowForm", 14, {In("obj", P::Interface, o)}),
        Method("BeginSystemContext", 15, {}),
        Method("EndSystemContext", 16, {}),
        Get("ArgObject", 18, {}, P::Dispatch),
        Method("ShowTreeDialog", 17, {In("mode", P::Int), In("searchstring", P::BStr), options}, P::Interface, l),
        Method("ShowDialog", 19, {In("dialogname", P::BStr), dialogArgs}, P::Bool),
        Method("DisableEvents", 20, {}),
        Method("EnableEvents", 21, {}),
        Method("DocDirectoryExists", 22, {In("path", P::BStr)}, P::Bool),
        Method("DocFileExists", 23, {In("path", P::BStr)}, P::Bool),
        Method("DocEnsurePath", 24, {In("path", P::BStr)}),
        Method("DocStoreDocument", 25,
               {In("sourcePath", P::BStr), In("targetPath", P::BStr), Opt("rootObj", P::Dispatch),
                Opt("optargObj", P::Dispatch), Opt("betreff", P::BStr), Opt("text", P::BStr),
                Opt("templateObj", P::Dispatch), Opt("checkout", P::Bool)}),
        Method("DocServerPath", 26, {In("path", P::BStr)}, P::BStr),
        Method("ExecuteFileReport", 27,
               {In("templatepath", P::BStr), In("rootObj", P::Interface, o), Opt("optarg", P::Interface, o),
                Opt("filename", P::BStr), Opt("subject", P::BStr), Opt("text", P::BStr), Opt("linkToRoot", P::Bool),
                Opt("linkToOptarg", P::Bool), Opt("showWord", P::Bool)},
               P::Dispatch),
        Method("EvalToVariable", 28, {In("root", P::Interface, o), In("expression", P::BStr), In("varName", P::BStr)}),
        Method("ProcessMessages", 29, {}),
        Method("ScriptExecute", 30, {In("scripttext", P::BStr), Opt("ArgObject", P::Interface, o)}),
        Method("SetResourcePlanValue", 31,
               {In("User", P::Interface, o), In("project", P::Interface, o), In("phase", P::Interface, o),
                In("date", P::Date), In("interval", P::Short), In("minutes", P::Variant)}),
        Method("MsgBox", 32, {In("prompt", P::BStr), Opt("buttons", P::Long), Opt("title", P::BStr)}, P::Long),
        Method("InputBox", 33, {In("title", P::BStr), In("prompt", P::BStr), In("defaultvalue", P::BStr)}, P::BStr),
        Method("ShowAddinImportDialog", 34,
               {In("filename", P::BStr), In("subject", P::BStr), In("preselectedItems", P::Interface, l),
                In("activityType", P::Interface, o), In("openActivity", P::Bool), In("emailFolder", P::BStr),
                In("senderEmail", P::BStr), In("showTitle", P::Bool), In("showFilename", P::Bool),
                In("showMoveFile", P::Bool), In("showOpenActivity", P::Bool)},
               P::Interface, r),
        Method("ShowAddinPrepareEmailDialog", 35,
               {In("selectedItems", P::Interface, l), In("emailTo", P::BStr), In("emailCc", P::BStr),
                In("emailBcc", P::BStr)},
               P::Interface, r),
        Method("ShowAddinSelectContainerDialog", 36, {}, P::Interface, o),
        Method("IsObjectExpression", 37, {In("expression", P::BStr)}, P::Bool),
    };
}

// The ids 1, 10, 2 and 7 have gaps and follow no order. That is allowed, since CheckTypeLibrary
// asks only that an id does not repeat within a kind.
std::vector<TTypeMember> PluginMembers() {
    return {
        Method("Execute", 1, {In("obj", P::Variant)}, P::Variant),
        Get("Name", 10, {}, P::BStr),
        Get("Parameters", 2, {}, P::Strings),
        Get("Caption", 7, {}, P::BStr),
    };
}

// The plugin parameters name IPlugin and the "Session" getter names IXonSession. These are names
// only, so renaming an interface in MakeKalmorLibrary means changing them here too.
std::vector<TTypeMember> PluginManagerMembers() {
    return {
        Method("RegisterPlugin", 3, {In("plugin", P::Interface, "IPlugin"), In("obj", P::Interface, "IXonObject")}),
        Method("UnregisterPlugin", 4, {In("plugin", P::Interface, "IPlugin")}),
        Method("RegisterPluginForClass", 1, {In("plugin", P::Interface, "IPlugin"), In("classnames", P::BStr)}),
        Get("Session", 2, {}, P::Interface, "IXonSession"),
    };
}

// Twelve getters and no setter, so a client can only read the result. The session's
// "ShowAddinImportDialog" and "ShowAddinPrepareEmailDialog" return this interface.
std::vector<TTypeMember> AddinDialogResultMembers() {
    return {
        Get("selectedItems", 1, {}, P::Interface, "IXonObjectList"),
        Get("subject", 2, {}, P::BStr),
        Get("Comments", 3, {}, P::BStr),
        Get("activityType", 4, {}, P::Interface, "IXonObject"),
        Get("MoveFile", 5, {}, P::Bool),
        Get("openActivity", 6, {}, P::Bool),
        Get("filename", 7, {}, P::BStr),
        Get("emailTo", 8, {}, P::BStr),
        Get("emailCc", 9, {}, P::BStr),
        Get("emailBcc", 10, {}, P::BStr),
        Get("EmailAttachment", 11, {}, P::BStr),
        Get("IsOk", 12, {}, P::Bool),
    };
}

// The two counts are declared by hand and not taken from the table, which gives CheckTypeLibrary
// something independent to compare with. For IPlugin, 4 own members make 11 vtable entries, 7 + 4.
// An interface may come without a table and then carries only its counts. Version and help text
// keep their defaults unless the caller sets them afterwards.
TTypeInfo Dual(std::string name, std::string guid, std::string parent, int32_t members, int32_t vtable,
               std::vector<TTypeMember> table = {}) {
    TTypeInfo t;
    t.Kind = TTypeKind::Interface;
    t.Name = std::move(name);
    t.Guid = std::move(guid);
    t.Parent = std::move(parent);
    t.DeclaredMembers = members;
    t.DeclaredVtableEntries = vtable;
    t.Members = std::move(table);
    return t;
}

TTypeLib MakeKalmorLibrary() {
    TTypeLib lib;
    lib.Name = "Kalmor";
    lib.LibId = "{7AEE60E0-FBDD-11D2-81D4-0060081DF6C8}";
    lib.VersionMajor = 3;
    lib.VersionMinor = 0;
    lib.HelpString = "Kalmor Typelibrary";
    const std::string x = "IXonObject";
    // The last number of each interface covers its whole parent chain. IXonObject has 7 + 29 = 36,
    // so IQorProjekt with 60 members of its own has 36 + 60 = 96, and IExtensionProperties3 has 7
    // + 5 + 1 = 13 by way of IExtensionProperties. One more member in IXonObject therefore raises
    // the vtable number of every interface based on it. For the class App the parent field holds
    // its default interface, not a base.
    lib.Types = {
        Dual("IPlugin", "{7AEE60E6-FBDD-11D2-81D4-0060081DF6C8}", "IDispatch", 4, 11, PluginMembers()),
        Dual("IPluginManager", "{7AEE60E5-FBDD-11D2-81D4-0060081DF6C8}", "IDispatch", 4, 11,
             PluginManagerMembers()),
        Dual("IXonSession", IID_IXonSession, "IDispatch", 37, 44, XonSessionMembers()),
        Dual("IXonObject", IID_IXonObject, "IDispatch", 29, 36, XonObjectMembers()),
        Dual("IXonObjectList", IID_IXonObjectList, "IDispatch", 11, 18, XonObjectListMembers()),
        Dual("IQorProjekt", "{7AEE60EE-FBDD-11D2-81D4-0060081DF6C8}", x, 60, 96),
        Dual("IQorLeistung", "{7AEE60ED-FBDD-11D2-81D4-0060081DF6C8}", x, 58, 94),
        Dual("IQorRechnung", "{7AEE60EF-FBDD-11D2-81D4-0060081DF6C8}", x, 9, 45),
        Dual("IQorSpesen", "{7AEE60F0-FBDD-11D2-81D4-0060081DF6C8}", x, 31, 67),
        TTypeInfo{TTypeKind::CoClass, "App", CLSID_App, "IXonSession", 0, 0, {}, "1.0", {}, true},
        Dual("IQorBeleg", "{7AEE60F1-FBDD-11D2-81D4-0060081DF6C8}", x, 13, 49),
        Dual("IQorBuchung", "{7AEE60F2-FBDD-11D2-81D4-0060081DF6C8}", x, 20, 56),
        Dual("IQorWaehrung", "{7AEE60F3-FBDD-11D2-81D4-0060081DF6C8}", x, 6, 42),
        Dual("IQorTaetigkeit", "{7AEE60F4-FBDD-11D2-81D4-0060081DF6C8}", x, 0, 36),
        Dual("IQorBearbeiter", "{7AEE60F5-FBDD-11D2-81D4-0060081DF6C8}", x, 44, 80),
        Dual("IQorSpesenTyp", "{7AEE60F6-FBDD-11D2-81D4-0060081DF6C8}", x, 0, 36),
        Dual("IQorAdressEintrag", "{7AEE60F7-FBDD-11D2-81D4-0060081DF6C8}", x, 49, 85),
        Dual("IExtensionProperties", "{1F541711-AABD-11D5-84C4-0050DAB53A6C}", "IDispatch", 5, 12),
        Dual("IExtensionProperties2", "{68A69398-5BE2-4BF1-A148-BF23574A4C80}", "IDispatch", 1, 8),
        Dual("IExtensionProperties3", "{C5BFE174-F2E0-4C6D-A655-CF54EDEBD96B}", "IExtensionProperties", 1, 13),
        Dual("IQorAuslage", "{8D5CDA13-8230-4CB6-A0E7-9296D3D380AD}", x, 2, 38),
        Dual("IAktivitaet", "{CC818316-9B99-40BE-B964-B849B13A7A8C}", x, 1, 37),
        Dual("IScriptArgs", "{F46F3E4F-927C-4D7A-A64F-68CEB3692BFB}", "IDispatch", 2, 9),
        Dual("IAddinDialogResult", "{7D6BEC74-2EDE-43B8-BA7A-B9E26E21211E}", "IDispatch", 12, 19,
             AddinDialogResultMembers()),
    };
    // This has to follow the assignment above, which replaces the whole list of types. Up to here
    // the interfaces listed without a table have only their declared counts.
    AddTypedInterfaceMembers(lib);
    return lib;
}

TTypeLib MakeContextMenuLibrary() {
    TTypeLib lib;
    lib.Name = "xonContextMenu";
    lib.LibId = "{3710872A-A82F-45D6-856C-BB6F5C19E70D}";
    lib.VersionMajor = 1;
    lib.VersionMinor = 0;
    // No members of its own, so the vtable number is just the 7 entries that every interface here
    // starts with.
    TTypeInfo menu = Dual("IXonContextMenu", "{FF75DC66-AA67-4FCA-AE17-9C29AD4BC3C0}", "IDispatch", 0, 7);
    menu.Version = "0.0";
    menu.HelpString = "Dispatch-Interface für xonContextMenu-Objekt";
    TTypeInfo coclass{TTypeKind::CoClass, "KalmorContextMenu", "{168CACDF-5A34-4B4B-AD6B-827225CCDEF5}",
                      "IXonContextMenu", 0, 0, {}, "1.0", "Kalmor Explorer Addin, Context Menu", true};
    // The interface goes into the same library as the class that names it, because
    // CheckTypeLibrary looks for a class's default interface there.
    lib.Types = {std::move(menu), std::move(coclass)};
    return lib;
}

// Marks where a parent chain ends. The two root interfaces have no entry in the libraries built
// here, so this test is what separates a finished chain from a parent that is missing. Unlike the
// lookups, it compares with letter case.
bool IsRootInterface(const std::string& name) { return name == "IDispatch" || name == "IUnknown"; }

}  // namespace

// Gives the first match, or nullptr. The pointer leads into Types, so it holds only as long as
// that list is not changed.
const TTypeInfo* TTypeLib::FindByName(const std::string& name) const {
    for (const auto& t : Types)
        if (text::SameText(t.Name, name)) return &t;
    return nullptr;
}

// The GUID is compared as text without letter case and is not parsed, so braces and hyphens have
// to be written as in the table.
const TTypeInfo* TTypeLib::FindByGuid(const InterfaceId& guid) const {
    for (const auto& t : Types)
        if (text::SameText(t.Guid, guid)) return &t;
    return nullptr;
}

const TTypeInfo* TTypeLib::Find(const std::string& nameOrGuid) const {
    // An opening brace marks a GUID; everything else is taken as a name. The test for an empty
    // text must come first, since front() needs at least one character.
    if (!nameOrGuid.empty() && nameOrGuid.front() == '{') return FindByGuid(nameOrGuid);
    return FindByName(nameOrGuid);
}

// Answers nullptr in three cases: for a class, whose parent field is its default interface and not
// a base, for an interface directly under a root, and for a parent that the library lacks. A
// caller that must tell the last case apart has to test for the root itself, as CheckTypeLibrary
// does.
const TTypeInfo* TTypeLib::ParentOf(const TTypeInfo& type) const {
    if (type.Kind != TTypeKind::Interface || IsRootInterface(type.Parent)) return nullptr;
    return FindByName(type.Parent);
}

// The walk begins with the type itself, so an interface counts as extending itself.
// IExtensionProperties3 matches its own GUID and that of IExtensionProperties, then the chain
// ends; the GUID of IDispatch gives false, as the root is not visited. The parents must not form a
// circle, or the walk would not end.
bool TTypeLib::Extends(const TTypeInfo& type, const InterfaceId& other) const {
    for (const TTypeInfo* t = &type; t; t = ParentOf(*t))
        if (text::SameText(t->Guid, other)) return true;
    return false;
}

// The library is built on the first call and then stays unchanged, so pointers and references to
// its types hold while the program runs. The language lets one thread build it while others wait.
// Code that runs during the build must not call this function, because entering the initialisation
// again is undefined.
const TTypeLib& KalmorTypeLibrary() {
    static const TTypeLib library = MakeKalmorLibrary();
    return library;
}

const TTypeLib& ContextMenuTypeLibrary() {
    static const TTypeLib library = MakeContextMenuLibrary();
    return library;
}

// A getter and its setter are two entries and count as two, as the declared member numbers also
// do.
int32_t StoredFunctionCount(const TTypeLib&, const TTypeInfo& type) {
    return static_cast<int32_t>(type.Members.size());
}

int32_t VtableEntryCount(const TTypeLib& library, const TTypeInfo& type) {
    // The count starts with the 7 vtable entries of IDispatch, which include the three of
    // IUnknown. The loop then adds the declared members and not the table sizes, so it also works
    // for interfaces without a table. For IQorRechnung that is 7 + 9 + 29 = 45.
    int32_t count = 7;
    for (const TTypeInfo* t = &type; t; t = library.ParentOf(*t)) {
        count += t->DeclaredMembers;
    }
    return count;
}

// Throws at the first disagreement and returns quietly when the library is consistent. Later types
// are not looked at after a failure, so a second mistake shows only once the first is corrected.
void CheckTypeLibrary(const TTypeLib& library) {
    for (const auto& type : library.Types) {
        // A class has no vtable numbers or members to compare; only its default interface must be
        // found.
        if (type.Kind != TTypeKind::Interface) {
            if (!library.FindByName(type.Parent))
                throw Exception(Format("%s: default interface %s is not in the library", {type.Name, type.Parent}));
            continue;
        }
        // This comes before the vtable count because a missing parent merely ends the chain early.
        // IQorProjekt without IXonObject would count 7 + 60 = 67 instead of 96, and the message
        // would then point to the wrong cause.
        if (!IsRootInterface(type.Parent) && !library.ParentOf(type))
            throw Exception(Format("%s: parent %s is not in the library", {type.Name, type.Parent}));
        if (VtableEntryCount(library, type) != type.DeclaredVtableEntries)
            throw Exception(Format("%s: %d vtable entries instead of %d",
                                   {type.Name, VtableEntryCount(library, type), type.DeclaredVtableEntries}));
        // Without a table there is nothing to compare, so such an interface passes on its declared
        // counts alone.
        if (type.Members.empty()) continue;
        if (StoredFunctionCount(library, type) != type.DeclaredMembers)
            throw Exception(Format("%s: %d members instead of %d",
                                   {type.Name, StoredFunctionCount(library, type), type.DeclaredMembers}));
        // The key pairs the id with the kind: id 12 may stand once as getter and once as setter,
        // but a second getter with 12 is refused. The set is new for each type, so ids are not
        // compared with those of a parent.
        std::set<std::pair<int32_t, int>> seen;
        for (const auto& m : type.Members)
            if (!seen.insert({m.DispId, static_cast<int>(m.Kind)}).second)
                throw Exception(Format("%s.%s: dispatch id %d repeats", {type.Name, m.Name, m.DispId}));
    }
}

}  // namespace kalmor
