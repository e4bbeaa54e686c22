/*
 * Turns the JSON text of an automation client into the argument values of a dialog, and the
 * dialog's values back into JSON. Reading is strict: the first broken rule throws, so a caller
 * gets a complete set of values or none. Writing is lenient: interfaces shrink to ids, and kinds
 * without a JSON counterpart go out as text.
 */
#include "automation/rpc/DialogArgumentText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

#include "automation/rpc/XonObjectAdapter.h"
#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"

namespace kalmor {
namespace {

using json = nlohmann::json;

[[noreturn]] void Refuse(const std::string& why) { throw Exception("Dialogargumente: " + why); }

// Plain ASCII ranges keep the test independent of the locale; an umlaut fails because its UTF-8
// bytes lie outside them.
bool IsKeyName(const std::string& key) {
    return !key.empty() && key.size() <= kMaxDialogArgumentKeyLength &&
           std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
           });
}

json IdOf(TKernObject* object) {
    return object && object->GetId() ? json(object->GetId()->AsInteger()) : json(nullptr);
}

// An interface the dialog answered: the ids of a list's objects, the id of
// an object, else null.
json InterfaceJson(const InterfacePtr<IInterface>& intf) {
    if (!intf) return nullptr;
    // A failure here, even halfway through the list, drops the ids gathered so far and falls
    // through to the attempt as a single object.
    try {
        if (TKernObjectList* list = AdaptedList(intf.get())) {
            json ids = json::array();
            for (int i = 0; i < list->Count(); ++i) ids.push_back(IdOf(list->GetKernObject(i)));
            return ids;
        }
    } catch (const std::exception&) {
    }
    try {
        return IdOf(AdaptedBusinessObject(intf.get()));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

InterfacePtr<TDialogValues> ReadDialogArguments(const std::string& text) {
    if (text.size() > kMaxDialogArgumentText) Refuse("der Text ist zu lang");
    // With exceptions switched off, malformed text yields a discarded value, so it gets the same
    // refusal as valid JSON that is no object.
    const json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) Refuse("kein JSON-Objekt");
    if (parsed.size() > kMaxDialogArgumentKeys) Refuse("zu viele Schlüssel");
    InterfacePtr<TDialogValues> values(new TDialogValues);
    for (const auto& [key, value] : parsed.items()) {
        if (!IsKeyName(key)) Refuse("ungültiger Schlüssel");
        if (values->Exists(key)) Refuse("Schlüssel \"" + key + "\" doppelt");
        if (value.is_string()) {
            const std::string& s = value.get_ref<const std::string&>();
            // The limit counts UTF-8 bytes, not characters: "ü" takes two.
            if (s.size() > kMaxDialogArgumentValue) Refuse("der Wert von \"" + key + "\" ist zu lang");
            values->SetItem(key, Variant(s));
        } else if (value.is_boolean()) {
            values->SetItem(key, Variant(value.get<bool>()));
        } else if (value.is_number_integer()) {
            // Without this check 9223372036854775808 would wrap to a negative number in the signed
            // conversion below.
            if (value.is_number_unsigned() &&
                value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                Refuse("der Wert von \"" + key + "\" ist zu gross");
            const int64_t i = value.get<int64_t>();
            // The smallest fitting kind is chosen: 2147483647 becomes an Int32, 2147483648 an
            // Int64.
            if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
                values->SetItem(key, Variant(static_cast<int32_t>(i)));
            else
                values->SetItem(key, Variant(i));
        } else if (value.is_null()) {
            values->SetItem(key, Variant::Null());
        } else {
            // Fractions, arrays and nested objects end here; 1.0 does too, since it parses as a
            // floating-point number.
            Refuse("der Wert von \"" + key + "\" ist kein Text, Wahrheitswert oder ganze Zahl");
        }
    }
    return values;
}

std::string WriteDialogArguments(const TDialogValues& values) {
    json out = json::object();
    auto& named = const_cast<TDialogValues&>(values);
    for (const std::string& key : values.Names()) {
        const Variant v = named.Item(key);
        switch (v.Kind()) {
            case VarKind::Empty:
            case VarKind::Null: out[key] = nullptr; break;
            case VarKind::Boolean: out[key] = v.AsBoolean(); break;
            // 64 signed bits hold the whole UInt32 range, so 4294967295 stays positive.
            case VarKind::Int32:
            case VarKind::Int64:
            case VarKind::UInt32: out[key] = v.AsInt64(); break;
            case VarKind::Interface: out[key] = InterfaceJson(v.AsInterface()); break;
            default: out[key] = v.AsString(); break;
        }
    }
    // Invalid UTF-8 in a value is replaced by U+FFFD; the default handler would throw and lose the
    // whole answer.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace kalmor
