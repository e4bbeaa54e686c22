#pragma once
// Values over the object model: integers of attributes, objects carried in
// variants (handles of their ids, kept per object space and dropped with
// it), links marked current, list order, the type information of classes.
#include <cstdint>
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TBABoolean;
class TKernAttribute;
class TKernClassRTInfo;
class TKernLink;
class TKernObject;
class TKernObjectList;
class TKernValueTypeInfo;

// --- Values --------------------------------------------------------------
// Whether a boolean member is there, set and true.
bool IsTrue(TBABoolean* member);
// The text of an attribute as it is shown (its representation 1).
std::string TextOf(TKernAttribute* member);
int32_t GetSafeInteger(TKernAttribute* attribute);
// An object carried in a variant of type unsigned 32-bit (a handle of its
// id, valid while its object space lives; afterwards it names nothing).
Variant ObjectToVariant(TKernObject* object);
TKernObject* VariantToObject(const Variant& value);
bool VariantIsObject(const Variant& value);
void MarkLinkCurrent(TKernLink* link);
void SyncListOrder(TKernObjectList* source, TKernObjectList* target);
TKernValueTypeInfo* GetTypeInfoForClass(TKernClassRTInfo* cls, bool asList);
TKernClassRTInfo* GetClassOfTypeInfo(TKernValueTypeInfo* type);
TKernClassRTInfo* CommonBaseClass(TKernClassRTInfo* a, TKernClassRTInfo* b);

}  // namespace kalmor
