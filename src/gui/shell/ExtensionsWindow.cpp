/*
 * Shows the extensions found by a scan beside those installed in the business model, and lets the
 * user install, remove, unload and reset them. The left side is filled by hand from the
 * ExtensionManager, and a row there is an index into its list of available extensions, so the list
 * box and the last scan have to match. The right side is bound to one list handle over the
 * installed entries, which its list box, labels and check boxes share. Each showing rescans the
 * extensions and directs the manager's log into the window; closing or destroying the window takes
 * that log callback away again. A single window is kept in a process-wide pointer and used again
 * while it exists.
 */
#include "gui/shell/ExtensionsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "binding/KernHandles.h"
#include "business/BusinessClasses.h"
#include "business/common/WaitCursor.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernListBox.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// A QPointer turns null by itself when the window is deleted elsewhere, so the functions at the
// end of the file never meet a dangling pointer.
constinit ProcessValue<QPointer<TfrmExtensions>> extensionsWindow{"gui.ExtensionsWindow"};

const char* const kPythonFailed =
    "Das Python Runtime System konnte nicht korrekt initialisiert werden.\nPython Extensions stehen daher nicht zur "
    "Verfügung";

QLabel* Value(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(180);
    return label;
}

// The caption is used as it stands: callers translate it first, while ">>" and "<<" go in
// untranslated.
QPushButton* Button(const char* name, const std::string& caption) {
    auto* button = new QPushButton(ToQString(caption));
    button->setObjectName(name);
    return button;
}

// The entry a check box writes: the element itself, its value, or the
// object that owns the member.
TExtensionEintrag* EntryOf(TKernElement* element) {
    if (!element) return nullptr;
    if (auto* entry = dynamic_cast<TExtensionEintrag*>(element)) return entry;
    // A dynamic_cast of a null value gives null, so an element without a value falls through to
    // the nullptr at the end.
    if (auto* entry = dynamic_cast<TExtensionEintrag*>(element->GetValue())) return entry;
    // The check boxes are bound to single attributes of an entry, so the value can be the member,
    // and the entry is found as its owner.
    if (auto* member = dynamic_cast<TKernMember*>(element->GetValue()))
        return dynamic_cast<TExtensionEintrag*>(member->GetOwningObject());
    return nullptr;
}

// False, too, when there is no default system or it does not know the class; the count is asked
// only after both were found.
bool AnyEntry() {
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    TKernClass* entries = system ? system->FindClassByExpressionName("ExtensionEintrag") : nullptr;
    return entries && entries->GetCount() > 0;
}

}  // namespace

TfrmExtensions::TfrmExtensions() : TfrmBase(nullptr) {
    setObjectName("frmExtensions");
    setWindowTitle("Extension Manager");
    hdlExtensionList_.SetName("hdlExtensionList");
    hdlExtensionList_.SetExpression("extensioneintrag");
    hdlExtensionList_.SetKernHandle(TKernSystemHandle::DefaultKernSystemHandle());

    // Auto Load and Logging apply at once.
    rndAutoload_.OnSetAsCheckBoxState = [](TKernElement* element, TCheckBoxState state, int32_t, const std::string&) {
        TExtensionEintrag* entry = EntryOf(element);
        // Without an entry behind the box there is nothing to write, and the click is ignored.
        if (!entry) return;
        // Only the checked state counts as on; a greyed box is stored as off.
        const bool on = state == TCheckBoxState::cbChecked;
        entry->AutoLoadMember()->SetAsBoolean(on);
        // Turning the box on also activates the extension now. Turning it off only stores the flag
        // and does not deactivate an extension that is running.
        if (on) ExtensionManager::ActivateExtension(entry->ExtensionIDMember()->GetAsString());
    };
    rndLogging_.OnSetAsCheckBoxState = [](TKernElement* element, TCheckBoxState state, int32_t, const std::string&) {
        TExtensionEintrag* entry = EntryOf(element);
        if (!entry) return;
        const bool on = state == TCheckBoxState::cbChecked;
        entry->LoggingMember()->SetAsBoolean(on);
        // The stored flag is enough for an extension that is not loaded. The test keeps a click on
        // "Logging" from activating one; for a loaded one, ActivateExtension supplies the object
        // whose logging is switched.
        if (entry->LoadedMember()->GetAsBoolean())
            ExtensionManager::SetLogging(ExtensionManager::ActivateExtension(entry->ExtensionIDMember()->GetAsString()), on);
    };

    lbAvailableExtensions_ = new QListWidget;
    lbAvailableExtensions_->setObjectName("lbAvailableExtensions");
    lblId_ = Value("lblId");
    lblFile_ = Value("lblFile");
    lblKind1_ = Value("lblKind1");
    lblVers_ = Value("lblVers");
    auto* details = new QFormLayout;
    details->addRow(ToQString(Translate("ID:")), lblId_);
    details->addRow(ToQString(Translate("Datei:")), lblFile_);
    details->addRow(ToQString(Translate("Typ:")), lblKind1_);
    details->addRow(ToQString(Translate("Version:")), lblVers_);
    auto* available = new QGroupBox(ToQString(Translate("Verfügbare Extensions")));
    auto* availableLayout = new QVBoxLayout(available);
    availableLayout->addWidget(lbAvailableExtensions_, 1);
    availableLayout->addLayout(details);

    btnInstall_ = Button("btnInstall", ">>");
    btnRemove_ = Button("btnRemove", "<<");
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(btnInstall_);
    middle->addWidget(btnRemove_);
    middle->addStretch(1);

    lbInstalledExtensions_ = new TKernListBox(nullptr, "lbInstalledExtensions");
    // The row text itself shows the state: an entry "Foo" reads "* Foo" while it is loaded and
    // "Foo" otherwise.
    lbInstalledExtensions_->KernRowProperties().SetExpression(
        "if loaded then '* ' + self.asstring else self.asstring endif");
    lbInstalledExtensions_->SetKernHandle(&hdlExtensionList_);
    // Makes a label, stores it in the member passed by reference and binds it to the same handle
    // as the list box, so no slot of this window has to fill it.
    auto bound = [&](TKernLabel*& label, const char* name, const char* expression) {
        label = new TKernLabel(nullptr, name);
        label->KernProperties().SetExpression(expression);
        label->Binding().SetKernHandle(&hdlExtensionList_);
        label->setMinimumWidth(180);
        // Keeps room for one line of text even while the label is empty: a font height of 15 gives
        // at least 19 pixels.
        label->setMinimumHeight(label->fontMetrics().height() + 4);
    };
    bound(lblKind_, "lblKind", "kind");
    bound(lblModule_, "lblModule", "ModuleFile");
    bound(lblVersion_, "lblVersion", "version");
    chkAutoload_ = new TKernCheckBox(nullptr, "chkAutoload");
    chkAutoload_->setText(ToQString(Translate("Auto Load")));
    chkAutoload_->KernProperties().SetExpression("autoload");
    chkAutoload_->KernProperties().SetRenderer(&rndAutoload_);
    chkAutoload_->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    chkAutoload_->Binding().SetKernHandle(&hdlExtensionList_);
    chkLogging_ = new TKernCheckBox(nullptr, "chkLogging");
    chkLogging_->setText(ToQString(Translate("Logging")));
    chkLogging_->KernProperties().SetExpression("logging");
    chkLogging_->KernProperties().SetRenderer(&rndLogging_);
    chkLogging_->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    chkLogging_->Binding().SetKernHandle(&hdlExtensionList_);
    auto* installedDetails = new QFormLayout;
    installedDetails->addRow(ToQString(Translate("Typ:")), lblKind_);
    installedDetails->addRow(ToQString(Translate("Datei:")), lblModule_);
    installedDetails->addRow(ToQString(Translate("Version:")), lblVersion_);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkAutoload_);
    checks->addWidget(chkLogging_);
    checks->addStretch(1);
    QPushButton* unload = Button("btnUnload", Translate("&Unload"));
    QPushButton* defaults = Button("btnDefaults", Translate("&Defaultwerte"));
    auto* entryButtons = new QHBoxLayout;
    entryButtons->addWidget(unload);
    entryButtons->addWidget(defaults);
    entryButtons->addStretch(1);
    auto* installed = new QGroupBox(ToQString(Translate("Installierte Extensions")));
    auto* installedLayout = new QVBoxLayout(installed);
    installedLayout->addWidget(lbInstalledExtensions_, 1);
    installedLayout->addLayout(installedDetails);
    installedLayout->addLayout(checks);
    installedLayout->addLayout(entryButtons);

    auto* lists = new QHBoxLayout;
    lists->addWidget(available, 1);
    lists->addLayout(middle);
    lists->addWidget(installed, 1);

    memLog_ = new QPlainTextEdit;
    memLog_->setObjectName("memLog");
    memLog_->setReadOnly(true);
    memLog_->setMaximumHeight(140);
    QPushButton* clear = Button("btnClearLog", Translate("Anzeige löschen"));
    QPushButton* close = Button("btnClose", Translate("Schliessen"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(clear);
    bottom->addStretch(1);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(memLog_);
    layout->addLayout(bottom);

    // This signal also comes while Refresh empties and refills the list, so SelectionChanged has
    // to cope with having no current row.
    connect(lbAvailableExtensions_, &QListWidget::currentRowChanged, this,
            [this] { Guarded([this] { SelectionChanged(); }); });
    connect(btnInstall_, &QPushButton::clicked, this, [this] { Guarded([this] { Install(); }); });
    connect(btnRemove_, &QPushButton::clicked, this, [this] { Guarded([this] { Remove(); }); });
    connect(unload, &QPushButton::clicked, this, [this] { Guarded([this] { Unload(); }); });
    connect(defaults, &QPushButton::clicked, this, [this] { Guarded([this] { Defaults(); }); });
    connect(clear, &QPushButton::clicked, memLog_, &QPlainTextEdit::clear);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(820, 560);
    // A single border: the window keeps its size.
    setFixedSize(size());
}

// The manager outlives the window, so the callback must go first. The shared pointer is cleared
// only if it still means this window; FreeExtensionsWindow has already emptied it by the time it
// gets here.
TfrmExtensions::~TfrmExtensions() {
    ExtensionManager::SetOnLog(nullptr);
    if (extensionsWindow->data() == this) *extensionsWindow = nullptr;
}

// Runs at each showing, not just the first, so a window that was closed and is opened again scans
// afresh and gets its log callback back.
void TfrmExtensions::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    Guarded([this] { Refresh(); });
    // Why an installed extension is not there.
    for (const TExtensionLoadFailure& failure : ExtensionManager::LoadFailures())
        memLog_->appendPlainText(
            ToQString(Format("[%s] %s %s", {failure.ExtensionID, Translate("Nicht geladen:"), failure.Reason})));
}

// Closing may only hide the window, and then the destructor does not run yet; the callback is
// therefore removed here as well.
void TfrmExtensions::closeEvent(QCloseEvent* event) {
    ExtensionManager::SetOnLog(nullptr);
    TfrmBase::closeEvent(event);
}

void TfrmExtensions::Refresh() {
    BeginWaitCursor();
    // Ends the wait cursor even if the scan or the filling of the list throws.
    struct TEnd {
        ~TEnd() { EndWaitCursor(); }
    } end;
    lblKind1_->clear();
    // The scan has to come first: the names added below and the details read by SelectionChanged
    // both come from its result.
    RefreshVersions();
    lbAvailableExtensions_->clear();
    std::vector<std::string> names;
    ExtensionManager::GetAvailableNames(names);
    for (const std::string& name : names) lbAvailableExtensions_->addItem(ToQString(name));
    if (lbAvailableExtensions_->count() > 0) lbAvailableExtensions_->setCurrentRow(0);
    // Needed although choosing row 0 already signals a change: with an empty list no row is
    // chosen, and this call is what clears the details and disables ">>".
    SelectionChanged();
    // The callback holds a guarded pointer to the box instead of the window, so a message that
    // arrives after the box is gone is dropped.
    QPointer<QPlainTextEdit> log(memLog_);
    ExtensionManager::SetOnLog([log](const std::string& id, const std::string& text) {
        if (log) log->appendPlainText(ToQString(Format("[%s] %s", {id, text})));
    });
    SetDebugCategories("kalmor.extensions");
    if (ExtensionManager::HadErrors())
        ShowMessageBox(this, Translate(kPythonFailed), GetTranslatedAppTitle(), {TMsgButtons::Ok, TMsgIcon::Warning});
}

// Fills the details for the chosen row and works out afresh which of the two middle buttons may be
// used. Whatever changes the installed entries calls it afterwards.
void TfrmExtensions::SelectionChanged() {
    const int row = lbAvailableExtensions_->currentRow();
    // The row is -1 without a selection. The upper bound matters when the list box still has rows
    // of an earlier scan that found more extensions.
    const bool chosen = row >= 0 && row < ExtensionManager::AvailableCount();
    bool installable = false;
    if (chosen) {
        const TAvailableExtension& extension = ExtensionManager::GetAvailable(row);
        lblId_->setText(ToQString(extension.ExtensionID));
        lblFile_->setText(ToQString(extension.ModuleFile));
        lblKind1_->setText(ToQString(extension.Kind));
        lblVers_->setText(ToQString(extension.Version));
        // Every kind but SEARCH allows one installed extension.
        std::vector<std::string> sameKind;
        if (!text::SameText(extension.Kind, "SEARCH")) TExtensionEintrag::ExtensionsByKind(extension.Kind, sameKind);
        // Two conditions must hold: the extension itself is not installed, and no other of its
        // kind is. For SEARCH the list was left empty, so only the first one decides: a second
        // SEARCH extension can be added, but not the same one twice.
        installable = !TExtensionEintrag::ExtensionById(extension.ExtensionID) && sameKind.empty();
    } else {
        lblId_->clear();
        lblFile_->clear();
        lblKind1_->clear();
        lblVers_->clear();
    }
    btnInstall_->setEnabled(installable);
    // Looks at whether there are entries at all, not at the selection on the right; Remove itself
    // copes with having no current entry.
    btnRemove_->setEnabled(AnyEntry());
}

// Scans again, then copies the version of each extension found into its installed entry. An entry
// whose extension was not found keeps the version it had.
void TfrmExtensions::RefreshVersions() {
    ExtensionManager::ScanExtensions(Folder);
    for (int i = 0; i < ExtensionManager::AvailableCount(); ++i) {
        const TAvailableExtension& extension = ExtensionManager::GetAvailable(i);
        // Without an ID there is nothing to match an installed entry by.
        if (extension.ExtensionID.empty()) continue;
        if (TExtensionEintrag* entry = TExtensionEintrag::ExtensionById(extension.ExtensionID))
            entry->versionMember()->SetAsString(extension.Version);
    }
}

// Null when no row is selected on the right; the callers test for it.
TExtensionEintrag* TfrmExtensions::CurrentEntry() { return EntryOf(lbInstalledExtensions_->GetCurrentElement()); }

void TfrmExtensions::Install() {
    const int row = lbAvailableExtensions_->currentRow();
    if (row < 0 || row >= ExtensionManager::AvailableCount()) return;
    // A copy, not a reference: RefreshVersions below scans again, and the manager's list may
    // change under a reference.
    const TAvailableExtension extension = ExtensionManager::GetAvailable(row);
    ExtensionManager::InstallExtension(extension.ExtensionID, extension.Kind, extension.ModuleFile,
                                       extension.Description);
    // InstallExtension is not given the version; this call writes it into the new entry.
    RefreshVersions();
    // The extension now counts as installed, so this disables ">>" for it.
    SelectionChanged();
}

void TfrmExtensions::Remove() {
    if (TExtensionEintrag* entry = CurrentEntry()) {
        try {
            ExtensionManager::RemoveExtension(entry);
        } catch (const std::exception& error) {
            LogError("extensions", error.what());
            TxonMessageDlg msgExtensionMissing(this);
            msgExtensionMissing.DlgType = TMsgDlgType::mtWarning;
            msgExtensionMissing.Execute(Translate("Achtung ! Extension kann nicht vollständig entfernt werden."));
        }
    }
    SelectionChanged();
}

// Deactivates the extension but leaves its entry installed, unlike Remove.
void TfrmExtensions::Unload() {
    if (TExtensionEintrag* entry = CurrentEntry())
        ExtensionManager::DeactivateExtension(entry->ExtensionIDMember()->GetAsString());
    RefreshVersions();
}

void TfrmExtensions::Defaults() {
    TExtensionEintrag* entry = CurrentEntry();
    if (!entry) return;
    const Variant object = ExtensionManager::GetExtensionObject(entry->ExtensionIDMember()->GetAsString(), "");
    // Without an object there is nothing to reset, so the user is not even asked.
    if (object.IsEmptyOrNull()) return;
    const TMsgAnswer answer = ShowMessageBox(
        this,
        Translate("Möchten Sie wirklich alle Einstellungen mit den Standardwerten für die gewählte Extension "
                  "überschreiben ?"),
        GetTranslatedAppTitle(), {TMsgButtons::YesNo, TMsgIcon::Question});
    if (answer != TMsgAnswer::Yes) return;
    try {
        // The extension writes its default values itself, in its own "Install" method; this window
        // does not know them.
        CallExtension(object, "Install", {Variant(int32_t{1})});
    } catch (const std::exception& error) {
        // Puts a translated introduction before the cause, so that "x" is reported as "Fehler beim
        // Setzen der Defaultwerte: x". The new exception goes on to the wrapper around the
        // button's click.
        throw Exception(Translate("Fehler beim Setzen der Defaultwerte: ") + error.what());
    }
}

// Null before the first showing and after the window was deleted.
TfrmExtensions* ExtensionsWindow() { return extensionsWindow->data(); }

TfrmExtensions& ShowExtensionsWindow() {
    // A window that was only closed still exists and is used again; a new one is made only when
    // there is none.
    if (!*extensionsWindow) *extensionsWindow = TfrmBase::Create<TfrmExtensions>();
    TfrmExtensions& shown = **extensionsWindow;
    // Showing a hidden window leads to showEvent and so to a new scan. One that is already visible
    // is only brought to the front by the next two calls.
    shown.show();
    shown.raise();
    shown.activateWindow();
    return shown;
}

// Does nothing when there is no window. The shared pointer is emptied before the delete, so
// nothing that runs during the destruction can get the dying window from ExtensionsWindow.
void FreeExtensionsWindow() {
    if (TfrmExtensions* shown = extensionsWindow->data()) {
        *extensionsWindow = nullptr;
        delete shown;
    }
}

}  // namespace kalmor
