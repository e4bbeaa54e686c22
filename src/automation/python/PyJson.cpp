/*
 * Turns Python values into JSON text and back by calling json.dumps and json.loads with two small
 * Python helpers for dates. Encode and Decode both start with Prepare, which fetches the module
 * and the helpers once and keeps them as owned references until the destructor. The two report a
 * Python failure differently: Encode throws and Decode returns a null object, and both leave the
 * Python error pending.
 */
#include "automation/python/PyJson.h"

#include "automation/python/PyAdapter.h"
#include "automation/python/dmPython.h"

namespace py = pybind11;

namespace kalmor {

namespace {

// The datetime test comes first because datetime is a subclass of date; the other order would cut
// the time off. The parser sees only members of JSON objects, so a date text inside an array stays
// text. A time with a fraction, such as "2020-05-01T10:00:00.500000", does not match the format
// and stays text too. Assigning to existing keys keeps the dictionary's size, which is what allows
// it during the loop.
constexpr const char* kHelpers = R"(
def json_date_format(obj):
    import datetime
    if isinstance(obj, datetime.datetime):
        return obj.isoformat()
    if isinstance(obj, datetime.date):
        return datetime.datetime(obj.year, obj.month, obj.day).isoformat()
    raise TypeError("Type not serializable")

def json_datetime_parser(dct):
    import datetime
    for k, v in dct.items():
        try:
            dct[k] = datetime.datetime.strptime(v, "%Y-%m-%dT%H:%M:%S")
        except Exception:
            pass
    return dct
)";

}  // namespace

TPyJson::TPyJson() = default;

TPyJson::~TPyJson() {
    // The references are given back only while the interpreter lock is held.
    if (!Py_IsInitialized() || !PyGILState_Check()) return;
    // The pointers are still null when Prepare never ran or failed early, hence the X forms, which
    // accept null.
    Py_XDECREF(json_);
    Py_XDECREF(dateFormat_);
    Py_XDECREF(datetimeParser_);
}

void TPyJson::Prepare() {
    if (json_) return;
    TPythonEngine& engine = dmPythonU::PythonEngine();
    py::object json = py::module_::import("builtins").attr("__import__")("json");
    // The helpers become functions of the main module, from which the next lines fetch them.
    engine.ExecString(kHelpers);
    py::module_ main = engine.MainModule();
    dateFormat_ = py::object(main.attr("json_date_format")).release().ptr();
    datetimeParser_ = py::object(main.attr("json_datetime_parser")).release().ptr();
    // Set last because it marks the preparation as done: if an earlier step throws, json_ stays
    // null and the next call tries again.
    json_ = json.release().ptr();
}

std::string TPyJson::Encode(py::handle obj) {
    // Called outside the try block, so a failed preparation is raised as it is and not reported as
    // a failure of json.dumps.
    Prepare();
    try {
        py::dict options;
        options["default"] = py::handle(dateFormat_);
        // The value is wrapped in a one-element tuple before unpacking, so a tuple given as obj
        // arrives as one argument.
        py::object text = py::handle(json_).attr("dumps")(*py::make_tuple(obj), **options);
        return text.cast<std::string>();
    } catch (py::error_already_set& e) {
        e.restore();
        ELeaveToPythonException leave;
        leave.SetMessage("python call json.dumps failed");
        throw leave;
    }
}

py::object TPyJson::Decode(const std::string& text) {
    Prepare();
    try {
        py::dict options;
        options["object_hook"] = py::handle(datetimeParser_);
        return py::handle(json_).attr("loads")(*py::make_tuple(py::str(text)), **options);
    } catch (py::error_already_set& e) {
        e.restore();
        // The null object means failure and must be told apart from the JSON text "null", which
        // gives a valid object holding None.
        return py::object();
    }
}

}  // namespace kalmor
