/*
 * Wraps the wide ODBC calls: it opens and closes a connection, runs SQL text with typed parameters
 * and turns the outcome into field definitions and rows held in memory. A run goes from BindParams
 * through a direct or prepared execution to ReadResult, which fetches in blocks or cell by cell.
 * The connection lists its kept statements, so that it can free their handles before it
 * disconnects and after a statement that changes tables. Failures reach the caller as EOdbcError
 * with the SQLSTATE and a flag for a lost connection. Connect comes first: running a statement on
 * a closed connection raises state 08003.
 */
#include "persistence/odbc/OdbcClient.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "base/Utf16.h"
#include "persistence/db/KernSecret.h"
#include "platform/DateTime.h"

namespace kalmor::odbc {

// The casts between SQLWCHAR and char16_t below rest on this; with a 4-byte SQLWCHAR each text and
// length handed to the driver would be wrong.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the wide ODBC calls take UTF-16 here");

namespace {

SQLHENV MakeEnvironment() {
    SQLHENV e = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e)))
        throw EOdbcError("ODBC: the driver manager could not be set up", "", 0, false);
    // ODBC wants the version set before a connection handle is made on the environment. Version 3
    // also selects the SQLSTATE codes and the date and time type codes that the rest of the code
    // compares with.
    SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return e;
}

// The driver manager's environment, for the life of the process.
constinit ProcessValue<SQLHENV> environment{"OdbcClient.Environment", &MakeEnvironment, kKeptOnReset};

SQLHENV Environment() { return *environment; }

std::u16string Wide(std::string_view utf8) { return text::ToUtf16(utf8); }
std::string Narrow(const char16_t* s, size_t n) { return text::FromUtf16(std::u16string_view(s, n)); }
// The pointer goes into the string's own buffer, so the string must outlive the ODBC call and must
// not change its length meanwhile.
SQLWCHAR* W(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

// No handle counts as dead. A driver that cannot answer counts as alive, so that an ordinary error
// is not taken for a lost connection.
bool ConnectionDead(SQLHDBC dbc) {
    if (!dbc) return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))) return false;
    return dead == SQL_CD_TRUE;
}

// The diagnostic records of a handle as one error.
[[noreturn]] void Raise(SQLSMALLINT type, SQLHANDLE handle, SQLHDBC dbc, const std::string& what) {
    // Collects up to 20 records into one message, the first behind ": " and each later one on a
    // line of its own, for example "ODBC: statement failed: no such table (42S02)". It must run
    // before another call on the same handle, which would replace the records.
    std::string message = what, firstState;
    SQLINTEGER firstNative = 0;
    for (SQLSMALLINT rec = 1; rec <= 20; ++rec) {
        SQLWCHAR state[6] = {0};
        SQLWCHAR msg[1024] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, rec, state, &native, msg, 1024, &len))) break;
        const std::string st = Narrow(reinterpret_cast<char16_t*>(state), 5);
        // The reported length is that of the full message and may exceed the buffer; 1023 units
        // are the most that fit beside the terminator.
        const size_t n = std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(len, 0)), 1023);
        // State and native code come from the first record alone, as ODBC puts the most important
        // error there.
        if (rec == 1) {
            firstState = st;
            firstNative = native;
        }
        message += (rec == 1 ? ": " : "\n") + Narrow(reinterpret_cast<char16_t*>(msg), n) + " (" + st + ")";
    }
    // Either sign is enough: a state such as 08S01, or a driver that reports the connection dead
    // under another state. Without a connection handle only the state decides.
    const bool lost = firstState.rfind("08", 0) == 0 || (dbc && ConnectionDead(dbc));
    throw EOdbcError(message, firstState, firstNative, lost);
}

// SQL_NO_DATA passes because an UPDATE or DELETE that meets no row returns it, which is no
// failure. Fetch loops therefore have to test for it themselves before they call this.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, SQLHDBC dbc, const char* what) {
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return;
    Raise(type, handle, dbc, what);
}

// A statement handle and its connection, for the calls on it.
struct StmtRef {
    // Both handles are borrowed: the owner is a Statement or the Impl of a kept statement, and it
    // must outlive this reference.
    SQLHSTMT Handle;
    SQLHDBC Dbc;
    void Check(SQLRETURN rc, const char* what) const { odbc::Check(rc, SQL_HANDLE_STMT, Handle, Dbc, what); }
};

// A statement handle freed with its scope.
class Statement {
public:
    // A missing connection is raised with the lost flag set, so that a caller treats it like a
    // connection that broke.
    explicit Statement(SQLHDBC dbc) : dbc_(dbc) {
        if (!dbc) throw EOdbcError("ODBC: the connection is not open", "08003", 0, true);
        // The diagnostics are read from the connection, since a failed allocation leaves no
        // statement handle to ask. When this throws, the destructor does not run, and there is
        // nothing to free.
        odbc::Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_), SQL_HANDLE_DBC, dbc, dbc, "ODBC: no statement");
    }
    ~Statement() {
        if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT Handle() const { return stmt_; }
    StmtRef Ref() const { return {stmt_, dbc_}; }
    void Check(SQLRETURN rc, const char* what) const { odbc::Check(rc, SQL_HANDLE_STMT, stmt_, dbc_, what); }

private:
    SQLHDBC dbc_;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// Closes the cursor of a kept statement when the run ends, also on errors.
struct CursorCloser {
    // SQL_CLOSE ends only the cursor; the prepared plan and the bound parameters and columns stay
    // on the handle. With the cursor left open, the next execution on the handle would fail with
    // an invalid cursor state.
    SQLHSTMT Handle;
    ~CursorCloser() { SQLFreeStmt(Handle, SQL_CLOSE); }
};

// ---- parameters ----

// One bound parameter: how it travels (C type, SQL type, column size,
// digits) and the buffer of its value. A kept statement reuses its bound
// parameters from run to run.
struct Bound {
    SQLSMALLINT CType = SQL_C_CHAR;
    SQLSMALLINT SqlType = SQL_VARCHAR;
    SQLULEN ColumnSize = 1;
    SQLSMALLINT Digits = 0;
    // Length in bytes, or SQL_NULL_DATA. The driver is given its address and reads it at
    // execution, so it may change between runs without a new binding.
    SQLLEN Indicator = 0;
    // Buffer may point into this string or into Bytes. Moving or copying a Bound after it was
    // bound would leave the driver with the old address.
    std::u16string Text;
    std::string Bytes;
    int64_t Integer = 0;
    int32_t Int32 = 0;
    double Real = 0;
    unsigned char Bit = 0;
    SQL_TIMESTAMP_STRUCT Stamp{};
    SQL_DATE_STRUCT Date{};
    SQL_TIME_STRUCT Time{};
    // Points to the member that holds the value, and is null for a null value. A change from a
    // value to null therefore changes the key too and causes a new binding.
    SQLPOINTER Buffer = nullptr;
    SQLLEN BufferLength = 0;

    // What SQLBindParameter was told; a run binds again only when it differs.
    struct Key {
        // An integer going from 5 to 7 keeps its key, as only Int32 is overwritten. A text going
        // from "ab" to "abc" changes ColumnSize from 2 to 3 and BufferLength from 4 to 6, so it is
        // bound again.
        SQLSMALLINT CType, SqlType;
        SQLULEN ColumnSize;
        SQLSMALLINT Digits;
        SQLPOINTER Buffer;
        SQLLEN BufferLength;
        bool operator==(const Key&) const = default;
    };
    Key KeyOf() const { return {CType, SqlType, ColumnSize, Digits, Buffer, BufferLength}; }
};

SQL_TIMESTAMP_STRUCT ToStamp(TDateTime value) {
    // Rounded to the millisecond, the precision the program keeps.
    const double ms = std::round(value * 86400000.0);
    // Date and time are both taken from the rounded value, so a carry reaches them together:
    // 23:59:59.9996 becomes 00:00:00.000 of the next day. Rounding the time part alone would keep
    // the old date.
    const TDateTime rounded = ms / 86400000.0;
    const DateParts d = DecodeDate(rounded);
    const TimeParts t = DecodeTime(rounded);
    SQL_TIMESTAMP_STRUCT s{};
    s.year = static_cast<SQLSMALLINT>(d.Year);
    s.month = static_cast<SQLUSMALLINT>(d.Month);
    s.day = static_cast<SQLUSMALLINT>(d.Day);
    s.hour = static_cast<SQLUSMALLINT>(t.Hour);
    s.minute = static_cast<SQLUSMALLINT>(t.Minute);
    s.second = static_cast<SQLUSMALLINT>(t.Second);
    // ODBC counts the fraction in nanoseconds: 250 ms become 250000000.
    s.fraction = static_cast<SQLUINTEGER>(t.MSec) * 1000000u;
    return s;
}

// Converts into the parameter's own string, which keeps its memory from run to run, and describes
// that buffer to the driver. Sizes count UTF-16 units, so a character outside the basic plane
// counts as two.
void PutText(Bound& b, std::string_view utf8) {
    b.Text.clear();
    text::AppendUtf16(b.Text, utf8);
    const size_t chars = b.Text.size();
    if (chars > 4000) b.SqlType = SQL_WLONGVARCHAR;
    // An empty text still declares size 1, because drivers refuse a column size of zero; the
    // indicator of 0 bytes is what makes it empty.
    b.ColumnSize = std::max<size_t>(chars, 1);
    b.Buffer = b.Text.data();
    b.BufferLength = static_cast<SQLLEN>(chars * sizeof(char16_t));
    b.Indicator = b.BufferLength;  // an empty text stays empty
}
void FillText(Bound& b, const Variant& v) { PutText(b, v.AsString()); }
// Takes the variant's string as raw bytes, without any conversion, and measures it in bytes. As
// with text, empty data declares size 1 and has an indicator of 0.
void FillBinary(Bound& b, const Variant& v) {
    b.Bytes = v.AsString();
    if (b.Bytes.size() > 8000) b.SqlType = SQL_LONGVARBINARY;
    b.ColumnSize = std::max<size_t>(b.Bytes.size(), 1);
    b.Buffer = b.Bytes.data();
    b.BufferLength = static_cast<SQLLEN>(b.Bytes.size());
    b.Indicator = b.BufferLength;
}
// The fixed-size fills set only the value and its address. Their indicator stays at the 0 that
// BindValue wrote, since for these C types the driver looks at it only for special values such as
// null.
void FillBit(Bound& b, const Variant& v) {
    b.Bit = v.AsBoolean() ? 1 : 0;
    b.Buffer = &b.Bit;
}
// Serves both SmallInt and Integer: the C side is 32 bits in either case, and the driver narrows
// it to the declared SQL type.
void FillInt32(Bound& b, const Variant& v) {
    b.Int32 = v.AsInteger();
    b.Buffer = &b.Int32;
}
void FillBigInt(Bound& b, const Variant& v) {
    b.Integer = v.AsInt64();
    b.Buffer = &b.Integer;
}
void FillDouble(Bound& b, const Variant& v) {
    b.Real = v.AsDouble();
    b.Buffer = &b.Real;
}
void FillDecimal(Bound& b, const Variant& v) {
    // Exactly, as a decimal text with four places.
    const int64_t scaled = v.AsCurrency().Scaled;
    // Negated as an unsigned number, because the smallest int64 has no positive counterpart and a
    // signed negation would overflow.
    const uint64_t mag = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    std::string s = (scaled < 0 ? "-" : "") + std::to_string(mag / 10000) + ".";
    // The remainder is padded to four digits: scaled -12345 gives "-1." and "2345", so "-1.2345",
    // while scaled 5 gives "0." and "0005". Without the padding, 5 would read as 0.5.
    std::string frac = std::to_string(mag % 10000);
    s += std::string(4 - frac.size(), '0') + frac;
    // PutText sets the column size to the length of the text, 7 for "-1.2345". The declared
    // precision of 19 is put back afterwards, so that it stays the same whatever the value.
    const SQLULEN size = b.ColumnSize;
    PutText(b, s);
    b.ColumnSize = size;
}
// Goes through ToStamp, so a time within half a millisecond of midnight counts as the next day.
void FillDate(Bound& b, const Variant& v) {
    const SQL_TIMESTAMP_STRUCT s = ToStamp(v.AsDateTime());
    b.Date = {s.year, s.month, s.day};
    b.Buffer = &b.Date;
}
// SQL_TIME_STRUCT has no fraction: after the rounding to the millisecond, what is left below a
// second is dropped.
void FillTime(Bound& b, const Variant& v) {
    const SQL_TIMESTAMP_STRUCT s = ToStamp(v.AsDateTime());
    b.Time = {s.hour, s.minute, s.second};
    b.Buffer = &b.Time;
}
void FillStamp(Bound& b, const Variant& v) {
    b.Stamp = ToStamp(v.AsDateTime());
    b.Buffer = &b.Stamp;
}

// The SQL types a parameter is sent as, and per type its C type, SQL type,
// column size and digits and how its value fills the buffer. Text and
// bytes take their length as column size, and a long type beyond 4000
// characters or 8000 bytes.
enum class Sent : uint8_t { Unknown, Text, LongText, Binary, Bit, SmallInt, Integer, BigInt, Double, Decimal, Date, Time, Stamp };

// BindValue copies the four descriptive fields into the Bound first and calls Fill after that, so
// a Fill may overrule them, as the text and binary ones do for their sizes and long types.
struct SentType {
    SQLSMALLINT CType, SqlType;
    SQLULEN ColumnSize;
    SQLSMALLINT Digits;
    void (*Fill)(Bound&, const Variant&);
};

// Indexed by the numeric value of Sent, so the entries must keep the order of the enum. Unknown is
// chosen only for nulls, where BindValue returns before Fill; its pairing of SQL_C_CHAR with a
// fill that writes UTF-16 thus never takes effect.
constexpr SentType kSentTypes[] = {
    /* Unknown  */ {SQL_C_CHAR, SQL_VARCHAR, 1, 0, FillText},
    /* Text     */ {SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, FillText},
    /* LongText */ {SQL_C_WCHAR, SQL_WLONGVARCHAR, 1, 0, FillText},
    /* Binary   */ {SQL_C_BINARY, SQL_VARBINARY, 1, 0, FillBinary},
    /* Bit      */ {SQL_C_BIT, SQL_BIT, 1, 0, FillBit},
    /* SmallInt */ {SQL_C_SLONG, SQL_SMALLINT, 1, 0, FillInt32},
    /* Integer  */ {SQL_C_SLONG, SQL_INTEGER, 1, 0, FillInt32},
    /* BigInt   */ {SQL_C_SBIGINT, SQL_BIGINT, 1, 0, FillBigInt},
    /* Double   */ {SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, FillDouble},
    /* Decimal  */ {SQL_C_WCHAR, SQL_DECIMAL, 19, 4, FillDecimal},
    /* Date     */ {SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, FillDate},
    /* Time     */ {SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, FillTime},
    /* Stamp    */ {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, FillStamp},
};

// A null goes by the field kind alone.
Sent SentForNull(TFieldType k) {
    // Date and time kinds share the timestamp type here, although their values are sent as Date or
    // Time. Text, memo and decimal kinds end in Unknown, a varchar of size 1.
    switch (k) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord: return Sent::Integer;
    case TFieldType::ftLargeint: return Sent::BigInt;
    case TFieldType::ftFloat: return Sent::Double;
    case TFieldType::ftBoolean: return Sent::Bit;
    case TFieldType::ftDate: case TFieldType::ftTime: case TFieldType::ftDateTime: return Sent::Stamp;
    case TFieldType::ftBlob: case TFieldType::ftBytes: return Sent::Binary;
    default: return Sent::Unknown;
    }
}

// A value goes by the field kind, and for unknown and variant kinds by its
// own kind.
Sent SentForValue(TFieldType k, const Variant& v) {
    // Only these kinds force a type. Integer, float, boolean and decimal kinds leave the switch
    // and go by what the variant really holds, so an ftInteger parameter holding a double is sent
    // as a double.
    switch (k) {
    case TFieldType::ftBlob: case TFieldType::ftBytes: return Sent::Binary;
    case TFieldType::ftMemo: return Sent::LongText;
    case TFieldType::ftString: case TFieldType::ftWideString: case TFieldType::ftGuid: return Sent::Text;
    case TFieldType::ftDate: return Sent::Date;
    case TFieldType::ftTime: return Sent::Time;
    case TFieldType::ftDateTime: return Sent::Stamp;
    default: break;
    }
    switch (v.Kind()) {
    case VarKind::DateTime: return Sent::Stamp;
    case VarKind::Boolean: return Sent::Bit;
    case VarKind::Int32: return k == TFieldType::ftSmallint ? Sent::SmallInt : Sent::Integer;
    // A UInt32 needs the 64-bit type: SQL_INTEGER is signed and ends at 2147483647.
    case VarKind::Int64: case VarKind::UInt32: return Sent::BigInt;
    case VarKind::Double: return Sent::Double;
    case VarKind::Currency: return Sent::Decimal;
    default: return Sent::Text;
    }
}

// longBinary: whether bytes beyond 8000 go as the long binary type (SQL
// Server needs it there); the PostgreSQL driver sends that type only into a
// plain bytea column or a large object, not into a domain over bytea (the
// model's blob type there), and takes bytes of any length as varbinary.
void BindValue(Bound& b, const TOdbcParam& p, bool longBinary) {
    // A variant that was never assigned is sent as null, just like an explicit null.
    const bool null = p.Value.IsEmptyOrNull();
    const SentType& t = kSentTypes[static_cast<size_t>(null ? SentForNull(p.Kind) : SentForValue(p.Kind, p.Value))];
    // Each field is set anew, because the Bound may come from an earlier run: a long text, for
    // instance, leaves SQL_WLONGVARCHAR behind, which must not stick to a short one.
    b.CType = t.CType;
    b.SqlType = t.SqlType;
    b.ColumnSize = t.ColumnSize;
    b.Digits = t.Digits;
    b.Buffer = nullptr;
    b.BufferLength = 0;
    b.Indicator = 0;
    if (null) {
        // With SQL_NULL_DATA the driver does not look at the buffer, so a null pointer is fine
        // there.
        b.Indicator = SQL_NULL_DATA;
        return;
    }
    t.Fill(b, p.Value);
    // Stands after Fill, because FillBinary is what switches to the long type, at 8001 bytes and
    // more.
    if (b.SqlType == SQL_LONGVARBINARY && !longBinary) b.SqlType = SQL_VARBINARY;
}

// Binds the parameters of a run; with the keys of what is bound already,
// nothing when none changed, else all of them afresh (the bound parameters
// must not move between runs). Afresh: a driver keeps what the server told
// of a parameter at the last run until the parameters are reset (the
// PostgreSQL driver then refuses bytes for a domain over bytea).
void BindParams(const StmtRef& st, std::vector<Bound>& bound, std::vector<Bound::Key>* keys,
                const std::vector<TOdbcParam>& params, bool longBinary) {
    // The driver holds addresses inside these elements. A new number of parameters builds new
    // elements, so the keys are dropped as well and the addresses are given again below.
    if (bound.size() != params.size()) {
        bound.assign(params.size(), Bound{});
        if (keys) keys->clear();
    }
    // Without keys this is true from the start, which also keeps the loop from reading through the
    // null pointer: the right side of its "or" is then not evaluated. The same holds when the
    // number of keys differs.
    bool changed = !keys || keys->size() != params.size();
    for (size_t i = 0; i < params.size(); ++i) {
        // Runs for each parameter even once a change is known, since it also writes the new value
        // into the buffer the driver reads.
        BindValue(bound[i], params[i], longBinary);
        changed = changed || (*keys)[i] != bound[i].KeyOf();
    }
    if (!changed) return;
    if (keys) {
        SQLFreeStmt(st.Handle, SQL_RESET_PARAMS);
        // Emptied before the first new binding and filled one by one, so an error halfway leaves
        // too few keys and the next run binds everything again.
        keys->clear();
    }
    for (size_t i = 0; i < params.size(); ++i) {
        Bound& b = bound[i];
        // ODBC numbers parameters from 1. The driver keeps the addresses of the buffer and the
        // indicator and reads them only at execution, so the vector must stay in place until then.
        st.Check(SQLBindParameter(st.Handle, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, b.CType, b.SqlType,
                                  b.ColumnSize, b.Digits, b.Buffer, b.BufferLength, &b.Indicator),
                 "ODBC: binding a parameter");
        if (keys) keys->push_back(b.KeyOf());
    }
}

// ---- columns ----

TFieldType KindOf(SQLSMALLINT type, SQLSMALLINT digits) {
    switch (type) {
    case SQL_CHAR: case SQL_VARCHAR: return TFieldType::ftString;
    case SQL_WCHAR: case SQL_WVARCHAR: return TFieldType::ftWideString;
    case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR: return TFieldType::ftMemo;
    case SQL_TINYINT: case SQL_SMALLINT: return TFieldType::ftSmallint;
    case SQL_INTEGER: return TFieldType::ftInteger;
    case SQL_BIGINT: return TFieldType::ftLargeint;
    case SQL_BIT: return TFieldType::ftBoolean;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: return TFieldType::ftFloat;
    // Up to four decimal places fit Currency exactly, so numeric(10,2) becomes ftBCD;
    // numeric(18,6) would lose digits there and is read as a double.
    case SQL_NUMERIC: case SQL_DECIMAL: return digits <= 4 ? TFieldType::ftBCD : TFieldType::ftFloat;
    case SQL_TYPE_DATE: return TFieldType::ftDate;
    case SQL_TYPE_TIME: return TFieldType::ftTime;
    case SQL_TYPE_TIMESTAMP: return TFieldType::ftDateTime;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return TFieldType::ftBlob;
    case SQL_GUID: return TFieldType::ftGuid;
    // A type not listed is read as text, which relies on the driver being able to convert it to
    // characters.
    default: return TFieldType::ftString;
    }
}

// Reads a long value in pieces (text as UTF-16, bytes as they are).
template <class Unit>
bool ReadPieces(const StmtRef& st, SQLUSMALLINT col, SQLSMALLINT ctype, std::basic_string<Unit>& out) {
    // Calls SQLGetData until the value is complete. False means SQL null, with the output empty;
    // an empty value gives true, so the two stay apart.
    out.clear();
    Unit buf[4096];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st.Handle, col, ctype, buf, sizeof(buf), &ind);
        // The value ended with the piece before, so what has been gathered is complete.
        if (rc == SQL_NO_DATA) return true;
        st.Check(rc, "ODBC: reading a column");
        if (ind == SQL_NULL_DATA) return false;
        // The driver ends each text piece with a terminator, which takes one of the 4096 units;
        // bytes come without one.
        const size_t terminator = ctype == SQL_C_BINARY ? 0 : 1;
        const size_t capacity = sizeof(buf) / sizeof(Unit) - terminator;
        // The indicator tells what was left before this call, not what was delivered. A text of
        // 5000 units reports 10000 bytes first, and 4095 units are taken; the second call reports
        // 1810 bytes, and the last 905 are taken. SQL_NO_TOTAL means a full buffer with more to
        // come.
        size_t got = ind == SQL_NO_TOTAL || static_cast<size_t>(ind) / sizeof(Unit) > capacity
                         ? capacity
                         : static_cast<size_t>(ind) / sizeof(Unit);
        out.append(buf, got);
        // A piece that was cut comes back as SQL_SUCCESS_WITH_INFO, so plain success marks the
        // last one.
        if (rc == SQL_SUCCESS) return true;
    }
}

Currency ParseDecimal(std::string_view s) {
    // A decimal text of at most four places, exactly.
    bool negative = false;
    // Works in whole numbers to avoid the rounding of a double. "-12.5" gives whole 12 and frac 5,
    // which is filled up to 5000, so scaled is -125000. The text may hold only a sign, digits and
    // a point.
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t whole = 0, frac = 0;
    int places = 0;
    // A text that starts with the point, such as ".5", leaves whole at 0, which is right.
    for (; i < s.size() && s[i] != '.'; ++i) whole = whole * 10 + (s[i] - '0');
    if (i < s.size()) ++i;
    // Digits after the fourth place are dropped, not rounded.
    for (; i < s.size() && places < 4; ++i, ++places) frac = frac * 10 + (s[i] - '0');
    for (; places < 4; ++places) frac *= 10;
    const int64_t scaled = whole * 10000 + frac;
    return Currency::FromScaled(negative ? -scaled : scaled);
}

Variant FromStamp(const SQL_TIMESTAMP_STRUCT& s) {
    // The fraction is in nanoseconds: 123456789 gives 123 ms. A fraction of 999600000 would round
    // to 1000, which is no valid millisecond part, so it stays at 999 rather than carrying into
    // the seconds.
    const int ms = std::min(999, static_cast<int>(std::lround(s.fraction / 1e6)));
    return Variant::FromDateTime(
        CombineDateTime(EncodeDate(s.year, s.month, s.day), EncodeTime(s.hour, s.minute, s.second, ms)));
}
Variant FromTime(const SQL_TIME_STRUCT& t) { return Variant::FromDateTime(EncodeTime(t.hour, t.minute, t.second, 0)); }

// Reads text of any length and keeps an SQL null apart from an empty string.
Variant ReadText(const StmtRef& st, SQLUSMALLINT col) {
    std::u16string text;
    if (!ReadPieces(st, col, SQL_C_WCHAR, text)) return Variant::Null();
    return Variant(text::FromUtf16(text));
}

// One cell of the current row, read by itself.
Variant ReadColumn(const StmtRef& st, SQLUSMALLINT col, const TKernFieldDef& def) {
    // Filled by each SQLGetData call; it is the only sign of a null, as the target then keeps its
    // initial value.
    SQLLEN ind = 0;
    // Fixed-size types pass a size of 0, because ODBC ignores the buffer length for them; only the
    // decimal text needs its real size.
    auto get = [&](SQLSMALLINT ctype, void* target, SQLLEN size) {
        st.Check(SQLGetData(st.Handle, col, ctype, target, size, &ind), "ODBC: reading a column");
        return ind != SQL_NULL_DATA;
    };
    switch (def.DataType) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: {
        SQLINTEGER v = 0;
        return get(SQL_C_SLONG, &v, 0) ? Variant(static_cast<int32_t>(v)) : Variant::Null();
    }
    case TFieldType::ftLargeint: {
        SQLBIGINT v = 0;
        return get(SQL_C_SBIGINT, &v, 0) ? Variant(static_cast<int64_t>(v)) : Variant::Null();
    }
    case TFieldType::ftBoolean: {
        unsigned char v = 0;
        return get(SQL_C_BIT, &v, 0) ? Variant(v != 0) : Variant::Null();
    }
    case TFieldType::ftFloat: {
        double v = 0;
        return get(SQL_C_DOUBLE, &v, 0) ? Variant(v) : Variant::Null();
    }
    case TFieldType::ftBCD: {
        // Decimals are fetched as characters, so that ParseDecimal can take them over exactly
        // instead of through a double.
        char buf[64] = {0};
        return get(SQL_C_CHAR, buf, sizeof(buf)) ? Variant(ParseDecimal(buf)) : Variant::Null();
    }
    case TFieldType::ftTime: {
        SQL_TIME_STRUCT t{};
        return get(SQL_C_TYPE_TIME, &t, 0) ? FromTime(t) : Variant::Null();
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
        // A pure date is also read as a timestamp; ODBC sets its time part to zero in that
        // conversion, so one path serves both kinds.
        SQL_TIMESTAMP_STRUCT s{};
        return get(SQL_C_TYPE_TIMESTAMP, &s, 0) ? FromStamp(s) : Variant::Null();
    }
    case TFieldType::ftBlob: {
        std::string bytes;
        return ReadPieces(st, col, SQL_C_BINARY, bytes) ? Variant(bytes) : Variant::Null();
    }
    default: return ReadText(st, col);
    }
}

// Rows fetched in blocks into bound buffers, one array per column. A
// statement kept prepared keeps its reader, so that its buffers serve the
// next run too.
class BlockReader {
public:
    // Texts up to this many characters are read in blocks; longer and long
    // values cell by cell.
    static constexpr SQLULEN kMaxBoundText = 4000;
    // The memory aimed at for one block, over all columns and their indicators. A single row wider
    // than this still gets a block of its own.
    static constexpr size_t kBlockBytes = 256 * 1024;
    static constexpr size_t kMaxBlockRows = 256;

    // Binds the columns for blocks; false (nothing bound) when a column has
    // no bounded size.
    bool Bind(const StmtRef& st, const std::vector<TKernFieldDef>& defs, const std::vector<SQLULEN>& sizes) {
        columns_.resize(defs.size());
        size_t rowBytes = 0;
        for (size_t c = 0; c < defs.size(); ++c) {
            // The layouts are settled for all columns before the first SQLBindCol, so a refusal
            // here has told the driver nothing.
            if (!Layout(defs[c].DataType, sizes[c], columns_[c])) return false;
            rowBytes += static_cast<size_t>(columns_[c].Width) + sizeof(SQLLEN);
        }
        // With 8-byte indicators, a row of one integer takes 12 bytes, and 21845 rows would fit,
        // so the limit of 256 applies. One text column of size 4000 takes 16002 + 8 bytes, which
        // gives 16 rows.
        rows_ = std::clamp<size_t>(kBlockBytes / std::max<size_t>(rowBytes, 1), 1, kMaxBlockRows);
        status_.resize(rows_);
        for (size_t c = 0; c < defs.size(); ++c) {
            Column& col = columns_[c];
            // Rounded up to whole 8-byte units. The uint64_t storage makes the buffer start
            // aligned for the doubles, 64-bit integers and structs that At reads from it directly.
            col.Data.resize((rows_ * static_cast<size_t>(col.Width) + 7) / 8);
            col.Indicators.resize(rows_);
            // The driver keeps these addresses and writes to them at each fetch, so the vectors
            // must not be resized until the columns are unbound, bound anew or the handle is
            // freed.
            st.Check(SQLBindCol(st.Handle, static_cast<SQLUSMALLINT>(c + 1), col.CType, col.Data.data(), col.Width,
                                col.Indicators.data()),
                     "ODBC: binding a column");
        }
        st.Check(SQLSetStmtAttr(st.Handle, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0),
                 "ODBC: binding a column");
        // From here on one SQLFetch on this handle brings up to rows_ rows. That holds for later
        // runs too, until Unbind sets it back to 1.
        st.Check(SQLSetStmtAttr(st.Handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows_), 0),
                 "ODBC: binding a column");
        // The address of the member itself is registered, as is that of the status array below, so
        // the reader must not be moved while it is bound.
        st.Check(SQLSetStmtAttr(st.Handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0), "ODBC: binding a column");
        st.Check(SQLSetStmtAttr(st.Handle, SQL_ATTR_ROW_STATUS_PTR, status_.data(), 0), "ODBC: binding a column");
        bound_ = true;
        return true;
    }

    // Back to one row per fetch and no bound columns.
    void Unbind(const StmtRef& st) noexcept {
        // Needed before cell-by-cell reading on a kept handle: a fetch would otherwise still bring
        // a whole block and write it into the old buffers, and rows would be missed.
        if (!bound_) return;
        bound_ = false;
        SQLFreeStmt(st.Handle, SQL_UNBIND);
        SQLSetStmtAttr(st.Handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(st.Handle, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(st.Handle, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    }

    void ReadRows(const StmtRef& st, TOdbcRows& rows) {
        const size_t width = columns_.size();
        for (;;) {
            // The driver writes the number of rows through the registered pointer. With 600 rows
            // and blocks of 256, the fetches bring 256, 256 and 88, and the fourth returns
            // SQL_NO_DATA.
            fetched_ = 0;
            const SQLRETURN rc = SQLFetch(st.Handle);
            if (rc == SQL_NO_DATA) return;
            st.Check(rc, "ODBC: fetching a row");
            for (size_t r = 0; r < fetched_; ++r) {
                if (status_[r] == SQL_ROW_NOROW) continue;
                // SQLFetch may succeed with info although a single row failed. The whole read then
                // raises, so that no result with a missing row is handed out.
                if (status_[r] == SQL_ROW_ERROR) Raise(SQL_HANDLE_STMT, st.Handle, st.Dbc, "ODBC: fetching a row");
                for (size_t c = 0; c < width; ++c) rows.AddCell(Cell(st, r, c));
            }
        }
    }

private:
    struct Column {
        TFieldType Kind = TFieldType::ftUnknown;
        SQLSMALLINT CType = SQL_C_WCHAR;
        SQLLEN Width = 0;  // bytes per cell
        // One array for the whole block, with the cell of row r at byte r times Width.
        std::vector<uint64_t> Data;
        std::vector<SQLLEN> Indicators;
    };

    // Chooses how a column lies in the block, or returns false when its values have no useful
    // upper size; a single such column sends the whole result to cell-by-cell reading.
    static bool Layout(TFieldType kind, SQLULEN size, Column& c) {
        c.Kind = kind;
        switch (kind) {
        case TFieldType::ftSmallint: case TFieldType::ftInteger: c.CType = SQL_C_SLONG; c.Width = sizeof(SQLINTEGER); return true;
        case TFieldType::ftLargeint: c.CType = SQL_C_SBIGINT; c.Width = sizeof(SQLBIGINT); return true;
        case TFieldType::ftBoolean: c.CType = SQL_C_BIT; c.Width = 1; return true;
        case TFieldType::ftFloat: c.CType = SQL_C_DOUBLE; c.Width = sizeof(double); return true;
        case TFieldType::ftBCD: c.CType = SQL_C_CHAR; c.Width = 64; return true;
        case TFieldType::ftTime: c.CType = SQL_C_TYPE_TIME; c.Width = sizeof(SQL_TIME_STRUCT); return true;
        case TFieldType::ftDate: case TFieldType::ftDateTime:
            c.CType = SQL_C_TYPE_TIMESTAMP;
            c.Width = sizeof(SQL_TIMESTAMP_STRUCT);
            return true;
        case TFieldType::ftBlob: case TFieldType::ftMemo: return false;
        default:
            // A size of 0 is how a driver reports a length it does not know or that has no limit.
            if (size == 0 || size > kMaxBoundText) return false;
            // Room for a surrogate pair per character and the terminator;
            // a text that is longer all the same is read again whole.
            c.CType = SQL_C_WCHAR;
            // A column of size 50 gets (100 + 1) units, so 202 bytes per cell.
            c.Width = static_cast<SQLLEN>((2 * size + 1) * sizeof(char16_t));
            return true;
        }
    }

    template <class T>
    const T* At(const Column& c, size_t r) const {
        // T has to be the type that the column's CType makes the driver write; nothing checks it
        // here.
        return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(c.Data.data()) +
                                          r * static_cast<size_t>(c.Width));
    }

    Variant Cell(const StmtRef& st, size_t r, size_t index) {
        const Column& c = columns_[index];
        const SQLLEN ind = c.Indicators[r];
        if (ind == SQL_NULL_DATA) return Variant::Null();
        switch (c.Kind) {
        case TFieldType::ftSmallint: case TFieldType::ftInteger: return Variant(static_cast<int32_t>(*At<SQLINTEGER>(c, r)));
        case TFieldType::ftLargeint: return Variant(static_cast<int64_t>(*At<SQLBIGINT>(c, r)));
        case TFieldType::ftBoolean: return Variant(*At<unsigned char>(c, r) != 0);
        case TFieldType::ftFloat: return Variant(*At<double>(c, r));
        case TFieldType::ftBCD: {
            const char* s = At<char>(c, r);
            // The buffer carries no C++ length, so the text ends at its terminator, or at the
            // cell's end if there is none.
            return Variant(ParseDecimal(std::string_view(s, strnlen(s, static_cast<size_t>(c.Width)))));
        }
        case TFieldType::ftTime: return FromTime(*At<SQL_TIME_STRUCT>(c, r));
        case TFieldType::ftDate: case TFieldType::ftDateTime: return FromStamp(*At<SQL_TIMESTAMP_STRUCT>(c, r));
        default: {
            // The indicator gives the full length in bytes even when the driver had to cut the
            // text. A column of size 50 has room for 200 bytes, so an indicator of 240 shows that
            // the buffer holds only a part.
            const size_t room = static_cast<size_t>(c.Width) - sizeof(char16_t);
            if (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) {
                // Longer than the driver said: this cell once more, whole.
                st.Check(SQLSetPos(st.Handle, static_cast<SQLSETPOSIROW>(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE),
                         "ODBC: reading a column");
                // SQLSetPos, which counts rows of the block from 1, has made this row the current
                // one, so SQLGetData reads the right cell. This needs the two driver abilities
                // that BlockFetch asks for; otherwise blocks are not used at all.
                return ReadText(st, static_cast<SQLUSMALLINT>(index + 1));
            }
            return Variant(text::FromUtf16(std::u16string_view(At<char16_t>(c, r), static_cast<size_t>(ind) / sizeof(char16_t))));
        }
        }
    }

    std::vector<Column> columns_;
    size_t rows_ = 1;
    SQLULEN fetched_ = 0;
    std::vector<SQLUSMALLINT> status_;
    // Tells Unbind whether there is anything to undo on the handle.
    bool bound_ = false;
};

// Whether the columns of one result admit no null, asked of the driver
// once, when the first of them is read.
class ResultNullability {
public:
    ResultNullability(std::weak_ptr<TOdbcConnection*> connection, std::string sql)
        : connection_(std::move(connection)), sql_(std::move(sql)) {}

    bool Required(size_t column) {
        // Marked before the question is put, so a failed answer is not asked for again; the
        // columns then count as admitting null.
        if (!asked_) {
            asked_ = true;
            // The weak link lets a result outlive its connection: if it no longer locks, nothing
            // is asked. DescribeRequired prepares the text once more, which is why this waits
            // until somebody wants to know.
            if (const std::shared_ptr<TOdbcConnection*> c = connection_.lock()) required_ = (*c)->DescribeRequired(sql_);
        }
        // Columns beyond the answer, or all of them when it is empty, are reported as not
        // required.
        return column < required_.size() && required_[column];
    }

private:
    std::weak_ptr<TOdbcConnection*> connection_;
    std::string sql_;
    bool asked_ = false;
    std::vector<bool> required_;
};

// The statement of a result whose nullability is asked when first read.
struct ResultSource {
    std::weak_ptr<TOdbcConnection*> Connection;
    // Only a reference, used while the result is being read; ResultNullability takes a copy of the
    // text, because it lives on with the field definitions.
    const std::string& Sql;
};

// The columns of the result, their kinds and the sizes the driver reports;
// without a source whether they admit no null too.
std::vector<TKernFieldDef> DescribeColumns(const StmtRef& st, SQLSMALLINT cols, std::vector<SQLULEN>& sizes,
                                           const ResultSource* source) {
    std::vector<TKernFieldDef> defs;
    sizes.clear();
    // One object is shared by the definitions of the result, so the first column asked about pays
    // for the query and the others use its answer.
    std::shared_ptr<ResultNullability> nullability =
        source ? std::make_shared<ResultNullability>(source->Connection, source->Sql) : nullptr;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c) {
        SQLWCHAR name[256] = {0};
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        st.Check(SQLDescribeColW(st.Handle, c, name, 256, &nameLen, &type, &size, &digits, source ? nullptr : &nullable),
                 "ODBC: describing a column");
        TKernFieldDef def;
        // The driver reports the full length of a name even when it did not fit; 255 units are
        // what the buffer can hold.
        def.Name = Narrow(reinterpret_cast<char16_t*>(name), std::min<size_t>(static_cast<size_t>(nameLen), 255));
        def.DataType = KindOf(type, digits);
        // Means something different per kind: the decimal places for ftBCD (2 for decimal(10,2)),
        // the length for short texts (50 for varchar(50)) and 0 for the others.
        def.Size = def.DataType == TFieldType::ftBCD ? digits
                   : (def.DataType == TFieldType::ftString || def.DataType == TFieldType::ftWideString)
                       ? static_cast<int32_t>(std::min<SQLULEN>(size, 0x7FFFFFFF))
                       : 0;
        // The closure holds the shared object, so the definitions may be copied and kept after
        // this call. ODBC counts columns from 1, the answer from 0.
        if (nullability)
            def.Required = TKernFieldRequired::WhenRead([nullability, c] { return nullability->Required(c - 1u); });
        else
            def.Required = nullable == SQL_NO_NULLS;
        def.FieldNo = c;
        defs.push_back(std::move(def));
        sizes.push_back(size);
    }
    return defs;
}

// The most cells made room for ahead of the rows a driver announces.
constexpr size_t kMaxReservedCells = size_t{1} << 20;

// The outcome of the statement just run: its rows (in blocks when the
// reader is given and every column allows it) or its row count. With a
// source, whether a column admits no null is asked when first read.
TOdbcResult ReadResult(const StmtRef& st, BlockReader* blocks, const ResultSource* source) {
    // The handle must have just been executed, with its result not yet fetched. The caller closes
    // the cursor or frees the handle afterwards, as the rows returned here are independent of
    // both.
    TOdbcResult result;
    SQLSMALLINT cols = 0;
    st.Check(SQLNumResultCols(st.Handle, &cols), "ODBC: result columns");
    if (cols <= 0) {
        // Stays -1 when the driver does not tell the count.
        SQLLEN rows = -1;
        SQLRowCount(st.Handle, &rows);
        result.RowsAffected = rows;
        return result;
    }
    result.HasColumns = true;
    std::vector<SQLULEN> sizes;
    result.Columns = DescribeColumns(st, cols, sizes, source);
    result.Rows = TOdbcRows(static_cast<size_t>(cols));
    // A driver that knows the number of rows already says so: room for them
    // at once (a hint only, and bounded).
    SQLLEN expected = -1;
    // Many drivers report -1 for a select, which leaves the rows to grow as they come. With 10
    // columns and 5000000 announced rows, room is made for 104857 rows, not for all of them.
    if (SQL_SUCCEEDED(SQLRowCount(st.Handle, &expected)) && expected > 0)
        result.Rows.Reserve(std::min<size_t>(static_cast<size_t>(expected), kMaxReservedCells / static_cast<size_t>(cols)));
    if (blocks) {
        if (blocks->Bind(st, result.Columns, sizes)) {
            blocks->ReadRows(st, result.Rows);
            return result;
        }
        // The reader of a kept statement may still be bound from an earlier run with a different
        // result, so this is needed although Bind itself bound nothing.
        blocks->Unbind(st);
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(st.Handle);
        if (rc == SQL_NO_DATA) break;
        st.Check(rc, "ODBC: fetching a row");
        // Columns are read from left to right, because a driver need not support SQLGetData in any
        // other order.
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c)
            result.Rows.AddCell(ReadColumn(st, c, result.Columns[c - 1]));
    }
    return result;
}

}  // namespace

// Copies one row out of the flat cell list, where row r starts at r times the width. The row must
// exist; there is no check.
std::vector<Variant> TOdbcRows::Row(size_t row) const {
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(row * width_);
    return std::vector<Variant>(first, first + static_cast<std::ptrdiff_t>(width_));
}

void TOdbcRows::Append(std::vector<Variant> row) {
    // Cut or filled up with empty variants to the width, so that each row keeps the same number of
    // cells and the index arithmetic stays right.
    row.resize(width_);
    for (Variant& v : row) cells_.push_back(std::move(v));
}

// Overwrites the cells in place. The row has to exist, and a row of the wrong length is brought to
// the width as in Append.
void TOdbcRows::Replace(size_t row, std::vector<Variant> cells) {
    cells.resize(width_);
    std::move(cells.begin(), cells.end(), cells_.begin() + static_cast<std::ptrdiff_t>(row * width_));
}

TOdbcConnection::TOdbcConnection() = default;
TOdbcConnection::~TOdbcConnection() {
    ForceDisconnect();
    // Statements may outlive the connection. With the link cleared, their destructor returns at
    // once and their Execute raises 08003 instead of touching a destroyed object. Their handles
    // are gone by now through the disconnect.
    for (TOdbcStatement* s : statements_) s->connection_ = nullptr;
}

void TOdbcConnection::Connect(const std::string& connectionString, const TKernSecret* password, int32_t loginTimeout) {
    // Connecting an open connection does nothing; new settings take effect only after a
    // disconnect.
    if (dbc_) return;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHENV env = Environment();
    Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env, nullptr, "ODBC: no connection handle");
    // Has to be set before connecting. The result is not checked, so a driver without this setting
    // still connects.
    if (loginTimeout > 0)
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(loginTimeout)), 0);
    // The whole text in UTF-16 with the password as its last attribute, in
    // memory of our own that is wiped after the call.
    std::u16string head = Wide(connectionString);
    if (!head.empty() && head.back() != u';') head += u';';
    std::u16string pwdOpen = u"PWD={";
    size_t passwordUnitCount = 0;
    if (password) passwordUnitCount = password->Size() * 2 + 2;  // "}" doubled at most, UTF-16 at most as long
    // Sized for the worst case before anything is appended; the 4 extra units cover the closing
    // "};" and the terminator. The password "a}b" has 3 bytes and reserves 8 units, of which it
    // needs 4.
    TKernSecret buffer((head.size() + pwdOpen.size() + passwordUnitCount + 4) * sizeof(char16_t));
    buffer.Append(head.data(), head.size() * sizeof(char16_t));
    // Without a password, or with an empty one, the string gets no PWD attribute at all.
    if (password && password->Size() > 0) {
        buffer.Append(pwdOpen.data(), pwdOpen.size() * sizeof(char16_t));
        // One code point at a time, straight into the buffer.
        std::string_view plain = password->View();
        for (size_t i = 0; i < plain.size();) {
            size_t len = 1;
            // The first byte of a UTF-8 sequence tells its length.
            const unsigned char lead = static_cast<unsigned char>(plain[i]);
            if (lead >= 0xF0) len = 4;
            else if (lead >= 0xE0) len = 3;
            else if (lead >= 0xC0) len = 2;
            // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four. For C3 A9 that leaves 3, and the loop adds the low six bits of
            // A9, which gives U+00E9.
            char32_t cp = len == 1 ? lead : lead & (0xFF >> (len + 1));
            for (size_t j = 1; j < len && i + j < plain.size(); ++j)
                cp = (cp << 6) | (static_cast<unsigned char>(plain[i + j]) & 0x3F);
            i += len;
            char16_t units[2];
            size_t n = 1;
            // Code points beyond 16 bits are split into a surrogate pair: U+1F600 leaves 0xF600
            // after the subtraction and becomes D83D DE00.
            if (cp >= 0x10000) {
                units[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                units[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
                n = 2;
            } else {
                units[0] = static_cast<char16_t>(cp);
            }
            buffer.Append(units, n * sizeof(char16_t));
            // Inside braces a closing brace is written twice; a single one would end the value and
            // turn the rest of the password into attributes.
            if (cp == U'}') buffer.Append(units, sizeof(char16_t));
            cp = 0;
        }
        const char16_t close[] = u"};";
        buffer.Append(close, 2 * sizeof(char16_t));
    }
    const char16_t nul = 0;
    // The length goes to the driver as SQL_NTS, so the text needs its terminator.
    buffer.Append(&nul, sizeof(nul));
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(buffer.MutableData()), SQL_NTS,
                                           nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // Comes before the result is examined, so the password is also gone from this buffer when the
    // error below is thrown.
    buffer.Wipe();
    if (!SQL_SUCCEEDED(rc)) {
        try {
            // The diagnostics live on the handle, so it is freed only after they have been read.
            // Passing no connection leaves the verdict "lost" to the SQLSTATE: class 08 counts, a
            // refused login such as 28000 does not.
            Raise(SQL_HANDLE_DBC, dbc, nullptr, "ODBC: connecting failed");
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            throw;
        }
    }
    // Set only on success, so a failed attempt leaves the object closed and ready for another one.
    dbc_ = dbc;
    // -1 stands for "not asked yet"; the answers belong to one driver and server, and the next
    // connection may reach another.
    blockFetch_ = -1;
    longBinary_ = -1;
    // A new ODBC connection starts in auto-commit mode.
    autoCommit_ = true;
}

void TOdbcConnection::Disconnect() {
    if (!dbc_) return;
    // Must come first: SQLDisconnect frees the statement handles of the connection itself, and the
    // kept statements would be left with handles that no longer exist.
    DropStatements();
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    // Cleared before the call that may fail, so the object counts as closed even when this method
    // throws.
    dbc_ = nullptr;
    const SQLRETURN rc = SQLDisconnect(dbc);
    if (!SQL_SUCCEEDED(rc)) {
        try {
            Raise(SQL_HANDLE_DBC, dbc, nullptr, "ODBC: disconnecting failed");
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            throw;
        }
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

// Like Disconnect but without reporting errors, which lets the destructor use it.
void TOdbcConnection::ForceDisconnect() noexcept {
    if (!dbc_) return;
    DropStatements();
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    dbc_ = nullptr;
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

bool TOdbcConnection::IsDead() { return ConnectionDead(static_cast<SQLHDBC>(dbc_)); }

void TOdbcConnection::SetAutoCommit(bool on) {
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    if (!dbc) throw EOdbcError("ODBC: the connection is not open", "08003", 0, true);
    Check(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                            reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                            0),
          SQL_HANDLE_DBC, dbc, dbc, "ODBC: setting the commit mode");
    // Recorded only once the driver has accepted it, because a kept statement decides by this flag
    // whether it may run again. Note that ODBC commits an open transaction when auto-commit is
    // switched on, so a rollback has to come before that.
    autoCommit_ = on;
}

// Ends the work but leaves the commit mode alone: in manual mode the next statement begins a new
// transaction by itself.
void TOdbcConnection::EndTransaction(bool commit) {
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    if (!dbc) throw EOdbcError("ODBC: the connection is not open", "08003", 0, true);
    Check(SQLEndTran(SQL_HANDLE_DBC, dbc, commit ? SQL_COMMIT : SQL_ROLLBACK), SQL_HANDLE_DBC, dbc, dbc,
          commit ? "ODBC: commit failed" : "ODBC: rollback failed");
}

void TOdbcConnection::SetCurrentCatalog(const std::string& catalog) {
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    if (!dbc) throw EOdbcError("ODBC: the connection is not open", "08003", 0, true);
    std::u16string w = Wide(catalog);
    // The attribute call takes the length in bytes, unlike the statement calls, which count
    // characters.
    Check(SQLSetConnectAttrW(dbc, SQL_ATTR_CURRENT_CATALOG, W(w), static_cast<SQLINTEGER>(w.size() * sizeof(char16_t))),
          SQL_HANDLE_DBC, dbc, dbc, "ODBC: setting the database");
}

std::string TOdbcConnection::GetDbmsName() {
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    // Closed, or without an answer from the driver, the name is empty; this method does not raise.
    if (!dbc) return {};
    SQLWCHAR name[256] = {0};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DBMS_NAME, name, sizeof(name), &len))) return {};
    // SQLGetInfoW counts in bytes for its buffer and its result, hence the halving; SQLGetDiagRecW
    // above counts characters.
    return Narrow(reinterpret_cast<char16_t*>(name), std::min<size_t>(static_cast<size_t>(len) / 2, 255));
}

bool TOdbcConnection::BlockFetch() {
    // Asked once per connection, on the first result that could use it.
    if (blockFetch_ < 0) {
        // A cell of a fetched block can be read again when the driver reads
        // bound columns and positions within a block.
        SQLUINTEGER ext = 0;
        const bool asked = SQL_SUCCEEDED(SQLGetInfo(static_cast<SQLHDBC>(dbc_), SQL_GETDATA_EXTENSIONS, &ext, sizeof ext, nullptr));
        // Both abilities are required, and a driver that does not answer gets 0, which means
        // cell-by-cell reading.
        blockFetch_ = asked && (ext & SQL_GD_BLOCK) && (ext & SQL_GD_BOUND) ? 1 : 0;
    }
    return blockFetch_ == 1;
}

bool TOdbcConnection::LongBinary() {
    // Decided by the product name once per connection; an unknown server gets the long type.
    if (longBinary_ < 0) longBinary_ = GetDbmsName() == "PostgreSQL" ? 0 : 1;
    return longBinary_ == 1;
}

TOdbcResult TOdbcConnection::Execute(const std::string& sql, const std::vector<TOdbcParam>& params, int32_t timeout) {
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    // A handle for this run only, freed on return or error; it raises when the connection is
    // closed.
    Statement st(dbc);
    if (timeout > 0)
        SQLSetStmtAttr(st.Handle(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(timeout)), 0);
    std::vector<Bound> bound;
    // Passing no keys binds unconditionally, since nothing was bound to this new handle before.
    BindParams(st.Ref(), bound, nullptr, params, LongBinary());
    std::u16string text = Wide(sql);
    st.Check(SQLExecDirectW(st.Handle(), W(text), static_cast<SQLINTEGER>(text.size())), "ODBC: statement failed");
    BlockReader blocks;
    const ResultSource source{self_, sql};
    TOdbcResult result = ReadResult(st.Ref(), BlockFetch() ? &blocks : nullptr, &source);
    // Reached only when the statement succeeded. As no kept statement is running here, none is
    // spared.
    AfterStatement(sql, nullptr);
    return result;
}

namespace {
// Statements that change tables: plans kept for them may no longer fit.
bool ChangesTables(std::string_view sql) {
    size_t i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\r' || sql[i] == '\n' || sql[i] == '(')) ++i;
    // Only the first word counts, in any case: "  create index ..." gives CREATE, while a batch
    // that starts with another word is not recognised.
    size_t j = i;
    while (j < sql.size() && std::isalpha(static_cast<unsigned char>(sql[j]))) ++j;
    const std::string word = text::UpperCase(sql.substr(i, j - i));
    return word == "ALTER" || word == "DROP" || word == "CREATE";
}
}  // namespace

void TOdbcConnection::AfterStatement(std::string_view sql, TOdbcStatement* running) noexcept {
    if (!ChangesTables(sql)) return;
    // The running statement is spared, as its own Execute is still working with it. Drop leaves
    // the list itself unchanged, so going through it here is fine.
    for (TOdbcStatement* s : statements_)
        if (s != running) s->Drop();
}

void TOdbcConnection::DropStatements() noexcept {
    for (TOdbcStatement* s : statements_) s->Drop();
}

// ---------------------------------------------------------------------------
// Kept statements

struct TOdbcStatement::Impl {
    // Made at the first Execute and freed by Drop.
    SQLHSTMT Handle = SQL_NULL_HSTMT;
    std::string Sql;  // the prepared text
    bool Prepared = false;
    // The value last given to the handle; 0 matches the ODBC default of no limit on a new handle.
    int32_t Timeout = 0;
    // The handle holds addresses into these elements, so they change their place only together
    // with Keys being emptied or the handle being freed.
    std::vector<Bound> Params;
    std::vector<Bound::Key> Keys;
    BlockReader Blocks;
};

// Enters itself in the connection's list by address, which lets the connection free its handle in
// time; the object must therefore stay where it is.
TOdbcStatement::TOdbcStatement(TOdbcConnection& connection)
    : connection_(&connection), impl_(std::make_unique<Impl>()) {
    connection.statements_.push_back(this);
}

TOdbcStatement::~TOdbcStatement() {
    // The connection went first and has already freed the handle, so there is no list left to
    // leave.
    if (!connection_) return;
    Drop();
    auto& list = connection_->statements_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool TOdbcStatement::GetPrepared() const { return impl_->Prepared; }

void TOdbcStatement::Drop() noexcept {
    Impl& m = *impl_;
    // The handle is freed before the buffers are emptied, so the driver at no time holds addresses
    // of memory already given back. The object stays usable: the next Execute makes a new handle.
    if (m.Handle) SQLFreeHandle(SQL_HANDLE_STMT, m.Handle);
    // The bound buffers go with the handle; the next run starts afresh.
    m.Handle = SQL_NULL_HSTMT;
    m.Sql.clear();
    m.Prepared = false;
    m.Timeout = 0;
    m.Params.clear();
    m.Keys.clear();
    m.Blocks = BlockReader();
}

TOdbcResult TOdbcStatement::Execute(const std::string& sql, const std::vector<TOdbcParam>& params, int32_t timeout) {
    SQLHDBC dbc = connection_ ? static_cast<SQLHDBC>(connection_->dbc_) : SQL_NULL_HDBC;
    if (!dbc) throw EOdbcError("ODBC: the connection is not open", "08003", 0, true);
    Impl& m = *impl_;
    // Missing at the first run and after a Drop, for instance by a reconnect or a table change.
    if (!m.Handle) {
        SQLHSTMT h = SQL_NULL_HSTMT;
        Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h), SQL_HANDLE_DBC, dbc, dbc, "ODBC: no statement");
        m.Handle = h;
    }
    const StmtRef st{m.Handle, dbc};
    // Set only when it differs from the last run; a negative timeout is passed on as 0, no limit.
    if (timeout != m.Timeout) {
        SQLSetStmtAttr(m.Handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(std::max(timeout, 0))), 0);
        m.Timeout = timeout;
    }
    if (params.empty()) {
        // Nothing to bind and nothing to gain from a plan kept for the next
        // run: the text runs directly (a driver may also report a lost
        // connection only as the error of a direct run).
        m.Prepared = false;
        // A direct run replaces the plan on the handle, so the next run with parameters must not
        // find its old text here and take it as still prepared.
        m.Sql.clear();
        std::u16string text = Wide(sql);
        TOdbcResult result;
        {
            // The inner scope closes the cursor before AfterStatement runs, and on an error as
            // well.
            CursorCloser closer{m.Handle};
            st.Check(SQLExecDirectW(m.Handle, W(text), static_cast<SQLINTEGER>(text.size())), "ODBC: statement failed");
            const ResultSource source{connection_->self_, sql};
            result = ReadResult(st, connection_->BlockFetch() ? &m.Blocks : nullptr, &source);
        }
        connection_->AfterStatement(sql, this);
        return result;
    }
    // The text has to match exactly; even a different blank means a new preparation.
    const bool kept = m.Prepared && m.Sql == sql;
    auto prepare = [&] {
        // Cleared first, so that a failed SQLPrepareW leaves the statement marked as not prepared
        // and the next run tries again.
        m.Prepared = false;
        std::u16string text = Wide(sql);
        st.Check(SQLPrepareW(m.Handle, W(text), static_cast<SQLINTEGER>(text.size())), "ODBC: statement failed");
        m.Sql = sql;
        m.Prepared = true;
    };
    if (!kept) prepare();
    // Bindings survive a new preparation, so the kept keys remain valid when only the text has
    // changed.
    BindParams(st, m.Params, &m.Keys, params, connection_->LongBinary());
    TOdbcResult result;
    {
        CursorCloser closer{m.Handle};
        try {
            st.Check(SQLExecute(m.Handle), "ODBC: statement failed");
        } catch (const EOdbcError& e) {
            // The server refuses a kept plan whose tables changed since it was
            // prepared (by another connection): nothing of it ran, so outside
            // a transaction it is prepared once more and runs again.
            if (!kept || e.GetSqlState() != "0A000" || !connection_->autoCommit_) throw;
            // Closing the cursor leaves the parameters bound, so they need no second binding. A
            // failure of this second attempt goes to the caller, as the handler does not cover
            // itself.
            SQLFreeStmt(m.Handle, SQL_CLOSE);
            prepare();
            st.Check(SQLExecute(m.Handle), "ODBC: statement failed");
        }
        const ResultSource source{connection_->self_, sql};
        result = ReadResult(st, connection_->BlockFetch() ? &m.Blocks : nullptr, &source);
    }
    connection_->AfterStatement(sql, this);
    return result;
}

template <class Catalog>
std::vector<std::vector<Variant>> TOdbcConnection::CatalogRows(const std::string& table, Catalog call) {
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    // Servers store unquoted names in different cases, so "Orders" is looked up as written, then
    // as "orders", then as "ORDERS". The first spelling that yields rows wins; when none does, the
    // empty result does not tell an unknown table from one without such entries.
    for (const std::string& name : {table, text::LowerCase(table), text::UpperCase(table)}) {
        Statement st(dbc);
        std::u16string w = Wide(name);
        st.Check(call(st.Handle(), W(w), static_cast<SQLSMALLINT>(w.size())), "ODBC: reading the schema");
        // Catalog results are small and have no SQL text to describe again, so they are read cell
        // by cell and without a source.
        TOdbcResult r = ReadResult(st.Ref(), nullptr, nullptr);
        if (!r.Rows.Empty()) {
            std::vector<std::vector<Variant>> rows;
            for (size_t i = 0; i < r.Rows.Count(); ++i) rows.push_back(r.Rows.Row(i));
            return rows;
        }
    }
    return {};
}

std::vector<std::string> TOdbcConnection::GetTableNames(bool withSystemTables) {
    Statement st(static_cast<SQLHDBC>(dbc_));
    std::u16string types = withSystemTables ? u"TABLE,SYSTEM TABLE" : u"TABLE";
    st.Check(SQLTablesW(st.Handle(), nullptr, 0, nullptr, 0, nullptr, 0, W(types), SQL_NTS), "ODBC: reading the tables");
    std::vector<std::string> names;
    const TOdbcRows rows = ReadResult(st.Ref(), nullptr, nullptr).Rows;
    // Cell 2 counts from 0 and is TABLE_NAME, after the catalog and the schema.
    for (size_t i = 0; i < rows.Count(); ++i) names.push_back(rows.At(i, 2).AsString());
    return names;
}

std::vector<std::string> TOdbcConnection::GetColumnNames(const std::string& table) {
    std::vector<std::string> names;
    // Cell 3 of a SQLColumns row is COLUMN_NAME; the rows come in the order of the columns in the
    // table.
    for (const auto& row : CatalogRows(table, [](SQLHSTMT s, SQLWCHAR* t, SQLSMALLINT n) {
             return SQLColumnsW(s, nullptr, 0, nullptr, 0, t, n, nullptr, 0);
         }))
        names.push_back(row.at(3).AsString());
    return names;
}

std::vector<std::string> TOdbcConnection::GetPrimaryKey(const std::string& table) {
    std::vector<std::pair<int32_t, std::string>> key;
    // Cell 4 is KEY_SEQ, the place of the column within the key, and cell 3 its name.
    for (const auto& row : CatalogRows(table, [](SQLHSTMT s, SQLWCHAR* t, SQLSMALLINT n) {
             return SQLPrimaryKeysW(s, nullptr, 0, nullptr, 0, t, n);
         }))
        key.emplace_back(row.at(4).AsInteger(), row.at(3).AsString());
    // Pairs sort by the sequence number first: (2, "Line") and (1, "Order") give Order, Line.
    // Without a primary key the list stays empty.
    std::sort(key.begin(), key.end());
    std::vector<std::string> names;
    for (auto& k : key) names.push_back(std::move(k.second));
    return names;
}

std::vector<bool> TOdbcConnection::DescribeRequired(const std::string& sql) noexcept {
    try {
        // Prepares the text on a handle of its own and does not execute it, so kept plans and
        // their cursors are not disturbed. On a closed connection this throws, and the handler
        // turns it into an empty answer.
        Statement st(static_cast<SQLHDBC>(dbc_));
        std::u16string text = Wide(sql);
        st.Check(SQLPrepareW(st.Handle(), W(text), static_cast<SQLINTEGER>(text.size())), "ODBC: describing a statement");
        SQLSMALLINT cols = 0;
        st.Check(SQLNumResultCols(st.Handle(), &cols), "ODBC: result columns");
        std::vector<bool> required;
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(std::max<SQLSMALLINT>(cols, 0)); ++c) {
            SQLLEN nullable = SQL_NULLABLE_UNKNOWN;
            st.Check(SQLColAttributeW(st.Handle(), c, SQL_DESC_NULLABLE, nullptr, 0, nullptr, &nullable),
                     "ODBC: describing a column");
            // Only a definite "no nulls" counts; an unknown answer is treated like a column that
            // admits null.
            required.push_back(nullable == SQL_NO_NULLS);
        }
        return required;
    } catch (const std::exception&) {
        // Not known: as for a column that admits null.
        return {};
    }
}

std::vector<TOdbcIndex> TOdbcConnection::GetIndexes(const std::string& table) {
    std::vector<TOdbcIndex> indexes;
    for (const auto& row : CatalogRows(table, [](SQLHSTMT s, SQLWCHAR* t, SQLSMALLINT n) {
             return SQLStatisticsW(s, nullptr, 0, nullptr, 0, t, n, SQL_INDEX_ALL, SQL_QUICK);
         })) {
        // Row 7 (TYPE) 0 is the table's statistics, not an index.
        if (row.at(6).IsEmptyOrNull() || row.at(6).AsInteger() == SQL_TABLE_STAT || row.at(5).IsEmptyOrNull()) continue;
        // Cell 5 is the index name. Cell 3, NON_UNIQUE, is 0 for a unique index; a missing value
        // there counts as not unique.
        const std::string name = row.at(5).AsString();
        // There is one row per index column, and SQLStatistics delivers the rows of an index
        // together and in column order. Rows (a, X), (a, Y), (b, Z) thus give index a with X and
        // Y, and index b with Z; comparing with the last entry is enough.
        if (indexes.empty() || indexes.back().Name != name)
            indexes.push_back(TOdbcIndex{name, !row.at(3).IsEmptyOrNull() && row.at(3).AsInteger() == 0, {}});
        indexes.back().Columns.push_back(row.at(8).AsString());
    }
    return indexes;
}

}  // namespace kalmor::odbc
