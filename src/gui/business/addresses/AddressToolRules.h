#pragma once
// The rules of the address tools that need no widget: the conflict search
// over addresses and projects, the normalisation of every stored telephone
// number, and the condition a typed search text becomes.
#include <functional>
#include <string>

namespace kalmor {

class TKernObjectList;
class TKernSystem;

// "<column> like '%<text>%'" with the typed text as a literal: its single
// quotes doubled, and "%", "_" and the escape character "!" escaped, so that
// every typed character is searched for itself. Case is ignored (upper on
// both sides; SQL Server compares by its collation).
std::string ContainsLiteralCondition(const std::string& column, const std::string& typed);
// The same for the texts that begin with the typed text.
std::string StartsWithLiteralCondition(const std::string& column, const std::string& typed);

// The like pattern of the texts that begin with the typed text, for a
// parameter: "%", "_" and "!" escaped (with "!", so the condition ends in
// "escape '!'"); upper case unless the database compares by its collation
// (SQL Server) or caseAsStored is set.
std::string StartsWithPattern(const std::string& typed, bool caseAsStored = false);
// The same for the texts that hold the typed text anywhere.
std::string ContainsPattern(const std::string& typed, bool caseAsStored = false);
// The column as the patterns of StartsWithPattern compare it: upper-cased,
// except on SQL Server or with caseAsStored.
std::string LikeSubject(const std::string& column, bool caseAsStored = false);

// The conflict search: the projects whose customer (or an address entry
// whose name or alias holds the text) or whose "Verflechtungen" hold the
// text go into customerProjects; those with such an address as counterparty
// or whose "Gegenverflechtungen" hold it into counterProjects. Both lists are
// cleared first; a text of blanks finds nothing. A project is listed once
// per list.
void SearchConflicts(TKernSystem* system, const std::string& text, TKernObjectList* customerProjects,
                     TKernObjectList* counterProjects);

// The normalisation of every stored number except homepages and e-mail
// addresses: progress(index, count) before each means whose index is a
// multiple of 10, after which the object space is saved; answers the number
// of means left without a normalised number.
int NormalizeAllNumbers(TKernSystem* system, const std::function<void(int index, int count)>& progress);
// The result text of a normalisation with that many failures (translated).
std::string NormalizeResultText(int failures);

}  // namespace kalmor
