/*
 * Collects the recipients and attachments of an e-mail together with the projects and phases it
 * concerns, and answers them through the caller's argument values. An address entry becomes a line
 * in one of three recipient boxes and also joins the base dialog's selection; removing its last
 * line takes the entry out again. Projects and phases go to the selection alone, which also
 * supplies the folder where attachments are looked for. Each box has a joined text that must be
 * recomputed after every change, and the file box runs row by row in step with attachments_. The
 * proxy presets all this, runs the dialog and writes the results after OK.
 */
#include "gui/business/office/dlgPrepareEmail.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "gui/business/office/AddinRules.h"
#include "gui/business/office/xonOpenDialog.h"
#include "gui/platform/QtText.h"
#include "kern/KernSystem.h"
#include "kern/KernObject.h"

namespace kalmor {
namespace {

QListWidget* RecipientBox(QWidget* parent, const char* name) {
    auto* box = new QListWidget(parent);
    box->setObjectName(name);
    // Without this policy a right click would not emit customContextMenuRequested, to which the
    // constructor ties the menu for removing a recipient.
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    box->setMinimumHeight(48);
    box->setMaximumHeight(72);
    return box;
}

// The address's standard e-mail; empty when the user may not read it (an
// address nobody may see is never answered).
std::string StandardEMail(TKernObject* entry) {
    // A null entry or one of another class fails the cast. The right to read is checked on the
    // address first and then on its e-mail member. All these cases answer an empty text, just like
    // an address without an e-mail, so callers need only one test.
    auto* address = dynamic_cast<TAdresseintrag*>(entry);
    if (!address || !ReadAllowed(address) || !ReadAllowed(address->StandardEMailMember())) return {};
    return address->StandardEMailMember()->GetAsString();
}

}  // namespace

TdlgPrepareEmail::TdlgPrepareEmail(TKernSystem* system, QWidget* owner) : TdlgAddinBase(system, owner) {
    setObjectName("dlgPrepareEmail");
    setWindowTitle(ToQString(Translate("Adressauswahl")));
    lblAuswahl->setText(ToQString(Translate("Ausgewählte Einträge")));
    // A replaceable step like ShowInfo: btnDateiClick sees only the bool and the dialog's Files,
    // so the file choice can be answered without a user.
    RunOpenDialog = [this](TXonOpenDialog& dialog) { return dialog.Execute(this); };

    auto* recipients = new QWidget(pnlRight);
    recipients->setObjectName("pnlEmpfaenger");
    auto* grid = new QGridLayout(recipients);
    grid->setContentsMargins(0, 0, 0, 0);
    btnAn = new QPushButton(ToQString(Translate("An ->")), recipients);
    btnAn->setObjectName("btnAn");
    btnCc = new QPushButton(ToQString(Translate("&Cc ->")), recipients);
    btnCc->setObjectName("btnCc");
    btnBcc = new QPushButton(ToQString(Translate("&Bcc ->")), recipients);
    btnBcc->setObjectName("btnBcc");
    lbAn = RecipientBox(recipients, "lbAn");
    lbCc = RecipientBox(recipients, "lbCc");
    lbBcc = RecipientBox(recipients, "lbBcc");
    int row = 0;
    // One grid row per pair, button left and box right. Auto-default is switched off so that Enter
    // in the dialog does not add a recipient.
    for (auto [button, box] : {std::pair{btnAn, lbAn}, std::pair{btnCc, lbCc}, std::pair{btnBcc, lbBcc}}) {
        button->setAutoDefault(false);
        grid->addWidget(button, row, 0, Qt::AlignTop);
        grid->addWidget(box, row, 1);
        ++row;
    }
    pnlRightLayout->insertWidget(pnlRightLayout->indexOf(pnlDatei), recipients);

    btnDatei = new QPushButton(ToQString(Translate("&Datei... ")), pnlDatei);
    btnDatei->setObjectName("btnDatei");
    btnDatei->setAutoDefault(false);
    lbDatei = RecipientBox(pnlDatei, "lbDatei");
    auto* files = new QHBoxLayout;
    files->addWidget(btnDatei, 0, Qt::AlignTop);
    files->addWidget(lbDatei, 1);
    pnlDateiLayout->addLayout(files);

    SetSearchProjects(false);
    // This dialog neither reads nor answers "selectOpenActivity", so the base's check box would
    // have no effect here.
    chkOpenActivity->hide();

    connect(btnAn, &QPushButton::clicked, this, [this] { AddRecipient(bxAn); });
    connect(btnCc, &QPushButton::clicked, this, [this] { AddRecipient(bxCc); });
    connect(btnBcc, &QPushButton::clicked, this, [this] { AddRecipient(bxBcc); });
    connect(btnDatei, &QPushButton::clicked, this, [this] { btnDateiClick(); });
    // The box b is captured by value, because the handlers run long after the loop variable is
    // gone.
    for (TBox b : {bxAn, bxCc, bxBcc}) {
        connect(Box(b), &QListWidget::itemDoubleClicked, this, [this, b] { RemoveRecipient(b); });
        connect(Box(b), &QListWidget::customContextMenuRequested, this, [this, b](const QPoint& at) {
            QMenu menu(this);
            menu.addAction(ToQString(Translate("entfernen")), this, [this, b] { RemoveRecipient(b); });
            // RemoveRecipient works on the current row, so the line under the mouse is made
            // current before the menu opens. The position is in viewport coordinates, which is why
            // the viewport and not the box maps it to the screen.
            if (QListWidgetItem* item = Box(b)->itemAt(at)) Box(b)->setCurrentItem(item);
            menu.exec(Box(b)->viewport()->mapToGlobal(at));
        });
        Box(b)->installEventFilter(this);
    }
    connect(lbDatei, &QListWidget::itemDoubleClicked, this, [this] { RemoveAttachment(); });
    lbDatei->installEventFilter(this);
    resize(1000, 600);
}

// Any value other than bxAn and bxCc ends at lbBcc, so a further box needs its own case here and a
// place in the loops over the three boxes.
QListWidget* TdlgPrepareEmail::Box(TBox box) const { return box == bxAn ? lbAn : box == bxCc ? lbCc : lbBcc; }

// Address entries are in the selection too, but the user sees them as lines in the recipient
// boxes, so the list box leaves them out.
bool TdlgPrepareEmail::ListShows(TKernObject* entry) const { return addin::IsProject(entry) || addin::IsPhase(entry); }

void TdlgPrepareEmail::TreeKey(int) { btnSelectClick(); }

// The space key removes the current line of a recipient or file box. Returning true keeps the list
// widget from handling the key as well; everything else goes to the base, which needs the call for
// its own watched widgets.
bool TdlgPrepareEmail::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        for (TBox b : {bxAn, bxCc, bxBcc})
            if (watched == Box(b)) {
                RemoveRecipient(b);
                return true;
            }
        if (watched == lbDatei) {
            RemoveAttachment();
            return true;
        }
    }
    return TdlgAddinBase::eventFilter(watched, event);
}

std::vector<std::string> TdlgPrepareEmail::Recipients(TBox box) const {
    std::vector<std::string> items;
    for (int i = 0; i < Box(box)->count(); ++i) items.push_back(FromQString(Box(box)->item(i)->text()));
    return items;
}

// Builds the joined text of one box from its present lines. Every change of a box has to end here,
// else the stored text and the lines shown would differ.
void TdlgPrepareEmail::Recompute(TBox box) { recipientTexts_[box] = addin::JoinRecipients(Recipients(box)); }

// Adds a bare text without looking for duplicates or touching the selection. AddRecipient links it
// to an entry afterwards; the addresses preset by the caller stay without one.
void TdlgPrepareEmail::AppendAddress(TBox box, const std::string& address) {
    Box(box)->addItem(ToQString(address));
    Recompute(box);
}

void TdlgPrepareEmail::AddRecipient(TBox box) {
    TKernObject* entry = CurrentEntry();
    if (!addin::IsAddress(entry)) return;
    const std::string email = StandardEMail(entry);
    if (email.empty()) {
        ShowInfo(Translate("E-Mail Adresse fehlt"),
                 Translate("Der ausgewählte Adresseintrag besitzt keine Standard E-Mail Adresse."));
        return;
    }
    AppendAddress(box, email);
    // With the entry in the selection its folder can serve for attachments, and RemoveRecipient
    // can find it again by its e-mail.
    AddToSelection(entry);
}

void TdlgPrepareEmail::RemoveRecipient(TBox box) {
    QListWidget* list = Box(box);
    const int row = list->currentRow();
    if (row < 0) return;
    // The text is copied first, because the next line destroys the item: takeItem hands the
    // ownership to the caller.
    const std::string address = FromQString(list->item(row)->text());
    delete list->takeItem(row);
    bool still = false;
    // The same address may stand in several boxes or twice in one, and the entry stays selected as
    // long as one line is left. With an address in An and Cc, removing it from An keeps the entry;
    // removing it from Cc as well takes the entry out.
    for (TBox b : {bxAn, bxCc, bxBcc}) {
        const std::vector<std::string> items = Recipients(b);
        still = still || std::find(items.begin(), items.end(), address) != items.end();
    }
    if (!still) {
        // A copy, because Selection() answers a reference to the very vector that
        // RemoveFromSelection changes.
        const std::vector<TKernObject*> chosen = Selection();
        for (TKernObject* entry : chosen)
            if (addin::IsAddress(entry) && StandardEMail(entry) == address) {
                RemoveFromSelection(entry);
                break;
            }
    }
    Recompute(box);
}

// Sorts the current entry by its kind: projects and phases join the selection, addresses become
// recipients in the An box. The base's space key in the search grids calls this method too, so it
// follows the same rule.
void TdlgPrepareEmail::btnSelectClick() {
    TKernObject* entry = CurrentEntry();
    if (addin::IsProject(entry) || addin::IsPhase(entry))
        AddToSelection(entry);
    else if (addin::IsAddress(entry))
        AddRecipient(bxAn);
}

void TdlgPrepareEmail::btnDateiClick() {
    // The holder tells the two failures apart: null means that no selected entry could be used,
    // while a holder without an existing folder is named in the second message.
    TKernObject* holder = nullptr;
    const std::string folder = addin::AttachmentFolder(Selection(), &holder);
    if (!holder) {
        ShowInfo(Translate("Keine Objekte ausgewählt"), Translate("Bitte wählen Sie mindestens einen Eintrag aus"));
        return;
    }
    std::error_code error;
    // The overload with an error code does not throw, so an unreachable path counts as a missing
    // folder.
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        const std::string kind = addin::IsProject(holder) ? "Projekt" : addin::IsPhase(holder) ? "Projektphase" : "Adresseintrag";
        ShowInfo(Translate("Dokumentpfad existiert nicht"),
                 Translate("Keine Dateien in der Dateiablage gefunden.") + "\n" +
                     Format(Translate("Dokumentpfad für %s %s existiert nicht."),
                            {Translate(kind), AddinShownText(holder)}));
        return;
    }
    TXonOpenDialog dialog;
    dialog.Title = Translate("Datei einfügen");
    dialog.Filter = Translate("Alle Dateien (*.*)") + "|*.*";
    dialog.SetInitialDir(folder);
    dialog.Options = {TOpenOption::ofAllowMultiSelect, TOpenOption::ofPathMustExist,  TOpenOption::ofFileMustExist,
                      TOpenOption::ofHideReadOnly,     TOpenOption::ofNoChangeDir,    TOpenOption::ofShareAware,
                      TOpenOption::ofNoTestFileCreate, TOpenOption::ofEnableSizing,   TOpenOption::ofEnableIncludeNotify};
    if (!RunOpenDialog(dialog)) return;
    for (const std::string& file : dialog.Files) {
        // A file that is already attached is skipped, so choosing it again adds no second line.
        if (addin::IsListed(attachments_, file)) continue;
        // Both lists grow together, so row i of lbDatei belongs to attachments_[i]. The box shows
        // only the file name; the full path is in the tooltip and in attachments_.
        attachments_.push_back(file);
        auto* item = new QListWidgetItem(QFileInfo(ToQString(file)).fileName());
        item->setToolTip(ToQString(file));
        lbDatei->addItem(item);
    }
}

void TdlgPrepareEmail::RemoveAttachment() {
    const int row = lbDatei->currentRow();
    // Row -1 means that no line is current. Below, box and vector must lose the same index, or
    // later rows would point to the wrong file.
    if (row < 0 || row >= static_cast<int>(attachments_.size())) return;
    delete lbDatei->takeItem(row);
    attachments_.erase(attachments_.begin() + row);
}

bool TPrepareEmailProxy::Execute(const Variant& arguments) {
    IDialogValues* values = DialogValuesOf(arguments);
    if (!values) throw Exception(Translate("PrepareEmail: die Argumente fehlen."));
    // All texts are read before the dialog is built, so a key that raises does so before anything
    // is shown.
    const std::string preselection = addin::TextKey(*values, "preselection", addin::kMaxIdsLength);
    const std::string to = addin::TextKey(*values, "preselTo", addin::kMaxTextLength);
    const std::string cc = addin::TextKey(*values, "preselCc", addin::kMaxTextLength);
    const std::string bcc = addin::TextKey(*values, "preselBcc", addin::kMaxTextLength);

    TdlgPrepareEmail dialog(AddinSystem());
    if (!text::Trim(preselection).empty()) {
        dialog.PreselectIds(preselection);
        dialog.PageControl->setCurrentIndex(1);
    }
    const std::pair<TdlgPrepareEmail::TBox, const std::string*> presets[] = {
        {TdlgPrepareEmail::bxAn, &to}, {TdlgPrepareEmail::bxCc, &cc}, {TdlgPrepareEmail::bxBcc, &bcc}};
    for (const auto& [box, text] : presets) {
        // The loop variable text does not hide the namespace of that name, because a name before
        // :: is looked up only among namespaces and types.
        if (text::Trim(*text).empty()) continue;
        for (const std::string& address : addin::SplitAddresses(*text)) dialog.AppendAddress(box, address);
        dialog.PageControl->setCurrentIndex(1);
    }
    // Unlike in DocumentImport, an empty selection is a valid answer here: a mail may have
    // recipients and concern no project.
    if (RunAddinDialog(dialog) != QDialog::Accepted) return false;
    std::vector<TKernObject*> concerned;
    // Address entries are left out of "resultlist"; they are answered as texts under "resultTo",
    // "resultCc" and "resultBcc".
    for (TKernObject* entry : dialog.Selection())
        if (addin::IsProject(entry) || addin::IsPhase(entry)) concerned.push_back(entry);
    values->SetItem("resultlist", AddinResultList(AddinSystem(), concerned, result_));
    values->SetItem("resultTo", Variant(dialog.RecipientText(TdlgPrepareEmail::bxAn)));
    values->SetItem("resultCc", Variant(dialog.RecipientText(TdlgPrepareEmail::bxCc)));
    values->SetItem("resultBcc", Variant(dialog.RecipientText(TdlgPrepareEmail::bxBcc)));
    values->SetItem("resultAttach", Variant(addin::AttachmentText(dialog.Attachments())));
    return true;
}

std::unique_ptr<TDlgProxy> PrepareEmailProxy() { return std::make_unique<TPrepareEmailProxy>(); }

}  // namespace kalmor
