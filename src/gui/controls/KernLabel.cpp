#include "gui/controls/KernLabel.h"

#include <QFontMetrics>
#include <QPainter>

#include "gui/platform/QtPaint.h"
#include "gui/platform/QtText.h"

namespace kalmor {

class TKernLabel::TLabelFollower : public TKernFollower {
public:
    TLabelFollower(TKernLabel& label) : TKernFollower(&label, &label.controller_), label_(label) {}
    void Display() override {
        TKernFollower::Display();
        label_.updateGeometry();
        label_.update();
    }

private:
    TKernLabel& label_;
};

TKernLabel::TKernLabel(QWidget* parent, const std::string& name)
    : QWidget(parent), controller_(nullptr, name), follower_(std::make_unique<TLabelFollower>(*this)) {
    setObjectName(ToQString(name));
}

TKernLabel::~TKernLabel() {
    follower_.reset();
    TKernQueueable::OwnerFreed(this);
}

TKernFollower& TKernLabel::Follower() { return *follower_; }

void TKernLabel::SetElement(TKernElement* element) { follower_->SetElement(element); }

std::string TKernLabel::Text() {
    if (!follower_->Active() || follower_->GetState() == TKernFollowerState::New) return std::string();
    return TKernStringFollowerController::Data(follower_.get()).OldString;
}

QSize TKernLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    auto* self = const_cast<TKernLabel*>(this);
    return QSize(metrics.horizontalAdvance(ToQString(self->Text())) + 4, metrics.height() + 4);
}

void TKernLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    TQtCanvas canvas(painter);
    canvas.DrawText(Text(), {0, 0, width(), height()}, {Alignment, false, true});
}

}  // namespace kalmor
