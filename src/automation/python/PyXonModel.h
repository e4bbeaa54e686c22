#pragma once
// The module xonmodel: the business model's type information as read-only
// Python objects. gettypeinfo(obj) answers the ClassTypeInfo of a business
// object's class (ValueError "xonmodel.gettypeinfo: argument is not a kalmor
// element" for a wrapper of anything else, the framework's ValueError for a
// value that is no wrapper). ClassTypeInfo has name, persistent, members
// (every member, inherited ones included, in member order) and
// memberbyname(name) (case ignored, None when there is none); a member comes
// out as AttributeTypeInfo (allownull, isattribute, isrole, ismultirole,
// issinglerole, columnname, classinfo, derived, length, valuetype) or
// RoleTypeInfo (the same without the three attribute ones, plus isindirect,
// linkclass, ordered, otherend). The wrappers have a factory of their own.
namespace kalmor {

// Registers the module xonmodel with the engine (once per process).
void CreateXonModelModule();

}  // namespace kalmor
