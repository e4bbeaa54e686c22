#pragma once
// The stored codes of projects: the kinds of entries (services, expenses,
// outlays), by which the lists, flat-rate flags, plans, accounts and entry
// types of projects, phases and invoices are chosen, and the states of a
// phase. The numbers are stored and passed to scripts: never change them.
#include <cstdint>

namespace kalmor {

inline constexpr int32_t kEntryKindServices = 0;  // Leistungen, their types the activities
inline constexpr int32_t kEntryKindExpenses = 1;  // Spesen, by expense types
inline constexpr int32_t kEntryKindOutlays = 2;   // Auslagen, by outlay types
// How many kinds there are: a loop over all runs 0 to kEntryKindCount - 1.
inline constexpr int32_t kEntryKindCount = 3;

// The one of the three that stands for the kind (any other kind: outlays).
template <class T>
T* OfEntryKind(int32_t kind, T* services, T* expenses, T* outlays) {
    return kind == kEntryKindServices ? services : kind == kEntryKindExpenses ? expenses : outlays;
}

// The states of a phase (its Status; a phase's dates follow them).
inline constexpr int32_t kPhaseStatusAngebot = 0;        // offered
inline constexpr int32_t kPhaseStatusErteilt = 1;        // ordered
inline constexpr int32_t kPhaseStatusAbgeschlossen = 2;  // closed
inline constexpr int32_t kPhaseStatusAbgelehnt = 3;      // refused

}  // namespace kalmor
