/*
 * Decides what the system settings window shows and what it writes. A row holds the common
 * setting, and EffectiveProperty turns it into the object that is really read or changed,
 * depending on the login. Reading and the check for the write right go through it without creating
 * anything, while writing lets it create the employee's copy. The remaining functions choose tabs,
 * filter and sort rows, pick the editor and run the selection dialogs. They share no state of
 * their own but ask the session and the active extensions anew on each call.
 */
#include "gui/business/system/SystemPropertiesRules.h"

#include <algorithm>

#include "app/ExtensionManager.h"
#include "app/ValueSelection.h"
#include "app/dbmQorU.h"
#include "base/Text.h"
#include "base/Variant.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"

namespace kalmor {

namespace {

// Reads a null member as 0. A setting without a group therefore belongs to group 0, and one
// without a selection kind gets no selection button.
template <class M>
int IntOf(M* member) {
    return member->IsNull() ? 0 : member->GetAsInteger();
}

// Both the right and the name are needed: another user with the admin right still works on
// personal copies. The name is compared without regard to case, so "Admin" passes.
bool IsAdministrator(TProjektbearbeiter* login) {
    if (!UserHasRight(login, kRightAdmin)) return false;
    const std::string name = text::LowerCase(TextOf(login->NameMember()));
    return name == "administrator" || name == "admin";
}

// Names that stay out of the list whatever their group: the first one is always hidden, the second
// shows only while an address link extension exists.
bool NamePasses(const std::string& name) {
    if (text::SameText(name, "AutoSaveSessionSettings")) return false;
    if (text::SameText(name, "UseExtAdressen")) return ExtensionManager::HasAdressenLinkExtension();
    return true;
}

}  // namespace

const char* const kFirmaStringrepOrtWarning =
    "Eine Änderung dieses Wertes tritt erst nach dem nächsten Start von Kalmor in Kraft.\nEs werden alle "
    "Aliasfelder von Firmen und Kontakten neu geschrieben.";

const std::vector<TSystemTab>& SystemTabs() {
    using K = TSystemTabKind;
    // The order here is the order of the tabs, independent of the group numbers: group 7 stands
    // before group 9 and group 5. The group must match the number stored in the settings, so
    // moving a tab must not renumber it.
    static const std::vector<TSystemTab> tabs{
        {"Allgemein", K::Settings, 0, {}},
        {"Adressen", K::Settings, 1, {}},
        {"Projekt", K::Settings, 2, {}},
        {"Rechnung", K::Settings, 3, {}},
        {"Buchhaltung", K::Settings, 4, {}},
        {"Auftrag", K::Settings, 7, {}},
        {"CRM / Aktivitäten", K::Settings, 9, {}},
        {"Benchmarking", K::Settings, 5, {}},
        {"Resourcenplanung", K::Settings, 8, {}},
        {"Telefonie", K::Settings, 10, {}},
        {"Classic Web", K::Settings, 11, {}},
        {"Authentisierung", K::Settings, 12, {}},
        {"MWST", K::MWST, -1, {kRightAdmin, kRightSupervisor}},
        {"Kommunikationsmittel", K::KommMittel, -1, {kRightAdmin, kRightAddressAdmin}},
        {"Id-Generatoren", K::IdGeneratoren, -1, {kRightAdmin}},
        {"Zahlungskonditionen", K::Konditionen, -1, {kRightAdmin}},
    };
    return tabs;
}

bool SystemTabShown(const TSystemTab& tab) {
    return tab.Kind != TSystemTabKind::Settings || tab.Group != 7 || ExtensionManager::HasAuftragExtension();
}

bool MayOpenSystemTab(const TSystemTab& tab, TProjektbearbeiter* login) {
    // any_of over an empty list is false, so a tab without rights has to be let through here.
    if (tab.Rights.empty()) return true;
    return std::any_of(tab.Rights.begin(), tab.Rights.end(), [login](int kind) { return UserHasRight(login, kind); });
}

// Callers must expect null, which comes back without a setting or a login. The subscriber is
// passed on only for the employee's copy; the administrator's path places no subscription.
TProperty* EffectiveProperty(TProperty* property, bool create, TKernSubscriber* subscriber) {
    TProjektbearbeiter* login = CurrentLogin();
    if (!property || !login) return nullptr;
    if (IsAdministrator(login)) return property;
    return property->GetUserProperty(create, subscriber);
}

// The checks on the setting itself run first, so no extension is activated for a setting of
// another group. A setting that has an employee is a personal copy and is left out, since its
// common setting already stands for it.
bool IsPropertyListed(TProperty* property, int group) {
    if (!property || IntOf(property->GruppeMember()) != group || property->BearbeiterMember()->GetObjectId())
        return false;
    const std::string owner = TextOf(property->OwnerMember());
    if (!owner.empty() && ExtensionManager::ActivateExtension(owner).IsEmptyOrNull()) return false;
    if (!NamePasses(TextOf(property->PropertyNameMember()))) return false;
    // Scope 1 marks a per-employee setting. Its write lands in the user's own copy, so no right on
    // the common setting is asked for.
    if (IntOf(property->ScopeMember()) == 1) return true;
    TQorSession* session = BusinessSession();
    return session && property->CheckRight(session, kRightWrite, "", nullptr);
}

// Captions are translated before they are compared, so the order follows the language on display
// and not the stored text.
int CompareProperties(TProperty* a, TProperty* b) {
    if (!a || !b) return 0;
    return CompareTextLocale(Translate(TextOf(a->PropertyCaptionMember())), Translate(TextOf(b->PropertyCaptionMember())));
}

bool IsMaskedProperty(TProperty* property) {
    auto* text = dynamic_cast<TStringProperty*>(property);
    return text && IsTrue(text->MaskedMember());
}

std::string PropertyValueText(TProperty* effective, TKernSubscriber* subscriber) {
    if (!effective) return {};
    // The masked flag is subscribed along with the text, so that switching the masking on or off
    // also refreshes the display.
    if (subscriber) {
        effective->SubscribeToStringRepresentation(1, subscriber, RequestReevaluate);
        if (auto* text = dynamic_cast<TStringProperty*>(effective))
            text->MaskedMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    }
    // A masked value is never read in clear for the display: only whether it
    // is set shows.
    if (IsMaskedProperty(effective))
        return TextOf(static_cast<TStringProperty*>(effective)->PropertyValueMember()).empty() ? "" : kMaskedText;
    return Translate(effective->GetStringRepresentation(1));
}

// The class of the setting decides before its selection kind: a boolean setting with a kind other
// than 0 still gets the boolean editor. Null falls through to the plain edit.
TPropertyEditor EditorFor(TProperty* property) {
    if (dynamic_cast<TAuswahlProperty*>(property)) return TPropertyEditor::Auswahl;
    if (dynamic_cast<TBooleanProperty*>(property)) return TPropertyEditor::Boolean;
    if (property && IntOf(property->AuswahlTypMember()) != 0) return TPropertyEditor::AuswahlButton;
    return TPropertyEditor::NormalEdit;
}

bool AsksBeforeBooleanChange(TProperty* property, bool value) {
    auto* flag = dynamic_cast<TBooleanProperty*>(property);
    if (!flag || !text::SameText(TextOf(flag->PropertyNameMember()), "FirmaStringrepOrt")) return false;
    // With true stored, choosing false asks and choosing true does not. A value never set asks for
    // both.
    return flag->PropertyValueMember()->IsNull() || flag->PropertyValueMember()->GetAsBoolean() != value;
}

void WritePropertyText(TProperty* row, const std::string& text) {
    // Create is true here, so an employee's first change makes a personal copy and does not alter
    // the setting for everybody.
    if (TProperty* effective = EffectiveProperty(row, true)) effective->SetStringRepresentation(1, text);
}

bool MayModifyProperty(TProperty* row, TKernSubscriber* subscriber) {
    // Create is false because this is only a question: asking it must not leave a new copy behind.
    TProperty* effective = EffectiveProperty(row, false, subscriber);
    if (!effective) return false;
    if (IntOf(effective->ScopeMember()) == 1) return true;
    return xonRendererMayModify(effective, 1, "propertyValue", subscriber);
}

}  // namespace kalmor

namespace kalmor {

// Works on the effective setting, so the caller resolves the row first. Object settings are
// handled here in full; the rest goes on to the general selection with the setting's kind and
// expression.
void SelectPropertyValue(TProperty* effective) {
    if (!effective) return;
    const int kind = IntOf(effective->AuswahlTypMember());
    if (auto* object = dynamic_cast<TObjectProperty*>(effective)) {
        if (kind == 2) {
            IValueSelectors* selectors = GetValueSelectors();
            // Without registered selectors, or when no address comes back, the present object
            // stays.
            if (TKernObject* address = selectors ? selectors->SelectAddress() : nullptr) object->SetObject(address);
            return;
        }
        TKernObject* before = object->GetObject(nullptr);
        // The present object goes in as the preset. If the selection leaves it as it is, nothing
        // is written and the setting is not marked as changed.
        TKernObject* chosen = before;
        EvaluateAuswahlExpression(nullptr, TextOf(object->ExpressionMember()), chosen);
        if (chosen != before) object->SetObject(chosen);
        return;
    }
    DoAuswahl(effective->FindMemberByName("PropertyValue"), TextOf(effective->PropertyNameMember()), kind,
              TextOf(effective->ExpressionMember()), nullptr);
}

}  // namespace kalmor
