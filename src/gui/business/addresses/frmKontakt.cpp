/*
 * Extends the address form for a contact, which may be linked to a firm and a person and shows
 * addresses taken from them. The name area switches between a link to the person and free name
 * fields; queNamePerson does this whenever the root or the person link changes. Firm and person
 * are picked through ChooseAddress, which checks the write right and the class of the result.
 * Addresses are assigned from those of the firm or person, and a panel with a button offers this
 * while the contact has none.
 */
#include "gui/business/addresses/frmKontakt.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "gui/business/addresses/AddressDoublets.h"
#include "gui/business/addresses/AdressLayoutRules.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLinkEdit.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSubscription.h"

namespace kalmor {

// The base constructor has already built pnlNamen, pnlCustom2 and the menu actions, which are
// filled, extended and relabelled here.
TfrmKontakt::TfrmKontakt() : queNamePerson(this) {
    setObjectName("frmKontakt");
    auto* names = new QVBoxLayout(pnlNamen);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    auto* company = new QWidget(pnlNamen);
    company->setObjectName("pnlFirma");
    {
        TFormRows rows(company, &KernExpressionHandle, SharedRenderers());
        rows.Grid()->setContentsMargins(6, 0, 6, 0);
        rows.Grid()->setColumnMinimumWidth(0, 70);
        rows.Caption("Firma:", 0, 0);
        edtFirma = rows.ObjectEdit("edtFirma", nullptr, "firma", nullptr, 0, 1);
        edtFirma->SetShowRemoveButton(false);
        edtFirma->SetReadOnly(true);
        edtFirma->Rules().OnSelectObject = [this](TKernObject*& object) {
            // A cancelled or refused search returns nullptr and leaves the object as it was, so
            // the existing link is not cleared.
            if (TKernObject* chosen = ChooseAddress("firma")) object = chosen;
        };
        rows.Grid()->setColumnStretch(1, 1);
    }
    names->addWidget(company);
    auto* row = new QWidget(pnlNamen);
    auto* rowLayout = new QGridLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    pnlPerson = new QWidget(row);
    pnlPerson->setObjectName("pnlPerson");
    {
        TFormRows rows(pnlPerson, &KernExpressionHandle, SharedRenderers());
        rows.Grid()->setContentsMargins(6, 0, 6, 0);
        rows.Grid()->setColumnMinimumWidth(0, 70);
        rows.Caption("Person:", 0, 0);
        edtPerson = rows.ObjectEdit("edtPerson", nullptr, "person", nullptr, 0, 1);
        edtPerson->Rules().OnSelectObject = [this](TKernObject*& object) {
            if (TKernObject* chosen = ChooseAddress("person")) object = chosen;
        };
        rows.Grid()->setColumnStretch(1, 1);
    }
    pnlNameVorname = new QWidget(row);
    pnlNameVorname->setObjectName("pnlNameVorname");
    {
        TFormRows rows(pnlNameVorname, &KernExpressionHandle, SharedRenderers());
        rows.Grid()->setContentsMargins(6, 0, 6, 0);
        rows.Grid()->setColumnMinimumWidth(0, 70);
        rows.Caption("Name:", 0, 0);
        edtName = rows.Edit("edtName", "name", static_cast<TKernRenderer*>(nullptr), false, 0, 1);
        edtName->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        edtName->OnButtonClick = [this] { RunReported([this] { edtNameButtonClick(); }); };
        rows.Caption("Vorname:", 0, 2);
        edtVorname = rows.Edit("edtVorname", "vorname", static_cast<TKernRenderer*>(nullptr), false, 0, 3);
        rows.Grid()->setColumnStretch(1, 1);
        rows.Grid()->setColumnStretch(3, 1);
    }
    // Both panels share one grid cell, so only one of them may be visible at a time. The name
    // fields start out visible, and queNamePerson decides from then on.
    rowLayout->addWidget(pnlPerson, 0, 0);
    rowLayout->addWidget(pnlNameVorname, 0, 0);
    pnlPerson->hide();
    names->addWidget(row);
    pnlNoAdresse = new QWidget(pnlNamen);
    pnlNoAdresse->setObjectName("pnlNoAdresse");
    auto* noAddress = new QHBoxLayout(pnlNoAdresse);
    noAddress->setContentsMargins(6, 2, 6, 2);
    btnAdresseAuswaehlen = new QPushButton(FormText("Adresse auswählen..."), pnlNoAdresse);
    btnAdresseAuswaehlen->setObjectName("btnAdresseAuswaehlen");
    noAddress->addWidget(btnAdresseAuswaehlen);
    noAddress->addStretch(1);
    names->addWidget(pnlNoAdresse);
    pnlNoAdresse->hide();
    connect(btnAdresseAuswaehlen, &QPushButton::clicked, this, [this] { RunReported([this] { itmNeueAdresseClick(); }); });
    pnlNamen->show();

    {
        // The holder is only a temporary parent for building the rows. PlaceInGrid must move
        // captions and edits to pnlCustom2 before the block ends, otherwise the holder would
        // delete them with itself.
        QWidget holder;
        TFormRows rows(&holder, &KernExpressionHandle, SharedRenderers());
        QLabel* abteilung = rows.Caption("Abteilung:", 0, 0);
        edtAbteilung = rows.Edit("edtAbteilung", "abteilung", static_cast<TKernRenderer*>(nullptr), false, 0, 1);
        QLabel* arbeitsplatz = rows.Caption("Arbeitsplatz:", 1, 0);
        edtArbeitsplatz = rows.Edit("edtArbeitsplatz", "arbeitsplatz", static_cast<TKernRenderer*>(nullptr), false, 1, 1);
        PlaceInGrid(pnlCustom2, abteilung, edtAbteilung, 5);
        PlaceInGrid(pnlCustom2, arbeitsplatz, edtArbeitsplatz, 6);
    }

    itmNeueAdresse->setText(FormText("neue Adresse zuordnen..."));
    itmAdresseLoeschen->setText(FormText("Adresse entfernen"));
    // Whatever is not the contact's own counts as foreign here, so the person's means also come
    // under the caption "Firma".
    ShowForeignKommMittel("kommMittel->union(firma.kommMittel)->union(person.kommMittel)", "Firma");
    EditOwnAddressesOnly();

    queNamePerson.Name = "queNamePerson";
    queNamePerson.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queNamePersonMakeKernCurrent(subscriber, resubscribe);
    };
}

// The queue's handler captures this form, so the queue is switched off before the form's members
// are taken apart.
TfrmKontakt::~TfrmKontakt() { queNamePerson.SetActive(false); }

// Gives nullptr when the root is missing or is an entry of another class; callers have to check
// for it.
TKontakt* TfrmKontakt::GetKontakt() { return dynamic_cast<TKontakt*>(GetAdresseintrag()); }

// The base call comes first because GetKontakt reads the root it sets. The panel shows only for a
// contact with zero address layouts; with no contact it is hidden.
void TfrmKontakt::SetRootObject(TKernObject* object) {
    TfrmAdresse::SetRootObject(object);
    TKontakt* kontakt = GetKontakt();
    pnlNoAdresse->setVisible(kontakt && kontakt->AdresslayoutsMember()->Count() == 0);
}

// Subscribes only when resubscribe is set; otherwise the existing subscriptions still hold. A new
// root asks for resubscribing, because the person member watched belongs to the old contact, while
// a changed person link only needs another evaluation. Without a contact the free name fields
// show.
void TfrmKontakt::queNamePersonMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TKontakt* kontakt = GetKontakt();
    if (kontakt && watch) kontakt->PersonMember()->DefaultSubscribe(watch, RequestReevaluate);
    const bool linked = kontakt && kontakt->PersonObject();
    QWidget* from = linked ? static_cast<QWidget*>(edtName) : static_cast<QWidget*>(edtPerson);
    QWidget* to = linked ? static_cast<QWidget*>(edtPerson) : static_cast<QWidget*>(edtName);
    // Must be read before the panels switch, since hiding a focused widget takes its focus away.
    // Example: a person is chosen from the name field, so linked is true, the focus was in
    // edtName, and it moves on to edtPerson.
    const bool hadFocus = from->hasFocus();
    pnlPerson->setVisible(linked);
    pnlNameVorname->setVisible(!linked);
    if (hadFocus) to->setFocus();
}

// Compares the class name without regard to case: "firma" means the firm, anything else the
// person. The right to write the matching member is checked before the dialog opens. A cancelled
// search or an object of the wrong class gives nullptr, which callers take as "no change".
TKernObject* TfrmKontakt::ChooseAddress(const std::string& className) {
    TKontakt* kontakt = GetKontakt();
    const bool firma = text::UpperCase(className) == "FIRMA";
    if (!kontakt || !MayWrite(firma ? "firma" : "person")) return nullptr;
    TKernObject* chosen = Dialogs().SearchAddress(window(), Translate("In Adressen suchen"), className);
    if (firma) {
        if (!dynamic_cast<TFirma*>(chosen)) return nullptr;
        pnlNoAdresse->hide();
        return chosen;
    }
    return dynamic_cast<TPerson*>(chosen);
}

void TfrmKontakt::edtNameButtonClick() {
    // GetKontakt needs no check here, because ChooseAddress returns an object only when there is a
    // contact.
    if (TKernObject* person = ChooseAddress("person")) GetKontakt()->PersonMember()->SetKernObject(person);
}

// Replaces the base handler: an existing address is assigned instead of a new one created. The
// choice draws on the addresses owned by the firm and the person, so at least one of the two must
// be linked. When no layout comes back, the panel and the current tab stay as they are; otherwise
// the new layout is selected.
void TfrmKontakt::itmNeueAdresseClick() {
    TKontakt* kontakt = GetKontakt();
    if (!kontakt || !MayWrite("adresslayouts") || (!kontakt->FirmaObject() && !kontakt->PersonObject())) return;
    TAdresse* address =
        Dialogs().ChooseAdresse(window(), kontakt, "firma.ownedadressen->union(person.ownedadressen)");
    TAdressLayout* layout = AssignAddress(kontakt, address);
    if (!layout) return;
    pnlNoAdresse->hide();
    SelectLayout(layout);
}

// Adds the contact's firm, person, name and first name to what the base subscribes, so a change to
// one of these four runs the check again. The casts give the braced list a single element type.
void TfrmKontakt::SubscribeDoubletMembers(TKernSubscriber* subscriber) {
    TfrmAdresse::SubscribeDoubletMembers(subscriber);
    if (TKontakt* kontakt = GetKontakt())
        for (TKernMember* member :
             {static_cast<TKernMember*>(kontakt->FirmaMember()), static_cast<TKernMember*>(kontakt->PersonMember()),
              static_cast<TKernMember*>(kontakt->NameMember()), static_cast<TKernMember*>(kontakt->VornameMember())})
            member->DefaultSubscribe(subscriber, RequestReevaluate);
}

// The contact's matches go into the same list after the base has had its turn; without a contact
// only the base's result remains.
void TfrmKontakt::FindDoublets(TKernObjectList& list) {
    TfrmAdresse::FindDoublets(list);
    if (TKontakt* kontakt = GetKontakt()) FindKontaktDoublets(kontakt, list);
}

TFormClass KontaktFormClass() { return ProvidedFormClass<TfrmKontakt>(); }

}  // namespace kalmor
