#pragma once
// The server program's window (window mode, NOSERVICE): caption "%s Server"
// with the program's title, the read-only log view memLog, the check box
// chkLogActive ("activate log", checked), the buttons btnClear ("Clear"),
// btnPythonEdit ("Python Editor") and btnRestart ("Restart"). Its steps are
// server/ServerWindowSteps.h: the one-shot timer tmrStart (1 ms) starts the
// servers right after the window shows, logTimer (every second) moves the
// queued log lines into memLog, "Clear" empties it, "activate log" attaches
// or detaches the window's log, "Restart" restarts the web and XML host,
// closing the window stops it. A short timer pumps the jobs of other threads
// and the object space's timers while the window's loop runs.
//
// "Python Editor" opens the editor that the program installs
// (SetServerPythonEditor; the window mode installs the desktop's Python
// script editor, InstallServerScriptWindows); without one the button is
// disabled.
#include <functional>
#include <string>

#include "gui/forms/BaseForms.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kalmor {

class TServerWindowSteps;

// Opens the Python editor over the window.
using TServerPythonEditor = std::function<void(QWidget* owner)>;
void SetServerPythonEditor(TServerPythonEditor editor);
const TServerPythonEditor& ServerPythonEditor();
// The window mode's scripting: the Python engine as the console's engine,
// the desktop's scripting windows (gui/shell/ScriptWindows.h) and "Python
// Editor" opening their Python script editor; Remove takes them away again.
void InstallServerScriptWindows();
void RemoveServerScriptWindows();

class TfrmServerMain : public TfrmBase {
public:
    explicit TfrmServerMain(TServerWindowSteps& steps, QWidget* owner = nullptr);
    ~TfrmServerMain() override;

    QPlainTextEdit& memLog() const { return *log_; }
    QCheckBox& chkLogActive() const { return *logActive_; }
    QPushButton& btnClear() const { return *clear_; }
    QPushButton& btnPythonEdit() const { return *pythonEdit_; }
    QPushButton& btnRestart() const { return *restart_; }
    QTimer& tmrStart() const { return *start_; }
    QTimer& logTimer() const { return *logTimer_; }

    // logTimer's step: the queued lines into memLog, in their order.
    void TakeLogLines();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape does not close the server.
    void keyPressEvent(QKeyEvent* event) override;

private:
    TServerWindowSteps& steps_;
    QPlainTextEdit* log_;
    QCheckBox* logActive_;
    QPushButton* clear_;
    QPushButton* pythonEdit_;
    QPushButton* restart_;
    QTimer* start_;
    QTimer* logTimer_;
    QTimer* pump_;
    bool closed_ = false;
};

// The window mode's run (TServerRun::runWindow, server/ServerProgram.h):
// without a display the message "needs a display" and 1; else the
// application, the window, its loop until it closes, and 0.
int RunServerWindow(TServerWindowSteps& steps);

}  // namespace kalmor
