/*
 * Decides how an error that has been logged appears to the user and passes it to the display of
 * the process. An error from the event loop enters at ApplicationErrorHandler, runs through
 * LogException of the registered handler and comes back in ShowException, which ends there in
 * batch mode or during teardown. Otherwise ShowError picks one of the three forms of
 * IErrorDisplay. The display and the handler object are process-wide.
 */
#include "app/ExceptionsGui.h"

#include "app/AppState.h"
#include "base/ProcessValue.h"
#include "business/common/glbProjekt.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"

namespace kalmor {

namespace {

constexpr TMsgStyle kErrorBox{TMsgButtons::Ok, TMsgIcon::Error};

constinit ProcessValue<std::unique_ptr<IErrorDisplay>> display{"ErrorDisplay"};
constinit ProcessValue<std::unique_ptr<TGuiExceptionHandlerObj>> handler{"GuiExceptionHandler"};

std::string Caption() {
    const std::string title = GetTranslatedAppTitle();
    return title.empty() ? "Kalmor" : title;
}

// Shows the texts in the GUI helper's message box.
class TMessageBoxDisplay : public IErrorDisplay {
public:
    void ShowMessage(const std::string& message) override { GetGuiHelper()->MsgBox(message, Caption(), kErrorBox); }
    void ShowErrorDialog(const std::string& message, const std::string&) override {
        GetGuiHelper()->MsgBox(message, Caption(), kErrorBox);
    }
    void ShowStartError(const std::string& text, const std::string&) override {
        GetGuiHelper()->MsgBox(text, "Kalmor", kErrorBox);
    }
};

// The message box fallback is made on first use, and again after SetErrorDisplay(nullptr), so
// callers get a display in either case.
IErrorDisplay& Display() {
    if (!*display) *display = std::make_unique<TMessageBoxDisplay>();
    return **display;
}

std::string CurrentReportText() {
    TCrashReport* report = CurrentCrashReport();
    return report ? report->Text() : std::string();
}

// An exception_ptr doesn't reveal its class, so the error is rethrown and caught here; classes
// derived from EGuiError match too.
bool IsGuiError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EGuiError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void SetErrorDisplay(std::unique_ptr<IErrorDisplay> d) { *display = std::move(d); }

std::string StartErrorText(const std::string& message) {
    return Translate("Kalmor konnte nicht gestartet werden. Die Fehlermeldung lautet:") + "\n\n" + message;
}

void ShowError(std::exception_ptr error) {
    const std::string message = ErrorMessage(error);
    // The start check comes first: before the start has succeeded, even an EGuiError goes to the
    // start-error window.
    if (!AppStarted()) Display().ShowStartError(StartErrorText(message), CurrentReportText());
    else if (IsGuiError(error)) Display().ShowMessage(message);
    else Display().ShowErrorDialog(message, CurrentReportText());
}

void TGuiExceptionHandlerObj::ShowException(std::exception_ptr error) {
    if (glbProjekt::BatchMode() || AppDestroying()) return;
    ShowError(error);
}

void InstallGuiExceptionHandler() {
    if (!*handler) *handler = std::make_unique<TGuiExceptionHandlerObj>();
}

void RemoveGuiExceptionHandler() { handler->reset(); }

void ApplicationErrorHandler(std::exception_ptr error, uintptr_t address) {
    if (TExceptionHandlerObj* h = ExceptionHandler()) h->LogException(error, address);
}

}  // namespace kalmor
