#pragma once
// The services of a project, or of the projects of a container, in a period
// (REPPROJLEISTLISTPHASBEARB, "Leistungen gruppiert nach Phasen und
// Mitarbeitern"): the open and billed services of every phase (sub-phases
// too), grouped by project, phase and employee, each group closed by its
// "Total für …" line with the sums of the recorded and the billable
// minutes and values. A service booked on a project without a phase is not
// listed. The period starts on the first of the current month and ends
// today unless the user chooses another.
#include <memory>
#include <string>

#include "binding/xonKernHandles.h"
#include "reports/projects/ProjectRowParts.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObjectList;
class TLeistung;

class TrepProjLeistListPhasBearb : public TrepQorKernList {
    KERN_CLASS(TrepProjLeistListPhasBearb, TrepQorKernList)
public:
    TrepProjLeistListPhasBearb();
    ~TrepProjLeistListPhasBearb() override;

    // The root: a container of projects or a single project.
    TxonExpressionHandle hdlProjekt;
    TKernRootedHandle* GetFormKernHandle() override { return &hdlProjekt; }

    void theReportCreateReport(TObject* sender, bool& cancel);
    // The order of the services: " " + project + " " + phase + " " +
    // employee compared as the locale does, then the earlier date first.
    int cmpProjekteCompare(TLeistung* a, TLeistung* b) const;
    // The services of the last run, in their order.
    TKernObjectList* Leistungen() const { return lstLeistungen_.get(); }

private:
    projectrows::TReportPeriod period_;
    std::unique_ptr<TKernObjectList> lstLeistungen_;
};

void RegisterProjLeistListPhasBearbReport();

}  // namespace kalmor
