/*
 * Builds settings pages that show the objects of one class in a grid, with buttons and, on some
 * pages, bound edits below. Each page owns a list handle rooted in the default system; grid and
 * edits share it, so the current row decides what the edits show and what the buttons act on.
 * Clicks run through RunReported into the public click methods. New objects are created by class
 * name, and deletion ends in BusinessDelete. The handles are members while the controls are Qt
 * children that live longer, so each destructor unbinds the controls first.
 */
#include "gui/business/system/frmSysListFrames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "app/Debitoren.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/WaitCursor.h"
#include "foundation/TranslationManager.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/business/system/LanguageCombo.h"
#include "gui/business/system/SettingsGrids.h"
#include "gui/business/system/SysListRules.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/forms/SelectClasses.h"
#include "gui/platform/QtText.h"
#include "kern/KernMLString.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

using moneyforms::Tr;

// Null while there is no dbmMultilizer; the callers then go without a renderer, and the column or
// edit is bound by its expression alone.
TKernRenderer* TranslateRenderer() { return dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr; }

// Prepares a handle to list what the expression yields on the default system. The root is set
// last, once the expression and the auto-first setting are in place.
void OnSystem(TKernListHandle& handle, const char* name, const char* expression) {
    handle.SetName(name);
    handle.SetExpression(expression);
    handle.SetAutoFirst(true);
    handle.SetRoot(TKernSystem::FindDefaultSystem());
}

// Creates a button with a translated caption. The connection uses the parent as its context, so Qt
// drops it when the parent goes and the stored click is not called after that. The click itself is
// moved into the lambda and run through RunReported.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, std::function<void()> click) {
    auto* button = new QPushButton(Tr(caption), parent);
    button->setObjectName(name);
    QObject::connect(button, &QPushButton::clicked, parent, [click = std::move(click)] { RunReported(click); });
    return button;
}

// Gives null when the handle has no current element or when that element is not an object, so
// callers have to test the result or cast it further.
TKernObject* Current(TKernListHandle& handle) { return dynamic_cast<TKernObject*>(handle.GetCurrentElement()); }

// Null and objects of other classes fail the cast and are ignored, so callers may pass the result
// of Current unchecked.
void BusinessDelete(TKernObject* object) {
    if (auto* entry = dynamic_cast<TBusinessClassesRoot*>(object)) entry->DeleteEintrag();
}

// Releases everything that uses the handle before the handle loses its root: first the grid, then
// the edits given. A new bound control on a frame has to be released here too, or it keeps a
// pointer to a handle that is destroyed before it.
void Unbind(TKernObjectGrid* grid, TKernListHandle& handle, std::initializer_list<TKernEdit*> edits) {
    grid->Grid().SetKernHandle(nullptr);
    for (TKernEdit* edit : edits) edit->Binding().SetKernHandle(nullptr);
    handle.SetRoot(nullptr);
}

}  // namespace

// Returns a reference to one function shared by the frames here, so an assigned replacement stays
// in force for later questions until it is assigned again. The default returns true only for Yes;
// closing the box any other way counts as a refusal.
TSysListAsk& SysListAsk() {
    static TSysListAsk ask = [](QWidget* owner, const std::string& text) {
        return ShowMessageBox(owner, text, Translate("Warnung"), {TMsgButtons::YesNo, TMsgIcon::Warning, 0}) ==
               TMsgAnswer::Yes;
    };
    return ask;
}

// The counterpart of SysListAsk for messages that need no answer. It returns nothing, so a caller
// carries on whatever the user does with the box.
TSysListInform& SysListInform() {
    static TSysListInform inform = [](QWidget* owner, const std::string& text) {
        ShowMessageBox(owner, text, Translate("Warnung"), {TMsgButtons::Ok, TMsgIcon::Warning, 0});
    };
    return inform;
}

// ------------------------------------------------------------ VAT types

TfrmSysMWSTTyp::TfrmSysMWSTTyp(QWidget* parent) : TfmeQor(parent) {
    setObjectName("frmSysMWSTTyp");
    OnSystem(hdlMWSTTyp, "hdlMWSTTyp", "mwsttyp");
    TKernRenderer* translate = TranslateRenderer();
    // Three states are kept apart: a member without a value shows as empty text, and only a set
    // one shows as the translated "Ja" or "Nein". A row that is no VAT type is empty as well.
    rndAktiv.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) -> std::string {
        auto* vat = dynamic_cast<TMWSTTyp*>(element ? element->GetValue() : nullptr);
        if (!vat || vat->AktivMember()->IsNull()) return {};
        return Translate(vat->AktivMember()->GetAsBoolean() ? "Ja" : "Nein");
    };
    // The column has to follow the flag itself, not only the row object. Without the subscription
    // on the member, ticking chkAktiv would leave the old text in the grid.
    rndAktiv.OnSubscribe = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        WatchShown(element, subscriber);
        if (!element || !subscriber) return;
        if (auto* vat = dynamic_cast<TMWSTTyp*>(element->GetValue()))
            vat->AktivMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    };
    // The column only displays the flag; changing it is left to chkAktiv below the grid.
    rndAktiv.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
    grdMWSTTyp = SettingsGrid(this, "grdMWSTTyp", hdlMWSTTyp,
                          {{"Bezeichnung", "bezeichnung", translate, 212},
                           {"Code", "code", translate, 93},
                           {"Satz", "satz", nullptr, 79, TKernAlignment::Right},
                           {"Aktiv", "aktiv", &rndAktiv, 45}},
                          false);
    grdMWSTTyp->Grid().OnDblClick = [this](TxonKernCustomGrid*) { RunReported([this] { grdMWSTTypDblClick(); }); };
    edtBezeichnung = moneyforms::Edit(this, "edtBezeichnung", "bezeichnung", &hdlMWSTTyp);
    if (translate) edtBezeichnung->KernProperties().SetRenderer(translate);
    chkAktiv = moneyforms::CheckBox(this, "chkAktiv", "Aktiv", "aktiv", &hdlMWSTTyp);
    auto* mode = new QGroupBox(Tr("Bearbeitung"), this);
    mode->setObjectName("grpBearbeitung");
    rdoManuell = new QRadioButton(Tr("&manuell"), mode);
    rdoManuell->setObjectName("rdoManuell");
    rdoFibu = new QRadioButton(Tr("&Fibu"), mode);
    rdoFibu->setObjectName("rdoFibu");
    // Sets the starting mode before the connections are made. The clicked signal comes only from
    // the user and not from setChecked, so rdoFibuClick does not run here and the matching panel
    // state is set by hand: pnlFibu stays visible and pnlManuell is hidden further down.
    rdoFibu->setChecked(true);
    auto* modeRow = new QHBoxLayout(mode);
    modeRow->addWidget(rdoManuell);
    modeRow->addWidget(rdoFibu);
    connect(rdoFibu, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoFibuClick(); }); });
    connect(rdoManuell, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoManuellClick(); }); });
    pnlFibu = new QWidget(this);
    pnlFibu->setObjectName("pnlFibu");
    btnMWSTAuswaehlen = Button(pnlFibu, "btnMWSTAuswaehlen", "&Code und Satz auswählen", [this] { btnMWSTAuswaehlenClick(); });
    (new QHBoxLayout(pnlFibu))->addWidget(btnMWSTAuswaehlen);
    pnlManuell = new QWidget(this);
    pnlManuell->setObjectName("pnlManuell");
    // edtCode and edtSatz are bound to the same current row as the grid even while their panel is
    // hidden, so switching the mode changes only what is visible and needs no rebinding.
    edtCode = moneyforms::Edit(pnlManuell, "edtCode", "code", &hdlMWSTTyp);
    edtSatz = moneyforms::Edit(pnlManuell, "edtSatz", "satz", &hdlMWSTTyp);
    edtSatz->SetAlignment(TKernAlignment::Right);
    auto* manual = new QHBoxLayout(pnlManuell);
    manual->addWidget(new QLabel(Tr("Code:"), pnlManuell));
    manual->addWidget(edtCode);
    manual->addWidget(new QLabel(Tr("Satz:"), pnlManuell));
    manual->addWidget(edtSatz);
    pnlManuell->hide();
    btnNeuMWSTTyp = Button(this, "btnNeuMWSTTyp", "&Neuer MWST-Typ", [this] { btnNeuMWSTTypClick(); });
    btnLoeschen = Button(this, "Button2", "MWST-Typ lö&schen", [this] { Button2Click(); });

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(grdMWSTTyp, 1);
    auto* fields = new QGridLayout;
    fields->setContentsMargins(6, 6, 6, 6);
    fields->addWidget(new QLabel(Tr("Bezeichnung:"), this), 0, 0);
    fields->addWidget(edtBezeichnung, 0, 1);
    fields->addWidget(chkAktiv, 0, 2);
    fields->addWidget(mode, 1, 0, 1, 2);
    fields->addWidget(pnlFibu, 2, 0, 1, 3);
    fields->addWidget(pnlManuell, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNeuMWSTTyp);
    buttons->addWidget(btnLoeschen);
    buttons->addStretch(1);
    fields->addLayout(buttons, 4, 0, 1, 3);
    fields->setColumnStretch(1, 1);
    page->addLayout(fields);
}

// The check box is released separately because Unbind takes only edits. Both steps must run in
// this body, since hdlMWSTTyp is destroyed right after it, while the child widgets wait for the
// QWidget destructor.
TfrmSysMWSTTyp::~TfrmSysMWSTTyp() {
    chkAktiv->Binding().SetKernHandle(nullptr);
    Unbind(grdMWSTTyp, hdlMWSTTyp, {edtBezeichnung, edtCode, edtSatz});
}

// Creates the object through the default system and does nothing to it without one. The handle is
// then refreshed so that its list is read again with the new VAT type in it.
void TfrmSysMWSTTyp::btnNeuMWSTTypClick() {
    if (TKernSystem* system = TKernSystem::FindDefaultSystem()) system->CreateNewObjectByExpressionName("MWSTTyp");
    hdlMWSTTyp.RefreshValue();
}

// The current row is tested before the question, so an empty list asks nothing. Any answer other
// than yes leaves the object untouched.
void TfrmSysMWSTTyp::Button2Click() {
    TKernObject* current = Current(hdlMWSTTyp);
    if (!current ||
        !SysListAsk()(this, Translate("Möchten Sie diesen MWST-Typ wirklich löschen? Bitte beachten Sie, dass dadurch auch "
                                      "bereits zugeordnete MWST-Typen in den Einträgen verloren gehen.")))
        return;
    BusinessDelete(current);
}

// Needs a current VAT type and otherwise returns before the wait cursor starts. The local Wait
// object pairs BeginWaitCursor with EndWaitCursor, so the cursor is restored even if ChooseVatCode
// leaves with an exception.
void TfrmSysMWSTTyp::btnMWSTAuswaehlenClick() {
    auto* vat = dynamic_cast<TMWSTTyp*>(Current(hdlMWSTTyp));
    if (!vat) return;
    struct Wait {
        Wait() { BeginWaitCursor(); }
        ~Wait() { EndWaitCursor(); }
    } wait;
    app::Debitoren::ChooseVatCode(vat);
}

// In manual mode a double click does nothing, because code and rate are typed there and a choice
// from the accounting side would overwrite them.
void TfrmSysMWSTTyp::grdMWSTTypDblClick() {
    if (rdoFibu->isChecked()) btnMWSTAuswaehlenClick();
}

// Shows one panel and hides the other; rdoManuellClick does the reverse. The two methods must stay
// mirror images, so that exactly one panel is visible after either click.
void TfrmSysMWSTTyp::rdoFibuClick() {
    pnlFibu->show();
    pnlManuell->hide();
}

// The message comes first and the panels change once it is closed. It is a notice and not a
// question, so the switch to manual editing takes place in any case.
void TfrmSysMWSTTyp::rdoManuellClick() {
    SysListInform()(this, Translate("Beachten Sie bitte, dass bei einer manuellen Bearbeitung der Codes und Sätze diese "
                                    "eventuell nicht mehr mit der Fibu kompatibel sind. Wenn Sie eine Fibu verwenden, "
                                    "benutzen Sie bitte immer den Bearbeitungsmodus 'Fibu'."));
    pnlFibu->hide();
    pnlManuell->show();
}

// ------------------------------------------------- communication means

TfrmSysKommMittel::TfrmSysKommMittel(QWidget* parent) : TfmeQor(parent) {
    setObjectName("frmSysKommMittel");
    OnSystem(hdlKommMittelTyp, "hdlKommMittelTyp", "kommmitteltyp");
    grdKommMittelTyp = SettingsGrid(this, "grdKommMittelTyp", hdlKommMittelTyp,
                                {{"Bezeichnung", "bezeichnung", TranslateRenderer(), 160},
                                 {"Sortierung", "idx", nullptr, 136, TKernAlignment::Right},
                                 {"Interner Typ", "internerTyp", nullptr, 80}},
                                true);
    // Cell editing is added to the grid's view, so the values are changed in the rows themselves
    // and this frame has no bound edits below.
    grdKommMittelTypEditing = new TKernGridCellEditing(grdKommMittelTyp->View());
    btnKommMittelNeu = Button(this, "btnKommMittelNeu", "&Neues Kommunikationsmittel", [this] { btnKommMittelNeuClick(); });
    btnKommMittelLoeschen =
        Button(this, "btnKommMittelLoeschen", "Kommunikationsmittel lösc&hen", [this] { btnKommMittelLoeschenClick(); });
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(grdKommMittelTyp, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addWidget(btnKommMittelNeu);
    buttons->addWidget(btnKommMittelLoeschen);
    buttons->addStretch(1);
    page->addLayout(buttons);
}

// No edits are bound here, hence the empty list; the grid and the root still have to be released
// before the handle goes.
TfrmSysKommMittel::~TfrmSysKommMittel() { Unbind(grdKommMittelTyp, hdlKommMittelTyp, {}); }

void TfrmSysKommMittel::btnKommMittelNeuClick() {
    if (TKernSystem* system = TKernSystem::FindDefaultSystem()) system->CreateNewObjectByExpressionName("KommMittelTyp");
}

// The cast covers both an empty list and a current element of another class. The short-circuit
// then keeps the question from appearing when there is nothing to delete.
void TfrmSysKommMittel::btnKommMittelLoeschenClick() {
    auto* kind = dynamic_cast<TKommMittelTyp*>(Current(hdlKommMittelTyp));
    if (!kind || !SysListAsk()(this, Translate("Möchten Sie dieses Kommunikationsmittel wirklich löschen? Bitte beachten Sie, "
                                               "dass mit dem Kommunikationsmittel auch sämtliche Referenzen auf dieses "
                                               "verlorengehen.")))
        return;
    BusinessDelete(kind);
}

// --------------------------------------------------------- generators

TfrmSysGenerators::TSelectClasses& TfrmSysGenerators::SelectClasses() {
    // The static function is shared by all frames of this class, as with SysListAsk. The default
    // passes its fixed options to the class dialog and hands on the dialog's result.
    static TSelectClasses select = [](QWidget* owner, const std::string& preset, std::string& result) {
        return SelectClassesDialog(owner, preset, false, true, result);
    };
    return select;
}

TfrmSysGenerators::TfrmSysGenerators(QWidget* parent) : TfmeQor(parent) {
    setObjectName("frmSysGenerators");
    OnSystem(hdlGenerators, "hdlGenerators", "idgenerator");
    theGrid = SettingsGrid(this, "theGrid", hdlGenerators,
                       {{"Klasse", "klasse", nullptr, 126},
                        {"Präfix", "prefix", nullptr, 64},
                        {"Zähler", "counter", nullptr, 64, TKernAlignment::Right},
                        {"Postfix", "postfix", nullptr, 64},
                        {"Länge", "totalLen", nullptr, 64, TKernAlignment::Right}},
                       false);
    edtClass = moneyforms::Edit(this, "edtClass", "klasse", &hdlGenerators);
    edtClass->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    // The ellipsis button opens the class selection, while the edit stays bound to "klasse" and
    // shows whatever edtClassButtonClick writes into that member.
    edtClass->OnButtonClick = [this] { RunReported([this] { edtClassButtonClick(); }); };
    edtExpression = moneyforms::Edit(this, "edtExpression", "memberexpression", &hdlGenerators);
    edtPrefix = moneyforms::Edit(this, "edtPrefix", "prefix", &hdlGenerators);
    edtCounter = moneyforms::Edit(this, "edtCounter", "counter", &hdlGenerators);
    edtPostfix = moneyforms::Edit(this, "edtPostfix", "postfix", &hdlGenerators);
    edtTotalLen = moneyforms::Edit(this, "edtTotalLen", "totalLen", &hdlGenerators);
    for (TKernEdit* number : {edtCounter, edtTotalLen}) number->SetAlignment(TKernAlignment::Right);
    btnNew = Button(this, "btnNew", "Neu", [this] { btnNewClick(); });
    btnDelete = Button(this, "btnDelete", "Löschen", [this] { btnDeleteClick(); });
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(theGrid, 1);
    auto* fields = new QGridLayout;
    fields->setContentsMargins(6, 6, 6, 6);
    // The order of this table is the reading order on the page, two fields to a line: left, right,
    // then the next line.
    const std::pair<const char*, TKernEdit*> rows[] = {{"Klasse:", edtClass},     {"Expression:", edtExpression},
                                                       {"Präfix:", edtPrefix},    {"Zähler:", edtCounter},
                                                       {"Postfix:", edtPostfix},  {"Länge:", edtTotalLen}};
    int row = 0;
    for (const auto& [caption, edit] : rows) {
        // Integer division gives the line and the remainder gives the half. For example "Zähler:"
        // has row 3, so 3 / 2 = 1 is its line and (3 % 2) * 2 = 2 its label column, with the edit
        // in column 3.
        fields->addWidget(new QLabel(Tr(caption), this), row / 2, (row % 2) * 2);
        fields->addWidget(edit, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    fields->addLayout(buttons, 3, 0, 1, 4);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    page->addLayout(fields);
}

// Lists every edit that the constructor bound to hdlGenerators; an edit added there has to be
// added here as well.
TfrmSysGenerators::~TfrmSysGenerators() {
    Unbind(theGrid, hdlGenerators, {edtClass, edtExpression, edtPrefix, edtCounter, edtPostfix, edtTotalLen});
}

// As on the VAT page, the handle is refreshed after creation so that the list is read again.
void TfrmSysGenerators::btnNewClick() {
    if (TKernSystem* system = TKernSystem::FindDefaultSystem()) system->CreateNewObjectByExpressionName("IdGenerator");
    hdlGenerators.RefreshValue();
}

// Acts on the current row at once, without a question. With no current row BusinessDelete gets
// null and does nothing.
void TfrmSysGenerators::btnDeleteClick() { BusinessDelete(Current(hdlGenerators)); }

// The present class is the preset of the selection. The member is written only when the selection
// returns true, so a cancelled dialog leaves the generator as it was.
void TfrmSysGenerators::edtClassButtonClick() {
    auto* generator = dynamic_cast<TIdGenerator*>(Current(hdlGenerators));
    if (!generator) return;
    std::string result;
    if (SelectClasses()(this, generator->KlasseMember()->GetAsString(), result))
        generator->KlasseMember()->SetAsString(result);
}

// ---------------------------------------------------- payment conditions

TfrmSysKonditionen::TfrmSysKonditionen(QWidget* parent) : TfmeQor(parent) {
    setObjectName("frmSysKonditionen");
    hdlKonditionen.SetName("hdlKonditionen");
    // This starting expression must match rdoDebi, which is checked further down, because Debi()
    // reads the buttons and not the handle. The list is ordered by code in both modes.
    hdlKonditionen.SetExpression("debikondition->orderby(code)");
    hdlKonditionen.SetRoot(TKernSystem::FindDefaultSystem());
    rndBezeichnung.SetLanguage("DE");
    grdKonditionen = SettingsGrid(this, "grdKonditionen", hdlKonditionen,
                              {{"Code", "code", nullptr, 60},
                               {"Bezeichnung", "bezeichnung", &rndBezeichnung, 309},
                               {"Zahlungsfrist", "frist", nullptr, 90, TKernAlignment::Right}},
                              true);
    grdKonditionen->Grid().SetAddMode(TxonAddMode::amPermanent);
    grdKonditionenEditing = new TKernGridCellEditing(grdKonditionen->View());
    // The permanent add mode offers a row at the end of the grid; this handler supplies the object
    // for it when the user starts to use it.
    grdKonditionenEditing->Editor().OnNewAtEnd = [this](TxonKernCustomGrid*) { return grdKonditionenNewAtEnd(); };
    rdoDebi = new QRadioButton(Tr("Debitoren"), this);
    rdoDebi->setObjectName("rdoDebi");
    rdoDebi->setChecked(true);
    rdoKredi = new QRadioButton(Tr("Kreditoren"), this);
    rdoKredi->setObjectName("rdoKredi");
    connect(rdoDebi, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoDebiClick(); }); });
    connect(rdoKredi, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoKrediClick(); }); });
    cmbSprache = new QComboBox(this);
    cmbSprache->setObjectName("cmbSprache");
    btnImport = Button(this, "btnImport", "Aus Fibu importieren", [this] { btnImportClick(); });
    btnDelete = Button(this, "btnDelete", "Löschen", [this] { btnDeleteClick(); });
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(grdKonditionen, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 6, 6, 6);
    bottom->addWidget(rdoDebi);
    bottom->addWidget(rdoKredi);
    bottom->addWidget(cmbSprache);
    bottom->addStretch(1);
    bottom->addWidget(btnImport);
    bottom->addWidget(btnDelete);
    page->addLayout(bottom);
    // Loaded works on cmbSprache and rndBezeichnung, so it runs only after the combo exists. The
    // combo's signal is connected afterwards and reacts to the user's choices only.
    Loaded();
    connect(cmbSprache, &QComboBox::activated, this, [this](int index) { RunReported([&] { cmbSpracheChange(index); }); });
}

TfrmSysKonditionen::~TfrmSysKonditionen() {
    // The handler captures this frame, so it is dropped before the grid is unbound and no new row
    // can be requested from a frame being destroyed.
    grdKonditionenEditing->Editor().OnNewAtEnd = nullptr;
    Unbind(grdKonditionen, hdlKonditionen, {});
}

// The two radio buttons share a parent and exclude each other, so testing one is enough. New rows
// and the import both take their side from here.
bool TfrmSysKonditionen::Debi() const { return !rdoKredi->isChecked(); }

void TfrmSysKonditionen::Loaded() { FillLanguageCombo(cmbSprache, rndBezeichnung); }

void TfrmSysKonditionen::cmbSpracheChange(int index) { LanguageComboChanged(cmbSprache, index, rndBezeichnung); }
// Replacing the expression exchanges the whole list while the grid, its columns and the editing
// stay in place. The debtor and creditor expressions differ only in the class they start from.
void TfrmSysKonditionen::rdoDebiClick() { hdlKonditionen.SetExpression("debikondition->orderby(code)"); }
void TfrmSysKonditionen::rdoKrediClick() { hdlKonditionen.SetExpression("kredikondition->orderby(code)"); }

// Asks Debi() at the moment of creation, so the new condition belongs to the class whose list is
// on show. It returns null without a default system, and the grid then gets no new object.
TKernElement* TfrmSysKonditionen::grdKonditionenNewAtEnd() {
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    return system ? system->CreateNewObjectByExpressionName(KonditionExtent(Debi())) : nullptr;
}

void TfrmSysKonditionen::btnDeleteClick() { BusinessDelete(Current(hdlKonditionen)); }

// Imports for the side chosen by the radio buttons, so the imported conditions belong to the list
// that the user sees.
void TfrmSysKonditionen::btnImportClick() { ImportKonditionenFromExtension(TKernSystem::FindDefaultSystem(), Debi()); }

}  // namespace kalmor
