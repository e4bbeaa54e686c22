/*
 * Creates, orders and checks the rights of a user or group, writing straight into the objects
 * passed in and keeping no state between calls. TargetClass is the hinge: it turns a right into
 * the class it names, and member names and expressions are checked against that class. The class
 * or object should therefore be set first; changing it later does not check the stored member or
 * expression again. The setters test their input before they write, so refused input leaves the
 * right as it was. Refusal is reported as false, except for expressions, where it is an exception
 * carrying the message.
 */
#include "gui/business/users/RightsEditorRules.h"

#include <algorithm>
#include <exception>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/users/qorSecurityUtils.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/xonAttributes.h"

namespace kalmor {

namespace {

// Null counts as 0, so a right without an order index sorts among those at 0, and a kind without
// an index matches none of the expression kinds.
int32_t IntOf(TBAInteger* member) { return member->IsNull() ? 0 : member->GetAsInteger(); }

// Null stands for no system, no name and an unknown name alike; callers that treat an empty name
// differently must test for it first.
TKernClassRTInfo* ClassNamed(TKernSystem* system, const std::string& name) {
    if (!system || name.empty()) return nullptr;
    return system->GetSystemRTInfo()->FindClassByExpressionName(name);
}

// The extent name has to be that of R, because the cast of the created object is unchecked. The
// right is linked to its owner but gets no order index here. Without an owner nothing is created.
template <class R>
R* NewRight(TAbstractUser* owner, const char* extent) {
    if (!owner) return nullptr;
    auto* right = static_cast<R*>(owner->GetKernSystem()->CreateNewObjectByExpressionName(extent));
    right->SetBenutzerObject(owner);
    return right;
}

// Whether the class is the listed class or one of its subclasses.
bool Accepts(TBATypeList* types, TKernClassRTInfo* cls) { return cls && types->Accepts(cls); }

}  // namespace

TClassRecht* NewClassRight(TAbstractUser* owner) { return NewRight<TClassRecht>(owner, "ClassRecht"); }
TObjektRecht* NewObjectRight(TAbstractUser* owner) { return NewRight<TObjektRecht>(owner, "ObjektRecht"); }

std::vector<TBenutzerRecht*> OrderedRights(TAbstractUser* owner) {
    std::vector<TBenutzerRecht*> rights;
    if (!owner) return rights;
    TKernMultiLink* list = owner->RechteMember();
    for (int i = 0; i < list->Count(); ++i)
        if (auto* right = dynamic_cast<TBenutzerRecht*>(list->GetKernObject(i))) rights.push_back(right);
    // The stable sort keeps rights with equal indexes in the order of the link list: indexes 2,
    // null, 0 come out as null, 0, 2.
    std::stable_sort(rights.begin(), rights.end(), [](TBenutzerRecht* a, TBenutzerRecht* b) {
        return IntOf(a->OrderIdxMember()) < IntOf(b->OrderIdxMember());
    });
    return rights;
}

void MoveRight(TBenutzerRecht* right, int step) {
    TAbstractUser* owner = right ? right->BenutzerObject() : nullptr;
    if (!owner) return;
    const std::vector<TBenutzerRecht*> rights = OrderedRights(owner);
    const auto at = std::find(rights.begin(), rights.end(), right);
    if (at == rights.end()) return;
    // The position in the sorted list is used and not the stored index, which may have gaps or
    // duplicates. With indexes 0, 5, 5 the last right is at position 2, and a step of -1 moves it
    // to 1.
    const auto from = static_cast<int32_t>(at - rights.begin());
    // The target may be -1 or one past the last position; it is passed on unchecked, so respecting
    // the ends is left to MoveAndRenumOrderIdx.
    MoveAndRenumOrderIdx(owner->RechteMember(), from, from + step, "OrderIdx");
}

// Keeps three states apart: a null flag, like an element that is no boolean, gives an empty text
// and not "verweigern".
std::string GrantDenyText(TKernElement* value) {
    auto* flag = dynamic_cast<TBABoolean*>(value);
    if (!flag || flag->IsNull()) return {};
    return Translate(flag->GetAsBoolean() ? "erteilen" : "verweigern");
}

// Only a flag explicitly set to false forbids denying; a missing kind or a null flag allows it.
bool MayDeny(TBenutzerRecht* right) {
    TRechtTyp* kind = right ? right->RechtTypObject() : nullptr;
    return !kind || kind->CanDenyMember()->IsNull() || kind->CanDenyMember()->GetAsBoolean();
}

TRightFields EditableRightFields(TBenutzerRecht* right) {
    TRightFields fields;
    TRechtTyp* kind = right ? right->RechtTypObject() : nullptr;
    if (!kind) return fields;
    fields.KlasseOrObjekt = IsTrue(kind->CanAssignToClassMember());
    fields.Member = IsTrue(kind->CanAssignToMembersMember());
    static const int32_t withExpression[] = {1, 2, 4, 5, 18, 20};
    const int32_t idx = IntOf(kind->IdxMember());
    // Both conditions are needed: kind 4 with a class allows an expression, kind 4 without a class
    // or kind 3 with one does not.
    fields.Expression = !right->GetClassName().empty() &&
                        std::find(std::begin(withExpression), std::end(withExpression), idx) != std::end(withExpression);
    return fields;
}

// For a class right this is the text of the whole list, while TargetClass yields just its first
// class.
std::string TargetClassText(TBenutzerRecht* right) {
    if (auto* classRight = dynamic_cast<TClassRecht*>(right)) return classRight->KlassenMember()->GetAsString();
    if (auto* objectRight = dynamic_cast<TObjektRecht*>(right)) {
        TEintrag* entry = objectRight->eintragObject();
        TKernClassRTInfo* info = entry ? entry->GetKernClassRTInfo() : nullptr;
        return info ? info->GetExpressionName() : std::string();
    }
    return {};
}

// With "Projekt,Rechnung" in a class right the answer is Projekt, so member names and expressions
// are checked against that class alone. A null right gives null, which callers rely on.
TKernClassRTInfo* TargetClass(TBenutzerRecht* right) {
    if (auto* classRight = dynamic_cast<TClassRecht*>(right)) return classRight->KlassenMember()->Items(0);
    if (auto* objectRight = dynamic_cast<TObjektRecht*>(right)) {
        TEintrag* entry = objectRight->eintragObject();
        return entry ? entry->GetKernClassRTInfo() : nullptr;
    }
    return nullptr;
}

// The text is taken as one class name and is not split at commas, so a successful write leaves at
// most one class in the list.
bool SetRightClassText(TClassRecht* right, const std::string& text) {
    if (!right) return false;
    const std::string name = text::Trim(text);
    if (name.empty()) {
        right->KlassenMember()->Clear();
        return true;
    }
    // The lookup comes before the list is cleared; the other way round, a mistyped name would wipe
    // the existing class.
    TKernClassRTInfo* cls = ClassNamed(right->GetKernSystem(), name);
    if (!cls) return false;
    right->KlassenMember()->Clear();
    right->KlassenMember()->Add(cls);
    return true;
}

bool SetObjectRightEntry(TBenutzerRecht* right, TKernObject* object) {
    // Both casts also turn null into null, so a missing right or object is refused like one of the
    // wrong type.
    auto* objectRight = dynamic_cast<TObjektRecht*>(right);
    auto* entry = dynamic_cast<TEintrag*>(object);
    if (!objectRight || !entry) return false;
    objectRight->SeteintragObject(entry);
    return true;
}

std::string ResolveMemberName(TBenutzerRecht* right, const std::string& typed) {
    TKernClassRTInfo* cls = TargetClass(right);
    // This normalised form of the typed text is what gets returned, whichever source matches: "
    // Name " becomes "name".
    const std::string wanted = text::LowerCase(text::Trim(typed));
    // A null right has no target class and ends here, so the code below may use the right without
    // a further check.
    if (!cls || wanted.empty()) return {};
    // 1. The class's attributes and association ends.
    if (TKernMemberRTInfo* member = cls->FindMemberByExpressionName(wanted);
        member && (member->IsAttribute() || member->IsRole()))
        return wanted;
    TKernSystem* system = right->GetKernSystem();
    // 2. The additional fields that apply to the class.
    TKernClass* fields = system->GetClassByExpressionName("ZusatzfeldKlasse");
    // The loop is skipped when the system does not have this class. A field counts only if its
    // class list accepts the target class and its name matches without regard to case.
    for (int i = 0; fields && i < fields->Count(); ++i)
        if (auto* field = dynamic_cast<TZusatzfeldKlasse*>(fields->GetKernObject(i));
            field && Accepts(field->KlassenMember(), cls) && text::LowerCase(TextOf(field->FieldNameMember())) == wanted)
            return wanted;
    // 3. The partner roles of the custom link roles that lead to the class.
    TKernClass* roles = system->GetClassByExpressionName("CustomLinkRolle");
    // The role that leads to the class serves only to find the link; the name compared is that of
    // the role at the other end.
    for (int i = 0; roles && i < roles->Count(); ++i)
        if (auto* role = dynamic_cast<TCustomLinkRolle*>(roles->GetKernObject(i));
            role && Accepts(role->TargetClassNameMember(), cls))
            if (TLinkRolle* partner = role->GetPartnerRolle();
                partner && text::LowerCase(TextOf(partner->BezeichnungMember())) == wanted)
                return wanted;
    return {};
}

bool SetRightMemberName(TBenutzerRecht* right, const std::string& typed) {
    if (!right) return false;
    // Blank input has to be handled before resolving, since ResolveMemberName returns an empty
    // text both for blank and for unknown names, and only the first may clear the member.
    if (text::Trim(typed).empty()) {
        right->MemberNameMember()->SetAsString("");
        return true;
    }
    const std::string resolved = ResolveMemberName(right, typed);
    if (resolved.empty()) return false;
    right->MemberNameMember()->SetAsString(resolved);
    return true;
}

std::string RightExpressionError(TBenutzerRecht* right, const std::string& expression) {
    if (text::Trim(expression).empty()) return {};
    try {
        TKernClassRTInfo* cls = TargetClass(right);
        TKernSystem* system = right ? right->GetKernSystem() : TKernSystem::FindDefaultSystem();
        // An expression is checked in the context of the class if there is one, otherwise in that
        // of the whole system; without either the context stays null.
        TKernMetaElement* context = nullptr;
        if (cls)
            context = cls->GetClassTypeInfo();
        else if (system)
            context = system->GetSystemTypeInfo();
        // The resulting type is dropped; what counts is whether the check throws.
        GetUserRightOcl().ExpressionType(expression, context, true);
        return {};
    } catch (const std::exception& error) {
        const std::string message = error.what();
        // An empty return value means valid, so an exception without a message must be given a
        // general text or the expression would pass.
        return message.empty() ? Translate("Ungültige Expression.") : message;
    }
}

void SetRightExpression(TBenutzerRecht* right, const std::string& expression) {
    if (!right) return;
    const std::string error = RightExpressionError(right, expression);
    if (!error.empty()) throw EGuiError(error);
    // The text is stored as typed, without trimming; a blank one counts as valid and is written
    // too.
    right->ExpressionMember()->SetAsString(expression);
}

std::vector<TRechtTyp*> RightKindsFor(TKernSystem* system, const std::string& classText) {
    std::vector<TRechtTyp*> kinds;
    if (!system) return kinds;
    // Without a comma, find gives npos and substr takes the whole text; "Projekt, Rechnung" gives
    // "Projekt".
    const std::string first = text::Trim(classText.substr(0, classText.find(',')));
    TKernClassRTInfo* cls = ClassNamed(system, first);
    TKernClass* extent = system->GetClassByExpressionName("RechtTyp");
    // An empty name lets every kind through, but an unknown one leaves cls null, which Accepts
    // refuses, so the result is then empty.
    for (int i = 0; i < extent->Count(); ++i)
        if (auto* kind = dynamic_cast<TRechtTyp*>(extent->GetKernObject(i));
            kind && (first.empty() || Accepts(kind->TypesMember(), cls)))
            kinds.push_back(kind);
    // The translated designations are compared, so the order follows the language of the
    // interface.
    std::stable_sort(kinds.begin(), kinds.end(), [](TRechtTyp* a, TRechtTyp* b) {
        return CompareTextLocale(Translate(TextOf(a->BezeichnungMember())), Translate(TextOf(b->BezeichnungMember()))) < 0;
    });
    return kinds;
}

// Lists the attributes and association ends that ResolveMemberName tries first. Additional fields
// and partner roles are not among them, although they are accepted when typed. Names keep their
// own spelling here.
std::vector<std::string> MemberNamesOf(TKernClassRTInfo* cls) {
    std::vector<std::string> names;
    if (!cls) return names;
    TKernMemberRTInfoList& members = cls->GetMembers();
    for (int i = 0; i < members.Count(); ++i)
        if (auto* member = dynamic_cast<TKernMemberRTInfo*>(members.GetItem(i));
            member && (member->IsAttribute() || member->IsRole()))
            names.push_back(member->GetExpressionName());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return text::CompareText(a, b) < 0; });
    return names;
}

}  // namespace kalmor
