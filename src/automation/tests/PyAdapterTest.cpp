/*
 * Checks the Python wrappers that a factory makes around program objects. The factory keeps a list
 * of live wrappers, so asking twice for an object gives the same Python object, and the wrapper's
 * type comes from the nearest registered class of the object. Either side may go first: a dropped
 * wrapper leaves the list, and a wrapper whose object was freed stays usable as a Python value but
 * answers with errors. Calls and releases belong to the main thread, and C++ exceptions arrive in
 * scripts as Python ones. Counts are compared with a value taken at the start of a test, because
 * the factory's list may already hold other wrappers.
 */
#include <gtest/gtest.h>

#include <pybind11/eval.h>
#include <pybind11/stl.h>

#include <memory>
#include <thread>
#include <vector>

#include "automation/python/PyAdapter.h"
#include "automation/rpc/SyncManager.h"
#include "automation/python/dmPython.h"
#include "automation/tests/PyTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "testing/base/Messages.h"

namespace py = pybind11;
using namespace kalmor;
using namespace kalmor::test;

namespace {

// A class below TProjekt with no type of its own.
class TSubProjekt : public TProjekt {
    KERN_CLASS(TSubProjekt, TProjekt)
};

// A probe that notes the thread it is freed on.
class TThreadProbe : public TProbe {
    KERN_CLASS(TThreadProbe, TProbe)
public:
    explicit TThreadProbe(std::thread::id* freedOn) : freedOn_(freedOn) {}
    // Writes through a pointer the probe does not own, so the target must outlive it. An id that
    // still has its default value means that the probe was not freed yet.
    ~TThreadProbe() override { *freedOn_ = std::this_thread::get_id(); }

private:
    std::thread::id* freedOn_;
};

// Runs the code and gives its error as "Type: message", or "(no error)". The scope serves as
// globals and locals alike, so the code sees the test's names and leaves its own there.
std::string ErrorOf(const std::string& code, py::dict& scope) {
    try {
        py::exec(code, scope, scope);
    } catch (py::error_already_set& e) {
        return std::string(e.type().attr("__name__").cast<std::string>()) + ": " + py::str(e.value()).cast<std::string>();
    }
    return "(no error)";
}

}  // namespace

using PyAdapters = PythonSpace;

// The wrapper lives as long as anything refers to it: first, second and the two names in the
// scope. Only when all four are gone does the count fall back.
TEST_F(PyAdapters, OneWrapperPerObjectWhileItLives) {
    TPyAdapterFactory& factory = PyAdapterFactory();
    TKernObject* object = space_->New("Projekt");
    const int32_t before = factory.Adapters().Count();
    py::object first = factory.GetAdapter(object);
    py::object second = factory.GetAdapter(object);
    EXPECT_TRUE(first.is(second));
    EXPECT_EQ(factory.Adapters().Count(), before + 1);
    py::dict scope;
    scope["a"] = first;
    scope["b"] = factory.GetAdapter(object);
    Exec("same = a is b", scope);
    EXPECT_TRUE(scope["same"].cast<bool>());
    scope.clear();
    first = py::object();
    second = py::object();
    EXPECT_EQ(factory.Adapters().Count(), before);
    // Without the removal this lookup would hand out a pointer to a freed wrapper.
    EXPECT_EQ(factory.Adapters().FindByAdaptedObject(object), nullptr);
    py::object again = factory.GetAdapter(object);
    EXPECT_EQ(factory.Adapters().Count(), before + 1);
    EXPECT_EQ(factory.GetAdaptedObject(again.ptr()), object);
    // No object maps to None, and GetAdaptedObject maps None back to nullptr.
    EXPECT_TRUE(factory.GetAdapter(nullptr).is_none());
}

// Wrappers dropped in different patterns out of a crowded list: every object
// that keeps its wrapper finds that one, a dropped one finds none, and asking
// again gives a dropped object a new wrapper that is found in turn.
TEST_F(PyAdapters, TheListFindsEveryLiveWrapperAfterOthersWent) {
    TPyAdapterFactory& factory = PyAdapterFactory();
    struct Pattern {
        int every, from;
    };
    // Drops every second, every third from 1 on, every seventh from 3 on, and finally all. Of 3000
    // wrappers, {2, 0} keeps 1500, {3, 1} keeps 2000 and {1, 0} none.
    for (const Pattern pattern : {Pattern{2, 0}, Pattern{3, 1}, Pattern{7, 3}, Pattern{1, 0}}) {
        SCOPED_TRACE(testing::Message() << "every " << pattern.every << " from " << pattern.from);
        const int32_t before = factory.Adapters().Count();
        constexpr int kObjects = 3000;
        // A plain bool array, because each probe takes a bool*, and a std::vector<bool> has no
        // such address to give.
        auto freed = std::make_unique<bool[]>(kObjects);
        std::vector<std::unique_ptr<TProbe>> objects;
        std::vector<py::object> wrappers;
        for (int i = 0; i < kObjects; ++i) {
            objects.push_back(std::make_unique<TProbe>(&freed[static_cast<size_t>(i)]));
            wrappers.push_back(factory.GetAdapter(objects.back().get()));
        }
        // For {7, 3} this holds for 3, 10, 17 and so on; indexes below 3 are kept.
        auto dropped = [&](int i) { return i >= pattern.from && (i - pattern.from) % pattern.every == 0; };
        for (int i = 0; i < kObjects; ++i)
            if (dropped(i)) wrappers[static_cast<size_t>(i)] = py::object();
        int kept = 0;
        for (int i = 0; i < kObjects; ++i) {
            // Searches the list directly, since GetAdapter would make a new wrapper for a dropped
            // object and hide the gap.
            TPyAdapterBase* found = factory.Adapters().FindByAdaptedObject(objects[static_cast<size_t>(i)].get());
            if (dropped(i)) {
                EXPECT_EQ(found, nullptr) << i;
            } else {
                ++kept;
                ASSERT_NE(found, nullptr) << i;
                EXPECT_EQ(found->GetPyObject(), wrappers[static_cast<size_t>(i)].ptr()) << i;
            }
        }
        EXPECT_EQ(factory.Adapters().Count(), before + kept);
        for (int i = 0; i < kObjects; ++i) {
            py::object again = factory.GetAdapter(objects[static_cast<size_t>(i)].get());
            if (!dropped(i)) {
                EXPECT_TRUE(again.is(wrappers[static_cast<size_t>(i)])) << i;
            }
            // Storing the reference keeps a new wrapper alive past this round; otherwise it would
            // go with "again" and the count below would fall short.
            wrappers[static_cast<size_t>(i)] = again;
        }
        EXPECT_EQ(factory.Adapters().Count(), before + kObjects);
        for (int i = 0; i < kObjects; ++i)
            EXPECT_EQ(factory.GetAdaptedObject(wrappers[static_cast<size_t>(i)].ptr()), objects[static_cast<size_t>(i)].get());
        wrappers.clear();
        EXPECT_EQ(factory.Adapters().Count(), before);
    }
}

TEST_F(PyAdapters, TheNearestRegisteredClassChoosesTheType) {
    TPyAdapterFactory& factory = PyAdapterFactory();
    // FindType answers null when neither the class nor an ancestor has a type. TSubProjekt has
    // none of its own and gets that of TProjekt, while TObject stands above the registered classes
    // and ends up with none.
    auto nameOf = [&](TClass cls) {
        PyTypeObject* type = factory.FindType(cls);
        return type ? std::string(type->tp_name) : std::string("(none)");
    };
    EXPECT_EQ(nameOf(TProjekt::StaticClass()), "kalmortest.TestProjektAdapter");
    EXPECT_EQ(nameOf(TSubProjekt::StaticClass()), "kalmortest.TestProjektAdapter");
    EXPECT_EQ(nameOf(TScriptEintrag::StaticClass()), "kalmortest.TestObjectAdapter");
    EXPECT_EQ(nameOf(TObject::StaticClass()), "(none)");
    TObject plain;
    // Where FindType just answers null, GetAdapter throws.
    EXPECT_EQ(MessageOf<Exception>([&] { factory.GetAdapter(&plain); }), "no adapter registered for class TObject");
}

TEST_F(PyAdapters, AnOwningWrapperFreesItsObject) {
    TPyAdapterFactory& factory = PyAdapterFactory();
    bool ownedFreed = false;
    bool keptFreed = false;
    auto* owned = new TProbe(&ownedFreed);
    TProbe kept(&keptFreed);
    {
        // The second argument hands over ownership: the probe made with new goes with its wrapper
        // at the end of the block. The other lives on the stack and must not be deleted by a
        // wrapper.
        py::object a = factory.GetAdapter(owned, true);
        py::object b = factory.GetAdapter(&kept, false);
        EXPECT_EQ(py::repr(b).cast<std::string>(), "<TestProbeAdapter TProbe>");
    }
    EXPECT_TRUE(ownedFreed);
    EXPECT_FALSE(keptFreed);
}

TEST_F(PyAdapters, AttributesAndRepresentation) {
    TPyAdapterFactory& factory = PyAdapterFactory();
    TKernObject* object = space_->New("Projekt");
    py::dict scope;
    scope["w"] = factory.GetAdapter(object);
    Exec("n = w.name\nt = w.text()\nr = repr(w)\nw.name = 'set'", scope);
    EXPECT_EQ(scope["n"].cast<std::string>(), "TProjekt");
    EXPECT_EQ(scope["t"].cast<std::string>(), "TProjekt");
    EXPECT_EQ(scope["r"].cast<std::string>(), "<TestProjektAdapter TProjekt>");
    // The cast relies on the type registered for TProjekt being a TTestAdapter. lastSet shows that
    // the assignment in the script reached the C++ side.
    auto* adapter = static_cast<TTestAdapter*>(factory.Adapters().FindByAdaptedObject(object));
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->lastSet, "set");
    EXPECT_EQ(ErrorOf("w.missing", scope), "AttributeError: Unknown attribute \"missing\"");
    EXPECT_EQ(ErrorOf("w.missing = 1", scope), "AttributeError: Unknown attribute \"missing\"");
    // Scripts cannot make wrappers by calling the type; they come from the factory.
    EXPECT_EQ(ErrorOf("type(w)()", scope), "TypeError: cannot create 'kalmortest.TestProjektAdapter' instances");
}

TEST_F(PyAdapters, AValueThatIsNoWrapperIsRefused) {
    TPyAdapterFactory& factory = PyAdapterFactory();
    EXPECT_EQ(factory.GetAdaptedObject(Py_None), nullptr);
    py::object number = py::int_(5);
    EXPECT_EQ(MessageOf<EPyValueError>([&] { factory.GetAdaptedObject(number.ptr()); }),
              "adapter is no program object (int)");
}

// Covers an object that dies while Python still holds its wrapper. Reading, setting, calling and
// unwrapping must then raise an error instead of touching freed memory.
TEST_F(PyAdapters, AWrapperOutlivesItsObjectSafely) {
    TPyAdapterFactory& factory = PyAdapterFactory();
    const int32_t before = factory.Adapters().Count();
    auto* list = TKernObjectList::CreateTypedList(space_->System(), TProjekt::StaticClass());
    py::dict scope;
    scope["w"] = factory.GetAdapter(list);
    delete list;  // freed by the code that made it
    // The entry leaves the list with the object, although the Python wrapper is still alive in the
    // scope.
    EXPECT_EQ(factory.Adapters().Count(), before);
    EXPECT_EQ(ErrorOf("w.name", scope), "RuntimeError: the object of this TestListAdapter was freed");
    EXPECT_EQ(ErrorOf("w.name = 'x'", scope), "RuntimeError: the object of this TestListAdapter was freed");
    EXPECT_EQ(ErrorOf("w.text()", scope), "RuntimeError: the object of this TestListAdapter was freed");
    EXPECT_EQ(MessageOf<Exception>([&] { factory.GetAdaptedObject(scope["w"].ptr()); }),
              "the object of this TestListAdapter was freed");
    // repr is the exception: it shows None in place of the class and does not raise, so a stale
    // wrapper can still be printed.
    Exec("r = repr(w)", scope);
    EXPECT_EQ(scope["r"].cast<std::string>(), "<TestListAdapter None>");
    // The end of the whole object space is seen the same way.
    scope["v"] = factory.GetAdapter(space_->New("ScriptEintrag"));
    scope["p"] = factory.GetAdapter(space_->New("Projekt"));
    space_.reset();
    EXPECT_EQ(ErrorOf("v.text()", scope), "RuntimeError: the object of this TestObjectAdapter was freed");
    EXPECT_EQ(ErrorOf("p.name", scope), "RuntimeError: the object of this TestProjektAdapter was freed");
    EXPECT_EQ(factory.Adapters().Count(), before);
}

TEST_F(PyAdapters, TheAPIAnswersOnTheMainThreadOnly) {
    TPyAdapterFactory& factory = PyAdapterFactory();
    py::dict scope;
    scope["w"] = factory.GetAdapter(space_->New("Projekt"));
    // An exception in a Python thread does not reach the thread that joins it, so the worker
    // collects the messages in a list. Each has to name the refused call, for a method and for an
    // attribute alike.
    Exec(R"(
import threading
seen = []
def work():
    for call in (lambda: w.text(), lambda: w.name):
        try:
            call()
            seen.append("answered")
        except RuntimeError as e:
            seen.append(str(e))
t = threading.Thread(target=work)
t.start()
t.join()
)",
         scope);
    const auto seen = scope["seen"].cast<std::vector<std::string>>();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "Calling Kalmor API (testadapter.text) from thread is not allowed");
    EXPECT_EQ(seen[1], "Calling Kalmor API (testadapter.getattr(name)) from thread is not allowed");
    // The same wrapper still answers on the main thread, so the refusal did no harm to it.
    EXPECT_EQ(ErrorOf("w.text()", scope), "(no error)");
}

// A wrapper whose last reference goes on another thread (a server's Python
// thread) leaves the object space alone there: its release (the factory's
// list, the watch of its object, what it owns) waits for the main thread's
// queue, and meanwhile the object gets a new wrapper of its own.
TEST_F(PyAdapters, AWrapperDroppedOnAnotherThreadIsReleasedOnTheMainThread) {
    TPyAdapterFactory& factory = PyAdapterFactory();
    // Empties the queue, so that the count of processed jobs below is this test's alone.
    VclSyncManager().Reset();
    std::thread::id freedOn;
    TKernObject* object = space_->New("Projekt");
    const int32_t before = factory.Adapters().Count();
    py::dict scope;
    {
        py::list box;
        // The list holds the only reference to each wrapper, so clearing it on the other thread
        // drops the last one there.
        box.append(factory.GetAdapter(new TThreadProbe(&freedOn), true));
        box.append(factory.GetAdapter(object));
        scope["box"] = box;
    }
    Exec("import threading\nt = threading.Thread(target=box.clear)\nt.start()\nt.join()\n", scope);
    // A default id equals no running thread, so nothing was freed yet, and both dropped wrappers
    // still count in the list.
    EXPECT_EQ(freedOn, std::thread::id());
    EXPECT_EQ(factory.Adapters().Count(), before + 2);
    // The object's old wrapper is dead to Python but still listed. The lookup must pass it over
    // and make a new one, which the next call finds.
    py::object again = factory.GetAdapter(object);
    EXPECT_EQ(factory.GetAdaptedObject(again.ptr()), object);
    EXPECT_TRUE(again.is(factory.GetAdapter(object)));

    // One job for each dropped wrapper; the owned probe is freed here, on the main thread.
    EXPECT_EQ(VclSyncManager().ProcessJobs(), 2);
    EXPECT_EQ(freedOn, std::this_thread::get_id());
    EXPECT_EQ(factory.Adapters().Count(), before + 1);
    // The late release of the old wrapper must take out only its own entry and watch, not those of
    // the new wrapper for the same object.
    EXPECT_TRUE(again.is(factory.GetAdapter(object)));
    scope["again"] = again;
    EXPECT_EQ(ErrorOf("again.name", scope), "(no error)");
}

TEST_F(PyAdapters, ProgramErrorsBecomePythonExceptions) {
    TPyAdapterFactory& factory = PyAdapterFactory();
    py::dict scope;
    scope["w"] = factory.GetAdapter(space_->New("Projekt"));
    struct Case {
        const char* kind;
        const char* raised;
    };
    // Each kind makes fail() raise a different error, and the text pairs the Python type with its
    // message. The quotes in the last row come from Python, where the text of a KeyError is the
    // repr of its key.
    const Case cases[] = {
        {"right", "AccessDeniedError: Ungenügende Berechtigung für .Name."},
        {"readcheck", "AccessDeniedError: read-access check failed."},
        {"ocl", "OclError: Unknown identifier: x"},
        {"attribute", "AttributeError: no such member"},
        {"value", "ValueError: bad value"},
        {"unicode", "ValueError: bad text"},
        {"index", "IndexError: index 7 out of range"},
        {"kern", "RuntimeError: object space error"},
        {"pending", "KeyError: 'pending key'"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(std::string("w.fail('") + c.kind + "')", scope), c.raised) << c.kind;
    // Both own classes are found under xonkern and caught as RuntimeError.
    Exec("import xonkern\ntry:\n    w.fail('right')\nexcept xonkern.AccessDeniedError:\n    caught = True\n", scope);
    EXPECT_TRUE(scope["caught"].cast<bool>());
    // The error is caught inside the script, which proves that OclError derives from RuntimeError;
    // otherwise ErrorOf would report it.
    EXPECT_EQ(ErrorOf("try:\n    w.fail('ocl')\nexcept RuntimeError:\n    pass\n", scope), "(no error)");
}
