/*
 * Keeps the process-wide state behind user interaction: the helper in use, the dialogs registered
 * by name and the function that handles pending messages. Callers fetch the helper through
 * GetGuiHelper, which installs a silent one when none is set; a program's own helper arrives
 * through SetGuiHelper. The silent helper passes named dialogs on to the registry, where
 * ExecuteDialog finds the proxy and runs it, and raises for selections it could not make without a
 * user. The conversions between message box codes and enums stand apart and use none of this
 * state.
 */
#include "foundation/AbstractGui.h"

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/TranslationManager.h"

namespace kalmor {

namespace {
// The helper of the process, and whether it is the silent one that a use
// before any registration installed (a registration replaces that one).
struct TRegisteredHelper {
    InterfacePtr<IGuiHelper> Helper;
    // SetGuiHelper reads this to decide whether the helper in place may be replaced; without it,
    // an early GetGuiHelper call would block the later registration.
    bool Silent = false;
};
// With constinit the compiler refuses run-time initialization, so code that runs during static
// initialization finds these values already constructed.
constinit ProcessValue<TRegisteredHelper> helper{"AbstractGui"};

constinit ProcessValue<TRegisteredDialogs> dialogs{"AbstractGui.Dialogs"};
constinit ProcessValue<std::function<void()>> messageProcessing{"AbstractGui.MessageProcessing"};

[[noreturn]] void AddinDialogsGone() {
    throw Exception(Translate("Addin Dialoge werden von Kalmor Classic nicht mehr unterstützt."));
}

InterfacePtr<IGuiHelper>& Registered() { return helper->Helper; }

// Being noreturn, this lets the callers with a return type end without a return statement.
[[noreturn]] void NotImplemented(const char* operation) {
    throw Exception(std::string("TGuiHelper.") + operation + ": not implemented");
}
}  // namespace

// Each group of four bits is read on its own: 292 is 256 + 32 + 4, which gives Yes/No, the
// question icon and the second button as default.
TMsgStyle MsgStyleFromCode(int code) {
    TMsgStyle style;
    switch (code & 0x0F) {
        case 1: style.Buttons = TMsgButtons::OkCancel; break;
        case 2: style.Buttons = TMsgButtons::AbortRetryIgnore; break;
        case 3: style.Buttons = TMsgButtons::YesNoCancel; break;
        case 4: style.Buttons = TMsgButtons::YesNo; break;
        case 5: style.Buttons = TMsgButtons::RetryCancel; break;
        default: style.Buttons = TMsgButtons::Ok; break;
    }
    switch (code & 0xF0) {
        case 16: style.Icon = TMsgIcon::Error; break;
        case 32: style.Icon = TMsgIcon::Question; break;
        case 48: style.Icon = TMsgIcon::Warning; break;
        case 64: style.Icon = TMsgIcon::Information; break;
        default: style.Icon = TMsgIcon::None; break;
    }
    // The whole group is compared, not single bits, so 0x300 matches neither value and leaves the
    // first button as default.
    style.DefaultButton = (code & 0xF00) == 0x100 ? 1 : (code & 0xF00) == 0x200 ? 2 : 0;
    return style;
}

int MsgStyleCode(const TMsgStyle& style) {
    // Indexed by TMsgIcon, while the buttons are cast directly, so both enums must keep their
    // declaration order for the codes to stay right.
    static const int icons[] = {0, 16, 32, 48, 64};
    return static_cast<int>(style.Buttons) | icons[static_cast<int>(style.Icon)] | (style.DefaultButton << 8);
}

int MsgAnswerCode(TMsgAnswer answer) { return static_cast<int>(answer) + 1; }

TMsgAnswer MsgAnswerFromCode(int code) {
    // The range is checked before the cast, so that no value outside the seven enumerators is
    // produced.
    return code >= 1 && code <= 7 ? static_cast<TMsgAnswer>(code - 1) : TMsgAnswer::Cancel;
}

IInterface* TDummyGuiHelper::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IGuiHelper) return static_cast<IGuiHelper*>(this);
    return TKernRefCountedObject::QueryInterface(iid);
}

std::string TDummyGuiHelper::SelectFromList(const std::string&, const std::string&, const std::string&,
                                            const std::string&, const std::string&, const std::vector<std::string>&,
                                            const std::vector<std::string>&, const std::vector<std::string>*) {
    NotImplemented("SelectFromList");
}
void TDummyGuiHelper::ShowDetailForm(TObject*) { NotImplemented("ShowDetailForm"); }
bool TDummyGuiHelper::SelectFile(const std::string&, const std::string&, std::string&, const std::string&) {
    NotImplemented("SelectFile");
}
Variant TDummyGuiHelper::ShowRegisteredDialog(const std::string& dialogName, const GuiArguments& arguments) {
    // Only the first argument reaches the dialog, as the one Variant that holds its named values;
    // further arguments are ignored.
    return ExecuteDialog(dialogName, arguments.empty() ? Variant() : arguments.front());
}
Variant TDummyGuiHelper::ShowCustomDialog(const std::string&, const GuiArguments&) {
    NotImplemented("ShowCustomDialog");
}

InterfacePtr<IInterface> TDummyGuiHelper::ShowAddinImportDialog(const GuiArguments&) { AddinDialogsGone(); }
InterfacePtr<IInterface> TDummyGuiHelper::ShowAddinPrepareEmailDialog(const GuiArguments&) { AddinDialogsGone(); }
int TDummyGuiHelper::ShowAddinSelectContainerDialog() { AddinDialogsGone(); }

// ------------------------------------------------------------ dialog registry

IInterface* TDialogValues::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IDialogValues) return static_cast<IDialogValues*>(this);
    return TKernRefCountedObject::QueryInterface(iid);
}

bool TDialogValues::Exists(const std::string& name) { return values_.count(text::UpperCase(name)) > 0; }

Variant TDialogValues::Item(const std::string& name) {
    const auto it = values_.find(text::UpperCase(name));
    return it == values_.end() ? Variant() : it->second.Value;
}

void TDialogValues::SetItem(const std::string& name, const Variant& value) {
    // An existing key keeps its first spelling and only its value changes: setting "Kunde" and
    // then "KUNDE" leaves one entry, which Names lists as "Kunde".
    auto [it, added] = values_.try_emplace(text::UpperCase(name), TNamedValue{name, value});
    if (!added) it->second.Value = value;
}

std::vector<std::string> TDialogValues::Names() const {
    std::vector<std::string> names;
    for (const auto& [upper, named] : values_) names.push_back(named.Name);
    return names;
}

IDialogValues* DialogValuesOf(const Variant& arguments) {
    if (arguments.Kind() != VarKind::Interface) return nullptr;
    const InterfacePtr<IInterface> held = arguments.AsInterface();
    // IDialogValues derives virtually from IInterface, so a static_cast down to it would not
    // compile. The pointer returned holds no reference of its own.
    return held ? dynamic_cast<IDialogValues*>(held->QueryInterface(IID_IDialogValues)) : nullptr;
}

TRegisteredDialogs& TRegisteredDialogs::Instance() { return *dialogs; }

void TRegisteredDialogs::RegisterDialog(const std::string& name, std::unique_ptr<TDlgProxy> proxy) {
    if (name.empty()) throw Exception("TGuiHelper.RegisterDialog: no name specified");
    if (!proxy) throw Exception("TGuiHelper.RegisterDialog: no dialog proxy specified");
    // A duplicate name is not refused: it is appended, and Find, searching from the front, goes on
    // returning the earlier proxy.
    dialogs_.push_back({name, std::move(proxy)});
}

TDlgProxy* TRegisteredDialogs::Find(const std::string& name) const {
    for (const TEntry& dialog : dialogs_)
        if (text::SameText(dialog.Name, name)) return dialog.Proxy.get();
    return nullptr;
}

void RegisterDialog(const std::string& name, std::unique_ptr<TDlgProxy> proxy) {
    TRegisteredDialogs::Instance().RegisterDialog(name, std::move(proxy));
}

Variant ExecuteDialog(const std::string& name, const Variant& arguments) {
    TDlgProxy* proxy = TRegisteredDialogs::Instance().Find(name);
    if (!proxy) throw Exception("GuiHelper: no dialog \"" + name + "\" registered.");
    return Variant(static_cast<int32_t>(proxy->Execute(arguments) ? -1 : 0));
}

void SetMessageProcessing(std::function<void()> process) { *messageProcessing = std::move(process); }

void ProcessMessages() {
    // Calling an empty std::function would throw, so the check makes this a no-op before anything
    // is installed.
    if (*messageProcessing) (*messageProcessing)();
}

void SetGuiHelper(InterfacePtr<IGuiHelper> registered) {
    if (Registered() && !helper->Silent)
        throw Exception("Error in SetGuiHelper: there is already a GuiHelper instance assigned.");
    // A null pointer is accepted here and leaves no helper, in which case the next GetGuiHelper
    // installs the silent one.
    Registered() = std::move(registered);
    helper->Silent = false;
}

InterfacePtr<IGuiHelper> GetGuiHelper() {
    if (!Registered()) {
        Registered() = InterfacePtr<IGuiHelper>(new TDummyGuiHelper);
        helper->Silent = true;
    }
    return Registered();
}

}  // namespace kalmor
