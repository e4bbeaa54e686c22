#pragma once
// The rules of the postal addresses of an address entry as the address
// form's tabs show them, without widgets: their order (the default layout
// first, then by the address's label, ordinal), their captions (the
// default's with a bullet in front), the default made when there is none,
// a new address, and the deletion of a layout, which deletes the postal
// address only when the entry owns it (a contact's company address stays).
#include <string>
#include <vector>

namespace kalmor {

class TAdresse;
class TAdresseintrag;
class TAdressLayout;

// The order of the entry's layouts: negative when a comes first (the
// entry's default first, then by the address's label, ordinal).
int CompareLayouts(TAdresseintrag* entry, TAdressLayout* a, TAdressLayout* b);
std::vector<TAdressLayout*> SortedLayouts(TAdresseintrag* entry);
std::vector<std::string> LayoutTabCaptions(TAdresseintrag* entry);
// Makes the first layout the default when the entry has layouts but no
// default; answers the default.
TAdressLayout* EnsureDefaultLayout(TAdresseintrag* entry);
// A new layout with a new postal address of that label, owned by the entry;
// the default when the entry has none. Raises "keine Berechtigung zum
// Erzeugen einer neuen Adresse" without the rights.
TAdressLayout* NewAddressLayout(TAdresseintrag* entry, const std::string& label);
// Whether the layout shows a postal address the entry owns.
bool OwnsLayoutAddress(TAdresseintrag* entry, TAdressLayout* layout);
void DeleteLayout(TAdresseintrag* entry, TAdressLayout* layout);
// Shows a postal address of another entry (a partner's, a company's): a new
// layout of the entry on it, made the entry's default (also when it had
// one). Nothing (nullptr) when a layout of the entry already shows it.
TAdressLayout* AssignAddress(TAdresseintrag* entry, TAdresse* address);

}  // namespace kalmor
