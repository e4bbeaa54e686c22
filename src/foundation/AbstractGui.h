#pragma once
// User interaction for code that must not depend on the window system (the
// scripting and automation interfaces, the notification poller, business
// commands). Reports do not pass through here: they run through the report
// service of the business layer (business/common/ReportsInterface.h). The desktop program registers its window-based helper at start;
// a process that registers none gets the silent TDummyGuiHelper, which answers
// without showing anything, runs only the dialogs of the registry (none
// unless a program registers one) and refuses the add-in dialogs.
//
// The dialog registry: dialogs registered by name (RegisterDialog), which
// scripts and automation clients open by name with named values
// (IDialogValues) through the helper's ShowRegisteredDialog.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Interface.h"
#include "base/Variant.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {

inline const InterfaceId IID_IGuiHelper = "{5C1F7E2A-3B8D-4F61-9A27-6D0E4B9C8F13}";

// Arguments of the dialogs and reports, in the order the caller passes them.
using GuiArguments = std::vector<Variant>;

// A window of the desktop, as the window system names it; none is 0.
struct WindowHandle {
    std::uintptr_t Value = 0;
    explicit operator bool() const { return Value != 0; }
    friend bool operator==(WindowHandle, WindowHandle) = default;
};

// A message box: its buttons, its icon and which button is the default (0
// the first), and the button the user pressed.
enum class TMsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class TMsgIcon { None, Error, Question, Warning, Information };
struct TMsgStyle {
    TMsgButtons Buttons = TMsgButtons::Ok;
    TMsgIcon Icon = TMsgIcon::None;
    int DefaultButton = 0;
    friend bool operator==(const TMsgStyle&, const TMsgStyle&) = default;
};
enum class TMsgAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// The numbers that scripts and automation clients use for a message box:
// buttons 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel, plus the icon 16 error, 32 question, 48 warning,
// 64 information, plus 256 or 512 for the second or third button as default
// (other bits are ignored; unknown buttons are OK alone); answers 1 OK,
// 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No. Only those interfaces
// read and write them.
TMsgStyle MsgStyleFromCode(int code);
int MsgStyleCode(const TMsgStyle& style);
int MsgAnswerCode(TMsgAnswer answer);
// An unknown code is Cancel.
TMsgAnswer MsgAnswerFromCode(int code);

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
    // Message box; answers the button pressed.
    virtual TMsgAnswer MsgBox(const std::string& text, const std::string& caption, TMsgStyle style) = 0;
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

// The named values a registered dialog is given and answers in (names
// compared without regard to case).
inline const InterfaceId IID_IDialogValues = "{0E6B1D3C-7A45-4C2E-B8F9-3D51A6C2E907}";
class IDialogValues : public virtual IInterface {
public:
    virtual bool Exists(const std::string& name) = 0;
    // The value of the name; empty when it has none.
    virtual Variant Item(const std::string& name) = 0;
    virtual void SetItem(const std::string& name, const Variant& value) = 0;
};

class TDialogValues : public TKernRefCountedObject, public IDialogValues {
    KERN_CLASS(TDialogValues, TKernRefCountedObject)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override;
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    bool Exists(const std::string& name) override;
    Variant Item(const std::string& name) override;
    void SetItem(const std::string& name, const Variant& value) override;
    // The names in their first spelling, in the order of their upper case.
    std::vector<std::string> Names() const;

private:
    struct TNamedValue {
        std::string Name;
        Variant Value;
    };
    std::map<std::string, TNamedValue> values_;  // by the upper-case name
};

// The named values that a dialog's arguments hold; nullptr when they hold
// none (the caller keeps the arguments, which hold the values).
IDialogValues* DialogValuesOf(const Variant& arguments);

// One dialog of the registry.
class TDlgProxy {
public:
    virtual ~TDlgProxy() = default;
    // Runs the dialog with its arguments (named values, IDialogValues);
    // true when the user confirmed it.
    virtual bool Execute(const Variant& arguments) = 0;
};

// The registry of the program's named dialogs: names (found without regard
// to case; the first registration of a name is the one found) and the
// proxies, which it owns. One instance, made on first use and freed with the
// process state.
class TRegisteredDialogs {
public:
    static TRegisteredDialogs& Instance();
    // Raises "TGuiHelper.RegisterDialog: no name specified" and
    // "TGuiHelper.RegisterDialog: no dialog proxy specified".
    void RegisterDialog(const std::string& name, std::unique_ptr<TDlgProxy> proxy);
    // The proxy of the name; nullptr when none is registered.
    TDlgProxy* Find(const std::string& name) const;
    int Count() const { return static_cast<int>(dialogs_.size()); }

private:
    struct TEntry {
        std::string Name;
        std::unique_ptr<TDlgProxy> Proxy;
    };
    std::vector<TEntry> dialogs_;
};

// TRegisteredDialogs::Instance().RegisterDialog.
void RegisterDialog(const std::string& name, std::unique_ptr<TDlgProxy> proxy);
// Runs the dialog registered under the name (letter case ignored): -1 when
// it was confirmed, else 0. An unknown name raises
// 'GuiHelper: no dialog "<name>" registered.'.
Variant ExecuteDialog(const std::string& name, const Variant& arguments);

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
    TMsgAnswer MsgBox(const std::string&, const std::string&, TMsgStyle) override { return TMsgAnswer::Ok; }
    std::string InputBox(const std::string&, const std::string&, const std::string&) override { return {}; }
    InterfacePtr<IInterface> ShowAddinImportDialog(const GuiArguments&) override;
    InterfacePtr<IInterface> ShowAddinPrepareEmailDialog(const GuiArguments&) override;
    int ShowAddinSelectContainerDialog() override;
    void ExecuteFile(const std::string&) override {}
    void ExecuteFolder(const std::string&) override {}
    void ExecuteUrl(const std::string&) override {}
    void ExecuteServerWordReport(const GuiArguments&) override {}
    void Reserved1() override {}
    void Reserved2() override {}
    WindowHandle GetMainWindowHandle() override { return {}; }
};

// Processes the program's pending window messages: what the program
// installed (the desktop its event processing, a program without windows the
// passes posted to its loop); nothing while none is installed.
void SetMessageProcessing(std::function<void()> process);
void ProcessMessages();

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
