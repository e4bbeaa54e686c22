#pragma once
// The start-up and shutdown controller: Start reads the database section of
// Kalmor.ini, opens the database, checks database and program versions,
// runs the data update, creates the session, logs the user in, loads the
// extensions and runs the command-line modes; Stop ends every start, also a
// partial one, and saves nothing. One controller per process, started once.
//
// What the controller needs of the layers above the application layer (the
// database manager and upgrade lock, the default data, the automation
// server, the Python engine) it reaches through TAppStartServices, which the
// program fills; a service left empty is skipped.
//
// Safe forms of this program:
// - /PASSWORD and /setpassword take "-" to read the password from an
//   environment variable (KALMOR_PASSWORD, KALMOR_NEW_PASSWORD) or else from
//   the next line of standard input; a password written on the command line
//   still works but logs a warning that other users can see it.
// - A data update that fails releases the upgrade lock it took (logged with
//   the reason), so other users are not locked out; the version stays, and
//   the next start runs the update again.
// - A database whose version differs is never converted here: the start
//   ends with a message that says so (the conversion is the dialog of the
//   switch DC, after which the program ends).
//
// Logger categories: "appmanager" (the start line), "AppManager" (debug
// trace of the steps), "dbmqor", "login", "scripting", "bm".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kalmor {

class IEventLoop;
class TKernSystemHandle;
class TdbmMultilizer;
class TdbmQOR;
class TdmModel;
class TQorSession;

// The upgrade lock's modes (the database manager's numbers).
enum class TUpgradeLockMode : int32_t { Check = 0, Lock = 1, Unlock = 2, ForceUnlock = 3 };

struct TAppStartServices {
    // Creates the database the settings name when it is a local embedded
    // file that does not exist (schema from the model, left holding the
    // upgrade lock for the data update that follows); answers whether it did.
    std::function<bool(std::vector<std::string>& settings)> CreateMissingDatabase;
    // Runs the upgrade lock in the mode on the database of the settings.
    std::function<void(std::vector<std::string>& settings, TUpgradeLockMode mode)> UpgradeLock;
    // Opens a connection of its own and compares the database's version with
    // the program's; dbVersion receives the database's version text.
    std::function<bool(std::vector<std::string>& settings, std::string& dbVersion)> CheckDbVersion;
    // Creates and opens the program's connection from the settings, names
    // its database in the handle and makes its dialect the program's; the
    // answer keeps the connection open while it lives.
    std::function<std::shared_ptr<void>(std::vector<std::string>& settings, TKernSystemHandle& handle)> OpenDatabase;
    // The default data and upgrade step, recording the version.
    std::function<void(int64_t programVersion)> UpdateDatabaseData;
    // The waiting window around the data update, with its caption and two
    // lines; the answer closes it when it goes (none: no window).
    std::function<std::shared_ptr<void>(const std::string& caption, const std::string& firstLine,
                                        const std::string& secondLine)>
        WaitingWindow;
    // The automation server: false for a registration-only run.
    std::function<bool(const std::string& serverFileName)> StartComServer;
    // Whether the program was started to serve automation clients, whose
    // Login gives the session its user (none: it was not).
    std::function<bool()> AutomationStart;
    std::function<void()> StopComServer;
    // Runs a Python script text (a /SCRIPT file) read from the file.
    std::function<void(const std::string& text, const std::string& fileName)> RunPythonScript;
    // Frees the Python engine's data module.
    std::function<void()> FreePython;
    // The switch DC: the conversion dialog on the settings as the target,
    // with the model, until the user closes it (none: the program has no
    // converter).
    std::function<void(const std::vector<std::string>& settings, TdmModel* model)> ConversionDialog;
};

// The data modules the program entry creates before the controller.
struct TAppModules {
    TdbmMultilizer* Multilizer = nullptr;
    TdmModel* Model = nullptr;
    TdbmQOR* Qor = nullptr;
    IEventLoop* Loop = nullptr;
};

// The version text up to, not including, its third full stop.
std::string VersionCutToThreeParts(const std::string& version);

class TAppManagerBase {
public:
    // Reads the section into the settings and stores its name in
    // DbSectionName; application mode and client kind are set.
    TAppManagerBase(int applicationMode, const std::string& sectionName, TAppModules modules,
                    TAppStartServices services);
    virtual ~TAppManagerBase();
    TAppManagerBase(const TAppManagerBase&) = delete;
    TAppManagerBase& operator=(const TAppManagerBase&) = delete;

    virtual void AfterSessionCreated();
    virtual bool Login();
    virtual void BeforeStop();
    virtual void AfterStop();
    virtual void ShowSplash();
    // The start sequence; false ends the program (after Stop).
    virtual bool Start();
    // Ends the run in twelve steps; every step tests that its object exists.
    void Stop();

    const std::vector<std::string>& Settings() const { return settings_; }
    bool ComServerStarted() const { return comServerStarted_; }
    // Whether /setpassword ran in this start.
    bool PasswordWasSet() const { return passwordSet_; }

protected:
    void AdjustWorkingSet();
    bool CheckComServer();
    bool CheckDbVersion();
    void ConvertDatabase(const std::string& dbVersion);
    void CheckAppVersion();
    void UpdateData();
    bool SetPasswordFromCommandLine();
    void BenchmarkRecalc();
    void StartExtensionsAndModes();
    void RunCommandLineScripts();
    // A warning box (OK) unless in batch mode; always logged.
    void ShowWarning(const std::string& text);

    std::vector<std::string> settings_;
    TAppModules modules_;
    TAppStartServices services_;
    bool comServerStarted_ = false;
    bool passwordSet_ = false;
    bool batchNoLogin_ = false;
    std::shared_ptr<void> connection_;
    TQorSession* session_ = nullptr;
};

// A password argument of the command line: "-" reads it from the variable
// (when set; the variable is taken out of the environment) or else the next line of standard input; any other text is
// taken as it is, and a warning that the password is visible on the command
// line is logged under category (never the password).
std::string CommandLinePassword(const std::string& argument, const char* variable, const std::string& switchName);
// Takes KALMOR_PASSWORD and KALMOR_NEW_PASSWORD out of the environment of
// the program (and so of every program it starts); CommandLinePassword
// still finds their values. At the start, before any thread runs.
void TakePasswordVariables();
// Where the "-" form reads its lines (standard input unless a test puts
// another source in); an empty answer is no password.
void SetPasswordLineSource(std::function<std::string()> source);

}  // namespace kalmor
