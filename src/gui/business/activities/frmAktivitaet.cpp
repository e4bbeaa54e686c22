/*
 * Builds the edit form for one activity and a small form for activity types, binding controls to
 * object members by expression, so that showing and storing plain values needs no code here.
 * Button clicks go the other way: a handler fetches the activity through GetAktivitaet, returns if
 * there is none, checks the right it needs and then changes the object or calls the document
 * store. The calendar row is kept in step by the queKalender subscription, which follows the shown
 * object and its duration. File opening, folder opening and the two choosers run through
 * replaceable static function objects. The destructor has to cut the bindings before the form's
 * renderers and handles go away.
 */
#include "gui/business/activities/frmAktivitaet.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "app/DocStore.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/WaitCursor.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/business/activities/AktivitaetRules.h"
#include "gui/business/activities/FieldRows.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/dialogs/SelectOrdner.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernMemo.h"
#include "gui/platform/QtText.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "base/Exception.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

using fieldrows::TextOf;

// A missing element and a value that is not an object both end as nullptr, so the renderer
// callbacks below need just one check before they use the activity.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

using fieldrows::AddRow;
using fieldrows::Bound;
using fieldrows::Unbind;

// The renderer is looked up by name at each call and not kept, so a form built without the main
// data module still picks up the module's renderer once the module exists.
TQorStringRenderer* MainRenderer(const char* name) { return dbmQOR() ? dbmQOR()->FindRenderer(name) : nullptr; }

// The renderer shows and takes text through the main data module's renderer
// of that name (the plain text without the module).
void ThroughMainRenderer(TKernAsStringRenderer& renderer, const char* name) {
    // The lambda captures the pointer and not a copy of the text, so name must live as long as the
    // renderer. The string literals passed in this form do; a temporary's c_str() would not.
    renderer.OnGetAsString = [name](TKernDirectElement* element, int32_t representation, const std::string& expression) {
        TQorStringRenderer* main = MainRenderer(name);
        return main ? main->GetAsString(element, representation, expression, nullptr)
                    : xonRendererGetAsString(element, representation, expression, nullptr);
    };
    // Typed text takes the same route as shown text: what a main renderer formatted is also parsed
    // by it, and the plain fallback parses what the plain fallback wrote. Changing only one of the
    // two callbacks would let the formats drift apart.
    renderer.OnSetAsString = [name](TKernDirectElement* element, const std::string& text, int32_t representation,
                                    const std::string& expression) {
        if (TQorStringRenderer* main = MainRenderer(name)) main->SetAsString(element, text, representation, expression);
        else xonStringRendererSetAsString(element, text, representation, expression);
    };
    // Whether the value may be edited, and which changes are watched, is answered by the default
    // functions from the element and expression. The main renderer decides only about the text.
    renderer.OnMayModify = [](TKernElement* element, int32_t representation, const std::string& expression,
                              TKernSubscriber* subscriber) {
        return xonRendererMayModify(element, representation, expression, subscriber);
    };
    renderer.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                              TKernSubscriber* subscriber) {
        xonRendererSubscribe(element, representation, expression, subscriber);
    };
}

}  // namespace

// Returns a reference to a function-local static, so an assignment through it replaces the action
// for all forms in the process, until it is assigned again. The default is created on the first
// call. OpenFolder, ChooseAddress and ChooseOrdner work the same way.
TfrmAktivitaet::TOpenDocument& TfrmAktivitaet::OpenDocument() {
    static TOpenDocument open = [](const std::string& path, bool edit) { DocStore::OpenFile(path, edit); };
    return open;
}

TfrmAktivitaet::TOpenFolder& TfrmAktivitaet::OpenFolder() {
    static TOpenFolder open = [](const std::string& path) { DocStore::OpenFolder(path); };
    return open;
}

TfrmAktivitaet::TChooseAddress& TfrmAktivitaet::ChooseAddress() {
    // The chooser serves two uses: with into set to nullptr the caller works with the returned
    // object, with a list the caller passes the list and ignores the return value. No owner is
    // handed over, hence the active window as parent.
    static TChooseAddress choose = [](const std::string& caption, TKernMultiLink* into) {
        return ShowSqlSearchDialog(TSqlSearchDialogKind::Adressen, caption, "adresseintrag", "", "", "", into, true,
                                   false, QApplication::activeWindow());
    };
    return choose;
}

TfrmAktivitaet::TChooseOrdner& TfrmAktivitaet::ChooseOrdner() {
    // The login is read when the dialog opens, not when the function object is created, so a later
    // change of login is respected.
    static TChooseOrdner choose = [](QWidget* owner) {
        return SelectAbstractOrdnerDialog(CurrentLogin(), nullptr, owner);
    };
    return choose;
}

// Builds both pages in one go without needing an activity: the controls get only expressions and
// the handle they start from. The handles for lists are set up before the combos that draw on
// them, and the calendar callbacks come last, when their controls exist.
TfrmAktivitaet::TfrmAktivitaet() : queKalender(this) {
    setObjectName("frmAktivitaet");
    resize(720, 560);
    TKernElementHandle* root = &KernExpressionHandle;

    // ---- "Standard"
    auto* page = new QVBoxLayout(tabStandard);
    page->setContentsMargins(6, 6, 6, 6);
    auto* main = new QWidget(tabStandard);
    main->setObjectName("pnlMain");
    auto* grid = new QGridLayout(main);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    TdbmQOR* module = dbmQOR();
    // Each value set serves as the list of one combo further down. Names and order must be set
    // before BuildValueList; for the second pair the handle is called "hdlValueSetPrioritaet" and
    // reads the value set "Prioritaet". Sorted is off so that the values keep the order of the set
    // instead of the alphabet.
    for (auto [values, name] : {std::pair{&hdlValueSetKontaktart, "KontaktArt"}, std::pair{&hdlValueSetPrioritaet, "Prioritaet"}}) {
        values->SetName(std::string("hdlValueSet") + name);
        values->SetValueSetName(name);
        values->Sorted = false;
        if (module) values->SetKernHandle(&module->hdlQorSystem);
        values->BuildValueList();
    }
    // The lists that do not depend on the shown activity, such as Projektbearbeiter.allinstances,
    // are evaluated from this handle, while the bound values themselves start from root.
    fieldrows::FollowSpaceOf(hdlSystem, "hdlSystem", root);
    TKernElementHandle* space = &hdlSystem;
    edtDatum = Bound<TKernEdit>(main, "edtDatum", "datum", root);
    cbxTyp = moneyforms::LinkCombo(main, "cbxTyp", "typ", "self", root, space, "aktivitaetstyp", {"self"});
    // The list expression is empty because the value set handle already delivers the list. The
    // same holds for cbxPrioritaet.
    cbxKontaktArt = moneyforms::LinkCombo(main, "cbxKontaktArt", "kontaktart", "", root, &hdlValueSetKontaktart, "", {""});
    memTitel = Bound<TKernMemo>(main, "memTitel", "titel", root);
    memTitel->setFixedHeight(40);
    // The contact: the ellipsis opens the address search, the remove button
    // clears it, both only with the write right.
    edtKontakt = Bound<TKernLinkEdit>(main, "edtKontakt", "adresseintrag", root);
    // Read-only stops typing only. The contact changes through the two buttons, and their handlers
    // check the write right again before they touch the link.
    edtKontakt->SetReadOnly(true);
    edtKontakt->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtKontakt->SetShowRemoveButton(true);
    edtKontakt->Rules().RendererControlsButton = true;
    edtKontakt->Rules().OnButtonClick = [this] { edtKontaktButtonClick(); };
    edtKontakt->Rules().OnRemoveButtonClick = [this] { btnKontaktEntfernenClick(); };
    btnKontaktEntfernen = edtKontakt->RemoveButton();
    cbxProjekt = moneyforms::LinkCombo(main, "cbxProjekt", "projekt", "self", root, space,
                                       "qorsession->first.projekteaktiv.list", {"self", "beschrieb", "betreffend"});
    cbxProjekt->Combo().DropDownWidth = 500;
    // Here the list starts from root as well, not from the system handle: the phases offered are
    // those of the shown activity's own project. The cast to Projektphase comes before select
    // because aktiv is asked of that class.
    cbxPhase = moneyforms::LinkCombo(main, "cbxPhase", "phase", "self", root, root,
                                     "projekt.allephasen.list->oclAsType(Projektphase)->select(aktiv)",
                                     {"code", "beschreibung"});
    cbxPhase->Combo().DropDownWidth = 360;
    cbxErfasser = moneyforms::LinkCombo(main, "cbxErfasser", "erfasser", "self", root, space,
                                        "Projektbearbeiter.allinstances->select(aktiv)", {"self"});
    cbxZustaendig = moneyforms::LinkCombo(main, "cbxZustaendig", "zustaendig", "self", root, space,
                                          "Projektbearbeiter.allinstances->select(aktiv)", {"self"});
    edtTermin = Bound<TKernEdit>(main, "edtTermin", "termin", root);
    cbxPrioritaet = moneyforms::LinkCombo(main, "cbxPrioritaet", "prioritaet", "", root, &hdlValueSetPrioritaet, "", {""});
    auto* erledigt = new QWidget(main);
    auto* erledigtRow = new QHBoxLayout(erledigt);
    erledigtRow->setContentsMargins(0, 0, 0, 0);
    chkErledigt = fieldrows::AppliedCheckBox(erledigt, "chkErledigt", "erledigt?   am:", "erledigt", root);
    edtErledigtDatum = Bound<TKernEdit>(erledigt, "edtErledigtDatum", "erledigtDatum", root);
    erledigtRow->addWidget(chkErledigt);
    erledigtRow->addWidget(edtErledigtDatum, 1);
    AddRow(grid, 0, 0, "Datum:", edtDatum);
    AddRow(grid, 1, 0, "Typ:", cbxTyp);
    AddRow(grid, 2, 0, "Kontakt-Art:", cbxKontaktArt);
    AddRow(grid, 3, 0, "Titel:", memTitel);
    AddRow(grid, 4, 0, "Kontakt:", edtKontakt);
    AddRow(grid, 0, 1, "Projekt:", cbxProjekt);
    AddRow(grid, 1, 1, "Phase:", cbxPhase);
    AddRow(grid, 2, 1, "Erfasst von:", cbxErfasser);
    AddRow(grid, 3, 1, "Zuständig:", cbxZustaendig);
    AddRow(grid, 4, 1, "Termin:", edtTermin);
    AddRow(grid, 5, 1, "Priorität:", cbxPrioritaet);
    // This row carries its caption in the check box, so it skips AddRow and goes straight into
    // column 3, the field column of the right-hand pair, one row below the priority in row 5.
    // Columns 1 and 3 hold the fields and share the spare width.
    grid->addWidget(erledigt, 6, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    page->addWidget(main);
    page->addWidget(new QLabel(Tr("Text:"), tabStandard));
    memText = Bound<TKernMemo>(tabStandard, "memText", "text", root);
    page->addWidget(memText, 1);

    auto* dokument = new QWidget(tabStandard);
    dokument->setObjectName("pnlDokument");
    auto* dok = new QGridLayout(dokument);
    dok->setContentsMargins(0, 4, 0, 0);
    dok->setHorizontalSpacing(6);
    edtPfad = Bound<TKernEdit>(dokument, "edtPfad", "pfad", root);
    edtPfad->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtPfad->OnButtonClick = [this] { RunReported([this] { edtPfadButtonClick(); }); };
    lblDokPfad = Bound<TKernLabel>(dokument, "lblDokPfad", "dokpfad", root);
    lblDokErstellt = Bound<TKernLabel>(dokument, "lblDokErstellt", "dokerstellt", root);
    lblDokGeaendert = Bound<TKernLabel>(dokument, "lblDokGeaendert", "dokgeaendert", root);
    // One renderer serves both date labels. That works because it holds no state for a single
    // label: element and expression arrive with each call.
    ThroughMainRenderer(rndDokDatum, "DateAndTimeRenderer");
    lblDokErstellt->KernProperties().SetRenderer(&rndDokDatum);
    lblDokGeaendert->KernProperties().SetRenderer(&rndDokDatum);
    dok->addWidget(new QLabel(Tr("Dokument:"), dokument), 0, 0);
    dok->addWidget(edtPfad, 0, 1, 1, 5);
    dok->addWidget(new QLabel(Tr("Basis-Pfad:"), dokument), 1, 0);
    dok->addWidget(lblDokPfad, 1, 1, 1, 5);
    dok->addWidget(new QLabel(Tr("Erstellt:"), dokument), 2, 0);
    dok->addWidget(lblDokErstellt, 2, 1);
    dok->addWidget(new QLabel(Tr("Geändert:"), dokument), 2, 2);
    dok->addWidget(lblDokGeaendert, 2, 3);
    dok->setColumnStretch(1, 1);
    dok->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    btnOrdnerOeffnen = new QPushButton(Tr("Ordner öffnen"), dokument);
    btnOrdnerOeffnen->setObjectName("btnOrdnerOeffnen");
    btnBearbeiten = new QPushButton(Tr("Bearbeiten"), dokument);
    btnBearbeiten->setObjectName("btnBearbeiten");
    btnOeffnen = new QPushButton(Tr("Öffnen"), dokument);
    btnOeffnen->setObjectName("btnOeffnen");
    btnObjekteAusOrdner = new QPushButton(Tr("Objekte aus Ordner zuordnen..."), dokument);
    btnObjekteAusOrdner->setObjectName("btnObjekteAusOrdner");
    btnWeitereAdressen = new QPushButton(Tr("weitere Adressen zuordnen..."), dokument);
    btnWeitereAdressen->setObjectName("btnWeitereAdressen");
    buttons->addWidget(btnOrdnerOeffnen);
    buttons->addWidget(btnObjekteAusOrdner);
    buttons->addWidget(btnWeitereAdressen);
    buttons->addStretch();
    buttons->addWidget(btnBearbeiten);
    buttons->addWidget(btnOeffnen);
    dok->addLayout(buttons, 3, 0, 1, 6);
    page->addWidget(dokument);
    connect(btnOrdnerOeffnen, &QPushButton::clicked, this, [this] { RunReported([this] { btnOrdnerOeffnenClick(); }); });
    connect(btnBearbeiten, &QPushButton::clicked, this, [this] { RunReported([this] { btnBearbeitenClick(); }); });
    connect(btnOeffnen, &QPushButton::clicked, this, [this] { RunReported([this] { btnOeffnenClick(); }); });
    connect(btnObjekteAusOrdner, &QPushButton::clicked, this,
            [this] { RunReported([this] { btnObjekteAusOrdnerClick(); }); });
    connect(btnWeitereAdressen, &QPushButton::clicked, this, [this] { RunReported([this] { btnWeitereAdressenClick(); }); });

    // ---- "Weitere Info": e-mail and calendar
    auto* extra = new QVBoxLayout(pnlCustomFields);
    extra->setContentsMargins(4, 4, 4, 4);
    auto* email = new QWidget(pnlCustomFields);
    email->setObjectName("pnlEmail");
    auto* mail = new QGridLayout(email);
    mail->setContentsMargins(0, 0, 0, 0);
    // Either address field is enough to give a text: with recipients filled, no sender and
    // emailoutgoing true the label reads 'gesendet', with emailoutgoing false 'empfangen'. With
    // both fields empty it stays blank. The expression yields German words, and the renderer set
    // below translates them; without the multilizer module they appear as they are.
    lblEmail = Bound<TKernLabel>(email, "lblEmail",
                                 "if (emailsender<>'') or (emailrecipients <> '') then if emailoutgoing then 'gesendet' "
                                 "else 'empfangen' endif else '' endif",
                                 root);
    if (dbmMultilizer()) lblEmail->KernProperties().SetRenderer(&dbmMultilizer()->rndTranslate());
    lblEmail->setFixedHeight(17);
    edtEmailSender = Bound<TKernEdit>(email, "edtEmailSender", "emailSender", root);
    edtEmailSender->SetReadOnly(true);
    memEmailRecipients = Bound<TKernMemo>(email, "memEmailRecipients", "emailRecipients", root);
    memEmailRecipients->SetReadOnly(true);
    memEmailRecipients->setFixedHeight(44);
    auto* mailCaption = new QLabel(Tr("EMail-Angaben"), email);
    QFont bold = mailCaption->font();
    bold.setBold(true);
    mailCaption->setFont(bold);
    mail->addWidget(mailCaption, 0, 0);
    mail->addWidget(lblEmail, 0, 1);
    mail->addWidget(new QLabel(Tr("Absender:"), email), 1, 0);
    mail->addWidget(edtEmailSender, 1, 1);
    auto* recipients = new QLabel(Tr("Empfänger:"), email);
    recipients->setContentsMargins(0, 4, 0, 0);
    mail->addWidget(recipients, 2, 0, Qt::AlignTop);
    mail->addWidget(memEmailRecipients, 2, 1);
    mail->setColumnStretch(1, 1);
    extra->addWidget(email);

    auto* kalender = new QWidget(pnlCustomFields);
    kalender->setObjectName("pnlKalender");
    auto* cal = new QHBoxLayout(kalender);
    cal->setContentsMargins(0, 0, 0, 0);
    edtKalenderVon = Bound<TKernEdit>(kalender, "edtKalenderVon", "kalendervon", root);
    ThroughMainRenderer(rndKalenderVon, "TimePartRenderer");
    edtKalenderVon->KernProperties().SetRenderer(&rndKalenderVon);
    // There is no bound member for the end time. The field is bound to kalendervon, but its
    // renderer ignores the expression and works on the whole activity, so text, storing and the
    // right to edit all come from the rndKalenderBis callbacks below.
    edtKalenderBis = Bound<TKernEdit>(kalender, "edtKalenderBis", "kalendervon", root);
    edtKalenderBis->KernProperties().SetRenderer(&rndKalenderBis);
    edtKalenderDauer = Bound<TKernEdit>(kalender, "edtKalenderDauer", "kalenderdauer", root);
    ThroughMainRenderer(rndKalenderDauer, "TimeRenderer");
    edtKalenderDauer->KernProperties().SetRenderer(&rndKalenderDauer);
    chkGanzerTag = new QCheckBox(Tr("ganzer Tag"), kalender);
    chkGanzerTag->setObjectName("chkGanzerTag");
    for (TKernEdit* edit : {edtKalenderVon, edtKalenderBis, edtKalenderDauer}) edit->setFixedWidth(60);
    cal->addWidget(new QLabel(Tr("Kalender:"), kalender));
    cal->addWidget(edtKalenderVon);
    cal->addWidget(new QLabel(Tr("bis"), kalender));
    cal->addWidget(edtKalenderBis);
    cal->addWidget(new QLabel(Tr("Dauer:"), kalender));
    cal->addWidget(edtKalenderDauer);
    cal->addWidget(chkGanzerTag);
    cal->addStretch();
    extra->addWidget(kalender);
    extra->addStretch(1);
    connect(chkGanzerTag, &QCheckBox::clicked, this, [this] { RunReported([this] { chkGanzerTagClick(); }); });

    // The text is worked out from the activity on each call, so nothing about the end time is kept
    // in the form. Without an activity the field stays empty.
    rndKalenderBis.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) {
        auto* aktivitaet = dynamic_cast<TAktivitaet*>(ObjectOf(element));
        return aktivitaet ? KalenderBisText(aktivitaet) : std::string();
    };
    rndKalenderBis.OnSetAsString = [](TKernDirectElement* element, const std::string& value, int32_t,
                                      const std::string&) {
        if (auto* aktivitaet = dynamic_cast<TAktivitaet*>(ObjectOf(element))) SetKalenderBis(aktivitaet, value);
    };
    // An end can be entered only when a start exists and the user may write the duration, the
    // member checked here in place of an end. The subscription to the start is made before the
    // answer, so that a field refused for want of a start is asked again once one is entered. The
    // subscriber may be null when only the answer is wanted.
    rndKalenderBis.OnMayModify = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        auto* aktivitaet = dynamic_cast<TAktivitaet*>(ObjectOf(element));
        if (!aktivitaet) return false;
        if (subscriber) aktivitaet->KalenderVonMember()->DefaultSubscribe(subscriber, RequestReevaluate);
        return aktivitaet->CheckMemberRight(BusinessSession(), kRightWrite, aktivitaet->KalenderDauerMember()) &&
               !aktivitaet->KalenderVonMember()->IsNull();
    };
    // The end depends on two members, while the bound expression names just kalendervon. Both are
    // therefore subscribed by name; without the second call a changed duration would leave the old
    // end on screen.
    rndKalenderBis.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string&,
                                    TKernSubscriber* subscriber) {
        xonRendererSubscribe(element, representation, "kalendervon", subscriber);
        xonRendererSubscribe(element, representation, "kalenderdauer", subscriber);
    };
    queKalender.Name = "queKalender";
    queKalender.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queKalenderMakeKernCurrent(subscriber, resubscribe);
    };
}

// C++ destroys a class's own members before its base class, and child widgets go with the base.
// The controls would then still point at renderers and handles that are gone, so the query is
// stopped and the bindings are cut first. A newly bound control has to be added to this list.
TfrmAktivitaet::~TfrmAktivitaet() {
    queKalender.SetActive(false);
    Unbind({edtDatum, cbxTyp, cbxKontaktArt, memTitel, edtKontakt, cbxProjekt, cbxPhase, cbxErfasser, cbxZustaendig,
            edtTermin, cbxPrioritaet, chkErledigt, edtErledigtDatum, memText, edtPfad, lblDokPfad, lblDokErstellt,
            lblDokGeaendert, lblEmail, edtEmailSender, memEmailRecipients, edtKalenderVon, edtKalenderBis,
            edtKalenderDauer});
}

// The edit button is shown only while the document store is active. This is decided once, when the
// form is created, and is not followed later.
void TfrmAktivitaet::FormCreate() {
    TfrmUserEintrag::FormCreate();
    btnBearbeiten->setVisible(DocStore::IsActive());
}

// Gives nullptr when no entry is shown or the entry is of another class, which is why the handlers
// begin with a null check.
TAktivitaet* TfrmAktivitaet::GetAktivitaet() { return dynamic_cast<TAktivitaet*>(GetEintrag()); }

// Runs for the first display and again after changes. Subscriptions are placed only when
// resubscribe is set; otherwise the existing ones stay and just the controls are refreshed.
void TfrmAktivitaet::queKalenderMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // A different object in the form makes the old subscriptions worthless, so this event asks for
    // a resubscribe, whereas a changed duration below needs only a new evaluation. This line
    // stands before the null check on purpose: an empty form must still notice when an activity
    // arrives.
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TAktivitaet* aktivitaet = GetAktivitaet();
    if (!aktivitaet) return;
    if (watch) aktivitaet->KalenderDauerMember()->DefaultSubscribe(watch, RequestReevaluate);
    const bool ganzerTag = KalenderGanzerTag(aktivitaet);
    // The flag marks a change made by the form itself, and chkGanzerTagClick returns at once while
    // it is set, so showing the state never writes it back to the activity.
    updatingKalender_ = true;
    chkGanzerTag->setChecked(ganzerTag);
    updatingKalender_ = false;
    // For a whole-day entry start, end and duration are locked and take the button colour as a
    // sign of it. Turning the whole day off opens all three again, the end still subject to its
    // renderer's OnMayModify.
    for (TKernEdit* edit : {edtKalenderVon, edtKalenderBis, edtKalenderDauer}) {
        edit->SetReadOnly(ganzerTag);
        edit->setBackgroundRole(ganzerTag ? QPalette::Button : QPalette::Base);
    }
}

void TfrmAktivitaet::chkGanzerTagClick() {
    if (updatingKalender_) return;
    TAktivitaet* aktivitaet = GetAktivitaet();
    if (!aktivitaet) return;
    if (!aktivitaet->CheckMemberRight(BusinessSession(), kRightWrite, aktivitaet->KalenderDauerMember())) {
        // By the time the click arrives Qt has already flipped the box. Without the write right it
        // is set back to what the activity says before the error is thrown, otherwise the form
        // would show a state that was not stored.
        chkGanzerTag->setChecked(KalenderGanzerTag(aktivitaet));
        throw ExonMemberRightError(aktivitaet, "KalenderDauer", aktivitaet, "KalenderDauer");
    }
    SetKalenderGanzerTag(aktivitaet, chkGanzerTag->isChecked());
}

// Only asks; a caller that gets true must create the folder itself with EnsurePath. An answer
// other than Yes counts as no.
bool TfrmAktivitaet::AskCreateFolder(const std::string& folder) {
    const std::string question =
        Format(Translate("Das Verzeichnis %s existiert noch nicht.\nMöchten Sie dieses Verzeichnis erstellen?"), {folder});
    return GetGuiHelper()->MsgBox(question, "", {TMsgButtons::YesNo, TMsgIcon::Question, 0}) == TMsgAnswer::Yes;
}

// Attaches a chosen file to the activity. PlanDokumentZiel compares it with the document folder: a
// file already inside needs only its relative name stored, a refused one raises an error, and the
// rest are copied or handed to the store under ziel.Ziel.
void TfrmAktivitaet::edtPfadButtonClick() {
    TAktivitaet* aktivitaet = GetAktivitaet();
    if (!aktivitaet) return;
    if (!aktivitaet->CheckRight(BusinessSession(), kRightWrite, "pfad"))
        throw ExonMemberRightError(aktivitaet, "SetPfad", aktivitaet, "pfad");
    const std::string dokPfad = TextOf(aktivitaet->DokPfadMember());
    // The variable goes into the dialog holding the current document and comes out holding the
    // choice. Cancelling or an empty result leaves the activity untouched.
    std::string chosen = TextOf(aktivitaet->EffPfadMember());
    if (!GetGuiHelper()->SelectFile(Translate("Dokument auswählen"), DocStore::IsActive() ? std::string() : dokPfad,
                                    chosen, std::string()) ||
        chosen.empty())
        return;
    std::error_code error;
    // With the error_code overload a missing or unreachable file gives false instead of a
    // filesystem exception, so the user gets the business message with the file name. A folder is
    // turned down in the same way.
    if (!std::filesystem::is_regular_file(chosen, error))
        throw ExonBusinessRuleError(aktivitaet, "SetPfad", nullptr, Format(Translate("Datei %s nicht gefunden."), {chosen}));
    const TDokumentZiel ziel = PlanDokumentZiel(dokPfad, chosen);
    if (ziel.Art == TDokumentZiel::Innen) {
        aktivitaet->SetPfad(ziel.Name);
        return;
    }
    if (ziel.Art == TDokumentZiel::Verweigert)
        throw ExonBusinessRuleError(
            aktivitaet, "SetPfad", nullptr,
            Format(Translate("Das Dokument %s kann nicht in den Ordner %s kopiert werden."), {chosen, ziel.Basis}));
    // Both questions come before the file is stored, so a No to creating the folder or to
    // overwriting ends the action with pfad unchanged. A folder created after the first question
    // remains even if the second is answered with No.
    if (!DocStore::CheckFolderExists(ziel.Basis)) {
        if (!AskCreateFolder(ziel.Basis)) return;
        DocStore::EnsurePath(ziel.Basis);
    }
    if (DocStore::CheckFileExists(ziel.Ziel)) {
        const std::string question =
            Format(Translate("Das File %s existiert bereits. Soll es überschrieben werden ?"), {ziel.Name});
        if (GetGuiHelper()->MsgBox(question, "", {TMsgButtons::YesNo, TMsgIcon::Question, 0}) != TMsgAnswer::Yes) return;
    }
    if (DocStore::IsActive()) {
        TKernObject* projekt = aktivitaet->projektObject();
        // The document is filed under the project if there is one, else under the contact. The
        // address is chosen the other way round: the activity's own contact first, then the
        // project's customer. An activity with a project but no contact is thus filed under the
        // project, with the customer as address.
        TKernObject* mainObject = projekt ? projekt : static_cast<TKernObject*>(aktivitaet->adresseintragObject());
        TKernObject* address = aktivitaet->adresseintragObject();
        if (!address && aktivitaet->projektObject()) address = aktivitaet->projektObject()->KundeObject();
        DocStore::StoreDocument(chosen, ziel.Ziel, mainObject, nullptr, TextOf(aktivitaet->TextMember()),
                                TextOf(aktivitaet->TitelMember()), address, false);
    } else {
        // This overload throws when the copy fails. The overwrite option is needed because the
        // user may just have agreed to replace an existing file, which copy_file otherwise treats
        // as an error.
        std::filesystem::copy_file(chosen, ziel.Ziel, std::filesystem::copy_options::overwrite_existing);
    }
    // Stored last, after the file has reached its place: if storing or copying throws, the
    // activity keeps its former path.
    aktivitaet->SetPfad(ziel.Name);
}

void TfrmAktivitaet::Open(bool edit) {
    TAktivitaet* aktivitaet = GetAktivitaet();
    if (!aktivitaet) return;
    // The right is asked for the activity as a whole, hence the empty expression. A refusal here
    // shows a message and returns, unlike the other handlers, which throw.
    if (!aktivitaet->CheckRight(BusinessSession(), kRightExecute, "")) {
        GetGuiHelper()->MsgBox(Translate("Sie haben keine Berechtigung, das Dokument dieser Aktivität zu öffnen"), "",
                               {TMsgButtons::Ok, TMsgIcon::Information, 0});
        return;
    }
    BeginWaitCursor();
    // The wait cursor has to be ended on both ways out. The exception is passed on after that, so
    // the caller still learns of the failure.
    try {
        OpenDocument()(TextOf(aktivitaet->EffPfadMember()), edit);
    } catch (...) {
        EndWaitCursor();
        throw;
    }
    EndWaitCursor();
}

void TfrmAktivitaet::btnOeffnenClick() { Open(false); }

void TfrmAktivitaet::btnBearbeitenClick() { Open(true); }

void TfrmAktivitaet::btnOrdnerOeffnenClick() {
    TAktivitaet* aktivitaet = GetAktivitaet();
    if (!aktivitaet) return;
    if (!aktivitaet->CheckRight(BusinessSession(), kRightRead, "effpfad"))
        throw ExonMemberRightError(aktivitaet, "OpenFolder", aktivitaet, "effpfad");
    const std::string path = TextOf(aktivitaet->EffPfadMember());
    // The part up to and including the last separator of either kind is the folder: for
    // "C:\Docs\a.pdf" last is 7 and the first 8 characters give "C:\Docs\". With an empty path, or
    // a bare name without a separator, the base document folder is used instead.
    const size_t last = path.find_last_of("/\\");
    const std::string folder =
        !path.empty() && last != std::string::npos ? path.substr(0, last + 1) : TextOf(aktivitaet->DokPfadMember());
    if (folder.empty()) return;
    if (!DocStore::CheckFolderExists(folder) && AskCreateFolder(folder)) DocStore::EnsurePath(folder);
    OpenFolder()(folder);
}

void TfrmAktivitaet::btnKontaktEntfernenClick() {
    TAktivitaet* aktivitaet = GetAktivitaet();
    if (!aktivitaet) return;
    if (!aktivitaet->CheckRight(BusinessSession(), kRightWrite, "adresseintrag"))
        throw ExonMemberRightError(aktivitaet, "adresseintrag", aktivitaet, "adresseintrag");
    aktivitaet->SetadresseintragObject(nullptr);
}

void TfrmAktivitaet::edtKontaktButtonClick() {
    TAktivitaet* aktivitaet = GetAktivitaet();
    if (!aktivitaet) return;
    if (!aktivitaet->CheckRight(BusinessSession(), kRightWrite, "adresseintrag"))
        throw ExonMemberRightError(aktivitaet, "adresseintrag", aktivitaet, "adresseintrag");
    // The search returns a general object. The cast turns a cancelled dialog and an object of
    // another class alike into nullptr, and the existing contact then stays.
    if (auto* address = dynamic_cast<TAdresseintrag*>(ChooseAddress()(Translate("Kontaktadresse auswählen"), nullptr)))
        aktivitaet->SetadresseintragObject(address);
}

void TfrmAktivitaet::btnObjekteAusOrdnerClick() {
    TAktivitaet* aktivitaet = GetAktivitaet();
    if (!aktivitaet) return;
    if (!aktivitaet->CheckRight(BusinessSession(), kRightWrite, "eintraege"))
        throw ExonMemberRightError(aktivitaet, "eintraege", aktivitaet, "eintraege");
    auto* folder = dynamic_cast<TContainer*>(ChooseOrdner()(this));
    if (!folder) return;
    // Adds the folder's entries to those the activity already has and removes none. Null entries
    // and ones already linked are passed over: if the folder holds A and B and the activity has A,
    // only B is added, so repeating the action changes nothing.
    TKernObjectList* entries = folder->EintraegeMember();
    for (int i = 0; i < entries->Count(); ++i)
        if (TKernObject* entry = entries->GetKernObject(i); entry && !aktivitaet->eintraegeMember()->Includes(entry))
            aktivitaet->eintraegeMember()->AddKernObject(entry);
}

void TfrmAktivitaet::btnWeitereAdressenClick() {
    TAktivitaet* aktivitaet = GetAktivitaet();
    if (!aktivitaet) return;
    if (!aktivitaet->CheckRight(BusinessSession(), kRightWrite, "eintraege"))
        throw ExonMemberRightError(aktivitaet, "eintraege", aktivitaet, "eintraege");
    // The activity's own list is handed over to receive the selection, so the return value is not
    // needed. The right is therefore checked before the dialog opens, since no later point in this
    // method could stop the change.
    ChooseAddress()(Translate("Adressen auswählen"), aktivitaet->eintraegeMember());
}

// Both fields are bound directly to the shown activity type, so this form needs no handlers of its
// own. The stretch on row 1 gives the spare height to the remark.
TfrmAktivitaetsTyp::TfrmAktivitaetsTyp() {
    setObjectName("frmAktivitaetsTyp");
    resize(520, 300);
    auto* grid = new QGridLayout(tabStandard);
    grid->setContentsMargins(6, 6, 6, 6);
    edtBezeichnung = Bound<TKernEdit>(tabStandard, "edtBezeichnung", "bezeichnung", &KernExpressionHandle);
    memBemerkung = Bound<TKernMemo>(tabStandard, "memBemerkung", "bemerkung", &KernExpressionHandle);
    AddRow(grid, 0, 0, "Bezeichnung:", edtBezeichnung);
    AddRow(grid, 1, 0, "Bemerkung:", memBemerkung);
    grid->setRowStretch(1, 1);
}

// As in the activity form, both controls are unbound while the form is still whole; a further
// bound field belongs in this list too.
TfrmAktivitaetsTyp::~TfrmAktivitaetsTyp() { Unbind({edtBezeichnung, memBemerkung}); }

TFormClass AktivitaetFormClass() { return ProvidedFormClass<TfrmAktivitaet>(); }
TFormClass AktivitaetsTypFormClass() { return ProvidedFormClass<TfrmAktivitaetsTyp>(); }

}  // namespace kalmor
