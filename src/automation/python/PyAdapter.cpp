/*
 * Turns program objects into Python objects and Python calls back into program calls.
 * RegisterAdapterTypeWith builds a Python type and files its maker under that type; the factory
 * then picks the type by class, allocates the Python object, attaches a body from the maker and
 * lists it by its adapted object. Attribute access goes through the type's slots to the body's
 * virtual methods, and exceptions caught on the way become the pending Python error through
 * SetPythonError. Body and Python object point at each other without counting references, so
 * Dealloc and ObjectFreed must cut these links in a fixed order.
 */
#include "automation/python/PyAdapter.h"

#include <cassert>
#include <deque>
#include <unordered_map>

#include "automation/rpc/SyncManager.h"
#include "base/ProcessValue.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kerncore/KernExceptions.h"
#include "ocl/KernOclError.h"

namespace py = pybind11;

namespace kalmor {

namespace {

// What the engine keeps of a registered wrapper type for the life of the
// interpreter (a type is never unregistered).
struct TAdapterTypeInfo {
    // The maker gives each new Python object its body; CreateEmptyAdapter calls it once per
    // object.
    TPyAdapterMaker maker = nullptr;
    std::string name;
    std::string qualifiedName;
    std::string doc;
    // The Python type keeps pointing into this array, so it must not change or move once the type
    // exists.
    std::vector<PyMethodDef> methods;
};

struct TAdapterTypes {
    // The infos are held by pointer, so a growing map does not move the method tables that Python
    // types refer to.
    std::unordered_map<PyTypeObject*, std::unique_ptr<TAdapterTypeInfo>> byType;
};

constinit ProcessValue<TAdapterTypes> adapterTypes{"automation.AdapterTypes", kKeptOnReset};
constinit ProcessValue<TPyAdapterFactory*> factory{"automation.PyAdapterFactory",
                                                   [] { return new TPyAdapterFactory; }, kKeptOnReset};

// Both pointers stay null until AddErrorClasses runs; each then holds a reference of its own,
// which is not given back here.
struct TErrorClasses {
    PyObject* accessDenied = nullptr;
    PyObject* ocl = nullptr;
};
constinit ProcessValue<TErrorClasses> errorClasses{"automation.PyErrorClasses", kKeptOnReset};

constinit ProcessValue<PyAdapter::TErrorReporter> errorReporter{"automation.PyErrorReporter"};

// Matches the exact type and does not walk its bases, so a Python class derived from a registered
// type gives nullptr.
const TAdapterTypeInfo* InfoOf(PyTypeObject* type) {
    const auto& types = adapterTypes->byType;
    auto it = types.find(type);
    return it == types.end() ? nullptr : it->second.get();
}

// Unchecked cast: a type registered with the getAttr, setAttr, repr or str slot needs a maker
// whose bodies derive from TPyAdapter, and the body must already be attached.
TPyAdapter* AdapterOfSelf(PyObject* self) {
    return static_cast<TPyAdapter*>(reinterpret_cast<TPyProgramObject*>(self)->body);
}

void SetFreedError(const TPyAdapterBase& adapter) {
    PyErr_SetString(PyExc_RuntimeError, Format("the object of this %s was freed", {adapter.TypeName()}).c_str());
}

}  // namespace

// ------------------------------------------------------------ the slots

struct TPyAdapterSlots {
    // The Python object goes on the thread that dropped its last reference;
    // its body (the factory's list, the watch of the object, an owned object)
    // is released on the main thread: at once there, else handed over.
    static void Dealloc(PyObject* self) {
        // The type is read first because self is gone after tp_free, while the type's own
        // reference count still has to be lowered.
        PyTypeObject* type = Py_TYPE(self);
        auto* object = reinterpret_cast<TPyProgramObject*>(self);
        TObject* body = object->body;
        object->body = nullptr;
        // The body is null when CreateEmptyAdapter failed before attaching one; only the Python
        // memory is left to free then.
        if (body) {
            // Marks the body as orphaned at once. Until ReleaseBody runs, the list may still find
            // it, and GetAdapter tells by the null self_ that it must not hand it out.
            static_cast<TPyAdapterBase*>(body)->self_ = nullptr;
            // Off the main thread after the main loop ended the body is kept
            // as it is (Post refuses): touching it there is worse.
            if (PyAdapter::IsMainThread()) ReleaseBody(body);
            else VclSyncManager().Post([body] { ReleaseBody(body); });
        }
        type->tp_free(self);
        // An instance of a type made at run time holds a reference to that type, which is given
        // back here.
        Py_DECREF(type);
    }

    static void ReleaseBody(TObject* body) {
        // The body is removed from the list while it is still whole: the list keeps raw pointers,
        // and Remove reads the body's listPlace_.
        std::unique_ptr<TObject> owned(body);
        auto* adapter = static_cast<TPyAdapterBase*>(body);
        if (adapter->factory_) adapter->factory_->RemoveAdapter(adapter);
        owned.reset();  // frees an owned adapted object; must not raise
    }

    // Asks the wrapper's GetAttrEx first and falls back to the generic lookup, which finds the
    // methods registered with the type. A name that GetAttrEx handles therefore hides a method of
    // the same name.
    static PyObject* GetAttr(PyObject* self, PyObject* name) {
        TPyAdapter* adapter = AdapterOfSelf(self);
        if (!adapter->adapted_) {
            if (adapter->freed_) SetFreedError(*adapter);
            else PyErr_SetString(PyExc_AttributeError, "cannot get attribute on empty adapter");
            return nullptr;
        }
        Py_ssize_t length = 0;
        // The text belongs to the name object and stays valid only as long as that object does, so
        // GetAttrEx must copy what it wants to keep.
        const char* text = PyUnicode_AsUTF8AndSize(name, &length);
        if (!text) return nullptr;
        bool handled = false;
        PyObject* result = nullptr;
        try {
            result = adapter->GetAttrEx(std::string_view(text, static_cast<size_t>(length)), handled);
        } catch (...) {
            adapter->HandleException(std::current_exception());
            return nullptr;
        }
        // A handled nullptr goes back as it is, so GetAttrEx must have left a Python error pending
        // in that case.
        if (handled) return result;
        result = PyObject_GenericGetAttr(self, name);
        // Only a missing attribute gets the uniform message; other errors of the generic lookup
        // pass through unchanged.
        if (!result && PyErr_ExceptionMatches(PyExc_AttributeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_AttributeError, "Unknown attribute \"%U\"", name);
        }
        return result;
    }

    // Python also calls this slot for a del statement, with value null, so an override of
    // SetAttrEx must expect that. Unlike GetAttr there is no generic fallback: a name that
    // SetAttrEx does not handle is refused.
    static int SetAttr(PyObject* self, PyObject* name, PyObject* value) {
        TPyAdapter* adapter = AdapterOfSelf(self);
        if (!adapter->adapted_) {
            if (adapter->freed_) SetFreedError(*adapter);
            else PyErr_SetString(PyExc_AttributeError, "cannot set attribute on empty adapter");
            return -1;
        }
        Py_ssize_t length = 0;
        const char* text = PyUnicode_AsUTF8AndSize(name, &length);
        if (!text) return -1;
        bool handled = false;
        int status = -1;
        try {
            status = adapter->SetAttrEx(std::string_view(text, static_cast<size_t>(length)), value, handled);
        } catch (...) {
            adapter->HandleException(std::current_exception());
            return -1;
        }
        if (handled) return status;
        PyErr_Format(PyExc_AttributeError, "Unknown attribute \"%U\"", name);
        return -1;
    }

    // Serves both repr and str. It does not require an adapted object, so an empty or freed
    // wrapper can still be printed.
    static PyObject* Repr(PyObject* self) {
        return PyAdapter::Guard([&] {
            std::string text = AdapterOfSelf(self)->Representation();
            return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
        });
    }
};

// ------------------------------------------------------------ TPyAdapterBase

TPyAdapterBase::~TPyAdapterBase() {
    // The watch ends before the owned object is freed; otherwise its destroying event would call
    // back into this body in the middle of its destruction.
    CancelAllSubscriptions();
    TObject* object = adapted_;
    adapted_ = nullptr;
    if (owns_ && object) {
        try {
            FreeAdaptedObject(object);
        } catch (...) {
            // A destructor stays silent.
        }
    }
}

void TPyAdapterBase::FreeAdaptedObject(TObject* object) { delete object; }

// Moves the watch from the previous object to the new one. It neither frees the previous object
// nor refiles the wrapper in the factory's list, which keeps the key it was added with.
void TPyAdapterBase::SetAdaptedObject(TObject* object) {
    if (object == adapted_) return;
    CancelAllSubscriptions();
    adapted_ = object;
    freed_ = false;
    // The cast gives null for a null object and for one that cannot be subscribed to. Such an
    // object is not watched, so its end is not noticed here.
    if (auto* publisher = dynamic_cast<TKernSubscribableObject*>(object))
        publisher->AddSubscription(this, KernEventSet({EventDestroying}), 0);
}

void TPyAdapterBase::Receive(TObject* originator, int32_t sentEvent, int32_t) {
    // The originator is compared so that an event from some other object does not detach the
    // wrapper from its present one.
    if (sentEvent == EventDestroying && originator == adapted_ && adapted_) ObjectFreed();
}

void TPyAdapterBase::ObjectFreed() {
    // Out of the list first: its key is the object that is going.
    if (factory_) factory_->RemoveAdapter(this);
    // The pointer and the ownership go together, so the destructor does not free the object a
    // second time; freed_ lets later calls tell a freed object from a wrapper that was empty from
    // the start.
    adapted_ = nullptr;
    owns_ = false;
    freed_ = true;
}

std::string TPyAdapterBase::TypeName() const {
    // self_ is null before CreateEmptyAdapter attaches the body and again after Dealloc, so a body
    // waiting for its release still gets a usable name.
    if (!self_) return "adapter";
    const TAdapterTypeInfo* info = InfoOf(Py_TYPE(self_));
    // A Python class derived from a registered type has no info of its own and reports its own
    // Python name.
    return info ? info->name : std::string(Py_TYPE(self_)->tp_name);
}

py::object TPyAdapterBase::AdapterFor(TObject* element) const {
    // A body made outside a factory uses the factory of the process.
    return (factory_ ? *factory_ : PyAdapterFactory()).GetAdapter(element, false);
}

TObject* TPyAdapterBase::ObjectOf(PyObject* value) const {
    return (factory_ ? *factory_ : PyAdapterFactory()).GetAdaptedObject(value);
}

TObject* TPyAdapterBase::RequireAdaptedObject(const char* what) const {
    if (adapted_) return adapted_;
    // A plain Exception ends as RuntimeError in SetPythonError, while EPyAttributeError below
    // becomes AttributeError, so scripts can tell the two cases apart.
    if (freed_) throw Exception(Format("the object of this %s was freed", {TypeName()}));
    throw EPyAttributeError(Format("%s", {what}));
}

// ------------------------------------------------------------ TPyAdapter

void TPyAdapter::SetupType(TPyTypeSetup& setup) {
    setup.getAttr = true;
    setup.setAttr = true;
    setup.repr = true;
    setup.str = true;
}

// Leaving handled false sends GetAttr on to the generic lookup; the nullptr is not taken for an
// error then.
PyObject* TPyAdapter::GetAttrEx(std::string_view, bool& handled) {
    handled = false;
    return nullptr;
}

int TPyAdapter::SetAttrEx(std::string_view, PyObject*, bool& handled) {
    handled = false;
    return -1;
}

void TPyAdapter::HandleException(const std::exception_ptr& error) { PyAdapter::SetPythonError(error); }

std::string TPyAdapter::Representation() const {
    TObject* object = GetAdaptedObject();
    if (!object) return Format("<%s None>", {TypeName()});
    return Format("<%s %s>", {TypeName(), object->ClassName()});
}

// ------------------------------------------------------------ the list

size_t TAdapterList::HomeOf(const TObject* key) const {
    // Addresses are multiples of 16. Objects made one after the other lie
    // near each other and get slots near each other (a run of lookups reads
    // the table in order, as it reads the objects); the bits above the
    // table's size are folded in, so that strides of the table's size do
    // not pile up on one slot.
    const size_t h = reinterpret_cast<uintptr_t>(key) >> 4;
    // With 16 slots (slotBits_ 4), the addresses 0x100 and 0x200 give h 0x10 and 0x20, whose low
    // four bits are both 0. Folding in h >> 4 gives 0x11 and 0x22, hence slots 1 and 2. The mask
    // requires a power of two as table size.
    return (h ^ (h >> slotBits_) ^ (h >> (2 * slotBits_))) & (slots_.size() - 1);
}

// Returns the slot that holds the key or, when it is absent, the free slot where it belongs, so
// lookup and insertion share it. The table must not be empty, and the loop ends only because Add
// keeps at least half of the slots free.
size_t TAdapterList::SlotOf(const TObject* key) const {
    const size_t mask = slots_.size() - 1;
    size_t slot = HomeOf(key);
    while (slots_[slot].key && slots_[slot].key != key) slot = (slot + 1) & mask;
    return slot;
}

void TAdapterList::Place(const Entry& entry) {
    const size_t slot = SlotOf(entry.key);
    // A key that is already present is overwritten without counting again. Its earlier wrapper
    // stays in entries_ but is no longer found by object.
    if (!slots_[slot].key) ++used_;
    slots_[slot] = entry;
}

// The capacity must be a power of two. Every key is placed anew because its home depends on
// slotBits_ and the mask, which must both be set before the first Place.
void TAdapterList::Rehash(size_t capacity) {
    std::vector<Entry> old = std::move(slots_);
    slots_.assign(capacity, Entry{});
    slotBits_ = 0;
    while ((size_t{1} << slotBits_) < capacity) ++slotBits_;
    used_ = 0;
    for (const Entry& e : old)
        if (e.key) Place(e);
}

void TAdapterList::EraseSlot(size_t slot) {
    // Linear probing without markers: the entries after the gap that would
    // no longer be reached move back into it.
    const size_t mask = slots_.size() - 1;
    slots_[slot] = Entry{};
    --used_;
    // Example: A and B have home 3 and lie in slots 3 and 4, C has home 4 and lies in slot 5.
    // Erasing slot 3 moves B to 3, which makes 4 the gap, then C to 4, and the free slot 6 ends
    // the walk.
    for (size_t next = (slot + 1) & mask; slots_[next].key; next = (next + 1) & mask) {
        const size_t home = HomeOf(slots_[next].key);
        // Whether home lies cyclically in (slot, next]: then the entry stays.
        const bool stays = slot <= next ? (slot < home && home <= next) : (slot < home || home <= next);
        if (stays) continue;
        slots_[slot] = slots_[next];
        slots_[next] = Entry{};
        slot = next;
    }
}

void TAdapterList::Add(TPyAdapterBase* adapter) {
    // A wrapper that already has a place is left alone, even if its adapted object has changed
    // since.
    if (adapter->listPlace_ >= 0) return;
    const Entry entry{adapter->GetAdaptedObject(), adapter};
    adapter->listPlace_ = Count();
    entries_.push_back(entry);
    // A wrapper without an object is counted and listed but gets no slot, since a null key marks a
    // free slot.
    if (!entry.key) return;
    // The table grows before the entry goes in: 16 slots take 8 keys, and the ninth gives 18 > 16
    // and doubles the table to 32.
    if (slots_.empty()) Rehash(16);
    else if ((used_ + 1) * 2 > slots_.size()) Rehash(slots_.size() * 2);
    Place(entry);
}

void TAdapterList::Remove(TPyAdapterBase* adapter) {
    if (!Includes(adapter)) return;
    const auto place = static_cast<size_t>(adapter->listPlace_);
    // The key comes from the entry and not from the adapter, whose adapted object may have been
    // changed after it was added.
    const TObject* key = entries_[place].key;
    if (key) {
        const size_t slot = SlotOf(key);
        // The slot may already belong to a later wrapper of the same object, which must stay
        // findable.
        if (slots_[slot].adapter == adapter) EraseSlot(slot);
    }
    // The last entry takes the place: no scan of the list.
    const Entry last = entries_.back();
    entries_[place] = last;
    last.adapter->listPlace_ = static_cast<int32_t>(place);
    entries_.pop_back();
    // This has to come last: when the adapter is itself the last entry, the line that updates
    // last.adapter has just written its old place back.
    adapter->listPlace_ = -1;
}

// Comparing the entry as well as the range keeps a place that was given by another list from being
// mistaken for one in this list. Remove relies on this and does nothing for a wrapper that is not
// listed.
bool TAdapterList::Includes(TPyAdapterBase* adapter) const {
    const int32_t place = adapter->listPlace_;
    return place >= 0 && place < Count() && entries_[static_cast<size_t>(place)].adapter == adapter;
}

TPyAdapterBase* TAdapterList::FindByAdaptedObject(const TObject* object) const {
    // Null is excluded because it would match a free slot, and an empty table because SlotOf
    // cannot probe it. For an unknown object SlotOf ends at a free slot, whose adapter is null.
    if (!object || slots_.empty()) return nullptr;
    return slots_[SlotOf(object)].adapter;
}

// ------------------------------------------------------------ the factory

TPyAdapterFactory::~TPyAdapterFactory() { Clear(); }

// owns counts only when a new wrapper is made; a wrapper found in the list keeps the ownership it
// has.
py::object TPyAdapterFactory::GetAdapter(TObject* element, bool owns) {
    if (!element) return py::none();
    if (cacheWrappers_) {
        if (TPyAdapterBase* adapter = adapters_.FindByAdaptedObject(element)) {
            if (adapter->GetPyObject()) return py::reinterpret_borrow<py::object>(adapter->GetPyObject());
            // Its Python object went on another thread; the release is on
            // its way here. A new wrapper takes its place.
            adapters_.Remove(adapter);
        }
    }
    return CreateAdapter(element, owns);
}

py::object TPyAdapterFactory::CreateAdapter(TObject* element, bool owns) {
    assert(element);
    // The type is looked up before anything is created, so for an unserved class the element stays
    // with the caller even when owns is true.
    PyTypeObject* type = FindType(element->ClassType());
    if (!type) throw Exception(Format("no adapter registered for class %s", {element->ClassName()}));
    py::object holder = CreateEmptyAdapter(type);
    auto* adapter = static_cast<TPyAdapterBase*>(reinterpret_cast<TPyProgramObject*>(holder.ptr())->body);
    // The object is set before the wrapper is listed, since Add files it under that object.
    // Ownership follows only after the watch is in place: if that raises, dropping the holder does
    // not free the element.
    adapter->SetAdaptedObject(element);
    adapter->owns_ = owns;
    if (cacheWrappers_) adapters_.Add(adapter);
    return holder;
}

py::object TPyAdapterFactory::CreateEmptyAdapter(PyTypeObject* type) {
    const TAdapterTypeInfo* info = InfoOf(type);
    if (!info) throw EPyValueError("adapter is no program object");
    // tp_alloc returns zeroed memory, so body is null until it is attached and Dealloc can run at
    // any point from here.
    PyObject* self = type->tp_alloc(type, 0);
    if (!self) throw py::error_already_set();
    // The holder owns the new reference at once; if the maker raises or returns null, the Python
    // object is freed on the way out.
    auto holder = py::reinterpret_steal<py::object>(self);
    std::unique_ptr<TPyAdapterBase> body = info->maker();
    if (!body) throw EPyValueError("adapter is no TPyAdapter");
    TPyAdapterBase* adapter = body.get();
    reinterpret_cast<TPyProgramObject*>(self)->body = body.release();
    // Not counted as a reference: a counted one would keep the Python object alive for ever, since
    // the body goes only when that object does.
    adapter->self_ = self;
    adapter->factory_ = this;
    return holder;
}

PyTypeObject* TPyAdapterFactory::FindType(TClass cls) const {
    // The outer loop climbs the class chain, so the nearest class wins whatever the order of
    // registration: with A and B registered, B below A, a class below B gets the type of B.
    for (TClass c = cls; c; c = c->Parent) {
        for (size_t i = 0; i < classes_.size(); ++i)
            if (classes_[i] == c) return types_[i];
    }
    return nullptr;
}

// classes_ and types_ run in parallel, one index for both. Registering a class again replaces its
// type in place and affects only wrappers made later.
void TPyAdapterFactory::RegisterClassType(TClass cls, PyTypeObject* type) {
    for (size_t i = 0; i < classes_.size(); ++i) {
        if (classes_[i] == cls) {
            types_[i] = type;
            return;
        }
    }
    classes_.push_back(cls);
    types_.push_back(type);
}

TPyAdapterFactory::TRegistrations TPyAdapterFactory::Registrations() const {
    TRegistrations result;
    for (size_t i = 0; i < classes_.size(); ++i) result.emplace_back(classes_[i], types_[i]);
    return result;
}

void TPyAdapterFactory::SetRegistrations(const TRegistrations& registrations) {
    classes_.clear();
    types_.clear();
    // Goes through RegisterClassType, so of two entries for the same class the later type counts.
    for (const auto& [cls, type] : registrations) RegisterClassType(cls, type);
}

TObject* TPyAdapterFactory::GetAdaptedObject(PyObject* value) const {
    if (!value || value == Py_None) return nullptr;
    TObject* body = ProgramObjectOf(value);
    // ProgramObjectOf also gives null for a registered type whose body is missing, so that case
    // ends in the same ValueError.
    if (!body) throw EPyValueError(Format("adapter is no program object (%s)", {Py_TYPE(value)->tp_name}));
    // A program object need not be a wrapper, so its class is checked before the static cast.
    if (!body->InheritsFrom(TPyAdapterBase::StaticClass())) throw EPyValueError("adapter is no TPyAdapter");
    auto* adapter = static_cast<TPyAdapterBase*>(body);
    return adapter->RequireAdaptedObject();
}

void TPyAdapterFactory::RemoveAdapter(TPyAdapterBase* adapter) { adapters_.Remove(adapter); }

void TPyAdapterFactory::Clear() {
    while (adapters_.Count() > 0) adapters_.Remove(adapters_.Items(adapters_.Count() - 1));
}

TPyAdapterFactory& PyAdapterFactory() { return **factory; }

// ------------------------------------------------------------ registration

PyTypeObject* RegisterAdapterTypeWith(py::module_& module, TClass wrappedClass, const std::string& typeName,
                                      TPyAdapterFactory& adapterFactory, TPyAdapterMaker maker,
                                      TPyTypeSetup setup) {
    // Built on the heap before the type, because the type refers to the method table for as long
    // as it lives; moving the pointer into the map later leaves that table where it is.
    auto info = std::make_unique<TAdapterTypeInfo>();
    info->maker = maker;
    info->name = typeName;
    info->qualifiedName = py::cast<std::string>(module.attr("__name__")) + "." + typeName;
    info->doc = setup.doc;
    info->methods = std::move(setup.methods);
    // The closing entry must be added before data() is taken below, as a growing vector may move
    // its contents.
    info->methods.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});

    std::vector<PyType_Slot> slots;
    slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(&TPyAdapterSlots::Dealloc)});
    if (setup.getAttr) slots.push_back({Py_tp_getattro, reinterpret_cast<void*>(&TPyAdapterSlots::GetAttr)});
    if (setup.setAttr) slots.push_back({Py_tp_setattro, reinterpret_cast<void*>(&TPyAdapterSlots::SetAttr)});
    if (setup.repr) slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&TPyAdapterSlots::Repr)});
    if (setup.str) slots.push_back({Py_tp_str, reinterpret_cast<void*>(&TPyAdapterSlots::Repr)});
    for (const PyType_Slot& slot : setup.slots) slots.push_back(slot);
    slots.push_back({Py_tp_methods, info->methods.data()});
    if (!info->doc.empty()) slots.push_back({Py_tp_doc, const_cast<char*>(info->doc.c_str())});
    slots.push_back({0, nullptr});

    PyType_Spec spec{};
    spec.name = info->qualifiedName.c_str();
    spec.basicsize = static_cast<int>(sizeof(TPyProgramObject));
    spec.itemsize = 0;
    // Python code cannot call the type to create an instance, so objects of it come from
    // CreateEmptyAdapter with a body attached.
    spec.flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | (setup.baseType ? Py_TPFLAGS_BASETYPE : 0);
    spec.slots = slots.data();
    PyObject* created = PyType_FromSpec(&spec);
    if (!created) throw py::error_already_set();
    auto* type = reinterpret_cast<PyTypeObject*>(created);
    // Must be filed before the first instance is made: CreateEmptyAdapter and ProgramObjectOf
    // accept only types found here.
    adapterTypes->byType[type] = std::move(info);
    adapterFactory.RegisterClassType(wrappedClass, type);
    // The steal hands over the reference from PyType_FromSpec, and the module keeps one of its
    // own. The returned pointer is borrowed.
    module.add_object(typeName.c_str(), py::reinterpret_steal<py::object>(created));
    return type;
}

// The type test comes before the cast, since only objects of registered types have the layout of
// TPyProgramObject.
TObject* ProgramObjectOf(PyObject* value) {
    if (!value || !InfoOf(Py_TYPE(value))) return nullptr;
    return reinterpret_cast<TPyProgramObject*>(value)->body;
}

// ------------------------------------------------------------ PyAdapter

void PyAdapter::CheckMainThread(std::string_view tag) {
    if (!IsMainThread())
        throw Exception(Format("Calling Kalmor API (%s) from thread is not allowed", {std::string(tag)}));
}

void PyAdapter::CheckMainThread(std::string_view prefix, std::string_view name) {
    if (!IsMainThread()) CheckMainThread(std::string(prefix) + std::string(name) + ")");
}

namespace {
void SetError(PyObject* kind, const std::string& message) {
    PyErr_SetString(kind, Translate(message).c_str());
}

void Report(const std::exception_ptr& error) {
    // Outside the classic client nothing is reported, and a reporter that was not set is skipped;
    // the Python error is set in either case.
    if (glbProjekt::IsNonClassicClient()) return;
    if (const auto& reporter = *errorReporter) reporter(error);
}
}  // namespace

// Rethrows the error to sort it by type. The handlers run from derived to base, as the first match
// wins: EPyUnicodeError has none of its own and becomes ValueError through EPyValueError. Every
// branch leaves a Python error pending, which callers need before they return nullptr or -1.
void PyAdapter::SetPythonError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ELeaveToPythonException&) {
        // Python treats a failing result without a pending error as a fault of its own, so one is
        // set when the expected error is missing.
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "Python error expected but none is set");
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (py::builtin_exception& e) {
        e.set_error();
    } catch (const EPyAttributeError& e) {
        SetError(PyExc_AttributeError, e.what());
    } catch (const EPyValueError& e) {
        SetError(PyExc_ValueError, e.what());
    } catch (const EPyIndexError& e) {
        SetError(PyExc_IndexError, e.what());
    } catch (const EPyError& e) {
        SetError(PyExc_RuntimeError, e.what());
    } catch (const ExonMemberRightError& e) {
        // The fallback applies until AddErrorClasses has run. The Python error is already pending
        // when the reporter is called.
        SetError(AccessDeniedError() ? AccessDeniedError() : PyExc_RuntimeError, e.what());
        Report(error);
    } catch (const EXonReadCheckException& e) {
        SetError(AccessDeniedError() ? AccessDeniedError() : PyExc_RuntimeError, e.what());
        Report(error);
    } catch (const EKernOCLError& e) {
        SetError(OclError() ? OclError() : PyExc_RuntimeError, e.what());
        Report(error);
    } catch (const EKernOCLAbort& e) {
        SetError(OclError() ? OclError() : PyExc_RuntimeError, e.what());
        Report(error);
    } catch (const std::exception& e) {
        SetError(PyExc_RuntimeError, e.what());
        Report(error);
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "unknown program error");
    }
}

void PyAdapter::LeaveIfPythonError() {
    if (PyErr_Occurred()) throw ELeaveToPythonException();
}

std::tuple<py::object, py::object, py::object> PyAdapter::TakePendingError() {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    // Fetching clears the pending error and passes three references to the caller, which the
    // steals take over. Normalising then makes value an instance of type, even if only a message
    // was set.
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    return {py::reinterpret_steal<py::object>(type), py::reinterpret_steal<py::object>(value),
            py::reinterpret_steal<py::object>(traceback)};
}

PyObject* PyAdapter::AccessDeniedError() { return errorClasses->accessDenied; }
PyObject* PyAdapter::OclError() { return errorClasses->ocl; }

void PyAdapter::AddErrorClasses(py::module_& xonkern) {
    TErrorClasses& classes = *errorClasses;
    // The classes are created once and reused for a later module, so that except clauses that hold
    // the earlier classes still match.
    if (!classes.accessDenied) {
        classes.accessDenied = PyErr_NewException("xonkern.AccessDeniedError", PyExc_RuntimeError, nullptr);
        classes.ocl = PyErr_NewException("xonkern.OclError", PyExc_RuntimeError, nullptr);
        if (!classes.accessDenied || !classes.ocl) throw py::error_already_set();
    }
    // Borrowing adds a reference for the module, and errorClasses keeps its own for
    // SetPythonError.
    xonkern.add_object("AccessDeniedError", py::reinterpret_borrow<py::object>(classes.accessDenied));
    xonkern.add_object("OclError", py::reinterpret_borrow<py::object>(classes.ocl));
}

void PyAdapter::SetErrorReporter(TErrorReporter reporter) { *errorReporter = std::move(reporter); }

}  // namespace kalmor
