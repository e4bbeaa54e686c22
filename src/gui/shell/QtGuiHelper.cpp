/*
 * Answers the program's requests for dialogs, documents and addresses with Qt windows. List
 * selections, file selections, messages and input prompts first test for a QApplication and,
 * without one, hand the same arguments to TDummyGuiHelper. With one, they open over DialogOwner,
 * so they belong to the window the user is working in. Addresses are sorted by their scheme and
 * end at the document opener, the desktop's opener or an exception. The main window and the opener
 * for detail forms are set after construction, and ShowDetailForm cannot work before its opener is
 * there.
 */
#include "gui/shell/QtGuiHelper.h"

#include <QApplication>
#include <QFileDialog>
#include <QUrl>
#include <QWidget>

#include <cctype>
#include <memory>

#include "app/DocStore.h"
#include "app/dbmQorU.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/DocStore.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "gui/dialogs/LoginDialog.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/dialogs/SelectOrdner.h"
#include "gui/dialogs/SelectionDialog.h"
#include "gui/forms/FolderProperties.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

// A plain QCoreApplication, as a console program has, fails the cast too, because widgets need a
// QApplication; a null instance also gives false.
bool HasApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

const char* const kCreateFolderQuestion =
    "Das Verzeichnis %s existiert noch nicht.\nMöchten Sie dieses Verzeichnis erstellen?";

// The scheme of an address ("https" of "https://..."), lower case; empty
// for a path.
std::string SchemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    // A colon at index 0 or 1 does not end a scheme: in "C:\Docs\a.txt" it stands at index 1, so
    // the text counts as a path.
    if (colon == std::string::npos || colon < 2) return {};
    const std::string scheme = url.substr(0, colon);
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    return text::LowerCase(scheme);
}

}  // namespace

void RegisterDesktopDialogs() {
    TRegisteredDialogs& dialogs = TRegisteredDialogs::Instance();
    // Asking Find first lets each new helper call this function without registering these names a
    // second time.
    if (!dialogs.Find(kLoginDialog)) dialogs.RegisterDialog(kLoginDialog, std::make_unique<TQorLoginDialogProxy>());
    if (!dialogs.Find("SelectOrdner")) dialogs.RegisterDialog("SelectOrdner", std::make_unique<TSelectOrdnerProxy>());
    RegisterFolderDialogs();
}

TWinGuiHelper::TWinGuiHelper() { RegisterDesktopDialogs(); }

// Answers nullptr when no window is active and no main window was set, so callers must cope with a
// missing owner.
QWidget* TWinGuiHelper::DialogOwner() const {
    if (QWidget* active = QApplication::activeWindow()) return active;
    return mainWindow_;
}

TObject* TWinGuiHelper::GetCurrentObject() {
    TdbmQOR* module = dbmQOR();
    if (!module) return nullptr;
    // The cast turns a value of another class into nullptr, just like an empty one.
    return dynamic_cast<TBusinessClassesRoot*>(module->hdlCurrentFormElement.GetValue());
}

std::string TWinGuiHelper::SelectFromList(const std::string& caption, const std::string& text,
                                          const std::string& col1Caption, const std::string& col2Caption,
                                          const std::string& defaultKey, const std::vector<std::string>& col1,
                                          const std::vector<std::string>& col2, const std::vector<std::string>* keys) {
    if (!HasApplication())
        return TDummyGuiHelper::SelectFromList(caption, text, col1Caption, col2Caption, defaultKey, col1, col2, keys);
    // The dialog reports its choice through result alone; if it leaves result untouched, the
    // caller gets an empty text.
    std::string result;
    SelectFromListDialog(DialogOwner(), caption, text, col1Caption, col2Caption, defaultKey, col1, col2, keys, result);
    return result;
}

void TWinGuiHelper::ShowDetailForm(TObject* object) {
    // Calling an empty std::function would throw std::bad_function_call, so the missing opener is
    // reported here in readable words.
    if (!detailFormOpener_) throw Exception("TGuiHelper.ShowDetailForm: no explorer window");
    detailFormOpener_(object);
    ProcessMessages();
}

bool TWinGuiHelper::SelectFile(const std::string& title, const std::string& initialFolder, std::string& fileName,
                               const std::string& defaultName) {
    if (!HasApplication()) return TDummyGuiHelper::SelectFile(title, initialFolder, fileName, defaultName);
    QFileDialog dialog(DialogOwner(), ToQString(title), ToQString(initialFolder));
    dialog.setObjectName("dlgSelectFile");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("txt");
    if (!defaultName.empty()) dialog.selectFile(ToQString(defaultName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        // Cancelling overwrites the caller's variable as well; a name it held before the call is
        // lost.
        fileName.clear();
        return false;
    }
    fileName = FromQString(dialog.selectedFiles().front());
    return true;
}

Variant TWinGuiHelper::ShowRegisteredDialog(const std::string& dialogName, const GuiArguments& arguments) {
    // Only the first argument reaches the dialog, further ones are dropped, and an empty list
    // becomes an empty Variant.
    return ExecuteDialog(dialogName, arguments.empty() ? Variant() : arguments.front());
}

Variant TWinGuiHelper::ShowCustomDialog(const std::string&, const GuiArguments&) {
    throw Exception(Translate("Custom Dialoge werden von Kalmor Classic nicht unterstützt."));
}

TMsgAnswer TWinGuiHelper::MsgBox(const std::string& text, const std::string& caption, TMsgStyle style) {
    if (!HasApplication()) return TDummyGuiHelper::MsgBox(text, caption, style);
    return ShowMessageBox(DialogOwner(), text, caption, style);
}

std::string TWinGuiHelper::InputBox(const std::string& caption, const std::string& prompt,
                                    const std::string& defaultValue) {
    if (!HasApplication()) return TDummyGuiHelper::InputBox(caption, prompt, defaultValue);
    std::string text = defaultValue;
    // Cancelling and confirming an empty text look the same to the caller.
    return PromptForString(DialogOwner(), caption, prompt, text) ? text : std::string();
}

void TWinGuiHelper::ExecuteFile(const std::string& path) { DocStore::OpenFile(path, false); }

void TWinGuiHelper::ExecuteFolder(const std::string& path) {
    if (!DocStore::CheckFolderExists(path)) {
        const std::string question = Format(Translate(kCreateFolderQuestion), {path});
        // This goes through MsgBox, so without a QApplication the silent helper's answer decides
        // whether the folder is made.
        if (MsgBox(question, GetTranslatedAppTitle(), {TMsgButtons::YesNo, TMsgIcon::Question}) == TMsgAnswer::Yes)
            DocStore::EnsurePath(path);
    }
    DocStore::OpenFolder(path);
}

void TWinGuiHelper::ExecuteUrl(const std::string& url) {
    const std::string scheme = SchemeOf(url);
    if (scheme.empty()) {
        ExecuteFile(url);
    } else if (scheme == "file") {
        ExecuteFile(FromQString(QUrl(ToQString(url)).toLocalFile()));
    } else if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        if (!ShellOpen(url)) throw Exception(Format(Translate("Die Adresse %s wird nicht geöffnet."), {url}));
    } else {
        throw Exception(Format(Translate("Die Adresse %s wird nicht geöffnet."), {url}));
    }
}

void TWinGuiHelper::ExecuteServerWordReport(const GuiArguments&) {
    throw Exception(Translate("Kalmor Generierte Berichte werden von Kalmor Classic nicht unterstützt."));
}

WindowHandle TWinGuiHelper::GetMainWindowHandle() {
    if (!HasApplication()) return {};
    QWidget* owner = DialogOwner();
    // winId creates the native window if the widget has none yet, so this query can have a side
    // effect.
    return owner ? WindowHandle{static_cast<std::uintptr_t>(owner->winId())} : WindowHandle{};
}

}  // namespace kalmor
