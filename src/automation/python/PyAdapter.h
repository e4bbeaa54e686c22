#pragma once
// The machinery under every Python wrapper of the object space: one wrapper
// per wrapped object at any time, found again through a hash index keyed by
// the object; the wrapper type chosen by the nearest registered class; the
// registration of wrapper types with the engine; the rule that the
// scripting API answers on the program's main thread only; and the
// translation of program errors into Python exceptions and back.
//
// A wrapper is a Python object of a type made by RegisterAdapterType whose
// body is a program object (a TPyAdapterBase). It lives as long as Python
// holds references to it; its destruction takes it out of the factory's
// list and, for an owning wrapper, frees the wrapped object. That release
// runs on the main thread: a wrapper whose last reference goes on another
// thread (a server's Python thread) hands it to the main thread's job queue
// (automation/rpc/SyncManager.h, Post), and until it runs, the factory makes a
// new wrapper for the object.
//
// A wrapper watches its object: when the object is freed by other code (an
// unload, the end of its object space), the wrapper leaves the list and
// forgets it, and every later use raises RuntimeError "the object of this
// <type> was freed" instead of touching freed memory.
//
// Errors (PyAdapter::SetPythonError): the program's refused rights and failed
// read checks raise xonkern.AccessDeniedError, expression errors
// xonkern.OclError (both below RuntimeError); the Python kinds of the program
// (EPyAttributeError, EPyValueError, EPyIndexError) raise AttributeError,
// ValueError and IndexError; everything else RuntimeError, with the
// translated message. Back the other way, native code that called Python
// and found its error pending raises ELeaveToPythonException (or lets
// pybind11's error_already_set pass), and the frame leaves that error in
// place.
#include <pybind11/pybind11.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "automation/rpc/SyncManager.h"
#include "base/Exception.h"
#include "kern/KernHashIndex.h"
#include "kern/KernSubscription.h"

namespace kalmor {

// The program's errors of Python's own kinds.
class EPyError : public Exception {
public:
    using Exception::Exception;
};
class EPyAttributeError : public EPyError {
public:
    using EPyError::EPyError;
};
class EPyValueError : public EPyError {
public:
    using EPyError::EPyError;
};
class EPyUnicodeError : public EPyValueError {
public:
    using EPyValueError::EPyValueError;
};
class EPyIndexError : public EPyError {
public:
    using EPyError::EPyError;
};
// Raised by native code after a Python call of its own failed: the Python
// error is pending already and stays as it is.
class ELeaveToPythonException : public Exception {
public:
    ELeaveToPythonException() : Exception("") {}
};

class TPyAdapterFactory;

// The layout of every Python object whose body is a program object.
struct TPyProgramObject {
    PyObject_HEAD
    TObject* body;
};

class TPyAdapterBase : public TKernSubscriber {
    KERN_CLASS(TPyAdapterBase, TKernSubscriber)
public:
    TPyAdapterBase() = default;
    // Stops watching; frees the adapted object when the wrapper owns it.
    ~TPyAdapterBase() override;

    virtual TObject* GetAdaptedObject() const { return adapted_; }
    // Watches the object (when it can tell of its end).
    virtual void SetAdaptedObject(TObject* object);
    bool GetOwnsAdaptedObject() const { return owns_; }
    void SetOwnsAdaptedObject(bool owns) { owns_ = owns; }
    TPyAdapterFactory* GetFactory() const { return factory_; }
    // The Python object whose body this is (borrowed).
    PyObject* GetPyObject() const { return self_; }
    // Whether the adapted object was freed by other code.
    bool ObjectWasFreed() const { return freed_; }
    // The Python type name of the wrapper.
    std::string TypeName() const;

    // The (non-owning) wrapper of an element from this wrapper's factory.
    pybind11::object AdapterFor(TObject* element) const;
    // The adapted object of a wrapper from this wrapper's factory.
    TObject* ObjectOf(PyObject* value) const;

    // The adapted object; raises RuntimeError "the object of this %s was
    // freed" when other code freed it, AttributeError-kind "<what> on empty
    // adapter" when there is none.
    TObject* RequireAdaptedObject(const char* what = "cannot use empty adapter") const;

    void Receive(TObject* originator, int32_t sentEvent, int32_t requestedEvent) override;

protected:
    // How an owned adapted object is freed.
    virtual void FreeAdaptedObject(TObject* object);

private:
    friend class TPyAdapterFactory;
    friend class TAdapterList;
    friend struct TPyAdapterSlots;
    void ObjectFreed();

    TObject* adapted_ = nullptr;
    bool owns_ = false;
    bool freed_ = false;
    TPyAdapterFactory* factory_ = nullptr;
    PyObject* self_ = nullptr;
    int32_t listPlace_ = -1;  // place in the factory's list, -1 when not in it
};

// What a wrapper class sets on its Python type when it is registered.
struct TPyTypeSetup {
    std::vector<PyMethodDef> methods;  // without the closing entry
    std::string doc;
    bool getAttr = true;
    bool setAttr = true;
    bool repr = true;
    bool str = true;
    // Whether Python classes may derive from the type.
    bool baseType = false;
    // Further slots of the type (the sequence protocol of a list wrapper).
    std::vector<PyType_Slot> slots;
};

class TPyAdapter : public TPyAdapterBase {
    KERN_CLASS(TPyAdapter, TPyAdapterBase)
public:
    // Adjusts the type when it is registered: the base offers attribute get
    // and set, representation and string conversion, no creation from Python.
    static void SetupType(TPyTypeSetup& setup);

    // A new reference and handled = true, or not handled (the base).
    virtual PyObject* GetAttrEx(std::string_view name, bool& handled);
    // The status (0 or -1) and handled = true, or not handled (the base).
    virtual int SetAttrEx(std::string_view name, PyObject* value, bool& handled);
    // Turns a caught program error into the pending Python exception.
    virtual void HandleException(const std::exception_ptr& error);

    // "<%s %s>" with the type name and the adapted object's class name, or
    // "<%s None>".
    virtual std::string Representation() const;
};

// The list of live wrappers, found by their adapted object through a table
// of its own (open addressing, the adapted object and its wrapper side by side
// in one slot), so that a lookup reads few slots, however many wrappers live.
// An object has at most one wrapper in the list: a later one takes the place.
// It does not own its entries.
class TAdapterList {
public:
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    TPyAdapterBase* Items(int32_t i) const { return entries_[static_cast<size_t>(i)].adapter; }
    void Add(TPyAdapterBase* adapter);
    void Remove(TPyAdapterBase* adapter);
    bool Includes(TPyAdapterBase* adapter) const;
    TPyAdapterBase* FindByAdaptedObject(const TObject* object) const;

private:
    struct Entry {
        const TObject* key = nullptr;  // nil: a free slot
        TPyAdapterBase* adapter = nullptr;
    };
    size_t HomeOf(const TObject* key) const;
    size_t SlotOf(const TObject* key) const;
    void Place(const Entry& entry);
    void EraseSlot(size_t slot);
    void Rehash(size_t capacity);

    std::vector<Entry> entries_;  // in the order added; the key each was filed under
    std::vector<Entry> slots_;    // 2^slotBits_ long, at most half used
    size_t slotBits_ = 0;
    size_t used_ = 0;
};

class TPyAdapterFactory {
public:
    TPyAdapterFactory() = default;
    TPyAdapterFactory(const TPyAdapterFactory&) = delete;
    TPyAdapterFactory& operator=(const TPyAdapterFactory&) = delete;
    ~TPyAdapterFactory();

    // None for nil; the live wrapper of the element, else a new one.
    pybind11::object GetAdapter(TObject* element, bool owns = false);
    // Raises "no adapter registered for class %s" when no type serves the
    // element's class.
    pybind11::object CreateAdapter(TObject* element, bool owns);
    // The type of the nearest registered class on the way to the root.
    PyTypeObject* FindType(TClass cls) const;
    void RegisterClassType(TClass cls, PyTypeObject* type);
    // The classes served and their types, in registration order; setting
    // them replaces every registration (tests that bring types of their own).
    using TRegistrations = std::vector<std::pair<TClass, PyTypeObject*>>;
    TRegistrations Registrations() const;
    void SetRegistrations(const TRegistrations& registrations);
    // A new wrapper of the type without an adapted object (not in the list).
    pybind11::object CreateEmptyAdapter(PyTypeObject* type);
    // nil for None; ValueError for a value that is no wrapper.
    TObject* GetAdaptedObject(PyObject* value) const;
    void RemoveAdapter(TPyAdapterBase* adapter);
    // Takes every wrapper out of the list, last first; the wrappers live on.
    void Clear();

    bool GetCacheWrappers() const { return cacheWrappers_; }
    void SetCacheWrappers(bool cache) { cacheWrappers_ = cache; }
    const TAdapterList& Adapters() const { return adapters_; }

private:
    bool cacheWrappers_ = true;
    std::vector<TClass> classes_;
    std::vector<PyTypeObject*> types_;
    TAdapterList adapters_;
};

// The factory of the process. It lives as long as the interpreter: its
// wrappers and types outlive resets of the process state.
TPyAdapterFactory& PyAdapterFactory();

// Creates a body for a new Python object of a registered type.
using TPyAdapterMaker = std::unique_ptr<TPyAdapterBase> (*)();

// Registers a wrapper type: the type (named typeName in module) is made from
// the setup, its instances get bodies from maker, and the factory serves
// wrappedClass with it. The GIL must be held.
PyTypeObject* RegisterAdapterTypeWith(pybind11::module_& module, TClass wrappedClass, const std::string& typeName,
                                      TPyAdapterFactory& factory, TPyAdapterMaker maker, TPyTypeSetup setup);

template <class TWrapper>
PyTypeObject* RegisterAdapterType(pybind11::module_& module, TClass wrappedClass, const std::string& typeName,
                                  TPyAdapterFactory& factory) {
    TPyTypeSetup setup;
    TWrapper::SetupType(setup);
    return RegisterAdapterTypeWith(
        module, wrappedClass, typeName, factory, [] { return std::unique_ptr<TPyAdapterBase>(new TWrapper); },
        std::move(setup));
}

// The body of a Python object when it is a program object, else nil.
TObject* ProgramObjectOf(PyObject* value);

namespace PyAdapter {

// The program's main thread: the thread that started the interpreter (the
// one of the main thread's job queue, automation/rpc/SyncManager.h).
using SyncThread::IsMainThread;
using SyncThread::SetMainThreadToCurrent;
// Raises "Calling Kalmor API (%s) from thread is not allowed" off the main
// thread.
void CheckMainThread(std::string_view tag);
// The same with the tag prefix + name + ")", built only when it fails.
void CheckMainThread(std::string_view prefix, std::string_view name);

// Sets the pending Python exception for a caught program error.
void SetPythonError(const std::exception_ptr& error);
// Raises ELeaveToPythonException when a Python error is pending.
void LeaveIfPythonError();

// The pending Python error as type, value and traceback, normalised and
// taken out of the interpreter (none is pending afterwards); a part Python
// has not is a null handle, the type too when no error was pending.
std::tuple<pybind11::object, pybind11::object, pybind11::object> TakePendingError();

// xonkern.AccessDeniedError and xonkern.OclError (borrowed; nil before the
// module xonkern exists).
PyObject* AccessDeniedError();
PyObject* OclError();
// Adds both exception classes to the module (the engine's xonkern).
void AddErrorClasses(pybind11::module_& xonkern);

// Program errors that are none of the Python kinds are handed to this
// reporter in the classic client (the program's exception reporter).
using TErrorReporter = std::function<void(const std::exception_ptr& error)>;
void SetErrorReporter(TErrorReporter reporter);

// Runs the work of a module function or method in the frame: the Python
// error set and nullptr returned on a program error.
template <class Work>
PyObject* Guard(Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        SetPythonError(std::current_exception());
        return nullptr;
    }
}

// The same for a function bound through pybind11: a program error becomes
// the pending Python error, raised on as pybind11's error_already_set.
template <class Work>
auto GuardBound(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (pybind11::error_already_set&) {
        throw;
    } catch (...) {
        SetPythonError(std::current_exception());
        throw pybind11::error_already_set();
    }
}

// The frame of a wrapper method: the main-thread check with the tag, the
// adapted object required, the work, program errors through the wrapper's
// HandleException. self must be an instance of a type registered for
// TWrapper (or a subclass of it).
template <class TWrapper, class Work>
PyObject* RunMethod(PyObject* self, std::string_view tag, Work&& work) noexcept {
    auto* adapter = static_cast<TWrapper*>(reinterpret_cast<TPyProgramObject*>(self)->body);
    try {
        CheckMainThread(tag);
        adapter->RequireAdaptedObject();
        return work(*adapter);
    } catch (...) {
        adapter->HandleException(std::current_exception());
        return nullptr;
    }
}

}  // namespace PyAdapter

}  // namespace kalmor
