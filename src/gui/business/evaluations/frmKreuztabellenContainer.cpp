/*
 * Presents a cross-table container as a grid of times for a week, a month or a year, with controls
 * for period and grouping. The container holds the state: the controls write its interval, start
 * date and grouping, and two queues that subscribe to those members bring the form up to date.
 * queGridConfig switches the panels and restores the columns, while queDisplay writes the start
 * date back into the controls. The flag syncing_ stops that write-back from being taken for user
 * input. SetRootObject has to prepare the container with both queues switched off before the base
 * form shows it.
 */
#include "gui/business/evaluations/frmKreuztabellenContainer.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <exception>
#include <sstream>

#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "app/dbmQorU.h"
#include "gui/business/evaluations/KreuztabellenRules.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/dialogs/GridToExcelDialog.h"
#include "gui/forms/DatePopUps.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/xonAttributes.h"
#include "platform/DateCalc.h"

namespace kalmor {

namespace {

// Cuts off the time of day and turns a null date into 0, so that callers can calculate and compare
// without a null test of their own.
TDateTime DayOf(TBADate* date) { return date->IsNull() ? 0 : DateOf(date->GetAsDateTime()); }

template <class E>
void Watch(E* element, TKernSubscriber* subscriber) {
    // A null subscriber means that no subscription is wanted in this pass. The queue handlers use
    // this to share one code path for evaluating with and without subscribing.
    if (element && subscriber) element->DefaultSubscribe(subscriber, RequestReevaluate);
}

QLabel* Swatch(QWidget* parent, TColor color) {
    auto* swatch = new QLabel(parent);
    swatch->setFixedSize(14, 14);
    // Takes red from the low byte, green from the next and blue from the third: the value
    // 0x00FF0000 gives 0, 0 and 255, which is blue.
    swatch->setStyleSheet(QString("background-color: rgb(%1,%2,%3); border: 1px solid gray;")
                              .arg(color.Value & 0xFF)
                              .arg((color.Value >> 8) & 0xFF)
                              .arg((color.Value >> 16) & 0xFF));
    return swatch;
}

}  // namespace

// ------------------------------------------------------------- renderer

TKTInfoRenderer::TKTInfoRenderer(TfrmKreuztabellenContainer& form) : form_(form) {
    // Colours the text of a cell according to its row object and column expression. Where
    // CellColor has no colour to give, the font stays as it was.
    OnSetFont = [](TKernDirectElement* element, TFontSpec& font, int32_t, const std::string& expression) {
        if (const std::optional<TColor> color = kreuztabelle::CellColor(dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr), expression))
            font.Color = *color;
    };
    // Refuses editing for whatever element is asked about, since the cells show computed sums.
    OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
}

// Besides supplying the text, this adds a second subscription. For a column expression starting
// with d it looks up the row's member with t in place of the d, so "d12" leads to "t12", and has
// the cell re-evaluated when that one changes. The font callback gets no subscriber, so a
// dependency beyond the displayed value has to be registered here.
std::string TKTInfoRenderer::GetAsStringAndSubscribe(TKernElement* element, int32_t representation,
                                                     const std::string& expression, TKernSubscriber* subscriber) {
    if (subscriber && !expression.empty() && (expression[0] == 'd' || expression[0] == 'D'))
        if (auto* row = dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr))
            if (auto* kind = dynamic_cast<TKernDirectElement*>(row->FindMemberByName("t" + expression.substr(1))))
                kind->DefaultSubscribe(subscriber, RequestReevaluate);
    // The text itself comes from the shared minute renderer. If none is registered under that
    // name, the default text is used.
    if (TKernAsStringRenderer* minutes = form_.SharedRenderers().Find("dbmQOR", "MinuteRenderer"))
        return minutes->GetAsStringAndSubscribe(element, representation, expression, subscriber);
    return DefaultGetAsStringAndSubscribe(element, representation, expression, subscriber);
}

// ------------------------------------------------------------- the form

TfrmKreuztabellenContainer::TPickDate& TfrmKreuztabellenContainer::PickDateHook() {
    // The function is kept in a static, so an assigned replacement stays in force for later forms
    // as well. btnDatumClick takes a result greater than 0 as a chosen date.
    static TPickDate pick = [](QWidget* owner, TDateTime preset) {
        TfrmPopUpPickDateTime dialog(owner);
        return PickDate(dialog, preset);
    };
    return pick;
}

// Puts the period controls above and the legend below the grid inherited from the base form, then
// wires handles, signals and queues. The queues stay inactive, as there is no container yet.
TfrmKreuztabellenContainer::TfrmKreuztabellenContainer() : queGridConfig(this), queDisplay(this) {
    setObjectName("frmKreuztabellenContainer");
    resize(900, 480);
    UseGridDefs = false;

    // ---- top
    pnlTop = new QWidget(this);
    pnlTop->setObjectName("pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(6, 4, 6, 4);
    grpPeriode = new QButtonGroup(this);
    // Creates one period button. A QButtonGroup is exclusive by default, so checking one of the
    // three releases the others.
    const auto period = [this, top](const char* name, const char* caption) {
        auto* b = new QPushButton(ToQString(Translate(caption)), pnlTop);
        b->setObjectName(name);
        b->setCheckable(true);
        grpPeriode->addButton(b);
        top->addWidget(b);
        return b;
    };
    btnWoche = period("btnWoche", "&Woche");
    btnMonat = period("btnMonat", "&Monat");
    btnJahr = period("btnJahr", "&Jahr");
    // Starts in week mode. ApplyWeek tests this button, so the first container given to the form
    // is set to the current week.
    btnWoche->setChecked(true);
    top->addSpacing(12);
    top->addWidget(new QLabel(ToQString(Translate("Gruppierung:")), pnlTop));
    cmbGruppierung = new QComboBox(pnlTop);
    cmbGruppierung->setObjectName("cmbGruppierung");
    cmbGruppierung->setMinimumWidth(200);
    top->addWidget(cmbGruppierung);
    top->addSpacing(12);

    pnlWoche = new QWidget(pnlTop);
    pnlWoche->setObjectName("pnlWoche");
    auto* week = new QHBoxLayout(pnlWoche);
    week->setContentsMargins(0, 0, 0, 0);
    btnPrevWeek = new QToolButton(pnlWoche);
    btnPrevWeek->setObjectName("btnPrevWeek");
    btnPrevWeek->setText(QStringLiteral("◀"));
    btnDatum = new QPushButton(ToQString(Translate("Diese Woche")), pnlWoche);
    btnDatum->setObjectName("btnDatum");
    btnDatum->setMinimumWidth(200);
    btnNextWeek = new QToolButton(pnlWoche);
    btnNextWeek->setObjectName("btnNextWeek");
    btnNextWeek->setText(QStringLiteral("▶"));
    week->addWidget(btnPrevWeek);
    week->addWidget(btnDatum);
    week->addWidget(btnNextWeek);
    top->addWidget(pnlWoche);

    pnlMonat = new QWidget(pnlTop);
    pnlMonat->setObjectName("pnlMonat");
    auto* month = new QHBoxLayout(pnlMonat);
    month->setContentsMargins(0, 0, 0, 0);
    month->addWidget(new QLabel(ToQString(Translate("Monat:")), pnlMonat));
    cmbMonat = new QComboBox(pnlMonat);
    cmbMonat->setObjectName("cmbMonat");
    // The month can be typed as well as picked. NoInsert keeps typed text out of the list, so that
    // it stays at twelve items.
    cmbMonat->setEditable(true);
    cmbMonat->setInsertPolicy(QComboBox::NoInsert);
    // Month m sits at index m - 1, which queDisplayMakeKernCurrent relies on when it selects a
    // month: March, month 3, is index 2.
    for (int m = 1; m <= 12; ++m) cmbMonat->addItem(ToQString(MonthName(m)));
    cmbMonat->setMinimumWidth(120);
    month->addWidget(cmbMonat);
    month->addWidget(new QLabel(ToQString(Translate("Jahr:")), pnlMonat));
    speJahr = new QSpinBox(pnlMonat);
    speJahr->setObjectName("speJahr");
    speJahr->setRange(1900, 2899);
    month->addWidget(speJahr);
    pnlMonat->hide();
    top->addWidget(pnlMonat);
    top->addStretch(1);
    // The base form created this layout. The panel goes in at index 0, above what is already
    // there.
    if (auto* main = qobject_cast<QBoxLayout*>(layout())) main->insertWidget(0, pnlTop);

    // ---- the legend and the employee's balances, left of the tool bar
    pnlLegende = new QWidget(pnlBottom);
    pnlLegende->setObjectName("pnlLegende");
    auto* legend = new QHBoxLayout(pnlLegende);
    legend->setContentsMargins(6, 0, 6, 0);
    legend->addWidget(new QLabel(ToQString(Translate("Legende:")), pnlLegende));
    const struct {
        TColor color;
        const char* text;
    } legends[] = {{TColor::FromRGB(0, 128, 0), "offene Leistungen"},
                   {TColor::FromRGB(255, 0, 0), "verrechnete Leistungen"},
                   {TColor::FromRGB(128, 128, 128), "sowohl offene wie verrechnete "}};
    for (const auto& l : legends) {
        legend->addWidget(Swatch(pnlLegende, l.color));
        legend->addWidget(new QLabel(ToQString(Translate(l.text)), pnlLegende));
        legend->addSpacing(8);
    }
    legend->addSpacing(16);
    // Creates a caption and a label bound to hdlBearbeiter. The expression doubles as the label's
    // object name. The destructor must undo the handle and renderer set here.
    const auto balance = [this, legend](const char* caption, const char* expression) {
        legend->addWidget(new QLabel(ToQString(Translate(caption)), pnlLegende));
        auto* label = new TKernLabel(pnlLegende, expression);
        label->setObjectName(expression);
        label->setMinimumWidth(60);
        label->Alignment = TKernAlignment::Right;
        label->KernProperties().SetExpression(expression);
        label->KernProperties().SetRenderer(shared_.Find("dbmQOR", "MinuteRenderer"));
        label->Binding().SetKernHandle(&hdlBearbeiter);
        legend->addWidget(label);
        return label;
    };
    lblUeberzeitsaldo = balance("Überzeitsaldo:", "ueberzeitsaldo");
    lblFeriensaldo = balance("Feriensaldo:", "feriensaldo");
    legend->addWidget(new QLabel(ToQString(Translate("(Saldi exkl. heute)")), pnlLegende));
    if (auto* bottom = qobject_cast<QBoxLayout*>(pnlBottom->layout())) bottom->insertWidget(0, pnlLegende);

    // The handles form a chain: from the container to its parent entry, and from there to that
    // entry viewed as an employee. The last step makes sense for an employee's table only, so
    // hdlBearbeiter starts disabled and SetHandlesEnabled decides later.
    hdlUserEintrag.SetName("hdlUserEintrag");
    hdlUserEintrag.SetKernHandle(&hdlContainer);
    hdlUserEintrag.SetExpression("parenteintrag");
    hdlBearbeiter.SetName("hdlBearbeiter");
    hdlBearbeiter.SetKernHandle(&hdlUserEintrag);
    hdlBearbeiter.SetExpression("self->oclAsType(Projektbearbeiter)");
    hdlBearbeiter.SetEnabled(false);

    TxonKernGrid& grid = theGrid->Grid();
    grid.SetAddMode(TxonAddMode::amNone);
    grid.SetOptions(grid.GetOptions() & ~goEditing);
    // Every summed column sums minutes.
    grid.DefaultOnGetSumAsString = [](TKernDirectElement* sum, int32_t, const std::string&) {
        // A sum element of another type yields an empty text instead of a misread number.
        auto* value = dynamic_cast<TxonCurrency*>(sum);
        return value ? FormatMinutes(1, value->GetAsCurrency().ToDouble()) : std::string();
    };
    // Supplies the grid's list. It passes on the container's own zeilen member by reference; with
    // any other root, or none, the list is null.
    KernListHandle.SetOnMakeKernCurrent([](TObject*, TKernElement* root, const std::string&, TKernSubscriber* subscriber,
                                           TKernIndirectElement* result, bool resubscribe) {
        auto* container = dynamic_cast<TKreuztabellenContainer*>(root ? root->GetValue() : nullptr);
        if (!container) {
            result->SetReferenceValue(nullptr);
            return;
        }
        // Asks for a resubscribe rather than a mere re-evaluation, so that this handler runs again
        // and renews its subscription when the member changes.
        if (resubscribe && subscriber) container->zeilenMember()->DefaultSubscribe(subscriber, RequestResubscribe);
        result->SetReferenceValue(container->zeilenMember());
    });

    connect(btnWoche, &QPushButton::clicked, this, [this] { Guarded([this] { btnWocheClick(); }); });
    connect(btnMonat, &QPushButton::clicked, this, [this] { Guarded([this] { btnMonatClick(); }); });
    connect(btnJahr, &QPushButton::clicked, this, [this] { Guarded([this] { btnJahrClick(); }); });
    connect(btnPrevWeek, &QToolButton::clicked, this, [this] { Guarded([this] { btnPrevWeekClick(); }); });
    connect(btnNextWeek, &QToolButton::clicked, this, [this] { Guarded([this] { btnNextWeekClick(); }); });
    connect(btnDatum, &QPushButton::clicked, this, [this] { Guarded([this] { btnDatumClick(); }); });
    // activated comes from user choices only. SetRootObject, which selects an entry from code,
    // therefore calls cmbGruppierungChange itself.
    connect(cmbGruppierung, &QComboBox::activated, this, [this] { Guarded([this] { cmbGruppierungChange(); }); });
    connect(cmbMonat, &QComboBox::activated, this, [this] { Guarded([this] { MonthOrYearChange(); }); });
    // Covers a typed month, which is taken over on Enter or when the field loses the focus.
    connect(cmbMonat->lineEdit(), &QLineEdit::editingFinished, this, [this] { Guarded([this] { MonthOrYearChange(); }); });
    // valueChanged is emitted for setValue from code too, so MonthOrYearChange depends on syncing_
    // to recognise updates made by queDisplayMakeKernCurrent.
    connect(speJahr, &QSpinBox::valueChanged, this, [this] { Guarded([this] { MonthOrYearChange(); }); });
    // The export of the table, titled with its owner and period.
    disconnect(btnExcelExport, nullptr, this, nullptr);
    // The line above removes the connections from this button to the form, including any made by
    // the base class. Hence this connect must come second, and a click runs the export below
    // alone.
    connect(btnExcelExport, &QToolButton::clicked, this, [this] { Guarded([this] { btnExportClick(); }); });

    queGridConfig.Name = "queGridConfig";
    // The callbacks capture the form, which is why the destructor deactivates both queues before
    // anything else.
    queGridConfig.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queGridConfigMakeKernCurrent(s, r); };
    queDisplay.Name = "queDisplay";
    queDisplay.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queDisplayMakeKernCurrent(s, r); };
    queGridConfig.SetQueueToDisplayBefore(&queDisplay);
    for (TxonKernPlaceableQueue* queue : {&queGridConfig, &queDisplay}) queue->SetActive(false);
}

// The labels and the grid are child widgets and outlive the members of this class, since the
// QWidget base deletes them later. Labels must let go of hdlBearbeiter and their renderer, and the
// columns, which point to rdrKTInfo, have to be cleared while those members still exist.
TfrmKreuztabellenContainer::~TfrmKreuztabellenContainer() {
    for (TxonKernPlaceableQueue* queue : {&queGridConfig, &queDisplay}) queue->SetActive(false);
    for (TKernLabel* label : {lblUeberzeitsaldo, lblFeriensaldo}) {
        label->Binding().SetKernHandle(nullptr);
        label->KernProperties().SetRenderer(nullptr);
    }
    theGrid->Grid().Columns().Clear();
    KernListHandle.SetOnMakeKernCurrent(nullptr);
}

// Null when there is no root or it is of another class. Handlers use this as their test for having
// something to work on.
TKreuztabellenContainer* TfrmKreuztabellenContainer::GetKTContainer() {
    return dynamic_cast<TKreuztabellenContainer*>(GetRootObject());
}

// Finds the member of the logged-in user that remembers the last grouping, kept separately for
// projects, phases and employees. The kind is that of the container's parent entry. Null means
// that nothing is remembered for this case, and callers then neither read nor store a preference.
TBAInteger* TfrmKreuztabellenContainer::RememberedGrouping() {
    TKreuztabellenContainer* c = GetKTContainer();
    TProjektbearbeiter* login = CurrentLogin();
    TKernObject* owner = c ? c->ParentEintragMember()->GetKernObject() : nullptr;
    if (!login || !owner) return nullptr;
    if (dynamic_cast<TProjekt*>(owner)) return login->KTGroupingProjektMember();
    if (dynamic_cast<TProjektPhase*>(owner)) return login->KTGroupingPhaseMember();
    if (dynamic_cast<TProjektbearbeiter*>(owner)) return login->KTGroupingBearbeiterMember();
    return nullptr;
}

// Sets the container to the week that includes today. When the month or year button is checked it
// does nothing, so a newly opened container keeps its own interval and start date.
void TfrmKreuztabellenContainer::ApplyWeek() {
    TKreuztabellenContainer* c = GetKTContainer();
    if (!c || !btnWoche->isChecked()) return;
    c->intervalMember()->SetAsInteger(kreuztabelle::kWoche);
    c->startDateMember()->SetAsDate(FirstDayOfWeek(Today()));
}

// Order is essential. The queues go off first, so they don't react to a half-prepared container.
// hdlContainer gets the new root before ApplyWeek and GetKTContainer are used. The base call
// follows once interval, start date and grouping are set, and at the end the queues are switched
// on again.
void TfrmKreuztabellenContainer::SetRootObject(TKernObject* container) {
    UseGridDefs = false;
    queGridConfig.SetActive(false);
    queDisplay.SetActive(false);
    hdlContainer.SetKernHandle(nullptr);
    hdlContainer.SetRoot(container);
    ApplyWeek();
    TKreuztabellenContainer* c = GetKTContainer();
    // While this is set, cmbGruppierungChange and MonthOrYearChange return at once.
    syncing_ = true;
    cmbGruppierung->clear();
    if (c) {
        // The container gives one caption per line, and the line's position is the grouping
        // number. A remembered number outside the list falls back to the first entry: with three
        // captions, valid indexes are 0 to 2, and 5 becomes 0.
        std::stringstream lines(c->groupingCaptionsMember()->GetAsString());
        for (std::string line; std::getline(lines, line);) cmbGruppierung->addItem(ToQString(line));
        TBAInteger* remembered = RememberedGrouping();
        int index = remembered ? remembered->GetAsInteger() : 0;
        if (index < 0 || index >= cmbGruppierung->count()) index = 0;
        cmbGruppierung->setCurrentIndex(index);
    }
    syncing_ = false;
    if (c) {
        // Has to come after syncing_ is cleared, or it would return without writing the grouping
        // to the container.
        cmbGruppierungChange();
        // Marks rows that count as current as out of date, so that they are derived anew for this
        // display. Rows in another state are left alone.
        if (c->zeilenMember()->GetDeriverState() == KernDeriverCurrent)
            c->zeilenMember()->SetDeriverState(KernDeriverValueOutOfDate);
    }
    TfrmQorKernGridList::SetRootObject(container);
    for (TxonKernPlaceableQueue* queue : {&queGridConfig, &queDisplay}) queue->SetActive(true);
}

// The base sets its handles first. The balances are switched on only if the container's parent
// entry is an employee; for projects and phases hdlBearbeiter stays disabled.
void TfrmKreuztabellenContainer::SetHandlesEnabled(bool enabled) {
    TfrmQorKernGridList::SetHandlesEnabled(enabled);
    TKreuztabellenContainer* c = GetKTContainer();
    const bool employee = c && dynamic_cast<TProjektbearbeiter*>(c->ParentEintragMember()->GetKernObject());
    hdlBearbeiter.SetEnabled(enabled && employee);
}

// Builds the columns from interval, grouping caption and start date. Detail columns describe the
// row; the others hold times and are right-aligned, summed and drawn by rdrKTInfo. Without a
// container the result is empty.
std::vector<TDesignColumn> TfrmKreuztabellenContainer::DesignColumns() {
    std::vector<TDesignColumn> columns;
    TKreuztabellenContainer* c = GetKTContainer();
    if (!c) return columns;
    const std::string grouping = cmbGruppierung->currentText().toStdString();
    // Remembered for ColumnsShown, which colours by position. The number of captions must
    // therefore agree with the number of detail columns at the front of the list.
    details_ = static_cast<int>(kreuztabelle::DetailCaptions(grouping).size());
    for (const kreuztabelle::TColumn& k :
         kreuztabelle::Columns(c->intervalMember()->GetAsInteger(), grouping, DayOf(c->startDateMember()))) {
        TDesignColumn d;
        d.Expression = k.Expression;
        d.Caption = k.Title;
        d.Width = k.Width;
        d.ReadOnly = true;
        if (!k.Detail) {
            d.Alignment = TKernAlignment::Right;
            d.Summed = true;
            // The column gets a pointer to a member of this form, so columns mustn't outlive the
            // form; the destructor clears them.
            d.Renderer = &rdrKTInfo;
        }
        columns.push_back(std::move(d));
    }
    return columns;
}

void TfrmKreuztabellenContainer::ColumnsShown() {
    TxonKernGrid& grid = theGrid->Grid();
    xongrid::TKernGridColumns& columns = grid.Columns();
    // Starts at 1 to leave out the row indicator. With details_ at 2, columns 1 and 2 get the
    // button colour and those from 3 on are white.
    for (int i = 1; i < columns.Count(); ++i) columns.GetItem(i)->SetColor(i <= details_ ? clBtnFace : clWhite);
}

// Runs again whenever interval, grouping or start date changes, because the set of columns depends
// on these three.
void TfrmKreuztabellenContainer::queGridConfigMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    TKreuztabellenContainer* c = GetKTContainer();
    if (!c) return;
    Watch(c->intervalMember(), watch);
    Watch(c->groupingMember(), watch);
    Watch(c->startDateMember(), watch);
    const int interval = c->intervalMember()->GetAsInteger();
    pnlWoche->setVisible(interval == kreuztabelle::kWoche);
    // Month and year share one panel, so this one is visible for both.
    pnlMonat->setVisible(interval != kreuztabelle::kWoche);
    // Only the row indicator is fixed: the grid shows no titles over fixed
    // columns, and the details need theirs.
    TfrmQorKernGridList::RestoreDesignColumns();
}

// Brings the navigation controls in line with the container. The grouping isn't watched, since
// none of the texts set here depends on it.
void TfrmKreuztabellenContainer::queDisplayMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    TKreuztabellenContainer* c = GetKTContainer();
    if (!c) return;
    Watch(c->intervalMember(), watch);
    Watch(c->startDateMember(), watch);
    const TDateTime start = DayOf(c->startDateMember());
    // speJahr->setValue emits valueChanged at once. Without the flag, MonthOrYearChange would
    // treat this as input and could write to the container that is just being displayed.
    syncing_ = true;
    if (c->intervalMember()->GetAsInteger() == kreuztabelle::kWoche) {
        btnDatum->setText(ToQString(kreuztabelle::WeekCaption(start, Today())));
    } else {
        cmbMonat->setCurrentIndex(GetMonth(start) - 1);
        speJahr->setValue(GetYear(start));
    }
    syncing_ = false;
}

// ------------------------------------------------------------- handlers

void TfrmKreuztabellenContainer::btnWocheClick() {
    // Checked before ApplyWeek, which does nothing otherwise. After a real click the button is
    // checked already; the line matters when the method is called directly.
    btnWoche->setChecked(true);
    ApplyWeek();
}

// Jumps to the month that includes today, regardless of the period shown before. btnJahrClick does
// the same with the year.
void TfrmKreuztabellenContainer::btnMonatClick() {
    btnMonat->setChecked(true);
    if (TKreuztabellenContainer* c = GetKTContainer()) {
        c->intervalMember()->SetAsInteger(kreuztabelle::kMonat);
        c->startDateMember()->SetAsDate(DateOf(FirstDayOfMonth(Today())));
    }
}

void TfrmKreuztabellenContainer::btnJahrClick() {
    btnJahr->setChecked(true);
    if (TKreuztabellenContainer* c = GetKTContainer()) {
        c->startDateMember()->SetAsDate(DateOf(FirstDayOfYear(Today())));
        c->intervalMember()->SetAsInteger(kreuztabelle::kJahr);
    }
}

void TfrmKreuztabellenContainer::btnPrevWeekClick() {
    // Dates count in days, so subtracting 7 keeps the weekday. A start date on the first day of a
    // week stays on one, here and in btnNextWeekClick.
    if (TKreuztabellenContainer* c = GetKTContainer()) c->startDateMember()->SetAsDate(DayOf(c->startDateMember()) - 7);
}

void TfrmKreuztabellenContainer::btnNextWeekClick() {
    if (TKreuztabellenContainer* c = GetKTContainer()) c->startDateMember()->SetAsDate(DayOf(c->startDateMember()) + 7);
}

void TfrmKreuztabellenContainer::btnDatumClick() {
    TKreuztabellenContainer* c = GetKTContainer();
    if (!c) return;
    const TDateTime chosen = PickDateHook()(this, DayOf(c->startDateMember()));
    // Any day may be picked; it is moved back to the first day of its week, as the week view
    // needs. A result of 0 or less leaves the start date unchanged.
    if (chosen > 0) c->startDateMember()->SetAsDate(FirstDayOfWeek(chosen));
}

void TfrmKreuztabellenContainer::cmbGruppierungChange() {
    if (syncing_) return;
    TKreuztabellenContainer* c = GetKTContainer();
    const int index = cmbGruppierung->currentIndex();
    // The index is -1 while the list has no entries, and nothing is stored then.
    if (!c || index < 0) return;
    // Writes only a real change, so that the subscribers aren't triggered for nothing. The null
    // test is needed because an unset grouping may read as the same number as the chosen index and
    // would then stay unset.
    if (c->groupingMember()->GetAsInteger() != index || c->groupingMember()->IsNull())
        c->groupingMember()->SetAsInteger(index);
    // Stores the choice as the user's preference for this kind of parent entry; SetRootObject
    // reads it when the next container is opened.
    if (TBAInteger* remembered = RememberedGrouping(); remembered && remembered->GetAsInteger() != index)
        remembered->SetAsInteger(index);
}

void TfrmKreuztabellenContainer::MonthOrYearChange() {
    if (syncing_) return;
    TKreuztabellenContainer* c = GetKTContainer();
    if (!c) return;
    const int month = kreuztabelle::MonthOfText(cmbMonat->currentText().toStdString());
    // 0 stands for a text that isn't recognised as a month. The field is emptied and the container
    // keeps its start date.
    if (month == 0) {
        cmbMonat->setEditText(QString());
        return;
    }
    // The start is the first day of the chosen month, so month 3 gives the first of March of the
    // selected year. The interval isn't touched, and in the year view the table then starts with
    // that month too.
    const TDateTime start = EncodeDate(speJahr->value(), month, 1);
    // editingFinished also arrives when the field is left without a change, and the comparison
    // keeps that from causing a write.
    if (DayOf(c->startDateMember()) != start) c->startDateMember()->SetAsDate(start);
}

std::string TfrmKreuztabellenContainer::ExportTitle() {
    TKreuztabellenContainer* c = GetKTContainer();
    if (!c) return {};
    TKernObject* owner = c->ParentEintragMember()->GetKernObject();
    // A container without a parent entry is titled with an empty name.
    return kreuztabelle::ExportTitle(owner ? owner->GetStringRepresentation(1) : std::string(),
                                     c->intervalMember()->GetAsInteger(), DayOf(c->startDateMember()));
}

void TfrmKreuztabellenContainer::btnExportClick() {
    // Without the export right the click has no effect.
    if (!UserHasRight(CurrentLogin(), kRightExport)) return;
    ExportGridToExcel(theGrid->Grid(), ExportTitle(), nullptr, this,
                      QFontMetrics(theGrid->View().font()).horizontalAdvance(QLatin1Char('0')),
                      [](TKernRenderer* renderer) -> TQorStringRenderer* {
                          // Translates a grid renderer into one the export can use. Shared
                          // renderers are passed on directly.
                          if (TQorStringRenderer* shared = TSharedColumnRenderers::SharedOf(renderer)) return shared;
                          // rdrKTInfo takes its text from the minute renderer, so exporting with
                          // that one gives the same times as on screen, without the colours. For
                          // other renderers, or if dbmQOR returns null, the result is null.
                          if (dynamic_cast<TKTInfoRenderer*>(renderer))
                              return dbmQOR() ? dbmQOR()->FindRenderer("MinuteRenderer") : nullptr;
                          return nullptr;
                      });
}

TFormClass KreuztabellenContainerFormClass() { return ProvidedFormClass<TfrmKreuztabellenContainer>(); }

}  // namespace kalmor
