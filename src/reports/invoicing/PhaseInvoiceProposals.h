#pragma once
// The invoice proposals by phase: for every project of the chosen set with
// something open in the period, a recapitulation line per phase (recorded
// and billable effort, fee, expenses, outlays, total) in transient
// ReportDetail objects attached to the project, the project's open
// advances, and the open entries phase by phase.
//
// - TrepProjFaktvorsch2: all phases, with the phase flags and outlays;
// - TrepProjFaktvorschAbgesch: as 2 without outlays; a closed flat-rate
//   phase counts no services (and, with flat-rate expenses, no expenses),
//   which are still listed;
// - TrepProjFaktvorsch3: project, phase, fee, expenses, total;
// - TrepFakturavorschlagTaet: the top-level phases only.
//
// Everything is collected once when the report is created: the entries are
// fetched per project with a date condition and kept in the report's lists;
// the lines and the detail bands are computed from these lists. The
// ReportDetail objects are deleted with the report, or when the project is
// collected again.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernHandles.h"
#include "kern/KernComparer.h"
#include "platform/DateTime.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObject;
class TReportDetail;

enum class TProjFaktArt { Vorsch2, Abgesch, Vorsch3, Taet };

class TrepProjFaktvorschBase : public TrepQorKernList {
    KERN_CLASS(TrepProjFaktvorschBase, TrepQorKernList)
public:
    ~TrepProjFaktvorschBase() override;
    TxonExpressionHandle hdlProjekt;
    TKernRootedHandle* GetFormKernHandle() override { return &hdlProjekt; }

    TDateTime Start = 0;
    TDateTime End = 0;
    std::string ProjectType;
    std::string PeriodCondition, AdvanceCondition;

    // The report's lists.
    const std::vector<TKernObject*>& Selected() const { return selected_; }
    const std::vector<TReportDetail*>& DetailsOf(TKernObject* project) const;

    // Asks for the period and collects; false cancels.
    bool CreateReport(IReportPrompts& prompts);
    // Collects one project; false when nothing is open.
    bool Collect(TKernObject* project);
    std::string PeriodeText() const;

    TKernAsStringRenderer rndMinus, rndX, rndMinuten, rndPeriode, rndVorschuss, rndPhase;
    // The four flags of a phase block: aktiv, pauschal, abgeschlossen, verrechenbar.
    TKernAsStringRenderer rndFlag[4];
    // The code of the phase block in the section footers of
    // REPFAKTURAVORSCHLAGTAET.
    TKernAsStringRenderer rndBlockCode;
    // bndPhasenBeforePrint: a phase block prints when its line counted an
    // entry.
    TKernFilter fltPhasen;
    // The order of the services of REPFAKTURAVORSCHLAGTAET.
    TKernComparer cmpLeist;

protected:
    explicit TrepProjFaktvorschBase(TProjFaktArt art);

private:
    void Build();
    void FreeDetails(TKernObject* project);
    std::vector<TKernObject*> EntriesOf(const std::vector<TKernObject*>& list, TKernObject* block) const;
    TProjFaktArt art_;
    std::vector<TKernObject*> selected_;
    std::vector<TKernObject*> advances_, services_, expenses_, outlays_;
    std::map<TKernObject*, std::vector<TReportDetail*>> details_;
};

class TrepProjFaktvorsch2 : public TrepProjFaktvorschBase {
    KERN_CLASS(TrepProjFaktvorsch2, TrepProjFaktvorschBase)
public:
    TrepProjFaktvorsch2() : TrepProjFaktvorschBase(TProjFaktArt::Vorsch2) {}
};
class TrepProjFaktvorschAbgesch : public TrepProjFaktvorschBase {
    KERN_CLASS(TrepProjFaktvorschAbgesch, TrepProjFaktvorschBase)
public:
    TrepProjFaktvorschAbgesch() : TrepProjFaktvorschBase(TProjFaktArt::Abgesch) {}
};
class TrepProjFaktvorsch3 : public TrepProjFaktvorschBase {
    KERN_CLASS(TrepProjFaktvorsch3, TrepProjFaktvorschBase)
public:
    TrepProjFaktvorsch3() : TrepProjFaktvorschBase(TProjFaktArt::Vorsch3) {}
};
class TrepFakturavorschlagTaet : public TrepProjFaktvorschBase {
    KERN_CLASS(TrepFakturavorschlagTaet, TrepProjFaktvorschBase)
public:
    TrepFakturavorschlagTaet() : TrepProjFaktvorschBase(TProjFaktArt::Taet) {}
};

void RegisterProjFaktvorschReports();

}  // namespace kalmor
