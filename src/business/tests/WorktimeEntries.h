#pragma once
// The working-time objects the worktime tests and the employee time report
// tests make in a system space: an active employee from 1 January 2020, his
// weekly target record, absence types and absences, and services with their
// stored members set directly.
#include <string>

#include "business/BusinessClasses.h"
#include "business/tests/SystemSpace.h"
#include "kern/KernAttributes.h"
#include "platform/DateTime.h"

namespace kalmor::test::worktime {

// An active employee with the login name given, in from 1 January 2020.
inline TProjektbearbeiter* NewEmployee(SystemSpace& space, const std::string& loginName) {
    auto* e = space.New<TProjektbearbeiter>("Projektbearbeiter");
    e->AktivMember()->SetAsBoolean(true);
    e->loginNameMember()->SetAsString(loginName);
    e->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
    return e;
}

// The owner's target record from the day on (WTage: the week's working days).
inline TBearbeiterVorgabe* NewRecord(SystemSpace& space, TAbstractUser* owner, TDateTime from,
                                     const std::string& wtage = "") {
    auto* r = space.New<TBearbeiterVorgabe>("BearbeiterVorgabe");
    r->SetbearbeiterObject(owner);
    r->datumMember()->SetAsDate(from);
    if (!wtage.empty()) r->WTageMember()->SetAsString(wtage);
    return r;
}

inline TAbwesenheitsTyp* NewAbsenceType(SystemSpace& space, int art, const std::string& code) {
    auto* t = space.New<TAbwesenheitsTyp>("AbwesenheitsTyp");
    t->CodeMember()->SetAsString(code);
    t->ArtMember()->SetAsInteger(art);
    return t;
}

// An absence of whole days (minutes -1) or of the minutes on one day; to 0:
// the day alone.
inline TAbwesenheit* NewAbsence(SystemSpace& space, TAbstractUser* owner, TAbwesenheitsTyp* type, TDateTime from,
                                TDateTime to = 0, int minutes = -1) {
    auto* a = space.New<TAbwesenheit>("Abwesenheit");
    a->SetbearbeiterObject(owner);
    a->SettyplinkObject(type);
    a->DatumMember()->SetAsDate(from);
    if (to != 0) a->BisDatumMember()->SetAsDate(to);
    if (minutes >= 0) a->MinutenAbwesendMember()->SetAsInteger(minutes);
    return a;
}

// An open or billed service of the employee with its internal minutes.
inline TLeistung* NewService(SystemSpace& space, TProjektbearbeiter* employee, TDateTime day, int minutes,
                             bool billed = false) {
    TLeistung* s = billed ? static_cast<TLeistung*>(space.New<TVerrechneteLeistung>())
                          : static_cast<TLeistung*>(space.New<TOffeneLeistung>());
    static_cast<TKernObjectReference*>(s->MemberByName("Bearbeiter"))->SetKernObject(employee);
    s->DatumMember()->SetAsDate(day);
    s->MinutenIntMember()->SetAsInteger(minutes);
    return s;
}

}  // namespace kalmor::test::worktime
