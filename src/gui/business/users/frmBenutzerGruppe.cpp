/*
 * Builds the detail form of a user group and keeps its holiday start in step with one string
 * member, ferienmode. A click on a radio button writes a mode text through WriteFerienMode; the
 * queue queFerienberechnung reads the member back and sets the buttons, the date edit and its
 * binding. The click handlers leave the edit alone and rely on the member's change event for that.
 * FormCreate starts the queue, and the destructor stops it before it takes anything else down.
 */
#include "gui/business/users/frmBenutzerGruppe.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "business/BusinessClasses.h"
#include "foundation/xonErrors.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/business/users/UserFormRules.h"
#include "gui/business/users/frmBerechtigungen.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

// A null element, an element without a value and a value that is no object all end as nullptr, so
// callers need only one test.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

}  // namespace

TfrmBenutzerGruppe::TfrmBenutzerGruppe() : queFerienberechnung(this) {
    setObjectName("frmBenutzerGruppe");
    setWindowTitle(FormText("Benutzergruppe"));
    resize(600, 420);
    StichtagRenderer.OnValidateString = [](TKernDirectElement*, const std::string& value, int32_t,
                                           const std::string&) { return userforms::IsValidStichtag(value); };

    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    ownWidgets_.push_back(pnlStandard);
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    int row = 0;
    rows.Caption("Bezeichnung:", row, 0);
    rows.Edit("edtBezeichnung", "bezeichnung", "", false, row++, 1, 2);
    rows.Grid()->setAlignment(rows.Caption("Ferien-Stichtag:", row, 0), Qt::AlignLeft | Qt::AlignTop);
    rdoEmpty = new QRadioButton(FormText("Standard (1.1. des Jahres)"), pnlStandard);
    rdoEmpty->setObjectName("rdoEmpty");
    rdoFerienEintritt = new QRadioButton(FormText("Eintrittsdatum"), pnlStandard);
    rdoFerienEintritt->setObjectName("rdoFerienEintritt");
    rdoStichtag = new QRadioButton(FormText("Datum (Tag.Monat.)"), pnlStandard);
    rdoStichtag->setObjectName("rdoStichtag");
    edtStichtag = new TKernEdit(pnlStandard, "edtStichtag");
    edtStichtag->setObjectName("edtStichtag");
    // The expression is set here but no handle: the queue attaches one only while the mode is a
    // date, so the texts of the other modes don't appear in this edit.
    edtStichtag->KernProperties().SetExpression("ferienmode");
    edtStichtag->KernProperties().SetRenderer(&StichtagRenderer);
    edtStichtag->setFixedWidth(80);
    edtStichtag->hide();
    {
        auto* choices = new QVBoxLayout;
        choices->setSpacing(4);
        choices->addWidget(rdoEmpty, 0, Qt::AlignLeft);
        choices->addWidget(rdoFerienEintritt, 0, Qt::AlignLeft);
        auto* date = new QHBoxLayout;
        date->addWidget(rdoStichtag);
        date->addWidget(edtStichtag);
        date->addStretch(1);
        choices->addLayout(date);
        rows.Grid()->addLayout(choices, row++, 1, 1, 2);
    }
    // clicked is emitted for a click but not for setChecked(), so the queue can set the buttons
    // without causing a write.
    connect(rdoEmpty, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoEmptyClick(); }); });
    connect(rdoFerienEintritt, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoFerienEintrittClick(); }); });
    connect(rdoStichtag, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoStichtagClick(); }); });
    rows.Grid()->setAlignment(rows.Caption("Bemerkung:", row, 0), Qt::AlignLeft | Qt::AlignTop);
    rows.Memo("memBemerkung", "bemerkung", row++, 1, 120, 2);
    rows.Grid()->setColumnStretch(1, 1);
    // row already stands past the memo, so the stretch goes to the empty row below and the fields
    // stay at the top.
    rows.Grid()->setRowStretch(row, 1);

    tabBerechtigungen = new QWidget;
    tabBerechtigungen->setObjectName("tabBerechtigungen");
    ownWidgets_.push_back(tabBerechtigungen);
    PageControl->addTab(tabBerechtigungen, FormText("Berechtigungen"));
    pnlBerechtigungen = AddPagePanel(tabBerechtigungen, "pnlBerechtigungen");
    frmBerechtigungenBenutzerGruppe = new TfrmBerechtigungen(pnlBerechtigungen);
    frmBerechtigungenBenutzerGruppe->setObjectName("frmBerechtigungenBenutzerGruppe");
    auto* rights = new QVBoxLayout(pnlBerechtigungen);
    rights->setContentsMargins(0, 0, 0, 0);
    rights->addWidget(frmBerechtigungenBenutzerGruppe);

    queFerienberechnung.Name = "queFerienberechnung";
    queFerienberechnung.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queFerienberechnungMakeKernCurrent(subscriber, resubscribe);
    };
}

TfrmBenutzerGruppe::~TfrmBenutzerGruppe() {
    // Stopped first, as the callback works on controls that are released and deleted below.
    queFerienberechnung.SetActive(false);
    edtStichtag->Binding().SetKernHandle(nullptr);
    edtStichtag->KernProperties().SetRenderer(nullptr);
    // Deleted here, while renderers_ and the other members still exist. Left to the QWidget
    // destructor, the controls would outlive the renderers and handles they refer to.
    for (QWidget* widget : ownWidgets_) delete widget;
}

TBenutzerGruppe* TfrmBenutzerGruppe::Gruppe() { return dynamic_cast<TBenutzerGruppe*>(GetEintrag()); }

void TfrmBenutzerGruppe::FormCreate() {
    TfrmUserEintrag::FormCreate();
    queFerienberechnung.SetActive(true);
}

void TfrmBenutzerGruppe::SetRootObject(TKernObject* object) {
    TfrmUserEintrag::SetRootObject(object);
    // Gruppe() asks the base for its entry, so the base has to take the new object before this
    // call.
    frmBerechtigungenBenutzerGruppe->SetUser(Gruppe());
    PageControl->setTabVisible(PageControl->indexOf(tabBerechtigungen), userforms::ShowsBerechtigungen(nullptr));
}

// Subscribes only when resubscribe is set. Another shown object asks for new subscriptions,
// because the watch on the former group's member no longer fits; a change of ferienmode asks only
// for a new evaluation.
void TfrmBenutzerGruppe::queFerienberechnungMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    TKernElement* root = KernExpressionHandle.GetValueElement();
    if (watch && root) root->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    auto* group = dynamic_cast<TBenutzerGruppe*>(ObjectOf(root));
    // The controls stay as they are without a group. The watch on the root element is already
    // placed at this point, so a later object runs the callback again.
    if (!group) return;
    if (watch) group->FerienModeMember()->AddEventSubscription(watch, EventValueChanged, RequestReevaluate);
    const userforms::TFerienStart start = userforms::FerienStartOf(group->FerienModeMember()->GetAsString());
    const bool date = start == userforms::TFerienStart::Stichtag;
    // For Stichtag the edit is bound and visible and rdoStichtag gets the mark; for the two other
    // starts it is unbound and hidden, so it cannot write into ferienmode.
    edtStichtag->Binding().SetKernHandle(date ? &KernExpressionHandle : nullptr);
    edtStichtag->setVisible(date);
    rdoEmpty->setChecked(start == userforms::TFerienStart::Standard);
    rdoFerienEintritt->setChecked(start == userforms::TFerienStart::Eintritt);
    rdoStichtag->setChecked(date);
}

namespace {

void WriteFerienMode(TBenutzerGruppe* group, userforms::TFerienStart choice) {
    if (!group) return;
    // The right is checked before anything is worked out or written; a refusal leaves as an
    // exception through the click handler to RunReported.
    if (!userforms::MayWriteMember(group, "ferienmode"))
        throw ExonMemberRightError(group, "SetFerienMode", group, "ferienmode");
    // The present text goes in along with the choice. A result equal to it is not written, so such
    // a click causes no change event.
    const std::string mode = userforms::FerienModeFor(choice, group->FerienModeMember()->GetAsString());
    if (mode != group->FerienModeMember()->GetAsString()) group->FerienModeMember()->SetAsString(mode);
}

}  // namespace

void TfrmBenutzerGruppe::rdoEmptyClick() { WriteFerienMode(Gruppe(), userforms::TFerienStart::Standard); }
void TfrmBenutzerGruppe::rdoFerienEintrittClick() { WriteFerienMode(Gruppe(), userforms::TFerienStart::Eintritt); }
void TfrmBenutzerGruppe::rdoStichtagClick() { WriteFerienMode(Gruppe(), userforms::TFerienStart::Stichtag); }

TFormClass BenutzerGruppeFormClass() { return ProvidedFormClass<TfrmBenutzerGruppe>(); }

}  // namespace kalmor
