/*
 * Runs the list form of services: the entry grid, with optional panels above it for the work
 * timer, presence times, a two-week overview and the target time. SetRootObject restarts the queue
 * quePanels, whose handler decides which panels the current container gets, shows or hides them,
 * and switches the queues of the week and target panels on or off with them. Those handlers
 * subscribe to the members they read, so a change of root, date or services fills the panels
 * again. The timer panel runs on a re-armed event-loop timer and always works on the timer object
 * held in hdlTimer. newRowEntry_ links the grid, which creates an entry in its last row, with the
 * event filter, which can give that entry up again.
 */
#include "gui/business/services/frmLeistungList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <chrono>

#include "app/dbmQorU.h"
#include "base/Text.h"
#include "binding/QorKernFilters.h"
#include "binding/xonKernCombo.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// Light green, the row of the service the timer runs on.
constexpr int32_t kTimerRowColor = 0x80FF80;

// Returns the widget it was given, so that a control can be created, named and stored in one
// expression without losing its concrete type.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A service whose timer seconds are null counts as 0, so callers can add the elapsed seconds
// without a check of their own.
int32_t TimerSecondsOf(TOffeneLeistung* s) {
    return s->timerSekundenMember()->IsNull() ? 0 : s->timerSekundenMember()->GetAsInteger();
}

// The week overview's cells: right-aligned with a margin of 2, the header
// row centred.
class WeekCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Row 0 is an ordinary table row that serves as the header, since BuildWeekOverview hides
        // the real headers; that is why the row number decides the alignment.
        option->displayAlignment = (index.row() == 0 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter;
        if (index.row() != 0) option->rect.adjust(0, 0, -2, 0);
    }
};

}  // namespace

TfrmLeistungList::TfrmLeistungList()
    : quePanels(this), queWoche(this), queSollzeit(this), timerLoop_(std::make_unique<TQtToolkit>()) {
    setObjectName("frmLeistungList");
    QWidget* view = &theGrid->View();
    // The combo lives in the grid's view and starts hidden; it is reached through ColumnEditors.
    cmbBearbeiter = Named(new TKernCombo(view, "cmbBearbeiter"), "cmbBearbeiter");
    cmbBearbeiter->hide();
    {
        xongrid::TKernGridColumn* column = cmbBearbeiter->Combo().Columns().Add();
        column->KernProperties().SetExpression("self");
        column->SetWidth(200);
        cmbBearbeiter->Combo().SetLookupExpression("self");
    }
    cmbTaetigkeit = NewActivityCombo("cmbTaetigkeit", "taetigkeitenlookup");
    cmbTaetigkeitOpen = NewActivityCombo("cmbTaetigkeitOpen", "taetigkeitenlookupOpen");
    // The keys must equal the column expressions in DesignColumns. Renaming an expression there
    // without changing it here leaves its column without this combo. The project and phase combos
    // are not created here and must already exist at this point.
    ColumnEditors = {{"projekt", cmbProjekt}, {"phase", cmbPhase}, {"bearbeiter", cmbBearbeiter}, {"typ", cmbTaetigkeit}};

    hdlCurrentLeistung.SetName("hdlCurrentLeistung");
    hdlCurrentLeistung.SetKernHandle(&KernListHandle);
    hdlCurrentLeistung.SetExpression("self");
    hdlTimer.SetName("hdlTimer");
    hdlTimer.SetExpression("self");
    hdlPraesenzZeiten.SetName("hdlPraesenzZeiten");
    hdlPraesenzZeiten.SetKernHandle(&hdlContainer);
    hdlPraesenzZeiten.SetExpression("praesenzEintraege");
    cmpPraesenz.SetExpression("von");
    cmpPraesenz.SetOrder(coAscending);
    hdlPraesenzZeiten.SetKernComparer(&cmpPraesenz);
    // Both handles stay off until SetRootObject has a container of services to work on.
    hdlPraesenzZeiten.SetEnabled(false);
    hdlTimer.SetEnabled(false);

    pnlTimerPraesenz = Named(new QWidget(this), "pnlTimerPraesenz");
    pnlTimerPraesenz->setFixedHeight(128);
    BuildTimerGroup();
    BuildPraesenzGroup();
    BuildWeekOverview();
    BuildSollzeit();
    // Relies on the form already having a vertical box layout with at least one item. Indexes 1 to
    // 3 put the panels below that first item in the order timer and presence, week, target time.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(1, pnlTimerPraesenz);
    layout->insertWidget(2, grpWoche);
    layout->insertWidget(3, pnlSollzeit);
    // Hidden until quePanelsMakeKernCurrent has decided what the container shows, so no empty
    // panel appears before a root is set.
    for (QWidget* panel : std::initializer_list<QWidget*>{pnlTimerPraesenz, grpWoche, pnlSollzeit}) panel->hide();

    // Gives the way back from the presence grid to the services; the caption of the presence group
    // tells the user about this shortcut.
    auto* focusList = new QAction(this);
    focusList->setShortcut(QKeySequence(Qt::ALT | Qt::Key_L));
    focusList->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(focusList, &QAction::triggered, this, [this] { theGrid->View().setFocus(); });
    addAction(focusList);

    // Only a starting value: tmrTimerTimer sets a new interval before each time it enables the
    // timer.
    tmrTimer.Interval = std::chrono::milliseconds(500);
    tmrTimer.OnTimer = [this] { Guarded([this] { tmrTimerTimer(); }); };
    // The form's own loop is the default; SetTimerEventLoop can put another in its place.
    tmrTimer.SetEventLoop(timerLoop_.get());

    quePanels.Name = "quePanels";
    quePanels.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { quePanelsMakeKernCurrent(s, r); };
    queWoche.Name = "queWoche";
    queWoche.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queWocheMakeKernCurrent(s, r); };
    queSollzeit.Name = "queSollzeit";
    queSollzeit.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queSollzeitMakeKernCurrent(s, r); };
    // The queues start switched off, as their handlers read the root object. SetRootObject turns
    // on the first, and its handler turns on the other two when their panels are shown.
    quePanels.SetActive(false);
    queWoche.SetActive(false);
    queSollzeit.SetActive(false);

    // Without a GUI helper the answer is false, the same as No. TimerStart and TimerStop hand this
    // function to ConfirmOldTimer, and a refusal there leads to CancelTimer.
    AskOldTimer = [](const std::string& message) {
        InterfacePtr<IGuiHelper> gui = GetGuiHelper();
        return gui && gui->MsgBox(message, GetTranslatedAppTitle(), {TMsgButtons::YesNo, TMsgIcon::Question, 0}) ==
                          TMsgAnswer::Yes;
    };

    // The service the timer runs on is light green.
    rndFirstColumn.OnGetColor = [this, inherited = rndFirstColumn.OnGetColor](
                                    TKernElement* element, const std::string& expression, TKernSubscriber* subscriber) {
        // The previous colour handler is copied into the lambda before it is replaced, so rows
        // without the timer keep their usual colour.
        if (TLeistungTimer* timer = Timer()) {
            // The subscription is made before the row is compared, so rows that are not green now
            // are also coloured again when the timer moves to them.
            if (subscriber) timer->leistungMember()->DefaultSubscribe(subscriber, RequestReevaluate);
            TKernElement* row = element ? element->GetValue() : nullptr;
            if (row && row == timer->leistungObject()) return kTimerRowColor;
        }
        return inherited ? inherited(element, expression, subscriber) : 0;
    };

    TxonKernGridEditor& editor = theGridEditing->Editor();
    editor.OnNewAtEnd = [this](TxonKernCustomGrid*) -> TKernElement* {
        // Remembers the entry just made, so that Escape can delete it again; see eventFilter and
        // DiscardNewRowEntry.
        newRowEntry_ = GridNewAtEnd();
        return newRowEntry_;
    };
    // The filter sits on the application because keys typed into a cell editor go to that child
    // widget and not to the form. The destructor must remove it again.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TfrmLeistungList::~TfrmLeistungList() {
    // The timer and the queues stop first, because their handlers use controls and handles that
    // are about to go.
    tmrTimer.SetEnabled(false);
    quePanels.SetActive(false);
    queWoche.SetActive(false);
    queSollzeit.SetActive(false);
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    // The handles and the comparer are members of the form and are destroyed before its child
    // widgets, which Qt deletes in the base destructor. Grid, labels and handlers are therefore
    // detached here, or they would keep pointers to destroyed members.
    grdPraesenzEditing->Editor().OnNewAtEnd = nullptr;
    grdPraesenz->Grid().SetKernHandle(nullptr);
    for (TKernLabel* label : {lblPraesenzzeit, lblLeistungen, lblDifferenz}) label->SetElement(nullptr);
    hdlPraesenzZeiten.SetKernComparer(nullptr);
    theGridEditing->Editor().OnNewAtEnd = nullptr;
}

std::vector<TDesignColumn> TfrmLeistungList::DesignColumns() {
    const auto left = TKernAlignment::Left, right = TKernAlignment::Right;
    // The renderer is given by name, and an empty name means that none is asked for. Captions are
    // translated here, so they follow the language in force when the columns are built.
    auto column = [](const char* expression, const char* caption, int width, TKernAlignment alignment, bool summed,
                     const char* renderer) {
        TDesignColumn c;
        c.Expression = expression;
        c.Caption = Translate(caption);
        c.Width = width;
        c.Alignment = alignment;
        c.Summed = summed;
        c.RendererName = renderer;
        return c;
    };
    // Other code depends on these expressions: ColumnEditors is keyed by four of them, and the sum
    // handler in FormCreate looks for "minutenInt".
    return {column("projekt", "Projekt", 80, left, false, ""),
            column("phase", "Phase", 80, left, false, ""),
            column("datum", "Datum", 80, left, false, ""),
            column("bearbeiter", "Bearbeiter", 90, left, false, ""),
            column("typ", "Tätigkeit", 90, left, false, ""),
            column("text", "Text", 220, left, false, ""),
            column("minutenInt", "Aufwand", 60, right, true, "dbmQOR.MinuteRenderer"),
            column("ansatzint", "Ansatz", 64, right, false, "dbmQOR.TwoDigitCurrencyRenderer"),
            column("wertInt", "Honorar", 80, right, true, "dbmQOR.ProjektEintragWertRenderer")};
}

void TfrmLeistungList::FormCreate() {
    // Without the data module the employee combo simply gets no lookup handle here.
    if (TdbmQOR* module = dbmQOR()) cmbBearbeiter->Combo().SetLookupHandle(&module->hdlBearbeiterCurrentUser);
    TfrmProjektEintragList::FormCreate();
    TxonKernGrid& grid = theGrid->Grid();
    grid.SetAddMode(TxonAddMode::amPermanent);
    // The sum of minutes shows as minutes do.
    grid.DefaultOnGetSumAsString = [inherited = grid.DefaultOnGetSumAsString](
                                       TKernDirectElement* sum, int32_t representation, const std::string& expression) {
        if (auto* minutes = dynamic_cast<TBANumeric*>(sum); minutes && text::SameText(expression, "minutenInt"))
            return FormatMinutes(1, minutes->GetAsFloat());
        return inherited ? inherited(sum, representation, expression) : sum->GetStringRepresentation(1);
    };
    // Each of the 3 by 9 cells needs its item now, because queWocheMakeKernCurrent uses item()
    // without checking for null. Column 0 holds the week, columns 1 to 7 the days from Monday,
    // column 8 the total.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 9; ++column) grdWoche->setItem(row, column, new QTableWidgetItem);
    grdWoche->item(0, 0)->setText(Q(Translate("Woche")));
    const char* days[] = {"tag_MO", "tag_DI", "tag_MI", "tag_DO", "tag_FR", "tag_SA", "tag_SO"};
    const char* german[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    for (int d = 0; d < 7; ++d) {
        // A dictionary without the day names shows the German ones.
        const std::string name = Translate(days[d]);
        grdWoche->item(0, d + 1)->setText(Q(name == days[d] ? german[d] : name));
    }
    grdWoche->item(0, 8)->setText(Q(Translate("Total")));
}

// Passing null goes back to the form's own loop.
void TfrmLeistungList::SetTimerEventLoop(IEventLoop* loop) { tmrTimer.SetEventLoop(loop ? loop : timerLoop_.get()); }

// ------------------------------------------------------------ the panels

void TfrmLeistungList::BuildTimerGroup() {
    grpTimer = Named(new QGroupBox(Q(Translate("Timer")), pnlTimerPraesenz), "grpTimer");
    grpTimer->setGeometry(10, 2, 300, 122);
    lblTimerLeistung = Named(new QLabel(grpTimer), "lblTimerLeistung");
    lblTimerLeistung->setGeometry(10, 22, 280, 34);
    lblTimerLeistung->setWordWrap(true);
    lblTimerLeistung->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto button = [this](const char* name, const char* hint, const char* glyph, int left) {
        auto* b = Named(new QToolButton(grpTimer), name);
        b->setToolTip(Q(Translate(hint)));
        b->setText(QString::fromUtf8(glyph));
        b->setAutoRaise(true);
        b->setGeometry(left, 64, 40, 40);
        QFont font = b->font();
        font.setPointSize(font.pointSize() + 8);
        b->setFont(font);
        return b;
    };
    // Start and Running share the place at left 10 and both call TimerStart. RefreshTimer shows
    // exactly one of them, depending on whether the timer has a service.
    btnTimerStart = button("btnTimerStart", "Timer starten (Ctrl-T)", "▶", 10);
    btnTimerRunning = button("btnTimerRunning", "Timer Leistung wechseln (Ctrl-T)", "●", 10);
    btnTimerRunning->setStyleSheet("QToolButton { color: #1a8f1a; }");
    btnTimerRunning->hide();
    btnTimerStop = button("btnTimerStop", "Timer stoppen (Ctrl-Alt-T)", "■", 54);
    edtTimer = Named(new QLineEdit(grpTimer), "edtTimer");
    edtTimer->setReadOnly(true);
    edtTimer->setAlignment(Qt::AlignRight);
    edtTimer->setGeometry(110, 72, 80, 24);
    QFont bold = edtTimer->font();
    bold.setBold(true);
    edtTimer->setFont(bold);
    const QString adjust = Q(Translate("aktuellen Timerstand anpassen"));
    // The two arrows are 12 pixels high each and together fill the 24 pixels of edtTimer: 72 to 84
    // and 84 to 96.
    btnTimerUp = Named(new QToolButton(grpTimer), "btnTimerUp");
    btnTimerUp->setArrowType(Qt::UpArrow);
    btnTimerUp->setGeometry(192, 72, 18, 12);
    btnTimerUp->setToolTip(adjust);
    btnTimerDown = Named(new QToolButton(grpTimer), "btnTimerDown");
    btnTimerDown->setArrowType(Qt::DownArrow);
    btnTimerDown->setGeometry(192, 84, 18, 12);
    btnTimerDown->setToolTip(adjust);
    connect(btnTimerStart, &QToolButton::clicked, this, [this] { Guarded([this] { TimerStart(); }); });
    connect(btnTimerRunning, &QToolButton::clicked, this, [this] { Guarded([this] { TimerStart(); }); });
    connect(btnTimerStop, &QToolButton::clicked, this, [this] { Guarded([this] { TimerStop(); }); });
    connect(btnTimerUp, &QToolButton::clicked, this, [this] { Guarded([this] { TimerAdjust(1); }); });
    connect(btnTimerDown, &QToolButton::clicked, this, [this] { Guarded([this] { TimerAdjust(-1); }); });
    actTimerStart = new QAction(this);
    actTimerStart->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    actTimerStop = new QAction(this);
    actTimerStop->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    // The actions belong to the form and not to the group, so the shortcuts also work while the
    // focus is in the grid.
    for (QAction* action : {actTimerStart, actTimerStop}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    // Hiding the group does not switch off the form's shortcuts, so both handlers check that it is
    // visible. The buttons need no such check, as they vanish with the group.
    connect(actTimerStart, &QAction::triggered, this, [this] { Guarded([this] { if (grpTimer->isVisible()) TimerStart(); }); });
    connect(actTimerStop, &QAction::triggered, this, [this] { Guarded([this] { if (grpTimer->isVisible()) TimerStop(); }); });
}

void TfrmLeistungList::BuildPraesenzGroup() {
    grpPraesenz = Named(new QGroupBox(Q(Translate("&Präsenzzeit (Wechsel zur Leistungsliste mit Alt-L)")), pnlTimerPraesenz),
                        "grpPraesenz");
    grpPraesenz->setGeometry(320, 2, 430, 122);
    // Stays null when the renderer is not found; the sums then show in their default form.
    TKernAsStringRenderer* minutes = renderers_.Find("dbmQOR", "MinuteRenderer");
    // Each value label only gets its expression here. The container it is evaluated on is set, or
    // taken away, in quePanelsMakeKernCurrent.
    auto sum = [&](const char* caption, const char* name, int top, const char* expression) {
        auto* label = Named(new QLabel(Q(Translate(caption)), grpPraesenz), (std::string(name) + "Caption").c_str());
        label->setGeometry(10, top, 80, 18);
        auto* value = new TKernLabel(grpPraesenz, name);
        value->setObjectName(name);
        value->setGeometry(90, top, 50, 18);
        value->Alignment = TKernAlignment::Right;
        value->KernProperties().SetExpression(expression);
        if (minutes) value->KernProperties().SetRenderer(minutes);
        return value;
    };
    lblPraesenzzeit = sum("Präsenzzeit:", "lblPraesenzzeit", 24, "praesenzeintraege.list->oclAsType(PraesenzZeit).minuten->sum");
    lblLeistungen = sum("Leistungen:", "lblLeistungen", 46, "vonleistungen.list->oclAsType(Leistung).minutenInt->sum");
    // Presence minus services: 480 minutes present and 450 minutes of services give 30 minutes not
    // yet accounted for. A negative result means more services than presence.
    lblDifferenz = sum("Differenz:", "lblDifferenz", 68,
                       "praesenzEintraege.list->oclAsType(PraesenzZeit).minuten->sum - "
                       "vonleistungen.list->oclAsType(Leistung).minutenint->sum");
    grdPraesenz = Named(new TKernObjectGrid(grpPraesenz, "grdPraesenz"), "grdPraesenz");
    grdPraesenz->setGeometry(150, 18, 272, 98);
    grdPraesenzEditing = new TKernGridCellEditing(grdPraesenz->View());
    TxonKernGrid& grid = grdPraesenz->Grid();
    grid.DefaultRowHeight = 17;
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing | goTabs |
                    goAlwaysShowEditor);
    xongrid::TKernGridColumns& columns = grid.Columns();
    columns.BeginUpdate();
    // This narrow first column has no expression; SetFixedCols(1) below makes it the fixed column
    // at the left edge.
    columns.Add()->SetWidth(12);
    TKernAsStringRenderer* time = renderers_.Find("dbmQOR", "rndPraesTime");
    for (auto [expression, caption, width] : {std::tuple{"von", "Von_t", 52}, std::tuple{"bis", "Bis_t", 52},
                                             std::tuple{"text", "Text", 140}}) {
        xongrid::TKernGridColumn* column = columns.Add();
        column->KernProperties().SetExpression(expression);
        column->Title().SetCaption(Translate(caption));
        column->SetWidth(width);
        // Only "von" and "bis" are times; "text" keeps the default rendering.
        if (time && std::string(expression) != "text") column->KernProperties().SetRenderer(time);
    }
    columns.EndUpdate();
    grid.SetFixedCols(1);
    grid.SetAddMode(TxonAddMode::amPermanent);
    grid.SetKernHandle(&hdlPraesenzZeiten);
    // The grid asks this handler for the object of its new last row; a null result means that no
    // entry was made.
    grdPraesenzEditing->Editor().OnNewAtEnd = [this](TxonKernCustomGrid*) -> TKernElement* { return PraesenzNewAtEnd(); };
    grid.OnDblClick = [this](TxonKernCustomGrid*) {
        if (auto* time = dynamic_cast<TKernObject*>(grdPraesenz->Grid().GetCurrentElement())) OpenObject(time);
    };
    actPraesenzLoeschen = new QAction(Q(Translate("Präsenzzeit löschen")), grdPraesenz);
    grdPraesenz->View().setContextMenuPolicy(Qt::CustomContextMenu);
    // The item's state is worked out at each opening, because the right to delete can differ from
    // one presence time to the next. It refers to the grid's current row.
    connect(&grdPraesenz->View(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        auto* time = dynamic_cast<TPraesenzZeit*>(grdPraesenz->Grid().GetCurrentElement());
        actPraesenzLoeschen->setEnabled(time && time->CheckRight(BusinessSession(), kRightDelete, ""));
        // The menu lives only for this call, which blocks in exec. The action belongs to the grid
        // and so outlives it.
        QMenu menu;
        menu.addAction(actPraesenzLoeschen);
        menu.exec(grdPraesenz->View().viewport()->mapToGlobal(at));
    });
    connect(actPraesenzLoeschen, &QAction::triggered, this, [this] { Guarded([this] { PraesenzLoeschen(); }); });
}

void TfrmLeistungList::BuildWeekOverview() {
    grpWoche = Named(new QGroupBox(Q(Translate("Wochenübersicht")), this), "grpWoche");
    grpWoche->setFixedHeight(96);
    grdWoche = Named(new QTableWidget(3, 9, grpWoche), "grdWoche");
    // The size follows from the cells, 9 * 55 + 4 = 499 by 3 * 20 + 4 = 64 pixels, as the scroll
    // bars are off and all cells must fit. A change of the section sizes below must be made here
    // too.
    grdWoche->setGeometry(10, 20, 9 * 55 + 4, 3 * 20 + 4);
    grdWoche->horizontalHeader()->hide();
    grdWoche->verticalHeader()->hide();
    grdWoche->horizontalHeader()->setDefaultSectionSize(55);
    grdWoche->verticalHeader()->setDefaultSectionSize(20);
    grdWoche->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdWoche->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdWoche->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdWoche->setSelectionMode(QAbstractItemView::SingleSelection);
    grdWoche->setItemDelegate(new WeekCellDelegate(grdWoche));
    connect(grdWoche, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { Guarded([&] { grdWocheDblClick(row, column); }); });
}

void TfrmLeistungList::BuildSollzeit() {
    pnlSollzeit = Named(new QWidget(this), "pnlSollzeit");
    pnlSollzeit->setFixedHeight(44);
    // Captions and values come from the same helper; values start empty and right-aligned, and
    // queSollzeitMakeKernCurrent fills them.
    auto label = [this](const char* name, const std::string& caption, int left, int top, int width, bool right) {
        auto* l = Named(new QLabel(Q(caption), pnlSollzeit), name);
        l->setGeometry(left, top, width, 18);
        if (right) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    label("lblSollzeitCaption", Translate("Sollzeit:"), 10, 2, 70, false);
    lblSollzeit = label("lblSollzeit", "", 80, 2, 50, true);
    lblSollDatum = label("lblSollDatum", "", 140, 2, 80, false);
    label("lblArbeitszeitCaption", Translate("Arbeitszeit:"), 230, 2, 80, false);
    lblArbeitszeit = label("lblArbeitszeit", "", 310, 2, 50, true);
    label("lblSollDifferenzCaption", Translate("Differenz:"), 380, 2, 70, false);
    lblSollDifferenz = label("lblSollDifferenz", "", 450, 2, 50, true);
    lblAbwesenheiten = label("lblAbwesenheiten", "", 10, 22, 700, false);
}

void TfrmLeistungList::SetRootObject(TKernObject* root) {
    TfrmProjektEintragList::SetRootObject(root);
    const bool services = dynamic_cast<TLeistungContainer*>(GetRootObject()) != nullptr;
    // Panels still holds the answer for the previous root here. quePanelsMakeKernCurrent works it
    // out for the new one and sets this handle again.
    hdlPraesenzZeiten.SetEnabled(services && Panels.Praesenz);
    hdlTimer.SetEnabled(services);
    // Switching the queue off and on makes it start over for the new root, even if it was active
    // already.
    quePanels.SetActive(false);
    quePanels.SetActive(true);
}

void TfrmLeistungList::quePanelsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    // Subscriptions are placed only on a resubscribing run; on a plain re-evaluation the earlier
    // ones still hold, and watch is null so that none is added twice. The other two queue handlers
    // use the same pattern.
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) hdlContainer.GetPublisher()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    auto* container = dynamic_cast<TLeistungContainer*>(GetRootObject());
    Panels = LeistungListPanelsOf(container, watch);
    // Timer: the owner's, ticked once at once.
    grpTimer->setVisible(Panels.Timer);
    if (Panels.Timer) {
        // Container and owner are used without a check, so Panels.Timer must be true only for a
        // container of services whose parent is a TProjektbearbeiter.
        auto* owner = dynamic_cast<TProjektbearbeiter*>(container->GetParent());
        hdlTimer.SetEnabled(true);
        hdlTimer.SetRoot(owner->GetTimer());
        // Ticks at once, so that the display is right immediately and the timer is armed if a
        // service is already running.
        tmrTimerTimer();
    } else {
        // With the root gone Timer() returns null, so the refresh shows the start button and a
        // time of 0.
        tmrTimer.SetEnabled(false);
        hdlTimer.SetRoot(nullptr);
        RefreshTimer();
    }
    // The presence group moves to the left edge when no timer stands there; otherwise it follows
    // the timer group, which ends at 10 + 300 = 310.
    grpPraesenz->move(Panels.Timer ? 320 : 10, grpPraesenz->y());
    grpPraesenz->setVisible(Panels.Praesenz);
    hdlPraesenzZeiten.SetEnabled(Panels.Praesenz);
    // Taking the element away stops the sums from being evaluated for a panel nobody sees.
    for (TKernLabel* label : {lblPraesenzzeit, lblLeistungen, lblDifferenz})
        label->SetElement(Panels.Praesenz ? container : nullptr);
    pnlTimerPraesenz->setVisible(Panels.Timer || Panels.Praesenz);
    grpWoche->setVisible(Panels.Woche);
    // A hidden week panel has an inactive queue and so fetches no services.
    queWoche.SetActive(Panels.Woche);
    pnlSollzeit->setVisible(Panels.Sollzeit);
    queSollzeit.SetActive(Panels.Sollzeit);
}

// ------------------------------------------------------------ the timer

TLeistungTimer* TfrmLeistungList::Timer() {
    // Null when no root is set or its value is not a timer; callers treat this as "no timer".
    TKernElement* root = hdlTimer.GetRoot();
    return dynamic_cast<TLeistungTimer*>(root ? root->GetValue() : nullptr);
}

void TfrmLeistungList::tmrTimerTimer() {
    // The timer works as a single shot: off at each tick and on again only if a service is still
    // running. So it ends by itself once the service is gone.
    tmrTimer.SetEnabled(false);
    TLeistungTimer* timer = Timer();
    if (TOffeneLeistung* service = timer ? timer->leistungObject() : nullptr) {
        // The service is brought up to date first, because the interval below is computed from its
        // stored seconds together with those elapsed since.
        TLeistungTimer::UpdateLeistung();
        tmrTimer.Interval = std::chrono::milliseconds(
            TimerRestartMilliseconds(TimerSecondsOf(service), TLeistungTimer::ElapsedSekunden()));
        tmrTimer.SetEnabled(true);
    } else if (timer) {
        // There is a timer but no service on it any more, so nothing is left to count.
        TLeistungTimer::StopTimer();
    }
    RefreshTimer();
}

void TfrmLeistungList::RefreshTimer() {
    TLeistungTimer* timer = Timer();
    TOffeneLeistung* service = timer ? timer->leistungObject() : nullptr;
    lblTimerLeistung->setText(Q(TimerLabelText(timer)));
    btnTimerStart->setVisible(!service);
    btnTimerRunning->setVisible(service != nullptr);
    // Shows stored plus elapsed seconds: 120 stored and 35 elapsed give 155. The sum is made in 64
    // bits so that it cannot overflow 32.
    edtTimer->setText(Q(TimerTimeText(service ? int64_t{TimerSecondsOf(service)} + TLeistungTimer::ElapsedSekunden() : 0)));
    // Repaints the grid so that the light green row follows the timer.
    theGrid->View().viewport()->update();
}

void TfrmLeistungList::TimerStart() {
    // Only an open service can carry the timer; on any other row nothing is started and just the
    // display is refreshed.
    auto* current = dynamic_cast<TOffeneLeistung*>(CurrentRow());
    if (TLeistungTimer* timer = Timer(); current && timer) {
        // Serves for starting and for switching. When ConfirmOldTimer says no, the old run is
        // cancelled before the timer is set to the current service.
        if (!ConfirmOldTimer(timer, Now(), AskOldTimer)) TLeistungTimer::CancelTimer();
        TLeistungTimer::SetTimerLeistung(current);
        tmrTimerTimer();
    }
    RefreshTimer();
}

void TfrmLeistungList::TimerStop() {
    tmrTimer.SetEnabled(false);
    if (TLeistungTimer* timer = Timer()) {
        // A confirmed time is stopped in the regular way, a refused one is cancelled.
        if (ConfirmOldTimer(timer, Now(), AskOldTimer)) TLeistungTimer::StopTimer();
        else TLeistungTimer::CancelTimer();
    }
    // Looks at the state afresh instead of assuming that the stop worked: if the timer still has a
    // service, ticking goes on.
    tmrTimerTimer();
    RefreshTimer();
}

void TfrmLeistungList::TimerAdjust(int minutes) {
    if (!Timer()) return;
    // The arrows pass 1 or -1, which gives 60 or -60 seconds. Only the display is refreshed; a
    // tick already scheduled keeps its interval.
    TLeistungTimer::IncSekunden(60 * minutes);
    RefreshTimer();
}

// ------------------------------------------------------------ presence times

TKernObject* TfrmLeistungList::PraesenzNewAtEnd() {
    auto* container = dynamic_cast<TLeistungContainer*>(GetRootObject());
    auto* owner = container ? dynamic_cast<TProjektbearbeiter*>(container->GetParent()) : nullptr;
    // A presence time must belong to an employee, so without an owner no object is created and the
    // grid gets no row.
    if (!owner) return nullptr;
    auto* time = static_cast<TPraesenzZeit*>(container->GetKernSystem()->CreateNewObjectByExpressionName("PraesenzZeit"));
    time->SetbearbeiterObject(owner);
    // With the filter on and a from-date set, the entry gets that day, cut to the date without its
    // time; otherwise it gets today. A user looking at last Tuesday thus enters a time for last
    // Tuesday.
    const bool dated = container->FilteredMember()->GetAsBoolean() && !container->VonDatumMember()->IsNull();
    time->datumMember()->SetAsDateTime(dated ? DateOf(container->VonDatumMember()->GetAsDateTime()) : Today());
    // Exempts the new entry from the list's filter, so that it does not drop out of the grid while
    // it is still being filled in.
    if (auto* filter = dynamic_cast<TqorKernFilter*>(hdlPraesenzZeiten.GetKernFilter())) filter->SetAlwaysPass(time);
    return time;
}

void TfrmLeistungList::PraesenzLoeschen() {
    auto* time = dynamic_cast<TPraesenzZeit*>(grdPraesenz->Grid().GetCurrentElement());
    // Checks the right here as well, so the deletion does not depend on the state the menu item
    // had.
    if (!time || !time->CheckRight(BusinessSession(), kRightDelete, "")) return;
    time->DoDelete();
    // The call goes to the whole system, so it is not limited to the deleted presence time.
    if (TKernSystem* system = time->GetKernSystem()) system->UpdateDatabase();
}

// ------------------------------------------------------------ week overview

void TfrmLeistungList::queWocheMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // The week overview needs only a date filter container, unlike the other panels, which ask for
    // a container of services.
    auto* container = dynamic_cast<TDateFilterContainer*>(GetRootObject());
    if (!container) return;
    if (watch) {
        hdlContainer.GetPublisher()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
        container->VonDatumMember()->DefaultSubscribe(watch, RequestResubscribe);
        container->ParentEintragMember()->DefaultSubscribe(watch, RequestResubscribe);
        // Subscribing to both classes as a whole lets new and deleted services, open or billed,
        // reach the overview even if they are not in the fetched list.
        if (TKernSystem* system = container->GetKernSystem())
            for (const char* cls : {"OffeneLeistung", "VerrechneteLeistung"})
                if (TKernClass* extent = system->GetClassByExpressionName(cls))
                    extent->DefaultSubscribe(watch, RequestResubscribe);
    }
    const TDateTime day = container->VonDatumMember()->GetAsDateTime();
    // The list is created on the first run and then reused, so a re-evaluation finds the services
    // fetched earlier.
    if (!weekServices_) weekServices_.reset(TKernObjectList::CreateTypedList(container->GetKernSystem(), TLeistung::StaticClass()));
    // Services are fetched only when resubscribing. A plain re-evaluation, such as after a change
    // of minutes, sums up the same list again.
    if (resubscribe) FetchWeekOverviewServices(dynamic_cast<TProjektbearbeiter*>(container->GetParent()), day, weekServices_.get());
    // Here the subscriber is passed in both cases, in contrast to the subscriptions above.
    WeekOverview = WeekOverviewOf(day, weekServices_.get(), watch ? watch : subscriber);
    // Row 0 and column 0 are headings, hence the offsets of 1: Wednesday (d = 2) of the second
    // week (week = 1) goes to row 2, column 3.
    for (int week = 0; week < 2; ++week) {
        grdWoche->item(week + 1, 0)->setText(Q(std::to_string(WeekOverview.Week[week]) + " "));
        for (int d = 0; d < 7; ++d) grdWoche->item(week + 1, d + 1)->setText(Q(WeekOverviewCell(WeekOverview.Minutes[week][d], false)));
        grdWoche->item(week + 1, 8)->setText(Q(WeekOverviewCell(WeekOverview.Total[week], true)));
    }
}

void TfrmLeistungList::grdWocheDblClick(int row, int column) {
    const TDateTime day = WeekOverviewDayAt(WeekOverview, row, column);
    // Day 0 stands for a cell without a day, and a double click there changes nothing.
    if (day == 0) return;
    dtpVon->SetDate(day);
    // The handler is called explicitly, so that the jump takes the same path as a date picked by
    // hand.
    dtpVonChange();
}

// ------------------------------------------------------------ target time

void TfrmLeistungList::queSollzeitMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    auto* container = dynamic_cast<TLeistungContainer*>(GetRootObject());
    auto* owner = container ? dynamic_cast<TProjektbearbeiter*>(container->GetParent()) : nullptr;
    // Subscriptions come before the check for an owner, so a container without one is still
    // watched and the panel can fill later.
    if (watch && container) {
        hdlContainer.GetPublisher()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
        container->VonDatumMember()->DefaultSubscribe(watch, RequestResubscribe);
        container->VonLeistungenMember()->DefaultSubscribe(watch, RequestResubscribe);
    }
    if (!owner) return;
    const TDateTime day = container->VonDatumMember()->GetAsDateTime();
    const TSollzeitDay target = SollzeitOf(owner, day, container->VonLeistungenMember(), watch);
    lblSollDatum->setText(Q(DateToStr(day)));
    lblSollzeit->setText(Q(FormatMinutes(1, target.Soll)));
    lblArbeitszeit->setText(Q(FormatMinutes(1, target.Gearbeitet)));
    // Target minus work: 480 minutes due and 450 worked give 30 still missing, and a negative
    // value is time beyond the target. The sign runs the other way from the presence group's
    // difference, where the work is what is subtracted.
    lblSollDifferenz->setText(Q(FormatMinutes(1, target.Soll - target.Gearbeitet)));
    lblAbwesenheiten->setText(Q(target.Abwesenheiten));
}

// ------------------------------------------------------------ the new row

bool TfrmLeistungList::DiscardNewRowEntry() {
    auto* entry = dynamic_cast<TUserEintrag*>(newRowEntry_);
    // Forgotten before anything else happens, so a second call finds nothing and returns false.
    // The same result comes back if the entry is not a TUserEintrag or its state no longer counts
    // for query results.
    newRowEntry_ = nullptr;
    if (!entry || !KernBelongsToQueryResult(entry->GetPersistenceState())) return false;
    // Fetched before the deletion because it is needed afterwards to write the change.
    TKernSystem* system = entry->GetKernSystem();
    entry->DoDelete();
    if (system) system->UpdateDatabase();
    return true;
}

// Escape in the cell that made the entry gives it up (after the cell editor
// closed); a key that commits the cell or a click keeps it.
bool TfrmLeistungList::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // This filter sees the events of the whole application, so it does nothing further unless a
    // new entry is pending and a key or mouse button was pressed.
    if (newRowEntry_ && (type == QEvent::KeyPress || type == QEvent::MouseButtonPress)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Counts only events in the grid or in a widget inside it, such as an open cell editor. A
        // click elsewhere leaves the entry pending.
        if (widget && (widget == &theGrid->View() || theGrid->View().isAncestorOf(widget))) {
            // For a mouse press the key is 0, which matches none of the keys compared below.
            const int key = type == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
            // The deletion is queued, so the cell editor handles this Escape first and is not
            // pulled away in the middle of it. An Escape while another row is current falls into
            // the next branch and merely forgets the entry. Other keys, such as letters typed into
            // the cell, leave it pending.
            if (key == Qt::Key_Escape && CurrentRow() == newRowEntry_)
                QMetaObject::invokeMethod(this, [this] { Guarded([this] { DiscardNewRowEntry(); }); }, Qt::QueuedConnection);
            else if (type == QEvent::MouseButtonPress || key == Qt::Key_Escape || key == Qt::Key_Tab ||
                     key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up ||
                     key == Qt::Key_Down)
                newRowEntry_ = nullptr;
        }
    }
    // The event is not swallowed here; the inherited filter decides about it in each case.
    return TfrmProjektEintragList::eventFilter(watched, event);
}

TKernElement* TfrmLeistungList::CurrentRow() {
    TxonKernGrid& grid = theGrid->Grid();
    if (TKernElement* row = grid.GetCurrentElement()) return row;
    // The row the new row has just made is the list's last before the grid
    // moves onto it.
    TKernList* list = KernListHandle.GetList();
    // The row number can lie outside the list, for example -1 or, with five entries, 5; the result
    // is then null and the callers do nothing.
    const int row = grid.DataRow();
    TKernElement* element = list && row >= 0 && row < list->GetCount() ? list->GetElement(row) : nullptr;
    return element ? element->GetValue() : nullptr;
}

TFormClass LeistungListFormClass() { return ProvidedFormClass<TfrmLeistungList>(); }

}  // namespace kalmor
