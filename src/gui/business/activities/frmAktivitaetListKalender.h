#pragma once
// TfrmAktivitaetListKalender: the activities of a calendar container
// (TCalendarContainer, the calendar of an employee or of a project) in the
// painted calendar view (gui/business/activities/KalenderView.h), with a
// date navigator of two months right of it.
// - "Ansicht:" "Woche" shows the days of the selected week as columns,
//   "Monat" the weeks of the selected month; a single day chosen in the
//   navigator selects its week (Monday to Sunday) or the whole weeks of its
//   month, several days (Shift extends from the day chosen before) stay as
//   they are; "Heute" (button and context menu) does that for today. The
//   selected days and the navigator's two months are kept in the container,
//   which loads the activities of those months.
// - Each activity is an event (gui/business/activities/KalenderRules.h),
//   kept in step with the activity; selecting an event makes its activity
//   the current one. Moving or stretching an event writes the activity
//   with the write right on what changes, all or nothing, and saves it; a
//   refused or failed change puts the event back. Its caption edits in place
//   only with the write right on the title and saves likewise; the request
//   right after a double-click is refused.
// - Enter and "Neue Aktivität" open the last selected event's activity, or
//   else create one for the selected time span through the calendar's role
//   and open it, in a further explorer window; a double-click on a single
//   selected event opens its activity. "Neue Aktivität" shows only for a
//   selection that starts at a time other than midnight.
// - Delete runs the main window's delete when the form sits in the main
//   window and does nothing elsewhere; the main window's object menu is the
//   events' menu there.
// - Dragging events puts their activities into the shared drag list for the
//   time of the drag.
// Main thread only.
#include <vector>

#include "binding/KernHandles.h"
#include "binding/xonKernCtrl.h"
#include "binding/xonKernHandles.h"
#include "gui/business/activities/KalenderRules.h"
#include "gui/forms/frmQorKernSingle.h"

class QAction;
class QCalendarWidget;
class QComboBox;
class QMenu;
class QPushButton;

namespace kalmor {

class TAktivitaet;
class TCalendarContainer;
class TKalenderView;
class IExplorerHost;

// Two months one below the other; the days of the weeks they show are the
// visible period.
class TKalenderNavigator : public QWidget {
public:
    explicit TKalenderNavigator(QWidget* parent = nullptr);
    // The month of the date on top.
    void ShowMonth(TDateTime date);
    void SetSelectedDate(TDateTime date);
    TDateTime FirstVisible() const;
    TDateTime LastVisible() const;
    QCalendarWidget* Month(int index) const { return months_[index]; }

    // A click chooses its day; with Shift the days from the day chosen
    // before to it.
    void ChooseDay(TDateTime day, bool extend);
    // Marks the days first to last in both months.
    void MarkDays(TDateTime first, TDateTime last);

    std::function<void(TDateTime first, TDateTime last)> OnDaysChosen;
    std::function<void()> OnPeriodChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCalendarWidget* months_[2];
    // Whether the click on a day held Shift.
    bool shift_ = false;
    bool showing_ = false;
    bool paging_ = false;
    TDateTime anchor_ = 0;
    TDateTime markedFirst_ = 0, markedLast_ = -1;
};

class TfrmAktivitaetListKalender : public TProvidedFrm<TfrmObjectBase> {
    KERN_CLASS(TfrmAktivitaetListKalender, TProvidedForm)
public:
    TfrmAktivitaetListKalender();
    ~TfrmAktivitaetListKalender() override;

    QWidget* pnlControl;
    QComboBox* cmbAnsicht;
    QPushButton* btnHeute;
    TKalenderView* Scheduler;
    TKalenderNavigator* DateNavigator;
    QMenu* popScheduler;
    QAction* itmNeueAktivitaet;
    QAction* itmNeueAktivitaetSep;
    QAction* itmHeute;
    TKernExpressionHandle hdlContainer;
    TxonListHandle KernListHandle;
    TxonKernControlAdapter AktivitaetListAdapter;
    TxonKernPlaceableQueue queEintraege;

    // ---- TfrmBase, TfrmObjectBase
    void FocusFirstControl() override;
    void SetRootObject(TKernObject* root) override;
    TKernObject* GetRootObject() override;
    TKernElement* GetCurrentObject(TKernSubscriber* subscriber = nullptr, bool resubscribe = false) override;
    TKernElement* GetObjectAt(QWidget* control, QPoint position) override;
    void GetSelectedObjects(QWidget* control, TObjects& list) override;
    void AddContextObjects(TObjects& list, TKernSubscriber* subscriber) override;

    TCalendarContainer* Kalender();
    // The activity of each event, by the event's position.
    const std::vector<TAktivitaet*>& Aktivitaeten() const { return aktivitaeten_; }

    void NavigatorDayChosen(TDateTime day);
    // A single day as above, several days as they are.
    void NavigatorDaysChosen(TDateTime first, TDateTime last);
    void NavigatorPeriodChanged();
    void cmbAnsichtChange(int index);
    void btnHeuteClick();
    void SchedulerEnter();
    void SchedulerDblClick(int index);
    bool SchedulerEditRequest(int index, int& maxLength);
    void SchedulerDelete();
    bool SchedulerEventChanged(int index, const TKalenderEvent& event);
    void SchedulerEventSelected(int index);
    void SchedulerDragStart();
    void SchedulerDragEnd();
    void SchedulerContextMenu(QPoint global);
    // The activity of the last selected event, else a new one for the
    // selection.
    TAktivitaet* AktivitaetForEnter();

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* event) override;

private:
    IExplorerHost* MainWindow();
    void ShowDays(TDateTime first, TDateTime last);
    TKalenderEvent EventOf(TAktivitaet* aktivitaet);
    void ItemInserted(int index, TKernElement* element);
    void ItemChanged(int index, TKernElement* element, TKernSubscriber* subscriber, bool resubscribe);
    void ItemLeaving(int index);

    std::vector<TAktivitaet*> aktivitaeten_;
    bool loading_ = false;
    bool dragging_ = false;
    // Set by a double-click: the next in-place edit is refused.
    bool noEdit_ = false;
};

TFormClass AktivitaetListKalenderFormClass();

}  // namespace kalmor
