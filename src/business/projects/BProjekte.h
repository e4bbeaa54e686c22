#pragma once
// What the bodies of projects, phases and employee links share.
#include <string>

#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/projects/ProjectCodes.h"
#include "kern/KernMember.h"

namespace kalmor::projekte {

using ::kalmor::IsTrue;

// The override rule of `x` members: the own value when it is set (a text
// that is not empty, a link to an object, any other value that is not null)
// is used, else `inherited` derives the value from the next source (parent
// phase, project, project type, address, setting). The own value decides
// whether the next source is read at all, so its change renews the
// subscriptions.
bool HasOwnValue(TKernMember* own);
template <class UseOwn, class Inherited>
void OwnOrInherited(TKernMember* own, TKernSubscriber* subscriber, UseOwn useOwn, Inherited inherited) {
    if (subscriber) own->DefaultSubscribe(subscriber, RequestResubscribe);
    if (HasOwnValue(own)) useOwn();
    else inherited();
}
// The same where the derived member takes the own value as it is.
template <class Inherited>
void OwnOrInherited(TKernMember* own, TKernDirectElement* result, TKernSubscriber* subscriber, Inherited inherited) {
    OwnOrInherited(own, subscriber, [&] { result->Assign(own); }, inherited);
}

// Raises a business-rule error of the object (its text followed by the
// object) from the operation, or answers false when no exception is asked.
bool Refuse(TKernObject* object, const std::string& operation, bool raiseException, const std::string& text);

// A code upper-cased when the setting "CodeUpperCase" is a true boolean
// setting; the member is written only when the text changes.
void UpperCaseCode(TxonString* code);

// The entry lists of a project or a phase, open and billed, by entry kind
// (ProjectCodes.h).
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

// Fills a derived list with the entry types of the entry kind (activities,
// expense types, outlay types) offered on the project and phase (none: the
// whole project) to anybody; empty without a project.
void FillEntryTypes(TProjekt* projekt, TProjektPhase* phase, TKernElement* member, int32_t kind, TKernSubscriber* s);

// The phase of an entry (its member "phase"), nullptr without one.
TProjektPhase* PhaseOf(TKernObject* entry);

// Re-rates the service unless the setting "SperrdatumUpdateSatz" holds a
// date and the service is dated on or before it: the re-ratings that follow
// a change of the service or its project.
void RerateAutomatically(TLeistung* service);

// Whether the minutes of service times and timers round up: the setting
// "TimerRoundUp", true when there is none.
bool TimerRoundUp();

// The currency of a service (its derived `Waehrung`).
TWaehrung* CurrencyOf(TLeistung* service, TKernSubscriber* s = nullptr);

// The amount rounded to the service's currency; unless always, kept to four
// decimals with the setting "AnsaetzeNichtRunden".
Currency RoundToServiceCurrency(TLeistung* service, Currency amount, bool always, TKernSubscriber* s = nullptr);

}  // namespace kalmor::projekte
