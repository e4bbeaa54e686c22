#pragma once
// The effort and the fees of one project in a period, split into open and
// billed, one row per employee or per activity:
// - TrepProjAufwKostBearb (REPPROJAUFWKOSTBEARB, "Aufwand und Kosten nach
//   Bearbeiter"): a row per employee (his text) with his level;
// - TrepProjAufwKostTaet (REPPROJAUFWKOSTTAET, "Aufwand und Kosten nach
//   Tätigkeit"): a row per activity, its code and text.
// Only a user with manager access to the project sees the report; anyone
// else gets "Ungenügende Berechtigung zum Ansehen dieses Berichts." and no
// report. The period is asked ("Datumsintervall"); the project's open and
// billed services of the period come from the database by a date
// condition. A service without employee (activity) counts in no row and no
// total. The rows are objects of the report's own space
// (ReportLocalSpace.h), made anew by every run and freed with the report;
// they print ordered by employee (activity code), minutes as the setting
// "AnzeigeMinuten" shows them and amounts with two decimals, with the six
// sums below them.
#include <memory>
#include <string>
#include <vector>

#include "binding/KernStringPack.h"
#include "reports/projects/ProjectRowParts.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObject;
class TKernObjectList;
class TKernSystem;
class TProjekt;
class TReportLocalSpace;

enum class TAufwKostArt { Bearbeiter, Taetigkeit };

// What the two reports share; what differs is the key of a row and its two
// text columns.
class TrepProjAufwKost : public TrepQorKernSingle {
    KERN_CLASS(TrepProjAufwKost, TrepQorKernSingle)
public:
    ~TrepProjAufwKost() override;

    TQRKernSimpleBand& bndPageHeader;
    TQRKernBand& bndBearbeiter;
    // The period label (lblbis).
    TKernAsStringRenderer rndPeriode;

    // Checks the right, asks for the period and fills the rows; cancels
    // without the right or when the period is declined.
    void theReportCreateReport(TObject* sender, bool& cancel);
    // Start and end of the period, each empty when open; empty when both are.
    std::string PeriodText() const;

    TKernSystem* LocalSystem() const;
    // The rows of the last run by their key.
    std::vector<TKernObject*> Rows() const;

protected:
    explicit TrepProjAufwKost(TAufwKostArt art);

private:
    void Collect(TProjekt* project);
    TAufwKostArt art_;
    projectrows::TReportPeriod period_;
    std::unique_ptr<TReportLocalSpace> local_;
    // The list of the rows, freed before the space that holds them.
    std::unique_ptr<TKernObjectList> rows_;
};

class TrepProjAufwKostBearb : public TrepProjAufwKost {
    KERN_CLASS(TrepProjAufwKostBearb, TrepProjAufwKost)
public:
    TrepProjAufwKostBearb() : TrepProjAufwKost(TAufwKostArt::Bearbeiter) {}
};

class TrepProjAufwKostTaet : public TrepProjAufwKost {
    KERN_CLASS(TrepProjAufwKostTaet, TrepProjAufwKost)
public:
    TrepProjAufwKostTaet() : TrepProjAufwKost(TAufwKostArt::Taetigkeit) {}
};

// Registers both report forms with the report manager.
void RegisterProjAufwKostReports();

}  // namespace kalmor
