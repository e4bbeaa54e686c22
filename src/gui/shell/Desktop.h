#pragma once
// The desktop program's windows around the start-up controller:
// - TDesktop (before the start): makes the QApplication unless one exists
//   (a test makes its own), one that guards every event it delivers
//   (gui/platform/GuardedApplication.h), the toolkit services on Qt
//   (gui/platform), the
//   icon module (gui/platform/dmIcons.h), and
//   registers the desktop's GUI helper, which shows the login dialog and
//   the message boxes of the start;
// - Run (after a successful start): when the logged-in user has no
//   password, says so and offers to set one; then the explorer
//   (gui/shell/frmExplorer.h) at the user's stored position on his start
//   container, and the message loop until it closes. The main
//   window is gone when Run returns; the start-up controller's Stop
//   follows.
// The toolkit stays the display queue's poster factory and the loop of the
// event-script and notification timers until TDesktop ends.
#include <memory>

#include "binding/ToolkitServices.h"

class QApplication;

namespace kalmor {

class TdmIcons;
class TfrmExplorer;
class TQtToolkit;
class TWinGuiHelper;

// "Für den Benutzer %s ist kein Passwort gesetzt. ..." (the offer's text).
extern const char* const kNoPasswordText;

// The windows the explorer's menus open (gui/forms/ExplorerCommands.h,
// TExplorerOpeners): the extension manager, the VB and Python script editors
// (app/ScriptWindows.h), the about window (gui/shell/frmSplash.h) and the
// pictures of the program's icon module (gui/platform/dmIcons.h). The desktop
// installs them when it starts and removes them when it ends.
void InstallExplorerOpeners();
void RemoveExplorerOpeners();

class TDesktop {
public:
    TDesktop();
    ~TDesktop();
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;

    IEventLoop& Loop();
    IQueuePosterFactory& PosterFactory();
    // The splash window until the main window shows (gui/shell/frmSplash.h).
    void ShowSplash();
    // Answers the exit code of the message loop: 2 when a stop signal
    // ended it and the pending changes could not be saved.
    int Run();
    // A byte readable on the file (the read end of a pipe that the
    // program's stop signal handler writes to) ends the running desktop as
    // "Beenden" does, without the question: the pending changes are saved
    // (a failure logged, exit code 2), then the loop ends.
    void SetStopSignalFd(int fd);
    // Delivers the window messages that wait (a script's ProcessMessages).
    void ProcessMessages();

private:
    void OfferPassword();
    void EndOnStopSignal(TfrmExplorer& window);

    int argc_ = 1;
    char name_[7] = "kalmor";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<TQtToolkit> toolkit_;
    std::unique_ptr<TdmIcons> icons_;
    TWinGuiHelper* helper_ = nullptr;
    int stopSignalFd_ = -1;
};

}  // namespace kalmor
