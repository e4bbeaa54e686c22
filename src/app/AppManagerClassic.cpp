/*
 * Starts, logs in and stops the interactive program on top of the base controller. The section
 * name is taken from the command line before the base constructor runs, and Start wraps the base
 * sequence so that an exception becomes a stored text, a log entry and, outside batch mode, a box.
 * Login merges the user's saved settings with the command line, and starts the extensions and
 * modes once it is settled who is logged in.
 */
#include "app/AppManagerClassic.h"

#include <exception>

#include "app/AppState.h"
#include "app/UserSettings.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "app/ExceptionsBase.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/CmdFactory.h"
#include "business/common/WaitCursor.h"
#include "business/common/glbProjekt.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {
namespace {
constexpr TMsgStyle kErrorBox{TMsgButtons::Ok, TMsgIcon::Error};
}  // namespace

// With "/db Test" the answer is "Test"; a "/DB" that is the last argument gives "Database", and
// the search stops there.
std::string DbSectionFromCommandLine() {
    const std::vector<std::string>& args = glbProjekt::CommandLine();
    for (size_t i = 0; i < args.size(); ++i)
        if (text::UpperCase(args[i]) == "/DB") return i + 1 < args.size() ? args[i + 1] : std::string("Database");
    return "Database";
}

TAppManagerClassic::TAppManagerClassic(TAppModules modules, TAppStartServices services)
    : TAppManagerBase(0, DbSectionFromCommandLine(), modules, std::move(services)) {}

void TAppManagerClassic::AfterSessionCreated() {
    TAppManagerBase::AfterSessionCreated();
    SetCommandTranslateHook([](const std::string& text) { return Translate(text); });
}

bool TAppManagerClassic::Login() {
    std::string name, password;
    // Unreadable settings are no reason to end the start: the command line or the dialog can still
    // supply the login.
    try {
        const TUserSettings user;
        name = user.LoginName();
        password = user.LoginPassword();
    } catch (const std::exception& error) {
        LogWarn("login", std::string("the user's login settings cannot be read: ") + error.what());
    }
    LogDebug("dbmqor", "before login params");
    const std::vector<std::string>& args = glbProjekt::CommandLine();
    // The command line overrides the saved values, and of a repeated switch the last one counts. A
    // switch without a following argument passes on an empty text.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string upper = text::UpperCase(args[i]);
        const std::string next = i + 1 < args.size() ? args[i + 1] : std::string();
        if (upper == "/USERNAME") name = next;
        if (upper == "/PASSWORD") password = CommandLinePassword(next, "KALMOR_PASSWORD", "/PASSWORD");
    }
    TQorSession* session = glbProjekt::Session();
    bool loggedIn = false;
    if (!name.empty() && session && session->DoLogin(name, password)) {
        loggedIn = true;
        LogInfo("login", "autologin successful. name = " + name);
    }
    // An automation start asks nobody: the session waits for a client's Login.
    const bool automation = !glbProjekt::BatchMode() && services_.AutomationStart && services_.AutomationStart();
    if (!loggedIn && automation) LogInfo("login", "automation start without a login");
    if (!loggedIn && !automation && !glbProjekt::BatchMode() && modules_.Qor) modules_.Qor->LoginLoop();
    // The session's login object decides, not loggedIn, because a login made in LoginLoop does not
    // set that flag.
    if (!automation && (!session || !session->LoginObject())) {
        if (glbProjekt::BatchMode()) {
            // Nobody can answer a login dialog: the start ends with the reason.
            LogWarn("login", "batch login failed. name = " + name);
            throw Exception(Translate(kInvalidLogin));
        }
        LogWarn("login", "login cancelled");
        throw EAbort("Operation aborted");
    }
    LogDebug("dbmqor", "before FindLanguage");
    if (modules_.Multilizer) modules_.Multilizer->FindLanguage(true);
    StartExtensionsAndModes();
    return true;
}

void TAppManagerClassic::AfterStop() {
    TAppManagerBase::AfterStop();
    // Takes back the hooks that Start installed, after the base has finished its own stop work.
    SetWaitCursorHooks(nullptr, nullptr);
    LogInfo("", "application stopped");
}

// There is no splash window in this program.
void TAppManagerClassic::ShowSplash() {}

bool TAppManagerClassic::Start() {
    if (modules_.Qor) modules_.Qor->InstallWaitCursorHooks();
    failed_ = false;
    error_.clear();
    try {
        return TAppManagerBase::Start();
    } catch (...) {
        // StartFailed separates this false from one that the base sequence returned without an
        // error.
        failed_ = true;
        error_ = ErrorMessage(std::current_exception());
        // "File not found" becomes "File not found."; an empty text becomes a single full stop, so
        // StartError is not empty after a failure.
        if (error_.empty() || error_.back() != '.') error_ += '.';
        LogError("appmanager", "start failed: " + error_);
        if (!glbProjekt::BatchMode()) GetGuiHelper()->MsgBox(error_, GetTranslatedAppTitle(), kErrorBox);
        return false;
    }
}

}  // namespace kalmor
