/*
 * Shows the staff targets of an employee or group as a grid and, for an employee, a panel with the
 * values that apply today. SetRootObject finds the owner and stores it in owner_, which nearly
 * everything else reads: the bridged renderers use it to lock and grey foreign rows, hdlBearbeiter
 * to feed the two check boxes, and queVorgabenAktuell to compute the labels. The constructor wires
 * renderers, handle, cell editor and query, and BuildValues creates the panel. The query is
 * switched on only for an employee, after the owner is known.
 */
#include "gui/business/worktime/frmBearbeiterVorgabeList.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Text.h"
#include "binding/Color.h"
#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "foundation/TranslationManager.h"
#include "gui/business/core/frmUserEintragList.h"
#include "gui/business/projects/FormRows.h"
#include "gui/business/worktime/VorgabeRules.h"
#include "gui/business/worktime/dlgWTage.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// A cell may hand its renderer either an attribute of the row or an element whose value is the row
// object. For the wsoll member the owning object is the target; otherwise the element's value is
// tried. A null element or an object of another class gives null, which IsOwnRow turns into "not
// own".
TBearbeiterVorgabe* RowOf(TKernElement* element) {
    if (auto* member = dynamic_cast<TKernMember*>(element)) return dynamic_cast<TBearbeiterVorgabe*>(member->GetOwningObject());
    return dynamic_cast<TBearbeiterVorgabe*>(element ? element->GetValue() : nullptr);
}

// Object names of lblTage in index order, Monday first.
const char* const kDayLabels[] = {"lblMO", "lblDI", "lblMI", "lblDO", "lblFR", "lblSA", "lblSO"};

}  // namespace

TfrmBearbeiterVorgabeList::TfrmBearbeiterVorgabeList() : queVorgabenAktuell(this) {
    setObjectName("frmBearbeiterVorgabeList");
    // Bridge puts the ownership rule on top of the shared formats. The third renderer has no
    // shared one behind it and keeps the default text handling.
    Bridge(rndVorgabeMinuten, renderers_.Find("dbmQOR", "MinuteRenderer"));
    Bridge(rndVorgabeCurrency, renderers_.Find("dbmQOR", "TwoDigitCurrencyRenderer"));
    Bridge(rndVorgabeDatum, nullptr);
    hdlBearbeiter.SetName("hdlBearbeiter");
    hdlBearbeiter.SetKernHandle(&hdlContainer);
    // The handle's value is owner_ itself, not something derived from the container by an
    // expression. As a change of owner_ raises no event, SetRootObject must call RefreshValue. For
    // a group the cast gives null and the check boxes have no object.
    hdlBearbeiter.SetOnMakeKernCurrent([this](TKernElement* root, TKernIndirectElement* result, const std::string&,
                                              TKernSubscriber* subscriber, bool resubscribe) {
        if (resubscribe && subscriber && root) root->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
        result->SetReferenceValue(dynamic_cast<TProjektbearbeiter*>(owner_));
    });
    edtWTage = new TKernLinkEdit(theGrid, "edtWTage");
    edtWTage->setObjectName("edtWTage");
    // Typed as it is written, and like every column only on an own row; the
    // ellipsis asks for the row itself.
    Bridge(rndWTage_, renderers_.Find("dbmQOR", "MinuteRendererNoRound"));
    edtWTage->KernProperties().SetRenderer(&rndWTage_);
    edtWTage->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtWTage->SetShowRemoveButton(false);
    edtWTage->Rules().OnButtonClick = [this] { RunReported([this] { edtWTageButtonClick(); }); };
    edtWTage->hide();
    // The labels have to exist before the query runs, since its callback writes straight into
    // them.
    BuildValues();
    queVorgabenAktuell.Name = "queVorgabenAktuell";
    queVorgabenAktuell.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queVorgabenAktuellMakeKernCurrent(subscriber, resubscribe);
    };
}

// The widgets belong to the base class's panel and outlive the members of this class, so the links
// between them are cut first. Switching the query off stops further writes to the labels; the
// check boxes let go of hdlBearbeiter before it is destroyed, and its callback goes before the
// handle is detached from the container.
TfrmBearbeiterVorgabeList::~TfrmBearbeiterVorgabeList() {
    if (wtageColumn_ >= 0) theGridEditing->ClearColumnControl(wtageColumn_);
    queVorgabenAktuell.SetActive(false);
    chkUeberzeitsaldo->Binding().SetKernHandle(nullptr);
    chkFeriensaldo->Binding().SetKernHandle(nullptr);
    hdlBearbeiter.SetOnMakeKernCurrent(nullptr);
    hdlBearbeiter.SetKernHandle(nullptr);
}

// Gives a renderer of this form the behaviour of a shared one plus the ownership rule. The
// handlers are copied, so one assigned to the shared renderer later is not picked up. The lambdas
// keep a reference to the renderer and the pointer to the shared one, so both must live as long as
// cells use them; here they are members or come from renderers_.
void TfrmBearbeiterVorgabeList::Bridge(TKernAsStringRenderer& renderer, TKernAsStringRenderer* shared) {
    if (shared) {
        renderer.OnGetAsString = shared->OnGetAsString;
        renderer.OnSubscribe = shared->OnSubscribe;
        renderer.OnSetAsString = shared->OnSetAsString;
        renderer.OnValidateString = shared->OnValidateString;
        renderer.OnValidateCharacter = shared->OnValidateCharacter;
        renderer.OnSetFont = shared->OnSetFont;
    }
    // Only the owner's own rows may change; the rows of his groups are grey.
    renderer.OnMayModify = [this, shared, &renderer](TKernElement* element, int32_t representation,
                                                     const std::string& expression, TKernSubscriber* subscriber) {
        // Ownership is checked first and can only forbid: an own row must still pass the shared
        // renderer's rule. Without a shared renderer the default rule is called directly, because
        // this handler has taken its place.
        if (!IsOwnRow(RowOf(element))) return false;
        return shared ? shared->MayModify(element, representation, expression, subscriber)
                      : renderer.DefaultMayModify(element, representation, expression, subscriber);
    };
    // Own rows leave the colour untouched, so the grid's own colouring stays in force there.
    renderer.OnSetColor = [this](TKernDirectElement* element, TColor& color, int32_t, const std::string&) {
        if (!IsOwnRow(RowOf(element))) color = clBtnFace;
    };
}

TAbstractUser* TfrmBearbeiterVorgabeList::Owner() { return owner_; }

// Compares object identity. If the owner is an employee in group G, a target whose bearbeiter is G
// gives false and is shown grey and locked. Without a target or an owner the answer is false too,
// so nothing can be edited before SetRootObject has run.
bool TfrmBearbeiterVorgabeList::IsOwnRow(TBearbeiterVorgabe* target) {
    return target && owner_ && target->bearbeiterObject() == owner_;
}

// Each column uses one of the bridged renderers, since a column without one would stay editable on
// group rows. That is why the monthly flag and the remarks carry rndVorgabeDatum: it adds only the
// ownership rule. ColumnsShown finds the weekly target by the expression "wsoll", so the two must
// agree.
std::vector<TDesignColumn> TfrmBearbeiterVorgabeList::DesignColumns() {
    return {
        ListColumn("datum", "Datum", 80, &rndVorgabeDatum, false),
        ListColumn("wsoll", "Wochensollzeit", 100, &rndVorgabeMinuten, true),
        ListColumn("ueberzeitvortrag", "Überzeitvortrag", 105, &rndVorgabeMinuten, true),
        ListColumn("ferien", "Ferien 100%", 80, &rndVorgabeMinuten, true),
        ListColumn("ferienAbsolut", "Ferien absolut", 95, &rndVorgabeMinuten, true),
        ListColumn("ferienvortrag", "Ferienvortrag", 95, &rndVorgabeMinuten, true),
        ListColumn("lohn", "Lohn", 75, &rndVorgabeCurrency, true),
        ListColumn("gemeinkosten", "Gemeinkosten", 95, &rndVorgabeCurrency, true),
        ListColumn("enddatum", "Bis Datum", 80, &rndVorgabeDatum, false),
        ListColumn("soll", "Sollzeit", 80, &rndVorgabeMinuten, true),
        ListColumn("ismonth", "monatlich?", 75, &rndVorgabeDatum, false),
        ListColumn("bemerkung", "Bemerkung", 200, &rndVorgabeDatum, false),
    };
}

// Creates the panel under the grid once, with empty labels; queVorgabenAktuellMakeKernCurrent
// fills them later. The whole panel stays hidden until SetRootObject meets an employee.
void TfrmBearbeiterVorgabeList::BuildValues() {
    pnlValues = new QWidget(MainPanel);
    pnlValues->setObjectName("pnlValues");
    auto* values = new QVBoxLayout(pnlValues);
    values->setContentsMargins(4, 4, 4, 4);

    pnlSaldoFlags = new QWidget(pnlValues);
    pnlSaldoFlags->setObjectName("pnlSaldoFlags");
    auto* flags = new QHBoxLayout(pnlSaldoFlags);
    flags->setContentsMargins(0, 0, 0, 0);
    flags->addWidget(new QLabel(FormText("Saldoberechnung:"), pnlSaldoFlags));
    // Both boxes are bound to hdlBearbeiter and not to the grid's list, so they edit the employee
    // and do not follow the selected row.
    const auto check = [&](const char* name, const char* caption, const char* expression) {
        auto* box = new TKernCheckBox(pnlSaldoFlags, name);
        box->setObjectName(name);
        box->setText(FormText(caption));
        box->KernProperties().SetExpression(expression);
        box->Binding().SetKernHandle(&hdlBearbeiter);
        flags->addWidget(box);
        return box;
    };
    chkUeberzeitsaldo = check("chkUeberzeitsaldo", "Überzeitsaldo", "hasUeberzeitsaldo");
    chkFeriensaldo = check("chkFeriensaldo", "Feriensaldo", "hasFeriensaldo");
    flags->addStretch(1);
    values->addWidget(pnlSaldoFlags);
    pnlSaldoFlags->hide();

    pnlVorgabenAktuell = new QWidget(pnlValues);
    pnlVorgabenAktuell->setObjectName("pnlVorgabenAktuell");
    auto* current = new QVBoxLayout(pnlVorgabenAktuell);
    current->setContentsMargins(0, 0, 0, 0);
    current->addWidget(new QLabel(FormText("Achtung: Die Vorgabewerte für Sollzeiten beinhalten keine Feiertage."),
                                  pnlVorgabenAktuell));
    current->addWidget(new QLabel(
        FormText("Berechnen Sie die Werte für eine bestimmte Periode um auch die Auswirkung von Feiertagen zu sehen."),
        pnlVorgabenAktuell));
    grpVorgabenAktuell = new QGroupBox(pnlVorgabenAktuell);
    grpVorgabenAktuell->setObjectName("grpVorgabenAktuell");
    auto* grid = new QGridLayout(grpVorgabenAktuell);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(5);
    const auto value = [&](const char* name, int row, int column, bool number) {
        auto* label = new QLabel(grpVorgabenAktuell);
        label->setObjectName(name);
        label->setMinimumWidth(number ? 60 : 80);
        if (number) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, column);
        return label;
    };
    // One counter runs down the grid. Weekday names take row 0 and their values row 1, so i = 0
    // puts ShortWeekdayName(1) above lblMO in column 1 and i = 6 ends in column 7. After row += 2
    // the weekly target is in row 2, the employment level in row 3, the six pairs in rows 4 to 9
    // and the two manual lines in rows 10 and 11.
    int row = 0;
    grid->addWidget(new QLabel(FormText("Sollzeit:"), grpVorgabenAktuell), row + 1, 0);
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new QLabel(QString::fromStdString(ShortWeekdayName(i + 1)), grpVorgabenAktuell), row, 1 + i,
                        Qt::AlignRight);
        lblTage[i] = value(kDayLabels[i], row + 1, 1 + i, true);
    }
    row += 2;
    lblSollLabel = new QLabel(FormText("Wochensollzeit:"), grpVorgabenAktuell);
    lblSollLabel->setObjectName("lblSollLabel");
    grid->addWidget(lblSollLabel, row, 0);
    lblSoll = value("lblSoll", row++, 1, true);
    grid->addWidget(new QLabel(FormText("Beschäftigungsgrad:"), grpVorgabenAktuell), row, 0);
    lblBeschaeftigungsgrad = value("lblBeschaeftigungsgrad", row++, 1, true);
    // The label pointers come in by reference, so the helper sets the form's fields directly.
    const auto pair = [&](const char* caption, QLabel*& amount, const char* amountName, QLabel*& date,
                          const char* dateName) {
        auto* label = new QLabel(FormText(caption), grpVorgabenAktuell);
        label->setMinimumHeight(label->fontMetrics().height() + 4);
        grid->addWidget(label, row, 0);
        amount = value(amountName, row, 1, true);
        date = value(dateName, row, 2, false);
        // value() has already placed the date in a single cell; adding it again moves it to a span
        // over columns 2 to 5, so a long text does not widen one weekday column.
        grid->addWidget(date, row++, 2, 1, 4);
    };
    pair("Überzeitvortrag:", lblUeberzeitvortrag, "lblUeberzeitvortrag", lblUeberzeitvortragDatum,
         "lblUeberzeitvortragDatum");
    pair("Überzeitsaldo", lblUeberzeitsaldo, "lblUeberzeitsaldo", lblUeberzeitsaldoDatum, "lblUeberzeitsaldoDatum");
    pair("Feriensaldo:", lblFeriensaldo, "lblFeriensaldo", lblFeriensaldoDatum, "lblFeriensaldoDatum");
    pair("Ferienguthaben:", lblFerien, "lblFerien", lblFerienIntervall, "lblFerienIntervall");
    pair("Ferienvortrag:", lblFerienvortrag, "lblFerienvortrag", lblFerienvortragDatum, "lblFerienvortragDatum");
    pair("Ferienbezug:", lblFerienbezug, "lblFerienbezug", lblFerienbezugIntervall, "lblFerienbezugIntervall");
    // Caption, amount and date share a panel of their own across columns 0 to 7, so the query can
    // show or hide the line as one. It starts hidden, and a hidden panel takes up no height.
    const auto manual = [&](const char* panelName, const char* caption, QLabel*& amount, const char* amountName,
                            QLabel*& date, const char* dateName) {
        auto* panel = new QWidget(grpVorgabenAktuell);
        panel->setObjectName(panelName);
        auto* line = new QHBoxLayout(panel);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(FormText(caption), panel));
        amount = new QLabel(panel);
        amount->setObjectName(amountName);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setMinimumWidth(60);
        date = new QLabel(panel);
        date->setObjectName(dateName);
        line->addWidget(amount);
        line->addWidget(date);
        line->addStretch(1);
        grid->addWidget(panel, row++, 0, 1, 8);
        panel->hide();
        return panel;
    };
    pnlManUeberzeitVortrag = manual("pnlManUeberzeitVortrag", "letzter man. Überzeitvortrag:", lblManUeberzeitVortrag,
                                    "lblManUeberzeitVortrag", lblManUeberzeitvortragDatum, "lblManUeberzeitvortragDatum");
    pnlManFerienVortrag = manual("pnlManFerienVortrag", "letzter man. Ferienvortrag:", lblManFerienVortrag,
                                 "lblManFerienVortrag", lblManFerienvortragDatum, "lblManFerienvortragDatum");
    // Column 8 lies beyond the last used one and absorbs the spare width, which keeps the day
    // columns narrow.
    grid->setColumnStretch(8, 1);
    current->addWidget(grpVorgabenAktuell);
    btnCalcPeriode = new QPushButton(FormText("Werte für Periode berechnen..."), pnlVorgabenAktuell);
    btnCalcPeriode->setObjectName("btnCalcPeriode");
    connect(btnCalcPeriode, &QPushButton::clicked, this, [this] { RunReported([this] { btnCalcPeriodeClick(); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCalcPeriode);
    buttons->addStretch(1);
    current->addLayout(buttons);
    values->addWidget(pnlVorgabenAktuell);

    pnlBearbeitervorgabenBottom = new QWidget(pnlValues);
    pnlBearbeitervorgabenBottom->setObjectName("pnlBearbeitervorgabenBottom");
    auto* bottom = new QHBoxLayout(pnlBearbeitervorgabenBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(new QLabel(FormText("Gruppen-Vorgaben (grau) können hier nicht verändert werden"),
                                 pnlBearbeitervorgabenBottom));
    values->addWidget(pnlBearbeitervorgabenBottom);
    static_cast<QBoxLayout*>(MainPanel->layout())->addWidget(pnlValues);
    pnlValues->hide();
}

void TfrmBearbeiterVorgabeList::FormCreate() {
    TfrmQorKernGridList::FormCreate();
    // Lifts only the flags' own hiding; they become visible once pnlValues is shown as well.
    pnlSaldoFlags->show();
}

// The order matters. The base class must take the container before GetContainerOrdner is asked,
// and owner_ must be set before the handle is refreshed and the query activated, as both callbacks
// read it. An owner who is not an employee keeps editable own rows but gets no panel and no
// running query.
void TfrmBearbeiterVorgabeList::SetRootObject(TKernObject* container) {
    TfrmQorKernGridList::SetRootObject(container);
    owner_ = dynamic_cast<TAbstractUser*>(GetContainerOrdner());
    hdlBearbeiter.RefreshValue();
    const bool employee = dynamic_cast<TProjektbearbeiter*>(owner_) != nullptr;
    pnlValues->setVisible(employee);
    queVorgabenAktuell.SetActive(employee);
}

// Fetches today's values as finished texts and only distributes them to the labels. The subscriber
// is passed on only when a resubscription is wanted; then CurrentValues can register it, otherwise
// it gets null. Without an employee the labels are left as they are.
void TfrmBearbeiterVorgabeList::queVorgabenAktuellMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    auto* employee = dynamic_cast<TProjektbearbeiter*>(owner_);
    if (!employee) return;
    const vorgaben::TCurrentValues v = vorgaben::CurrentValues(employee, Today(), resubscribe ? subscriber : nullptr);
    const auto show = [](QLabel* label, const std::string& text) { label->setText(QString::fromStdString(text)); };
    grpVorgabenAktuell->setTitle(QString::fromStdString(v.Caption));
    show(lblSollLabel, v.SollLabel);
    show(lblSoll, v.Soll);
    // Days and lblTage share the index, so both must keep Monday at 0.
    for (size_t i = 0; i < lblTage.size(); ++i) show(lblTage[i], v.Days[i]);
    show(lblBeschaeftigungsgrad, v.Beschaeftigungsgrad);
    show(lblUeberzeitvortrag, v.Ueberzeitvortrag);
    show(lblUeberzeitvortragDatum, v.UeberzeitvortragDatum);
    show(lblUeberzeitsaldo, v.Ueberzeitsaldo);
    show(lblUeberzeitsaldoDatum, v.UeberzeitsaldoDatum);
    show(lblFeriensaldo, v.Feriensaldo);
    show(lblFeriensaldoDatum, v.FeriensaldoDatum);
    show(lblFerien, v.Ferien);
    show(lblFerienIntervall, v.FerienIntervall);
    show(lblFerienvortrag, v.Ferienvortrag);
    show(lblFerienvortragDatum, v.FerienvortragDatum);
    show(lblFerienbezug, v.Ferienbezug);
    show(lblFerienbezugIntervall, v.FerienbezugIntervall);
    // The two manual lines appear only when their flags say so; their texts are set either way.
    pnlManUeberzeitVortrag->setVisible(v.ShowsManUeberzeitvortrag);
    show(lblManUeberzeitVortrag, v.ManUeberzeitvortrag);
    show(lblManUeberzeitvortragDatum, v.ManUeberzeitvortragDatum);
    pnlManFerienVortrag->setVisible(v.ShowsManFerienvortrag);
    show(lblManFerienVortrag, v.ManFerienvortrag);
    show(lblManFerienvortragDatum, v.ManFerienvortragDatum);
}

// Column positions change with the columns shown, so the editor is taken off the old index and the
// weekly target searched again by expression, ignoring case. If it is not shown, wtageColumn_
// stays -1 and the editor is attached nowhere.
void TfrmBearbeiterVorgabeList::ColumnsShown() {
    if (wtageColumn_ >= 0) theGridEditing->ClearColumnControl(wtageColumn_);
    wtageColumn_ = -1;
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    for (int i = 0; i < columns.Count() && wtageColumn_ < 0; ++i)
        if (text::SameText(columns.GetItem(i)->KernProperties().GetExpression(), "wsoll")) wtageColumn_ = i;
    if (wtageColumn_ >= 0) theGridEditing->SetColumnEdit(wtageColumn_, edtWTage);
}

// The renderer's rule covers typing in the cell, not this button, so ownership is tested again
// here. With no current row the target is null and nothing opens.
void TfrmBearbeiterVorgabeList::edtWTageButtonClick() {
    auto* target = dynamic_cast<TBearbeiterVorgabe*>(KernListHandle.GetCurrentKernObject());
    if (IsOwnRow(target)) EditWeekdayTargets(this, target);
}

// The button sits in pnlValues, which is shown only for an employee, so the cast finds one
// whenever a user can click it.
void TfrmBearbeiterVorgabeList::btnCalcPeriodeClick() {
    ShowEmployeePeriodValues(this, dynamic_cast<TProjektbearbeiter*>(owner_));
}

TFormClass BearbeiterVorgabeListFormClass() { return ProvidedFormClass<TfrmBearbeiterVorgabeList>(); }

}  // namespace kalmor
