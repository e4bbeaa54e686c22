#pragma once
// The extension manager: outside extensions (accounting, document store,
// payment import, orders, addresses, search, telephony, ...) found in the
// Extensions folder, installed as TExtensionEintrag objects, activated on
// demand by id or kind and called late-bound by method name
// (app/ExtensionDispatch.h). The business classes reach the kinds they use
// through the typed interfaces of business/common/ExtensionKinds.h.
//
// Two sorts of extension:
// - a library: a shared object with the exports of app/ExtensionAbi.h
//   (docs/Extensions.md); its module file is its path relative to the
//   program folder;
// - a Python extension: a class listed by a Python file of the folder; its id
//   is "<module>.<class>" and its module file is empty. The Python engine
//   fills SetExtensionAutomationHooks; until it does, a Python file is listed
//   by name and installing or activating it is refused with
//   "Die Python-Extension %s kann nicht geladen werden: das Python Runtime
//   System ist nicht verfügbar.".
//
// Libraries run code when they are loaded, so a library is loaded only from
// the program's Extensions folder or the folder that Kalmor.ini names
// ([Extensions] Folder=...): any other path, whatever the database says, is
// refused with "Die Extension Library %s liegt nicht in einem zugelassenen
// Ordner." and logged. A scan lists libraries by file name and loads none;
// ReadLibraryExtensions loads one (when the user picks it) to learn the
// extensions it offers.
//
// A name given to activation is an id when it begins with "{" or contains
// ".", compared exactly; otherwise a kind, compared without regard to case.
// Deactivating an extension deactivates every active extension of its
// library (or Python module) and releases the library once. The accessors
// per kind answer the object of the first installed extension of the kind;
// a Get accessor that finds nothing raises "Die Aktion kann nicht
// durchgeführt werden, da keine %s installiert ist." (the interface name,
// translated), a Has accessor answers false. In server mode with a client
// kind other than the classic one nothing is activated.
//
// The state is process-wide; the process-state reset (and the end of the
// process) releases every object and every library, asking a library's
// CanUnload first. Log category "extensions". Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ExtensionDispatch.h"
#include "base/Variant.h"

namespace kalmor {

class TExtensionEintrag;
class TKernObject;

struct TAvailableExtension {
    std::string ExtensionID;  // empty for a library not read yet
    std::string Kind;
    std::string Version;      // Python only
    std::string Description;
    std::string ModuleFile;   // libraries; empty for Python
};

struct TModuleEntry {
    std::string FileName;  // the module file as loaded
    std::shared_ptr<TExtensionLibrary> Library;
};

struct TLoadedExtension {
    Variant Object;
    std::string ExtensionID;
    bool IsLibrary = false;
    std::string ModuleKey;  // the module file, or the Python module name
};

// An installed extension that could not be loaded, and why.
struct TExtensionLoadFailure {
    std::string ExtensionID;
    std::string ModuleFile;  // libraries; empty for Python
    std::string Reason;
};

// What the Python engine offers the extension manager.
struct TPythonClassInfo {
    std::string Description, Category, Version;
};
struct TExtensionAutomationHooks {
    // The ids of the extension classes of a Python module in the folder.
    std::function<std::vector<std::string>(const std::string& moduleName, const std::string& folder)>
        GetExtensionClasses;
    std::function<TPythonClassInfo(const std::string& classId)> GetExtensionClassInfo;
    // A new object of the class; raises on failure.
    std::function<Variant(const std::string& classId)> CreateExtensionObject;
    std::function<void(const std::string& moduleName)> UnloadExtensionModule;
    // The property bag handed to every library extension (none: empty).
    std::function<Variant()> ExtensionProperties;
    // A business object as an automation object.
    std::function<Variant(TKernObject* object)> ElementToVariant;
};
void SetExtensionAutomationHooks(TExtensionAutomationHooks hooks);
// A business object as extensions receive it: empty for none; raises
// "Das Python Runtime System ist nicht verfügbar: Objekte können keiner
// Extension übergeben werden." while the engine has not filled the hooks.
Variant ObjectForExtension(TKernObject* object);

namespace ExtensionManager {

using TLogEvent = std::function<void(const std::string& id, const std::string& text)>;
void SetOnLog(TLogEvent onLog);
bool HadErrors();
const std::vector<TModuleEntry>& Modules();
const std::vector<TLoadedExtension>& Active();
// The installed extensions whose load failed (logged once, under
// "loading"): activating one from the same module file raises its reason
// again without trying, a Has accessor counts it absent; unloading it
// (DeactivateExtension) or installing it anew lets the next activation try
// again.
const std::vector<TExtensionLoadFailure>& LoadFailures();

// The folders libraries are loaded from (canonical paths).
std::vector<std::string> AllowedFolders();

// The folder: empty for Extensions in the program folder.
void ScanExtensions(const std::string& folder = "");
int AvailableCount();
const TAvailableExtension& GetAvailable(int index);
void GetAvailableNames(std::vector<std::string>& names);
// Loads the library only to call its RegisterExtensions and puts the
// extensions it offers in place of its entry in the list.
void ReadLibraryExtensions(const std::string& moduleFile);
// Of every installed extension (of the kind, compared exactly, when given).
void GetExtensionIdsByKind(std::vector<std::string>& list, const std::string& kind = "");
void GetExtensionDescriptionsByKind(std::vector<std::string>& list, const std::string& kind = "");

void InstallExtension(const std::string& id, const std::string& kind, const std::string& moduleFile,
                      const std::string& description);
void RemoveExtension(TExtensionEintrag* entry);
// The object of the extension, activated when needed; Null when the name
// matches no installed extension.
Variant ActivateExtension(const std::string& name);
void DeactivateExtension(const std::string& id);
void DeactivateAll();
void AutoLoad();
// A fresh object that is not registered as active.
Variant GetExtensionObject(const std::string& id, const std::string& moduleFile);
void SetLogging(const Variant& object, bool on);
int CountPropertyUsers(const std::string& propertyName);
void LogFromExtension(const std::string& id, const std::string& text);
void LogExtensionError(const std::string& action, const std::exception& error, const std::string& id);
[[noreturn]] void RaiseNotInstalled(const std::string& interfaceName);

// Access by kind.
Variant GetAdressenExport();
Variant GetAdressenImport();
bool HasAdressenImportExtension();
Variant GetAdressenLink();
bool HasAdressenLinkExtension();
Variant GetAuftrag();
bool HasAuftragExtension();
Variant GetDebi();
bool HasDebiExtension();
Variant GetBuchhaltung();
Variant GetKredi();
bool HasKrediExtension();
// Null when there is none (or it cannot be activated: that is logged).
Variant GetDocStore();
bool HasDocStoreExtension();
Variant FindPaymentImport();
Variant GetPaymentImport();
bool HasPaymentImportExtension();
Variant GetActivities();
bool HasActivitiesExtension();
Variant GetCalendar();
bool HasCalendarExtension();
Variant FindDial();
Variant GetDial();
bool HasDialExtension();

}  // namespace ExtensionManager
}  // namespace kalmor
