#pragma once
// The painted view of the activity calendar: the days shown as columns of
// half hours (a strip of all-day events above them, the working hours 07:00
// to 18:00 lighter, the hours scrolled with the wheel or the bar) or, for
// the month, as a grid of weeks from Monday to Sunday. It holds the events
// by position and knows nothing of activities; what the user does comes
// out through the hooks:
// - a press on an empty slot (dragging extends it) selects a time span, in
//   the all-day strip and in the month grid whole days;
// - a press on an event selects it (Ctrl adds it); dragging it moves it
//   (its length kept), dragging the lower edge of a timed event stretches
//   it; the drag repaints only, and on release OnEventChanged decides: a
//   refusal leaves the event where it was;
// - a click on the event already selected (once the time of a double-click
//   has passed), or F2, asks OnEditRequest to edit its caption in place; Enter or leaving the editor hands the new caption
//   to OnEventChanged (a refusal shows the old one again), Escape drops it;
// - double-click, Enter, Delete and the context menu.
// Main thread only.
#include <QWidget>

#include <functional>
#include <vector>

#include "gui/business/activities/KalenderRules.h"

class QLineEdit;
class QScrollBar;
class QTimer;

namespace kalmor {

class TKalenderView : public QWidget {
public:
    explicit TKalenderView(QWidget* parent = nullptr);

    // The month grid (else the day columns).
    void SetMonat(bool monat);
    bool Monat() const { return monat_; }
    // The days shown, first to last.
    void SetTage(TDateTime first, TDateTime last);
    TDateTime ErsterTag() const { return first_; }
    int TagAnzahl() const { return days_; }

    void InsertEvent(int index, const TKalenderEvent& event);
    void SetEvent(int index, const TKalenderEvent& event);
    void RemoveEvent(int index);
    int EventCount() const { return static_cast<int>(events_.size()); }
    const TKalenderEvent& Event(int index) const { return events_[index]; }
    // Between them changes are not painted.
    void BeginUpdate();
    void EndUpdate();

    void SetSelection(TDateTime start, TDateTime ende);
    TDateTime SelStart() const { return selStart_; }
    TDateTime SelEnde() const { return selEnde_; }
    // The selected events in the order they were selected.
    const std::vector<int>& SelectedEvents() const { return selected_; }
    void SelectEvent(int index, bool add = false);
    void ClearEventSelection();

    // Where an event is painted (its first piece; empty when not shown), and
    // a point inside the slot (the day's cell in the month) of a moment.
    QRect EventRect(int index);
    QPoint PointAt(TDateTime moment) const;
    // The first hour at the top of the day columns.
    void ScrollToMinute(int minute);

    // Asks to edit the event's caption in place; false when refused.
    bool EditCaption(int index);
    // The caption's editor while one is open, else nullptr.
    QLineEdit* CaptionEditor() const;
    int EditedEvent() const { return editIndex_; }

    std::function<void()> OnSelectionChanged;
    std::function<void(int index)> OnEventSelected;
    std::function<bool(int index, const TKalenderEvent& event)> OnEventChanged;
    // Whether the caption may be edited, and the longest caption (0: no limit).
    std::function<bool(int index, int& maxLength)> OnEditRequest;
    std::function<void()> OnDragStart;
    std::function<void()> OnDragEnd;
    std::function<void(int index)> OnEventDoubleClick;
    std::function<void()> OnEnter;
    std::function<void()> OnDelete;
    std::function<void(QPoint global)> OnContextMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TPiece {
        int index;
        QRect rect;
    };
    enum class TDrag { None, Select, Move, Stretch };

    void Layout();
    void Changed();
    int ColumnWidth() const;
    int AllDayHeight() const;
    int GridTop() const;
    int WeekHeight() const;
    // The day (and in the day columns the slot) under a point; a point in
    // the all-day strip or the month gives midnight; false outside the days.
    bool MomentAt(QPoint point, TDateTime& moment, bool& ganzerTag) const;
    int EventAt(QPoint point, bool& lowerEdge);
    void PaintDays(class QPainter& painter);
    void PaintMonth(class QPainter& painter);
    void PaintEvent(class QPainter& painter, const TKalenderEvent& event, QRect rect, bool selected, bool line);
    const TKalenderEvent& Shown(int index) const;
    // Closes the caption's editor, handing its text on when commit is set.
    void FinishEdit(bool commit);

    bool monat_ = false;
    TDateTime first_ = 0;
    int days_ = 7;
    std::vector<TKalenderEvent> events_;
    std::vector<int> selected_;
    TDateTime selStart_ = 0, selEnde_ = 0;
    QScrollBar* scroll_;
    int updates_ = 0;
    bool dirty_ = true;
    std::vector<TPiece> pieces_;
    int allDayRows_ = 1;

    TDrag drag_ = TDrag::None;
    bool dragStarted_ = false;
    // A selection begun in the all-day strip or the month takes whole days.
    bool selectDays_ = false;
    int dragIndex_ = -1;
    QPoint pressPoint_;
    TDateTime pressMoment_ = 0;
    TKalenderEvent dragEvent_;
    // The event whose caption a release without a drag asks to edit.
    int editOnRelease_ = -1;
    // A release on the selected event asks for the edit once the time of a
    // double-click has passed.
    QTimer* editTimer_ = nullptr;
    int pendingEdit_ = -1;
    QLineEdit* editor_ = nullptr;
    int editIndex_ = -1;
};

}  // namespace kalmor
