// The effective rights list: merge, encoding and the two walks.
#include <algorithm>
#include <memory>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/users/BUsers.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/users/qorSecurityUtils.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"

namespace kalmor {

// The order of the arguments matters: x is the kind an entry holds, y the kind it has to answer
// for. An any-operation entry answers for read, but a read entry does not answer for any
// operation. A new kind numbered between kRightRead and kRightDelete would count as an operation
// here.
bool RightKindIncludes(int x, int y) {
    return x == y || (x == kRightAnyOperation && y >= kRightRead && y <= kRightDelete) || x == kRightAdmin;
}

namespace {

bool Inherits(TClass cls, TClass from) { return cls && from && cls->InheritsFrom(from); }
bool MemberCovers(const std::string& broad, const std::string& narrow) { return broad.empty() || broad == narrow; }

// b (from the group) takes the place of a (accumulated).
bool Covers(const TRightRec& b, const TRightRec& a) {
    // A group entry for a single object, or one without a class, replaces nothing, so MergeRights
    // appends it instead.
    if (b.ObjectEntry || !b.Class || !a.Class) return false;
    // Of two grants the wider one wins: a group grant on a base class for the whole class replaces
    // an own grant on a derived class for one member.
    if (b.Granted && a.Granted)
        return Inherits(a.Class, b.Class) && MemberCovers(b.Member, a.Member) && RightKindIncludes(b.Kind, a.Kind);
    // Between a grant and a deny only an exact match in class, kind and member counts, and then
    // the group's grant lifts the own deny. A group deny never replaces an own grant.
    if (b.Granted != a.Granted)
        return b.Granted && a.Class == b.Class && a.Kind == b.Kind && a.Member == b.Member;
    // Of two denies the narrower one wins, so the tests run the other way round: b must lie within
    // a. Membership in a group can thereby shrink what a user is denied.
    return Inherits(b.Class, a.Class) && MemberCovers(a.Member, b.Member) && RightKindIncludes(a.Kind, b.Kind);
}

// b (from the group) adds nothing to the result that holds o.
bool Redundant(const TRightRec& b, const TRightRec& o) {
    // Mirror image of Covers: here the entry already in the result is the one that has to make b
    // superfluous.
    if (b.ObjectEntry || !b.Class || !o.Class) return false;
    if (b.Granted && o.Granted)
        return Inherits(b.Class, o.Class) && MemberCovers(o.Member, b.Member) && RightKindIncludes(o.Kind, b.Kind);
    if (b.Granted != o.Granted)
        return !b.Granted && o.Class == b.Class && o.Kind == b.Kind && o.Member == b.Member;
    // A deny already present that is narrower than b, or equal to it, makes b drop out, which
    // keeps the rule that the smaller deny survives.
    return Inherits(o.Class, b.Class) && MemberCovers(b.Member, o.Member) && RightKindIncludes(b.Kind, o.Kind);
}

// Writes the lowest byte first, whatever the byte order of the machine; 300 in two bytes becomes
// 0x2C, 0x01. GetInt must read with the same widths in the same order.
void PutInt(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint64_t GetInt(const std::string& in, size_t& at, int bytes) {
    // The check comes before any byte is read, and the position moves only after a complete read.
    if (at + static_cast<size_t>(bytes) > in.size()) throw Exception("EffRights: truncated value");
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint64_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    at += static_cast<size_t>(bytes);
    return value;
}

void PutText(std::string& out, const std::string& text) {
    // The length prefix has two bytes, so a text is cut at 65535 bytes to keep the prefix and the
    // bytes that follow in step.
    const size_t length = text.size() > 0xFFFF ? 0xFFFF : text.size();
    PutInt(out, length, 2);
    out.append(text, 0, length);
}

std::string GetText(const std::string& in, size_t& at) {
    const size_t length = static_cast<size_t>(GetInt(in, at, 2));
    if (at + length > in.size()) throw Exception("EffRights: truncated value");
    std::string text = in.substr(at, length);
    at += length;
    return text;
}

std::string ClassExpressionName(TKernObject* element) {
    TKernClassRTInfo* info = element->GetKernClassRTInfo();
    return info ? info->GetExpressionName() : element->ClassName();
}

}  // namespace

// Folds one group's list b into the accumulated list a. Order carries meaning, because in both
// walks a later matching entry overrides an earlier one. A replacement therefore takes the
// position of the entry it replaces, and new group entries follow the own ones. With own entries
// deny read on A, grant read on B and a group's grant read on A, the result is grant A, grant B.
TRightsArray MergeRights(const TRightsArray& a, const TRightsArray& b) {
    // A copy, since entries that have been used are marked in it by setting their Kind to 0.
    TRightsArray group = b;
    TRightsArray result;
    TRightsArray conditional;
    result.reserve(a.size() + b.size());
    for (const TRightRec& own : a) {
        // Entries with a condition are not compared with others, as whether they apply is known
        // only for a concrete element. They are put aside and go to the end, where they can
        // override the unconditional ones.
        if (!own.Expression.empty()) {
            conditional.push_back(own);
            continue;
        }
        TRightRec* cover = nullptr;
        for (TRightRec& candidate : group)
            if (candidate.Kind != 0 && candidate.Expression.empty() && Covers(candidate, own)) {
                cover = &candidate;
                break;
            }
        if (cover) {
            result.push_back(*cover);
            // Marks the group entry as used: it replaces at most one own entry and is not appended
            // a second time below.
            cover->Kind = 0;
        } else {
            result.push_back(own);
        }
    }
    TRightsArray groupConditional;
    for (const TRightRec& entry : group) {
        if (!entry.Expression.empty()) {
            groupConditional.push_back(entry);
            continue;
        }
        if (entry.Kind == 0) continue;
        bool redundant = false;
        // The result already contains the group entries appended in earlier rounds, so a repeated
        // class entry within the group is dropped too.
        for (const TRightRec& present : result)
            if (Redundant(entry, present)) {
                redundant = true;
                break;
            }
        if (!redundant) result.push_back(entry);
    }
    result.insert(result.end(), conditional.begin(), conditional.end());
    result.insert(result.end(), groupConditional.begin(), groupConditional.end());
    return result;
}

// Layout: a two-byte count, then for each entry kind, flags, class, object, member and expression.
// An entry with both texts empty takes 1 + 1 + 8 + 8 + 2 + 2 = 22 bytes. Class and object are
// written as addresses, so the value has meaning only within the running process and while both
// still exist. Any change here needs the same change in DecodeRights.
std::string EncodeRights(const TRightsArray& rights) {
    std::string out;
    const size_t count = rights.size() > 0xFFFF ? 0xFFFF : rights.size();
    PutInt(out, count, 2);
    for (size_t i = 0; i < count; ++i) {
        const TRightRec& r = rights[i];
        PutInt(out, r.Kind, 1);
        PutInt(out, (r.Granted ? 1u : 0u) | (r.ObjectEntry ? 2u : 0u), 1);
        PutInt(out, reinterpret_cast<uintptr_t>(r.Class), 8);
        PutInt(out, reinterpret_cast<uintptr_t>(r.Object), 8);
        PutText(out, r.Member);
        PutText(out, r.Expression);
    }
    return out;
}

TRightsArray DecodeRights(const std::string& value) {
    TRightsArray rights;
    // An empty value means no entries; an encoded empty list is not empty itself but holds the two
    // count bytes.
    if (value.empty()) return rights;
    size_t at = 0;
    const size_t count = static_cast<size_t>(GetInt(value, at, 2));
    rights.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        TRightRec r;
        r.Kind = static_cast<uint8_t>(GetInt(value, at, 1));
        const uint64_t flags = GetInt(value, at, 1);
        r.Granted = (flags & 1u) != 0;
        r.ObjectEntry = (flags & 2u) != 0;
        r.Class = reinterpret_cast<TClass>(static_cast<uintptr_t>(GetInt(value, at, 8)));
        r.Object = reinterpret_cast<TKernObjectId*>(static_cast<uintptr_t>(GetInt(value, at, 8)));
        r.Member = GetText(value, at);
        r.Expression = GetText(value, at);
        rights.push_back(std::move(r));
    }
    return rights;
}

// Walks the whole list and lets the last matching entry decide; defaultResult stands if none
// matches. Entries with a condition or for a single object are passed over, because there is no
// element to test them on. The member name must come in upper case, as OwnRights stores it.
bool ClassRightOf(const TRightsArray& rights, int kind, TClass cls, const std::string& member, bool defaultResult) {
    bool result = defaultResult;
    for (const TRightRec& r : rights) {
        // An admin entry ends the walk at once, so its position and the denies around it do not
        // matter.
        if (r.Kind == kRightAdmin) return true;
        if (!r.Expression.empty() || r.ObjectEntry || !RightKindIncludes(r.Kind, kind)) continue;
        if (cls) {
            if (!r.Class || !cls->InheritsFrom(r.Class)) continue;
            // A question about the whole class (empty member) is also answered no by a deny on one
            // member, while a grant on one member does not answer it. With grant read on A, then
            // deny read on A for member X, the answer is no for X and for the whole class, but yes
            // for member Y.
            if (r.Member.empty())
                result = r.Granted;
            else if (member == r.Member)
                result = r.Granted;
            else if (member.empty() && !r.Granted)
                result = false;
        } else if (!r.Class) {
            result = r.Granted;
        }
    }
    return result;
}

// Like ClassRightOf the last matching entry wins, but here entries for single objects and entries
// with a condition count as well.
bool ElementRightOf(const TRightsArray& rights, int kind, TKernObject* element, const std::string& member,
                    bool defaultResult, const TRightsExpressionEvaluator& evaluate) {
    TClass cls = element ? element->ClassType() : nullptr;
    TKernObjectId* id = element ? element->GetId() : nullptr;
    bool result = defaultResult;
    for (const TRightRec& r : rights) {
        if (r.Kind == kRightAdmin) return true;
        if (!RightKindIncludes(r.Kind, kind)) continue;
        // An object entry is matched by the identity of its id alone, a class entry by
        // inheritance. Without an element neither can apply, so evaluate is not called with a null
        // element.
        const bool applies = r.ObjectEntry ? (element && r.Object == id) : (cls && r.Class && cls->InheritsFrom(r.Class));
        if (!applies) {
            // With no element, only entries without class, object and condition have a say.
            if (!element && !r.Class && !r.ObjectEntry && r.Expression.empty()) result = r.Granted;
            continue;
        }
        // Unlike in ClassRightOf, a deny on one member leaves a question without a member
        // untouched.
        if (!r.Member.empty() && (member.empty() || member != r.Member)) continue;
        if (r.Expression.empty()) {
            result = r.Granted;
            continue;
        }
        try {
            // A condition that is not met leaves the result of the earlier entries standing.
            if (evaluate(r, element)) result = r.Granted;
        } catch (const std::exception& error) {
            LogError("busers", Format("Error in rights-expression (%s:%s): %s",
                                      {ClassExpressionName(element), r.Expression, std::string(error.what())}));
            // A condition that cannot be decided never lifts a deny.
            if (!r.Granted) result = false;
        }
    }
    return result;
}

}  // namespace kalmor

// ------------------------------------------------ effective rights of users

namespace kalmor {

// Without a subscriber this does nothing, so callers can pass null when they only want to read.
// Lists also need the item and order events, since their content can change without any single
// value changing.
void WatchMember(TKernMember* member, TKernSubscriber* subscriber, int requestedEvent) {
    if (!subscriber || !member) return;
    if (member->InheritsFrom(TKernList::StaticClass()))
        member->AddSubscription(subscriber,
                                KernEventSet({EventItemAdded, EventItemRemoved, EventItemReplaced, EventOrderChanged,
                                              EventValueChanged}),
                                requestedEvent);
    else
        member->AddSubscription(subscriber, KernEventSet({EventValueChanged}), requestedEvent);
}

namespace {

// A null counts as 0, so records without an order index sort together with those that have index
// 0.
int32_t IntOf(TBAInteger* member) { return member->IsNull() ? 0 : member->GetAsInteger(); }

// The user's or group's own rights in the order of their order index.
TRightsArray OwnRights(TAbstractUser* user, TKernSubscriber* subscriber) {
    TKernMultiLink* records = user->RechteMember();
    WatchMember(records, subscriber, RequestResubscribe);
    std::vector<TBenutzerRecht*> ordered;
    for (int i = 0; i < records->Count(); ++i)
        if (auto* record = dynamic_cast<TBenutzerRecht*>(records->GetKernObject(i))) ordered.push_back(record);
    // The sort must be stable: records with equal indexes keep the order of the list, and that
    // order decides which entry wins.
    std::stable_sort(ordered.begin(), ordered.end(), [](TBenutzerRecht* a, TBenutzerRecht* b) {
        return IntOf(a->OrderIdxMember()) < IntOf(b->OrderIdxMember());
    });
    TRightsArray rights;
    for (TBenutzerRecht* record : ordered) {
        // The members are watched before the type is checked, so a record skipped for lack of a
        // type is looked at again once it gets one.
        for (TKernMember* m : {static_cast<TKernMember*>(record->RechtTypMember()), static_cast<TKernMember*>(record->MemberNameMember()),
                               static_cast<TKernMember*>(record->ExpressionMember()), static_cast<TKernMember*>(record->GrantDenyMember()),
                               static_cast<TKernMember*>(record->OrderIdxMember())})
            WatchMember(m, subscriber, RequestResubscribe);
        auto* objectRecord = dynamic_cast<TObjektRecht*>(record);
        auto* classRecord = dynamic_cast<TClassRecht*>(record);
        if (objectRecord) WatchMember(objectRecord->eintragMember(), subscriber, RequestResubscribe);
        if (classRecord) WatchMember(classRecord->KlassenMember(), subscriber, RequestResubscribe);
        TRechtTyp* type = record->RechtTypObject();
        if (!type) continue;
        WatchMember(type->IdxMember(), subscriber, RequestResubscribe);
        TRightRec r;
        r.Kind = static_cast<uint8_t>(IntOf(type->IdxMember()) & 0xFF);
        // Stored in upper case because the walks and the merge compare names exactly;
        // HasClassRight and HasElementRight fold the name asked for in the same way.
        r.Member = text::UpperCase(record->MemberNameMember()->GetStringRepresentation(1));
        r.Expression = record->ExpressionMember()->GetStringRepresentation(1);
        r.Granted = IsTrue(record->GrantDenyMember());
        if (TEintrag* entry = objectRecord ? objectRecord->eintragObject() : nullptr) {
            r.ObjectEntry = true;
            r.Object = entry->GetId();
            r.Class = entry->ClassType();
        } else if (classRecord) {
            // Only the first class in the record's list is used. Without one the entry has no
            // class and answers only questions asked without a class.
            TKernClassRTInfo* cls = classRecord->KlassenMember()->Items(0);
            r.Class = cls ? cls->GetObjectClass() : nullptr;
        }
        rights.push_back(std::move(r));
    }
    return rights;
}

// The decoded list of the user's EffRights (the last value decoded is kept).
const TRightsArray& EffectiveRights(TAbstractUser* user) {
    // One list per thread, keyed by the encoded value and not by the user. The returned reference
    // is overwritten by the next call on this thread that meets a different value, so a caller
    // that may trigger such a call must copy the list first.
    thread_local std::string lastValue;
    thread_local TRightsArray lastRights;
    std::string value = user->EffRightsMember()->GetStringRepresentation(1);
    if (value != lastValue) {
        // Decoding comes before the key is stored: if it throws, the old value and the old list
        // still belong together.
        lastRights = DecodeRights(value);
        lastValue = std::move(value);
    }
    return lastRights;
}

bool EvaluatesTrue(TKernIndirectElement& result) {
    auto* value = dynamic_cast<TKernAttribute*>(result.GetHeldValue());
    // A result that is no attribute, or is null, counts as a condition not met.
    if (!value) return false;
    Variant v = value->GetAsVariant();
    return !v.IsEmptyOrNull() && v.AsBoolean();
}

TKernOcl& RightsEvaluator() { return GetUserRightOcl(); }

}  // namespace

// Own rights come first, then each group's effective list is merged in, in the order of the
// groups. Only a TProjektbearbeiter takes in groups; for other users the own rights are the whole
// result.
void TAbstractUser::DeriveEffRights(TKernElement* member, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? EffRightsSubscriber_.get() : nullptr;
    TRightsArray rights = OwnRights(this, subscriber);
    if (auto* user = dynamic_cast<TProjektbearbeiter*>(this)) {
        TKernMultiLink* groups = user->gruppenMember();
        WatchMember(groups, subscriber, RequestResubscribe);
        for (int i = 0; i < groups->Count(); ++i) {
            auto* group = dynamic_cast<TAbstractUser*>(groups->GetKernObject(i));
            if (!group) continue;
            // A user's list depends on the lists of the groups, so a change in a group has to
            // reach its members.
            WatchMember(group->EffRightsMember(), subscriber, RequestResubscribe);
            rights = MergeRights(rights, DecodeRights(group->EffRightsMember()->GetStringRepresentation(1)));
        }
    }
    static_cast<TBAxonBlob*>(member)->SetStringRepresentation(1, EncodeRights(rights));
}

bool TProjektbearbeiter::HasClassRight(int32_t kind, TClass cls, const std::string& memberName, bool defaultResult,
                                       TKernSubscriber* subscriber, int32_t requestedEvent) {
    WatchMember(EffRightsMember(), subscriber, requestedEvent);
    return ClassRightOf(EffectiveRights(this), kind, cls, text::UpperCase(memberName), defaultResult);
}

bool TProjektbearbeiter::HasElementRight(int32_t kind, TKernObject* element, const std::string& memberName,
                                         bool defaultResult, TKernSubscriber* subscriber, int32_t requestedEvent) {
    WatchMember(EffRightsMember(), subscriber, requestedEvent);
    // A copy: an expression may navigate to users whose rights are decoded meanwhile.
    const TRightsArray rights = EffectiveRights(this);
    return ElementRightOf(rights, kind, element, text::UpperCase(memberName), defaultResult,
                          [&](const TRightRec& entry, TKernObject* object) {
                              TKernIndirectElement result;
                              // The subscriber is handed on so that the answer can also follow the
                              // values the expression reads, not just the list of rights.
                              RightsEvaluator().Evaluate(entry.Expression, object, subscriber,
                                                         requestedEvent == RequestResubscribe, &result);
                              return EvaluatesTrue(result);
                          });
}

// Climbs the chain of leaders and succeeds when other is a leader on it or the deputy of one. If B
// leads A and C leads B, asking A about C fails at B, then asks B, whose leader is C, and returns
// true.
bool TProjektbearbeiter::HasTeamleiterRight(TProjektbearbeiter* other, TKernSubscriber* subscriber,
                                            int32_t requestedEvent, TKernObjectList* recursion) {
    std::unique_ptr<TKernObjectList> ownList;
    if (!recursion) {
        ownList.reset(new TKernObjectList(GetKernSystem()));
        recursion = ownList.get();
    }
    // Leaders may form a circle; a user met a second time ends the climb with no. The outermost
    // call owns the list, and the recursive calls share it.
    if (recursion->IndexOfId(GetId()) >= 0) return false;
    recursion->AddKernObject(this);
    WatchMember(TeamleiterMember(), subscriber, requestedEvent);
    if (other) WatchMember(other->EffRightsMember(), subscriber, requestedEvent);
    TProjektbearbeiter* leader = TeamleiterObject();
    // The right is asked without a class and with no as the default, so being leader or deputy is
    // not enough on its own. No subscriber is passed here; the watch on the other user's rights
    // above stands in for it.
    if (!leader || !other || !other->HasClassRight(kRightTeamLeader, nullptr, "", false)) return false;
    WatchMember(leader->StellvertreterMember(), subscriber, requestedEvent);
    if (other == leader || other == leader->StellvertreterObject()) return true;
    return leader->HasTeamleiterRight(other, subscriber, requestedEvent, recursion);
}

}  // namespace kalmor
