/*
 * Specialises the shared address form for three kinds of entry. Each constructor runs after the
 * base form has built its pages; it fills the empty names panel with its own bound fields, shows
 * the panel, and then adjusts labels and grid columns. The duplicate query of the base calls
 * SubscribeDoubletMembers to learn what to watch and FindDoublets to fill its list. The overrides
 * cast the root object to their own class and add nothing when the cast fails, so a form without
 * an entry is a valid state.
 */
#include "gui/business/addresses/frmAdressArten.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

#include "app/dbmMultilizerU.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "gui/business/addresses/AddressDoublets.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

// The caption takes the given column and the edit the next one, so a second pair in the same row
// starts at column 2, as "Vorname:" does on the person form.
TKernEdit* NameEdit(TFormRows& rows, const char* caption, const char* name, const char* expression, int row,
                    int column) {
    rows.Caption(caption, row, column);
    return rows.Edit(name, expression, static_cast<TKernRenderer*>(nullptr), false, row, column + 1);
}

// Asks for a reevaluation and not for a new subscription: a changed name reruns the query, while
// the set of watched members stays the same.
void Subscribe(TKernSubscriber* subscriber, std::initializer_list<TKernMember*> members) {
    for (TKernMember* member : members) member->DefaultSubscribe(subscriber, RequestReevaluate);
}

}  // namespace

// Column 2 is "Mittel", because TfrmAdresse puts a narrow fixed column at index 0 and
// "Bezeichnung" at 1. Without the translation module the column keeps the renderer it has.
void TranslateKommMittelKinds(TKernObjectGrid* grid) {
    if (dbmMultilizer()) grid->Grid().Columns().GetItem(2)->KernProperties().SetRenderer(&dbmMultilizer()->rndTranslate());
}

// ------------------------------------------------------------------ company

TfrmFirma::TfrmFirma() {
    setObjectName("frmFirma");
    // Bound to the root handle of the form, so these fields show the entry itself and do not
    // change with the address tab.
    TFormRows rows(pnlNamen, &KernExpressionHandle, SharedRenderers());
    rows.Grid()->setContentsMargins(6, 0, 6, 0);
    edtName = NameEdit(rows, "Name:", "edtName", "name", 0, 0);
    rows.Caption("Mutterfirma:", 1, 0);
    edtMutterfirma = rows.ObjectEdit("edtMutterfirma", nullptr, "mutterfirma", nullptr, 1, 1);
    edtMutterfirma->Rules().OnSelectObject = [this](TKernObject*& object) { edtMutterfirmaSelect(object); };
    rows.Grid()->setColumnStretch(1, 1);
    pnlNamen->show();
    lblGeburtsdatum->setText(FormText("Gründungsdatum:"));
    TranslateKommMittelKinds(xonKernGrid1);
}

void TfrmFirma::FormCreate() {
    TfrmAdresse::FormCreate();
    // Hidden and not deleted, since the gender query of the base form goes on using the two
    // buttons.
    for (QWidget* gender : {static_cast<QWidget*>(lblGeschlecht), static_cast<QWidget*>(rbWeiblich),
                            static_cast<QWidget*>(rbMaennlich)})
        gender->hide();
}

// The object stays as it was when the search is cancelled or returns something other than a
// company; the cast gives nullptr in both cases.
void TfrmFirma::edtMutterfirmaSelect(TKernObject*& object) {
    if (auto* firma = dynamic_cast<TFirma*>(Dialogs().SearchAddress(window(), Translate("Mutterfirma auswählen"), "Firma")))
        object = firma;
}

void TfrmFirma::SubscribeDoubletMembers(TKernSubscriber* subscriber) {
    TfrmAdresse::SubscribeDoubletMembers(subscriber);
    if (auto* firma = dynamic_cast<TFirma*>(GetAdresseintrag())) Subscribe(subscriber, {firma->NameMember()});
}

void TfrmFirma::FindDoublets(TKernObjectList& list) {
    TfrmAdresse::FindDoublets(list);
    if (auto* firma = dynamic_cast<TFirma*>(GetAdresseintrag())) FindFirmaDoublets(firma, list);
}

// ------------------------------------------------------------------- person

TfrmPerson::TfrmPerson() {
    setObjectName("frmPerson");
    TFormRows rows(pnlNamen, &KernExpressionHandle, SharedRenderers());
    rows.Grid()->setContentsMargins(6, 0, 6, 0);
    edtName = NameEdit(rows, "Name:", "edtName", "name", 0, 0);
    edtVorname = NameEdit(rows, "Vorname:", "edtVorname", "vorname", 0, 2);
    rows.Grid()->setColumnStretch(1, 1);
    rows.Grid()->setColumnStretch(3, 1);
    pnlNamen->show();
    // "AHV-Nummer:" in the row of the supplier number.
    lblLieferantenNr->hide();
    edtLieferantenNr->hide();
    // A temporary parent for building the two controls. PlaceInGrid adds them to the layout of
    // pnlCustom2, which takes them over as children; this has to happen before the constructor
    // ends, or they would be destroyed with the holder.
    QWidget holder;
    TFormRows ahv(&holder, &KernExpressionHandle, SharedRenderers());
    QLabel* caption = ahv.Caption("AHV-Nummer:", 0, 0);
    edtAHVNr = ahv.Edit("edtAHVNr", "ahvnr", static_cast<TKernRenderer*>(nullptr), false, 0, 1);
    // Row 5 lies just below the supplier number in row 4, whose hidden controls take up no space.
    PlaceInGrid(pnlCustom2, caption, edtAHVNr, 5);
    TranslateKommMittelKinds(xonKernGrid1);
}

void TfrmPerson::SubscribeDoubletMembers(TKernSubscriber* subscriber) {
    TfrmAdresse::SubscribeDoubletMembers(subscriber);
    if (auto* person = dynamic_cast<TPerson*>(GetAdresseintrag()))
        Subscribe(subscriber, {person->NameMember(), person->VornameMember()});
}

void TfrmPerson::FindDoublets(TKernObjectList& list) {
    TfrmAdresse::FindDoublets(list);
    if (auto* person = dynamic_cast<TPerson*>(GetAdresseintrag())) FindPersonDoublets(person, list);
}

// ----------------------------------------------------------- simple address

TfrmEinfacheAdresse::TfrmEinfacheAdresse() {
    setObjectName("frmEinfacheAdresse");
    TFormRows rows(pnlNamen, &KernExpressionHandle, SharedRenderers());
    rows.Grid()->setContentsMargins(6, 0, 6, 0);
    edtName = NameEdit(rows, "Name:", "edtName", "name", 0, 0);
    edtZuHanden = NameEdit(rows, "zu Handen:", "edtZuHanden", "zuhanden", 0, 2);
    edtVorname = NameEdit(rows, "Vorname:", "edtVorname", "vorname", 1, 0);
    rows.Grid()->setColumnStretch(1, 1);
    rows.Grid()->setColumnStretch(3, 1);
    pnlNamen->show();
    grdInOrdnern->Grid().Columns().GetItem(1)->Title().SetCaption(Translate("Hierarchie"));
    TranslateKommMittelKinds(xonKernGrid1);
}

void TfrmEinfacheAdresse::SubscribeDoubletMembers(TKernSubscriber* subscriber) {
    TfrmAdresse::SubscribeDoubletMembers(subscriber);
    if (auto* entry = dynamic_cast<TEinfacheAdresse*>(GetAdresseintrag()))
        Subscribe(subscriber, {entry->NameMember(), entry->VornameMember(), entry->ZuHandenMember()});
}

void TfrmEinfacheAdresse::FindDoublets(TKernObjectList& list) {
    TfrmAdresse::FindDoublets(list);
    if (auto* entry = dynamic_cast<TEinfacheAdresse*>(GetAdresseintrag())) FindEinfacheAdresseDoublets(entry, list);
}

TFormClass FirmaFormClass() { return ProvidedFormClass<TfrmFirma>(); }
TFormClass PersonFormClass() { return ProvidedFormClass<TfrmPerson>(); }
TFormClass EinfacheAdresseFormClass() { return ProvidedFormClass<TfrmEinfacheAdresse>(); }

}  // namespace kalmor
