/*
 * Keeps a dataset's column definitions and current-row fields, and links components so that each
 * hears when the other is freed. A field copies its definition when it is added, and the copy
 * still shares a required answer not yet worked out. Lookups by index raise on a bad index, while
 * lookups by name scan in order and take the first match. A change through SetValue passes the
 * guard and marks the field modified, which Load does not do.
 */
#include "persistence/db/KernDataFields.h"

#include <algorithm>

#include "base/Text.h"

namespace kalmor {

const char* FieldTypeName(TFieldType t) {
    switch (t) {
    case TFieldType::ftUnknown: return "Unknown";
    case TFieldType::ftString: return "String";
    case TFieldType::ftWideString: return "WideString";
    case TFieldType::ftSmallint: return "Smallint";
    case TFieldType::ftInteger: return "Integer";
    case TFieldType::ftWord: return "Word";
    case TFieldType::ftLargeint: return "Largeint";
    case TFieldType::ftBoolean: return "Boolean";
    case TFieldType::ftFloat: return "Float";
    case TFieldType::ftCurrency: return "Currency";
    case TFieldType::ftBCD: return "BCD";
    case TFieldType::ftDate: return "Date";
    case TFieldType::ftTime: return "Time";
    case TFieldType::ftDateTime: return "DateTime";
    case TFieldType::ftBytes: return "Bytes";
    case TFieldType::ftBlob: return "Blob";
    case TFieldType::ftMemo: return "Memo";
    case TFieldType::ftGuid: return "Guid";
    case TFieldType::ftVariant: return "Variant";
    }
    // Reached only by a value outside the enumerators, such as one cast from a number. With no
    // default label, a compiler can warn when a new kind has no case.
    return "?";
}

TKernFieldRequired TKernFieldRequired::WhenRead(std::function<bool()> workOut) {
    TKernFieldRequired r;
    // Copies of the result copy this pointer, so the first read through one of them settles the
    // answer for the others.
    r.pending_ = std::make_shared<Pending>();
    r.pending_->WorkOut = std::move(workOut);
    return r;
}

TKernFieldRequired::operator bool() const {
    if (!pending_) return value_;
    if (pending_->WorkOut) {
        // Once for every copy: the question goes before it is asked, so that
        // it is never asked twice.
        const std::function<bool()> workOut = std::move(pending_->WorkOut);
        pending_->WorkOut = nullptr;
        // A read made while workOut runs finds no question left and gets false. If workOut raised,
        // false would stay as the answer.
        pending_->Value = workOut();
    }
    return pending_->Value;
}

const TKernFieldDef& TKernFieldDefs::Items(int32_t i) const {
    if (i < 0 || i >= Count()) throw EDatabaseError(Format("Field definition index out of range (%d)", {i}));
    return defs_[static_cast<size_t>(i)];
}

const TKernFieldDef* TKernFieldDefs::Find(const std::string& name) const {
    for (const auto& d : defs_)
        if (text::SameText(d.Name, name)) return &d;
    return nullptr;
}

void TKernField::SetValue(const Variant& v) {
    // The guard runs before anything is touched: if it raises, the old value and the modified flag
    // stay as they were.
    if (guard_) guard_();
    value_ = v.IsEmpty() ? Variant::Null() : v;
    modified_ = true;
}

int32_t TKernField::AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
std::string TKernField::AsString() const { return IsNull() ? std::string() : value_.AsString(); }
double TKernField::AsFloat() const { return IsNull() ? 0.0 : value_.AsDouble(); }

TKernField& TKernFields::Fields(int32_t i) const {
    if (i < 0 || i >= Count()) throw EDatabaseError(Format("Field index out of range (%d)", {i}));
    return *fields_[static_cast<size_t>(i)];
}

TKernField* TKernFields::FindField(const std::string& name) const {
    for (const auto& f : fields_)
        if (text::SameText(f->GetFieldName(), name)) return f.get();
    return nullptr;
}

TKernField& TKernFields::FieldByName(const std::string& name) const {
    TKernField* f = FindField(name);
    if (!f) throw EDatabaseError(Format("Field '%s' not found", {name}));
    return *f;
}

TKernField& TKernFields::Add(const TKernFieldDef& def) {
    // Each field has its own allocation, so references handed out earlier stay valid when the
    // vector grows; Clear ends them.
    fields_.push_back(std::make_unique<TKernField>(def));
    return *fields_.back();
}

TKernComponent::~TKernComponent() {
    // The list is moved out first, so a Notification that calls back into this object cannot
    // disturb the loop. Derived parts are already destroyed here, so receivers should use the
    // pointer for comparison only.
    auto others = std::move(notify_);
    for (TKernComponent* c : others) {
        // The back link goes first, so that the other component does not later call this freed
        // one.
        c->RemoveFreeNotification(this);
        c->Notification(this);
    }
}

void TKernComponent::FreeNotification(TKernComponent* other) {
    if (!other || other == this) return;
    if (std::find(notify_.begin(), notify_.end(), other) == notify_.end()) notify_.push_back(other);
    // Both ends forget each other when either is freed.
    if (std::find(other->notify_.begin(), other->notify_.end(), this) == other->notify_.end())
        other->notify_.push_back(this);
}

void TKernComponent::RemoveFreeNotification(TKernComponent* other) {
    notify_.erase(std::remove(notify_.begin(), notify_.end(), other), notify_.end());
}

}  // namespace kalmor
