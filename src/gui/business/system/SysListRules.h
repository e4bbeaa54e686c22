#pragma once
// The rules of the settings list frames that need no widget: the import of
// payment conditions from the accounting extension (by code: a condition of
// the class whose code the record holds is updated, any other made), who may
// import, and the reading of the extension's record set.
#include <functional>
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TKernSystem;
class TProjektbearbeiter;

struct TKonditionRecord {
    std::string Code;
    std::string Bezeichnung;
    int Frist = 0;
};

// The extent of the conditions: "DebiKondition" or "KrediKondition".
const char* KonditionExtent(bool debi);
// The write right on the member "code" of the condition class.
bool MayImportKonditionen(TProjektbearbeiter* login, bool debi);
// Writes every record that next hands out (false: no more) into the
// condition of its code, made when there is none; answers how many. More
// than kMaxImportedKonditionen records raise EGuiError; those written
// before stay.
inline constexpr int kMaxImportedKonditionen = 10000;
int ImportKonditionen(TKernSystem* system, bool debi, const std::function<bool(TKonditionRecord&)>& next);
// The records of an extension's record set (Eof, Next and the fields
// "code", "bezeichnung" and "frist"); a field that is no number counts 0.
std::function<bool(TKonditionRecord&)> RecordSetReader(Variant recordSet);
// The import from the active debtor (creditor) extension when it offers
// "ReadDebiKonditionen" ("ReadKrediKonditionen"), under the right above;
// nothing, and no message, otherwise.
void ImportKonditionenFromExtension(TKernSystem* system, bool debi);

}  // namespace kalmor
