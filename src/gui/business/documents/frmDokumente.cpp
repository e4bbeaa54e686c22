/*
 * Builds the entry forms and grid lists for documents, notes and pending items and binds their
 * controls to business objects by expression name. In the entry forms the controls hang on the
 * form's own KernExpressionHandle, so one change of root object reaches them all; the filter
 * controls of the pending list are instead given their element in SetRootObject. Paper documents,
 * notes and pending items describe their pages as TField tables for BuildFields, while the file
 * document lays out its page by hand and adds click handlers that check rights or run the
 * document. What a constructor binds, the matching destructor detaches before the controls go.
 */
#include "gui/business/documents/frmDokumente.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DocStore.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/WaitCursor.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonErrors.h"
#include "gui/business/activities/FieldRows.h"
#include "gui/business/activities/frmAktivitaetList.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/controls/KernCombo.h"
#include "base/Text.h"
#include "binding/xonKernGridEdit.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/platform/Guarded.h"
#include "kern/KernAttributes.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

using fieldrows::AddRow;
using fieldrows::Bound;
using fieldrows::Unbind;

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

using fieldrows::TextOf;

// One field of a form: its caption, its control ('e' edit, 'm' memo, 'c'
// check box applied on change, 'l' label; combos: 'b' among the employees
// the user records for, 'p' among the projects the user may record on, 'v'
// among the values of the form's value set) and its member.
struct TField {
    // Goes to the label in front of the control, except for kind 'c', where the check box itself
    // carries it.
    const char* Caption;
    // A letter that BuildFields has no case for ends up as a plain edit, so a typing mistake here
    // gives no error.
    char Kind;
    // Serves twice: as the binding expression and, behind the prefix "fld", as the control's name,
    // so "betreff" gives "fldbetreff".
    const char* Expression;
};

// The fields one below the other on the page, the memos taking the height.
std::vector<QWidget*> BuildFields(QWidget* page, TKernElementHandle* root, std::initializer_list<TField> fields,
                                  TKernElementHandle* valueSet = nullptr) {
    // May be null; the employee and project combos are then created with a null list handle
    // instead of the user's lists.
    TdbmQOR* module = dbmQOR();
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    std::vector<QWidget*> controls;
    int row = 0;
    for (const TField& field : fields) {
        const std::string name = std::string("fld") + field.Expression;
        QWidget* control = nullptr;
        switch (field.Kind) {
            case 'm': {
                auto* memo = Bound<TKernMemo>(page, name.c_str(), field.Expression, root);
                // Must run before AddRow advances row, so that the stretch falls on the memo's own
                // row. For a pending item the memo is the seventh field and row 6 grows.
                grid->setRowStretch(row, 1);
                control = memo;
                break;
            }
            // The box brings its own caption, so it sits in column 1 with no label beside it. The
            // continue leaves the switch and also skips the shared end of the loop, which is why
            // this case advances row and records the control itself.
            case 'c': {
                auto* box = fieldrows::AppliedCheckBox(page, name.c_str(), field.Caption, field.Expression, root);
                grid->addWidget(box, row++, 1);
                controls.push_back(box);
                continue;
            }
            case 'l':
                control = Bound<TKernLabel>(page, name.c_str(), field.Expression, root);
                break;
            case 'b':
                control = moneyforms::LinkCombo(page, name.c_str(), field.Expression, "self", root,
                                                module ? &module->hdlBearbeiterCurrentUser : nullptr, "", {"self"});
                break;
            case 'p': {
                TKernCombo* combo = moneyforms::LinkCombo(page, name.c_str(), field.Expression, "self", root,
                                                          module ? &module->hdlCurrentUser : nullptr, "erfprojekte",
                                                          {"self", "beschrieb", "betreffend"});
                combo->Combo().DropDownWidth = 500;
                control = combo;
                break;
            }
            // Needs the caller's valueSet. It defaults to null, so a form that uses 'v' has to
            // hand over a handle that outlives the controls.
            case 'v':
                control = moneyforms::LinkCombo(page, name.c_str(), field.Expression, "", root, valueSet, "", {""});
                break;
            default:
                control = Bound<TKernEdit>(page, name.c_str(), field.Expression, root);
        }
        // Controls are recorded in table order. The forms keep this vector for unbinding, and the
        // tests read the combos back in the same order.
        AddRow(grid, row++, 0, field.Caption, control);
        controls.push_back(control);
    }
    return controls;
}

// Called from the forms' destructor bodies. These run before members and base classes are
// destroyed, so the controls and the handles they are bound to still exist here.
void UnbindAll(const std::vector<QWidget*>& controls) {
    for (QWidget* control : controls) Unbind({control});
}

using fieldrows::Column;

}  // namespace

// ------------------------------------------------------------ file document

TfrmFileDok::TOpenFolder& TfrmFileDok::OpenFolder() {
    // Created on the first call and shared by all file document forms. Since a reference is
    // returned, assigning to it replaces the opener for the whole process until it is assigned
    // again.
    static TOpenFolder open = [](const std::string& path) { DocStore::OpenFolder(path); };
    return open;
}

TfrmFileDok::TfrmFileDok() {
    setObjectName("frmFileDok");
    resize(600, 400);
    TKernElementHandle* root = &KernExpressionHandle;
    auto* grid = new QGridLayout(tabStandard);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(6);
    edtBetreff = Bound<TKernEdit>(tabStandard, "edtBetreff", "betreff", root);
    edtPfad = Bound<TKernEdit>(tabStandard, "edtPfad", "pfad", root);
    edtPfad->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    // The handler throws when the write right is missing, so it is run inside RunReported rather
    // than called bare from the control's callback. The two buttons further down do the same.
    edtPfad->OnButtonClick = [this] { RunReported([this] { edtPfadButtonClick(); }); };
    lblErstellt = Bound<TKernLabel>(tabStandard, "lblErstellt", "erstellt", root);
    lblGeaendert = Bound<TKernLabel>(tabStandard, "lblGeaendert", "geaendert", root);
    memBemerkung = Bound<TKernMemo>(tabStandard, "memBemerkung", "bemerkung", root);
    lblDokPfad = Bound<TKernLabel>(tabStandard, "lblDokPfad", "dokpfad", root);
    AddRow(grid, 0, 0, "Betreff:", edtBetreff);
    AddRow(grid, 1, 0, "Filename:", edtPfad);
    AddRow(grid, 2, 0, "Erstellt:", lblErstellt);
    AddRow(grid, 3, 0, "Geändert:", lblGeaendert);
    AddRow(grid, 4, 0, "Bemerkung:", memBemerkung);
    AddRow(grid, 5, 0, "Basis-Pfad:", lblDokPfad);
    grid->setColumnStretch(1, 1);
    // Row 4 is the row given to memBemerkung above; moving the memo means changing this number
    // too.
    grid->setRowStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    btnOrdnerOeffnen = new QPushButton(Tr("Ordner öffnen"), tabStandard);
    btnOrdnerOeffnen->setObjectName("btnOrdnerOeffnen");
    btnOeffnen = new QPushButton(Tr("Öffnen"), tabStandard);
    btnOeffnen->setObjectName("btnOeffnen");
    buttons->addWidget(btnOrdnerOeffnen);
    buttons->addStretch();
    buttons->addWidget(btnOeffnen);
    grid->addLayout(buttons, 6, 0, 1, 2);
    connect(btnOeffnen, &QPushButton::clicked, this, [this] { RunReported([this] { btnOeffnenClick(); }); });
    connect(btnOrdnerOeffnen, &QPushButton::clicked, this, [this] { RunReported([this] { btnOrdnerOeffnenClick(); }); });
    // The master entry is shown outside the grid, in pnlCustomFields, but is bound to the same
    // root handle as the fields of the page.
    auto* master = new QHBoxLayout;
    master->setContentsMargins(4, 0, 4, 0);
    master->addWidget(new QLabel(Tr("Master Objekt:"), pnlCustomFields));
    lblMasterEintrag = Bound<TKernLabel>(pnlCustomFields, "lblMasterEintrag", "mastereintrag", root);
    master->addWidget(lblMasterEintrag, 1);
    pnlCustomFields->setLayout(master);
}

// Lists the controls by hand, so one that is newly bound in the constructor has to be added here
// as well.
TfrmFileDok::~TfrmFileDok() {
    Unbind({edtBetreff, edtPfad, lblErstellt, lblGeaendert, memBemerkung, lblDokPfad, lblMasterEintrag});
}

// Gives null both when the form has no entry and when the entry is of another class; the click
// handlers then return without doing anything.
TFileDok* TfrmFileDok::GetFileDok() { return dynamic_cast<TFileDok*>(GetEintrag()); }

void TfrmFileDok::edtPfadButtonClick() {
    TFileDok* dok = GetFileDok();
    if (!dok) return;
    // The right is checked before the dialog opens, so a user who may not write the path gets the
    // error at once and not after choosing a file.
    if (!dok->CheckRight(BusinessSession(), kRightWrite, "pfad")) throw ExonMemberRightError(dok, "SetPfad", dok, "pfad");
    // Goes in as the current effective path and comes back as the choice. A cancelled dialog or an
    // empty result leaves the document untouched.
    std::string chosen = TextOf(dok->EffPfadMember());
    if (!GetGuiHelper()->SelectFile(Translate("Dokument auswählen"), TextOf(dok->DokPfadMember()), chosen, std::string()) ||
        chosen.empty())
        return;
    // The path is passed on exactly as chosen; this form does not shorten it against the base
    // folder.
    dok->SetPfad(chosen);
}

void TfrmFileDok::btnOeffnenClick() {
    TFileDok* dok = GetFileDok();
    if (!dok) return;
    BeginWaitCursor();
    // Execute can throw, for example when the file is missing. The cursor is restored on both ways
    // out, and the rethrow keeps the error visible to the caller.
    try {
        dok->Execute();
    } catch (...) {
        EndWaitCursor();
        throw;
    }
    EndWaitCursor();
}

void TfrmFileDok::btnOrdnerOeffnenClick() {
    TFileDok* dok = GetFileDok();
    if (!dok) return;
    // Reading the effective path is enough here, whereas choosing a file needs the write right on
    // "pfad".
    if (!dok->CheckRight(BusinessSession(), kRightRead, "effpfad"))
        throw ExonMemberRightError(dok, "OpenFolder", dok, "effpfad");
    const std::string path = TextOf(dok->EffPfadMember());
    // Accepts both kinds of separator. For "/a/b/plan.pdf" the last one is at index 4, and the
    // substring of length 5 gives "/a/b/". Keeping the separator means that a file directly in the
    // root yields "/" and not an empty string. A bare file name has no folder part, and nothing is
    // opened.
    const size_t last = path.find_last_of("/\\");
    if (last == std::string::npos) return;
    OpenFolder()(path.substr(0, last + 1));
}

// ------------------------------------------------------------ the other entries

TfrmPaperDok::TfrmPaperDok() {
    setObjectName("frmPaperDok");
    resize(560, 460);
    // The single memo, in row 1, takes the spare height; the other rows keep their natural size.
    Fields = BuildFields(tabStandard, &KernExpressionHandle,
                         {{"Titel:", 'e', "betreff"},
                          {"Text:", 'm', "text"},
                          {"Autor:", 'e', "autor"},
                          {"Jahr:", 'e', "jahr"},
                          {"Erscheinungsort:", 'e', "erschienenIn"},
                          {"Auflage:", 'e', "auflage"},
                          {"Sprache:", 'e', "sprache"},
                          {"Standort:", 'e', "standort"},
                          {"Nr.:", 'e', "nummer"},
                          {"Erfasst am:", 'e', "erstellung"},
                          {"Geändert am:", 'e', "aenderung"}});
}

TfrmPaperDok::~TfrmPaperDok() { UnbindAll(Fields); }

TfrmNotiz::TfrmNotiz() {
    setObjectName("frmNotiz");
    resize(560, 400);
    Fields = BuildFields(tabStandard, &KernExpressionHandle,
                         {{"Bezeichnung:", 'e', "bezeichnung"},
                          {"Erfasst am:", 'e', "datum"},
                          {"Bearbeiter:", 'b', "benutzer"},
                          {"Text:", 'm', "text"}});
}

TfrmNotiz::~TfrmNotiz() { UnbindAll(Fields); }

TfrmPendenz::TfrmPendenz() {
    setObjectName("frmPendenz");
    setWindowTitle(Tr("Pendenz"));
    resize(560, 420);
    hdlValueSetPrioritaet.SetName("hdlValueSetPrioritaet");
    hdlValueSetPrioritaet.SetValueSetName("Prioritaet");
    // Keeps the priorities in the order of their codes; sorted by text they would lose their
    // ranking.
    hdlValueSetPrioritaet.Sorted = false;
    if (dbmQOR()) hdlValueSetPrioritaet.SetKernHandle(&dbmQOR()->hdlQorSystem);
    // Comes after the name, the sort flag and the system handle, which the list is built from, and
    // before BuildFields, which binds the priority combo to this handle.
    hdlValueSetPrioritaet.BuildValueList();
    Fields = BuildFields(tabStandard, &KernExpressionHandle,
                         {{"Datum:", 'e', "datum"},
                          {"Bearbeiter:", 'b', "benutzer"},
                          {"Projekt:", 'p', "projekt"},
                          {"Termin:", 'e', "termin"},
                          {"Priorität:", 'v', "prioritaet"},
                          {"Text:", 'e', "titel"},
                          {"Bemerkung:", 'm', "bemerkung"},
                          {"Perledigt?", 'c', "erledigt"},
                          {"erledigt am:", 'e', "erledigtDatum"}},
                         &hdlValueSetPrioritaet);
}

TfrmPendenz::~TfrmPendenz() { UnbindAll(Fields); }

// ------------------------------------------------------------ the lists

TfrmDatierteList::TfrmDatierteList() {
    TdbmQOR* module = dbmQOR();
    // The object name is what the column definitions of the derived lists refer to, so renaming it
    // here means renaming it in their DesignColumns too.
    cmbBearbeiter = NewColumnCombo(&theGrid->View(), "cmbBearbeiter",
                                   module ? &module->hdlBearbeiterCurrentUser : nullptr, "", {{"self", 200}});
    TxonKernGridEditor& editor = theGridEditing->Editor();
    // Assigning the handler takes the place of whatever was set before, so the grid's general
    // defaults are called explicitly. They run first, and today's date is then written over them.
    editor.OnGetDefaultValues = [this](TxonKernCustomGrid*, const std::string& expression, TKernElement* ghost,
                                       TKernSubscriber*, bool) {
        theGridGetDefaultValues(expression, dynamic_cast<TKernMember*>(ghost));
        // Compared in upper case, so the spelling of the column's expression does not matter.
        // Other columns keep just the general defaults.
        if (text::UpperCase(expression) != "DATUM") return;
        // The new row's cell may be a real date member, which takes a date value, or some other
        // attribute standing in for it, which takes the date as text. Anything else is left alone.
        if (auto* date = dynamic_cast<TBADateTime*>(ghost)) date->SetAsDate(Today());
        else if (auto* placeholder = dynamic_cast<TKernAttribute*>(ghost)) placeholder->SetStringRepresentation(1, DateToStr(Today()));
    };
}

// For a pending list this is the second release, since its own destructor has already made the
// same call.
TfrmDatierteList::~TfrmDatierteList() { fieldrows::ReleaseColumnCombos(*this); }

TfrmDokumentList::TfrmDokumentList() {
    setObjectName("frmDokumentList");
    btnOpenDokpfad->show();
    connect(btnOpenDokpfad, &QToolButton::clicked, this, [this] { Guarded([this] { btnOpenDokpfadClick(); }); });
}

// Starts from the object the list is rooted at, not from the selected row.
void TfrmDokumentList::btnOpenDokpfadClick() { OpenParentDokPfad(GetRootObject()); }

std::vector<TDesignColumn> TfrmDokumentList::DesignColumns() {
    return {Column("erstellt", "Erstellt am", 90), Column("betreff", "Betreff / Titel", 222),
            Column("creator", "Ersteller", 109), Column("geaendert", "Zuletzt geändert", 90)};
}

TfrmNotizList::TfrmNotizList() { setObjectName("frmNotizList"); }

// The fourth argument of Column names the combo that edits the column; it must equal the object
// name set in the TfrmDatierteList constructor.
std::vector<TDesignColumn> TfrmNotizList::DesignColumns() {
    return {Column("datum", "Datum", 64), Column("bezeichnung", "Bezeichnung", 111),
            Column("benutzer", "Bearbeiters", 117, "cmbBearbeiter"), Column("text", "Text", 359)};
}

TfrmPendenzList::TfrmPendenzList() {
    setObjectName("frmPendenzList");
    setWindowTitle(Tr("Pendenzen"));
    pnlTop = new QGroupBox(Tr("Pendenzen anzeigen"), this);
    pnlTop->setObjectName("pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(6, 2, 6, 2);
    // Bound without a handle, as are the two controls after it: their element is not the list's
    // root as such but a root of the container class, which SetRootObject supplies.
    chkOffen = fieldrows::AppliedCheckBox(pnlTop, "chkOffen", "Poffen", "offen", nullptr);
    chkErledigt = fieldrows::AppliedCheckBox(pnlTop, "chkErledigt", "Perledigt", "erledigt", nullptr);
    edtBisTermin = Bound<TXonKernDatePickerEdit>(pnlTop, "edtBisTermin", "bisTermin", nullptr);
    edtBisTermin->setFixedWidth(120);
    top->addWidget(chkOffen);
    top->addWidget(chkErledigt);
    top->addSpacing(12);
    top->addWidget(new QLabel(Tr("bis Termin:"), pnlTop));
    top->addWidget(edtBisTermin);
    top->addStretch(1);
    // Relies on the base form's layout being a QVBoxLayout, as the cast is unchecked. Index 0 puts
    // the panel above the grid.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, pnlTop);
    // Stays hidden until SetRootObject meets a pending-items container.
    pnlTop->hide();

    TdbmQOR* module = dbmQOR();
    QWidget* view = &theGrid->View();
    cmbProjekt = NewColumnCombo(view, "cmbProjekt", module ? &module->hdlCurrentUser : nullptr, "erfprojekte",
                                {{"code", 120}, {"beschrieb", 190}, {"betreffend", 186}});
    hdlValueSetPrioritaet.SetName("hdlValueSetPrioritaet");
    hdlValueSetPrioritaet.SetValueSetName("Prioritaet");
    hdlValueSetPrioritaet.Sorted = false;
    if (module) hdlValueSetPrioritaet.SetKernHandle(&module->hdlQorSystem);
    hdlValueSetPrioritaet.BuildValueList();
    cmbPrioritaet = NewColumnCombo(view, "cmbPrioritaet", &hdlValueSetPrioritaet, "", {{"self", 120}});
}

// The priority combo draws on hdlValueSetPrioritaet, a member of this class that is gone by the
// time the base destructor runs. The combos are therefore released here already. The panel's
// controls are not column combos and are detached one by one.
TfrmPendenzList::~TfrmPendenzList() {
    fieldrows::ReleaseColumnCombos(*this);
    chkOffen->Binding().SetKernHandle(nullptr);
    chkErledigt->Binding().SetKernHandle(nullptr);
    edtBisTermin->Binding().SetKernHandle(nullptr);
}

void TfrmPendenzList::SetRootObject(TKernObject* root) {
    TfrmDatierteList::SetRootObject(root);
    // Null for any other root, such as a folder. The same pointer then decides visibility and
    // serves as the bound element, so switching from a container to a folder hides the panel and
    // also lets go of the old container.
    auto* container = dynamic_cast<TPendenzenContainer*>(root);
    for (QWidget* control : std::initializer_list<QWidget*>{chkOffen, chkErledigt, edtBisTermin}) {
        control->setEnabled(container != nullptr);
        control->setVisible(container != nullptr);
    }
    chkOffen->Binding().SetElement(container);
    chkErledigt->Binding().SetElement(container);
    edtBisTermin->Binding().SetElement(container);
    pnlTop->setVisible(container != nullptr);
}

// Three columns name a combo: one created by the base class and two by this constructor. The rest
// have none, and the test compares these pairs in column order.
std::vector<TDesignColumn> TfrmPendenzList::DesignColumns() {
    return {Column("datum", "Datum", 86),
            Column("prioritaet", "Priorität", 54, "cmbPrioritaet"),
            Column("termin", "Termin", 86),
            Column("titel", "Titel", 190),
            Column("projekt", "Projekt", 81, "cmbProjekt"),
            Column("benutzer", "Bearbeiter", 105, "cmbBearbeiter")};
}

// These functions hand out the class entry of each form. The form provider is expected to find the
// same classes by business class and list flag.
TFormClass FileDokFormClass() { return ProvidedFormClass<TfrmFileDok>(); }
TFormClass PaperDokFormClass() { return ProvidedFormClass<TfrmPaperDok>(); }
TFormClass NotizFormClass() { return ProvidedFormClass<TfrmNotiz>(); }
TFormClass PendenzFormClass() { return ProvidedFormClass<TfrmPendenz>(); }
TFormClass DokumentListFormClass() { return ProvidedFormClass<TfrmDokumentList>(); }
TFormClass NotizListFormClass() { return ProvidedFormClass<TfrmNotizList>(); }
TFormClass PendenzListFormClass() { return ProvidedFormClass<TfrmPendenzList>(); }

}  // namespace kalmor
