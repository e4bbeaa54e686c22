#pragma once
// The designable report classes of the program, each registered with the
// report manager under its class name without the leading T, upper-cased
// (RegisterDesignableReports): the parameter bases (rbParameterBases.h) and
// the reports on them, each asking the parameters of its base; their
// compiled layouts are the reports' own.
//
// TrbQorDefault ("RBQORDEFAULT"), the report of a designable definition
// that names none: on A4 with margins of 6.35 mm, one data view "Liste"
// over the handle Eintraege with the expression "self", whose detail band
// lists the entries by their display text under the company and the root's
// text, with the date and "Seite x von y" at the foot of every page.
//
// A few reports ask more than their base:
// - TrbAngefArb: all time up to the end of the previous month (start none);
// - TrbBearbUeberzeit: a year ("Jahr für Arbeitszeitauswertung", preset with
//   the current year; declined, the run is cancelled), kept in the form.
#include <memory>
#include <string>
#include <vector>

#include "reports/rbParameterBases.h"
#include "reports/rbProjektSum.h"
#include "reports/rbRechListen.h"
#include "reports/rbRechnung.h"

namespace kalmor {

class TrbQorDefault : public TrbQorBase {
    KERN_CLASS(TrbQorDefault, TrbQorBase)
public:
    TrbQorDefault();
};

// The compiled layout of TrbQorDefault.
std::unique_ptr<TReportLayout> DefaultDesignableLayout();

#define KALMOR_DESIGNABLE_REPORT(Name, Base) \
    class Name : public Base {                 \
        KERN_CLASS(Name, Base)                 \
    };

KALMOR_DESIGNABLE_REPORT(TrbFaktVorschlag, TrbFaktVorschBase)
KALMOR_DESIGNABLE_REPORT(TrbProjRekapBuchungen, TrbVonBisLastMonth)
KALMOR_DESIGNABLE_REPORT(TrbProjVorschuesse, TrbQorBase)
KALMOR_DESIGNABLE_REPORT(TrbBearbMonat, TrbVonBisBase)
KALMOR_DESIGNABLE_REPORT(TrbBearbAuswertung, TrbVonBisBase)
KALMOR_DESIGNABLE_REPORT(TrbBearbSpesTyp, TrbVonBisBase)
KALMOR_DESIGNABLE_REPORT(TrbBearbZeitabrechnung, TrbVonBisBase)
KALMOR_DESIGNABLE_REPORT(TrbBearbUeberstunden, TrbVonBisJahr)
KALMOR_DESIGNABLE_REPORT(TrbBearbFerien, TrbStichdatumBase)
KALMOR_DESIGNABLE_REPORT(TrbProjektAuswertung, TrbVonBisBase)
KALMOR_DESIGNABLE_REPORT(TrbVerkaufsUebersicht, TrbVonBisBase)
KALMOR_DESIGNABLE_REPORT(TrbProjektBudgetEasy, TrbQorBase)
KALMOR_DESIGNABLE_REPORT(TrbProjektanzeige, TrbQorBase)
KALMOR_DESIGNABLE_REPORT(TrbProjMonatsuebersicht, TrbKreuztabelleBase)
KALMOR_DESIGNABLE_REPORT(TrbBearbMonatsuebersicht, TrbKreuztabelleBase)

#undef KALMOR_DESIGNABLE_REPORT

class TrbBearbUeberzeit : public TrbQorBase {
    KERN_CLASS(TrbBearbUeberzeit, TrbQorBase)
public:
    void AskParameters() override;
    int32_t Year() const { return year_; }

private:
    int32_t year_ = 0;
};

// The registered names of the designable reports, in the order of
// registration.
std::vector<std::string> DesignableReportNames();
// Registers every designable report once (a name registered already stays).
void RegisterDesignableReports();

}  // namespace kalmor
