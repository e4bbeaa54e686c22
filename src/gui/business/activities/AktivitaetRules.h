#pragma once
// The rules of the activity forms (frmAktivitaet.h, frmAktivitaetList.h)
// that need no widget:
// - the calendar slot: "ganzer Tag" is a duration without value; leaving
//   the whole day starts a slot at 08:00 (unless a start is set) of 60
//   minutes; "bis" is the start plus the duration ("h:nn"), and typing an
//   end before the start moves the start so that the slot keeps its length;
// - where a chosen document goes: kept relative when it lies inside the
//   activity's document folder, else copied into that folder under its own
//   name; a name that would leave the folder ("..", a path, a link that
//   resolves outside it) is refused;
// - the "bis Termin" default of the open activities: today plus the setting
//   "PendenzenVorschauTage".
#include <string>

#include "base/Variant.h"

namespace kalmor {

class TAktivitaet;

bool KalenderGanzerTag(TAktivitaet* aktivitaet);
// Checking clears the duration; unchecking a whole day sets 08:00 (when no
// start is set) and 60 minutes.
void SetKalenderGanzerTag(TAktivitaet* aktivitaet, bool ganzerTag);
// Empty for a whole day or without a start.
std::string KalenderBisText(TAktivitaet* aktivitaet);
// An end time ("hh:mm"); empty text changes nothing. Raises the conversion
// error of the clock text for text that is no time.
void SetKalenderBis(TAktivitaet* aktivitaet, const std::string& text);

struct TDokumentZiel {
    enum TArt { Innen, Kopie, Verweigert };
    TArt Art = Verweigert;
    // The document folder with its trailing delimiter.
    std::string Basis;
    // Innen: the path relative to Basis; Kopie: the file's own name.
    std::string Name;
    // Kopie: Basis + Name.
    std::string Ziel;
};
TDokumentZiel PlanDokumentZiel(const std::string& dokPfad, const std::string& gewaehlt);

TDateTime BisTerminVorgabe();

}  // namespace kalmor
