#pragma once
// The monthly cross tables of services, on the month base
// (TrbKreuztabelleBase), A4 landscape: one page per owner, one line per
// project (or employee) with the minutes of the days 1 to 31 and the month.
// - TrbProjMonatsuebersicht ("RBPROJMONATSUEBERSICHT"): the rows of the
//   cross tables as they are (data view "Kreuztabelle"), the rows of one
//   detail (the entry types of one employee or project) added up into one
//   line, and the day totals of the owner.
// - TrbBearbMonatsuebersicht ("RBBEARBMONATSUEBERSICHT"): one page per
//   employee (data view "Bearbeiter": the employees of the root with working
//   time in the month, or with a target time and an active day off or
//   compensation absence that overlaps the month), the employee's projects
//   from the cross tables, then target, actual and overtime hours, the
//   holidays, daily totals and compensation days per day, and the free time
//   per absence type (data view "Abwesenheiten").
// Days a month lacks print empty cells.
#include <memory>

#include "reports/forms/DesignableParameterBases.h"

namespace kalmor {

class TrbProjMonatsuebersicht : public TrbKreuztabelleBase {
    KERN_CLASS(TrbProjMonatsuebersicht, TrbKreuztabelleBase)
public:
    TrbProjMonatsuebersicht();
};

class TrbBearbMonatsuebersicht : public TrbKreuztabelleBase {
    KERN_CLASS(TrbBearbMonatsuebersicht, TrbKreuztabelleBase)
public:
    TrbBearbMonatsuebersicht();
};

std::unique_ptr<TReportLayout> ProjMonatsuebersichtLayout();
std::unique_ptr<TReportLayout> BearbMonatsuebersichtLayout();

}  // namespace kalmor
