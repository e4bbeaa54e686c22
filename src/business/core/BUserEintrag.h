#pragma once
// The path texts of entries' document folders. A path is a text: "/" is the
// folder delimiter and "\" of paths written on Windows counts as one too; an
// absolute path begins with a delimiter or with a drive ("c:"). Normalised
// paths are written with "/".
#include <cstdint>
#include <string>

namespace kalmor::dokpfad {

// Absolute: begins with "/" or "\", or has ":" as its second character.
bool IsAbsolute(const std::string& path);
// The path without delimiters at its end (a lone root delimiter stays).
std::string WithoutTrailingDelimiters(const std::string& path);
// The path without delimiters at its start.
std::string WithoutLeadingDelimiters(const std::string& path);
// "." and empty parts dropped, ".." resolved against the part before it;
// ".." never climbs above the root of an absolute path (it is dropped
// there), and stays in front of a relative path that has nothing left to
// climb over.
std::string Normalize(const std::string& path);
// The normalised path lies in the folder or is the folder itself (compared
// part by part, so "/docs2" does not lie in "/docs").
bool LiesIn(const std::string& path, const std::string& folder);
// The path of target relative to the folder base (both normalised): the
// parts below their common folder, led by one ".." for every part of base
// below it. "" when target is base; target itself when the two have no
// common root (other drives).
std::string RelativeTo(const std::string& target, const std::string& base);
// Each of " * : < > ? | from the third character on becomes "-" (the first
// two may hold a drive). "/" is the folder delimiter here and stays.
std::string ReplaceForbiddenCharacters(const std::string& path);

}  // namespace kalmor::dokpfad

namespace kalmor {

class TBAString;
class TEintrag;
class TKernSubscriber;
class TUserEintrag;

// The entry whose document folder the entry lives in (the master entry of a
// document, the entry a note is about); nullptr when the entry has a folder
// of its own. The subscriber follows what decides it.
TUserEintrag* DokPfadHolderOf(TUserEintrag* entry, TKernSubscriber* subscriber);

// The display text of an entry shown by one of its texts: what the entry's
// (or its class's) representation expression derives when there is one,
// else the text of the member.
std::string StringRepOrMember(TEintrag* entry, int32_t representation, TBAString* member);
// Follows what that display text reads: the derived text when there is an
// expression, else the member.
void SubscribeToStringRepOrMember(TEintrag* entry, TKernSubscriber* subscriber, int32_t requestedEvent,
                                  TBAString* member);

}  // namespace kalmor
