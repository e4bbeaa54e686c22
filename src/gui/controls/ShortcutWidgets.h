#pragma once
// The shortcut controls on Qt: the list of icons with captions, its arrow
// buttons, the bar of sheets and the bar bound to the object space. Their
// rules are those of binding/ShortcutList.h, binding/ShortcutBar.h and
// binding/xonKernShortCutBar.h; the widgets measure texts with their font,
// paint what the rules answer and hand them the mouse, the drags and the
// accelerators. The timers run on the event loop given (the program's
// toolkit, a stepped loop in tests).
#include <QIcon>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "binding/ShortcutBar.h"
#include "binding/xonKernShortCutBar.h"

class QElapsedTimer;

namespace kalmor {

// The square arrow button of a list and the strip buttons of a bar: a click
// at once on the press, then every 150 ms while held.
class TShortcutButtonWidget : public QWidget {
public:
    TShortcutButtonWidget(bool down, std::function<void()> click, QWidget* parent);
    void SetEventLoop(IEventLoop* loop) { repeat_.SetEventLoop(loop); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool down_;
    TShortcutButtonRepeat repeat_;
};

// The wanted text colour when it stands out from the background (a contrast
// ratio of at least 4.5), else black or white, whichever stands out more.
QColor ReadableTextColor(const QColor& background, const QColor& wanted);

class TShortcutListWidget : public QWidget {
public:
    // The widget shows list (which outlives it); without one it holds its own.
    explicit TShortcutListWidget(QWidget* parent = nullptr, TShortcutList* list = nullptr);
    ~TShortcutListWidget() override;

    TShortcutList& List() { return *list_; }
    void SetEventLoop(IEventLoop* loop);
    // The pictures by image index; their size is the icon size.
    void SetImages(std::vector<QIcon> images, QSize size);
    // The list's Color (the bar's colour on a sheet).
    TColor Color = clBtnShadow;
    TColor FontColor = clWhite;
    // Up and down arrows of the list.
    TShortcutButtonWidget* UpButton() const { return up_; }
    TShortcutButtonWidget* DownButton() const { return down_; }
    // Places the arrows and repaints as the rules say.
    void Sync();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void StartDrag();
    std::unique_ptr<TShortcutList> own_;
    TShortcutList* list_;
    std::vector<QIcon> images_;
    QSize imageSize_;
    TShortcutButtonWidget* up_ = nullptr;
    TShortcutButtonWidget* down_ = nullptr;
    std::unique_ptr<QElapsedTimer> clock_;
};

class TShortcutBarWidget : public QWidget {
public:
    // The widget shows bar (which outlives it).
    TShortcutBarWidget(TShortcutBar& bar, QWidget* parent = nullptr);
    ~TShortcutBarWidget() override;

    TShortcutBar& Bar() { return bar_; }
    void SetEventLoop(IEventLoop* loop);
    // The tab height of the widget's font; a new font sets it.
    int DefaultTabHeight() const;
    // Given to the list of every sheet.
    void SetImages(std::vector<QIcon> images, QSize size);
    // The widget of a sheet's list.
    TShortcutListWidget* ListWidget(const TShortcutSheet* sheet) const;
    void Sync();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    bool event(QEvent* event) override;
    // The pointer entering a sheet's list leaves the tabs.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The bar's client coordinates of a point of the widget.
    QPoint ClientPoint(QPoint widgetPoint) const;
    void SheetAdded(TShortcutSheet* sheet);
    void PaintTab(QPainter& painter, int index, const TShadedColors& shades);
    TShortcutBar& bar_;
    IEventLoop* loop_ = nullptr;
    std::vector<QIcon> images_;
    QSize imageSize_;
    std::map<const TShortcutSheet*, TShortcutListWidget*> lists_;
    TShortcutButtonWidget* up_ = nullptr;
    TShortcutButtonWidget* down_ = nullptr;
};

// The object-bound bar with its widget; the bar is made first and goes last.
struct TxonKernShortCutBarHolder {
    std::unique_ptr<TxonKernShortCutBar> Held;
};

class TxonKernShortCutBarWidget : private TxonKernShortCutBarHolder, public TShortcutBarWidget {
public:
    TxonKernShortCutBarWidget(const void* owner, const std::string& name, QWidget* parent = nullptr);
    TxonKernShortCutBar& ObjectBar() { return *Held; }
};

// The system colours of the shading on the palette.
TColor PaletteRGB(TColor color, const QPalette& palette);

}  // namespace kalmor
