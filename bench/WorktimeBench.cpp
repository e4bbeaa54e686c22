// Working time on an embedded Firebird database with the schema of the whole
// business model:
// - one employee for one year with 250 services and 20 absences (whole days
//   and partial days, his own and his group's): target time, working time,
//   holidays taken, the overtime and the holiday balance at the year's end;
// - 200 employees for one month (20 services and 2 absences each): target
//   and working time of every one;
// each against loading the rows they read (employees, groups, target
// records, absences and their types, services) cold into a fresh object
// space. The computing runs after the loading, on the loaded objects, so
// it is what a caller adds to the load; the goal is computing <= loading.
// Times are processor time of the process (the embedded engine's included).
//
//   kalmor_bench_worktime [--runs=3]
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "business/worktime/Arbeitszeiten.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "platform/DateTime.h"

using namespace kalmor;
using namespace kalmor::bench;
using kalmor::test::BusinessSpace;

namespace {


template <class T>
T* New(BusinessSpace& space, const char* name) {
    return static_cast<T*>(space.New(name));
}

TBearbeiterVorgabe* Record(BusinessSpace& space, TAbstractUser* owner, TDateTime from, const char* wtage) {
    auto* r = New<TBearbeiterVorgabe>(space, "BearbeiterVorgabe");
    r->SetbearbeiterObject(owner);
    r->datumMember()->SetAsDate(from);
    r->WTageMember()->SetAsString(wtage);
    return r;
}

void Absence(BusinessSpace& space, TAbstractUser* owner, TAbwesenheitsTyp* type, TDateTime from, TDateTime to,
             int minutes) {
    auto* a = New<TAbwesenheit>(space, "Abwesenheit");
    a->SetbearbeiterObject(owner);
    a->SettyplinkObject(type);
    a->DatumMember()->SetAsDate(from);
    if (to > from) a->BisDatumMember()->SetAsDate(to);
    if (minutes > 0) a->MinutenAbwesendMember()->SetAsInteger(minutes);
}

void Service(BusinessSpace& space, TProjektbearbeiter* employee, TDateTime day, int minutes) {
    auto* s = static_cast<TOffeneLeistung*>(TKernObject::CreateOfClass(TOffeneLeistung::StaticClass(), space.System()));
    static_cast<TKernObjectReference*>(s->MemberByName("Bearbeiter"))->SetKernObject(employee);
    s->DatumMember()->SetAsDate(day);
    s->MinutenIntMember()->SetAsInteger(minutes);
}

// The data of both cases: one employee with a year, 200 with a month.
// Answers the database id of the employee with the year.
int32_t Fill(const std::string& file) {
    BusinessSpace space(file, false);
    auto* group = New<TNormalGruppe>(space, "NormalGruppe");
    auto* record = Record(space, group, EncodeDate(2020, 1, 1), "504,504,504,504,504,0,0");
    record->FerienMember()->SetAsInteger(12000);
    auto type = [&](int art, const char* code) {
        auto* t = New<TAbwesenheitsTyp>(space, "AbwesenheitsTyp");
        t->CodeMember()->SetAsString(code);
        t->ArtMember()->SetAsInteger(art);
        return t;
    };
    TAbwesenheitsTyp* frei = type(0, "FREI");
    TAbwesenheitsTyp* ferien = type(1, "FERIEN");
    TAbwesenheitsTyp* komp = type(2, "KOMP");
    auto employee = [&](const std::string& login) {
        auto* e = New<TProjektbearbeiter>(space, "Projektbearbeiter");
        e->loginNameMember()->SetAsString(login);
        e->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
        return e;
    };
    // The year: 250 services on the workdays, 20 absences.
    TProjektbearbeiter* year = employee("year");
    Record(space, year, EncodeDate(2024, 7, 1), "420,420,420,420,420,0,0");
    const int32_t first = DayOf(EncodeDate(2024, 1, 1));
    for (int32_t d = first, n = 0; n < 250; ++d)
        if ((d - 2) % 7 < 5) {
            Service(space, year, d, 300 + n % 200);
            ++n;
        }
    TAbwesenheitsTyp* kinds[] = {frei, ferien, komp};
    for (int i = 0; i < 20; ++i) {
        const TDateTime day = EncodeDate(2024, 1 + i % 12, 3 + i);
        Absence(space, i % 4 == 0 ? static_cast<TAbstractUser*>(group) : year, kinds[i % 3], day,
                i % 5 == 0 ? day + 4 : day, i % 2 ? 120 + i : 0);
    }
    // The month: 200 employees.
    for (int e = 0; e < 200; ++e) {
        TProjektbearbeiter* m = employee("m" + std::to_string(e));
        if (e % 2) Record(space, m, EncodeDate(2024, 1, 1), "240,240,240,240,240,0,0");
        for (int s = 0; s < 20; ++s) Service(space, m, EncodeDate(2024, 3, 1 + s), 240 + s);
        Absence(space, m, ferien, EncodeDate(2024, 3, 11), EncodeDate(2024, 3, 15), 0);
        Absence(space, m, frei, EncodeDate(2024, 3, 20), EncodeDate(2024, 3, 20), 90);
    }
    space.System()->UpdateDatabase();
    return KernDbValueOf(year->GetId());
}

// Loads the rows of the classes cold (whole extents, or by condition).
void Load(TKernSystem* system, const std::vector<std::pair<const char*, std::string>>& what) {
    for (const auto& [cls, condition] : what) {
        TKernObjectList list(system);
        system->FetchObjectsBySQLCondition(&list, system->GetSystemRTInfo()->FindClassByExpressionName(cls),
                                           condition, "");
    }
}

struct Figures {
    double load = 0, compute = 0;
    long check = 0;
};

Figures Measure(const std::string& file, int32_t yearId, bool oneYear) {
    Figures f;
    BusinessSpace space(file, false);
    TKernSystem* system = space.System();
    const double t0 = CpuSeconds();
    std::vector<std::pair<const char*, std::string>> rows = {
        {"NormalGruppe", ""}, {"BearbeiterVorgabe", ""}, {"Abwesenheit", ""}, {"AbwesenheitsTyp", ""}};
    TKernObjectList employees(system);
    system->FetchObjectsBySQLCondition(&employees, system->GetSystemRTInfo()->FindClassByExpressionName("Projektbearbeiter"),
                                       (oneYear ? "KERN_ID = " : "KERN_ID <> ") + std::to_string(yearId), "");
    std::string ids;
    for (int i = 0; i < employees.Count(); ++i)
        ids += (ids.empty() ? "" : ",") + std::to_string(KernDbValueOf(employees.GetKernObject(i)->GetId()));
    rows.push_back({"OffeneLeistung", "Bearbeiter in (" + ids + ")"});
    Load(system, rows);
    f.load = CpuSeconds() - t0;
    const TDateTime from = oneYear ? EncodeDate(2024, 1, 1) : EncodeDate(2024, 3, 1);
    const TDateTime to = oneYear ? EncodeDate(2024, 12, 31) : EncodeDate(2024, 3, 31);
    const double t1 = CpuSeconds();
    for (int i = 0; i < employees.Count(); ++i) {
        auto* e = static_cast<TProjektbearbeiter*>(employees.GetKernObject(i));
        f.check += e->GetSollZeitVonBis(from, to);
        f.check += e->GetArbeitsZeit(DayOf(from), DayOf(to), nullptr, 0);
        if (oneYear) {
            f.check += e->GetFerien(from, to);
            f.check += e->GetUeberzeitSaldo(to);
            f.check += e->GetFerienSaldo(to);
        }
    }
    f.compute = CpuSeconds() - t1;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const TempFolder temp;
    const std::string& folder = temp.Path();
    int rc = 0;
    try {
        InstallFIBInterfaces();
        const std::string file = folder + "/worktime.fdb";
        CreateSchema(file);
        const int32_t yearId = Fill(file);
        ResetProcessState();
        InstallFIBInterfaces();
        std::printf("working time: medians of %d runs, milliseconds of processor time\n", runs);
        std::printf("%-34s %9s %9s %7s\n", "case", "load", "compute", "ratio");
        for (bool oneYear : {true, false}) {
            std::vector<double> loads, computes;
            long check = 0;
            for (int r = 0; r < runs; ++r) {
                const Figures f = Measure(file, yearId, oneYear);
                loads.push_back(f.load);
                computes.push_back(f.compute);
                check = f.check;
                ResetProcessState();
                InstallFIBInterfaces();
            }
            const double load = Median(loads), compute = Median(computes);
            std::printf("%-34s %9.2f %9.2f %7.2f   (check %ld)\n",
                        oneYear ? "1 employee, a year, 250 services" : "200 employees, a month", load * 1e3,
                        compute * 1e3, compute / load, check);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
