/*
 * Takes an application through its start and its shutdown around one Kern system and one session
 * object. Start checks the database version, opens the database, creates the session, brings the
 * data up to the program's version and then logs in; its result says whether the program goes on.
 * StartExtensionsAndModes works on that running system and carries out the command-line modes, and
 * Stop takes everything down again, dependants before what they depend on. The steps share the
 * settings read in the constructor, the modules, the optional service callbacks and the global
 * state in glbProjekt. A service that is not set is mostly skipped, so the order of the remaining
 * steps stays the same.
 */
#include "app/AppManagerBase.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "app/AccountingSeams.h"
#include "app/AdressenImportExport.h"
#include "app/AppState.h"
#include "app/Debitoren.h"
#include "app/ExtensionManager.h"
#include "app/Notif.h"
#include "app/ScriptWindows.h"
#include "app/Scripting.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/SystemDatabase.h"
#include "business/common/WaitCursor.h"
#include "business/common/dmModelU.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/SystemContext.h"
#include "business/core/UpdateDbTracker.h"
#include "business/evaluations/AuswertProcessor.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "platform/FormatSettings.h"
#include "foundation/xonUtils.h"
#include "kern/KernAdapter.h"
#include "kern/KernEvaluator.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kerncore/KernExceptions.h"
#include "ocl/KernOcl.h"
#include "platform/SystemInfo.h"

namespace kalmor {
namespace {

constexpr TMsgStyle kWarningBox{TMsgButtons::Ok, TMsgIcon::Warning};

// End of input gives an empty string, the same as an empty line. A trailing carriage return is
// cut, so "abc\r\n" gives "abc".
std::string StdinLine() {
    std::string line;
    if (!std::getline(std::cin, line)) return {};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Replaces standard input as the source of a password line; while it holds no function,
// CommandLinePassword falls back to StdinLine.
constinit ProcessValue<std::function<std::string()>> passwordLines{"AppManager.PasswordLines"};

const std::vector<std::string>& Args() { return glbProjekt::CommandLine(); }

// The first line with the key wins. The split is at the first equals sign, so "InstanceName=a=b"
// gives "a=b"; blanks are not trimmed, and a missing key looks the same as an empty value.
std::string SettingValue(const std::vector<std::string>& settings, const std::string& key) {
    for (const std::string& line : settings) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && text::SameText(line.substr(0, eq), key)) return line.substr(eq + 1);
    }
    return {};
}

void SaveAll() { GetUpdateDbTracker().UpdateDatabase(); }

std::string ProgramVersion() { return TDBVersion::AppVersion(); }

// The number of the stored version text as it is; 0 for a new database,
// whose version object holds no text yet.
int64_t StoredVersionNumber(const std::string& stored) {
    // A text of blanks alone also counts as empty and is not handed to VerToInt.
    return text::Trim(stored).empty() ? 0 : TDBVersion::VerToInt(stored);
}

// The caller owns the list. A class name the runtime information does not know gives an empty
// list, not an error.
std::unique_ptr<TKernObjectList> FetchAll(TKernSystem* system, const char* className) {
    std::unique_ptr<TKernObjectList> list(new TKernObjectList(system));
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(className);
    if (info) system->FetchAllObjectsOfClass(list.get(), info);
    return list;
}

std::string ReadWholeFile(const std::string& name) {
    // Opened in binary mode so that the bytes arrive unchanged, line ends included.
    std::ifstream in(name, std::ios::binary);
    if (!in) throw Exception(Format("Die Datei %s kann nicht gelesen werden.", {name}));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The name's extension, compared exactly.
bool IsPythonFile(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of('/');
    // The dot must come after the last slash, or a folder's dot would count: "jobs.py/run" is no
    // Python file, "jobs/run.py" is. A name that fails here, "run.PY" for instance, is looked up
    // as a stored script.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) && name.substr(dot) == ".py";
}

}  // namespace

std::string VersionCutToThreeParts(const std::string& version) { return TDBVersion::GetDBPart(version); }

// Passing an empty function brings back reading from standard input.
void SetPasswordLineSource(std::function<std::string()> source) { *passwordLines = std::move(source); }

namespace {

// The password variables taken out of the environment, by name.
constinit ProcessValue<std::map<std::string, std::string>> takenPasswords{"app.TakenPasswords", kKeptOnReset};

// The variable's value, taken out of the environment the first time, so that
// no program started later inherits it; nothing when it was never set.
std::optional<std::string> TakePasswordVariable(const char* variable) {
    auto& taken = *takenPasswords;
    if (const char* value = std::getenv(variable)) {
        // The value must be copied before unsetenv, because getenv returns a pointer into the
        // environment itself.
        taken[variable] = value;
        ::unsetenv(variable);
    }
    // Later calls find the value here, as the variable is gone by then. A variable set to an empty
    // text gives an empty string, not nullopt, so an empty password can be told from no password.
    const auto found = taken.find(variable);
    if (found == taken.end()) return std::nullopt;
    return found->second;
}

}  // namespace

void TakePasswordVariables() {
    // The results are dropped on purpose: the values stay in takenPasswords, where
    // CommandLinePassword finds them later.
    for (const char* variable : {"KALMOR_PASSWORD", "KALMOR_NEW_PASSWORD"}) TakePasswordVariable(variable);
}

// Three sources in fixed order: an argument other than "-" is the password itself; for "-" the
// variable is asked, and if that was never set, one line is read.
std::string CommandLinePassword(const std::string& argument, const char* variable, const std::string& switchName) {
    // An empty or missing argument is returned as an empty password, without a warning and without
    // reading a line.
    if (argument != "-") {
        if (!argument.empty())
            LogWarn("login", Format("%s: a password given on the command line is visible to other users of the "
                                    "computer; give \"-\" and pass it in %s or on standard input", {switchName, variable}));
        return argument;
    }
    // Tests whether a value exists, not whether it has text: a variable set to nothing ends the
    // search here.
    if (std::optional<std::string> value = TakePasswordVariable(variable)) return *value;
    return *passwordLines ? (*passwordLines)() : StdinLine();
}

TAppManagerBase::TAppManagerBase(int applicationMode, const std::string& sectionName, TAppModules modules,
                                 TAppStartServices services)
    : modules_(modules), services_(std::move(services)) {
    // Read before anything else, since Start takes the instance name from these settings and hands
    // them on to the services.
    ReadIniSection(sectionName, settings_);
    glbProjekt::ConfigSection() = sectionName;
    glbProjekt::ApplicationMode() = applicationMode;
    glbProjekt::ClientKind() = 0;
}

TAppManagerBase::~TAppManagerBase() = default;

void TAppManagerBase::AfterSessionCreated() {
    // Start calls this once session_ exists; Stop sets the root back to null before the system is
    // deactivated.
    if (modules_.Qor) modules_.Qor->hdlCurrentUser.SetRoot(session_);
}

// Start does not look at the result; only an exception thrown from here keeps Start from reaching
// its own return.
bool TAppManagerBase::Login() { return true; }
void TAppManagerBase::BeforeStop() {}
void TAppManagerBase::AfterStop() {}
void TAppManagerBase::ShowSplash() {}

void TAppManagerBase::ShowWarning(const std::string& text) {
    LogWarn("appmanager", text);
    // In batch mode the text goes to the log alone, as a message box would wait for somebody to
    // close it.
    if (!glbProjekt::BatchMode()) GetGuiHelper()->MsgBox(text, GetTranslatedAppTitle(), kWarningBox);
}

// False means that the program should end without an error: the COM server did not start, a switch
// such as /DC has done its work, or a batch run has nothing left to do. Failures of the other
// kinds leave as exceptions.
bool TAppManagerBase::Start() {
    // 1.
    KernAdapter::EnsureAdapterList();
    glbProjekt::InstanceName() = SettingValue(settings_, "InstanceName");
    // 2.-4.
    AdjustWorkingSet();
    if (!CheckComServer()) return false;
    ShowSplash();
    // 5.
    glbProjekt::BatchMode() = false;
    batchNoLogin_ = glbProjekt::FindCmdLineSwitch("BATCH_NOLOGIN");
    // /BATCH_NOLOGIN implies batch mode, so it need not be given together with /BATCH. The mode is
    // settled before CheckDbVersion, which depends on it.
    if (glbProjekt::FindCmdLineSwitch("BATCH") || batchNoLogin_) glbProjekt::BatchMode() = true;
    // 6.
    SetTwoDigitYearCenturyWindow(50);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    SetOclAllowNestedEvaluation(true);
    // 7.
    InitLogging(false);
    const std::string program = os::ProgramFileName();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // logged; "/opt/bin/app" gives "app".
    LogInfo("appmanager", Format("application started, %s, version %s", {program.substr(program.find_last_of('/') + 1), GetFileVersionString()}));
    // 8.
    if (!CheckDbVersion()) return false;
    // 9.
    TKernSystemHandle& handle = modules_.Qor->hdlQorSystem;
    // Reached only after CheckDbVersion accepted the database. The handle gets its model first,
    // then its connection, and is activated last; the system is fetched from it after that.
    handle.SetKernModel(&modules_.Model->mdlQor);
    LogDebug("AppManager", "before DB open");
    if (services_.OpenDatabase) connection_ = services_.OpenDatabase(settings_, handle);
    // 10.
    LogDebug("AppManager", "before KernSystem activate");
    handle.SetActive(true);
    TKernSystem* system = handle.GetSystem();
    // 11.
    if (!QueueListsExist()) CreateQueueLists();
    // 12.
    FetchAll(system, "QorSession");
    // A new session object for this run, which Stop deletes again. The result of the fetch above
    // is not kept; only its effect on the system remains.
    session_ = TKernObject::CreateOfClass<TQorSession>(system);
    glbProjekt::SetSession(session_);
    // 13.
    if (modules_.Multilizer) modules_.Multilizer->FindLanguage(false);
    // Dates and numbers in the database's language and country, whatever
    // locales the machine has installed.
    const std::string locale = LocaleNameOf(GetPropertyAsString("Language"), GetPropertyAsString("DefaultCountry"));
    // An empty locale name leaves the format settings as they are.
    if (!locale.empty()) SetFormatSettings(LocaleFormatSettings(locale));
    // 14.-17.
    CheckAppVersion();
    // Must follow CheckAppVersion: with /DD an older program would otherwise write its own lower
    // version over the stored one.
    UpdateData();
    if (modules_.Loop) InitNotif(system, *modules_.Loop);
    passwordSet_ = SetPasswordFromCommandLine();
    // 18.
    if (GetBoolProperty("FirmaStringrepOrt") != GetBoolProperty("EffFirmaStringrepOrt")) {
        // Makes the two properties equal, so the alias updates below are not repeated at every
        // start but run only when the setting has changed.
        SetBoolProperty("EffFirmaStringrepOrt", GetBoolProperty("FirmaStringrepOrt"));
        TFirma::SqlUpdateAlias(true);
        TKontakt::SqlUpdateAlias(true);
    }
    // 19.-20.
    AfterSessionCreated();
    system->GetEvaluator()->DefineVariable("session", session_, nullptr, false);
    // 21.
    if (glbProjekt::FindCmdLineSwitch("BMRECALC")) BenchmarkRecalc();
    // 22.
    if (!glbProjekt::FindCmdLineSwitch("NOEVENTS")) {
        scripting::TEventScriptManager& events = scripting::EventScriptManager();
        events.SetEnabled(true);
        // Without a main loop the event scripts are enabled, but no timer is started.
        if (modules_.Loop) events.StartTimer(*modules_.Loop);
        events.SetSilent(false);
    }
    // 23.-24. /BATCH_NOLOGIN ends the start here: it has no login to try,
    // and the command-line modes need one.
    if (!batchNoLogin_) Login();
    // /BATCH alone gives true, and the command-line modes can follow. /BATCH with /setpassword
    // gives false, as the job is done; /setpassword outside batch mode gives true. /BATCH_NOLOGIN
    // gives false in either case.
    return !(glbProjekt::BatchMode() && (batchNoLogin_ || passwordSet_));
}

void TAppManagerBase::AdjustWorkingSet() {
    // The process's resident memory is the system's to manage here: there
    // are no working-set sizes to set.
}

bool TAppManagerBase::CheckComServer() {
    if (!services_.StartComServer) return true;
    if (!services_.StartComServer(os::ProgramFileName())) return false;
    // Set only after a successful start, so that Stop does not shut down a server this run never
    // started.
    comServerStarted_ = true;
    return true;
}

// True lets the start go on. The two switches come first and end the start with false, so neither
// the lock check nor the version check runs for them.
bool TAppManagerBase::CheckDbVersion() {
    if (glbProjekt::FindCmdLineSwitch("releaseupgradelock")) {
        if (services_.UpgradeLock) services_.UpgradeLock(settings_, TUpgradeLockMode::ForceUnlock);
        LogInfo("appmanager", "upgrade lock released");
        return false;
    }
    if (glbProjekt::FindCmdLineSwitch("DC")) {
        // The dialog needs a user, so batch mode is refused just like a program without the
        // dialog.
        if (!services_.ConversionDialog || glbProjekt::BatchMode())
            throw EGuiError(Translate("Der Datenbank Converter ist in diesem Programm nicht enthalten."));
        services_.ConversionDialog(settings_, modules_.Model);
        return false;
    }
    // Creation comes before the lock check and the version check, which both deal with the
    // database.
    if (services_.CreateMissingDatabase) services_.CreateMissingDatabase(settings_);
    if (services_.UpgradeLock) services_.UpgradeLock(settings_, TUpgradeLockMode::Check);
    LogDebug("AppManager", "before CheckDBVersion");
    std::string dbVersion;
    // The service fills dbVersion, which ConvertDatabase then names in its message. Without the
    // service any database is accepted.
    if (!services_.CheckDbVersion || services_.CheckDbVersion(settings_, dbVersion)) return true;
    ConvertDatabase(dbVersion);
    return false;
}

// The conversion of a database of another version is not part of this
// program: the start ends with the message, in every mode.
void TAppManagerBase::ConvertDatabase(const std::string& dbVersion) {
    throw EGuiError(Format(Translate("Die aktuelle Datenbankversion (%s) entspricht nicht der Programmversion (%s). "
                                     "Sie müssen die Datenbank konvertieren."), {dbVersion, VersionCutToThreeParts(ProgramVersion())}));
}

void TAppManagerBase::CheckAppVersion() {
    const std::string stored = TDBVersion::GetInstance()->VersionMember()->GetAsString();
    // Only a program older than the database is refused. Equal versions pass, a newer program goes
    // on to UpdateData, and a new database counts as 0.
    if (TDBVersion::VerToInt(ProgramVersion()) < StoredVersionNumber(stored))
        throw EGuiError(
            Format(Translate("Die verwendete Applikations-Version %s stimmt nicht mit der Version in der Datenbank "
                             "(%s) überein."), {ProgramVersion(), stored}) +
            "\n" + Translate("Bitte führen Sie einen Update Ihrer Applikation (Client-Setup) durch."));
}

void TAppManagerBase::UpdateData() {
    BeginWaitCursor();
    // The destructor gives the wait cursor back on every way out, also when the update throws.
    struct EndWait {
        ~EndWait() { EndWaitCursor(); }
    } endWait;
    const bool changed = StoredVersionNumber(TDBVersion::GetInstance()->VersionMember()->GetAsString()) <
                         TDBVersion::VerToInt(ProgramVersion());
    // /DD forces the update for an unchanged version, and /NODD wins over both reasons. After
    // /NODD the old version stays stored, so the next start without it updates.
    const bool wanted = (changed || glbProjekt::FindCmdLineSwitch("DD")) &&
                        !glbProjekt::FindCmdLineSwitch("NODD");
    if (wanted) {
        // Taken outside the try block: if taking the lock fails, the handler below does not
        // release a lock this run does not hold.
        if (services_.UpgradeLock) services_.UpgradeLock(settings_, TUpgradeLockMode::Lock);
        try {
            LogInfo("appmanager", "Daten aktualisieren: Kalmor aktualisiert die Datenbank für die neue Version.");
            // Closed when the update ends, also after an error.
            const std::shared_ptr<void> waiting =
                services_.WaitingWindow
                    ? services_.WaitingWindow(
                          Translate("Daten aktualisieren"),
                          Translate("Kalmor aktualisiert die Datenbank für die neue Version."),
                          Translate("Bitte haben Sie einen Moment Geduld und unterbrechen Sie diesen Vorgang nicht."))
                    : nullptr;
            // Declared after the waiting window, so the flag is cleared before the window closes,
            // since locals are destroyed in reverse order.
            glbProjekt::DataUpdate() = true;
            struct EndUpdate {
                ~EndUpdate() { glbProjekt::DataUpdate() = false; }
            } endUpdate;
            const std::string version = ProgramVersion();
            // The data is updated before the version is written. If this throws, the version
            // members are untouched.
            if (services_.UpdateDatabaseData) services_.UpdateDatabaseData(TDBVersion::VerToInt(version));
            TDBVersion* record = TDBVersion::GetInstance();
            record->VersionMember()->SetAsString(version);
            record->DBVersionMember()->SetAsString(VersionCutToThreeParts(version));
            // Inside the try block, so that a failed save also gives the lock back.
            SaveAll();
        } catch (const std::exception& error) {
            // The lock is given back, so that other users are not locked out;
            // the version stays and the next start updates again.
            LogError("appmanager", Format("data update failed, the upgrade lock is released: %s", {error.what()}));
            if (services_.UpgradeLock) {
                // A failing unlock is only logged; if it escaped, it would hide the error that
                // broke the update.
                try {
                    services_.UpgradeLock(settings_, TUpgradeLockMode::Unlock);
                } catch (const std::exception& unlockError) {
                    LogError("appmanager", Format("releasing the upgrade lock failed: %s", {unlockError.what()}));
                }
            }
            // Rethrows the update's error, not the unlock error, whose handler has already ended.
            throw;
        }
    }
    // Also reached when no update was wanted. After a failed update the lock has been released in
    // the handler instead.
    if (services_.UpgradeLock) services_.UpgradeLock(settings_, TUpgradeLockMode::Unlock);
}

// Expects the user name and then the password after the switch, as in "/setpassword admin -". Only
// the first such switch counts, in upper or lower case. The result goes into passwordSet_, which
// can end a batch run in Start.
bool TAppManagerBase::SetPasswordFromCommandLine() {
    const std::vector<std::string>& args = Args();
    size_t at = 0;
    while (at < args.size() && text::LowerCase(args[at]) != "/setpassword") ++at;
    if (at == args.size()) return false;
    // Missing arguments become empty strings, so the index never runs past the end of the list.
    const std::string name = at + 1 < args.size() ? args[at + 1] : std::string();
    try {
        // Inside the try block, so an error while reading the password also gets the "/setpassword
        // failed" prefix.
        const std::string password =
            CommandLinePassword(at + 2 < args.size() ? args[at + 2] : std::string(), "KALMOR_NEW_PASSWORD",
                                "/setpassword");
        InitializePassword(name, password);
    } catch (const std::exception& error) {
        throw EGuiError(Format("/setpassword failed: %s", {error.what()}));
    }
    SaveAll();
    // Said where the caller reads it: the run has no window.
    const std::string done = Format("/setpassword: the password of user %s is set and saved.", {name});
    LogInfo("appmanager", done);
    std::fprintf(stdout, "%s\n", done.c_str());
    // Output to a pipe or file is buffered; the flush lets the caller see the line at once.
    std::fflush(stdout);
    return true;
}

void TAppManagerBase::BenchmarkRecalc() {
    LogInfo("bm", "benchmarking recalc started...");
    // Logs the end from a destructor, so the line also appears when the recalculation throws. It
    // is declared before the context and thus destroyed after it.
    struct End {
        ~End() { LogInfo("bm", "benchmarking recalc finished."); }
    } end;
    const TSystemContext context;
    AutoCalcAllPeriods(TKernSystem::DefaultSystem());
}

void TAppManagerBase::StartExtensionsAndModes() {
    LogDebug("AppManager", "before Autoload Extensions");
    // A failing extension does not stop the run: the error is logged, a warning is shown, and the
    // modes below are still carried out.
    try {
        ExtensionManager::AutoLoad();
    } catch (const std::exception& error) {
        LogError("appmanager", Format("Autoload Extensions: %s", {error.what()}));
        ShowWarning(Translate("Beim Aktivieren von Extensions sind Fehler aufgetreten.") + "\n" +
                    Translate("Details dazu im Applikations-Logfile."));
    }
    // The accounting seams follow the extensions now loaded.
    app::InstallAccountingSeams();
    LogDebug("AppManager", "before FindCmdLineSwitch(SCRIPT)");
    // The modes run in this fixed order, whatever their order on the command line. An exception
    // from one of them leaves the method, so the later modes and the batch save below do not run.
    if (glbProjekt::FindCmdLineSwitch("SCRIPT")) RunCommandLineScripts();
    if (glbProjekt::FindCmdLineSwitch("ADRESSENIMPORT")) app::AdressenImportExport::RunImportMode();
    if (glbProjekt::FindCmdLineSwitch("ADRESSENUPDATE")) app::AdressenImportExport::RunUpdateMode();
    if (glbProjekt::FindCmdLineSwitch("ADRESSENEXPORT")) app::AdressenImportExport::RunExportMode();
    if (glbProjekt::FindCmdLineSwitch("PAYSYNC")) app::Debitoren::SynchronizeAllPayments();
    if (glbProjekt::BatchMode()) {
        // One save for everything the modes have changed; the preload after it is of no use to a
        // batch run.
        SaveAll();
        return;
    }
    LogDebug("AppManager", "before Preload Projekte");
    if (GetBoolProperty("PreloadProjekteAktiv"))
        if (TQorSession* session = glbProjekt::Session())
            if (TProjektbearbeiter* user = session->LoginObject()) user->ErfProjekteMember()->Count();
}

void TAppManagerBase::RunCommandLineScripts() {
    // A copy, so the loop does not depend on the global list while scripts are running.
    const std::vector<std::string> args = Args();
    for (size_t i = 0; i < args.size(); ++i) {
        if (text::UpperCase(args[i]) != "/SCRIPT") continue;
        // Each /SCRIPT takes the argument after it. As the last argument it has an empty name,
        // which is looked up like that of a stored script.
        const std::string name = i + 1 < args.size() ? args[i + 1] : std::string();
        try {
            if (IsPythonFile(name)) {
                const std::string text = ReadWholeFile(name);
                // Tested after reading, so an unreadable file is reported before a missing
                // interpreter.
                if (!services_.RunPythonScript) throw Exception("Kein Skript-Interpreter vorhanden.");
                services_.RunPythonScript(text, name);
            } else {
                TScriptEintrag* entry = nullptr;
                std::unique_ptr<TKernObjectList> entries = FetchAll(TKernSystem::DefaultSystem(), "ScriptEintrag");
                // Stops at the first entry whose name matches; if several entries share the name,
                // the later ones are ignored.
                for (int32_t k = 0; k < entries->Count() && !entry; ++k) {
                    auto* candidate = dynamic_cast<TScriptEintrag*>(entries->GetKernObject(k));
                    if (candidate && text::SameText(candidate->BezeichnungMember()->GetAsString(), name))
                        entry = candidate;
                }
                if (!entry) throw Exception(Format("Scriptentry %s not found.", {name}));
                LogInfo("scripting", Format("Executing script %s.", {name}));
                // Extended rights are passed on only when the field is set and true; null counts
                // as no.
                ExecuteScript(entry->ScriptTextMember()->GetStringRepresentation(1), nullptr, nullptr, "", "",
                              !entry->ExtendedRightsMember()->IsNull() && entry->ExtendedRightsMember()->GetAsBoolean(),
                              name);
                // Saved after each stored script, so its changes are kept even if a later script
                // fails. A Python file gets no save here.
                SaveAll();
            }
        } catch (const EScriptError& error) {
            // The traceback's last lines name the file and line of the fault.
            const std::string& traceback = error.GetTraceback();
            LogError("scripting", Format("Error in script %s: %s", {name, traceback.empty() ? std::string(error.what())
                                                                                            : traceback}));
            // Without a traceback the original error goes on unchanged; otherwise a new exception
            // carries the traceback as its text, so the caller's message shows where the script
            // failed.
            if (traceback.empty()) throw;
            throw Exception(traceback);
        } catch (const std::exception& error) {
            LogError("scripting", Format("Error in script %s: %s", {name, error.what()}));
            throw;
        }
        LogInfo("scripting", Format("Script %s finished.", {name}));
    }
}

// Nothing is saved here, so changes worth keeping must be saved before this call. Notifications
// end first, so that they do not reach objects that are being taken down.
void TAppManagerBase::Stop() {
    // 1.
    LogDebug("AppManager", "Stop, before FinalizeNotif");
    FinalizeNotif();
    // 2.
    if (QueueListsExist()) FreeQueueLists();
    // 3.
    SetMemberChangedSuppressed(true);
    // Runs after member change messages have been suppressed, and while the session and the system
    // still exist for the extensions to use.
    ExtensionManager::DeactivateAll();
    // 4.
    LogDebug("AppManager", "Stop, before FreeAdapterList");
    KernAdapter::FreeAdapterList();
    // 5.
    LogDebug("AppManager", "Stop, before Session.Delete");
    if (TQorSession* session = glbProjekt::Session()) {
        // The user is detached from the session before the session is deleted.
        session->SetLoginObject(nullptr);
        session->Delete();
    }
    // Cleared right after the deletion, so the later steps and the BeforeStop and AfterStop hooks
    // do not find a deleted object in this member.
    session_ = nullptr;
    // 6.
    FreeOclEvaluatorProvider();
    // 7.
    if (modules_.Qor && modules_.Qor->hdlQorSystem.GetActive()) {
        TKernSystemHandle& handle = modules_.Qor->hdlQorSystem;
        // Pending changes are dropped before deactivation, among them the deletion of the session
        // just above.
        handle.GetSystem()->Discard();
        // Both handles let go of their objects while the system is still active, since those
        // objects belong to it.
        modules_.Qor->hdlCurrentUser.SetRoot(nullptr);
        modules_.Qor->hdlCurrentFormElement.SetRoot(nullptr);
        handle.SetActive(false);
        glbProjekt::SetSession(nullptr);
    }
    // 8.
    BeforeStop();
    // 9.
    LogDebug("AppManager", "Stop, before CloseDictionaries");
    if (modules_.Multilizer) modules_.Multilizer->CloseDictionaries();
    // 10.
    LogDebug("AppManager", "Stop, before dmPython.Free");
    // The editors go before the interpreter is freed.
    CloseScriptEditors();
    if (services_.FreePython) services_.FreePython();
    // 11.
    if (comServerStarted_ && services_.StopComServer) services_.StopComServer();
    // Reset so that a second Stop does not stop the server again.
    comServerStarted_ = false;
    // 12.
    AfterStop();
}

}  // namespace kalmor
