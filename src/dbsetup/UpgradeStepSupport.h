#pragma once
// What the upgrade steps share: settings by name, objects by class, key or
// condition, member access by expression name (the member names of the
// business model, compared without regard to case), saves without change
// stamps.
#include <cstdint>
#include <string>
#include <vector>

#include "business/core/UpdateDbTracker.h"
#include "kerncore/KernClass.h"

namespace kalmor {

class TKernObject;
class TKernMultiLink;
class TProperty;

namespace upgrade {

// The category of the log lines of the upgrade steps.
inline constexpr const char* kLog = "defaultdata";

// The general setting of the name, or none.
TProperty* Setting(const std::string& name);
// Deletes the setting of the name when there is one.
void DeleteSetting(const std::string& name);
// Removes the per-user copies of the setting by SQL (the name is one of the
// program's own setting names).
void RemoveUserCopies(const std::string& name);

// Every object of the class (its extent, subclasses included).
std::vector<TKernObject*> AllOf(TClass cls);
// The objects of the class that the program's SQL condition selects.
std::vector<TKernObject*> Fetch(TClass cls, const std::string& where);
// The first object of the class whose attribute shows the text (case
// ignored), or none.
TKernObject* ByAttr(TClass cls, const std::string& attribute, const std::string& value);
template <class T>
T* ByAttr(const std::string& attribute, const std::string& value) {
    return static_cast<T*>(ByAttr(T::StaticClass(), attribute, value));
}
template <class T>
std::vector<TKernObject*> AllOf() {
    return AllOf(T::StaticClass());
}

// Members by expression name.
std::string Text(TKernObject* object, const std::string& member);
void SetText(TKernObject* object, const std::string& member, const std::string& value);
void SetBool(TKernObject* object, const std::string& member, bool value);
bool Bool(TKernObject* object, const std::string& member);
void SetInt(TKernObject* object, const std::string& member, int32_t value);
// The code of a value set (a boolean: 0 or 1); -1 when null.
int32_t Code(TKernObject* object, const std::string& member);
void SetCode(TKernObject* object, const std::string& member, int32_t code);
TKernObject* Link(TKernObject* object, const std::string& member);
void SetLink(TKernObject* object, const std::string& member, TKernObject* target);
TKernMultiLink* Many(TKernObject* object, const std::string& member);

// Saving does not stamp the changed entries while it holds.
class TStampsSuspended {
public:
    TStampsSuspended() { GetUpdateDbTracker().BeginSuppressStamps(); }
    ~TStampsSuspended() { GetUpdateDbTracker().EndSuppressStamps(); }
    TStampsSuspended(const TStampsSuspended&) = delete;
    TStampsSuspended& operator=(const TStampsSuspended&) = delete;
};

// A text as an SQL string literal (single quotes, inner quotes doubled).
std::string Quoted(const std::string& text);

}  // namespace upgrade
}  // namespace kalmor
