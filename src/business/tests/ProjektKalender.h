#pragma once
// The link role of a project's calendar of activities, as the tests and the
// benchmarks make it: its activities are the project's "projektAktivitaeten",
// listed in a CalendarContainer, and it creates new ones.
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"

namespace kalmor::test {

inline TWrapperLinkRolle* ProjektKalenderRolle(const BusinessSpace& space) {
    auto* typ = space.New<TWrapperLinkTyp>("WrapperLinkTyp");
    auto* role = static_cast<TWrapperLinkRolle*>(typ->RolleAObject());
    auto* back = static_cast<TWrapperLinkRolle*>(typ->RolleBObject());
    role->TargetClassNameMember()->SetAsString("Aktivitaet");
    back->TargetClassNameMember()->SetAsString("Projekt");
    role->EintraegeExpMember()->SetAsString("projektAktivitaeten");
    back->EintraegeExpMember()->SetAsString("projekt");
    role->ContainerClassNameMember()->SetAsString("CalendarContainer");
    role->CanCreateTargetMember()->SetAsBoolean(true);
    return role;
}

}  // namespace kalmor::test
