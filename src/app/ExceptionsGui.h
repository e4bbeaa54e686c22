#pragma once
// The program's exception handler: it shows every error it logs, except in
// batch mode and while the application is being torn down. After a
// successful start an EGuiError is a plain error box and any other error an
// error dialog that can show the current crash report; before it, the
// start-error window tells that Kalmor could not be started and why.
//
// How the errors appear is the error display's: the desktop installs its
// windows; without one the GUI helper's message box shows the text (and the
// silent helper of a process without windows shows nothing).
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "app/ExceptionsBase.h"

namespace kalmor {

class IErrorDisplay {
public:
    virtual ~IErrorDisplay() = default;
    // A plain error box with OK.
    virtual void ShowMessage(const std::string& message) = 0;
    // An error dialog with OK; report is the full crash report the dialog
    // shows on F5 (empty when there is none).
    virtual void ShowErrorDialog(const std::string& message, const std::string& report) = 0;
    // The start-error window (caption "Kalmor") with the text, its F5 as
    // above.
    virtual void ShowStartError(const std::string& text, const std::string& report) = 0;
};

// Installs the error display of the process (nullptr: the GUI helper's box).
void SetErrorDisplay(std::unique_ptr<IErrorDisplay> display);

// The text of the start-error window: "Kalmor konnte nicht gestartet werden.
// Die Fehlermeldung lautet:" (translated), an empty line, the message.
std::string StartErrorText(const std::string& message);

// Shows the error as above (without looking at batch mode).
void ShowError(std::exception_ptr error);

class TGuiExceptionHandlerObj : public TExceptionHandlerObj {
public:
    // Nothing in batch mode or while the application is torn down, else
    // ShowError.
    void ShowException(std::exception_ptr error) override;
};

// Makes the handler object of the process (once) and frees it again.
void InstallGuiExceptionHandler();
void RemoveGuiExceptionHandler();

// The event loop's error event: LogException of the installed handler with
// the error and where it was caught.
void ApplicationErrorHandler(std::exception_ptr error, uintptr_t address);

}  // namespace kalmor
