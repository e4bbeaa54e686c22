#pragma once
// The JSON bridge of the custom dialogs: Python values to JSON text and
// back through Python's module json. Dates and date-times travel as ISO 8601
// texts ("2020-05-01T00:00:00" for the date 2020-05-01); decoding turns every
// member text of the form "%Y-%m-%dT%H:%M:%S" back into a datetime.
//
// The module and the two helper functions (json_date_format for dumps,
// json_datetime_parser for loads) are made on first use in the engine's
// main module. Needs the interpreter lock held (the engine's main thread).
#include <pybind11/pybind11.h>

#include <string>

namespace kalmor {

class TPyJson {
public:
    TPyJson();
    ~TPyJson();
    TPyJson(const TPyJson&) = delete;
    TPyJson& operator=(const TPyJson&) = delete;

    // json.dumps(obj, default=json_date_format), as UTF-8 text. When the call
    // fails raises ELeaveToPythonException "python call json.dumps failed"
    // with the Python error pending.
    std::string Encode(pybind11::handle obj);
    // json.loads(text, object_hook=json_datetime_parser): a new reference, or
    // a null object with the Python error pending.
    pybind11::object Decode(const std::string& text);

private:
    // Imports json and defines the helpers; a failure raises the pending
    // Python error.
    void Prepare();

    // Owned references: the module json and the two helpers.
    PyObject* json_ = nullptr;
    PyObject* dateFormat_ = nullptr;
    PyObject* datetimeParser_ = nullptr;
};

}  // namespace kalmor
