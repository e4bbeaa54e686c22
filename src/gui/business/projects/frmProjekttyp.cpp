/*
 * Builds the detail form of a project type and the list form of all types. The detail constructor
 * lays out two pages with TFormRows, which binds controls by expression to KernExpressionHandle,
 * so plain edits need no code here. Buttons are the exception: their handlers fetch the current
 * type, check the write right on the member concerned and then write it. Choices from outside come
 * through the shared table of Pickers(). The list form works apart from that: its buttons renumber
 * the types by "idx".
 */
#include "gui/business/projects/frmProjekttyp.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

#include "app/Debitoren.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "gui/business/projects/ProjektFormRules.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/platform/QtText.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

constexpr int kClearIcon = 26;  // the remove icon of the entry forms

// Null while the data module does not exist, so a form can be built without it.
TKernElementHandle* SystemHandle() { return dbmQOR() ? &dbmQOR()->hdlQorSystem : nullptr; }

// The text member of that name on the object; nullptr for none.
TBAString* TextMember(TKernObject* object, const std::string& name) {
    // The cast also gives null for a member of that name that is not a text, so callers need one
    // test only.
    return object ? dynamic_cast<TBAString*>(object->FindMemberByName(name)) : nullptr;
}

// A picker that takes only objects of the class T.
template <class T>
void PickInto(TKernLinkEdit* edit, const char* expression, bool sorted) {
    // The table is read when the user picks, not here, so a replaced entry takes effect on forms
    // already open. If nothing or an object of another class comes back, the reference keeps its
    // old value. The lambda stores the bare expression pointer, which must outlive the edit;
    // string literals do.
    edit->Rules().OnSelectObject = [expression, sorted](TKernObject*& object) {
        if (auto* chosen = dynamic_cast<T*>(TfrmProjekttyp::Pickers().Object(expression, sorted))) object = chosen;
    };
}

}  // namespace

TfrmProjekttyp::TPickers& TfrmProjekttyp::Pickers() {
    // Built on the first call and shared by all forms of this class. Because a reference is
    // returned, an entry that is replaced stays replaced until someone puts the old one back.
    static TPickers pickers{
        [](const std::string& expression, bool sorted) { return SelectObjectFromList(expression, nullptr, sorted); },
        [](const std::string& current, TKernObject* type) { return app::Debitoren::ChooseKonto(current, type); },
        [](const std::string& current, TKernObject* type) { return app::Debitoren::ChooseKostenstelle(current, type); },
        [](const std::string& current) { return app::Debitoren::ChooseMandant(current); },
    };
    return pickers;
}

TfrmProjekttyp::TfrmProjekttyp() {
    setObjectName("frmProjekttyp");
    resize(700, 600);
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    {
        TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
        // A caption uses row and the control beside it row++, so both share a line and the next
        // caption starts one below. Keep this pairing when adding a row.
        int row = 0;
        rows.Caption("Bezeichnung:", row, 0);
        rows.Edit("edtBezeichnung", "bezeichnung", "", false, row++, 1, 2);
        rows.Check("chkProduktiv", "Produktiv", "produktiv", row++, 1, 2);
        rows.Check("chkBearbeiterzuordnung", "Bearbeiter müssen dem Projekttyp zugeordnet sein", "bearbeiterzuordnung",
                   row++, 1, 2);
        rows.Check("chkAktiv", "Aktiv", "aktiv", row++, 1, 2);
        rows.Caption("Sprache:", row, 0);
        rows.LinkCombo("cmbSprache", "sprache", "", dbmQOR() ? &dbmQOR()->hdlLanguages : nullptr, "", {{"", 160}}, row,
                       1)
            ->setMinimumWidth(160);
        btnClearSprache = new QToolButton(pnlStandard);
        btnClearSprache->setObjectName("btnClearSprache");
        btnClearSprache->setToolTip(FormText("Entfernen"));
        // Stays visible if FormCreate finds no icon; once an icon is set, a QToolButton shows the
        // icon alone by default.
        btnClearSprache->setText(QStringLiteral("×"));
        rows.Grid()->addWidget(btnClearSprache, row++, 2, Qt::AlignLeft);
        connect(btnClearSprache, &QToolButton::clicked, this, [this] { RunReported([this] { btnClearSpracheClick(); }); });
        rows.Caption("Währung:", row, 0);
        rows.LinkCombo("cmbWaehrung", "waehrung", "", SystemHandle(), "waehrung->select(aktiv)", {{"", 160}}, row++, 1)
            ->setMinimumWidth(160);
        rows.Caption("MWST Typ:", row, 0);
        PickInto<TMWSTTyp>(rows.ObjectEdit("edtMWSTTyp", nullptr, "mwsttyp", "CascStringRendererTranslate", row++, 1),
                           "mwsttyp->select(aktiv)", true);
        QGroupBox* rates = rows.Group("Leistungsvorgaben", row++, 0, 1, 3);
        // The maximum policy keeps the group from growing beyond its size hint, leaving spare
        // height to the stretch row at the bottom.
        rates->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        {
            TFormRows rateRows(rates, &KernExpressionHandle, renderers_);
            AddRateRows(rateRows, "AnsatzRenderer");
        }
        rows.Caption("Bemerkung:", row, 0);
        rows.Memo("memBemerkung", "bemerkung", row, 1, 60, 2);
        // The memo did not advance row, so row + 1 is the empty line below it, which takes the
        // spare height.
        rows.Grid()->setRowStretch(row + 1, 1);
        rows.Grid()->setColumnStretch(2, 1);
    }

    tabBuchhaltung = new QWidget;
    tabBuchhaltung->setObjectName("tabBuchhaltung");
    PageControl->insertTab(1, tabBuchhaltung, FormText("Buchhaltung"));
    pnlBuchhaltung = AddPagePanel(tabBuchhaltung, "pnlBuchhaltung");
    // The rows and row of the first page ended with their block; counting starts again at 0 for
    // this panel.
    TFormRows rows(pnlBuchhaltung, &KernExpressionHandle, renderers_);
    int row = 0;
    rows.Caption("Werte in Schwarz, Vorgabewerte aus Systemeinstellungen.", row++, 0, 2);
    rows.Caption("Werte in grün: auf diesem Projekttyp festgelegt.", row++, 0, 2)->setStyleSheet("color: #008000");
    rows.Caption("Datenbank Fibu:", row, 0);
    // Bound to the effective value, while the button's choice goes into the type's own member.
    edtDatenbankFibu = rows.Edit("edtDatenbankFibu", "datenbankfibu", "CascStringRenderer", false, row++, 1);
    edtDatenbankFibu->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtDatenbankFibu->OnButtonClick = [this] { RunReported([this] { edtDatenbankFibuButtonClick(); }); };
    rows.Caption("Login Fibu:", row, 0);
    rows.Edit("edtLoginFibu", "loginFibu", "", false, row++, 1);
    rows.Caption("Passwort Fibu:", row, 0);
    rows.Edit("edtPasswordFibu", "passwordFibu", "", false, row++, 1)->SetPasswordChar(U'*');
    const std::pair<const char*, const char*> accounts[] = {
        {"Ertragskonto für Leistungen:", "ertragskontoleistungen"},
        {"Ertragskonto für Spesen:", "ertragskontospesen"},
        {"Ertragskonto für Auslagen:", "ertragskontoauslagen"},
        {"Sammelkonto für Debitoren", "debitorkonto"},
        {"Passivkonto für Vorschüsse", "vorschusskonto"}};
    // The order of this table is the order of AccountEdits. The expression also forms the object
    // name, for example "edt_debitorkonto", and AccountButtonClick later derives the member to
    // write from it.
    for (const auto& [caption, expression] : accounts) {
        rows.Caption(caption, row, 0);
        TKernEdit* edit =
            rows.Edit((std::string("edt_") + expression).c_str(), expression, "CascStringRenderer", false, row++, 1);
        edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        // The pointer is captured by value, so each button keeps its own edit after the loop has
        // moved on.
        edit->OnButtonClick = [this, edit] { RunReported([this, edit] { AccountButtonClick(edit); }); };
        AccountEdits.push_back(edit);
    }
    const std::pair<const char*, const char*> costCentres[] = {{"Kostenstelle Spesen:", "kostenstellespesen"},
                                                               {"Kostenstelle Leistungen:", "kostenstelleleistungen"},
                                                               {"Kostenstelle Auslagen:", "kostenstelleauslagen"}};
    for (const auto& [caption, expression] : costCentres) {
        rows.Caption(caption, row, 0);
        // No cascading renderer here, as a cost centre has no separate override member;
        // CostCentreButtonClick writes the member named by the expression.
        TKernEdit* edit = rows.Edit((std::string("edt_") + expression).c_str(), expression, "", false, row++, 1);
        edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        edit->OnButtonClick = [this, edit] { RunReported([this, edit] { CostCentreButtonClick(edit); }); };
        CostCentreEdits.push_back(edit);
    }
    rows.Caption("Zahlungskonditionen Debitoren:", row, 0);
    // The expression already sorts by code, so the pop-up is told not to sort; the other two
    // pickers pass true instead.
    PickInto<TDebiKondition>(rows.ObjectEdit("edtDebikondition", nullptr, "debikondition", "CascStringRenderer", row++, 1),
                             "debikondition->orderby(code)", false);
    rows.Caption("Zahlungstyp (für VESR Angaben):", row, 0);
    TKernLinkEdit* payment = rows.ObjectEdit("edtZahlungstyp", nullptr, "zahlungstyp", "", row++, 1);
    if (dbmMultilizer()) payment->KernProperties().SetRenderer(&dbmMultilizer()->rndTranslate());
    PickInto<TZahlungsTyp>(payment, "zahlungstyp->select(aktiv)", true);
    rows.Grid()->setColumnStretch(1, 1);
    rows.Grid()->setRowStretch(row, 1);
}

// The panels go first because their controls may use renderers_, which is destroyed right after
// this body. Left to the Qt parent, they would be deleted only in the base destructor, after the
// renderers. A deleted child leaves its parent, so nothing is deleted twice.
TfrmProjekttyp::~TfrmProjekttyp() {
    delete pnlStandard;
    delete pnlBuchhaltung;
}

void TfrmProjekttyp::FormCreate() {
    TfrmUserEintrag::FormCreate();
    const QIcon icon = IconByIndex(kClearIcon);
    if (!icon.isNull()) btnClearSprache->setIcon(icon);
}

// Null when there is no entry or it is of another class; the button handlers then do nothing.
TProjektTyp* TfrmProjekttyp::GetProjektTyp() { return dynamic_cast<TProjektTyp*>(GetEintrag()); }

void TfrmProjekttyp::btnClearSpracheClick() {
    TProjektTyp* type = GetProjektTyp();
    if (!type || !type->CheckRight(BusinessSession(), kRightWrite, "sprache")) return;
    // Null rather than some default language, so the type itself holds no choice.
    type->SpracheMember()->SetToNull();
}

void TfrmProjekttyp::AccountButtonClick(TKernEdit* sender) {
    TProjektTyp* type = GetProjektTyp();
    // The edit shows the effective value; this maps its expression to the member holding the
    // type's own value, and the right is checked on that one.
    const std::string own = OverrideMemberName(sender->KernProperties().GetExpression());
    TBAString* member = TextMember(type, own);
    // TextMember gives null for a null type, so testing member first also guards the call on type.
    if (!member || !type->CheckRight(BusinessSession(), kRightWrite, own)) return;
    // The picker starts from the type's own text, not the inherited one. Its answer is written
    // whatever it is, so a replacement that wants no change must return the text it was given.
    member->SetAsString(Pickers().Konto(member->GetAsString(), type));
}

void TfrmProjekttyp::CostCentreButtonClick(TKernEdit* sender) {
    TProjektTyp* type = GetProjektTyp();
    const std::string name = sender->KernProperties().GetExpression();
    TBAString* member = TextMember(type, name);
    if (!member || !type->CheckRight(BusinessSession(), kRightWrite, name)) return;
    member->SetAsString(Pickers().Kostenstelle(member->GetAsString(), type));
}

void TfrmProjekttyp::edtDatenbankFibuButtonClick() {
    TProjektTyp* type = GetProjektTyp();
    if (!type || !type->CheckRight(BusinessSession(), kRightWrite, "xDatenbankFibu")) return;
    // Unlike the accounts, the picker starts from the effective database, so it has a starting
    // point even when the type's own member is empty.
    type->xDatenbankFibuMember()->SetAsString(Pickers().Mandant(type->DatenbankFibuMember()->GetAsString()));
}

// ------------------------------------------------------------ the list

TfrmProjekttypList::TfrmProjekttypList() {
    setObjectName("frmProjekttypList");
    const TOrderPanel order = AddOrderPanel(MainPanel, "(erster Projekttyp ist Standard)");
    pnlOrder = order.Panel;
    btnUp = order.Up;
    btnDown = order.Down;
    connect(btnUp, &QPushButton::clicked, this, [this] { RunReported([this] { btnUpClick(); }); });
    connect(btnDown, &QPushButton::clicked, this, [this] { RunReported([this] { btnDownClick(); }); });
}

std::vector<TDesignColumn> TfrmProjekttypList::DesignColumns() {
    const auto column = [](const char* expression, const char* caption, int width) {
        TDesignColumn c;
        c.Expression = expression;
        c.Caption = Translate(caption);
        c.Width = width;
        return c;
    };
    std::vector<TDesignColumn> columns{column("bezeichnung", "Bezeichnung", 220), column("sprache", "Sprache", 90),
                                       column("waehrung", "Währung", 90), column("produktiv", "Produktiv", 70),
                                       column("aktiv", "Aktiv", 50)};
    // Column 0 is "bezeichnung", so its place in the list matters; without the multilizer module
    // the text shows untranslated.
    if (dbmMultilizer()) columns[0].Renderer = &dbmMultilizer()->rndTranslate();
    return columns;
}

void TfrmProjekttypList::MoveTyp(TKernObject* type, int delta) {
    auto* projectType = dynamic_cast<TProjektTyp*>(type);
    // Null and objects of other classes end here, so the buttons need no test of their own.
    if (!projectType) return;
    TKernSystem* system = projectType->GetKernSystem();
    // Every project type of the system takes part, not just the grid's rows. The list is temporary
    // and freed on return.
    std::unique_ptr<TKernObjectList> all(TKernObjectList::CreateTypedList(system, TProjektTyp::StaticClass()));
    if (TKernClass* types = system->GetClassByExpressionName("ProjektTyp"))
        for (int i = 0; i < types->Count(); ++i) all->AddKernObject(types->GetKernObject(i));
    IncOrderIdx(all.get(), projectType, delta, "idx");
    // A column still sorted would hide the new order.
    theGrid->Grid().ClearColumnOrders();
}

namespace {

// The grid's current element may be the object or merely hold it as its value; both forms are
// accepted.
TKernObject* Current(TKernElement* element) {
    if (auto* object = dynamic_cast<TKernObject*>(element)) return object;
    return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr);
}

}  // namespace

void TfrmProjekttypList::btnUpClick() { MoveTyp(Current(GetCurrentObject()), -1); }
void TfrmProjekttypList::btnDownClick() { MoveTyp(Current(GetCurrentObject()), 1); }

TFormClass ProjekttypFormClass() { return ProvidedFormClass<TfrmProjekttyp>(); }
TFormClass ProjekttypListFormClass() { return ProvidedFormClass<TfrmProjekttypList>(); }

}  // namespace kalmor
