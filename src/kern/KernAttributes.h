#pragma once
// The basic attribute value types: text, whole numbers with their ranged
// kinds, floating point, fixed-point money, binary data with its stream, and
// points in time. Number, currency and date texts follow the user's locale
// settings (platform/FormatSettings.h).
//
// KernAttributes.h: the basic value types (TBAString, TBAInteger with
// TBAByte/TBAShortInt/TBASmallInt/TBAWord, TBAFloat, TBACurrency, TBABlob/TBABlobContent with
// TKernBlobStream, TBADateTime/TBADate/TBATime). Texts go through platform/LocaleText.h; text
// comparison through platform/LocaleCompare.h. KALMOR_ATTRIBUTE_CREATE(T) gives a concrete
// attribute class its virtual constructor.
//
// All these types register their type names at registry start level KernStartAttributeTypes
// (StartKernAttributeModules; tests of the registries themselves call StopKernAttributeModules
// first).
#include <cstdint>
#include <memory>
#include <string>

#include "base/Variant.h"
#include "kern/KernMember.h"

// The virtual constructor of a concrete attribute class.
#define KALMOR_ATTRIBUTE_CREATE(T)                                              \
    ::kalmor::TKernBusinessElement* Create(::kalmor::TKernElement* owningElement) const override { \
        return new T(owningElement);                                            \
    }

namespace kalmor {

// True when the attribute has member run-time info that allows null (a
// free-standing attribute has none).
bool KernAttributeAllowsNull(TKernAttribute* attribute);

// Compares two texts by one of the text compare types: ctDefault with the
// given default (the user's locale, case-insensitive, or also ignoring
// accents), ctAsAnsiText case-insensitively in the locale, ctAsString by
// character code, ctAsText by character code with A to Z folded,
// ctAsAnsiString case-sensitively in the locale. False for any other type.
bool KernIsTextCompareType(TKernCompareType kind);
bool KernCompareTexts(TKernCompareType kind, const std::string& a, const std::string& b, bool defaultIgnoresAccents,
                      int& result);

// ---- text ----

class TBAString : public TKernAttribute {
    KERN_CLASS(TBAString, TKernAttribute)
public:
    KALMOR_ATTRIBUTE_CREATE(TBAString)
    explicit TBAString(TKernElement* owningElement);
    TBAString(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    virtual std::string GetAsString();
    virtual void SetAsString(const std::string& value);

    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
    void Assign(TKernElement* source) override;
    bool ValidateCharacter(char32_t c, int representation) override;
    bool ValidateString(const std::string& value, int representation) override;
    Variant GetAsVariant() override;
    void SetAsVariant(const Variant& value) override;

protected:
    // The stored text as representation 1 shows it; variants alter it.
    virtual std::string ShownText(const std::string& stored) const { return stored; }
    // Stores a text: the immutability check, the no-change rule against the
    // shown text, then the change signal.
    void StoreText(const std::string& value);
    const std::string& StoredText() const { return value_; }

private:
    std::string value_;
};

// ---- numbers ----

class TBANumeric : public TKernAttribute {
    KERN_CLASS(TBANumeric, TKernAttribute)
public:
    using TKernAttribute::TKernAttribute;
    virtual double GetAsFloat() = 0;
    virtual void SetAsInteger(int32_t value) = 0;
};

class TBAInteger : public TBANumeric {
    KERN_CLASS(TBAInteger, TBANumeric)
public:
    KALMOR_ATTRIBUTE_CREATE(TBAInteger)
    explicit TBAInteger(TKernElement* owningElement);
    TBAInteger(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    // Accepts everything here; the ranged kinds raise
    // "%s: Value outside range, range is %d to %d. Attempted to set %d".
    virtual void CheckRange(int32_t value);
    virtual int32_t GetAsInteger();
    void SetAsInteger(int32_t value) override;
    double GetAsFloat() override;

    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
    void Assign(TKernElement* source) override;
    bool ValidateCharacter(char32_t c, int representation) override;
    bool ValidateString(const std::string& value, int representation) override;
    Variant GetAsVariant() override;
    void SetAsVariant(const Variant& value) override;

protected:
    // Raises the range message when value is outside lo..hi.
    void CheckRangeBetween(int32_t value, int32_t lo, int32_t hi);

private:
    int32_t value_ = 0;
};

class TBASmallInt : public TBAInteger {
    KERN_CLASS(TBASmallInt, TBAInteger)
public:
    KALMOR_ATTRIBUTE_CREATE(TBASmallInt)
    using TBAInteger::TBAInteger;
    void CheckRange(int32_t value) override { CheckRangeBetween(value, -32768, 32767); }
};

class TBAShortInt : public TBASmallInt {
    KERN_CLASS(TBAShortInt, TBASmallInt)
public:
    KALMOR_ATTRIBUTE_CREATE(TBAShortInt)
    using TBASmallInt::TBASmallInt;
    void CheckRange(int32_t value) override { CheckRangeBetween(value, -128, 127); }
};

class TBAWord : public TBAInteger {
    KERN_CLASS(TBAWord, TBAInteger)
public:
    KALMOR_ATTRIBUTE_CREATE(TBAWord)
    using TBAInteger::TBAInteger;
    void CheckRange(int32_t value) override { CheckRangeBetween(value, 0, 65535); }
};

class TBAByte : public TBAWord {
    KERN_CLASS(TBAByte, TBAWord)
public:
    KALMOR_ATTRIBUTE_CREATE(TBAByte)
    using TBAWord::TBAWord;
    void CheckRange(int32_t value) override { CheckRangeBetween(value, 0, 255); }
};

class TBAFloat : public TBANumeric {
    KERN_CLASS(TBAFloat, TBANumeric)
public:
    KALMOR_ATTRIBUTE_CREATE(TBAFloat)
    explicit TBAFloat(TKernElement* owningElement);
    TBAFloat(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    double GetAsFloat() override;
    virtual void SetAsFloat(double value);
    void SetAsInteger(int32_t value) override { SetAsFloat(value); }

    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
    void Assign(TKernElement* source) override;
    bool ValidateCharacter(char32_t c, int representation) override;
    bool ValidateString(const std::string& value, int representation) override;
    Variant GetAsVariant() override;
    void SetAsVariant(const Variant& value) override;

private:
    double value_ = 0.0;
};

// Money: the amount times 10,000 in 64 bits (four decimals, exact).
class TBACurrency : public TBANumeric {
    KERN_CLASS(TBACurrency, TBANumeric)
public:
    KALMOR_ATTRIBUTE_CREATE(TBACurrency)
    explicit TBACurrency(TKernElement* owningElement);
    TBACurrency(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    virtual Currency GetAsCurrency();
    void SetAsCurrency(Currency value);
    double GetAsFloat() override;
    virtual void SetAsFloat(double value);
    void SetAsInteger(int32_t value) override;

    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
    void Assign(TKernElement* source) override;
    bool ValidateCharacter(char32_t c, int representation) override;
    bool ValidateString(const std::string& value, int representation) override;
    Variant GetAsVariant() override;
    void SetAsVariant(const Variant& value) override;

protected:
    // The stored value, whether null or not.
    Currency StoredValue() const { return value_; }

private:
    Currency value_{};
};

// ---- binary data ----

class TKernBlobStream;

class TBABlob : public TKernAttribute {
    KERN_CLASS(TBABlob, TKernAttribute)
public:
    KALMOR_ATTRIBUTE_CREATE(TBABlob)
    explicit TBABlob(TKernElement* owningElement);
    TBABlob(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    // Representation 1 is the byte string (a null blob raises), 2 the content
    // type (empty here; setting it is ignored).
    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
    void Assign(TKernElement* source) override;
    void SetToNull() override;

    // Mode 0 read, 1 write (empties the value at once), 2 read and write.
    std::unique_ptr<TKernBlobStream> CreateBlobStream(int mode);

    // The bytes without any check (persistence and the stream).
    std::string& InternalBytes() { return bytes_; }

protected:
    virtual std::string GetContentType() { return {}; }
    virtual void SetContentType(const std::string&) {}
    void StoreBytes(const std::string& value);

private:
    std::string bytes_;
};

class TBABlobContent : public TBABlob {
    KERN_CLASS(TBABlobContent, TBABlob)
public:
    KALMOR_ATTRIBUTE_CREATE(TBABlobContent)
    using TBABlob::TBABlob;
    void SetToNull() override;

protected:
    std::string GetContentType() override { return contentType_; }
    void SetContentType(const std::string& value) override;

private:
    std::string contentType_;
};

// A seekable byte stream over a blob's value. Releasing a stream that wrote
// (Close, or the destructor) signals the change, or makes an empty blob null.
class TKernBlobStream {
public:
    enum Origin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
    TKernBlobStream(TBABlob* blob, int mode);
    ~TKernBlobStream();
    TKernBlobStream(const TKernBlobStream&) = delete;
    TKernBlobStream& operator=(const TKernBlobStream&) = delete;

    int64_t Read(void* buffer, int64_t count);
    int64_t Write(const void* buffer, int64_t count);
    int64_t Seek(int64_t offset, Origin origin);
    int64_t GetPosition() const { return position_; }
    int64_t GetSize() const;
    void SetSize(int64_t size);
    // Releases the stream now; errors of signalling the change reach the
    // caller (the destructor swallows them).
    void Close();

private:
    TBABlob* blob_;
    int mode_;
    int64_t position_ = 0;
    bool written_ = false;
    bool closed_ = false;
};

// ---- points in time ----

class TBADateTime : public TKernAttribute {
    KERN_CLASS(TBADateTime, TKernAttribute)
public:
    KALMOR_ATTRIBUTE_CREATE(TBADateTime)
    explicit TBADateTime(TKernElement* owningElement);
    TBADateTime(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    TDateTime GetAsDateTime();
    TDateTime GetAsDate();
    TDateTime GetAsTime();
    void SetAsDateTime(TDateTime value);
    void SetAsDate(TDateTime value) { SetAsDateTime(value); }
    void SetAsTime(TDateTime value) { SetAsDateTime(value); }

    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
    void Assign(TKernElement* source) override;
    bool ValidateCharacter(char32_t c, int representation) override;
    bool ValidateString(const std::string& value, int representation) override;
    Variant GetAsVariant() override;
    void SetAsVariant(const Variant& value) override;

protected:
    enum class Kind { DateTime, Date, Time };
    virtual Kind GetKind() const { return Kind::DateTime; }
    // The part of a value that this kind takes on assignment.
    TDateTime TakePart(TDateTime value) const;
    TDateTime StoredValue() const { return value_; }

private:
    TDateTime value_ = 0.0;
};

class TBADate : public TBADateTime {
    KERN_CLASS(TBADate, TBADateTime)
public:
    KALMOR_ATTRIBUTE_CREATE(TBADate)
    using TBADateTime::TBADateTime;

protected:
    Kind GetKind() const override { return Kind::Date; }
};

class TBATime : public TBADateTime {
    KERN_CLASS(TBATime, TBADateTime)
public:
    KALMOR_ATTRIBUTE_CREATE(TBATime)
    using TBADateTime::TBADateTime;

protected:
    Kind GetKind() const override { return Kind::Time; }
};

// Registers the member types of the basic value types (and "Boolean" and
// "ValueSet") under their type names; StopKernAttributes removes them.
void StartKernAttributes();
void StopKernAttributes();

// Every attribute-type module of the object space (basic types, value sets
// and domain enumerations, multilanguage types, program types), in the
// order their super types need. The registries start them on first use;
// tests of the registries themselves stop them to work on empty registries.
void StartKernAttributeModules();
void StopKernAttributeModules();

}  // namespace kalmor
