/*
 * Builds the form in code: the constructor binds each control to KernExpressionHandle through an
 * expression and then lays the controls out in rows that pair a price with its total. From then on
 * the bindings carry the values, and no handler here computes an amount. The destructor has to
 * detach the controls that draw with renderers owned by this form.
 */
#include "gui/business/expenses/frmAuslagePosition.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/dbmMultilizerU.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"

namespace kalmor {

using namespace moneyforms;

TfrmAuslagePosition::TfrmAuslagePosition() {
    setObjectName("frmAuslagePosition");
    setWindowTitle(Tr("Auslageposition"));
    TitleByCaption(*this);
    resize(560, 360);
    TKernElementHandle* root = &KernExpressionHandle;
    // Without the dbmMultilizer module the label gets a null renderer, so no null module is
    // dereferenced.
    TKernRenderer* translate = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    QWidget* tab = tabStandard;
    edtText = Edit(tab, "edtText", "text", root);
    edtAnzahl = AmountEdit(tab, "edtAnzahl", "anzahl", root, nullptr);
    edtPreisEK = AmountEdit(tab, "edtPreisEK", "wertProEinheitInt", root, &rndTwoDigits);
    // The outlay's isbrutto picks the word: true gives 'Brutto', otherwise 'Netto'. The sale row
    // further down has a fixed 'Netto' instead.
    lblPreisEKArt = Label(tab, "lblPreisEKArt", "if auslage.isbrutto then 'Brutto' else 'Netto' endif", root, translate);
    edtPreis = AmountEdit(tab, "edtPreis", "wertProEinheitExt", root, &rndCascCurrency);
    lblWertInt = Label(tab, "lblWertInt", "wertint", root, &rndTwoDigits, true);
    lblWertExt = Label(tab, "lblWertExt", "wertext", root, &rndTwoDigits, true);
    auto* page = new QVBoxLayout(tab);
    auto* fields = new QFormLayout;
    page->addLayout(fields);
    page->addStretch(1);
    fields->addRow(Tr("Text:"), edtText);
    for (QWidget* amount : std::initializer_list<QWidget*>{edtAnzahl, edtPreisEK, edtPreis, lblWertInt, lblWertExt})
        amount->setFixedWidth(110);
    fields->addRow(Tr("Anzahl:"), edtAnzahl);
    auto* purchase = new QHBoxLayout;
    purchase->addWidget(edtPreisEK);
    purchase->addWidget(lblPreisEKArt);
    purchase->addSpacing(12);
    purchase->addWidget(lblWertInt);
    purchase->addStretch(1);
    fields->addRow(Tr("Preis EK:"), purchase);
    auto* sale = new QHBoxLayout;
    sale->addWidget(edtPreis);
    auto* netto = new QLabel(Tr("Netto"), tab);
    // Both amounts in one column.
    netto->setFixedWidth(60);
    lblPreisEKArt->setFixedWidth(60);
    sale->addWidget(netto);
    sale->addSpacing(12);
    sale->addWidget(lblWertExt);
    sale->addStretch(1);
    fields->addRow(Tr("Preis:"), sale);
}

// The two renderers are members, so they are destroyed before the base class deletes the child
// controls. Each control that uses one is detached here first, or it would keep a pointer to a
// dead renderer. A further control given one of them must join these lists.
TfrmAuslagePosition::~TfrmAuslagePosition() {
    for (TKernEdit* edit : {edtPreisEK, edtPreis}) {
        edit->Binding().SetKernHandle(nullptr);
        edit->KernProperties().SetRenderer(nullptr);
    }
    for (TKernLabel* label : {lblWertInt, lblWertExt}) {
        label->Binding().SetKernHandle(nullptr);
        label->KernProperties().SetRenderer(nullptr);
    }
}

void TfrmAuslagePosition::showEvent(QShowEvent* event) {
    TfrmUserEintrag::showEvent(event);
    edtText->setFocus();
}

TFormClass AuslagePositionFormClass() { return ProvidedFormClass<TfrmAuslagePosition>(); }

}  // namespace kalmor
