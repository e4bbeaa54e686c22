/*
 * Lets upgrade steps find settings and objects of the default system and read or write their
 * members by name. A lookup goes from the class to its entry in the model, then to the class
 * extent or an SQL condition, and comes back as a plain vector of pointers. Typed member access
 * goes through MemberAs, which turns a wrong kind of member into an exception, so the step stops
 * and its transaction is rolled back.
 */
#include "dbsetup/UpgradeStepSupport.h"

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "persistence/sysdb/qorSystemDb.h"

namespace kalmor::upgrade {

TProperty* Setting(const std::string& name) { return TProperty::PropertyByName(name); }

void DeleteSetting(const std::string& name) {
    if (TProperty* setting = Setting(name)) setting->Delete();
}

void RemoveUserCopies(const std::string& name) {
    const std::string literal = Quoted(name);
    // The root rows go first, because they are found through the property rows; once those are
    // deleted, nothing would tell which root rows belonged to them. Rows with bearbeiter -1 stay
    // in both tables.
    ExecuteSql("delete from businessclassesroot where kern_id in (select kern_id from property where bearbeiter<>-1 "
               "and propertyname=" + literal + ")");
    ExecuteSql("delete from property where bearbeiter<>-1 and propertyname=" + literal);
}

namespace {

TKernClassRTInfo* InfoOf(TClass cls) {
    // A class the model does not know ends here with an exception, so AllOf and Fetch can use the
    // result without a test.
    TKernClassRTInfo* info = TKernSystem::DefaultSystem()->GetSystemRTInfo()->GetClasses().FindByClass(cls);
    if (!info) throw Exception("upgrade step: class not in the model");
    return info;
}

std::vector<TKernObject*> ToVector(TKernObjectList& list) {
    std::vector<TKernObject*> objects;
    for (int i = 0; i < list.Count(); ++i)
        if (TKernObject* object = list.GetKernObject(i)) objects.push_back(object);
    return objects;
}

template <class T>
T* MemberAs(TKernObject* object, const std::string& member) {
    // dynamic_cast gives null for a member of another type and also for a null pointer, so both
    // cases reach the exception below.
    auto* typed = dynamic_cast<T*>(object->MemberByName(member));
    if (!typed) throw Exception("upgrade step: member " + member + " is not of the expected kind");
    return typed;
}

}  // namespace

std::vector<TKernObject*> AllOf(TClass cls) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClass* extent = system->GetClassByIndex(InfoOf(cls)->GetTopSortedIndex());
    // The pointers are copied out of the extent, so a step can create or delete objects while it
    // loops over the result without shifting the positions it walks.
    std::vector<TKernObject*> objects;
    if (!extent) return objects;
    for (int i = 0; i < extent->Count(); ++i)
        if (TKernObject* object = extent->GetKernObject(i)) objects.push_back(object);
    return objects;
}

std::vector<TKernObject*> Fetch(TClass cls, const std::string& where) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernObjectList list(system);
    system->FetchObjectsBySQLCondition(&list, InfoOf(cls), where, "");
    // The list is local to this call, so its pointers are copied out before it is destroyed.
    return ToVector(list);
}

TKernObject* ByAttr(TClass cls, const std::string& attribute, const std::string& value) {
    return TBusinessClassesRoot::GetByAttr(cls, attribute, value);
}

std::string Text(TKernObject* object, const std::string& member) {
    TKernMember* m = object->MemberByName(member);
    // String attributes are read directly; other kinds of member fall back to their string
    // representation, so Text also serves numbers and value sets.
    if (auto* s = dynamic_cast<TBAString*>(m)) return s->GetAsString();
    return m->GetStringRepresentation(1);
}

void SetText(TKernObject* object, const std::string& member, const std::string& value) {
    TKernMember* m = object->MemberByName(member);
    if (auto* s = dynamic_cast<TBAString*>(m))
        s->SetAsString(value);
    else
        m->SetStringRepresentation(1, value);
}

void SetBool(TKernObject* object, const std::string& member, bool value) {
    MemberAs<TBABoolean>(object, member)->SetAsBoolean(value);
}

bool Bool(TKernObject* object, const std::string& member) {
    auto* b = MemberAs<TBABoolean>(object, member);
    // A null boolean reads as false.
    return !b->IsNull() && b->GetAsBoolean();
}

void SetInt(TKernObject* object, const std::string& member, int32_t value) {
    MemberAs<TBANumeric>(object, member)->SetAsInteger(value);
}

int32_t Code(TKernObject* object, const std::string& member) {
    auto* v = MemberAs<TBAValueSet>(object, member);
    return v->IsNull() ? -1 : v->GetValueCode();
}

void SetCode(TKernObject* object, const std::string& member, int32_t code) {
    MemberAs<TBAValueSet>(object, member)->SetByInteger(code);
}

TKernObject* Link(TKernObject* object, const std::string& member) {
    return MemberAs<TKernObjectReference>(object, member)->GetKernObject();
}

void SetLink(TKernObject* object, const std::string& member, TKernObject* target) {
    MemberAs<TKernObjectReference>(object, member)->SetKernObject(target);
}

TKernMultiLink* Many(TKernObject* object, const std::string& member) {
    return MemberAs<TKernMultiLink>(object, member);
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    // The text O'Neil becomes 'O''Neil', and an empty text becomes ''.
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace kalmor::upgrade
