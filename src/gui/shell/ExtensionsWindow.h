#pragma once
// The extension manager window (TfrmExtensions, "Extension Manager"): the
// extensions of the last scan of the Extensions folder (left), the installed
// extension entries over the list handle "extensioneintrag" (right, "* "
// before a loaded one; below it the entry's kind, module file and version,
// "Auto Load" and "Logging"), the install and remove buttons between them,
// "&Unload", "&Defaultwerte" and the log of the extension manager.
//
// Install (">>") is offered for an available extension unless one of its id
// is installed, or its kind is not SEARCH and one of its kind is installed:
// every kind but SEARCH allows one installed extension. Remove ("<<") is
// offered while any extension entry exists.
//
// Made on first use without owner; closing only hides it
// (ShowExtensionsWindow shows it again, rescanned). Main thread only.
#include <string>

#include "binding/KernCheckBoxPack.h"
#include "binding/KernListHandles.h"
#include "gui/forms/BaseForms.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace kalmor {

class TKernCheckBox;
class TKernLabel;
class TKernListBox;
class TExtensionEintrag;

class TfrmExtensions : public TfrmBase {
public:
    ~TfrmExtensions() override;

    // What showing does: rescans, fills the available list and selects its
    // first row, attaches the log.
    void Refresh();
    // The details of the selected available extension and the buttons'
    // states.
    void SelectionChanged();
    void Install();
    void Remove();
    void Unload();
    void Defaults();
    // Rescans and copies each available extension's version into the
    // installed entry of its id.
    void RefreshVersions();

    QListWidget& Available() const { return *lbAvailableExtensions_; }
    TKernListBox& Installed() const { return *lbInstalledExtensions_; }
    QPushButton& InstallButton() const { return *btnInstall_; }
    QPushButton& RemoveButton() const { return *btnRemove_; }
    QPlainTextEdit& Log() const { return *memLog_; }
    TKernListHandle& ExtensionList() { return hdlExtensionList_; }
    // The folder scanned (empty: Extensions in the program folder).
    std::string Folder;

protected:
    friend class TfrmBase;
    TfrmExtensions();
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TExtensionEintrag* CurrentEntry();

    TKernListHandle hdlExtensionList_;
    TKernAsCheckBoxStateRenderer rndAutoload_;
    TKernAsCheckBoxStateRenderer rndLogging_;
    QListWidget* lbAvailableExtensions_;
    TKernListBox* lbInstalledExtensions_;
    QLabel* lblId_;
    QLabel* lblFile_;
    QLabel* lblKind1_;
    QLabel* lblVers_;
    TKernLabel* lblKind_;
    TKernLabel* lblModule_;
    TKernLabel* lblVersion_;
    TKernCheckBox* chkAutoload_;
    TKernCheckBox* chkLogging_;
    QPushButton* btnInstall_;
    QPushButton* btnRemove_;
    QPlainTextEdit* memLog_;
};

TfrmExtensions* ExtensionsWindow();
TfrmExtensions& ShowExtensionsWindow();
// Frees the window (the desktop's end).
void FreeExtensionsWindow();

}  // namespace kalmor
