#pragma once
// The entry "In Kalmor speichern" of the file managers' context menus: two
// desktop entry files in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share) whose command runs kalmor-file on the one chosen file:
//   applications/kalmor-file.desktop  an application for files that file
//                                     managers offer under "Open with"
//   kio/servicemenus/kalmor-file.desktop  a service menu action, which file
//                                     managers that read service menus show
//                                     directly in the context menu
// The entry's name is German, with the English, French and Italian names
// for those locales, so that every other locale shows the German text.
#include <string>
#include <vector>

namespace kalmor::filing {

// The files the entry consists of, below the data folder.
std::vector<std::string> ShellEntryFiles(const std::string& dataFolder);
// The text of the application file and of the service menu file for the
// program file (quoted by the desktop entry rules).
std::string ApplicationEntryText(const std::string& programFile);
std::string ServiceMenuEntryText(const std::string& programFile);
// The program file as a desktop entry's Exec argument: in double quotes,
// with ", `, $ and \ escaped.
std::string QuotedExecArgument(const std::string& programFile);

// Writes the files (their folders made when missing; the service menu file
// executable, as file managers require of it). Raises with the file's name
// when a file cannot be written; a file written before stays.
void RegisterShellEntry(const std::string& dataFolder, const std::string& programFile);
// Removes the files and leaves their folders; a missing file is no error.
void UnregisterShellEntry(const std::string& dataFolder);

}  // namespace kalmor::filing
