/*
 * Lets the user search for a project, choose one and settle the file name, subject, remark and
 * activity type for a document, then returns the answers through the argument keys. A search
 * refills result_, the grid shows that list through hdlProjectSearch, and the handle's cursor
 * decides which project is current and which path appears. The proxy reads and checks the incoming
 * keys before it builds the dialog. It writes keys back after the dialog was accepted with a
 * current project and the file path passed its check.
 */
#include "gui/business/office/dlgSaveDocument.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "foundation/TranslationManager.h"
#include "gui/business/office/AddinRules.h"
#include "gui/business/office/dlgAddinBase.h"
#include "gui/controls/KernGridView.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/platform/QtText.h"
#include "kern/KernSystem.h"
#include "kern/KernList.h"

namespace kalmor {

TdlgSaveDocument::TdlgSaveDocument(TKernSystem* system, QWidget* owner) : QDialog(owner), system_(system) {
    setObjectName("dlgSaveDocument");
    setWindowTitle(ToQString(Translate("Dokument speichern")));
    ShowInfo = [this](const std::string& caption, const std::string& text) {
        ShowMessageBox(this, text, caption, TMsgStyle{TMsgButtons::Ok, TMsgIcon::Information, 0});
    };
    // The list exists before the first search, so the grid can be bound to it here; btnSearchClick
    // refills this same object.
    result_.reset(TKernObjectList::CreateTypedList(system, TProjekt::StaticClass()));

    auto* outer = new QVBoxLayout(this);
    auto* search = new QGroupBox(ToQString(Translate("Projektauswahl")), this);
    auto* searchLayout = new QVBoxLayout(search);
    searchLayout->addWidget(new QLabel(ToQString(Translate("Suche in Code, Beschrieb, Betreffend:")), search));
    auto* line = new QHBoxLayout;
    edtSearch = new QLineEdit(search);
    edtSearch->setObjectName("edtSearch");
    btnSearch = new QPushButton(ToQString(Translate("Suchen")), search);
    btnSearch->setObjectName("btnSearch");
    line->addWidget(edtSearch, 1);
    line->addWidget(btnSearch);
    searchLayout->addLayout(line);
    hdlProjectSearch.SetName("hdlProjectSearch");
    grdProjekte = AddinSearchGrid(
        "grdProjekte", {{"Code", "code", 100}, {"Beschrieb", "beschrieb", 260}, {"Betreffend", "betreffend", 220}},
        renderers_);
    // Adds whole-row selection to the options AddinSearchGrid has already set instead of replacing
    // them.
    grdProjekte->Grid().SetOptions(grdProjekte->Grid().GetOptions() | goRowSelect);
    // ShowPath takes the project from the handle's cursor, not from the click, so the cursor must
    // already stand on the clicked row when OnClick runs.
    grdProjekte->Grid().OnClick = [this](TxonKernCustomGrid*) { ShowPath(); };
    ShowAddinList(hdlProjectSearch, system, result_.get());
    grdProjekte->Grid().SetKernHandle(&hdlProjectSearch);
    searchLayout->addWidget(grdProjekte, 1);
    outer->addWidget(search, 1);

    auto* save = new QGroupBox(ToQString(Translate("Speichern als")), this);
    auto* form = new QFormLayout(save);
    edtDateiname = new QLineEdit(save);
    edtDateiname->setObjectName("edtDateiname");
    edtBetreff = new QLineEdit(save);
    edtBetreff->setObjectName("edtBetreff");
    edtPfad = new QLineEdit(save);
    edtPfad->setObjectName("edtPfad");
    // The path comes from the project and is not typed; the proxy reads this text again as the
    // folder of the answered file.
    edtPfad->setReadOnly(true);
    memBemerkung = new QPlainTextEdit(save);
    memBemerkung->setObjectName("memBemerkung");
    memBemerkung->setFixedHeight(60);
    cmbAktivitaetstyp = new QComboBox(save);
    cmbAktivitaetstyp->setObjectName("cmbAktivitaetstyp");
    lblAktivitaetstyp = new QLabel(ToQString(Translate("Aktivitätstyp:")), save);
    form->addRow(ToQString(Translate("Dateiname:")), edtDateiname);
    form->addRow(ToQString(Translate("Betreff:")), edtBetreff);
    form->addRow(ToQString(Translate("Pfad:")), edtPfad);
    form->addRow(ToQString(Translate("Bemerkung:")), memBemerkung);
    form->addRow(lblAktivitaetstyp, cmbAktivitaetstyp);
    outer->addWidget(save);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(ToQString(Translate("OK")), this);
    btnOK->setObjectName("btnOK");
    btnAbbrechen = new QPushButton(ToQString(Translate("Abbrechen")), this);
    btnAbbrechen->setObjectName("btnAbbrechen");
    // Push buttons in a QDialog are auto-default, so a focused one would take over Enter. That is
    // switched off here and for OK, which leaves setDefault to decide what Enter does.
    btnAbbrechen->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);
    outer->addLayout(buttons);
    // Enter searches at first. After a search that ran, btnSearchClick hands Enter to OK, and
    // typing a new term hands it back.
    btnSearch->setDefault(true);
    btnOK->setAutoDefault(false);

    // With this property set the box stays hidden and unfilled, and Execute answers an empty
    // "acttype" under the same condition.
    if (GetBoolProperty("UseWordFiledokNotizen")) {
        lblAktivitaetstyp->hide();
        cmbAktivitaetstyp->hide();
    } else {
        TKernObject* preset = GetObjectProperty("AktivitaetstypDokument");
        for (TKernObject* typ : addin::ListOf(system, "aktivitaetstyp->orderby(bezeichnung)"))
            if (auto* t = dynamic_cast<TAktivitaetsTyp*>(typ)) {
                cmbAktivitaetstyp->addItem(ToQString(t->BezeichnungMember()->GetAsString()));
                // The item just added is the last one, so its index is the count less one: the
                // third type added gets index 2.
                if (typ == preset) cmbAktivitaetstyp->setCurrentIndex(cmbAktivitaetstyp->count() - 1);
            }
        // Qt makes the first item added to an empty box current. Without a preset this is undone,
        // so the text stays empty until the user picks a type.
        if (!preset) cmbAktivitaetstyp->setCurrentIndex(-1);
    }

    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires for the user's typing but not for setText, so filling the field from code
    // leaves the default button alone.
    connect(edtSearch, &QLineEdit::textEdited, this, [this] {
        btnSearch->setDefault(true);
        btnOK->setDefault(false);
    });
    resize(640, 560);
}

TdlgSaveDocument::~TdlgSaveDocument() {
    // The grid goes before the handle and the renderers it uses.
    grdProjekte->Grid().SetKernHandle(nullptr);
    // As a child widget the grid would otherwise live until the QDialog base is destroyed, which
    // is after the members. Deleting it here also takes it off the parent's child list, so it is
    // not deleted twice.
    delete grdProjekte;
    // result_ is declared after the handle and is therefore destroyed before it; the root is
    // dropped so that the handle does not keep a destroyed list.
    hdlProjectSearch.SetRoot(nullptr);
    hdlProjectSearch.SetOnMakeKernCurrent(nullptr);
}

void TdlgSaveDocument::btnSearchClick() {
    const std::string typed = FromQString(edtSearch->text());
    // Trimming serves the empty check alone; the search gets the text as typed, outer blanks
    // included.
    if (text::Trim(typed).empty()) {
        ShowInfo(Translate("Suchen"), Translate("Bitte geben Sie einen Suchbegriff an."));
        return;
    }
    addin::RunSearch(system_, addin::SearchCondition(true, false, typed), result_.get());
    ShowAddinList(hdlProjectSearch, system_, result_.get());
    // The first hit becomes current, so OK works without a click. ShowPath also runs without hits,
    // so the path is worked out anew after each search.
    if (result_->Count() > 0) hdlProjectSearch.SetCurrentIndex(0);
    ShowPath();
    btnOK->setDefault(true);
    btnSearch->setDefault(false);
    grdProjekte->View().setFocus();
}

TKernObject* TdlgSaveDocument::CurrentProject() const {
    return const_cast<TxonListHandle&>(hdlProjectSearch).GetCurrentKernObject();  // reads the cursor only
}

void TdlgSaveDocument::ShowPath() {
    auto* projekt = dynamic_cast<TProjekt*>(CurrentProject());
    // The cast gives nullptr both without a current object and for one that is no project; the
    // field is emptied then.
    edtPfad->setText(projekt ? ToQString(projekt->DokPfadMember()->GetAsString()) : QString());
}

bool TSaveDocumentProxy::Execute(const Variant& arguments) {
    IDialogValues* values = DialogValuesOf(arguments);
    if (!values) throw Exception(Translate("WordSaveDocument: die Argumente fehlen."));
    // A key that fails its check throws here, before a dialog exists.
    const std::string name = addin::CheckedDocumentName(addin::TextKey(*values, "filename", addin::kMaxNameLength));
    const std::string betreff = addin::TextKey(*values, "betreff", addin::kMaxTextLength);
    const std::string bemerkung = addin::TextKey(*values, "bemerkung", addin::kMaxTextLength);

    TdlgSaveDocument dialog(AddinSystem());
    dialog.edtDateiname->setText(ToQString(name));
    dialog.edtBetreff->setText(ToQString(betreff));
    dialog.memBemerkung->setPlainText(ToQString(bemerkung));
    // OK without a current project counts as a cancel: the caller gets false and no key is
    // written.
    if (RunAddinDialog(dialog) != QDialog::Accepted || !dialog.CurrentProject()) return false;
    // The user may have changed the name, so it is checked again together with the folder. This
    // comes before the first SetItem, so an exception leaves the caller's keys as they were.
    const std::string file =
        addin::DocumentFileInFolder(FromQString(dialog.edtPfad->text()), FromQString(dialog.edtDateiname->text()));
    // The list is kept in the proxy's own member, since the dialog and its list end with this
    // call.
    values->SetItem("resultlist", AddinResultList(AddinSystem(), {dialog.CurrentProject()}, result_));
    values->SetItem("filename", Variant(file));
    values->SetItem("betreff", Variant(FromQString(dialog.edtBetreff->text())));
    values->SetItem("bemerkung", Variant(FromQString(dialog.memBemerkung->toPlainText())));
    values->SetItem("acttype", Variant(GetBoolProperty("UseWordFiledokNotizen")
                                           ? std::string()
                                           : FromQString(dialog.cmbAktivitaetstyp->currentText())));
    return true;
}

std::unique_ptr<TDlgProxy> SaveDocumentProxy() { return std::make_unique<TSaveDocumentProxy>(); }

}  // namespace kalmor
