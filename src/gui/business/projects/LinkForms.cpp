/*
 * Builds the detail forms from one static table of fields instead of one hand-written layout per
 * form. The constructor finds its table entry by form name, walks the fields in order and makes
 * one caption and one bound control for each, on the page grid or in the group box opened last.
 * The employee-on-a-phase form then adds its tick box and budget table below, going on from the
 * row counter the base leaves in nextRow_. Controls reach their data through KernExpressionHandle
 * and renderers_, which is why the destructor deletes the panel itself. FormCreate does what is
 * left for after construction: the button icon and the first state of the tick box.
 */
#include "gui/business/projects/LinkForms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "gui/business/projects/LinkLists.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"

namespace kalmor {

namespace {

using K = TLinkFieldKind;
constexpr const char* kAmount = "TwoDigitCurrencyRenderer";
constexpr int kRemoveIcon = 26;  // the remove icon of the entry forms

// Expense types and outlay types on a phase share this field list; only the type caption, the type
// link, its lookup and the two budget members differ. A change here alters both forms.
std::vector<TLinkField> TypePhaseLinkFields(const char* typeCaption, const char* typeLink, const char* lookup,
                                            const char* budget, const char* costBudget) {
    // The values fill TLinkField by position: kind, caption, expression, renderer, lookup, remove
    // button. A combo therefore needs "" in the renderer place before its lookup can follow.
    return {{K::TypeCombo, typeCaption, typeLink, "", lookup},
            {K::Number, "Budget:", budget, kAmount},
            {K::Number, "Kostenbudget:", costBudget, kAmount},
            {K::Edit, "Offerttext:", "offertText"},
            {K::Edit, "Bezeichnung:", "bezeichnung"},
            {K::Combo, "Bearbeiter", "bearbeiter", "", "projektbearbeiter->select(aktiv)", true},
            {K::Group, "Ansätze"},
            {K::Number, "Stückwert (intern):", "wertproeinheitint", kAmount},
            {K::Number, "Stückwert (extern):", "wertproeinheitext", kAmount},
            {K::Number, "Stückwert (Kosten):", "wertproeinheitkosten", kAmount},
            {K::Number, "Marge:", "margin"}};
}

// Built on the first call and never changed afterwards, so the pointers LinkFormOf hands out into
// it stay valid and a form can keep one in form_.
const std::vector<TLinkForm>& LinkForms() {
    // The order of the fields is the layout. A Group entry takes all rows up to the next Group
    // entry, and one with an empty caption only closes the box: in TfrmBearbeiterPhaseLink it puts
    // the level edit and the memo back on the page. A field without caption, such as "enddatum",
    // must directly follow the field it stands beside.
    static const std::vector<TLinkForm> forms{
        {"TfrmProjekttypTaetigkeitLink",
         "Tätigkeit",
         {{K::TypeCombo, "Tätigkeit:", "taetigkeit", "", "taetigkeit->select(aktiv)"},
          {K::Memo, "Bemerkungen:", "bemerkung"}}},
        {"TfrmProjekttypSpesentypLink",
         "Spesentyp",
         {{K::TypeCombo, "Spesentyp:", "spesentyp", "", "spesentyp->select(aktiv)"},
          {K::Memo, "Bemerkungen:", "bemerkung"}}},
        {"TfrmProjekttypAuslagetypLink",
         "Auslagentyp",
         {{K::TypeCombo, "Auslagentyp:", "auslagetyp", "", "auslagetyp->select(aktiv)"},
          {K::Memo, "Bemerkungen:", "bemerkung"}}},
        {"TfrmProjekttypBearbeiterLink",
         "Mitarbeiter",
         {{K::Combo, "Mitarbeiter:", "bearbeiter"},
          {K::Check, "hat Administratorrechte auf Projekten dieses Typs", "isadmin"},
          {K::Memo, "Bemerkungen:", "bemerkung"}}},
        {"TfrmBearbeiterPhaseLink",
         "Bearbeiter",
         {{K::Label, "Phase :", "phase"},
          {K::Combo, "Bearbeiter:", "bearbeiter"},
          {K::Check, "Aktiv", "aktiv"},
          {K::Group, "Stundensätze"},
          {K::Rates, "", "", "AnsatzRenderer"},
          {K::Group, ""},
          {K::LevelEdit, "Bearbeiterstufe:", "bearbeiterstufe"},
          {K::Memo, "Bemerkungen:", "bemerkung"}}},
        {"TfrmTaetigkeitPhaseLink",
         "Tätigkeit",
         {{K::TypeCombo, "Tätigkeit:", "taetigkeiten", "", "taetigkeit->select(aktiv)"},
          {K::Edit, "Bezeichnung:", "bezeichnung"},
          {K::Edit, "Offerttext:", "offertText"},
          {K::Edit, "Start-, Enddatum:", "startdatum"},
          {K::Edit, "", "enddatum"},
          {K::Check, "Aktiv", "aktiv"},
          {K::Combo, "Bearbeiter", "bearbeiter", "", "projektbearbeiter->select(aktiv)", true},
          {K::Number, "Budget Aufwand:", "planminutenint", "MinuteRenderer"},
          {K::Number, "Budget Honorare:", "planWertLeist", kAmount},
          {K::Number, "Budget Honorare intern:", "planWertInt", kAmount},
          {K::Group, "Ansätze"},
          {K::Rates, "", "", "AnsatzRenderer"},
          {K::Number, "Stückwert:", "stueckwert", kAmount}}},
        {"TfrmSpesenTypPhaseLink", "Spesentyp",
         TypePhaseLinkFields("Spesentyp:", "spesentypen", "spesentyp->select(aktiv)", "planWertSpesen",
                             "planKostenSpesen")},
        {"TfrmAuslageTypPhaseLink", "Auslagentyp",
         TypePhaseLinkFields("Auslagentyp:", "auslagetypen", "auslagetyp->select(aktiv)", "planWertAuslagen",
                             "planKostenAuslagen")},
        {"TfrmTarifstufe",
         "Tarifstufe",
         {{K::Edit, "Bezeichnung:", "bezeichnung"},
          {K::Check, "Aktiv", "aktiv"},
          {K::Number, "Sortierung:", "idx"},
          {K::Memo, "Bemerkung:", "bemerkung"}}},
    };
    return forms;
}

// For example "edt_" and "bezeichnung" give "edt_bezeichnung". Callers pass c_str() of the
// returned temporary, which lives until the end of the full call expression.
std::string ControlName(const char* prefix, const char* expression) { return std::string(prefix) + expression; }

}  // namespace

// The comparison is exact, including case. An unknown name gives nullptr, which the form
// constructor takes as "no fields".
const TLinkForm* LinkFormOf(const std::string& formName) {
    for (const TLinkForm& form : LinkForms())
        if (formName == form.FormName) return &form;
    return nullptr;
}

// The planned value is entered through the member with the x prefix, while the difference
// subtracts the sum from the member without it. The flag is true only for the "Aufwand:" row,
// whose members are minutes and not amounts.
const std::vector<TBudgetRow>& BearbeiterPhaseBudgetRows() {
    static const std::vector<TBudgetRow> rows{
        {"Leistungen", "Aufwand:", "xplanMinutenInt", "sumMinutenInt", "planMinutenInt - sumMinutenInt", true, "", nullptr},
        {"Leistungen", "Honorare:", "xplanWertExt", "sumWertExt", "planWertext - sumWertExt", false, "", nullptr},
        {"Leistungen", "Honorare intern:", "xplanWertInt", "sumWertInt", "planWertInt - sumWertInt", false, "", nullptr},
        {"Leistungen", "Kosten:", "xplanKostenLeistung", "sumKostenLeistung", "planKostenLeistung - sumKostenLeistung",
         false, "", nullptr},
        {"Spesen", "Betrag:", "xplanSpesenWert", "sumSpesenWert", "planSpesenWert - sumSpesenWert", false, "", nullptr},
        {"Spesen", "Kosten:", "xplanKostenSpesen", "sumKostenSpesen", "planKostenSpesen - sumKostenSpesen", false, "",
         nullptr},
    };
    return rows;
}

TfrmLinkForm::TfrmLinkForm(const char* formName) : form_(LinkFormOf(formName)) {
    // Drops the leading T of the class name: "TfrmTarifstufe" becomes "frmTarifstufe".
    setObjectName(QString(formName).mid(1));
    resize(600, 460);
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    // Without a table entry the panel stays empty and gets no grid layout, since that is made by
    // the TFormRows below.
    if (!form_) return;
    // Either handle is null while there is no main data module; the combos are then made with a
    // null lookup handle.
    TKernElementHandle* system = dbmQOR() ? &dbmQOR()->hdlQorSystem : nullptr;
    TKernElementHandle* employees = dbmQOR() ? &dbmQOR()->hdlBearbeiterAktiv : nullptr;
    TFormRows page(pnlStandard, &KernExpressionHandle, renderers_);
    std::unique_ptr<TFormRows> group;
    int groupRow = 0;
    // A reference, not a copy: counting rows here moves nextRow_, from which the derived form goes
    // on.
    int& row = nextRow_;
    for (const TLinkField& field : form_->Fields) {
        if (field.Kind == K::Group) {
            // Ends the previous group by dropping only its row helper; the box and its controls
            // remain in the layout.
            group.reset();
            if (*field.Caption) {
                QGroupBox* box = page.Group(field.Caption, row++, 0, 1, 3);
                box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
                box->setObjectName(QString("grp") + field.Caption);
                // The box has a grid of its own, so its rows count from 0 again, while the page
                // counter has moved on by the single row the box takes.
                group = std::make_unique<TFormRows>(box, &KernExpressionHandle, renderers_);
                groupRow = 0;
            }
            continue;
        }
        TFormRows& rows = group ? *group : page;
        // Grid and counter must be chosen together. As at is a reference, the increment at the end
        // of the loop advances the counter of the grid just used.
        int& at = group ? groupRow : row;
        if (field.Kind == K::Rates) {
            AddRateRows(rows, field.Renderer);
            continue;
        }
        // A check box carries its caption itself, so it gets no label in column 0.
        if (*field.Caption && field.Kind != K::Check) rows.Caption(field.Caption, at, 0);
        switch (field.Kind) {
        case K::Edit:
        case K::Number:
            // A field without caption goes into column 2 of the row before. In
            // TfrmTaetigkeitPhaseLink "startdatum" takes row 3 and at becomes 4; "enddatum" then
            // lands in row 3, column 2, and "Aktiv" still gets row 4. Such a field cannot be the
            // first of a grid, as at - 1 would be -1.
            rows.Edit(ControlName("edt_", field.Expression).c_str(), field.Expression, field.Renderer,
                      field.Kind == K::Number, *field.Caption ? at : at - 1, *field.Caption ? 1 : 2)
                ->setMinimumWidth(field.Kind == K::Number ? 100 : 220);
            break;
        case K::Check: rows.Check(ControlName("chk_", field.Expression).c_str(), field.Caption, field.Expression, at, 1); break;
        case K::Memo: rows.Memo(ControlName("mem_", field.Expression).c_str(), field.Expression, at, 1, 60, 2); break;
        case K::Label: rows.Value(ControlName("lbl_", field.Expression).c_str(), field.Expression, "", false, at, 1); break;
        case K::Combo:
        case K::TypeCombo: {
            // Type combos show the code of the linked object and drop down code and text; the
            // others have a single column.
            const bool typed = field.Kind == K::TypeCombo;
            const std::vector<std::pair<std::string, int>> columns =
                typed ? std::vector<std::pair<std::string, int>>{{"code", 90}, {"text", 180}}
                      : std::vector<std::pair<std::string, int>>{{"", 180}};
            // The lookup text also chooses the handle: with "projektbearbeiter->select(aktiv)" the
            // combo looks up on the system handle, with an empty one it offers what the handle of
            // active employees holds.
            TKernCombo* combo = rows.LinkCombo(ControlName("cmb_", field.Expression).c_str(), field.Expression,
                                               typed ? "code" : "", *field.Lookup ? system : employees, field.Lookup,
                                               columns, at, 1);
            combo->setMinimumWidth(180);
            if (field.RemoveButton) {
                // There is one member for this button, so a form's table may set RemoveButton on
                // one field only.
                btnRemoveBearbeiter = new QToolButton(rows.Panel());
                btnRemoveBearbeiter->setObjectName("btnRemoveBearbeiter");
                btnRemoveBearbeiter->setToolTip(FormText("Entfernen"));
                btnRemoveBearbeiter->setText(QStringLiteral("×"));
                rows.Grid()->addWidget(btnRemoveBearbeiter, at, 2, Qt::AlignLeft);
                connect(btnRemoveBearbeiter, &QToolButton::clicked, this,
                        [this] { RunReported([this] { btnRemoveBearbeiterClick(); }); });
            }
            break;
        }
        case K::LevelEdit: {
            TKernLinkEdit* edit = rows.ObjectEdit("edtBearbeiterstufe", nullptr, field.Expression, "", at, 1);
            // The object is replaced only when a TBearbeiterStufe comes back. A null answer or an
            // object of another class fails the cast and leaves the present value as it was.
            edit->Rules().OnSelectObject = [](TKernObject*& object) {
                if (TKernObject* chosen = PickBearbeiterStufe(); dynamic_cast<TBearbeiterStufe*>(chosen))
                    object = chosen;
            };
            break;
        }
        // Rates and Group never get here; both have left the loop body through continue.
        default: break;
        }
        // A row without caption goes beside the one above it (an end date).
        if (*field.Caption || field.Kind == K::Check) ++at;
    }
    // Spare width goes to column 2 and spare height to a row after the last field, which keeps the
    // fields together at the top left.
    page.Grid()->setColumnStretch(2, 1);
    page.Grid()->setRowStretch(row + 1, 1);
}

// The destructor body runs before renderers_ and the base class are destroyed, so the controls go
// while their renderers and KernExpressionHandle still exist. Deleting a child widget also takes
// it out of its parent, so Qt does not delete it a second time.
TfrmLinkForm::~TfrmLinkForm() { delete pnlStandard; }

void TfrmLinkForm::FormCreate() {
    TfrmUserEintrag::FormCreate();
    if (btnRemoveBearbeiter) {
        // Without an icon the button keeps the "×" set as its text in the constructor. Forms
        // without a remove button skip this altogether.
        const QIcon icon = IconByIndex(kRemoveIcon);
        if (!icon.isNull()) btnRemoveBearbeiter->setIcon(icon);
    }
}

void TfrmLinkForm::btnRemoveBearbeiterClick() {
    TKernObject* link = GetRootObject();
    auto* entry = dynamic_cast<TBusinessClassesRoot*>(link);
    // No root object, a root of another class or a missing write right ends the click without a
    // change. The cast of a null link gives null, so the one test covers both.
    if (!entry || !entry->CheckRight(BusinessSession(), kRightWrite, "bearbeiter")) return;
    if (auto* member = dynamic_cast<TKernSingleLink*>(link->FindMemberByName("bearbeiter"))) member->SetKernObject(nullptr);
}

// ------------------------------------------------------------ the employee on a phase

TfrmBearbeiterPhaseLink::TfrmBearbeiterPhaseLink() : TfrmLinkForm("TfrmBearbeiterPhaseLink") {
    // The cast holds because the base constructor has found the table entry for this name and laid
    // a grid on the panel. The table leaves nextRow_ at 6, so the tick box goes into row 6 and the
    // budget box into row 7.
    auto* grid = static_cast<QGridLayout*>(pnlStandard->layout());
    chkWerteAnzeigen = new QCheckBox(FormText("Werte anzeigen ?"), pnlStandard);
    chkWerteAnzeigen->setObjectName("chkWerteAnzeigen");
    grid->addWidget(chkWerteAnzeigen, nextRow_++, 1);
    // clicked is emitted for the user's clicks but not by setChecked, so code that sets the box
    // must call the handler itself, as FormCreate does.
    connect(chkWerteAnzeigen, &QCheckBox::clicked, this, [this] { RunReported([this] { chkWerteAnzeigenClick(); }); });
    auto* budget = new QGroupBox(FormText("Budget"), pnlStandard);
    budget->setObjectName("grpBudget");
    grid->addWidget(budget, nextRow_++, 0, 1, 3);
    // A second grid inside the budget box, with its own line counter, bound to the same handle as
    // the page.
    TFormRows table(budget, &KernExpressionHandle, renderers_);
    int line = 0;
    TBudgetControls made =
        AddBudgetTable(table, line, BearbeiterPhaseBudgetRows(), "MinuteRenderer", kAmount, false);
    planEdits_ = made.Plans;
    sumLabels_ = made.Sums;
    grid->setRowStretch(nextRow_, 1);
}

void TfrmBearbeiterPhaseLink::FormCreate() {
    TfrmLinkForm::FormCreate();
    chkWerteAnzeigen->setChecked(GetBoolProperty("DispPhasenSummen"));
    chkWerteAnzeigenClick();
}

// Only the handle of the sum labels is switched; the labels are not made anew, and the planned
// values stay bound whether the box is ticked or not.
void TfrmBearbeiterPhaseLink::chkWerteAnzeigenClick() {
    for (TKernLabel* label : sumLabels_)
        label->Binding().SetKernHandle(chkWerteAnzeigen->isChecked() ? &KernExpressionHandle : nullptr);
}

// Apart from TfrmBearbeiterPhaseLink these classes come from KALMOR_LINK_FORM, which passes the
// class name as the key into LinkForms(). Renaming a class without its table entry gives a form
// with an empty page.
TFormClass ProjekttypTaetigkeitLinkFormClass() { return ProvidedFormClass<TfrmProjekttypTaetigkeitLink>(); }
TFormClass ProjekttypSpesentypLinkFormClass() { return ProvidedFormClass<TfrmProjekttypSpesentypLink>(); }
TFormClass ProjekttypAuslagetypLinkFormClass() { return ProvidedFormClass<TfrmProjekttypAuslagetypLink>(); }
TFormClass ProjekttypBearbeiterLinkFormClass() { return ProvidedFormClass<TfrmProjekttypBearbeiterLink>(); }
TFormClass BearbeiterPhaseLinkFormClass() { return ProvidedFormClass<TfrmBearbeiterPhaseLink>(); }
TFormClass TaetigkeitPhaseLinkFormClass() { return ProvidedFormClass<TfrmTaetigkeitPhaseLink>(); }
TFormClass SpesenTypPhaseLinkFormClass() { return ProvidedFormClass<TfrmSpesenTypPhaseLink>(); }
TFormClass AuslageTypPhaseLinkFormClass() { return ProvidedFormClass<TfrmAuslageTypPhaseLink>(); }
TFormClass TarifstufeFormClass() { return ProvidedFormClass<TfrmTarifstufe>(); }

}  // namespace kalmor
