#pragma once
// The path texts of entries' document folders. A path is a text: "/" is the
// folder delimiter and "\" of paths written on Windows counts as one too; an
// absolute path begins with a delimiter or with a drive ("c:"). Normalised
// paths are written with "/".
//
// BUserEintrag.cpp holds the bodies of TEintrag, TContainer and TUserEintrag;
// BusinessClassesConstraints.cpp those of TQorConstraint; BusinessClassesZusatzfelder.cpp the
// custom fields (TZusatzfeldKlasse, TZusatzfeld, the custom-field operations of TUserEintrag) and
// the custom classes TZusatzKlasseBase/TZusatzKlasse0..29.
//
// Display texts: an entry's own or its class's representation expression comes first
// (xonGetStringRep, xonSubscribeToStringRep). Entries shown by one text member (folders, notes,
// paper documents, comment links, text blocks, report definitions, communication-means types)
// answer through StringRepOrMember and SubscribeToStringRepOrMember (business/core/BUserEintrag.h;
// text blocks and communication-means types only through the first): plain functions, since
// TEintrag is generated.
//
// A new entry takes its stamps, its creator and (as a user entry) one value per applicable custom
// field while member-changed reactions are suppressed: they are its starting values, not changes;
// the event scripts hear the creation (kind 1).
//
// Document folders (business/core/BUserEintrag.h, namespace dokpfad): "/" is the delimiter and "\"
// counts as one; paths are normalised with "/" ("." and ".." resolved, ".." never above the root).
// A folder is stored relative to the entry's base folder when it lies within the document root
// ("GlobalDokPfad", compared part by part), otherwise as the absolute normalised path, never as a
// relative path that climbs out of the root; a relative path written directly that climbs out of
// the root shows the base folder. From the third character on, " * : < > ? | become "-" ("/"
// stays: it is the delimiter here).
//
// The creation context is an object list (the new entry, then the container or the link
// container's parent entry); an object in a context value is the unsigned 32-bit variant of
// VariantToObject.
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
class TKernMember;
class TKernSubscriber;
class TUserEintrag;
class Variant;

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

// Puts a default from the creation context into a member, as
// TEintrag::InitMemberFromContext does once it has the value: an object
// into a reference or (as its text) a string, numbers, amounts and dates
// into their kinds; nothing for an empty value. Raises for a value the
// member cannot take.
void AssignContextDefault(TKernMember* member, const Variant& value);

}  // namespace kalmor
