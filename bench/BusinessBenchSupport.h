#pragma once
// Database files of the business benchmarks: an empty embedded Firebird file,
// or one that holds the schema of the whole business model; members of
// business objects set by name.
#include <string>

#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"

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

// The schema is made by a space of its own; the process is then as fresh as
// before it, with the database interfaces installed again.
inline void CreateSchema(const std::string& file) {
    CreateEmptyDatabase(file);
    { test::BusinessSpace schema(file, true); }
    ResetProcessState();
    InstallFIBInterfaces();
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

}  // namespace kalmor::bench
