/*
 * Builds and runs the menu bar, tool bar and context menu of an explorer window. Commands are
 * proxies in three lists: one follows the selected entry, one the detail object, one serves the
 * context menu. Several menus are refilled as they open: items marked as added are removed, then
 * commands, scripts and reports for the present object are placed. Clicks on command items pass
 * through RunProxy, which gives deletions their confirmation and status message and hands
 * exceptions to the application's error handler. The openers, rights and held keys decide which
 * fixed items show.
 */
#include "gui/forms/ExplorerCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "app/AdressenImportExport.h"
#include "app/AppState.h"
#include "app/Debitoren.h"
#include "app/ExceptionsGui.h"
#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "app/QorCommands.h"
#include "app/Scripting.h"
#include "app/dbmQorU.h"
#include "app/qorBuchhaltungCommands.h"
#include "app/qorProjektCommands.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernHandles.h"
#include "business/BusinessClasses.h"
#include "business/common/CmdFactory.h"
#include "business/common/ReportsInterface.h"
#include "business/common/SettingsByName.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/SystemContext.h"
#include "business/core/UpdateDbTracker.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "gui/controls/KernGridView.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "gui/forms/BaseForms.h"
#include "gui/forms/FolderProperties.h"
#include "gui/forms/KernFormHandler.h"
#include "gui/forms/LogViewer.h"
#include "gui/forms/Memo.h"
#include "gui/forms/ZoomForm.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"

namespace kalmor {
namespace {

// Items and menus added when a menu opens carry this property.
constexpr const char* kAdded = "kalmorAdded";

QString Tr(const std::string& text) { return ToQString(Translate(text)); }

// Null counts as gone, so a caller tests pointer and state in one call. NewOfSelectedClass uses
// this to leave alone an old entry that was deleted in the meantime.
bool IsGone(TKernObject* object) {
    if (!object) return true;
    const TKernPersistenceState state = object->GetPersistenceState();
    return state == bpsToDelete || state == bpsDeletedNew || state == bpsDeletedOld;
}

TQorSession* Session() { return BusinessSession(); }

// A small picture of a creation button: the first letters of its class on
// a tinted square.
QIcon LetterIcon(const std::string& letters, QColor colour) {
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 3, 3);
    QFont font = painter.font();
    // Two letters need the smaller font to fit the 17 pixel square: "Pe" is drawn at 9 pixels, "A"
    // at 11. The test counts bytes, which equals the letters for the ASCII texts of the table.
    font.setPixelSize(letters.size() > 1 ? 9 : 11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, ToQString(letters));
    return QIcon(picture);
}

// One row ties a tool bar action to the class its command creates. With ByObject false the proxy
// is enabled from the start and taken out of the automatic enabling; with true the object decides.
// Image is the number passed to the Icon opener, Letters the text of the drawn picture when no
// such opener is set.
struct TCreationButton {
    const char* Name;
    const char* Class;
    const char* Hint;
    const char* Letters;
    bool ByObject;  // enabled by the object
    int Image;
};

// The creation proxies of cmlMain, in the tool bar's order.
const TCreationButton kCreationButtons[] = {
    {"actNeuEinfacheAdresse", "EinfacheAdresse", "neue Adresse erzeugen", "A", false, 3},
    {"actNeuPerson", "Person", "neue Person erzeugen", "Pe", false, 2},
    {"actNeuFirma", "Firma", "neue Firma erzeugen", "Fi", false, 3},
    {"actNeuKontakt", "Kontakt", "neuen Kontakt erzeugen", "K", false, 4},
    {"actNeuPaar", "Paar", "neues Paar erstellen", "Pa", false, 61},
    {"actNeuProjektBearbeiter", "Projektbearbeiter", "neuen Bearbeiter erzeugen", "B", false, 10},
    {"actNeuProjekt", "Projekt", "neues Projekt erzeugen", "Pr", false, 6},
    {"actNeuOffeneLeistung", "OffeneLeistung", "neue Leistung erzeugen", "L", false, 7},
    {"actNeuOffeneSpesen", "OffeneSpesen", "neuen Speseneintrag erzeugen", "S", false, 8},
    {"actNeuOffeneAuslage", "OffeneAuslage", "neue Auslage erzeugen", "Au", false, 48},
    {"actNeuAktivitaet", "Aktivitaet", "neue Aktivität erzeugen", "Ak", false, 57},
    {"actNeuNotiz", "Notiz", "neue Notiz erzeugen", "N", false, 18},
    {"actNeuKreditor", "Kreditor", "neuen Kreditor erzeugen", "Kr", false, 50},
    {"actNeuOrdner", "Ordner", "neuen Unterordner erzeugen", "O", true, 1},
    {"actNeuRechnung", "Rechnung", "neue Rechnung erzeugen", "R", true, 9},
    {"actNeuProjektPhase", "Projektphase", "neue Projektphase erzeugen", "Ph", true, 32},
    {"actNeuVorschuss", "Vorschuss", "neuen Vorschuss erzeugen", "V", true, 14},
};

// The categories the menus ask for: the creation commands, the others. The
// lists' enabling of their proxies asks with any other set (app/
// xonCommands.h: {1}), and then every id the object offers counts.
constexpr int32_t kMenuCreation = 101;
constexpr int32_t kMenuOthers = 100;

// Turns the caller's category set into the single number the business classes take: {101} gives 1,
// {100} gives 0, another set such as {1} stays at 2. With entriesOnly the element must be a
// TEintrag, otherwise any business object will do. Null or an element of another kind adds no ids.
void AddIds(TKernElement* element, std::vector<std::string>& ids, const std::set<int32_t>& categories,
            TKernSubscriber* subscriber, int32_t requestedEvent, bool entriesOnly) {
    auto* object = entriesOnly ? dynamic_cast<TEintrag*>(element) : dynamic_cast<TBusinessClassesRoot*>(element);
    if (!object) return;
    // The business classes' categories: 1 creation, 0 the others, 2 all.
    int32_t category = 2;
    // The whole set is compared, so {100, 101} matches neither test and asks for everything.
    if (categories == std::set<int32_t>{kMenuCreation}) category = 1;
    if (categories == std::set<int32_t>{kMenuOthers}) category = 0;
    object->GetCommandNames(ids, category, subscriber, requestedEvent);
}

void Append(TContextList& context, const std::vector<TKernObject*>& objects) {
    context.insert(context.end(), objects.begin(), objects.end());
}

bool HasExtensionOfKind(const std::string& kind) {
    std::vector<std::string> ids;
    ExtensionManager::GetExtensionIdsByKind(ids, kind);
    return !ids.empty();
}

// Separators do not count, so a submenu holding nothing but separators and hidden items is hidden
// by its caller. The question makes sense after the menu has been filled, not before.
bool HasVisibleItems(const QMenu& menu) {
    for (QAction* action : menu.actions())
        if (action->isVisible() && !action->isSeparator()) return true;
    return false;
}

}  // namespace

// One set for the whole process, made at the first call and shared by the explorer windows.
// Members may be unset; the code here tests them before calling. Icon is read while the tool bar
// is built, so it has to be set before a TExplorerCommands is constructed.
TExplorerOpeners& ExplorerOpeners() {
    static TExplorerOpeners openers;
    return openers;
}

// Answers a reference to the function, not the keys, so that it can be replaced; readers therefore
// write HeldModifiers()(). The default asks for the keys held at that moment, whereas
// QGuiApplication::keyboardModifiers would give the state of the last event received.
std::function<Qt::KeyboardModifiers()>& HeldModifiers() {
    static std::function<Qt::KeyboardModifiers()> held = [] { return QGuiApplication::queryKeyboardModifiers(); };
    return held;
}

bool OpenHelpAddress(const std::string& address) {
    const std::string lower = text::LowerCase(text::Trim(address));
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return false;
    GetGuiHelper()->ExecuteUrl(text::Trim(address));
    return true;
}

// The class name is what follows the first underscore: "CmdCreateObject_Person" gives "Person". An
// id without an underscore has no caption. A name the model does not know is translated as it
// stands; otherwise the class settings supply the name for a new object.
std::string NewObjectCaption(const std::string& commandId) {
    const size_t underscore = commandId.find('_');
    if (underscore == std::string::npos) return {};
    const std::string name = commandId.substr(underscore + 1);
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* info = system ? system->GetSystemRTInfo()->FindClassByExpressionName(name) : nullptr;
    if (!info) return Translate(name);
    return Translate(TClassSettings::FindNewClassName(info->GetObjectClass(), nullptr, nullptr, RequestReevaluate));
}

// ------------------------------------------------------------------ building

TExplorerCommands::TExplorerCommands(IExplorerHost& host, QMenuBar* menuBar, QToolBar* toolBar)
    : QObject(&host.ExplorerForm()),
      msgDeleteConfirm(&host.ExplorerForm()),
      msgDeleteMultiConfirm(&host.ExplorerForm()),
      msgDeleteRefConfirm(&host.ExplorerForm()),
      msgMultiDeleteRefConfirm(&host.ExplorerForm()),
      msgDeleteRefOrObject(&host.ExplorerForm()),
      msgDeleteMultiRefOrObject(&host.ExplorerForm()),
      dlgNotValid(&host.ExplorerForm()),
      msgStopTimer(&host.ExplorerForm()),
      host_(host),
      menuBar_(menuBar ? menuBar : new QMenuBar(&host.ExplorerForm())),
      toolBar_(toolBar ? toolBar : new QToolBar(&host.ExplorerForm())),
      popExplorerContext_(new QMenu(&host.ExplorerForm())) {
    // The placeholders in these texts are filled by ConfirmDelete: %s takes the name of a single
    // entry, %d the number of entries. A text with the wrong one would not fit the argument it
    // gets.
    auto confirm = [](TxonMessageDlg& dlg, const char* text) {
        dlg.Message = text;
        dlg.DlgType = TMsgDlgType::mtConfirmation;
        dlg.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    };
    confirm(msgDeleteConfirm, "Sind Sie sicher, dass Sie den Eintrag %s vollständig aus dem System löschen möchten ?");
    confirm(msgDeleteMultiConfirm,
            "Sind Sie sicher, dass Sie die %d gewählten Einträge vollständig aus dem System löschen möchten ?");
    confirm(msgDeleteRefConfirm, "Sind Sie sicher, dass Sie den Eintrag %s aus der Liste entfernen möchten ?");
    confirm(msgMultiDeleteRefConfirm,
            "Sind Sie sicher, dass Sie die %d gewählten Einträge aus der Liste entfernen möchten ?");
    // The position of a caption is the answer that ConfirmDelete evaluates: 0 removes the
    // reference, 1 goes on to the deletion question, and every other value ends without a
    // deletion. Reordering the captions therefore means changing the indexes below and the tests
    // there.
    const std::vector<std::string> buttons{"&Referenz entfernen", "Eintrag &löschen", "&Abbrechen", "&Help"};
    for (TxonCustomDlg* dlg : {&msgDeleteRefOrObject, &msgDeleteMultiRefOrObject}) {
        dlg->SetButtons(&buttons);
        dlg->DefaultButton = 0;
        dlg->CancelButton = 2;
        dlg->HelpButton = 3;
        dlg->DlgType = TMsgDlgType::mtInformation;
    }
    msgDeleteRefOrObject.Message =
        "Eintrag %s. Möchten Sie nur die Referenz entfernen oder möchten Sie den Eintrag komplett löschen ?";
    msgDeleteMultiRefOrObject.Message =
        "Löschen von %d Einträgen. Möchten Sie nur die Referenzen entfernen oder möchten Sie die Einträge komplett "
        "löschen ?";
    dlgNotValid.Message = "Dieser Eintrag ist unvollständig. Fehlende Elemente: %s. Soll der Eintrag gelöscht werden ?";
    dlgNotValid.DlgType = TMsgDlgType::mtWarning;
    dlgNotValid.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    msgStopTimer.Message = "Sie haben noch einen laufenden Erfassungs Timer. Möchten Sie diesen Stoppen?";
    msgStopTimer.DlgType = TMsgDlgType::mtConfirmation;
    msgStopTimer.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};

    // Bars handed in by the window keep the object names they came with; the default names go to
    // the ones made here.
    if (!menuBar) menuBar_->setObjectName("MainMenu1");
    if (!toolBar) toolBar_->setObjectName("ToolBar1");
    toolBar_->setIconSize(QSize(20, 20));
    popExplorerContext_->setObjectName("popExplorerContext");
    // The handler set in WireLists reads this member when a creation command has run, so a
    // replacement assigned later takes effect without wiring the lists again.
    CmdNewAfterDoIt = [this](TCommand* command) { DefaultCmdNewAfterDoIt(command); };
    // BuildToolBar has to come last: it looks up the proxies that BuildProxies adds and the two
    // view items that BuildMainMenu registers.
    BuildProxies();
    WireLists();
    BuildMainMenu();
    BuildToolBar();
}

// Lets go of the business objects held by the context menu's proxies and the selection list. The
// context menu and its two submenus must still exist here, since they are emptied on the way.
TExplorerCommands::~TExplorerCommands() { CleanUpMenuCommands(); }

// Qt does not support exceptions that leave a slot, so a step's exceptions are caught here and
// passed to the application's error handler. Run itself does not tell whether the step finished;
// RunDelete keeps its own flag for that.
void TExplorerCommands::Run(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        ApplicationErrorHandler(std::current_exception(), 0);
    }
}

// The detail list's delete proxy is recognised by identity before the test by name, because it
// bears the same name and would otherwise lose the handling of several selected rows. The delete
// proxies of the other two lists go straight to RunDelete; the remaining commands simply execute
// under Run.
void TExplorerCommands::RunProxy(TCmdProxy* proxy) {
    if (proxy == cmlDetail.FindProxy("CmdDeleteObject")) {
        DeleteDetail();
        return;
    }
    if (text::SameText(proxy->CmdName, "CmdDeleteObject")) {
        RunDelete(proxy);
        return;
    }
    Run([proxy] { proxy->Execute(); });
}

// With no row or one row selected, the proxy works on its list's current element. From two rows
// on, they are copied into the shared selection list, which serves as the proxy's element during
// the call.
void TExplorerCommands::DeleteDetail() {
    TCmdProxy* proxy = cmlDetail.FindProxy("CmdDeleteObject");
    const std::vector<TKernObject*> rows = host_.DetailSelection();
    if (rows.size() < 2) {
        RunDelete(proxy);
        return;
    }
    TKernObjectList& selection = Selection();
    selection.Clear();
    for (TKernObject* row : rows) selection.Add(row);
    proxy->Element = &selection;
    RunDelete(proxy);
    // Without this reset a later deletion of a single row would still aim at the selection list.
    // The line is also reached when the command throws, because RunDelete executes it under Run.
    proxy->Element = nullptr;
}

// ConfirmDelete fills confirmed_ while Execute runs, so it is emptied first and read afterwards.
// It tells how many objects the user agreed to and whether just the references went. Three rows
// taken from a list give "3 Einträge aus der Liste entfernt.", one deleted entry gives "Eintrag
// gelöscht."
void TExplorerCommands::RunDelete(TCmdProxy* proxy) {
    confirmed_ = {};
    bool done = false;
    Run([proxy, &done] {
        proxy->Execute();
        done = true;
    });
    // No message after an exception, nor when the count is still zero because the user declined or
    // was not asked.
    if (!done || confirmed_.Count == 0) return;
    const bool many = confirmed_.Count > 1;
    const char* message = confirmed_.RemoveOnly
                              ? (many ? "%d Einträge aus der Liste entfernt." : "Eintrag aus der Liste entfernt.")
                              : (many ? "%d Einträge gelöscht." : "Eintrag gelöscht.");
    host_.ShowStatus(many ? Format(Translate(message), {confirmed_.Count}) : Translate(message));
}

// Files the item under its object name, by which Item finds it later to show, enable or rename it.
// Names must be unique: a second item of the same name would take the place of the first in the
// map. The click runs under Run; a null onClick leaves the item without an action of its own.
QAction* TExplorerCommands::AddItem(QMenu& menu, const char* name, const std::string& caption,
                                    std::function<void()> onClick, const QKeySequence& shortcut) {
    QAction* action = menu.addAction(Tr(caption));
    action->setObjectName(name);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    if (onClick) connect(action, &QAction::triggered, this, [this, onClick] { Run(onClick); });
    items_[name] = action;
    return action;
}

// A null parent puts the menu on the menu bar. It is filed twice under one name: Menu answers the
// QMenu to be filled, Item its menu action, which is what must be hidden to hide the whole
// submenu.
QMenu* TExplorerCommands::AddMenu(QMenu* parent, const char* name, const std::string& caption) {
    QMenu* menu = parent ? parent->addMenu(Tr(caption)) : menuBar_->addMenu(Tr(caption));
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    menus_[name] = menu;
    items_[name] = menu->menuAction();
    return menu;
}

QMenu* TExplorerCommands::Menu(const std::string& name) const {
    const auto found = menus_.find(name);
    return found == menus_.end() ? nullptr : found->second;
}

// Null for an unknown name. The callers here use the answer without a test, so a name changed
// where the item is built has to be changed in its lookups too.
QAction* TExplorerCommands::Item(const std::string& name) const {
    const auto found = items_.find(name);
    return found == items_.end() ? nullptr : found->second;
}

void TExplorerCommands::BuildProxies() {
    auto proxy = [](TCmdProxyList& list, const char* id, const char* caption, int group = 0, int subGroup = 0) {
        TCmdProxy* made = list.AddProxy(id);
        made->Caption = caption;
        made->Group = group;
        made->SubGroup = subGroup;
        // The factory's answer is the starting value; for a number of ids the lines below set the
        // flag to true regardless.
        made->IsListCommand = TCmdFactory::IsListCommand(id);
        return made;
    };
    // Such a proxy does not depend on the current object: the automatic enabling is switched off
    // and the proxy enabled from the start. Enabled has to be set by hand here because no pass
    // will do it any more.
    auto always = [](TCmdProxy* made) {
        made->KernAutoEnable = false;
        made->Enabled = true;
        return made;
    };
    // The caption stays empty at this point. It is worked out from the class name when a list asks
    // for it through OnGetCaption, or in ActionOf when the tool bar button is made.
    for (const TCreationButton& button : kCreationButtons) {
        TCmdProxy* made = proxy(cmlMain, ("CmdCreateObject_" + std::string(button.Class)).c_str(), "");
        made->Hint = button.Hint;
        if (!button.ByObject) always(made);
    }
    always(proxy(cmlMain, "CmdLohnKSTExport", "Lohn KST exportieren..."))->IsListCommand = true;
    always(proxy(cmlMain, "CmdLohnexport", "Lohndaten exportieren..."))->IsListCommand = true;
    proxy(cmlMain, "CmdFormEdit", "in eigenem Fenster zeigen...");
    proxy(cmlMain, "CmdPropertyEdit", "Eigenschaften...", 2);
    proxy(cmlMain, "CmdSysEdit", "System Edit...", 2);
    proxy(cmlMain, "CmdSqlDialog", "Auswahldialog...")->Shortcut = "Ctrl+A";
    // PlaceItems takes Visible over to the menu item, so a delete command offered for the selected
    // entry does not show up in the entry menu.
    proxy(cmlMain, "CmdDeleteObject", "")->Visible = false;
    proxy(cmlMain, "CMDCREATEDEBITOR", "Neue Adresse in Debitorbuchhaltung erstellen", 1);
    proxy(cmlMain, "CMDUPDATEDEBITOR", "Adressdaten in Debitorbuchhaltung aktualisieren", 1);
    proxy(cmlMain, "CMDCREATEKREDITOR", "Neue Adresse in Kreditorbuchhaltung erstellen", 1);
    proxy(cmlMain, "CMDUPDATEKREDITOR", "Adressdaten in Kreditorbuchhaltung aktualisieren", 1);
    proxy(cmlMain, "CMDPROJEKTBUCHHALTUNG", "Buchhaltung", 0, 1);
    proxy(cmlMain, "CMDSYSTEMMENU", "System", 0, 2);
    always(proxy(cmlMain, "CMDANSATZNEUBERECHNEN", "Stundensatz neu berechnen"))->IsListCommand = true;
    always(proxy(cmlMain, "CmdIntLeistVerrechnen", ""))->IsListCommand = true;
    proxy(cmlMain, "CMDREFRESH", "Aktualisieren")->Shortcut = "F5";
    proxy(cmlMain, "CMDOPENFILEDOK", "Datei öffnen")->IsListCommand = true;
    proxy(cmlMain, "CmdSaldoUebertrag", "Saldi übertragen...")->IsListCommand = true;

    TCmdProxy* deleteDetail = proxy(cmlDetail, "CmdDeleteObject", "Löschen");
    deleteDetail->Hint = "aktuellen Eintrag löschen";
    deleteDetail->Shortcut = "Ctrl+D";
    deleteDetail->IsListCommand = true;

    proxy(cmlPopups, "CmdPropertyEdit", "Eigenschaften...")->Hint = "Eigenschaften Dialog anzeigen";
    TCmdProxy* deletePopup = proxy(cmlPopups, "CmdDeleteObject", "Löschen");
    deletePopup->Hint = "Eintrag löschen";
    deletePopup->IsListCommand = true;
    proxy(cmlPopups, "CmdFormEdit", "in eigenem Fenster zeigen...");
    proxy(cmlPopups, "CmdSysEdit", "System Edit...");
    TCmdProxy* lohn = always(proxy(cmlPopups, "CmdLohnExport", "Lohn Export"));
    lohn->Hint = "Lohndaten exportieren";
    lohn->IsListCommand = true;
    TCmdProxy* lohnKst = always(proxy(cmlPopups, "CmdLohnKSTExport", "Lohn KST Export"));
    lohnKst->Hint = "Lohn-KST Daten exportieren";
    lohnKst->IsListCommand = true;
    // The captions are borrowed from the main list's proxies of the same ids, so those must have
    // been added before this loop.
    for (const char* id : {"CMDCREATEDEBITOR", "CMDUPDATEDEBITOR", "CMDCREATEKREDITOR", "CMDUPDATEKREDITOR"})
        proxy(cmlPopups, id, cmlMain.FindProxy(id)->Caption.c_str(), 1)->IsListCommand = true;
    proxy(cmlPopups, "CMDPROJEKTBUCHHALTUNG", "Buchhaltung", 0, 1)->IsListCommand = true;
    always(proxy(cmlPopups, "CMDANSATZNEUBERECHNEN", "Stundensatz neu berechnen"))->IsListCommand = true;
    always(proxy(cmlPopups, "CMDIMPORTEINFACHEADRESSE", "importierte Adresse aktualisieren"))->IsListCommand = true;
    always(proxy(cmlPopups, "CMDRECHEXPORTIEREN", "in Auftrag &exportieren"))->IsListCommand = true;
    proxy(cmlPopups, "CmdIntLeistVerrechnen", "")->IsListCommand = true;
    for (auto [id, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CMDRECHBUCHEN", "Buchen"},
             {"CMDRECHSTORNIEREN", "Stornieren"},
             {"CMDRECHVERRECHNEN", "&verrechnen"},
             {"CMDRECHVERRECHNENRUECK", "verrechnen &rückgängig"},
             {"CMDREFRESH", "Aktualisieren"}})
        proxy(cmlPopups, id, caption)->IsListCommand = true;
    proxy(cmlPopups, "CMDOPENFILEDOK", "Datei öffnen");
    proxy(cmlPopups, "CMDSQLDIALOG", "Auswahldialog...");
    proxy(cmlPopups, "CMDSALDOUEBERTRAG", "Saldi übertragen...")->IsListCommand = true;
    proxy(cmlPopups, "CMDKREDIBUCHEN", "Buchen")->IsListCommand = true;
    proxy(cmlPopups, "CMDKREDISTORNIEREN", "Stornieren")->IsListCommand = true;

    // The before-execute handlers, by id, for the three lists.
    auto contextObject = [](TCmdProxy* p) -> TKernElement* {
        // An element set on the proxy itself wins over the current element of its list;
        // DeleteDetail relies on this to pass several rows. A proxy with neither an element nor a
        // list yields null, which the handlers' casts turn into doing nothing.
        return p->Element ? p->Element : p->GetProxyList() ? p->GetProxyList()->GetCurrentElement() : nullptr;
    };
    QWidget* owner = &host_.ExplorerForm();
    // Ids are compared in upper case because the lists spell them differently, for instance
    // CmdSqlDialog and CMDSQLDIALOG. A handler answering false has either done the work itself or
    // been declined, and the command does not run; true lets it run. Ids without special treatment
    // get an empty handler.
    auto handlerOf = [this, contextObject, owner](const std::string& id) -> TCmdProxy::TBeforeExecute {
        const std::string upper = text::UpperCase(id);
        if (upper == "CMDFORMEDIT")
            return [this, contextObject](TCmdProxy* p, TCommand*) {
                if (auto* object = dynamic_cast<TKernObject*>(contextObject(p))) host_.OpenFurtherWindow(object);
                return false;
            };
        if (upper == "CMDPROPERTYEDIT")
            return [contextObject](TCmdProxy* p, TCommand*) {
                if (auto* object = dynamic_cast<TKernObject*>(contextObject(p)))
                    ShowFolderProperties(object, WindowHandle{});
                return false;
            };
        if (upper == "CMDSYSEDIT")
            return [contextObject](TCmdProxy* p, TCommand*) {
                // The element must be a business object; a list of selected objects opens no form.
                if (TKernElement* element = contextObject(p); dynamic_cast<TKernObject*>(element)) {
                    if (TKernAutoForm* form = KernFormHandler().CreateDefaultFormForElement(element)) {
                        form->show();
                        form->raise();
                    }
                }
                return false;
            };
        if (upper == "CMDSQLDIALOG")
            return [contextObject, owner](TCmdProxy* p, TCommand*) {
                if (auto* folder = dynamic_cast<TSqlOrdner*>(contextObject(p))) {
                    TfrmSqlOrdnerDlg dialog(owner);
                    dialog.SetRootObject(folder);
                    dialog.exec();
                }
                return false;
            };
        if (upper == "CMDSALDOUEBERTRAG")
            return [contextObject](TCmdProxy* p, TCommand*) {
                ShowSaldoUebertrag(contextObject(p));
                return false;
            };
        // Both wage exports share this handler and differ in the captured flag. The settings are
        // preset, then shown to the user, and a declined dialog ends the command. For
        // CMDLOHNEXPORT the settings as answered are copied to the preparation command, which has
        // to run before the true that releases the export.
        if (upper == "CMDLOHNEXPORT" || upper == "CMDLOHNKSTEXPORT")
            return [prepare = upper == "CMDLOHNEXPORT"](TCmdProxy*, TCommand* command) {
                auto* lohn = dynamic_cast<TCmdLohnPlugin*>(command);
                if (!lohn) return false;
                PresetLohnExport(*lohn);
                if (!AskLohnExport(*lohn)) return false;
                if (prepare) {
                    TCmdPrepareLohnExport preparation;
                    lohn->AssignTo(preparation);
                    preparation.Execute();
                }
                return true;
            };
        if (upper == "CMDINTLEISTVERRECHNEN")
            return [](TCmdProxy*, TCommand* command) {
                // A command of another type, or a declined dialog, stops the execution.
                auto* billing = dynamic_cast<TCmdIntLeistVerrechnen*>(command);
                return billing && ShowIntLeistVerrechnen(*billing);
            };
        if (upper == "CMDDELETEOBJECT")
            return [this](TCmdProxy* p, TCommand* command) { return ConfirmDelete(p, command); };
        return nullptr;
    };
    // Runs after all proxies have been added; one added to a list later would be without its
    // handler.
    for (TCmdProxyList* list : {&cmlMain, &cmlDetail, &cmlPopups})
        for (const auto& each : list->Proxies()) each->BeforeExecute = handlerOf(each->CmdName);
}

// Tells each list where its command ids and context come from. The main list takes entries and the
// window's context, the detail list any business object and the context of the detail view. The
// popup list adds ids and leaves the context alone, because PreparePopup hands the clicked
// control's context over with its calls.
void TExplorerCommands::WireLists() {
    cmlMain.OnGetCommandsExt = [this](TKernElement* object, std::vector<std::string>& ids, TContextList& context,
                                      const std::set<int32_t>& categories, TKernSubscriber* subscriber,
                                      int32_t requestedEvent) {
        AddIds(object, ids, categories, subscriber, requestedEvent, true);
        Append(context, host_.ExplorerForm().GetContextObjects(subscriber));
    };
    cmlDetail.OnGetCommandsExt = [this](TKernElement* object, std::vector<std::string>& ids, TContextList& context,
                                        const std::set<int32_t>& categories, TKernSubscriber* subscriber,
                                        int32_t requestedEvent) {
        AddIds(object, ids, categories, subscriber, requestedEvent, false);
        Append(context, host_.DetailContextObjects(subscriber));
    };
    cmlPopups.OnGetCommandsExt = [](TKernElement* object, std::vector<std::string>& ids, TContextList&,
                                    const std::set<int32_t>& categories, TKernSubscriber* subscriber,
                                    int32_t requestedEvent) {
        AddIds(object, ids, categories, subscriber, requestedEvent, false);
    };
    // Ids with an underscore get their caption anew at each request, so it follows the class
    // settings. Others, such as CMDREFRESH, keep the caption set in BuildProxies.
    auto caption = [](TCmdProxyList*, TCmdProxy* proxy) {
        if (proxy->CmdName.find('_') != std::string::npos) proxy->Caption = NewObjectCaption(proxy->CmdName);
    };
    cmlMain.OnGetCaption = caption;
    cmlPopups.OnGetCaption = caption;
    auto afterCreate = [this](TCmdProxyList* list, TCmdProxy* proxy, TCommand* command) {
        auto* creator = dynamic_cast<TCreatorCommand*>(command);
        if (!creator) return;
        // The member is tested and called after the creation has run, not captured now, so its
        // value at that time counts.
        creator->SetOnExecuted([this](TCommand*, TCommand* executed) {
            if (CmdNewAfterDoIt) CmdNewAfterDoIt(executed);
        });
        // A context stored in the proxy goes before the list's own. The context menu depends on
        // this: a clicked control may have another context than the window as a whole.
        creator->Context = proxy->Context.empty() ? list->GetContext() : proxy->Context;
    };
    cmlMain.AfterCreateCommand2 = afterCreate;
    cmlPopups.AfterCreateCommand2 = afterCreate;
    // The actions follow the proxies after each pass of the lists.
    for (TCmdProxyList* list : {&cmlMain, &cmlDetail}) {
        // UpdateProxies has to run first, as the loop copies its result to the actions. Proxies
        // without an action are passed over; asking count before using the index operator keeps
        // null entries out of the map.
        list->GetQueue().OnMakeKernCurrent = [this, list](TKernSubscriber* subscriber, bool resubscribe) {
            list->UpdateProxies(subscriber, resubscribe);
            for (const auto& each : list->Proxies())
                if (QAction* action = proxyActions_.count(each.get()) ? proxyActions_[each.get()] : nullptr)
                    action->setEnabled(each->Enabled);
        };
    }
    // The context menu's list has no handle: a display pass must not disable
    // the proxies of the items it placed.
    cmlPopups.SetTrackKern(false);
    // The lists start to follow their objects once the callbacks above are in place, so that a
    // first pass already finds them.
    cmlMain.SetKernHandle(&host_.SelectedHandle());
    cmlDetail.SetKernHandle(&host_.DetailObjectHandle());
}

// Makes the action at the first call and answers the same one from then on. Caption, hint,
// shortcut and visibility are copied once, so a later change to those fields of the proxy does not
// reach the action; Enabled is carried over by the passes set up in WireLists.
QAction* TExplorerCommands::ActionOf(TCmdProxy* proxy) {
    if (QAction* known = proxyActions_.count(proxy) ? proxyActions_[proxy] : nullptr) return known;
    if (proxy->Caption.empty() && proxy->CmdName.find('_') != std::string::npos)
        proxy->Caption = NewObjectCaption(proxy->CmdName);
    auto* action = new QAction(Tr(proxy->Caption), this);
    action->setObjectName(ToQString(proxy->CmdName));
    if (!proxy->Hint.empty()) {
        action->setToolTip(Tr(proxy->Hint));
        action->setStatusTip(Tr(proxy->Hint));
    }
    if (!proxy->Shortcut.empty()) action->setShortcut(QKeySequence(ToQString(proxy->Shortcut)));
    action->setEnabled(proxy->Enabled);
    action->setVisible(proxy->Visible);
    connect(action, &QAction::triggered, this, [this, proxy] { RunProxy(proxy); });
    proxyActions_[proxy] = action;
    return action;
}

// Creates the fixed items once. What depends on focus, selection, held keys or extensions is
// adjusted in the aboutToShow handlers, which Qt calls before the menu appears; what depends on
// rights and window state is left to UpdateMenus.
void TExplorerCommands::BuildMainMenu() {
    QWidget* window = &host_.ExplorerForm();
    QMenu* datei = AddMenu(nullptr, "itmDatei", "&Datei");
    AddItem(*datei, "itmSaveData", "Daten &speichern", [this] {
        // What the user typed and has not left yet is saved too.
        TKernQueueable::ApplyAll();
        GetUpdateDbTracker().UpdateDatabase();
        host_.ShowStatus(Translate("Daten gespeichert."));
    },
            QKeySequence("Ctrl+S"));
    AddItem(*datei, "itmChangeUser", "&Benutzer wechseln...", [this] { ChangeUser(); });
    AddItem(*datei, "itmChangeDB", "Datenbank wechseln...", nullptr)->setVisible(false);
    AddItem(*datei, "itmAnalyse", "Bench&marking...", [window] {
        if (ExplorerOpeners().Evaluation) ExplorerOpeners().Evaluation(window);
    });
    datei->addSeparator();
    AddItem(*datei, "itmClose", "Fenster Schliessen", [this] { host_.CloseWindow(); }, QKeySequence("Ctrl+Z"));
    AddItem(*datei, "itmExit", "Be&enden", [this] { host_.CloseWindow(); });

    QMenu* bearbeiten = AddMenu(nullptr, "xonMenuItem6", "&Bearbeiten");
    auto focusedLine = [] { return dynamic_cast<QLineEdit*>(QApplication::focusWidget()); };
    AddItem(*bearbeiten, "Ausschneiden1", "&Ausschneiden", [focusedLine] {
        if (QLineEdit* edit = focusedLine()) edit->cut();
    });
    AddItem(*bearbeiten, "Kopieren1", "&Kopieren", [focusedLine] {
        if (QLineEdit* edit = focusedLine()) edit->copy();
    });
    AddItem(*bearbeiten, "Einfgen1", "&Einfügen", [focusedLine] {
        if (QLineEdit* edit = focusedLine()) edit->paste();
    });
    // The focus is looked up at the click, since F2 starts the zoom without the menu having been
    // opened. Other widgets than the two kinds of text field are ignored.
    AddItem(*bearbeiten, "Zoom1", "&Zoom", [] {
        QWidget* focused = QApplication::focusWidget();
        if (dynamic_cast<QLineEdit*>(focused) || dynamic_cast<QPlainTextEdit*>(focused)) ZoomControl(focused);
    }, QKeySequence("F2"));
    bearbeiten->addSeparator();
    AddItem(*bearbeiten, "itmSearch", "&Suchen", [this] { host_.QuickSearch(); }, QKeySequence("Ctrl+F"));
    connect(bearbeiten, &QMenu::aboutToShow, this, [this] { Run([this] { FillBearbeitenMenu(); }); });

    QMenu* eintrag = AddMenu(nullptr, "itmEintrag", "&Eintrag");
    // The caption is a stem: UpdateNeuThis keeps it up to the colon and appends the class of the
    // selected entry.
    AddItem(*eintrag, "itmNeuThis", "Neu:", [this] { NewOfSelectedClass(); }, QKeySequence("Ctrl+N"));
    AddMenu(eintrag, "itmEintragNeu", "Neu");
    connect(eintrag, &QMenu::aboutToShow, this, [this] { Run([this] { FillEintragMenu(); }); });

    QMenu* drucken = AddMenu(nullptr, "itmDrucken", "Dr&ucken");
    AddItem(*drucken, "itmPrintTemplate", "&Vorlage auswählen...", [this, window] {
        if (ExplorerOpeners().PrintTemplate && host_.SelectedEntry())
            ExplorerOpeners().PrintTemplate(host_.SelectedEntry(), window);
    });
    connect(drucken, &QMenu::aboutToShow, this, [this] { Run([this] { FillDruckenMenu(); }); });

    QMenu* ansicht = AddMenu(nullptr, "itmAnsicht", "&Ansicht");
    // The window may bring its own pair of view actions, which are then shared and merely get
    // UpdateMenus connected as well. Unless both exist, items are made here that call the host.
    // Either way they are filed under the same two names, which BuildToolBar and UpdateMenus look
    // up.
    QAction* tree = host_.ViewAction(true);
    QAction* outlook = host_.ViewAction(false);
    if (tree && outlook) {
        ansicht->addAction(tree);
        ansicht->addAction(outlook);
        items_["itmBrowserTree"] = tree;
        items_["itmBrowserOutLook"] = outlook;
        connect(tree, &QAction::triggered, this, [this] { Run([this] { UpdateMenus(); }); });
        connect(outlook, &QAction::triggered, this, [this] { Run([this] { UpdateMenus(); }); });
    } else {
        tree = AddItem(*ansicht, "itmBrowserTree", "als Baum", [this] { host_.ViewAsTree(); UpdateMenus(); });
        tree->setToolTip(Tr("Ansicht als Baum"));
        outlook = AddItem(*ansicht, "itmBrowserOutLook", "als Outlookbar", [this] {
            host_.ViewAsShortcutBar();
            UpdateMenus();
        });
        outlook->setToolTip(Tr("Ansicht Outlookbar"));
    }
    // The group is exclusive, as Qt's action groups are by default: checking one view unchecks the
    // other.
    auto* views = new QActionGroup(this);
    for (QAction* view : {tree, outlook}) {
        view->setCheckable(true);
        views->addAction(view);
    }

    QMenu* optionen = AddMenu(nullptr, "itmOptionen", "&Optionen");
    // Takes a pointer to the member, not the function it holds, so the opener is looked up at the
    // click. One that is registered after the menu was built works too, and an unset one does
    // nothing.
    auto opener = [window](std::function<void(QWidget*)> TExplorerOpeners::*which) {
        return [window, which] {
            if (ExplorerOpeners().*which) (ExplorerOpeners().*which)(window);
        };
    };
    AddItem(*optionen, "itmSystemProperties", "Systemeinstellungen...", opener(&TExplorerOpeners::SystemProperties));
    AddItem(*optionen, "itmSprache", "Sprache ändern...", opener(&TExplorerOpeners::Language));
    AddItem(*optionen, "itmKonfliktsuche", "Konfliktsuche...", opener(&TExplorerOpeners::Conflicts));
    // Filed by hand, as AddItem makes no separators; UpdateMenus hides it for users who are no
    // administrators.
    items_["itmOptSep1"] = optionen->addSeparator();
    items_["itmOptSep1"]->setObjectName("itmOptSep1");
    AddItem(*optionen, "itmExtensions", "Extensions...", opener(&TExplorerOpeners::Extensions));
    AddItem(*optionen, "itmZahlungsabgleich", "Zahlungsabgleich", [] { app::Debitoren::SynchronizeAllPayments(); });
    QMenu* import = AddMenu(optionen, "itmAdressenImport", "Adressen Import");
    AddItem(*import, "einzelneAdresseimportieren1", "einzelne Adresse importieren...", [this] {
        if (TAdresseintrag* imported = app::AdressenImportExport::ImportSingleAddress()) host_.OpenFurtherWindow(imported);
    });
    AddItem(*import, "itmAlleAdressenimportieren", "alle Adressen importieren", [] { app::AdressenImportExport::ImportAllAddresses(); });
    AddItem(*import, "itmUpdateAdressen", "importierte Adressen aktualisieren", [] { app::AdressenImportExport::UpdateAllAddresses(); });
    connect(import, &QMenu::aboutToShow, this, [this] {
        Run([this] { Item("itmAlleAdressenimportieren")->setVisible(GetBoolProperty("AdressenAllowImportAll")); });
    });
    AddItem(*optionen, "itmAdressenExport", "Adressen Export", [] { app::AdressenImportExport::ExportAllAddresses(); });
    // Builds the click handler for either extension; the flag is captured, while the extension is
    // fetched at each click. A null or empty answer means there is none to call, and the click
    // ends quietly.
    auto sync = [](bool calendar) {
        return [calendar] {
            const Variant extension =
                calendar ? ExtensionManager::GetCalendar() : ExtensionManager::GetActivities();
            if (extension.IsNull() || extension.IsEmpty()) return;
            CallExtension(extension, calendar ? "SyncTerminActivities" : "SyncActivities", {});
        };
    };
    AddItem(*optionen, "itmAktivitaetenSync", "Aktivitäten abgleichen", sync(false));
    AddItem(*optionen, "itmTerminSync", "Kalender abgleichen", sync(true));
    optionen->addSeparator();
    AddItem(*optionen, "itmScriptEditor", "VB Script Editor...", opener(&TExplorerOpeners::ScriptEditor));
    AddItem(*optionen, "itmPythonEditor", "Python Script Editor....", opener(&TExplorerOpeners::PythonEditor));
    AddItem(*optionen, "itmDiagnose", "System Info...", [window] {
        // With Shift and Ctrl held, the click throws instead of showing the information. The
        // exception takes the same way as that of any failing item: through Run to the error
        // handler.
        const Qt::KeyboardModifiers held = HeldModifiers()();
        if ((held & Qt::ShiftModifier) && (held & Qt::ControlModifier)) throw Exception("Test Exception");
        ShowSystemInfo(window);
    });
    AddItem(*optionen, "itmLogviewer", "Debug Log...", [] { ShowLogviewer(); });
    connect(optionen, &QMenu::aboutToShow, this, [this] { Run([this] { FillOptionenMenu(); }); });

    QMenu* fenster = AddMenu(nullptr, "itmFenster", "&Fenster");
    // Without the added mark this hidden item survives ClearAdded, so the menu keeps one action
    // while its window entries come and go.
    AddItem(*fenster, "itmFensterDummy", "", nullptr)->setVisible(false);
    connect(fenster, &QMenu::aboutToShow, this, [this] { Run([this] { FillFensterMenu(); }); });

    QMenu* help = AddMenu(nullptr, "xonMenuItem4", "&?");
    AddItem(*help, "Hilfethemen1", "&Hilfethemen...", [] { OpenHelpAddress(TdbmQOR::kSupportPage); });
    // FillHelpMenu puts the application's title in place of %s each time the menu opens.
    AddItem(*help, "itmAbout", "Über %s...", opener(&TExplorerOpeners::About));
    connect(help, &QMenu::aboutToShow, this, [this] { Run([this] { FillHelpMenu(); }); });

    // Both submenus belong to the context menu permanently. They do not carry the added mark, so
    // ClearAdded empties them without removing them, and PreparePopup hides the one that stays
    // empty.
    popExplorerContext_->addMenu(Tr("Neu"))->setObjectName("itmNeu");
    popExplorerContext_->addMenu(Tr("Drucken"))->setObjectName("itmPopDrucken");
    menus_["itmNeu"] = popExplorerContext_->findChild<QMenu*>("itmNeu");
    menus_["itmPopDrucken"] = popExplorerContext_->findChild<QMenu*>("itmPopDrucken");
    menus_["itmNeu"]->menuAction()->setObjectName("itmNeu");
    menus_["itmPopDrucken"]->menuAction()->setObjectName("itmPopDrucken");
}

void TExplorerCommands::BuildToolBar() {
    const auto& icon = ExplorerOpeners().Icon;
    // A tool bar that already has actions is taken to hold its history and view buttons; they are
    // added to an empty one alone.
    if (toolBar_->actions().isEmpty()) {
        for (bool next : {false, true})
            if (QAction* history = host_.HistoryAction(next)) toolBar_->addAction(history);
        toolBar_->addAction(Item("itmBrowserOutLook"));
        toolBar_->addAction(Item("itmBrowserTree"));
    }
    toolBar_->addSeparator();
    QAction* remove = ActionOf(cmlDetail.FindProxy("CmdDeleteObject"));
    remove->setObjectName("btnDelete");
    // setShortcuts replaces the shortcut that ActionOf set, so the proxy's Ctrl+D has to be named
    // again beside the Delete key.
    remove->setShortcuts({QKeySequence(ToQString(cmlDetail.FindProxy("CmdDeleteObject")->Shortcut)),
                          QKeySequence(Qt::Key_Delete)});
    remove->setIcon(icon ? icon(26) : QApplication::style()->standardIcon(QStyle::SP_TrashIcon));
    toolBar_->addAction(remove);
    toolBar_->addSeparator();
    // Each drawn picture is tinted 47 degrees further round the colour circle: 0, 47, 94 and so on
    // up to 329 for the eighth, then 16 for the ninth. As 47 and 360 have no common factor, no two
    // rows of the table share a hue.
    int hue = 0;
    for (const TCreationButton& button : kCreationButtons) {
        TCmdProxy* proxy = cmlMain.FindProxy("CmdCreateObject_" + std::string(button.Class));
        QAction* action = ActionOf(proxy);
        action->setObjectName(button.Name);
        action->setIcon(icon ? icon(button.Image) : LetterIcon(button.Letters, QColor::fromHsv(hue, 150, 170)));
        hue = (hue + 47) % 360;
        toolBar_->addAction(action);
    }
    // The notes replace the activities when documents keep notes in files.
    const bool notes = GetBoolProperty("UseWordFiledokNotizen");
    // Exactly one of the two buttons shows. The setting is read once while the bar is built, so a
    // change to it does not swap the buttons of a window already open.
    ActionOf(cmlMain.FindProxy("CmdCreateObject_Notiz"))->setVisible(notes);
    ActionOf(cmlMain.FindProxy("CmdCreateObject_Aktivitaet"))->setVisible(!notes);
}

// ------------------------------------------------------------ menu contents

bool TExplorerCommands::IsAdministrator() const { return UserHasRight(CurrentLogin(), kRightAdmin); }

// Brings the items in line with the user's rights, the openers that are set and the state of the
// window. The constructor does not call it, so the items stay as built until it is called for the
// first time. After that it must run again whenever user or view changes, as ChangeUser and the
// view items do.
void TExplorerCommands::UpdateMenus() {
    TProjektbearbeiter* user = CurrentLogin();
    const bool admin = IsAdministrator();
    const bool main = host_.IsMainWindow();
    const TExplorerOpeners& openers = ExplorerOpeners();
    Item("itmOptSep1")->setVisible(admin);
    Item("itmScriptEditor")->setVisible(admin && openers.ScriptEditor != nullptr);
    Item("itmPythonEditor")->setVisible(admin && openers.PythonEditor != nullptr);
    Item("itmExtensions")->setVisible(admin && openers.Extensions != nullptr);
    Item("itmSprache")->setVisible(main && openers.Language != nullptr);
    Item("itmSystemProperties")
        ->setVisible(UserHasRight(user, kRightSystemProperties) && openers.SystemProperties != nullptr);
    Item("itmAdressenImport")->setVisible(HasExtensionOfKind("ADRESSENIMPORT") && UserHasRight(user, kRightAddressAdmin));
    Item("itmAnalyse")
        ->setVisible(main && openers.Evaluation != nullptr &&
                     (admin || UserHasRight(user, kRightBenchmarking) ||
                      UserHasRight(user, kRightBenchmarkingNoUsers)));
    const bool treeAllowed = UserHasRight(user, kRightTreeView);
    // With the navigation hidden, the tree item is unchecked even in tree mode, and the shortcut
    // bar item and the history buttons disappear. The shortcut bar item's check mark follows the
    // mode alone.
    const bool navigation = host_.IsNavigationShown();
    QAction* tree = Item("itmBrowserTree");
    QAction* outlook = Item("itmBrowserOutLook");
    tree->setChecked(navigation && !host_.IsShortcutBarMode());
    tree->setVisible(treeAllowed);
    outlook->setChecked(host_.IsShortcutBarMode());
    outlook->setVisible(navigation && main);
    for (bool next : {false, true})
        if (QAction* history = host_.HistoryAction(next)) history->setVisible(navigation);
    // Both items close the window through the same host call; the main window shows the one that
    // reads as leaving the program, further windows the other.
    Item("itmClose")->setVisible(!main);
    Item("itmExit")->setVisible(main);
}

// Goes by object name through the items already placed, submenus included, so it has to run after
// a menu is filled. It overrides the visibility that PlaceItems gave to CmdSysEdit: the command
// shows while Ctrl is held as the menu opens, and is hidden otherwise.
void TExplorerCommands::SetCtrlItems(QMenu& menu) {
    const bool ctrl = (HeldModifiers()() & Qt::ControlModifier) != 0;
    for (QAction* action : menu.actions()) {
        const QString name = action->objectName();
        if (name.compare("CmdSysEdit", Qt::CaseInsensitive) == 0) action->setVisible(ctrl);
        if (QMenu* sub = action->menu()) SetCtrlItems(*sub);
    }
}

// actions() answers a copy, so removing items inside the loop does not disturb it. deleteLater
// puts the deletion off until control is back in the event loop, which keeps an item alive that is
// still handling its click. Items and submenus with another parent are taken out but not deleted.
void TExplorerCommands::ClearAdded(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (!action->property(kAdded).toBool()) continue;
        menu.removeAction(action);
        // The menu action of a submenu belongs to the submenu, not to this menu, so it goes with
        // it and the next test does not match.
        if (QMenu* sub = action->menu(); sub && sub->parent() == &menu) sub->deleteLater();
        if (action->parent() == &menu) action->deleteLater();
    }
}

// Turns the menu model of a proxy list into Qt items. An entry with children becomes a submenu by
// recursion, one with a proxy a clickable item, and one with neither is left out. Inserting each
// item before the same action keeps the model's order; with null they are appended.
void TExplorerCommands::PlaceItems(QMenu& menu, const TMenuItem& model, QAction* before) {
    for (const auto& item : model.Items()) {
        QAction* action = nullptr;
        if (item->Count() > 0) {
            auto* sub = new QMenu(Tr(item->Caption), &menu);
            PlaceItems(*sub, *item, nullptr);
            action = sub->menuAction();
            sub->setObjectName(item->Action ? ToQString(item->Action->CmdName) : QString());
        } else if (item->Action) {
            action = new QAction(Tr(item->Caption), &menu);
            TCmdProxy* proxy = item->Action;
            if (!proxy->Hint.empty()) action->setToolTip(Tr(proxy->Hint));
            if (!proxy->Shortcut.empty()) action->setShortcut(QKeySequence(ToQString(proxy->Shortcut)));
            // The click goes through RunProxy and not directly to Execute, so that a deletion from
            // a menu gets the same treatment as one from the tool bar.
            connect(action, &QAction::triggered, this, [this, proxy] { RunProxy(proxy); });
        } else {
            continue;
        }
        if (item->Action) {
            action->setObjectName(ToQString(item->Action->CmdName));
            // A command without a caption offers nothing to read.
            action->setVisible(item->Action->Visible && !action->text().isEmpty());
        }
        action->setProperty(kAdded, true);
        menu.insertAction(before, action);
    }
}

// Has a list build its commands of one category into a temporary model, then places them in the
// menu. The model ends with this method; the items keep pointers to the proxies, which belong to
// the list.
void TExplorerCommands::CommandsOf(TCmdProxyList& list, TKernObject* object, int category, bool keepExisting,
                                   const TContextList& context, QMenu& menu, QAction* before) {
    TMenuItem root;
    TMenuItem* anchor = root.Add(std::make_unique<TMenuItem>());
    // The main list works on the current element of its handle and gets null here. The popup list
    // has no handle, so the object must be passed along.
    TKernElement* element = &list == &cmlPopups ? object : nullptr;
    list.AddCommandMenuItems(anchor, element, {category}, keepExisting, context);
    // Offered ids: their proxies are enabled.
    root.Item(0)->Caption.clear();
    // The popup list does not track its element, so no pass would enable these proxies. The
    // recursion reaches the commands in submenus as well.
    std::function<void(const TMenuItem&)> enable = [&](const TMenuItem& item) {
        for (const auto& child : item.Items()) {
            if (child->Action) child->Action->Enabled = true;
            enable(*child);
        }
    };
    enable(root);
    PlaceItems(menu, root, before);
}

// Made at the first call and kept for the window's lifetime. DeleteDetail and the context menu
// share the one list, so each must empty it before adding its objects. Being an element itself,
// the list can stand where a proxy expects a single object.
TKernObjectList& TExplorerCommands::Selection() {
    if (!selection_)
        selection_.reset(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(),
                                                          TBusinessClassesRoot::StaticClass()));
    return *selection_;
}

// Drops everything the last context menu left behind: its items, its objects and what its proxies
// were aimed at. It runs when the next menu is prepared, not when one closes, because a chosen
// command still needs the element and context of its proxy.
void TExplorerCommands::CleanUpMenuCommands() {
    scriptObject_ = nullptr;
    printObject_ = nullptr;
    ClearAdded(*popExplorerContext_);
    ClearAdded(*Menu("itmNeu"));
    ClearAdded(*Menu("itmPopDrucken"));
    if (selection_) selection_->Clear();
    for (const auto& proxy : cmlPopups.Proxies()) {
        proxy->Element = nullptr;
        proxy->Context.clear();
    }
}

// Goes through all script entries of the system and keeps those that apply to the entry and that
// the session may execute. Without an entry, a system or a session the answer is empty.
std::vector<TScriptEintrag*> TExplorerCommands::ScriptsFor(TKernObject* object) {
    std::vector<TScriptEintrag*> scripts;
    auto* entry = dynamic_cast<TEintrag*>(object);
    TKernSystem* system = TKernSystem::DefaultSystem();
    if (!entry || !system) return scripts;
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName("ScriptEintrag");
    // The list stays null when the model has no such class; the loop condition tests it before the
    // count is asked.
    TKernObjectList* all = info ? system->GetClassByIndex(info->GetTopSortedIndex()) : nullptr;
    TQorSession* session = Session();
    for (int i = 0; all && i < all->Count(); ++i) {
        auto* script = dynamic_cast<TScriptEintrag*>(all->GetKernObject(i));
        // Scripts deleted but still held in the class list are passed over before their conditions
        // are evaluated.
        if (!script || IsGone(script)) continue;
        if (script->AppliesTo(entry) && session && script->CheckRight(session, kRightExecute))
            scripts.push_back(script);
    }
    return scripts;
}

void TExplorerCommands::RunScript(TScriptEintrag* script) {
    if (!script) return;
    const std::string text = script->ScriptTextMember()->GetStringRepresentation(1);
    if (text.empty()) return;
    // The scripts reach the window through the GUI helper; no form object
    // of the scripting layer stands for it.
    ExecuteScript(text, scriptObject_, nullptr, "", "", script->ExtendedRightsMember()->GetAsBoolean(),
                  script->BezeichnungMember()->GetAsString());
}

void TExplorerCommands::AddScriptItems(TKernObject* object, QMenu& menu, QAction* before, bool reverseAtAnchor) {
    const std::vector<TScriptEintrag*> scripts = ScriptsFor(object);
    // The insertion point decides the order. Scripts A, B and C appear as C, B, A when the point
    // moves to the item just added, and as A, B, C when it stays at the given action. With null
    // they are appended.
    QAction* at = before;
    for (TScriptEintrag* script : scripts) {
        auto* action = new QAction(ToQString(script->BezeichnungMember()->GetAsString()), &menu);
        action->setObjectName("itmScript");
        action->setProperty(kAdded, true);
        connect(action, &QAction::triggered, this, [this, script] { Run([this, script] { RunScript(script); }); });
        menu.insertAction(at, action);
        // Each goes to the same place: the last inserted stands first.
        if (reverseAtAnchor) at = action;
    }
}

void TExplorerCommands::FillEintragMenu() {
    QMenu& eintrag = *Menu("itmEintrag");
    QMenu& neu = *Menu("itmEintragNeu");
    scriptObject_ = nullptr;
    TKernObject* selected = host_.SelectedEntry();
    TContextList context;
    Append(context, host_.ExplorerForm().GetContextObjects());
    ClearAdded(neu);
    ClearAdded(eintrag);
    CommandsOf(cmlMain, selected, kMenuCreation, false, context, neu, nullptr);
    // Decided after the fill, since the visibility of the added items is what counts.
    neu.menuAction()->setVisible(HasVisibleItems(neu));
    // The items after "Neu": the scripts right after it, then the commands.
    const QList<QAction*> actions = eintrag.actions();
    const int neuIndex = static_cast<int>(actions.indexOf(neu.menuAction()));
    // Null when nothing follows the submenu; insertAction then appends.
    QAction* afterNeu = neuIndex + 1 < actions.size() ? actions[neuIndex + 1] : nullptr;
    // An invisible marker that divides the two groups: the scripts are inserted before it, the
    // commands appended after it. It carries the added mark, so the next filling removes it with
    // the rest.
    auto* scriptsEnd = new QAction(&eintrag);
    scriptsEnd->setProperty(kAdded, true);
    scriptsEnd->setVisible(false);
    eintrag.insertAction(afterNeu, scriptsEnd);
    if (selected) AddScriptItems(selected, eintrag, scriptsEnd, true);
    CommandsOf(cmlMain, selected, kMenuOthers, false, context, eintrag, nullptr);
    SetCtrlItems(eintrag);
}

// Lists the reports for an object that the session may execute, sorted by group, then order index,
// then translated name in the order of the user's locale. Separators divide the groups. The stable
// sort keeps reports equal in all three in the order the report manager gave.
void TExplorerCommands::AddReportItems(TKernObject* object, QMenu& menu, QAction* before) {
    if (!object) return;
    std::vector<TBericht*> reports;
    ReportsInterface::ReportManager().GetReports(object, object->GetKernClassRTInfo(), reports);
    struct TNamed {
        TBericht* Report;
        std::string Name;
    };
    std::vector<TNamed> named;
    // Translated once here, as the name serves both the comparisons and the item's text.
    for (TBericht* report : reports) named.push_back({report, Translate(report->BerichtNameMember()->GetAsString())});
    std::stable_sort(named.begin(), named.end(), [](const TNamed& a, const TNamed& b) {
        const int32_t groupA = a.Report->GroupIdxMember()->GetAsInteger();
        const int32_t groupB = b.Report->GroupIdxMember()->GetAsInteger();
        if (groupA != groupB) return groupA < groupB;
        const int32_t orderA = a.Report->OrderIdxMember()->GetAsInteger();
        const int32_t orderB = b.Report->OrderIdxMember()->GetAsInteger();
        if (orderA != orderB) return orderA < orderB;
        return CompareTextLocale(a.Name, b.Name) < 0;
    });
    TQorSession* session = Session();
    int32_t lastGroup = 0;
    bool first = true;
    for (const TNamed& each : named) {
        // Reports without the right are passed over before the group is looked at, so a group of
        // which nothing may be shown leaves no separator behind.
        if (!session || !each.Report->CheckRight(session, kRightExecute)) continue;
        const int32_t group = each.Report->GroupIdxMember()->GetAsInteger();
        // Groups 1, 1 and 3 give one separator, before the third report. The first flag is needed
        // because lastGroup starts at 0: without it, the opening report of group 1 would get a
        // separator above it.
        if (group != lastGroup && !first) {
            QAction* separator = new QAction(&menu);
            separator->setSeparator(true);
            separator->setProperty(kAdded, true);
            menu.insertAction(before, separator);
        }
        lastGroup = group;
        first = false;
        auto* action = new QAction(ToQString(each.Name), &menu);
        action->setObjectName("itmReport");
        action->setProperty(kAdded, true);
        TBericht* report = each.Report;
        // The report is captured, but the object is read from printObject_ at the click. Whoever
        // fills a menu through this method must therefore set that member too, as FillDruckenMenu
        // and PreparePopup do.
        connect(action, &QAction::triggered, this, [this, report] {
            Run([this, report] {
                TReportRequest request;
                request.Object = printObject_;
                request.Definition = report;
                request.ShowDialog = false;
                ReportsInterface::ExecuteReport(request);
            });
        });
        menu.insertAction(before, action);
    }
    // Sets the reports apart from the item they stand before. There is no line if no report was
    // added, if that item is hidden, or if the reports were appended at the end.
    if (before && before->isVisible() && !first) {
        QAction* separator = new QAction(&menu);
        separator->setSeparator(true);
        separator->setProperty(kAdded, true);
        menu.insertAction(before, separator);
    }
}

void TExplorerCommands::FillDruckenMenu() {
    QMenu& drucken = *Menu("itmDrucken");
    if (selection_) selection_->Clear();
    printObject_ = nullptr;
    ClearAdded(drucken);
    QAction* templateItem = Item("itmPrintTemplate");
    // Has to be settled before the reports are added, because AddReportItems looks at this item's
    // visibility to decide on the closing separator.
    templateItem->setVisible(ExplorerOpeners().PrintTemplate != nullptr);
    if (TKernObject* selected = host_.SelectedEntry()) {
        printObject_ = selected;
        AddReportItems(selected, drucken, templateItem);
    }
}

// Repeats at each opening the tests whose outcome can change while the window is open: installed
// extensions, settings and held keys. The remaining items of this menu keep what UpdateMenus gave
// them.
void TExplorerCommands::FillOptionenMenu() {
    TProjektbearbeiter* user = CurrentLogin();
    QAction* import = Item("itmAdressenImport");
    import->setVisible(HasExtensionOfKind("ADRESSENIMPORT") && UserHasRight(user, kRightAddressAdmin));
    Item("itmAdressenExport")
        ->setVisible(HasExtensionOfKind("ADRESSENEXPORT") &&
                     (UserHasRight(user, kRightAddressUser) || UserHasRight(user, kRightAddressAdmin)));
    Item("itmAktivitaetenSync")->setVisible(ExtensionManager::HasActivitiesExtension());
    Item("itmTerminSync")->setVisible(ExtensionManager::HasCalendarExtension());
    Item("itmKonfliktsuche")
        ->setVisible(GetBoolProperty("ShowVerflechtungen") && ExplorerOpeners().Conflicts != nullptr);
    // Ctrl must be held at the moment the menu opens; pressing it later does not bring the item
    // up.
    Item("itmLogviewer")->setVisible((HeldModifiers()() & Qt::ControlModifier) != 0);
    Item("itmZahlungsabgleich")->setVisible(ExtensionManager::HasPaymentImportExtension());
}

void TExplorerCommands::FillBearbeitenMenu() {
    QWidget* focused = QApplication::focusWidget();
    auto* line = dynamic_cast<QLineEdit*>(focused);
    auto* plain = dynamic_cast<QPlainTextEdit*>(focused);
    const QClipboard* clipboard = QGuiApplication::clipboard();
    Item("Einfgen1")->setEnabled(clipboard && !clipboard->text().isEmpty());
    Item("Zoom1")->setEnabled(line || plain);
    // A line edit answers for itself, a plain text edit through its cursor. With neither in focus
    // the result is false.
    const bool selected = line ? line->hasSelectedText() : plain && plain->textCursor().hasSelection();
    Item("Ausschneiden1")->setEnabled(selected);
    Item("Kopieren1")->setEnabled(selected);
}

// Lists the visible top-level windows whose form class is in the table; dialogs and other forms
// stay out. The entries are made anew at each opening, so titles are current and the check mark
// stands at this window.
void TExplorerCommands::FillFensterMenu() {
    QMenu& fenster = *Menu("itmFenster");
    ClearAdded(fenster);
    static const char* const kClasses[] = {"TfrmExplorer", "TfrmReportPreview", "TfrmScriptEditor",
                                           "TfrmPythonEditor", "TfrmAuswertMain", "TfrmLogviewer",
                                           "TfrmTapiJournal"};
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* form = dynamic_cast<TfrmBase*>(window);
        if (!form || !window->isVisible()) continue;
        if (std::none_of(std::begin(kClasses), std::end(kClasses),
                         [&](const char* name) { return form->FormClassName() == name; }))
            continue;
        auto* action = new QAction(window->windowTitle(), &fenster);
        action->setProperty(kAdded, true);
        action->setCheckable(true);
        action->setChecked(window == &host_.ExplorerForm());
        // The listed window is the context of the connection, so Qt ends the connection when the
        // window is destroyed and a click cannot reach a deleted one.
        connect(action, &QAction::triggered, window, [window] {
            // showNormal brings a minimised window back, which raise alone would not do.
            window->showNormal();
            window->raise();
            window->activateWindow();
        });
        fenster.addAction(action);
    }
}

void TExplorerCommands::FillHelpMenu() {
    Item("itmAbout")->setText(ToQString(Format(Translate("Über %s..."), {GetTranslatedAppTitle()})));
    Item("itmAbout")->setVisible(ExplorerOpeners().About != nullptr);
}

// ------------------------------------------------------------ context menu

void TExplorerCommands::PreparePopup(QWidget* control, QPoint position) {
    // The rest of the method builds on a clean state: the selection is added to an empty list, and
    // proxies without old elements and contexts are handed out.
    CleanUpMenuCommands();
    QMenu& neu = *Menu("itmNeu");
    QMenu& drucken = *Menu("itmPopDrucken");
    TfrmObjectBase* form = nullptr;
    // Climbs from the control to the nearest form that can tell its objects; a control outside
    // such a form falls back to the explorer window.
    for (QWidget* widget = control; widget && !form; widget = widget->parentWidget())
        form = dynamic_cast<TfrmObjectBase*>(widget);
    if (!form) form = &host_.ExplorerForm();
    TKernObject* clicked = dynamic_cast<TBusinessClassesRoot*>(form->GetObjectAt(control, position));
    scriptObject_ = clicked;
    const std::vector<TKernObject*> context = form->GetContextObjectsAt(control, position);
    // The second context entry is taken as the container around the clicked object, provided it is
    // one. With fewer than two entries, or another class in that place, there is none.
    TKernObject* container = context.size() >= 2 && dynamic_cast<TContainer*>(context[1]) ? context[1] : nullptr;
    TfrmObjectBase::TObjects selected;
    form->GetSelectedObjects(control, selected);
    TKernObjectList& selection = Selection();
    for (TKernObject* object : selected) selection.Add(object);

    // A click on one of several selected objects acts on all of them; a click beside the
    // selection, or with a single object selected, acts on the clicked one. In the first case no
    // creation commands, reports or scripts are placed, so the two submenus stay empty and are
    // hidden below.
    const bool inSelection =
        clicked && selected.size() > 1 && std::find(selected.begin(), selected.end(), clicked) != selected.end();
    if (inSelection) {
        TMenuItem root;
        TMenuItem* anchor = root.Add(std::make_unique<TMenuItem>());
        cmlPopups.AddCommandMenuItems(anchor, &selection, {kMenuOthers}, false, context);
        PlaceItems(*popExplorerContext_, root, nullptr);
    } else {
        printObject_ = scriptObject_;
        // Outside a grid the clicked object offers what can be created under it. Inside a grid
        // that question goes to the container whose rows are shown, and a click on empty space
        // gets the container's other commands as well.
        const bool grid = dynamic_cast<TKernGridView*>(control) != nullptr;
        if (!grid) {
            if (clicked) CommandsOf(cmlPopups, clicked, kMenuCreation, false, context, neu, nullptr);
        } else if (container) {
            CommandsOf(cmlPopups, container, kMenuCreation, false, context, neu, nullptr);
            if (!clicked) CommandsOf(cmlPopups, container, kMenuOthers, true, context, *popExplorerContext_, nullptr);
        }
        if (clicked) {
            CommandsOf(cmlPopups, clicked, kMenuOthers, true, context, *popExplorerContext_, nullptr);
            AddReportItems(clicked, drucken, nullptr);
            AddScriptItems(clicked, *popExplorerContext_, nullptr, false);
        }
    }
    // Comes after both branches, so it also hides the submenus when several objects are selected.
    neu.menuAction()->setVisible(HasVisibleItems(neu));
    drucken.menuAction()->setVisible(HasVisibleItems(drucken));
    SetCtrlItems(*popExplorerContext_);
}

// If the preparation fails, the error is reported and the menu opens with what was placed so far.
// popup returns at once, without waiting for a choice, so everything the items need has to be kept
// in members and proxies, not in locals.
void TExplorerCommands::PopupAt(QWidget* control, QPoint position) {
    Run([&] { PreparePopup(control, position); });
    popExplorerContext_->popup(control->mapToGlobal(position));
}

// ------------------------------------------------------------ the commands

bool TExplorerCommands::ConfirmDelete(TCmdProxy* proxy, TCommand* command) {
    // Works out what may be done with the objects, asks the user, and passes the decision on in
    // the command and in confirmed_. The answer true lets the command run. The element may be a
    // list or a single object; both are brought into one vector.
    TKernElement* element = proxy->Element ? proxy->Element : proxy->GetProxyList()->GetCurrentElement();
    auto* list = dynamic_cast<TKernObjectList*>(element);
    auto* single = dynamic_cast<TKernObject*>(element);
    // An empty list stops the command. An element that is neither a list nor an object passes
    // without a question and leaves confirmed_ at zero, so RunDelete shows no message.
    if (list && list->Count() == 0) return false;
    if (!list && !single) return true;
    std::vector<TKernObject*> objects;
    if (list)
        for (int i = 0; i < list->Count(); ++i) objects.push_back(list->GetKernObject(i));
    else
        objects.push_back(single);
    // The first object stands for the whole selection: its class decides which rules apply, and
    // its name appears in the question when it is the sole one.
    TKernObject* reference = objects.front();

    // The container: the context entry after the reference object (for a
    // list: after any of its objects).
    TKernObject* container = nullptr;
    const TContextList& context = proxy->Context;
    auto selected = [&](TKernObject* object) { return std::find(objects.begin(), objects.end(), object) != objects.end(); };
    // With A and B selected and the context A, B, C, the first step is passed over because B is
    // selected too; B is followed by C, so C is the container. Writing i + 1 on the left keeps the
    // bound correct for an empty context, where size() - 1 would wrap round.
    for (size_t i = 0; i + 1 < context.size() && !container; ++i)
        if (selected(context[i]) && !selected(context[i + 1])) container = context[i + 1];
    if (auto* remove = dynamic_cast<TCmdDeleteObject*>(command)) remove->ContextObject = container;

    // Decides between deleting the object and taking it out of its container. Objects that are no
    // user entries can just be deleted. In a link container the role decides, in a folder both are
    // possible, and elsewhere the entry can be deleted. A link container without a role permits
    // neither.
    bool mayDelete = false;
    bool mayRemove = false;
    if (!dynamic_cast<TUserEintrag*>(reference)) {
        mayDelete = true;
    } else if (auto* links = dynamic_cast<TLinkContainer*>(container)) {
        TLinkRolle* role = links->RolleObject();
        TUserEintrag* parent = links->GetParent();
        if (role) {
            mayRemove = true;
            for (TKernObject* object : objects) {
                auto* entry = dynamic_cast<TUserEintrag*>(object);
                bool destroyable = false;
                // The two link types expect their arguments in opposite order: parent first for
                // the A side, entry first for the B side. B is asked when the role has no A. An
                // object that is no user entry counts as not removable.
                if (TLinkTyp* a = role->LinkAObject())
                    destroyable = entry && a->IsDestroyable(parent, entry);
                else if (TLinkTyp* b = role->LinkBObject())
                    destroyable = entry && b->IsDestroyable(entry, parent);
                // One object whose link must stay rules out removal for the entire selection.
                mayRemove = mayRemove && destroyable;
            }
            mayDelete = role->CanCreateTargetMember()->GetAsBoolean();
        }
    } else if (dynamic_cast<TOrdner*>(container)) {
        mayDelete = mayRemove = true;
    } else {
        mayDelete = true;
    }

    const bool many = objects.size() > 1;
    const std::string name = reference->GetStringRepresentation(1);
    const int count = static_cast<int>(objects.size());
    // The argument changes with the count, a number for several and a name for one, so the message
    // passed in must come from the matching dialog of each pair.
    auto text = [&](const std::string& message) {
        return many ? Format(Translate(message), {count}) : Format(Translate(message), {name});
    };
    // Called after the user has agreed. It records the decision twice: in the command, which acts
    // on it, and in confirmed_, from which RunDelete chooses the status text.
    auto setRemoveOnly = [this, command, count](bool removeOnly) {
        if (auto* remove = dynamic_cast<TCmdDeleteObject*>(command)) remove->RemoveOnly = removeOnly;
        confirmed_ = {count, removeOnly};
    };
    auto confirmDeletion = [&] {
        TxonMessageDlg& dlg = many ? msgDeleteMultiConfirm : msgDeleteConfirm;
        if (dlg.Execute(text(dlg.Message)) != mrYes) return false;
        setRemoveOnly(false);
        return true;
    };
    // When both are possible, the user chooses first. Removing the references then goes ahead at
    // once, while full deletion asks a second time through confirmDeletion.
    if (mayDelete && mayRemove) {
        TxonCustomDlg& dlg = many ? msgDeleteMultiRefOrObject : msgDeleteRefOrObject;
        const int answer = dlg.Execute(text(dlg.Message));
        if (answer == 0) {
            setRemoveOnly(true);
            return true;
        }
        return answer == 1 && confirmDeletion();
    }
    if (mayDelete) return confirmDeletion();
    if (mayRemove) {
        TxonMessageDlg& dlg = many ? msgMultiDeleteRefConfirm : msgDeleteRefConfirm;
        if (dlg.Execute(text(dlg.Message)) != mrYes) return false;
        setRemoveOnly(true);
        return true;
    }
    // Neither deletion nor removal is permitted, so the command ends without a question.
    return false;
}

// Opens what was just created: folders in their properties dialog, other objects in a further
// window. Other commands, and creations that produced nothing, are ignored.
void TExplorerCommands::DefaultCmdNewAfterDoIt(TCommand* command) {
    auto* creation = dynamic_cast<TCmdCreateObject*>(command);
    if (!creation || !creation->Created) return;
    if (dynamic_cast<TAbstractOrdner*>(creation->Created))
        ShowFolderProperties(creation->Created, WindowHandle{});
    else
        host_.OpenFurtherWindow(creation->Created);
}

namespace {

// True for an entry that is not valid yet and was created by the present user. The incomplete
// entry of somebody else does not count, so NewOfSelectedClass will not offer to delete it. IsGone
// comes before the member is read.
bool IsIncomplete(TKernObject* object) {
    auto* entry = dynamic_cast<TUserEintrag*>(object);
    if (!entry || IsGone(entry) || entry->IsValidMember()->GetAsBoolean()) return false;
    TProjektbearbeiter* login = CurrentLogin();
    return login && entry->newlyCreatedByObject() == login;
}

}  // namespace

// Creates another entry of the selected one's class in the same surroundings. If the selected
// entry is incomplete, the user has to agree to its deletion first; a refusal ends the whole
// action. The deletion itself waits until the end, because class and context are still taken from
// that entry.
void TExplorerCommands::NewOfSelectedClass() {
    TKernObject* entry = host_.SelectedEntry();
    if (!entry) return;
    bool deleteOld = false;
    if (IsIncomplete(entry)) {
        const std::string hint = static_cast<TUserEintrag*>(entry)->HintIsValidMember()->GetAsString();
        if (dlgNotValid.Execute(Format(Translate(dlgNotValid.Message), {hint})) != mrYes) return;
        deleteOld = true;
    }
    GetUpdateDbTracker().UpdateDatabase();
    TCmdCreateObject command;
    command.SetCopyFlag(false);
    command.NewClassName = entry->GetKernClassRTInfo()->GetExpressionName();
    // A phase takes its project as the context in place of the window's objects. If it has no
    // project, the context stays empty and the command gets a null element.
    if (auto* phase = dynamic_cast<TProjektPhase*>(entry)) {
        if (TProjekt* project = phase->GetProjekt()) command.Context = {project};
    } else {
        const auto& context = host_.ExplorerForm().GetContextObjects();
        command.Context.assign(context.begin(), context.end());
    }
    command.SetElement(command.Context.empty() ? nullptr : command.Context.front());
    TKernObject* created = command.Execute();
    if (created) {
        // The selection is read again, as the creation may have changed it. A window without
        // navigation that shows an entry of the same class moves on to the new one; in other cases
        // the new entry opens in a further window.
        TKernObject* selected = host_.SelectedEntry();
        const bool sameClass = selected && selected->GetKernClassRTInfo() == entry->GetKernClassRTInfo();
        if (!host_.IsNavigationShown() && sameClass)
            host_.MakeRootAndFocus(created);
        else
            host_.OpenFurtherWindow(created);
    }
    host_.AttachCloseSubscriber();
    // The state is tested once more, because the entry may have gone since the question was asked.
    // The system context lives to the end of this block and so covers the deletion.
    if (deleteOld && !IsGone(entry)) {
        TSystemContext system;
        static_cast<TUserEintrag*>(entry)->DeleteEintrag();
    }
}

// Offered for a user entry whose class the session may create. Cutting the text at the colon keeps
// repeated calls from piling up names: "Neu: Person" becomes "Neu: Firma". If the colon is
// missing, the caption starts again from the translated "Neu:".
void TExplorerCommands::UpdateNeuThis(TKernObject* object) {
    QAction* item = Item("itmNeuThis");
    auto* entry = dynamic_cast<TUserEintrag*>(object);
    const bool offered = entry && TBusinessClassesRoot::CheckCreate(entry->ClassType(), Session());
    item->setVisible(offered);
    item->setEnabled(offered);
    if (!offered) return;
    QString caption = item->text();
    const qsizetype colon = caption.indexOf(':');
    caption = colon < 0 ? Tr("Neu:") : caption.left(colon + 1);
    item->setText(caption + " " + Tr(entry->GetDisplayClassName(nullptr, RequestReevaluate)));
}

// Answers whether the caller may go on. That is so without a user, without a running timer, and
// after both Yes and No, where No leaves the timer running. Cancel gives false and stops the
// change of user.
bool TExplorerCommands::StopRunningTimer() {
    TProjektbearbeiter* user = CurrentLogin();
    if (!user) return true;
    TLeistungTimer* timer = user->GetTimer();
    if (!timer || !timer->leistungObject()) return true;
    const int answer = msgStopTimer.Execute(Translate(msgStopTimer.Message));
    if (answer == mrYes) TLeistungTimer::StopTimer();
    return answer != mrCancel;
}

// Each step can still call the change off: the timer question, the incomplete entries, the login.
// The window is left untouched until a different user is in, so an early return needs nothing
// undone there.
void TExplorerCommands::ChangeUser() {
    if (!StopRunningTimer()) return;
    TQorSession* session = Session();
    // These entries belong to the session of the user who is leaving, so they have to be settled
    // before the login starts. Any answer but Yes keeps both the entries and the user.
    if (session && session->InvalidObjectsMember()->Count() > 0) {
        int answer = mrNo;
        // The opener's dialog, if set, replaces the plain message below, which lists the entries
        // by name, one to a line.
        if (ExplorerOpeners().ConfirmDeleteInvalidObjects) {
            answer = ExplorerOpeners().ConfirmDeleteInvalidObjects(&host_.ExplorerForm());
        } else {
            std::string names;
            TKernObjectList* invalid = session->InvalidObjectsMember();
            for (int i = 0; i < invalid->Count(); ++i)
                names += "\n" + invalid->GetKernObject(i)->GetStringRepresentation(1);
            TxonMessageDlg dlg(&host_.ExplorerForm());
            dlg.Caption = Translate("Unvollständige Einträge löschen");
            dlg.DlgType = TMsgDlgType::mtConfirmation;
            dlg.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
            answer = dlg.Execute(Translate("Die folgenden unvollständigen Einträge werden gelöscht:") + names);
        }
        if (answer != mrYes) return;
        session->DeleteInvalidObjects();
    }
    // Kept for the comparison after the login: if the same user signs in again, root, menus and
    // start container stay as they are.
    TProjektbearbeiter* before = CurrentLogin();
    if (ExplorerOpeners().LoginLoop) {
        if (!ExplorerOpeners().LoginLoop()) return;
    } else {
        TdbmQOR* module = dbmQOR();
        if (!module || !module->LoginLoop()) return;
    }
    if (CurrentLogin() == before) return;
    // By now the new login is in force, so UpdateMenus reads the rights of the new user.
    host_.RootOnUser();
    UpdateMenus();
    host_.ShowUserStartContainer();
}

}  // namespace kalmor
