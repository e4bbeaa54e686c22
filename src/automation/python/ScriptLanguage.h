#pragma once
// Scripts run as Python only. A script of the stored scripts, an event
// script or an extension file whose text does not start with "#" was
// written for VBScript, which has no engine here: running it is refused
// with an error that names the script, never skipped silently.
#include <string>

#include "base/Exception.h"

namespace kalmor {

class EScriptLanguage : public Exception {
public:
    using Exception::Exception;
};

// Whether the text is a Python script: its first character (after a UTF-8
// byte-order mark) is "#".
bool IsPythonScript(const std::string& text);
// Raises EScriptLanguage "Das Skript "<name>" ist kein Python-Skript (die
// erste Zeile beginnt nicht mit "#"); VBScript-Skripte werden nicht
// ausgeführt." unless the text is a Python script.
void RequirePythonScript(const std::string& scriptName, const std::string& text);

}  // namespace kalmor
