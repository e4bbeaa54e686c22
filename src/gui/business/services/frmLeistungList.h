#pragma once
// TfrmLeistungList: the list form of services (registered for TLeistung as
// the list form of every container). Columns: project, phase, date,
// employee, activity, text, minutes (summed), rate and amount (summed);
// projects, phases, employees and activities are chosen in lookup combos.
// The new row stays below the rows; Escape in the cell whose first key made
// an entry on the new row deletes that entry again.
//
// For an employee's own open services of one filtered day up to four
// panels show above the grid, each under its setting (LeistungListRules.h):
// - "Timer" (the logged-in user's today only): the timed service, start
//   (Ctrl+T) and stop (Ctrl+Alt+T), the running time and buttons that move
//   it by a minute. The state lives in the employee's TLeistungTimer; the
//   window timer writes the elapsed time into the service at every full
//   minute of the timed total (no database round trip) and refreshes.
//   A timer left running on a service of another day asks before its time
//   is credited (AskOldTimer, a Yes/No message box unless replaced).
// - the presence times of the day with their sum, the services' sum and
//   the difference; a new row makes a presence time of the container's
//   employee and day (today for an unfiltered container).
// - "Wochenübersicht": the minutes of each day of the week before and the
//   week of the day; a double click on a day shows that day.
// - the target time of the day, the worked time, their difference and the
//   day's absences.
// Alt+L focuses the service grid.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

#include "app/GridDefColumns.h"
#include "gui/business/services/LeistungListRules.h"
#include "gui/business/services/frmProjektEintragList.h"
#include "gui/forms/frmQorKernSingle.h"
#include "kern/xonSortComparer.h"

namespace kalmor {

class TKernGridCellEditing;
class TKernLabel;
class TKernObjectGrid;
class TLeistungTimer;

class TfrmLeistungList : public TProvidedFrm<TfrmProjektEintragList> {
    KERN_CLASS(TfrmLeistungList, TProvidedForm)
public:
    TfrmLeistungList();
    ~TfrmLeistungList() override;

    // ---- components
    TKernCombo* cmbBearbeiter;
    TKernCombo* cmbTaetigkeit;
    TKernCombo* cmbTaetigkeitOpen;
    QWidget* pnlTimerPraesenz;
    QGroupBox* grpTimer;
    QLabel* lblTimerLeistung;
    QToolButton* btnTimerStart;
    QToolButton* btnTimerRunning;
    QToolButton* btnTimerStop;
    QLineEdit* edtTimer;
    QToolButton* btnTimerUp;
    QToolButton* btnTimerDown;
    QAction* actTimerStart;
    QAction* actTimerStop;
    QGroupBox* grpPraesenz;
    TKernLabel* lblPraesenzzeit;
    TKernLabel* lblLeistungen;
    TKernLabel* lblDifferenz;
    TKernObjectGrid* grdPraesenz;
    TKernGridCellEditing* grdPraesenzEditing;
    QAction* actPraesenzLoeschen;
    QGroupBox* grpWoche;
    QTableWidget* grdWoche;
    QWidget* pnlSollzeit;
    QLabel* lblSollzeit;
    QLabel* lblSollDatum;
    QLabel* lblArbeitszeit;
    QLabel* lblSollDifferenz;
    QLabel* lblAbwesenheiten;

    TKernExpressionHandle hdlCurrentLeistung;
    TKernExpressionHandle hdlTimer;
    TxonListHandle hdlPraesenzZeiten;
    TxonSortComparer cmpPraesenz;
    TxonKernPlaceableQueue quePanels;
    TxonKernPlaceableQueue queWoche;
    TxonKernPlaceableQueue queSollzeit;
    TLoopTimer tmrTimer;

    // The old-timer question (the message; true for Yes).
    std::function<bool(const std::string& message)> AskOldTimer;

    // ---- state the panels show
    TLeistungListPanels Panels;
    TWeekOverview WeekOverview;

    // ---- TfrmObjectBase
    void SetRootObject(TKernObject* root) override;
    // The loop the window timers run on (nullptr: the widget library's).
    void SetTimerEventLoop(IEventLoop* loop);

    // ---- handlers
    void TimerStart();
    void TimerStop();
    void TimerAdjust(int minutes);
    void tmrTimerTimer();
    void RefreshTimer();
    TLeistungTimer* Timer();
    // The new presence row's object.
    TKernObject* PraesenzNewAtEnd();
    void PraesenzLoeschen();
    void grdWocheDblClick(int row, int column);
    // Escape in the cell that made an entry on the new row: the entry goes again.
    bool DiscardNewRowEntry();
    // The row of the grid's current cell.
    TKernElement* CurrentRow();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
    void FormCreate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void quePanelsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queWocheMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queSollzeitMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void BuildTimerGroup();
    void BuildPraesenzGroup();
    void BuildWeekOverview();
    void BuildSollzeit();

    TSharedColumnRenderers renderers_;
    std::unique_ptr<TQtToolkit> timerLoop_;
    std::unique_ptr<TKernObjectList> weekServices_;
    TKernObject* newRowEntry_ = nullptr;
};

TFormClass LeistungListFormClass();

}  // namespace kalmor
