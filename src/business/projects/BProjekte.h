#pragma once
// What the bodies of projects, phases and employee links share.
#include <string>

#include "business/BusinessClasses.h"

namespace kalmor::projekte {

// A boolean member that is set and true.
inline bool IsTrue(TBABoolean* member) { return member && !member->IsNull() && member->GetAsBoolean(); }

// The logged-in employee of the session of the process, nullptr without one.
TProjektbearbeiter* Login();

// Raises a business-rule error of the object (its text followed by the
// object) from the operation, or answers false when no exception is asked.
bool Refuse(TKernObject* object, const std::string& operation, bool raiseException, const std::string& text);

// A code upper-cased when the setting "CodeUpperCase" is a true boolean
// setting; the member is written only when the text changes.
void UpperCaseCode(TxonString* code);

// The entry lists of a project or a phase, open and billed, by kind: 0
// services, 1 expenses, 2 outlays.
TKernMultiLink* OpenEntries(TProjekt* projekt, int kind);
TKernMultiLink* BilledEntries(TProjekt* projekt, int kind);
TKernMultiLink* OpenEntries(TProjektPhase* phase, int kind);
TKernMultiLink* BilledEntries(TProjektPhase* phase, int kind);

// The flat-rate flag of a phase for the entry kind.
TBABoolean* PauschalFlag(TProjektPhase* phase, int kind);

// The phase itself or its nearest ancestor whose flat-rate flag of the kind
// is set, nullptr when none on the way up has it.
TProjektPhase* FlatRatePhaseOf(TProjektPhase* phase, int kind, TKernSubscriber* subscriber = nullptr,
                               int32_t requestedEvent = RequestReevaluate);

// Fills a derived list with the entry types of the kind (0 activities, 1
// expense types, 2 outlay types) offered on the project and phase (none: the
// whole project) to anybody; empty without a project.
void FillEntryTypes(TProjekt* projekt, TProjektPhase* phase, TKernElement* member, int32_t kind, TKernSubscriber* s);

// The phase of an entry (its member "phase"), nullptr without one.
TProjektPhase* PhaseOf(TKernObject* entry);

}  // namespace kalmor::projekte
