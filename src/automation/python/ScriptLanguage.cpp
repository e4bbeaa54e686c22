/*
 * Recognises a Python script by its first character alone: after an optional UTF-8 byte order mark
 * it must be "#", so empty text or a leading blank line is refused.
 */
#include "automation/python/ScriptLanguage.h"

#include <string_view>

namespace kalmor {

bool IsPythonScript(const std::string& text) {
    std::string_view view(text);
    if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
    return view.starts_with('#');
}

void RequirePythonScript(const std::string& scriptName, const std::string& text) {
    if (!IsPythonScript(text))
        throw EScriptLanguage(Format("Das Skript \"%s\" ist kein Python-Skript (die erste Zeile beginnt nicht mit "
                                     "\"#\"); VBScript-Skripte werden nicht ausgeführt.",
                                     {scriptName}));
}

}  // namespace kalmor
