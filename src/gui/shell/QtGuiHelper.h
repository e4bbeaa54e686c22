#pragma once
// The desktop's GUI helper (foundation/AbstractGui.h), installed by the
// desktop's start before any data module exists (batch mode and the server
// keep the silent one):
// - GetCurrentObject: the business object of the main data module's
//   hdlCurrentFormElement (none without the module or another value);
// - SelectFromList: the two-column selection (dialogs/SelectionDialog.h);
// - ShowDetailForm: the object in a further explorer window (what the
//   explorer installs with SetDetailFormOpener; without it raises
//   "TGuiHelper.ShowDetailForm: no explorer window"), then the pending
//   window messages;
// - SelectFile: a file-open dialog (title, folder, preset name, suffix
//   "txt", the file must exist); false and an empty name when cancelled;
// - ShowRegisteredDialog: the dialog registry's ExecuteDialog (the first
//   argument holds the dialog's named values); the desktop's dialogs
//   (RegisterDesktopDialogs) are registered with the helper, among them the
//   login dialog "QorLoginDialog";
// - ShowCustomDialog, ExecuteServerWordReport and the add-in dialogs raise
//   the translated refusals;
// - MsgBox, InputBox: the message dialog and the prompt over the active
//   window (InputBox cancelled answers an empty text);
// - ExecuteFile: the document through the document store's opener, which
//   opens documents only, never a program or a desktop launcher;
//   ExecuteFolder: offers to create a missing folder ("Das Verzeichnis %s
//   existiert noch nicht. ..."), then opens it through the document store
//   whatever the answer; ExecuteUrl: a web address (http, https, mailto)
//   with the desktop's opener, a file address or a path as ExecuteFile,
//   any other scheme is refused ("Die Adresse %s wird nicht geöffnet.");
// - GetMainWindowHandle: the active window's, else the main window's.
// Without a QApplication (after the desktop ended) it shows nothing and
// answers as the silent helper.
#include <functional>

#include "foundation/AbstractGui.h"

class QWidget;

namespace kalmor {

// Registers the desktop's dialogs once ("QorLoginDialog", "SelectOrdner",
// "PropSqlOrdner", "OclExpressionEditor").
void RegisterDesktopDialogs();

class TWinGuiHelper : public TDummyGuiHelper {
    KERN_CLASS(TWinGuiHelper, TDummyGuiHelper)
public:
    TWinGuiHelper();
    // The owner of the dialogs when no window is active; nullptr before the
    // main window exists.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    QWidget* MainWindow() const { return mainWindow_; }
    // Opens an object in a further explorer window.
    void SetDetailFormOpener(std::function<void(TObject*)> opener) { detailFormOpener_ = std::move(opener); }

    TObject* GetCurrentObject() override;
    std::string SelectFromList(const std::string& caption, const std::string& text, const std::string& col1Caption,
                               const std::string& col2Caption, const std::string& defaultKey,
                               const std::vector<std::string>& col1, const std::vector<std::string>& col2,
                               const std::vector<std::string>* keys) override;
    void ShowDetailForm(TObject* object) override;
    bool SelectFile(const std::string& title, const std::string& initialFolder, std::string& fileName,
                    const std::string& defaultName) override;
    Variant ShowRegisteredDialog(const std::string& dialogName, const GuiArguments& arguments) override;
    Variant ShowCustomDialog(const std::string& definition, const GuiArguments& initialValues) override;
    TMsgAnswer MsgBox(const std::string& text, const std::string& caption, TMsgStyle style) override;
    std::string InputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultValue) override;
    void ExecuteFile(const std::string& path) override;
    void ExecuteFolder(const std::string& path) override;
    void ExecuteUrl(const std::string& url) override;
    void ExecuteServerWordReport(const GuiArguments& reportArguments) override;
    WindowHandle GetMainWindowHandle() override;

    // The window that owns the dialogs: the active one, else the main window.
    QWidget* DialogOwner() const;

private:
    QWidget* mainWindow_ = nullptr;
    std::function<void(TObject*)> detailFormOpener_;
};

}  // namespace kalmor
