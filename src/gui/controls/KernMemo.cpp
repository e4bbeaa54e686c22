/*
 * Shows a string follower's value in a plain-text editor and hands typed text back. The binding
 * calls Display, which writes text, lock, font and colours into the widget; a change of the text
 * calls TextChanged, which cuts it to the maximum and passes it to the controller. displaying_
 * keeps the two paths apart, so that text set by the code itself is not taken for typing.
 */
#include "gui/controls/KernMemo.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "base/Text.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/platform/QtPaint.h"
#include "gui/platform/QtText.h"

namespace kalmor {

TKernMemo::TKernMemo(QWidget* parent, const std::string& name)
    : TKernSingleControlEvents<QPlainTextEdit>(parent),
      control_(parent ? static_cast<const void*>(parent) : this, name),
      dragDrop_(*this, control_.Controller(), control_.Binding(), false) {
    setObjectName(ToQString(name));
    baseFont_.Name = FromQString(font().family());
    // pointSize() is -1 for a font sized in pixels; 9 points stand in for it then.
    baseFont_.Size = font().pointSize() > 0 ? font().pointSize() : 9;
    // Locked until a Display decides by readOnly_ and the binding's MayModify.
    QPlainTextEdit::setReadOnly(true);
    // Objects may be dropped on a read-only one too (the drop decides).
    viewport()->setAcceptDrops(true);
    control_.Binding().OnDisplayed = [this](TKernFollower*) { Display(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] { TextChanged(); });
}

TKernMemo::~TKernMemo() {
    // The callback captures this, so it goes first: nothing that Destroying sets off can call
    // Display on a memo half torn down.
    control_.Binding().OnDisplayed = nullptr;
    control_.Binding().Destroying();
}

void TKernMemo::SetReadOnly(bool readOnly) {
    if (readOnly == readOnly_) return;
    readOnly_ = readOnly;
    // Locking takes effect at once; unlocking is left to Display, which also asks MayModify.
    if (readOnly_) {
        QPlainTextEdit::setReadOnly(true);
        viewport()->setAcceptDrops(true);
    }
    control_.Binding().Redisplay();
}

void TKernMemo::SetBaseFont(const TFontSpec& font) {
    baseFont_ = font;
    control_.Binding().Redisplay();
}

void TKernMemo::SetBaseColor(TColor color) {
    baseColor_ = color;
    control_.Binding().Redisplay();
}

std::string TKernMemo::Text() const { return FromQString(toPlainText()); }

int TKernMemo::ShownMaxLength() {
    const int32_t maximum = TKernStringFollowerController::Data(&control_.Follower()).MaxStringLength;
    return maximum == -1 ? MaxLength : maximum;
}

void TKernMemo::Display() {
    TKernFollower* follower = &control_.Follower();
    TKernStringFollowerController& controller = control_.Controller();
    const std::string shown = controller.GetCurrentAsString(follower);
    // setPlainText resets the cursor and the undo history, so a text that comes back as typed is
    // not written again.
    if (shown != Text()) {
        displaying_ = true;
        setPlainText(ToQString(shown));
        displaying_ = false;
    }
    QPlainTextEdit::setReadOnly(readOnly_ || !control_.Binding().MayModify());
    viewport()->setAcceptDrops(true);
    TFontSpec font;
    controller.SetFont(font, baseFont_, follower);
    setFont(ToQFont(font));
    TColor color;
    controller.SetColor(color, baseColor_, follower);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ToQColor(color, colours));
    colours.setColor(QPalette::Text, FontColor(font, colours));
    setPalette(colours);
    // Set by Escape in KernTextKeyPressed and used up here: writing the restored text above drops
    // the selection made there.
    if (selectAllAfterDisplay_) {
        selectAllAfterDisplay_ = false;
        selectAll();
    }
}

void TKernMemo::TextChanged() {
    if (displaying_ || !control_.Binding().Displayed()) return;
    std::string typed = Text();
    const int maximum = ShownMaxLength();
    if (maximum > 0 && static_cast<int>(text::Length(typed)) > maximum) {
        // Past the maximum: the text is cut back, the keystroke beeps.
        QApplication::beep();
        // The cut is at the end: with a maximum of 5, an "x" typed into "abcde" after "a" gives
        // "axbcd". The cursor is then moved to the end, since setPlainText leaves it at the start.
        typed = text::Sub(typed, 0, static_cast<size_t>(maximum));
        displaying_ = true;
        setPlainText(ToQString(typed));
        moveCursor(QTextCursor::End);
        displaying_ = false;
    }
    RunReported([&] { control_.Controller().MayHaveChanged(typed, &control_.Follower()); });
}

void TKernMemo::keyPressEvent(QKeyEvent* event) {
    if (!KernTextKeyPressed(*this, event, control_, selectAllAfterDisplay_)) QPlainTextEdit::keyPressEvent(event);
}

void TKernMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    RunReported([&] { control_.Binding().Exited(); });
}

}  // namespace kalmor
