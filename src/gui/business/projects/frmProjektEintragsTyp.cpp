/*
 * Builds the detail form for the entry types of a project: a standard page with one text edit per
 * language and the assigned project types, and a "Buchhaltung" page with overriding accounts. Two
 * queues fill the variable parts, one the language rows and one the project-type list, and
 * subscribe to what they read so that a change runs them again. The button handlers check the
 * write right, ask a chooser from the replaceable picker table and write the answer to the object.
 * Derived forms append rows through shared row counters, so the stretch below the last row waits
 * for FormCreate.
 */
#include "gui/business/projects/frmProjektEintragsTyp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>


#include "app/Debitoren.h"
#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "app/dbmMultilizerU.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// The link class of a type and the name of its type end; empty for a
// class without project-type links.
std::pair<std::string, std::string> LinkClassOf(TProjektEintragsTyp* type) {
    // The second string names the link's end that points back to the type. A TSpesentyp gives
    // "ProjekttypSpesentypLink" and "spesentyp", so the add handler creates that link class and
    // sets its "spesentyp" end to the type and its "projekttyp" end to the chosen project type.
    if (dynamic_cast<TAuslageTyp*>(type)) return {"ProjekttypAuslagetypLink", "auslagetyp"};
    if (dynamic_cast<TSpesentyp*>(type)) return {"ProjekttypSpesentypLink", "spesentyp"};
    if (dynamic_cast<TTaetigkeit*>(type)) return {"ProjekttypTaetigkeitLink", "taetigkeit"};
    return {};
}

// Sets one end of a link by name. A name that is missing or is no single link is passed over
// without an error, so a misspelt end leaves the link half connected.
void SetEnd(TKernObject* link, const std::string& end, TKernObject* value) {
    if (auto* member = dynamic_cast<TKernSingleLink*>(link->FindMemberByName(end))) member->SetKernObject(value);
}

}  // namespace

namespace {

// The multi-language text a renderer is given: the element's value itself
// (a grid cell) or the member of that name of the element's object (an
// edit bound to the object).
TBAMLString* MultiLanguageText(TKernElement* element, const std::string& expression) {
    // The value itself is tried first, and the expression is then ignored. Only when the value is
    // an object does the expression count as a member name: an edit bound to an activity with
    // "text" ends at that activity's text member. Without an element, a value or such a member the
    // result is null, which the callers test.
    TKernElement* value = element ? element->GetValue() : nullptr;
    if (auto* text = dynamic_cast<TBAMLString*>(value)) return text;
    auto* object = dynamic_cast<TKernObject*>(value);
    return object ? dynamic_cast<TBAMLString*>(object->FindMemberByName(expression)) : nullptr;
}

}  // namespace

// Fills a renderer with handlers that show one language of a multi-language text. The handlers
// look the text up again on each call instead of keeping a pointer, so one renderer can serve many
// elements. The language is captured by value because the handlers outlive this call. A renderer
// that is not writable gets a refusing OnMayModify and no OnSetAsString.
void MakeLanguageRenderer(TKernAsStringRenderer& renderer, const std::string& language, bool writable) {
    const auto textOf = [language](TKernElement* element, const std::string& expression) -> TBAString* {
        TBAMLString* text = MultiLanguageText(element, expression);
        if (!text) return nullptr;
        try {
            return text->GetStringByLanguage(language);
        } catch (const std::exception&) {
            return nullptr;  // a language the space does not know
        }
    };
    renderer.OnGetAsString = [textOf](TKernDirectElement* element, int32_t, const std::string& expression) {
        TBAString* text = textOf(element, expression);
        return text ? text->GetAsString() : std::string();
    };
    renderer.OnSubscribe = [](TKernElement* element, int32_t, const std::string& expression,
                              TKernSubscriber* subscriber) {
        // The subscription goes to the whole multi-language text, not to the single language
        // string, so it also works where the language has no string to subscribe to.
        if (TBAMLString* text = MultiLanguageText(element, expression); text && subscriber)
            text->DefaultSubscribe(subscriber, RequestResubscribe);
    };
    if (!writable) {
        renderer.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
        return;
    }
    // Writable where the text's language is known and the user may write
    // the object's text.
    renderer.OnMayModify = [textOf](TKernElement* element, int32_t, const std::string& expression,
                                    TKernSubscriber* subscriber) {
        // The right is checked on the object that owns the text, so the element's value has to be
        // that object. For an element whose value is the text itself the cast gives null and the
        // answer is no, even with a writable renderer.
        auto* owner = dynamic_cast<TBusinessClassesRoot*>(element ? element->GetValue() : nullptr);
        return textOf(element, expression) && owner &&
               owner->CheckRight(BusinessSession(), kRightWrite, expression, subscriber);
    };
    renderer.OnSetAsString = [textOf](TKernDirectElement* element, const std::string& value, int32_t,
                                      const std::string& expression) {
        if (TBAString* text = textOf(element, expression)) text->SetAsString(value);
    };
}

// One table shared by the forms of this class, created on first use and returned by reference so
// that its entries can be replaced. The handlers fetch an entry at the time of the click, so a
// replacement also works on a form that is already open. The initializers are positional, and the
// three text choosers have the same shape: swapping two of them would still compile.
TfrmProjektEintragsTyp::TPickers& TfrmProjektEintragsTyp::Pickers() {
    static TPickers pickers{
        [](const std::string& expression) { return SelectObjectFromList(expression, nullptr, true); },
        [](const std::string& current) { return app::Debitoren::ChooseKonto(current, nullptr); },
        [](const std::string& current) {
            return CallExtension(ExtensionManager::GetDebi(), "SelectKostenstelle", {Variant(current)}).AsString();
        },
        [](const std::string& current) {
            return CallExtension(ExtensionManager::GetAuftrag(), "SelectArtikelNr", {Variant(current)}).AsString();
        },
        [] { return ExtensionManager::HasAuftragExtension(); },
    };
    return pickers;
}

TfrmProjektEintragsTyp::TfrmProjektEintragsTyp() : queSprachen(this), queProjekttypen(this) {
    setObjectName("frmProjektEintragsTyp");
    resize(640, 560);
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    standardRows_ = std::make_unique<TFormRows>(pnlStandard, &KernExpressionHandle, renderers_);
    TFormRows& rows = *standardRows_;
    // A reference, not a copy: the member has to keep the position after this constructor, because
    // derived constructors continue from it. The last control of a row does the increment, so a
    // caption and its edit share a row. The rows below advance the counter by six.
    int& row = standardRow_;
    rows.Caption("Code:", row, 0);
    rows.Edit("edtCode", "code", "", false, row++, 1)->setMaximumWidth(160);
    pnlSprachen = new QWidget(pnlStandard);
    pnlSprachen->setObjectName("pnlSprachen");
    languageGrid_ = new QGridLayout(pnlSprachen);
    languageGrid_->setContentsMargins(0, 0, 0, 0);
    // The language rows sit in a grid of their own so that they can be rebuilt without moving the
    // rows below. The same spacing makes them look like rows of the outer grid.
    languageGrid_->setVerticalSpacing(rows.Grid()->verticalSpacing());
    rows.Grid()->addWidget(pnlSprachen, row++, 0, 1, 3);
    chkVerrechenbar = rows.Check("chkVerrechenbar", "Verrechenbar", "verrechenbar", row++, 1);
    rows.Check("chkAktiv", "Aktiv", "aktiv", row++, 1);
    // The caption stands at the list's top.
    rows.Grid()->setAlignment(rows.Caption("Zugeordnete Projekttypen", row, 0), Qt::AlignLeft | Qt::AlignTop);
    lbxProjekttypen = new QListWidget(pnlStandard);
    lbxProjekttypen->setObjectName("lbxProjekttypen");
    lbxProjekttypen->setMaximumHeight(90);
    rows.Grid()->addWidget(lbxProjekttypen, row, 1);
    auto* buttons = new QVBoxLayout;
    btnProjekttypHinzufuegen = new QPushButton(FormText("Hinzufügen..."), pnlStandard);
    btnProjekttypHinzufuegen->setObjectName("btnProjekttypHinzufuegen");
    btnProjekttypEntfernen = new QPushButton(FormText("Entfernen"), pnlStandard);
    btnProjekttypEntfernen->setObjectName("btnProjekttypEntfernen");
    buttons->addWidget(btnProjekttypHinzufuegen);
    buttons->addWidget(btnProjekttypEntfernen);
    buttons->addStretch(1);
    rows.Grid()->addLayout(buttons, row++, 2);
    connect(btnProjekttypHinzufuegen, &QPushButton::clicked, this,
            [this] { RunReported([this] { btnProjekttypHinzufuegenClick(); }); });
    connect(btnProjekttypEntfernen, &QPushButton::clicked, this,
            [this] { RunReported([this] { btnProjekttypEntfernenClick(); }); });
    rows.Caption("Bemerkung:", row, 0);
    rows.Memo("memBemerkung", "bemerkung", row++, 1, 60, 2);
    rows.Grid()->setColumnStretch(1, 1);

    tabBuchhaltung = new QWidget;
    tabBuchhaltung->setObjectName("tabBuchhaltung");
    PageControl->insertTab(1, tabBuchhaltung, FormText("Buchhaltung"));
    pnlBuchhaltung = AddPagePanel(tabBuchhaltung, "pnlBuchhaltung");
    accountRows_ = std::make_unique<TFormRows>(pnlBuchhaltung, &KernExpressionHandle, renderers_);
    TFormRows& accounts = *accountRows_;
    // Has to refer to the member, because AddVatRow advances accountRow_ itself. Counted from the
    // start value, the two hint lines and the revenue account take rows 0 to 2, AddVatRow takes 3,
    // and "Kostenstelle:" then lands on 4. With a local copy it would land on 3, on top of the VAT
    // row.
    int& line = accountRow_;
    accounts.Caption("Geben Sie hier nur etwas an, falls Sie die entsprechenden Systemeinstellungen und die", line++, 0, 3);
    accounts.Caption("Einstellungen auf dem Projekt für diesen Typ überschreiben wollen.", line++, 0, 3);
    accounts.Caption("Ertragskonto:", line, 0);
    edtErtragskonto = accounts.Edit("edtErtragskonto", "ertragskonto", "", false, line++, 1);
    edtErtragskonto->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtErtragskonto->OnButtonClick = [this] { RunReported([this] { edtErtragskontoButtonClick(); }); };
    edtMWSTTyp = AddVatRow("MWST-Kürzel:", "edtMWSTTyp", "mwsttyp");
    accounts.Caption("Kostenstelle:", line, 0);
    edtKostenstelle = accounts.Edit("edtKostenstelle", "kostenstelle", "", false, line++, 1);
    edtKostenstelle->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtKostenstelle->OnButtonClick = [this] { RunReported([this] { edtKostenstelleButtonClick(); }); };
    accounts.Grid()->setColumnStretch(2, 1);

    queSprachen.Name = "queSprachen";
    queSprachen.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queSprachenMakeKernCurrent(s, r); };
    queProjekttypen.Name = "queProjekttypen";
    queProjekttypen.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queProjekttypenMakeKernCurrent(s, r); };
    // Activated last, because the queue handlers use the language grid, the list box and the row
    // helpers built above.
    queSprachen.SetActive(true);
    queProjekttypen.SetActive(true);
}

// The queues stop first so that no refresh reaches widgets that are being deleted. The panels are
// deleted here and not left to the QWidget destructor, which runs only after the members are gone:
// their edits still refer to the expression handle and the renderers.
TfrmProjektEintragsTyp::~TfrmProjektEintragsTyp() {
    queSprachen.SetActive(false);
    queProjekttypen.SetActive(false);
    ClearLanguageRows();
    delete pnlStandard;
    delete pnlBuchhaltung;
}

// Null when the form has no object or one of another class; the callers here test for that before
// they use it.
TProjektEintragsTyp* TfrmProjektEintragsTyp::GetTyp() { return dynamic_cast<TProjektEintragsTyp*>(GetEintrag()); }

// Takes the language rows apart in dependency order: the edits are first released from handle and
// renderer, then the widgets are deleted, and the renderers go last because the edits hold plain
// pointers to them. takeAt hands over the layout item but not its widget, so both are deleted, the
// widget first because it is reached through the item.
void TfrmProjektEintragsTyp::ClearLanguageRows() {
    for (TKernEdit* edit : languageEdits_) {
        edit->Binding().SetKernHandle(nullptr);
        edit->KernProperties().SetRenderer(nullptr);
    }
    while (QLayoutItem* item = languageGrid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    languageEdits_.clear();
    languages_.clear();
    languageRenderers_.clear();
}

// Collects the names and captions of the languages in idx order and rebuilds the rows if the names
// differ from those shown. Subscriptions are made only when resubscribe is set; otherwise watch is
// null and the values are just read. Without a root object there is no system to ask, and the list
// stays empty.
void TfrmProjektEintragsTyp::queSprachenMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    TKernObject* root = GetRootObject();
    TKernSystem* system = root ? root->GetKernSystem() : nullptr;
    std::vector<std::pair<std::string, std::string>> shown;  // name, caption
    if (system) {
        TKernIndirectElement result;
        system->EvaluateAndSubscribeToExpression("language->orderby(idx)", watch, &result, resubscribe);
        if (auto* list = dynamic_cast<TKernObjectList*>(result.GetValue()))
            for (int i = 0; i < list->Count(); ++i) {
                auto* language = dynamic_cast<TLanguage*>(list->GetKernObject(i));
                if (!language) continue;
                // Subscribed before the test for an empty name, so a language that is skipped now
                // gets its row once it is given a name.
                if (watch) {
                    language->LanguageNameMember()->DefaultSubscribe(watch, RequestResubscribe);
                    language->BezeichnungMember()->DefaultSubscribe(watch, RequestResubscribe);
                }
                // A language made while the form is open has its row at once;
                // the language list learns of it only at the next start, so
                // its text can be written from then on.
                const std::string name = language->LanguageNameMember()->GetAsString();
                if (!name.empty()) shown.emplace_back(name, language->BezeichnungMember()->GetAsString() + ":");
            }
    }
    std::vector<std::string> names;
    for (const auto& [name, caption] : shown) names.push_back(name);
    // A rebuild deletes the edits, including one the user may be typing in, so the same names in
    // the same order leave them in place.
    if (names == languages_ && !languageEdits_.empty()) return;
    ClearLanguageRows();
    int row = 0;
    for (const auto& [name, caption] : shown) {
        // Held by unique_ptr so that the renderer's address stays the same when the vector grows;
        // the edit keeps only the plain pointer.
        auto renderer = std::make_unique<TKernAsStringRenderer>();
        MakeLanguageRenderer(*renderer, name, true);
        auto* label = new QLabel(ToQString(caption), pnlSprachen);
        label->setObjectName(ToQString("lblText" + name));
        auto* edit = new TKernEdit(pnlSprachen, "edtText" + name);
        edit->setObjectName(ToQString("edtText" + name));
        edit->KernProperties().SetExpression("text");
        edit->KernProperties().SetRenderer(renderer.get());
        edit->Binding().SetKernHandle(&KernExpressionHandle);
        languageGrid_->addWidget(label, row, 0);
        languageGrid_->addWidget(edit, row++, 1);
        // The nested grid sizes its columns by itself. Taking over the current width of the outer
        // caption column lines the language edits up with the edits above and below.
        languageGrid_->setColumnMinimumWidth(0, standardRows_->Grid()->cellRect(0, 0).width());
        languages_.push_back(name);
        languageEdits_.push_back(edit);
        languageRenderers_.push_back(std::move(renderer));
    }
}

// Rebuilds the list box and links_ together: row n of the list belongs to links_[n], which the
// remove button relies on. A null link is skipped in both, and a link without a readable project
// type still gets a row with empty text, so the indexes stay aligned.
void TfrmProjektEintragsTyp::queProjekttypenMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Has to come before the early return below: a form without an object is then still told when
    // it gets one.
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    lbxProjekttypen->clear();
    links_.clear();
    TProjektEintragsTyp* type = GetTyp();
    auto* links = type ? dynamic_cast<TKernObjectList*>(type->FindMemberByName("projekttyplinks")) : nullptr;
    if (!links) return;
    if (watch) links->DefaultSubscribe(watch, RequestResubscribe);
    for (int i = 0; i < links->Count(); ++i) {
        TKernObject* link = links->GetKernObject(i);
        if (!link) continue;
        TKernIndirectElement result;
        // Evaluated with the subscriber, so a changed project type or a changed name of it also
        // refreshes the row, not just an added or removed link.
        link->EvaluateAndSubscribeToExpression("projekttyp.asstring", watch, &result, resubscribe);
        auto* text = dynamic_cast<TKernAttribute*>(result.GetValue());
        lbxProjekttypen->addItem(ToQString(Translate(text ? text->GetStringRepresentation(1) : std::string())));
        links_.push_back(link);
    }
}

// Assigns a project type by creating a link object between it and the entry type. The link is
// created only after a project type was chosen, so a cancelled choice leaves no link without ends.
// The list box is not touched here; the queue refills it through its subscription to the links.
void TfrmProjektEintragsTyp::btnProjekttypHinzufuegenClick() {
    TProjektEintragsTyp* type = GetTyp();
    if (!type || !type->CheckRight(BusinessSession(), kRightWrite, "projekttyplinks")) return;
    const auto [linkClass, end] = LinkClassOf(type);
    if (linkClass.empty()) return;
    auto* projectType = dynamic_cast<TProjektTyp*>(Pickers().Object("projekttyp->select(aktiv)"));
    if (!projectType) return;
    TKernObject* link = type->GetKernSystem()->CreateNewObjectByExpressionName(linkClass);
    SetEnd(link, end, type);
    SetEnd(link, "projekttyp", projectType);
}

void TfrmProjektEintragsTyp::btnProjekttypEntfernenClick() {
    TProjektEintragsTyp* type = GetTyp();
    const int row = lbxProjekttypen->currentRow();
    // currentRow is -1 when nothing is selected. The upper bound guards the access to links_.
    if (!type || row < 0 || row >= static_cast<int>(links_.size())) return;
    if (!type->CheckRight(BusinessSession(), kRightWrite, "projekttyplinks")) return;
    // Deletes only the link object; the project type itself stays.
    links_[row]->Delete();
}

// Adds a row for choosing a VAT type and advances the shared counter, so accountRows_ has to exist
// before the call. The translating renderer is set only if the multilizer exists.
TKernLinkEdit* TfrmProjektEintragsTyp::AddVatRow(const char* caption, const char* name, const std::string& expression) {
    accountRows_->Caption(caption, accountRow_, 0);
    TKernLinkEdit* edit = accountRows_->ObjectEdit(name, nullptr, expression, "", accountRow_++, 1);
    if (dbmMultilizer()) edit->KernProperties().SetRenderer(&dbmMultilizer()->rndTranslate());
    edit->Rules().OnSelectObject = [](TKernObject*& object) {
        // The reference is overwritten only by a chosen VAT type, so after a cancelled choice the
        // caller's object is unchanged.
        if (auto* vat = dynamic_cast<TMWSTTyp*>(Pickers().Object("mwsttyp->select(aktiv)"))) object = vat;
    };
    return edit;
}

// Called only by forms whose type has an article number. In the others edtArtikelNr stays null,
// which ShowArtikelNr takes as the sign that there is no such row.
void TfrmProjektEintragsTyp::AddArtikelNrRow() {
    lblArtikelNr = accountRows_->Caption("Artikel Nr. :", accountRow_, 0);
    edtArtikelNr = accountRows_->Edit("edtArtikelNr", "xartikelnr", "", false, accountRow_++, 1);
    edtArtikelNr->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtArtikelNr->OnButtonClick = [this] { RunReported([this] { edtArtikelNrButtonClick(); }); };
}

void TfrmProjektEintragsTyp::FormCreate() {
    TfrmUserEintrag::FormCreate();
    // The rows of all constructors are laid out: the free space goes below.
    standardRows_->Grid()->setRowStretch(standardRow_, 1);
    accountRows_->Grid()->setRowStretch(accountRow_, 1);
    ShowArtikelNr();
}

void TfrmProjektEintragsTyp::showEvent(QShowEvent* event) {
    ShowArtikelNr();
    TfrmUserEintrag::showEvent(event);
}

// Shows or hides caption and edit together, depending on the order extension. It runs at creation
// and again on each show event, so a changed answer takes effect the next time the form is shown.
void TfrmProjektEintragsTyp::ShowArtikelNr() {
    if (!edtArtikelNr) return;
    const bool order = Pickers().HasAuftrag();
    lblArtikelNr->setVisible(order);
    edtArtikelNr->setVisible(order);
}

// Shared path of the account and cost-centre buttons. The member name serves twice, for the right
// check and for finding the member, so a caller cannot check one field and write another. The
// chooser gets the current text and its answer is written back in the same representation.
void TfrmProjektEintragsTyp::ChooseInto(const char* member,
                                        const std::function<std::string(const std::string&)>& choose) {
    TProjektEintragsTyp* type = GetTyp();
    if (!type || !type->CheckRight(BusinessSession(), kRightWrite, member)) return;
    TKernMember* text = type->MemberByName(member);
    if (!text) return;
    text->SetStringRepresentation(1, choose(text->GetStringRepresentation(1)));
}

void TfrmProjektEintragsTyp::edtErtragskontoButtonClick() { ChooseInto("ertragskonto", Pickers().Konto); }

void TfrmProjektEintragsTyp::edtKostenstelleButtonClick() { ChooseInto("kostenstelle", Pickers().Kostenstelle); }

// Unlike ChooseInto, this reads and writes different members: the chooser starts from
// ArtikelNrMember, while the answer goes to xArtikelNrMember, the one the edit shows and the right
// is checked on. An empty answer leaves the value as it was. The extension is asked for again
// because the row's visibility dates from the last show.
void TfrmProjektEintragsTyp::edtArtikelNrButtonClick() {
    TProjektEintragsTyp* type = GetTyp();
    if (!type || !Pickers().HasAuftrag()) return;
    if (!type->CheckRight(BusinessSession(), kRightWrite, "xartikelnr")) return;
    const std::string chosen = Pickers().ArtikelNr(type->ArtikelNrMember()->GetAsString());
    if (!chosen.empty()) type->xArtikelNrMember()->SetAsString(chosen);
}

// ------------------------------------------------------------ activities

TfrmTaetigkeit::TfrmTaetigkeit() {
    setObjectName("frmTaetigkeit");
    TFormRows& rows = StandardRows();
    // The base constructor has already run, so the counter stands on the first free row after the
    // remark memo, and these rows follow it. As in the base, it has to be a reference so that
    // FormCreate puts the stretch below the last row added here.
    int& row = standardRow_;
    rows.Caption("Stückwert:", row, 0);
    rows.Edit("edtStueckwert", "stueckwert", "TwoDigitCurrencyRenderer", true, row++, 1)->setMaximumWidth(120);
    rows.Caption("Text aktuelle Sprache:", row, 0);
    rows.Value("lblText", "text", "", false, row++, 1);
    rows.Check("chkTagespauschale", "Tagespauschale?", "usetagespauschale", row++, 1);
    rows.Check("chkVerdecken", "Leistungen verdecken?", "verdecken", row++, 1);
    TFormRows& accounts = BuchhaltungRows();
    // Continues below the cost-centre row of the base. AddArtikelNrRow reads the same member, so
    // it finds the row after "Lohn-Art:" without being told.
    int& line = accountRow_;
    accounts.Caption("Lohn-Art:", line, 0);
    accounts.Edit("edtLohnart", "lohnart", "", false, line++, 1);
    AddArtikelNrRow();
}

TFormClass TaetigkeitFormClass() { return ProvidedFormClass<TfrmTaetigkeit>(); }

}  // namespace kalmor
