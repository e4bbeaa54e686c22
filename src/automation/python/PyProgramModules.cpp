/*
 * Calls the registrations of the program's Python modules and of the server host type one after
 * another; an exception in one keeps the later ones from running.
 */
#include "automation/python/PyProgramModules.h"

#include "automation/python/PyXonExtensions.h"
#include "automation/python/PyXonForms.h"
#include "automation/python/PyXonModel.h"
#include "automation/python/PyXonServerHost.h"
#include "automation/python/PyXonTelephony.h"

namespace kalmor {

void RegisterProgramPythonModules() {
    CreateXonExtensionsModule();
    CreatePyFormsModule();
    CreateXonModelModule();
    CreateXonTelephonyModule();
    RegisterServerHostType();
}

}  // namespace kalmor
