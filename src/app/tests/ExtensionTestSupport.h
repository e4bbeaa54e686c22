#pragma once
// What the tests of the extension manager and the document store share: an
// object space, a Kalmor.ini that allows the folder of the test extension
// libraries (Extensions/ beside the test program: whole.so, old.so
// without InitModule, incompatible.so without CreateObject) and the folder
// "allowed" of the test's own folder, installed entries as the database
// would hold them, a logged-in user without rights, and a look into a library while it is loaded.
#include <dlfcn.h>

#include <string>

#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "foundation/xonUtils.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {

inline const char* const kDebiId = "{7E1D0001-DEBI}";
inline const char* const kKrediId = "{7E1D0002-KREDI}";
inline const char* const kDocStoreId = "{7E1D0003-DOCSTORE}";
inline const char* const kSkypeId = "{7E1D0004-TELESKYPE}";
inline const char* const kWhole = "Extensions/whole.so";

class ExtensionSpace {
public:
    ExtensionSpace() {
        dir.Write("Kalmor.ini", "[Extensions]\nFolder=" + dir.File("allowed") + "\n");
        space.Session()->SetLoginObject(space.New<TProjektbearbeiter>("Projektbearbeiter"));
    }

    // An installed extension as the database holds it.
    TExtensionEintrag* Entry(const std::string& id, const std::string& kind, const std::string& moduleFile = kWhole) {
        auto* entry = space.New<TExtensionEintrag>("ExtensionEintrag");
        entry->ExtensionIDMember()->SetAsString(id);
        entry->KindMember()->SetAsString(kind);
        entry->ModuleFileMember()->SetAsString(moduleFile);
        entry->DescriptionMember()->SetAsString(kind);
        return entry;
    }

    static std::string LibraryPath(const std::string& moduleFile = kWhole) {
        return moduleFile[0] == '/' ? moduleFile : GetProgramDir() + moduleFile;
    }
    // Whether the library is loaded in the process.
    static bool Loaded(const std::string& moduleFile = kWhole) {
        void* handle = dlopen(LibraryPath(moduleFile).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    }
    // A counter of the loaded library ("init", "create", "install",
    // "alive"); -1 when it is not loaded.
    static int Counter(const char* what, const std::string& moduleFile = kWhole) {
        void* handle = dlopen(LibraryPath(moduleFile).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle) return -1;
        auto counter = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "KxTestCounter"));
        const int value = counter ? counter(what) : -2;
        dlclose(handle);
        return value;
    }

    TestDir dir;
    BusinessSpace space;
};

}  // namespace kalmor::test
