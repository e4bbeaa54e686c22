#include "gui/business/expenses/frmAuslageBaseTyp.h"

#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "app/dbmMultilizerU.h"
#include "business/BusinessClasses.h"
#include "business/common/ExtensionKinds.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/platform/QtText.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"

namespace kalmor {

using namespace moneyforms;

TfrmAuslageBaseTyp::TChoose& TfrmAuslageBaseTyp::ChooseKonto() {
    static TChoose choose = [](const std::string& current) { return ChooseAccount(current); };
    return choose;
}

TfrmAuslageBaseTyp::TChoose& TfrmAuslageBaseTyp::ChooseKostenstelle() {
    static TChoose choose = [](const std::string& current) { return ChooseCostCentre(current); };
    return choose;
}

TfrmAuslageBaseTyp::TChoose& TfrmAuslageBaseTyp::ChooseArtikelNr() {
    static TChoose choose = [](const std::string& current) {
        return CallExtension(ExtensionManager::GetAuftrag(), "SelectArtikelNr", {Variant(current)}).AsString();
    };
    return choose;
}

TfrmAuslageBaseTyp::TSelectVat& TfrmAuslageBaseTyp::SelectVat() {
    static TSelectVat select = [] { return SelectObjectFromList("mwsttyp->select(aktiv)", nullptr, true); };
    return select;
}

namespace {

TKernLinkEdit* VatEdit(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle,
                       std::function<void(TKernObject*&)> select) {
    auto* edit = Bound(new TKernLinkEdit(parent, name), expression, handle);
    edit->setObjectName(name);
    if (dbmMultilizer()) edit->KernProperties().SetRenderer(&dbmMultilizer()->rndTranslate());
    edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edit->SetShowRemoveButton(true);
    edit->Rules().OnSelectObject = std::move(select);
    return edit;
}

void PickVat(TKernObject*& object) {
    TKernObject* chosen = TfrmAuslageBaseTyp::SelectVat()();
    if (dynamic_cast<TMWSTTyp*>(chosen)) object = chosen;
}

TKernEdit* EllipsisEdit(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle,
                        std::function<void()> click) {
    TKernEdit* edit = Edit(parent, name, expression, handle);
    edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edit->OnButtonClick = std::move(click);
    return edit;
}

}  // namespace

TfrmAuslageBaseTyp::TfrmAuslageBaseTyp() {
    setObjectName("frmAuslageBaseTyp");
    TitleByCaption(*this);
    resize(600, 560);
    TKernElementHandle* root = &KernExpressionHandle;
    QWidget* tab = tabStandard;

    // ---- the entry type's fields
    edtCode = Edit(tab, "edtCode", "code", root);
    chkVerrechenbar = CheckBox(tab, "chkVerrechenbar", "Verrechenbar", "verrechenbar", root);
    chkAktiv = CheckBox(tab, "chkAktiv", "Aktiv", "aktiv", root);
    memBemerkung = Memo(tab, "memBemerkung", "bemerkung", root, 70);
    tabBuchhaltung = new QWidget;
    tabBuchhaltung->setObjectName("tabBuchhaltung");
    PageControl->insertTab(PageControl->indexOf(tabStandard) + 1, tabBuchhaltung, Tr("Buchhaltung"));
    QWidget* bh = tabBuchhaltung;
    edtErtragskonto = EllipsisEdit(bh, "edtErtragskonto", "ertragskonto", root,
                                   [this] { RunReported([this] { edtErtragskontoButtonClick(); }); });
    edtMWST = VatEdit(bh, "edtMWST", "mwsttyp", root, PickVat);
    edtKostenstelle = EllipsisEdit(bh, "edtKostenstelle", "kostenstelle", root,
                                   [this] { RunReported([this] { edtKostenstelleButtonClick(); }); });

    // ---- the defaults of expenses and outlays
    edtText = Edit(tab, "edtText", "text", root);
    edtWertProEinheitInt = AmountEdit(tab, "edtWertProEinheitInt", "wertproeinheitint", root, &rndTwoDigits);
    edtWertProEinheitExt = AmountEdit(tab, "edtWertProEinheitExt", "wertproeinheitext", root, &rndTwoDigits);
    edtWertProEinheitKosten = AmountEdit(tab, "edtWertProEinheitKosten", "wertproeinheitkosten", root, nullptr);
    edtMargin = AmountEdit(tab, "edtMargin", "margin", root, nullptr);
    chkIsBrutto = CheckBox(tab, "chkIsBrutto", "Eingabe als Bruttobetrag", "isbrutto", root);
    for (TKernEdit* amount : {edtWertProEinheitInt, edtWertProEinheitExt, edtWertProEinheitKosten, edtMargin})
        amount->setFixedWidth(110);
    edtLohnart = Edit(bh, "edtLohnart", "lohnart", root);
    edtMWSTEk = VatEdit(bh, "edtMWSTEk", "mwsttypEk", root, PickVat);
    lblArtikelNr = new QLabel(Tr("Artikel Nr. :"), bh);
    edtArtikelNr = EllipsisEdit(bh, "edtArtikelNr", "xartikelnr", root,
                                [this] { RunReported([this] { edtArtikelNrButtonClick(); }); });
    edtAufwandkonto = EllipsisEdit(bh, "edtAufwandkonto", "aufwandkonto", root,
                                   [this] { RunReported([this] { edtAufwandkontoButtonClick(); }); });

    auto* page = new QVBoxLayout(tab);
    standard_ = new QFormLayout;
    page->addLayout(standard_);
    standard_->addRow(Tr("Code:"), edtCode);
    standard_->addRow(Tr("Text aktuelle Sprache:"), edtText);
    standard_->addRow(QString(), chkVerrechenbar);
    standard_->addRow(QString(), chkAktiv);
    standard_->addRow(Tr("Stückwert (intern):"), edtWertProEinheitInt);
    standard_->addRow(Tr("Stückwert (extern):"), edtWertProEinheitExt);
    standard_->addRow(Tr("Stückwert (Kosten):"), edtWertProEinheitKosten);
    standard_->addRow(Tr("Marge:"), edtMargin);
    standard_->addRow(QString(), chkIsBrutto);
    standard_->addRow(Tr("Bemerkung:"), memBemerkung);
    page->addStretch(1);

    auto* accounts = new QVBoxLayout(bh);
    for (const char* line : {"Geben Sie hier nur etwas an, falls Sie die entsprechenden Systemeinstellungen und die",
                             "Einstellungen auf dem Projekt für diesen Typ überschreiben wollen."})
        accounts->addWidget(new QLabel(Tr(line), bh));
    auto* rows = new QFormLayout;
    accounts->addLayout(rows);
    rows->addRow(Tr("Ertragskonto:"), edtErtragskonto);
    rows->addRow(Tr("MWST-Kürzel:"), edtMWST);
    rows->addRow(Tr("Kostenstelle:"), edtKostenstelle);
    rows->addRow(Tr("Lohn-Art:"), edtLohnart);
    rows->addRow(Tr("MWST-Kürzel Einkauf:"), edtMWSTEk);
    rows->addRow(lblArtikelNr, edtArtikelNr);
    rows->addRow(Tr("Aufwandkonto:"), edtAufwandkonto);
    accounts->addStretch(1);
}

TfrmAuslageBaseTyp::~TfrmAuslageBaseTyp() {
    for (TKernEdit* amount : {edtWertProEinheitInt, edtWertProEinheitExt}) {
        amount->Binding().SetKernHandle(nullptr);
        amount->KernProperties().SetRenderer(nullptr);
    }
    for (TKernLinkEdit* vat : {edtMWST, edtMWSTEk}) {
        vat->Binding().SetKernHandle(nullptr);
        vat->KernProperties().SetRenderer(nullptr);
    }
}

void TfrmAuslageBaseTyp::FormCreate() {
    TfrmUserEintrag::FormCreate();
    chkVerrechenbar->setVisible(false);
    ShowArtikelNr();
}

void TfrmAuslageBaseTyp::showEvent(QShowEvent* event) {
    ShowArtikelNr();
    TfrmUserEintrag::showEvent(event);
}

void TfrmAuslageBaseTyp::ShowArtikelNr() {
    const bool order = TExtensionKinds::HasAuftragExtension();
    lblArtikelNr->setVisible(order);
    edtArtikelNr->setVisible(order);
}

void TfrmAuslageBaseTyp::ChooseInto(const char* member, const TChoose& choose) {
    TKernObject* type = GetRootObject();
    if (!MayWrite(type, member)) return;
    TKernMember* text = type->MemberByName(member);
    text->SetStringRepresentation(1, choose(text->GetStringRepresentation(1)));
}

void TfrmAuslageBaseTyp::edtErtragskontoButtonClick() { ChooseInto("ertragskonto", ChooseKonto()); }

void TfrmAuslageBaseTyp::edtKostenstelleButtonClick() { ChooseInto("kostenstelle", ChooseKostenstelle()); }

void TfrmAuslageBaseTyp::edtAufwandkontoButtonClick() { ChooseInto("aufwandkonto", ChooseKonto()); }

void TfrmAuslageBaseTyp::edtArtikelNrButtonClick() {
    auto* type = dynamic_cast<TSpesentyp*>(GetRootObject());
    if (!type || !TExtensionKinds::HasAuftragExtension() || !MayWrite(type, "xArtikelNr")) return;
    const std::string chosen = ChooseArtikelNr()(type->ArtikelNrMember()->GetAsString());
    if (!chosen.empty()) type->xArtikelNrMember()->SetAsString(chosen);
}

// ------------------------------------------------------------ the two forms

TfrmSpesenTyp::TfrmSpesenTyp() {
    setObjectName("frmSpesenTyp");
    setWindowTitle(Tr("Spesentyp"));
    chkRueckerstatten = CheckBox(tabStandard, "chkRueckerstatten", "Rückerstatten?", "ruckerstatten",
                                 &KernExpressionHandle);
    standard_->insertRow(standard_->rowCount() - 1, QString(), chkRueckerstatten);
}

TfrmAuslageTyp::TfrmAuslageTyp() {
    setObjectName("frmAuslageTyp");
    setWindowTitle(Tr("Auslagentyp"));
}

TFormClass SpesenTypFormClass() { return ProvidedFormClass<TfrmSpesenTyp>(); }
TFormClass AuslageTypFormClass() { return ProvidedFormClass<TfrmAuslageTyp>(); }

}  // namespace kalmor
