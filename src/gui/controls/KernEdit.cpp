/*
 * Couples a line edit to one follower in two directions. The binding calls Display, which takes
 * text, font, colour and read-only state from the controller into the widget; typing goes back
 * through Edited to MayHaveChanged. The setters for read-only state, base font and base colour
 * store their value and ask the binding for a redisplay, so Display has the last word on the look.
 * Between BeginLoading and Loaded, SetText is ignored and a base colour is stored without a
 * redisplay.
 */
#include "gui/controls/KernEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

#include "base/Text.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/platform/QtPaint.h"
#include "gui/platform/QtText.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

constexpr int kButtonWidth = 17;
constexpr int kNoLimit = 32767;

std::string WithCase(const std::string& text, TEditCharCase charCase) {
    switch (charCase) {
    case TEditCharCase::ecUpperCase: return text::UpperCase(text);
    case TEditCharCase::ecLowerCase: return text::LowerCase(text);
    case TEditCharCase::ecNormal: break;
    }
    return text;
}

}  // namespace

TKernEdit::TKernEdit(QWidget* parent, const std::string& name)
    : TKernSingleControlEvents<QLineEdit>(parent),
      control_(parent ? static_cast<const void*>(parent) : this, name),
      dragDrop_(*this, control_.Controller(), control_.Binding(), true) {
    setObjectName(ToQString(name));
    baseFont_.Name = FromQString(font().family());
    // Qt answers -1 as the point size of a font sized in pixels; 9 is taken then.
    baseFont_.Size = font().pointSize() > 0 ? font().pointSize() : 9;
    // Read-only until the first display.
    QLineEdit::setReadOnly(true);
    // Objects may be dropped on a read-only one too (the drop decides).
    setAcceptDrops(true);
    control_.Binding().OnDisplayed = [this](TKernFollower*) { Display(); };
    // textEdited fires for the user's typing but not for setText, so a text written by Display
    // does not come back here as an edit.
    connect(this, &QLineEdit::textEdited, this, [this](const QString&) { Edited(); });
}

TKernEdit::~TKernEdit() {
    // Cleared before Destroying, so that whatever the binding still does cannot call Display on an
    // edit being destroyed.
    control_.Binding().OnDisplayed = nullptr;
    control_.Binding().Destroying();
}

void TKernEdit::Loaded() {
    loading_ = false;
    QPalette shown = palette();
    shown.setColor(QPalette::Base, ToQColor(baseColor_, shown));
    setPalette(shown);
    if (CharCase != TEditCharCase::ecNormal) SetReadOnly(true);
}

void TKernEdit::SetPasswordChar(char32_t character) {
    passwordChar_ = character;
    if (character == 0) {
        setEchoMode(QLineEdit::Normal);
        setStyleSheet(QString());
        return;
    }
    // The style sheet wants the character as a decimal code: '*' is written as 42.
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(static_cast<uint>(character)));
    setEchoMode(QLineEdit::Password);
}

std::string TKernEdit::ShownText(const std::string& value) const {
    const std::string cased = WithCase(value, CharCase);
    if (passwordChar_ == 0) return cased;
    const QString mask = QString::fromUcs4(&passwordChar_, 1);
    // With '*' as password character the value "abc" gives "***".
    return FromQString(mask.repeated(static_cast<qsizetype>(text::Length(cased))));
}

void TKernEdit::SetReadOnly(bool readOnly) {
    if (readOnly == readOnly_) return;
    readOnly_ = readOnly;
    // Locking takes effect at once; unlocking waits for Display, because the binding's MayModify
    // has to agree as well.
    if (readOnly_) {
        QLineEdit::setReadOnly(true);
        setAcceptDrops(true);
    }
    control_.Binding().Redisplay();
}

void TKernEdit::SetBaseFont(const TFontSpec& font) {
    baseFont_ = font;
    control_.Binding().Redisplay();
}

void TKernEdit::SetBaseColor(TColor color) {
    baseColor_ = color;
    if (!loading_) control_.Binding().Redisplay();
}

void TKernEdit::SetAlignment(TKernAlignment alignment) {
    alignment_ = alignment;
    ShowAlignment();
}

void TKernEdit::ShowAlignment() { setAlignment(hasFocus() ? ToQtAlignment(TKernAlignment::Left) : ToQtAlignment(alignment_)); }

void TKernEdit::Display() {
    TKernFollower* follower = &control_.Follower();
    TKernStringFollowerController& controller = control_.Controller();
    const std::string shown = WithCase(controller.GetCurrentAsString(follower), CharCase);
    // setText would move the cursor to the end and drop selection and undo history, so an equal
    // text is left alone.
    if (shown != Text()) setText(ToQString(shown));
    QLineEdit::setReadOnly(readOnly_ || !control_.Binding().MayModify());
    setAcceptDrops(true);
    TFontSpec font;
    controller.SetFont(font, baseFont_, follower);
    setFont(ToQFont(font));
    const int32_t maximum = TKernStringFollowerController::Data(follower).MaxStringLength;
    // A renderer limit of -1 with MaxLength 0 gives 0 here, which the next line turns into 32767;
    // a renderer limit of 20 stays 20 whatever MaxLength says.
    const int length = maximum == -1 ? MaxLength : maximum;
    setMaxLength(length > 0 ? length : kNoLimit);
    TColor color;
    controller.SetColor(color, baseColor_, follower);
    QPalette colours = palette();
    const QColor base = ToQColor(color, colours), text = FontColor(font, colours);
    if (colours.color(QPalette::Base) != base || colours.color(QPalette::Text) != text) {
        colours.setColor(QPalette::Base, base);
        colours.setColor(QPalette::Text, text);
        setPalette(colours);
    }
    // A one-time request that KernTextKeyPressed receives by reference; it is cleared here so that
    // later displays leave the selection alone.
    if (selectAllAfterDisplay_) {
        selectAllAfterDisplay_ = false;
        selectAll();
    }
    AfterDisplay();
}

void TKernEdit::Edited() {
    if (isReadOnly()) return;
    RunReported([&] { control_.Controller().MayHaveChanged(Text(), &control_.Follower()); });
}

std::string TKernEdit::Text() const { return FromQString(text()); }

// The loading check comes before the read-only one, so a text set while loading does not raise.
// MayHaveChanged is called by hand because setText fires no textEdited; its errors reach the
// caller, unlike those in Edited.
void TKernEdit::SetText(const std::string& value) {
    if (loading_) return;
    if (isReadOnly()) throw EKern("TKernEdit.Text: Not modifiable");
    setText(ToQString(value));
    control_.Controller().MayHaveChanged(Text(), &control_.Follower());
}

void TKernEdit::keyPressEvent(QKeyEvent* event) {
    if (!KernTextKeyPressed(*this, event, control_, selectAllAfterDisplay_)) QLineEdit::keyPressEvent(event);
}

void TKernEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    ShowAlignment();
}

void TKernEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    ShowAlignment();
    // Leaving may write the text and fail; the error is reported here because it must not pass the
    // event loop.
    RunReported([&] { control_.Binding().Exited(); });
}

void TKernEdit::SetButtonStyle(TKernEditButtonStyle style) {
    buttonStyle_ = style;
    // The button is hidden, not deleted, so a later style uses it again; as a child of the edit it
    // is destroyed with it.
    if (style == TKernEditButtonStyle::bbsNone) {
        if (button_) button_->hide();
    } else {
        if (!button_) {
            button_ = new QToolButton(this);
            button_->setObjectName(objectName() + "Button");
            button_->setCursor(Qt::ArrowCursor);
            // A button that took the focus would make the edit lose it and run the exit handling
            // before the click.
            button_->setFocusPolicy(Qt::NoFocus);
            connect(button_, &QToolButton::clicked, this, [this] {
                if (!hasFocus() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
                // If the edit could not get the focus, the click is dropped.
                if (!hasFocus()) return;
                RunReported([&] { ButtonClick(); });
            });
        }
        button_->setArrowType(style == TKernEditButtonStyle::bbsCombo ? Qt::DownArrow : Qt::NoArrow);
        button_->setText(style == TKernEditButtonStyle::bbsEllipsis ? QStringLiteral("...") : QString());
        button_->show();
    }
    LayoutButton();
    update();
}

QToolButton* TKernEdit::Button() {
    // Without a button the style can only be bbsNone, so asking for the button also switches the
    // style to custom and shows it.
    if (!button_) SetButtonStyle(TKernEditButtonStyle::bbsCustom);
    return button_;
}

void TKernEdit::ButtonClick() {
    if (OnButtonClick) OnButtonClick();
}

void TKernEdit::LayoutButton() {
    const bool shown = button_ && buttonStyle_ != TKernEditButtonStyle::bbsNone;
    // In an edit 100 wide and 20 high the button stands at x 82, y 1, sized 17 by 18; the text
    // then ends 19 pixels before the right edge.
    if (shown) button_->setGeometry(width() - kButtonWidth - 1, 1, kButtonWidth, height() - 2);
    setTextMargins(0, 0, shown ? kButtonWidth + 2 : 0, 0);
}

void TKernEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    LayoutButton();
}

}  // namespace kalmor
