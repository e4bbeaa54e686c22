/*
 * Lets the user choose what a document is linked to and where it is filed, and hands the answers
 * back through the caller's argument values. The proxy reads and checks the keys, fills a dialog
 * on the stack, runs it modally and writes keys back only after an OK with a non-empty selection.
 * In between, each change of the selection proposes a new document path, until the user sets one
 * of their own. OK closes the dialog only once selection, path and name pass their checks and the
 * folder exists or was created. The folder chooser and the yes/no question are replaceable
 * functions, so the flow can run without a user.
 */
#include "gui/business/office/dlgDokumentImport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>

#include "app/DocStore.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "gui/business/office/AddinRules.h"
#include "gui/dialogs/FolderExplorer.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/platform/QtText.h"
#include "kern/KernSystem.h"
#include "kern/KernList.h"

namespace kalmor {
namespace {

// Builds a captioned row: the label on top, below it the field, which takes the spare width, and
// an optional extra widget beside it. Field and extra arrive without a parent and belong to the
// row afterwards, so hiding the returned row hides caption and field together. The proxy relies on
// this for pnlDokInfo and pnlAkttype.
QWidget* ImportRow(QWidget* parent, const char* name, const char* caption, QWidget* field, QWidget* extra = nullptr) {
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(ToQString(Translate(caption)), row));
    auto* line = new QHBoxLayout;
    field->setParent(row);
    line->addWidget(field, 1);
    if (extra) {
        extra->setParent(row);
        line->addWidget(extra);
    }
    layout->addLayout(line);
    return row;
}

}  // namespace

TdlgDokumentImport::TdlgDokumentImport(TKernSystem* system, QWidget* owner) : TdlgAddinBase(system, owner) {
    setObjectName("dlgDokumentImport");
    setWindowTitle(ToQString(Translate("Dokument verknüpfen")));
    lblAuswahl->setText(ToQString(Translate("Ausgewählte Einträge")));
    SetSearchProjects(true);

    AskYesNo = [this](const std::string& caption, const std::string& text) {
        return ShowMessageBox(this, text, caption, TMsgStyle{TMsgButtons::YesNo, TMsgIcon::Information, 0}) ==
               TMsgAnswer::Yes;
    };
    // The folder goes in as the start and comes out as the choice; on cancel it stays untouched.
    // The function is assigned before edtDokpfad is created, which works because it captures only
    // the dialog and reads the field when it is called.
    ChooseFolder = [this](std::string& folder) {
        QFileDialog dialog(this, ToQString(Translate("Speicherpfad auswählen:")));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setLabelText(QFileDialog::LookIn,
                            ToQString(Format(Translate("Aktueller Pfad: %s"), {FromQString(edtDokpfad->text())})));
        std::error_code error;
        std::filesystem::path start(folder);
        // Climbs to the nearest folder that exists: for /a/b/c with only /a present, start becomes
        // /a/b and then /a. The comparison with the root path ends the loop at a missing drive or
        // share, since the parent of a root is the root itself. A relative path runs down to
        // empty, and then the start directory is left to Qt.
        while (!start.empty() && !std::filesystem::is_directory(start, error) && start != start.root_path())
            start = start.parent_path();
        if (!start.empty()) dialog.setDirectory(ToQString(start.string()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        folder = FromQString(dialog.selectedFiles().front());
        return true;
    };

    edtDokpfad = new QLineEdit;
    edtDokpfad->setObjectName("edtDokpfad");
    btnDokpfad = new QPushButton("...");
    btnDokpfad->setObjectName("btnDokpfad");
    // Push buttons in a QDialog are auto-default, so without this the Enter key in a field could
    // open the folder chooser.
    btnDokpfad->setAutoDefault(false);
    btnDokpfad->setFixedWidth(28);
    edtDokumentname = new QLineEdit;
    edtDokumentname->setObjectName("edtDokumentname");
    cmbAktivitaetstyp = new QComboBox;
    cmbAktivitaetstyp->setObjectName("cmbAktivitaetstyp");
    edtTitel = new QLineEdit;
    edtTitel->setObjectName("edtTitel");

    // The index of pnlDatei is looked up anew for each row, because each insertion moves that
    // panel down by one. The rows therefore stand above it in the order of these calls: path,
    // name, activity type, copy or move, title.
    pnlRightLayout->insertWidget(pnlRightLayout->indexOf(pnlDatei),
                                 ImportRow(pnlRight, "pnlDokpfad", "Dokumentpfad:", edtDokpfad, btnDokpfad));
    pnlDokInfo = ImportRow(pnlRight, "pnlDokInfo", "Dokumentname:", edtDokumentname);
    pnlRightLayout->insertWidget(pnlRightLayout->indexOf(pnlDatei), pnlDokInfo);
    pnlAkttype = ImportRow(pnlRight, "pnlAkttype", "Aktivitätstyp:", cmbAktivitaetstyp);
    pnlRightLayout->insertWidget(pnlRightLayout->indexOf(pnlDatei), pnlAkttype);

    pnlCopyMove = new QGroupBox(ToQString(Translate("Importiertes File")), pnlRight);
    pnlCopyMove->setObjectName("pnlCopyMove");
    auto* copyMove = new QHBoxLayout(pnlCopyMove);
    // Radio buttons exclude each other among siblings, so the group box as parent keeps this pair
    // independent of the project/address pair of the search tab.
    rdoKopieren = new QRadioButton(ToQString(Translate("kopieren")), pnlCopyMove);
    rdoKopieren->setObjectName("rdoKopieren");
    rdoKopieren->setChecked(true);
    rdoVerschieben = new QRadioButton(ToQString(Translate("verschieben")), pnlCopyMove);
    rdoVerschieben->setObjectName("rdoVerschieben");
    copyMove->addWidget(rdoKopieren);
    copyMove->addWidget(rdoVerschieben);
    pnlRightLayout->insertWidget(pnlRightLayout->indexOf(pnlDatei), pnlCopyMove);
    // Hidden unless the caller asks for it with "querymovefile". Execute also leaves "movefile"
    // unanswered while the panel is hidden.
    pnlCopyMove->hide();
    pnlRightLayout->insertWidget(pnlRightLayout->indexOf(pnlDatei),
                                 ImportRow(pnlRight, "pnlTitel", "Titel:", edtTitel));

    for (TKernObject* typ : addin::ListOf(system, "aktivitaetstyp->orderby(bezeichnung)"))
        if (auto* t = dynamic_cast<TAktivitaetsTyp*>(typ))
            cmbAktivitaetstyp->addItem(ToQString(t->BezeichnungMember()->GetAsString()));
    // A combo box selects its first item as soon as one is added. Index -1 undoes that, so no
    // activity type is answered unless the user or the "acttype" key picks one.
    cmbAktivitaetstyp->setCurrentIndex(-1);

    connect(btnDokpfad, &QPushButton::clicked, this, [this] { edtDokpfadButtonClick(); });
    connect(edtDokpfad, &QLineEdit::editingFinished, this, [this] { edtDokpfadExit(); });
    resize(900, 560);
}

// Runs after every change of the selection: the preferred path is extended by the e-mail subfolder
// and offered together with the current text and the flag for a path set by the user. Setting the
// text from code does not emit editingFinished, so a proposal does not pass through edtDokpfadExit
// and is not taken for the user's own path.
void TdlgDokumentImport::SelectionChanged() {
    std::string proposal = PreferredDocumentPath();
    proposal = addin::WithSubFolder(proposal, emailOrdner_);
    edtDokpfad->setText(ToQString(addin::FollowProposal(FromQString(edtDokpfad->text()), proposal, pathSetByUser_)));
    edtDokpfad->setToolTip(edtDokpfad->text());
}

void TdlgDokumentImport::edtDokpfadExit() {
    if (FromQString(edtDokpfad->text()) != PreferredDocumentPath()) {
        edtDokpfad->setToolTip(edtDokpfad->text());
        pathSetByUser_ = true;
    }
}

void TdlgDokumentImport::edtDokpfadButtonClick() {
    // Browsing is for plain folders only; with an active document store the button does nothing.
    if (DocStore::IsActive()) return;
    if (Selection().empty()) {
        ShowInfo(Translate("Keine Objekte ausgewählt"), Translate("Kein Projekt oder Adresse ausgewählt."));
        return;
    }
    std::string folder = FromQString(edtDokpfad->text());
    // Only a leading "::" is refused: "::x" is dropped like a cancel, while a "::" further inside
    // the path passes.
    if (!ChooseFolder(folder) || folder.rfind("::", 0) == 0) return;
    edtDokpfad->setText(ToQString(folder));
    edtDokpfad->setToolTip(edtDokpfad->text());
    // Tells SelectionChanged that the path now comes from the user. No method of this class clears
    // the flag again.
    pathSetByUser_ = true;
}

std::string TdlgDokumentImport::ResultFileName() const {
    return addin::DocumentFileInFolder(FromQString(edtDokpfad->text()), FromQString(edtDokumentname->text()));
}

// The checks run from the selection to the folder, and the first that fails shows its message and
// leaves the dialog open. The project check comes before the empty check, so with projectRequired_
// set an empty selection gets the message about the missing project. Creating the folder comes
// last, so nothing is created for input that is refused anyway.
void TdlgDokumentImport::btnOKClick() {
    const std::string caption = Translate("Kalmor Dokument speichern");
    bool hasProject = false;
    for (TKernObject* entry : Selection()) hasProject = hasProject || addin::IsProject(entry);
    if (projectRequired_ && !hasProject) {
        ShowInfo(caption, Translate("Bitte wählen Sie mindestens ein Projekt aus."));
        return;
    }
    if (Selection().empty()) {
        ShowInfo(caption, Translate("Bitte wählen Sie mindestens ein Projekt oder eine Adresse aus."));
        return;
    }
    const std::string path = text::Trim(FromQString(edtDokpfad->text()));
    if (path.empty()) {
        ShowInfo(Translate("Dokumentpfad"), Translate("Dokumentpfad ist nicht gesetzt."));
        return;
    }
    try {
        // Called only for its exception: a name that cannot be joined to the folder raises here,
        // and its text is shown to the user. Execute calls the same method again after OK, when no
        // dialog is left to correct the name in.
        ResultFileName();
    } catch (const std::exception& e) {
        ShowInfo(Translate("Dokumentname"), e.what());
        return;
    }
    if (DocStore::CheckFolderExists(path)) {
        accept();
        return;
    }
    if (!AskYesNo(Translate("Verzeichnis nicht gefunden"),
                  Format(Translate("Das Verzeichnis %s existiert noch nicht."), {path}) + "\n" +
                      Translate("Möchten Sie dieses Verzeichnis erstellen?")))
        return;
    try {
        // The folder must exist before accept(), so a failure here keeps the dialog open and the
        // user can choose another path.
        DocStore::EnsurePath(path);
    } catch (const std::exception&) {
        ShowInfo(Translate("Verzeichnis erstellen"), Format(Translate("Das Verzeichnis %s kann nicht erstellt werden."), {path}));
        return;
    }
    accept();
}

void TdlgDokumentImport::tmrTabPageTimer() {
    if (!UsedProjectList().empty()) PageControl->setCurrentIndex(1);
}

bool TDocumentImportProxy::Execute(const Variant& arguments) {
    IDialogValues* values = DialogValuesOf(arguments);
    if (!values) throw Exception(Translate("DocumentImport: die Argumente fehlen."));
    // Every key is read and checked before anything is shown.
    const std::string name = addin::CheckedDocumentName(addin::TextKey(*values, "filename", addin::kMaxNameLength));
    const std::string betreff = addin::TextKey(*values, "betreff", addin::kMaxTextLength);
    // The presence of a key is kept apart from its value, because a missing key must leave the
    // dialog's own default alone. Without "querydocinfo" the name row simply stays as built, and
    // without "movefile" the choice stays on copying.
    const bool hasDocInfo = values->Exists("querydocinfo"), hasActType = values->Exists("queryacttype"),
               hasMoveFile = values->Exists("querymovefile");
    const bool docInfo = addin::BoolKey(*values, "querydocinfo", true);
    const bool actType = addin::BoolKey(*values, "queryacttype", true);
    const bool moveFilePanel = addin::BoolKey(*values, "querymovefile", false);
    const std::string emailOrdner = addin::CheckedSubFolder(addin::TextKey(*values, "emailordner", addin::kMaxNameLength));
    const std::string senderEmail = addin::TextKey(*values, "senderemail", addin::kMaxNameLength);
    const bool projectRequired = addin::BoolKey(*values, "doclinktoProject", false);
    const bool hasOpenActivity = values->Exists("selectOpenActivity");
    const bool openActivity = addin::BoolKey(*values, "selectOpenActivity", false);
    const std::string preselection = addin::TextKey(*values, "preselection", addin::kMaxIdsLength);
    const std::string acttype = addin::TextKey(*values, "acttype", addin::kMaxTextLength);
    const bool hasMove = values->Exists("movefile");
    const bool move = addin::BoolKey(*values, "movefile", false);

    TdlgDokumentImport dialog(AddinSystem());
    dialog.edtDokumentname->setText(ToQString(name));
    dialog.edtTitel->setText(ToQString(betreff));
    if (hasDocInfo) dialog.pnlDokInfo->setVisible(docInfo);
    if (hasActType) dialog.pnlAkttype->setVisible(actType);
    if (hasMoveFile) dialog.pnlCopyMove->setVisible(moveFilePanel);
    // Must precede PreselectIds: preselecting changes the selection, and SelectionChanged builds
    // the path proposal with this subfolder.
    dialog.SetEmailOrdner(emailOrdner);
    dialog.SetProjectRequired(projectRequired);
    if (hasOpenActivity) dialog.chkOpenActivity->setChecked(openActivity);
    dialog.SetSenderEmail(senderEmail);
    if (!text::Trim(preselection).empty()) {
        dialog.PreselectIds(preselection);
        dialog.PageControl->setCurrentIndex(1);
    } else {
        // Without a preselection the tab is chosen once the dialog's event loop runs. The dialog
        // is the timer's context object, so the callback is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(1, &dialog, [&dialog] { dialog.tmrTabPageTimer(); });
    }
    // A text that matches no activity type gives index -1, which leaves the box without a choice.
    if (!acttype.empty()) dialog.cmbAktivitaetstyp->setCurrentIndex(dialog.cmbAktivitaetstyp->findText(ToQString(acttype)));
    if (hasMove) (move ? dialog.rdoVerschieben : dialog.rdoKopieren)->setChecked(true);

    // Everything but an OK with a selection returns before the first SetItem, so the caller's
    // values stay as they were passed in.
    if (RunAddinDialog(dialog) != QDialog::Accepted || dialog.Selection().empty()) return false;
    const std::string file = dialog.ResultFileName();
    // The dialog ends with this method, but the answered list may still be in use by the caller;
    // result_ in the proxy keeps it alive until the next run.
    values->SetItem("resultlist", AddinResultList(AddinSystem(),
                                                  dialog.Selection(), result_));
    values->SetItem("filename", Variant(file));
    values->SetItem("betreff", Variant(FromQString(dialog.edtTitel->text())));
    // isVisible() would be false for every panel here, since the dialog is already closed.
    // isVisibleTo asks whether the panel would show together with the dialog, which is whether the
    // user was offered the choice. A hidden type row answers an empty text.
    values->SetItem("acttype", Variant(dialog.pnlAkttype->isVisibleTo(&dialog) ? FromQString(dialog.cmbAktivitaetstyp->currentText())
                                                                               : std::string()));
    if (dialog.pnlCopyMove->isVisibleTo(&dialog)) values->SetItem("movefile", Variant(dialog.rdoVerschieben->isChecked()));
    values->SetItem("selectOpenActivity", Variant(dialog.chkOpenActivity->isChecked()));
    return true;
}

std::unique_ptr<TDlgProxy> DocumentImportProxy() { return std::make_unique<TDocumentImportProxy>(); }

}  // namespace kalmor
