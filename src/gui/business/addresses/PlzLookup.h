#pragma once
// The postcode and place lookups of the address forms against the postcode
// directory (TPlzEintrag), without widgets: the chooser over several matches
// and the question whether to add a new pair are handed in.
//
// A typed postcode: no match stores the text; one match copies postcode,
// place, canton and country; several let the user choose, and a cancelled
// choice writes nothing. A typed place (empty clears it): one match or
// several to choose from while the address has no postcode; with a postcode
// the match of that postcode, else the offer to add the pair to the
// directory ("Wollen Sie %s, %s in das Verzeichnis aufnehmen?", only for a
// user who may create directory entries; Yes saves it at once); whenever no
// entry is taken the place is stored as typed. The typed text reaches the
// condition as a literal, "%" and "_" searched for themselves.
#include <functional>
#include <string>

namespace kalmor {

class TAdresse;
class TKernObjectList;
class TKernSystem;
class TPlzEintrag;

struct TPlzLookupDialogs {
    // The entry chosen among the matches; nullptr when cancelled.
    std::function<TPlzEintrag*(TKernObjectList& matches)> Choose;
    // Whether the translated question is answered Yes.
    std::function<bool(const std::string& question)> Confirm;
};

// The program's: the postcode window (frmPlz.h) and a Yes/No question.
TPlzLookupDialogs DefaultPlzLookupDialogs(TKernSystem* system);
// Copies the entry's four fields into the address.
void ApplyPlzEintrag(TAdresse* address, TPlzEintrag* entry);
void PlzTyped(TKernSystem* system, TAdresse* address, const std::string& typed, const TPlzLookupDialogs& dialogs);
void OrtTyped(TKernSystem* system, TAdresse* address, const std::string& typed, const TPlzLookupDialogs& dialogs);

}  // namespace kalmor
