/*
 * Describes two COM type libraries as in-memory tables, with lookups by name or guid and a
 * consistency check. Small builders turn each table row into a member record, and Dual wraps such
 * a table, or just its declared counts, into an interface entry. ParentOf links interfaces through
 * the parent's name; Extends and VtableEntryCount walk that link upwards. CheckTypeLibrary
 * compares the declared counts with computed ones, so whoever changes a member table must change
 * its counts too.
 */
#include "automation/KalmorTLB.h"

#include <set>
#include <utility>

#include "base/Exception.h"
#include "base/Text.h"

namespace kalmor {

namespace {

using P = TParamType;

TTypeParam In(std::string name, TParamType type, std::string iface = {}) {
    return TTypeParam{std::move(name), type, std::move(iface), pfIn, {}};
}
// The value of a property setter: no stored name.
TTypeParam Value(TParamType type) { return TTypeParam{{}, type, {}, pfIn, {}}; }

TTypeMember Get(std::string name, int32_t dispId, std::vector<TTypeParam> params, TParamType result,
                std::string resultIface = {}) {
    return TTypeMember{std::move(name), dispId, TInvokeKind::PropertyGet, std::move(params), result,
                       std::move(resultIface)};
}
// A setter has no result: the new value is the last entry of params, after the index arguments, as
// the Member row with Index and then the value shows.
TTypeMember Put(std::string name, int32_t dispId, std::vector<TTypeParam> params) {
    return TTypeMember{std::move(name), dispId, TInvokeKind::PropertyPut, std::move(params), P::Void, {}};
}
TTypeMember Method(std::string name, int32_t dispId, std::vector<TTypeParam> params, TParamType result = P::Void,
                   std::string resultIface = {}) {
    return TTypeMember{std::move(name), dispId, TInvokeKind::Method, std::move(params), result,
                       std::move(resultIface)};
}

// Has 29 rows, the count declared for IXonObject, but only 25 dispatch ids: Member, AsString,
// Zusatzfeld and ZusatzfeldAsVariant each use one id for getter and setter. The rows do not follow
// the ids (13 and 14 stand before 12), so a new row needs an id compared with the whole table.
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

// The members argument counts the interface's own functions, vtable also the inherited entries.
// The table may stay empty: then only the counts are known and the member checks are skipped.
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
    // An interface with this parent inherits its 36 vtable entries: IQorProjekt declares 60
    // members of its own, hence 96, and IQorTaetigkeit adds none and stays at 36. A member added
    // to IXonObject raises the vtable count of all of them.
    const std::string x = "IXonObject";
    lib.Types = {
        Dual("IPlugin", "{7AEE60E6-FBDD-11D2-81D4-0060081DF6C8}", "IDispatch", 4, 11),
        Dual("IPluginManager", "{7AEE60E5-FBDD-11D2-81D4-0060081DF6C8}", "IDispatch", 4, 11),
        Dual("IXonSession", IID_IXonSession, "IDispatch", 37, 44),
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
        Dual("IAddinDialogResult", "{7D6BEC74-2EDE-43B8-BA7A-B9E26E21211E}", "IDispatch", 12, 19),
    };
    return lib;
}

TTypeLib MakeContextMenuLibrary() {
    TTypeLib lib;
    lib.Name = "xonContextMenu";
    lib.LibId = "{3710872A-A82F-45D6-856C-BB6F5C19E70D}";
    lib.VersionMajor = 1;
    lib.VersionMinor = 0;
    TTypeInfo menu = Dual("IXonContextMenu", "{FF75DC66-AA67-4FCA-AE17-9C29AD4BC3C0}", "IDispatch", 0, 7);
    menu.Version = "0.0";
    menu.HelpString = "Dispatch-Interface für xonContextMenu-Objekt";
    // For a coclass the parent field holds the default interface, here the entry built above, and
    // both counts are 0 because they apply to interfaces only.
    TTypeInfo coclass{TTypeKind::CoClass, "KalmorContextMenu", "{168CACDF-5A34-4B4B-AD6B-827225CCDEF5}",
                      "IXonContextMenu", 0, 0, {}, "1.0", "Kalmor Explorer Addin, Context Menu", true};
    lib.Types = {std::move(menu), std::move(coclass)};
    return lib;
}

// These two end a parent chain and have no entry in the libraries built here. The comparison is
// exact in case, unlike the lookups by name.
bool IsRootInterface(const std::string& name) { return name == "IDispatch" || name == "IUnknown"; }

}  // namespace

// The first match wins. The pointer goes into Types and lasts only while that vector is unchanged.
const TTypeInfo* TTypeLib::FindByName(const std::string& name) const {
    for (const auto& t : Types)
        if (text::SameText(t.Name, name)) return &t;
    return nullptr;
}

const TTypeInfo* TTypeLib::FindByGuid(const InterfaceId& guid) const {
    for (const auto& t : Types)
        if (text::SameText(t.Guid, guid)) return &t;
    return nullptr;
}

// An opening brace marks a guid; the empty check comes first because front() must not be called on
// an empty string.
const TTypeInfo* TTypeLib::Find(const std::string& nameOrGuid) const {
    if (!nameOrGuid.empty() && nameOrGuid.front() == '{') return FindByGuid(nameOrGuid);
    return FindByName(nameOrGuid);
}

// Null has three causes: the type is no interface, its parent is a root, or the parent has no
// entry. A caller that must tell the last two apart asks IsRootInterface itself, as
// CheckTypeLibrary does.
const TTypeInfo* TTypeLib::ParentOf(const TTypeInfo& type) const {
    if (type.Kind != TTypeKind::Interface || IsRootInterface(type.Parent)) return nullptr;
    return FindByName(type.Parent);
}

// Starts at the type itself, so a type extends its own guid. IExtensionProperties3 also matches
// the guid of IExtensionProperties, but not that of IDispatch, since the walk ends before the
// roots. A coclass matches only itself, as its default interface is not followed. Parents must not
// form a cycle, or the walk might not end.
bool TTypeLib::Extends(const TTypeInfo& type, const InterfaceId& other) const {
    for (const TTypeInfo* t = &type; t; t = ParentOf(*t))
        if (text::SameText(t->Guid, other)) return true;
    return false;
}

const TTypeLib& KalmorTypeLibrary() {
    // A function-local static is built on the first call, once even with several threads; being
    // constant, it keeps the pointers its lookups answer valid while the program runs.
    static const TTypeLib library = MakeKalmorLibrary();
    return library;
}

const TTypeLib& ContextMenuTypeLibrary() {
    static const TTypeLib library = MakeContextMenuLibrary();
    return library;
}

int32_t StoredFunctionCount(const TTypeLib&, const TTypeInfo& type) {
    return static_cast<int32_t>(type.Members.size());
}

int32_t VtableEntryCount(const TTypeLib& library, const TTypeInfo& type) {
    // Seven entries come from the roots: three of IUnknown and four of IDispatch. The walk then
    // adds the own members of each level, for IExtensionProperties3 7 + 1 + 5 = 13.
    int32_t count = 7;
    for (const TTypeInfo* t = &type; t; t = library.ParentOf(*t)) {
        count += t->DeclaredMembers;
    }
    return count;
}

void CheckTypeLibrary(const TTypeLib& library) {
    for (const auto& type : library.Types) {
        if (type.Kind != TTypeKind::Interface) {
            if (!library.FindByName(type.Parent))
                throw Exception(Format("%s: default interface %s is not in the library", {type.Name, type.Parent}));
            continue;
        }
        // Tested before the count: VtableEntryCount stops silently at an unknown parent, and the
        // error would then report a wrong number instead of the cause.
        if (!IsRootInterface(type.Parent) && !library.ParentOf(type))
            throw Exception(Format("%s: parent %s is not in the library", {type.Name, type.Parent}));
        if (VtableEntryCount(library, type) != type.DeclaredVtableEntries)
            throw Exception(Format("%s: %d vtable entries instead of %d",
                                   {type.Name, VtableEntryCount(library, type), type.DeclaredVtableEntries}));
        // Interfaces given with counts only end here; their member count is checked just through
        // the vtable sum.
        if (type.Members.empty()) continue;
        if (StoredFunctionCount(library, type) != type.DeclaredMembers)
            throw Exception(Format("%s: %d members instead of %d",
                                   {type.Name, StoredFunctionCount(library, type), type.DeclaredMembers}));
        // The key is id plus kind, so getter and setter of Member may share id 1, while a second
        // getter with id 1 would throw.
        std::set<std::pair<int32_t, int>> seen;
        for (const auto& m : type.Members)
            if (!seen.insert({m.DispId, static_cast<int>(m.Kind)}).second)
                throw Exception(Format("%s.%s: dispatch id %d repeats", {type.Name, m.Name, m.DispId}));
    }
}

}  // namespace kalmor
