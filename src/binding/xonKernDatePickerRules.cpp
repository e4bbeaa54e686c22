/*
 * Turns a date format into an edit mask, checks typed date text, and converts between a bound text
 * and the date a picker shows. A date of 0 stands for no date on both the reading and the writing
 * side.
 */
#include "binding/xonKernDatePickerRules.h"

#include "base/Exception.h"
#include "platform/LocaleText.h"

namespace kalmor {

std::string DateEditMask(const std::string& dateFormat) {
    std::string mask;
    for (const char c : dateFormat) {
        switch (c) {
        case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y': mask += '9'; break;
        // The separator of the format settings replaces the slash: "dd/mm/yyyy" with a separator
        // of "." becomes "99.99.9999".
        case '/': mask += FormatSettings().DateSeparator; break;
        default:
            // Characters the mask syntax reads as places or meta characters.
            if (std::string("AaNnXx9D0dHhBb><!;[]{}\\").find(c) != std::string::npos) mask += '\\';
            // For "dd-mm" this gives "99-99", for "dd[mm" the bracket is escaped and the mask is
            // "99\[99".
            mask += c;
        }
    }
    return mask;
}

bool IsNoDateText(const TDatePickerText& text) {
    return text.AllowNoDate &&
           (text.Text.empty() || text.Text == text.EmptyMaskText || (!text.NoDateText.empty() && text.Text == text.NoDateText));
}

TDateTime ValidateDateText(const TDatePickerText& text, bool plain) {
    if (IsNoDateText(text)) return 0;
    // Reached without AllowNoDate: a missing date still gives 0 here instead of an error, and
    // refusing that 0 is left to ValidatePlainDate.
    if (text.Text.empty() || text.Text == text.NoDateText) return 0;
    TDateTime date = 0;
    if (!TryStrToDate(text.Text, date, FormatSettings())) throw EConvertError(Format("'%s' is not a valid date", {text.Text}));
    if (plain && date < 0) throw Exception("Sie haben ein ungültiges Datum eingegeben.");
    return date;
}

bool ValidatePlainDate(TDateTime date, bool allowNoDate, const std::string& name) {
    if (allowNoDate || date != 0) return true;
    throw EConvertError(Format("%s must have a date!", {name}));
}

TDatePickerShown DatePickerShown(const std::string& followerText) {
    TDatePickerShown shown;
    if (followerText == kUnreadableText) {
        shown.Unreadable = true;
    } else if (followerText.empty()) {
        shown.Empty = true;
    } else {
        shown.Date = StrToDate(followerText);
    }
    return shown;
}

std::string DatePickerWriteBack(const TDatePickerValue& value) {
    if ((value.CheckBoxShown && !value.Checked) || value.IsEmptyMask || value.Date == 0 ||
        (!value.CheckBoxShown && value.IsNoDateText))
        return std::string();
    return DateToStr(value.Date);
}

}  // namespace kalmor
