/*
 * Registers the callback through which the application layer runs its scripts; RequirePythonScript
 * checks the text and its name before dmPythonU::RunScript gets the text with the event's
 * arguments.
 */
#include "automation/python/EventScriptRunner.h"

#include "app/Scripting.h"
#include "automation/python/ScriptLanguage.h"
#include "automation/python/dmPython.h"

namespace kalmor {

void InstallPythonScriptRunner() {
    SetScriptRunner([](const std::string& scriptName, const std::string& text, TObject* object, TObject* form,
                       const std::string& eventType, const std::string& memberName) {
        RequirePythonScript(scriptName, text);
        return dmPythonU::RunScript(text, object, form, eventType, memberName);
    });
}

}  // namespace kalmor
