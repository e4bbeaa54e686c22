#pragma once
// Database files of the business benchmarks: an empty embedded Firebird file,
// or one that holds the schema of the whole business model; the process made
// fresh between filling and measuring; members of business objects set by
// name; the rating ground, employees and the services of a year.
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "platform/DateTime.h"

namespace kalmor::bench {

using test::BusinessSpace;

inline void Set(TKernObject* object, const char* member, const Variant& value) {
    static_cast<TKernAttribute*>(object->MemberByName(member))->SetAsVariant(value);
}
inline void Link(TKernObject* object, const char* member, TKernObject* target) {
    static_cast<TKernObjectReference*>(object->MemberByName(member))->SetKernObject(target);
}

inline void CreateEmptyDatabase(const std::string& file) {
    IKernDataBase* db = AcquireDatabase(file);
    db->SetUserName("SYSDBA");
    QueryKernInterface<IKernFIBDatabaseFile>(db, IID_IKernFIBDatabaseFile)->CreateDatabase();
    ReturnDatabaseToPool(db);
}

// The process as fresh as at its start, with the database interfaces
// installed again: the next space loads what the last one saved.
inline void RestartProcess() {
    ResetProcessState();
    InstallFIBInterfaces();
}

// The schema is made by a space of its own; the process is then as fresh as
// before it.
inline void CreateSchema(const std::string& file) {
    CreateEmptyDatabase(file);
    { test::BusinessSpace schema(file, true); }
    RestartProcess();
}

// An empty database file in a temporary folder of its own (removed with it),
// the database interfaces installed.
class BenchDatabase {
public:
    explicit BenchDatabase(const std::string& name) : file_(folder_.File(name)) {
        InstallFIBInterfaces();
        CreateEmptyDatabase(file_);
    }
    const std::string& File() const { return file_; }

private:
    TempFolder folder_;
    std::string file_;
};

// Every stored object of the class, loaded into a list of its type.
template <class T>
std::unique_ptr<TKernObjectList> LoadAll(TKernSystem* system, const char* expressionName) {
    std::unique_ptr<TKernObjectList> all(TKernObjectList::CreateTypedList(system, T::StaticClass()));
    system->FetchAllObjectsOfClass(all.get(), system->GetSystemRTInfo()->FindClassByExpressionName(expressionName));
    return all;
}

// What the rating of services needs: a lead currency (it brings its rate
// table), a rate step and an employee level.
struct RatingGround {
    TWaehrung* lead;
    TBearbeiterStufe* level;
};

inline RatingGround NewRatingGround(test::BusinessSpace& space) {
    auto* lead = static_cast<TWaehrung*>(space.New("Waehrung"));
    lead->SetLeitwaehrungObject(lead);
    space.New("Tarifstufe");
    return {lead, static_cast<TBearbeiterStufe*>(space.New("BearbeiterStufe"))};
}

inline TProjektbearbeiter* NewEmployee(test::BusinessSpace& space, TBearbeiterStufe* level) {
    auto* employee = static_cast<TProjektbearbeiter*>(space.New("Projektbearbeiter"));
    employee->SetStufeObject(level);
    return employee;
}

// The i-th service of a year's spread over the projects: its day in 2024,
// its minutes and values, and its cost rate.
inline void SetYearService(TLeistung* s, long i, long projectCount) {
    s->DatumMember()->SetAsDate(EncodeDate(2024, 1, 1) + static_cast<double>((i / projectCount) % 366));
    s->MinutenIntMember()->SetAsInteger(static_cast<int32_t>(15 + i % 600));
    s->sqlMinutenExtMember()->SetAsInteger(static_cast<int32_t>(15 + i % 600));
    s->WertIntMember()->SetAsCurrency(Currency::FromScaled(1000000 + (i % 997) * 125));
    s->sqlWertExtMember()->SetAsCurrency(Currency::FromScaled(1200000 + (i % 991) * 125));
    s->AnsatzKostenMember()->SetAsCurrency(Currency::FromScaled(800000));
}

}  // namespace kalmor::bench
