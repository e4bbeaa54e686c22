/*
 * Turns form input into the values and answers the employee, group and password forms need. The
 * holiday functions convert between the stored text and the radio choice, the rights functions ask
 * about the logged-in user, and only ChangePassword changes an object.
 */
#include "gui/business/users/UserFormRules.h"

#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernSubscription.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "base/Exception.h"

namespace kalmor::userforms {

TFerienStart FerienStartOf(const std::string& ferienMode) {
    if (ferienMode.empty()) return TFerienStart::Standard;
    return ferienMode == "E" ? TFerienStart::Eintritt : TFerienStart::Stichtag;
}

std::string FerienModeFor(TFerienStart choice, const std::string& current) {
    switch (choice) {
        case TFerienStart::Standard:
            return {};
        case TFerienStart::Eintritt:
            return "E";
        case TFerienStart::Stichtag:
            // "1.4." stays as it is, while an empty text or "E" holds no date and is replaced by
            // "1.1.".
            return FerienStartOf(current) == TFerienStart::Stichtag ? current : "1.1.";
    }
    return current;
}

bool IsValidStichtag(const std::string& text) {
    TDateTime date = 0;
    // "1.4." is tested as "1.4.2008"; the last dot must come from the typed text.
    return TryStrToDate(text + "2008", date);
}

bool ShowsBerechtigungen(TKernSubscriber* subscriber) {
    return UserHolds(CurrentLogin(), kRightAdmin, subscriber, RequestReevaluate);
}

bool MayWriteMember(TKernObject* object, const std::string& member, TKernSubscriber* subscriber) {
    // Null or an object outside the business classes gives false.
    auto* business = dynamic_cast<TBusinessClassesRoot*>(object);
    return business && business->CheckRight(BusinessSession(), kRightWrite, member, subscriber);
}

std::string CurrentPasswordCaption(const std::string& name) {
    if (name.empty()) return Translate("Aktuelles Passwort");
    return Format(Translate("Passwort von %s"), {name});
}

bool PasswordsMatch(const std::string& first, const std::string& second) { return first == second; }

bool ShowsMismatch(const std::string& first, const std::string& second) { return !second.empty() && first != second; }

void ChangePassword(TProjektbearbeiter* employee, TProjektbearbeiter* confirmer, const std::string& current,
                    const std::string& password) {
    // The confirmer is checked before anything is written; a missing employee or confirmer raises
    // the same message as a wrong password.
    if (!employee || !confirmer || !confirmer->IsPasswordValid(current))
        throw EGuiError(Translate("Sie haben ein falsches Passwort eingegeben."));
    if (!employee->ChangePassword(password))
        throw ExonMemberRightError(employee, "ChangePassword", employee, "passwd");
}

}  // namespace kalmor::userforms
