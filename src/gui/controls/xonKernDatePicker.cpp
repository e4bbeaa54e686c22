/*
 * Joins a masked line edit, a check box and a pop-up calendar into one date field, and binds that
 * field to a member in the derived class. Each text change runs through Edited, which keeps date_
 * current and calls the TextChanged hook, where the bound picker hands its pending value to the
 * controller. Enter, leaving and a calendar pick first check the text, then call their own hook,
 * which applies the value. In the other direction the binding calls Display, which fills the edit
 * while displaying_ holds off the write-back.
 */
#include "gui/controls/xonKernDatePicker.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDate>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "binding/xonKernDatePickerRules.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/platform/QtText.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

constexpr int kButtonWidth = 20;
constexpr int kCheckBoxWidth = 20;

QDate ToQDate(TDateTime date) {
    const DateParts parts = DecodeDate(date);
    return QDate(parts.Year, parts.Month, parts.Day);
}

TDateTime FromQDate(const QDate& date) { return EncodeDate(date.year(), date.month(), date.day()); }

// The mask of the user's date format, empty places as blanks.
std::string UserDateMask() { return DateEditMask(FormatSettings().DateFormat()) + "; "; }

}  // namespace

TXonDatePickerEdit::TXonDatePickerEdit(QWidget* parent, const std::string& name) : QWidget(parent) {
    setObjectName(ToQString(name));
    checkBox_ = new QCheckBox(this);
    checkBox_->setObjectName(ToQString(name + "CheckBox"));
    checkBox_->setChecked(true);
    // Neither the check box nor the button takes the focus, so clicking them does not leave the
    // edit and start the check made on FocusOut.
    checkBox_->setFocusPolicy(Qt::NoFocus);
    checkBox_->hide();
    edit_ = new QLineEdit(this);
    edit_->setObjectName(ToQString(name + "Edit"));
    button_ = new QToolButton(this);
    button_->setObjectName(ToQString(name + "Button"));
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(QStringLiteral("F4"));
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);
    // Set before textChanged is connected, so that the mask does not run Edited during
    // construction.
    SetMask(UserDateMask());
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString&) { Edited(); });
    // Qt sends clicked for the user's click but not for setChecked, so SetChecked from code never
    // lands in ClickedCheckBox.
    connect(checkBox_, &QCheckBox::clicked, this, [this](bool checked) { ClickedCheckBox(checked); });
    connect(button_, &QToolButton::clicked, this, [this] { CalendarShown() ? CloseUp() : DropDown(); });
    setMinimumHeight(edit_->sizeHint().height());
    resize(120, edit_->sizeHint().height());
    Layout();
}

TXonDatePickerEdit::~TXonDatePickerEdit() = default;

void TXonDatePickerEdit::SetMask(const std::string& mask) { edit_->setInputMask(ToQString(mask)); }
std::string TXonDatePickerEdit::Mask() const { return FromQString(edit_->inputMask()); }

// Asks a throwaway edit with the user's mask instead of edit_, so the answer stays the same while
// edit_ holds a date or has its mask taken off.
std::string TXonDatePickerEdit::EmptyMaskText() const {
    QLineEdit empty;
    empty.setInputMask(ToQString(UserDateMask()));
    return FromQString(empty.displayText());
}

void TXonDatePickerEdit::SetShowCheckBox(bool show) {
    showCheckBox_ = show;
    checkBox_->setVisible(show);
    Layout();
}

bool TXonDatePickerEdit::GetChecked() const { return checkBox_->isChecked(); }
void TXonDatePickerEdit::SetChecked(bool checked) { checkBox_->setChecked(checked); }

void TXonDatePickerEdit::SetDirectInput(bool direct) {
    directInput_ = direct;
    edit_->setReadOnly(!direct);
}

void TXonDatePickerEdit::SetDate(TDateTime date) {
    date_ = date;
    ShowText(date == 0 ? std::string() : DateToStr(date));
}

std::string TXonDatePickerEdit::Text() const { return FromQString(edit_->displayText()); }

void TXonDatePickerEdit::ShowText(const std::string& text) { edit_->setText(ToQString(text)); }

bool TXonDatePickerEdit::ValidateDate(TDateTime date) { return ValidatePlainDate(date, AllowNoDate, FromQString(objectName())); }

// The exception is passed on after the focus is restored, so the steps that follow in the callers'
// RunReported blocks, the hook and OnDateChange, are skipped for a bad text.
void TXonDatePickerEdit::ValidateText() {
    const TDatePickerText text{Text(), EmptyMaskText(), noDateText_, AllowNoDate};
    try {
        date_ = ValidateDateText(text, Plain());
    } catch (...) {
        // The focus goes back to the picker, its text selected.
        edit_->setFocus(Qt::OtherFocusReason);
        edit_->selectAll();
        throw;
    }
    ValidateDate(date_);
}

void TXonDatePickerEdit::DateChangeStep() {
    if (OnDateChange) OnDateChange();
}

// A text that is neither a date nor a no-date text, such as one half typed, leaves date_ at its
// last value; ValidateText judges it later.
void TXonDatePickerEdit::Edited() {
    TDateTime date = 0;
    if (TryStrToDate(Text(), date, FormatSettings()))
        date_ = date;
    else if (IsNoDateText({Text(), EmptyMaskText(), noDateText_, true}))
        date_ = 0;
    // When the user clears the box, its state has already changed before the edit is emptied, so
    // the remembered text survives for the next tick.
    if (showCheckBox_ && GetChecked()) checkedText_ = Text();
    TextChanged();
}

void TXonDatePickerEdit::ClickedCheckBox(bool checked) {
    QPalette colours = edit_->palette();
    colours.setColor(QPalette::Text, palette().color(checked ? QPalette::WindowText : QPalette::PlaceholderText));
    edit_->setPalette(colours);
    if (checked) {
        SetDirectInput(true);
        // The no-date text is set aside while the box is ticked and comes back when it is cleared.
        // An empty one is not saved, so it cannot overwrite the text saved earlier.
        if (!noDateText_.empty()) {
            savedNoDateText_ = noDateText_;
            noDateText_.clear();
        }
        // The mask is missing after the bound picker has shown an unreadable value.
        if (Mask().empty()) SetMask(UserDateMask());
        if (!checkedText_.empty()) ShowText(checkedText_);
    } else {
        SetDirectInput(false);
        if (!savedNoDateText_.empty()) noDateText_ = savedNoDateText_;
    }
    // The hook runs before OnDateChange, so the bound picker has applied its value by the time the
    // handler is called.
    RunReported([&] {
        CheckBoxClicked();
        DateChangeStep();
    });
}

void TXonDatePickerEdit::DropDown() {
    // The calendar is built on the first opening and kept; until then popup_ and calendar_ are
    // null.
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setObjectName(objectName() + "Calendar");
        popup_->setFrameShape(QFrame::Box);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
        calendar_->setGridVisible(true);
        layout->addWidget(calendar_);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate&) { Picked(); });
        connect(calendar_, &QCalendarWidget::activated, this, [this](const QDate&) { Picked(); });
    }
    // Without a date the calendar opens on today.
    calendar_->setSelectedDate(ToQDate(date_ > 0 ? date_ : Today()));
    popup_->adjustSize();
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void TXonDatePickerEdit::CloseUp() {
    if (popup_) popup_->hide();
}

bool TXonDatePickerEdit::CalendarShown() const { return popup_ && popup_->isVisible(); }

void TXonDatePickerEdit::Picked() {
    const TDateTime date = FromQDate(calendar_->selectedDate());
    CloseUp();
    edit_->setFocus(Qt::PopupFocusReason);
    // SetChecked sends no clicked signal, so the click's work is done by hand. It may show the
    // remembered text again, which is why the picked date is set only afterwards.
    if (showCheckBox_ && !GetChecked()) {
        SetChecked(true);
        ClickedCheckBox(true);
    }
    if (Mask().empty()) SetMask(UserDateMask());
    SetDate(date);
    RunReported([&] {
        ValidateText();
        DatePicked();
    });
}

bool TXonDatePickerEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only these three modifiers count; the keypad's Enter carries a keypad modifier that
        // would otherwise fail the comparison with NoModifier.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && modifiers == Qt::ControlModifier)) {
            CalendarShown() ? CloseUp() : DropDown();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            RunReported([&] {
                ValidateText();
                EnterPressed();
                DateChangeStep();
            });
            return true;
        }
        // In the plain picker Escape is not consumed and goes on to the edit.
        if (key->key() == Qt::Key_Escape && !Plain()) {
            RunReported([&] { EscapePressed(); });
            if (directInput_) edit_->selectAll();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening a popup or switching to another window is not leaving the field, so nothing is
        // checked or applied; returning false still lets the edit handle the event.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || CalendarShown()) return false;
        RunReported([&] {
            ValidateText();
            Leaving();
            DateChangeStep();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void TXonDatePickerEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

// At a width of 120 with the check box, the edit starts at 20 and is 80 wide, and the button
// starts at 100; without the box the edit starts at 0 and is 100 wide.
void TXonDatePickerEdit::Layout() {
    const int left = showCheckBox_ ? kCheckBoxWidth : 0;
    checkBox_->setGeometry(2, 0, kCheckBoxWidth, height());
    edit_->setGeometry(left, 0, width() - left - kButtonWidth, height());
    button_->setGeometry(width() - kButtonWidth, 0, kButtonWidth, height());
}

// ------------------------------------------------------------ bound picker

TXonKernDatePickerEdit::TXonKernDatePickerEdit(QWidget* parent, const std::string& name)
    : TXonDatePickerEdit(parent, name), control_(parent ? static_cast<const void*>(parent) : this, name) {
    AllowNoDate = true;
    control_.Controller().ApplyPolicy = TKernApplyPolicy::bapExit;
    control_.Binding().OnDisplayed = [this](TKernFollower*) { RunReported([&] { Display(); }); };
    // Disabled until the first display.
    setEnabled(false);
}

TXonKernDatePickerEdit::~TXonKernDatePickerEdit() {
    // Unhooked first, so that Destroying() cannot lead back into Display during destruction.
    control_.Binding().OnDisplayed = nullptr;
    control_.Binding().Destroying();
}

bool TXonKernDatePickerEdit::ValidateDate(TDateTime) { return true; }

void TXonKernDatePickerEdit::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    // The flag takes effect in Display, which computes the enabled state.
    control_.Binding().Redisplay();
}

void TXonKernDatePickerEdit::Display() {
    displaying_ = true;
    // Resets displaying_ on an exception too; left set, it would block every later write-back.
    struct Done {
        TXonKernDatePickerEdit& edit;
        ~Done() { edit.displaying_ = false; }
    } done{*this};
    const std::string text = control_.Controller().GetCurrentAsString(&control_.Follower());
    const TDatePickerShown shown = DatePickerShown(text);
    if (shown.Unreadable) {
        // A second unreadable display finds the mask already empty and must not overwrite
        // savedMask_ with it.
        if (!Mask().empty()) {
            savedMask_ = Mask();
            SetMask("");
        }
        // Clears date_ first, since the placeholder is no date and would leave the old one
        // standing.
        SetDate(0);
        ShowText(kUnreadableText);
    } else {
        // Skipped when a tick or a calendar pick has already put a mask back.
        if (!savedMask_.empty() && Mask().empty()) {
            SetMask(savedMask_);
            savedMask_.clear();
        }
        if (shown.Empty && !toggling_) SetNoDateText("");
        SetDate(shown.Empty ? 0 : shown.Date);
        if (GetShowCheckBox()) SetChecked(!shown.Empty);
    }
    toggling_ = false;
    setEnabled(!readOnly_ && control_.Binding().MayModify());
}

void TXonKernDatePickerEdit::TextChanged() {
    // Texts set by Display, and changes while disabled or before the first display, are not the
    // user's input and must not reach the member.
    if (displaying_ || !isEnabled() || !control_.Binding().Displayed()) return;
    const std::string text = Text();
    const TDatePickerValue value{GetDate(), GetShowCheckBox(), GetChecked(), text == EmptyMaskText(),
                                 !GetNoDateText().empty() && text == GetNoDateText()};
    control_.Controller().MayHaveChanged(DatePickerWriteBack(value), &control_.Follower());
}

void TXonKernDatePickerEdit::EnterPressed() { control_.Follower().Apply(); }

void TXonKernDatePickerEdit::EscapePressed() { control_.Follower().Discard(); }

void TXonKernDatePickerEdit::Leaving() { control_.Binding().Exited(); }

void TXonKernDatePickerEdit::CheckBoxClicked() {
    // Set before the value is applied, so that the display that follows finds it; Display clears
    // it again.
    toggling_ = true;
    // A click may leave the text as it was, and then no textChanged comes, so the new check state
    // is written back here.
    TextChanged();
    control_.Follower().Apply();
}

void TXonKernDatePickerEdit::DatePicked() {
    // Picking the date already shown sends no textChanged either, hence the explicit call before
    // applying.
    TextChanged();
    control_.Follower().Apply();
}

}  // namespace kalmor
