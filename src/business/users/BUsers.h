#pragma once
// The effective rights of users and groups: one entry per right record, in
// the order of the records, merged with the entries of the user's groups.
// The business classes of users, groups and right records (BusinessClasses.h)
// keep the list in the derived member EffRights and answer rights questions
// by walking it (TProjektbearbeiter::HasClassRight, HasElementRight).
//
// Users, groups and rights (BUsers*.cpp, business/users/BUsers.h): a user's or group's right
// records become a list of TRightRec in the derived blob EffRights (a user's own list merged with
// each group's by MergeRights); the blob holds class tokens and object ids by address, so it never
// leaves the process. HasClassRight and HasElementRight (virtual, so that a test's user class can
// answer them) walk it (ClassRightOf, ElementRightOf); the last applying entry decides, kind 6
// grants everything; a rights expression that raises is logged under "busers", grants nothing and,
// on a deny, denies. Users read their settings by name (GetBoolProperty and the other getters of
// business/common/SettingsByName.h), so their tests write real settings. Users and groups show the
// class representation expression first.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "business/users/RightKinds.h"
#include "kerncore/KernClass.h"

namespace kalmor {

class TKernMember;
class TKernObject;
class TKernObjectId;
class TKernSubscriber;

// Kind x includes kind y: the same kind, 5 for 1 to 4, 6 for every kind.
bool RightKindIncludes(int x, int y);

// One entry of the effective rights.
struct TRightRec {
    uint8_t Kind = 0;         // 0: consumed during a merge
    std::string Member;       // upper case; empty: the whole object
    std::string Expression;   // empty: unconditional
    bool Granted = false;
    bool ObjectEntry = false;
    // A class entry: the class; an object entry: the class of the object;
    // nullptr for a general entry.
    TClass Class = nullptr;
    TKernObjectId* Object = nullptr;  // an object entry's object
};
using TRightsArray = std::vector<TRightRec>;

// The more permissive union of the accumulated list a and a group's list b,
// a's order kept; entries with an expression go to the end (a's, then b's).
TRightsArray MergeRights(const TRightsArray& a, const TRightsArray& b);

// The value of EffRights. It never leaves the process: classes and object
// ids are kept as the addresses of the program's class tokens and of the
// ids of the object space.
std::string EncodeRights(const TRightsArray& rights);
TRightsArray DecodeRights(const std::string& value);

// May the holder of the list exercise the kind on the class (nullptr: in
// general)? The member is in upper case; the last applying entry decides,
// a kind-6 entry grants everything.
bool ClassRightOf(const TRightsArray& rights, int kind, TClass cls, const std::string& member, bool defaultResult);

// The evaluation of an entry's expression on the object: true or false, an
// error raises.
using TRightsExpressionEvaluator = std::function<bool(const TRightRec&, TKernObject*)>;
// May the holder of the list exercise the kind on the object (nullptr: in
// general)? An entry whose expression raises is logged under "busers"; a
// failing grant grants nothing, a failing deny denies.
bool ElementRightOf(const TRightsArray& rights, int kind, TKernObject* element, const std::string& member,
                    bool defaultResult, const TRightsExpressionEvaluator& evaluate);

// Subscribes to the changes of a member: the items of a list, the value of
// any other member (derived members included).
void WatchMember(TKernMember* member, TKernSubscriber* subscriber, int requestedEvent);


}  // namespace kalmor
