/*
 * Builds a form that edits one week as two grids with a column group per day: services above,
 * presence times below, and label strips with daily presence, target and difference figures. The
 * week lives in the date of the services table; the picker and the arrow buttons write that date,
 * and a display queue copies it with the employee into a presence table the form creates for
 * itself. Cell renderers pass a column's expression to the table row, which computes, checks or
 * stores the value. The presence columns and the labels take widths and positions from the
 * services grid, so a change there has to run through BuildPresenceColumns and PlaceStrips. The
 * queues stay inactive until FormCreate has made the presence table, and the destructor stops them
 * before it releases anything.
 */
#include "gui/business/services/frmWochenLeistList.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/dbmQorU.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/projects/Tabellen.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/business/services/WochenLeistRules.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/LocaleText.h"

namespace kalmor {

using wochenleist::TDayControl;

namespace {

// Default widths in pixels of a day column and of the total column; the grid's current widths are
// what the alignment code reads later.
constexpr int kDayWidth = 78;
constexpr int kTotalWidth = 75;
// Serves both as label height and as the step from one control row to the next.
constexpr int kLabelHeight = 17;
constexpr int kCaptionWidth = 160;

// Gives null for a null element and for a value that is not a table row. The renderers rely on
// this to tell a row's cell from a plain value such as a column sum.
TTabellenZeile* RowOf(TKernElement* element) {
    return dynamic_cast<TTabellenZeile*>(element ? element->GetValue() : nullptr);
}

std::string MinutesText(int64_t minutes) { return FormatMinutes(1, static_cast<double>(minutes)); }

// The expressions and widths of a grid's columns after the fixed one.
std::vector<wochenleist::TColumnShape> Shapes(TxonKernGrid& grid) {
    // Column 0 is left out, so shape i describes grid column i + 1. Code that goes from a day
    // group back to the grid has to add that 1, and code that comes from the grid has to subtract
    // it.
    std::vector<wochenleist::TColumnShape> shapes;
    xongrid::TKernGridColumns& columns = grid.Columns();
    for (int i = 1; i < columns.Count(); ++i)
        shapes.push_back({columns.GetItem(i)->KernProperties().GetExpression(), columns.GetItem(i)->GetWidth()});
    return shapes;
}

// The position set here is provisional: PlaceStrips later sets x and width, and
// quePanelsMakeKernCurrent sets y for the labels of the control block.
QLabel* DayLabel(QWidget* parent, bool bold, bool absence) {
    auto* label = new QLabel(parent);
    label->setGeometry(0, 0, 40, kLabelHeight);
    label->setAlignment((absence ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    if (absence) label->setStyleSheet("color: #008000");
    return label;
}

}  // namespace

// ------------------------------------------------------------- renderers

TTabCellRenderer::TTabCellRenderer(TKind kind) : kind_(kind) {
    // The summary band shows a column's sum through this.
    OnGetAsString = [this](TKernDirectElement* value, int32_t, const std::string&) { return ValueText(value); };
    // The row decides: locks, open services, several services on the day.
    OnMayModify = [](TKernElement* element, int32_t, const std::string& expression, TKernSubscriber* subscriber) {
        // An element that is not a row is read only. The row gets the subscriber, so the answer
        // can be asked for again when what it depends on changes.
        TTabellenZeile* row = RowOf(element);
        return row && row->MayModifyWithExpression(expression, subscriber, RequestReevaluate);
    };
}

// Turns a single attribute into cell text. A null value, or an attribute type that does not fit
// the kind, gives an empty text instead of an error.
std::string TTabCellRenderer::ValueText(TKernElement* element) const {
    auto* value = dynamic_cast<TKernAttribute*>(element ? element->GetValue() : nullptr);
    if (!value || value->IsNull()) return {};
    switch (kind_) {
    case TKind::Minutes: {
        // Minutes may arrive as a number or as a currency, the latter for example from ColumnSum;
        // the currency wins if both casts succeed.
        auto* number = dynamic_cast<TBANumeric*>(value);
        auto* amount = dynamic_cast<TxonCurrency*>(value);
        if (!number && !amount) return {};
        const double minutes = amount ? amount->GetAsCurrency().ToDouble() : number->GetAsFloat();
        // Fractions are cut towards zero, not rounded: 90.9 shows as 90 minutes and -0.5 as 0.
        return MinutesText(static_cast<int64_t>(std::trunc(minutes)));
    }
    case TKind::Time: {
        auto* time = dynamic_cast<TBADateTime*>(value);
        return time ? FormatDateTime("hh:nn", time->GetAsDateTime()) : std::string();
    }
    case TKind::Amount: {
        // A currency is formatted directly; only other numbers take the way through a double.
        if (auto* amount = dynamic_cast<TxonCurrency*>(value)) return CurrToStrNumber(amount->GetAsCurrency(), 2);
        auto* number = dynamic_cast<TBANumeric*>(value);
        return number ? CurrToStrNumber(Currency::FromDouble(number->GetAsFloat()), 2) : std::string();
    }
    }
    return {};
}

// Without a row the element already is the value, and the expression is ignored. With a row, the
// row evaluates the expression into a temporary element and subscribes to what it read, so a
// change makes the cell subscribe afresh.
std::string TTabCellRenderer::GetAsStringAndSubscribe(TKernElement* element, int32_t, const std::string& expression,
                                                      TKernSubscriber* subscriber) {
    TTabellenZeile* row = RowOf(element);
    if (!row) return ValueText(element);
    TKernIndirectElement value;
    try {
        row->SumWithExpression(expression, &value, subscriber, RequestResubscribe);
    } catch (const ExonMemberRightError&) {
        // A missing right on a member shows as hashes in this one cell and leaves the rest of the
        // grid readable. Other exceptions pass on to the caller.
        return kind_ == TKind::Amount ? "#.##" : "####";
    }
    return ValueText(&value);
}

void TTabCellRenderer::SetAsString(TKernElement* element, const std::string& value, int32_t,
                                   const std::string& expression) {
    // Input for something that is not a row, such as a sum, is dropped without a message.
    TTabellenZeile* row = RowOf(element);
    if (!row) return;
    switch (kind_) {
    // The typed text goes through MinutesCellText first, so the row receives the converted form
    // and not the raw input.
    case TKind::Minutes: row->SetWithExpression(expression, wochenleist::MinutesCellText(value)); break;
    case TKind::Time: {
        int32_t day = 0;
        std::string detail;
        // The cell text is only a time, so the date has to come from the column. ParseExpression
        // reads the day index out of the expression; a negative index means the column belongs to
        // no single day.
        row->ParseExpression(expression, day, detail);
        // Day 2 takes the date DayDate gives for index 2, while a negative day falls back to the
        // start of the week.
        const TDateTime date = day >= 0 ? tabellen::DayDate(row, day) : tabellen::WeekStart(row->ownerObject());
        row->SetWithExpression(expression, wochenleist::TimeCellText(value, date));
        break;
    }
    case TKind::Amount: row->SetWithExpression(expression, value); break;
    }
}

bool TTabCellRenderer::ValidateCharacter(TKernElement*, char32_t character, int32_t representation,
                                         const std::string&) {
    // Only minutes are checked key by key. Times are checked as a whole text in ValidateString,
    // since a half-typed time need not be valid yet.
    if (kind_ != TKind::Minutes) return true;
    TQorStringRenderer* minutes = dbmQOR() ? dbmQOR()->FindRenderer("MinuteRenderer") : nullptr;
    // If the renderer cannot be found, input is accepted here and its conversion is left to
    // SetAsString.
    return !minutes || minutes->ValidateCharacter(character, representation);
}

bool TTabCellRenderer::ValidateString(TKernElement*, const std::string& value, int32_t representation,
                                      const std::string&) {
    switch (kind_) {
    case TKind::Minutes: {
        TQorStringRenderer* minutes = dbmQOR() ? dbmQOR()->FindRenderer("MinuteRenderer") : nullptr;
        return !minutes || minutes->ValidateString(value, representation);
    }
    case TKind::Time: return wochenleist::ValidTimeText(value);
    // Amounts pass unchecked at this point; the text reaches the row's SetWithExpression as typed.
    case TKind::Amount: return true;
    }
    return true;
}

void TTabCellRenderer::DefaultHoldsChangedValue(TKernElement* element, int32_t representation,
                                                const std::string& expression, TKernSubscriber* subscriber) {
    // A row's cell takes no hold through the base class, because its expression is resolved by the
    // row itself. Plain values keep the inherited handling.
    if (!RowOf(element)) TKernAsStringRenderer::DefaultHoldsChangedValue(element, representation, expression, subscriber);
}

void TTabCellRenderer::DefaultReleaseChangedValue(TKernElement* element, int32_t representation,
                                                  const std::string& expression, TKernSubscriber* subscriber) {
    // Must use the same test as DefaultHoldsChangedValue, or a hold would be left without its
    // release, or released without having been taken.
    if (!RowOf(element)) TKernAsStringRenderer::DefaultReleaseChangedValue(element, representation, expression, subscriber);
}

void TFerienZeileRenderer::DefaultMakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data,
                                                           int32_t representation, const std::string& expression,
                                                           TKernSubscriber* subscriber) {
    // Rows of other classes get the ordinary string renderer with the same arguments, so the
    // project column behaves normally for them.
    if (!dynamic_cast<TWochenFerienZeile*>(element ? element->GetValue() : nullptr)) {
        DefaultStringRenderer()->DefaultMakeUptodateAndSubscribe(element, data, representation, expression, subscriber);
        return;
    }
    // The cast is unchecked and needs string renderer data. No subscription is placed on this
    // path, since the text does not depend on the row's values.
    auto& text = static_cast<TKernStringRendererData&>(*data);
    // Old and current text are set alike, so the cell carries no pending change.
    text.OldString = text.CurrentString = Translate("Ferien");
    text.MayModify = false;
    text.MaxStringLength = -1;
}

// ------------------------------------------------------------------ form

TfrmWochenLeistList::TfrmWochenLeistList()
    : queFollowPraesenz(this), quePanels(this), quePraesSummen(this), queSollzeit(this) {
    // The base class constructor has already made the grid, the combos, the main panel and the
    // layouts that the code below rearranges.
    setObjectName("frmWochenLeistList");
    resize(900, 560);
    // The week is the filter.
    pnlDateFilter->hide();
    cmbTaetigkeit = NewActivityCombo("cmbTaetigkeit", "taetigkeitenlookup");
    ColumnEditors = {{"projekt", cmbProjekt}, {"phase", cmbPhase}, {"typ", cmbTaetigkeit}};
    // The cast holds only while the base form uses a vertical box layout; the same goes for the
    // layout of MainPanel below.
    auto* form = static_cast<QVBoxLayout*>(layout());

    // ---- the week
    pnlTop = new QWidget(this);
    pnlTop->setObjectName("pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(6, 4, 6, 4);
    top->addWidget(new QLabel(ToQString(Translate("Woche vom:")), pnlTop));
    btnPrevWeek = new QToolButton(pnlTop);
    btnPrevWeek->setObjectName("btnPrevWeek");
    btnPrevWeek->setText(QStringLiteral("◀"));
    top->addWidget(btnPrevWeek);
    dtpWoche = new TXonKernDatePickerEdit(pnlTop, "dtpWoche");
    dtpWoche->setObjectName("dtpWoche");
    dtpWoche->setFixedWidth(120);
    // The picker is bound to the date of the container itself, the same attribute MoveWeek writes.
    // Picking a date and pressing an arrow therefore take the same path to the rest of the form.
    dtpWoche->KernProperties().SetExpression("datum");
    dtpWoche->Binding().SetKernHandle(&hdlContainer);
    top->addWidget(dtpWoche);
    btnNextWeek = new QToolButton(pnlTop);
    btnNextWeek->setObjectName("btnNextWeek");
    btnNextWeek->setText(QStringLiteral("▶"));
    top->addWidget(btnNextWeek);
    top->addStretch(1);
    form->insertWidget(0, pnlTop);
    connect(btnPrevWeek, &QToolButton::clicked, this, [this] { Guarded([this] { btnPrevWeekClick(); }); });
    connect(btnNextWeek, &QToolButton::clicked, this, [this] { Guarded([this] { btnNextWeekClick(); }); });

    // ---- the services: the main grid fills its group
    auto* main = static_cast<QVBoxLayout*>(MainPanel->layout());
    // The grid leaves the old layout before it gets a new parent, and the group box then takes its
    // place.
    main->removeWidget(theGrid);
    grpLeistungen = new QGroupBox(ToQString(Translate("Leistungen")), MainPanel);
    grpLeistungen->setObjectName("grpLeistungen");
    auto* services = new QVBoxLayout(grpLeistungen);
    services->setContentsMargins(4, 4, 4, 4);
    theGrid->setParent(grpLeistungen);
    services->addWidget(theGrid);
    // The stretch of 1 gives spare height to the services, while the groups below have contents or
    // frames of fixed height.
    main->addWidget(grpLeistungen, 1);

    // ---- the presence times
    grpPraesenz = new QGroupBox(ToQString(Translate("Präsenz-Zeit")), MainPanel);
    grpPraesenz->setObjectName("grpPraesenz");
    auto* presence = new QVBoxLayout(grpPraesenz);
    presence->setContentsMargins(4, 4, 4, 4);
    presence->setSpacing(0);
    grdPraesenz = new TKernObjectGrid(grpPraesenz, "grdPraesenz");
    grdPraesenz->setObjectName("grdPraesenz");
    // Comes to 98 pixels.
    grdPraesenz->setFixedHeight(5 * 18 + 8);
    grdPraesenzEditing = new TKernGridCellEditing(grdPraesenz->View());
    presence->addWidget(grdPraesenz);
    pnlPraesSummen = new QWidget(grpPraesenz);
    pnlPraesSummen->setObjectName("pnlPraesSummen");
    pnlPraesSummen->setFixedHeight(kLabelHeight + 2);
    presence->addWidget(pnlPraesSummen);
    main->addWidget(grpPraesenz);

    // ---- the control block
    grpKontrolle = new QGroupBox(ToQString(Translate("Kontrolle")), MainPanel);
    grpKontrolle->setObjectName("grpKontrolle");
    auto* control = new QVBoxLayout(grpKontrolle);
    control->setContentsMargins(4, 2, 4, 2);
    pnlKontrolle = new QWidget(grpKontrolle);
    pnlKontrolle->setObjectName("pnlKontrolle");
    control->addWidget(pnlKontrolle);
    main->addWidget(grpKontrolle);
    const auto caption = [this](const char* text, bool bold) {
        auto* label = new QLabel(ToQString(Translate(text)), pnlKontrolle);
        // The control panel has no layout, so its labels need explicit geometry. The y of 0 lasts
        // until quePanelsMakeKernCurrent stacks the rows.
        label->setGeometry(4, 0, kCaptionWidth, kLabelHeight);
        if (bold) {
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
        }
        return label;
    };
    lblDiffPraesenz = caption("Differenz zu Präsenzzeit:", true);
    lblSollzeit = caption("Sollzeit:", false);
    lblDiffSollzeit = caption("Differenz zu Sollzeit:", true);

    // ---- the main grid
    TxonKernGrid& grid = theGrid->Grid();
    // The additional fixed row makes room for the day headers that DrawDayHeader paints across
    // several columns.
    grid.SetFixedRows(2);
    grid.OnDrawCell = [this](TxonKernCustomGrid*, xongrid::TKernGridColumn* column, int col, int, const TKernRect& rect,
                             ICanvas& canvas) {
        // A call without a column is the form's own header cell; cells with a column are left to
        // the grid.
        if (!column) DrawDayHeader(theGrid, col, rect, canvas);
    };
    grid.OnFixedRowCellJoinsNext = [this](int column, int) { return JoinsNext(theGrid, column); };
    grid.OnSumMakeCurrent = [this](xongrid::TKernGridColumn* column, TKernSubscriber* subscriber, bool resubscribe,
                                   bool& handled) { return ColumnSum(column, subscriber, resubscribe, handled); };
    grid.OnDblClick = [this](TxonKernCustomGrid*) { GridDblClick(theGrid); };
    // The presence columns are derived from these widths, so they are rebuilt with each change;
    // otherwise the days of the two grids would no longer stand under one another.
    grid.OnColWidthsChanged = [this](TxonKernCustomGrid*) {
        theGridColWidthsChanged();
        BuildPresenceColumns();
    };
    theGridEditing->Editor().OnNewAtEnd = [this](TxonKernCustomGrid*) { return GridNewRow(theGrid); };
    // The rows of the weekly table.
    KernListHandle.SetOnMakeKernCurrent([](TObject*, TKernElement* root, const std::string&, TKernSubscriber* subscriber,
                                           TKernIndirectElement* result, bool resubscribe) {
        // The grid's list comes straight from the table. A root that is missing or of another
        // class gives a null list, which ColumnSum allows for.
        auto* table = dynamic_cast<TTabellenContainer*>(root ? root->GetValue() : nullptr);
        if (!table) {
            result->SetReferenceValue(nullptr);
            return;
        }
        TKernObjectList* rows = table->zeilenMember();
        // Subscribes to the row list only when the caller asks for new subscriptions, so a plain
        // reevaluation does not add a second one.
        if (resubscribe && subscriber) rows->DefaultSubscribe(subscriber, RequestResubscribe);
        result->SetReferenceValue(rows);
    });

    // ---- the presence grid
    hdlPraesContainer.SetName("hdlPraesContainer");
    // Two handles in a chain: the first passes on its root unchanged, the second evaluates the
    // rows from it. Setting the root of the first in FormCreate is enough to fill the grid.
    hdlPraesContainer.SetExpression("self");
    hdlPraesenz.SetName("hdlPraesenz");
    hdlPraesenz.SetKernHandle(&hdlPraesContainer);
    hdlPraesenz.SetExpression("zeilen");
    hdlPraesenz.SetAutoFirst(false);
    TxonKernGrid& times = grdPraesenz->Grid();
    times.DefaultRowHeight = 17;
    times.SetFixedRows(2);
    times.SetAddMode(TxonAddMode::amPermanent);
    times.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing | goTabs |
                     goAlwaysShowEditor);
    // Column 0 is the fixed one. BuildPresenceColumns keeps it and manages the columns from index
    // 1 on.
    times.AddColumn()->SetWidth(17);
    times.SetFixedCols(1);
    times.SetKernHandle(&hdlPraesenz);
    times.OnDrawCell = [this](TxonKernCustomGrid*, xongrid::TKernGridColumn* column, int col, int, const TKernRect& rect,
                              ICanvas& canvas) {
        if (!column) DrawDayHeader(grdPraesenz, col, rect, canvas);
    };
    times.OnFixedRowCellJoinsNext = [this](int column, int) { return JoinsNext(grdPraesenz, column); };
    times.OnDblClick = [this](TxonKernCustomGrid*) { GridDblClick(grdPraesenz); };
    grdPraesenzEditing->Editor().OnNewAtEnd = [this](TxonKernCustomGrid*) { return GridNewRow(grdPraesenz); };

    // ---- the 35 day labels
    for (int day = 0; day < 7; ++day) {
        // The presence sums sit in a strip directly under their grid; the other four rows share
        // the control panel. The parent matters because PlaceStrips computes x relative to it.
        DayLabels[drPraesenz][day] = DayLabel(pnlPraesSummen, false, false);
        DayLabels[drDiffPraesenz][day] = DayLabel(pnlKontrolle, true, false);
        DayLabels[drSollzeit][day] = DayLabel(pnlKontrolle, false, false);
        DayLabels[drDiffSollzeit][day] = DayLabel(pnlKontrolle, true, false);
        DayLabels[drAbwesenheit][day] = DayLabel(pnlKontrolle, false, true);
    }
    // Row index first, then day: the last day of row 1 is called lblTag1_6.
    for (size_t row = 0; row < DayLabels.size(); ++row)
        for (size_t day = 0; day < 7; ++day)
            DayLabels[row][day]->setObjectName(QStringLiteral("lblTag%1_%2").arg(row).arg(day));
    // The labels are separate widgets that do not scroll with the grid, so each movement of a
    // scroll bar has to place them again.
    connect(theGrid->View().horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceStrips(); });
    connect(grdPraesenz->View().horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceStrips(); });

    rndFerienZeile.OnMayModify = nullptr;

    // ---- the display queues
    queFollowPraesenz.Name = "queFollowPraesenz";
    queFollowPraesenz.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queFollowPraesenzMakeKernCurrent(s, r); };
    quePanels.Name = "quePanels";
    quePanels.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { quePanelsMakeKernCurrent(s, r); };
    quePraesSummen.Name = "quePraesSummen";
    quePraesSummen.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { quePraesSummenMakeKernCurrent(s, r); };
    queSollzeit.Name = "queSollzeit";
    queSollzeit.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queSollzeitMakeKernCurrent(s, r); };
    // The presence table must hold the new week and employee before its sums are read; in the
    // other order the labels would briefly be computed from the previous week.
    quePraesSummen.SetQueueToDisplayBefore(&queFollowPraesenz);
    queSollzeit.SetQueueToDisplayBefore(&queFollowPraesenz);
    // The handlers read the presence table, which does not exist before FormCreate; that is where
    // the queues are switched on.
    for (TxonKernPlaceableQueue* queue : {&queFollowPraesenz, &quePanels, &quePraesSummen, &queSollzeit})
        queue->SetActive(false);
}

TfrmWochenLeistList::~TfrmWochenLeistList() {
    // The queues stop first, since their handlers use the labels, grids and tables that are taken
    // apart below.
    for (TxonKernPlaceableQueue* queue : {&queFollowPraesenz, &quePanels, &quePraesSummen, &queSollzeit})
        queue->SetActive(false);
    // These callbacks capture the form, and the grids are child widgets that Qt deletes only after
    // this class's own members are gone. They are cleared so that nothing calls into a
    // half-destroyed form.
    grdPraesenzEditing->Editor().OnNewAtEnd = nullptr;
    theGridEditing->Editor().OnNewAtEnd = nullptr;
    theGrid->Grid().OnSumMakeCurrent = nullptr;
    // The grid outlives the handle, which is a member of the form, so it has to let go of it here.
    grdPraesenz->Grid().SetKernHandle(nullptr);
    hdlPraesContainer.SetRoot(nullptr);
    dtpWoche->Binding().SetKernHandle(nullptr);
    // The presence table goes with the form while its object space lives.
    if (praesenz_ && system_ && TKernSystem::DefaultSystem() == system_) praesenz_->Delete();
}

void TfrmWochenLeistList::FormCreate() {
    TfrmProjektEintragList::FormCreate();
    // Remembered so that the destructor can compare it with the default system of that moment and
    // delete the presence table only if they are the same.
    system_ = TKernSystem::DefaultSystem();
    if (system_)
        praesenz_ = dynamic_cast<TWochenPraesenzContainer*>(
            system_->CreateNewObjectByExpressionName("WochenPraesenzContainer"));
    // The table is null if there is no system or the created object has another class; the handle
    // then has no root, and the methods that use the table test for null.
    hdlPraesContainer.SetRoot(praesenz_);
    BuildPresenceColumns();
    // Comes last, because an active queue may call its handler, which needs the presence table and
    // its handle in place.
    for (TxonKernPlaceableQueue* queue : {&queFollowPraesenz, &quePanels, &quePraesSummen, &queSollzeit})
        queue->SetActive(true);
}

void TfrmWochenLeistList::SetRootObject(TKernObject* container) {
    TfrmProjektEintragList::SetRootObject(container);
    // Both settings are repeated after the base call, so they hold whatever that call does to the
    // filter panel or the add mode.
    pnlDateFilter->hide();
    theGrid->Grid().SetAddMode(TxonAddMode::amPermanent);
}

void TfrmWochenLeistList::showEvent(QShowEvent* event) {
    TfrmProjektEintragList::showEvent(event);
    // Everything that follows the week shows it anew.
    if (TWochenLeistContainer* table = GetWochenContainer()) table->DatumMember()->Changed();
    // Positions are mapped from real widget coordinates, so they are computed again once the form
    // is being shown.
    PlaceStrips();
}

void TfrmWochenLeistList::resizeEvent(QResizeEvent* event) {
    TfrmProjektEintragList::resizeEvent(event);
    PlaceStrips();
}

TWochenLeistContainer* TfrmWochenLeistList::GetWochenContainer() {
    // Gives null when there is no container or it is of another class; callers have to allow for
    // that.
    return dynamic_cast<TWochenLeistContainer*>(GetContainer());
}

std::vector<TDesignColumn> TfrmWochenLeistList::DesignColumns() {
    std::vector<TDesignColumn> columns;
    TDesignColumn project;
    project.Expression = "projekt";
    project.Caption = Translate("Projekt");
    project.Width = 150;
    // This renderer writes a fixed text into the project cell of a TWochenFerienZeile and behaves
    // like the default one for other rows.
    project.Renderer = &rndFerienZeile;
    columns.push_back(project);
    TDesignColumn phase;
    phase.Expression = "phase";
    phase.Caption = Translate("Phase");
    phase.Width = 110;
    columns.push_back(phase);
    // Seven days and a total make eight minute columns. For day 0 the expression is
    // "leist0->oclAsType(Leistung).minutenInt"; the part after the prefix is what the day grouping
    // reads back.
    for (const char* day : {"0", "1", "2", "3", "4", "5", "6", "T"}) {
        TDesignColumn minutes;
        minutes.Expression = std::string("leist") + day + "->oclAsType(Leistung).minutenInt";
        minutes.Caption = Translate("Aufwand");
        minutes.Width = day[0] == 'T' ? kTotalWidth : kDayWidth;
        minutes.Alignment = TKernAlignment::Right;
        minutes.Summed = true;
        minutes.Renderer = &rndTabMinuten;
        columns.push_back(minutes);
    }
    return columns;
}

// Maps a name to one of the form's own renderers and must stay in step with FormRendererName,
// which does the reverse. An unknown name gives null.
TKernAsStringRenderer* TfrmWochenLeistList::FindFormRenderer(const std::string& component) {
    if (text::SameText(component, "rndTabMinuten")) return &rndTabMinuten;
    if (text::SameText(component, "rndTabTime")) return &rndTabTime;
    if (text::SameText(component, "rndTabCurrency")) return &rndTabCurrency;
    if (text::SameText(component, "rndFerienZeile")) return &rndFerienZeile;
    return nullptr;
}

std::string TfrmWochenLeistList::FormRendererName(TKernRenderer* renderer) {
    // Compared by address, so another instance of the same renderer class is not recognised and
    // gives an empty name.
    if (renderer == &rndTabMinuten) return "rndTabMinuten";
    if (renderer == &rndTabTime) return "rndTabTime";
    if (renderer == &rndTabCurrency) return "rndTabCurrency";
    if (renderer == &rndFerienZeile) return "rndFerienZeile";
    return {};
}

void TfrmWochenLeistList::ColumnsShown() {
    // A different choice of columns shifts the days, so the presence grid is adapted first.
    BuildPresenceColumns();
    std::vector<std::string> expressions;
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    for (int i = 0; i < columns.Count(); ++i) expressions.push_back(columns.GetItem(i)->KernProperties().GetExpression());
    if (TWochenLeistContainer* table = GetWochenContainer()) {
        // Which rows the table groups together follows from the columns on display, so the
        // expressions decide the flag.
        const bool byTyp = wochenleist::GroupsByTyp(expressions);
        TBABoolean* member = table->GroupByTypMember();
        // Written only when it is null or really differs, so that showing the same columns again
        // does not count as a change to the table.
        if (member->IsNull() || member->GetAsBoolean() != byTyp) member->SetAsBoolean(byTyp);
    }
    theGrid->FixedRowsBand().update();
}

void TfrmWochenLeistList::BuildPresenceColumns() {
    // A hidden group is skipped; quePanelsMakeKernCurrent calls this method again when the group
    // becomes visible.
    if (!grdPraesenz || grpPraesenz->isHidden()) return;
    TxonKernGrid& main = theGrid->Grid();
    // The plan is computed from the current shapes of the services grid, which makes that grid the
    // one source for the days' widths and order.
    const wochenleist::TPresencePlan plan = wochenleist::PresenceColumns(Shapes(main), main.GridLineWidth);
    TxonKernGrid& times = grdPraesenz->Grid();
    xongrid::TKernGridColumns& columns = times.Columns();
    columns.BeginUpdate();
    // The fixed columns must be equally wide, or every column to their right would be shifted
    // against the services grid. 17 is the fallback if that grid has no columns yet.
    if (columns.Count() > 0) columns.GetItem(0)->SetWidth(main.Columns().Count() > 0 ? main.Columns().GetItem(0)->GetWidth() : 17);
    // Existing columns are reused from index 1 on, missing ones are added and surplus ones deleted
    // from the end. With 16 columns and a plan of 13, next ends at 14 and columns 15 and 14 go.
    int next = 1;
    for (const wochenleist::TPresenceColumn& shape : plan.Columns) {
        xongrid::TKernGridColumn* column = next < columns.Count() ? columns.GetItem(next) : columns.Add();
        column->KernProperties().SetExpression(shape.Expression);
        column->KernProperties().SetRenderer(shape.Time ? &rndTabTime : nullptr);
        column->KernProperties().SetColorExpression(shape.ColorExpression);
        column->Title().SetCaption(shape.Title.empty() ? " " : shape.Title);
        column->SetWidth(shape.Width);
        // Half a day column holds a time centred, a point smaller.
        column->SetAlignment(shape.Time ? TKernAlignment::Center : TKernAlignment::Left);
        TFontSpec font = times.Font;
        // A size of 8 becomes 7; the result does not go below 6.
        if (shape.Time) font.Size = std::max(6, font.Size - 1);
        column->SetFont(font);
        column->Title().SetAlignment(shape.Time ? TKernAlignment::Center : TKernAlignment::Left);
        // Only time columns can be edited.
        column->ColReadOnly = !shape.Time;
        ++next;
    }
    while (columns.Count() > next) columns.Delete(columns.Count() - 1);
    columns.EndUpdate();
    grdPraesenz->FixedRowsBand().update();
    PlaceStrips();
}

// The label strips lie under their grid's day columns, scrolled with them.
void TfrmWochenLeistList::PlaceStrips() {
    TxonKernGrid& main = theGrid->Grid();
    const std::vector<wochenleist::TDayGroup> groups = wochenleist::DayGroups(Shapes(main), "leist", main.GridLineWidth);
    // Grid and label panel have different parents, so both left edges are mapped to MainPanel and
    // subtracted. With the grid at 10 and the panel at 14 the offset is -4.
    const int mainOffset = theGrid->mapTo(MainPanel, QPoint(0, 0)).x() - pnlKontrolle->mapTo(MainPanel, QPoint(0, 0)).x();
    bool first = true;
    for (const wochenleist::TDayGroup& group : groups) {
        const int day = wochenleist::DayIndexOf(group.Day);
        // A group whose character gives no day index has no label and is passed over.
        if (day < 0) continue;
        // The group counts in shapes, without the fixed column, hence the 1. Scrolling can make
        // the result negative, which moves the label out on the left.
        const int left = mainOffset + theGrid->View().ColumnLeft(group.First + 1, *theGrid);
        // The row captions take the room left of the first day.
        if (first)
            for (QLabel* caption : {lblDiffPraesenz, lblSollzeit, lblDiffSollzeit})
                caption->resize(std::max(kCaptionWidth, left - 8), kLabelHeight);
        first = false;
        // Runs over consecutive row numbers, so the order of the row constants matters; the
        // presence row is placed separately below.
        for (int row = drDiffPraesenz; row <= drAbwesenheit; ++row) {
            QLabel* label = DayLabels[static_cast<size_t>(row)][static_cast<size_t>(day)];
            // Keeps y, which belongs to quePanelsMakeKernCurrent.
            label->move(left, label->y());
            // An absence text may reach beyond its day's width so that it can be read in full;
            // figures stay within their group.
            label->resize(row == drAbwesenheit ? std::max(group.Width, label->sizeHint().width()) : group.Width,
                          kLabelHeight);
        }
    }
    const wochenleist::TPresencePlan plan = wochenleist::PresenceColumns(Shapes(main), main.GridLineWidth);
    const int presenceOffset =
        grdPraesenz->mapTo(grpPraesenz, QPoint(0, 0)).x() - pnlPraesSummen->mapTo(grpPraesenz, QPoint(0, 0)).x();
    int column = 1;
    // Holds for each day the first grid column that shows it, with -1 for none. Counting starts at
    // 1 because of the fixed column, so a day whose first shape is the third in the plan gets 3.
    std::vector<int> firstOfDay(7, -1);
    for (const wochenleist::TPresenceColumn& shape : plan.Columns) {
        const int day = wochenleist::DayIndexOf(wochenleist::DayCharOf(shape.Expression, "praes"));
        if (day >= 0 && firstOfDay[static_cast<size_t>(day)] < 0) firstOfDay[static_cast<size_t>(day)] = column;
        ++column;
    }
    for (const wochenleist::TLabelPlace& place : plan.Labels) {
        QLabel* label = DayLabels[drPraesenz][static_cast<size_t>(place.Day)];
        // The planned place serves as a fallback when the grid has not been given that column yet,
        // for instance while its group is hidden and the build was skipped.
        const int first = firstOfDay[static_cast<size_t>(place.Day)];
        const int left = first > 0 && first < grdPraesenz->Grid().Columns().Count()
                             ? presenceOffset + grdPraesenz->View().ColumnLeft(first, *grdPraesenz)
                             : place.Left;
        label->setGeometry(left, 0, place.Width, kLabelHeight);
    }
}

std::optional<wochenleist::TDayGroup> TfrmWochenLeistList::GroupAt(TKernObjectGrid* grid, int column) {
    TxonKernGrid& g = grid->Grid();
    // The two grids differ in the prefix of their day expressions; the grouping itself is the
    // same.
    const std::string prefix = grid == theGrid ? "leist" : "praes";
    // The grid column is reduced by 1 to match the shapes. A group with First 2 and Count 2
    // therefore covers grid columns 3 and 4, and the fixed column 0 belongs to none.
    for (const wochenleist::TDayGroup& group : wochenleist::DayGroups(Shapes(g), prefix, g.GridLineWidth))
        if (column - 1 >= group.First && column - 1 < group.First + group.Count) return group;
    return std::nullopt;
}

bool TfrmWochenLeistList::JoinsNext(TKernObjectGrid* grid, int column) {
    const std::optional<wochenleist::TDayGroup> group = GroupAt(grid, column);
    // True for all cells of a group but its last: with First 2 and Count 2, column 3 joins column
    // 4, and column 4 joins nothing.
    return group && column < group->First + group->Count;
}

std::string TfrmWochenLeistList::DayHeaderOf(TKernObjectGrid* grid, int column) {
    const std::optional<wochenleist::TDayGroup> group = GroupAt(grid, column);
    // Both grids take the week from the services table. The group's width is passed along so the
    // header text can depend on the room.
    return group ? wochenleist::DayHeader(group->Day, tabellen::WeekStart(GetWochenContainer()), group->Width)
                 : std::string();
}

// Each cell of a group draws its part of the caption centred over the whole
// group; no line parts the group's cells.
void TfrmWochenLeistList::DrawDayHeader(TKernObjectGrid* grid, int column, const TKernRect& rect, ICanvas& canvas) {
    // Painted before the group test, so that header cells outside a day are blank too.
    canvas.FillRect(rect);
    const std::optional<wochenleist::TDayGroup> group = GroupAt(grid, column);
    if (!group) return;
    TxonKernGrid& g = grid->Grid();
    // The cells lie side by side, each with its grid line inside it.
    int before = 0;
    // Adds up the group's cells left of this one, which gives the distance back to the group's
    // left edge. Column 4 of a group that starts at column 3 with a width of 39 has 39 before it.
    for (int i = group->First + 1; i < column; ++i) before += g.Columns().GetItem(i)->GetWidth();
    TKernRect whole = rect;
    whole.Left = rect.Left - before;
    // The group's width also counts the lines between its cells, which here lie inside the cells.
    // A width of 79 over two cells with a line of 1 gives 78.
    whole.Right = whole.Left + group->Width - (group->Count - 1) * g.GridLineWidth;
    // The caption also covers the grid line towards the group's next cell.
    TKernRect clip = rect;
    if (JoinsNext(grid, column)) clip.Right += g.GridLineWidth;
    TKernDrawFlags flags;
    flags.Alignment = TKernAlignment::Center;
    flags.NoPrefix = true;
    const std::string header = DayHeaderOf(grid, column);
    auto* gridCanvas = dynamic_cast<IxonGridCanvas*>(&canvas);
    // Each cell draws the whole caption but shows only its own part; the parts meet because all of
    // them use the same full rectangle. A canvas without clipping gets the plain text.
    if (gridCanvas) gridCanvas->DrawTextClipped(header, whole, clip, flags);
    else canvas.DrawText(header, whole, flags);
    // A black line one pixel wide marks the left edge of a day; it is drawn by the group's first
    // cell only and runs one pixel past the cell's bottom.
    if (gridCanvas && column - 1 == group->First)
        gridCanvas->FillColored({rect.Left, rect.Top, rect.Left + 1, rect.Bottom + 1}, clBlack);
}

Currency TfrmWochenLeistList::ColumnSum(xongrid::TKernGridColumn* column, TKernSubscriber* subscriber,
                                        bool resubscribe, bool& handled) {
    // Stays false on the early exits, so the caller can tell a missing sum from a sum of 0.
    handled = false;
    TKernList* list = KernListHandle.GetList();
    if (!list) return Currency{};
    const std::string expression = column->KernProperties().GetExpression();
    int64_t sum = 0;
    try {
        for (int i = 0; i < list->Count(); ++i) {
            TTabellenZeile* row = RowOf(list->GetElement(i));
            if (!row) continue;
            TKernIndirectElement value;
            // Uses the same row method as the cells, so the sum is made of the values the cells
            // are built from. The subscriber is attached to each row's value, so a change in one
            // row renews the sum.
            row->SumWithExpression(expression, &value, subscriber, resubscribe ? RequestResubscribe : RequestReevaluate);
            auto* attribute = dynamic_cast<TKernAttribute*>(value.GetValue());
            if (!attribute || attribute->IsNull()) continue;
            sum += attribute->GetAsVariant().AsInt64();
        }
    } catch (const std::exception&) {
        // One failing row, for example for lack of a right, discards the whole sum; a partial sum
        // would look like a complete one.
        return Currency{};
    }
    handled = true;
    // The scaled form has four decimal places, so 90 minutes become 900000, which stands for
    // 90.0000.
    return Currency::FromScaled(sum * 10000);
}

// ------------------------------------------------------------ handlers

void TfrmWochenLeistList::MoveWeek(int days) {
    TWochenLeistContainer* table = GetWochenContainer();
    // Without a table or a date there is nothing to count from, and the click has no effect.
    if (!table || table->DatumMember()->IsNull()) return;
    // A date value counts in days, so adding 7 or -7 keeps the weekday. Writing the attribute
    // notifies the queues, which bring the presence table and the labels along.
    table->DatumMember()->SetAsDate(table->DatumMember()->GetAsDateTime() + days);
}

void TfrmWochenLeistList::btnPrevWeekClick() { MoveWeek(-7); }
void TfrmWochenLeistList::btnNextWeekClick() { MoveWeek(7); }

TKernElement* TfrmWochenLeistList::GridNewRow(TKernObjectGrid* grid) {
    // The cast gives both branches of the choice a common type. If the grid's table is missing,
    // null is returned and no row is created.
    TTabellenContainer* table = grid == theGrid ? static_cast<TTabellenContainer*>(GetWochenContainer()) : praesenz_;
    return table ? table->CreateZeile(nullptr) : nullptr;
}

void TfrmWochenLeistList::GridDblClick(TKernObjectGrid* grid) {
    TKernGridCellEditing* editing = grid == theGrid ? theGridEditing : grdPraesenzEditing;
    // An open cell editor is closed before the current row is read.
    editing->CloseEditor(true);
    TxonKernGrid& g = grid->Grid();
    // The fixed column and positions past the last column have no expression to follow.
    if (g.Col() < 1 || g.Col() >= g.Columns().Count()) return;
    const std::string expression = g.Columns().GetItem(g.Col())->KernProperties().GetExpression();
    TTabellenZeile* row = RowOf(g.GetCurrentElement());
    if (!row) return;
    int32_t day = 0;
    std::string detail;
    try {
        row->ParseExpression(expression, day, detail);
    } catch (const std::exception&) {
        // Columns that name no day, which the row cannot parse, simply open nothing.
        return;
    }
    TTabellenContainer* table = row->ownerObject();
    TProjektbearbeiter* employee = table ? table->GetBearbeiter() : nullptr;
    if (!employee) return;
    const TDateTime monday = tabellen::WeekStart(table);
    TKernObjectList* containers = employee->ContainersMember();
    for (int i = 0; i < containers->Count(); ++i) {
        auto* services = dynamic_cast<TLeistungContainer*>(containers->GetKernObject(i));
        auto* role = services ? dynamic_cast<TWrapperLinkRolle*>(services->RolleObject()) : nullptr;
        // Of the employee's containers only those of the right class whose role has this
        // expression qualify; letter case does not matter.
        if (!role || text::LowerCase(role->EintraegeExpMember()->GetAsString()) != "offeneleistungen") continue;
        // A day column limits the range to that day, so day 2 sets both ends to Monday + 2. A
        // negative day takes the whole week, from Monday to Monday + 6.
        services->VonDatumMember()->SetAsDate(day < 0 ? monday : monday + day);
        services->BisDatumMember()->SetAsDate(day < 0 ? monday + 6 : monday + day);
        // The hook may be unset; the dates are stored in the container even then. The loop goes
        // on, so several matching containers are opened one after another.
        if (OpenInFurtherWindow()) OpenInFurtherWindow()(services);
    }
}

// ------------------------------------------------------------ display queues

void TfrmWochenLeistList::queFollowPraesenzMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    // Subscriptions are placed only on a resubscribing pass; on a reevaluation the earlier ones
    // still stand. The other queue handlers follow the same pattern.
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Placed before the null test, so that a container set later still wakes the queue. It asks
    // for resubscription because the members watched below belong to the old table.
    if (watch) hdlContainer.GetPublisher()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TWochenLeistContainer* table = GetWochenContainer();
    if (!table || !praesenz_) return;
    if (watch) {
        table->DatumMember()->DefaultSubscribe(watch, RequestReevaluate);
        table->ParentEintragMember()->DefaultSubscribe(watch, RequestReevaluate);
    }
    TKernObject* employee = table->ParentEintragMember()->GetKernObject();
    // Employee and date are written only if they differ, which keeps a repeated pass from raising
    // change events for nothing.
    if (praesenz_->ParentEintragMember()->GetKernObject() != employee)
        praesenz_->ParentEintragMember()->SetKernObject(employee);
    // A null date in the services table leaves the presence date as it was.
    if (!table->DatumMember()->IsNull() &&
        (praesenz_->DatumMember()->IsNull() ||
         praesenz_->DatumMember()->GetAsDateTime() != table->DatumMember()->GetAsDateTime()))
        praesenz_->DatumMember()->SetAsDate(table->DatumMember()->GetAsDateTime());
    // Headers and cells depend on the week but are painted without a subscription to it, so they
    // are repainted from here.
    theGrid->FixedRowsBand().update();
    theGrid->View().viewport()->update();
    grdPraesenz->FixedRowsBand().update();
    grdPraesenz->View().viewport()->update();
}

void TfrmWochenLeistList::quePanelsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Both settings are read with the subscriber, so switching one of them lays out the panels
    // again.
    const bool target = GetBoolProperty("ShowSollzeit", watch);
    const bool presence = GetBoolProperty("ShowPraesenzList", watch);
    // Must be read before setVisible changes it; it decides below whether the presence columns
    // have to be built.
    const bool wasHidden = grpPraesenz->isHidden();
    grpPraesenz->setVisible(presence);
    grpKontrolle->setVisible(presence || target);
    std::vector<std::pair<bool, std::vector<QWidget*>>> rows;
    std::vector<QWidget*> diffPresence{lblDiffPraesenz}, targets{lblSollzeit}, diffTarget{lblDiffSollzeit}, absences;
    for (int day = 0; day < 7; ++day) {
        diffPresence.push_back(DayLabels[drDiffPraesenz][static_cast<size_t>(day)]);
        targets.push_back(DayLabels[drSollzeit][static_cast<size_t>(day)]);
        diffTarget.push_back(DayLabels[drDiffSollzeit][static_cast<size_t>(day)]);
        absences.push_back(DayLabels[drAbwesenheit][static_cast<size_t>(day)]);
    }
    // Each entry couples a condition with the widgets of one row, in order from top to bottom.
    rows = {{presence, diffPresence}, {target, targets}, {target, diffTarget}, {target, absences}};
    int top = 0;
    for (auto& [shown, widgets] : rows) {
        for (QWidget* widget : widgets) {
            widget->setVisible(shown);
            widget->move(widget->x(), top);
        }
        // Hidden rows take no height, so the rest closes up. Presence alone gives 17 pixels,
        // targets alone 51 and both 68; the group box gets 20 more.
        if (shown) top += kLabelHeight;
    }
    pnlKontrolle->setFixedHeight(top);
    grpKontrolle->setFixedHeight(top + 20);
    // BuildPresenceColumns did nothing while the group was hidden, so changes to the services grid
    // since then are caught up here.
    if (presence && wasHidden) BuildPresenceColumns();
    // Needed even when the columns were not rebuilt, since rows may have become visible or moved.
    PlaceStrips();
}

void TfrmWochenLeistList::quePraesSummenMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    // DayControls gets both tables and the subscriber, so a change in services or presence runs
    // this again. The result is indexed from 0 to 6 and must have an entry for each day.
    const std::vector<TDayControl> days =
        wochenleist::DayControls(GetWochenContainer(), praesenz_, resubscribe ? subscriber : nullptr, false);
    for (size_t day = 0; day < 7; ++day) {
        DayLabels[drPraesenz][day]->setText(ToQString(MinutesText(days[day].Presence)));
        DayLabels[drDiffPraesenz][day]->setText(ToQString(MinutesText(days[day].PresenceDifference())));
    }
}

void TfrmWochenLeistList::queSollzeitMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // When targets are switched off, just the setting is watched and no target is computed;
    // switching it on runs the queue again.
    if (!GetBoolProperty("ShowSollzeit", watch)) return;
    // Targets do not involve the presence table, so null is passed for it and only the target
    // fields are used.
    const std::vector<TDayControl> days = wochenleist::DayControls(GetWochenContainer(), nullptr, watch, true);
    for (size_t day = 0; day < 7; ++day) {
        DayLabels[drSollzeit][day]->setText(ToQString(MinutesText(days[day].Target)));
        DayLabels[drDiffSollzeit][day]->setText(ToQString(MinutesText(days[day].TargetDifference())));
        QLabel* absence = DayLabels[drAbwesenheit][day];
        absence->setText(ToQString(days[day].Absences));
        // The label grows to fit its new text, which may be wider than the day. That also changes
        // the height, so the common row height is set again afterwards.
        absence->adjustSize();
        absence->setFixedHeight(kLabelHeight);
    }
}

TFormClass WochenLeistListFormClass() { return ProvidedFormClass<TfrmWochenLeistList>(); }

}  // namespace kalmor
