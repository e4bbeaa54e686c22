/*
 * Builds the detail form of a Word report definition and carries out its button actions. The
 * constructor binds the controls by expression to KernExpressionHandle, while the document grid
 * hangs on hdlDocs, whose current element is what edit and delete work on. FormCreate then loads
 * the jargon names the grid renderer reads and picks the check boxes to show. Button clicks and
 * the grid's double click run through RunReported into the handlers, which fetch the root object
 * or current document afresh and open their dialogs through replaceable static functions.
 */
#include "gui/business/system/frmWordReport.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/forms/SelectClasses.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"

namespace kalmor {

namespace {

// Gives null for a missing element, for an element without a value and for a value of another
// class, so callers need just one null test.
TBerichtWordDoc* WordDocOf(TKernElement* element) {
    return dynamic_cast<TBerichtWordDoc*>(element ? element->GetValue() : nullptr);
}

}  // namespace

// The entries are shifted by one, because the first stands for no jargon. With four entries,
// jargon 2 gives entries[3], while jargon 3 would need a fifth entry and comes back as "3".
std::string JargonText(TBerichtWordDoc* document, const std::vector<std::string>& entries) {
    if (!document || entries.empty()) return {};
    TBAInteger* jargon = document->JargonMember();
    if (jargon->IsNull()) return entries.front();
    const int32_t number = jargon->GetAsInteger();
    // The test for negative numbers must come first: cast to size_t, -1 plus one would wrap to 0
    // and show the first entry. Adding after the cast also keeps the largest int32_t from
    // overflowing.
    if (number >= 0 && static_cast<size_t>(number) + 1 < entries.size()) return entries[static_cast<size_t>(number) + 1];
    return std::to_string(number);
}

// Returns the static function object by reference, so an assignment to the result replaces the
// dialog for every later call in the process. The default is set up on the first call. The three
// accessors below work the same way.
TfrmWordReport::TChooseClasses& TfrmWordReport::ChooseClasses() {
    static TChooseClasses choose = [](QWidget* owner, const std::string& preset, std::string& result) {
        return SelectClassesDialog(owner, preset, true, true, result);
    };
    return choose;
}

TEditCondition& TfrmWordReport::EditExpression() {
    static TEditCondition edit = &OpenConditionEditor;
    return edit;
}

TfrmWordReport::TSelectObject& TfrmWordReport::SelectObject() {
    static TSelectObject select = [](const std::string& expression, bool sorted) {
        return SelectObjectFromList(expression, nullptr, sorted);
    };
    return select;
}

TfrmWordReport::TEditDocument& TfrmWordReport::EditDocument() {
    static TEditDocument edit = [](TBerichtWordDoc* document, QWidget* owner) {
        return EditBerichtWordDoc(document, owner);
    };
    return edit;
}

// The counter row drives the layout: a control that passes row++ closes its line, one that passes
// row shares it with the next. Keep this when adding a line, or the controls land on top of each
// other.
TfrmWordReport::TfrmWordReport() {
    setObjectName("frmWordReport");
    setWindowTitle(FormText("Report Vorlage"));
    moneyforms::TitleByCaption(*this);
    resize(700, 720);
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    QGridLayout* grid = rows.Grid();
    int row = 0;
    rows.Caption("Name:", row, 0);
    edtName = rows.Edit("edtName", "berichtname", "", false, row++, 1, 3);
    rows.Caption("Klassen:", row, 0);
    edtKlassen = rows.Edit("edtKlassen", "klassen", "", false, row++, 1, 3);
    edtKlassen->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtKlassen->OnButtonClick = [this] { RunReported([this] { edtKlassenButtonClick(); }); };
    QLabel* remarkCaption = rows.Caption("Bemerkung:", row, 0);
    memBemerkung = rows.Memo("memBemerkung", "bemerkung", row++, 1, 48, 3);
    grid->setAlignment(remarkCaption, Qt::AlignLeft | Qt::AlignTop);

    QLabel* docsCaption = rows.Caption("Dokumentvorlagen:", row, 0);
    // The list handle evaluates "docs" relative to the form's object, so the grid and CurrentDoc
    // follow whatever object the form shows.
    hdlDocs.SetName("hdlDocs");
    hdlDocs.SetExpression("docs");
    hdlDocs.SetKernHandle(&KernExpressionHandle);
    grdDocs = new TKernObjectGrid(pnlStandard, "grdDocs");
    grdDocs->setObjectName("grdDocs");
    grdDocs->setMinimumHeight(110);
    grdDocs->setMaximumHeight(150);
    {
        TxonKernGrid& docs = grdDocs->Grid();
        docs.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goRowSelect);
        docs.DefaultRowHeight = 17;
        docs.SetShowSummary(false);
        docs.SetAddMode(TxonAddMode::amNone);
        docs.AddColumn()->SetWidth(11);
        // The renderer reads jargons_ each time it is asked for a text, so it may be set up here
        // although FormCreate fills the list later. Until then JargonText gets no entries and the
        // cells stay empty.
        rndJargon.OnGetAsString = [this](TKernDirectElement* element, int32_t, const std::string&) {
            return JargonText(WordDocOf(element), jargons_);
        };
        // The text is computed in code, so the cell has to subscribe to the member itself; without
        // this a changed jargon would not refresh it.
        rndJargon.OnSubscribe = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
            if (TBerichtWordDoc* document = WordDocOf(element); document && subscriber)
                document->SubscribeToExpression("jargon", subscriber, false);
        };
        rndJargon.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
        struct Column {
            const char* title;
            const char* expression;
            int width;
            bool readOnly;
            TKernAsStringRenderer* renderer;
        };
        for (const Column& c : {Column{"", "docPfad", 170, false, nullptr}, Column{"", "saveName", 100, false, nullptr},
                                Column{"", "sprache", 64, true, nullptr}, Column{"Jargon", "jargon", 80, true, &rndJargon}}) {
            xongrid::TKernGridColumn* column = docs.AddColumn();
            column->Title().SetCaption(c.title[0] ? Translate(c.title) : std::string());
            column->KernProperties().SetExpression(c.expression);
            if (c.renderer) column->KernProperties().SetRenderer(c.renderer);
            column->SetWidth(c.width);
            column->ColReadOnly = c.readOnly;
        }
        // The grid is attached once its columns have their expressions and renderers.
        docs.SetKernHandle(&hdlDocs);
        docs.OnDblClick = [this](TxonKernCustomGrid*) { RunReported([this] { btnEditDocClick(); }); };
    }
    // The grid takes columns 1 and 2 and leaves column 3 of the same line to the buttons, so row
    // moves on only when their layout is added.
    grid->addWidget(grdDocs, row, 1, 1, 2);
    grid->setAlignment(docsCaption, Qt::AlignLeft | Qt::AlignTop);
    auto* buttons = new QVBoxLayout;
    btnNewDoc = new QPushButton(FormText("&Neu..."), pnlStandard);
    btnEditDoc = new QPushButton(FormText("Edi&t..."), pnlStandard);
    btnDeleteDoc = new QPushButton(FormText("&Löschen"), pnlStandard);
    const std::pair<QPushButton*, const char*> named[] = {
        {btnNewDoc, "btnNewDoc"}, {btnEditDoc, "btnEditDoc"}, {btnDeleteDoc, "btnDeleteDoc"}};
    for (const auto& [button, name] : named) {
        button->setObjectName(name);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, row++, 3);
    connect(btnNewDoc, &QPushButton::clicked, this, [this] { RunReported([this] { btnNewDocClick(); }); });
    connect(btnEditDoc, &QPushButton::clicked, this, [this] { RunReported([this] { btnEditDocClick(); }); });
    connect(btnDeleteDoc, &QPushButton::clicked, this, [this] { RunReported([this] { btnDeleteDocClick(); }); });

    rows.Caption("Pfad für autom. Speichern", row, 0);
    edtSavePfad = rows.Edit("edtSavePfad", "savePfad", "", false, row++, 1, 3);
    rows.Caption("Betreff für autom. Speichern", row, 0);
    edtDefaultBetreff = rows.Edit("edtDefaultBetreff", "defaultBetreff", "", false, row++, 1, 3);
    rows.Caption("Sortierung im Menü:", row, 0);
    edtOrderIdx = rows.Edit("edtOrderIdx", "orderidx", "", true, row, 1);
    rows.Caption("Einzelindex:", row++, 2);
    rows.Caption("Gruppierung:", row, 0);
    edtGroupIdx = rows.Edit("edtGroupIdx", "groupIdx", "", true, row++, 1);
    for (TKernEdit* edit : {edtOrderIdx, edtGroupIdx}) edit->setMaximumWidth(80);
    rows.Caption("Bedingung:", row, 0);
    edtCondExpression = rows.Edit("edtCondExpression", "condExpression", "", false, row++, 1, 3);
    edtCondExpression->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtCondExpression->OnButtonClick = [this] { RunReported([this] { edtCondExpressionButtonClick(); }); };
    rows.Caption("Aktivitätstyp:", row, 0);
    edtAktivitaetstyp = rows.ObjectEdit("edtAktivitaetstyp", nullptr, "aktivitaetstyp", "", row++, 1, 2);
    // A null answer leaves the passed object as it was. SelectObject() is looked up at the time of
    // the selection, so a function assigned after the form was built is used too.
    edtAktivitaetstyp->Rules().OnSelectObject = [](TKernObject*& object) {
        if (TKernObject* chosen = SelectObject()("aktivitaetstyp", true)) object = chosen;
    };

    chkShowDialog = rows.Check("chkShowDialog", "Dialog zeigen", "showDialog", row, 1);
    chkAktiv = rows.Check("chkAktiv", "Aktiv", "aktiv", row++, 2);
    chkListReport = rows.Check("chkListReport", "Listenreport", "listReport", row, 1);
    chkSingleReport = rows.Check("chkSingleReport", "Einzelreport", "singleReport", row++, 2);
    chkDefaultLinkToRoot =
        rows.Check("chkDefaultLinkToRoot", "Verknüpfung auf Hauptobjekt", "defaultLinktoRoot", row, 1);
    chkDefaultLinkToOptArg =
        rows.Check("chkDefaultLinkToOptArg", "Verknüpfung auf Adresse", "defaultLinktoOptArg", row++, 2);
    chkMakeAktivitaet = rows.Check("chkMakeAktivitaet", "Standardmässig \"Aktivität erzeugen\" vorschlagen",
                                   "defaultMakeDokument", row++, 1, 3);
    // This box and the next one are bound to the same member, so only one of them should be
    // visible. It stays hidden until FormCreate has read the setting.
    chkMakeAktivitaet->setVisible(false);
    chkMakeDokument = rows.Check("chkMakeDokument", "Standardmässig \"Dokumentverknüpfungen erzeugen\" vorschlagen",
                                 "defaultMakeDokument", row++, 1, 3);
    chkMakeNotiz = rows.Check("chkMakeNotiz", "Standardmässig \"Notizen erzeugen\" vorschlagen", "defaultMakeNotiz",
                              row++, 1, 3);
    // By now row is the first unused line; giving it the stretch collects spare height below the
    // controls.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);
}

// Members are destroyed before the base class, and Qt would delete the child widgets only in the
// base. The panel is therefore deleted here, while hdlDocs, rndJargon and renderers_ still exist
// for its controls. The grid lets go of hdlDocs first, and hdlDocs leaves the form's handle last.
TfrmWordReport::~TfrmWordReport() {
    grdDocs->Grid().SetKernHandle(nullptr);
    grdDocs->Grid().OnDblClick = nullptr;
    delete pnlStandard;
    hdlDocs.SetKernHandle(nullptr);
}

// Exactly one group of check boxes ends up visible: with the setting on, the document and note
// boxes; with it off, the activity box alone.
void TfrmWordReport::FormCreate() {
    TfrmUserEintrag::FormCreate();
    jargons_ = JargonEntries();
    const bool notes = GetBoolProperty("UseWordFiledokNotizen");
    chkMakeAktivitaet->setVisible(!notes);
    chkMakeDokument->setVisible(notes);
    chkMakeNotiz->setVisible(notes);
}

TBerichtWord* TfrmWordReport::GetBerichtWord() { return dynamic_cast<TBerichtWord*>(GetRootObject()); }

TBerichtWordDoc* TfrmWordReport::CurrentDoc() { return WordDocOf(hdlDocs.GetCurrentElement()); }

// The right is checked before the dialog opens, and the member is written only when the dialog
// returns true, so a cancelled selection changes nothing.
void TfrmWordReport::edtKlassenButtonClick() {
    TBerichtWord* definition = GetBerichtWord();
    if (!definition || !definition->CheckRight(glbProjekt::Session(), 2, "klassen")) return;
    std::string result;
    if (ChooseClasses()(window(), definition->KlassenMember()->GetAsString(), result))
        definition->KlassenMember()->SetAsString(result);
}

void TfrmWordReport::btnNewDocClick() {
    TBerichtWord* definition = GetBerichtWord();
    if (!definition || !definition->CheckRight(glbProjekt::Session(), 2, "docs")) return;
    // The cast is unchecked, so the class name in the string and the cast type have to be changed
    // together.
    auto* document =
        static_cast<TBerichtWordDoc*>(definition->GetKernSystem()->CreateNewObjectByExpressionName("BerichtWordDoc"));
    // The document is linked to its definition before the dialog opens, so the dialog already
    // works on a document that has its report. The dialog's result is not evaluated here.
    document->SetBerichtObject(definition);
    EditDocument()(document, this);
}

void TfrmWordReport::btnEditDocClick() {
    if (TBerichtWordDoc* document = CurrentDoc()) EditDocument()(document, window());
}

// The document is kept in a local variable, so unlinking and deleting act on the same one even if
// the grid's current element moves once the link is cut.
void TfrmWordReport::btnDeleteDocClick() {
    TBerichtWordDoc* document = CurrentDoc();
    if (!document || !document->CheckRight(glbProjekt::Session(), 4, "")) return;
    document->SetBerichtObject(nullptr);
    document->Delete();
}

void TfrmWordReport::edtCondExpressionButtonClick() {
    // The cast goes to TBericht, not TBerichtWord, since the class list and the condition are
    // reached through that type.
    auto* definition = dynamic_cast<TBericht*>(GetRootObject());
    if (!definition) return;
    EditConditionOnFirstClass(definition, "CondExpression", definition->KlassenMember(),
                              definition->CondExpressionMember(), "Keine Klassen für Bericht eingetragen", this,
                              EditExpression());
}

TFormClass WordReportFormClass() { return ProvidedFormClass<TfrmWordReport>(); }

}  // namespace kalmor
