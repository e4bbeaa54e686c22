// Resource planning on an embedded Firebird database with the schema of the
// whole business model: one project with E employees (a week's target of
// 5 x 480 each) and L resource links over the twelve months of 2024 (per
// employee its month links, then week links, then day links on distinct
// days), shown in a monthly grid of twelve intervals below the project.
// - load: the grid's rows and the links of its window (ResourceLinks);
// - derive: every cell's plan, plan of all projects, available and rest
//   minutes and kind of plan value;
// - set: W week values written through SetResourcePlanMinutes (each saves);
// each also per link, for several L. Times are processor time of the process
// (the embedded engine's included).
//
//   kalmor_bench_resources [--employees=100] [--links=2000,5000,10000,20000] [--weeks=1000]
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/resources/ResourcePlan.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "platform/DateTime.h"

using namespace kalmor;
using namespace kalmor::bench;
using kalmor::test::BusinessSpace;

namespace {

namespace fs = std::filesystem;

// Every rights question gets the answer yes, whichever user, class, object or member it concerns.
// Fill and Measure each call this right after building their space and before touching an object,
// so no read or write is refused for lack of rights.
void Grant() {
    test::SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
}

// Writes the test data in a space of its own, which is destroyed on return. Measure then opens a
// new space on the same file and has to get the objects from the database.
void Fill(const std::string& file, long employees, long links) {
    // Before the space: its type information takes the evaluator that
    // derived members and sorted lists use.
    TKernOcl::RegisterAsSystemEvaluator();
    BusinessSpace space(file, true, test::AnsweredUserInstaller());
    Grant();
    TKernSystem* system = space.System();
    auto* projekt = static_cast<TProjekt*>(space.New("Projekt"));
    projekt->CodeMember()->SetAsString("P");
    const TDateTime first = EncodeDate(2024, 1, 1);
    // Integer division: 2000 links for 100 employees give 20 each (12 months, 8 weeks), 10000 give
    // 100 each (12 months, 52 weeks, 36 days). A remainder is dropped.
    const long perEmployee = links / employees;
    for (long e = 0; e < employees; ++e) {
        auto* employee = static_cast<TProjektbearbeiter*>(space.New("Projektbearbeiter"));
        employee->NameMember()->SetAsString("E" + std::to_string(1000 + e));
        employee->loginNameMember()->SetAsString("e" + std::to_string(e));
        employee->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
        auto* target = static_cast<TBearbeiterVorgabe*>(space.New("BearbeiterVorgabe"));
        target->SetbearbeiterObject(employee);
        // Target and entry date lie four years before the first link, so they precede the whole
        // window of 2024.
        target->datumMember()->SetAsDate(EncodeDate(2020, 1, 1));
        target->WTageMember()->SetAsString("480,480,480,480,480,0,0");
        // Measure's grid takes its rows from the expression bearbeiter on the project, hence the
        // employee is added here as well as to each link.
        projekt->AddBearbeiter(employee);
        for (long j = 0; j < perEmployee; ++j) {
            auto* link = static_cast<TResourceLink*>(space.New("ResourceLink"));
            link->SetbearbeiterObject(employee);
            link->SetprojektObject(projekt);
            if (j < 12) {
                link->intervallMember()->SetAsInteger(kIntervallMonat);
                link->datumMember()->SetAsDate(EncodeDate(2024, static_cast<int>(j) + 1, 1));
            } else if (j < 64) {
                link->intervallMember()->SetAsInteger(kIntervallWoche);
                // 1 January 2024 is a Monday, so steps of seven days stay on Mondays: j = 12 gives
                // 1 January, j = 63 gives 23 December.
                link->datumMember()->SetAsDate(EncodeDate(2024, 1, 1) + 7.0 * static_cast<double>(j - 12));
            } else {
                // At least 1 here, because this branch is reached only when perEmployee exceeds
                // 64.
                const long days = perEmployee - 64;
                link->intervallMember()->SetAsInteger(kIntervallTag);
                // Spreads the day links over the 366 days of the leap year. Multiplying before
                // dividing keeps the steps even: with 36 days, j = 65 gives 366 / 36 = 10, so 11
                // January, and j = 99 gives 355, so 21 December. The dates stay distinct up to 366
                // day links per employee.
                link->datumMember()->SetAsDate(first + static_cast<double>((j - 64) * 366 / days));
            }
            // Cycles through 60 to 240 minutes in steps of 30.
            link->planMinutenMember()->SetAsInteger(static_cast<int32_t>(60 + (j % 7) * 30));
        }
        // Saves after each tenth employee, which keeps the set of unsaved objects small; the call
        // after the loop saves the rest, for example the last 5 of 25.
        if (e % 10 == 9) system->UpdateDatabase();
    }
    system->UpdateDatabase();
}

// Times are processor seconds for the whole phase; main scales them per link or per value.
struct TFigures {
    double load = 0, derive = 0, set = 0;
    long cells = 0;
};

// Expects a file written by Fill with at least one employee: the first project and the first
// employee are taken without a check. The phases run in a fixed order on one grid, since derive
// and set use the rows that load produced.
TFigures Measure(const std::string& file, long weeks) {
    // Before the space: its type information takes the evaluator that
    // derived members and sorted lists use.
    TKernOcl::RegisterAsSystemEvaluator();
    BusinessSpace space(file, false, test::AnsweredUserInstaller());
    Grant();
    TKernSystem* system = space.System();
    // Both lists are declared after the space and so are freed before it. Fetching project and
    // employees here keeps that cost out of the load figure.
    std::unique_ptr<TKernObjectList> all(TKernObjectList::CreateTypedList(system, TProjekt::StaticClass()));
    system->FetchAllObjectsOfClass(all.get(), system->GetSystemRTInfo()->FindClassByExpressionName("Projekt"));
    auto* projekt = static_cast<TProjekt*>(all->GetKernObject(0));
    std::unique_ptr<TKernObjectList> employees(TKernObjectList::CreateTypedList(system, TBusinessClassesRoot::StaticClass()));
    system->FetchAllObjectsOfClass(employees.get(), system->GetSystemRTInfo()->FindClassByExpressionName("Projektbearbeiter"));
    space.Session()->SetLoginObject(static_cast<TProjektbearbeiter*>(employees->GetKernObject(0)));

    // Describes the grid: employees as detail rows below a project, found through the expression
    // bearbeiter.
    auto* typ = static_cast<TWrapperLinkTyp*>(space.New("WrapperLinkTyp"));
    typ->RolleAObject()->TargetClassNameMember()->SetAsString("Projektbearbeiter");
    typ->RolleBObject()->TargetClassNameMember()->SetAsString("Projekt");
    static_cast<TWrapperLinkRolle*>(typ->RolleAObject())->EintraegeExpMember()->SetAsString("bearbeiter");
    auto* c = static_cast<TResourceContainer*>(space.New("ResourceContainer"));
    c->SetRolleObject(typ->RolleAObject());
    c->ParentEintragMember()->SetKernObject(projekt);
    c->intervallTypMember()->SetAsInteger(kIntervallMonat);
    c->startDatumMember()->SetAsDate(EncodeDate(2024, 1, 1));
    c->endDatumMember()->SetAsDate(EncodeDate(2024, 12, 31));

    TFigures f;
    double start = CpuSeconds();
    TKernObjectList* rows = c->zeilenMember();
    // The count itself is not needed; asking for it brings the links in while the load clock runs,
    // not later during derive.
    c->ResourceLinksMember()->Count();
    f.load = CpuSeconds() - start;

    // Read before the clock restarts, so deriving the interval count is not charged to the cells.
    const int32_t count = c->intervallCountMember()->GetAsInteger();
    start = CpuSeconds();
    long sink = 0;
    for (int r = 0; r < rows->Count(); ++r) {
        auto* row = static_cast<TResourceZeile*>(rows->GetKernObject(r));
        for (int k = 0; k < count; ++k) {
            auto* col = static_cast<TResourceSpalte*>(row->spaltenMember()->GetKernObject(k));
            // Reading a member makes it derive its value. Null cells add 0, and the sum only gives
            // the reads a use.
            for (TBAInteger* m : {col->planMinutenMember(), col->planMinutenTotalMember(), col->rsrcMinutenMember(),
                                  col->restMinutenMember()})
                sink += m->IsNull() ? 0 : m->GetAsInteger();
            sink += col->ValueTypeMember()->GetAsInteger();
            ++f.cells;
        }
    }
    f.derive = CpuSeconds() - start;

    start = CpuSeconds();
    for (long w = 0; w < weeks; ++w) {
        auto* row = static_cast<TResourceZeile*>(rows->GetKernObject(static_cast<int>(w % rows->Count())));
        auto* employee = static_cast<TProjektbearbeiter*>(row->detailObjMember()->GetKernObject());
        // Goes through all rows before moving on a week: with 100 rows, w = 0 to 99 write 1
        // January and w = 999 writes row 99 at 4 March. After 52 weeks it starts again at the
        // first Monday.
        const TDateTime monday = EncodeDate(2024, 1, 1) + 7.0 * static_cast<double>((w / rows->Count()) % 52);
        SetResourcePlanMinutes(employee, projekt, nullptr, monday, kIntervallWoche, Variant(static_cast<int32_t>(600 + w % 5)),
                               c, row->resLinksMember());
    }
    f.set = CpuSeconds() - start;
    (void)sink;
    // Comes after the last clock has been read, so removing the grid counts in no figure.
    c->Delete();
    return f;
}

}  // namespace

// Each size gets its own database file and is measured once, without a median.
int main(int argc, char** argv) {
    const long employees = Option(argc, argv, "employees", 100);
    const long weeks = Option(argc, argv, "weeks", 1000);
    const std::vector<long> sizes = Sizes(argc, argv, "links", {2000, 5000, 10000, 20000});
    const TempFolder temp;
    const fs::path dir = temp.Path();
    std::printf("%ld employees over the months of 2024 in a monthly grid, %ld week values written "
                "(processor seconds; load and derive per link in microseconds, set per value in milliseconds)\n",
                employees, weeks);
    std::printf("%8s %10s %10s %10s %8s %12s %12s %12s\n", "links", "load s", "derive s", "set s", "cells",
                "load/link", "derive/link", "set/value");
    for (long links : sizes) {
        const std::string file = (dir / ("resources-" + std::to_string(links) + ".fdb")).string();
        InstallFIBInterfaces();
        CreateEmptyDatabase(file);
        Fill(file, employees, links);
        // Separates filling from measuring; the Firebird interfaces are installed again before
        // Measure opens the file.
        ResetProcessState();
        InstallFIBInterfaces();
        const TFigures f = Measure(file, weeks);
        ResetProcessState();
        const double n = static_cast<double>(links);
        // For example, 0.5 s of load over 5000 links prints as 100.0 microseconds, and 2 s for
        // 1000 week values as 2.0 milliseconds.
        std::printf("%8ld %10.3f %10.3f %10.3f %8ld %12.1f %12.1f %12.1f\n", links, f.load, f.derive, f.set, f.cells,
                    f.load / n * 1e6, f.derive / n * 1e6, f.set / static_cast<double>(weeks) * 1e3);
    }
    return 0;
}
