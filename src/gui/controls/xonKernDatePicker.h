#pragma once
// The date picker edits: a masked edit for a date of the user's format
// (empty places shown as blanks), an optional check box in front that
// switches between a date and no date, a button behind it that opens the
// month calendar (with week numbers) below; F4, Ctrl+Down and the button
// open and close it. Their rules are binding/xonKernDatePickerRules.h.
// - TXonDatePickerEdit: the typed text is checked on Enter, when the edit is
//   left and after a calendar pick (an error is reported and the focus stays);
//   OnDateChange follows a checked Enter, the leaving and a click on the
//   check box (which takes no focus).
// - TXonKernDatePickerEdit: the same bound to a date member through a string
//   follower (apply policy bapExit): it shows the member's text as a date,
//   "####" without mask for a value the user may not read, is disabled while
//   ReadOnly is set or the member may not be modified (and before its first
//   display), writes back the date as short date text (empty for no date),
//   applies on Enter, on leaving, when the check box is clicked and when a
//   date is picked in the calendar; Escape discards the pending value.
#include <QWidget>

#include <functional>
#include <string>

#include "base/Variant.h"
#include "binding/KernControlBinding.h"
#include "binding/KernStringPack.h"

class QCalendarWidget;
class QCheckBox;
class QFrame;
class QLineEdit;
class QToolButton;

namespace kalmor {

class TXonDatePickerEdit : public QWidget {
public:
    explicit TXonDatePickerEdit(QWidget* parent = nullptr, const std::string& name = "dtp");
    ~TXonDatePickerEdit() override;

    bool AllowNoDate = false;
    // Shown in place of a date when the check box is cleared.
    std::string GetNoDateText() const { return noDateText_; }
    void SetNoDateText(const std::string& text) { noDateText_ = text; }

    bool GetShowCheckBox() const { return showCheckBox_; }
    void SetShowCheckBox(bool show);
    // The check box's state; setting it is no click.
    bool GetChecked() const;
    void SetChecked(bool checked);

    // The date (0: none); setting it shows it (the empty mask for 0).
    TDateTime GetDate() const { return date_; }
    void SetDate(TDateTime date);
    std::string Text() const;

    bool GetDirectInput() const { return directInput_; }
    void SetDirectInput(bool direct);

    // The check of a date (the plain picker: a date unless AllowNoDate).
    virtual bool ValidateDate(TDateTime date);
    // Checks the edit's text and takes its date; raises as the rules do.
    void ValidateText();

    void DropDown();
    void CloseUp();
    bool CalendarShown() const;
    QCalendarWidget* Calendar() const { return calendar_; }

    QLineEdit& Edit() const { return *edit_; }
    QCheckBox* CheckBox() const { return checkBox_; }
    QToolButton& Button() const { return *button_; }
    // The text the edit shows with every place empty.
    std::string EmptyMaskText() const;

    std::function<void()> OnDateChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual bool Plain() const { return true; }
    // The steps the bound picker adds to.
    virtual void EnterPressed() {}
    virtual void EscapePressed() {}
    virtual void Leaving() {}
    virtual void CheckBoxClicked() {}
    virtual void TextChanged() {}
    virtual void DatePicked() {}
    void DateChangeStep();
    // Shows a text without taking it as typed.
    void ShowText(const std::string& text);
    void SetMask(const std::string& mask);
    std::string Mask() const;
    bool internalChange_ = false;

private:
    void Layout();
    void ClickedCheckBox(bool checked);
    void Edited();
    void Picked();

    QCheckBox* checkBox_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QToolButton* button_ = nullptr;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    TDateTime date_ = 0;
    bool showCheckBox_ = false;
    bool directInput_ = true;
    std::string noDateText_;
    std::string savedNoDateText_;
    std::string checkedText_;  // remembered while ticked
};

class TXonKernDatePickerEdit : public TXonDatePickerEdit {
public:
    explicit TXonKernDatePickerEdit(QWidget* parent = nullptr, const std::string& name = "dtp");
    ~TXonKernDatePickerEdit() override;

    TKernStringFollowerController& KernProperties() { return control_.Controller(); }
    TKernControlBinding& Binding() { return control_.Binding(); }
    TKernFollower& Follower() { return control_.Follower(); }

    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Always true: an empty member is allowed.
    bool ValidateDate(TDateTime date) override;

protected:
    bool Plain() const override { return false; }
    void EnterPressed() override;
    void EscapePressed() override;
    void Leaving() override;
    void CheckBoxClicked() override;
    void TextChanged() override;
    void DatePicked() override;

private:
    void Display();

    TKernSingleControl<TKernStringFollowerController> control_;
    bool readOnly_ = false;
    bool displaying_ = false;
    bool toggling_ = false;  // the check box was clicked: its display keeps the no-date text
    std::string savedMask_;
};

}  // namespace kalmor
