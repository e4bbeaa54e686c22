#pragma once
// The rules of the call journal (its window is gui/dialogs/TapiJournal.h):
// the projects a call can be recorded on, their menu captions, the activity
// and the open service made from a call, the minutes of a call's times and
// where the window opens. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "binding/ToolkitServices.h"

namespace kalmor {

class TAdresseintrag;
class TAktivitaet;
class TOffeneLeistung;
class TProjekt;

// The minute of the day of a time, from its whole seconds (09:40:00 is 580):
// the time's fraction of a day is no exact number of seconds.
int32_t CallMinuteOfDay(TDateTime time);

// The logged-in user's recordable projects (ErfProjekte, in that order)
// that are linked to the address or, for a contact person of a company, to
// that company. None without address or user.
std::vector<TProjekt*> CallProjects(TAdresseintrag* address);
// "<Code> <Betreffend>", cut to 30 characters followed by "..." when longer.
std::string CallProjectCaption(TProjekt* project);

// A new activity of contact kind 0 for the address and the project (either
// may be none).
TAktivitaet* CreateCallActivity(TAdresseintrag* address, TProjekt* project);
// A new open service of the logged-in user on the project, of the activity
// type of the setting "TeleTaetigkeit"; from and to minute of the call's
// times only when the from minute is below the to minute (a running call,
// end time 0, has none).
TOffeneLeistung* CreateCallService(TProjekt* project, TDateTime startTime, TDateTime endTime);

// The window's rectangle in the available area: the stored placement "left,
// top, width, height" (the setting "FormPosTapi"), else the current width
// and height at the area's bottom right; then snapped to the corner of the
// area nearest to its centre. A stored value that is no number raises the
// number parser's error.
TKernRect PlaceTapiJournal(const TKernRect& available, const std::string& stored, int32_t width, int32_t height);
// The placement as it is stored: "%d,%d,%d,%d".
std::string TapiJournalPlacement(int32_t left, int32_t top, int32_t width, int32_t height);

}  // namespace kalmor
