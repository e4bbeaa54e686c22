#pragma once
// The data-access ground both database engines build on: field kinds, column
// definitions, the fields of a dataset's current row, index definitions, the
// component root behind the database interfaces and the error class of the
// data-access layer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Variant.h"

namespace kalmor {

// Errors of datasets, fields and connections that are not the engine's own.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    // True for a conflict with a row that a concurrent transaction holds:
    // the statement was undone as a whole, and a caller that asks for it
    // may run it again (RetryOnLockConflict). The engines raise every other
    // error as it is.
    virtual bool GetLockConflict() const { return false; }
};

// The field kinds of columns, fields and parameters.
enum class TFieldType : uint8_t {
    ftUnknown, ftString, ftWideString, ftSmallint, ftInteger, ftWord, ftLargeint,
    ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes,
    ftBlob, ftMemo, ftGuid, ftVariant
};
const char* FieldTypeName(TFieldType t);

// Whether a column admits no null. An engine may leave it to be worked out
// when it is first read (asking the driver costs it a round trip that most
// readers never need): the answer is then kept, and every copy of the
// definition shares it. Reads and assigns as a bool.
class TKernFieldRequired {
public:
    TKernFieldRequired() = default;
    TKernFieldRequired(bool known) : value_(known) {}
    // Worked out by workOut when first read (it must not raise).
    static TKernFieldRequired WhenRead(std::function<bool()> workOut);

    operator bool() const;

private:
    struct Pending {
        std::function<bool()> WorkOut;
        bool Value = false;
    };
    bool value_ = false;
    std::shared_ptr<Pending> pending_;
};

// One column definition of a dataset.
struct TKernFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int32_t Size = 0;
    TKernFieldRequired Required;
    int32_t FieldNo = 0;  // from 1
};

class TKernFieldDefs {
public:
    int32_t Count() const { return static_cast<int32_t>(defs_.size()); }
    const TKernFieldDef& Items(int32_t i) const;
    // Case-insensitive; nullptr when absent.
    const TKernFieldDef* Find(const std::string& name) const;
    void Add(TKernFieldDef def) { defs_.push_back(std::move(def)); }
    void Clear() { defs_.clear(); }

private:
    std::vector<TKernFieldDef> defs_;
};

// One field of the open dataset: the value of its column in the current row.
class TKernField {
public:
    explicit TKernField(const TKernFieldDef& def) : def_(def) {}

    const std::string& GetFieldName() const { return def_.Name; }
    TFieldType GetDataType() const { return def_.DataType; }
    int32_t GetSize() const { return def_.Size; }
    bool GetRequired() const { return def_.Required; }
    int32_t GetFieldNo() const { return def_.FieldNo; }

    // Null when the column holds no value.
    const Variant& GetValue() const { return value_; }
    // Sets the value of the current row (the dataset must be in edit or
    // insert mode; the dataset checks that).
    void SetValue(const Variant& v);
    bool IsNull() const { return value_.IsEmptyOrNull(); }
    // Null reads as 0, "" and 0.0.
    int32_t AsInteger() const;
    std::string AsString() const;
    double AsFloat() const;
    bool GetModified() const { return modified_; }

    // For the dataset: load the row value without marking a change.
    void Load(const Variant& v) { value_ = v; modified_ = false; }
    // For the dataset: called before a value is changed.
    void SetChangeGuard(std::function<void()> guard) { guard_ = std::move(guard); }

private:
    TKernFieldDef def_;
    Variant value_ = Variant::Null();
    bool modified_ = false;
    std::function<void()> guard_;
};

class TKernFields {
public:
    int32_t Count() const { return static_cast<int32_t>(fields_.size()); }
    TKernField& Fields(int32_t i) const;
    // Case-insensitive; nullptr when absent.
    TKernField* FindField(const std::string& name) const;
    // Raises EDatabaseError "Field '%s' not found" when absent.
    TKernField& FieldByName(const std::string& name) const;
    TKernField& Add(const TKernFieldDef& def);
    void Clear() { fields_.clear(); }

private:
    std::vector<std::unique_ptr<TKernField>> fields_;
};

// One index definition of a table.
struct TKernIndexDef {
    std::string Name;
    std::string Fields;            // field names separated by ";"
    std::string DescFields;
    uint32_t Options = 0;
};
using TKernIndexDefs = std::vector<TKernIndexDef>;

// Root of the components behind the database interfaces (datasets and
// connections). A component asked with FreeNotification tells the other
// component when it is freed.
class TKernComponent {
public:
    TKernComponent() = default;
    TKernComponent(const TKernComponent&) = delete;
    TKernComponent& operator=(const TKernComponent&) = delete;
    virtual ~TKernComponent();

    void FreeNotification(TKernComponent* other);
    void RemoveFreeNotification(TKernComponent* other);
    // Called on `this` when a component it asked for notification is freed.
    virtual void Notification(TKernComponent* freed) { (void)freed; }

private:
    std::vector<TKernComponent*> notify_;
};

// The component behind an IKernDataSet: the pools close it and free it.
class TKernDataSetComponent : public TKernComponent {
public:
    virtual void Close() = 0;
};

// The component behind an IKernDataBase.
class TKernConnectionComponent : public TKernComponent {
public:
    virtual void Close() = 0;
};

}  // namespace kalmor
