#pragma once
// Values over the object model: integers of attributes, objects carried in
// variants (handles of their ids, kept per object space and dropped with
// it), links marked current, list order, the type information of classes.
#include <cstdint>
#include <string>

#include "base/Variant.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TBABoolean;
class TBACurrency;
class TBAInteger;
class TBAString;
class TKernAttribute;
class TKernClassRTInfo;
class TKernLink;
class TKernObject;
class TKernObjectList;
class TKernSubscriber;
class TKernValueTypeInfo;

// --- Values --------------------------------------------------------------
// Whether a boolean member is there, set and true.
bool IsTrue(TBABoolean* member);
// The text of an attribute or object as it is shown (its representation 1);
// empty for none.
std::string TextOf(TKernAttribute* member);
std::string TextOf(TKernObject* object);
// An amount member; null counts as 0.
Currency AmountOf(TBACurrency* member);
// Members read for a check or derivation that a subscriber follows: the
// subscriber (where there is one) watches the member with the requested
// event (by default to be evaluated again when it changes); null reads as
// 0, an empty text or false.
Currency ReadAmount(TBACurrency* member, TKernSubscriber* subscriber, int32_t requestedEvent = RequestReevaluate);
int32_t ReadInt(TBAInteger* member, TKernSubscriber* subscriber, int32_t requestedEvent = RequestReevaluate);
std::string ReadText(TBAString* member, TKernSubscriber* subscriber, int32_t requestedEvent = RequestReevaluate);
bool ReadBool(TBABoolean* member, TKernSubscriber* subscriber, int32_t requestedEvent = RequestReevaluate);
// A flag that decides what is read next: its change renews the
// subscriptions.
bool ReadFlag(TBABoolean* member, TKernSubscriber* subscriber);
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
