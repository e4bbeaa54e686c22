// Business objects seen from the embedded Python engine:
// - reading one attribute of N business objects through their wrappers in a
//   Python loop, against the same loop reading a plain attribute of N small
//   Python objects (N: 1,000, 10,000 and 100,000), the two interleaved run by
//   run, processor time (the goal: at most 3 times as long);
// - finding the live wrapper of an object (TPyAdapterFactory::GetAdapter)
//   with 1,000 to 100,000 live wrappers (the goal: flat).
// The object wrapper of the program (xonkern) is measured first; a stand-in
// wrapper then reads the attribute the same way in three depths (the
// main-thread check, the member by name, the read check and the value text;
// the same without the read check; a constant text: the frame alone), to
// tell the shares apart.
//
//   kalmor_bench_python [--runs=5] [--max=100000]
#include <pybind11/eval.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "automation/python/PyAdapter.h"
#include "automation/python/dmPython.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "ocl/KernOcl.h"

namespace py = pybind11;
using namespace kalmor;
using namespace kalmor::bench;

namespace {

// What the bench wrapper does beyond the frame: 2 the read check and the
// value, 1 the value only, 0 nothing (a constant text: the frame's own cost).
int depth = 2;
PyObject* constant = nullptr;

class TBenchAdapter : public TPyAdapter {
    KERN_CLASS(TBenchAdapter, TPyAdapter)
public:
    PyObject* GetAttrEx(std::string_view name, bool& handled) override {
        PyAdapter::CheckMainThread("benchadapter.getattr(", name);
        if (depth == 0) {
            handled = true;
            return Py_NewRef(constant);
        }
        auto* object = static_cast<TKernObject*>(GetAdaptedObject());
        TKernMember* member = object->FindMemberByName(std::string(name));
        if (!member) return TPyAdapter::GetAttrEx(name, handled);
        handled = true;
        if (depth == 2) ReadCheck(member);
        const std::string text = member->GetStringRepresentation(1);
        return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    }
};

int ArgValue(int argc, char** argv, const std::string& name, int fallback) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(name + "=", 0) == 0) return std::stoi(arg.substr(name.size() + 1));
    }
    return fallback;
}

// Processor seconds of one loop over the values of scope[list], reading the
// attribute Bezeichnung of each.
double LoopSeconds(py::dict& scope, const char* list) {
    scope["items"] = scope[list];
    py::exec(R"(
start = process_time()
for item in items:
    item.Bezeichnung
elapsed = process_time() - start
)",
             scope, scope);
    scope["items"] = py::none();
    return scope["elapsed"].cast<double>();
}

// The loops over the lists, interleaved run by run (the first run of each
// warms up and is not counted): the median seconds of each list, and the
// median of each list's ratio to the last list's time of the same run.
struct Interleaved {
    std::vector<double> seconds, ratios;
};
Interleaved Loops(py::dict& scope, const std::vector<const char*>& lists, int runs) {
    std::vector<std::vector<double>> times(lists.size()), ratios(lists.size());
    for (const char* list : lists) LoopSeconds(scope, list);
    for (int r = 0; r < runs; ++r) {
        std::vector<double> run;
        for (const char* list : lists) run.push_back(LoopSeconds(scope, list));
        for (size_t i = 0; i < lists.size(); ++i) {
            times[i].push_back(run[i]);
            ratios[i].push_back(run.back() > 0 ? run[i] / run.back() : 0);
        }
    }
    Interleaved result;
    for (size_t i = 0; i < lists.size(); ++i) {
        result.seconds.push_back(Median(times[i]));
        result.ratios.push_back(Median(ratios[i]));
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = ArgValue(argc, argv, "--runs", 5);
    const int max = ArgValue(argc, argv, "--max", 100000);
    TKernOcl::RegisterAsSystemEvaluator();
    auto space = std::make_unique<test::BusinessSpace>();
    auto* user = space->New<TProjektbearbeiter>("Projektbearbeiter");
    space->Session()->SetLoginObject(user);  // the read checks ask the rights of a logged-in user

    dmPythonU::PythonEngine();
    py::module_ module = py::reinterpret_steal<py::module_>(PyModule_New("kalmorbench"));
    TPyAdapterFactory& factory = PyAdapterFactory();
    // The program's types serve the objects at first; the stand-in comes later.
    const TPyAdapterFactory::TRegistrations program = factory.Registrations();
    PyTypeObject* benchType =
        RegisterAdapterType<TBenchAdapter>(module, TScriptEintrag::StaticClass(), "BenchAdapter", factory);
    factory.SetRegistrations(program);

    std::vector<TKernObject*> objects;
    objects.reserve(static_cast<size_t>(max));
    for (int i = 0; i < max; ++i) {
        auto* entry = space->New<TScriptEintrag>("ScriptEintrag");
        entry->BezeichnungMember()->SetAsString("Skript " + std::to_string(i));
        objects.push_back(entry);
    }

    std::printf("wrapper lookup with N live wrappers (ns per lookup, median of %d runs)\n", runs);
    std::vector<py::object> alive;
    alive.reserve(objects.size());
    for (int n : {1000, 10000, 100000}) {
        if (n > max) break;
        while (alive.size() < static_cast<size_t>(n)) alive.push_back(factory.GetAdapter(objects[alive.size()]));
        // The same keys in a standard hash table: what memory alone costs;
        // and that table's lookup taking a reference to the wrapper it finds,
        // as a lookup that answers the wrapper must. Interleaved run by run,
        // processor time.
        std::unordered_map<const void*, PyObject*> reference;
        for (int i = 0; i < n; ++i) reference[objects[static_cast<size_t>(i)]] = alive[static_cast<size_t>(i)].ptr();
        std::vector<double> times, referenceTimes, referencedTimes;
        volatile uintptr_t sink = 0;
        for (int r = 0; r < runs; ++r) {
            double start = CpuSeconds();
            for (int i = 0; i < n; ++i) {
                py::object found = factory.GetAdapter(objects[static_cast<size_t>(i)]);
                (void)found;
            }
            times.push_back((CpuSeconds() - start) / n * 1e9);
            start = CpuSeconds();
            for (int i = 0; i < n; ++i) sink = sink ^ reinterpret_cast<uintptr_t>(reference.find(objects[static_cast<size_t>(i)])->second);
            referenceTimes.push_back((CpuSeconds() - start) / n * 1e9);
            start = CpuSeconds();
            for (int i = 0; i < n; ++i) {
                py::object found = py::reinterpret_borrow<py::object>(reference.find(objects[static_cast<size_t>(i)])->second);
                (void)found;
            }
            referencedTimes.push_back((CpuSeconds() - start) / n * 1e9);
        }
        std::printf("  N=%7d  %8.1f ns   (std::unordered_map of the same keys %6.1f ns, taking a reference %6.1f ns)\n", n,
                    Median(times), Median(referenceTimes), Median(referencedTimes));
    }

    py::dict scope;
    scope["process_time"] = py::module_::import("time").attr("process_time");
    py::list wrappers;
    for (const py::object& wrapper : alive) wrappers.append(wrapper);
    scope["real"] = wrappers;
    scope["count"] = py::int_(wrappers.size());
    py::exec(R"(
class Plain:
    def __init__(self, text):
        self.Bezeichnung = text
plain = [Plain("Skript %d" % i) for i in range(count)]
)",
             scope, scope);
    // The program's wrapper and plain objects, interleaved, over the first
    // 1,000, 10,000 and 100,000 of them.
    std::printf("reading one attribute of N objects in a Python loop (processor time, interleaved, median of %d runs)\n",
                runs);
    py::object all = scope["real"], allPlain = scope["plain"];
    for (const int n : {1000, 10000, 100000}) {
        if (static_cast<size_t>(n) > alive.size()) break;
        scope["real"] = all[py::slice(0, n, 1)];
        scope["plain"] = allPlain[py::slice(0, n, 1)];
        PerfEnable();
        const Interleaved measured = Loops(scope, {"real", "plain"}, runs);
        PerfDisable();
        std::printf("  N=%7d  object wrapper %8.1f ns per object, plain %6.1f ns: ratio %.2f (goal: at most 3)\n", n,
                    measured.seconds[0] / n * 1e9, measured.seconds[1] / n * 1e9, measured.ratios[0]);
    }
    scope["plain"] = allPlain;
    all = py::object();
    allPlain = py::object();
    // The stand-in: new wrappers of its type for the same objects.
    scope["real"] = py::none();
    wrappers = py::list();
    const size_t liveCount = alive.size();
    alive.clear();
    factory.RegisterClassType(TScriptEintrag::StaticClass(), benchType);
    py::list standIn;
    for (size_t i = 0; i < liveCount; ++i) standIn.append(factory.GetAdapter(objects[i]));
    scope["standin"] = standIn;
    // The depths of the stand-in and plain objects, interleaved.
    constant = PyUnicode_FromString("Skript");
    std::vector<double> depthTimes[3], depthRatios[3], plainTimes;
    LoopSeconds(scope, "standin");
    for (int r = 0; r < runs; ++r) {
        double t[3];
        for (int d = 2; d >= 0; --d) {
            depth = d;
            t[d] = LoopSeconds(scope, "standin");
        }
        const double p = LoopSeconds(scope, "plain");
        plainTimes.push_back(p);
        for (int d = 0; d < 3; ++d) {
            depthTimes[d].push_back(t[d]);
            depthRatios[d].push_back(p > 0 ? t[d] / p : 0);
        }
    }
    const double count = static_cast<double>(liveCount);
    std::printf("the stand-in over all %zu objects (processor time, interleaved, median of %d runs)\n", liveCount, runs);
    std::printf("  stand-in wrapper  %8.1f ns per object\n", Median(depthTimes[2]) / count * 1e9);
    std::printf("  without the read check %8.1f ns per object\n", Median(depthTimes[1]) / count * 1e9);
    std::printf("  the frame only    %8.1f ns per object\n", Median(depthTimes[0]) / count * 1e9);
    std::printf("  plain objects     %8.1f ns per object\n", Median(plainTimes) / count * 1e9);
    std::printf("  ratio             %8.2f; without the read check %.2f; the frame only %.2f\n",
                Median(depthRatios[2]), Median(depthRatios[1]), Median(depthRatios[0]));

    scope.clear();
    wrappers = py::list();
    alive.clear();
    space.reset();
    return 0;
}
