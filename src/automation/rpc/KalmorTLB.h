#pragma once
// The program's type library as a static schema table: the library
// attributes, its 24 type descriptions in library order (interfaces with
// their GUIDs, parents, member counts and vtable sizes, the coclass App) and,
// per interface, its members in vtable order with dispatch ids, kinds,
// parameter names, types and flags. The small library of the file-manager
// context-menu action is the second table.
//
// The tables never change at run time. The dispatch layer (KernComBase.h)
// resolves names and dispatch ids against them and converts arguments to the
// declared parameter types; the transport (KernComRpc.h) names interfaces by
// name or GUID through them. The member tables of the session, object,
// list, plugin and add-in dialog result interfaces are here, the typed business
// interfaces take theirs from their tables (QorTypedInterfaces.h); those of the
// other interfaces join this file with the objects that serve them (until
// then their member list is empty and only the declared counts stand). CheckTypeLibrary verifies every filled interface
// against its declared counts.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Interface.h"

namespace kalmor {

enum class TTypeKind : uint8_t { Interface, CoClass };

// The declared type of a parameter or a result.
enum class TParamType : uint8_t {
    Void,
    BStr,       // text
    Long,       // 32-bit signed
    Int,        // 32-bit signed
    Short,      // 16-bit signed
    Currency,   // 64-bit scaled by 10 000
    Date,       // days since 30 December 1899
    Bool,       // VARIANT_BOOL
    Variant,    // any value as given
    Dispatch,   // IDispatch*
    Interface,  // a pointer to an interface of the library (TTypeParam::InterfaceName)
    Strings,    // the string-list interface of the standard library
};

enum TParamFlags : uint8_t {
    pfIn = 1,
    pfOut = 2,
    pfRetval = 4,
    pfOptional = 8,
    pfHasDefault = 16,
};

struct TTypeParam {
    std::string Name;  // empty for the value of a property setter
    TParamType Type = TParamType::Variant;
    std::string InterfaceName;  // for TParamType::Interface
    uint8_t Flags = pfIn;
    std::string Default;  // the stored default value as text (pfHasDefault)
};

enum class TInvokeKind : uint8_t { Method = 1, PropertyGet = 2, PropertyPut = 4, PropertyPutRef = 8 };

struct TTypeMember {
    std::string Name;
    int32_t DispId = 0;
    TInvokeKind Kind = TInvokeKind::Method;
    // The parameters without the out+retval one.
    std::vector<TTypeParam> Params;
    // The out+retval parameter's type; Void when there is none.
    TParamType Result = TParamType::Void;
    std::string ResultInterface;  // for TParamType::Interface
};

struct TTypeInfo {
    TTypeKind Kind = TTypeKind::Interface;
    std::string Name;
    InterfaceId Guid;
    // The parent interface (interfaces) or the default interface (coclass).
    std::string Parent;
    int32_t DeclaredMembers = 0;
    int32_t DeclaredVtableEntries = 0;
    std::vector<TTypeMember> Members;  // own members, vtable order
    std::string Version = "1.0";
    std::string HelpString;
    // Interfaces: dual, oleautomation and dispatchable; a coclass: creatable.
    bool Creatable = false;
};

struct TTypeLib {
    std::string Name;
    InterfaceId LibId;
    int VersionMajor = 0;
    int VersionMinor = 0;
    uint32_t Locale = 0x409;
    std::string HelpString;
    std::vector<TTypeInfo> Types;  // library order

    const TTypeInfo* FindByName(const std::string& name) const;  // case ignored
    const TTypeInfo* FindByGuid(const InterfaceId& guid) const;  // case ignored
    // By name or by GUID text.
    const TTypeInfo* Find(const std::string& nameOrGuid) const;
    // The parent interface of an interface; nullptr for IDispatch and IUnknown.
    const TTypeInfo* ParentOf(const TTypeInfo& type) const;
    // Whether the interface is the other one or extends it.
    bool Extends(const TTypeInfo& type, const InterfaceId& other) const;
};

inline const InterfaceId IID_IDispatch = "{00020400-0000-0000-C000-000000000046}";
inline const InterfaceId IID_IXonSession = "{7AEE60EA-FBDD-11D2-81D4-0060081DF6C8}";
inline const InterfaceId IID_IXonObject = "{7AEE60E8-FBDD-11D2-81D4-0060081DF6C8}";
inline const InterfaceId IID_IXonObjectList = "{7AEE60E9-FBDD-11D2-81D4-0060081DF6C8}";
inline const InterfaceId CLSID_App = "{7AEE60E1-FBDD-11D2-81D4-0060081DF6C8}";

// The main library "Kalmor" (version 3.0), loaded once.
const TTypeLib& KalmorTypeLibrary();
// The library of the file-manager context-menu action "xonContextMenu".
const TTypeLib& ContextMenuTypeLibrary();

// Raises Exception naming the first interface whose member table does not
// match its declared member count and vtable size, or whose dispatch ids
// repeat within one invoke kind.
void CheckTypeLibrary(const TTypeLib& library);

// The number of stored functions of a member list (a property with getter
// and setter counts twice: each is a member of its own here).
int32_t StoredFunctionCount(const TTypeLib& library, const TTypeInfo& type);
// The vtable entries of an interface: 3 of IUnknown, 4 of IDispatch, and the
// members of its parents and its own.
int32_t VtableEntryCount(const TTypeLib& library, const TTypeInfo& type);

}  // namespace kalmor
