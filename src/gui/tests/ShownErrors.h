#pragma once
// The errors a widget test's handlers report, as the user would be shown
// them: the program's exception handler after a successful start with an
// error display that records the texts.
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/ExceptionsGui.h"

namespace kalmor::test {

class ShownErrors {
public:
    ShownErrors() {
        SetErrorDisplay(std::make_unique<Display>(texts));
        InstallGuiExceptionHandler();
        AppStarted() = true;
    }
    ~ShownErrors() {
        AppStarted() = false;
        RemoveGuiExceptionHandler();
        SetErrorDisplay(nullptr);
    }
    ShownErrors(const ShownErrors&) = delete;
    ShownErrors& operator=(const ShownErrors&) = delete;

    std::vector<std::string> texts;

private:
    class Display : public IErrorDisplay {
    public:
        explicit Display(std::vector<std::string>& shown) : shown_(shown) {}
        void ShowMessage(const std::string& message) override { shown_.push_back(message); }
        void ShowErrorDialog(const std::string& message, const std::string&) override { shown_.push_back(message); }
        void ShowStartError(const std::string& text, const std::string&) override { shown_.push_back(text); }

    private:
        std::vector<std::string>& shown_;
    };
};

}  // namespace kalmor::test
