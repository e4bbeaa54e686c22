/*
 * Turns clicks, held buttons and keys into actions on a list handle. SetKernHandle points the
 * follower at the handle's cursor, and the controller's AfterMakeUptodate calls UpdateButtons,
 * which enables the buttons by the renderer's flags. Clicks, repeats and Space all end in Click,
 * which runs the action and then OnClick. The keyboard focus belongs to the panel, while focused_
 * tells which button paints the focus frame. Layout places the buttons and may resize the panel
 * itself.
 */
#include "gui/controls/KernNavigator.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyleOptionFocusRect>

#include "binding/KernListHandles.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

struct TButtonLook {
    const char* name;     // the glyph's name
    const char* glyph;    // what the button shows
    const char* hint;     // the default hint
};

// Indexed by the value of TKernNavigateBtn, so the rows must stay in the order of that
// enumeration.
constexpr std::array<TButtonLook, KernNavigatorButtonCount> looks{{
    {"FIRST", "|\u25C0", "First"},
    {"PRIOR", "\u25C0", "Prior"},
    {"NEXT", "\u25B6", "Next"},
    {"LAST", "\u25B6|", "Last"},
    {"INSERT", "+", "New"},
    {"DELETE", "\u2212", "Delete"},
}};

// Whatever is not Cancel counts as consent.
bool AskMessageBox(const std::string& message) {
    return GetGuiHelper()->MsgBox(message, std::string(), TMsgStyle{TMsgButtons::OkCancel, TMsgIcon::Question, 0}) !=
           TMsgAnswer::Cancel;
}

}  // namespace

// ------------------------------------------------------------------ button

TKernNavButton::TKernNavButton(TKernNavigator& navigator, TKernNavigateBtn index, IEventLoop& loop)
    : QToolButton(&navigator), navigator_(navigator), index_(index) {
    const TButtonLook& look = looks[static_cast<std::size_t>(index)];
    setObjectName(QStringLiteral("KERNNAV_%1").arg(QString::fromLatin1(look.name)));
    setText(QString::fromUtf8(look.glyph));
    // The panel keeps the focus, so that keys reach its keyPressEvent and not a button's.
    setFocusPolicy(Qt::NoFocus);
    // The first function tells the repeat whether the button is still held and enabled:
    // UpdateButtons may disable it during the hold, once no further move is possible.
    if (index == TKernNavigateBtn::nbPrior || index == TKernNavigateBtn::nbNext)
        repeat_ = std::make_unique<TKernNavigatorRepeat>(
            loop, [this] { return isDown() && isEnabled(); }, [this] { navigator_.Click(index_); });
    connect(this, &QToolButton::clicked, this, [this] { RunReported([this] { navigator_.Click(index_); }); });
}

void TKernNavButton::mousePressEvent(QMouseEvent* event) {
    navigator_.ButtonPressed(*this);
    QToolButton::mousePressEvent(event);
    // Tested after the base handler, which is what sets the down state; a press with another mouse
    // button starts no repeat.
    if (repeat_ && event->button() == Qt::LeftButton && isDown()) repeat_->Press();
}

void TKernNavButton::mouseReleaseEvent(QMouseEvent* event) {
    // The repeat ends before the base handler, because that one emits clicked and the whole
    // action, a message box included, runs inside it.
    if (repeat_) repeat_->Release();
    QToolButton::mouseReleaseEvent(event);
}

void TKernNavButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    if (!navigator_.hasFocus() || navigator_.FocusedButton() != index_) return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // The frame lies 3 pixels inside the button, so a 40 by 25 button gets one of 34 by 19; it
    // moves by one pixel with a pressed button.
    option.rect = rect().adjusted(3, 3, -3, -3);
    if (isDown()) option.rect.translate(1, 1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// --------------------------------------------------------------- navigator

TKernNavigator::TKernNavigator(IEventLoop& loop, QWidget* parent, const std::string& name)
    : QFrame(parent),
      controller_(parent ? static_cast<const void*>(parent) : this, name),
      follower_(parent ? static_cast<const void*>(parent) : this, &controller_) {
    setObjectName(ToQString(name));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::TabFocus);
    for (int i = 0; i < KernNavigatorButtonCount; ++i)
        buttons_[static_cast<std::size_t>(i)] = new TKernNavButton(*this, static_cast<TKernNavigateBtn>(i), loop);
    controller_.AfterMakeUptodate = [this](TKernFollower*) { UpdateButtons(); };
    // The handle is not owned and may go first; letting go of it here keeps handle_ from pointing
    // at a destroyed object.
    handleWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying && handle_ && originator == static_cast<TObject*>(handle_))
            SetKernHandle(nullptr);
    });
    ApplyHints();
    UpdateButtons();
    resize(145, 25);
    Layout();
}

TKernNavigator::~TKernNavigator() {
    // Both callbacks capture this, so they are cut before the members they use are destroyed.
    handleWatch_.CancelAllSubscriptions();
    controller_.AfterMakeUptodate = nullptr;
}

// The old subscription is cancelled before the new one is made, so the watch follows one handle at
// a time. Without a handle the follower has no element, and the buttons are refreshed directly
// instead of waiting for an update.
void TKernNavigator::SetKernHandle(TKernListHandle* handle) {
    if (handle == handle_) return;
    handle_ = handle;
    handleWatch_.CancelAllSubscriptions();
    if (handle_) handle_->GetPublisher()->AddEventSubscription(&handleWatch_, EventDestroying, RequestReevaluate);
    follower_.SetElement(handle_ ? handle_->GetCursor() : nullptr);
    if (!handle_) UpdateButtons();
}

// The renderer's data is read only from an active follower that is past the New state and has an
// element; otherwise a fresh data object supplies the flags.
void TKernNavigator::UpdateButtons() {
    TKernNavigatorRendererData none(nullptr);
    const TKernNavigatorRendererData* flags = &none;
    if (follower_.Active() && follower_.GetState() != TKernFollowerState::New && follower_.GetElement())
        flags = &TKernNavigatorFollowerController::Data(&follower_);
    const auto states = KernNavigatorButtonStates(*flags, isEnabled(), KernDeleteMode);
    for (int i = 0; i < KernNavigatorButtonCount; ++i)
        buttons_[static_cast<std::size_t>(i)]->setEnabled(states[static_cast<std::size_t>(i)]);
}

// Without a handle just OnClick runs. An exception from the action leaves at once, so OnClick is
// not called then.
void TKernNavigator::Click(TKernNavigateBtn button) {
    if (handle_) {
        KernNavigatorAction(*handle_, button, KernDeleteMode, ConfirmDelete, Confirm ? Confirm : AskMessageBox);
    }
    if (OnClick) OnClick(this, button);
}

void TKernNavigator::SetFlat(bool flat) {
    flat_ = flat;
    for (TKernNavButton* button : buttons_) button->setAutoRaise(flat);
}

void TKernNavigator::SetHints(const std::vector<std::string>& hints) {
    hints_ = hints;
    ApplyHints();
}

// The list may be shorter than the row of buttons: with the hints "" and "Back", First keeps its
// translated default, Prior shows "Back" and the other four keep their defaults.
void TKernNavigator::ApplyHints() {
    for (int i = 0; i < KernNavigatorButtonCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::string own = at < hints_.size() ? hints_[at] : std::string();
        buttons_[at]->setToolTip(ToQString(own.empty() ? Translate(looks[at].hint) : own));
    }
}

void TKernNavigator::SetVisibleButtons(TKernButtonSet visible) {
    visible_ = visible;
    for (int i = 0; i < KernNavigatorButtonCount; ++i)
        buttons_[static_cast<std::size_t>(i)]->setVisible(visible.Has(static_cast<TKernNavigateBtn>(i)));
    Layout();
    update();
}

void TKernNavigator::SetAligned(bool aligned) {
    aligned_ = aligned;
    Layout();
}

// The resize at the end comes back through resizeEvent; layingOut_ stops that inner call, which
// would otherwise lay out again from within.
void TKernNavigator::Layout() {
    if (layingOut_) return;
    layingOut_ = true;
    const TKernNavigatorLayoutResult layout = KernNavigatorLayout(width(), height(), visible_, aligned_);
    for (int i = 0; i < KernNavigatorButtonCount; ++i) {
        const TKernNavigatorButtonPlace& place = layout.Buttons[static_cast<std::size_t>(i)];
        buttons_[static_cast<std::size_t>(i)]->setGeometry(place.Left, 0, place.Width, layout.Height);
    }
    if (layout.Width != width() || layout.Height != height()) resize(layout.Width, layout.Height);
    layingOut_ = false;
}

void TKernNavigator::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Layout();
}

// A hidden widget hears of a resize only when it is shown.
void TKernNavigator::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    Layout();
}

// focused_ changes before setFocus, so that focusInEvent repaints the button just pressed. When
// the panel already has the focus no such event comes, and the old and the new button are
// repainted here.
void TKernNavigator::ButtonPressed(TKernNavButton& button) {
    const TKernNavigateBtn previous = focused_;
    focused_ = button.Index();
    if (focusPolicy() & Qt::TabFocus && !hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    } else if (hasFocus()) {
        Button(previous)->update();
        button.update();
    }
}

// Hidden buttons are stepped over: with Prior and Next hidden, a step of 1 from First (0) passes 1
// and 2 and stops at Last (3). Where no visible button is left in that direction, the focus stays.
// Disabled buttons can take it.
void TKernNavigator::MoveFocus(int step) {
    int index = static_cast<int>(focused_) + step;
    while (index >= 0 && index < KernNavigatorButtonCount && !visible_.Has(static_cast<TKernNavigateBtn>(index)))
        index += step;
    if (index < 0 || index >= KernNavigatorButtonCount) return;
    const TKernNavigateBtn previous = focused_;
    focused_ = static_cast<TKernNavigateBtn>(index);
    Button(previous)->update();
    Button(focused_)->update();
}

void TKernNavigator::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        // On a disabled button Space does nothing, yet the key is still accepted below.
        if (Button(focused_)->isEnabled()) RunReported([this] { Click(focused_); });
        break;
    case Qt::Key_Left: MoveFocus(-1); break;
    case Qt::Key_Right: MoveFocus(1); break;
    // Returns before accept(), which leaves it to the base whether the key goes on to the parent.
    default: QFrame::keyPressEvent(event); return;
    }
    event->accept();
}

void TKernNavigator::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    Button(focused_)->update();
}

void TKernNavigator::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    Button(focused_)->update();
}

void TKernNavigator::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // The button states also depend on isEnabled() of the panel, which the follower does not
    // report.
    if (event->type() == QEvent::EnabledChange) UpdateButtons();
}

}  // namespace kalmor
