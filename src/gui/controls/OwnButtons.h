#pragma once
// Two buttons of the program's own:
// - TxonGIFButton: a (possibly animated) GIF picture that acts as a button:
//   a left click raises OnClick; a press and a release are handled as usual
//   first and then reported through OnMouseDown and OnMouseUp, the mouse
//   entering and leaving through OnMouseEnter and OnMouseLeave.
// - TxonArrowButton: a button with an arrow; an access-denied error raised
//   while it paints (the desktop is locked) is swallowed, every other error
//   passes on.
#include <QLabel>
#include <QToolButton>

#include <functional>
#include <memory>

class QMovie;

namespace kalmor {

class TxonGIFButton : public QLabel {
public:
    explicit TxonGIFButton(QWidget* parent = nullptr);
    ~TxonGIFButton() override;
    // Shows the GIF file (animated when it is); false when it cannot be read.
    bool LoadFromFile(const QString& fileName);
    QMovie* Movie() const { return movie_.get(); }

    using TOnMouseEvent = std::function<void(TxonGIFButton* sender, QEvent* message)>;
    std::function<void(TxonGIFButton* sender)> OnClick;
    TOnMouseEvent OnMouseDown, OnMouseUp, OnMouseEnter, OnMouseLeave;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::unique_ptr<QMovie> movie_;
    bool pressed_ = false;
};

class TxonArrowButton : public QToolButton {
public:
    explicit TxonArrowButton(QWidget* parent = nullptr, Qt::ArrowType arrow = Qt::DownArrow);
    // The painting itself (a test puts one in that fails).
    std::function<void(QPaintEvent*)> Paint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kalmor
