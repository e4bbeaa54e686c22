#include "persistence/odbc/OdbcClient.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "persistence/db/KernSecret.h"
#include "platform/DateTime.h"

namespace kalmor::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the wide ODBC calls take UTF-16 here");

namespace {

SQLHENV MakeEnvironment() {
    SQLHENV e = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e)))
        throw EOdbcError("ODBC: the driver manager could not be set up", "", 0, false);
    SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return e;
}

// The driver manager's environment, for the life of the process.
constinit ProcessValue<SQLHENV> environment{"OdbcClient.Environment", &MakeEnvironment, kKeptOnReset};

SQLHENV Environment() { return *environment; }

// UTF-8 to UTF-16 and back (surrogate pairs beyond U+FFFF).
void AppendUtf16(std::u16string& out, std::string_view utf8) {
    for (char32_t cp : text::Decode(utf8)) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
}
std::u16string Wide(std::string_view utf8) {
    std::u16string out;
    AppendUtf16(out, utf8);
    return out;
}
std::string Narrow(const char16_t* s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        text::AppendUtf8(out, cp);
    }
    return out;
}
SQLWCHAR* W(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

bool ConnectionDead(SQLHDBC dbc) {
    if (!dbc) return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))) return false;
    return dead == SQL_CD_TRUE;
}

// The diagnostic records of a handle as one error.
[[noreturn]] void Raise(SQLSMALLINT type, SQLHANDLE handle, SQLHDBC dbc, const std::string& what) {
    std::string message = what, firstState;
    SQLINTEGER firstNative = 0;
    for (SQLSMALLINT rec = 1; rec <= 20; ++rec) {
        SQLWCHAR state[6] = {0};
        SQLWCHAR msg[1024] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, rec, state, &native, msg, 1024, &len))) break;
        const std::string st = Narrow(reinterpret_cast<char16_t*>(state), 5);
        const size_t n = std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(len, 0)), 1023);
        if (rec == 1) {
            firstState = st;
            firstNative = native;
        }
        message += (rec == 1 ? ": " : "\n") + Narrow(reinterpret_cast<char16_t*>(msg), n) + " (" + st + ")";
    }
    const bool lost = firstState.rfind("08", 0) == 0 || (dbc && ConnectionDead(dbc));
    throw EOdbcError(message, firstState, firstNative, lost);
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, SQLHDBC dbc, const char* what) {
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return;
    Raise(type, handle, dbc, what);
}

// A statement handle freed with its scope.
class Statement {
public:
    explicit Statement(SQLHDBC dbc) : dbc_(dbc) {
        if (!dbc) throw EOdbcError("ODBC: the connection is not open", "08003", 0, true);
        odbc::Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_), SQL_HANDLE_DBC, dbc, dbc, "ODBC: no statement");
    }
    ~Statement() {
        if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT Handle() const { return stmt_; }
    void Check(SQLRETURN rc, const char* what) const { odbc::Check(rc, SQL_HANDLE_STMT, stmt_, dbc_, what); }

private:
    SQLHDBC dbc_;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// ---- parameters ----

struct Bound {
    SQLSMALLINT CType = SQL_C_CHAR;
    SQLSMALLINT SqlType = SQL_VARCHAR;
    SQLULEN ColumnSize = 1;
    SQLSMALLINT Digits = 0;
    SQLLEN Indicator = 0;
    std::u16string Text;
    std::string Bytes;
    int64_t Integer = 0;
    int32_t Int32 = 0;
    double Real = 0;
    unsigned char Bit = 0;
    SQL_TIMESTAMP_STRUCT Stamp{};
    SQL_DATE_STRUCT Date{};
    SQL_TIME_STRUCT Time{};
    SQLPOINTER Buffer = nullptr;
    SQLLEN BufferLength = 0;
};

SQL_TIMESTAMP_STRUCT ToStamp(TDateTime value) {
    // Rounded to the millisecond, the precision the program keeps.
    const double ms = std::round(value * 86400000.0);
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
    s.fraction = static_cast<SQLUINTEGER>(t.MSec) * 1000000u;
    return s;
}

void BindValue(Bound& b, const TOdbcParam& p) {
    const Variant& v = p.Value;
    const TFieldType k = p.Kind;
    auto asText = [&](const std::string& s, bool memo) {
        b.Text = Wide(s);
        b.CType = SQL_C_WCHAR;
        const size_t chars = b.Text.size();
        b.SqlType = memo || chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        b.ColumnSize = std::max<size_t>(chars, 1);
        b.Buffer = b.Text.data();
        b.BufferLength = static_cast<SQLLEN>(chars * sizeof(char16_t));
        b.Indicator = b.BufferLength;  // an empty text stays empty
    };
    if (v.IsEmptyOrNull()) {
        b.Indicator = SQL_NULL_DATA;
        b.CType = SQL_C_CHAR;
        b.Buffer = nullptr;
        switch (k) {
        case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
            b.CType = SQL_C_SLONG;
            b.SqlType = SQL_INTEGER;
            break;
        case TFieldType::ftLargeint: b.CType = SQL_C_SBIGINT; b.SqlType = SQL_BIGINT; break;
        case TFieldType::ftFloat: b.CType = SQL_C_DOUBLE; b.SqlType = SQL_DOUBLE; break;
        case TFieldType::ftBoolean: b.CType = SQL_C_BIT; b.SqlType = SQL_BIT; break;
        case TFieldType::ftDate: case TFieldType::ftTime: case TFieldType::ftDateTime:
            b.CType = SQL_C_TYPE_TIMESTAMP;
            b.SqlType = SQL_TYPE_TIMESTAMP;
            b.ColumnSize = 23;
            b.Digits = 3;
            break;
        case TFieldType::ftBlob: case TFieldType::ftBytes: b.CType = SQL_C_BINARY; b.SqlType = SQL_VARBINARY; break;
        default: b.SqlType = SQL_VARCHAR; break;
        }
        return;
    }
    if (k == TFieldType::ftBlob || k == TFieldType::ftBytes) {
        b.Bytes = v.AsString();
        b.CType = SQL_C_BINARY;
        b.SqlType = b.Bytes.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
        b.ColumnSize = std::max<size_t>(b.Bytes.size(), 1);
        b.Buffer = b.Bytes.data();
        b.BufferLength = static_cast<SQLLEN>(b.Bytes.size());
        b.Indicator = b.BufferLength;
        return;
    }
    if (k == TFieldType::ftMemo) return asText(v.AsString(), true);
    if (k == TFieldType::ftString || k == TFieldType::ftWideString || k == TFieldType::ftGuid)
        return asText(v.AsString(), false);
    if (k == TFieldType::ftDate || k == TFieldType::ftTime || k == TFieldType::ftDateTime ||
        v.Kind() == VarKind::DateTime) {
        const SQL_TIMESTAMP_STRUCT s = ToStamp(v.AsDateTime());
        if (k == TFieldType::ftDate) {
            b.Date = {s.year, s.month, s.day};
            b.CType = SQL_C_TYPE_DATE;
            b.SqlType = SQL_TYPE_DATE;
            b.ColumnSize = 10;
            b.Buffer = &b.Date;
        } else if (k == TFieldType::ftTime) {
            b.Time = {s.hour, s.minute, s.second};
            b.CType = SQL_C_TYPE_TIME;
            b.SqlType = SQL_TYPE_TIME;
            b.ColumnSize = 8;
            b.Buffer = &b.Time;
        } else {
            b.Stamp = s;
            b.CType = SQL_C_TYPE_TIMESTAMP;
            b.SqlType = SQL_TYPE_TIMESTAMP;
            b.ColumnSize = 23;
            b.Digits = 3;
            b.Buffer = &b.Stamp;
        }
        b.Indicator = 0;
        return;
    }
    switch (v.Kind()) {
    case VarKind::Boolean:
        b.Bit = v.AsBoolean() ? 1 : 0;
        b.CType = SQL_C_BIT;
        b.SqlType = SQL_BIT;
        b.Buffer = &b.Bit;
        return;
    case VarKind::Int32:
        b.Int32 = v.AsInteger();
        b.CType = SQL_C_SLONG;
        b.SqlType = k == TFieldType::ftSmallint ? SQL_SMALLINT : SQL_INTEGER;
        b.Buffer = &b.Int32;
        return;
    case VarKind::Int64:
    case VarKind::UInt32:
        b.Integer = v.AsInt64();
        b.CType = SQL_C_SBIGINT;
        b.SqlType = SQL_BIGINT;
        b.Buffer = &b.Integer;
        return;
    case VarKind::Double:
        b.Real = v.AsDouble();
        b.CType = SQL_C_DOUBLE;
        b.SqlType = SQL_DOUBLE;
        b.ColumnSize = 15;
        b.Buffer = &b.Real;
        return;
    case VarKind::Currency: {
        // Exactly, as a decimal text with four places.
        const int64_t scaled = v.AsCurrency().Scaled;
        const uint64_t mag = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
        std::string s = (scaled < 0 ? "-" : "") + std::to_string(mag / 10000) + ".";
        std::string frac = std::to_string(mag % 10000);
        s += std::string(4 - frac.size(), '0') + frac;
        b.Text = Wide(s);
        b.CType = SQL_C_WCHAR;
        b.SqlType = SQL_DECIMAL;
        b.ColumnSize = 19;
        b.Digits = 4;
        b.Buffer = b.Text.data();
        b.BufferLength = static_cast<SQLLEN>(b.Text.size() * sizeof(char16_t));
        b.Indicator = b.BufferLength;
        return;
    }
    default:
        return asText(v.AsString(), false);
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
    case SQL_NUMERIC: case SQL_DECIMAL: return digits <= 4 ? TFieldType::ftBCD : TFieldType::ftFloat;
    case SQL_TYPE_DATE: return TFieldType::ftDate;
    case SQL_TYPE_TIME: return TFieldType::ftTime;
    case SQL_TYPE_TIMESTAMP: return TFieldType::ftDateTime;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return TFieldType::ftBlob;
    case SQL_GUID: return TFieldType::ftGuid;
    default: return TFieldType::ftString;
    }
}

// Reads a long value in pieces (text as UTF-16, bytes as they are).
template <class Unit>
bool ReadPieces(const Statement& st, SQLUSMALLINT col, SQLSMALLINT ctype, std::basic_string<Unit>& out) {
    out.clear();
    Unit buf[4096];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st.Handle(), col, ctype, buf, sizeof(buf), &ind);
        if (rc == SQL_NO_DATA) return true;
        st.Check(rc, "ODBC: reading a column");
        if (ind == SQL_NULL_DATA) return false;
        const size_t terminator = ctype == SQL_C_BINARY ? 0 : 1;
        const size_t capacity = sizeof(buf) / sizeof(Unit) - terminator;
        size_t got = ind == SQL_NO_TOTAL || static_cast<size_t>(ind) / sizeof(Unit) > capacity
                         ? capacity
                         : static_cast<size_t>(ind) / sizeof(Unit);
        out.append(buf, got);
        if (rc == SQL_SUCCESS) return true;
    }
}

Currency ParseDecimal(const std::string& s) {
    // A decimal text of at most four places, exactly.
    bool negative = false;
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t whole = 0, frac = 0;
    int places = 0;
    for (; i < s.size() && s[i] != '.'; ++i) whole = whole * 10 + (s[i] - '0');
    if (i < s.size()) ++i;
    for (; i < s.size() && places < 4; ++i, ++places) frac = frac * 10 + (s[i] - '0');
    for (; places < 4; ++places) frac *= 10;
    const int64_t scaled = whole * 10000 + frac;
    return Currency::FromScaled(negative ? -scaled : scaled);
}

Variant ReadColumn(const Statement& st, SQLUSMALLINT col, const TKernFieldDef& def) {
    SQLLEN ind = 0;
    auto get = [&](SQLSMALLINT ctype, void* target, SQLLEN size) {
        st.Check(SQLGetData(st.Handle(), col, ctype, target, size, &ind), "ODBC: reading a column");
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
        char buf[64] = {0};
        return get(SQL_C_CHAR, buf, sizeof(buf)) ? Variant(ParseDecimal(buf)) : Variant::Null();
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
        SQL_TIMESTAMP_STRUCT s{};
        if (def.DataType == TFieldType::ftTime) {
            SQL_TIME_STRUCT t{};
            if (!get(SQL_C_TYPE_TIME, &t, 0)) return Variant::Null();
            return Variant::FromDateTime(EncodeTime(t.hour, t.minute, t.second, 0));
        }
        if (!get(SQL_C_TYPE_TIMESTAMP, &s, 0)) return Variant::Null();
        const int ms = std::min(999, static_cast<int>(std::lround(s.fraction / 1e6)));
        return Variant::FromDateTime(
            CombineDateTime(EncodeDate(s.year, s.month, s.day), EncodeTime(s.hour, s.minute, s.second, ms)));
    }
    case TFieldType::ftBlob: {
        std::string bytes;
        return ReadPieces(st, col, SQL_C_BINARY, bytes) ? Variant(bytes) : Variant::Null();
    }
    default: {
        std::u16string text;
        if (!ReadPieces(st, col, SQL_C_WCHAR, text)) return Variant::Null();
        return Variant(Narrow(text.data(), text.size()));
    }
    }
}

TOdbcResult ReadResult(const Statement& st) {
    TOdbcResult result;
    SQLSMALLINT cols = 0;
    st.Check(SQLNumResultCols(st.Handle(), &cols), "ODBC: result columns");
    if (cols <= 0) {
        SQLLEN rows = -1;
        SQLRowCount(st.Handle(), &rows);
        result.RowsAffected = rows;
        return result;
    }
    result.HasColumns = true;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c) {
        SQLWCHAR name[256] = {0};
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        st.Check(SQLDescribeColW(st.Handle(), c, name, 256, &nameLen, &type, &size, &digits, &nullable),
                 "ODBC: describing a column");
        TKernFieldDef def;
        def.Name = Narrow(reinterpret_cast<char16_t*>(name), std::min<size_t>(static_cast<size_t>(nameLen), 255));
        def.DataType = KindOf(type, digits);
        def.Size = def.DataType == TFieldType::ftBCD ? digits
                   : (def.DataType == TFieldType::ftString || def.DataType == TFieldType::ftWideString)
                       ? static_cast<int32_t>(std::min<SQLULEN>(size, 0x7FFFFFFF))
                       : 0;
        def.Required = nullable == SQL_NO_NULLS;
        def.FieldNo = c;
        result.Columns.push_back(def);
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(st.Handle());
        if (rc == SQL_NO_DATA) break;
        st.Check(rc, "ODBC: fetching a row");
        std::vector<Variant> row;
        row.reserve(result.Columns.size());
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c)
            row.push_back(ReadColumn(st, c, result.Columns[c - 1]));
        result.Rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace

TOdbcConnection::TOdbcConnection() = default;
TOdbcConnection::~TOdbcConnection() { ForceDisconnect(); }

void TOdbcConnection::Connect(const std::string& connectionString, const TKernSecret* password, int32_t loginTimeout) {
    if (dbc_) return;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHENV env = Environment();
    Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env, nullptr, "ODBC: no connection handle");
    if (loginTimeout > 0)
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(loginTimeout)), 0);
    // The whole text in UTF-16 with the password as its last attribute, in
    // memory of our own that is wiped after the call.
    std::u16string head;
    AppendUtf16(head, connectionString);
    if (!head.empty() && head.back() != u';') head += u';';
    std::u16string pwdOpen = u"PWD={";
    size_t passwordUnitCount = 0;
    if (password) passwordUnitCount = password->Size() * 2 + 2;  // "}" doubled at most, UTF-16 at most as long
    TKernSecret buffer((head.size() + pwdOpen.size() + passwordUnitCount + 4) * sizeof(char16_t));
    buffer.Append(head.data(), head.size() * sizeof(char16_t));
    if (password && password->Size() > 0) {
        buffer.Append(pwdOpen.data(), pwdOpen.size() * sizeof(char16_t));
        // One code point at a time, straight into the buffer.
        std::string_view plain = password->View();
        for (size_t i = 0; i < plain.size();) {
            size_t len = 1;
            const unsigned char lead = static_cast<unsigned char>(plain[i]);
            if (lead >= 0xF0) len = 4;
            else if (lead >= 0xE0) len = 3;
            else if (lead >= 0xC0) len = 2;
            char32_t cp = len == 1 ? lead : lead & (0xFF >> (len + 1));
            for (size_t j = 1; j < len && i + j < plain.size(); ++j)
                cp = (cp << 6) | (static_cast<unsigned char>(plain[i + j]) & 0x3F);
            i += len;
            char16_t units[2];
            size_t n = 1;
            if (cp >= 0x10000) {
                units[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                units[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
                n = 2;
            } else {
                units[0] = static_cast<char16_t>(cp);
            }
            buffer.Append(units, n * sizeof(char16_t));
            if (cp == U'}') buffer.Append(units, sizeof(char16_t));
            cp = 0;
        }
        const char16_t close[] = u"};";
        buffer.Append(close, 2 * sizeof(char16_t));
    }
    const char16_t nul = 0;
    buffer.Append(&nul, sizeof(nul));
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(buffer.MutableData()), SQL_NTS,
                                           nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    buffer.Wipe();
    if (!SQL_SUCCEEDED(rc)) {
        try {
            Raise(SQL_HANDLE_DBC, dbc, nullptr, "ODBC: connecting failed");
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            throw;
        }
    }
    dbc_ = dbc;
}

void TOdbcConnection::Disconnect() {
    if (!dbc_) return;
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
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

void TOdbcConnection::ForceDisconnect() noexcept {
    if (!dbc_) return;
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
}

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
    Check(SQLSetConnectAttrW(dbc, SQL_ATTR_CURRENT_CATALOG, W(w), static_cast<SQLINTEGER>(w.size() * sizeof(char16_t))),
          SQL_HANDLE_DBC, dbc, dbc, "ODBC: setting the database");
}

std::string TOdbcConnection::GetDbmsName() {
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    if (!dbc) return {};
    SQLWCHAR name[256] = {0};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DBMS_NAME, name, sizeof(name), &len))) return {};
    return Narrow(reinterpret_cast<char16_t*>(name), std::min<size_t>(static_cast<size_t>(len) / 2, 255));
}

TOdbcResult TOdbcConnection::Execute(const std::string& sql, const std::vector<TOdbcParam>& params, int32_t timeout) {
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    Statement st(dbc);
    if (timeout > 0)
        SQLSetStmtAttr(st.Handle(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(timeout)), 0);
    std::vector<Bound> bound(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        Bound& b = bound[i];
        BindValue(b, params[i]);
        st.Check(SQLBindParameter(st.Handle(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, b.CType, b.SqlType,
                                  b.ColumnSize, b.Digits, b.Buffer, b.BufferLength, &b.Indicator),
                 "ODBC: binding a parameter");
    }
    std::u16string text = Wide(sql);
    st.Check(SQLExecDirectW(st.Handle(), W(text), static_cast<SQLINTEGER>(text.size())), "ODBC: statement failed");
    return ReadResult(st);
}

template <class Catalog>
std::vector<std::vector<Variant>> TOdbcConnection::CatalogRows(const std::string& table, Catalog call) {
    SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
    for (const std::string& name : {table, text::LowerCase(table), text::UpperCase(table)}) {
        Statement st(dbc);
        std::u16string w = Wide(name);
        st.Check(call(st.Handle(), W(w), static_cast<SQLSMALLINT>(w.size())), "ODBC: reading the schema");
        TOdbcResult r = ReadResult(st);
        if (!r.Rows.empty()) return std::move(r.Rows);
    }
    return {};
}

std::vector<std::string> TOdbcConnection::GetTableNames(bool withSystemTables) {
    Statement st(static_cast<SQLHDBC>(dbc_));
    std::u16string types = withSystemTables ? u"TABLE,SYSTEM TABLE" : u"TABLE";
    st.Check(SQLTablesW(st.Handle(), nullptr, 0, nullptr, 0, nullptr, 0, W(types), SQL_NTS), "ODBC: reading the tables");
    std::vector<std::string> names;
    for (const auto& row : ReadResult(st).Rows) names.push_back(row.at(2).AsString());
    return names;
}

std::vector<std::string> TOdbcConnection::GetColumnNames(const std::string& table) {
    std::vector<std::string> names;
    for (const auto& row : CatalogRows(table, [](SQLHSTMT s, SQLWCHAR* t, SQLSMALLINT n) {
             return SQLColumnsW(s, nullptr, 0, nullptr, 0, t, n, nullptr, 0);
         }))
        names.push_back(row.at(3).AsString());
    return names;
}

std::vector<std::string> TOdbcConnection::GetPrimaryKey(const std::string& table) {
    std::vector<std::pair<int32_t, std::string>> key;
    for (const auto& row : CatalogRows(table, [](SQLHSTMT s, SQLWCHAR* t, SQLSMALLINT n) {
             return SQLPrimaryKeysW(s, nullptr, 0, nullptr, 0, t, n);
         }))
        key.emplace_back(row.at(4).AsInteger(), row.at(3).AsString());
    std::sort(key.begin(), key.end());
    std::vector<std::string> names;
    for (auto& k : key) names.push_back(std::move(k.second));
    return names;
}

std::vector<TOdbcIndex> TOdbcConnection::GetIndexes(const std::string& table) {
    std::vector<TOdbcIndex> indexes;
    for (const auto& row : CatalogRows(table, [](SQLHSTMT s, SQLWCHAR* t, SQLSMALLINT n) {
             return SQLStatisticsW(s, nullptr, 0, nullptr, 0, t, n, SQL_INDEX_ALL, SQL_QUICK);
         })) {
        // Row 7 (TYPE) 0 is the table's statistics, not an index.
        if (row.at(6).IsEmptyOrNull() || row.at(6).AsInteger() == SQL_TABLE_STAT || row.at(5).IsEmptyOrNull()) continue;
        const std::string name = row.at(5).AsString();
        if (indexes.empty() || indexes.back().Name != name)
            indexes.push_back(TOdbcIndex{name, !row.at(3).IsEmptyOrNull() && row.at(3).AsInteger() == 0, {}});
        indexes.back().Columns.push_back(row.at(8).AsString());
    }
    return indexes;
}

}  // namespace kalmor::odbc
