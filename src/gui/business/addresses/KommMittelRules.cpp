/*
 * Decides how the communication means of an address entry behave, apart from any widget. The
 * default flag rests on a table from a kind's letter to a suffix: the suffix names a member
 * "default..." on the entry, and that single link points to the means that is the default.
 * Reading, checking and setting the flag go through the same lookup, so they agree on which kinds
 * have a default. Next to this stand the building of web and mail addresses and the duplicate
 * check's decision to show its dialog.
 */
#include "gui/business/addresses/KommMittelRules.h"

#include <cctype>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"

namespace kalmor {

namespace {

struct KommKind {
    const char* letter;
    const char* suffix;
};
constexpr KommKind kKinds[] = {
    {"T", "telefon"}, {"F", "fax"}, {"E", "email"}, {"H", "homepage"}, {"M", "mobile"},
};

// Builds the member name from the suffix, so a means whose letter is "T" leads to
// "defaulttelefon". The result is nullptr for a kind without suffix, for no entry, and for a
// member that is no single link; callers must test it.
TKernSingleLink* DefaultMember(TKommMittel* means, TAdresseintrag* entry) {
    const std::string suffix = KommDefaultSuffix(means);
    if (suffix.empty() || !entry) return nullptr;
    return dynamic_cast<TKernSingleLink*>(entry->FindMemberByName("default" + suffix));
}

}  // namespace

// A means without a type and a letter outside kKinds both give the empty suffix, which
// DefaultMember reads as "no default possible".
std::string KommDefaultSuffix(TKommMittel* means) {
    TKommMittelTyp* type = means ? means->TypObject() : nullptr;
    if (!type) return "";
    const std::string letter = type->InternerTypMember()->GetAsString();
    for (const KommKind& kind : kKinds)
        if (letter == kind.letter) return kind.suffix;
    return "";
}

std::string KommDefaultText(TKommMittel* means, TAdresseintrag* entry) {
    TKernSingleLink* member = DefaultMember(means, entry);
    return member && member->GetKernObject() == means ? "Y" : "N";
}

bool KommDefaultMayModify(TKommMittel* means, TAdresseintrag* entry) {
    return DefaultMember(means, entry) &&
           entry->CheckRight(BusinessSession(), 2, "default" + KommDefaultSuffix(means));
}

void SetKommDefault(TKommMittel* means, TAdresseintrag* entry, const std::string& text) {
    // The check also proves that DefaultMember finds a link, so the next line may use its result
    // untested.
    if (!KommDefaultMayModify(means, entry)) return;
    DefaultMember(means, entry)->SetKernObject(text::UpperCase(text) == "Y" ? means : nullptr);
}

std::string HomepageUrl(const std::string& target) {
    // A scheme: a letter, then letters, digits, "+", "-" or "." up to ":".
    const size_t colon = target.find(':');
    bool scheme = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(target[0]));
    for (size_t i = 1; scheme && i < colon; ++i) {
        const auto c = static_cast<unsigned char>(target[i]);
        scheme = std::isalnum(c) || c == '+' || c == '-' || c == '.';
    }
    // "localhost:8080" and "www.example.ch:8080/x" name a port, no scheme.
    if (scheme && target.compare(colon, 3, "://") != 0 && colon + 1 < target.size() &&
        std::isdigit(static_cast<unsigned char>(target[colon + 1])))
        scheme = false;
    return scheme ? target : "http://" + target;
}

bool IsWebUrl(const std::string& url) {
    const std::string lower = text::LowerCase(url.substr(0, 8));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

std::string MailUrl(const std::string& target) { return "mailto:" + target; }

bool TDoubletCheck::Run(TKernObjectList& list) {
    // The skip ends before the setting is asked, and this run leaves the list untouched.
    if (skip_) {
        skip_ = false;
        return false;
    }
    if (!SettingOn || !SettingOn()) return false;
    list.Clear();
    if (FindDoublets) FindDoublets(list);
    return list.Count() > 0;
}

}  // namespace kalmor
