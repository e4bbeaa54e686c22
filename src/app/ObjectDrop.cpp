/*
 * Decides what happens when dragged objects land on a form element, and carries it out where no
 * choice is left to the user. DropObjects resolves the target, checks that the objects share an
 * entry class, and then takes one of two paths: a folder or link container gets one executed
 * command per object, while an entry gets back the roles that fit them all. In the second case
 * nothing is changed here; the caller picks a role and continues with PrepareDropLink.
 */
#include "app/ObjectDrop.h"

#include <algorithm>

#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"

namespace kalmor {

namespace {

bool IsEntryClass(const TKernClassRTInfo* info) {
    return info && info->GetObjectClass() && info->GetObjectClass()->InheritsFrom(TUserEintrag::StaticClass());
}

std::vector<TLinkRolle*> LinkableRoles(TUserEintrag* target, TUserEintrag* object) {
    std::unique_ptr<TKernObjectList> list(
        TKernObjectList::CreateTypedList(target->GetKernSystem(), TLinkRolle::StaticClass()));
    target->GetLinkableRollen(object, list.get());
    std::vector<TLinkRolle*> roles;
    for (int i = 0; i < list->Count(); ++i) roles.push_back(static_cast<TLinkRolle*>(list->GetKernObject(i)));
    return roles;
}

}  // namespace

TKernClassRTInfo* CommonClassOf(const std::vector<TKernObject*>& objects) {
    if (objects.empty()) return nullptr;
    // Climbs from the first object's class until every object conforms: for two sibling classes
    // the start fails on the second object, and the next step, their shared parent, is the answer.
    // Null comes out when the ancestors run out.
    TKernClassRTInfo* common = objects.front()->GetKernClassRTInfo();
    auto coversAll = [&objects](TKernClassRTInfo* info) {
        return std::all_of(objects.begin(), objects.end(),
                           [info](TKernObject* o) { return o->GetKernClassRTInfo()->ConformsTo(info); });
    };
    while (common && !coversAll(common)) common = common->GetSuperClass();
    return common;
}

TKernObject* DropTargetObject(TKernElement* target) {
    if (!target) return nullptr;
    if (auto* object = dynamic_cast<TKernObject*>(target)) return object;
    return dynamic_cast<TKernObject*>(target->GetValue());
}

TDropAnswer DropObjects(TKernElement* targetElement, const std::vector<TKernObject*>& objects) {
    TKernObject* target = DropTargetObject(targetElement);
    if (objects.empty() || !target || !IsEntryClass(CommonClassOf(objects))) return {};
    std::vector<TUserEintrag*> entries;
    // The casts hold because the common class inherits from TUserEintrag, so each object does too.
    for (TKernObject* object : objects) entries.push_back(static_cast<TUserEintrag*>(object));

    auto* folder = dynamic_cast<TOrdner*>(target);
    auto* container = dynamic_cast<TLinkContainer*>(target);
    if (folder || container) {
        // All entries are checked before the first command runs, so one refused entry leaves the
        // target unchanged.
        const bool admitted = std::all_of(entries.begin(), entries.end(), [&](TUserEintrag* entry) {
            // A folder takes its Types and their descendants.
            return folder ? folder->TypesMember()->Accepts(entry->GetKernClassRTInfo()) : container->AllowLink(entry);
        });
        if (!admitted) return {TDropOutcome::Refused, {}};
        for (TUserEintrag* entry : entries) {
            if (folder) {
                TCmdAddToOrdner add;
                add.Folder = folder;
                add.Entry = entry;
                add.Execute();
            } else {
                TCmdMakeLink link;
                link.Role = container->RolleObject();
                link.Source = container->GetParent();
                link.Target = entry;
                link.Execute();
            }
        }
        return {TDropOutcome::Done, {}};
    }

    auto* targetEntry = dynamic_cast<TUserEintrag*>(target);
    if (!targetEntry) return {};
    std::vector<TLinkRolle*> roles = LinkableRoles(targetEntry, entries.front());
    // Keeps the intersection in the first entry's order: roles r1, r2, r3 for the first and r3, r1
    // for the second leave r1, r3. An empty list ends the loop early.
    for (size_t i = 1; i < entries.size() && !roles.empty(); ++i) {
        const std::vector<TLinkRolle*> further = LinkableRoles(targetEntry, entries[i]);
        std::erase_if(roles, [&further](TLinkRolle* role) {
            return std::find(further.begin(), further.end(), role) == further.end();
        });
    }
    if (roles.empty()) return {};
    return {TDropOutcome::Roles, std::move(roles)};
}

std::unique_ptr<TCmdMakeLink> PrepareDropLink(TUserEintrag* target, TLinkRolle* role) {
    auto command = std::make_unique<TCmdMakeLink>();
    command->Source = target;
    command->Role = role;  // of the current session, as every command
    return command;
}

}  // namespace kalmor
