/*
 * Opens the business object space on the database of one settings section and closes it again.
 * Activate builds up in steps: connection, version check, object space, session, then notification
 * and event scripts. Close takes this down and copes with a half-finished build-up, so it serves
 * both a failed Activate and a normal Deactivate. Whether the space is active is asked of the
 * handle, not kept in a flag here.
 */
#include "server/ServerSystem.h"

#include "app/Notif.h"
#include "app/Scripting.h"
#include "automation/python/EventScriptRunner.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernHandles.h"
#include "business/BusinessClasses.h"
#include "business/common/dmModelU.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/core/UpdateDbTracker.h"
#include "dbsetup/DatabaseOpen.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernAdapter.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/manager/DBManager.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"
#include "reports/service/ReportService.h"

namespace kalmor {
namespace {

// Only the first "=" splits a line, so a value may itself contain "=". The first matching key
// wins; a missing key and an empty value both give an empty string.
std::string SettingValue(const std::vector<std::string>& settings, const std::string& key) {
    for (const std::string& line : settings) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && text::SameText(line.substr(0, eq), key)) return line.substr(eq + 1);
    }
    return {};
}

// The handle learns the database's name, as a data source when the section
// names an ADO connection.
class THandleName : public IKernDatabaseNameHolder {
public:
    THandleName(TKernSystemHandle& handle, bool dataSource) : handle_(handle), dataSource_(dataSource) {}
    void SetDatabaseName(const std::string& name) override {
        handle_.SetDatabaseName(dataSource_ ? "Data Source=" + name : name);
    }

private:
    TKernSystemHandle& handle_;
    bool dataSource_;
};

}  // namespace

// "dd.mm.yyyy": the loop stops at index 2 and gives "."; "ddmm" runs to the end and gives an empty
// string.
std::string DateSeparatorOf(const std::string& shortDateFormat) {
    size_t i = 0;
    while (i < shortDateFormat.size() && (shortDateFormat[i] == 'd' || shortDateFormat[i] == 'm')) ++i;
    return i < shortDateFormat.size() ? shortDateFormat.substr(i, 1) : std::string();
}

TServerKernSystem::TServerKernSystem(IEventLoop* loop)
    : loop_(loop), model_(std::make_unique<TdmModel>()), handle_(std::make_unique<TKernSystemHandle>()) {
    TKernOcl::RegisterAsSystemEvaluator();
    // The business classes queue their event scripts here; they run as Python.
    scripting::InstallEventScriptService();
    InstallPythonScriptRunner();
    // Scripts write reports as PDF files through the report service.
    InstallReportService();
    // The handle gets a pointer into model_. model_ is declared before handle_ and so is destroyed
    // after it; keep that order.
    handle_->SetKernModel(&model_->mdlQor);
}

TServerKernSystem::~TServerKernSystem() {
    try {
        Deactivate();
    } catch (const std::exception& error) {
        // An exception must not leave a destructor, or the program terminates. After a failed
        // save, Close still releases everything, and the unsaved changes are lost.
        LogError("", error.what());
        try {
            Close();
        } catch (...) {
        }
    }
}

bool TServerKernSystem::IsActive() const { return handle_->GetActive(); }

void TServerKernSystem::Activate(const std::string& dbSection) {
    // A call while active changes nothing, even with another section; Deactivate has to come
    // first.
    if (IsActive()) return;
    std::vector<std::string> settings;
    ReadIniSection(dbSection, settings);
    // These program-wide values are set before the connection opens, and Close does not reset
    // them.
    glbProjekt::ConfigSection() = dbSection;
    glbProjekt::InstanceName() = SettingValue(settings, "InstanceName");
    KernAdapter::EnsureAdapterList();
    try {
        THandleName name(*handle_, !SettingValue(settings, "ADOConnection").empty());
        connection_ = OpenSettingsDatabase(settings, &name);
        LogDebug("server", "after fDbIntf.Open");
        std::string dbVersion;
        // Checked before the object space is activated, so with a wrong version only the
        // connection has to be released.
        if (!CheckSettingsDbVersion(settings, dbVersion))
            throw Exception(Format(Translate("Datenbankversion (%s) stimmt nicht mit Programmversion (%s) "
                                             "überein.\n%s kann nicht ausgeführt werden."),
                                   {dbVersion, GetFileVersionString(), GetTranslatedAppTitle()}));
        handle_->SetActive(true);
        TKernSystem* system = handle_->GetSystem();
        if (!QueueListsExist()) CreateQueueLists();
        TKernObjectList sessions(system);
        if (TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName("QorSession"))
            system->FetchAllObjectsOfClass(&sessions, info);
        glbProjekt::SetSession(TKernObject::CreateOfClass<TQorSession>(system));
        LogDebug("server", "after timsession create");
        const std::string shortDate = ReadIniString("WebserverXml", "ShortDate Format", "");
        if (!shortDate.empty()) {
            // Works on a copy of the current settings, so the other format fields keep their
            // values. Close does not restore the old format.
            TFormatSettings format = FormatSettings();
            format.ShortDateFormat = shortDate;
            format.DateSeparator = DateSeparatorOf(shortDate);
            SetFormatSettings(format);
        }
        if (loop_) {
            InitNotif(system, *loop_);
            // Set only after InitNotif has returned, so Close does not finalize a client whose
            // start failed.
            notif_ = true;
        }
        scripting::TEventScriptManager& events = scripting::EventScriptManager();
        if (loop_) events.StartTimer(*loop_);
        events.SetSilent(true);
        events.SetEnabled(true);
    } catch (...) {
        // Calls Close directly: Deactivate would return at once if the handle is not active yet,
        // leaving the connection open, and would otherwise try to save.
        Close();
        throw;
    }
}

void TServerKernSystem::Deactivate() {
    if (!IsActive()) return;
    // Must run before Close, which discards unsaved changes; an exception here skips Close and
    // keeps the space open.
    GetUpdateDbTracker().UpdateDatabase();
    Close();
}

void TServerKernSystem::Close() {
    // Scripts go off first, while the object space they work on is still there.
    scripting::EventScriptManager().SetEnabled(false);
    if (notif_) FinalizeNotif();
    notif_ = false;
    FreeOclEvaluatorProvider();
    if (handle_->GetActive()) {
        handle_->GetSystem()->Discard();
        handle_->SetActive(false);
    }
    glbProjekt::SetSession(nullptr);
    if (QueueListsExist()) FreeQueueLists();
    // Released last, after the object space that works on this connection has been deactivated.
    connection_.reset();
    LogDebug("server", "after fDbIntf.close");
}

}  // namespace kalmor
