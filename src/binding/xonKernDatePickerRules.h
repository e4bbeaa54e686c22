#pragma once
// The rules of the date picker edits without a widget:
// - the edit mask of a date format: a digit place for every d, m and y of
//   the format, its other characters literal, empty places shown as blanks;
// - the check of the typed text before leaving, on Enter and after the
//   calendar: with AllowNoDate an empty text, the empty-mask text and the
//   no-date text need none; any other text must be a date of the user's
//   date format ("'%s' is not a valid date"); the plain picker refuses a
//   date before 30 December 1899 ("Sie haben ein ungültiges Datum
//   eingegeben."), and without AllowNoDate a date of 0 ("%s must have a
//   date!" with the control's name);
// - what the bound picker shows of its follower's text: "####" (a value
//   the user may not read) shows as it is, without mask and with the date
//   0; any other text is a date, an empty one the date 0;
// - what the bound picker writes back: the date in the user's short date
//   format, or an empty text when the check box is shown and cleared, when
//   the text is the empty-mask text, when the date is 0 or when (without
//   check box) the text is the no-date text.
#include <string>

#include "base/Variant.h"

namespace kalmor {

inline constexpr const char* kUnreadableText = "####";

// The mask of a date format ("dd.mm.yyyy" -> "99.99.9999"): digit places
// "9", other characters escaped where the mask syntax would read them.
std::string DateEditMask(const std::string& dateFormat);

struct TDatePickerText {
    std::string Text;
    std::string EmptyMaskText;
    std::string NoDateText;
    bool AllowNoDate = true;
};

// Whether the text is no date that needs a check (AllowNoDate and empty,
// the empty-mask text or the no-date text).
bool IsNoDateText(const TDatePickerText& text);

// The date of the text, 0 for a text that needs no check; raises
// EConvertError "'%s' is not a valid date". plain adds the check of the
// plain picker (a negative date).
TDateTime ValidateDateText(const TDatePickerText& text, bool plain);
// The plain picker's ValidateDate: true with AllowNoDate or a date other
// than 0, else "%s must have a date!" with the name.
bool ValidatePlainDate(TDateTime date, bool allowNoDate, const std::string& name);

struct TDatePickerShown {
    bool Unreadable = false;  // "####": no mask
    TDateTime Date = 0;
    bool Empty = false;
};
// What the display step makes of the follower's text; a text that is no
// date raises the conversion error.
TDatePickerShown DatePickerShown(const std::string& followerText);

struct TDatePickerValue {
    TDateTime Date = 0;
    bool CheckBoxShown = false;
    bool Checked = true;
    bool IsEmptyMask = false;  // the text is the empty-mask text
    bool IsNoDateText = false; // the text is the no-date text
};
std::string DatePickerWriteBack(const TDatePickerValue& value);

}  // namespace kalmor
