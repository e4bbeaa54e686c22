#include "gui/shell/Desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <vector>

#include "app/DesktopSession.h"
#include "app/ExceptionsGui.h"
#include "app/dmTapi.h"
#include "base/Exception.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernStringPack.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "gui/dialogs/FileReportDialog.h"
#include "foundation/xonLoggerU.h"
#include "gui/dialogs/LoginDialog.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/dialogs/TapiJournal.h"
#include "gui/dialogs/ValueSelectors.h"
#include "app/ScriptWindows.h"
#include "gui/forms/ExplorerCommands.h"
#include "gui/platform/GuardedApplication.h"
#include "gui/platform/ProgramIcon.h"
#include "gui/platform/QtToolkit.h"
#include "gui/platform/dmIcons.h"
#include "gui/forms/SmallDialogs.h"
#include "gui/shell/frmDeleteInvalidObjects.h"
#include "gui/shell/frmExplorer.h"
#include "gui/shell/frmSplash.h"
#include "gui/shell/QtGuiHelper.h"
#include "gui/shell/ReportPreview.h"
#include "kern/KernObject.h"
#include "gui/shell/ScriptWindows.h"
#include "gui/forms/ProgressForm.h"

namespace kalmor {

const char* const kNoPasswordText =
    "Für den Benutzer %s ist kein Passwort gesetzt. Jeder, der diesen Computer benutzt, kann sich unter "
    "diesem Namen anmelden.\nWollen Sie jetzt ein Passwort setzen?";

void InstallExplorerOpeners() {
    TExplorerOpeners& openers = ExplorerOpeners();
    openers.Extensions = [](QWidget*) { ShowExtensionManager(); };
    openers.ScriptEditor = [](QWidget*) { ShowScriptEditor(); };
    openers.PythonEditor = [](QWidget*) { ShowPythonEditor(); };
    openers.About = [](QWidget* owner) { ShowAbout(owner); };
    openers.Language = [](QWidget* owner) { SelectLanguage(owner); };
    openers.Icon = [](int index) { return IconByIndex(index); };
    openers.ConfirmDeleteInvalidObjects = [](QWidget* owner) {
        return ConfirmDeleteInvalidObjects(glbProjekt::Session(), true, owner);
    };
}

void RemoveExplorerOpeners() {
    TExplorerOpeners& openers = ExplorerOpeners();
    openers.Extensions = nullptr;
    openers.ScriptEditor = nullptr;
    openers.PythonEditor = nullptr;
    openers.About = nullptr;
    openers.Language = nullptr;
    openers.Icon = nullptr;
    openers.ConfirmDeleteInvalidObjects = nullptr;
}

TDesktop::TDesktop() {
    if (!QCoreApplication::instance()) ownApp_ = std::make_unique<TGuardedApplication>(argc_, argv_);
    QApplication::setApplicationName("Kalmor");
    QApplication::setWindowIcon(ProgramIcon());
    toolkit_ = std::make_unique<TQtToolkit>();
    // The icon module comes before the main data module.
    icons_ = std::make_unique<TdmIcons>();
    SetPackSound(toolkit_.get());
    auto* helper = new TWinGuiHelper;
    helper_ = helper;
    SetGuiHelper(InterfacePtr<IGuiHelper>(helper));
    InstallDesktopValueSelectors();
    // A report shown on the desktop opens in the preview window.
    InstallReportPreview();
    // An Office report with its dialog flag asks in the file-report dialog.
    InstallFileReportDialog();
    // Printing an Office report waits behind the progress window.
    InstallReportWaiting();
    // The script editors, the console and the extension manager.
    InstallScriptWindows();
    // What the explorer's menus open.
    InstallExplorerOpeners();
}

TDesktop::~TDesktop() {
    RemoveExplorerOpeners();
    RemoveScriptWindows();
    SetValueSelectors(nullptr);
    SetPreviewHook({});
    SetPackSound(nullptr);
    helper_->SetMainWindow(nullptr);
    CloseSplash();
    icons_.reset();
    toolkit_.reset();
}

void TDesktop::ShowSplash() { kalmor::ShowSplash(); }

IEventLoop& TDesktop::Loop() { return *toolkit_; }
IQueuePosterFactory& TDesktop::PosterFactory() { return *toolkit_; }

void TDesktop::OfferPassword() {
    if (!LoggedInUserHasNoPassword()) return;
    TProjektbearbeiter* user = LoggedInUser();
    const std::string name = user->loginNameMember()->GetAsString();
    const TMsgAnswer answer = ShowMessageBox(nullptr, Format(Translate(kNoPasswordText), {name}),
                                             GetTranslatedAppTitle(), {TMsgButtons::YesNo, TMsgIcon::Question});
    if (answer != TMsgAnswer::Yes) return;
    TNewPasswordDialog dialog(nullptr, name);
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        SetFirstPassword(dialog.Password());
        LogInfo("login", "password set for " + name);
    } catch (...) {
        ApplicationErrorHandler(std::current_exception(), 0);
    }
}

int TDesktop::Run() {
    OfferPassword();
    QElapsedTimer shown;
    shown.start();
    std::unique_ptr<TfrmExplorer> window(TfrmBase::Create<TfrmExplorer>(true));
    helper_->SetMainWindow(window.get());
    // The call journal belongs to the main window.
    InstallTapiJournal(window.get());
    window->InstallMenus();
    // The program ends with the main window; the loop is left without
    // asking the other windows to close.
    window->OnMainWindowClosed = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); };
    helper_->SetDetailFormOpener(
        [](TObject* object) { TfrmExplorer::ShowExplorerFor(dynamic_cast<TKernObject*>(object)); });
    window->RestoreWindowPos();
    try {
        window->ShowStartContainer();
    } catch (...) {
        ApplicationErrorHandler(std::current_exception(), 0);
    }
    window->show();
    // A stop signal ends the desktop as "Beenden" does, without asking.
    std::unique_ptr<QSocketNotifier> stopSignal;
    if (stopSignalFd_ >= 0) {
        stopSignal = std::make_unique<QSocketNotifier>(stopSignalFd_, QSocketNotifier::Read);
        QObject::connect(stopSignal.get(), &QSocketNotifier::activated, [this, &window, &stopSignal] {
            char bytes[64];
            while (::read(stopSignalFd_, bytes, sizeof bytes) > 0) {
            }
            stopSignal->setEnabled(false);
            EndOnStopSignal(*window);
        });
    }
    QApplication::processEvents();
    LogInfo("gui", Format("main window shown, %d ms after the login", {static_cast<int>(shown.elapsed())}));
    const int code = QApplication::exec();
    // The further windows end with the main window. A window deletes the
    // windows it owns with it, so each is looked at only while it lives.
    helper_->SetDetailFormOpener(nullptr);
    std::vector<QPointer<TfrmExplorer>> further;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* explorer = dynamic_cast<TfrmExplorer*>(widget); explorer && explorer != window.get())
            further.emplace_back(explorer);
    for (const QPointer<TfrmExplorer>& explorer : further) delete explorer.data();
    stopSignal.reset();
    SetCallItemGetter(nullptr);
    helper_->SetMainWindow(nullptr);
    window.reset();
    // The forms that the windows released are deleted after the event that
    // released them, and no loop runs any more: they go now, while the
    // objects they show still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}

void TDesktop::SetStopSignalFd(int fd) { stopSignalFd_ = fd; }

void TDesktop::EndOnStopSignal(TfrmExplorer& window) {
    LogInfo("gui", "stop signal: the desktop saves and ends");
    int code = 0;
    try {
        TKernQueueable::ApplyAll();
        window.SaveWindowPos();
        GetUpdateDbTracker().UpdateDatabase();
    } catch (...) {
        LogError("gui", "stop signal: the pending changes could not be saved: " + ErrorMessage(std::current_exception()));
        code = 2;
    }
    window.hide();
    // Every loop ends, a modal window's too.
    QCoreApplication::exit(code);
}

void TDesktop::ProcessMessages() { QApplication::processEvents(); }

}  // namespace kalmor
