/*
 * Implements attributes that hold text, numbers, blobs and dates as a typed value beside a null
 * flag. The setters lead to one store step per type, which checks mutability, skips a write that
 * changes nothing, stores the value and then marks it non-null. Typed getters go through
 * EnsureNotNull, while variants, and strings except a blob's bytes, have a form for null. Blobs
 * can also be edited in place through a stream, which settles the null state when it closes. The
 * last part registers types and class factories and starts and stops the attribute modules in
 * opposite orders.
 */
#include "kern/KernAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/Text.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernRTInfo.h"
#include "kern/KernRegistries.h"
#include "kern/KernMLString.h"
#include "kern/KernMultiLink.h"
#include "kern/KernValueSet.h"
#include "kern/xonAttributes.h"
#include "kern/xonValueSets.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleCompare.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// Needs just the less-than operator. Two doubles of which one is NaN give 0, since neither is less
// than the other.
template <class T>
int Sign(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Case-insensitive by character code, folding only A to Z.
int CompareAsciiText(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after the ASCII characters and not
        // before them.
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // Folding goes to upper case, which also decides the order against the signs between the
        // cases: "a" becomes 65 and sorts before "_" with 95.
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal beginnings the shorter text comes first: "Mo" against "Mon" gives -1.
    return Sign(a.size(), b.size());
}

// True when the character is the (one-character) separator.
bool IsSeparator(char32_t c, const std::string& separator) {
    // Decoding first lets a separator of several bytes match as one character. An empty separator
    // or one of several characters matches nothing.
    auto cps = text::Decode(separator);
    return cps.size() == 1 && cps[0] == c;
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// Must name the same kinds as the switch in KernCompareTexts; TBAString::CompareToAs asks here
// first and then ignores the other function's return value.
bool KernIsTextCompareType(TKernCompareType kind) {
    return kind == ctDefault || kind == ctAsString || kind == ctAsText || kind == ctAsAnsiString ||
           kind == ctAsAnsiText;
}

// Returns false for a kind that is not a text comparison and leaves result untouched then. The
// accent flag matters for ctDefault alone; the other kinds ignore it.
bool KernCompareTexts(TKernCompareType kind, const std::string& a, const std::string& b, bool defaultIgnoresAccents,
                      int& result) {
    switch (kind) {
    case ctDefault:
        result = LocaleCompare(a, b, defaultIgnoresAccents ? LocaleCompareStrength::IgnoreCaseAndAccents
                                                           : LocaleCompareStrength::IgnoreCase);
        return true;
    case ctAsAnsiText: result = LocaleCompareText(a, b); return true;
    case ctAsString: result = text::CompareStr(a, b); return true;
    case ctAsText: result = CompareAsciiText(a, b); return true;
    case ctAsAnsiString: result = LocaleCompareStr(a, b); return true;
    default: return false;
    }
}

// An attribute without member information counts as not allowing null, so clearing the text of a
// free-standing number gives 0 and not null.
bool KernAttributeAllowsNull(TKernAttribute* attribute) {
    TKernMemberRTInfo* info = attribute->GetKernMemberRTInfo();
    return info && info->GetAllowNull();
}

// ======================= TBAString =======================

TBAString::TBAString(TKernElement* owningElement) : TKernAttribute(owningElement) {}
TBAString::TBAString(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernAttribute(owningElement, memberInfo) {}

std::string TBAString::GetAsString() {
    EnsureNotNull();
    return ShownText(value_);
}

void TBAString::SetAsString(const std::string& value) { StoreText(value); }

void TBAString::StoreText(const std::string& value) {
    // ChangeImmutableError is relied on to leave by exception, here and in the other setters; if
    // it returned, the store below would go ahead.
    if (!GetMutable()) ChangeImmutableError(value);
    // Compares with the shown text, not the stored one, so writing back what was read changes
    // nothing even where the two differ. The null flag is asked first because a null attribute
    // must become non-null even if the leftover value happens to match.
    if (!NullFlag() && ShownText(value_) == value) return;
    value_ = value;
    SetToNonNull();
}

std::string TBAString::GetStringRepresentation(int representation) {
    // Representation 1 is the value as text; other numbers are left to the base class.
    if (representation != 1) return TKernAttribute::GetStringRepresentation(representation);
    if (IsNull()) return {};
    return ShownText(value_);
}

void TBAString::SetStringRepresentation(int representation, const std::string& value) {
    if (representation != 1) return TKernAttribute::SetStringRepresentation(representation, value);
    SetAsString(value);
}

int TBAString::CompareToAs(TKernCompareType kind, TKernElement* other) {
    auto* o = dynamic_cast<TBAString*>(other);
    int result = 0;
    // CompareTypeError has to leave by exception, because o is used right after. The kind is
    // checked before the null test, so an unsuitable kind is refused for null values too.
    if (!o || !KernIsTextCompareType(kind)) CompareTypeError(kind);
    if (EitherIsNull(this, o)) return CompareNull(o);
    // Passing false makes accents count in the default comparison, while case is still ignored.
    KernCompareTexts(kind, GetStringRepresentation(1), o->GetStringRepresentation(1), false, result);
    return result;
}

void TBAString::Assign(TKernElement* source) {
    auto* s = dynamic_cast<TBAString*>(source);
    if (!s) AssignError(source);
    if (s->IsNull()) {
        SetToNull();
        return;
    }
    // Copies the text the source shows, which need not be its stored value.
    SetAsString(s->GetAsString());
}

bool TBAString::ValidateCharacter(char32_t, int) { return true; }

// The limit comes from the member and a text of just that length passes. Without attribute
// information there is no limit.
bool TBAString::ValidateString(const std::string& value, int) {
    auto* info = dynamic_cast<TKernAttributeRTInfo*>(GetKernMemberRTInfo());
    if (!info) return true;
    return static_cast<int64_t>(text::Length(value)) <= info->GetLength();
}

Variant TBAString::GetAsVariant() {
    if (IsNull()) return Variant::Null();
    return Variant(GetAsString());
}

void TBAString::SetAsVariant(const Variant& value) {
    if (value.IsEmptyOrNull()) SetToNull();
    else SetAsString(value.AsString());
}

// ======================= TBAInteger =======================

TBAInteger::TBAInteger(TKernElement* owningElement) : TBANumeric(owningElement) {}
TBAInteger::TBAInteger(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TBANumeric(owningElement, memberInfo) {}

// A plain integer may hold the full int32_t range, so there is nothing to refuse.
void TBAInteger::CheckRange(int32_t) {}

// Both bounds belong to the range: with 0 to 255, 255 passes and 256 raises EKern.
void TBAInteger::CheckRangeBetween(int32_t value, int32_t lo, int32_t hi) {
    if (value < lo || value > hi)
        throw EKern(Format("%s: Value outside range, range is %d to %d. Attempted to set %d",
                           {ClassName(), lo, hi, value}));
}

int32_t TBAInteger::GetAsInteger() {
    EnsureNotNull();
    return value_;
}

void TBAInteger::SetAsInteger(int32_t value) {
    // The range is checked before mutability, so a value out of range is reported as such even on
    // an immutable attribute.
    CheckRange(value);
    if (!GetMutable()) ChangeImmutableError(std::to_string(value));
    // A null integer whose leftover value is 0 must still become non-null when 0 is set, hence the
    // test of the flag.
    if (!NullFlag() && value_ == value) return;
    value_ = value;
    SetToNonNull();
}

// A double holds every int32_t exactly, so nothing is lost here.
double TBAInteger::GetAsFloat() { return static_cast<double>(GetAsInteger()); }

std::string TBAInteger::GetStringRepresentation(int representation) {
    if (representation != 1) return TBANumeric::GetStringRepresentation(representation);
    if (IsNull()) return {};
    return std::to_string(value_);
}

void TBAInteger::SetStringRepresentation(int representation, const std::string& value) {
    if (representation != 1) return TBANumeric::SetStringRepresentation(representation, value);
    // Empty text means null where the member allows it and 0 otherwise.
    if (value.empty()) {
        if (KernAttributeAllowsNull(this)) SetToNull();
        else SetAsInteger(0);
        return;
    }
    SetAsInteger(StrToInt(value));
}

int TBAInteger::CompareToAs(TKernCompareType kind, TKernElement* other) {
    auto* n = dynamic_cast<TBANumeric*>(other);
    if (kind != ctDefault || !n) CompareTypeError(kind);
    if (EitherIsNull(this, n)) return CompareNull(n);
    // Two integers are compared as such; against another numeric both sides become doubles, so 3
    // against 3.5 gives -1 instead of being cut to equal.
    if (auto* i = dynamic_cast<TBAInteger*>(other)) return Sign(GetAsInteger(), i->GetAsInteger());
    return Sign(GetAsFloat(), n->GetAsFloat());
}

// Takes integer attributes as source and refuses other numerics, which could carry decimals;
// TBAFloat and TBACurrency accept the wider TBANumeric.
void TBAInteger::Assign(TKernElement* source) {
    auto* s = dynamic_cast<TBAInteger*>(source);
    if (!s) AssignError(source);
    if (s->IsNull()) SetToNull();
    else SetAsInteger(s->GetAsInteger());
}

// Judges one character without its position, so a sign in the middle passes here and is left for
// ValidateString to catch.
bool TBAInteger::ValidateCharacter(char32_t c, int) { return c == '+' || c == '-' || IsDigit(c); }

bool TBAInteger::ValidateString(const std::string& value, int) {
    int32_t v = 0;
    // Empty text skips the parse and leaves v at 0, so the range check below decides on 0, the
    // value SetStringRepresentation would store if null is not allowed.
    if (!value.empty() && !TryStrToInt(value, v)) return false;
    try {
        CheckRange(v);
    } catch (const EKern&) {
        return false;
    }
    return true;
}

Variant TBAInteger::GetAsVariant() {
    if (IsNull()) return Variant::Null();
    return Variant(GetAsInteger());
}

void TBAInteger::SetAsVariant(const Variant& value) {
    // An empty variant and a null one both ask for null; the member's rule is not consulted at
    // this point, unlike with empty text.
    if (value.IsEmptyOrNull()) SetToNull();
    else SetAsInteger(value.AsInteger());
}

// ======================= TBAFloat =======================

TBAFloat::TBAFloat(TKernElement* owningElement) : TBANumeric(owningElement) {}
TBAFloat::TBAFloat(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TBANumeric(owningElement, memberInfo) {}

double TBAFloat::GetAsFloat() {
    EnsureNotNull();
    return value_;
}

void TBAFloat::SetAsFloat(double value) {
    if (!GetMutable()) ChangeImmutableError(FloatToStr(value));
    // NaN is unequal to itself, so setting it again counts as a change, whereas -0.0 over 0.0 does
    // not.
    if (!NullFlag() && value_ == value) return;
    value_ = value;
    SetToNonNull();
}

std::string TBAFloat::GetStringRepresentation(int representation) {
    if (representation != 1) return TBANumeric::GetStringRepresentation(representation);
    if (IsNull()) return {};
    return FloatToStr(value_);
}

void TBAFloat::SetStringRepresentation(int representation, const std::string& value) {
    if (representation != 1) return TBANumeric::SetStringRepresentation(representation, value);
    // Follows the same rule as the integers: null if allowed, else 0.0.
    if (value.empty()) {
        if (KernAttributeAllowsNull(this)) SetToNull();
        else SetAsFloat(0.0);
        return;
    }
    SetAsFloat(StrToFloat(value));
}

int TBAFloat::CompareToAs(TKernCompareType kind, TKernElement* other) {
    auto* n = dynamic_cast<TBANumeric*>(other);
    // ctDefault is the one kind numbers accept, and n must be a numeric because both sides are
    // read as doubles.
    if (kind != ctDefault || !n) CompareTypeError(kind);
    if (EitherIsNull(this, n)) return CompareNull(n);
    return Sign(GetAsFloat(), n->GetAsFloat());
}

void TBAFloat::Assign(TKernElement* source) {
    auto* s = dynamic_cast<TBANumeric*>(source);
    if (!s) AssignError(source);
    // The source is read through GetAsFloat, so integers and currencies can be assigned as well.
    if (s->IsNull()) SetToNull();
    else SetAsFloat(s->GetAsFloat());
}

// The letter E is let through for exponents such as 1E-3, and the decimal separator is the one of
// the current format settings.
bool TBAFloat::ValidateCharacter(char32_t c, int) {
    return IsDigit(c) || c == '+' || c == '-' || c == 'E' || c == 'e' ||
           IsSeparator(c, FormatSettings().DecimalSeparator);
}

bool TBAFloat::ValidateString(const std::string& value, int) {
    double v = 0;
    return value.empty() || TryStrToFloat(value, v);
}

Variant TBAFloat::GetAsVariant() {
    if (IsNull()) return Variant::Null();
    return Variant(GetAsFloat());
}

void TBAFloat::SetAsVariant(const Variant& value) {
    if (value.IsEmptyOrNull()) SetToNull();
    else SetAsFloat(value.AsDouble());
}

// ======================= TBACurrency =======================

TBACurrency::TBACurrency(TKernElement* owningElement) : TBANumeric(owningElement) {}
TBACurrency::TBACurrency(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TBANumeric(owningElement, memberInfo) {}

Currency TBACurrency::GetAsCurrency() {
    EnsureNotNull();
    return value_;
}

// The comparison below is between scaled integers, so it is exact and free of rounding.
void TBACurrency::SetAsCurrency(Currency value) {
    if (!GetMutable()) ChangeImmutableError(CurrToStr(value));
    if (!NullFlag() && value_ == value) return;
    value_ = value;
    SetToNonNull();
}

double TBACurrency::GetAsFloat() {
    EnsureNotNull();
    return value_.ToDouble();
}

void TBACurrency::SetAsFloat(double value) { SetAsCurrency(Currency::FromDouble(value)); }

// Currency counts in ten-thousandths: 12 is stored as 120000. The cast to 64 bits comes before the
// multiplication, since 2147483647 times 10000 would overflow an int32_t.
void TBACurrency::SetAsInteger(int32_t value) { SetAsCurrency(Currency{static_cast<int64_t>(value) * 10000}); }

std::string TBACurrency::GetStringRepresentation(int representation) {
    if (representation != 1) return TBANumeric::GetStringRepresentation(representation);
    if (IsNull()) return {};
    return CurrToStr(value_);
}

void TBACurrency::SetStringRepresentation(int representation, const std::string& value) {
    if (representation != 1) return TBANumeric::SetStringRepresentation(representation, value);
    if (value.empty()) {
        if (KernAttributeAllowsNull(this)) SetToNull();
        else SetAsCurrency(Currency{0});
        return;
    }
    std::string t = value;
    const std::string& sep = FormatSettings().DecimalSeparator;
    // An amount ending in the decimal separator gets a zero behind it before it is parsed: with a
    // point as separator, "12." is read as "12.0".
    if (t.size() >= sep.size() && t.compare(t.size() - sep.size(), sep.size(), sep) == 0) t += "0";
    SetAsCurrency(StrToCurr(t));
}

int TBACurrency::CompareToAs(TKernCompareType kind, TKernElement* other) {
    auto* n = dynamic_cast<TBANumeric*>(other);
    if (kind != ctDefault || !n) CompareTypeError(kind);
    if (EitherIsNull(this, n)) return CompareNull(n);
    // Two currencies are compared by their scaled integers, without a detour through double.
    if (auto* c = dynamic_cast<TBACurrency*>(other)) return Sign(GetAsCurrency().Scaled, c->GetAsCurrency().Scaled);
    // Another numeric is brought to four decimals first, so a float of 1.00001 equals a currency
    // of 1, both being 10000 when scaled.
    return Sign(GetAsCurrency().Scaled, Currency::FromDouble(n->GetAsFloat()).Scaled);
}

void TBACurrency::Assign(TKernElement* source) {
    auto* n = dynamic_cast<TBANumeric*>(source);
    if (!n) AssignError(source);
    // A currency source is copied exactly; other numerics have to pass through double.
    if (n->IsNull()) SetToNull();
    else if (auto* c = dynamic_cast<TBACurrency*>(source)) SetAsCurrency(c->GetAsCurrency());
    else SetAsFloat(n->GetAsFloat());
}

bool TBACurrency::ValidateCharacter(char32_t c, int) {
    const TFormatSettings& fs = FormatSettings();
    return IsDigit(c) || c == '+' || c == '-' || c == 'E' || c == 'e' || IsSeparator(c, fs.DecimalSeparator) ||
           IsSeparator(c, fs.ThousandSeparator);
}

bool TBACurrency::ValidateString(const std::string& value, int) {
    Currency c;
    return value.empty() || TryStrToCurr(RemoveThousandSeparators(value), c);
}

Variant TBACurrency::GetAsVariant() {
    if (IsNull()) return Variant::Null();
    return Variant(GetAsCurrency());
}

void TBACurrency::SetAsVariant(const Variant& value) {
    if (value.IsEmptyOrNull()) SetToNull();
    else SetAsCurrency(value.AsCurrency());
}

// ======================= TBABlob =======================

namespace {
// Stands in for the bytes in the error text, which would be unreadable and possibly huge.
const char* const kBlobText = "(Binary Large Object)";
}

TBABlob::TBABlob(TKernElement* owningElement) : TKernAttribute(owningElement) {}
TBABlob::TBABlob(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernAttribute(owningElement, memberInfo) {}

// Representation 1 is the raw bytes and, unlike the text form of the other types, goes through
// EnsureNotNull. Representation 2 is the content type, empty for a null blob.
std::string TBABlob::GetStringRepresentation(int representation) {
    if (representation == 1) {
        EnsureNotNull();
        return bytes_;
    }
    if (representation == 2) return IsNull() ? std::string() : GetContentType();
    return TKernAttribute::GetStringRepresentation(representation);
}

void TBABlob::SetStringRepresentation(int representation, const std::string& value) {
    if (representation == 1) StoreBytes(value);
    else if (representation == 2) SetContentType(value);
    else TKernAttribute::SetStringRepresentation(representation, value);
}

// Storing an empty string here leaves an empty blob that is not null, whereas a stream closed on
// empty bytes asks for null if the member permits it.
void TBABlob::StoreBytes(const std::string& value) {
    if (!GetMutable()) ChangeImmutableError(kBlobText);
    if (!NullFlag() && bytes_ == value) return;
    bytes_ = value;
    SetToNonNull();
}

void TBABlob::SetToNull() {
    if (NullFlag()) return;
    // The base call comes before the bytes are cleared, so that they survive if it raises.
    TKernAttribute::SetToNull();
    bytes_.clear();
}

void TBABlob::Assign(TKernElement* source) {
    auto* s = dynamic_cast<TBABlob*>(source);
    if (!s) AssignError(source);
    if (s->IsNull()) {
        SetToNull();
        return;
    }
    // The bytes are stored first, which makes the target non-null before it receives the content
    // type.
    StoreBytes(s->GetStringRepresentation(1));
    SetContentType(s->GetContentType());
}

// The stream keeps a plain pointer to this blob and uses it again when closing, so the blob must
// outlive the stream.
std::unique_ptr<TKernBlobStream> TBABlob::CreateBlobStream(int mode) {
    return std::make_unique<TKernBlobStream>(this, mode);
}

// Setting a content type alone makes a null blob non-null, with no bytes in it.
void TBABlobContent::SetContentType(const std::string& value) {
    if (!GetMutable()) ChangeImmutableError(value);
    if (!NullFlag() && contentType_ == value) return;
    contentType_ = value;
    SetToNonNull();
}

void TBABlobContent::SetToNull() {
    if (NullFlag()) return;
    // Has to run before the content type is cleared, and the flag is tested above because this
    // call changes it.
    TBABlob::SetToNull();
    contentType_.clear();
}

// ======================= TKernBlobStream =======================

TKernBlobStream::TKernBlobStream(TBABlob* blob, int mode) : blob_(blob), mode_(mode) {
    // Mode 0 reads, mode 1 starts from empty, mode 2 edits the existing bytes. Modes 1 and 2 need
    // a mutable blob; modes 0 and 2 need one that holds a value.
    if (mode < 0 || mode > 2) throw EKern(Format("TKernBlobStream.Create: Unknown mode %d", {mode}));
    if ((mode == 1 || mode == 2) && !blob->GetMutable()) blob->ChangeImmutableError("Binary Large Object");
    if (mode == 0 || mode == 2) blob->EnsureNotNull();
    // The old bytes go at once, and the stream counts as written even if no Write follows, so that
    // Close settles the null state of the emptied blob.
    if (mode == 1) {
        blob->InternalBytes().clear();
        written_ = true;
    }
}

TKernBlobStream::~TKernBlobStream() {
    try {
        Close();
    } catch (...) {
        // A destructor stays silent; Close reports the error to callers that ask.
    }
}

int64_t TKernBlobStream::GetSize() const { return static_cast<int64_t>(blob_->InternalBytes().size()); }

int64_t TKernBlobStream::Read(void* buffer, int64_t count) {
    // Seek may leave a negative position, which reads nothing, as does a position at or past the
    // end.
    if (closed_ || count <= 0 || position_ < 0) return 0;
    const std::string& bytes = blob_->InternalBytes();
    int64_t size = static_cast<int64_t>(bytes.size());
    if (position_ >= size) return 0;
    // Clips the count to what is left: with 10 bytes, position 8 and a count of 5, two bytes are
    // copied.
    int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, bytes.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TKernBlobStream::Write(const void* buffer, int64_t count) {
    if (closed_ || mode_ == 0 || count <= 0 || position_ < 0) return 0;
    std::string& bytes = blob_->InternalBytes();
    int64_t end = position_ + count;
    // Grows the blob when the write ends past it and fills a gap with zero bytes: 3 bytes,
    // position 5 and a count of 2 give 7 bytes, of which numbers 3 and 4 are zero.
    if (end > static_cast<int64_t>(bytes.size())) bytes.resize(static_cast<size_t>(end));
    std::memcpy(bytes.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    written_ = true;
    return count;
}

// The new position is not limited to the blob; Read and Write deal with one outside it. From the
// end, an offset of -4 on 10 bytes gives 6.
int64_t TKernBlobStream::Seek(int64_t offset, Origin origin) {
    switch (origin) {
    case soBeginning: position_ = offset; break;
    case soCurrent: position_ += offset; break;
    case soEnd: position_ = GetSize() + offset; break;
    }
    return position_;
}

void TKernBlobStream::SetSize(int64_t size) {
    if (closed_ || mode_ == 0 || size < 0) return;
    blob_->InternalBytes().resize(static_cast<size_t>(size));
    // Shrinking pulls the position back to the new end, so that a following Write appends there
    // and leaves no gap.
    if (position_ > size) position_ = size;
    written_ = true;
}

void TKernBlobStream::Close() {
    if (closed_) return;
    // Set before the null state is settled, so if that raises, the destructor does not try a
    // second time.
    closed_ = true;
    // A stream that wrote nothing leaves the blob's null state as it was.
    if (!written_) return;
    // An empty value makes the blob null, unless its member forbids null
    // (a free-standing blob has no member and becomes null).
    TKernMemberRTInfo* info = blob_->GetKernMemberRTInfo();
    if (!blob_->InternalBytes().empty() || (info && !info->GetAllowNull())) blob_->SetToNonNull();
    else blob_->SetToNull();
}

// ======================= TBADateTime =======================

TBADateTime::TBADateTime(TKernElement* owningElement) : TKernAttribute(owningElement) {}
TBADateTime::TBADateTime(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernAttribute(owningElement, memberInfo) {}

TDateTime TBADateTime::GetAsDateTime() {
    EnsureNotNull();
    return value_;
}

TDateTime TBADateTime::GetAsDate() { return DateOf(GetAsDateTime()); }

TDateTime TBADateTime::GetAsTime() { return TimeOf(GetAsDateTime()); }

void TBADateTime::SetAsDateTime(TDateTime value) {
    if (!GetMutable()) ChangeImmutableError(DateTimeToStr(value));
    if (!NullFlag() && value_ == value) return;
    value_ = value;
    SetToNonNull();
}

// Cuts a moment down to what this kind keeps: from 14 May 08:30, a Date takes 14 May, a Time takes
// 08:30 and a DateTime takes both.
TDateTime TBADateTime::TakePart(TDateTime value) const {
    switch (GetKind()) {
    case Kind::Date: return DateOf(value);
    case Kind::Time: return TimeOf(value);
    default: return value;
    }
}

std::string TBADateTime::GetStringRepresentation(int representation) {
    if (representation != 1) return TKernAttribute::GetStringRepresentation(representation);
    if (IsNull()) return {};
    return GetKind() == Kind::Time ? TimeToStr(value_) : DateToStr(value_);
}

void TBADateTime::SetStringRepresentation(int representation, const std::string& value) {
    if (representation != 1) return TKernAttribute::SetStringRepresentation(representation, value);
    // Dates have no zero to fall back on as numbers do, so empty text asks for null without
    // looking at the member; ValidateString is where the member's rule is applied.
    if (value.empty()) {
        SetToNull();
        return;
    }
    switch (GetKind()) {
    case Kind::DateTime: SetAsDateTime(StrToDateTime(value)); break;
    case Kind::Date: SetAsDate(StrToDate(value)); break;
    case Kind::Time: SetAsTime(StrToTime(value)); break;
    }
}

int TBADateTime::CompareToAs(TKernCompareType kind, TKernElement* other) {
    auto* o = dynamic_cast<TBADateTime*>(other);
    if (!o) CompareTypeError(kind);
    // The kind of this attribute decides, not that of the other side. A Date turns ctDefault into
    // ctAsDate and refuses the rest, so 14 May against a DateTime of 14 May 08:30 gives 0. A Time
    // does likewise with ctAsTime, and a DateTime accepts the default and both parts.
    if (GetKind() == Kind::Date) {
        if (kind == ctDefault) kind = ctAsDate;
        if (kind != ctAsDate) CompareTypeError(kind);
    } else if (GetKind() == Kind::Time) {
        if (kind == ctDefault) kind = ctAsTime;
        if (kind != ctAsTime) CompareTypeError(kind);
    } else if (kind != ctDefault && kind != ctAsDate && kind != ctAsTime) {
        CompareTypeError(kind);
    }
    if (EitherIsNull(this, o)) return CompareNull(o);
    TDateTime a = GetAsDateTime(), b = o->GetAsDateTime();
    if (kind == ctAsDate) return Sign(DateOf(a), DateOf(b));
    if (kind == ctAsTime) return Sign(TimeOf(a), TimeOf(b));
    return Sign(a, b);
}

void TBADateTime::Assign(TKernElement* source) {
    auto* s = dynamic_cast<TBADateTime*>(source);
    if (!s) AssignError(source);
    // The source may be of another kind, so its value is cut to this kind's part before it is
    // stored.
    if (s->IsNull()) SetToNull();
    else SetAsDateTime(TakePart(s->GetAsDateTime()));
}

bool TBADateTime::ValidateCharacter(char32_t c, int) {
    const TFormatSettings& fs = FormatSettings();
    if (IsDigit(c) || IsSeparator(c, fs.DateSeparator)) return true;
    // The time separator is refused for a Date, and the blank between date and time is accepted
    // for a DateTime alone.
    if (GetKind() != Kind::Date && IsSeparator(c, fs.TimeSeparator)) return true;
    return GetKind() == Kind::DateTime && c == ' ';
}

bool TBADateTime::ValidateString(const std::string& value, int) {
    if (value.empty()) return KernAttributeAllowsNull(this);
    TDateTime v = 0;
    switch (GetKind()) {
    // Values below 0, which lie before the zero day of TDateTime, are refused for kinds with a
    // date part; a time needs no such test.
    case Kind::DateTime: return TryStrToDateTime(value, v) && v >= 0;
    case Kind::Date: return TryStrToDate(value, v) && v >= 0;
    case Kind::Time: return TryStrToTime(value, v);
    }
    return false;
}

Variant TBADateTime::GetAsVariant() {
    if (IsNull()) return Variant::Null();
    return Variant::FromDateTime(GetAsDateTime());
}

void TBADateTime::SetAsVariant(const Variant& value) {
    if (value.IsEmptyOrNull()) SetToNull();
    else SetAsDateTime(value.AsDateTime());
}

}  // namespace kalmor

// ======================= registration =======================

namespace kalmor {

namespace {

// One row of the type table. Entries with instantiable false, such as Attribute, Numeric and
// ValueSet, serve as common bases for other types.
struct TypeEntry {
    const char* name;
    TClass cls;
    bool instantiable;
};

// Registers in the order of the list, on which the caller relies.
void AddTypes(std::initializer_list<TypeEntry> entries) {
    TKernMemberTypeList& types = MemberTypes();
    for (const TypeEntry& e : entries) types.AddMemberType(e.name, e.cls, e.instantiable);
}

void RemoveTypes(std::initializer_list<const char*> names) {
    // Asks whether the registry exists before touching it, as there is nothing to remove without
    // one. Names not registered are skipped below, so a repeated stop does nothing.
    if (!MemberTypesAssigned()) return;
    TKernMemberTypeList& types = MemberTypes();
    for (const char* n : names)
        if (types.DescriptorByName(n)) types.RemoveMemberType(n);
}

// The flag exists to run this block once, during static initialization; its value carries no
// information.
const bool g_factories = [] {
    RegisterKernClassFactory(KernMemberClassFactory<TBAString>());
    RegisterKernClassFactory(KernMemberClassFactory<TBAInteger>());
    RegisterKernClassFactory(KernMemberClassFactory<TBAWord>());
    RegisterKernClassFactory(KernMemberClassFactory<TBASmallInt>());
    RegisterKernClassFactory(KernMemberClassFactory<TBAByte>());
    RegisterKernClassFactory(KernMemberClassFactory<TBAShortInt>());
    RegisterKernClassFactory(KernMemberClassFactory<TBAFloat>());
    RegisterKernClassFactory(KernMemberClassFactory<TBACurrency>());
    RegisterKernClassFactory(KernMemberClassFactory<TBABlob>());
    RegisterKernClassFactory(KernMemberClassFactory<TBABlobContent>());
    RegisterKernClassFactory(KernMemberClassFactory<TBADateTime>());
    RegisterKernClassFactory(KernMemberClassFactory<TBADate>());
    RegisterKernClassFactory(KernMemberClassFactory<TBATime>());
    RegisterKernClassFactory(KernMemberClassFactory<TBABoolean>());
    RegisterKernClassFactory(KernMemberClassFactory<TKernMultiLink>());
    return true;
}();

const TKernRegistryModule g_module(KernStartAttributeTypes, &StartKernAttributeModules);

}  // namespace

// The basic types go first, so that Attribute, String and ValueSet are registered by the time the
// other modules start. StopKernAttributeModules undoes the steps in reverse and has to be kept in
// line when a module is added.
void StartKernAttributeModules() {
    (void)g_factories;
    StartKernAttributes();
    StartXonValueSets();
    StartKernMLString();
    StartXonAttributes();
}

void StopKernAttributeModules() {
    StopXonAttributes();
    StopKernMLString();
    StopXonValueSets();
    StopKernAttributes();
}

void StartKernAttributes() {
    // "ValueSet" before "Boolean", so that booleans conform to value sets.
    AddTypes({
        {"Attribute", TKernAttribute::StaticClass(), false},
        {"String", TBAString::StaticClass(), true},
        {"Numeric", TBANumeric::StaticClass(), false},
        {"Integer", TBAInteger::StaticClass(), true},
        {"Word", TBAWord::StaticClass(), true},
        {"SmallInt", TBASmallInt::StaticClass(), true},
        {"Byte", TBAByte::StaticClass(), true},
        {"ShortInt", TBAShortInt::StaticClass(), true},
        {"Float", TBAFloat::StaticClass(), true},
        {"Currency", TBACurrency::StaticClass(), true},
        {"Blob", TBABlob::StaticClass(), true},
        {"BlobContent", TBABlobContent::StaticClass(), true},
        {"DateTime", TBADateTime::StaticClass(), true},
        {"Date", TBADate::StaticClass(), true},
        {"Time", TBATime::StaticClass(), true},
        {"ValueSet", TBAValueSet::StaticClass(), false},
        {"Boolean", TBABoolean::StaticClass(), true},
    });
}

// Must list the same names as StartKernAttributes; a type missing here would stay registered after
// the stop.
void StopKernAttributes() {
    RemoveTypes({"Attribute", "String", "Numeric", "Integer", "Word", "SmallInt", "Byte", "ShortInt", "Float",
                 "Currency", "Blob", "BlobContent", "DateTime", "Date", "Time", "ValueSet", "Boolean"});
}

}  // namespace kalmor
