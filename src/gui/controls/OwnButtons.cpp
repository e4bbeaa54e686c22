/*
 * Turns a QLabel into a clickable picture and guards the painting of an arrow button. The label
 * remembers a left press in pressed_ and decides on the release whether the pair was a click; the
 * base class handles each mouse event before the callbacks run.
 */
#include "gui/controls/OwnButtons.h"

#include <QMouseEvent>
#include <QMovie>

#include <system_error>

namespace kalmor {

TxonGIFButton::TxonGIFButton(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

TxonGIFButton::~TxonGIFButton() = default;

bool TxonGIFButton::LoadFromFile(const QString& fileName) {
    auto movie = std::make_unique<QMovie>(fileName);
    if (!movie->isValid()) return false;
    // The label gets the new movie before movie_ takes it over, because that assignment destroys
    // the previous movie.
    setMovie(movie.get());
    movie->start();
    movie_ = std::move(movie);
    return true;
}

void TxonGIFButton::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) pressed_ = true;
    if (OnMouseDown) OnMouseDown(this, event);
}

void TxonGIFButton::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A click needs the left press and a release within the label; dragging off before letting go
    // cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) pressed_ = false;
    if (click && OnClick) OnClick(this);
    if (OnMouseUp) OnMouseUp(this, event);
}

void TxonGIFButton::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    if (OnMouseEnter) OnMouseEnter(this, event);
}

void TxonGIFButton::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    if (OnMouseLeave) OnMouseLeave(this, event);
}

TxonArrowButton::TxonArrowButton(QWidget* parent, Qt::ArrowType arrow) : QToolButton(parent) {
    setArrowType(arrow);
    // Calls the base painting by its qualified name, as the virtual one would run Paint again
    // without end.
    Paint = [this](QPaintEvent* event) { QToolButton::paintEvent(event); };
}

void TxonArrowButton::paintEvent(QPaintEvent* event) {
    try {
        Paint(event);
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::permission_denied) throw;
    }
}

}  // namespace kalmor
