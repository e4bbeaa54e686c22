/*
 * Draws calendar events as a week of half-hour slots or as a month of day cells, and turns mouse
 * and keys into selections, moves, stretches and caption edits. Changes to the data only mark the
 * layout dirty; Layout then places one rectangle per visible event, which painting and hit tests
 * share. While an event is dragged, a changed copy is shown in its place, and the stored event is
 * replaced only when the OnEventChanged callback accepts it. Events are known by their index, so
 * inserting and removing must shift each index the view remembers.
 */
#include "gui/business/activities/KalenderView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/xonUtils.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// Sizes are in pixels. The number of slots times the minutes of a slot must stay 1440, since
// positions are converted through both.
constexpr int kHeader = 24;
constexpr int kTimeColumn = 50;
constexpr int kSlot = 22;          // one half hour
constexpr int kSlots = 48;
constexpr int kSlotMinutes = 30;
constexpr int kAllDayRow = 20;
constexpr int kDayLine = 18;       // the day's number in the month
constexpr int kMonthLine = 17;
// Slots 14 to 35, 07:00 to 18:00, stay white; the others get the off-hours colour.
constexpr int kWorkFrom = 7 * 2;   // slots
constexpr int kWorkTo = 18 * 2;
constexpr double kMinute = 1.0 / (24 * 60);

const char* const kShortDays[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
const char* const kLongDays[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};

// Rounded to the minute; a time that rounds up to 24:00 becomes 0.
int MinuteOfDay(TDateTime value) { return static_cast<int>(std::lround(TimeOf(value) / kMinute)) % (24 * 60); }
// Days from first to the day of moment, negative before first. The half minute lifts a moment just
// short of midnight into its day, and the 0.5 rounds the difference of two dates to a whole
// number.
int DayIndex(TDateTime first, TDateTime moment) { return static_cast<int>(std::floor(DateOf(moment + kMinute / 2) - first + 0.5)); }
QString Two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }
QString Clock(int minutes) { return Two(minutes / 60) + QStringLiteral(":") + Two(minutes % 60); }

const QColor kOffHours(0xf1, 0xf1, 0xee);
const QColor kHourLine(0xd4, 0xd4, 0xd4);
const QColor kHalfLine(0xea, 0xea, 0xea);
const QColor kSelection(0xc9, 0xe0, 0xf7);
const QColor kEventFill(0xdc, 0xe9, 0xfb);
const QColor kEventBar(0x3d, 0x6f, 0xb5);
const QColor kEventBorder(0x8a, 0xad, 0xdc);
const QColor kEventSelected(0x1d, 0x4f, 0x91);
const QColor kHeaderFill(0xf4, 0xf6, 0xf9);
const QColor kToday(0xff, 0xf4, 0xd6);

}  // namespace

TKalenderView::TKalenderView(QWidget* parent) : QWidget(parent), scroll_(new QScrollBar(Qt::Vertical, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(360, 240);
    scroll_->setObjectName("sbKalender");
    scroll_->setSingleStep(kSlot);
    // The full height of the day must be the range before ScrollToMinute runs: 07:00 is pixel 308,
    // which the scroll bar's default maximum of 99 would cut off. Layout later takes the visible
    // height off the range.
    scroll_->setRange(0, kSlots * kSlot);
    connect(scroll_, &QScrollBar::valueChanged, this, [this] { Changed(); });
    first_ = FirstDayOfWeek(Today());
    ScrollToMinute(7 * 60);
    editTimer_ = new QTimer(this);
    editTimer_->setSingleShot(true);
    connect(editTimer_, &QTimer::timeout, this, [this] {
        const int index = pendingEdit_;
        // Cleared before the editor opens, so that the request is used once; it is already -1 when
        // the event was removed while the timer ran.
        pendingEdit_ = -1;
        if (index >= 0) EditCaption(index);
    });
}

// Switches the drawing only; the days shown stay as they are until SetTage is called.
void TKalenderView::SetMonat(bool monat) {
    if (monat_ == monat) return;
    monat_ = monat;
    scroll_->setVisible(!monat);
    Changed();
}

void TKalenderView::SetTage(TDateTime first, TDateTime last) {
    first_ = DateOf(first);
    // The last day counts too: Monday to Sunday is 6 + 1 = 7. At least one day remains even when
    // last lies before first, because the column width is divided by this number.
    days_ = std::max(1, static_cast<int>(std::lround(DateOf(last) - first_)) + 1);
    Changed();
}

// index must lie between 0 and the number of events; the number itself appends.
void TKalenderView::InsertEvent(int index, const TKalenderEvent& event) {
    events_.insert(events_.begin() + index, event);
    // Indexes from the new place on move up by one, so that selection, drag and caption edit stay
    // with their events. The value -1 for none is below any valid index and stays.
    for (int& s : selected_)
        if (s >= index) ++s;
    if (dragIndex_ >= index) ++dragIndex_;
    if (editOnRelease_ >= index) ++editOnRelease_;
    if (pendingEdit_ >= index) ++pendingEdit_;
    if (editIndex_ >= index) ++editIndex_;
    Changed();
}

// An event being dragged still shows its dragged copy; the next mouse move builds that copy anew
// from the value stored here.
void TKalenderView::SetEvent(int index, const TKalenderEvent& event) {
    if (index < 0 || index >= EventCount()) return;
    events_[index] = event;
    Changed();
}

void TKalenderView::RemoveEvent(int index) {
    if (index < 0 || index >= EventCount()) return;
    events_.erase(events_.begin() + index);
    std::erase(selected_, index);
    for (int& s : selected_)
        if (s > index) --s;
    // The drag ends with its event, so the release that follows finds nothing to write.
    if (dragIndex_ == index) {
        drag_ = TDrag::None;
        dragIndex_ = -1;
    } else if (dragIndex_ > index) {
        --dragIndex_;
    }
    if (pendingEdit_ == index) pendingEdit_ = -1;
    else if (pendingEdit_ > index) --pendingEdit_;
    if (editOnRelease_ == index) editOnRelease_ = -1;
    else if (editOnRelease_ > index) --editOnRelease_;
    // The event is already gone and its index may now belong to the next one, so the editor closes
    // without committing.
    if (editIndex_ == index) FinishEdit(false);
    else if (editIndex_ > index) --editIndex_;
    Changed();
}

// Calls may be nested; only the outermost EndUpdate asks for a repaint, and a surplus EndUpdate
// does nothing.
void TKalenderView::BeginUpdate() { ++updates_; }

void TKalenderView::EndUpdate() {
    if (updates_ > 0 && --updates_ == 0) Changed();
}

// Only marks and requests. The rectangles are worked out when painting or a hit test next calls
// Layout, so many changes in a row cost one layout.
void TKalenderView::Changed() {
    dirty_ = true;
    if (updates_ == 0) update();
}

void TKalenderView::SetSelection(TDateTime start, TDateTime ende) {
    selStart_ = start;
    // An end before the start gives an empty selection at start.
    selEnde_ = std::max(start, ende);
    Changed();
}

void TKalenderView::SelectEvent(int index, bool add) {
    if (!add) selected_.clear();
    // Taking the index out first keeps it from being listed twice and moves it to the back, where
    // the event selected last is looked up. With -1 and no add, the selection is just cleared.
    std::erase(selected_, index);
    if (index >= 0 && index < EventCount()) selected_.push_back(index);
    Changed();
}

void TKalenderView::ClearEventSelection() {
    selected_.clear();
    Changed();
}

// Rounded down to the half hour: minute 440 is in slot 14 and scrolls to pixel 308, as does minute
// 420.
void TKalenderView::ScrollToMinute(int minute) { scroll_->setValue(minute / kSlotMinutes * kSlot); }

// ------------------------------------------------------------------ the caption

bool TKalenderView::EditCaption(int index) {
    // A second edit is refused while one is open.
    if (index < 0 || index >= EventCount() || editIndex_ >= 0) return false;
    int maxLength = 0;
    if (!OnEditRequest || !OnEditRequest(index, maxLength)) return false;
    // The callback may have changed the list, so the index is checked again before it is used.
    if (index >= EventCount()) return false;
    const QRect rect = EventRect(index);
    // An event has no rectangle when its day is not shown or its month cell is full; then there is
    // no place for the editor.
    if (rect.isEmpty()) return false;
    if (!editor_) {
        editor_ = new QLineEdit(this);
        editor_->setObjectName("edtCaption");
        editor_->installEventFilter(this);
        // Qt sends this signal on Enter and also when the editor loses the focus, so clicking
        // elsewhere commits the caption.
        connect(editor_, &QLineEdit::editingFinished, this, [this] { FinishEdit(true); });
    }
    editIndex_ = index;
    // Without a limit from the callback, the usual maximum of QLineEdit applies.
    editor_->setMaxLength(maxLength > 0 ? maxLength : 32767);
    editor_->setText(QString::fromStdString(events_[index].Caption));
    editor_->selectAll();
    // Over the whole day's column, where overlapping events share it.
    QRect box = rect;
    // With a column of 100 pixels and two lanes, the event itself is only 45 wide; the editor gets
    // 96.
    if (!monat_ && !events_[index].GanzerTag) {
        const int cw = ColumnWidth();
        box.setLeft(kTimeColumn + DayIndex(first_, events_[index].Start) * cw + 2);
        box.setWidth(cw - 4);
    }
    editor_->setGeometry(box.left(), box.top(), box.width(), editor_->sizeHint().height());
    editor_->show();
    editor_->raise();
    editor_->setFocus(Qt::OtherFocusReason);
    return true;
}

// Null unless a caption is being edited; the editor itself is kept hidden for the next time.
QLineEdit* TKalenderView::CaptionEditor() const { return editIndex_ >= 0 ? editor_ : nullptr; }

void TKalenderView::FinishEdit(bool commit) {
    if (editIndex_ < 0 || !editor_) return;
    const int index = editIndex_;
    // Reset before the editor is hidden: hiding takes its focus, which can send editingFinished
    // and enter this method again, and the check at the top then returns.
    editIndex_ = -1;
    const std::string caption = editor_->text().toStdString();
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    // The focus comes back to the calendar only when the editor had it; if the user has gone to
    // another control, it stays there.
    if (hadFocus) setFocus(Qt::OtherFocusReason);
    if (commit && index < EventCount() && caption != events_[index].Caption) {
        TKalenderEvent changed = events_[index];
        changed.Caption = caption;
        // The new caption is kept only when the callback agrees. The index is checked once more
        // because the callback may have removed events.
        if (OnEventChanged && OnEventChanged(index, changed) && index < EventCount()) events_[index] = changed;
    }
    Changed();
}

bool TKalenderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape discards the text, and returning true keeps the key from travelling on to the
        // editor or its parents.
        FinishEdit(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ geometry

int TKalenderView::ColumnWidth() const {
    // At least 1, because MomentAt divides by it. The division drops the remainder: a width of 705
    // gives seven columns of 100 and leaves 5 pixels at the right.
    if (monat_) return std::max(1, width() / 7);
    return std::max(1, (width() - kTimeColumn - scroll_->sizeHint().width()) / days_);
}

// Two rows of all-day events give 44 pixels. The row count comes from Layout, so this height and
// GridTop are up to date only after it has run.
int TKalenderView::AllDayHeight() const { return allDayRows_ * kAllDayRow + 4; }
int TKalenderView::GridTop() const { return kHeader + AllDayHeight(); }
// The days are rounded up to whole weeks, 35 days being 5 rows. Below 35 pixels a row does not
// shrink further, so in a low window the last weeks run past the lower edge.
int TKalenderView::WeekHeight() const { return std::max(kDayLine + kMonthLine, (height() - kHeader) / std::max(1, (days_ + 6) / 7)); }

void TKalenderView::resizeEvent(QResizeEvent*) {
    dirty_ = true;
    // Laid out at once and not at the next paint, so that the scroll bar moves with the new size.
    Layout();
}

const TKalenderEvent& TKalenderView::Shown(int index) const {
    // A drag counts only after the mouse has moved far enough; until then, and for the other
    // events, the stored event is shown.
    return dragStarted_ && index == dragIndex_ && drag_ != TDrag::None && drag_ != TDrag::Select ? dragEvent_
                                                                                                : events_[index];
}

void TKalenderView::Layout() {
    if (!dirty_) return;
    // Cleared at the start: setting the scroll range below can change the scroll value and so call
    // Changed, and that new mark must survive for the next layout.
    dirty_ = false;
    pieces_.clear();
    const int cw = ColumnWidth();
    // The events of each day shown, all-day ones first, then by start.
    std::vector<std::vector<int>> perDay(days_);
    for (int i = 0; i < EventCount(); ++i) {
        // An event is placed on the day it starts, and only there, even when it ends on a later
        // day.
        const int d = DayIndex(first_, Shown(i).Start);
        if (d >= 0 && d < days_) perDay[d].push_back(i);
    }
    for (std::vector<int>& day : perDay)
        std::stable_sort(day.begin(), day.end(), [this](int a, int b) {
            const TKalenderEvent& x = Shown(a);
            const TKalenderEvent& y = Shown(b);
            if (x.GanzerTag != y.GanzerTag) return x.GanzerTag;
            return x.Start < y.Start;
        });
    if (monat_) {
        const int wh = WeekHeight();
        for (int d = 0; d < days_; ++d) {
            const QRect cell((d % 7) * cw, kHeader + (d / 7) * wh, cw, wh);
            // A cell 100 pixels high has room for (100 - 18 - 2) / 17 = 4 events. PaintMonth shows
            // the number of those left out.
            const int lines = std::max(0, (cell.height() - kDayLine - 2) / kMonthLine);
            int line = 0;
            for (int i : perDay[d]) {
                if (line >= lines) break;
                pieces_.push_back({i, QRect(cell.left() + 2, cell.top() + kDayLine + line * kMonthLine, cell.width() - 4,
                                            kMonthLine - 1)});
                ++line;
            }
        }
        return;
    }
    // One row stays even without all-day events, so that there is a strip in which to select whole
    // days.
    allDayRows_ = 1;
    for (const std::vector<int>& day : perDay) {
        int rows = 0;
        for (int i : day) rows += Shown(i).GanzerTag ? 1 : 0;
        allDayRows_ = std::max(allDayRows_, rows);
    }
    // Must follow the count of all-day rows, since GridTop depends on it.
    const int viewport = std::max(0, height() - GridTop());
    scroll_->setGeometry(width() - scroll_->sizeHint().width(), GridTop(), scroll_->sizeHint().width(), viewport);
    scroll_->setPageStep(std::max(kSlot, viewport));
    // The day is 48 * 22 = 1056 pixels high; with 400 visible the scroll value goes up to 656. The
    // value is read only afterwards, as the new range may have cut it.
    scroll_->setRange(0, std::max(0, kSlots * kSlot - viewport));
    const int top = GridTop() - scroll_->value();
    for (int d = 0; d < days_; ++d) {
        const int x = kTimeColumn + d * cw;
        int row = 0;
        // Lanes side by side for timed events that overlap.
        std::vector<TDateTime> laneEnds;
        std::vector<std::pair<int, int>> lanes;
        for (int i : perDay[d]) {
            const TKalenderEvent& e = Shown(i);
            if (e.GanzerTag) {
                pieces_.push_back({i, QRect(x + 2, kHeader + 2 + row * kAllDayRow, cw - 4, kAllDayRow - 2)});
                ++row;
                continue;
            }
            // Takes the first lane whose last event has ended. 08:00 to 10:00 goes to lane 0,
            // 09:00 to 09:30 to lane 1, and 10:00 to 11:00 to lane 0 again; the half minute keeps
            // rounding errors from making touching events overlap.
            int lane = 0;
            while (lane < static_cast<int>(laneEnds.size()) && laneEnds[lane] > e.Start + kMinute / 2) ++lane;
            if (lane == static_cast<int>(laneEnds.size())) laneEnds.push_back(e.Ende);
            else laneEnds[lane] = e.Ende;
            lanes.emplace_back(i, lane);
        }
        // The day's lanes share the width equally, so an event that overlaps nothing is also
        // narrow on a day that needs two lanes.
        const int count = std::max<int>(1, static_cast<int>(laneEnds.size()));
        const int lw = std::max(8, (cw - 6) / count);
        for (const auto& [i, lane] : lanes) {
            const TKalenderEvent& e = Shown(i);
            const int from = MinuteOfDay(e.Start);
            // Cut at midnight, then raised to 15 minutes so that a short event can still be seen
            // and clicked: 5 minutes are drawn as 15, which is 11 pixels.
            const int length = std::max(kSlotMinutes / 2, std::min(24 * 60 - from, static_cast<int>(std::lround((e.Ende - e.Start) / kMinute))));
            // One hour is 44 pixels, so 08:00 lies 480 * 22 / 30 = 352 below the top of the day.
            // Multiplying before dividing keeps the precision of the integers.
            const int y = top + from * kSlot / kSlotMinutes;
            const int h = std::max(kSlot / 2, length * kSlot / kSlotMinutes);
            pieces_.push_back({i, QRect(x + 2 + lane * lw, y + 1, lw - 2, h - 2)});
        }
    }
}

// Returns false outside the days, and then moment and ganzerTag stay unset. In the month and in
// the all-day strip the answer is a whole day.
bool TKalenderView::MomentAt(QPoint point, TDateTime& moment, bool& ganzerTag) const {
    const int cw = ColumnWidth();
    if (monat_) {
        if (point.y() < kHeader) return false;
        // Clamped because the pixels left over at the right would otherwise give column 7.
        const int column = std::clamp(point.x() / cw, 0, 6);
        const int d = (point.y() - kHeader) / WeekHeight() * 7 + column;
        if (d < 0 || d >= days_) return false;
        moment = first_ + d;
        ganzerTag = true;
        return true;
    }
    if (point.y() < kHeader || point.x() < kTimeColumn) return false;
    const int d = (point.x() - kTimeColumn) / cw;
    if (d < 0 || d >= days_) return false;
    if (point.y() < GridTop()) {
        moment = first_ + d;
        ganzerTag = true;
        return true;
    }
    // Rounds down to the start of the slot: 45 pixels below the grid's top with a scroll value of
    // 308 gives 353 / 22 = slot 16, 08:00.
    const int slot = std::clamp((point.y() - GridTop() + scroll_->value()) / kSlot, 0, kSlots - 1);
    moment = first_ + d + slot * kSlotMinutes * kMinute;
    ganzerTag = false;
    return true;
}

// The reverse of MomentAt: the middle of the moment's slot, or of the number line of its cell in
// the month. Nothing is clamped, so a day not shown or a slot scrolled away gives a point outside
// the grid.
QPoint TKalenderView::PointAt(TDateTime moment) const {
    const int cw = ColumnWidth();
    const int d = DayIndex(first_, moment);
    if (monat_) return {(d % 7) * cw + cw / 2, kHeader + (d / 7) * WeekHeight() + kDayLine / 2};
    const int slot = MinuteOfDay(moment) / kSlotMinutes;
    return {kTimeColumn + d * cw + cw / 2, GridTop() + slot * kSlot - scroll_->value() + kSlot / 2};
}

QRect TKalenderView::EventRect(int index) {
    Layout();
    for (const TPiece& piece : pieces_)
        if (piece.index == index) return piece.rect;
    return {};
}

int TKalenderView::EventAt(QPoint point, bool& lowerEdge) {
    Layout();
    lowerEdge = false;
    // Searched from the back, because pieces painted later lie on top.
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) {
        if (!it->rect.contains(point)) continue;
        // Timed events under the all-day strip are hidden there.
        if (!monat_ && !Shown(it->index).GanzerTag && point.y() < GridTop()) continue;
        // The lowest five pixel rows of a timed event are its handle for stretching; the month and
        // all-day events have none.
        lowerEdge = !monat_ && !Shown(it->index).GanzerTag && point.y() >= it->rect.bottom() - 4;
        return it->index;
    }
    return -1;
}

// ------------------------------------------------------------------ painting

void TKalenderView::paintEvent(QPaintEvent*) {
    Layout();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (monat_) PaintMonth(painter);
    else PaintDays(painter);
}

void TKalenderView::PaintEvent(QPainter& painter, const TKalenderEvent& event, QRect r, bool selected, bool line) {
    painter.save();
    // Intersecting keeps the clip set by the caller, so an event half scrolled away does not paint
    // beyond the hours.
    painter.setClipRect(r.adjusted(-1, -1, 2, 2), Qt::IntersectClip);
    // The month shows a timed event as a bar and one line of text; all-day events get the filled
    // box there too.
    if (line && !event.GanzerTag) {
        painter.fillRect(QRect(r.left(), r.top() + 3, 4, r.height() - 6), kEventBar);
        painter.setPen(selected ? kEventSelected : palette().color(QPalette::WindowText));
        QFont f = font();
        f.setBold(selected);
        painter.setFont(f);
        const QString text = Clock(MinuteOfDay(event.Start)) + QStringLiteral(" ") + QString::fromStdString(event.Caption);
        const QRect box = r.adjusted(7, 0, -2, 0);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
        painter.restore();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.fillPath(path, kEventFill);
    painter.setPen(QPen(selected ? kEventSelected : kEventBorder, selected ? 2 : 1));
    painter.drawPath(path);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(r.left() + 1, r.top() + 1, 4, r.height() - 1), kEventBar);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect text = r.adjusted(8, 1, -3, -1);
    const QString caption = QString::fromStdString(event.Caption);
    const auto elided = [&](const QString& line) { return painter.fontMetrics().elidedText(line, Qt::ElideRight, text.width()); };
    if (event.GanzerTag) {
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, elided(caption));
    } else {
        QFont small = font();
        small.setPointSizeF(std::max(6.0, font().pointSizeF() - 1));
        const int to = MinuteOfDay(event.Ende);
        const QString times = Clock(MinuteOfDay(event.Start)) + QStringLiteral("–") + Clock(to);
        // The times get a line of their own only when two lines of text fit; otherwise the start
        // stands before the caption on one line.
        if (r.height() >= 2 * fontMetrics().height()) {
            painter.setFont(small);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, elided(times));
            painter.setFont(font());
            painter.drawText(text.adjusted(0, QFontMetrics(small).height(), 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             caption);
        } else {
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                             elided(Clock(MinuteOfDay(event.Start)) + QStringLiteral(" ") + caption));
        }
    }
    painter.restore();
}

// The order of painting matters: slots with the selection first, timed events over them, then the
// header and strip, and the all-day events last, since the fill of the strip would cover them.
void TKalenderView::PaintDays(QPainter& painter) {
    const int cw = ColumnWidth();
    const int right = kTimeColumn + days_ * cw;
    const int gridTop = GridTop();
    const int top = gridTop - scroll_->value();
    const TDateTime today = Today();
    // A selection from midnight to midnight is shown in the all-day strip instead of in the slots.
    const bool wholeDays = TimeOf(selStart_) == 0 && TimeOf(selEnde_) == 0 && selEnde_ > selStart_;

    // The hours.
    painter.save();
    painter.setClipRect(QRect(0, gridTop, width(), height() - gridTop));
    for (int s = 0; s < kSlots; ++s) {
        const int y = top + s * kSlot;
        if (s < kWorkFrom || s >= kWorkTo) painter.fillRect(QRect(kTimeColumn, y, right - kTimeColumn, kSlot), kOffHours);
        if (!wholeDays)
            for (int d = 0; d < days_; ++d) {
                const TDateTime slot = first_ + d + s * kSlotMinutes * kMinute;
                // The start belongs to the selection and the end does not. The half minute lets a
                // slot match a start that differs from it by a rounding error.
                if (slot + kMinute / 2 >= selStart_ && slot + kMinute / 2 < selEnde_)
                    painter.fillRect(QRect(kTimeColumn + d * cw, y, cw, kSlot), kSelection);
            }
        painter.setPen(s % 2 == 0 ? kHourLine : kHalfLine);
        painter.drawLine(s % 2 == 0 ? 0 : kTimeColumn, y, right, y);
        if (s % 2 == 0) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QRect(2, y + 1, kTimeColumn - 8, kSlot), Qt::AlignRight | Qt::AlignTop, Clock(s * kSlotMinutes));
        }
    }
    for (const TPiece& piece : pieces_)
        if (!Shown(piece.index).GanzerTag)
            PaintEvent(painter, Shown(piece.index), piece.rect,
                       std::find(selected_.begin(), selected_.end(), piece.index) != selected_.end(), false);
    painter.restore();

    // The header and the all-day strip.
    painter.fillRect(QRect(0, 0, right, gridTop), kHeaderFill);
    for (int d = 0; d < days_; ++d) {
        const TDateTime day = first_ + d;
        const QRect head(kTimeColumn + d * cw, 0, cw, kHeader);
        if (day == today) painter.fillRect(head, kToday);
        // The end is the midnight after the last day, so a selection of one day lights that day
        // alone.
        if (wholeDays && day >= DateOf(selStart_) && day < selEnde_)
            painter.fillRect(QRect(head.left(), kHeader, cw, AllDayHeight()), kSelection);
        QFont f = font();
        f.setBold(day == today);
        painter.setFont(f);
        painter.setPen(palette().color(QPalette::WindowText));
        const QString caption = QStringLiteral("%1 %2.%3.")
                                    .arg(QString::fromLatin1(kShortDays[DayOfWeekMonday(day) - 1]))
                                    .arg(GetDay(day))
                                    .arg(GetMonth(day));
        painter.drawText(head, Qt::AlignCenter, caption);
    }
    painter.setFont(font());
    for (const TPiece& piece : pieces_)
        if (Shown(piece.index).GanzerTag)
            PaintEvent(painter, Shown(piece.index), piece.rect,
                       std::find(selected_.begin(), selected_.end(), piece.index) != selected_.end(), false);
    painter.setPen(kHourLine);
    painter.drawLine(0, kHeader, right, kHeader);
    painter.drawLine(0, gridTop - 1, right, gridTop - 1);
    for (int d = 0; d <= days_; ++d) painter.drawLine(kTimeColumn + d * cw, 0, kTimeColumn + d * cw, height());
}

void TKalenderView::PaintMonth(QPainter& painter) {
    const int cw = ColumnWidth();
    const int wh = WeekHeight();
    const int weeks = (days_ + 6) / 7;
    const TDateTime today = Today();
    // The month is taken from the middle day. At most six days of its neighbours stand at either
    // end of the full weeks, so day 17 of 35 is surely inside it.
    const int month = GetMonth(first_ + days_ / 2);
    painter.fillRect(QRect(0, 0, cw * 7, kHeader), kHeaderFill);
    painter.setPen(palette().color(QPalette::WindowText));
    for (int c = 0; c < 7; ++c)
        painter.drawText(QRect(c * cw, 0, cw, kHeader), Qt::AlignCenter, QString::fromLatin1(kLongDays[c]));
    for (int d = 0; d < days_; ++d) {
        const TDateTime day = first_ + d;
        const QRect cell((d % 7) * cw, kHeader + (d / 7) * wh, cw, wh);
        if (GetMonth(day) != month) painter.fillRect(cell, kOffHours);
        // Only a selection of about one day that starts at midnight is marked; longer ones, such
        // as a week taken over from the other view, are not painted in the month.
        if (day + kMinute >= selStart_ && day + kMinute < selEnde_ && selEnde_ - selStart_ < 1.5)
            painter.fillRect(cell, kSelection);
        if (day == today) painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), kDayLine), kToday);
        QFont f = font();
        f.setBold(day == today);
        painter.setFont(f);
        painter.setPen(GetMonth(day) == month ? palette().color(QPalette::WindowText) : QColor(0x80, 0x80, 0x80));
        const QString number = GetDay(day) == 1 ? QStringLiteral("%1.%2.").arg(GetDay(day)).arg(GetMonth(day))
                                                : QString::number(GetDay(day));
        painter.drawText(cell.adjusted(4, 1, -4, 0), Qt::AlignLeft | Qt::AlignTop, number);
    }
    painter.setFont(font());
    std::map<int, int> shown;
    for (const TPiece& piece : pieces_) {
        PaintEvent(painter, Shown(piece.index), piece.rect,
                   std::find(selected_.begin(), selected_.end(), piece.index) != selected_.end(), true);
        ++shown[DayIndex(first_, Shown(piece.index).Start)];
    }
    // How many a full day leaves out.
    std::map<int, int> all;
    // Counts every event of a day, placed or not. With seven events and room for four the cell
    // shows "+3"; a day without any placed event counts as 0 in shown.
    for (int i = 0; i < EventCount(); ++i) ++all[DayIndex(first_, Shown(i).Start)];
    painter.setPen(QColor(0x55, 0x55, 0x55));
    for (const auto& [d, count] : all) {
        if (d < 0 || d >= days_ || count <= shown[d]) continue;
        const QRect cell((d % 7) * cw, kHeader + (d / 7) * wh, cw, wh);
        painter.drawText(cell.adjusted(4, 1, -4, 0), Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("+%1").arg(count - shown[d]));
    }
    painter.setPen(kHourLine);
    for (int w = 0; w <= weeks; ++w) painter.drawLine(0, kHeader + w * wh, cw * 7, kHeader + w * wh);
    for (int c = 0; c <= 7; ++c) painter.drawLine(c * cw, 0, c * cw, kHeader + weeks * wh);
}

// ------------------------------------------------------------------ the mouse

void TKalenderView::mousePressEvent(QMouseEvent* event) {
    // A new press drops a caption edit that still waits for its timer.
    editTimer_->stop();
    pendingEdit_ = -1;
    // An open caption editor loses the focus here and commits, which may change the events; so
    // this comes before the event under the mouse is looked up.
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    bool lower = false;
    const int index = EventAt(p, lower);
    TDateTime moment = 0;
    bool ganzerTag = false;
    const bool inDays = MomentAt(p, moment, ganzerTag);
    const bool selected = std::find(selected_.begin(), selected_.end(), index) != selected_.end();
    if (event->button() == Qt::RightButton) {
        // A right click outside the selection moves it to what is under the mouse, so that the
        // menu acts on that; inside the selection it changes nothing.
        if (index >= 0 && !selected) {
            SelectEvent(index);
            if (OnEventSelected) OnEventSelected(index);
        } else if (index < 0 && inDays && !(moment + kMinute / 2 >= selStart_ && moment + kMinute / 2 < selEnde_)) {
            ClearEventSelection();
            SetSelection(moment, ganzerTag ? moment + 1 : moment + kSlotMinutes * kMinute);
            if (OnEventSelected) OnEventSelected(-1);
            if (OnSelectionChanged) OnSelectionChanged();
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Only a plain click on an event that was already selected may start editing its caption; the
    // first click just selects.
    editOnRelease_ = index >= 0 && selected && !(event->modifiers() & Qt::ControlModifier) ? index : -1;
    if (index >= 0) {
        // Ctrl adds the event or takes it out. A plain click on one of several selected events
        // keeps them all and makes it the last; on any other event it selects that one alone.
        if (event->modifiers() & Qt::ControlModifier) {
            if (selected) std::erase(selected_, index), Changed();
            else SelectEvent(index, true);
        } else if (!selected || selected_.back() != index) {
            SelectEvent(index, selected);
        }
        if (OnEventSelected) OnEventSelected(selected_.empty() ? -1 : selected_.back());
        drag_ = lower ? TDrag::Stretch : TDrag::Move;
        dragIndex_ = index;
        dragStarted_ = false;
        pressPoint_ = p;
        // The moves are measured from here; the event's start serves when the point gives no
        // moment.
        pressMoment_ = inDays ? moment : events_[index].Start;
        dragEvent_ = events_[index];
        return;
    }
    if (!selected_.empty()) {
        ClearEventSelection();
        if (OnEventSelected) OnEventSelected(-1);
    }
    if (!inDays) return;
    drag_ = TDrag::Select;
    selectDays_ = ganzerTag;
    pressMoment_ = moment;
    // A click alone already selects one unit, a whole day or half an hour.
    SetSelection(moment, ganzerTag ? moment + 1 : moment + kSlotMinutes * kMinute);
    if (OnSelectionChanged) OnSelectionChanged();
}

void TKalenderView::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == TDrag::None) return;
    const QPoint p = event->position().toPoint();
    TDateTime moment = 0;
    bool ganzerTag = false;
    if (!MomentAt(p, moment, ganzerTag)) return;
    if (drag_ == TDrag::Select) {
        // Both days are included whichever way the mouse goes: pressed on Wednesday and dragged
        // back to Monday, the selection runs from Monday to the midnight after Wednesday.
        if (selectDays_) SetSelection(std::min(DateOf(pressMoment_), DateOf(moment)), std::max(DateOf(pressMoment_), DateOf(moment)) + 1);
        else SetSelection(std::min(pressMoment_, moment), std::max(pressMoment_, moment) + kSlotMinutes * kMinute);
        if (OnSelectionChanged) OnSelectionChanged();
        return;
    }
    if (!dragStarted_) {
        // Smaller movements still count as a click, so an unsteady hand does not move an event.
        if ((p - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
        dragStarted_ = true;
        if (OnDragStart) OnDragStart();
    }
    // Each step starts from the stored event and not from the last dragged copy, so the
    // differences do not add up.
    const TKalenderEvent& original = events_[dragIndex_];
    if (drag_ == TDrag::Stretch) {
        // The end becomes the end of the slot under the mouse, on the event's own day whatever the
        // column: in the 09:30 slot it is 10:00. Over the all-day strip the last end stays.
        if (!ganzerTag) dragEvent_ = Gestreckt(original, DateOf(original.Start) + TimeOf(moment) + kSlotMinutes * kMinute);
    } else if (original.GanzerTag || ganzerTag) {
        // Shifts by whole days, so a timed event keeps its time of day in the month and over the
        // strip.
        dragEvent_ = Verschoben(original, original.Start + (DateOf(moment) - DateOf(pressMoment_)));
    } else {
        // Shifts by the distance between slots: an event at 08:15 pressed in the 09:00 slot and
        // dragged to 10:30 starts at 09:45.
        dragEvent_ = Verschoben(original, original.Start + (moment - pressMoment_));
    }
    Changed();
}

void TKalenderView::mouseReleaseEvent(QMouseEvent*) {
    const TDrag drag = drag_;
    drag_ = TDrag::None;
    if (drag != TDrag::Move && drag != TDrag::Stretch) return;
    // The state is copied and reset before the callbacks run, so that they and the layouts they
    // cause no longer see a drag.
    const bool started = dragStarted_;
    const int index = dragIndex_;
    const TKalenderEvent changed = dragEvent_;
    const int edit = editOnRelease_;
    dragStarted_ = false;
    dragIndex_ = -1;
    editOnRelease_ = -1;
    if (!started) {
        // Later, so that a double-click can tell first.
        if (edit >= 0 && edit == index) {
            pendingEdit_ = edit;
            editTimer_->start(QApplication::doubleClickInterval());
        }
        return;
    }
    // Nothing is written when the event came back to its old place. If the callback refuses, the
    // stored event stays and is shown again.
    if (index >= 0 && index < EventCount() && !(changed == events_[index]) && OnEventChanged && OnEventChanged(index, changed) &&
        index < EventCount())
        events_[index] = changed;
    // Called after each drag that ends here with OnDragStart sent, even if the change was refused.
    if (OnDragEnd) OnDragEnd();
    Changed();
}

void TKalenderView::mouseDoubleClickEvent(QMouseEvent* event) {
    bool lower = false;
    const int index = EventAt(event->position().toPoint(), lower);
    // With several events selected a double-click does nothing.
    if (index >= 0 && selected_.size() == 1 && OnEventDoubleClick) OnEventDoubleClick(index);
}

void TKalenderView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (OnEnter) OnEnter();
            event->accept();
            return;
        case Qt::Key_Delete:
            if (OnDelete) OnDelete();
            event->accept();
            return;
        case Qt::Key_F2:
            // Edits the event selected last, if the callback of EditCaption allows it.
            if (!selected_.empty()) EditCaption(selected_.back());
            event->accept();
            return;
        default: QWidget::keyPressEvent(event);
    }
}

void TKalenderView::wheelEvent(QWheelEvent* event) {
    if (monat_) return;
    // One notch of the wheel is 120 units and moves two slots, one hour; the scroll bar keeps the
    // value in its range.
    scroll_->setValue(scroll_->value() - event->angleDelta().y() / 120 * 2 * kSlot);
    event->accept();
}

void TKalenderView::contextMenuEvent(QContextMenuEvent* event) {
    if (OnContextMenu) OnContextMenu(event->globalPos());
    event->accept();
}

}  // namespace kalmor
