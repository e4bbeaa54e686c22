/*
 * Lets Python code use an object list of the object space like a sequence. Python calls the slot
 * functions, most of which go through Run: it checks the thread, fetches the list from the
 * wrapper, does the work and turns a C++ exception into a Python error plus the failure value of
 * the slot. Operations that change the list call CheckWriteAccess before they look at the value
 * given. SetupType ties the functions to the type, and RegisterType must have stored the type
 * before an empty wrapper can be made.
 */
#include "automation/python/PyKernListAdapter.h"

#include "automation/python/PyXonKern.h"
#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"

namespace py = pybind11;

namespace kalmor {

namespace {

// Written by RegisterType and read by CreateKernListAdapter, which has no wrapper from which it
// could take the type.
constinit ProcessValue<PyTypeObject*> listType{"automation.KernListAdapterType", kKeptOnReset};

// The cast is unchecked and holds only for the self argument that Python passes to this type's own
// slots and methods. A foreign object has to go through ProgramObjectOf and a dynamic_cast, as in
// InPlaceConcat.
TPyKernListAdapter& Self(PyObject* self) {
    return *static_cast<TPyKernListAdapter*>(reinterpret_cast<TPyProgramObject*>(self)->body);
}

// The frame of a protocol operation or method: the thread check, the list,
// program errors through the wrapper.
template <class Result, class Work>
Result Run(PyObject* self, const char* tag, Result failed, Work&& work) noexcept {
    // Taken before the try block because the handler needs the adapter as well. The failed value
    // is what Python expects beside a pending error: -1 from slots that return a number, null from
    // those that return an object.
    TPyKernListAdapter& adapter = Self(self);
    try {
        PyAdapter::CheckMainThread(tag);
        // The list is fetched inside the try block, so a wrapper without a list gives a Python
        // error like any other failure.
        return work(adapter.List());
    } catch (...) {
        adapter.HandleException(std::current_exception());
        return failed;
    }
}

// The business object of a wrapper; nil for anything else (no error).
TKernObject* BusinessObjectOf(PyObject* value) {
    return dynamic_cast<TBusinessClassesRoot*>(PyXonKern::WrappedObject(value));
}

// Python also uses the length for the truth value, so "if lst:" is false for an empty list and
// raises for a wrapper without a list.
Py_ssize_t Length(PyObject* self) {
    return Run<Py_ssize_t>(self, "kernlistadapter.sqlength", -1,
                           [](TKernObjectList* list) { return static_cast<Py_ssize_t>(list->GetCount()); });
}

// For lst[-1] Python adds the length before it calls this slot: with three objects, index 2
// arrives here.
PyObject* Item(PyObject* self, Py_ssize_t index) {
    return Run<PyObject*>(self, "kernlistadapter.sqitem", nullptr, [&](TKernObjectList* list) -> PyObject* {
        const int count = list->GetCount();
        // The exception also ends iteration. Python's sequence iterator counts up from 0 until it
        // meets an IndexError, so with three objects the call with index 3 stops a for loop.
        if (index >= count)
            throw EPyIndexError(Format("Index %d out of range (count=%d)", {static_cast<int64_t>(index), count}));
        return Self(self).AdapterFor(list->GetKernObject(static_cast<int>(index))).release().ptr();
    });
}

int AssignItem(PyObject* self, Py_ssize_t index, PyObject* value) {
    // Python uses the same slot for lst[i] = obj and del lst[i]; a null value means deletion.
    if (!value) {
        PyErr_SetString(PyExc_TypeError, "KernListAdapter does not support item deletion");
        return -1;
    }
    return Run<int>(self, "kernlistadapter.sqassitem", -1, [&](TKernObjectList* list) {
        TPyKernListAdapter::CheckWriteAccess(list);
        // Takes any TKernObject, a wider choice than append and remove, which accept business
        // objects alone.
        auto* object = dynamic_cast<TKernObject*>(PyXonKern::WrappedObject(value));
        if (!object) throw EPyValueError("KernDirectElement expected");
        list->SetKernObject(static_cast<int>(index), object);
        return 0;
    });
}

int Contains(PyObject* self, PyObject* value) {
    return Run<int>(self, "kernlistadapter.sqcontains", -1, [&](TKernObjectList* list) {
        TKernObject* object = BusinessObjectOf(value);
        // Asking for something that is no business object, as in "5 in lst", raises an error and
        // does not answer False.
        if (!object) throw EPyValueError("KernObject expected");
        return list->Includes(object) ? 1 : 0;
    });
}

PyObject* InPlaceConcat(PyObject* self, PyObject* other) {
    return Run<PyObject*>(self, "kernlistadapter.sqinplaceconcat", nullptr, [&](TKernObjectList* list) -> PyObject* {
        TPyKernListAdapter::CheckWriteAccess(list);
        TObject* body = ProgramObjectOf(other);
        auto* otherAdapter = body ? dynamic_cast<TPyKernListAdapter*>(body) : nullptr;
        if (!otherAdapter) throw EPyValueError("KernList expected");
        TKernObjectList* source = otherAdapter->List();
        // A copy of the ids first: the other list may be this one.
        std::vector<TKernObject*> objects;
        const int count = source->GetCount();
        objects.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) objects.push_back(source->GetKernObject(i));
        for (TKernObject* object : objects) list->AddKernObject(object);
        // Python binds the result of += to the name on the left, so the wrapper itself is
        // returned, with a new reference for the caller.
        return Py_NewRef(self);
    });
}

PyObject* Append(PyObject* self, PyObject* value) {
    return Run<PyObject*>(self, "kernlistadapter.append", nullptr, [&](TKernObjectList* list) -> PyObject* {
        TPyKernListAdapter::CheckWriteAccess(list);
        TKernObject* object = BusinessObjectOf(value);
        if (!object) throw EPyValueError("appended object is no KernObject");
        list->AddKernObject(object);
        Py_RETURN_NONE;
    });
}

// Whether the list holds the object is not looked up here; that case is left to the list's own
// Remove.
PyObject* Remove(PyObject* self, PyObject* value) {
    return Run<PyObject*>(self, "kernlistadapter.remove", nullptr, [&](TKernObjectList* list) -> PyObject* {
        TPyKernListAdapter::CheckWriteAccess(list);
        TKernObject* object = BusinessObjectOf(value);
        if (!object) throw EPyValueError("object to remove is no KernObject");
        list->Remove(object);
        Py_RETURN_NONE;
    });
}

// Does its own checks in place of Run, because a wrapper that never had a list gets a different
// message here. A list that has been freed passes the first test and is reported by List().
PyObject* Eval(PyObject* self, PyObject* args) {
    TPyKernListAdapter& adapter = Self(self);
    try {
        PyAdapter::CheckMainThread("kernlistadapter.eval");
        if (!adapter.GetAdaptedObject() && !adapter.ObjectWasFreed())
            throw Exception("KernListAdapter has no adapted object");
        TKernObjectList* list = adapter.List();
        const char* expression = nullptr;
        // PyArg_ParseTuple has already set a Python error that describes the wrong argument; this
        // exception type keeps it instead of putting another in its place.
        if (!PyArg_ParseTuple(args, "s", &expression)) throw ELeaveToPythonException();
        // The holder keeps the result of the evaluation, so the conversion to Python has to happen
        // before it goes out of scope.
        TKernIndirectElement holder;
        EvaluateOclReadChecked(list, expression, &holder);
        return PyXonKern::ElementToPython(&holder, false).release().ptr();
    } catch (...) {
        adapter.HandleException(std::current_exception());
        return nullptr;
    }
}

// The iterator reads the live list by position through Item. Removing an object during the loop
// shifts the rest: with a, b, c, removing a in the first round makes the next round read index 1,
// which is now c, and b is skipped.
PyObject* Iterate(PyObject* self) { return PySeqIter_New(self); }

// The wrapper starts without a list, so its operations raise until an object is adapted.
PyObject* CreateKernListAdapter(PyObject*, PyObject*) {
    return PyAdapter::Guard([] { return PyAdapterFactory().CreateEmptyAdapter(*listType).release().ptr(); });
}

// Python keeps the pointer to this definition in the function object, so it must have static
// lifetime.
PyMethodDef createDef{"CreateKernListAdapter", &CreateKernListAdapter, METH_NOARGS,
                      "Creates a new instance of type KernListAdapter"};

}  // namespace

// Tells two failures apart: a list that existed and was freed is reported by RequireAdaptedObject,
// a wrapper that never had one by the message below. The unchecked cast relies on the type being
// registered for TKernObjectList.
TKernObjectList* TPyKernListAdapter::List() const {
    TObject* list = GetAdaptedObject();
    if (!list) {
        if (ObjectWasFreed()) RequireAdaptedObject();
        throw Exception("KernList adapter has no list");
    }
    return static_cast<TKernObjectList*>(list);
}

void TPyKernListAdapter::CheckWriteAccess(TKernObjectList* list) {
    // A list without an owner, or with an owner that is no business object, gives null here and
    // needs no right. Lists made by a script fall into this group when nothing owns them.
    auto* owner = dynamic_cast<TBusinessClassesRoot*>(list->GetOwningObject());
    if (owner && !owner->CheckMemberRight(glbProjekt::Session(), 2, list))
        throw EXonReadCheckException(Format("write access denied on %s.%s", {PyXonKern::ModelClassName(owner),
                                                                             PyXonKern::ModelMemberName(list)}),
                                     PyXonKern::ModelClassName(owner));
}

void TPyKernListAdapter::SetupType(TPyTypeSetup& setup) {
    // The base fills the setup first; the flags and slots set afterwards adapt it to a sequence.
    TPyAdapter::SetupType(setup);
    setup.setAttr = false;
    setup.repr = false;
    setup.str = false;
    setup.slots.push_back({Py_tp_iter, reinterpret_cast<void*>(&Iterate)});
    setup.slots.push_back({Py_sq_length, reinterpret_cast<void*>(&Length)});
    setup.slots.push_back({Py_sq_item, reinterpret_cast<void*>(&Item)});
    setup.slots.push_back({Py_sq_ass_item, reinterpret_cast<void*>(&AssignItem)});
    setup.slots.push_back({Py_sq_contains, reinterpret_cast<void*>(&Contains)});
    setup.slots.push_back({Py_sq_inplace_concat, reinterpret_cast<void*>(&InPlaceConcat)});
    setup.methods.push_back(PyMethodDef{"append", &Append, METH_O, nullptr});
    setup.methods.push_back(PyMethodDef{"remove", &Remove, METH_O, nullptr});
    setup.methods.push_back(PyMethodDef{"eval", &Eval, METH_VARARGS, nullptr});
    // A second name for the same function, so both spellings behave alike.
    setup.methods.push_back(PyMethodDef{"evalocl", &Eval, METH_VARARGS, nullptr});
}

void TPyKernListAdapter::RegisterType(py::module_& module, TPyAdapterFactory& factory) {
    *listType = RegisterAdapterType<TPyKernListAdapter>(module, TKernObjectList::StaticClass(), "KernListAdapter", factory);
    // The type has been stored by now, so the function cannot be called from Python before it has
    // a type to create.
    PyObject* function = PyCFunction_New(&createDef, nullptr);
    if (!function) throw py::error_already_set();
    module.add_object("CreateKernListAdapter", py::reinterpret_steal<py::object>(function));
}

}  // namespace kalmor
