/*
 * Builds the calendar page and keeps three things in step: the calendar container, the painted
 * view and the two-month navigator. Loading runs from the container through hdlContainer and
 * KernListHandle to the list adapter, whose callbacks insert, fill and remove events; edits in the
 * view come back through the Scheduler callbacks and are written to the activity. The view's
 * events and aktivitaeten_ are parallel lists, so an event's index is also its activity's index,
 * and both must change together. Choosing days or paging months writes the period back into the
 * container. While loading_ is set, the handlers for the view combo and the visible period ignore
 * the signals that restoring a calendar sets off.
 */
#include "gui/business/activities/frmAktivitaetListKalender.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "binding/KernGUIHandler.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "gui/business/activities/KalenderView.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/forms/ExplorerCommands.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

// The time of day is dropped here, so a date that goes through ToQDate and FromQDate comes back as
// its midnight.
QDate ToQDate(TDateTime date) { return QDate(GetYear(date), GetMonth(date), GetDay(date)); }
TDateTime FromQDate(QDate date) { return EncodeDate(date.year(), date.month(), date.day()); }

}  // namespace

// ------------------------------------------------------------ the navigator

TKalenderNavigator::TKalenderNavigator(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Only the foreground is set, so the background that MarkDays gives a marked weekend day does
    // not replace this colour.
    QTextCharFormat weekend;
    weekend.setForeground(QColor(0x8a, 0x1c, 0x1c));
    for (int i = 0; i < 2; ++i) {
        auto* month = new QCalendarWidget(this);
        month->setObjectName(i == 0 ? "calMonat1" : "calMonat2");
        month->setLocale(QLocale(QLocale::German, QLocale::Switzerland));
        month->setFirstDayOfWeek(Qt::Monday);
        month->setGridVisible(false);
        month->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
        month->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
        month->setWeekdayTextFormat(Qt::Saturday, weekend);
        month->setWeekdayTextFormat(Qt::Sunday, weekend);
        month->setFixedSize(230, 180);
        column->addWidget(month);
        months_[i] = month;
        // QCalendarWidget paints its days in an inner item view and the mouse events go to that
        // view's viewport, so the filter has to sit there. A filter on the calendar itself would
        // not see the clicks on days.
        if (auto* days = month->findChild<QAbstractItemView*>()) days->viewport()->installEventFilter(this);
        // The clicked signal carries the date but no modifier keys, so shift_ comes from the mouse
        // event that eventFilter saw just before.
        connect(month, &QCalendarWidget::clicked, this, [this](QDate date) {
            Guarded([this, date] { ChooseDay(FromQDate(date), shift_); });
        });
    }
    // Paging either month pages both; the period changes once.
    for (int i = 0; i < 2; ++i)
        connect(months_[i], &QCalendarWidget::currentPageChanged, this, [this, i](int year, int month) {
            Guarded([this, i, year, month] {
                // Setting the other month's page emits the same signal again from inside this
                // handler. Paging the top month to March sets the lower one to April; the nested
                // call then asks for March on top, which is already shown, and the chain ends. The
                // nested call finds paging_ set, so outer is false there: it leaves paging_ set
                // and reports nothing, and only the outermost call clears the flag and reports the
                // change. The connections are made in a second loop because the handler reaches
                // into both months_ entries.
                const QDate other = QDate(year, month, 1).addMonths(i == 0 ? 1 : -1);
                const bool outer = !paging_;
                paging_ = true;
                months_[1 - i]->setCurrentPage(other.year(), other.month());
                paging_ = !outer;
                if (outer && !showing_ && OnPeriodChanged) OnPeriodChanged();
            });
        });
    column->addStretch(1);
}

// The press and release are only observed; returning the base result lets the calendar handle them
// as usual. The filter runs before the view gets the event, so shift_ is current when the click is
// signalled.
bool TKalenderNavigator::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        shift_ = static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier;
    return QWidget::eventFilter(watched, event);
}

// The anchor is the last day chosen without extending, and 0 means there is none yet. Extending
// leaves it in place, so a range can be pulled to either side: choosing the 10th, then the 14th
// with Shift gives 10 to 14, and the 7th with Shift after that gives 7 to 10. The first choice of
// all sets the anchor even with Shift held. The two days are handed on in ascending order.
void TKalenderNavigator::ChooseDay(TDateTime day, bool extend) {
    day = DateOf(day);
    const TDateTime from = extend && anchor_ != 0 ? anchor_ : day;
    if (!extend || anchor_ == 0) anchor_ = day;
    if (OnDaysChosen) OnDaysChosen(std::min(from, day), std::max(from, day));
}

// The old marks have to be taken back by hand, because a calendar keeps a date's format until it
// is replaced. The remembered range is updated after the loop so that both months clear the same
// days.
void TKalenderNavigator::MarkDays(TDateTime first, TDateTime last) {
    first = DateOf(first);
    last = DateOf(last);
    QTextCharFormat plain;
    QTextCharFormat marked;
    marked.setBackground(palette().color(QPalette::Highlight).lighter(170));
    for (QCalendarWidget* month : months_) {
        for (TDateTime d = markedFirst_; d <= markedLast_; d += 1) month->setDateTextFormat(ToQDate(d), plain);
        // A single day shows as the selected date.
        if (last > first)
            for (TDateTime d = first; d <= last; d += 1) month->setDateTextFormat(ToQDate(d), marked);
    }
    markedFirst_ = first;
    // For a single day no mark was set, so the remembered range is made empty (last before first)
    // and the next call has nothing to clear. The initial values 0 and -1 do the same for the
    // first call.
    markedLast_ = last > first ? last : first - 1;
}

// Shows the pair without reporting a new period, since showing_ holds back OnPeriodChanged; a
// caller that wants the period recorded has to do that itself, as btnHeuteClick does.
void TKalenderNavigator::ShowMonth(TDateTime date) {
    showing_ = true;
    months_[0]->setCurrentPage(GetYear(date), GetMonth(date));
    const QDate next = QDate(GetYear(date), GetMonth(date), 1).addMonths(1);
    // Needed although paging the top month pages this one too: if the top already shows the wanted
    // month, it emits no signal. That is the case at the start, when both calendars still show the
    // current month.
    months_[1]->setCurrentPage(next.year(), next.month());
    showing_ = false;
}

// Selecting a new date turns a calendar to that date's month, which would leave the date's month
// in the lower calendar as well. ShowMonth therefore comes last and puts the date's month on top
// and the next one below.
void TKalenderNavigator::SetSelectedDate(TDateTime date) {
    for (QCalendarWidget* month : months_) month->setSelectedDate(ToQDate(date));
    ShowMonth(date);
}

TDateTime TKalenderNavigator::FirstVisible() const {
    // The period starts with the whole week that holds the 1st of the top month. With weeks from
    // Monday, March 2026 on top gives 23 February, as 1 March is a Sunday.
    return FirstDayOfWeek(EncodeDate(months_[0]->yearShown(), months_[0]->monthShown(), 1));
}

TDateTime TKalenderNavigator::LastVisible() const {
    // Adding 6 to the first day of the last week gives that week's final day. With April 2026
    // below, the 30th is a Thursday, its week starts on 27 April, and the result is 3 May.
    return FirstDayOfWeek(LastDayOfMonth(EncodeDate(months_[1]->yearShown(), months_[1]->monthShown(), 1))) + 6;
}

// ------------------------------------------------------------ the form

TfrmAktivitaetListKalender::TfrmAktivitaetListKalender()
    : AktivitaetListAdapter(this, "frmAktivitaetListKalender.AktivitaetListAdapter"), queEintraege(this) {
    setObjectName("frmAktivitaetListKalender");
    setWindowTitle(Tr("Aktivitäten-Kalender"));
    resize(980, 640);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(4);

    pnlControl = new QWidget(this);
    pnlControl->setObjectName("pnlControl");
    auto* control = new QHBoxLayout(pnlControl);
    control->setContentsMargins(0, 0, 0, 0);
    control->addWidget(new QLabel(Tr("Ansicht:"), pnlControl));
    cmbAnsicht = new QComboBox(pnlControl);
    cmbAnsicht->setObjectName("cmbAnsicht");
    // The position of each entry is used as the view's stored value: SetRootObject passes
    // kKalenderWoche or kKalenderMonat to setCurrentIndex, and cmbAnsichtChange writes the index
    // into the container. Reordering the entries would change the meaning of saved calendars.
    cmbAnsicht->addItem(Tr("Woche"));
    cmbAnsicht->addItem(Tr("Monat"));
    cmbAnsicht->setMinimumWidth(100);
    control->addWidget(cmbAnsicht);
    btnHeute = new QPushButton(Tr("Heute"), pnlControl);
    btnHeute->setObjectName("btnHeute");
    control->addWidget(btnHeute);
    control->addStretch(1);
    page->addWidget(pnlControl);

    auto* body = new QHBoxLayout;
    body->setSpacing(6);
    Scheduler = new TKalenderView(this);
    Scheduler->setObjectName("Scheduler");
    body->addWidget(Scheduler, 1);
    DateNavigator = new TKalenderNavigator(this);
    DateNavigator->setObjectName("DateNavigator");
    body->addWidget(DateNavigator);
    page->addLayout(body, 1);

    popScheduler = new QMenu(this);
    popScheduler->setObjectName("popScheduler");
    itmNeueAktivitaet = popScheduler->addAction(Tr("Neue Aktivität"));
    itmNeueAktivitaet->setObjectName("itmNeueAktivitaet");
    itmNeueAktivitaetSep = popScheduler->addSeparator();
    itmHeute = popScheduler->addAction(Tr("Heute"));
    itmHeute->setObjectName("itmHeute");

    // Connected after the combo is filled, because adding the first entry moves the current index
    // from -1 to 0 and would already call the handler.
    connect(cmbAnsicht, &QComboBox::currentIndexChanged, this,
            [this](int index) { Guarded([this, index] { cmbAnsichtChange(index); }); });
    connect(btnHeute, &QPushButton::clicked, this, [this] { Guarded([this] { btnHeuteClick(); }); });
    connect(itmHeute, &QAction::triggered, this, [this] { Guarded([this] { btnHeuteClick(); }); });
    connect(itmNeueAktivitaet, &QAction::triggered, this, [this] { Guarded([this] { SchedulerEnter(); }); });
    DateNavigator->OnDaysChosen = [this](TDateTime first, TDateTime last) { NavigatorDaysChosen(first, last); };
    DateNavigator->OnPeriodChanged = [this] { NavigatorPeriodChanged(); };
    Scheduler->OnEnter = [this] { Guarded([this] { SchedulerEnter(); }); };
    Scheduler->OnDelete = [this] { Guarded([this] { SchedulerDelete(); }); };
    Scheduler->OnEditRequest = [this](int index, int& maxLength) {
        // The answer starts as a refusal and becomes a yes only if the guarded call runs to its
        // end; OnEventChanged below works the same way.
        bool may = false;
        Guarded([&] { may = SchedulerEditRequest(index, maxLength); });
        return may;
    };
    Scheduler->OnEventDoubleClick = [this](int index) { Guarded([this, index] { SchedulerDblClick(index); }); };
    Scheduler->OnEventSelected = [this](int index) { Guarded([this, index] { SchedulerEventSelected(index); }); };
    Scheduler->OnEventChanged = [this](int index, const TKalenderEvent& event) {
        bool written = false;
        Guarded([&] { written = SchedulerEventChanged(index, event); });
        return written;
    };
    Scheduler->OnDragStart = [this] { SchedulerDragStart(); };
    Scheduler->OnDragEnd = [this] { SchedulerDragEnd(); };
    Scheduler->OnContextMenu = [this](QPoint global) { Guarded([this, global] { SchedulerContextMenu(global); }); };

    // The handles form a chain: hdlContainer holds the root object, KernListHandle evaluates
    // "eintraege" on it, and the adapter follows that list. Setting a new root on hdlContainer is
    // thus enough to exchange all the events.
    hdlContainer.SetName("hdlContainer");
    hdlContainer.SetExpression("self");
    KernListHandle.SetName("KernListHandle");
    KernListHandle.SetKernHandle(&hdlContainer);
    KernListHandle.SetExpression("eintraege");
    KernListHandle.SetAutoFirst(false);
    AktivitaetListAdapter.GetKernItemProperties().SetExpression("kalendervon");
    // The view is put into an update for the whole synchronisation, so that inserting, filling and
    // removing many events counts as one change.
    AktivitaetListAdapter.OnBeforeMakeUptodate = [this] { Scheduler->BeginUpdate(); };
    AktivitaetListAdapter.OnAfterMakeUptodate = [this] { Scheduler->EndUpdate(); };
    AktivitaetListAdapter.OnItemInserted = [this](int index, const std::string&, TKernElement* element) {
        ItemInserted(index, element);
    };
    AktivitaetListAdapter.OnItemChanged2 = [this](int index, const std::string&, TKernElement* element,
                                                  TKernSubscriber* subscriber, bool resubscribe) {
        ItemChanged(index, element, subscriber, resubscribe);
    };
    AktivitaetListAdapter.OnBeforeItemDeleted = [this](int index, const std::string&, TKernElement*) { ItemLeaving(index); };
    AktivitaetListAdapter.SetKernHandle(&KernListHandle);

    queEintraege.Name = "queEintraege";
    queEintraege.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        TCalendarContainer* calendar = Kalender();
        if (!calendar) return;
        // Two subscriptions with different effects: a change of the entries evaluates this again,
        // whereas a change of the container handle's value also renews the subscriptions, because
        // the entries member then belongs to another calendar.
        if (resubscribe) {
            calendar->EintraegeMember()->DefaultSubscribe(subscriber, RequestReevaluate);
            hdlContainer.GetPublisher()->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
        }
        // The list is fetched only to bring it up to date; the result is not needed here.
        KernListHandle.GetList();
    };
}

TfrmAktivitaetListKalender::~TfrmAktivitaetListKalender() {
    // Both must stop before the members are destroyed. Members go in reverse order of declaration,
    // so aktivitaeten_ is gone before the adapter, and a late adapter callback would work on a
    // dead vector.
    queEintraege.SetActive(false);
    AktivitaetListAdapter.SetKernHandle(nullptr);
    // A drag of its own that the form does not live to end.
    if (dragging_) KernGUIHandler().DraggedObjects().Clear();
}

void TfrmAktivitaetListKalender::FormCreate() { TProvidedFrm<TfrmObjectBase>::FormCreate(); }

void TfrmAktivitaetListKalender::showEvent(QShowEvent* event) {
    TProvidedFrm<TfrmObjectBase>::showEvent(event);
    if (TCalendarContainer* calendar = Kalender()) calendar->EintraegeMember()->Count();
    FocusFirstControl();
}

// Leaves the focus where it is while the view is not visible. showEvent can call it because the
// children of a widget are already marked visible when its show event arrives.
void TfrmAktivitaetListKalender::FocusFirstControl() {
    if (Scheduler->isVisible()) Scheduler->setFocus(Qt::OtherFocusReason);
}

// Null when there is no root or when the root's value is not a calendar container; the callers in
// this class that work on the calendar test for that.
TCalendarContainer* TfrmAktivitaetListKalender::Kalender() {
    return dynamic_cast<TCalendarContainer*>(hdlContainer.GetRoot() ? hdlContainer.GetRoot()->GetValue() : nullptr);
}

// Restores what the container remembers of its last display. The handle gets the root first,
// because Kalender() reads the container from it. loading_ covers the combo and navigator calls,
// which would otherwise write half-restored values back; once it is cleared, a single
// NavigatorPeriodChanged records the final two months.
void TfrmAktivitaetListKalender::SetRootObject(TKernObject* root) {
    hdlContainer.SetRoot(root);
    if (TCalendarContainer* calendar = Kalender()) {
        loading_ = true;
        // Anything stored other than the month view, including a value that is neither of the two,
        // is shown as a week.
        const int ansicht = calendar->KalenderAnsichtMember()->GetAsInteger() == kKalenderMonat ? kKalenderMonat : kKalenderWoche;
        cmbAnsicht->setCurrentIndex(ansicht);
        Scheduler->SetMonat(ansicht == kKalenderMonat);
        const TDateTime von = DateOf(calendar->KalenderSelVonMember()->GetAsDateTime());
        // An end before the start is raised to the start, so the view gets at least one day.
        const TDateTime bis = std::max(von, DateOf(calendar->KalenderSelBisMember()->GetAsDateTime()));
        ShowDays(von, bis);
        DateNavigator->SetSelectedDate(von);
        // The first day shown may belong to the month before, so it cannot decide which month is
        // on top. A month view from 23 February to 5 April 2026 spans 41 days, and its middle
        // falls on 15 March, so March is shown. A week from 30 March gives Thursday 2 April, so
        // April is shown.
        DateNavigator->ShowMonth(ansicht == kKalenderMonat ? von + (bis - von) / 2 : von + 3);
        loading_ = false;
        NavigatorPeriodChanged();
    }
    TProvidedFrm<TfrmObjectBase>::SetRootObject(root);
}

TKernObject* TfrmAktivitaetListKalender::GetRootObject() { return Kalender(); }

// The caller is told about two kinds of change: the handle publishing another value, and the
// handle's value element itself changing.
TKernElement* TfrmAktivitaetListKalender::GetCurrentObject(TKernSubscriber* subscriber, bool) {
    if (subscriber) {
        KernListHandle.GetPublisher()->AddEventSubscription(subscriber, EventValueChanged, RequestReevaluate);
        KernListHandle.GetValueElement()->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestReevaluate);
    }
    return KernListHandle.GetCurrentElement();
}

// The position is ignored: the answer is the event selected last. Null comes back for another
// control, for an empty selection, and for an index that has no activity entry.
TKernElement* TfrmAktivitaetListKalender::GetObjectAt(QWidget* control, QPoint) {
    if (control != Scheduler || Scheduler->SelectedEvents().empty()) return nullptr;
    const int last = Scheduler->SelectedEvents().back();
    return last < static_cast<int>(aktivitaeten_.size()) ? aktivitaeten_[last] : nullptr;
}

void TfrmAktivitaetListKalender::GetSelectedObjects(QWidget* control, TObjects& list) {
    if (control != Scheduler) return;
    for (int index : Scheduler->SelectedEvents())
        if (index < static_cast<int>(aktivitaeten_.size())) list.push_back(aktivitaeten_[index]);
}

void TfrmAktivitaetListKalender::AddContextObjects(TObjects& list, TKernSubscriber* subscriber) {
    list.push_back(Kalender());
    if (subscriber) hdlContainer.GetPublisher()->AddEventSubscription(subscriber, EventValueChanged, RequestReevaluate);
}

// ------------------------------------------------------------ the events

TKalenderEvent TfrmAktivitaetListKalender::EventOf(TAktivitaet* aktivitaet) {
    return KalenderEventOf(aktivitaet, IsProjektKalender(Kalender()));
}

void TfrmAktivitaetListKalender::ItemInserted(int index, TKernElement* element) {
    auto* aktivitaet = dynamic_cast<TAktivitaet*>(element);
    // The list may hand over the activity itself or an element that has it as its value. If
    // neither yields an activity, a null entry is inserted all the same, so that later indexes
    // still match the view; the other methods skip such entries.
    if (!aktivitaet) aktivitaet = dynamic_cast<TAktivitaet*>(element ? element->GetValue() : nullptr);
    aktivitaeten_.insert(aktivitaeten_.begin() + index, aktivitaet);
    // Filled when the item shows, right after the list is brought up to date.
    Scheduler->InsertEvent(index, TKalenderEvent{});
}

void TfrmAktivitaetListKalender::ItemChanged(int index, TKernElement*, TKernSubscriber* subscriber, bool resubscribe) {
    if (index < 0 || index >= static_cast<int>(aktivitaeten_.size())) return;
    TAktivitaet* aktivitaet = aktivitaeten_[index];
    if (!aktivitaet) return;
    // The plain fields need only a fresh evaluation when they change. The project and type links
    // ask for renewed subscriptions instead, because the code and the designation watched below
    // belong to the linked object: after a switch to another project, the old project's code must
    // no longer be followed and the new one's must.
    if (resubscribe && subscriber) {
        for (TKernMember* member :
             std::initializer_list<TKernMember*>{aktivitaet->DatumMember(), aktivitaet->KalenderVonMember(),
                                                  aktivitaet->KalenderDauerMember(), aktivitaet->TitelMember(),
                                                  aktivitaet->TextMember(), aktivitaet->erfasserMember(),
                                                  aktivitaet->zustaendigMember()})
            member->DefaultSubscribe(subscriber, RequestReevaluate);
        aktivitaet->projektMember()->DefaultSubscribe(subscriber, RequestResubscribe);
        aktivitaet->typMember()->DefaultSubscribe(subscriber, RequestResubscribe);
        if (TProjekt* projekt = aktivitaet->projektObject()) projekt->CodeMember()->DefaultSubscribe(subscriber, RequestReevaluate);
        if (TAktivitaetsTyp* typ = aktivitaet->typObject())
            typ->BezeichnungMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    }
    Scheduler->SetEvent(index, EventOf(aktivitaet));
}

// Both lists drop the same index, which moves all later events and activities down by one
// together.
void TfrmAktivitaetListKalender::ItemLeaving(int index) {
    if (index < 0 || index >= static_cast<int>(aktivitaeten_.size())) return;
    aktivitaeten_.erase(aktivitaeten_.begin() + index);
    Scheduler->RemoveEvent(index);
}

bool TfrmAktivitaetListKalender::SchedulerEventChanged(int index, const TKalenderEvent& event) {
    if (index < 0 || index >= static_cast<int>(aktivitaeten_.size()) || !aktivitaeten_[index]) return false;
    // Every outcome except Geschrieben is reported to the view as a failed change.
    return SchreibeKalenderEvent(aktivitaeten_[index], event) == TKalenderSchreiben::Geschrieben;
}

void TfrmAktivitaetListKalender::SchedulerEventSelected(int index) {
    // An index beyond the list becomes -1, which leaves the list without a current element; a -1
    // from the view passes through unchanged.
    KernListHandle.SetCurrentIndex(index < static_cast<int>(aktivitaeten_.size()) ? index : -1);
}

// The shared drag list is emptied first, so nothing from an earlier drag is carried along.
// dragging_ records that the content is this form's, which the destructor needs when the form goes
// away in mid-drag.
void TfrmAktivitaetListKalender::SchedulerDragStart() {
    TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
    dragged.Clear();
    dragging_ = true;
    for (int index : Scheduler->SelectedEvents())
        if (index < static_cast<int>(aktivitaeten_.size()) && aktivitaeten_[index]) dragged.Add(aktivitaeten_[index]);
}

void TfrmAktivitaetListKalender::SchedulerDragEnd() {
    dragging_ = false;
    KernGUIHandler().DraggedObjects().Clear();
}

// ------------------------------------------------------------ opening

TAktivitaet* TfrmAktivitaetListKalender::AktivitaetForEnter() {
    const std::vector<int>& selected = Scheduler->SelectedEvents();
    if (!selected.empty()) return selected.back() < static_cast<int>(aktivitaeten_.size()) ? aktivitaeten_[selected.back()] : nullptr;
    // An empty span creates nothing. ShowDays sets such a span (start equal to end), so right
    // after changing the days there is nothing to create until a time is selected.
    if (Scheduler->SelEnde() <= Scheduler->SelStart()) return nullptr;
    return NeueKalenderAktivitaet(Kalender(), Scheduler->SelStart(), Scheduler->SelEnde());
}

void TfrmAktivitaetListKalender::SchedulerEnter() {
    TAktivitaet* aktivitaet = AktivitaetForEnter();
    if (aktivitaet && OpenInFurtherWindow()) OpenInFurtherWindow()(aktivitaet);
}

void TfrmAktivitaetListKalender::SchedulerDblClick(int index) {
    if (Scheduler->SelectedEvents().size() != 1 || index >= static_cast<int>(aktivitaeten_.size())) return;
    // Set before opening, so that the edit request following the double-click finds it. The flag
    // is used up by the next request, which refuses once and clears it.
    noEdit_ = true;
    if (aktivitaeten_[index] && OpenInFurtherWindow()) OpenInFurtherWindow()(aktivitaeten_[index]);
}

bool TfrmAktivitaetListKalender::SchedulerEditRequest(int index, int& maxLength) {
    if (noEdit_) {
        noEdit_ = false;
        return false;
    }
    if (index < 0 || index >= static_cast<int>(aktivitaeten_.size()) || !aktivitaeten_[index]) return false;
    TAktivitaet* aktivitaet = aktivitaeten_[index];
    if (!aktivitaet->CheckRight(BusinessSession(), kRightWrite, "titel")) return false;
    auto* info = dynamic_cast<TKernAttributeRTInfo*>(aktivitaet->TitelMember()->GetKernMemberRTInfo());
    // 0 stands for no known limit: either the title's type information is not that of an
    // attribute, or it states no length.
    maxLength = info && info->GetLength() > 0 ? info->GetLength() : 0;
    return true;
}

// Being an explorer host is not enough: a further explorer window also fails the IsMainWindow
// test, and then neither the delete nor the object menu is run from here.
IExplorerHost* TfrmAktivitaetListKalender::MainWindow() {
    auto* host = dynamic_cast<IExplorerHost*>(window());
    return host && host->IsMainWindow() ? host : nullptr;
}

void TfrmAktivitaetListKalender::SchedulerDelete() {
    if (IExplorerHost* host = MainWindow()) host->DeleteDetail();
}

void TfrmAktivitaetListKalender::SchedulerContextMenu(QPoint global) {
    // With events selected the form's own menu stays closed, even when there is no main window to
    // show the object menu.
    if (!Scheduler->SelectedEvents().empty()) {
        if (IExplorerHost* host = MainWindow()) host->PopupObjectMenu(Scheduler, Scheduler->mapFromGlobal(global));
        return;
    }
    const bool timed = TimeOf(Scheduler->SelStart()) != 0;
    itmNeueAktivitaet->setVisible(timed);
    itmNeueAktivitaetSep->setVisible(timed);
    popScheduler->popup(global);
}

// ------------------------------------------------------------ days and views

void TfrmAktivitaetListKalender::ShowDays(TDateTime first, TDateTime last) {
    Scheduler->SetTage(first, last);
    DateNavigator->MarkDays(first, last);
    Scheduler->SetSelection(first, first);
    if (TCalendarContainer* calendar = Kalender()) {
        if (calendar->KalenderSelVonMember()->IsNull() || DateOf(calendar->KalenderSelVonMember()->GetAsDateTime()) != first)
            calendar->KalenderSelVonMember()->SetAsDateTime(first);
        if (calendar->KalenderSelBisMember()->IsNull() || DateOf(calendar->KalenderSelBisMember()->GetAsDateTime()) != last)
            calendar->KalenderSelBisMember()->SetAsDateTime(last);
    }
}

void TfrmAktivitaetListKalender::NavigatorDayChosen(TDateTime day) {
    // The current view decides what a single day stands for: its week, or the whole weeks of its
    // month.
    const auto [first, last] = KalenderTage(day, cmbAnsicht->currentIndex());
    ShowDays(first, last);
}

void TfrmAktivitaetListKalender::NavigatorDaysChosen(TDateTime first, TDateTime last) {
    if (DateOf(last) > DateOf(first)) ShowDays(DateOf(first), DateOf(last));
    else NavigatorDayChosen(first);
}

void TfrmAktivitaetListKalender::NavigatorPeriodChanged() {
    TCalendarContainer* calendar = Kalender();
    // Does nothing while a calendar is being restored, when the navigator passes through months
    // that are not meant to be kept.
    if (!calendar || loading_) return;
    const TDateTime first = DateNavigator->FirstVisible();
    const TDateTime last = DateNavigator->LastVisible();
    if (calendar->KalenderFirstDateMember()->IsNull() || calendar->KalenderFirstDateMember()->GetAsDateTime() != first)
        calendar->KalenderFirstDateMember()->SetAsDateTime(first);
    if (calendar->KalenderLastDateMember()->IsNull() || calendar->KalenderLastDateMember()->GetAsDateTime() != last)
        calendar->KalenderLastDateMember()->SetAsDateTime(last);
}

void TfrmAktivitaetListKalender::cmbAnsichtChange(int index) {
    if (loading_) return;
    Scheduler->SetMonat(index == kKalenderMonat);
    TCalendarContainer* calendar = Kalender();
    if (!calendar) return;
    if (calendar->KalenderAnsichtMember()->IsNull() || calendar->KalenderAnsichtMember()->GetAsInteger() != index)
        calendar->KalenderAnsichtMember()->SetAsInteger(index);
    // The month of a week is the month of its Thursday.
    const TDateTime von = DateOf(calendar->KalenderSelVonMember()->GetAsDateTime());
    // Going to the month view, the week from 30 March 2026 leads to 2 April and so to April. Going
    // back to the week view, the first day shown is taken as it is, so a month view starting on 23
    // February becomes the week of 23 February.
    NavigatorDayChosen(index == kKalenderMonat ? von + 3 : von);
}

void TfrmAktivitaetListKalender::btnHeuteClick() {
    DateNavigator->SetSelectedDate(Today());
    // SetSelectedDate ends with a silent ShowMonth, so the period has to be recorded explicitly
    // here.
    NavigatorPeriodChanged();
    NavigatorDayChosen(Today());
}

TFormClass AktivitaetListKalenderFormClass() { return ProvidedFormClass<TfrmAktivitaetListKalender>(); }

}  // namespace kalmor
