/*
 * Builds the couple's rows on top of the inherited address form and keeps them in step with the
 * couple shown. The constructor puts a person row and a name row for each side into one grid cell;
 * the placeable queue's callback then decides which of the two is visible, and whether the button
 * for creating an address shows. Choosing a person changes the link in the couple, not the
 * widgets: the subscriptions placed by that callback make it run again and switch the row. The
 * duplicate overrides extend the base form's work with the couple's own members and search.
 */
#include "gui/business/addresses/frmPaar.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "gui/business/addresses/AddressDoublets.h"
#include "gui/business/addresses/AdressLayoutRules.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLinkEdit.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSubscription.h"

namespace kalmor {

// The base constructor must have made pnlNamen, mnuAdressTab and itmBezeichnung, which are used
// here. The queue gets its callback last, when every panel the callback touches exists.
TfrmPaar::TfrmPaar() : queNamePersonPanels(this) {
    setObjectName("frmPaar");
    auto* names = new QVBoxLayout(pnlNamen);
    names->setContentsMargins(0, 0, 0, 0);
    pnlPersonen = new QWidget(pnlNamen);
    pnlPersonen->setObjectName("pnlPersonen");
    auto* rows = new QGridLayout(pnlPersonen);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setVerticalSpacing(2);
    names->addWidget(pnlPersonen);
    struct Side {
        const char *person, *nameVorname, *personCaption, *nameCaption, *personLink, *name, *vorname;
    };
    // One entry per side: object names, captions and the members the edits are bound to. Index 0
    // is side A and index 1 side B, which sideB below relies on.
    const Side sides[] = {{"pnlPersonA", "pnlNameVornameA", "Person A:", "Person A, Name:", "personA", "nameA", "vornameA"},
                          {"pnlPersonB", "pnlNameVornameB", "Person B:", "Person B, Name:", "personB", "nameB", "vornameB"}};
    for (int i = 0; i < 2; ++i) {
        const Side& side = sides[i];
        const bool sideB = i == 1;
        auto* personPanel = new QWidget(pnlPersonen);
        personPanel->setObjectName(side.person);
        TFormRows person(personPanel, &KernExpressionHandle, SharedRenderers());
        person.Grid()->setContentsMargins(6, 0, 6, 0);
        // Both kinds of row use the same minimum caption width, so the edits stay aligned when a
        // side switches between them.
        person.Grid()->setColumnMinimumWidth(0, 110);
        person.Caption(side.personCaption, 0, 0);
        TKernLinkEdit* link = person.ObjectEdit(sideB ? "edtPersonB" : "edtPersonA", nullptr, side.personLink, nullptr, 0, 1);
        // The reference is replaced only by a person actually chosen; a search without a result
        // leaves it as it was.
        link->Rules().OnSelectObject = [this](TKernObject*& object) {
            if (TPerson* chosen = SearchPerson()) object = chosen;
        };
        person.Grid()->setColumnStretch(1, 1);
        auto* namePanel = new QWidget(pnlPersonen);
        namePanel->setObjectName(side.nameVorname);
        TFormRows name(namePanel, &KernExpressionHandle, SharedRenderers());
        name.Grid()->setContentsMargins(6, 0, 6, 0);
        name.Grid()->setColumnMinimumWidth(0, 110);
        name.Caption(side.nameCaption, 0, 0);
        TKernEdit* nameEdit =
            name.Edit(sideB ? "edtNameB" : "edtNameA", side.name, static_cast<TKernRenderer*>(nullptr), false, 0, 1);
        nameEdit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        // sideB is captured by value, because the loop's variables are gone by the time the button
        // is clicked.
        nameEdit->OnButtonClick = [this, sideB] { RunReported([this, sideB] { edtNameButtonClick(sideB); }); };
        name.Caption("Vorname:", 0, 2);
        TKernEdit* vornameEdit =
            name.Edit(sideB ? "edtVornameB" : "edtVornameA", side.vorname, static_cast<TKernRenderer*>(nullptr), false, 0, 3);
        name.Grid()->setColumnStretch(1, 1);
        name.Grid()->setColumnStretch(3, 1);
        // Both panels share cell (i, 0), so one takes the other's place and the other side's row
        // does not move.
        rows->addWidget(personPanel, i, 0);
        rows->addWidget(namePanel, i, 0);
        // Starts in the unlinked state, which is also what the queue's callback shows while there
        // is no couple.
        personPanel->hide();
        (sideB ? pnlPersonB : pnlPersonA) = personPanel;
        (sideB ? pnlNameVornameB : pnlNameVornameA) = namePanel;
        (sideB ? edtPersonB : edtPersonA) = link;
        (sideB ? edtNameB : edtNameA) = nameEdit;
        (sideB ? edtVornameB : edtVornameA) = vornameEdit;
    }
    pnlNoAddress = new QWidget(pnlNamen);
    pnlNoAddress->setObjectName("pnlNoAddress");
    auto* noAddress = new QHBoxLayout(pnlNoAddress);
    noAddress->setContentsMargins(6, 2, 6, 2);
    btnAdresseAnlegen = new QPushButton(FormText("Adresse anlegen..."), pnlNoAddress);
    btnAdresseAnlegen->setObjectName("btnAdresseAnlegen");
    noAddress->addWidget(btnAdresseAnlegen);
    noAddress->addStretch(1);
    names->addWidget(pnlNoAddress);
    // Creates an address through the inherited handler; assigning a partner's existing one is the
    // separate menu action below.
    connect(btnAdresseAnlegen, &QPushButton::clicked, this, [this] { RunReported([this] { itmNeueAdresseClick(); }); });
    pnlNamen->show();

    itmAdresseZuordnen = new QAction(FormText("neue Adresse zuordnen..."), mnuAdressTab);
    itmAdresseZuordnen->setObjectName("itmAdresseZuordnen");
    mnuAdressTab->insertAction(itmBezeichnung, itmAdresseZuordnen);
    connect(itmAdresseZuordnen, &QAction::triggered, this, [this] { RunReported([this] { itmAdresseZuordnenClick(); }); });

    // Its renderer shows the kinds translated.
    ShowForeignKommMittel("kommMittel->union(personA.kommMittel)->union(personB.kommMittel)", "Personen");
    EditOwnAddressesOnly();

    queNamePersonPanels.Name = "queNamePersonPanels";
    queNamePersonPanels.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queNamePersonPanelsMakeKernCurrent(subscriber, resubscribe);
    };
}

// Stops the callback before the form is taken apart, since it reads the couple and shows, hides
// and focuses widgets.
TfrmPaar::~TfrmPaar() { queNamePersonPanels.SetActive(false); }

void TfrmPaar::FormCreate() {
    TfrmAdresse::FormCreate();
    // The casts give the label and the radio buttons one pointer type, which the braced list
    // needs.
    for (QWidget* gender : {static_cast<QWidget*>(lblGeschlecht), static_cast<QWidget*>(rbWeiblich),
                            static_cast<QWidget*>(rbMaennlich)})
        gender->hide();
    // Room for two name rows and the grid's spacing of 2: with a size hint of 24 that is 2 * 24 +
    // 2 = 50. The fixed height keeps what lies below in place when a row switches.
    pnlPersonen->setFixedHeight(2 * pnlNameVornameA->sizeHint().height() + 2);
}

// Null when the form shows no entry or one of another kind, so callers check the result.
TPaar* TfrmPaar::GetPaar() { return dynamic_cast<TPaar*>(GetAdresseintrag()); }

// Without resubscribe only the widgets are refreshed and no subscription is added.
void TfrmPaar::queNamePersonPanelsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Another object in the handle asks for resubscribing, not just reevaluating, because the
    // member subscriptions below belong to the couple shown before.
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TPaar* paar = GetPaar();
    if (paar && watch) {
        paar->personAMember()->DefaultSubscribe(watch, RequestReevaluate);
        paar->personBMember()->DefaultSubscribe(watch, RequestReevaluate);
        paar->AdresslayoutsMember()->DefaultSubscribe(watch, RequestReevaluate);
    }
    struct Side {
        bool linked;
        QWidget *person, *name;
        QWidget *personEdit, *nameEdit;
    };
    // A missing couple counts as unlinked on both sides, so both name rows show.
    const Side sides[] = {
        {paar && paar->personAObject(), pnlPersonA, pnlNameVornameA, edtPersonA, edtNameA},
        {paar && paar->personBObject(), pnlPersonB, pnlNameVornameB, edtPersonB, edtNameB},
    };
    for (const Side& side : sides) {
        QWidget* shown = side.linked ? side.person : side.name;
        QWidget* hidden = side.linked ? side.name : side.person;
        QWidget* from = side.linked ? side.nameEdit : side.personEdit;
        QWidget* to = side.linked ? side.personEdit : side.nameEdit;
        // Read before hiding, because Qt moves the focus away from a widget that is hidden. If the
        // row does not change, "from" lies in the row already hidden and the focus stays where it
        // is.
        const bool hadFocus = from->hasFocus();
        shown->show();
        hidden->hide();
        if (hadFocus) to->setFocus();
    }
    pnlNoAddress->setVisible(!paar || paar->AdresslayoutsMember()->Count() == 0);
}

// Serves the link edits and the ellipsis buttons alike; null when the search gives no person.
TPerson* TfrmPaar::SearchPerson() {
    return dynamic_cast<TPerson*>(Dialogs().SearchAddress(window(), Translate("Person suchen"), "person"));
}

void TfrmPaar::edtNameButtonClick(bool sideB) {
    TPaar* paar = GetPaar();
    // The right is asked for the link, not the name, since the link is what gets written, and
    // before the search opens, so that nobody chooses in vain.
    if (!paar || !MayWrite(sideB ? "personB" : "personA")) return;
    TPerson* person = SearchPerson();
    if (!person) return;
    (sideB ? paar->personBMember() : paar->personAMember())->SetKernObject(person);
}

void TfrmPaar::itmAdresseZuordnenClick() {
    TPaar* paar = GetPaar();
    if (!paar) return;
    // The expression starts at the couple and offers the owned addresses of both partners in one
    // list.
    TAdresse* address =
        Dialogs().ChooseAdresse(window(), paar, "personA.ownedadressen->union(personB.ownedadressen)");
    if (TAdressLayout* layout = AssignAddress(paar, address)) SelectLayout(layout);
}

// Links and names are both watched, since a side can be known by either and a change to one can
// alter the duplicates found.
void TfrmPaar::SubscribeDoubletMembers(TKernSubscriber* subscriber) {
    TfrmAdresse::SubscribeDoubletMembers(subscriber);
    if (TPaar* paar = GetPaar())
        for (TKernMember* member : {static_cast<TKernMember*>(paar->personAMember()),
                                    static_cast<TKernMember*>(paar->personBMember()),
                                    static_cast<TKernMember*>(paar->VornameAMember()),
                                    static_cast<TKernMember*>(paar->VornameBMember()),
                                    static_cast<TKernMember*>(paar->NameAMember()),
                                    static_cast<TKernMember*>(paar->NameBMember())})
            member->DefaultSubscribe(subscriber, RequestReevaluate);
}

// The couple's search gets the same list as the base's.
void TfrmPaar::FindDoublets(TKernObjectList& list) {
    TfrmAdresse::FindDoublets(list);
    if (TPaar* paar = GetPaar()) FindPaarDoublets(paar, list);
}

TFormClass PaarFormClass() { return ProvidedFormClass<TfrmPaar>(); }

}  // namespace kalmor
