#pragma once
// The designable reports about projects (the root a project or a container
// of projects; the entries handle gives the projects):
// - TrbProjektAuswertung ("RBPROJEKTAUSWERTUNG", a period, landscape): the
//   grouped service sums of the period per project (data view
//   "Projektsummen"): fees recorded, open, charged, planned and written off,
//   hours, costs, contribution margin and the figures per hour, with the
//   totals, split into internal projects (project type kind 1) and the
//   others.
// - TrbProjektBudgetEasy ("RBPROJEKTBUDGETEASY"): planned, actual and
//   remaining hours and fees per project, the remainder in percent (0 %
//   without a plan).
// - TrbProjektanzeige ("RBPROJEKTANZEIGE"): a page per project with its
//   master data, its employees and its counterparties.
// - TrbVerkaufsUebersicht ("RBVERKAUFSUEBERSICHT", a period, landscape): the
//   phases (sub-phases included) ordered, offered, completed and rejected in
//   the period, per project, in the lead currency; a phase in several of
//   these lists prints in each. Its handle "System" is the session.
#include <memory>

#include "reports/forms/DesignableParameterBases.h"

namespace kalmor {

class TrbProjektAuswertung : public TrbVonBisBase {
    KERN_CLASS(TrbProjektAuswertung, TrbVonBisBase)
public:
    TrbProjektAuswertung();
};

class TrbProjektBudgetEasy : public TrbQorBase {
    KERN_CLASS(TrbProjektBudgetEasy, TrbQorBase)
public:
    TrbProjektBudgetEasy();
};

class TrbProjektanzeige : public TrbQorBase {
    KERN_CLASS(TrbProjektanzeige, TrbQorBase)
public:
    TrbProjektanzeige();
};

class TrbVerkaufsUebersicht : public TrbVonBisBase {
    KERN_CLASS(TrbVerkaufsUebersicht, TrbVonBisBase)
public:
    TrbVerkaufsUebersicht();
    TKernElement* HandleValue(const std::string& name) const override;
};

std::unique_ptr<TReportLayout> ProjektAuswertungLayout();
std::unique_ptr<TReportLayout> ProjektBudgetEasyLayout();
std::unique_ptr<TReportLayout> ProjektanzeigeLayout();
std::unique_ptr<TReportLayout> VerkaufsUebersichtLayout();

}  // namespace kalmor
