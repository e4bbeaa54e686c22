#pragma once
// What a script sees of a business object: the object wrapper
// KernObjectAdapter of the module xonkern (attributes read and written by
// member name under the logged-in user's rights, custom fields of entries,
// the methods eval, delete, unload, linkto, ...), the two conversions that
// every Python interface of the program shares (an element of the object
// space into a Python value, a Python value into a member) and the module
// xontypes with its date class (docs/Python.md, "Values").
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <string_view>

#include "automation/python/PyAdapter.h"
#include "base/Variant.h"

namespace kalmor {

class TKernElement;
class TKernMember;
class TKernObject;

namespace PyXonKern {

// A new Python value for the element: None, an object wrapper, a number, a
// bool, a date, a text, a list wrapper or (asList) a Python list.
pybind11::object ElementToPython(TKernElement* element, bool asList);
// The element as a Variant: ElementToPython(element, false) converted by
// PythonToVariant, except that a currency attribute gives its exact amount
// (never through a float).
Variant ElementToVariant(TKernElement* element);
// A Python value as a Variant: None Null, bool Boolean, int Int32 (Int64
// beyond 32 bits; beyond 64 bits ValueError), float Double,
// decimal.Decimal Currency (exact: times 10000 rounded half to even, out of
// range ValueError), str String, date and datetime DateTime (a date at
// midnight), an object wrapper the automation interface of its object, a
// list wrapper that of its list. Any other value raises ValueError "cannot
// convert a value of type %s to a Variant".
Variant PythonToVariant(PyObject* value);
// A float as the amount that its shortest decimal text (the float's repr)
// names, rounded once to four decimals, half to even, as PythonToVariant
// takes a decimal.Decimal of that text: 1.00005 is 1.0000 and 0.00015 is
// 0.0002 (never by binary arithmetic on the float). False for a float that
// is no finite number or lies beyond the range of amounts.
bool FloatToCurrency(PyObject* value, Currency& result);
// The business object behind an object wrapper; nil for None, for a list
// wrapper and for a wrapper of anything that is no business object;
// ValueError for a value that is no wrapper.
TObject* PythonToObject(PyObject* value);

// A new datetime.datetime of the value; a Python date or date-time as a
// date-time value (a date at midnight), false for other values.
pybind11::object DateTimeToPython(double value);
bool PythonToDateTime(PyObject* value, double& result);

// The adapted object of a wrapper; nil for None and for any other value
// (no error).
TObject* WrappedObject(PyObject* value);

// The class name and the member name as the model spells them.
std::string ModelClassName(const TObject* object);
std::string ModelMemberName(const TKernMember* member);
// The text of a str; ValueError-kind with the message otherwise.
bool IsText(PyObject* value);
std::string TextOf(PyObject* value);
// A new str of the UTF-8 text.
pybind11::object PyText(std::string_view text);

}  // namespace PyXonKern

// The module xontypes (class date: datetime.date with date() answering
// itself), built once per program run at the end of the engine's set-up.
class TPyXonTypesHelper {
public:
    // The builder of the run, made on first use; raises "Error importing the
    // xontypes module" when the module cannot be built.
    static TPyXonTypesHelper& Instance();
    // A new xontypes.date of the value's year, month and day.
    pybind11::object MakeDate(double dateTime) const;
    PyObject* Module() const { return module_; }

private:
    TPyXonTypesHelper();
    // Both kept for the life of the interpreter, which is never finalised.
    PyObject* module_ = nullptr;
    PyObject* date_ = nullptr;
};

class TPyKernObjectAdapter : public TPyAdapter {
    KERN_CLASS(TPyKernObjectAdapter, TPyAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
    static void RegisterType(pybind11::module_& module, TPyAdapterFactory& factory);

    PyObject* GetAttrEx(std::string_view name, bool& handled) override;
    int SetAttrEx(std::string_view name, PyObject* value, bool& handled) override;
    // Rights failures as xonkern.AccessDeniedError, expression errors as
    // xonkern.OclError, the rest as the framework turns them.
    void HandleException(const std::exception_ptr& error) override;

    // The adapted object (RuntimeError "KernObject adapter has no object"
    // when there is none).
    TKernObject* Object() const;
    // Writes the Python value into the member; raises ValueError-kind errors
    // for values the member does not take.
    static void SetMemberValue(TKernMember* member, PyObject* value, std::string_view name);
    // Raise EXonReadCheckException unless the logged-in user may read or
    // write the member (members of objects that are no business objects
    // pass).
    static void CheckReadAccess(TKernMember* member);
    static void CheckWriteAccess(TKernMember* member);

    TPyKernObjectAdapter();
    ~TPyKernObjectAdapter() override;

private:
    // The read verdicts of the object's members under the login, each asked
    // once until the login, the rights or the object change (PyXonKern.cpp).
    class TReadChecks;
    std::unique_ptr<TReadChecks> readChecks_;
    // owner: the object the member belongs to.
    void CheckReadAccessOnce(TKernObject* owner, TKernMember* member);
};

// The text of an object wrapper: the object's display text ("" when there
// is none or it fails).
std::string KernObjectDisplayText(TObject* object);

}  // namespace kalmor
