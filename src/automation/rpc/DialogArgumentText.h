#pragma once
// The argument keys of a dialog opened by name as text, for a client of the
// automation socket that cannot hand over an argument object: a JSON object
// of keys and values (texts, truth values, whole numbers, null). The text
// comes from another program: it is bounded (its size, the number and the
// length of the keys, the length of every text), its keys are names of
// letters, digits and "_", and anything else is refused with a clear error
// before a dialog sees it. The answer lists every key with its value; a
// list or object the dialog answers comes back as the ids of its objects.
#include <cstddef>
#include <string>

#include "base/Interface.h"
#include "foundation/AbstractGui.h"

namespace kalmor {

inline constexpr std::size_t kMaxDialogArgumentText = 2u * 1024u * 1024u;
inline constexpr std::size_t kMaxDialogArgumentKeys = 64;
inline constexpr std::size_t kMaxDialogArgumentKeyLength = 64;
inline constexpr std::size_t kMaxDialogArgumentValue = 64u * 1024u;

// Raises "Dialogargumente: <why>" for a text that breaks a rule.
InterfacePtr<TDialogValues> ReadDialogArguments(const std::string& text);
std::string WriteDialogArguments(const TDialogValues& values);

}  // namespace kalmor
