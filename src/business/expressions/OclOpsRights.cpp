// Rights tests in expressions: may the logged-in user read or write a
// member, create objects of a class, delete, execute or view an object; does
// an employee hold a named right; for whom may an employee record services.
//
// The employee's own rights and the users he records for are answered only
// to who may see that employee's rights: an administrator, the employee
// himself, and the program inside a system context; anyone else gets false
// or an empty list.
#include "business/BusinessClasses.h"
#include "business/expressions/OclOpsSupport.h"
#include "business/common/glbProjekt.h"
#include "business/users/RecordableUsers.h"
#include "business/users/RightKinds.h"
#include "business/users/qorSecurityUtils.h"
#include "business/common/qorSessionAccess.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"

namespace kalmor {

namespace {

using namespace oclops;

// The receiver's member or custom field, checked with the right kind.
bool MemberRight(const TKernOclSymbol& s, TKernOclNode* a0, TKernOclNode* a1, int32_t kind,
                 TKernSubscriber* subscriber) {
    auto* object = ObjectOf<TBusinessClassesRoot>(s, a0);
    if (!object) return false;
    const std::string name = s.ElementAsString(a1);
    // An empty name never counts as existing. CheckRight with an empty name is how ObjectRight
    // asks about the whole object, so letting it through would answer a different question.
    bool exists = !name.empty() && object->FindMemberByName(name) != nullptr;
    // Custom fields are looked up only on a TUserEintrag, and only when no member has the name.
    if (!exists)
        if (auto* entry = dynamic_cast<TUserEintrag*>(object)) exists = !name.empty() && entry->FindZusatzfeldKlasse(name);
    // An unknown name gives false without asking CheckRight.
    return exists && object->CheckRight(glbProjekt::Session(), kind, name, subscriber);
}

// The receiver object's right of the kind, without a member.
bool ObjectRight(const TKernOclSymbol& s, TKernOclNode* a0, int32_t kind, TKernSubscriber* subscriber,
                 bool persistentOnly) {
    auto* object = ObjectOf<TBusinessClassesRoot>(s, a0);
    // With persistentOnly, objects of a class that is not persistent get false whatever the user's
    // rights. Of the operations below only isDeletable asks for this.
    if (!object || (persistentOnly && !object->GetKernClassRTInfo()->GetPersistent())) return false;
    return object->CheckRight(glbProjekt::Session(), kind, "", subscriber);
}

// Whether the logged-in user may see the employee's rights.
bool MaySeeRightsOf(TProjektbearbeiter* employee) {
    // Inside a system context the answer is true before the session or its login is looked at.
    if (glbProjekt::SystemContextCount() > 0) return true;
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    // Without a login nobody may see the rights. The employee himself is recognized by being the
    // same object as the login, and the administrator right is asked only when that fails.
    return login && (login == employee || login->HasClassRight(kRightAdmin, nullptr, "", false));
}

// One list of names drives the declarations, as for the list operations, but here every operation
// is declared impure.
#define KALMOR_RIGHTS_OPERATIONS(X)                                                                       \
    X(IsMemberReadable) X(IsMemberWritable) X(IsCreatable) X(IsDeletable) X(IsExecutable) X(IsViewable)   \
    X(HasRight) X(GetTrackingUsers)
KALMOR_RIGHTS_OPERATIONS(KALMOR_OCL_IMPURE_OPERATION)

#define KALMOR_MEMBER_RIGHT(Class, Name, Kind)                                                            \
    void TBOS_##Class::Init() {                                                                           \
        InitSymbol(Name, {ModelClass(GetHelp(), "BusinessClassesRoot"), GetHelp()->StringType}, dmNone,   \
                   GetHelp()->BooleanType, true);                                                         \
    }                                                                                                     \
    KALMOR_OCL_EVALUATE(Class) { GetHelp()->SetBooleanResult(result, MemberRight(*this, a0, a1, Kind, subscriber)); }
KALMOR_MEMBER_RIGHT(IsMemberReadable, "isMemberReadable", kRightRead)
KALMOR_MEMBER_RIGHT(IsMemberWritable, "isMemberWritable", kRightWrite)

#define KALMOR_OBJECT_RIGHT(Class, Name, Kind, PersistentOnly)                                            \
    void TBOS_##Class::Init() {                                                                           \
        InitSymbol(Name, {ModelClass(GetHelp(), "BusinessClassesRoot")}, dmNone, GetHelp()->BooleanType, true); \
    }                                                                                                     \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        GetHelp()->SetBooleanResult(result, ObjectRight(*this, a0, Kind, subscriber, PersistentOnly));    \
    }
KALMOR_OBJECT_RIGHT(IsDeletable, "isDeletable", kRightDelete, true)
KALMOR_OBJECT_RIGHT(IsExecutable, "isExecutable", kRightExecute, false)
KALMOR_OBJECT_RIGHT(IsViewable, "isViewable", kRightView, false)

void TBOS_IsCreatable::Init() {
    // The receiver is a class, not an object, so the right can be asked before an object exists.
    InitSymbol("isCreatable", {GetHelp()->MetaType}, dmNone, GetHelp()->BooleanType, true);
}
KALMOR_OCL_EVALUATE(IsCreatable) {
    auto* type = dynamic_cast<TKernClassTypeInfo*>(ValueOf(a0));
    // A receiver that is not a class type leaves cls null, and the result is then false.
    const TClass cls = type ? type->GetClassRTInfo()->GetObjectClass() : nullptr;
    // The order matters: CheckCreate is reached only with a class derived from
    // TBusinessClassesRoot.
    GetHelp()->SetBooleanResult(result, cls && cls->InheritsFrom(TBusinessClassesRoot::StaticClass()) &&
                                            TBusinessClassesRoot::CheckCreate(cls, glbProjekt::Session(), subscriber));
}

void TBOS_HasRight::Init() {
    InitSymbol("hasRight", {ModelClass(GetHelp(), "Projektbearbeiter"), GetHelp()->StringType}, dmNone,
               GetHelp()->BooleanType, true);
}
KALMOR_OCL_EVALUATE(HasRight) {
    auto* employee = ObjectOf<TProjektbearbeiter>(*this, a0);
    // Code 0 is treated as no such right, so an unknown name gives false below instead of an
    // error.
    const int32_t code = RightNameToCode(ElementAsString(a1));
    // The conditions run from left to right: the employee's rights are read only after
    // MaySeeRightsOf has agreed. A caller who may not see them gets the same false as for a right
    // that is not held.
    GetHelp()->SetBooleanResult(result, employee && code != 0 && MaySeeRightsOf(employee) &&
                                            employee->HasClassRight(code, nullptr, "", false, subscriber,
                                                                    RequestReevaluate));
}

void TBOS_GetTrackingUsers::Init() {
    InitSymbol("getTrackingUsers", {ModelClass(GetHelp(), "Projektbearbeiter")}, dmNone,
               ModelList(GetHelp(), "Projektbearbeiter"), true);
}
KALMOR_OCL_EVALUATE(GetTrackingUsers) {
    auto* employee = ObjectOf<TProjektbearbeiter>(*this, a0);
    // Both a missing employee and a refused caller get an empty list, not nil, so expressions can
    // go on working with the result as a list.
    if (!employee || !MaySeeRightsOf(employee)) {
        NewObjectListResult(result);
        return;
    }
    // The result node itself is passed on and filled there, which is why no list is created on
    // this path.
    GetUsersForCurrentUser(employee, result, subscriber, RequestReevaluate);
}

}  // namespace

// Each key repeats the name its Init declares, so both have to change together.
void oclops::AddRightsOperations(Table& table) {
    table["isMemberReadable"] = Make<TBOS_IsMemberReadable>;
    table["isMemberWritable"] = Make<TBOS_IsMemberWritable>;
    table["isCreatable"] = Make<TBOS_IsCreatable>;
    table["isDeletable"] = Make<TBOS_IsDeletable>;
    table["isExecutable"] = Make<TBOS_IsExecutable>;
    table["isViewable"] = Make<TBOS_IsViewable>;
    table["hasRight"] = Make<TBOS_HasRight>;
    table["getTrackingUsers"] = Make<TBOS_GetTrackingUsers>;
}

}  // namespace kalmor
