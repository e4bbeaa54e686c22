#pragma once
// Python extensions: classes listed by a Python file of the Extensions
// folder (module attribute XonExtensionClasses; each class with __doc__ its
// display name, __category__ its kind, optionally __version__, and a
// constructor that takes the host object). The id of one is the module name,
// a dot and the class name.
//
// - The operations of the extension manager (PyXonExtensions): list the
//   classes of a module, read a class's description, create an object,
//   unload a module. Ids and module names are never pasted into Python
//   source: each part of an id must be a Python identifier ("Ungültige
//   ExtensionId %s" otherwise), the module is imported with importlib and
//   the class found by attribute lookup, so an id holding quotes or code
//   runs nothing.
// - The module xonextensions: GetExtension(id) (also getextension) answers
//   the very Python object that the extension manager created (None for a
//   library extension and for no match), and the type XonExtensionHost:
//   the host object each extension object is created with. It reads its id
//   as ExtensionId in any letter case, refuses every assignment, and offers
//   the extension its settings (GetPropertyValue, SetPropertyValue,
//   HasProperty, CreateProperty, SetPropertyConfig, DeleteProperty), script
//   entries (CreateScript, DeleteScript), the VAT codes (SetSteuerCodes), the
//   extension log (LogText) and the list and file dialogs of the GUI helper.
//   CreateScript and SetSteuerCodes check the logged-in user's rights to
//   create script entries and to write the VAT types' codes; nothing is
//   changed when one is refused.
// - The extension objects as the program holds them: a Variant whose
//   interface forwards late-bound calls (IExtensionDispatch) to the Python
//   object; business objects handed to extensions travel the same way, as
//   their xonkern wrapper.
//
// InstallPythonExtensionHooks fills the extension manager's automation hooks
// (app/ExtensionManager.h) with these operations. Main thread only.
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "app/ExtensionManager.h"
#include "base/Variant.h"

namespace kalmor {

class TKernObject;

namespace PyXonExtensions {

// The text before the last "."; raises "Ungültige ExtensionId %s" when there
// is none or a part is no Python identifier.
std::string ExtensionModuleName(const std::string& id);
// The text after the last "." (checked as above).
std::string ExtensionClassName(const std::string& id);
// Imports the module of the id (the top package's name bound in the main
// module).
void ImportExtensionModule(const std::string& id);
// The ids of the module's extension classes; empty when the module cannot be
// imported or lists none (never fails). A folder, when given, is put on the
// search path first.
std::vector<std::string> GetExtensionClasses(const std::string& moduleName, const std::string& folder = "");
// Raises when the class has no __category__ or no __doc__; the version is
// empty when the class has none.
TPythonClassInfo GetExtensionClassInfo(const std::string& id);
// A new object of the class, created with XonExtensionHost(id).
Variant CreateExtensionObject(const std::string& id);
// Takes the module out of sys.modules; errors are ignored.
void UnloadExtensionModule(const std::string& moduleName);

}  // namespace PyXonExtensions

// Registers the module xonextensions with the engine (once per process).
void CreateXonExtensionsModule();
// Fills the extension manager's automation hooks.
void InstallPythonExtensionHooks();

// A Variant that carries the Python object (late-bound calls forwarded).
Variant PythonObjectVariant(pybind11::handle object);
// The Python object a Variant carries (borrowed), nullptr when it carries
// none.
PyObject* PythonObjectOf(const Variant& value);
// Values of a late-bound call between the program and Python: None and
// null, bool, int (32 or 64 bits), float, decimal.Decimal and currency
// (exact), str, datetime and date-time; any other Python object travels as
// itself.
Variant PythonToVariant(PyObject* value);
pybind11::object VariantToPython(const Variant& value);

}  // namespace kalmor
