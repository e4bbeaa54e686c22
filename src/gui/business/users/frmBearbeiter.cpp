/*
 * Builds the employee form in code and connects its controls to the shown employee. Controls are
 * bound by expressions to KernExpressionHandle, so showing another employee through SetRootObject
 * needs no rebuilding of the pages. Button handlers fetch the employee through Bearbeiter(), check
 * the right on the member they touch, let Pick or a chooser ask the user, and then write to the
 * employee. The queue queSpecialTabs decides which of the extra pages are visible; it is set up in
 * the constructor, started in FormCreate and stopped first in the destructor.
 */
#include "gui/business/users/frmBearbeiter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/business/users/UserFormRules.h"
#include "gui/business/users/dlgPassword.h"
#include "gui/business/users/frmBerechtigungen.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernListBox.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

// Gives nullptr for a missing element, for an element without a value and for a value that is not
// an object, so callers need to test only the result.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

// Without the dbmQOR module the combo gets a null handle instead of a pointer into a module that
// does not exist.
TKernElementHandle* SystemHandle() { return dbmQOR() ? &dbmQOR()->hdlQorSystem : nullptr; }

}  // namespace

// One slot shared by all forms of this class. It starts empty, and Pick then opens its own
// choosers; once filled, it answers for every kind of choice.
TfrmBearbeiter::TPick& TfrmBearbeiter::PickObject() {
    static TPick pick;
    return pick;
}

TfrmBearbeiter::TRunPasswordDialog& TfrmBearbeiter::RunPasswordDialog() {
    // Shared by all forms like PickObject, but filled from the start: exec() returns only after
    // the dialog is closed, which btnSetPasswordClick relies on for its local dialog.
    static TRunPasswordDialog run = [](TdlgPassword& dialog) { dialog.exec(); };
    return run;
}

// The order of the build steps is the order of the tabs: groups, rights, accounting, each added
// behind the pages PageControl already has.
TfrmBearbeiter::TfrmBearbeiter() : queSpecialTabs(this) {
    setObjectName("frmBearbeiter");
    setWindowTitle(FormText("Bearbeiter"));
    resize(720, 600);
    BuildStandard();
    BuildGruppen();
    tabBerechtigungen = new QWidget;
    tabBerechtigungen->setObjectName("tabBerechtigungen");
    // Only the outermost widget of a page is listed. The panel and the rights editor are its
    // descendants and are deleted with it by Qt.
    ownWidgets_.push_back(tabBerechtigungen);
    PageControl->addTab(tabBerechtigungen, FormText("Berechtigungen"));
    pnlBerechtigungen = AddPagePanel(tabBerechtigungen, "pnlBerechtigungen");
    frmBerechtigungenBenutzer = new TfrmBerechtigungen(pnlBerechtigungen);
    frmBerechtigungenBenutzer->setObjectName("frmBerechtigungenBenutzer");
    auto* rights = new QVBoxLayout(pnlBerechtigungen);
    rights->setContentsMargins(0, 0, 0, 0);
    rights->addWidget(frmBerechtigungenBenutzer);
    BuildBuchhaltung();
    queSpecialTabs.Name = "queSpecialTabs";
    // The callback must be in place before FormCreate activates the queue.
    queSpecialTabs.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queSpecialTabsMakeKernCurrent(subscriber, resubscribe);
    };
}

TfrmBearbeiter::~TfrmBearbeiter() {
    // The queue's callback reaches into PageControl and the tabs, so it is switched off before any
    // of them is deleted.
    queSpecialTabs.SetActive(false);
    // The controls before the handles and renderers they are bound to.
    for (QWidget* widget : ownWidgets_) delete widget;
    // fltVisibleGruppen is declared after hdlAvailGruppen and is therefore destroyed before it.
    // The handle has to let go of the filter here, or it would keep a pointer to a dead object for
    // a moment.
    hdlAvailGruppen.SetKernFilter(nullptr);
    hdlAvailGruppen.SetKernHandle(nullptr);
    hdlMitgliedGruppen.SetKernHandle(nullptr);
}

// Gives nullptr while no entry is shown or when the entry is of another class; the handlers test
// for this before they do anything.
TProjektbearbeiter* TfrmBearbeiter::Bearbeiter() { return dynamic_cast<TProjektbearbeiter*>(GetEintrag()); }

void TfrmBearbeiter::BuildStandard() {
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    ownWidgets_.push_back(pnlStandard);
    // Captions go to columns 0 and 2, their fields to 1 and 3, and row advances only with the last
    // field of a line. "Login Name:" and "Stufe:" thus share row 0, "Name:" and "Kürzel:" row 1.
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    int row = 0;
    rows.Caption("Login Name:", row, 0);
    rows.Edit("edtLoginName", "loginname", "", false, row, 1);
    rows.Caption("Stufe:", row, 2);
    // The combo writes the employee's stufe, while its choices come from the system object: the
    // active levels in the order of idx.
    TKernCombo* stufe = rows.LinkCombo("cmbStufe", "stufe", "", SystemHandle(),
                                       "bearbeiterstufe->select(aktiv)->orderby(idx)", {{"", 160}}, row++, 3);
    // The renderer belongs to dbmMultilizer; without that module the combo keeps its own
    // rendering.
    if (dbmMultilizer()) stufe->Combo().KernProperties().SetRenderer(&dbmMultilizer()->rndTranslate());
    rows.Caption("Name:", row, 0);
    rows.Edit("edtName", "name", "", false, row, 1);
    rows.Caption("Kürzel:", row, 2);
    rows.Edit("edtKuerzel", "kuerzel", "", false, row++, 3);
    rows.Caption("Eintritt per :", row, 0);
    rows.Edit("edtEintrittPer", "eintrittper", "", false, row, 1);
    rows.Caption("Austritt per :", row, 2);
    rows.Edit("edtAustrittPer", "austrittper", "", false, row++, 3);
    btnSetPassword = new QPushButton(FormText("Passwort ändern..."), pnlStandard);
    btnSetPassword->setObjectName("btnSetPassword");
    connect(btnSetPassword, &QPushButton::clicked, this, [this] { RunReported([this] { btnSetPasswordClick(); }); });
    rows.Grid()->addWidget(btnSetPassword, row++, 1, Qt::AlignLeft);
    {
        // The group box takes a whole row of the outer grid, four columns wide, and has its own
        // grid inside, where rows count from 0 again.
        QGroupBox* group = rows.Group("Stundensätze", row++, 0, 1, 4);
        TFormRows rates(group, &KernExpressionHandle, renderers_);
        AddRateRows(rates);
    }
    {
        QGroupBox* group = rows.Group("Korrespondenz Angaben:", row++, 0, 1, 4);
        TFormRows letter(group, &KernExpressionHandle, renderers_);
        letter.Caption("Name:", 0, 0);
        letter.Edit("edtBriefName", "briefname", "CascStringRenderer", false, 0, 1);
        letter.Caption("Email-Adresse:", 1, 0);
        letter.Edit("edtBriefEmail", "briefemail", "", false, 1, 1);
        letter.Caption("Konto-Nummer:", 2, 0);
        letter.Edit("edtKontonummer", "kontonummer", "", false, 2, 1);
        letter.Grid()->setColumnStretch(1, 1);
    }
    rows.Caption("Teamleiter:", row, 0);
    edtTeamleiter = rows.ObjectEdit("edtTeamleiter", nullptr, "teamleiter", "", row, 1);
    // The handler only replaces the object passed by reference; it does not write to the employee
    // itself. The second argument tells Pick which choice is being made, as team leader and deputy
    // share one handler.
    edtTeamleiter->Rules().OnSelectObject = [this](TKernObject*& object) {
        RunReported([&] { edtTeamleiterSelectObject(object, "Teamleiter"); });
    };
    rows.Caption("Erfassungswährung:", row, 2);
    edtWaehrung = rows.ObjectEdit("edtWaehrung", nullptr, "xwaehrung", "", row++, 3);
    // Unlike the team leader, deputy and address, the currency takes over the button clicks
    // themselves, so its handlers check the right and write to the employee on their own.
    edtWaehrung->Rules().OnButtonClick = [this] { RunReported([this] { edtWaehrungButtonClick(); }); };
    edtWaehrung->Rules().OnRemoveButtonClick = [this] { RunReported([this] { edtWaehrungRemoveButtonClick(); }); };
    rows.Caption("Stellvertreter:", row, 0);
    edtStellvertreter = rows.ObjectEdit("edtStellvertreter", nullptr, "stellvertreter", "", row, 1);
    edtStellvertreter->Rules().OnSelectObject = [this](TKernObject*& object) {
        RunReported([&] { edtTeamleiterSelectObject(object, "Stellvertreter"); });
    };
    chkAktiv = rows.Check("chkAktiv", "Aktiv?", "aktiv", row++, 3);
    rows.Caption("Adresse:", row, 0);
    edtAdresse = rows.ObjectEdit("edtAdresse", nullptr, "adresse", "", row++, 1, 3);
    edtAdresse->Rules().OnSelectObject = [this](TKernObject*& object) {
        RunReported([&] { edtAdresseSelectObject(object); });
    };
    rows.Grid()->setColumnStretch(1, 1);
    rows.Grid()->setColumnStretch(3, 1);
    // By now row is 9, one past the address in row 8. This empty row takes the spare height and
    // keeps the fields together at the top.
    rows.Grid()->setRowStretch(row, 1);
}

void TfrmBearbeiter::BuildGruppen() {
    tabGruppen = new QWidget;
    tabGruppen->setObjectName("tabGruppen");
    ownWidgets_.push_back(tabGruppen);
    PageControl->addTab(tabGruppen, FormText("Bearbeitergruppen"));
    hdlAvailGruppen.SetName("hdlAvailGruppen");
    hdlAvailGruppen.SetKernHandle(&KernExpressionHandle);
    // The groups the employee already has are subtracted, so a group stands in one list or the
    // other. Adding or removing a membership changes both expressions, and no handler has to move
    // entries between the lists.
    hdlAvailGruppen.SetExpression("BenutzerGruppe.allinstances->orderby(bezeichnung)->difference(self.gruppen)");
    // Only the groups the logged-in user may see.
    fltVisibleGruppen.OnFilter = [](TKernDirectElement* element) {
        // An element that is not a group fails the cast and is left out as well.
        auto* group = dynamic_cast<TBenutzerGruppe*>(ObjectOf(element));
        return group && group->CheckObjectVisible();
    };
    hdlAvailGruppen.SetKernFilter(&fltVisibleGruppen);
    hdlMitgliedGruppen.SetName("hdlMitgliedGruppen");
    hdlMitgliedGruppen.SetKernHandle(&KernExpressionHandle);
    hdlMitgliedGruppen.SetExpression("gruppen->orderby(bezeichnung)");

    auto* page = new QGridLayout(tabGruppen);
    page->setContentsMargins(12, 12, 12, 12);
    auto* note = new QLabel(FormText("Durch Mitgliedschaft in Bearbeitergruppen lassen sich die "
                                     "Zugriffsberechtigungen eines Bearbeiters beeinflussen."),
                            tabGruppen);
    note->setWordWrap(true);
    page->addWidget(note, 0, 0, 1, 3);
    page->addWidget(new QLabel(FormText("verfügbare Gruppen:"), tabGruppen), 1, 0);
    page->addWidget(new QLabel(FormText("Mitglied in Gruppen:"), tabGruppen), 1, 2);
    lstAvailGruppen = new TKernListBox(tabGruppen, "lstAvailGruppen");
    lstAvailGruppen->setObjectName("lstAvailGruppen");
    lstAvailGruppen->SetKernHandle(&hdlAvailGruppen);
    // A double click runs the same handler as the ">>" button, with the same checks; the other
    // list does so with "<<".
    lstAvailGruppen->OnDblClick = [this] { RunReported([this] { btnGruppeAddClick(); }); };
    lstMitgliedGruppen = new TKernListBox(tabGruppen, "lstMitgliedGruppen");
    lstMitgliedGruppen->setObjectName("lstMitgliedGruppen");
    lstMitgliedGruppen->SetKernHandle(&hdlMitgliedGruppen);
    lstMitgliedGruppen->OnDblClick = [this] { RunReported([this] { btnGruppeRemoveClick(); }); };
    page->addWidget(lstAvailGruppen, 2, 0);
    page->addWidget(lstMitgliedGruppen, 2, 2);
    auto* middle = new QVBoxLayout;
    btnGruppeAdd = new QPushButton(">>", tabGruppen);
    btnGruppeAdd->setObjectName("btnGruppeAdd");
    btnGruppeRemove = new QPushButton("<<", tabGruppen);
    btnGruppeRemove->setObjectName("btnGruppeRemove");
    connect(btnGruppeAdd, &QPushButton::clicked, this, [this] { RunReported([this] { btnGruppeAddClick(); }); });
    connect(btnGruppeRemove, &QPushButton::clicked, this, [this] { RunReported([this] { btnGruppeRemoveClick(); }); });
    middle->addStretch(1);
    middle->addWidget(btnGruppeAdd);
    middle->addWidget(btnGruppeRemove);
    middle->addStretch(1);
    page->addLayout(middle, 2, 1);
    page->setColumnStretch(0, 1);
    page->setColumnStretch(2, 1);
    page->setRowStretch(2, 1);
}

void TfrmBearbeiter::BuildBuchhaltung() {
    tabBuchhaltung = new QWidget;
    tabBuchhaltung->setObjectName("tabBuchhaltung");
    ownWidgets_.push_back(tabBuchhaltung);
    PageControl->addTab(tabBuchhaltung, FormText("Buchhaltung"));
    TFormRows rows(tabBuchhaltung, &KernExpressionHandle, renderers_);
    int row = 0;
    rows.Caption("Geben Sie hier nur etwas an, falls Sie die entsprechenden Systemeinstellungen und die", row++, 0, 2);
    rows.Caption("Einstellungen auf Projekt / Tätigkeit / Spesencode für diesen Bearbeiter überschreiben wollen.",
                 row++, 0, 2);
    const struct {
        const char* caption;
        const char* name;
        const char* expression;
        // Chooses the chooser in KontoButtonClick: true for the two cost centres, false for the
        // two accounts.
        bool costCentre;
    } accounts[] = {
        {"Ertragskonto für Leistungen:", "edtErtragskontoLeistungen", "ertragskontoleistungen", false},
        {"Ertragskonto für Spesen:", "edtErtragskontoSpesen", "ertragskontospesen", false},
        {"Kostenstelle Leistungen:", "edtKostenstelleLeistungen", "kostenstelleleistungen", true},
        {"Kostenstelle Spesen:", "edtKostenstelleSpesen", "kostenstellespesen", true},
    };
    for (const auto& account : accounts) {
        rows.Caption(account.caption, row, 0);
        TKernEdit* edit = rows.Edit(account.name, account.expression, "", false, row++, 1);
        edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        const bool costCentre = account.costCentre;
        // The outer lambda copies edit and costCentre because it runs long after this loop has
        // ended. The inner one may take references, since it is used within the same call.
        edit->OnButtonClick = [this, edit, costCentre] { RunReported([&] { KontoButtonClick(edit, costCentre); }); };
        accountEdits.push_back(edit);
    }
    QGroupBox* group = rows.Group("Externe Lohnbuchhaltung", row++, 0, 1, 2);
    TFormRows payroll(group, &KernExpressionHandle, renderers_);
    payroll.Caption("Mitarbeiter-NR:", 0, 0);
    payroll.Edit("edtLohnNr", "lohnnr", "", false, 0, 1)->setFixedWidth(160);
    payroll.Grid()->setColumnStretch(2, 1);
    // The two note lines use rows 0 and 1, the four accounts 2 to 5 and the payroll group 6, so
    // the stretch falls on the empty row 7.
    rows.Grid()->setRowStretch(row, 1);
    rows.Grid()->setColumnStretch(1, 1);
}

void TfrmBearbeiter::FormCreate() {
    TfrmUserEintrag::FormCreate();
    // Started last, after the base class has created its part of the form, since the callback
    // works on the finished pages.
    queSpecialTabs.SetActive(true);
}

void TfrmBearbeiter::SetRootObject(TKernObject* object) {
    // The base call comes first: Bearbeiter() reads the entry through it, and the lines below must
    // see the new employee and not the previous one.
    TfrmUserEintrag::SetRootObject(object);
    // SetUser gets nullptr when the new object is not an employee, so the rights editor does not
    // go on showing the one before.
    frmBerechtigungenBenutzer->SetUser(Bearbeiter());
    TProjektbearbeiter* employee = Bearbeiter();
    // The button is off without an employee or without the right to write passwd. This is set only
    // when the root object changes, which is why the click handler asks again.
    btnSetPassword->setEnabled(employee && userforms::MayWriteMember(employee, "passwd"));
}

void TfrmBearbeiter::queSpecialTabsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    // Subscriptions are placed only when the queue asks for them; otherwise watch is null and the
    // rules just give their answer.
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    TKernElement* root = KernExpressionHandle.GetValueElement();
    // The root is watched before the employee test below. A form that shows no employee yet is
    // thus still told when its value changes, and the pages are then judged again.
    if (watch && root) root->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    auto* employee = dynamic_cast<TProjektbearbeiter*>(ObjectOf(root));
    // Without an employee the three pages keep the visibility they had.
    if (!employee) return;
    PageControl->setTabVisible(PageControl->indexOf(tabBerechtigungen), userforms::ShowsBerechtigungen(watch));
    // The right on one member, ertragskontoleistungen, decides for the whole page. The choosers on
    // the page still check the member of their own field.
    PageControl->setTabVisible(PageControl->indexOf(tabBuchhaltung),
                               userforms::MayWriteMember(employee, "ertragskontoleistungen", watch));
    PageControl->setTabVisible(PageControl->indexOf(tabGruppen), userforms::MayWriteMember(employee, "gruppen", watch));
}

// "Waehrung" and "Adresse" have their own choosers; any other text, so "Teamleiter" and
// "Stellvertreter", falls through to the list of active employees. The result is a plain
// TKernObject, and the callers cast it to the class they need.
TKernObject* TfrmBearbeiter::Pick(const std::string& which) {
    if (PickObject()) return PickObject()(this, which);
    if (which == "Waehrung") return SelectObjectFromList("waehrung->select(aktiv)", nullptr, false);
    if (which == "Adresse")
        return ShowSqlSearchDialog(TSqlSearchDialogKind::Adressen, Translate("Mitarbeiteradresse wählen"),
                                   "Adresseintrag", "", "", "", nullptr, false, false, this);
    return SelectObjectFromList("projektbearbeiter->select(aktiv)", nullptr, true);
}

void TfrmBearbeiter::btnSetPasswordClick() {
    TProjektbearbeiter* employee = Bearbeiter();
    if (!employee || !userforms::MayWriteMember(employee, "passwd")) return;
    TProjektbearbeiter* login = CurrentLogin();
    // The name stays empty both for the user's own password and when nobody is logged in. Only a
    // login that differs from the shown employee is named.
    const std::string name = login && login != employee ? login->GetStringRepresentation(1) : std::string();
    // The dialog lives on the stack and ends with this method, so a replacement for
    // RunPasswordDialog must be done with it when it returns.
    TdlgPassword dialog(this, employee, name);
    RunPasswordDialog()(dialog);
}

void TfrmBearbeiter::btnGruppeAddClick() {
    TProjektbearbeiter* employee = Bearbeiter();
    // The group is the current element of the list's handle. An empty list or no current element
    // gives nullptr, and the click then does nothing.
    auto* group = dynamic_cast<TBenutzerGruppe*>(ObjectOf(hdlAvailGruppen.GetCurrentElement()));
    if (!employee || !group || !userforms::MayWriteMember(employee, "gruppen")) return;
    // Only the association is changed; the group object itself stays as it is.
    employee->gruppenMember()->AddKernObject(group);
}

void TfrmBearbeiter::btnGruppeRemoveClick() {
    TProjektbearbeiter* employee = Bearbeiter();
    auto* group = dynamic_cast<TBenutzerGruppe*>(ObjectOf(hdlMitgliedGruppen.GetCurrentElement()));
    if (!employee || !group || !userforms::MayWriteMember(employee, "gruppen")) return;
    // Takes the group out of the employee's memberships without deleting it, so it can appear
    // among the available groups again.
    employee->gruppenMember()->Remove(group);
}

void TfrmBearbeiter::edtTeamleiterSelectObject(TKernObject*& object, const std::string& which) {
    // A cancelled choice or an object of another class leaves object as the caller passed it; it
    // is not set to null.
    if (auto* chosen = dynamic_cast<TProjektbearbeiter*>(Pick(which))) object = chosen;
}

void TfrmBearbeiter::edtWaehrungButtonClick() {
    TProjektbearbeiter* employee = Bearbeiter();
    if (!employee || !userforms::MayWriteMember(employee, "xwaehrung")) return;
    // A cancelled choice keeps the present currency. Emptying the field is left to
    // edtWaehrungRemoveButtonClick.
    if (auto* currency = dynamic_cast<TWaehrung*>(Pick("Waehrung"))) employee->SetxwaehrungObject(currency);
}

void TfrmBearbeiter::edtWaehrungRemoveButtonClick() {
    TProjektbearbeiter* employee = Bearbeiter();
    if (!employee || !userforms::MayWriteMember(employee, "xwaehrung")) return;
    employee->SetxwaehrungObject(nullptr);
}

void TfrmBearbeiter::edtAdresseSelectObject(TKernObject*& object) {
    if (auto* chosen = dynamic_cast<TAdresseintrag*>(Pick("Adresse"))) object = chosen;
}

void TfrmBearbeiter::KontoButtonClick(TKernEdit* edit, bool costCentre) {
    TProjektbearbeiter* employee = Bearbeiter();
    if (!employee || !edit) return;
    // The edit's expression serves as the member name for the rights check as well. This works
    // because each account edit is bound to a plain member name such as "kostenstellespesen"; a
    // longer path would not name a member of the employee.
    const std::string member = edit->KernProperties().GetExpression();
    if (!userforms::MayWriteMember(employee, member)) return;
    // The chooser starts from the present text. Its answer is written to the member's element
    // under the same representation, 1, in which the text was read.
    const std::string current = employee->EvaluateExpressionAsString(member, 1);
    const std::string chosen = costCentre ? moneyforms::ChooseCostCentre(current) : moneyforms::ChooseAccount(current);
    if (TKernDirectElement* target = employee->EvaluateExpressionAsDirectElement(member))
        target->SetStringRepresentation(1, chosen);
}

// Adds four rows that are bound by member name to whatever object the handle of rates shows, so
// the object must have all four members. The link form uses it for its own rates.
void AddRateRows(TFormRows& rates) {
    const struct {
        const char* caption;
        const char* name;
        const char* expression;
        const char* note;
    } fields[] = {
        {"Ansatz Extern:", "edtAnsatzExt", "ansatzext", ""},
        {"Ansatz Kosten:", "edtAnsatzKosten", "ansatzkosten", "Normkostensatz"},
        {"Ansatz Bearbeiter:", "edtAnsatzBearbeiter", "ansatzbearbeiter", "interner Stundensatz (Lohn)"},
        {"Tagespauschale:", "edtTagespauschaleExt", "tagespauschaleext", ""},
    };
    int r = 0;
    for (const auto& field : fields) {
        rates.Caption(field.caption, r, 0);
        rates.Edit(field.name, field.expression, "AnsatzRenderer", true, r, 1)->setFixedWidth(100);
        // An empty note adds no caption: row 0 has only its label and field, while row 1 also gets
        // "Normkostensatz" in column 2.
        if (*field.note) rates.Caption(field.note, r, 2);
        ++r;
    }
    rates.Grid()->setColumnStretch(2, 1);
}

TFormClass BearbeiterFormClass() { return ProvidedFormClass<TfrmBearbeiter>(); }

}  // namespace kalmor
