/*
 * Writes optional settings to the roles of a link type and creates roles by their class name.
 * SetLinkRole does the writing for both other paths: MakeLinkRole calls it on a new role, which it
 * returns without attaching it to the type, and SetWrapperRoles calls it on the two roles that
 * EnsureWrapperRoles has made sure of.
 */
#include "business/links/LinkRoles.h"

#include "business/BusinessClasses.h"
#include "kern/KernSystem.h"

namespace kalmor {

void SetLinkRole(TLinkRolle* role, const TLinkRoleSettings& s) {
    // Null for other role classes, whose two wrapper settings are then passed over without an
    // error.
    auto* wrapper = dynamic_cast<TWrapperLinkRolle*>(role);
    // The test is for null, so an empty string counts as given and is written.
    if (s.Bezeichnung) role->BezeichnungMember()->SetAsString(s.Bezeichnung);
    if (s.EintraegeExp && wrapper) wrapper->EintraegeExpMember()->SetAsString(s.EintraegeExp);
    if (s.TargetClassName) role->TargetClassNameMember()->SetAsString(s.TargetClassName);
    if (s.LinkPartnerExp) role->LinkPartnerExpMember()->SetAsString(s.LinkPartnerExp);
    if (s.ContainerClassName) role->ContainerClassNameMember()->SetAsString(s.ContainerClassName);
    if (s.LinkMember) role->linkMemberMember()->SetAsString(s.LinkMember);
    // This tests whether a value was given, not the value: a given false is written too.
    if (s.CanCreateTarget) role->CanCreateTargetMember()->SetAsBoolean(*s.CanCreateTarget);
    if (s.ShowContainer) role->showContainerMember()->SetAsBoolean(*s.ShowContainer);
    if (s.AlwaysCreateContainer) role->AlwaysCreateContainerMember()->SetAsBoolean(*s.AlwaysCreateContainer);
    if (s.DefaultFiltered && wrapper) wrapper->DefaultFilteredMember()->SetAsBoolean(*s.DefaultFiltered);
    if (s.PersistentIcon) role->PersistentIconMember()->SetAsInteger(*s.PersistentIcon);
    if (s.OrderIdx) role->orderIdxMember()->SetAsInteger(*s.OrderIdx);
}

TLinkRolle* MakeLinkRole(TLinkTyp* type, const char* roleClass, const TLinkRoleSettings& settings) {
    // The cast is unchecked, so roleClass must name a class of link roles.
    auto* role = static_cast<TLinkRolle*>(type->GetKernSystem()->CreateNewObjectByExpressionName(roleClass));
    SetLinkRole(role, settings);
    return role;
}

void EnsureWrapperRoles(TLinkTyp* type) {
    TKernSystem* system = type->GetKernSystem();
    if (!type->RolleAObject())
        type->SetRolleAObject(static_cast<TLinkRolle*>(system->CreateNewObjectByExpressionName("WrapperLinkRolle")));
    if (!type->RolleBObject())
        type->SetRolleBObject(static_cast<TLinkRolle*>(system->CreateNewObjectByExpressionName("WrapperLinkRolle")));
}

void SetWrapperRoles(TLinkTyp* type, const TLinkRoleSettings& a, const TLinkRoleSettings& b) {
    // Has to come first, since SetLinkRole uses the role without a null test.
    EnsureWrapperRoles(type);
    SetLinkRole(type->RolleAObject(), a);
    SetLinkRole(type->RolleBObject(), b);
}

}  // namespace kalmor
