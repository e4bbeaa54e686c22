/*
 * Finds, loads, installs, activates and unloads the program's extensions, which are either shared
 * libraries or Python classes reached through hooks. ActivateExtension is the centre: it looks up
 * the installed entry by id or kind, returns the object already in Active or makes one through
 * GetExtensionObject, and records it there. The accessors by kind build on it. Modules, objects,
 * load failures and the error flag share one process-wide state. Objects have to be dropped before
 * their module is unloaded, and an extension is deactivated together with the others of its
 * module.
 */
#include "app/ExtensionManager.h"

#include <dlfcn.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/ExtensionAbi.h"
#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/SystemContext.h"
#include "business/common/SettingsByName.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernSystem.h"

namespace kalmor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCategory = "extensions";

struct TManagerState {
    ExtensionManager::TLogEvent OnLog;
    // In load order, which ReleaseAll follows backwards. An entry is the manager's own reference
    // to the library; wrappers made from it can hold further ones.
    std::vector<TModuleEntry> Modules;
    std::vector<TAvailableExtension> Available;
    std::vector<TLoadedExtension> Active;
    // Keyed by extension id and module file, so an entry that now names another module file is not
    // blocked by the old failure.
    std::vector<TExtensionLoadFailure> Failed;
    // Set by a scan, a Python load, an activation or AutoLoad that failed; it stays set until
    // ReleaseAll resets the whole state.
    bool HadErrors = false;
};


// The objects go first, then the libraries from the last to the first, each
// asked whether it can unload (it is released whatever it answers).
void ReleaseAll(TManagerState& manager) {
    manager.Active.clear();
    manager.Available.clear();
    while (!manager.Modules.empty()) {
        if (auto canUnload = reinterpret_cast<abi::KxCanUnloadFn>(manager.Modules.back().Library->Symbol("CanUnload")))
            canUnload();
        manager.Modules.pop_back();
    }
    // Also drops the log callback, the recorded failures and the error flag, so that nothing of
    // the old state is left.
    manager = TManagerState{};
}

// constinit forces constant initialization: both holders are ready before any dynamic initializer
// runs, whatever the order of the source files.
constinit ProcessValue<TManagerState> state{"ExtensionManager.State", &ReleaseAll};
constinit ProcessValue<TExtensionAutomationHooks> automation{"ExtensionManager.AutomationHooks"};

// The failure of the extension's load from that module file (a library's
// path; empty for Python).
const TExtensionLoadFailure* FindFailure(const std::string& id, const std::string& moduleFile) {
    // The pointer returned here points into Failed and is valid only until that list changes.
    for (const TExtensionLoadFailure& failure : state->Failed)
        if (failure.ExtensionID == id && failure.ModuleFile == moduleFile) return &failure;
    return nullptr;
}

void ForgetFailure(const std::string& id) {
    std::erase_if(state->Failed, [&id](const TExtensionLoadFailure& failure) { return failure.ExtensionID == id; });
}

const char* const kOldVersion =
    "Die gewählte Extension Library liegt in einer alten Version vor. Bitte fordern Sie vom Hersteller eine neue "
    "Version an.";
const char* const kNotFound = "Fehler bei Extension laden. File %s nicht gefunden.";
const char* const kPythonUnavailable =
    "Die Python-Extension %s kann nicht geladen werden: das Python Runtime System ist nicht verfügbar.";

// Leaves a lone "/" as it is: "/opt/ext//" becomes "/opt/ext", "/" stays "/". ScanExtensions
// relies on this when it appends "/" and a file name.
std::string StripDelimiter(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// GetProgramDir must end in "/", because names are appended to it directly here, in ResolveModule
// and in AllowedFolders.
std::string DefaultFolder() { return GetProgramDir() + "Extensions"; }

// A path below the program folder relative to it; any other stays whole.
std::string RelativeToProgram(const std::string& path) {
    const std::string dir = GetProgramDir();
    // With the program folder "/opt/k/", "/opt/k/Extensions/a.so" becomes "Extensions/a.so".
    // ResolveModule reverses this when the library is opened. The program folder itself is not
    // shortened, as the result would be empty.
    if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0) return path.substr(dir.size());
    return path;
}

std::string FileNamePart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text before the last "." of a Python extension's id.
std::string PythonModuleName(const std::string& id) {
    // "pkg.mod.Class" gives "pkg.mod"; an id without a dot is the module name itself. The result
    // is the module key by which Python extensions are grouped and unloaded.
    const size_t dot = id.rfind('.');
    return dot == std::string::npos ? id : id.substr(0, dot);
}

// Tells an id from a kind: "{...}" and "mod.Class" are ids, "DEBI" is a kind. An id with neither a
// leading brace nor a dot would be looked up as a kind.
bool IsIdName(const std::string& name) { return (!name.empty() && name[0] == '{') || name.find('.') != std::string::npos; }

// The module file on disk: below the program folder when it is there, else
// as given.
std::string ResolveModule(const std::string& moduleFile) {
    std::error_code error;
    const std::string inProgram = GetProgramDir() + moduleFile;
    // The error_code overload keeps a failing file check from raising. A relative path not found
    // below the program folder is returned unchanged and then counts from the current directory.
    if (!moduleFile.empty() && moduleFile[0] != '/' && fs::exists(inProgram, error)) return inProgram;
    return moduleFile;
}

// The canonical path of an existing library that lies in an allowed folder;
// raises for any other.
std::string AllowedLibraryPath(const std::string& path) {
    std::error_code error;
    // Resolves symbolic links and "..", so the folder compared is the one where the file really
    // lies. AllowedFolders resolves its folders too, which the plain string comparison needs. Only
    // files directly in an allowed folder pass: with "/opt/k/Extensions" allowed,
    // "/opt/k/Extensions/a.so" is accepted and "/opt/k/Extensions/sub/a.so" is not.
    const fs::path real = fs::canonical(path, error);
    if (!error) {
        const std::string folder = real.parent_path().string();
        for (const std::string& allowed : ExtensionManager::AllowedFolders())
            if (folder == allowed) return real.string();
    }
    LogError(kCategory, Format("refused to load the extension library %s: not in an allowed folder", {path}));
    throw Exception(Format(Translate("Die Extension Library %s liegt nicht in einem zugelassenen Ordner."), {path}));
}

// Opens a library of an allowed folder; none when the file is missing or
// cannot be loaded.
std::shared_ptr<TExtensionLibrary> OpenLibrary(const std::string& moduleFile) {
    const std::string path = ResolveModule(moduleFile);
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error)) return nullptr;
    const std::string real = AllowedLibraryPath(path);
    // Opens the resolved path that was checked, not the one passed in. RTLD_NOW makes unresolved
    // symbols fail here instead of at a later call; RTLD_LOCAL keeps the library's symbols from
    // serving libraries loaded after it.
    void* handle = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null and clears the message when read, so it is called once and its
        // result tested.
        const char* reason = dlerror();
        LogError(kCategory, Format("cannot load %s: %s", {real, reason ? reason : ""}));
        return nullptr;
    }
    // From here the handle belongs to the shared object, which closes it with its last holder. The
    // name kept is the module file as given, not the resolved path.
    return std::make_shared<TExtensionLibrary>(moduleFile, handle);
}

std::shared_ptr<TExtensionLibrary> LoadModule(const std::string& moduleFile) {
    std::shared_ptr<TExtensionLibrary> library = OpenLibrary(moduleFile);
    if (!library) return nullptr;
    auto init = reinterpret_cast<abi::KxInitModuleFn>(library->Symbol("InitModule"));
    // Raised before the library is entered in Modules; the local reference is then the last one,
    // and the library is closed as the exception leaves.
    if (!init) throw Exception(Translate(kOldVersion));
    init();
    // Entered only after InitModule has returned, so ReleaseAll asks CanUnload only of libraries
    // that were initialized.
    state->Modules.push_back({moduleFile, library});
    return library;
}

// Releases the last library loaded under that module file.
void UnloadModule(const std::string& moduleFile) {
    std::vector<TModuleEntry>& modules = state->Modules;
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        if (it->FileName == moduleFile) {
            // A reverse iterator's base() points one element behind the one it denotes, so the
            // next iterator's base() is the element found. Erasing drops the manager's reference
            // only; the library stays open while an object still holds it.
            modules.erase(std::next(it).base());
            return;
        }
    }
}

void UnloadPythonModule(const std::string& moduleName) {
    if (!automation->UnloadExtensionModule) return;
    // Errors of the hook are swallowed, so that callers which unload while handling another error
    // still get to rethrow that one.
    try {
        automation->UnloadExtensionModule(moduleName);
    } catch (const std::exception&) {
    }
}

// The key is the module file for a library and the module name for Python, the same value that
// Active keeps as ModuleKey.
void Unload(bool isLibrary, const std::string& moduleKey) {
    if (isLibrary)
        UnloadModule(moduleKey);
    else
        UnloadPythonModule(moduleKey);
}

Variant CreateExtension(const std::string& id, const std::string& moduleFile) {
    std::shared_ptr<TExtensionLibrary> library;
    // Matches by file name without the folder, so a library already loaded is reused and
    // InitModule does not run a second time for it.
    for (const TModuleEntry& module : state->Modules)
        if (FileNamePart(module.FileName) == FileNamePart(moduleFile)) library = module.Library;
    const bool loadedHere = !library;
    if (loadedHere) library = LoadModule(moduleFile);
    if (!library) throw Exception(Format(Translate(kNotFound), {moduleFile}));
    try {
        auto create = reinterpret_cast<abi::KxCreateObjectFn>(library->Symbol("CreateObject"));
        if (!create)
            throw Exception(Format(Translate("Fehler beim Laden der Extension %s.\r\nInkompatibles Extensionfile %s."),
                                   {id, moduleFile}));
        abi::KxUnknown* created = nullptr;
        // What the call returns is not looked at; a failure shows as an object without the
        // extension interface, which is tested below. The wrapper takes over the reference in
        // created, so it is not released here.
        create(&created, id.c_str());
        InterfacePtr<IExtension> extension = ExtensionOf(WrapLibraryObject(library, created));
        if (!extension)
            throw Exception(
                Format(Translate("Fehler beim Laden der Extension %s.\r\nExtension kann nicht erzeugt werden."), {id}));
        // The properties are handed over before the automation object is requested. Without the
        // hook the extension gets an empty Variant.
        extension->SetProperties(automation->ExtensionProperties ? automation->ExtensionProperties() : Variant());
        return extension->AutomationObject();
    } catch (const std::exception&) {
        // A library loaded for an object it could not make is not kept.
        library.reset();
        // A library that was loaded before this call stays, because other extensions may be using
        // it. The extension wrapper is gone by now, destroyed when the exception left the try
        // block.
        if (loadedHere) UnloadModule(moduleFile);
        throw;
    }
}

TKernClass* Installed() { return TKernSystem::DefaultSystem()->GetClassByExpressionName("ExtensionEintrag"); }

// Returns a list of its own, so callers do not walk the live extent while extension code runs. The
// pointers still belong to the kernel system.
std::vector<TExtensionEintrag*> InstalledEntries() {
    std::vector<TExtensionEintrag*> entries;
    TKernClass* extent = Installed();
    for (int i = 0; i < extent->Count(); ++i) entries.push_back(static_cast<TExtensionEintrag*>(extent->GetKernObject(i)));
    return entries;
}

void SetLoadedFlag(const std::string& id, bool loaded) {
    // An entry that no longer exists is passed over, so an extension can be deactivated without
    // one.
    if (TExtensionEintrag* entry = TExtensionEintrag::ExtensionById(id)) entry->LoadedMember()->SetAsBoolean(loaded);
}

// The pointer is valid only until Active changes; callers copy what they need before they add or
// erase.
TLoadedExtension* FindActive(const std::string& id) {
    for (TLoadedExtension& loaded : state->Active)
        if (loaded.ExtensionID == id) return &loaded;
    return nullptr;
}

// Several extensions can come from one module; this keeps InstallExtension from unloading a module
// that another active extension needs.
bool ModuleInUse(const std::string& moduleKey) {
    return std::any_of(state->Active.begin(), state->Active.end(),
                       [&](const TLoadedExtension& loaded) { return loaded.ModuleKey == moduleKey; });
}

bool Usable(const Variant& object) { return static_cast<bool>(DispatchOf(object)); }

Variant Require(const std::string& kind, const char* interfaceName) {
    Variant object = ExtensionManager::ActivateExtension(kind);
    if (!Usable(object)) ExtensionManager::RaiseNotInstalled(interfaceName);
    return object;
}

// An extension that cannot be loaded or activated counts as absent (its
// error is logged where it happened).
bool Has(const std::string& kind) {
    try {
        // Asking is not free of effects: an extension not yet active is loaded and activated by
        // the question.
        return Usable(ExtensionManager::ActivateExtension(kind));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void SetExtensionAutomationHooks(TExtensionAutomationHooks hooks) { *automation = std::move(hooks); }

Variant ObjectForExtension(TKernObject* object) {
    // No object gives an empty Variant, even without the Python runtime; only a real object needs
    // the hook.
    if (!object) return Variant();
    if (!automation->ElementToVariant)
        throw Exception(Translate(
            "Das Python Runtime System ist nicht verfügbar: Objekte können keiner Extension übergeben werden."));
    return automation->ElementToVariant(object);
}

namespace ExtensionManager {

void SetOnLog(TLogEvent onLog) { state->OnLog = std::move(onLog); }
bool HadErrors() { return state->HadErrors; }
const std::vector<TModuleEntry>& Modules() { return state->Modules; }
const std::vector<TLoadedExtension>& Active() { return state->Active; }
const std::vector<TExtensionLoadFailure>& LoadFailures() { return state->Failed; }

std::vector<std::string> AllowedFolders() {
    std::vector<std::string> folders;
    auto add = [&](std::string folder) {
        // An unset folder setting adds nothing; otherwise it would stand for the program folder
        // itself.
        if (folder.empty()) return;
        if (folder[0] != '/') folder = GetProgramDir() + folder;
        std::error_code error;
        // The weak form also accepts a folder that does not exist yet. The list is built anew at
        // each call, so a changed setting takes effect at the next load.
        const fs::path real = fs::weakly_canonical(StripDelimiter(folder), error);
        if (!error) folders.push_back(real.string());
    };
    add(DefaultFolder());
    add(ReadIniString("Extensions", "Folder", ""));
    return folders;
}

// ------------------------------------------------------------------ listing

void ScanExtensions(const std::string& folder) {
    state->Available.clear();
    const std::string dir = StripDelimiter(folder.empty() ? DefaultFolder() : folder);
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms end the loop instead of raising, so a missing folder simply yields an
    // empty list.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting gives the list the same order on each scan.
    std::sort(names.begin(), names.end());
    auto endsWith = [](const std::string& name, const char* suffix) {
        const std::string s = suffix;
        // The name must be longer than the suffix, so a file called just ".py" is not taken as a
        // module without a name.
        return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    // Libraries by file name only: nothing of them runs before one is picked.
    for (const std::string& name : names)
        if (endsWith(name, ".so")) state->Available.push_back({"", "", "", name, RelativeToProgram(dir + "/" + name)});
    for (const std::string& name : names) {
        if (!endsWith(name, ".py")) continue;
        const std::string module = name.substr(0, name.size() - 3);
        // Without the Python runtime the classes of a module cannot be asked for; the module is
        // listed once, under its own name.
        if (!automation->GetExtensionClasses) {
            state->Available.push_back({module, "", "", name, ""});
            continue;
        }
        try {
            for (const std::string& classId : automation->GetExtensionClasses(module, dir)) {
                const TPythonClassInfo info = automation->GetExtensionClassInfo(classId);
                state->Available.push_back({classId, info.Category, info.Version, info.Description, ""});
            }
        } catch (const std::exception& e) {
            LogError(kCategory, Format("scanning %s: %s", {name, e.what()}));
            state->HadErrors = true;
            // Ends the scan of the remaining Python files. The libraries, added before, and the
            // classes found so far stay in the list.
            break;
        }
    }
}

int AvailableCount() { return static_cast<int>(state->Available.size()); }

// The reference lasts until the next ScanExtensions or ReadLibraryExtensions, both of which change
// the list.
const TAvailableExtension& GetAvailable(int index) {
    if (index < 0 || index >= AvailableCount())
        throw Exception(Format("GetAvailable: index %d out of range", {index}));
    return state->Available[static_cast<size_t>(index)];
}

void GetAvailableNames(std::vector<std::string>& names) {
    names.clear();
    for (const TAvailableExtension& available : state->Available) names.push_back(available.Description);
}

namespace {

// Called back by the library during RegisterExtensions, with the list of ReadLibraryExtensions as
// context. No exception may travel through the library's code, hence noexcept and the catch; an
// extension that cannot be stored is left out. Null texts become empty strings.
void Registered(void* context, const char* id, const char* kind, const char* name, const char*) noexcept {
    auto* found = static_cast<std::vector<TAvailableExtension>*>(context);
    try {
        found->push_back({id ? id : "", kind ? kind : "", "", name ? name : "", ""});
    } catch (const std::exception&) {
    }
}

}  // namespace

void ReadLibraryExtensions(const std::string& moduleFile) {
    // Opened without LoadModule: InitModule does not run and Modules gets no entry, as the library
    // is needed for the listing only.
    std::shared_ptr<TExtensionLibrary> library = OpenLibrary(moduleFile);
    if (!library) throw Exception(Format(Translate(kNotFound), {moduleFile}));
    std::vector<TAvailableExtension> found;
    if (auto registerExtensions = reinterpret_cast<abi::KxRegisterExtensionsFn>(library->Symbol("RegisterExtensions")))
        registerExtensions(&Registered, &found);
    // Can be let go already, because the callback copied the texts into strings of its own.
    library.reset();
    // The module file is the one loaded, not what the library says of itself.
    for (TAvailableExtension& extension : found) extension.ModuleFile = moduleFile;
    std::vector<TAvailableExtension>& available = state->Available;
    auto listed = std::find_if(available.begin(), available.end(), [&](const TAvailableExtension& a) {
        return a.ExtensionID.empty() && a.ModuleFile == moduleFile;
    });
    // Replaces the scan's placeholder, the entry with this module file and no id, in its place:
    // [a, x, b] becomes [a, x1, x2, b] if x holds two extensions. Without a placeholder they go to
    // the end. Indexes behind that position shift.
    if (listed != available.end()) listed = available.erase(listed);
    available.insert(listed, found.begin(), found.end());
}

// An empty kind selects all installed extensions.
void GetExtensionIdsByKind(std::vector<std::string>& list, const std::string& kind) {
    list.clear();
    for (TExtensionEintrag* entry : InstalledEntries())
        if (kind.empty() || entry->KindMember()->GetAsString() == kind) list.push_back(entry->ExtensionIDMember()->GetAsString());
}

void GetExtensionDescriptionsByKind(std::vector<std::string>& list, const std::string& kind) {
    list.clear();
    for (TExtensionEintrag* entry : InstalledEntries())
        if (kind.empty() || entry->KindMember()->GetAsString() == kind) list.push_back(entry->DescriptionMember()->GetAsString());
}

// --------------------------------------------------------------- life cycle

Variant GetExtensionObject(const std::string& id, const std::string& moduleFile) {
    // The two sorts fail differently: a library raises, while a Python extension logs the error,
    // sets HadErrors and gives Null. Callers therefore have to test the object as well.
    if (!moduleFile.empty()) return CreateExtension(id, moduleFile);
    try {
        if (!automation->CreateExtensionObject) throw Exception(Format(Translate(kPythonUnavailable), {id}));
        return automation->CreateExtensionObject(id);
    } catch (const std::exception& e) {
        LogError(kCategory, Format("Error on loading extension %s: %s, %s", {id, ErrorClassName(e), e.what()}));
        state->HadErrors = true;
        return Variant::Null();
    }
}

void InstallExtension(const std::string& id, const std::string& kind, const std::string& moduleFile,
                      const std::string& description) {
    const bool isLibrary = !moduleFile.empty();
    // Raised here because GetExtensionObject would only log the missing runtime and return Null.
    if (!isLibrary && !automation->CreateExtensionObject) throw Exception(Format(Translate(kPythonUnavailable), {id}));
    const std::string moduleKey = isLibrary ? moduleFile : PythonModuleName(id);
    // An old failure would otherwise make the ActivateExtension at the end raise its stored reason
    // without trying.
    ForgetFailure(id);
    // Runs before the entry is created, so a library that cannot be loaded raises with nothing to
    // undo. A Python extension that failed gives Null here; its Install call below then raises,
    // and the new entry is removed.
    Variant fresh = GetExtensionObject(id, moduleFile);
    auto* entry = static_cast<TExtensionEintrag*>(TKernSystem::DefaultSystem()->CreateNewObjectByExpressionName("ExtensionEintrag"));
    try {
        entry->DescriptionMember()->SetAsString(description);
        entry->KindMember()->SetAsString(kind);
        entry->ExtensionIDMember()->SetAsString(id);
        entry->ModuleFileMember()->SetAsString(moduleFile);
        entry->LoadedMember()->SetAsBoolean(false);
        entry->AutoLoadMember()->SetAsBoolean(true);
        if (isLibrary) {
            if (InterfacePtr<IExtension> extension = ExtensionOf(fresh)) {
                entry->MenuCaptionMember()->SetAsString(extension->MenuCaption());
                extension->Install();
            }
        } else {
            // An extension without a LogLevel property can still be installed. Install is
            // mandatory and its errors count, while GetMenuCaption is called only if the extension
            // has it.
            try {
                PutExtensionProperty(fresh, "LogLevel", Variant(int32_t{1}));
            } catch (const std::exception&) {
            }
            CallExtension(fresh, "Install");
            if (ExtensionHasMethod(fresh, "GetMenuCaption"))
                entry->MenuCaptionMember()->SetAsString(CallExtension(fresh, "GetMenuCaption").AsString());
        }
    } catch (const std::exception&) {
        // An extension that failed to install leaves no entry behind.
        fresh = Variant();
        // The object was let go first, so that it does not hold the module while it is unloaded.
        if (!ModuleInUse(moduleKey)) Unload(isLibrary, moduleKey);
        try {
            TSystemContext ownEntry;
            entry->DeleteEintrag();
        } catch (const std::exception& e) {
            LogError(kCategory, Format("removing the entry of %s: %s", {id, e.what()}));
        }
        // Rethrows the installation's error; one raised while removing the entry has only been
        // logged.
        throw;
    }
    fresh = Variant();
    // The object used for installing is not kept. ActivateExtension makes a new one and records
    // it; if that fails, the error reaches the caller but the entry stays installed.
    if (!ModuleInUse(moduleKey)) Unload(isLibrary, moduleKey);
    ActivateExtension(id);
}

void RemoveExtension(TExtensionEintrag* entry) {
    const std::string id = entry->ExtensionIDMember()->GetAsString();
    std::exception_ptr failure;
    // Runs a step and keeps only the first error, which is rethrown once the entry is deleted.
    auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    if (entry->ModuleFileMember()->GetAsString().empty())
        attempt([&] { CallExtension(GetExtensionObject(id, ""), "Uninstall"); });
    // Deactivated and deleted also when a step before failed: no extension
    // stays active without its entry.
    attempt([&] { DeactivateExtension(id); });
    entry->DeleteEintrag();
    if (failure) std::rethrow_exception(failure);
}

Variant ActivateExtension(const std::string& name) {
    // Null means that there is nothing to activate: a non-classic server or no matching entry. A
    // failed library load raises instead.
    if (glbProjekt::IsNonClassicServer()) return Variant::Null();
    TExtensionEintrag* entry = IsIdName(name) ? TExtensionEintrag::ExtensionById(name) : TExtensionEintrag::ExtensionByKind(name);
    if (!entry) return Variant::Null();
    const std::string id = entry->ExtensionIDMember()->GetAsString();
    if (TLoadedExtension* active = FindActive(id)) return active->Object;
    const std::string moduleFile = entry->ModuleFileMember()->GetAsString();
    // One that failed to load is not tried again (nor logged again) until
    // it is unloaded or installed anew.
    if (const TExtensionLoadFailure* failure = FindFailure(id, moduleFile)) throw Exception(failure->Reason);
    const bool isLibrary = !moduleFile.empty();
    Variant object;
    try {
        object = GetExtensionObject(id, moduleFile);
    } catch (const std::exception& e) {
        LogExtensionError("loading", e, id);
        state->Failed.push_back({id, moduleFile, e.what()});
        throw;
    }
    // Recorded before Activate is called, so a nested request for the same extension gets this
    // object instead of loading it again. A Python extension that failed to load is recorded with
    // its Null object, so callers must test the result with Usable.
    state->Active.push_back({object, id, isLibrary, isLibrary ? moduleFile : PythonModuleName(id)});
    entry->LoadedMember()->SetAsBoolean(true);
    if (entry->LoggingMember()->GetAsBoolean()) SetLogging(object, true);
    if (!isLibrary && ExtensionHasMethod(object, "Activate")) {
        try {
            CallExtension(object, "Activate");
        } catch (const std::exception& e) {
            LogExtensionError("activating", e, id);
            state->HadErrors = true;
            // The caller gets a general message; the extension's own error is in the log.
            throw Exception(Format(Translate("Fehler beim Aktivieren der Extension %s"), {id}));
        }
    }
    return object;
}

void DeactivateExtension(const std::string& id) {
    ForgetFailure(id);
    const TLoadedExtension* found = FindActive(id);
    if (!found) return;
    // Copied because found points into Active, which the loop shortens. The id passed in may refer
    // into it too, as from DeactivateAll, so it is not read after the first erase.
    const std::string moduleKey = found->ModuleKey;
    const bool isLibrary = found->IsLibrary;
    std::vector<TLoadedExtension>& active = state->Active;
    // Backwards, so that an erase moves only elements already visited. With modules A, B, A,
    // deactivating one extension of A erases index 2, skips 1 and erases 0; B stays active.
    for (size_t i = active.size(); i-- > 0;) {
        if (active[i].ModuleKey != moduleKey) continue;
        const std::string entryId = active[i].ExtensionID;
        // This copy keeps the object alive until the end of the pass, beyond its removal from
        // Active.
        const Variant object = active[i].Object;
        if (!active[i].IsLibrary && Usable(object) && ExtensionHasMethod(object, "Deactivate")) {
            try {
                CallExtension(object, "Deactivate");
            } catch (const std::exception& e) {
                LogError(kCategory,
                         Format("Error on deactivating Extension %s: %s, %s.", {entryId, ErrorClassName(e), e.what()}));
                // Leaves this extension and those not yet visited active and the module loaded;
                // the ones already erased stay deactivated.
                throw Exception(Format(Translate("Fehler beim Deaktivieren der Extension %s."), {entryId}));
            }
        }
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
        SetLoadedFlag(entryId, false);
    }
    // Only now, with the module's last object gone from Active, is the module itself given up.
    Unload(isLibrary, moduleKey);
}

void DeactivateAll() {
    while (!state->Active.empty()) DeactivateExtension(state->Active.back().ExtensionID);
}

void AutoLoad() {
    // Ids and module files are copied first, so no entry pointer is held while activation runs
    // extension code.
    std::vector<std::pair<std::string, std::string>> ids;  // with the module file
    for (TExtensionEintrag* entry : InstalledEntries())
        if (entry->AutoLoadMember()->GetAsBoolean())
            ids.emplace_back(entry->ExtensionIDMember()->GetAsString(), entry->ModuleFileMember()->GetAsString());
    // One extension that fails keeps none of the later ones from loading.
    for (const auto& [id, moduleFile] : ids) {
        try {
            ActivateExtension(id);
        } catch (const std::exception& e) {
            // A failed load is logged already.
            if (!FindFailure(id, moduleFile)) LogExtensionError("auto-loading", e, id);
            state->HadErrors = true;
        }
    }
    // Tests the flag and not a local result, because a Python extension that fails to load raises
    // nothing and only sets the flag. An error from an earlier scan counts too.
    if (state->HadErrors) throw Exception("AutoLoad: errors on loading extensions");
}

void SetLogging(const Variant& object, bool on) {
    try {
        PutExtensionProperty(object, "LogLevel", Variant(on));
    } catch (const std::exception&) {
        throw Exception(Translate("Extension unterstützt kein Logging."));
    }
}

int CountPropertyUsers(const std::string& propertyName) {
    int count = 0;
    for (TExtensionEintrag* entry : InstalledEntries()) {
        // Activates each installed extension in order to ask it; a library that fails to load ends
        // the count with its error.
        InterfacePtr<IExtension> extension = ExtensionOf(ActivateExtension(entry->ExtensionIDMember()->GetAsString()));
        if (!extension) continue;
        const int32_t properties = extension->PropertyCount();
        for (int32_t i = 0; i < properties; ++i)
            if (extension->PropertyName(i) == propertyName) ++count;
    }
    // Counts matching properties, so an extension that lists the name twice adds two.
    return count;
}

void LogFromExtension(const std::string& id, const std::string& text) {
    if (state->OnLog) state->OnLog(id, text);
    LogDebug(kCategory, Format("[%s] %s", {id, text}));
}

// For the action "loading" the text reads "Error on loading: <class>, <message>". The log line
// puts the id in front, while the listener gets the id separately.
void LogExtensionError(const std::string& action, const std::exception& error, const std::string& id) {
    const std::string text = Format("Error on %s: %s, %s", {action, ErrorClassName(error), error.what()});
    LogError(kCategory, Format("%s: %s", {id, text}));
    if (state->OnLog) state->OnLog(id, text);
}

void RaiseNotInstalled(const std::string& interfaceName) {
    throw Exception(
        Format(Translate("Die Aktion kann nicht durchgeführt werden, da keine %s installiert ist."), {Translate(interfaceName)}));
}

// ------------------------------------------------------------------ by kind

Variant GetAdressenExport() { return Require("ADRESSENEXPORT", "Adressenexport-Schnittstelle"); }
// In these pairs the Get function raises if no usable extension of the kind is installed, or
// passes on the load error; the Has function answers false in both cases.
Variant GetAdressenImport() { return Require("ADRESSENIMPORT", "Adressenimport-Schnittstelle"); }
bool HasAdressenImportExtension() { return Has("ADRESSENIMPORT"); }
Variant GetAdressenLink() { return Require("ADRESSENLINK", "Adressenlink-Schnittstelle"); }
bool HasAdressenLinkExtension() { return Has("ADRESSENLINK"); }
Variant GetAuftrag() { return Require("AUFTRAG", "Auftrag-Schnittstelle"); }
bool HasAuftragExtension() { return Has("AUFTRAG"); }
Variant GetDebi() { return Require("DEBI", "Debitoren-Schnittstelle"); }
bool HasDebiExtension() { return Has("DEBI"); }
Variant GetKredi() { return Require("KREDI", "Kreditoren-Schnittstelle"); }
bool HasKrediExtension() { return Has("KREDI"); }

Variant GetBuchhaltung() {
    Variant object = ActivateExtension("DEBI");
    // The second kind is tried only when the first gives no usable object; an error raised by the
    // first ends the call.
    if (!Usable(object)) object = ActivateExtension("KREDI");
    if (!Usable(object)) RaiseNotInstalled("Buchhaltungs-Schnittstelle");
    return object;
}

// Unlike the other Get functions it does not raise when the store is absent or fails; callers have
// to test for Null.
Variant GetDocStore() {
    try {
        Variant object = ActivateExtension("DOCSTORE");
        return Usable(object) ? object : Variant::Null();
    } catch (const std::exception& e) {
        LogError(kCategory, Format("the document store cannot be activated: %s", {e.what()}));
        return Variant::Null();
    }
}

bool HasDocStoreExtension() { return Usable(GetDocStore()); }

Variant FindPaymentImport() {
    Variant object = ActivateExtension("ZAHLIMP");
    if (Usable(object)) return object;
    object = ActivateExtension("DEBI");
    if (!Usable(object)) return Variant::Null();
    bool offers = false;
    for (const char* method : {"ReadZahlungen", "ReadZahlungsStatus", "ReadRechnung2", "ReadRechnung"})
        offers = ExtensionHasMethod(object, method) || offers;
    return offers ? object : Variant::Null();
}

Variant GetPaymentImport() {
    Variant object = FindPaymentImport();
    if (!Usable(object)) RaiseNotInstalled("Zahlungsimport-Schnittstelle");
    return object;
}

// Goes through the search and not through Has, so a load error reaches the caller here;
// HasDialExtension behaves alike.
bool HasPaymentImportExtension() { return Usable(FindPaymentImport()); }

Variant GetActivities() { return Require("ACTIVITIES", "Aktivitäten-Schnittstelle"); }
bool HasActivitiesExtension() { return Has("ACTIVITIES"); }
Variant GetCalendar() { return Require("CALENDAR", "Kalender-Schnittstelle"); }
bool HasCalendarExtension() { return Has("CALENDAR"); }

Variant FindDial() {
    // A chosen extension takes precedence and is returned even if it is not usable; the kinds
    // below are tried, in their order, only when none is chosen.
    if (auto* chosen = dynamic_cast<TExtensionEintrag*>(GetObjectProperty("TeleDialExtension")))
        return ActivateExtension(chosen->ExtensionIDMember()->GetAsString());
    for (const char* kind : {"TELETAPI", "TELESKYPE", "TELETEST"}) {
        Variant object = ActivateExtension(kind);
        if (Usable(object)) return object;
    }
    return Variant::Null();
}

Variant GetDial() {
    Variant object = FindDial();
    if (!Usable(object)) RaiseNotInstalled("Wähl-Schnittstelle");
    return object;
}

bool HasDialExtension() { return Usable(FindDial()); }

}  // namespace ExtensionManager
}  // namespace kalmor
