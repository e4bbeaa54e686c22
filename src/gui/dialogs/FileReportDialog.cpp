/*
 * Asks for the settings of an Office report before it runs: template, target, address, subject,
 * records to create and printing. Prepare copies the report into the controls and keeps a pointer
 * to it, btnOKClick checks the template and target and accepts, and Apply copies the controls
 * back. Prepare has to come before Apply, and the report must outlive the dialog's use of it;
 * ShowFileReportDialog keeps to that order. While the dialog is open, a typed subject goes through
 * the report into the proposed file name. The flag fileDokNotes_, read once in the constructor,
 * decides which record boxes are shown and how Prepare and Apply treat them.
 */
#include "gui/dialogs/FileReportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "app/DocStore.h"
#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/DocStore.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/dialogs/SelectOptArgDialog.h"
#include "gui/platform/QtText.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "reports/service/ReportManager.h"

namespace kalmor {
namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

// No object gives an empty text, so the address fields can be filled without a test for null.
std::string DisplayText(TKernObject* object) { return object ? object->GetStringRepresentation(1) : std::string(); }

std::string Trimmed(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }

// An empty path, a directory and a failed query all count as no file; the error_code overload
// reports a failure without throwing.
bool FileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// The activity types of the object space, by their text.
std::vector<TKernObject*> ActivityTypes(TKernSystem* system) {
    std::vector<TKernObject*> types;
    // No system, a failed evaluation, an exception and a result that is not a list all lead to an
    // empty vector, so the combo box then merely has no entries.
    if (!system) return types;
    TKernIndirectElement result;
    try {
        if (!TryEvaluateOcl(system, "aktivitaetstyp->orderby(asstring)", &result)) return types;
    } catch (const std::exception&) {
        return types;
    }
    if (auto* list = dynamic_cast<TKernObjectList*>(result.GetHeldValue()))
        for (int i = 0; i < list->Count(); ++i) types.push_back(list->GetKernObject(i));
    return types;
}

}  // namespace

TfrmFileReport::TfrmFileReport(QWidget* owner) : QDialog(owner) {
    setObjectName("frmFileReport");
    setWindowTitle(Tr("Report / Seriendruck ausführen"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    // Returns the widget with its own type, so that creating, naming and assigning it to a member
    // fit in one statement.
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(name);
        return widget;
    };

    auto* templateRow = new QHBoxLayout;
    lblVorlage = named(new QLabel(Tr("Vorlage:"), this), "lblVorlage");
    edtVorlage = named(new QLineEdit(this), "edtVorlage");
    lblVorlage->setBuddy(edtVorlage);
    btnVorlageDlg = named(new QPushButton(Tr("Aus&wählen..."), this), "btnVorlageDlg");
    templateRow->addWidget(lblVorlage);
    templateRow->addWidget(edtVorlage, 1);
    templateRow->addWidget(btnVorlageDlg);
    layout->addLayout(templateRow);

    GroupBox1 = named(new QGroupBox(Tr("Speichern unter"), this), "GroupBox1");
    auto* save = new QGridLayout(GroupBox1);
    edtSaveAs = named(new QLineEdit(GroupBox1), "edtSaveAs");
    edtFileName = named(new QLineEdit(GroupBox1), "edtFileName");
    btnSaveAsDlg = named(new QPushButton(Tr("Au&swählen..."), GroupBox1), "btnSaveAsDlg");
    save->addWidget(new QLabel(Tr("Pfad:"), GroupBox1), 0, 0);
    save->addWidget(edtSaveAs, 0, 1);
    save->addWidget(btnSaveAsDlg, 0, 2);
    save->addWidget(new QLabel(Tr("Name:"), GroupBox1), 1, 0);
    save->addWidget(edtFileName, 1, 1, 1, 2);
    layout->addWidget(GroupBox1);

    grpAdresse = named(new QGroupBox(Tr("Adresse"), this), "grpAdresse");
    auto* address = new QGridLayout(grpAdresse);
    edtDefaultAdresse = named(new QLineEdit(grpAdresse), "edtDefaultAdresse");
    edtDefaultAdresse->setReadOnly(true);
    edtAdresse = named(new QLineEdit(grpAdresse), "edtAdresse");
    edtAdresse->setReadOnly(true);
    btnAdresseSelect = named(new QToolButton(grpAdresse), "btnAdresseSelect");
    btnAdresseSelect->setText("…");
    btnAdresseSelect->setToolTip(Tr("Adresse auswählen"));
    btnAdresseRemove = named(new QToolButton(grpAdresse), "btnAdresseRemove");
    btnAdresseRemove->setText("✕");
    btnAdresseRemove->setToolTip(Tr("Adresse entfernen"));
    address->addWidget(new QLabel(Tr("Standard:"), grpAdresse), 0, 0);
    address->addWidget(edtDefaultAdresse, 0, 1, 1, 3);
    address->addWidget(new QLabel(Tr("Optional:"), grpAdresse), 1, 0);
    address->addWidget(edtAdresse, 1, 1);
    address->addWidget(btnAdresseSelect, 1, 2);
    address->addWidget(btnAdresseRemove, 1, 3);
    layout->addWidget(grpAdresse);

    grpLinks = named(new QGroupBox(Tr("Verknüpfungen"), this), "grpLinks");
    auto* links = new QGridLayout(grpLinks);
    chkmakeHistory = named(new QCheckBox(Tr("Notizeinträge erzeugen"), grpLinks), "chkmakeHistory");
    chkMakeDocLinks = named(new QCheckBox(Tr("Dokumentverknüpfungen erzeugen"), grpLinks), "chkMakeDocLinks");
    chkCreateAktivitaeten = named(new QCheckBox(Tr("Aktivitäten erzeugen"), grpLinks), "chkCreateAktivitaeten");
    chkLinkToRoot = named(new QCheckBox(Tr("auf Hauptobjekt"), grpLinks), "chkLinkToRoot");
    chkLinkToOptArg = named(new QCheckBox(Tr("auf Adresse"), grpLinks), "chkLinkToOptArg");
    // They stay disabled until UpdateLinkTargets finds a record to create, since a link target
    // means nothing without one.
    chkLinkToRoot->setEnabled(false);
    chkLinkToOptArg->setEnabled(false);
    // The records on the left, where they are linked to on the right; a
    // hidden box leaves no gap.
    auto* records = new QVBoxLayout;
    records->addWidget(chkmakeHistory);
    records->addWidget(chkMakeDocLinks);
    records->addWidget(chkCreateAktivitaeten);
    records->setAlignment(Qt::AlignTop);
    auto* targets = new QVBoxLayout;
    targets->addWidget(chkLinkToRoot);
    targets->addWidget(chkLinkToOptArg);
    targets->setAlignment(Qt::AlignTop);
    auto* boxes = new QHBoxLayout;
    boxes->addLayout(records, 1);
    boxes->addLayout(targets, 1);
    links->addLayout(boxes, 0, 0, 1, 3);
    lblBetreff = named(new QLabel(Tr("Betreff:"), grpLinks), "lblBetreff");
    edtBetreff = named(new QLineEdit(grpLinks), "edtBetreff");
    lblBetreff->setBuddy(edtBetreff);
    lblComment = named(new QLabel(Tr("Kommentar:"), grpLinks), "lblComment");
    memComment = named(new QPlainTextEdit(grpLinks), "memComment");
    // Room for four lines plus 10 pixels for the frame and margins: a line spacing of 16 gives a
    // height of 74.
    memComment->setFixedHeight(memComment->fontMetrics().lineSpacing() * 4 + 10);
    lblComment->setBuddy(memComment);
    lblAktivitaetstyp = named(new QLabel(Tr("Aktivitätstyp:"), grpLinks), "lblAktivitaetstyp");
    cmbAktivitaetstyp = named(new QComboBox(grpLinks), "cmbAktivitaetstyp");
    lblAktivitaetstyp->setBuddy(cmbAktivitaetstyp);
    links->addWidget(lblBetreff, 1, 0);
    links->addWidget(edtBetreff, 1, 1, 1, 2);
    links->addWidget(lblComment, 2, 0, Qt::AlignTop);
    links->addWidget(memComment, 2, 1, 1, 2);
    links->addWidget(lblAktivitaetstyp, 3, 0);
    links->addWidget(cmbAktivitaetstyp, 3, 1, 1, 2);
    links->setColumnStretch(1, 1);
    layout->addWidget(grpLinks);

    chkPrint = named(new QCheckBox(Tr("anschliessend ausdrucken"), this), "chkPrint");
    layout->addWidget(chkPrint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = named(new QPushButton(Tr("OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = named(new QPushButton(Tr("Abbrechen"), this), "btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // The setting chooses between two sets of controls: notes and document links, or an activity
    // with its type. Both sets exist in either case, so the other methods can use the pointers
    // without a test.
    fileDokNotes_ = GetBoolProperty("UseWordFiledokNotizen");
    chkCreateAktivitaeten->setVisible(!fileDokNotes_);
    lblAktivitaetstyp->setVisible(!fileDokNotes_);
    cmbAktivitaetstyp->setVisible(!fileDokNotes_);
    chkMakeDocLinks->setVisible(fileDokNotes_);
    chkmakeHistory->setVisible(fileDokNotes_);
    // Comes after the hiding above, so that the height hint leaves out the hidden widgets.
    resize(560, sizeHint().height());

    // OK goes to the checks and not straight to accept, so a problem can keep the dialog open.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnVorlageDlg, &QPushButton::clicked, this, [this] { btnVorlageDlgClick(); });
    connect(btnSaveAsDlg, &QPushButton::clicked, this, [this] { btnSaveAsDlgClick(); });
    connect(btnAdresseSelect, &QToolButton::clicked, this, [this] { AdresseEllipsisClick(); });
    connect(btnAdresseRemove, &QToolButton::clicked, this, [this] { AdresseRemoveClick(); });
    connect(edtSaveAs, &QLineEdit::textChanged, this, [this] { UpdateLinks(); });
    connect(edtFileName, &QLineEdit::textChanged, this, [this] { UpdateLinks(); });
    // toggled is also emitted when Prepare changes a box by code, so the link targets follow there
    // too.
    for (QCheckBox* box : {chkmakeHistory, chkMakeDocLinks, chkCreateAktivitaeten})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateLinkTargets(); });
    // textEdited is emitted for the user's typing and not for setText, so filling the field in
    // Prepare does not come through here. The subject must reach the report before FillTarget,
    // which has the report expand the save pattern.
    connect(edtBetreff, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!report_) return;
        report_->SetBetreff(text.toStdString());
        FillTarget();
    });
}

// A set Ask replaces the modal box, and its answer is used just like the result of Execute.
int TfrmFileReport::AskMessage(TxonMessageDlg& dialog, const std::string& text) {
    return Ask ? Ask(dialog, text) : dialog.Execute(text);
}

// Loads the report into the controls. The order matters in places: the combo box is filled before
// its entry is looked up, the subject is set before the target is derived, and the enabled states
// are worked out last from the finished values.
void TfrmFileReport::Prepare(TExtReport& report) {
    report_ = &report;
    root_ = report.RootObject;
    if (!fileDokNotes_) {
        cmbAktivitaetstyp->clear();
        // A report without a root object takes the types from the default system.
        for (TKernObject* type : ActivityTypes(root_ ? root_->GetKernSystem() : TKernSystem::DefaultSystem()))
            cmbAktivitaetstyp->addItem(ToQString(DisplayText(type)));
    }
    // Only a TAdresseintrag counts as the default address; with any other OptArg the default field
    // stays empty.
    defaultAdresse_ = dynamic_cast<TAdresseintrag*>(report.OptArg) ? report.OptArg : nullptr;
    edtDefaultAdresse->setText(ToQString(DisplayText(defaultAdresse_)));
    // The optional address starts out empty, so Apply falls back to the default unless the user
    // picks one.
    SetAdresse(nullptr);
    // Filling an empty combo box makes its first entry current. Index -1 undoes that, and findText
    // also returns -1 for a text it does not find, so no type is chosen by accident.
    cmbAktivitaetstyp->setCurrentIndex(report.ActivityType ? cmbAktivitaetstyp->findText(ToQString(DisplayText(report.ActivityType))) : -1);
    edtVorlage->setText(ToQString(report.TemplatePath));
    // A template that resolves to an existing file is settled, and neither field nor button lets
    // the user change it. An empty or unresolved one stays open for a choice.
    const bool fixed = !report.TemplatePath.empty() && FileExists(report.ResolveTemplatePath(report.TemplatePath));
    edtVorlage->setEnabled(!fixed);
    btnVorlageDlg->setEnabled(!fixed);
    edtBetreff->setText(ToQString(report.GetBetreff()));
    chkLinkToRoot->setChecked(report.LinkToRoot);
    chkLinkToOptArg->setChecked(report.LinkToOptArg);
    chkmakeHistory->setChecked(report.MakeNotiz);
    // MakeDokument feeds two boxes, of which the setting shows one; Apply reads the shown one.
    chkMakeDocLinks->setChecked(report.MakeDokument);
    chkCreateAktivitaeten->setChecked(report.MakeDokument);
    memComment->clear();
    chkPrint->setChecked(report.PrintFlag);
    // Emptied first, because FillTarget proposes a folder only while this field is empty.
    edtSaveAs->clear();
    FillTarget();
    // Called directly, because a setter that does not change its control emits no signal and the
    // states could be left over from before.
    UpdateLinks();
    UpdateLinkTargets();
    // Runs from the event loop, once exec has started it. The timer is bound to the dialog, so it
    // does not fire after the dialog is gone. The template gets the focus if it can be changed,
    // otherwise the subject.
    QTimer::singleShot(1, this, [this] {
        if (edtVorlage->isEnabled()) edtVorlage->setFocus();
        else if (edtBetreff->isEnabled() && grpLinks->isEnabled()) edtBetreff->setFocus();
    });
}

// Splits the expanded save pattern into folder and name: "/out/letters/Offer" gives "/out/letters"
// and "Offer". The name is written anew on each call, while a folder already in the field stays,
// so typing a subject does not undo the user's choice of folder. Without a pattern both fields are
// left alone.
void TfrmFileReport::FillTarget() {
    if (!report_ || report_->SavePattern.empty()) return;
    const std::string expanded = report_->ExpandPlaceholders(report_->SavePattern, nullptr);
    const std::filesystem::path path(expanded);
    if (edtSaveAs->text().isEmpty()) {
        // Slashes at the end are cut off, but a single "/" stays, so "/Offer" keeps the root as
        // its folder.
        std::string folder = path.parent_path().string();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        edtSaveAs->setText(ToQString(folder));
    }
    edtFileName->setText(ToQString(path.filename().string()));
}

// Records are tied to a saved document and a root object, so the whole group, subject and comment
// included, is disabled when the folder, the name or the root is absent.
void TfrmFileReport::UpdateLinks() {
    grpLinks->setEnabled(!edtSaveAs->text().isEmpty() && !edtFileName->text().isEmpty() && root_);
}

// Disabling a box keeps its check mark, and Apply reads the mark whether or not the box is
// enabled.
void TfrmFileReport::UpdateLinkTargets() {
    const bool any = chkmakeHistory->isChecked() || chkMakeDocLinks->isChecked() || chkCreateAktivitaeten->isChecked();
    chkLinkToRoot->setEnabled(any);
    chkLinkToOptArg->setEnabled(any);
}

// Pointer and text change together, so the field shows what Apply will use. Null clears both.
void TfrmFileReport::SetAdresse(TKernObject* address) {
    adresse_ = address;
    edtAdresse->setText(ToQString(DisplayText(address)));
}

void TfrmFileReport::AdresseEllipsisClick() {
    // The picker gets the root object as its context only if that is a TUserEintrag; otherwise it
    // gets null.
    TKernObject* context = dynamic_cast<TUserEintrag*>(root_) ? root_ : nullptr;
    TKernObject* chosen = nullptr;
    if (ChooseAddress) {
        chosen = ChooseAddress(context);
    } else {
        chosen = ShowSelectOptArgDialog(this, Translate("Adresse auswählen"), "Adresseintrag", context);
    }
    // A cancelled choice is null and fails the cast, as does an object of another kind, so the
    // former address stays.
    if (dynamic_cast<TAbstractAdresseintrag*>(chosen)) SetAdresse(chosen);
    if (edtBetreff->isEnabled() && grpLinks->isEnabled()) edtBetreff->setFocus();
}

void TfrmFileReport::AdresseRemoveClick() { SetAdresse(nullptr); }

void TfrmFileReport::btnVorlageDlgClick() {
    const std::string folder = GetPropertyAsString("GlobalWordTemplatePath");
    std::string chosen;
    // A set ChooseTemplate replaces the file dialog. Both ways leave chosen empty on cancel, and
    // the field then keeps its text.
    if (ChooseTemplate) {
        chosen = ChooseTemplate(folder, Trimmed(edtVorlage));
    } else {
        QFileDialog dialog(this, Tr("Vorlagendokument wählen"), ToQString(folder),
                           Tr("Word und Excel Vorlagen") + " (*.dotx *.dotm *.docx *.xltx *.xltm *.xlsx)");
        dialog.setDefaultSuffix("dotx");
        dialog.selectFile(edtVorlage->text());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first().toStdString();
    }
    if (!chosen.empty()) edtVorlage->setText(ToQString(chosen));
}

void TfrmFileReport::btnSaveAsDlgClick() {
    std::string chosen;
    if (ChooseTarget) {
        chosen = ChooseTarget(Trimmed(edtSaveAs), Trimmed(edtFileName));
    } else {
        QFileDialog dialog(this, Tr("Report / Serienbrief speichern unter"), edtSaveAs->text());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);  // OK asks
        dialog.selectFile(edtFileName->text());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first().toStdString();
    }
    if (chosen.empty()) return;
    // The answer is one full path, but the dialog keeps folder and name apart.
    const std::filesystem::path path(chosen);
    edtSaveAs->setText(ToQString(path.parent_path().string()));
    // The extension is dropped, because btnOKClick builds the target with that of the template:
    // "Letter.v2.docx" leaves "Letter.v2".
    edtFileName->setText(ToQString(path.stem().string()));
}

// Checks in order the template, the folder and an existing target. A return leaves the dialog open
// with its entries intact; accept at the end closes it but writes nothing to the report, which is
// left to Apply.
void TfrmFileReport::btnOKClick() {
    TxonMessageDlg fileNameError(this);
    fileNameError.DlgType = TMsgDlgType::mtError;
    fileNameError.Buttons = {TMsgDlgBtn::mbOK};
    // Relative or shortened entries are resolved by the report; without one, the text is tested as
    // it stands.
    const std::string resolved = report_ ? report_->ResolveTemplatePath(Trimmed(edtVorlage)) : Trimmed(edtVorlage);
    if (!FileExists(resolved)) {
        AskMessage(fileNameError, Format(Translate("Die Pfadangabe %s ist fehlerhaft."), {resolved}));
        return;
    }
    const std::string folderText = Trimmed(edtSaveAs), name = Trimmed(edtFileName);
    // With the folder or the name empty there is no target to check, and the dialog accepts. Apply
    // then writes an empty SavePath.
    if (!folderText.empty() && !name.empty()) {
        // The separator at the end lets folder and name be joined by plain concatenation below.
        const std::string folder = IncludeTrailingBackslashText(folderText);
        try {
            if (!DocStore::CheckFolderExists(folder)) {
                TxonMessageDlg dirNotFound(this);
                dirNotFound.DlgType = TMsgDlgType::mtConfirmation;
                dirNotFound.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
                // Any answer but Yes, closing the box included, leads back to the dialog.
                if (AskMessage(dirNotFound, Translate("Das Verzeichnis konnte nicht gefunden werden. Soll es erstellt "
                                                      "werden?")) != mrYes)
                    return;
            }
            // The output takes its extension from the template, so the question about overwriting
            // concerns the full file name and not just the typed one.
            const std::string extension = std::filesystem::path(resolved).extension().string();
            const std::string target = TExtReport::MakeOutputFileName(folder + name, extension);
            if (DocStore::CheckFileExists(target)) {
                TxonMessageDlg fileExists(this);
                fileExists.DlgType = TMsgDlgType::mtWarning;
                fileExists.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
                if (AskMessage(fileExists, Format(Translate("Das File %s existiert bereits. Soll es überschrieben "
                                                            "werden ?"),
                                                  {target})) == mrNo)
                    return;
            }
        } catch (const std::exception&) {
            // A check that throws, for instance on a path it cannot handle, is reported as a wrong
            // path and leaves the dialog open.
            AskMessage(fileNameError, Format(Translate("Die Pfadangabe %s ist fehlerhaft."), {folder + name}));
            return;
        }
    }
    accept();
}

// Needs an earlier Prepare, since report_ is dereferenced without a test.
void TfrmFileReport::Apply() {
    TExtReport& report = *report_;
    // The path is stored as entered; the resolved form serves only for the check in btnOKClick.
    report.TemplatePath = Trimmed(edtVorlage);
    const std::string folder = Trimmed(edtSaveAs), name = Trimmed(edtFileName);
    // Both parts are needed, else the path is empty. No extension is added here.
    report.SavePath = !folder.empty() && !name.empty() ? IncludeTrailingBackslashText(folder) + name : std::string();
    report.LinkToRoot = chkLinkToRoot->isChecked();
    report.LinkToOptArg = chkLinkToOptArg->isChecked();
    // Notes and document links refer to a saved file and so need a SavePath. An activity can be
    // created without one, so its branch takes the box alone and switches the note off.
    if (fileDokNotes_) {
        report.MakeNotiz = chkmakeHistory->isChecked() && !report.SavePath.empty();
        report.MakeDokument = chkMakeDocLinks->isChecked() && !report.SavePath.empty();
    } else {
        report.MakeDokument = chkCreateAktivitaeten->isChecked();
        report.MakeNotiz = false;
    }
    report.SetBetreff(edtBetreff->text().toStdString());
    report.SetKommentar(memComment->toPlainText().toStdString());
    // A chosen address wins; without one the default from Prepare goes back into the report.
    report.OptArg = dynamic_cast<TAbstractAdresseintrag*>(adresse_) ? adresse_ : defaultAdresse_;
    report.PrintFlag = chkPrint->isChecked();
    // The combo box holds texts and no objects, so the types are fetched again and compared by
    // text. Of several types with the same text the first is taken, and without a match the report
    // has no type.
    report.ActivityType = nullptr;
    for (TKernObject* type : ActivityTypes(root_ ? root_->GetKernSystem() : TKernSystem::DefaultSystem()))
        if (ToQString(DisplayText(type)) == cmbAktivitaetstyp->currentText()) {
            report.ActivityType = type;
            break;
        }
}

bool ShowFileReportDialog(TExtReport& report, QWidget* owner) {
    TfrmFileReport dialog(owner);
    dialog.Prepare(report);
    // The dialog object outlives exec, so Apply can still read the controls afterwards. On cancel
    // Apply is not reached.
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.Apply();
    return true;
}

void InstallFileReportDialog() {
    // Works on a copy and puts it back with one member replaced, so the other settings of the
    // Office reports survive.
    TOfficeReports office = OfficeReports();
    office.FileReportDialog = [](TExtReport& report) { return ShowFileReportDialog(report); };
    SetOfficeReports(std::move(office));
}

}  // namespace kalmor
