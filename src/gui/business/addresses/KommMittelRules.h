#pragma once
// The rules of the communication means of an address entry that need no
// widget: the default flag of the "Default?" column, the addresses that
// "EMail senden" and "Homepage aufrufen" open, and the duplicate check's
// decision when to show its dialog.
#include <functional>
#include <string>

namespace kalmor {

class TAdresseintrag;
class TKernObjectList;
class TKommMittel;

// The suffix of the default member of the means' kind ("telefon", "fax",
// "email", "homepage", "mobile"); empty for a kind without default.
std::string KommDefaultSuffix(TKommMittel* means);
// "Y" when the means is the entry's default of its kind, else "N".
std::string KommDefaultText(TKommMittel* means, TAdresseintrag* entry);
// Whether the user may change the flag: a kind with a default and the write
// right on the entry's default member.
bool KommDefaultMayModify(TKommMittel* means, TAdresseintrag* entry);
// "Y" (any case) makes the means the entry's default of its kind; any other
// text clears that default. Nothing without the right.
void SetKommDefault(TKommMittel* means, TAdresseintrag* entry, const std::string& text);

// The address "Homepage aufrufen" opens: a text with a scheme ("https://",
// "http://" in any case, or any other "scheme:") as it is, a text without
// one with "http://" in front.
std::string HomepageUrl(const std::string& target);
// Whether the address is a web address the program opens: "http://" or
// "https://" in any case; any other scheme (file:, ftp:, a program's) is
// not opened.
bool IsWebUrl(const std::string& url);
// The address "EMail senden" opens: "mailto:" and the target.
std::string MailUrl(const std::string& target);

// The duplicate check of an address form: the first run after the form
// opens only ends the skip; later runs, with the setting "DublettenCheck"
// on, clear the list and fill it; Run answers whether the dialog is to be
// shown (the list holds an entry).
class TDoubletCheck {
public:
    std::function<bool()> SettingOn;
    std::function<void(TKernObjectList& list)> FindDoublets;
    bool Run(TKernObjectList& list);
    // Another entry is shown: its first run only ends the skip again.
    void Rearm() { skip_ = true; }

private:
    bool skip_ = true;
};

}  // namespace kalmor
