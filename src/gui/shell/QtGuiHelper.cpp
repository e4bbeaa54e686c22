#include "gui/shell/QtGuiHelper.h"

#include <QApplication>
#include <QWidget>

#include "base/Text.h"
#include "gui/dialogs/LoginDialog.h"
#include "gui/dialogs/MessageDialogs.h"

namespace kalmor {

namespace {

bool HasApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

std::string Argument(const GuiArguments& arguments, size_t index) {
    return index < arguments.size() && !arguments[index].IsEmptyOrNull() ? arguments[index].AsString() : std::string();
}

}  // namespace

TMsgAnswer TQtGuiHelper::MsgBox(const std::string& text, const std::string& caption, TMsgStyle style) {
    if (!HasApplication()) return TDummyGuiHelper::MsgBox(text, caption, style);
    return ShowMessageBox(mainWindow_, text, caption, style);
}

std::string TQtGuiHelper::InputBox(const std::string& caption, const std::string& prompt,
                                   const std::string& defaultValue) {
    if (!HasApplication()) return TDummyGuiHelper::InputBox(caption, prompt, defaultValue);
    std::string text = defaultValue;
    return PromptForString(mainWindow_, caption, prompt, text) ? text : defaultValue;
}

Variant TQtGuiHelper::ShowRegisteredDialog(const std::string& dialogName, const GuiArguments& arguments) {
    if (HasApplication() && text::SameText(dialogName, "QorLoginDialog")) {
        TQorLoginDialog dialog(mainWindow_);
        std::string name = Argument(arguments, 1), password = Argument(arguments, 2);
        if (!dialog.Execute(Argument(arguments, 0), name, password)) return Variant();
        return Variant(name + "\n" + password);
    }
    return TDummyGuiHelper::ShowRegisteredDialog(dialogName, arguments);
}

WindowHandle TQtGuiHelper::GetMainWindowHandle() {
    return mainWindow_ ? WindowHandle{static_cast<std::uintptr_t>(mainWindow_->winId())} : WindowHandle{};
}

}  // namespace kalmor
