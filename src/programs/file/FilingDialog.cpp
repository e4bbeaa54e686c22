/*
 * Lets the user say where a file belongs, using lists read from the connected program, and turns
 * the answers into a TFilingChoice. The constructor builds the widgets, loads the lists and only
 * then connects the signals. Each combo box is paired with a vector of remote objects in the same
 * order, so a row number leads straight to its object. Choosing a project reloads the phases and
 * proposes a target folder, and changes to the required fields decide again whether OK is enabled.
 * TQtFilingUi runs the dialog modally and reads the choice while the dialog still exists.
 */
#include "programs/file/FilingDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "base/Text.h"
#include "programs/file/FilingTexts.h"

namespace kalmor::filing {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Stands in row 0 of each combo box; the code recognises "no choice" by that index, not by this
// text.
const char* const kNone = "(keine Auswahl)";

QComboBox* NewCombo(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumWidth(320);
    combo->setMaxVisibleItems(20);
    return combo;
}

}  // namespace

TFilingDialog::TFilingDialog(TKalmorHelper& kalmor, const TFilingRequest& request, QWidget* parent)
    : QDialog(parent), kalmor_(kalmor), request_(request) {
    setObjectName("TFilingDialog");
    setWindowTitle(Q(Tr("In Kalmor speichern")));
    auto* layout = new QVBoxLayout(this);
    auto* file = new QLabel(Q("Datei: " + request.SourceFile), this);
    file->setObjectName("lblDatei");
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(file);

    // The form and the folder row are created without a parent; addLayout and addRow below hand
    // them to the dialog's layout, which then owns them.
    auto* form = new QFormLayout();
    projects_.Combo = NewCombo(this, "cbProjekt");
    phases_.Combo = NewCombo(this, "cbPhase");
    addresses_.Combo = NewCombo(this, "cbAdresse");
    types_.Combo = NewCombo(this, "cbAktivitaetstyp");
    subject_ = new QLineEdit(this);
    subject_->setObjectName("edBetreff");
    subject_->setPlaceholderText(Q(request.FileName));
    folder_ = new QLineEdit(this);
    folder_->setObjectName("edZielordner");
    auto* browse = new QPushButton("...", this);
    browse->setObjectName("btnZielordner");
    browse->setFixedWidth(32);
    auto* folderRow = new QHBoxLayout();
    folderRow->addWidget(folder_);
    folderRow->addWidget(browse);
    fileName_ = new QLineEdit(Q(request.FileName), this);
    fileName_->setObjectName("edDateiname");
    form->addRow("Projekt:", projects_.Combo);
    form->addRow("Phase:", phases_.Combo);
    form->addRow("Adresse:", addresses_.Combo);
    form->addRow("Betreff:", subject_);
    form->addRow("Zielordner:", folderRow);
    form->addRow("Dateiname:", fileName_);
    form->addRow("Aktivitätstyp:", types_.Combo);
    layout->addLayout(form);
    move_ = new QCheckBox("Datei verschieben", this);
    move_->setObjectName("chkVerschieben");
    open_ = new QCheckBox("Aktivität öffnen", this);
    open_->setObjectName("chkOeffnen");
    layout->addWidget(move_);
    layout->addWidget(open_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText("OK");
    buttons_->button(QDialogButtonBox::Cancel)->setText("Abbrechen");
    layout->addWidget(buttons_);

    const TRemote& app = kalmor_.Kalmor();
    Fill(projects_, app.EvalObject("Projekt.allInstances"), {"projektnummer", "beschrieb"});
    Fill(addresses_, app.EvalObject("Adresseintrag.allInstances"), {"name"});
    Fill(types_, app.EvalObject("Aktivitaetstyp.allInstances"), {"bezeichnung"});
    // Without a list the phase box holds just the "no choice" row and stays disabled until a
    // project with phases is chosen.
    Fill(phases_, TRemote(), {});
    if (request.ActivityType.Assigned()) {
        // The preset type is found by comparing kernid values; without a match the box stays on
        // "no choice". The search starts at 1 because slot 0 holds no object.
        const std::string wanted = request.ActivityType.EvalAsString("kernid");
        for (size_t i = 1; i < types_.Objects.size(); ++i)
            if (types_.Objects[i].EvalAsString("kernid") == wanted) types_.Combo->setCurrentIndex(static_cast<int>(i));
    }

    // Connected only after the lists are filled: the first row added to an empty combo box changes
    // its index from -1 to 0, which would run ProjectChanged in the middle of the setup.
    connect(projects_.Combo, &QComboBox::currentIndexChanged, this, [this] { ProjectChanged(); });
    // The activity type is left out because it is optional and has no influence on OK.
    for (QComboBox* combo : {phases_.Combo, addresses_.Combo})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });
    for (QLineEdit* edit : {folder_, fileName_}) connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, "Zielordner", folder_->text());
        // A cancelled folder picker returns an empty string, which must not wipe the folder
        // already entered.
        if (!chosen.isEmpty()) folder_->setText(chosen);
    });
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    UpdateOk();
}

// Rebuilds box and vector together. clear() sets the index to -1, so a handler that runs during
// the refill sees no choice through Chosen.
void TFilingDialog::Fill(TEntries& entries, const TRemote& list, const std::vector<std::string>& captionMembers) {
    entries.Combo->clear();
    // The empty object in slot 0 matches the "no choice" row added below; the third entry after
    // sorting is thus row 3 and Objects[3].
    entries.Objects.assign(1, TRemote());
    std::vector<std::pair<std::string, TRemote>> found;
    // The limit is applied in the program's own order, before sorting, and bounds the number of
    // remote calls made per entry.
    const int64_t count = list.Assigned() ? std::min<int64_t>(list.Count(), kMaxFilingEntries) : 0;
    for (int64_t i = 0; i < count; ++i) {
        const TRemote object = list.Item(i);
        if (!object.Assigned()) continue;
        std::string caption = text::Trim(TRemote::TextOf(object.Call("AsString", {}, "get")));
        // Runs only when the string representation is blank. With projektnummer "12" and beschrieb
        // "Neubau" the caption becomes "12 Neubau"; with a blank projektnummer it is just
        // "Neubau".
        for (size_t m = 0; caption.empty() && m < captionMembers.size(); ++m) {
            // the first member that says something, then the others after it
            const std::string part = text::Trim(object.EvalAsString(captionMembers[m]));
            if (part.empty()) continue;
            caption = part;
            for (size_t more = m + 1; more < captionMembers.size(); ++more) {
                const std::string next = text::Trim(object.EvalAsString(captionMembers[more]));
                if (!next.empty()) caption += " " + next;
            }
        }
        found.emplace_back(caption, object);
    }
    // Sorting pairs keeps each object with its caption. Case is ignored, and entries with equal
    // captions keep the order the program gave them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return text::UpperCase(a.first) < text::UpperCase(b.first); });
    entries.Combo->addItem(kNone);
    for (const auto& [caption, object] : found) {
        entries.Combo->addItem(Q(caption));
        entries.Objects.push_back(object);
    }
    entries.Combo->setEnabled(!found.empty());
}

TRemote TFilingDialog::Chosen(const TEntries& entries) {
    const int index = entries.Combo->currentIndex();
    // Both -1 (empty box) and 0 (the "no choice" row) give an unassigned object, so callers need
    // only test Assigned().
    return index > 0 && index < static_cast<int>(entries.Objects.size()) ? entries.Objects[index] : TRemote();
}

void TFilingDialog::ProjectChanged() {
    const TRemote project = Chosen(projects_);
    Fill(phases_, project.Assigned() ? project.EvalObject("self.allephasen.list.oclastype(Projektphase)") : TRemote(),
         {"code", "beschreibung"});
    // The project's document folder, unless the user typed another one.
    const std::string folder = project.Assigned() ? project.EvalAsString("dokPfad") : std::string();
    // The field counts as untouched while it is empty or still equals the last proposal. After a
    // proposal "Projekte/A", choosing project B replaces it, whereas a typed "/tmp/x" stays. Going
    // back to no project clears an untouched proposal.
    if (folder_->text().isEmpty() || S(folder_->text()) == folderOfProject_) folder_->setText(Q(folder));
    // Must follow the comparison above, which needs the previous project's folder.
    folderOfProject_ = folder;
    UpdateOk();
}

// OK needs at least one of project, phase and address, plus a folder and a file name that are not
// blank. A "/" in the name is refused because it would move the target out of the folder shown.
void TFilingDialog::UpdateOk() {
    const bool chosen = Chosen(projects_).Assigned() || Chosen(phases_).Assigned() || Chosen(addresses_).Assigned();
    const bool named = !folder_->text().trimmed().isEmpty() && !fileName_->text().trimmed().isEmpty() &&
                       !fileName_->text().contains('/');
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(chosen && named);
}

TFilingChoice TFilingDialog::Choice() const {
    TFilingChoice choice;
    choice.IsOk = result() == QDialog::Accepted;
    // result() is Accepted only once the dialog was accepted; otherwise the default choice with
    // IsOk false goes back and no list is created in the program.
    if (!choice.IsOk) return choice;
    std::string folder = text::Trim(S(folder_->text()));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The folder's trailing slashes are gone by now, so "Projekte/X/" and "Plan.pdf" give
    // "Projekte/X/Plan.pdf".
    choice.filename = folder + "/" + text::Trim(S(fileName_->text()));
    // The list is created by the program itself and receives the chosen objects in the order
    // project, phase, address; boxes without a choice add nothing.
    choice.selectedItems = kalmor_.Kalmor().Object("CreateList", {TRemote::BStr("UserEintrag")});
    for (const TEntries* entries : {&projects_, &phases_, &addresses_}) {
        const TRemote object = Chosen(*entries);
        if (object.Assigned()) choice.selectedItems.Call("Add", {TRemote::Dispatch(object.As("IXonObject"))});
    }
    // The file name shown in an untouched subject field is only a placeholder, so the subject is
    // then empty.
    choice.subject = S(subject_->text());
    choice.MoveFile = move_->isChecked();
    choice.activityType = Chosen(types_);
    choice.openActivity = open_->isChecked();
    return choice;
}

// ------------------------------------------------------------ TQtFilingUi

bool TQtFilingUi::Ask(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Warning, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText("Ja");
    box.button(QMessageBox::No)->setText("Nein");
    // Only the Yes button gives true; closing the box counts as No.
    return box.exec() == QMessageBox::Yes;
}

void TQtFilingUi::ShowError(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Critical, Q(caption), Q(text), QMessageBox::Ok);
    box.exec();
}

std::optional<TFilingChoice> TQtFilingUi::ChooseFiling(TKalmorHelper& kalmor, const TFilingRequest& request) {
    TFilingDialog dialog(kalmor, request);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

}  // namespace kalmor::filing
