#pragma once
// Typed links between entries: what code outside the link classes needs of
// them besides the operations of the generated classes.
//
// Typed links and folders (BLinkTypes.cpp, BLinkContainers.cpp, BLinkEintrag.cpp, BOrdner.cpp;
// the shared helpers in BLinks.cpp): wrapper link types write the model member that their role
// names (WrapperAccessCheckName, WrapperWriteableLinkMember); generic link types keep their
// links in stored containers and ask the table link whether a target's container is still used
// before deleting it; custom link types store one TCustomLink per link. The one object of a link
// type or singleton folder class comes from LinkTypInstance<T>() / SingletonOrdnerOf<T>() (the
// class operations GetInstance cannot name their class). An SQL folder runs its author's
// condition as the folder's definition, but only its first statement (PrepareUserSql) and only
// as a read: after the pending changes are saved, outside any write transaction, so Firebird
// runs it in the read-only transaction of its queries; an expression folder evaluates its
// expression with an element filter that leaves out members the user may not read. A filtered
// SQL link container without a role, or with a role that is not a wrapper role, raises
// EKernInternal ("TSqlLinkcontainer: Rolle = nil.", "TSqlLinkContainer: Rolle is not
// TWrapperlinkRolle.") in every build.
#include <string>
#include <vector>

#include "business/BusinessClasses.h"

namespace kalmor {

// The one object of a link type class (the concrete wrapper link types):
// the first object of the class's extent in the default object space, or a
// new one when the extent is empty.
TLinkTyp* GetLinkTypInstance(TClass linkTypClass);
template <class T>
T* LinkTypInstance() {
    return static_cast<T*>(GetLinkTypInstance(T::StaticClass()));
}

// The one object of a singleton folder class: the first object of the
// class's extent, or one created inside a system context.
TSingletonOrdner* SingletonOrdnerInstance(TClass folderClass);
template <class T>
T* SingletonOrdnerOf() {
    return static_cast<T*>(SingletonOrdnerInstance(T::StaticClass()));
}

// The name under which the rights of a wrapper role's member are checked:
// linkMember, else EintraegeExp; zusatzfeldobj('X') (any case) gives X.
std::string WrapperAccessCheckName(TWrapperLinkRolle* role, TKernSubscriber* subscriber = nullptr,
                                   int32_t requestedEvent = RequestReevaluate);
// The member of the entry that a wrapper role writes: the member named by
// linkMember (else EintraegeExp), or for zusatzfeldobj(...) the member the
// expression yields; nullptr when there is none.
TKernMember* WrapperWriteableLinkMember(TWrapperLinkRolle* role, TUserEintrag* entry);

// What the link and folder classes ask of the session and the save step.
namespace links {
// The session of the process; nullptr before the start-up made it.
TQorSession* Session();
// Whether the session's user may create objects of the class.
bool MayCreate(TKernClassRTInfo* classInfo, TKernSubscriber* subscriber = nullptr);
// Comma text of the expression names of the non-abstract classes (in the
// order of the object space's class list) that conform to one of the bases
// (base by base) and that the user may create.
std::string CreateableClassNames(TKernObject* anyObject, const std::vector<TKernClassRTInfo*>& bases,
                                 TKernSubscriber* subscriber);
// The first object of the class's extent in the default object space, or a
// new one (made inside a system context when asked).
TKernObject* FirstOrNewObject(TClass cls, bool inSystemContext);
// Adds the objects of a value: all of a list, the object of a reference, an
// object itself.
void AddObjects(TKernElement* value, TKernObjectList* list);
// The first class of a type list, nullptr for an empty one.
TKernClassRTInfo* FirstClass(TBATypeList* types);
// Fills the list with the objects of the class that match a user's SQL
// condition (its first statement, prepared for the dialect; the order: the
// given one, else the condition's own order-by columns), as far as the
// session's user may read them, and only outside a write transaction.
// Raises what the check or the database raises. The condition is checked
// (names only what the user may read, no other sub-selects) unless it is the
// program's own text with values only as literals (checkCondition false).
void FetchByUserSql(TKernSystem* system, TKernClassRTInfo* cls, const std::string& preparedWhere, std::string order,
                    TKernObjectList* list, bool checkCondition = true);
}  // namespace links

}  // namespace kalmor
