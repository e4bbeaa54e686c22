#pragma once
// The program's configuration file Kalmor.ini (the Windows ini format:
// "[section]" lines, "key=value" lines, ";" comments; section and key names
// compare without regard to case, the first occurrence wins), and the
// descrambling of settings stored in scrambled form.
//
// Kalmor.ini is read by our own reader of the Windows ini format (xonIniFile.h); section and key
// names compare without regard to case, the first occurrence wins, a file that is not UTF-8 is
// read as Latin-1. SetIniFileName points all readers at another file (tests use it).
#include <string>
#include <vector>

namespace kalmor {

// The product name that the configuration file and other outward names are
// built from ("Kalmor").
const std::string& ProductName();

// The configuration file: Kalmor.ini in the program folder; when that file
// does not exist, Kalmor.ini one folder up (returned whether or not it exists).
std::string GetIniFileName();
// The same rule for a given program folder.
std::string IniFileNameIn(const std::string& programDir);
// Points every reader at another configuration file (an empty name goes back
// to the rule above). For embedding and tests.
void SetIniFileName(const std::string& fileName);

// The value of key in section; the default for a missing key; the empty text
// when the file does not exist. Values are trimmed, one pair of enclosing
// quotes is removed. A file that is not UTF-8 is read as Latin-1.
std::string ReadIniString(const std::string& section, const std::string& key, const std::string& def);
// The section's entries as "key=value" lines (each key once); empty when the
// file or the section does not exist.
void ReadIniSection(const std::string& section, std::vector<std::string>& lines);
// The names of all sections in file order, each once, as first written; empty
// when the file does not exist.
void ReadIniSectionNames(std::vector<std::string>& names);

std::string ReadIniStringFrom(const std::string& fileName, const std::string& section, const std::string& key,
                              const std::string& def);
void ReadIniSectionFrom(const std::string& fileName, const std::string& section, std::vector<std::string>& lines);
void ReadIniSectionNamesFrom(const std::string& fileName, std::vector<std::string>& names);

// Stored-setting form: printable text in groups of 8 characters, each group
// carrying 6 bytes at 6 bits a character; the first byte is the length of the
// plain text (at most 255 bytes), every byte is combined with a key character
// chosen per kind of setting. A text that does not fit the form gives a wrong
// plain text, never an error.
std::string DescrambleSetting(const std::string& stored, char key);
// The writer's side of the same form; raises for a text longer than 255 bytes.
std::string ScrambleSetting(const std::string& plain, char key);

}  // namespace kalmor
