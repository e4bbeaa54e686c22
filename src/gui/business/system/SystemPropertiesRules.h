#pragma once
// The rules of the system settings window that need no widget: its tabs and
// the rights that open them, the effective setting of a row (the common
// setting for the administrator, the employee's own copy of a per-employee
// setting for everybody else), which settings a group lists and in which
// order, the value text (a masked setting shows eight "*" whatever its
// length, so that neither the value nor its length shows), which editor a
// setting gets, and the warning before "FirmaStringrepOrt" changes.
#include <string>
#include <vector>

namespace kalmor {

class TProjektbearbeiter;
class TProperty;
class TKernSubscriber;

enum class TSystemTabKind { Settings, MWST, KommMittel, IdGeneratoren, Konditionen };

struct TSystemTab {
    const char* Caption;
    TSystemTabKind Kind;
    // The settings group of a settings tab; -1 for the list frames.
    int Group;
    // Any of these class-less right kinds opens the tab; none: every user.
    std::vector<int> Rights;
};

// The tabs in their order.
const std::vector<TSystemTab>& SystemTabs();
// "Auftrag" only while an order extension is active; every other tab.
bool SystemTabShown(const TSystemTab& tab);
// Whether the employee may open the tab (its rights, as class-less rights).
bool MayOpenSystemTab(const TSystemTab& tab, TProjektbearbeiter* login);

// The text that stands for a masked value, whatever its length.
inline constexpr const char* kMaskedText = "********";

// The setting a row shows and edits: none without a login; the setting
// itself for an administrator (right 6) named "administrator" or "admin";
// otherwise the employee's own copy of a per-employee setting (made when
// create is set and he has none), else the setting itself.
TProperty* EffectiveProperty(TProperty* property, bool create, TKernSubscriber* subscriber = nullptr);

// Whether the settings frame lists the setting in the group: a system-wide
// setting of the group, of the program or of a registered extension, whose
// name is not hidden, and either per-employee or writable by the login.
bool IsPropertyListed(TProperty* property, int group);
// The order of the rows: the translated captions without regard to case.
int CompareProperties(TProperty* a, TProperty* b);

// The translated display text of the effective setting; kMaskedText for a
// masked text setting with a value.
std::string PropertyValueText(TProperty* effective, TKernSubscriber* subscriber = nullptr);
bool IsMaskedProperty(TProperty* property);

enum class TPropertyEditor { Auswahl, Boolean, AuswahlButton, NormalEdit };
TPropertyEditor EditorFor(TProperty* property);

// Whether writing the boolean value asks first: a change of
// "FirmaStringrepOrt" (clicking the value already set does not ask).
bool AsksBeforeBooleanChange(TProperty* property, bool value);
extern const char* const kFirmaStringrepOrtWarning;

// Writes a typed text into the effective setting of the row (made first
// when needed); nothing without one.
void WritePropertyText(TProperty* row, const std::string& text);
// Whether the user may write the effective setting of the row.
bool MayModifyProperty(TProperty* row, TKernSubscriber* subscriber = nullptr);

}  // namespace kalmor

namespace kalmor {
// The selection of a setting chosen by a dialog, on the effective setting:
// an address setting by the address search, another object setting by the
// object selection over its expression (preset with its object), any other
// by the value selection of its kind into its value.
void SelectPropertyValue(TProperty* effective);
}  // namespace kalmor
