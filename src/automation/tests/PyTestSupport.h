#pragma once
// What the engine's tests share: a wrapper type for business objects and for
// a probe object that tells of its end, a GUI helper with a current object,
// Python's output caught, and a logged-in business space in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "automation/python/PyAdapter.h"
#include "automation/python/dmPython.h"
#include "business/tests/LoggedInSpace.h"
#include "foundation/AbstractGui.h"
#include "kern/KernObject.h"

namespace kalmor::test {

// A program object that is no element: it cannot tell of its end.
class TProbe : public TObject {
    KERN_CLASS(TProbe, TObject)
public:
    explicit TProbe(bool* freed = nullptr) : freed_(freed) {}
    ~TProbe() override {
        if (freed_) *freed_ = true;
    }

private:
    bool* freed_;
};

// The wrapper of the tests: attribute "name" (the object's class name),
// method text() and method fail(kind) raising the program error of a kind.
class TTestAdapter : public TPyAdapter {
    KERN_CLASS(TTestAdapter, TPyAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
    PyObject* GetAttrEx(std::string_view name, bool& handled) override;
    int SetAttrEx(std::string_view name, PyObject* value, bool& handled) override;

    std::string lastSet;
};

// Registers the test types once per process (in the module kalmortest):
// "TestObjectAdapter" for TKernObject, "TestProjektAdapter" for TProjekt,
// "TestProbeAdapter" for TProbe, "TestListAdapter" for TKernObjectList.
// Every call serves the classes with the test types only.
void EnsureTestAdapterTypes();
// Serves the classes with the program's types (the module xonkern) instead.
void UseProgramAdapterTypes();

// The current object of the GUI helper.
class TCurrentObjectGui : public TDummyGuiHelper {
    KERN_CLASS(TCurrentObjectGui, TDummyGuiHelper)
public:
    TObject* GetCurrentObject() override { return current; }
    TObject* current = nullptr;
};

// A logged-in business space, the test types, the GUI helper, and Python's
// output caught in output().
class PythonSpace : public LoggedInSpace {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the script (a "#" line is put before it), answers its output.
    std::string Run(const std::string& body, TObject* argObject = nullptr);
    // Runs Python statements in a fresh namespace holding the names given.
    void Exec(const std::string& code, pybind11::dict& scope);
    TKernObject* NewScript(const std::string& name, const std::string& text);
    // A fresh data module in restricted mode (server mode, the ini value set;
    // the client kind stays the classic one, as in the server program).
    void UseRestrictedMode();

    std::string output;
    TCurrentObjectGui* gui = nullptr;
    std::string iniFile;
};

}  // namespace kalmor::test
