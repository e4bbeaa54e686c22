#pragma once
// What both engines need of a statement text: its parameter markers and the
// test for names that may be written into a statement unquoted.
//
// Shared by both engines in persistence/db: KernSqlText.h (the parameter markers of a statement
// text, plain identifiers), KernScreenCursor.h (TScreenCursorManager, the one busy-cursor
// manager: datasets and connections made while it exists call Busy before they work; the user
// interface installs the cursor and timer hooks) and KernSecret.h (TKernSecret: memory of our
// own for a plain password, fixed capacity, wiped when freed, listed while alive, so that
// WipeSecretCopies finds and blanks every copy we hold).
#include <cstdint>
#include <string>
#include <vector>

namespace kalmor {

// A statement text with its parameter markers replaced by "?". ":name"
// markers (one parameter per distinct name, compared without regard to case)
// and "?" markers count in the order they first appear; markers inside
// literals, quoted names and comments are text.
struct TKernSqlParamText {
    std::string Sql;                 // the text with "?" markers
    std::vector<std::string> Names;  // one entry per parameter; empty for a "?" marker
    std::vector<int32_t> Positions;  // the parameter of each marker in the text
};
TKernSqlParamText ParseSqlParams(const std::string& sql);

// The lines of a statement joined with line breaks.
std::string JoinSqlLines(const std::vector<std::string>& lines);

// Letters, digits, "_" and "$", beginning with a letter: the names that
// may be written into statement text unquoted.
bool IsPlainIdentifier(const std::string& name);

}  // namespace kalmor
