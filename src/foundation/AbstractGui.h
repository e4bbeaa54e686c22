#pragma once
// User interaction for code that must not depend on the window system (the
// scripting and automation interfaces, the notification poller, business
// commands). Reports do not pass through here: they run through the report
// service of the business layer (business/common/ReportsInterface.h). The desktop program registers its window-based helper at start;
// a process that registers none gets the silent TDummyGuiHelper, which answers
// without showing anything and refuses the dialogs.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Interface.h"
#include "base/Variant.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {

inline const InterfaceId IID_IGuiHelper = "{5C1F7E2A-3B8D-4F61-9A27-6D0E4B9C8F13}";

// Arguments of the dialogs and reports, in the order the caller passes them.
using GuiArguments = std::vector<Variant>;
// A window of the desktop (0: none).
using WindowHandle = uintptr_t;

class IGuiHelper : public virtual IInterface {
public:
    // The business object selected in the main window (the scripting engine's
    // current object); nullptr when there is none.
    virtual TObject* GetCurrentObject() = 0;
    // Two-column list selection: caption, a text above the rows, the column
    // captions, the key to preselect (the row whose key equals it, case
    // ignored; the last of several), the rows' column texts and their keys
    // (none: a row's key is its column-1 text). Answers the chosen row's key
    // (the default when no row is chosen), empty when cancelled.
    virtual std::string SelectFromList(const std::string& caption, const std::string& text,
                                       const std::string& col1Caption, const std::string& col2Caption,
                                       const std::string& defaultKey, const std::vector<std::string>& col1,
                                       const std::vector<std::string>& col2,
                                       const std::vector<std::string>* keys) = 0;
    virtual void ShowDetailForm(TObject* object) = 0;
    // File selection dialog; answers false when cancelled.
    virtual bool SelectFile(const std::string& title, const std::string& initialFolder, std::string& fileName,
                            const std::string& defaultName) = 0;
    virtual Variant ShowRegisteredDialog(const std::string& dialogName, const GuiArguments& arguments) = 0;
    virtual Variant ShowCustomDialog(const std::string& definition, const GuiArguments& initialValues) = 0;
    // Message box; the flags are its style bits (buttons: 0 OK, 1 OK/Cancel,
    // 4 Yes/No; icons: 16 error, 32 question, 48 warning, 64 information);
    // answers the button pressed (1 is OK).
    virtual int MsgBox(const std::string& text, const std::string& caption, int flags) = 0;
    virtual std::string InputBox(const std::string& caption, const std::string& prompt,
                                 const std::string& defaultValue) = 0;
    // The add-in dialogs (import of documents and mails, preparing an e-mail,
    // choosing a container).
    virtual InterfacePtr<IInterface> ShowAddinImportDialog(const GuiArguments& arguments) = 0;
    virtual InterfacePtr<IInterface> ShowAddinPrepareEmailDialog(const GuiArguments& arguments) = 0;
    virtual int ShowAddinSelectContainerDialog() = 0;
    virtual void ExecuteFile(const std::string& path) = 0;
    virtual void ExecuteFolder(const std::string& path) = 0;
    virtual void ExecuteUrl(const std::string& url) = 0;
    virtual void ExecuteServerWordReport(const GuiArguments& reportArguments) = 0;
    // Two reserved operations without behaviour; the load notifier of the
    // persistence layer calls them.
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    // Owner window for dialogs.
    virtual WindowHandle GetMainWindowHandle() = 0;
};

class TDummyGuiHelper : public TKernRefCountedObject, public IGuiHelper {
    KERN_CLASS(TDummyGuiHelper, TKernRefCountedObject)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override;
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }

    TObject* GetCurrentObject() override { return nullptr; }
    std::string SelectFromList(const std::string& caption, const std::string& text, const std::string& col1Caption,
                               const std::string& col2Caption, const std::string& defaultKey,
                               const std::vector<std::string>& col1, const std::vector<std::string>& col2,
                               const std::vector<std::string>* keys) override;
    void ShowDetailForm(TObject* object) override;
    bool SelectFile(const std::string& title, const std::string& initialFolder, std::string& fileName,
                    const std::string& defaultName) override;
    Variant ShowRegisteredDialog(const std::string& dialogName, const GuiArguments& arguments) override;
    Variant ShowCustomDialog(const std::string& definition, const GuiArguments& initialValues) override;
    int MsgBox(const std::string&, const std::string&, int) override { return 1; }
    std::string InputBox(const std::string&, const std::string&, const std::string&) override { return {}; }
    InterfacePtr<IInterface> ShowAddinImportDialog(const GuiArguments&) override { return nullptr; }
    InterfacePtr<IInterface> ShowAddinPrepareEmailDialog(const GuiArguments&) override { return nullptr; }
    int ShowAddinSelectContainerDialog() override { return 0; }
    void ExecuteFile(const std::string&) override {}
    void ExecuteFolder(const std::string&) override {}
    void ExecuteUrl(const std::string&) override {}
    void ExecuteServerWordReport(const GuiArguments&) override {}
    void Reserved1() override {}
    void Reserved2() override {}
    WindowHandle GetMainWindowHandle() override { return 0; }
};

// Registers the helper of the process; raises "Error in SetGuiHelper: there
// is already a GuiHelper instance assigned." when one is registered. The
// silent helper that GetGuiHelper installed without a registration is no
// registration: a later SetGuiHelper replaces it (a caller that still holds
// the silent one keeps it).
void SetGuiHelper(InterfacePtr<IGuiHelper> helper);
// The registered helper; without one the silent TDummyGuiHelper is
// installed and answered until a helper is registered.
InterfacePtr<IGuiHelper> GetGuiHelper();

}  // namespace kalmor
