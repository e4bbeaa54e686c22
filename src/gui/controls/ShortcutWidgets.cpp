/*
 * Puts the shortcut bar, its lists and their scroll buttons on Qt widgets. The widgets translate
 * mouse, key, drag and resize events into calls on TShortcutBar and TShortcutList, which hold the
 * layout and the state; these answer through function hooks that the constructors set and the
 * destructors clear. Their Invalidate hook leads to Sync, which places the child widgets by the
 * computed rectangles and asks for a repaint. The bar widget keeps one list widget for each sheet
 * that has an item list and shows at most the active sheet's.
 */
#include "gui/controls/ShortcutWidgets.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <utility>

#include "gui/platform/QtPaint.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

const char* const kItemMime = "application/x-kalmor-shortcut-item";

QPoint At(const QMouseEvent* event) { return event->position().toPoint(); }

// A line from a to b without b, as the tab looks are drawn.
void Line(QPainter& painter, QPoint a, QPoint b) {
    // One step from a towards b, each part -1, 0 or 1. drawLine paints both end points, so from
    // (2,5) to (6,5) the step is (1,0) and the line stops at (5,5). The points must share a row, a
    // column or an exact diagonal.
    const QPoint d((b.x() > a.x()) - (b.x() < a.x()), (b.y() > a.y()) - (b.y() < a.y()));
    // Equal points give a zero step, and drawLine would then still paint a dot.
    if (a == b) return;
    painter.drawLine(a, b - d);
}

// Draws a chain of lines. Each corner is painted once, as the start of the next line, and the last
// point stays unpainted, so callers pass an end one pixel beyond the last one they want.
void Lines(QPainter& painter, const QColor& color, std::initializer_list<QPoint> points) {
    painter.setPen(color);
    const QPoint* previous = nullptr;
    for (const QPoint& point : points) {
        if (previous) Line(painter, *previous, point);
        previous = &point;
    }
}

// Right and Bottom lie one past the last pixel: Left 10 and Right 30 give a width of 20, and the
// QRect's own right() is then 29.
QRect Rect(const TKernRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// The character typed together with Alt, or 0 when Alt is up or the key gives no text; the callers
// take 0 as nothing to look up.
char32_t DialogCharacter(QKeyEvent* key) {
    if (!(key->modifiers() & Qt::AltModifier) || key->text().isEmpty()) return 0;
    return key->text().at(0).unicode();
}

}  // namespace

// Resolves a colour through the palette to plain red, green and blue. The paint code hands it to
// ShadeColors as the callback, so shades of palette colours follow the widget's palette.
TColor PaletteRGB(TColor color, const QPalette& palette) {
    const QColor c = ToQColor(color, palette);
    return TColor::FromRGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                           static_cast<std::uint8_t>(c.blue()));
}

// ----------------------------------------------------------------- button

TShortcutButtonWidget::TShortcutButtonWidget(bool down, std::function<void()> click, QWidget* parent)
    : QWidget(parent), down_(down), repeat_(std::move(click)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    const int side = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    resize(side, side);
    hide();
}

// The widget is marked as painting opaquely, so Qt clears nothing beforehand and the fill has to
// cover the whole rectangle before the frame and the arrow.
void TShortcutButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    painter.fillRect(rect(), palette().button());
    QStyleOptionButton frame;
    frame.initFrom(this);
    frame.state |= repeat_.PressedInside() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonTool, &frame, &painter, this);
    // The arrow moves one pixel right and down with the sunken frame; frame has its own option, so
    // it stays in place.
    if (repeat_.PressedInside()) option.rect.translate(1, 1);
    style()->drawPrimitive(down_ ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowUp, &option, &painter,
                           this);
}

void TShortcutButtonWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    repeat_.Press();
    update();
}

void TShortcutButtonWidget::mouseMoveEvent(QMouseEvent* event) {
    const bool before = repeat_.PressedInside();
    // While a button is held Qt keeps sending moves from outside the widget too, so the rectangle
    // test is what tells repeat_ that the pointer has left or come back. A repaint follows just
    // when that changes the pressed look.
    repeat_.Move(rect().contains(At(event)));
    if (before != repeat_.PressedInside()) update();
}

void TShortcutButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    repeat_.Release();
    update();
}

// A button can be hidden while it is held down, for instance by Sync, so repeat_ is told here and
// does not depend on a release that may not come.
void TShortcutButtonWidget::hideEvent(QHideEvent* event) {
    repeat_.Hide();
    QWidget::hideEvent(event);
}

// The enter is accepted for whatever is dragged, because Qt sends the following moves and the
// leave just to a widget that took it. The button wants the hovering alone: a drop ends it and is
// ignored.
void TShortcutButtonWidget::dragEnterEvent(QDragEnterEvent* event) {
    repeat_.DragOver(true);
    event->acceptProposedAction();
}

void TShortcutButtonWidget::dragMoveEvent(QDragMoveEvent* event) {
    repeat_.DragOver(true);
    event->acceptProposedAction();
}

void TShortcutButtonWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    repeat_.DragOver(false);
    QWidget::dragLeaveEvent(event);
}

void TShortcutButtonWidget::dropEvent(QDropEvent* event) {
    repeat_.DragOver(false);
    event->ignore();
}

// ------------------------------------------------------------------- list

TShortcutListWidget::TShortcutListWidget(QWidget* parent, TShortcutList* list)
    : QWidget(parent),
      own_(list ? nullptr : std::make_unique<TShortcutList>()),
      list_(list ? list : own_.get()),
      clock_(std::make_unique<QElapsedTimer>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    clock_->start();
    list_->MeasureText = [this](const std::string& text, int wrapWidth) {
        const QFontMetrics metrics(font());
        const QString shown = ToQString(text);
        // With a positive wrapWidth the text breaks at that width and grows downwards; otherwise
        // it is measured as one line. The large heights and widths are just room enough not to
        // limit the result.
        const QRect r = wrapWidth > 0
                            ? metrics.boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::AlignHCenter | Qt::TextWordWrap,
                                                   shown)
                            : metrics.boundingRect(QRect(0, 0, 100000, 1000), Qt::TextSingleLine, shown);
        return TKernSize{r.width(), r.height()};
    };
    list_->CursorInside = [this] { return rect().contains(mapFromGlobal(QCursor::pos())); };
    list_->Invalidate = [this] { Sync(); };
    list_->TickCount = [this] { return static_cast<int64_t>(clock_->elapsed()); };
    list_->StartItemDrag = [this] { StartDrag(); };
    // Sync uses both buttons, so whatever may invalidate the list has to come after they exist;
    // that is why the client size is passed last. ButtonSize needs the width that the button's
    // constructor set.
    up_ = new TShortcutButtonWidget(false, [this] { list_->UpButtonClick(); }, this);
    down_ = new TShortcutButtonWidget(true, [this] { list_->DownButtonClick(); }, this);
    list_->ButtonSize = up_->width();
    list_->SetClientSize(width(), height());
}

// The hooks hold this, and a borrowed list goes on living after the widget, so none of them may
// stay behind.
TShortcutListWidget::~TShortcutListWidget() {
    list_->MeasureText = nullptr;
    list_->CursorInside = nullptr;
    list_->Invalidate = nullptr;
    list_->TickCount = nullptr;
    list_->StartItemDrag = nullptr;
}

void TShortcutListWidget::SetEventLoop(IEventLoop* loop) {
    list_->SetEventLoop(loop);
    up_->SetEventLoop(loop);
    down_->SetEventLoop(loop);
}

void TShortcutListWidget::SetImages(std::vector<QIcon> images, QSize size) {
    images_ = std::move(images);
    imageSize_ = size;
    list_->SetImageSize(size.width(), size.height());
}

// Runs whenever the list reports a change. The buttons are only moved, as their size is fixed, and
// hiding one goes through its hideEvent and so also reaches repeat_.Hide().
void TShortcutListWidget::Sync() {
    up_->move(list_->UpButtonRect().Left, list_->UpButtonRect().Top);
    down_->move(list_->DownButtonRect().Left, list_->DownButtonRect().Top);
    up_->setVisible(list_->UpButtonVisible());
    down_->setVisible(list_->DownButtonVisible());
    up_->raise();
    down_->raise();
    update();
}

namespace {

// The relative luminance of a colour (sRGB).
double Luminance(const QColor& color) {
    // Undoes the gamma curve of one channel, so that the weighted sum works on linear light; black
    // gives 0 and white 1.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, black and white (1 + 0.05) / (0 + 0.05) = 21.
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// Keeps the wanted colour if its contrast reaches 4.5, else takes black or white, whichever stands
// out more, with black on a tie. Yellow on white has a contrast of about 1.07 and so becomes
// black.
QColor ReadableTextColor(const QColor& background, const QColor& wanted) {
    if (Contrast(background, wanted) >= 4.5) return wanted;
    const QColor black(Qt::black), white(Qt::white);
    return Contrast(background, black) >= Contrast(background, white) ? black : white;
}

void TShortcutListWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    list_->SetClientSize(width(), height());
}

void TShortcutListWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    const TShadedColors shades = ShadeColors(Color, [&](TColor c) { return PaletteRGB(c, pal); });
    const QColor back = ToQColor(Color, pal);
    painter.fillRect(rect(), back);
    painter.setFont(font());
    TShortcutList& list = *list_;
    const int shift = list.AnimationShift();
    for (int i = 0; i < list.Items().Count(); ++i) {
        const TShortcutItem* item = list.Items().Item(i);
        QColor text = ReadableTextColor(back, ToQColor(FontColor, pal));
        // The running animation moves the whole content: frame, icon and text take the same
        // vertical shift.
        QPoint offset(0, shift);
        const QRect frame = Rect(list.FrameRect(item)).translated(offset);
        // Just the hot item gets a frame, and only with a state above 0; state 2 is the pressed
        // look, which swaps the light and the dark edge.
        if (item == list.HotItem() && list.ItemState() > 0) {
            const bool pressed = list.ItemState() == 2;
            QColor topLeft, bottomRight;
            if (list.ButtonItems) {
                text = Qt::black;
                topLeft = ToQColor(pressed ? clBtnShadow : clBtnHighlight, pal);
                bottomRight = ToQColor(pressed ? clBtnHighlight : clBtnShadow, pal);
                painter.fillRect(frame.adjusted(1, 1, -1, -1), ToQColor(clBtnFace, pal));
                // The frame is computed already, so this shifts the icon and the text alone.
                if (pressed) offset += QPoint(1, 1);
            } else {
                topLeft = ToQColor(pressed ? shades.Dark : shades.Light, pal);
                bottomRight = ToQColor(pressed ? shades.Light : shades.Dark, pal);
            }
            // QRect's bottomRight is the last pixel inside. For a frame of 10 by 10 at (0,0) it is
            // (9,9): the first chain paints the left column and the top row, the second the right
            // column from y 1 and the bottom row down to x 1, so no pixel is painted twice.
            const QPoint tl = frame.topLeft(), br = frame.bottomRight();
            Lines(painter, topLeft, {QPoint(tl.x(), br.y()), tl, QPoint(br.x() + 1, tl.y())});
            Lines(painter, bottomRight, {QPoint(br.x(), tl.y() + 1), br, QPoint(tl.x(), br.y())});
        }
        const QRect icon = Rect(list.IconRect(item)).translated(offset);
        // An index below 0 or beyond the images shows no icon; the text is drawn all the same.
        if (item->GetImageIndex() >= 0 && item->GetImageIndex() < static_cast<int>(images_.size()))
            images_[static_cast<size_t>(item->GetImageIndex())].paint(&painter, icon);
        painter.setPen(text);
        painter.drawText(Rect(list.TextRect(item)).translated(offset),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic,
                         ToQString(item->GetCaption()));
    }
    const TShortcutDragState& drag = ShortcutDrag();
    // The drag state is shared by the lists, so each one checks that it is the target before it
    // draws the mark for the drop.
    if (drag.Target == list_ && drag.Kind != 0) {
        const TKernRect r = drag.Indicator;
        const int middle = (r.Top + r.Bottom) / 2;
        painter.setPen(Qt::black);
        painter.drawLine(r.Left, middle, r.Right - 1, middle);
        for (int i = 0; i < 8; ++i) {
            // Over the eight columns h is 4, 4, 3, 3, 2, 2, 1, 1: the wedges are highest at the
            // two ends of the line and taper towards its middle.
            const int h = 4 - i / 2;
            painter.drawLine(r.Left + i, middle - h, r.Left + i, middle);
            painter.drawLine(r.Right - i - 1, middle - h, r.Right - i - 1, middle);
            // For Kind 2 the lower half is left out, unless the list is empty, where both halves
            // are drawn.
            if (drag.Kind != 2 || list.Items().Count() == 0) {
                painter.drawLine(r.Left + i, middle, r.Left + i, middle + h);
                painter.drawLine(r.Right - i - 2, middle, r.Right - i - 2, middle + h);
            }
        }
    }
}

void TShortcutListWidget::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no button of its own, so the held state comes from buttons(), unlike in
    // the press and release handlers.
    list_->MouseMove(At(event).x(), At(event).y(), event->buttons() & Qt::LeftButton);
}

void TShortcutListWidget::mousePressEvent(QMouseEvent* event) {
    // An ignored mouse event goes on to the parent widget, so a press that the list does not use
    // can still be handled there.
    if (!list_->MouseDown(At(event).x(), At(event).y(), event->button() == Qt::LeftButton)) event->ignore();
}

void TShortcutListWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!list_->MouseUp(At(event).x(), At(event).y(), event->button() == Qt::LeftButton)) event->ignore();
}

void TShortcutListWidget::leaveEvent(QEvent* event) {
    list_->MouseLeave();
    QWidget::leaveEvent(event);
}

void TShortcutListWidget::StartDrag() {
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The entry carries no data: it marks the drag as one of an item, while the state of the drag
    // is in ShortcutDrag().
    mime->setData(kItemMime, QByteArray());
    drag->setMimeData(mime);
    // exec returns only when the drag is over, and the drop handlers run inside it. The shared
    // drag state and the list's pressed state are therefore reset afterwards, whether the item was
    // dropped or the drag was cancelled; the drag swallows the release that would normally end the
    // press.
    drag->exec(Qt::MoveAction);
    TShortcutList::EndItemDrag();
    list_->CancelMode();
}

void TShortcutListWidget::dragEnterEvent(QDragEnterEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->mimeData()->hasFormat(kItemMime) && ShortcutDrag().Active) event->acceptProposedAction();
    else if (list_->OnDragOver && list_->OnDragOver(*list_, at.x(), at.y())) event->acceptProposedAction();
    else event->ignore();
}

void TShortcutListWidget::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = event->position().toPoint();
    // The conditional binds more loosely than &&: an active item drag asks ItemDragOver, any other
    // drag needs an OnDragOver hook that agrees. The answer is asked for anew at each move, so
    // acceptance can change from point to point.
    const bool accepted = ShortcutDrag().Active ? list_->ItemDragOver(at.x(), at.y())
                                                : list_->OnDragOver && list_->OnDragOver(*list_, at.x(), at.y());
    if (accepted) event->acceptProposedAction();
    else event->ignore();
}

void TShortcutListWidget::dropEvent(QDropEvent* event) {
    const QPoint at = event->position().toPoint();
    if (ShortcutDrag().Active) list_->ItemDragDrop();
    else if (list_->OnDragDrop) list_->OnDragDrop(*list_, at.x(), at.y());
    event->acceptProposedAction();
}

void TShortcutListWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (list_->OnPopup) list_->OnPopup(*list_, event->pos().x(), event->pos().y());
    else event->ignore();
}

bool TShortcutListWidget::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Alt with a character is offered to the list first. True ends the event here when the
        // list takes it; otherwise it goes the normal way of a key press.
        if (const char32_t c = DialogCharacter(static_cast<QKeyEvent*>(event)); c && list_->DialogChar(c)) return true;
    }
    return QWidget::event(event);
}

// -------------------------------------------------------------------- bar

TShortcutBarWidget::TShortcutBarWidget(TShortcutBar& bar, QWidget* parent) : QWidget(parent), bar_(bar) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAcceptDrops(true);
    // A click on a tab leaves the focus where it is; the keys of a list that
    // it does not take reach the bar.
    setFocusPolicy(Qt::NoFocus);
    // Comes before the Invalidate hook is put in, because Sync needs the two buttons that are
    // created further down.
    bar_.SetTabHeight(DefaultTabHeight());
    bar_.Invalidate = [this] { Sync(); };
    bar_.CursorInside = [this] { return rect().contains(mapFromGlobal(QCursor::pos())); };
    bar_.SheetAdded = [this](TShortcutSheet* sheet) { SheetAdded(sheet); };
    // Deletes the list widget while the sheet's list still exists, as the widget's destructor
    // writes to that list. The bar must therefore call this before it frees the sheet.
    bar_.SheetRemoving = [this](TShortcutSheet* sheet) {
        auto found = lists_.find(sheet);
        if (found == lists_.end()) return;
        delete found->second;
        lists_.erase(found);
    };
    up_ = new TShortcutButtonWidget(false, [this] { bar_.UpButtonClick(); }, this);
    down_ = new TShortcutButtonWidget(true, [this] { bar_.DownButtonClick(); }, this);
    // The hook tells only of sheets added from now on; those already in the bar get their widgets
    // here.
    for (int i = 0; i < bar_.SheetCount(); ++i) SheetAdded(bar_.Sheets(i));
    resize(84, 200);
}

TShortcutBarWidget::~TShortcutBarWidget() {
    bar_.Invalidate = nullptr;
    bar_.CursorInside = nullptr;
    bar_.SheetAdded = nullptr;
    bar_.SheetRemoving = nullptr;
    // Deleted here and not left to QWidget's destructor, which would run after lists_ is gone. The
    // bar's hooks are cleared first, so nothing can call Sync meanwhile.
    for (auto& [sheet, widget] : lists_) delete widget;
    lists_.clear();
}

void TShortcutBarWidget::SetEventLoop(IEventLoop* loop) {
    // Kept for the widgets of sheets that are added later, just as the images are in SetImages.
    loop_ = loop;
    bar_.SetEventLoop(loop);
    up_->SetEventLoop(loop);
    down_->SetEventLoop(loop);
    for (auto& [sheet, widget] : lists_) widget->SetEventLoop(loop);
}

void TShortcutBarWidget::SetImages(std::vector<QIcon> images, QSize size) {
    images_ = std::move(images);
    imageSize_ = size;
    for (auto& [sheet, widget] : lists_) widget->SetImages(images_, imageSize_);
}

TShortcutListWidget* TShortcutBarWidget::ListWidget(const TShortcutSheet* sheet) const {
    auto found = lists_.find(sheet);
    return found == lists_.end() ? nullptr : found->second;
}

void TShortcutBarWidget::SheetAdded(TShortcutSheet* sheet) {
    // May be called repeatedly for one sheet: by the hook, the constructor and each Sync. A sheet
    // without an item list is passed over and gets its widget at a later Sync, once it has one.
    if (!sheet->ItemList() || lists_.count(sheet)) return;
    auto* widget = new TShortcutListWidget(this, sheet->ItemList());
    widget->Color = bar_.Color;
    widget->SetEventLoop(loop_);
    if (!images_.empty()) widget->SetImages(images_, imageSize_);
    widget->hide();
    // The filter tells the bar when the pointer moves from its tabs into the list.
    widget->installEventFilter(this);
    lists_[sheet] = widget;
}

void TShortcutBarWidget::Sync() {
    // The frame of flat tabs is outside the client area.
    const int border = bar_.BorderWidth();
    // The bar lays out without the frame: a widget 84 wide with a border of 1 gives it 82, and
    // origin takes its rectangles back to widget coordinates. As Sync is also the Invalidate hook,
    // the bar must not report a change for an unchanged size, or the two would call each other
    // endlessly.
    bar_.SetClientSize(width() - 2 * border, height() - 2 * border);
    const QPoint origin(border, border);
    for (int i = 0; i < bar_.SheetCount(); ++i) SheetAdded(bar_.Sheets(i));
    const QRect bounds = Rect(bar_.ListBounds()).translated(origin);
    // The focus in a list that goes moves to the list that comes, else to
    // the bar.
    bool hadFocus = false;
    TShortcutListWidget* shownList = nullptr;
    for (auto& [sheet, widget] : lists_) {
        // While the tabs slide no list is shown, and bounds without at least one pixel each way
        // hide it as well.
        const bool shown = sheet == bar_.GetActiveSheet() && !bar_.Animating() && bounds.isValid();
        if (bounds.isValid() && widget->geometry() != bounds) widget->setGeometry(bounds);
        widget->Color = bar_.Color;
        // Has to be read before setVisible(false), since Qt takes the focus from a widget that it
        // hides.
        if (!shown && widget->isVisible() && widget->isAncestorOf(QApplication::focusWidget())) hadFocus = true;
        // A widget is not its own ancestor, so the focus on the list itself needs a test of its
        // own.
        if (!shown && widget->hasFocus()) hadFocus = true;
        widget->setVisible(shown);
        if (shown) shownList = widget;
    }
    if (hadFocus) {
        // NoFocus keeps clicks and the Tab key from giving the bar the focus; a direct setFocus()
        // still works.
        if (shownList && shownList->focusPolicy() != Qt::NoFocus) shownList->setFocus();
        else setFocus();
    }
    up_->setGeometry(Rect(bar_.UpButtonRect()).translated(origin));
    down_->setGeometry(Rect(bar_.DownButtonRect()).translated(origin));
    up_->setVisible(bar_.UpButtonVisible());
    down_->setVisible(bar_.DownButtonVisible());
    up_->raise();
    down_->raise();
    update();
}

void TShortcutBarWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Sync();
}

// The way back from widget to bar coordinates: with a border of 1 the point (10,5) becomes (9,4).
// Each point that goes to the bar from a mouse or drag event has to pass through here.
QPoint TShortcutBarWidget::ClientPoint(QPoint widgetPoint) const {
    return widgetPoint - QPoint(bar_.BorderWidth(), bar_.BorderWidth());
}

void TShortcutBarWidget::PaintTab(QPainter& painter, int index, const TShadedColors& shades) {
    const QPalette& pal = palette();
    const QRect tab = Rect(bar_.TabRect(index)).translated(0, bar_.AnimationShift(index));
    // r and b lie one past the tab's last pixel, and Line leaves out its end point, hence the l -
    // 1 at the ends of the lower edges. For a Standard tab of 20 by 10 at (0,0) the black chain
    // paints column 19 from 0 to 8 and then row 9 from 19 down to 0.
    const int l = tab.left(), t = tab.top(), r = tab.left() + tab.width(), b = tab.top() + tab.height();
    const QColor dark = ToQColor(shades.Dark, pal), light = ToQColor(shades.Light, pal),
                 mid = ToQColor(shades.Mid, pal), black(Qt::black);
    painter.fillRect(tab, ToQColor(bar_.TabColor, pal));
    int inset = 2;
    switch (bar_.TabLook(index)) {
    // The order of the chains matters where they meet: the dark and black lines paint over the
    // lower left pixels that the light line has set.
    case TShortcutTabLook::Standard:
        Lines(painter, light, {{l, b - 1}, {l, t}, {r - 2, t}});
        Lines(painter, dark, {{r - 2, t}, {r - 2, b - 2}, {l - 1, b - 2}});
        Lines(painter, black, {{r - 1, t}, {r - 1, b - 1}, {l - 1, b - 1}});
        break;
    case TShortcutTabLook::Flat:
        Lines(painter, light, {{l, b - 2}, {l, t}, {r - 1, t}});
        Lines(painter, dark, {{r - 1, t}, {r - 1, b - 2}, {l - 1, b - 2}});
        Lines(painter, dark, {{r - 1, b - 1}, {l - 1, b - 1}});
        inset = 1;
        break;
    case TShortcutTabLook::Raised:
        Lines(painter, light, {{l, b - 1}, {l, t}, {r - 1, t}});
        Lines(painter, dark, {{r - 2, t + 1}, {r - 2, b - 2}, {l, b - 2}});
        Lines(painter, black, {{r - 1, t}, {r - 1, b - 1}, {l - 1, b - 1}});
        Lines(painter, mid, {{l + 1, b - 3}, {l + 1, t + 1}, {r - 2, t + 1}});
        break;
    // The edges of Raised with the colours exchanged: light with black and dark with mid, so the
    // same tab seems to sink in.
    case TShortcutTabLook::Pressed:
        Lines(painter, black, {{l, b - 1}, {l, t}, {r - 1, t}});
        Lines(painter, mid, {{r - 2, t + 1}, {r - 2, b - 2}, {l, b - 2}});
        Lines(painter, light, {{r - 1, t}, {r - 1, b - 1}, {l - 1, b - 1}});
        Lines(painter, dark, {{l + 1, b - 3}, {l + 1, t + 1}, {r - 2, t + 1}});
        break;
    }
    // The text keeps clear of the edges by inset, two pixels except for the Flat look with its
    // thinner sides.
    painter.setPen(bar_.HotText(index) ? QColor(0, 0, 128) : pal.color(QPalette::ButtonText));
    painter.drawText(tab.adjusted(inset, inset, -inset, -inset),
                     Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     ToQString(bar_.VisibleSheets(index)->GetCaption()));
}

void TShortcutBarWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), ToQColor(bar_.Color, pal));
    if (bar_.BorderWidth() > 0) {
        // The last pixel inside the widget, not one past it, because drawLine is used directly
        // here and paints both ends.
        const int r = width() - 1, b = height() - 1;
        painter.setPen(ToQColor(clBtnShadow, pal));
        painter.drawLine(0, 0, r, 0);
        painter.drawLine(0, 0, 0, b);
        painter.setPen(ToQColor(clBtnHighlight, pal));
        painter.drawLine(r, 1, r, b);
        painter.drawLine(1, b, r, b);
        // From here on the painter works in the bar's coordinates. The clip is set after the shift
        // and so is in them too; it keeps sliding tabs from painting over the frame.
        painter.translate(bar_.BorderWidth(), bar_.BorderWidth());
        painter.setClipRect(QRect(0, 0, bar_.ClientWidth(), bar_.ClientHeight()));
    }
    // Without a visible or an active sheet the background and the frame are all there is; the code
    // below relies on an active sheet.
    if (bar_.VisibleSheetCount() == 0 || !bar_.GetActiveSheet()) return;
    if (bar_.BorderWidth() > 0 && !bar_.Animating()) {
        // The active sheet's own frame: black on its left and top.
        const TKernRect sheet = bar_.GetActiveSheet()->Bounds;
        painter.setPen(Qt::black);
        painter.drawLine(sheet.Left, sheet.Top, sheet.Right - 1, sheet.Top);
        painter.drawLine(sheet.Left, sheet.Top, sheet.Left, sheet.Bottom - 1);
    }
    const TShadedColors shades = ShadeColors(bar_.TabColor, [&](TColor c) { return PaletteRGB(c, pal); });
    painter.setFont(font());
    for (int i = 0; i < bar_.VisibleSheetCount(); ++i) PaintTab(painter, i, shades);
}

void TShortcutBarWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = ClientPoint(At(event));
    // The bar's answer chooses the cursor: a hand while MouseMove returns true, else the inherited
    // one.
    if (bar_.MouseMove(at.x(), at.y())) setCursor(Qt::PointingHandCursor);
    else unsetCursor();
}

void TShortcutBarWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint at = ClientPoint(At(event));
    bar_.MouseDown(at.x(), at.y(), event->button() == Qt::LeftButton);
}

void TShortcutBarWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = ClientPoint(At(event));
    bar_.MouseUp(at.x(), at.y(), event->button() == Qt::LeftButton);
}

void TShortcutBarWidget::leaveEvent(QEvent* event) {
    bar_.MouseLeave();
    unsetCursor();
    QWidget::leaveEvent(event);
}

void TShortcutBarWidget::dragEnterEvent(QDragEnterEvent* event) {
    const QPoint at = ClientPoint(event->position().toPoint());
    bar_.DragOver(at.x(), at.y());
    // Accepted whatever the drag carries, since otherwise Qt would send neither the moves nor the
    // leave that the bar is told of.
    event->acceptProposedAction();
}

void TShortcutBarWidget::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = ClientPoint(event->position().toPoint());
    bar_.DragOver(at.x(), at.y());
    event->acceptProposedAction();
}

void TShortcutBarWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    bar_.DragLeave();
    QWidget::dragLeaveEvent(event);
}

int TShortcutBarWidget::DefaultTabHeight() const {
    // The font's height × 166 %, rounded.
    return (QFontMetrics(font()).height() * 166 + 50) / 100;
}

bool TShortcutBarWidget::event(QEvent* event) {
    // The tab height depends on the font, so it is set anew here; the event still goes on to
    // QWidget below.
    if (event->type() == QEvent::FontChange) bar_.SetTabHeight(DefaultTabHeight());
    if (event->type() == QEvent::KeyPress) {
        if (const char32_t c = DialogCharacter(static_cast<QKeyEvent*>(event)); c && bar_.DialogChar(c)) return true;
    }
    return QWidget::event(event);
}

bool TShortcutBarWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        // Entering a child sends the parent no leave event, so the tab under the pointer would
        // stay hot. The point (-1,-1) lies outside the client area and takes the place of the
        // leave; the event itself still reaches the list.
        bar_.MouseMove(-1, -1);
        unsetCursor();
    }
    return QWidget::eventFilter(watched, event);
}

// The holder base must be built before the widget base, which is given *Held. As bases are
// destroyed in reverse order, the bar then still exists while the widget's destructor clears its
// hooks.
TxonKernShortCutBarWidget::TxonKernShortCutBarWidget(const void* owner, const std::string& name, QWidget* parent)
    : TxonKernShortCutBarHolder{std::make_unique<TxonKernShortCutBar>(owner, name)},
      TShortcutBarWidget(*Held, parent) {}

}  // namespace kalmor
