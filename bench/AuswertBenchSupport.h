#pragma once
// What the benchmarks of evaluation periods share: the services of a year
// (one in five billed) of P projects and E employees, and the sum engine's
// grouped statements of a period's calculation alone (the four service sum
// iterators with the calculation's keys, their rows read, nothing written).
#include <memory>
#include <string>
#include <vector>

#include "BusinessBenchSupport.h"
#include "business/evaluations/LeistungSumIterator.h"

namespace kalmor::bench {

// Fills the space with the projects, employees, invoices and services.
inline void FillServiceYear(BusinessSpace& space, long services, long projectCount, long employeeCount) {
    TKernSystem* system = space.System();
    const RatingGround ground = NewRatingGround(space);
    TWaehrung* lead = ground.lead;
    std::vector<TKernObject*> employees, projects, invoices;
    for (long e = 0; e < employeeCount; ++e) employees.push_back(NewEmployee(space, ground.level));
    for (long p = 0; p < projectCount; ++p) {
        auto* projekt = static_cast<TProjekt*>(space.New("Projekt"));
        projekt->CodeMember()->SetAsString("P" + std::to_string(p));
        projekt->SetWaehrungObject(lead);
        projekt->SetprojektleiterObject(static_cast<TProjektbearbeiter*>(employees[static_cast<size_t>(p % employeeCount)]));
        projects.push_back(projekt);
        auto* invoice = static_cast<TRechnung*>(space.New("Rechnung"));
        invoice->SetProjektObject(projekt);
        invoice->VerrechnetMember()->SetAsBoolean(true);
        invoice->verrProjektleiterMember()->SetAsInteger(-1);
        invoice->verrHBMember()->SetAsInteger(-1);
        invoices.push_back(invoice);
    }
    system->UpdateDatabase();
    for (long i = 0; i < services; ++i) {
        const bool billed = i % 5 == 4;
        const size_t p = static_cast<size_t>(i % projectCount);
        auto* s = static_cast<TLeistung*>(space.New(billed ? "VerrechneteLeistung" : "OffeneLeistung"));
        Link(s, "Projekt", projects[p]);
        Link(s, "Bearbeiter", employees[static_cast<size_t>((i / projectCount) % employeeCount)]);
        if (billed) Link(s, "Rechnung", invoices[p]);
        SetYearService(s, i, projectCount);
        if (i % 5000 == 4999) system->UpdateDatabase();
    }
    system->UpdateDatabase();
}

// The grouped statements of the periods' calculations, their groups read.
inline double GroupedStatementsAlone(TKernSystem* system, TWaehrung* lead, const std::vector<TAuswertPeriode*>& periods,
                                     size_t& groups) {
    const double start = CpuSeconds();
    groups = 0;
    for (TAuswertPeriode* periode : periods)
        for (int kind = 0; kind < 4; ++kind) {
            const bool billed = kind >= 2, convert = kind % 2 == 1;
            std::unique_ptr<TLeistungSumIterator> it;
            if (billed) it = std::make_unique<TVerrechneteLeistungSumIterator>(convert, lead, false);
            else it = std::make_unique<TOffeneLeistungSumIterator>(convert, lead, false);
            it->SetKernSystem(system);
            it->SetDateFrom(periode->vonDatumMember()->GetAsDateTime());
            it->SetDateTo(periode->bisDatumMember()->GetAsDateTime());
            it->AddKeyColumn("L.PROJEKT", "PROJEKT");
            it->AddKeyColumn("PROJEKTTYP.PRODUKTIV", "PROD");
            it->AddKeyColumn("BEARBEITER", "-");
            if (billed) it->AddKeyColumn("L.RECHNUNG", "RECHNUNG");
            for (it->Open(); !it->Eof(); it->Next()) {
                ++groups;
                (void)it->GetProjekt();
                if (billed) (void)it->GetRechnung();
            }
        }
    return CpuSeconds() - start;
}

}  // namespace kalmor::bench
