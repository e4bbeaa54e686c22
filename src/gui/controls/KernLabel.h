#pragma once
// The object-aware label: shows the text of its controller's expression on
// the element it follows. It owns the follower and the string controller of
// binding/KernStringPack.h; the follower tells the label when a display
// pass showed it anew, and the label repaints once then (Qt joins the
// repaints asked for before it paints). Painting goes through the canvas of
// gui/platform with the label's alignment.
#include <QWidget>

#include <memory>
#include <string>

#include "binding/KernFollower.h"
#include "binding/KernStringPack.h"

namespace kalmor {

class TKernLabel : public QWidget {
public:
    explicit TKernLabel(QWidget* parent = nullptr, const std::string& name = "lbl");
    ~TKernLabel() override;

    TKernStringFollowerController& Controller() { return controller_; }
    TKernFollower& Follower();
    void SetElement(TKernElement* element);
    // The text the last display showed.
    std::string Text();
    TKernAlignment Alignment = TKernAlignment::Left;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class TLabelFollower;
    TKernStringFollowerController controller_;
    std::unique_ptr<TLabelFollower> follower_;
};

}  // namespace kalmor
