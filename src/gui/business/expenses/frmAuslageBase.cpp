/*
 * Builds the entry form shared by expenses and outlays, and the two forms derived from it. The
 * base constructor creates the controls, binds them to the root handle and lays them out; the
 * derived constructors then change captions and lookups and append rows to the same layout.
 * SetRootObject gives the form its entry and switches on five queues, which read the entry,
 * subscribe to what they read and adjust visibility, captions, tooltips and enabled buttons. Click
 * handlers write to the entry or the image control, and the queues follow from there. The
 * destructors switch the queues off and unbind controls before the renderers and handles they use
 * are gone.
 */
#include "gui/business/expenses/frmAuslageBase.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernImage.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/platform/QtText.h"
#include "kern/KernElement.h"
#include "kern/KernEvaluator.h"
#include "kern/KernMember.h"
#include "kern/KernSubscription.h"

namespace kalmor {

using namespace moneyforms;

namespace {

// Null for a missing element, for an element without a value and for a value that is no object, so
// callers need one check.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

// Pairs of a description and its patterns, separated by bars. The filter merely narrows the
// dialog's list; whether the chosen file really is an image is decided by ReceiptRefusal from its
// content.
constexpr const char* kImageFilter =
    "All (*.png;*.jpg;*.jpeg;*.bmp)|*.png;*.jpg;*.jpeg;*.bmp|PNG (*.png)|*.png|JPEG (*.jpg)|*.jpg|JPEG "
    "(*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp";

// The address entry an evaluated expression reaches, or none.
TAbstractAdresseintrag* AddressOf(TKernIndirectElement& result) {
    // An expression may end in a link member or in the object itself. For a link the object behind
    // it is taken; casting the link element directly would find no address.
    TKernElement* value = result.GetValue();
    if (auto* link = dynamic_cast<TKernObjectReference*>(value))
        return dynamic_cast<TAbstractAdresseintrag*>(link->GetKernObject());
    return dynamic_cast<TAbstractAdresseintrag*>(value);
}

// A null watch means the caller is evaluating without renewing subscriptions, so nothing is
// registered. The request here is to evaluate again, while WatchRoot asks to subscribe again,
// because a new root object brings other members to watch.
void Watch(TKernMember* member, TKernSubscriber* watch) {
    if (watch && member) member->DefaultSubscribe(watch, RequestReevaluate);
}

}  // namespace

// Returns the translated reason why a file cannot become the receipt image, or an empty text if it
// can. The checks run from cheap to costly: the file must exist and be readable, then keep to the
// size limit, and only then is it decoded, so an oversized file is turned down without being read
// into memory.
std::string ReceiptRefusal(const std::string& file) {
    const QFileInfo info(ToQString(file));
    if (!info.isFile() || !info.isReadable())
        return Format(Translate("Die Datei '%s' kann nicht gelesen werden."), {file});
    // A file of exactly kMaxReceiptBytes still passes. The message gives the limit in whole
    // megabytes, since the division drops any remainder.
    if (info.size() > kMaxReceiptBytes)
        return Format(Translate("Das Belegbild '%s' ist zu gross (höchstens %s MB)."),
                      {file, std::to_string(kMaxReceiptBytes / (1024 * 1024))});
    QImageReader reader(info.filePath());
    // The format is taken from the content and not from the file name, so a PNG saved under a name
    // ending in .jpg is still read.
    reader.setDecideFormatFromContent(true);
    // The whole picture must decode, not only its first bytes.
    if (!reader.canRead() || reader.read().isNull()) return Format(Translate("Die Datei '%s' ist kein Bild."), {file});
    return {};
}

// Holds the VAT type dialog as a function in one static variable. The reference lets a caller put
// another function in its place, which then answers for every form until it is set back.
TfrmAuslageBase::TSelectVat& TfrmAuslageBase::SelectVat() {
    static TSelectVat select = [] { return SelectObjectFromList("mwsttyp->select(aktiv)", nullptr, true); };
    return select;
}

TfrmAuslageBase::TfrmAuslageBase()
    : queBrutto(this), queMarge(this), quePriceMarginEnable(this), queExtZeroReason(this), queImgAccess(this) {
    setObjectName("frmAuslageBase");
    // May run before the derived constructors set their window title, because the caption is read
    // when the title is drawn.
    TitleByCaption(*this);
    resize(720, 680);
    TKernElementHandle* root = &KernExpressionHandle;
    TdbmQOR* module = dbmQOR();
    // Without the data module or the translation module these pointers stay null. The form is
    // still built, but the combos that depend on them get no lookup handle.
    TKernElementHandle* currentUser = module ? &module->hdlCurrentUser : nullptr;
    TKernElementHandle* system = module ? &module->hdlQorSystem : nullptr;
    TKernRenderer* translate = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    QWidget* tab = tabStandard;

    hdlLookupBearbeiter.SetName("hdlLookupBearbeiter");
    // This handle follows the form's root but gives out an employee: the callback below replaces
    // the root entry by the person whose projects cbxProjekt is to offer.
    hdlLookupBearbeiter.SetKernHandle(root);
    hdlLookupBearbeiter.SetOnMakeKernCurrent([this](TKernElement*, TKernIndirectElement* result, const std::string&,
                                                    TKernSubscriber* subscriber, bool resubscribe) {
        hdlLookupBearbeiterMakeKernCurrent(result, resubscribe, subscriber);
    });

    lblProjekt = new QLabel(Tr("Projekt:"), tab);
    cbxProjekt = LinkCombo(tab, "cbxProjekt", "projekt", "self", root, &hdlLookupBearbeiter, "erfprojekte",
                           {"self", "beschrieb", "betreffend"});
    // Sets the same link "projekt" as cbxProjekt, but shows the description, and its lookup starts
    // from the current user and not from the entry's employee.
    cbxProjektBeschrieb = LinkCombo(tab, "cbxProjektBeschrieb", "projekt", "beschrieb", root, currentUser,
                                    "erfprojekte", {"beschrieb", "betreffend"});
    lblBetreffendCaption = new QLabel(Tr("Betreffend:"), tab);
    lblBetreffend = Label(tab, "lblBetreffend", "projekt.betreffend", root);
    lblSprache = Label(tab, "lblSprache", "projekt.sprache", root, translate);
    lblPhase = new QLabel(Tr("Phase:"), tab);
    cbxPhase = LinkCombo(tab, "cbxPhase", "phase", "self", root, root, "phasenlookup", {"self", "beschreibung"});
    cbxBearbeiter = LinkCombo(tab, "cbxBearbeiter", "bearbeiter", "self", root,
                              module ? &module->hdlBearbeiterCurrentUser : nullptr, "", {"self"});
    lblTyp = new QLabel(Tr("Code:"), tab);
    cbxTyp = LinkCombo(tab, "cbxTyp", "typ", "self", root, root, "spesentypenlookup", {"self", "text"});
    lblTypText = Label(tab, "lblTypText", "typ.text", root);
    edtDatum = Edit(tab, "edtDatum", "datum", root);
    memText = Memo(tab, "memText", "text", root, 48);
    lblAnzahl = new QLabel(Tr("Anzahl:"), tab);
    edtAnzahl = AmountEdit(tab, "edtAnzahl", "anzahl", root, nullptr);
    chkBrutto = CheckBox(tab, "chkBrutto", "Brutto", "isbrutto", root);
    edtMWST = Bound(new TKernLinkEdit(tab, "edtMWST"), "mwsttypEK", root);
    edtMWST->setObjectName("edtMWST");
    edtMWST->KernProperties().SetRenderer(&rndCascTranslate);
    edtMWST->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtMWST->SetShowRemoveButton(true);
    // The edit hands in its object by reference, and the handler puts the choice there. Writing it
    // to the entry stays the edit's task.
    edtMWST->Rules().OnSelectObject = [this](TKernObject*& object) { edtMWSTSelectObject(object); };
    cbxWaehrung = LinkCombo(tab, "cbxWaehrung", "eingabewaehrung", "self", root, system, "waehrung->select(aktiv)",
                            {"self"});
    rdoPreis = new QRadioButton(Tr("Preis:"), tab);
    rdoPreis->setObjectName("rdoPreis");
    rdoMarge = new QRadioButton(Tr("Marge:"), tab);
    rdoMarge->setObjectName("rdoMarge");
    // Both buttons share one handler. It hangs on clicked, which Qt emits for a user's click but
    // not for setChecked, so queMarge can set the buttons from the entry without writing back to
    // it.
    for (QRadioButton* radio : {rdoPreis, rdoMarge})
        connect(radio, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoPreisClick(); }); });
    // The expression is just the starting state: queMarge switches this edit between the unit
    // price and the margin.
    edtPreisMarge = AmountEdit(tab, "edtPreisMarge", "wertproeinheitint", root, nullptr);
    lblVerkauf = new QLabel(Tr("Verkauf:"), tab);
    edtVerkauf = AmountEdit(tab, "edtVerkauf", "wertproeinheitExt", root, nullptr);
    lblWertExtEingabe = Label(tab, "lblWertExtEingabe", "wertexteingabe", root, &rndTwoDigits, true);
    lblWertExtEingabeWaehrung = Label(tab, "lblWertExtEingabeWaehrung", "projekt.waehrung", root);
    chkFreigabe = CheckBox(tab, "chkFreigabe", "Freigabe", "freigabe", root);

    // ---- the values
    grpBetraege = new QGroupBox(Tr("Beträge"), tab);
    grpBetraege->setObjectName("grpBetraege");
    QWidget* g = grpBetraege;
    lblRowIntern = new QLabel(Tr("erfasste (interne) Werte"), g);
    lblRowExtern = new QLabel(Tr("verrechenbar (externe) Werte"), g);
    lblAnsatzInt = Label(g, "lblAnsatzInt", "wertProEinheitInt", root, &rndTwoDigits, true);
    edtWertIntFW = AmountEdit(g, "edtWertIntFW", "wertintFW", root, &rndCascCurrency);
    lblMWSTEKFW = Label(g, "lblMWSTEKFW", "mwstBetragEKFW", root, &rndTwoDigits, true);
    edtWertIntFWBrutto = AmountEdit(g, "edtWertIntFWBrutto", "wertIntFWBrutto", root, &rndCascCurrency);
    // The input currency when its text is not empty, else the entry's.
    rndWaehrungIntern.OnGetAsString = [](TKernDirectElement* element, int32_t representation, const std::string&) {
        // The expression handed in is ignored, as the label is bound to "self". With "EUR" as
        // input currency and "CHF" on the entry the label reads "EUR"; once the input currency is
        // empty it reads "CHF".
        const std::string input = xonRendererGetAsString(element, representation, "eingabeWaehrung", nullptr);
        return input.empty() ? xonRendererGetAsString(element, representation, "waehrung", nullptr) : input;
    };
    rndWaehrungIntern.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string&,
                                       TKernSubscriber* subscriber) {
        // Both members are followed because either can decide the text: filling or emptying the
        // input currency changes which of the two is shown.
        xonRendererSubscribe(element, representation, "eingabeWaehrung", subscriber);
        xonRendererSubscribe(element, representation, "waehrung", subscriber);
    };
    lblWaehrungIntern = Label(g, "lblWaehrungIntern", "self", root, &rndWaehrungIntern);
    lblAnsatzExt = Label(g, "lblAnsatzExt", "wertProEinheitExt", root, &rndTwoDigits, true);
    edtWertExt = AmountEdit(g, "edtWertExt", "wertExt", root, &rndCascCurrency);
    lblWertExt = Label(g, "lblWertExt", "wertExt", root, &rndTwoDigits, true);
    lblMWSTBetrag = Label(g, "lblMWSTBetrag", "mwstBetrag", root, &rndTwoDigits, true);
    lblBruttoExt = Label(g, "lblBruttoExt", "wertext + mwstbetrag", root, &rndTwoDigits, true);
    // Bound to the net member "wertext" and not to the sum that lblBruttoExt evaluates, because a
    // sum cannot be written to. What appears in the edit is up to rndBrutto.
    edtBruttoExt = AmountEdit(g, "edtBruttoExt", "wertext", root, &rndBrutto);
    lblWaehrungExtern = Label(g, "lblWaehrungExtern", "waehrung", root);
    lblAnsatzKosten = Label(g, "lblAnsatzKosten", "wertProEinheitKosten", root, &rndTwoDigits, true);
    edtWertKosten = AmountEdit(g, "edtWertKosten", "wertKosten", root, &rndCascCurrency);
    auto* values = new QGridLayout(g);
    // Column 0 belongs to the row captions, so the five titles take columns 1 to 5. The last one,
    // the currency, is text and aligned left, while the amounts before it are aligned right.
    int column = 1;
    for (const char* title : {"Ansatz", "Betrag netto", "MWST", "Betrag brutto", "Währung"}) {
        auto* head = new QLabel(Tr(title), g);
        head->setAlignment(column == 5 ? Qt::AlignLeft : Qt::AlignRight);
        values->addWidget(head, 0, column++);
    }
    values->addWidget(lblRowIntern, 1, 0);
    values->addWidget(lblAnsatzInt, 1, 1);
    values->addWidget(edtWertIntFW, 1, 2);
    values->addWidget(lblMWSTEKFW, 1, 3);
    values->addWidget(edtWertIntFWBrutto, 1, 4);
    values->addWidget(lblWaehrungIntern, 1, 5);
    values->addWidget(lblRowExtern, 2, 0);
    values->addWidget(lblAnsatzExt, 2, 1);
    values->addWidget(edtWertExt, 2, 2);
    // Shares its cell with edtWertExt, and lblBruttoExt shares one with edtBruttoExt further down.
    // This works because queBrutto shows exactly one control of each pair once there is an entry.
    values->addWidget(lblWertExt, 2, 2);
    values->addWidget(lblMWSTBetrag, 2, 3);
    values->addWidget(lblBruttoExt, 2, 4);
    values->addWidget(edtBruttoExt, 2, 4);
    values->addWidget(lblWaehrungExtern, 2, 5);
    values->addWidget(new QLabel(Tr("entstandene Kosten"), g), 3, 0);
    values->addWidget(lblAnsatzKosten, 3, 1);
    values->addWidget(edtWertKosten, 3, 2);
    // One width for the edits and labels of the amounts, so the columns do not shift when
    // queBrutto swaps an edit for its label.
    for (QWidget* amount : std::initializer_list<QWidget*>{edtWertIntFW, edtWertIntFWBrutto, edtWertExt, edtBruttoExt,
                                                          edtWertKosten, lblWertExt, lblBruttoExt, lblAnsatzInt,
                                                          lblAnsatzExt, lblAnsatzKosten, lblMWSTEKFW, lblMWSTBetrag})
        amount->setFixedWidth(100);
    // Spare width goes to the currency column, which leaves the amount columns close together.
    values->setColumnStretch(5, 1);

    auto* page = new QVBoxLayout(tab);
    // Kept in a member because the derived constructors append their own rows to it after this
    // constructor has finished.
    upper_ = new QFormLayout;
    page->addLayout(upper_);
    upper_->addRow(lblProjekt, cbxProjekt);
    upper_->addRow(Tr("Projektbeschrieb:"), cbxProjektBeschrieb);
    upper_->addRow(lblBetreffendCaption, lblBetreffend);
    upper_->addRow(Tr("Sprache:"), lblSprache);
    upper_->addRow(lblPhase, cbxPhase);
    upper_->addRow(Tr("Bearbeiter:"), cbxBearbeiter);
    auto* type = new QHBoxLayout;
    type->addWidget(cbxTyp, 1);
    type->addWidget(lblTypText, 1);
    upper_->addRow(lblTyp, type);
    upper_->addRow(Tr("Datum:"), edtDatum);
    upper_->addRow(Tr("Text:"), memText);
    auto* amount = new QHBoxLayout;
    edtAnzahl->setFixedWidth(100);
    amount->addWidget(edtAnzahl);
    amount->addWidget(chkBrutto);
    amount->addWidget(new QLabel(Tr("MWST:"), tab));
    amount->addWidget(edtMWST, 1);
    cbxWaehrung->setFixedWidth(90);
    amount->addWidget(cbxWaehrung);
    upper_->addRow(lblAnzahl, amount);
    auto* price = new QHBoxLayout;
    price->addWidget(rdoPreis);
    price->addWidget(rdoMarge);
    edtPreisMarge->setFixedWidth(100);
    price->addWidget(edtPreisMarge);
    price->addSpacing(12);
    price->addWidget(lblVerkauf);
    edtVerkauf->setFixedWidth(100);
    price->addWidget(edtVerkauf);
    lblWertExtEingabe->setFixedWidth(100);
    price->addWidget(lblWertExtEingabe);
    price->addWidget(lblWertExtEingabeWaehrung);
    price->addStretch(1);
    price->addWidget(chkFreigabe);
    upper_->addRow(QString(), price);
    page->addWidget(grpBetraege);
    page->addStretch(1);

    // ---- "Weitere Info"
    QWidget* custom = pnlCustomFields;
    lblFreigeber = Label(custom, "lblFreigeber", "freigeber", root);
    lblFreigabeDateTime = Label(custom, "lblFreigabeDateTime", "freigabeDateTime", root);
    edtReferenz = Edit(custom, "edtReferenz", "referenz", root);
    // Must stay a QFormLayout: TfrmAuslage casts the layout of pnlCustomFields to that type
    // without a check and adds its row for the person who ordered.
    auto* more = new QFormLayout(custom);
    more->addRow(Tr("Freigegeben durch:"), lblFreigeber);
    more->addRow(Tr("Freigegeben am:"), lblFreigabeDateTime);
    more->addRow(Tr("Referenz:"), edtReferenz);

    // ---- "Belegbild"
    tabBelegbild = new QWidget;
    // Created without a parent; adding the page to PageControl below gives it one, and with that
    // an owner that deletes it.
    tabBelegbild->setObjectName("tabBelegbild");
    PageControl->addTab(tabBelegbild, Tr("Belegbild"));
    imgBeleg = Bound(new TKernImage(tabBelegbild, "imgBeleg"), "belegbild", root);
    imgBeleg->setObjectName("imgBeleg");
    // The image goes to the entry as soon as it changes, so loading a file needs no further step
    // to apply it.
    imgBeleg->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    btnLoadFile = new QPushButton(Tr("Bild laden..."), tabBelegbild);
    btnSaveToFile = new QPushButton(Tr("Bild speichern..."), tabBelegbild);
    btnClearImage = new QPushButton(Tr("Bild löschen"), tabBelegbild);
    btnLoadFile->setObjectName("btnLoadFile");
    btnSaveToFile->setObjectName("btnSaveToFile");
    btnClearImage->setObjectName("btnClearImage");
    // The handlers of this form can throw, as btnLoadFileClick does for a refused file. They run
    // inside RunReported so that the exception does not travel into Qt's event loop.
    connect(btnLoadFile, &QPushButton::clicked, this, [this] { RunReported([this] { btnLoadFileClick(); }); });
    connect(btnSaveToFile, &QPushButton::clicked, this, [this] { RunReported([this] { btnSaveToFileClick(); }); });
    connect(btnClearImage, &QPushButton::clicked, this, [this] { RunReported([this] { btnClearImageClick(); }); });
    auto* receipt = new QVBoxLayout(tabBelegbild);
    receipt->addWidget(imgBeleg, 1);
    auto* receiptButtons = new QHBoxLayout;
    receiptButtons->addWidget(btnLoadFile);
    receiptButtons->addWidget(btnSaveToFile);
    receiptButtons->addWidget(btnClearImage);
    receiptButtons->addStretch(1);
    receipt->addLayout(receiptButtons);

    // ---- the queues
    const auto queue = [this](TxonKernPlaceableQueue& q, const char* name,
                              void (TfrmAuslageBase::*run)(TKernSubscriber*, bool)) {
        // The queues just get their name and callback here. SetRootObject switches them on once
        // the form has its object.
        q.Name = name;
        q.OnMakeKernCurrent = [this, run](TKernSubscriber* subscriber, bool resubscribe) {
            (this->*run)(subscriber, resubscribe);
        };
    };
    queue(queBrutto, "queBrutto", &TfrmAuslageBase::queBruttoMakeKernCurrent);
    queue(queMarge, "queMarge", &TfrmAuslageBase::queMargeMakeKernCurrent);
    queue(quePriceMarginEnable, "quePriceMarginEnable", &TfrmAuslageBase::quePriceMarginEnableMakeKernCurrent);
    queue(queExtZeroReason, "queExtZeroReason", &TfrmAuslageBase::queExtZeroReasonMakeKernCurrent);
    queue(queImgAccess, "queImgAccess", &TfrmAuslageBase::queImgAccessMakeKernCurrent);
}

TfrmAuslageBase::~TfrmAuslageBase() {
    // The queues go first, so that unbinding the controls below cannot set off a callback that
    // reads a half-dismantled form. The rest is needed because the child widgets are deleted in
    // the Qt base destructor, after the members of this class. A control still bound by then would
    // point to a renderer that no longer exists.
    for (TxonKernPlaceableQueue* q : {&queBrutto, &queMarge, &quePriceMarginEnable, &queExtZeroReason, &queImgAccess})
        q->SetActive(false);
    for (TKernEdit* edit : {edtWertIntFW, edtWertIntFWBrutto, edtWertExt, edtBruttoExt, edtWertKosten}) {
        edit->Binding().SetKernHandle(nullptr);
        edit->KernProperties().SetRenderer(nullptr);
    }
    for (TKernLabel* label : {lblWaehrungIntern, lblAnsatzInt, lblMWSTEKFW, lblAnsatzExt, lblWertExt, lblMWSTBetrag, lblBruttoExt,
                              lblAnsatzKosten, lblWertExtEingabe}) {
        label->Binding().SetKernHandle(nullptr);
        label->KernProperties().SetRenderer(nullptr);
    }
    edtMWST->Binding().SetKernHandle(nullptr);
    edtMWST->KernProperties().SetRenderer(nullptr);
    // cbxProjekt takes its projects from hdlLookupBearbeiter, which belongs to this form, so the
    // combo lets go of it before the handle is taken apart.
    cbxProjekt->Combo().SetLookupHandle(nullptr);
    // The callback captures this. It is removed before the root is taken away, so that the change
    // of handle cannot call it once more.
    hdlLookupBearbeiter.SetOnMakeKernCurrent(nullptr);
    hdlLookupBearbeiter.SetKernHandle(nullptr);
}

// Common first step of the queue callbacks and of the lookup handle. When subscriptions are to be
// renewed, it subscribes to a change of the root value and returns the subscriber; otherwise it
// returns null, which the later calls take as a sign not to subscribe. This way a plain evaluation
// adds no second set of subscriptions. It runs before the check for an entry, so an empty form
// also notices when an object arrives.
TKernSubscriber* TfrmAuslageBase::WatchRoot(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    return watch;
}

// Null while the form has no object or one of another class; the callers check for it.
TAuslageBase* TfrmAuslageBase::Entry() { return dynamic_cast<TAuslageBase*>(ObjectOf(KernExpressionHandle.GetValue())); }

void TfrmAuslageBase::SetRootObject(TKernObject* object) {
    // The base class takes the object first, since the queues switched on at the end read it
    // through Entry.
    TfrmUserEintrag::SetRootObject(object);
    // The class's visibility of its members.
    const auto visible = [](const char* member) {
        // The question goes to the class TSpesen and not to the object, so the answer is the same
        // for both derived forms and does not need an object.
        return TBusinessClassesRoot::CheckMemberVisibleOf(TSpesen::StaticClass(), member);
    };
    const bool typ = visible("TYP");
    for (QWidget* w : std::initializer_list<QWidget*>{lblTyp, cbxTyp, lblTypText}) w->setVisible(typ);
    cbxWaehrung->setVisible(visible("EINGABEWAEHRUNG"));
    const bool phase = visible("PHASE");
    for (QWidget* w : std::initializer_list<QWidget*>{lblPhase, lblBetreffendCaption, cbxPhase}) w->setVisible(phase);
    // Switched on last, after the visibility by class is settled. A repeated call with another
    // object comes through here again, with the queues already active.
    for (TxonKernPlaceableQueue* q : {&queBrutto, &queMarge, &quePriceMarginEnable, &queExtZeroReason, &queImgAccess})
        q->SetActive(true);
}

void TfrmAuslageBase::hdlLookupBearbeiterMakeKernCurrent(TKernIndirectElement* result, bool resubscribe,
                                                         TKernSubscriber* subscriber) {
    TKernSubscriber* watch = WatchRoot(subscriber, resubscribe);
    TAuslageBase* entry = Entry();
    TKernObject* employee = nullptr;
    if (entry) {
        // The subscription asks for resubscription because the whole choice has to be made again:
        // with an employee entered, the login is no longer watched, and with the employee removed
        // it must be.
        if (watch) entry->MemberByName("bearbeiter")->DefaultSubscribe(watch, RequestResubscribe);
        // The cast is not checked and relies on "bearbeiter" being a single link. Changing the
        // kind of that member means changing this line too.
        employee = static_cast<TKernObjectReference*>(entry->MemberByName("bearbeiter"))->GetKernObject();
    }
    // An entry without an employee offers the projects of the logged-in user. With employee A on
    // the entry the result is A, whoever is logged in; without a session and without an employee
    // it is null.
    if (!employee && glbProjekt::Session()) {
        if (watch) glbProjekt::Session()->LoginMember()->DefaultSubscribe(watch, RequestResubscribe);
        employee = glbProjekt::Session()->LoginObject();
    }
    result->SetReferenceValue(employee);
}

// Decides which external amount can be typed. For a gross entry the gross amount is the edit and
// the net amount a label; for a net entry it is the other way round. Without an entry the controls
// keep their last state.
void TfrmAuslageBase::queBruttoMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = WatchRoot(subscriber, resubscribe);
    TAuslageBase* entry = Entry();
    if (!entry) return;
    Watch(entry->IsBruttoMember(), watch);
    const bool gross = entry->IsBruttoMember()->GetAsBoolean();
    edtBruttoExt->setVisible(gross);
    lblBruttoExt->setVisible(!gross);
    edtWertExt->setVisible(!gross);
    lblWertExt->setVisible(gross);
}

// Switches the form between pricing by unit price and pricing by margin. In margin mode the
// quantity is captioned as an amount, the sale price edit gives way to the computed external value
// with its currency, and the internal rate is hidden. The mode is read from the entry and not from
// the radio buttons, so they are brought into line when it changes elsewhere.
void TfrmAuslageBase::queMargeMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = WatchRoot(subscriber, resubscribe);
    TAuslageBase* entry = Entry();
    if (!entry) return;
    Watch(entry->HasMarginMember(), watch);
    const bool margin = entry->HasMarginMember()->GetAsBoolean();
    rdoMarge->setChecked(margin);
    rdoPreis->setChecked(!margin);
    lblAnzahl->setText(Tr(margin ? "Betrag:" : "Anzahl:"));
    // Changing the expression changes the member the edit writes to as well as what it shows: the
    // same field enters "margin" in one mode and the internal unit price in the other.
    edtPreisMarge->KernProperties().SetExpression(margin ? "margin" : "wertproeinheitint");
    edtVerkauf->setVisible(!margin);
    lblVerkauf->setVisible(!margin);
    lblWertExtEingabe->setVisible(margin);
    lblWertExtEingabeWaehrung->setVisible(margin);
    lblAnsatzInt->setVisible(!margin);
    // The external rate label goes along with the mode, so in margin mode the grid shows the
    // margin in the rate column.
    lblAnsatzExt->KernProperties().SetExpression(margin ? "margin" : "wertproeinheitext");
}

// Lets the user change the mode only with the right on all three members concerned, as the choice
// affects the margin and both unit prices. Unlike the other queues it does not return early:
// without an entry both buttons are disabled.
void TfrmAuslageBase::quePriceMarginEnableMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = WatchRoot(subscriber, resubscribe);
    TAuslageBase* entry = Entry();
    // The chain stops at the first refusal, and the later rights are then neither checked nor
    // watched. That is enough, because the refusing check was given the subscriber and the result
    // cannot change while it still refuses.
    const bool may = entry && entry->CheckRight(glbProjekt::Session(), 2, "margin", watch) &&
                     entry->CheckRight(glbProjekt::Session(), 2, "wertproeinheitext", watch) &&
                     entry->CheckRight(glbProjekt::Session(), 2, "wertproeinheitint", watch);
    rdoPreis->setEnabled(may);
    rdoMarge->setEnabled(may);
}

void TfrmAuslageBase::queExtZeroReasonMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = WatchRoot(subscriber, resubscribe);
    TAuslageBase* entry = Entry();
    if (!entry) return;
    Watch(entry->WertExtReasonMember(), watch);
    const QString hint = ToQString(entry->WertExtReasonMember()->GetAsString());
    // The hint goes to the edits and the labels alike, since queBrutto decides which of them is
    // visible and may change that later.
    for (QWidget* w : std::initializer_list<QWidget*>{edtWertExt, lblWertExt, edtBruttoExt, lblBruttoExt})
        w->setToolTip(hint);
}

void TfrmAuslageBase::queImgAccessMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = WatchRoot(subscriber, resubscribe);
    TAuslageBase* entry = Entry();
    if (!entry) return;
    Watch(entry->BelegbildMember(), watch);
    // An image counts as present if the member is not null and its string representation is not
    // empty. The null test comes first, so the representation is not asked of a null member.
    const bool present =
        !entry->BelegbildMember()->IsNull() && !entry->BelegbildMember()->GetStringRepresentation(1).empty();
    const bool mayRead = entry->CheckRight(glbProjekt::Session(), 1, "belegbild", watch);
    const bool mayWrite = entry->CheckRight(glbProjekt::Session(), 2, "belegbild", watch);
    // Saving needs an image and the right to read it, clearing needs an image and the right to
    // write. Loading needs just the right to write, as it also fills an entry that has no image
    // yet.
    btnSaveToFile->setEnabled(present && mayRead);
    btnLoadFile->setEnabled(mayWrite);
    btnClearImage->setEnabled(present && mayWrite);
}

void TfrmAuslageBase::rdoPreisClick() {
    TAuslageBase* entry = Entry();
    if (!entry || !MayWrite(entry, "margin")) return;
    // Serves both buttons by reading rdoMarge, whose state is already updated when clicked
    // arrives: true after a click on "Marge", false after one on "Preis". The rest of the form
    // follows through queMarge, which watches this member.
    entry->HasMarginSetter(rdoMarge->isChecked());
}

void TfrmAuslageBase::edtMWSTSelectObject(TKernObject*& object) {
    TKernObject* chosen = SelectVat()();
    // Both a cancelled dialog and an object that is no VAT type give null; the address handlers of
    // TfrmAuslage leave the object as it was in that case.
    object = dynamic_cast<TMWSTTyp*>(chosen) ? chosen : nullptr;
}

void TfrmAuslageBase::btnLoadFileClick() {
    TAuslageBase* entry = Entry();
    // Checked again although queImgAccess disables the button without the right, so that the rule
    // does not depend on the state of a control.
    if (!entry || !MayWrite(entry, "belegbild")) return;
    const std::string file = ChooseImageFile()(this, false, entry->DokPfadMember()->GetAsString(), kImageFilter, "");
    if (file.empty()) return;
    // The file is checked before the control is touched, so a refused file leaves the present
    // image as it is. The exception names the entry and the member, and RunReported around the
    // click handler receives it.
    if (const std::string refusal = ReceiptRefusal(file); !refusal.empty())
        throw ExonBusinessRuleError(entry, "belegbild", nullptr, refusal);
    imgBeleg->LoadFromFile(file);
}

// Saving and clearing as the image rows' pop-up does.
void TfrmAuslageBase::btnSaveToFileClick() {
    // Must come first: the pop-up's item handler takes no argument, so it has to learn beforehand
    // which image is meant.
    popupImagePopup(imgBeleg);
    itmSaveImageClick();
}

void TfrmAuslageBase::btnClearImageClick() {
    popupImagePopup(imgBeleg);
    itmDeleteImageClick();
}

// ------------------------------------------------------------ TfrmSpesen

TfrmSpesen::TfrmSpesen() {
    // The base constructor has already run and named the form "frmAuslageBase"; the name, title
    // and caption set here replace its values.
    setObjectName("frmSpesen");
    setWindowTitle(Tr("Spesen"));
    lblTyp->setText(Tr("Spesentyp:"));
    TKernElementHandle* root = &KernExpressionHandle;
    chkRueckerstatten = CheckBox(tabStandard, "chkRueckerstatten", "rückerstatten?", "ruckerstatten", root);
    chkAusbezahlt = CheckBox(tabStandard, "chkAusbezahlt", "ausbezahlt", "ausbezahlt", root);
    auto* flags = new QHBoxLayout;
    flags->addWidget(chkRueckerstatten);
    flags->addWidget(chkAusbezahlt);
    flags->addStretch(1);
    // Goes below the rows the base constructor added, since a form layout appends at its end.
    upper_->addRow(QString(), flags);
}

// ------------------------------------------------------------ TfrmAuslage

TfrmAuslage::TfrmAuslage() {
    setObjectName("frmAuslage");
    setWindowTitle(Tr("Auslage"));
    lblTyp->setText(Tr("Auslagentyp:"));
    // Replaces the lookup for expense types that the base constructor gave this combo; link,
    // columns and handle stay as they are.
    cbxTyp->Combo().SetLookupExpression("auslagetypenlookup");
    // Without the data module the combo keeps the lookup handle from the base constructor, which
    // is null in that case.
    if (TdbmQOR* module = dbmQOR()) cbxBearbeiter->Combo().SetLookupHandle(&module->hdlBearbeiterAktiv);
    lblRowIntern->setText(Tr("Einkauf (interne Werte)"));
    lblRowExtern->setText(Tr("Verkauf (externe Werte)"));
    TKernElementHandle* root = &KernExpressionHandle;
    QWidget* tab = tabStandard;
    cbxStatus = LinkCombo(tab, "cbxStatus", "status", "self", root, root, "AuslageStatus", {"self"});
    ShowWeiterleiten(rndWeiterleiten);
    // Bound to "self" because the renderer needs the whole object: it finds out the class itself
    // and then reads the matching member.
    lblWeiterleiten = Label(tab, "lblWeiterleiten", "self", root, &rndWeiterleiten);
    chkWeiterleiten = CheckBox(tab, "chkWeiterleiten", "weiterleiten?", "xweiterleiten", root);
    // The third state lets the box show "xweiterleiten" as neither yes nor no. The label beside it
    // is worked out from "weiterleiten" and reads one or the other in any case.
    chkWeiterleiten->setTristate(true);
    edtIdCode = Edit(tab, "edtIdCode", "idcode", root);
    edtRabattProzent = AmountEdit(tab, "edtRabattProzent", "rabattprozent", root, nullptr);
    edtRabattBetrag = AmountEdit(tab, "edtRabattBetrag", "rabattbetrag", root, &rndCascCurrency);
    auto* status = new QHBoxLayout;
    cbxStatus->setFixedWidth(160);
    status->addWidget(cbxStatus);
    status->addSpacing(12);
    status->addWidget(new QLabel(Tr("Verrechnungsart:"), tab));
    status->addWidget(lblWeiterleiten);
    status->addWidget(chkWeiterleiten);
    status->addStretch(1);
    upper_->addRow(Tr("Status:"), status);
    auto* order = new QHBoxLayout;
    order->addWidget(edtIdCode, 1);
    order->addWidget(new QLabel(Tr("Rabatt:"), tab));
    edtRabattProzent->setFixedWidth(60);
    order->addWidget(edtRabattProzent);
    order->addWidget(new QLabel(QStringLiteral("%"), tab));
    order->addWidget(new QLabel(Tr("Rabattbetrag:"), tab));
    edtRabattBetrag->setFixedWidth(100);
    order->addWidget(edtRabattBetrag);
    upper_->addRow(Tr("Bestell-Code:"), order);
    lblBesteller = Label(pnlCustomFields, "lblBesteller", "besteller", root);
    static_cast<QFormLayout*>(pnlCustomFields->layout())->addRow(Tr("Bestellt durch:"), lblBesteller);

    // ---- "Adressen"
    rndAdresstext.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string& expression) {
        TKernIndirectElement result;
        TKernObject* owner = ObjectOf(element);
        if (!owner || !TryEvaluateOcl(owner, expression, &result)) return std::string();
        TAbstractAdresseintrag* address = AddressOf(result);
        return address ? address->AdresstextMember()->GetAsString() : std::string();
    };
    rndAdresstext.OnSubscribe = [](TKernElement* element, int32_t, const std::string& expression,
                                   TKernSubscriber* subscriber) {
        TKernIndirectElement result;
        TKernObject* owner = ObjectOf(element);
        // Two things can change the text, and both are followed: the evaluation registers the
        // subscriber along the path, so choosing another address is noticed, and the line below
        // adds the text of the address itself.
        if (!owner || !TryEvaluateOcl(owner, expression, &result, true, subscriber)) return;
        if (TAbstractAdresseintrag* address = AddressOf(result))
            address->AdresstextMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    };
    // The text belongs to the address entry, which other entries may share, so it cannot be
    // changed from here; the user picks another address in the link edit above the memo.
    rndAdresstext.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
    tabAdressen = new QWidget;
    tabAdressen->setObjectName("tabAdressen");
    // Placed directly behind the standard page, which puts it ahead of the receipt page the base
    // constructor has already appended.
    PageControl->insertTab(PageControl->indexOf(tabStandard) + 1, tabAdressen, Tr("Adressen"));
    auto* addresses = new QVBoxLayout(tabAdressen);
    // Builds one address group and stores its edit and memo in the members passed by reference.
    // The edit is bound to link and the memo to shown, and the two may differ: the invoice address
    // is entered in "xrechnungsadresse" but displayed from "rechnungsadresse", so the memo can
    // show an address while the edit is empty.
    const auto group = [&](const char* title, const char* name, const std::string& link, const std::string& shown,
                           TKernLinkEdit*& edit, TKernMemo*& memo, std::initializer_list<const char*> notes,
                           void (TfrmAuslage::*select)(TKernObject*&)) {
        auto* box = new QGroupBox(Tr(title), tabAdressen);
        edit = Bound(new TKernLinkEdit(box, std::string("edt") + name), link, root);
        edit->setObjectName(QString("edt") + name);
        edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        edit->SetShowRemoveButton(true);
        // The member pointer is captured by value, because this callback outlives the call of
        // group, whose parameters are gone by the time the user presses the button.
        edit->Rules().OnSelectObject = [this, select](TKernObject*& object) { (this->*select)(object); };
        memo = Memo(box, (std::string("mem") + name).c_str(), shown, root, 76);
        memo->KernProperties().SetRenderer(&rndAdresstext);
        memo->SetReadOnly(true);
        auto* rows = new QGridLayout(box);
        rows->addWidget(edit, 0, 0);
        rows->addWidget(memo, 1, 0);
        // The notes beside the memo in a column of one width on all three
        // groups, so that the edits and memos line up.
        auto* texts = new QWidget(box);
        texts->setFixedWidth(270);
        auto* lines = new QVBoxLayout(texts);
        lines->setContentsMargins(0, 0, 0, 0);
        for (const char* note : notes) lines->addWidget(new QLabel(Tr(note), texts));
        lines->addStretch(1);
        rows->addWidget(texts, 1, 1);
        rows->setColumnStretch(0, 1);
        addresses->addWidget(box);
    };
    // The supplier uses one expression for edit and memo and has no notes, as there is no default
    // value to explain.
    group("Lieferant", "Lieferant", "lieferant", "lieferant", edtLieferant, memLieferant, {},
          &TfrmAuslage::edtLieferantSelectObject);
    group("Rechnungsadresse", "Rechnungsadresse", "xrechnungsadresse", "rechnungsadresse", edtRechnungsadresse,
          memRechnungsadresse,
          {"Standardwert:", "Kunden Rechnungsadresse (weiterleiten)", "eigene Firma (verrechnen)"},
          &TfrmAuslage::edtRechnungsadresseSelectObject);
    group("Lieferadresse", "Lieferadresse", "xlieferadresse", "lieferadresse", edtLieferadresse, memLieferadresse,
          {"Standardwert: eigene Firma"}, &TfrmAuslage::edtLieferadresseSelectObject);
    addresses->addStretch(1);
}

// Runs before the base destructor. The address and "weiterleiten" renderers belong to this class
// and are gone by the time the base part is taken apart, so their controls have to be unbound
// here.
TfrmAuslage::~TfrmAuslage() {
    for (TKernLinkEdit* edit : {edtLieferant, edtRechnungsadresse, edtLieferadresse})
        edit->Binding().SetKernHandle(nullptr);
    for (TKernMemo* memo : {memLieferant, memRechnungsadresse, memLieferadresse}) {
        memo->Binding().SetKernHandle(nullptr);
        memo->KernProperties().SetRenderer(nullptr);
    }
    lblWeiterleiten->Binding().SetKernHandle(nullptr);
    lblWeiterleiten->KernProperties().SetRenderer(nullptr);
}

void TfrmAuslage::edtLieferantSelectObject(TKernObject*& object) {
    // A cancelled search leaves object untouched, so the supplier already set is not lost. The
    // last argument marks the search as one for suppliers, which may narrow it to addresses with a
    // creditor code.
    if (TKernObject* chosen = ChooseAddress(this, "Lieferant auswählen", true)) object = chosen;
}

void TfrmAuslage::edtLieferadresseSelectObject(TKernObject*& object) {
    // No supplier search: goods may be delivered to an address without a creditor code, so the
    // list is not narrowed.
    if (TKernObject* chosen = ChooseAddress(this, "Lieferadresse auswählen", false)) object = chosen;
}

void TfrmAuslage::edtRechnungsadresseSelectObject(TKernObject*& object) {
    if (TKernObject* chosen = ChooseAddress(this, "Rechnungsadresse auswählen", false)) object = chosen;
}

TFormClass SpesenFormClass() { return ProvidedFormClass<TfrmSpesen>(); }
TFormClass AuslageFormClass() { return ProvidedFormClass<TfrmAuslage>(); }

}  // namespace kalmor
