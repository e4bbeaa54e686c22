/*
 * Lays out the project form in code and handles its pickers. The constructor builds the pages and
 * binds most controls to the form's expression handle, so they follow whichever project becomes
 * the root. FormCreate then shows or hides parts by settings and member visibility and starts the
 * query that watches the accounting page. The budget page is the exception: its plan edits are
 * bound on the first visit and its sums only while a box is ticked. Picker clicks go through a
 * replaceable table of choosers and write to the project after a check of the write right.
 */
#include "gui/business/projects/frmProjekt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Debitoren.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/ExtensionKinds.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/business/projects/FormRows.h"
#include "gui/business/projects/ProjektFormRules.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "gui/platform/QtText.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

// The renderer of the main data module's translation module; none without.
TKernRenderer* TranslateRenderer() { return dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr; }

// Null without the main data module; callers that set it on a handle test for that first.
TKernElementHandle* SystemHandle() { return dbmQOR() ? &dbmQOR()->hdlQorSystem : nullptr; }
TKernElementHandle* ActiveEmployees() { return dbmQOR() ? &dbmQOR()->hdlBearbeiterAktiv : nullptr; }

// Writes text into the string member of the project after the write check.
void WriteChecked(TProjekt* project, const std::string& member, const std::string& text) {
    // The right is checked before the target is looked up, so a refused write changes nothing. The
    // error names the setter: for "xDatenbankFibu" it says "SetxDatenbankFibu".
    if (!project->CheckRight(BusinessSession(), kRightWrite, member))
        throw ExonMemberRightError(project, "Set" + member, project, member);
    // An expression without a direct element is passed over and no value is written.
    if (TKernDirectElement* target = project->EvaluateExpressionAsDirectElement(member))
        target->SetStringRepresentation(1, text);
}


}  // namespace

// One table shared by all project forms and returned by reference: an entry replaced here takes
// effect at the next click in any of them. The initialisers are matched by position, so their
// order must follow the members of TPickers.
TfrmProjekt::TPickers& TfrmProjekt::Pickers() {
    static TPickers pickers{
        [](const std::string& current, TKernObject* object) { return app::Debitoren::ChooseKonto(current, object); },
        [](const std::string& current, TKernObject* object) {
            return app::Debitoren::ChooseKostenstelle(current, object);
        },
        [](const std::string& current, TKernObject* object) { return app::Debitoren::ChooseDebitor(current, object); },
        [](const std::string& current) { return app::Debitoren::ChooseMandant(current); },
        // No outside address system offers a chooser of its own here: the
        // reference stays.
        [](const std::string& current) { return current; },
        [] { return TExtensionKinds::HasAdressLinkExtension(); },
        [](QWidget* owner, const std::string& title) {
            return ShowSqlSearchDialog(TSqlSearchDialogKind::Adressen, title, "Adresseintrag", "", "", "", nullptr, true,
                                       false, owner);
        },
        [](const std::string& expression, bool sorted) { return SelectObjectFromList(expression, nullptr, sorted); },
    };
    return pickers;
}

// Renderers and the interval handle are prepared before the pages, because the controls receive
// pointers to them. The order of the Build calls is also the order in which the new tabs are
// added. The query gets only its callback here; it stays off until FormCreate.
TfrmProjekt::TfrmProjekt() : queBuchhaltung(this) {
    setObjectName("frmProjekt");
    resize(760, 600);
    MakeRuleRenderer(rndWeiterleiten, [](TKernElement* e, TKernSubscriber* s) { return WeiterleitenText(e, s); });
    MakeRuleRenderer(rndResourcePlanPhases,
                     [](TKernElement* e, TKernSubscriber* s) { return ResourcePlanPhasesText(e, s); });
    hdlValueSetRechnungsIntervall.SetName("hdlValueSetRechnungsIntervall");
    hdlValueSetRechnungsIntervall.SetValueSetName("RechnungsIntervall");
    hdlValueSetRechnungsIntervall.Sorted = false;
    if (TKernElementHandle* system = SystemHandle()) hdlValueSetRechnungsIntervall.SetKernHandle(system);

    BuildStandard();
    BuildWeitereInfo();
    BuildBudget();
    BuildAdressen();
    BuildVorgaben();
    BuildBuchhaltung();

    queBuchhaltung.Name = "queBuchhaltung";
    queBuchhaltung.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queBuchhaltungMakeKernCurrent(subscriber, resubscribe);
    };
}

TfrmProjekt::~TfrmProjekt() {
    // Switched off first, so that no callback can reach the tab widget while the pages are being
    // deleted.
    queBuchhaltung.SetActive(false);
    // The controls before the handles and renderers they are bound to.
    for (QWidget* widget : ownWidgets_) delete widget;
    // The handle is cut from the system handle, which belongs to the data module and not to this
    // form.
    hdlValueSetRechnungsIntervall.SetKernHandle(nullptr);
}

// Null while the form has no entry or one of another type, so each handler tests the result.
TProjekt* TfrmProjekt::GetProjekt() { return dynamic_cast<TProjekt*>(GetEintrag()); }

// ------------------------------------------------------------ the pages

void TfrmProjekt::BuildStandard() {
    // Form pages go into ownWidgets_ for the destructor. Add only outermost widgets: a child of a
    // listed one would be deleted twice.
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    ownWidgets_.push_back(pnlStandard);
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    QGridLayout* grid = rows.Grid();
    // The grid has two caption and field pairs per line, in columns 0 to 1 and 2 to 3. The last
    // control of a line advances row, so a new field must go before the one with row++.
    int row = 0;
    rows.Caption("Projekt-Code:", row, 0);
    rows.Edit("edtCode", "code", "", false, row++, 1);
    lblKunde = rows.Caption("Kunde:", row, 0);
    edtKunde = rows.ObjectEdit("edtKunde", nullptr, "kunde", "", row, 1, 3);
    edtKunde->Rules().OnButtonClick = [this] { RunReported([this] { SelectAdresse("kunde", "Kunde auswählen"); }); };
    // Shares the grid cell of edtKunde, which is why row was not advanced there. It stays hidden
    // until FormCreate decides which of the two is shown.
    edtExtAdresseStandard = ExtAdresseEdit(pnlStandard, "edtExtAdresseStandard");
    grid->addWidget(edtExtAdresseStandard, row++, 1, 1, 3);
    edtExtAdresseStandard->hide();
    rows.Caption("Betreffend:", row, 0);
    rows.Memo("memBetreffend", "betreffend", row++, 1, 40, 3);
    rows.Caption("Projektbeschrieb:", row, 0);
    rows.Memo("memBeschrieb", "beschrieb", row++, 1, 40, 3);
    rows.Caption("Rechnungsintervall:", row, 0);
    rows.LinkCombo("cbxRechnungsintervall", "rechnungsintervall", "", &hdlValueSetRechnungsIntervall, "", {{"", 150}},
                   row, 1);
    rows.Caption("Projektleiter:", row, 2);
    rows.LinkCombo("cbxProjektleiter", "projektleiter", "", ActiveEmployees(), "", {{"", 180}}, row++, 3);
    rows.Caption("Projekttyp:", row, 0);
    // The lookup runs on the system handle and offers the active types in idx order. The drop-down
    // list style allows only a choice from the list, no free text.
    TKernCombo* typ = rows.LinkCombo("cbxProjekttyp", "typ", "", SystemHandle(), "projekttyp->select(aktiv)->orderby(idx)",
                                     {{"", 180}}, row, 1);
    typ->Combo().Style = TxonKernComboStyle::csDropDownList;
    if (TKernRenderer* translate = TranslateRenderer()) typ->Combo().KernProperties().SetRenderer(translate);
    lblHB = rows.Caption("Hauptbearbeiter:", row, 2);
    cbxHB = rows.LinkCombo("cbxHB", "hB", "", ActiveEmployees(), "", {{"", 180}}, row++, 3);
    rows.Caption("Tarifstufe:", row, 0);
    TKernCombo* level = rows.LinkCombo("cbxTarifstufe", "tarifstufe", "", SystemHandle(),
                                       "tarifstufe->select(aktiv)->orderby(idx)", {{"", 180}}, row, 1);
    if (TKernRenderer* translate = TranslateRenderer()) level->Combo().KernProperties().SetRenderer(translate);
    lblHBStv = rows.Caption("Hauptbearb. Stv.:", row, 2);
    cbxHBStv = rows.LinkCombo("cbxHBStv", "hBStv", "", ActiveEmployees(), "", {{"", 180}}, row++, 3);
    rows.Caption("Währung:", row, 0);
    rows.LinkCombo("cbxWaehrung", "waehrung", "", SystemHandle(), "waehrung->select(aktiv)", {{"", 120}}, row, 1);
    lblSekr = rows.Caption("Sekretariat:", row, 2);
    cbxSekr = rows.LinkCombo("cbxSekr", "sekr", "", ActiveEmployees(), "", {{"", 180}}, row++, 3);
    rows.Caption("Sprache:", row, 0);
    // Without the data module the combo gets no list handle.
    rows.LinkCombo("cbxSprache", "sprache", "", dbmQOR() ? &dbmQOR()->hdlLanguages : nullptr, "", {{"", 120}}, row, 1);
    rows.Check("chkAktiv", "Aktiv", "aktiv", row++, 3);
    rows.Caption("MWST:", row, 0);
    edtMWST = rows.ObjectEdit("edtMWST", nullptr, "mwsttyp", "CascStringRendererTranslate", row, 1);
    // The field shows "mwsttyp", but both buttons change the project's own "xmwsttyp".
    edtMWST->Rules().OnButtonClick = [this] { RunReported([this] { edtMWSTButtonClick(); }); };
    edtMWST->Rules().OnRemoveButtonClick = [this] { RunReported([this] { edtMWSTRemoveClick(); }); };
    {
        // Rate and code sit in a small grid of their own, so their narrow cells do not disturb the
        // column widths of the page; it fills columns 2 and 3 beside the VAT field.
        auto* vat = new QWidget(pnlStandard);
        TFormRows values(vat, &KernExpressionHandle, renderers_);
        values.Grid()->setContentsMargins(0, 0, 0, 0);
        values.Caption("Satz:", 0, 0);
        values.Value("lblMwstSatz", "mwstsatz", "AnsatzRenderer", true, 0, 1)->setMinimumWidth(50);
        values.Caption("%", 0, 2);
        values.Caption("Code:", 0, 3);
        values.Value("lblMwstCode", "mwstcode", "", false, 0, 4)->setMinimumWidth(60);
        values.Grid()->setColumnStretch(4, 1);
        grid->addWidget(vat, row++, 2, 1, 2);
    }
    rows.Caption("Bemerkungen:", row, 0);
    rows.Memo("memBemerkung", "bemerkung", row, 1, 0, 3);
    // The remarks line takes all spare height of the page.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

// Shows the name of the outside address, while the button writes its reference. Read-only prevents
// typing into the name, so a change comes only through the picker. Used on the standard page and
// again on the address page.
TKernEdit* TfrmProjekt::ExtAdresseEdit(QWidget* parent, const char* name) {
    auto* edit = new TKernEdit(parent, name);
    edit->setObjectName(name);
    edit->KernProperties().SetExpression("extAdressname");
    edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edit->SetReadOnly(true);
    edit->OnButtonClick = [this] { RunReported([this] { edtExtAdresseButtonClick(); }); };
    edit->Binding().SetKernHandle(&KernExpressionHandle);
    return edit;
}

void TfrmProjekt::BuildWeitereInfo() {
    // The inherited page must have a vertical box layout; the cast is not checked.
    auto* info = static_cast<QVBoxLayout*>(tabZusatzfelder->layout());
    pnlProjektnummer = new QWidget(tabZusatzfelder);
    pnlProjektnummer->setObjectName("pnlProjektnummer");
    ownWidgets_.push_back(pnlProjektnummer);
    {
        TFormRows rows(pnlProjektnummer, &KernExpressionHandle, renderers_);
        rows.Grid()->setContentsMargins(4, 0, 4, 0);
        rows.Caption("Projektnummer:", 0, 0);
        rows.Edit("edtProjektnummer", "projektnummer", "", false, 0, 1)->setFixedWidth(200);
        rows.Caption("Aktiviert durch:", 0, 2);
        lblAktivierer = rows.Value("lblAktivierer", "aktivierer", "", false, 0, 3);
        rows.Grid()->setColumnStretch(3, 1);
    }
    // Placed right below the inherited panel. If that panel were not in the layout, indexOf would
    // give -1 and the new one would land at index 0, at the top.
    info->insertWidget(info->indexOf(pnlDokPfad) + 1, pnlProjektnummer);
    pnlVerflechtungen = new QGroupBox(FormText("Verflechtungen:"), tabZusatzfelder);
    pnlVerflechtungen->setObjectName("pnlVerflechtungen");
    ownWidgets_.push_back(pnlVerflechtungen);
    {
        TFormRows rows(pnlVerflechtungen, &KernExpressionHandle, renderers_);
        rows.Caption("Verflechtungen", 0, 0);
        rows.Memo("memVerflechtungen", "verflechtungen", 1, 0, 50);
        rows.Caption("Gegenparteien:", 0, 1);
        rows.Memo("memGegenverflechtungen", "gegenverflechtungen", 1, 1, 50);
    }
    // The position is looked up anew, because the insertion above may have shifted the panels.
    info->insertWidget(info->indexOf(pnlInOrdnern) + 1, pnlVerflechtungen);
}

void TfrmProjekt::BuildBudget() {
    tabBudget = new QWidget;
    tabBudget->setObjectName("tabBudget");
    ownWidgets_.push_back(tabBudget);
    // The tab widget becomes the parent of the page, which has none when it is created.
    PageControl->addTab(tabBudget, FormText("Budget"));
    auto* page = new QVBoxLayout(tabBudget);
    auto* table = new QWidget(tabBudget);
    table->setObjectName("pnlBudget");
    page->addWidget(table);
    // Unbound until the page is shown and "Werte anzeigen ?" is ticked.
    TFormRows rows(table, nullptr, renderers_);
    int row = 0;
    // No flat-rate boxes, as the project rows carry no flag. The edits and labels are kept for
    // binding them later, separately from each other.
    TBudgetControls budget = AddBudgetTable(rows, row, ProjektBudgetRows(), "CascMinuteRenderer", "CascCurrencyRenderer", false);
    planEdits_ = budget.Plans;
    sumLabels_ = budget.Sums;
    chkWerteAnzeigen = new QCheckBox(FormText("Werte anzeigen ?"), table);
    chkWerteAnzeigen->setObjectName("chkWerteAnzeigen");
    // The clicked signal comes from the user only, not from setChecked. Code that sets the box
    // must therefore call the handler itself, as SetRootObject and PageControlChange do.
    connect(chkWerteAnzeigen, &QCheckBox::clicked, this, [this] { RunReported([this] { chkWerteAnzeigenClick(); }); });
    rows.Grid()->addWidget(chkWerteAnzeigen, row, 1, 1, 3);
    rows.Grid()->setColumnStretch(5, 1);
    page->addStretch(1);
}

// The customer can be picked here as well as on the standard page; both fields are bound to the
// same member, "kunde". The whole page is hidden when outside addresses are in use.
void TfrmProjekt::BuildAdressen() {
    tabAdressen = new QWidget;
    tabAdressen->setObjectName("tabAdressen");
    ownWidgets_.push_back(tabAdressen);
    PageControl->addTab(tabAdressen, FormText("Adressen"));
    TFormRows rows(tabAdressen, &KernExpressionHandle, renderers_);
    int row = 0;
    rows.Caption("Kunde:", row, 0);
    TKernLinkEdit* kunde = rows.ObjectEdit("edtKundeAdressen", nullptr, "kunde", "", row++, 1);
    kunde->Rules().OnButtonClick = [this] { RunReported([this] { SelectAdresse("kunde", "Kunde auswählen"); }); };
    rows.Caption("Rechnung an:", row, 0);
    // Bound directly to the "x" member, so it shows the project's own invoice address and is empty
    // when none is set.
    TKernLinkEdit* invoice = rows.ObjectEdit("edtRechnungsadresse", nullptr, "xRechnungsadresse", "", row++, 1);
    invoice->Rules().OnButtonClick = [this] {
        RunReported([this] { SelectAdresse("xRechnungsadresse", "Rechnungsadresse auswählen"); });
    };
    rows.Caption("Auftraggeber:", row, 0);
    TKernLinkEdit* client = rows.ObjectEdit("edtAuftraggeber", nullptr, "auftraggeber", "", row++, 1);
    client->Rules().OnButtonClick = [this] {
        RunReported([this] { SelectAdresse("auftraggeber", "Auftraggeber auswählen"); });
    };
    // Visibility is decided each time the page is opened, by whether an address link extension is
    // present.
    pnlExtAdresse = new QWidget(tabAdressen);
    pnlExtAdresse->setObjectName("pnlExtAdresse");
    auto* ext = new QHBoxLayout(pnlExtAdresse);
    ext->setContentsMargins(0, 0, 0, 0);
    lblExtAdresse = new QLabel(FormText("externe Adresse:"), pnlExtAdresse);
    edtExtAdresse = ExtAdresseEdit(pnlExtAdresse, "edtExtAdresse");
    auto* remove = new QPushButton(FormText("Entfernen"), pnlExtAdresse);
    remove->setObjectName("btnExtAdresseRemove");
    connect(remove, &QPushButton::clicked, this, [this] { RunReported([this] { edtExtAdresseRemoveClick(); }); });
    ext->addWidget(lblExtAdresse);
    ext->addWidget(edtExtAdresse, 1);
    ext->addWidget(remove);
    rows.Grid()->addWidget(pnlExtAdresse, row++, 0, 1, 2);
    rows.Caption("Adresstext auf Rechnung:", row, 0, 2);
    ++row;
    rows.Memo("memRechnungsadresstext", "rechnungsadresstext", row, 0, 0, 2)->SetReadOnly(true);
    rows.Grid()->setRowStretch(row, 1);
    rows.Grid()->setColumnStretch(1, 1);
}

void TfrmProjekt::BuildVorgaben() {
    tabVorgaben = new QWidget;
    tabVorgaben->setObjectName("tabVorgaben");
    ownWidgets_.push_back(tabVorgaben);
    PageControl->addTab(tabVorgaben, FormText("Vorgaben"));
    TFormRows page(tabVorgaben, &KernExpressionHandle, renderers_);
    {
        QGroupBox* group = page.Group("Leistungen", 0, 0);
        TFormRows rows(group, &KernExpressionHandle, renderers_);
        AddRateRows(rows, "CascAnsatzRenderer");
    }
    {
        QGroupBox* group = page.Group("Rechnungstellung", 1, 0);
        TFormRows rows(group, &KernExpressionHandle, renderers_);
        auto* text = new QLabel(
            FormText("Definieren Sie hier die Vorgaben, mit denen Rechnungen für dieses Projekt erzeugt werden sollen."),
            group);
        text->setWordWrap(true);
        rows.Grid()->addWidget(text, 0, 0, 1, 5);
        int row = 1;
        rows.Check("chkRechProforma", "Proforma Rechnung?", "rechProforma", row++, 0);
        rows.Check("chkRechPauschal", "Pauschale Rechnung?", "rechPauschal", row, 0);
        rows.Caption("Pauschalbetrag:", row, 1);
        rows.Edit("edtRechPauschalbetrag", "rechPauschalbetrag", "TwoDigitCurrencyRenderer", true, row++, 2)
            ->setFixedWidth(110);
        rows.Check("chkRechPauschalspesen", "Spesenpauschale?", "rechPauschalspesen", row, 0);
        rows.Caption("Prozent:", row, 1);
        rows.Edit("edtRechPauschalSpesenProzent", "rechPauschalSpesenProzent", "TwoDigitCurrencyRenderer", true, row, 2)->setFixedWidth(110);
        rows.Caption("Betrag:", row, 3);
        rows.Edit("edtRechPauschalSpesenBetrag", "rechPauschalSpesenBetrag", "TwoDigitCurrencyRenderer", true, row++, 4)->setFixedWidth(110);
        rows.Check("chkRechUseSpesen", "Speseneinträge?", "rechUseSpesen", row++, 0);
        rows.Check("chkRechRabatt", "Rabatt?", "rechRabatt", row, 0);
        rows.Caption("Prozent:", row, 1);
        rows.Edit("edtRechRabattProzent", "rechRabattProzent", "TwoDigitCurrencyRenderer", true, row, 2)->setFixedWidth(110);
        rows.Caption("Betrag:", row, 3);
        rows.Edit("edtRechRabattBetrag", "rechRabattBetrag", "TwoDigitCurrencyRenderer", true, row++, 4)->setFixedWidth(110);
        rows.Grid()->setColumnStretch(5, 1);
    }
    {
        auto* panel = new QWidget(tabVorgaben);
        page.Grid()->addWidget(panel, 2, 0);
        TFormRows rows(panel, &KernExpressionHandle, renderers_);
        AddWeiterleitenRow(rows, 0, &rndWeiterleiten);
        rows.Caption("Planungsebene für Ressourcenplanung:", 1, 0);
        rows.Value("lblResourcePlanPhases", "resourceplanphases", &rndResourcePlanPhases, false, 1, 1);
        // The label beside it shows the value in force; the box edits the override and needs the
        // grayed state for "not set here".
        rows.Check("chkResourcePlanPhases", "Phasen?", "xResourcePlanPhases", 1, 2)->AllowGrayed = true;
        rows.Caption("Zahlungskonditionen Debitoren:", 2, 0);
        edtDebiKondition = rows.ObjectEdit("edtDebiKondition", nullptr, "debikondition", "CascStringRenderer", 2, 1, 2);
        edtDebiKondition->Rules().OnButtonClick = [this] { RunReported([this] { edtDebiKonditionButtonClick(); }); };
        edtDebiKondition->Rules().CascadingLink = true;
        rows.Grid()->setColumnStretch(3, 1);
    }
    page.Grid()->setRowStretch(3, 1);
}

void TfrmProjekt::BuildBuchhaltung() {
    tabBuchhaltung = new QWidget;
    tabBuchhaltung->setObjectName("tabBuchhaltung");
    ownWidgets_.push_back(tabBuchhaltung);
    PageControl->addTab(tabBuchhaltung, FormText("Buchhaltung"));
    TFormRows rows(tabBuchhaltung, &KernExpressionHandle, renderers_);
    int row = 0;
    rows.Caption("Werte in Schwarz, Vorgabewerte aus Systemeinstellungen oder Projekttyp.", row++, 0, 2);
    rows.Caption("Werte in grün: auf diesem Projekt festgelegt.", row++, 0, 2)->setStyleSheet("color: #008000");
    // Adds one caption and edit and moves on a line, since row is captured by reference. The
    // ellipsis button is the default; fields without a picker must switch it off, as login and
    // password do.
    const auto field = [&](const char* caption, const char* name, const char* expression) {
        QLabel* label = rows.Caption(caption, row, 0);
        TKernEdit* edit = rows.Edit(name, expression, "CascStringRenderer", false, row++, 1);
        edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        return std::pair{label, edit};
    };
    edtDatenbankFibu = field("Datenbank Fibu:", "edtDatenbankFibu", "datenbankfibu").second;
    edtDatenbankFibu->OnButtonClick = [this] { RunReported([this] { edtDatenbankFibuButtonClick(); }); };
    field("Login Fibu:", "edtLoginFibu", "loginFibu").second->SetButtonStyle(TKernEditButtonStyle::bbsNone);
    TKernEdit* password = field("Passwort Fibu:", "edtPasswordFibu", "passwordFibu").second;
    password->SetButtonStyle(TKernEditButtonStyle::bbsNone);
    password->SetPasswordChar(U'*');
    // The label is kept along with the edit because FormCreate hides both together.
    std::tie(lblPersonenkonto, edtPersonenkonto) = field("Personenkonto:", "edtPersonenkonto", "personenkonto");
    edtPersonenkonto->OnButtonClick = [this] { RunReported([this] { edtPersonenkontoButtonClick(); }); };
    const struct {
        const char* caption;
        const char* name;
        const char* expression;
        bool costCentre;
    } accounts[] = {
        {"Ertragskonto für Leistungen:", "edtErtragskontoLeistungen", "ertragskontoleistungen", false},
        {"Ertragskonto für Spesen:", "edtErtragskontoSpesen", "ertragskontospesen", false},
        {"Ertragskonto für Auslagen:", "edtErtragskontoAuslagen", "ertragskontoauslagen", false},
        {"Sammelkonto für Debitoren", "edtDebitorkonto", "debitorkonto", false},
        {"Passivkonto für Vorschüsse", "edtVorschusskonto", "vorschusskonto", false},
        {"Kostenstelle Spesen:", "edtKostenstelleSpesen", "kostenstellespesen", true},
        {"Kostenstelle Leistungen:", "edtKostenstelleLeistungen", "kostenstelleleistungen", true},
        {"Kostenstelle Auslagen:", "edtKostenstelleAuslagen", "kostenstelleauslagen", true},
    };
    for (const auto& account : accounts) {
        TKernEdit* edit = field(account.caption, account.name, account.expression).second;
        const bool costCentre = account.costCentre;
        // The edit and the flag are copied into the handler, as the loop's variables are gone by
        // the time of a click. One handler serves all accounts and finds the member through the
        // edit's expression.
        edit->OnButtonClick = [this, edit, costCentre] { RunReported([&] { AccountButtonClick(edit, costCentre); }); };
        accountEdits_.push_back(edit);
    }
    rows.Caption("Zahlungstyp (für VESR Angaben):", row, 0);
    edtZahlungstyp = rows.ObjectEdit("edtZahlungstyp", nullptr, "zahlungstyp", "CascStringRendererTranslate", row++, 1);
    edtZahlungstyp->Rules().OnButtonClick = [this] { RunReported([this] { edtZahlungstypButtonClick(); }); };
    edtZahlungstyp->Rules().CascadingLink = true;
    rows.Grid()->setRowStretch(row, 1);
    rows.Grid()->setColumnStretch(1, 1);
}

// ------------------------------------------------------------ creation and root

void TfrmProjekt::FormCreate() {
    // The inherited creation runs first, then this form adjusts visibility on top of it.
    TfrmUserEintrag::FormCreate();
    // Caption and combo are switched as a pair, so a hidden member leaves no lone caption behind.
    const std::pair<const char*, std::pair<QWidget*, QWidget*>> people[] = {
        {"HB", {lblHB, cbxHB}}, {"HBSTV", {lblHBStv, cbxHBStv}}, {"SEKR", {lblSekr, cbxSekr}}};
    for (const auto& [member, controls] : people) {
        const bool visible = TProjekt::CheckMemberVisible(member);
        controls.first->setVisible(visible);
        controls.second->setVisible(visible);
    }
    pnlVerflechtungen->setVisible(GetBoolProperty("ShowVerflechtungen") && TProjekt::CheckMemberVisible("VERFLECHTUNGEN"));
    // Read once and without a subscriber: a form that is already open keeps its layout when the
    // setting changes. With the setting on, the customer field gives way to the outside address,
    // and the address page and the personal account are hidden.
    const bool external = UseExtAdressen();
    lblKunde->setText(FormText(external ? "Adresse:" : "Kunde:"));
    edtKunde->setVisible(!external);
    edtExtAdresseStandard->setVisible(external);
    lblExtAdresse->setVisible(!external);
    PageControl->setTabVisible(PageControl->indexOf(tabAdressen), !external);
    lblPersonenkonto->setVisible(!external);
    edtPersonenkonto->setVisible(!external);
    // Started at the very end, when the page whose tab the callback switches exists and the other
    // visibility is settled.
    queBuchhaltung.SetActive(true);
}

void TfrmProjekt::SetRootObject(TKernObject* object) {
    // The sums are unbound before the new root arrives, so they are not computed for a project
    // whose figures nobody has asked for. The handler is called directly because setChecked raises
    // no click.
    chkWerteAnzeigen->setChecked(false);
    chkWerteAnzeigenClick();
    TfrmUserEintrag::SetRootObject(object);
}

void TfrmProjekt::PageControlChange(int index) {
    QWidget* page = PageControl->widget(index);
    if (page == tabBudget) {
        // With this setting on, the box is ticked at each visit of the page, even if the user
        // cleared it before.
        if (GetBoolProperty("DispPhasenSummen")) {
            chkWerteAnzeigen->setChecked(true);
            chkWerteAnzeigenClick();
        }
        // Done on the first visit only. The edits then stay bound and follow a new root through
        // the handle, unlike the sum labels.
        if (!planBound_)
            for (TKernEdit* edit : planEdits_) edit->Binding().SetKernHandle(&KernExpressionHandle);
        planBound_ = true;
    } else if (page == tabAdressen) {
        pnlExtAdresse->setVisible(Pickers().HasAdressLink());
    }
    TfrmUserEintrag::PageControlChange(index);
}

void TfrmProjekt::chkWerteAnzeigenClick() { BindBudgetLabels(chkWerteAnzeigen->isChecked()); }

// A null handle detaches the labels, so the effective and difference expressions are evaluated
// only while the user wants to see them.
void TfrmProjekt::BindBudgetLabels(bool bind) {
    for (TKernLabel* label : sumLabels_) label->Binding().SetKernHandle(bind ? &KernExpressionHandle : nullptr);
}

void TfrmProjekt::queBuchhaltungMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    // Only a run that asks for new subscriptions passes the subscriber on; otherwise the rule just
    // reads, and no subscription is placed twice.
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // A change of the root asks for new subscriptions, because those on the former project's right
    // would no longer fit.
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TKernElement* root = KernExpressionHandle.GetValueElement();
    // With no project as root the tab keeps its present state.
    if (!dynamic_cast<TProjekt*>(ObjectOf(root))) return;
    PageControl->setTabVisible(PageControl->indexOf(tabBuchhaltung), ShowsBuchhaltung(root, watch));
}

// ------------------------------------------------------------ the pickers

void TfrmProjekt::AccountButtonClick(TKernEdit* sender, bool costCentre) {
    // For the edit on "ertragskontospesen" the member read and written is "xertragskontospesen".
    // The picker's result is written whatever it is, so a cancelled picker has to hand back the
    // text it was given.
    TProjekt* project = GetProjekt();
    if (!project || !sender) return;
    // The project's own value, not the default shown in black.
    const std::string member = OverrideMemberName(sender->KernProperties().GetExpression());
    const std::string current = project->EvaluateExpressionAsString(member, 1);
    const std::string chosen = costCentre ? Pickers().Kostenstelle(current, project) : Pickers().Konto(current, project);
    WriteChecked(project, member, chosen);
}

void TfrmProjekt::edtPersonenkontoButtonClick() {
    TProjekt* project = GetProjekt();
    // Asked before the chooser opens, so a user without the right gets no dialog and no error. The
    // same right decides whether the accounting page is shown.
    if (!project || !project->CheckRight(BusinessSession(), kRightWrite, "XPERSONENKONTO")) return;
    const std::string chosen = Pickers().Debitor(project->EvaluateExpressionAsString("personenkonto", 1), project);
    WriteChecked(project, "xPersonenkonto", chosen);
}

void TfrmProjekt::edtDatenbankFibuButtonClick() {
    TProjekt* project = GetProjekt();
    if (!project) return;
    // The right is checked after the choice, inside WriteChecked, so here a refusal appears as an
    // error.
    const std::string chosen = Pickers().Mandant(project->EvaluateExpressionAsString("datenbankfibu", 1));
    WriteChecked(project, "xDatenbankFibu", chosen);
}

void TfrmProjekt::edtExtAdresseButtonClick() {
    // Pairs the start and end of the wait state through its destructor, so the wait also ends when
    // the code below throws or returns early.
    struct TWait {
        TWait() { if (dbmQOR()) dbmQOR()->BeginWait(); }
        ~TWait() { if (dbmQOR()) dbmQOR()->EndWait(); }
    } wait;
    if (!Pickers().HasAdressLink())
        throw ExonBusinessRuleError(this, "edtExtAdresseButtonClick", nullptr,
                                    Translate("Keine Adressen-Link Extension installiert."));
    TProjekt* project = GetProjekt();
    if (!project) return;
    // Only the reference is stored; the field itself displays "extAdressname".
    WriteChecked(project, "extAdressReferenz",
                 Pickers().ExtAdresse(project->ExtAdressReferenzMember()->GetAsString()));
}

void TfrmProjekt::edtExtAdresseRemoveClick() {
    // An empty reference removes the link; this passes the same right check as setting one.
    if (TProjekt* project = GetProjekt()) WriteChecked(project, "extAdressReferenz", "");
}

// Cancelling, or choosing something that is no address entry, leaves the project as it is.
void TfrmProjekt::SelectAdresse(const char* member, const char* title) {
    TProjekt* project = GetProjekt();
    if (!project) return;
    auto* chosen = dynamic_cast<TAdresseintrag*>(Pickers().Adresse(this, Translate(title)));
    if (!chosen) return;
    if (!project->CheckRight(BusinessSession(), kRightWrite, member))
        throw ExonMemberRightError(project, "SelectAdresse", project, member);
    // Copied into a string so that the comparisons look at the text and not at pointers. Any name
    // other than the first two sets the client, so a further member needs a branch of its own.
    const std::string which = member;
    if (which == "kunde")
        project->SetKundeObject(chosen);
    else if (which == "xRechnungsadresse")
        project->SetxRechnungsadresseObject(chosen);
    else
        project->SetAuftraggeberObject(chosen);
}

void TfrmProjekt::edtMWSTButtonClick() {
    TProjekt* project = GetProjekt();
    // Without the right the click does nothing, and the list is not opened either.
    if (!project || !project->CheckRight(BusinessSession(), kRightWrite, "xmwsttyp")) return;
    if (auto* vat = dynamic_cast<TMWSTTyp*>(Pickers().FromList("mwsttyp->select(aktiv)", true)))
        project->SetxMWSTTypObject(vat);
}

void TfrmProjekt::edtMWSTRemoveClick() {
    TProjekt* project = GetProjekt();
    // Clears only the project's own VAT type, the member that the picker above sets.
    if (project && project->CheckRight(BusinessSession(), kRightWrite, "xmwsttyp")) project->SetxMWSTTypObject(nullptr);
}

void TfrmProjekt::edtDebiKonditionButtonClick() {
    TProjekt* project = GetProjekt();
    if (!project) return;
    // Not sorted by the dialog, because the expression already orders the entries by code; the
    // other two lists pass true and have no order of their own.
    auto* condition = dynamic_cast<TDebiKondition*>(Pickers().FromList("debikondition->orderby(code)", false));
    if (!condition) return;
    // The right is checked only after a real choice, so cancelling never raises the error.
    if (!project->CheckRight(BusinessSession(), kRightWrite, "xDebiKondition"))
        throw ExonMemberRightError(project, "SetxDebiKondition", project, "xDebiKondition");
    project->SetxDebiKonditionObject(condition);
}

void TfrmProjekt::edtZahlungstypButtonClick() {
    TProjekt* project = GetProjekt();
    if (!project) return;
    auto* type = dynamic_cast<TZahlungsTyp*>(Pickers().FromList("zahlungstyp->select(aktiv)", true));
    if (!type) return;
    if (!project->CheckRight(BusinessSession(), kRightWrite, "xzahlungstyp"))
        throw ExonMemberRightError(project, "SetxZahlungstyp", project, "xzahlungstyp");
    // Reached only with a chosen type and the right to write it; the link goes to the "x" member,
    // while the field is bound to "zahlungstyp".
    project->SetxzahlungstypObject(type);
}

TFormClass ProjektFormClass() { return ProvidedFormClass<TfrmProjekt>(); }

}  // namespace kalmor
