#pragma once
// The object-aware navigator: a panel of six buttons (first, prior, next,
// last, new, delete) that moves and edits a list handle. Its follower (the
// navigator pack of binding/KernNavigatorControlPack.h) watches the handle's
// cursor; each button is enabled only when its action is possible, and the
// delete button by KernDeleteMode. Delete asks "Delete object?" first when
// ConfirmDelete is set (Confirm answers false for Cancel; without one the
// program's message box asks). OnClick follows every action, a cancelled
// delete included. The width is shared among the visible buttons by the
// pack's layout: an aligned navigator (Aligned, it fills its row) keeps its
// width, one that is not shrinks to a multiple of the button width. Prior
// and Next repeat while held, on the timers of the event loop given.
// Space clicks the focused button, Left and Right move the focus among the
// visible buttons.
#include <QFrame>
#include <QToolButton>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernFollower.h"
#include "binding/KernNavigatorControlPack.h"

namespace kalmor {

class TKernListHandle;
class TKernNavigator;

class TKernNavButton : public QToolButton {
public:
    TKernNavButton(TKernNavigator& navigator, TKernNavigateBtn index, IEventLoop& loop);
    TKernNavigateBtn Index() const { return index_; }
    bool Repeating() const { return repeat_ != nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TKernNavigator& navigator_;
    TKernNavigateBtn index_;
    std::unique_ptr<TKernNavigatorRepeat> repeat_;
};

class TKernNavigator : public QFrame {
public:
    TKernNavigator(IEventLoop& loop, QWidget* parent = nullptr, const std::string& name = "nav");
    ~TKernNavigator() override;

    TKernNavigatorFollowerController& KernProperties() { return controller_; }
    TKernFollower& Follower() { return follower_; }
    TKernListHandle* GetKernHandle() const { return handle_; }
    void SetKernHandle(TKernListHandle* handle);

    TKernDeleteMode KernDeleteMode = TKernDeleteMode::dmDefault;
    bool ConfirmDelete = true;
    std::function<bool(const std::string& message)> Confirm;
    std::function<void(TKernNavigator* sender, TKernNavigateBtn button)> OnClick;

    bool GetFlat() const { return flat_; }
    void SetFlat(bool flat);
    // Button hints in button order; an empty line keeps the default hint.
    const std::vector<std::string>& GetHints() const { return hints_; }
    void SetHints(const std::vector<std::string>& hints);
    TKernButtonSet GetVisibleButtons() const { return visible_; }
    void SetVisibleButtons(TKernButtonSet visible);
    bool GetAligned() const { return aligned_; }
    void SetAligned(bool aligned);

    TKernNavButton* Button(TKernNavigateBtn button) const {
        return buttons_[static_cast<std::size_t>(button)];
    }
    TKernNavigateBtn FocusedButton() const { return focused_; }
    // The action of a button and OnClick, as a click does; errors pass on.
    void Click(TKernNavigateBtn button);
    // Enables the buttons by the follower's flags.
    void UpdateButtons();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TKernNavButton;
    void ButtonPressed(TKernNavButton& button);
    void ApplyHints();
    void Layout();
    void MoveFocus(int step);

    TKernNavigatorFollowerController controller_;
    TKernFollower follower_;
    TKernListHandle* handle_ = nullptr;
    TKernPassthroughSubscriber handleWatch_;
    std::array<TKernNavButton*, KernNavigatorButtonCount> buttons_{};
    std::vector<std::string> hints_;
    TKernButtonSet visible_ = TKernButtonSet::All();
    TKernNavigateBtn focused_ = TKernNavigateBtn::nbFirst;
    bool flat_ = false;
    bool aligned_ = false;
    bool layingOut_ = false;
};

}  // namespace kalmor
