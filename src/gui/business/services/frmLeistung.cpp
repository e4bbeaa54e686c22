/*
 * Builds the detail form of a service: its keys, effort and fees on the left, the billable values
 * and a grid of expenses on the right, and a reference field on the further page. The constructor
 * creates the widgets and binds them to KernExpressionHandle or to handles derived from it, so
 * they follow the service that is shown. FormCreate then hides what the member visibility rules
 * out and activates two queries, which swap the piece and effort fields and keep the fee's tooltip
 * current. SetRootObject decides whether expenses can be added. The destructor undoes the bindings
 * before the handles and renderers go.
 */
#include "gui/business/services/frmLeistung.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/business/projects/FormRows.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/business/services/LeistungFormRules.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernMemo.h"
#include "gui/platform/QtText.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

// The object an element stands for as its value; nullptr for a null element or a value that is no
// object.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

// Offers the expense types of the phase when the service has one, else those of the project. It is
// evaluated on the service, not on the expense row, because the combo's lookup handle is
// KernExpressionHandle.
constexpr const char* kSpesenTypLookup =
    "if (phase.asstring<>'') then (phase.spesentypenlookup) else (projekt.spesentypen) endif";

}  // namespace

// Returns the stored function by reference, so a caller can put another in its place for the whole
// program. The default takes nothing but Yes as consent: No, Cancel and a missing GUI helper all
// answer false, and nothing is deleted.
std::function<bool(const std::string&)>& TfrmLeistung::Confirm() {
    static std::function<bool(const std::string&)> confirm = [](const std::string& text) {
        InterfacePtr<IGuiHelper> gui = GetGuiHelper();
        return gui && gui->MsgBox(text, "", {TMsgButtons::YesNoCancel, TMsgIcon::Question}) == TMsgAnswer::Yes;
    };
    return confirm;
}

TfrmLeistung::TfrmLeistung() : queStueckLeistung(this), queWertExtHint(this) {
    setObjectName("frmLeistung");
    resize(960, 600);
    hdlLookupBearbeiter.SetName("hdlLookupBearbeiter");
    hdlLookupBearbeiter.SetKernHandle(&KernExpressionHandle);
    // Works out whose projects the project combo offers, from the service at the root. The root is
    // watched for a change of value, so the employee is worked out again when the handle turns to
    // another service. Without resubscribe no subscription is placed and the value is just
    // computed.
    hdlLookupBearbeiter.SetOnMakeKernCurrent([](TKernElement* root, TKernIndirectElement* result, const std::string&,
                                                TKernSubscriber* subscriber, bool resubscribe) {
        TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
        if (watch && root) root->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
        result->SetReferenceValue(LookupBearbeiter(dynamic_cast<TLeistung*>(ObjectOf(root)), watch));
    });
    // Chained to the form's handle, so the expense grid moves on to the new service's expenses by
    // itself.
    hdlSpesenZuLeistung.SetName("hdlSpesenZuLeistung");
    hdlSpesenZuLeistung.SetKernHandle(&KernExpressionHandle);
    hdlSpesenZuLeistung.SetExpression("spesen");

    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    // Panels entered in ownWidgets_ are deleted by the destructor, ahead of the handles and
    // renderers their controls use.
    ownWidgets_.push_back(pnlStandard);
    TFormRows page(pnlStandard, &KernExpressionHandle, renderers_);
    // May be null; the combos that look up through it then get no lookup handle.
    TdbmQOR* dbm = dbmQOR();

    // ---- left: the service
    auto* left = new QWidget(pnlStandard);
    left->setMinimumWidth(440);
    // Spans both rows, beside the billable values in row 0 and the expenses in row 1.
    page.Grid()->addWidget(left, 0, 0, 2, 1);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    pnlTop = new QWidget(left);
    pnlTop->setObjectName("pnlTop");
    leftLayout->addWidget(pnlTop);
    {
        TFormRows rows(pnlTop, &KernExpressionHandle, renderers_);
        rows.Grid()->setContentsMargins(0, 0, 0, 0);
        int row = 0;
        rows.Caption("Projekt:", row, 0);
        // This combo and the next set the same link, projekt. This one finds it by code among the
        // projects of hdlLookupBearbeiter, the next by description among those of hdlCurrentUser.
        rows.LinkCombo("cbxProjekt", "projekt", "code", &hdlLookupBearbeiter, "erfprojekte",
                       {{"code", 0}, {"beschrieb", 130}, {"betreffend", 126}}, row++, 1, 2);
        rows.Caption("Projektbeschrieb:", row, 0);
        rows.LinkCombo("cbxProjektbeschrieb", "projekt", "beschrieb", dbm ? &dbm->hdlCurrentUser : nullptr, "erfprojekte",
                       {{"beschrieb", 0}, {"betreffend", 0}}, row++, 1, 2);
        rows.Caption("Betreffend:", row, 0);
        rows.Value("lblBetreffend", "projekt.betreffend", "", false, row++, 1, 2);
        rows.Caption("Sprache:", row, 0);
        rows.Value("lblSprache", "projekt.sprache", "", false, row++, 1, 2);
        rows.Caption("Bearbeiter:", row, 0);
        rows.LinkCombo("cbxBearbeiter", "bearbeiter", "", dbm ? &dbm->hdlBearbeiterCurrentUser : nullptr, "", {{"", 180}},
                       row++, 1, 2);
        lblPhase = rows.Caption("Phase:", row, 0);
        cbxPhase = rows.LinkCombo("cbxPhase", "phase", "code", &KernExpressionHandle, "phasenlookup",
                                  {{"code", 0}, {"beschreibung", 0}}, row++, 1, 2);
        lblTaetigkeit = rows.Caption("Tätigkeit:", row, 0);
        // The row isn't advanced here, because lblTypText goes into the same row in column 2.
        cbxTaetigkeit = rows.LinkCombo("cbxTaetigkeit", "typ", "code", &KernExpressionHandle, "taetigkeitenlookup",
                                       {{"code", 120}, {"text", 300}}, row, 1);
        lblTypText = rows.Value("lblTypText", "typ.text", "", false, row++, 2);
        lblDatum = rows.Caption("Datum:", row, 0);
        edtDatum = rows.Edit("edtDatum", "datum", "", false, row++, 1);
        rows.Grid()->setColumnStretch(2, 1);
    }
    {
        auto* effort = new QWidget(left);
        leftLayout->addWidget(effort, 1);
        TFormRows rows(effort, &KernExpressionHandle, renderers_);
        rows.Grid()->setContentsMargins(0, 0, 0, 0);
        int row = 0;
        rows.Caption("Text:", row, 0);
        rows.Memo("memText", "text", row++, 1, 70, 3);
        rows.Caption("Aufwand:", row, 0);
        // Two pairs share a line: the first leaves row as it is, the second, in columns 2 and 3,
        // advances it. The same holds for the times and for rate and fee.
        rows.Edit("edtMinutenInt", "minutenint", "MinuteRenderer", true, row, 1);
        rows.Caption("Pause:", row, 2);
        rows.Edit("edtMinutenPause", "minutenPause", "MinuteRenderer", true, row++, 3);
        rows.Caption("von_t:", row, 0);
        rows.Edit("edtMinutenIntVon", "minutenIntVon", "TimeRenderer", true, row, 1);
        rows.Caption("bis_t:", row, 2);
        rows.Edit("edtMinutenIntBis", "minutenIntBis", "TimeRenderer", true, row++, 3);
        rows.Caption("Ansatz:", row, 0);
        rows.Edit("edtAnsatzInt", "ansatzint", "AnsatzRenderer", true, row, 1);
        rows.Caption("Honorar:", row, 2);
        rows.Edit("edtWertInt", "wertint", "ProjektEintragWertRenderer", true, row++, 3);
        QGroupBox* costs = rows.Group("entstandene Kosten", row++, 0, 1, 4);
        {
            TFormRows inner(costs, &KernExpressionHandle, renderers_);
            inner.Caption("Ansatz:", 0, 0);
            inner.Edit("edtAnsatzKosten", "ansatzKosten", "TwoDigitCurrencyRenderer", true, 0, 1)->setFixedWidth(110);
            inner.Caption("Kosten:", 0, 2);
            inner.Value("lblWertKosten", "wertKosten", "TwoDigitCurrencyRenderer", true, 0, 3)->setFixedWidth(110);
            inner.Grid()->setColumnStretch(4, 1);
        }
        rows.Grid()->setRowStretch(row, 1);
        rows.Grid()->setColumnStretch(1, 1);
        rows.Grid()->setColumnStretch(3, 1);
    }

    // ---- right: the billable values and the expenses
    grpExtern = page.Group("&verrechenbare (externe) Werte", 0, 1);
    grpExtern->setObjectName("grpExtern");
    {
        TFormRows rows(grpExtern, &KernExpressionHandle, renderers_);
        int row = 0;
        rows.Caption("Honorar:", row, 0);
        lblWertExt = rows.Value("lblWertExt", "wertExt", "TwoDigitCurrencyRenderer", true, row++, 1);
        QFont bold = lblWertExt->font();
        bold.setBold(true);
        lblWertExt->setFont(bold);
        rows.Check("chkExtFixiert", "externe Werte fixieren (werden durch spätere Manipulationen nicht mehr angepasst)",
                   "extfixiert", row++, 0, 3);
        rows.Check("chkPauschal", "Pauschale Leistung (Stundensatz und Aufwand werden nicht ausgedruckt)", "pauschal", row++,
                   0, 3);
        rows.Check("chkVerdeckt", "Leistung verdecken", "verdeckt", row++, 0, 3);
        rows.Check("chkPrintAlways", "Leistung immer ausdrucken (auch wenn Honorar = 0)", "printleistungalways", row++, 0,
                   3);
        rows.Caption("Ansatz:", row, 0);
        rows.Edit("edtAnsatzExt", "ansatzext", "AnsatzRenderer", true, row++, 1);
        rows.Caption("Honorar:", row, 0);
        // The edit is bound to xwertext, whereas the bold lblWertExt at the top shows wertExt.
        rows.Edit("edtWertExt", "xwertext", "ProjektEintragWertRenderer", true, row++, 1);
        rows.Check("chkStueckleistung", "Stückleistung", "isstueckleistung", row++, 0, 2);
        // Effort and piece count are put into the same row and cells on purpose, so row isn't
        // advanced between them. queStueckLeistungMakeKernCurrent shows one pair and hides the
        // other; a change that made both visible would draw them on top of each other.
        lblMinutenExt = rows.Caption("Aufwand:", row, 0);
        edtMinutenExt = rows.Edit("edtMinutenExt", "minutenext", "MinutenExtRenderer", true, row, 1);
        lblStueckzahl = rows.Caption("Anzahl:", row, 0);
        edtStueckzahl = rows.Edit("edtStueckzahl", "stueckzahl", "", true, row, 1);
        rows.Grid()->setColumnStretch(2, 1);
    }
    grpSpesen = page.Group("&Spesen", 1, 1);
    grpSpesen->setObjectName("grpSpesen");
    {
        auto* layout = new QVBoxLayout(grpSpesen);
        grdSpesen = new TKernObjectGrid(grpSpesen, "grdSpesen");
        grdSpesen->setObjectName("grdSpesen");
        TxonKernGrid& grid = grdSpesen->Grid();
        grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing | goTabs);
        grid.SetFixedCols(1);
        grid.DefaultRowHeight = 17;
        grid.SetShowSummary(false);
        // Starts without a row for new entries; SetRootObject turns it on for services that allow
        // it.
        grid.SetAddMode(TxonAddMode::amNone);
        // The fixed column at index 0. It shifts the data columns by one, so "typ.code" is column
        // 1, the index SetColumnCombo uses below.
        grid.AddColumn()->SetWidth(11);
        const struct {
            const char* caption;
            const char* expression;
            const char* renderer;
            int width;
        } columns[] = {{"Code", "typ.code", nullptr, 60},
                       {"Anz/Kosten", "anzahl", nullptr, 70},
                       {"Kosten", "wertint", "TwoDigitCurrencyRenderer", 80},
                       {"Text", "text", nullptr, 160}};
        for (const auto& c : columns) {
            xongrid::TKernGridColumn* column = grid.AddColumn();
            column->Title().SetCaption(Translate(c.caption));
            column->KernProperties().SetExpression(c.expression);
            if (c.renderer) column->KernProperties().SetRenderer(columnRenderers_.Find("dbmQOR", c.renderer));
            // The count has no renderer but is a number as well, so it is named here to be
            // right-aligned like the amounts.
            if (c.renderer || std::string(c.expression) == "anzahl") column->SetAlignment(TKernAlignment::Right);
            column->SetWidth(c.width);
        }
        grdSpesenEditing = new TKernGridCellEditing(grdSpesen->View());
        // The editor asks this hook for the element of a new row. It captures the form, which is
        // why the destructor clears it.
        grdSpesenEditing->Editor().OnNewAtEnd = [this](TxonKernCustomGrid*) { return grdSpesenNewAtEnd(); };
        cbxSpesenTyp = new TKernCombo(grdSpesen, "cbxSpesenTyp");
        cbxSpesenTyp->setObjectName("cbxSpesenTyp");
        {
            TxonKernCombo& rules = cbxSpesenTyp->Combo();
            rules.KernProperties().SetExpression("code");
            // The combo shows the code but sets the link typ of the expense row, so a choice
            // replaces the type and not its code.
            rules.SetLinkExpression("typ");
            rules.Columns().Add()->KernProperties().SetExpression("code");
            rules.Columns().GetItem(0)->SetWidth(50);
            rules.Columns().Add()->KernProperties().SetExpression("text");
            rules.Columns().GetItem(1)->SetWidth(150);
            rules.Loaded();
            rules.SetLookupHandle(&KernExpressionHandle);
            rules.SetLookupExpression(kSpesenTypLookup);
        }
        cbxSpesenTyp->hide();
        // Column 1 is "typ.code". If a column is added before it, this index must move too.
        grdSpesenEditing->SetColumnCombo(1, cbxSpesenTyp);
        grid.OnDblClick = [this](TxonKernCustomGrid*) { RunReported([this] { grdSpesenDblClick(); }); };
        grid.SetKernHandle(&hdlSpesenZuLeistung);
        layout->addWidget(grdSpesen);
        popupSpesen = new QMenu(this);
        itmSpesenLoeschen = popupSpesen->addAction(FormText("Löschen"));
        itmSpesenLoeschen->setObjectName("itmSpesenLoeschen");
        connect(itmSpesenLoeschen, &QAction::triggered, this, [this] { RunReported([this] { itmSpesenLoeschenClick(); }); });
        grdSpesen->View().setContextMenuPolicy(Qt::CustomContextMenu);
        // The position arrives in widget coordinates, while the menu's exec expects global ones.
        connect(&grdSpesen->View(), &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { popupSpesen->exec(grdSpesen->View().mapToGlobal(at)); });
    }
    page.Grid()->setColumnStretch(0, 1);
    page.Grid()->setColumnStretch(1, 1);
    page.Grid()->setRowStretch(1, 1);

    // ---- "Weitere Info"
    pnlReferenz = new QWidget(tabZusatzfelder);
    pnlReferenz->setObjectName("pnlReferenz");
    ownWidgets_.push_back(pnlReferenz);
    {
        TFormRows rows(pnlReferenz, &KernExpressionHandle, renderers_);
        rows.Grid()->setContentsMargins(4, 0, 4, 0);
        rows.Caption("Leistungsreferenz:", 0, 0);
        rows.Edit("edtReferenz", "referenz", "", false, 0, 1)->setFixedWidth(240);
        rows.Grid()->setColumnStretch(2, 1);
    }
    // The cast relies on the page having a vertical layout. The panel goes right below pnlDokPfad;
    // were that not in the layout, indexOf would give -1 and the panel would land at the top.
    auto* info = static_cast<QVBoxLayout*>(tabZusatzfelder->layout());
    info->insertWidget(info->indexOf(pnlDokPfad) + 1, pnlReferenz);

    queStueckLeistung.Name = "queStueckLeistung";
    // The hook is just stored here; the query is first activated in FormCreate.
    queStueckLeistung.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queStueckLeistungMakeKernCurrent(subscriber, resubscribe);
    };
    queWertExtHint.Name = "queWertExtHint";
    queWertExtHint.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queWertExtHintMakeKernCurrent(subscriber, resubscribe);
    };
}

// The order matters. The queries stop first, since their hooks touch labels that are deleted
// below. Then the editor's hook and the grid's handle are cut, and the panels go last, while the
// handles and renderers still exist: members are destroyed after this body. Deleting a panel takes
// it out of its Qt parent, so it isn't deleted a second time there.
TfrmLeistung::~TfrmLeistung() {
    queStueckLeistung.SetActive(false);
    queWertExtHint.SetActive(false);
    grdSpesenEditing->Editor().OnNewAtEnd = nullptr;
    grdSpesen->Grid().SetKernHandle(nullptr);
    for (QWidget* widget : ownWidgets_) delete widget;
}

// Gives nullptr when there is no entry or it is no service; callers must allow for that.
TLeistung* TfrmLeistung::GetLeistung() { return dynamic_cast<TLeistung*>(GetEintrag()); }

void TfrmLeistung::FormCreate() {
    TfrmUserEintrag::FormCreate();
    // The check is handed over as a function, so the layout rules in ApplyMemberVisibility don't
    // depend on where the answer comes from.
    ApplyMemberVisibility([](const std::string& member) { return TLeistung::CheckMemberVisible(member); });
    queStueckLeistung.SetActive(true);
    queWertExtHint.SetActive(true);
}

void TfrmLeistung::ApplyMemberVisibility(const std::function<bool(const std::string&)>& visible) {
    // Hiding the activity takes the date with it. The PHASE step comes afterwards and shows the
    // date again, so with both members hidden the date remains and the activity doesn't. Swapping
    // the two steps would lose the date in that case.
    if (!visible("TYP")) {
        for (QWidget* widget : std::initializer_list<QWidget*>{lblTaetigkeit, cbxTaetigkeit, lblTypText, lblDatum, edtDatum})
            widget->hide();
    }
    if (!visible("PHASE")) {
        lblPhase->hide();
        cbxPhase->hide();
        lblTypText->hide();
        // The date takes the phase's place.
        auto* grid = static_cast<QGridLayout*>(pnlTop->layout());
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        // The cell is read while the combo is still in the layout, as a removed widget has no
        // position. With the constructor's rows, the date moves from row 7 to row 5.
        grid->getItemPosition(grid->indexOf(cbxPhase), &row, &column, &rowSpan, &columnSpan);
        grid->removeWidget(lblDatum);
        grid->removeWidget(edtDatum);
        grid->removeWidget(lblPhase);
        grid->removeWidget(cbxPhase);
        grid->addWidget(lblDatum, row, 0);
        grid->addWidget(edtDatum, row, 1);
        lblDatum->show();
        edtDatum->show();
    }
    grpSpesen->setVisible(visible("SPESEN"));
}

void TfrmLeistung::SetRootObject(TKernObject* object) {
    TfrmUserEintrag::SetRootObject(object);
    auto* service = dynamic_cast<TLeistung*>(object);
    // Expenses can be added or given another type just on an open service. With no object, or one
    // that is no service, the cast gives null, so the combo is disabled and the row for new
    // entries goes.
    const bool open = dynamic_cast<TOffeneLeistung*>(service) != nullptr;
    cbxSpesenTyp->setEnabled(open);
    // Being open isn't enough: OffersNewExpense must agree as well before the grid keeps a
    // permanent row for a new entry.
    grdSpesen->Grid().SetAddMode(open && OffersNewExpense(service) ? TxonAddMode::amPermanent : TxonAddMode::amNone);
}

void TfrmLeistung::queStueckLeistungMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Watches the handle's element, so the choice is made again when another service is shown.
    // Changes within the same service are left to IsPieceService, which gets the same subscriber.
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    const bool piece = IsPieceService(GetLeistung(), watch);
    lblStueckzahl->setVisible(piece);
    edtStueckzahl->setVisible(piece);
    lblMinutenExt->setVisible(!piece);
    edtMinutenExt->setVisible(!piece);
}

void TfrmLeistung::queWertExtHintMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TLeistung* service = GetLeistung();
    // Clears the tooltip, or the reason of the service shown before would remain on the label.
    if (!service) {
        lblWertExt->setToolTip({});
        return;
    }
    // The subscription is placed apart from the evaluation below, which takes no subscriber;
    // without it the tooltip would stay at its first text when the reason changes.
    if (watch) service->SubscribeToExpression("wertExtReason", watch, true);
    lblWertExt->setToolTip(ToQString(service->EvaluateExpressionAsString("wertExtReason", 0)));
}

// Called by the grid's editor when a row is to be added at the end; the element returned stands
// for that row.
TKernElement* TfrmLeistung::grdSpesenNewAtEnd() { return NewExpenseFor(GetLeistung()); }

void TfrmLeistung::itmSpesenLoeschenClick() {
    if (!Confirm()(Translate("Wollen Sie den aktuellen Speseneintrag wirklich löschen"))) return;
    TKernElement* current = grdSpesen->Grid().GetCurrentElement();
    // The grid's current element may be the expense itself or an element that has it as its value,
    // so both are tried. An expense that isn't open matches neither cast and stays, although the
    // question has been asked by then.
    auto* expense = dynamic_cast<TOffeneSpesen*>(current);
    if (!expense) expense = dynamic_cast<TOffeneSpesen*>(ObjectOf(current));
    if (expense) expense->DeleteEintrag();
}

void TfrmLeistung::grdSpesenDblClick() {
    // Hands text still in the cell editor to the row first, so the window opened below shows the
    // expense with that text in it.
    grdSpesenEditing->Editor().Commit();
    TKernElement* current = grdSpesen->Grid().GetCurrentElement();
    auto* expense = dynamic_cast<TSpesen*>(current);
    if (!expense) expense = dynamic_cast<TSpesen*>(ObjectOf(current));
    // The opener is a replaceable function that may be empty; a double click then does no more
    // than commit the edit. Unlike the deletion, this takes any TSpesen, open or not.
    if (expense && OpenInFurtherWindow()) OpenInFurtherWindow()(expense);
}

TFormClass LeistungFormClass() { return ProvidedFormClass<TfrmLeistung>(); }

}  // namespace kalmor
