#pragma once
// What the parameters of both engines share: reference counting, the typed
// getters (the value read as a variant and converted) and the typed setters
// (the argument converted to a variant and stored with the field kind it
// stands for). An engine's parameter supplies the value, the name, the kind
// and the store.
#include "kerncore/KernInterfaced.h"
#include "persistence/db/KernDBInterfaces.h"

namespace kalmor {

class TKernParameter : public TKernRefCountedObject, public IKernParameter {
    KERN_CLASS(TKernParameter, TKernRefCountedObject)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override;
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }

    // Records the field kind variant.
    void SetValue(const Variant& value) override { Store(value, TFieldType::ftVariant); }
    Currency GetAsBCD() override { return GetValue().AsCurrency(); }
    bool GetAsBoolean() override { return GetValue().AsBoolean(); }
    double GetAsFloat() override { return GetValue().AsDouble(); }
    Currency GetAsCurrency() override { return GetValue().AsCurrency(); }
    TDateTime GetAsDateTime() override { return GetValue().AsDateTime(); }
    int32_t GetAsInteger() override { return GetValue().AsInteger(); }
    // Null reads as the empty text.
    std::string GetAsString() override;
    std::string GetAsMemo() override { return GetAsString(); }
    bool IsNull() override { return GetValue().IsEmptyOrNull(); }
    void SetAsBCD(Currency value) override { Store(Variant(value), TFieldType::ftBCD); }
    void SetAsBlob(const std::string& bytes) override { Store(Variant(bytes), TFieldType::ftBlob); }
    void SetAsBoolean(bool value) override { Store(Variant(value), TFieldType::ftBoolean); }
    void SetAsCurrency(Currency value) override { Store(Variant(value), TFieldType::ftCurrency); }
    void SetAsDate(TDateTime value) override { Store(Variant::FromDateTime(value), TFieldType::ftDate); }
    void SetAsDateTime(TDateTime value) override { Store(Variant::FromDateTime(value), TFieldType::ftDateTime); }
    void SetAsFloat(double value) override { Store(Variant(value), TFieldType::ftFloat); }
    void SetAsInteger(int32_t value) override { Store(Variant(value), TFieldType::ftInteger); }
    void SetAsMemo(const std::string& value) override { Store(Variant(value), TFieldType::ftMemo); }
    // An empty text is stored as an empty text.
    void SetAsString(const std::string& value) override { Store(Variant(value), TFieldType::ftString); }
    void SetAsSmallInt(int16_t value) override { Store(Variant(static_cast<int32_t>(value)), TFieldType::ftSmallint); }
    void SetAsTime(TDateTime value) override { Store(Variant::FromDateTime(value), TFieldType::ftTime); }
    void SetAsWord(uint16_t value) override { Store(Variant(static_cast<int32_t>(value)), TFieldType::ftWord); }
    void SetAsWideString(const std::string& value) override { Store(Variant(value), TFieldType::ftString); }

protected:
    // Stores the value (empty becomes null) and records the kind.
    virtual void Store(const Variant& value, TFieldType kind) = 0;
};

}  // namespace kalmor
