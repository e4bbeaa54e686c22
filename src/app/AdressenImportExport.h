#pragma once
// Addresses exchanged with an outside address book through the extensions
// of kinds ADRESSENIMPORT, ADRESSENEXPORT and ADRESSENLINK: import, update
// and export (the command-line modes ADRESSENIMPORT, ADRESSENUPDATE and
// ADRESSENEXPORT, the explorer's address menu, the address forms' export
// command), and the addresses a project refers to by the outside system's
// key (its link operations). Imported addresses are simple addresses
// (TEinfacheAdresse) that carry that key in ExtReferenz.
//
// An extension whose automation object offers the early-bound IAdressListe
// (app/ExtAdressenTlb.h) is driven record by record; any other receives one
// late-bound call with the business object.
//
// A reference from outside never becomes SQL: the entries of a reference
// are found among the entries that have one ("extreferenz <> ''"), compared
// exactly. Removing entries the address book no longer knows deletes only
// entries whose reference the book was asked for and answered without a
// record, and only when the book answers at all: an address book that finds
// no record for an empty search (empty or unreachable) or fails deletes
// nothing, and the entries are deleted only after every question was
// answered. Main thread only.
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TAdresseintrag;
class TEinfacheAdresse;

namespace ExtAdressen {
class IAdressDatensatz;
class IAdressListe;
}  // namespace ExtAdressen

namespace app::AdressenImportExport {

void RunImportMode();
void RunUpdateMode();
void RunExportMode();

TAdresseintrag* ImportSingleAddress();
void ImportAllAddresses();
void UpdateAllAddresses();
void ExportAllAddresses();

TAdresseintrag* ImportAddressRecord(ExtAdressen::IAdressDatensatz& record);
void UpdateAddress(TAdresseintrag* entry);
// Updates one simple address from the import extension by its reference:
// nothing without an active extension; an extension without the address
// book interface gets its "UpdateAddress" call; a book is asked for the
// reference (nothing for an empty one) and must hold exactly one record,
// else "Illegale oder nicht eindeutige Referenz. Import abgebrochen." is
// raised and nothing changes.
void UpdateSimpleAddress(TEinfacheAdresse* entry);
void RemoveUnlinkedAddresses(ExtAdressen::IAdressListe& book);
void ExportAddress(TAdresseintrag* entry);

bool HasAddressLink();
std::string SelectAddressLink(const std::string& current);
// Null for an empty reference or when the address book knows none.
Variant GetLinkedAddress(const std::string& reference);
std::string LinkedFullName(const std::string& reference);
std::string LinkedAdresstext(const std::string& reference);
std::string LinkedBriefanrede(const std::string& reference);
std::string LinkedGrussformel(const std::string& reference);

}  // namespace app::AdressenImportExport
}  // namespace kalmor
