/*
 * Sets up the program's Python side in one call: four module creators run in a fixed order, then
 * the server host type is registered.
 */
#include "automation/PyProgramModules.h"

#include "automation/PyXonExtensions.h"
#include "automation/PyXonForms.h"
#include "automation/PyXonModel.h"
#include "automation/PyXonServerHost.h"
#include "automation/PyXonTelephony.h"

namespace kalmor {

void RegisterProgramPythonModules() {
    CreateXonExtensionsModule();
    CreatePyFormsModule();
    CreateXonModelModule();
    CreateXonTelephonyModule();
    RegisterServerHostType();
}

}  // namespace kalmor
