#include "programs/start/ProgramStart.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/AppManagerBase.h"
#include "app/AppManagerClassic.h"
#include "app/AppState.h"
#include "app/DocStore.h"
#include "app/ExceptionsGui.h"
#include "app/QorCommands.h"
#include "app/Scripting.h"
#include "app/UserFolders.h"
#include "app/dmTapi.h"
#include "app/DbConversion.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "app/qorBuchhaltungCommands.h"
#include "app/qorAdressCommands.h"
#include "app/qorProjektCommands.h"
#include "app/qorRechnungCommands.h"
#include "automation/python/EventScriptRunner.h"
#include "automation/python/PyConsole.h"
#include "automation/rpc/KalmorApp.h"
#include "automation/rpc/KernComRpc.h"
#include "automation/python/PyXonExtensions.h"
#include "automation/python/PyXonTelephony.h"
#include "automation/rpc/SyncManager.h"
#include "automation/rpc/XonObjectAdapter.h"
#include "automation/python/dmPython.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernHandles.h"
#include "binding/ManualToolkit.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/core/UpdateDbTracker.h"
#include "business/common/qorSessionAccess.h"
#include "business/common/dmModelU.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/business/system/frmSystemProperties.h"
#include "gui/forms/ExplorerCommands.h"
#include "gui/designer/ReportDesigner.h"
#include "gui/forms/SmallDialogs.h"
#include "gui/forms/frmQorKernSingle.h"
#include "gui/platform/Display.h"
#include "gui/shell/DBConvertDialog.h"
#include "programs/start/ConvertProgressWindow.h"
#include "gui/shell/Desktop.h"
#include "gui/shell/frmExplorer.h"
#include "business/common/glbProjekt.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "dbsetup/DatabaseOpen.h"
#include "dbsetup/DbConverter.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/ModelSchema.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernObject.h"
#include "ocl/KernOcl.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/db/KernSecret.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/manager/DBManager.h"
#include "persistence/manager/UpgradeLocking.h"
#include "platform/SystemInfo.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"

extern char** environ;

namespace kalmor {
namespace {

namespace fs = std::filesystem;

// The handle learns the name of the database the manager connected.
class THandleName : public IKernDatabaseNameHolder {
public:
    explicit THandleName(TKernSystemHandle& handle) : handle_(handle) {}
    void SetDatabaseName(const std::string& name) override { handle_.SetDatabaseName(name); }

private:
    TKernSystemHandle& handle_;
};

void ReplaceSetting(std::vector<std::string>& settings, const std::string& key, const std::string& value) {
    for (std::string& line : settings) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && text::SameText(line.substr(0, eq), key)) {
            line = key + "=" + value;
            return;
        }
    }
    settings.push_back(key + "=" + value);
}

// An exclusive lock on a file, held while the object lives.
class TFileLock {
public:
    explicit TFileLock(const std::string& file) : fd_(::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
        if (fd_ < 0) throw Exception(Format("Die Sperrdatei %s kann nicht angelegt werden.", {file}));
        ::flock(fd_, LOCK_EX);
    }
    ~TFileLock() { ::close(fd_); }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    int fd_;
};

// A connection of the settings, closed and given back when it goes.
class TOwnConnection {
public:
    explicit TOwnConnection(std::vector<std::string>& settings) : db_(DBManager::CreateConnection(settings, nullptr)) {}
    ~TOwnConnection() {
        try {
            if (db_->GetConnected()) db_->Close();
        } catch (...) {
        }
        ReleaseDatabase(db_);
    }
    TOwnConnection(const TOwnConnection&) = delete;
    TOwnConnection& operator=(const TOwnConnection&) = delete;
    IKernDataBase* Get() const { return db_; }

private:
    IKernDataBase* db_;
};

// The engine's tool of the Debian package firebird3.0-utils, by its own
// path: never a program of that name that the search path finds first.
constexpr const char* kGfix = "/usr/bin/gfix";

// Switches the forced writes of a closed database file with the engine's
// tool; answers whether it did. The tool takes no "--" before its operands
// and reads every argument that starts with "-" as an option, so a relative
// file name goes as "./name".
bool SetForcedWrites(const std::string& file, bool on) {
    const std::string operand = fs::path(file).is_absolute() ? file : "./" + file;
    return os::RunProgram({kGfix, "-write", on ? "sync" : "async", operand, "-user", "SYSDBA"}) == 0;
}

// Creates the empty file. The schema is written without waiting for each
// write to reach the disk (a new schema writes thousands of pages, and a
// failure leaves only the temporary file); the finished file has forced
// writes again, or it is not used.
void CreateEmptyFile(std::vector<std::string>& settings) {
    {
        TOwnConnection db(settings);
        QueryKernInterface<IKernFIBDatabaseFile>(db.Get(), IID_IKernFIBDatabaseFile)->CreateDatabase();
    }
    const std::string file = DBManager::ParamValue(settings, "ServerName");
    if (!SetForcedWrites(file, false)) LogWarn("appmanager", "the new database is written with forced writes (gfix refused)");
}

void ForceWrites(const std::vector<std::string>& settings) {
    const std::string file = DBManager::ParamValue(settings, "ServerName");
    if (!SetForcedWrites(file, true))
        throw Exception(Format("Die neue Datenbank %s kann nicht auf sicheres Schreiben gestellt werden (gfix).", {file}));
}

// The schema of the business model in the new file and its version row;
// every connection of this step is closed again.
void CreateSchema(std::vector<std::string>& settings) {
    TOwnConnection owned(settings);
    IKernDataBase* db = owned.Get();
    if (!db->GetConnected()) db->Open();
    std::unique_ptr<TKernSystemPersistenceMapper> mapper = CreateModelTables(*db, true, BusinessModel());
    // The version row, holding the upgrade lock, through an object space of
    // its own: the data update of this start finds the database locked for
    // it, and every other start keeps out until the update has run.
    TKernSystem* system = TKernSystem::CreateWithRTInfo(nullptr, std::move(mapper), BusinessRTModel(true));
    struct Free {
        TKernSystem* System;
        ~Free() {
            glbProjekt::SetSession(nullptr);
            TKernSystem::SetDefaultSystem(nullptr);
            System->Discard();
            System->Free();
        }
    } free{system};
    TKernSystem::SetDefaultSystem(system);
    glbProjekt::SetSession(TKernObject::CreateOfClass<TQorSession>(system));
    // Its schema is this program's: its version is the program's, and the
    // empty data version makes the start fill it.
    TDBVersion* version = TDBVersion::GetInstance();
    version->DBVersionMember()->SetAsString(TDBVersion::GetDBPart(TDBVersion::AppVersion()));
    version->UpgradeLockMember()->SetAsString(UpgradeLocking::LockHolderId());
    system->UpdateDatabase();
}

std::shared_ptr<void> OpenProgramDatabase(std::vector<std::string>& settings, TKernSystemHandle& handle) {
    THandleName name(handle);
    return OpenSettingsDatabase(settings, &name);
}

void RunDataUpdate(int64_t programVersion) {
    // A new database gets the codes of this computer's country and language.
    if (GetDbVersionNumber() == 0) SetDefaultCodes(DefaultCodes().Country, DefaultCodes().Language);
    UpdateDatabaseData(programVersion);
}

// The desktop's loop, which runs the automation requests while the desktop
// lives; none without windows (the automation server's own loop runs them).
IEventLoop* requestLoop = nullptr;

// Runs the automation requests that wait. A request that opens a modal
// window runs a loop of its own, where the next wake-up may arrive: that one
// leaves the requests to the run below it, which goes on with them.
void ServeQueuedRequests() {
    static bool serving = false, again = false;
    if (serving) {
        again = true;
        return;
    }
    serving = true;
    do {
        again = false;
        if (TComRpcServer* listener = ComServerListener()) listener->ProcessPending();
    } while (again);
    serving = false;
}

// The listener thread wakes the desktop's loop for each request.
void ServeRequestsOnLoop() {
    TComRpcServer* listener = ComServerListener();
    if (!listener || !requestLoop) return;
    listener->SetWakeup([loop = requestLoop] { loop->Post(ServeQueuedRequests); });
    // What came before the wake-up was set.
    requestLoop->Post(ServeQueuedRequests);
}

TAppStartServices ProgramServices(bool desktop) {
    TAppStartServices services;
    services.CreateMissingDatabase = CreateMissingDatabase;
    services.UpgradeLock = [](std::vector<std::string>& settings, TUpgradeLockMode mode) {
        UpgradeLocking::DoCheckLock(settings, static_cast<int32_t>(mode));
    };
    services.CheckDbVersion = CheckSettingsDbVersion;
    services.OpenDatabase = OpenProgramDatabase;
    services.UpdateDatabaseData = RunDataUpdate;
    if (desktop)
        services.WaitingWindow = [](const std::string& caption, const std::string& firstLine,
                                    const std::string& secondLine) -> std::shared_ptr<void> {
            std::shared_ptr<TfrmWaiting> window(TfrmWaiting::CreateWithTexts(nullptr, caption, firstLine, secondLine));
            ProcessMessages();
            return window;
        };
    services.StartComServer = [](const std::string& serverFileName) {
        const bool started = StartComServer(true, serverFileName);
        if (started) ServeRequestsOnLoop();
        return started;
    };
    services.StopComServer = [] {
        if (TComRpcServer* listener = ComServerListener()) listener->SetWakeup(nullptr);
        StopComServer();
    };
    services.AutomationStart = [] { return ComStartMode(glbProjekt::CommandLine()) == TComStartMode::Automation; };
    services.RunPythonScript = [](const std::string& text, const std::string& fileName) {
        dmPythonU::RunScript(text, nullptr, nullptr, "", "", fileName);
    };
    services.ConversionDialog = [](const std::vector<std::string>& settings, TdmModel* model) {
        RunConversionDialog(settings, model, VersionCutToThreeParts(GetFileVersionString()));
    };
    services.FreePython = [] {
        FinalizeSyncManager();
        if (dmPythonU::DataModuleExists()) dmPythonU::FreeDataModule();
    };
    return services;
}

// Kalmor.ini beside the program (or one up), else in the user's data folder.
void ChooseIniFile() {
    std::error_code ignored;
    if (fs::exists(GetIniFileName(), ignored)) return;
    try {
        SetIniFileName(UserDataFolder() + "/Kalmor.ini");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kalmor: %s\n", error.what());
    }
}

// The Office reports' run variables on the automation's evaluator and their
// hook scripts on the Python engine (the user's rights).
void InstallOfficeReportHooks() {
    TOfficeReports office = OfficeReports();
    office.SetVariable = [](const std::string& name, TKernElement* element, const std::string& nilType) {
        TKernMetaElement* type = nullptr;
        if (!element && !nilType.empty())
            if (TKernSystem* system = TKernSystem::DefaultSystem())
                if (TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(nilType))
                    type = info->GetClassTypeInfo();
        ComOclEvaluator().DefineVariable(name, element, type, false);
    };
    office.RunMacro = [](const TOfficeMacroCall& call) -> std::optional<bool> {
        using Value = dmPythonU::TScriptValue;
        TObject* app = BusinessSession();
        std::vector<Value> values;
        if (call.Function == "DoReport2")
            values = {Value(app), Value(static_cast<TObject*>(call.Root)), Value(static_cast<TObject*>(call.OptArg)),
                      Value(call.DocumentPath)};
        else if (call.Function == "AfterReport3")
            values = {Value(app), Value(call.DocumentPath), Value(static_cast<TObject*>(call.Root)),
                      Value(static_cast<TObject*>(call.OptArg)), Value(static_cast<TObject*>(call.Activity))};
        else
            values = {Value(app), Value(call.DocumentPath)};
        return dmPythonU::CallScriptFunction(call.ScriptPath, call.Function, values);
    };
    SetOfficeReports(std::move(office));
}

// The conversion dialog's converter: the stored password of a parameter
// list and the run of the database converter.
void InstallDbConversion() {
    TDbConversionService service;
    service.PasswordMatches = [](const std::vector<std::string>& params) {
        std::string stored = DescrambleSetting(DBManager::ParamValue(params, "Password"), DBManager::kDatabasePasswordKey);
        const bool same = stored == DBManager::ParamValue(params, "PlainPassword");
        WipeString(stored);
        return same;
    };
    service.Run = [](const TDbConvertRequest& request) {
        TqorDBConverter converter;
        converter.SourceParams = request.SourceParams;
        converter.TargetParams = request.TargetParams;
        converter.CopyData = request.Options.CopyData;
        converter.InPlace = request.Options.InPlace;
        converter.CreateTables = request.Options.CreateTables;
        converter.UseDTS = request.UseDTS();
        converter.UseIBO = request.Options.UseIBO;
        converter.UseSQL = request.Options.UseSQL;
        converter.NewVersion = request.NewVersion;
        converter.OnLog = request.OnLog;
        TConvertProgressWindow progress;
        converter.Progress = &progress;
        converter.Execute();
    };
    SetDbConversionService(std::move(service));
}

void InstallProgramSeams() {
    // The dictionaries translate from the start on, the application title
    // of the windows and boxes included.
    RegisterMultilizerTranslationMgr();
    TKernOcl::RegisterAsSystemEvaluator();
    InstallGuiExceptionHandler();
    RegisterQorCommands();
    RegisterRechnungCommands();
    RegisterBuchhaltungCommands();
    RegisterProjektCommands();
    RegisterAdressCommands();
    DocStore::InstallExtensionRouting();
    scripting::InstallEventScriptService();
    InstallPythonScriptRunner();
    InstallPythonConsole();
    InstallDbConversion();
    InstallPythonExtensionHooks();
    // Reports run through the report service, in batch mode and scripts too.
    InstallReportService();
    InstallOfficeReportHooks();
}

// The scripts' telephony (module xontelephony) through the desktop's
// telephony module while it lives.
void InstallScriptTelephony() {
    auto tapi = [] {
        TdmTapi* module = TdmTapi::Current();
        if (!module) throw Exception(Translate("Keine Telefonie-Leitung vorhanden."));
        return module;
    };
    TTelephonyLine line;
    line.NewCallItem = [tapi](bool incoming, const std::string& number, const std::string& name) {
        return tapi()->NewCall(incoming, number, name);
    };
    line.SetCallItemState = [tapi](int32_t handle, int32_t state) { tapi()->SetCallState(handle, state); };
    line.InitTapi = [tapi](const std::string& extensionId, const std::string& provider) {
        tapi()->Initialize(extensionId, provider);
    };
    line.DeviceNames = [tapi] {
        tapi()->Line().SetEnabled(true);
        return tapi()->Line().DeviceNames();
    };
    line.CurrentCall = [tapi] {
        const TTapiLineCall call = tapi()->GetTapiCall();
        return TTapiCall{call.CallerID.Number, call.CallerID.Name, call.State, call.Handle};
    };
    line.Dial = [tapi](const std::string& number) { tapi()->TapiDial(number); };
    SetTelephonyLine(std::move(line));
}

const char* const kNoDisplay =
    "kalmor: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): the desktop needs one. Without windows run "
    "/BATCH (with /SCRIPT), /BATCH_NOLOGIN or /AUTOMATION; for the desktop on a machine without a display use "
    "xvfb-run kalmor.\n";

std::atomic<bool> endRequested{false};
// The write end of the pipe that tells the desktop's loop of a stop signal
// (non-blocking: the handler never waits).
std::atomic<int> endPipe{-1};

// Only async-signal-safe work: a flag and a byte into the pipe.
extern "C" void RequestEnd(int) {
    const int saved = errno;
    endRequested = true;
    if (const int fd = endPipe.load(); fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// The pipe's read end for the desktop; -1 when none can be made.
int MakeEndPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    endPipe = fds[1];
    return fds[0];
}

// Whether the desktop's loop runs; an exit of the process meanwhile is not
// the program's own end.
std::atomic<bool> desktopRunning{false};

// An exit while the desktop runs (the toolkit ends the process so when its
// display goes): the pending changes are saved, and the process ends at once,
// before the static destructors run. Those would shut the database library
// down under the attachment that the program still holds, and it would wait
// for that for ever.
void EndOnExitDuringTheDesktop(int status, void*) {
    if (!desktopRunning.exchange(false)) return;
    LogWarn("appmanager", Format("the process ends while the desktop runs (exit code %d): the pending changes are saved",
                                 {status}));
    int code = status == 0 ? 1 : status;
    try {
        GetUpdateDbTracker().UpdateDatabase();
    } catch (...) {
        LogError("appmanager", "the pending changes could not be saved: " + ErrorMessage(std::current_exception()));
        code = 2;
    }
    std::fflush(nullptr);
    ::_exit(code);
}

// Serves automation clients until SIGINT, SIGTERM or SIGHUP; the timers of the
// program run on the way.
void ServeAutomation(TSteppedEventLoop& loop) {
    LogInfo("appmanager", "automation server ready");
    RunMainLoop(
        loop, [] { return endRequested.load(); },
        [](std::chrono::milliseconds step) {
            if (TComRpcServer* listener = ComServerListener())
                listener->WaitAndProcess(static_cast<int>(step.count()));
            else
                std::this_thread::sleep_for(step);
        },
        std::chrono::milliseconds(100));
    LogInfo("appmanager", "automation server ends");
}

}  // namespace

bool CreateMissingDatabase(std::vector<std::string>& settings) {
    if (DBManager::HasParam(settings, "Provider")) return false;
    const std::string name = DBManager::GetServerName(settings);
    std::string server, path;
    DBManager::SplitServerPath(name, server, path);
    if (!server.empty()) return false;
    if (path.empty()) path = name;  // a plain path names a file of this computer
    if (path.empty()) return false;
    std::error_code error;
    if (fs::exists(path, error)) return false;
    fs::create_directories(fs::path(path).parent_path(), error);
    const TFileLock lock(path + ".lock");
    if (fs::exists(path, error)) return false;
    const auto began = std::chrono::steady_clock::now();
    LogInfo("appmanager", Format("creating the new database %s", {path}));
    const std::string part = Format("%s.new-%d", {path, static_cast<int>(::getpid())});
    std::vector<std::string> partSettings = settings;
    DBManager::NormalizeFirebirdParams(partSettings);
    ReplaceSetting(partSettings, "ServerName", part);
    try {
        fs::remove(part, error);
        CreateEmptyFile(partSettings);
        CreateSchema(partSettings);
        ForceWrites(partSettings);
        ::chmod(part.c_str(), 0600);
        fs::rename(part, path);
    } catch (...) {
        fs::remove(part, error);
        throw;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    LogInfo("appmanager", Format("new database %s created with the schema of the model (%d ms)", {path,
                                 static_cast<int>(took.count())}));
    return true;
}

int RunKalmor(const std::vector<std::string>& arguments) {
    TakePasswordVariables();
    glbProjekt::SetCommandLine(arguments);
    glbProjekt::BatchMode() = glbProjekt::FindCmdLineSwitch("BATCH") || glbProjekt::FindCmdLineSwitch("BATCH_NOLOGIN");
    // Outside batch and automation mode the desktop starts; without a display
    // it would end in Qt or wait: say so plainly before anything starts.
    const bool desktop = !glbProjekt::BatchMode() && ComStartMode(arguments) == TComStartMode::Normal;
    if (desktop && !DesktopDisplayAvailable()) {
        std::fprintf(stderr, "%s", kNoDisplay);
        return 2;
    }
    // The program owns the stop signals from before the database opens: a
    // batch run finishes and saves its work, the automation server ends its
    // loop, the desktop saves and ends as "Beenden" does without asking, and
    // the database closes after that.
    static const int endSignalFd = MakeEndPipe();
    for (const int stop : {SIGINT, SIGTERM, SIGHUP}) std::signal(stop, RequestEnd);
    ChooseIniFile();
    InstallProgramSeams();
    TSteppedEventLoop loop;
    std::unique_ptr<TDesktop> windows;
    if (desktop) {
        windows = std::make_unique<TDesktop>();
        windows->SetStopSignalFd(endSignalFd);
        requestLoop = &windows->Loop();
    }
    // The designer of the designable reports opens from their definitions.
    if (desktop) InstallReportDesigner();
    // The forms of the desktop: the default forms, then the business forms
    // ahead of them, and the business forms' named dialogs.
    if (desktop) {
        RegisterDefaultForms(MainFormProvider());
        RegisterBusinessForms(MainFormProvider());
        RegisterBusinessDialogs();
        InstallBusinessWindows();
        OpenInFurtherWindow() = [](TKernObject* object) { TfrmExplorer::ShowExplorerFor(object); };
        ExplorerOpeners().SystemProperties = [](QWidget* owner) { ShowSystemProperties(owner); };
    }
    SetQueuePosterFactory(windows ? &windows->PosterFactory() : &loop);
    // The window messages: the desktop's event loop, or the passes posted
    // of a program without windows.
    SetMessageProcessing([&loop, &windows] {
        if (windows)
            windows->ProcessMessages();
        else
            loop.RunPending();
    });

    TdbmMultilizer multilizer;
    TdmModel model;
    // The telephony module of the desktop; this system has no telephony
    // line of its own.
    std::unique_ptr<TdmTapi> tapi;
    if (windows) {
        tapi = std::make_unique<TdmTapi>(windows->Loop(), std::make_unique<TNoTapiLine>());
        InstallScriptTelephony();
    }
    TdbmQOR qor;
    TAppModules modules;
    modules.Multilizer = &multilizer;
    modules.Model = &model;
    modules.Qor = &qor;
    modules.Loop = windows ? &windows->Loop() : static_cast<IEventLoop*>(&loop);
    int code = 0;
    {
        TAppManagerClassic manager(modules, ProgramServices(windows != nullptr));
        if (windows && ComStartMode(arguments) == TComStartMode::Normal) windows->ShowSplash();
        AppStarted() = manager.Start();
        if (manager.StartFailed()) {
            std::fprintf(stderr, "kalmor: %s\n", manager.StartError().c_str());
            code = 1;
        } else if (AppStarted() && !glbProjekt::BatchMode()) {
            const TComStartMode mode = ComStartMode(arguments);
            if (mode == TComStartMode::Automation) {
                ServeAutomation(loop);
            } else if (windows) {
                static const bool guarded = ::on_exit(EndOnExitDuringTheDesktop, nullptr) == 0;
                desktopRunning = guarded;
                code = windows->Run();
                desktopRunning = false;
            }
        }
        AppDestroying() = true;
        manager.Stop();
    }
    requestLoop = nullptr;
    SetMessageProcessing(nullptr);
    SetQueuePosterFactory(nullptr);
    return code;
}

}  // namespace kalmor
