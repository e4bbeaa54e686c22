#pragma once
// The registry of upgrade steps and their runner. Two kinds of step:
// - version steps, registered under the version number they bring a
//   database to (a.b.c.d as a*1000000 + b*100000 + c*1000 + d, seven
//   digits), each run for a database older than its number;
// - id steps, registered under an id text of their own, each run once per
//   database and recorded in the table upgrade (class Upgrade: ID, Version
//   the database's version before the upgrade, Datum).
// The steps run in two phases: the early phase (ConvertEarly of the version
// steps, then the id steps of phase 1) and the late phase (ConvertLate, then
// the id steps of phase 0). On a new database (version 0) no version step
// runs and every id step is recorded without being run.
//
// Each step of a phase runs in a database transaction of its own, held
// around the step and its saves: its object changes, its statements and
// the record of the step are stored together when it succeeds, and not at
// all when it fails (the error goes on to the caller, the changes it left in
// the object space are discarded, and no further step runs). Every step
// that ran is recorded in the table upgrade: an id step under its id, the
// early and the late part of a version step as "ConvertEarly 5401010" and
// "ConvertLate 5401010". A step recorded there does not run again, so an
// update that failed or was killed part-way runs, at the next start, only
// the steps it had not done. The runner never changes the database's
// version: the data update writes the program's version once the whole
// update has run, so a database whose update stopped keeps its old version
// (and the program's database version), and the next start updates it.
//
// The process has one registry (UpgradeManager()), filled when the program
// starts; the steps of the program register there. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace kalmor {

// The base of version steps: both phases do nothing unless a step says so.
// dbVersion is the database's version number before the upgrade.
class TUpgradeHandler {
public:
    virtual ~TUpgradeHandler() = default;
    virtual void ConvertEarly(int64_t dbVersion);
    virtual void ConvertLate(int64_t dbVersion);
};

using TUpgradeHandlerFactory = std::function<std::unique_ptr<TUpgradeHandler>()>;

// The base of id steps. A step class names itself by the static GetId and
// Phase (1 early, 0 late; 0 unless the class says otherwise) and is made
// with the database's version before the upgrade.
class TIdUpgradeHandler {
public:
    explicit TIdUpgradeHandler(int64_t dbVersion) : DbVersion(dbVersion) {}
    virtual ~TIdUpgradeHandler() = default;
    static int Phase() { return 0; }
    virtual void Execute() {}

    const int64_t DbVersion;
};

using TIdUpgradeHandlerFactory = std::function<std::unique_ptr<TIdUpgradeHandler>(int64_t dbVersion)>;

class TUpgradeManager {
public:
    // Raises "UpgradeManager, registering duplicate handler for version %s"
    // when a step is registered under the number already.
    void RegisterVersionHandler(TUpgradeHandlerFactory make, int64_t version);
    template <class Step>
    void RegisterVersionHandler(int64_t version) {
        RegisterVersionHandler([] { return std::make_unique<Step>(); }, version);
    }
    // Raises "UpgradeManager, registering duplicate handler for ID %s" when
    // a step is registered under the id already (ids compare without regard
    // to case).
    void RegisterIdHandler(const std::string& id, int phase, TIdUpgradeHandlerFactory make);
    template <class Step>
    void RegisterIdHandler() {
        RegisterIdHandler(Step::GetId(), Step::Phase(),
                          [](int64_t dbVersion) { return std::make_unique<Step>(dbVersion); });
    }

    // For every step whose number is above dbVersion, in ascending order:
    // makes the step, calls callback(step, dbVersion) and frees the step
    // again, also when the callback raises. No transaction of its own: the
    // database converter runs its own callbacks through it.
    void RunVersionHandlers(int64_t dbVersion, const std::function<void(TUpgradeHandler&, int64_t)>& callback) const;
    // The id steps of one phase, in key order, each not yet applied one in
    // a transaction of its own: Execute, then its record, saved with the
    // step's changes; on a new database (dbVersion 0) only the records.
    void RunIdHandlers(int64_t dbVersion, int phase) const;
    // The early phase: ConvertEarly of the version steps above dbVersion
    // (none when dbVersion is 0) not yet recorded, each with its record in a
    // transaction of its own, then the id steps of phase 1.
    void RunEarlyConversions(int64_t dbVersion) const;
    // The late phase: ConvertLate of the version steps above dbVersion,
    // then the id steps of phase 0.
    void RunLateConversions(int64_t dbVersion) const;

private:
    void RunVersionPhase(int64_t dbVersion, const char* phase, void (TUpgradeHandler::*convert)(int64_t)) const;
    struct IdStep {
        int Phase;
        TIdUpgradeHandlerFactory Make;
    };
    struct IdOrder {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<int64_t, TUpgradeHandlerFactory> versionSteps_;
    std::map<std::string, IdStep, IdOrder> idSteps_;
};

// The registry of the process.
TUpgradeManager& UpgradeManager();

// True when the table upgrade holds a record of the id.
bool IsIdApplied(const std::string& id);
// The ids the table upgrade holds records of.
std::set<std::string> AppliedIds();
// Records the id as applied (a new Upgrade object: Datum now, Version
// dbVersion), to be saved with the next save.
void RecordIdApplied(const std::string& id, int64_t dbVersion);

// The id under which the part of a phase ("ConvertEarly", "ConvertLate")
// of the version step of the number is recorded.
std::string VersionStepRecordId(const std::string& phase, int64_t version);

// Runs the work as a recorded step: nothing when the table upgrade holds a
// record of the id, else the work and the record (Version dbVersion) in a
// transaction of their own (RunInOwnTransaction).
void RunRecordedStep(const std::string& id, int64_t dbVersion, const std::function<void()>& work);

// Runs the work in a transaction of its own on the default object space's
// database, saving its object changes at the end: all of it is stored, or,
// when the work or the save raises, none of it (the transaction is rolled
// back, the changes left in the object space are discarded) and the error
// goes on. Inside an open transaction the work simply runs in it.
void RunInOwnTransaction(const std::function<void()>& work);

// The text of a version number: 5401010 is "5.4.1.10".
std::string VersionNumberText(int64_t version);

// Lets the program's windows handle their pending messages during a long
// run; nothing until a program with windows installs its pump.
void UpgradeProcessMessages();
void SetUpgradeMessagePump(std::function<void()> pump);

}  // namespace kalmor
