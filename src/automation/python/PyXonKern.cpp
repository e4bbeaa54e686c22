/*
 * Carries values, object references and rights checks between the program's object model and
 * Python scripts. A read of an attribute goes through GetAttrEx, which finds the member, asks the
 * read right and lets ElementToPython build the Python value. A write goes through SetAttrEx,
 * which asks the write right first and then lets SetMemberValue check the Python type and store
 * it. The script methods run inside Method, which fetches the adapted object before their body
 * starts. Dispatch results per element class and the xontypes module are kept in process values
 * that survive a reset.
 */
#include "automation/python/PyXonKern.h"

#include <datetime.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "automation/rpc/KernComAdapterFactory.h"
#include "automation/rpc/XonObjectAdapter.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/xonErrors.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "platform/DateTime.h"

namespace py = pybind11;

namespace kalmor {

namespace {

// The datetime macros read through the pointer PyDateTimeAPI, which datetime.h keeps separately
// for each source file. It must be imported here before any of those macros runs, so both date
// helpers below call this first.
void EnsureDateTimeApi() {
    if (!PyDateTimeAPI) {
        PyDateTime_IMPORT;
        if (!PyDateTimeAPI) throw py::error_already_set();
    }
}

// Builds a datetime without a time zone. Python counts microseconds, so the milliseconds are
// multiplied by 1000: 250 ms becomes 250000.
py::object NewDateTime(TDateTime value) {
    EnsureDateTimeApi();
    const DateParts date = DecodeDate(value);
    const TimeParts time = DecodeTime(value);
    PyObject* made = PyDateTime_FromDateAndTime(date.Year, date.Month, date.Day, time.Hour, time.Minute,
                                                time.Second, time.MSec * 1000);
    if (!made) throw py::error_already_set();
    // The call above gave a new reference; steal takes it over without raising the count again.
    return py::reinterpret_steal<py::object>(made);
}

// A date or date-time of Python as a date-time value; false for other values.
bool PythonDateTime(PyObject* value, TDateTime& result) {
    EnsureDateTimeApi();
    // True for a datetime as well, because datetime is a subclass of date in Python.
    if (!PyDate_Check(value)) return false;
    result = EncodeDate(PyDateTime_GET_YEAR(value), PyDateTime_GET_MONTH(value), PyDateTime_GET_DAY(value));
    // A plain date stays at midnight. For a datetime the microseconds are cut to whole
    // milliseconds, so 1999 microseconds become 1 ms; a time zone is not looked at.
    if (PyDateTime_Check(value))
        result = CombineDateTime(result, EncodeTime(PyDateTime_DATE_GET_HOUR(value), PyDateTime_DATE_GET_MINUTE(value),
                                                    PyDateTime_DATE_GET_SECOND(value),
                                                    PyDateTime_DATE_GET_MICROSECOND(value) / 1000));
    return true;
}

// Holds the helper by plain pointer, null until TPyXonTypesHelper::Instance first needs it.
struct TXonTypesHolder {
    TPyXonTypesHelper* helper = nullptr;
};
constinit ProcessValue<TXonTypesHolder> xonTypes{"automation.XonTypes", kKeptOnReset};

TQorSession* Session() { return glbProjekt::Session(); }

// The text "Class.Member" in model names, as the access errors show it.
std::string MemberPair(const TKernMember* member) {
    return PyXonKern::ModelClassName(member->GetOwningObject()) + "." + PyXonKern::ModelMemberName(member);
}

// The pattern needs two %s, filled with the class name and then the member name. Since it does not
// return, callers can go on below the call as if the bad case were excluded.
[[noreturn]] void ValueError(std::string_view pattern, const TKernMember* member) {
    throw EPyValueError(Format(pattern, {PyXonKern::ModelClassName(member->GetOwningObject()),
                                         PyXonKern::ModelMemberName(member)}));
}

// An int of Python in 32 bits; false for other values and for ints outside.
bool Int32Of(PyObject* value, int32_t& result) {
    // A bool of Python passes this test too, as bool is a subclass of int; True gives 1.
    if (!PyLong_Check(value)) return false;
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
    // Both bounds belong to the range: 2147483647 is accepted and 2147483648 gives false. Overflow
    // is reported through the flag, so the caller can choose its own error text.
    if (overflow || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
        PyErr_Clear();
        return false;
    }
    // -1 is a valid number and also the sign of an error; PyErr_Occurred tells the two apart.
    if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
    result = static_cast<int32_t>(number);
    return true;
}

// The fixed-point amount of a float: the float times 10000, rounded to the
// nearest integer with ties to even.
Currency CurrencyOfFloat(double value, const TKernMember* member) {
    // 12.34 becomes 123400 here. nearbyint follows the current rounding mode, which is ties to
    // even unless someone changes it.
    const double scaled = std::nearbyint(value * 10000.0);
    // The isfinite test refuses NaN and infinity. The bound 9.2e18 lies just below the largest
    // 64-bit integer, about 9.223e18, so the cast that follows cannot overflow.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) ValueError("float out of range for member %s.%s", member);
    return Currency::FromScaled(static_cast<int64_t>(scaled));
}

// The amount of a whole number, scaled in integer arithmetic so that no digit is lost on the way
// through a float.
Currency CurrencyOfInt(PyObject* value, const TKernMember* member) {
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
    // The largest int whose product with 10000 still fits in 64 bits, 922337203685477. Testing
    // against it before the multiplication keeps that from overflowing.
    constexpr long long limit = std::numeric_limits<int64_t>::max() / 10000;
    if (overflow || number > limit || number < -limit) ValueError("int out of range for member %s.%s", member);
    return Currency::FromScaled(static_cast<int64_t>(number) * 10000);
}

// Hands the one reference held by the object over to the interpreter. Returning ptr() alone would
// give back an object that is released when the parameter dies.
PyObject* MethodResult(py::object value) { return value.release().ptr(); }


}  // namespace

// ------------------------------------------------------------ conversions

py::object PyXonKern::DateTimeToPython(double value) { return NewDateTime(value); }
bool PyXonKern::PythonToDateTime(PyObject* value, double& result) { return PythonDateTime(value, result); }

// The class name as the model knows it. An object without model information answers its C++ class
// name, and null answers an empty text, so error messages can use this without testing first.
std::string PyXonKern::ModelClassName(const TObject* object) {
    if (const auto* kern = dynamic_cast<const TKernObject*>(object))
        if (TKernClassRTInfo* info = kern->GetKernClassRTInfo()) return info->GetModelName();
    return object ? object->ClassName() : std::string();
}

// Falls back to the C++ class name of the member when it has no model information. The member
// itself must not be null.
std::string PyXonKern::ModelMemberName(const TKernMember* member) {
    if (TKernMemberRTInfo* info = member->GetKernMemberRTInfo()) return info->GetModelName();
    return member->ClassName();
}

bool PyXonKern::IsText(PyObject* value) { return PyUnicode_Check(value); }

// The value must be a str, which callers test with IsText. The length comes along with the
// pointer, so a zero character inside the text does not cut it short; a str that has no UTF-8
// form, such as a lone surrogate, raises.
std::string PyXonKern::TextOf(PyObject* value) {
    Py_ssize_t length = 0;
    const char* text = PyUnicode_AsUTF8AndSize(value, &length);
    if (!text) throw py::error_already_set();
    return std::string(text, static_cast<size_t>(length));
}

py::object PyXonKern::PyText(std::string_view text) {
    // With "replace", bytes that are no valid UTF-8 come out as the replacement character instead
    // of raising, so one damaged text does not stop a script from reading it.
    PyObject* made = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (!made) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(made);
}

namespace {

// What the value conversion does with an element, decided once per C++
// class of element by the chain of casts below and then looked up.
enum class TElementKind : uint8_t {
    // ElementToPython switches over these and casts statically by them, so a new kind needs a
    // branch in DispatchByCasts as well as a case there.
    Holder, Business, Boolean, ValueSet, Integer, Currency, Float, Date, DateTime, Reference, ObjectList, OtherList,
    Text, None
};

// Small enough to be copied by value, so no caller holds a reference into the table, which may
// grow.
struct TElementDispatch {
    TElementKind Kind = TElementKind::None;
    // An attribute other than a string: null is None.
    bool NullIsNone = false;
};

// The first cast that fits decides, so the order is part of the result: an element class that
// would pass two of the tests gets the kind of the earlier one. Take care when moving a line.
TElementDispatch DispatchByCasts(TKernElement* element) {
    if (dynamic_cast<TKernIndirectElement*>(element)) return {TElementKind::Holder};
    if (dynamic_cast<TBusinessClassesRoot*>(element)) return {TElementKind::Business};
    TElementDispatch d;
    if (dynamic_cast<TKernAttribute*>(element)) {
        // A string attribute that is null is therefore not turned into None; it goes on to the
        // Text kind and answers its string representation.
        d.NullIsNone = !dynamic_cast<TBAString*>(element);
        if (dynamic_cast<TBABoolean*>(element)) return d.Kind = TElementKind::Boolean, d;
        if (dynamic_cast<TBAValueSet*>(element)) return d.Kind = TElementKind::ValueSet, d;
        if (dynamic_cast<TBAInteger*>(element)) return d.Kind = TElementKind::Integer, d;
        if (dynamic_cast<TBACurrency*>(element)) return d.Kind = TElementKind::Currency, d;
        if (dynamic_cast<TBAFloat*>(element)) return d.Kind = TElementKind::Float, d;
        if (dynamic_cast<TBADate*>(element)) return d.Kind = TElementKind::Date, d;
        if (dynamic_cast<TBADateTime*>(element)) return d.Kind = TElementKind::DateTime, d;
    }
    // Attributes that matched no typed class above arrive here too and keep their NullIsNone.
    // Unless one of the first two casts fits, they end as Text, so a null one still reads as None.
    if (dynamic_cast<TKernObjectReference*>(element)) d.Kind = TElementKind::Reference;
    else if (dynamic_cast<TKernList*>(element))
        d.Kind = dynamic_cast<TKernObjectList*>(element) ? TElementKind::ObjectList : TElementKind::OtherList;
    else if (dynamic_cast<TKernMember*>(element) || dynamic_cast<TKernAttribute*>(element))
        d.Kind = TElementKind::Text;
    // An element that fits no cast keeps the kind None and reads as Python's None.
    return d;
}

// By the element's dynamic type (its type_info: one per class of the
// program); the classes are facts of the program, kept over a reset.
using TElementDispatches = std::unordered_map<const std::type_info*, TElementDispatch>;
constinit ProcessValue<TElementDispatches> elementDispatches{"automation.ElementDispatches", kKeptOnReset};

// Needs an element that is not null, since typeid looks at the object itself. The casts run once
// for each class; later elements of that class cost a table lookup, or just a pointer comparison.
TElementDispatch DispatchOf(TKernElement* element) {
    const std::type_info* type = &typeid(*element);
    // A loop reads the same member of many objects: the type of the last
    // element answers first. What a type dispatches to never changes.
    thread_local const std::type_info* lastType = nullptr;
    // Belongs to lastType and is valid once that is set. The null start value of lastType matches
    // no real type, so the first call goes to the table.
    thread_local TElementDispatch last{};
    if (type == lastType) return last;
    TElementDispatches& known = *elementDispatches;
    TElementDispatch d;
    if (const auto found = known.find(type); found != known.end()) {
        d = found->second;
    } else {
        d = DispatchByCasts(element);
        known.emplace(type, d);
    }
    // Both are replaced together; setting one without the other would hand the next element of
    // this type the answer for a different one.
    lastType = type;
    last = d;
    return d;
}

}  // namespace

// asList matters for object lists alone: true copies the elements into a Python list, false gives
// a wrapper around the list. For an expression holder the parameter is replaced by who owns the
// held value.
py::object PyXonKern::ElementToPython(TKernElement* element, bool asList) {
    if (!element) return py::none();
    TElementDispatch d = DispatchOf(element);
    // 1. The holder of an expression result: its value; a list the
    // evaluation built is copied, one that belongs to an object wrapped.
    if (d.Kind == TElementKind::Holder) {
        // The kind was found by a dynamic cast on this very class, so the static cast holds. The
        // same reasoning carries the static casts in the switch below.
        auto* holder = static_cast<TKernIndirectElement*>(element);
        // A list that the holder owns dies with it, so a wrapper would be left pointing at
        // nothing. Its elements are copied out instead.
        asList = holder->GetOwnsValue();
        element = holder->GetHeldValue();
        if (!element) return py::none();
        // The kind was that of the holder and must be asked again for the value inside.
        d = DispatchOf(element);
        // A holder inside a holder is not unpacked further; it reads as None.
        if (d.Kind == TElementKind::Holder) return py::none();
    }
    // Tested before the switch so that the typed getters are not asked for the value of a null
    // attribute. NullIsNone is set for attributes alone, which is what makes this cast valid.
    if (d.NullIsNone && static_cast<TKernAttribute*>(element)->IsNull()) return py::none();
    switch (d.Kind) {
        case TElementKind::Business: return PyAdapterFactory().GetAdapter(element, false);
        case TElementKind::Boolean: return py::bool_(static_cast<TBABoolean*>(element)->GetAsBoolean());
        // Scripts see the numeric code of a value set, not its text. SetMemberValue takes either
        // one back.
        case TElementKind::ValueSet: return py::int_(static_cast<TBAValueSet*>(element)->GetValueCode());
        case TElementKind::Integer: return py::int_(static_cast<TBAInteger*>(element)->GetAsInteger());
        case TElementKind::Currency:
            // The amount is stored times 10000, so 123400 reads as 12.34. A double holds about 15
            // digits, hence large amounts can lose their last places here; ElementToVariant takes
            // a different way for that reason.
            return py::float_(static_cast<double>(static_cast<TBACurrency*>(element)->GetAsCurrency().Scaled) / 10000.0);
        case TElementKind::Float: return py::float_(static_cast<TBAFloat*>(element)->GetAsFloat());
        case TElementKind::Date:
            // Made as the date class of xontypes rather than the standard one, so a script can
            // call date() on it just as on a datetime.
            return TPyXonTypesHelper::Instance().MakeDate(static_cast<TBADate*>(element)->GetAsDateTime());
        case TElementKind::DateTime: return NewDateTime(static_cast<TBADateTime*>(element)->GetAsDateTime());
        case TElementKind::Reference:
            return PyAdapterFactory().GetAdapter(dynamic_cast<TKernObjectReference*>(element)->GetKernObject(), false);
        case TElementKind::ObjectList:
        case TElementKind::OtherList: {
            auto* list = dynamic_cast<TKernList*>(element);
            // A list of anything but objects is copied whatever asList says, as the wrapper below
            // is made for object lists.
            if (asList || d.Kind == TElementKind::OtherList) {
                py::list result;
                const int count = list->GetCount();
                // The elements are converted with asList false, so an object list found inside
                // this list is wrapped and not copied in turn.
                for (int i = 0; i < count; ++i) result.append(ElementToPython(list->GetElement(i), false));
                return result;
            }
            return PyAdapterFactory().GetAdapter(dynamic_cast<TKernObjectList*>(list), false);
        }
        case TElementKind::Text:
            // Covers members and attributes that have no case of their own; they appear in Python
            // as text, whatever they store.
            return PyText(static_cast<TKernDirectElement*>(element)->GetStringRepresentation(1));
        default: return py::none();
    }
}

// ------------------------------------------------------------ into a Variant

namespace {

// An int of Python in 64 bits; ValueError beyond.
int64_t Int64Of(PyObject* value) {
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
    // The overflow flag is tested first: in that case the function also returns -1 but sets no
    // Python error, so the next test would let it pass as the number -1.
    if (overflow) throw EPyValueError("int out of range for a Variant");
    if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
    return static_cast<int64_t>(number);
}

// A Decimal as the exact amount: times 10000, rounded half to even, in the
// decimal arithmetic of Python (never through a float).
Currency CurrencyOfDecimal(py::handle value, py::module_& decimal) {
    // The default context of Python rounds to 28 digits. With 200 digits the shift by four places
    // keeps the digits that decide a tie.
    py::object context = decimal.attr("Context")(py::arg("prec") = 200);
    // NaN and the infinities have no integer value; refusing them here gives one clear message
    // instead of an error from the conversion below.
    if (!py::cast<bool>(value.attr("is_finite")()))
        throw EPyValueError("a Decimal that is no finite number cannot be an amount");
    // Decimal("1.00005") is shifted to 10000.5 and rounds to the even 10000; Decimal("1.00015")
    // gives 10001.5 and rounds to 10002.
    py::object scaled = value.attr("scaleb")(4, py::arg("context") = context)
                            .attr("to_integral_value")(py::arg("rounding") = decimal.attr("ROUND_HALF_EVEN"));
    py::int_ whole(scaled);
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
    if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
    // The largest amount is the 64-bit limit divided by 10000, a little above 922 trillion.
    if (overflow) throw EPyValueError("Decimal out of range for an amount");
    return Currency::FromScaled(static_cast<int64_t>(number));
}

}  // namespace

// Goes through the decimal text of the float, not through a binary multiplication, so the rounding
// acts on the digits a person would see: 1.00005 counts as a true tie and gives 1.0000. Answers
// false, with the result left alone, for NaN, infinity and amounts out of range.
bool PyXonKern::FloatToCurrency(PyObject* value, Currency& result) {
    const double number = PyFloat_AsDouble(value);
    // -1 may be a genuine value; it is an error when Python has an exception pending as well.
    if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
    // Amounts end just above 9.22e14; below this bound the rounded amount fits.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e14) return false;
    // The float's own shortest text, whatever a subclass answers as repr.
    char* shortest = PyOS_double_to_string(number, 'r', 0, 0, nullptr);
    if (!shortest) throw py::error_already_set();
    // Copied before the buffer is released, and owned by the string from here on, so an exception
    // in the decimal code cannot leak it.
    const std::string text = shortest;
    PyMem_Free(shortest);
    py::module_ decimal = py::module_::import("decimal");
    result = CurrencyOfDecimal(decimal.attr("Decimal")(text), decimal);
    return true;
}

// The order of the tests matters where Python types overlap, as with bool and int. Whatever fits
// none of them raises a ValueError that names the type.
Variant PyXonKern::PythonToVariant(PyObject* value) {
    if (value == Py_None) return Variant::Null();
    // Must stand before the int test: bool is a subclass of int, and True would otherwise travel
    // as the number 1.
    if (PyBool_Check(value)) return Variant(value == Py_True);
    if (PyLong_Check(value)) {
        const int64_t number = Int64Of(value);
        // The smaller type is used whenever the number fits, so 2147483647 travels in 32 bits and
        // 2147483648 in 64.
        if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
            return Variant(static_cast<int32_t>(number));
        return Variant(number);
    }
    if (PyFloat_Check(value)) return Variant(PyFloat_AS_DOUBLE(value));
    if (IsText(value)) return Variant(TextOf(value));
    TDateTime dateTime = 0;
    // A plain date is accepted as well and travels as midnight of that day.
    if (PythonDateTime(value, dateTime)) return Variant::FromDateTime(dateTime);
    if (TObject* adapted = WrappedObject(value)) {
        // Done before either interface is asked for below. An adapted object that is neither an
        // object list nor a model object drops through to the error at the end.
        StartComAdapters();
        if (auto* list = dynamic_cast<TKernObjectList*>(adapted)) return Variant(ListInterfaceOf(list, false));
        if (auto* object = dynamic_cast<TKernObject*>(adapted)) return Variant(DefaultInterfaceOf(object));
    }
    py::module_ decimal = py::module_::import("decimal");
    // PyObject_IsInstance answers -1 with an exception set when the test itself fails. Comparing
    // with 1 treats that as no Decimal, and the PyErr_Clear below removes the leftover exception
    // before the ValueError is thrown.
    if (PyObject_IsInstance(value, decimal.attr("Decimal").ptr()) == 1)
        return Variant(CurrencyOfDecimal(value, decimal));
    PyErr_Clear();
    throw EPyValueError(Format("cannot convert a value of type %s to a Variant", {std::string(Py_TYPE(value)->tp_name)}));
}

// Works like a read by a script followed by PythonToVariant, except for currency. A null element,
// or a holder with nothing in it, ends as a null Variant.
Variant PyXonKern::ElementToVariant(TKernElement* element) {
    TKernElement* held = element;
    if (auto* holder = dynamic_cast<TKernIndirectElement*>(element)) held = holder->GetHeldValue();
    // Currency is taken directly so that the amount stays exact; by way of Python it would turn
    // into a float and arrive as a floating-point Variant.
    if (auto* currency = dynamic_cast<TBACurrency*>(held))
        return currency->IsNull() ? Variant::Null() : Variant(currency->GetAsCurrency());
    // The element itself is passed, not the held value, because ElementToPython needs the holder
    // to see who owns a list.
    py::object value = ElementToPython(element, false);
    return PythonToVariant(value.ptr());
}

// Answers null for a Python value that is no adapter of the program. The class test must come
// before the static cast, as other program objects can have a Python body too.
TObject* PyXonKern::WrappedObject(PyObject* value) {
    TObject* body = ProgramObjectOf(value);
    if (!body || !body->InheritsFrom(TPyAdapterBase::StaticClass())) return nullptr;
    return static_cast<TPyAdapterBase*>(body)->RequireAdaptedObject();
}

// Gives business objects only: for a wrapped list or some other adapted object the cast fails and
// the answer is null.
TObject* PyXonKern::PythonToObject(PyObject* value) {
    TObject* object = PyAdapterFactory().GetAdaptedObject(value);
    return dynamic_cast<TBusinessClassesRoot*>(object);
}

// ------------------------------------------------------------ xontypes

TPyXonTypesHelper& TPyXonTypesHelper::Instance() {
    TXonTypesHolder& holder = *xonTypes;
    // Kept for the life of the interpreter, which is never finalised.
    if (!holder.helper) holder.helper = new TPyXonTypesHelper;
    return *holder.helper;
}

// Compiles a small module in memory and runs it under the name xontypes, which also enters it in
// sys.modules, so scripts can import it. Its date class adds a method date() that answers the
// object itself; code written for a datetime then works on a plain date.
TPyXonTypesHelper::TPyXonTypesHelper() {
    static const char* const kSource[] = {
        "import datetime",
        "class date(datetime.date):",
        "    def date(self):",
        "        return self",
    };
    std::string source;
    for (const char* line : kSource) source += std::string(line) + "\n";
    PyObject* code = Py_CompileString(source.c_str(), "xontypes", Py_file_input);
    // A failed compilation skips the import, and both failures are handled by the one test below.
    PyObject* module = code ? PyImport_ExecCodeModule("xontypes", code) : nullptr;
    Py_XDECREF(code);
    if (!module) {
        // The Python error is dropped since a program exception replaces it; left pending, it
        // would surface in some later, unrelated call.
        PyErr_Clear();
        throw Exception("Error importing the xontypes module");
    }
    // The module and its date class are held as owned references.
    module_ = module;
    date_ = PyObject_GetAttrString(module, "date");
    if (!date_) {
        PyErr_Clear();
        throw Exception("Error importing the xontypes module");
    }
}

py::object TPyXonTypesHelper::MakeDate(double dateTime) const {
    const DateParts parts = DecodeDate(dateTime);
    // The time of day is dropped. date_ is borrowed for the call, so the reference held by the
    // helper is not used up.
    return py::reinterpret_borrow<py::object>(date_)(parts.Year, parts.Month, parts.Day);
}

// ------------------------------------------------------------ rights

void TPyKernObjectAdapter::CheckReadAccess(TKernMember* member) {
    // Asks the rights system anew on each call and keeps nothing. A member whose owner is no
    // business object is not restricted. Right 1 is reading, the same number CheckRightMethod uses
    // for "read".
    auto* owner = dynamic_cast<TBusinessClassesRoot*>(member->GetOwningObject());
    if (owner && !owner->CheckMemberRight(Session(), 1, member))
        throw EXonReadCheckException(Format("read access denied on %s", {MemberPair(member)}),
                                     PyXonKern::ModelClassName(owner));
}

// The verdicts of the read check on the members of one object under one
// login, by member index. The rights check subscribes this subscriber to
// everything it reads (the login of the session, the login's effective
// rights, the expressions of its rights records); it also watches the object
// itself. Any of these that changes (and the end of the object) forgets every
// verdict and every subscription: the next read asks again. A verdict taken
// in a system context or in super-user mode is not kept, nor one without a
// login, and a change of session or login, or of the rights generation
// (RightsChanged), forgets them too.
class TPyKernObjectAdapter::TReadChecks : public TKernSubscriber {
public:
    // Without this, a later change of a watched object would be sent to a subscriber that no
    // longer exists.
    ~TReadChecks() override { CancelAllSubscriptions(); }
    // The kind of event plays no part: whichever arrives, the kept verdicts are dropped and the
    // next read asks again.
    void Receive(TObject*, int32_t, int32_t) override { Forget(); }

    // Returns quietly when reading is allowed and throws when it is denied, from a kept verdict
    // where there is one. The member must belong to the owner, since verdicts are stored by member
    // index alone.
    void Check(TBusinessClassesRoot* owner, TKernMember* member) {
        TQorSession* session = Session();
        TProjektbearbeiter* login = session ? session->LoginObject() : nullptr;
        TKernMemberRTInfo* info = member->GetKernMemberRTInfo();
        // In these cases the plain check decides and nothing is stored. Verdicts kept earlier are
        // left as they are, so a short spell in super-user mode neither uses nor overwrites them.
        if (!session || !login || !info || session->IsSystemContext() || glbProjekt::IsSuperUserMode()) {
            TPyKernObjectAdapter::CheckReadAccess(member);
            return;
        }
        const uint64_t generation = RightsGeneration();
        // On the first call owner_ is null and differs from the real owner, so the fields are
        // filled here too.
        if (owner != owner_ || session != session_ || login != login_ || generation != generation_) {
            // Has to come before the assignments, because Forget clears the same fields.
            Forget();
            owner_ = owner;
            session_ = session;
            login_ = login;
            generation_ = generation;
        }
        const auto index = static_cast<size_t>(info->GetMemberIndex());
        // Grows to the highest index asked so far. Index 7 on an empty vector makes eight entries,
        // all unknown until each is asked.
        if (index >= verdicts_.size()) verdicts_.resize(index + 1, kUnknown);
        if (verdicts_[index] == kUnknown) {
            // Subscribed before the rights are asked, so a change that happens during the check is
            // noticed too. One subscription serves the verdicts of all members until Forget clears
            // the flag.
            if (!watching_) {
                owner->AddSubscription(this, KernEventSet({EventMemberChanged}), RequestReevaluate);
                watching_ = true;
            }
            // Passing this subscriber makes the rights check register it on what it reads; the
            // overload used by CheckReadAccess leaves it out.
            const bool allowed = owner->CheckMemberRight(session, 1, member, this);
            // The check may have changed what it read (a derivation): then
            // the verdicts were forgotten; this one stands for this read.
            if (!verdicts_.empty() && owner_ == owner) verdicts_[index] = allowed ? kAllowed : kDenied;
            // Thrown after the verdict is stored, so a script that catches the error and reads
            // again is refused from memory.
            if (!allowed) Deny(owner, member);
            return;
        }
        if (verdicts_[index] == kDenied) Deny(owner, member);
    }

private:
    // Three states in one byte, so that a denial can be told from a question not yet asked.
    static constexpr int8_t kUnknown = -1, kDenied = 0, kAllowed = 1;
    [[noreturn]] static void Deny(TBusinessClassesRoot* owner, TKernMember* member) {
        throw EXonReadCheckException(Format("read access denied on %s", {MemberPair(member)}),
                                     PyXonKern::ModelClassName(owner));
    }
    // generation_ may keep its old value: owner_ is null afterwards, which alone makes the next
    // Check start afresh. The fields are reset before the subscriptions are cancelled, so they are
    // already consistent if that call leads back here.
    void Forget() {
        verdicts_.clear();
        owner_ = nullptr;
        session_ = nullptr;
        login_ = nullptr;
        watching_ = false;
        CancelAllSubscriptions();
    }

    // Indexed by the member index from the model; shorter than the number of members until the
    // higher ones are read.
    std::vector<int8_t> verdicts_;
    // This pointer and the two below are compared for identity and not owned.
    TBusinessClassesRoot* owner_ = nullptr;
    TQorSession* session_ = nullptr;
    TProjektbearbeiter* login_ = nullptr;
    uint64_t generation_ = 0;
    bool watching_ = false;
};

// The constructor and destructor are defined here, after TReadChecks, because destroying the
// object behind readChecks_ needs the complete class.
TPyKernObjectAdapter::TPyKernObjectAdapter() = default;
TPyKernObjectAdapter::~TPyKernObjectAdapter() = default;

// The read check for attribute access, where scripts loop over the same members; it gives the
// result of CheckReadAccess but can answer from kept verdicts. Owners that are no business objects
// are not restricted.
void TPyKernObjectAdapter::CheckReadAccessOnce(TKernObject* owner, TKernMember* member) {
    // By the class token: no run-time type search per read.
    if (!owner || !owner->InheritsFrom(TBusinessClassesRoot::StaticClass())) return;
    // Created at the first checked read, so wrappers that are merely passed around carry no
    // verdict table.
    if (!readChecks_) readChecks_ = std::make_unique<TReadChecks>();
    readChecks_->Check(static_cast<TBusinessClassesRoot*>(owner), member);
}

// Asks afresh on every write, without kept verdicts. Callers must run it before SetMemberValue,
// which does no rights check of its own.
void TPyKernObjectAdapter::CheckWriteAccess(TKernMember* member) {
    auto* owner = dynamic_cast<TBusinessClassesRoot*>(member->GetOwningObject());
    if (!owner) return;
    // A member can be derived by the model or by its own state; either one refuses the write,
    // whatever rights the user has, because the value is computed.
    if (member->GetIsDerived() || (member->GetKernMemberRTInfo() && member->GetKernMemberRTInfo()->GetIsDerived()))
        throw EXonReadCheckException(Format("write access denied on derived member %s", {MemberPair(member)}),
                                     PyXonKern::ModelClassName(owner));
    if (!owner->CheckMemberRight(Session(), 2, member))
        throw EXonReadCheckException(Format("write access denied on %s", {MemberPair(member)}),
                                     PyXonKern::ModelClassName(owner));
}

// ------------------------------------------------------------ value into member

void TPyKernObjectAdapter::SetMemberValue(TKernMember* member, PyObject* value, std::string_view) {
    // None is settled before the type branches: it empties a reference, sets an attribute to null
    // where that is allowed, and raises for everything else, lists included.
    if (value == Py_None) {
        if (auto* link = dynamic_cast<TKernObjectReference*>(member)) {
            link->SetKernObject(nullptr);
            return;
        }
        auto* attribute = dynamic_cast<TKernAttribute*>(member);
        if (attribute && KernAttributeAllowsNull(attribute)) {
            attribute->SetToNull();
            return;
        }
        ValueError("None value not allowed for member %s.%s", member);
    }
    if (auto* boolean = dynamic_cast<TBABoolean*>(member)) {
        // Follows Python's notion of truth, so any value is accepted: 0 and "" store false, while
        // the text "false" stores true because it is not empty. A negative answer means the
        // value's own truth test raised.
        const int truth = PyObject_IsTrue(value);
        if (truth < 0) throw py::error_already_set();
        boolean->SetAsBoolean(truth == 1);
        return;
    }
    if (auto* valueSet = dynamic_cast<TBAValueSet*>(member)) {
        TBAValueSetValueList* values = valueSet->GetValues();
        int32_t code = 0;
        // An int is taken as a code and must be among the values of the set; without a value list
        // every code is refused.
        if (Int32Of(value, code)) {
            if (!values || !values->FindByInteger(code)) ValueError("int out of range for valueset %s.%s", member);
            valueSet->SetByInteger(code);
            return;
        }
        // Catches ints beyond 32 bits, such as 3000000000, for which Int32Of answered false. They
        // get the range message and not the one about a wrong type.
        if (PyLong_Check(value)) ValueError("int out of range for valueset %s.%s", member);
        if (PyXonKern::IsText(value)) {
            const std::string text = PyXonKern::TextOf(value);
            // A string is matched in representation 1, and the code of the value found is what
            // gets stored.
            TBAValueSetValue* found = values ? values->FindByString(1, text) : nullptr;
            if (!found)
                throw EPyValueError(Format("invalid string value %s for valueset %s.%s",
                                           {text, PyXonKern::ModelClassName(member->GetOwningObject()),
                                            PyXonKern::ModelMemberName(member)}));
            valueSet->SetByInteger(found->GetCode());
            return;
        }
        ValueError("int or string value expected for valueset %s.%s", member);
    }
    if (auto* integer = dynamic_cast<TBAInteger*>(member)) {
        int32_t number = 0;
        // Floats are refused even when whole, so 3.0 raises; an int outside 32 bits ends in the
        // same error.
        if (!Int32Of(value, number)) ValueError("int value expected for member %s.%s", member);
        integer->SetAsInteger(number);
        return;
    }
    if (auto* currency = dynamic_cast<TBACurrency*>(member)) {
        // A float is rounded to four decimal places, an int is scaled exactly. Other types raise,
        // Decimal among them.
        if (PyFloat_Check(value)) currency->SetAsCurrency(CurrencyOfFloat(PyFloat_AS_DOUBLE(value), member));
        else if (PyLong_Check(value)) currency->SetAsCurrency(CurrencyOfInt(value, member));
        else ValueError("float or int value expected for member %s.%s", member);
        return;
    }
    if (auto* number = dynamic_cast<TBAFloat*>(member)) {
        if (!PyFloat_Check(value) && !PyLong_Check(value)) ValueError("float or int value expected for member %s.%s", member);
        // An int too large for a double makes this return -1 with OverflowError set, which the
        // next line passes on.
        const double d = PyFloat_AsDouble(value);
        if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        number->SetAsFloat(d);
        return;
    }
    if (auto* dateTime = dynamic_cast<TBADateTime*>(member)) {
        TDateTime d = 0;
        // A plain date is accepted and stored as midnight.
        if (!PythonDateTime(value, d)) ValueError("date or datetime value expected for member %s.%s", member);
        dateTime->SetAsDateTime(d);
        return;
    }
    if (auto* link = dynamic_cast<TKernObjectReference*>(member)) {
        // Anything but a wrapped business object ends as null here, a wrapped list included, and
        // raises on the next line.
        auto* object = dynamic_cast<TBusinessClassesRoot*>(PyXonKern::WrappedObject(value));
        if (!object) ValueError("object expected for member %s.%s", member);
        auto* role = dynamic_cast<TKernRoleRTInfo*>(member->GetKernMemberRTInfo());
        TKernClassRTInfo* target = role ? role->GetClassOfOtherEnd() : nullptr;
        // The object's class must fit the class at the other end of the link. Where the model
        // names no such class, the test is left out.
        if (target && !object->GetKernClassRTInfo()->ConformsTo(target))
            throw EPyValueError(Format("wrong classtype %s for member %s.%s.",
                                       {PyXonKern::ModelClassName(object),
                                        PyXonKern::ModelClassName(member->GetOwningObject()),
                                        PyXonKern::ModelMemberName(member)}));
        link->SetKernObject(object);
        return;
    }
    // Assigning to a list raises, so that a script does not replace the contents by accident;
    // entries are added through the list's own wrapper.
    if (dynamic_cast<TKernList*>(member)) ValueError("cannot set list member %s.%s. use append method instead", member);
    if (!dynamic_cast<TKernAttribute*>(member)) ValueError("cannot write member %s.%s", member);
    // The remaining attributes take text and nothing else. Numbers are not converted: assigning 5
    // to a string attribute raises the error at the end.
    if (PyXonKern::IsText(value)) {
        member->SetStringRepresentation(1, PyXonKern::TextOf(value));
        return;
    }
    // Bytes are accepted for blobs alone. The size is passed explicitly, so zero bytes within the
    // data are kept.
    if (PyBytes_Check(value) && dynamic_cast<TBABlob*>(member)) {
        member->SetStringRepresentation(1, std::string(PyBytes_AS_STRING(value), static_cast<size_t>(PyBytes_GET_SIZE(value))));
        return;
    }
    ValueError("string type expected for member %s.%s", member);
}

// ------------------------------------------------------------ the wrapper

namespace {

// Makes no test of its own: self must be an instance of this adapter's Python type with its body
// set.
TPyKernObjectAdapter& Self(PyObject* self) {
    return *static_cast<TPyKernObjectAdapter*>(reinterpret_cast<TPyProgramObject*>(self)->body);
}

// The frame around the script methods below. adapter.Object() runs inside the guarded call and
// throws when there is no object, so the work receives one that is not null. As the function is
// noexcept, an exception that escaped RunMethod would end the program instead of unwinding through
// the interpreter.
template <class Work>
PyObject* Method(PyObject* self, const char* tag, Work&& work) noexcept {
    return PyAdapter::RunMethod<TPyKernObjectAdapter>(self, tag, [&](TPyKernObjectAdapter& adapter) -> PyObject* {
        return work(adapter, adapter.Object());
    });
}

TBusinessClassesRoot* BusinessObject(TKernObject* object) { return dynamic_cast<TBusinessClassesRoot*>(object); }

// The custom field's value member by the field's type code.
TKernMember* FieldValueMember(TZusatzfeld* field, int32_t typeCode) {
    // Several type codes share one storage member, for instance 2, 3 and 9 the integer. An unknown
    // code raises instead of guessing a member.
    switch (typeCode) {
        case 0: return field->WertMember();
        case 1: return field->WertBooleanMember();
        case 2:
        case 3:
        case 9: return field->WertIntegerMember();
        case 4: return field->WertCurrencyMember();
        case 5: return field->WertDatumMember();
        case 6:
        case 7: return field->WertBlobMember();
        case 8: return field->WertObjectMember();
        default: throw Exception(Format("unknown extfield type %d", {typeCode}));
    }
}

PyObject* IsTypeOf(PyObject* self, PyObject* args) {
    return Method(self, "kernobjectadapter.istypeof", [args](TPyKernObjectAdapter&, TKernObject* object) -> PyObject* {
        const char* name = nullptr;
        // PyArg_ParseTuple has already set the Python error; this exception just leaves the C++
        // code and lets that error stand. The other methods do the same.
        if (!PyArg_ParseTuple(args, "s", &name)) throw ELeaveToPythonException();
        TKernSystem* system = TKernSystem::DefaultSystem();
        TKernClassRTInfo* cls = system ? system->GetSystemRTInfo()->FindClassByExpressionName(name) : nullptr;
        if (!cls) throw EPyValueError(Format("unknown classname %s", {std::string(name)}));
        // Scripts get the int 1 or 0, not a bool.
        return PyLong_FromLong(object->GetKernClassRTInfo()->ConformsTo(cls) ? 1 : 0);
    });
}

PyObject* Eval(PyObject* self, PyObject* args) {
    auto& adapter = Self(self);
    // A wrapper that never had an object gets its own message here. One whose object was freed
    // goes on to Method, where fetching the object raises.
    if (!adapter.GetAdaptedObject() && !adapter.ObjectWasFreed()) {
        PyErr_SetString(PyExc_Exception, "KernObjectAdapter has no adapted object");
        return nullptr;
    }
    return Method(self, "kernobjectadapter.eval", [args](TPyKernObjectAdapter&, TKernObject* object) -> PyObject* {
        const char* expression = nullptr;
        if (!PyArg_ParseTuple(args, "s", &expression)) throw ELeaveToPythonException();
        // The holder lives until the end of this function. The result is converted before that,
        // and a list owned by the holder is copied by ElementToPython, so nothing returned depends
        // on it.
        TKernIndirectElement holder;
        EvaluateOclReadChecked(object, expression, &holder);
        return MethodResult(PyXonKern::ElementToPython(&holder, false));
    });
}

PyObject* Delete(PyObject* self, PyObject*) {
    return Method(self, "kernobjectadapter.delete", [](TPyKernObjectAdapter&, TKernObject* object) -> PyObject* {
        // Business objects need the delete right, number 4, and go through DeleteEintrag; other
        // objects are deleted directly, without a rights question.
        if (TBusinessClassesRoot* business = BusinessObject(object)) {
            if (!business->CheckRight(Session(), 4))
                throw ExonMemberRightError(object, "Delete", object, "",
                                           Format("not allowed to delete object of class %s",
                                                  {PyXonKern::ModelClassName(object)}));
            business->DeleteEintrag();
        } else {
            object->Delete();
        }
        Py_RETURN_NONE;
    });
}

PyObject* Unload(PyObject* self, PyObject*) {
    return Method(self, "kernobjectadapter.unload", [](TPyKernObjectAdapter&, TKernObject* object) -> PyObject* {
        // An object in one of these states is refused, so that unloading does not throw away
        // changes.
        switch (object->GetPersistenceState()) {
            case bpsVirgin:
            case bpsModifiedNew:
            case bpsModified:
            case bpsToDelete:
                throw Exception(Format("dirty object %s can not be unloaded", {KernObjectDisplayText(object)}));
            default: break;
        }
        // An object without an id is left as it is, and the call still succeeds.
        if (TKernObjectId* id = object->GetId()) id->Unload();
        Py_RETURN_NONE;
    });
}

PyObject* SetMemberOutOfDate(PyObject* self, PyObject* args) {
    return Method(self, "kernobjectadapter.setmemberoutofdate",
                  [args](TPyKernObjectAdapter&, TKernObject* object) -> PyObject* {
                      const char* name = nullptr;
                      if (!PyArg_ParseTuple(args, "s", &name)) throw ELeaveToPythonException();
                      TKernMember* member = object->MemberByName(name);
                      // A derived member is marked for a new derivation. Another one is marked for
                      // a new fetch, but just when it is persistent and its value is the current
                      // one from the database; in any other state it is left alone, so a changed
                      // value is not discarded.
                      if (member->GetIsDerived()) member->SetDeriverState(KernDeriverValueOutOfDate);
                      else if (member->GetDbFetchState() == KernFetchCurrent && member->GetPersistent())
                          member->SetDbFetchState(KernFetchInvalidated);
                      Py_RETURN_NONE;
                  });
}

// An unknown name and a member of another type give the same error, since the cast of null is null
// again. The pattern takes one %s for the name.
TBAMLString* MLMember(TKernObject* object, const std::string& name, const char* pattern) {
    auto* ml = dynamic_cast<TBAMLString*>(object->FindMemberByName(name));
    if (!ml) throw EPyValueError(Format(pattern, {name}));
    return ml;
}

PyObject* GetMLValue(PyObject* self, PyObject* args) {
    return Method(self, "kernobjectadapter.getmlvalue", [args](TPyKernObjectAdapter&, TKernObject* object) -> PyObject* {
        const char* name = nullptr;
        const char* language = nullptr;
        if (!PyArg_ParseTuple(args, "ss", &name, &language)) throw ELeaveToPythonException();
        TBAMLString* ml = MLMember(object, name, "getmlvalue only allowed for ML attributes (%s)");
        // These two methods find the member themselves and bypass GetAttrEx and SetAttrEx, so they
        // must ask the right on their own.
        TPyKernObjectAdapter::CheckReadAccess(ml);
        // Languages are looked up in upper case, so "de" and "DE" reach the same text. A null
        // answer for the language reads as None.
        return MethodResult(PyXonKern::ElementToPython(ml->GetStringByLanguage(text::UpperCase(language)), false));
    });
}

PyObject* SetMLValue(PyObject* self, PyObject* args) {
    return Method(self, "kernobjectadapter.setmlvalue", [args](TPyKernObjectAdapter&, TKernObject* object) -> PyObject* {
        const char* name = nullptr;
        PyObject* value = nullptr;
        const char* language = nullptr;
        if (!PyArg_ParseTuple(args, "sOs", &name, &value, &language)) throw ELeaveToPythonException();
        TBAMLString* ml = MLMember(object, name, "setmlvalue is only allowed for ML attributes (%s)");
        TPyKernObjectAdapter::CheckWriteAccess(ml);
        // The ML text takes a str and nothing else; None raises here too, unlike in
        // SetMemberValue.
        if (!PyXonKern::IsText(value)) ValueError("string type expected for member %s.%s", ml);
        ml->GetStringByLanguage(text::UpperCase(language))->SetStringRepresentation(1, PyXonKern::TextOf(value));
        Py_RETURN_NONE;
    });
}

PyObject* CheckRightMethod(PyObject* self, PyObject* args) {
    return Method(self, "kernobjectadapter.checkright", [args](TPyKernObjectAdapter&, TKernObject* object) -> PyObject* {
        const char* rightName = nullptr;
        const char* memberName = nullptr;
        if (!PyArg_ParseTuple(args, "ss", &rightName, &memberName)) throw ELeaveToPythonException();
        // The name of the right may be written in any letter case: "Write" becomes "write" and
        // gives 2. The numbers are the ones passed to the rights checks elsewhere in this code.
        const std::string right = text::LowerCase(rightName);
        int32_t kind = 0;
        if (right == "read") kind = 1;
        else if (right == "write") kind = 2;
        else if (right == "create") kind = 3;
        else if (right == "delete") kind = 4;
        else if (right == "execute") kind = 18;
        else throw EPyValueError(Format("unknown rightname %s", {std::string(rightName)}));
        TBusinessClassesRoot* business = BusinessObject(object);
        // Reports the verdict as 1 or 0 and does not raise on a denial. An object that is no
        // business object answers 0, although reading its members is not restricted.
        return PyLong_FromLong(business && business->CheckRight(Session(), kind, memberName) ? 1 : 0);
    });
}

// linkto and unlink share their checks and differ in the last step and in the word used in
// messages.
PyObject* LinkMethod(PyObject* self, PyObject* args, bool link) {
    const char* tag = link ? "kernobjectadapter.linkto" : "kernobjectadapter.unlink";
    return Method(self, tag, [args, link](TPyKernObjectAdapter&, TKernObject* object) -> PyObject* {
        const char* what = link ? "linkto" : "unlink";
        PyObject* targetValue = nullptr;
        const char* roleName = nullptr;
        if (!PyArg_ParseTuple(args, "Os", &targetValue, &roleName)) throw ELeaveToPythonException();
        auto* source = dynamic_cast<TUserEintrag*>(object);
        if (!source)
            throw EPyValueError(Format("method %s only allowed on UserEintrag subclasses (was %s)",
                                       {std::string(what), object->ClassName()}));
        // May be null, for None or a foreign value; the message below then names the target as
        // "None".
        TObject* targetObject = PyAdapterFactory().GetAdaptedObject(targetValue);
        auto* target = dynamic_cast<TUserEintrag*>(targetObject);
        if (!target)
            throw EPyValueError(Format("%s target must be UserEintrag subclass (was %s)",
                                       {std::string(what), targetObject ? targetObject->ClassName() : "None"}));
        // The role is searched from the source's side, with the target and the role name together,
        // so a name valid for one target may be refused for another.
        TLinkRolle* role = source->GetLinkRolleFor(target, roleName);
        if (!role) throw EPyValueError(Format("%s: invalid roleName <%s>", {std::string(what), std::string(roleName)}));
        if (link) role->MakeLink(source, target);
        else role->DestroyLink(source, target);
        Py_RETURN_NONE;
    });
}

PyObject* LinkTo(PyObject* self, PyObject* args) { return LinkMethod(self, args, true); }
PyObject* Unlink(PyObject* self, PyObject* args) { return LinkMethod(self, args, false); }

PyObject* GetMemFootprint(PyObject* self, PyObject*) {
    return Method(self, "kernobjectadapter.getmemfootprint", [](TPyKernObjectAdapter&, TKernObject* object) -> PyObject* {
        TBusinessClassesRoot* business = BusinessObject(object);
        // Objects other than business objects report 0.
        return PyLong_FromLong(business ? business->MemFootprint() : 0);
    });
}

// Runs outside Method and uses GetAdaptedObject, which does not raise. A wrapper whose object was
// freed therefore prints as an empty text, and str() in a log line does not fail.
PyObject* Str(PyObject* self) {
    const std::string text = KernObjectDisplayText(Self(self).GetAdaptedObject());
    return PyXonKern::PyText(text).release().ptr();
}

// The name is stored as a pointer, so it has to be a literal or live as long as the Python type.
PyMethodDef Def(const char* name, PyCFunction function, int flags) { return PyMethodDef{name, function, flags, nullptr}; }

}  // namespace

// Swallows every exception and answers an empty text, because it is used while error messages are
// being built, where a second failure would hide the first.
std::string KernObjectDisplayText(TObject* object) {
    auto* kern = dynamic_cast<TKernObject*>(object);
    if (!kern) return {};
    try {
        return kern->GetStringRepresentation(1);
    } catch (...) {
        return {};
    }
}

void TPyKernObjectAdapter::SetupType(TPyTypeSetup& setup) {
    // Comes first so that the settings below have the last word over those of the base class.
    TPyAdapter::SetupType(setup);
    // Turned off because the type brings its own Py_tp_str slot just below.
    setup.str = false;
    setup.baseType = true;
    setup.slots.push_back({Py_tp_str, reinterpret_cast<void*>(&Str)});
    // Python names are case-sensitive, so each accepted spelling needs its own entry; Eval is
    // reachable as evalocl too.
    for (const char* name : {"IsTypeOf", "istypeof"}) setup.methods.push_back(Def(name, &IsTypeOf, METH_VARARGS));
    for (const char* name : {"Eval", "eval", "evalocl"}) setup.methods.push_back(Def(name, &Eval, METH_VARARGS));
    setup.methods.push_back(Def("delete", &Delete, METH_NOARGS));
    setup.methods.push_back(Def("unload", &Unload, METH_NOARGS));
    setup.methods.push_back(Def("setmemberoutofdate", &SetMemberOutOfDate, METH_VARARGS));
    setup.methods.push_back(Def("getmlvalue", &GetMLValue, METH_VARARGS));
    setup.methods.push_back(Def("setmlvalue", &SetMLValue, METH_VARARGS));
    setup.methods.push_back(Def("checkright", &CheckRightMethod, METH_VARARGS));
    setup.methods.push_back(Def("linkto", &LinkTo, METH_VARARGS));
    setup.methods.push_back(Def("unlink", &Unlink, METH_VARARGS));
    setup.methods.push_back(Def("getmemfootprint", &GetMemFootprint, METH_NOARGS));
}

void TPyKernObjectAdapter::RegisterType(py::module_& module, TPyAdapterFactory& factory) {
    RegisterAdapterType<TPyKernObjectAdapter>(module, TKernObject::StaticClass(), "KernObjectAdapter", factory);
}

void TPyKernObjectAdapter::HandleException(const std::exception_ptr& error) { PyAdapter::SetPythonError(error); }

// Answers an object that is not null, or throws. The static cast relies on RegisterType, which
// ties this adapter to TKernObject.
TKernObject* TPyKernObjectAdapter::Object() const {
    TObject* object = GetAdaptedObject();
    if (!object) {
        // A freed object takes this way first, so it can be reported differently from a wrapper
        // that never had one.
        if (ObjectWasFreed()) RequireAdaptedObject();
        throw Exception("KernObject adapter has no object");
    }
    return static_cast<TKernObject*>(object);
}

// Looks in a fixed order: members of the model, objid, custom fields, then the base class, which
// knows the methods. A model member thus hides a custom field of the same name.
PyObject* TPyKernObjectAdapter::GetAttrEx(std::string_view name, bool& handled) {
    PyAdapter::CheckMainThread("kernobjectadapter.getattr(", name);
    TKernObject* object = Object();
    const std::string key(name);
    if (TKernMember* member = object->FindMemberByName(key)) {
        // The right is asked before the value is converted, as the conversion itself may compute
        // or load it.
        CheckReadAccessOnce(object, member);
        handled = true;
        return PyXonKern::ElementToPython(member, false).release().ptr();
    }
    if (name == "objid") {
        handled = true;
        TKernObjectId* id = object->GetId();
        auto* persistent = dynamic_cast<TKernPersistentObjectId*>(id);
        // An object whose id is not a persistent one answers -1.
        if (!persistent) return PyLong_FromLong(-1);
        // Reading objid can therefore change something: a new object has an id reserved for it, so
        // that the number the script gets can be relied on.
        if (!persistent->HasDbValue()) persistent->ReserveId();
        return PyLong_FromLong(persistent->AsInteger());
    }
    if (auto* entry = dynamic_cast<TUserEintrag*>(object)) {
        if (TZusatzfeldKlasse* definition = entry->FindZusatzfeldKlasse(key)) {
            // Custom fields have no member on the object, so the right is asked by field name
            // instead of through CheckReadAccess.
            if (!entry->CheckRight(Session(), 1, key))
                throw ExonMemberRightError(object, "Get", object, key,
                                           Format("read access denied for extfield %s.%s",
                                                  {PyXonKern::ModelClassName(object), key}));
            handled = true;
            const int32_t code = definition->FieldTypeMember()->GetValueCode();
            // The definition says that the field exists for this object; the field itself may not
            // have been created yet. Reading creates nothing and answers an empty text for type 0
            // and None for the others.
            if (TZusatzfeld* field = entry->FindZusatzfeld(key))
                return PyXonKern::ElementToPython(FieldValueMember(field, code), false).release().ptr();
            return code == 0 ? PyUnicode_FromString("") : Py_NewRef(Py_None);
        }
    }
    return TPyAdapter::GetAttrEx(name, handled);
}

// Answers 0 on success and throws otherwise. Unlike GetAttrEx it has no way down to the base
// class.
int TPyKernObjectAdapter::SetAttrEx(std::string_view name, PyObject* value, bool& handled) {
    TKernObject* object = Object();
    PyAdapter::CheckMainThread("kernobjectadapter.setattr(", name);
    // Set at once, since each path from here either stores the value or throws.
    handled = true;
    // Python passes a null value for "del object.name".
    if (!value) throw EPyAttributeError(Format("cannot delete member %s.%s", {PyXonKern::ModelClassName(object), std::string(name)}));
    const std::string key(name);
    if (TKernMember* member = object->FindMemberByName(key)) {
        // Right first, then value: a user without the right learns nothing about which values
        // would be accepted.
        CheckWriteAccess(member);
        SetMemberValue(member, value, name);
        return 0;
    }
    if (auto* entry = dynamic_cast<TUserEintrag*>(object)) {
        if (TZusatzfeldKlasse* definition = entry->FindZusatzfeldKlasse(key)) {
            if (!entry->CheckRight(Session(), 2, key))
                throw ExonMemberRightError(object, "Set", object, key,
                                           Format("not allowed to write extfield %s.%s",
                                                  {PyXonKern::ModelClassName(object), key}));
            const int32_t code = definition->FieldTypeMember()->GetValueCode();
            // The field right asked above takes the place of CheckWriteAccess here. The value then
            // follows the same type rules as a model member, chosen by the member that holds this
            // type code.
            SetMemberValue(FieldValueMember(entry->GetZusatzfeldInstance(key), code), value, name);
            return 0;
        }
    }
    // A misspelt name raises here instead of quietly creating a new attribute on the wrapper,
    // where the value would be lost.
    throw EPyAttributeError(Format("unknown member %s.%s", {PyXonKern::ModelClassName(object), key}));
}

}  // namespace kalmor
