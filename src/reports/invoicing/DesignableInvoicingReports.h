#pragma once
// The designable reports around invoicing whose roots are projects or
// containers of projects:
// - TrbFaktVorschlag (RBFAKTVORSCHLAG): per project, everything not yet
//   invoiced in the period and the advances, with the processing form for
//   whoever decides how to bill it; a project with nothing open in the
//   period and no open advance up to its end is left out.
// - TrbProjRekapBuchungen (RBPROJREKAPBUCHUNGEN): the bookings of the
//   accounting vouchers of the projects' invoices of the period by account
//   and invoice date, credit bookings negative; only charged invoices unless
//   "auch offene Rechnungen" is chosen ("varOffeneRechnungen").
// - TrbProjVorschuesse (RBPROJVORSCHUESSE): the advances of the projects,
//   their deductions on invoices and what stays open (what invoices not yet
//   charged will deduct is taken off already).
// An open start or end of the period prints empty in the period text.
#include <memory>
#include <string>

#include "reports/forms/DesignableParameterBases.h"
#include "reports/service/ReportService.h"

namespace kalmor {

class TBABoolean;

class TrbFaktVorschlag : public TrbFaktVorschBase {
    KERN_CLASS(TrbFaktVorschlag, TrbFaktVorschBase)
public:
    TrbFaktVorschlag();
};

class TrbProjRekapBuchungen : public TrbVonBisLastMonth {
    KERN_CLASS(TrbProjRekapBuchungen, TrbVonBisLastMonth)
public:
    TrbProjRekapBuchungen();
    ~TrbProjRekapBuchungen() override;
    void AskParameters() override;
    bool OffeneRechnungen() const;

private:
    std::unique_ptr<TBABoolean> offeneRechnungen_;
};

class TrbProjVorschuesse : public TrbQorBase {
    KERN_CLASS(TrbProjVorschuesse, TrbQorBase)
public:
    TrbProjVorschuesse();
};

std::unique_ptr<TReportLayout> FaktVorschlagLayout();
std::unique_ptr<TReportLayout> ProjRekapBuchungenLayout();
std::unique_ptr<TReportLayout> ProjVorschuesseLayout();

}  // namespace kalmor
