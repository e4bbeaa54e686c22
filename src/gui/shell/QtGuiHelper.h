#pragma once
// The desktop's GUI helper (foundation/AbstractGui.h), registered by the
// desktop's start: message boxes, the prompt for a text and the login
// dialog ("QorLoginDialog": arguments title, name and password; answers
// "<name>\n<password>", empty when cancelled) as Qt dialogs over the main
// window. The other operations answer as the silent helper does until the
// dialogs of the desktop exist. Without a QApplication (after the desktop
// ended) it shows nothing and answers as the silent helper.
#include "foundation/AbstractGui.h"

class QWidget;

namespace kalmor {

class TQtGuiHelper : public TDummyGuiHelper {
    KERN_CLASS(TQtGuiHelper, TDummyGuiHelper)
public:
    // The owner of the dialogs; nullptr before the main window exists.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    QWidget* MainWindow() const { return mainWindow_; }

    TMsgAnswer MsgBox(const std::string& text, const std::string& caption, TMsgStyle style) override;
    std::string InputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultValue) override;
    Variant ShowRegisteredDialog(const std::string& dialogName, const GuiArguments& arguments) override;
    WindowHandle GetMainWindowHandle() override;

private:
    QWidget* mainWindow_ = nullptr;
};

}  // namespace kalmor
