#include "persistence/firebird/FbClient.h"

#include "persistence/db/KernSecret.h"
#include "persistence/db/KernSqlText.h"

#include <firebird/Interface.h>
#include <ibase.h>
#include <iconv.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "platform/DateTime.h"

#ifndef KALMOR_FIREBIRD_DEFAULT_ROOT
#define KALMOR_FIREBIRD_DEFAULT_ROOT "/var/lib/kalmor/firebird"
#endif

namespace kalmor::fb {

using namespace Firebird;

bool EFbError::HasErrorCode(int64_t code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

// ---------------------------------------------------------------------------
// Environment and the client library

std::string DefaultFirebirdRoot() {
    const char* root = std::getenv("KALMOR_FIREBIRD_ROOT");
    return root && *root ? root : KALMOR_FIREBIRD_DEFAULT_ROOT;
}

namespace {

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The client library's root interface, for the life of the process.
constinit ProcessValue<IMaster*> master{"FbClient.Master",
                                        [] {
                                            PrepareEnvironment();
                                            return fb_get_master_interface();
                                        },
                                        kKeptOnReset};

IMaster* Master() { return *master; }

IUtil* Util() { return Master()->getUtilInterface(); }

// One status object per call into the library.
class Status {
public:
    Status() : status_(Master()->getStatus()), wrapper_(status_) {}
    ~Status() { status_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    CheckStatusWrapper* operator&() { return &wrapper_; }
    bool Failed() const { return (wrapper_.getState() & IStatus::STATE_ERRORS) != 0; }
    [[noreturn]] void Raise() {
        char buffer[2048];
        Util()->formatStatus(buffer, sizeof buffer, status_);
        std::vector<int64_t> codes;
        const intptr_t* v = wrapper_.getErrors();
        while (v && *v != isc_arg_end) {
            const intptr_t kind = v[0];
            if (kind == isc_arg_gds) codes.push_back(static_cast<int64_t>(v[1]));
            v += (kind == isc_arg_cstring) ? 3 : 2;
        }
        const int32_t sqlCode = static_cast<int32_t>(isc_sqlcode(wrapper_.getErrors()));
        throw EFbError(buffer, std::move(codes), sqlCode);
    }
    void Check() {
        if (Failed()) Raise();
    }
    // Empties the status for the next call (a status kept for many calls).
    void Reset() { status_->init(); }

private:
    IStatus* status_;
    CheckStatusWrapper wrapper_;
};

// Days between the Firebird date origin (17 Nov 1858) and ours (30 Dec 1899).
constexpr int kDateShift = 15018;
constexpr double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;

ISC_DATE ToIscDate(TDateTime v) { return static_cast<ISC_DATE>(std::floor(DateOf(v) + 0.5)) + kDateShift; }
ISC_TIME ToIscTime(TDateTime v) {
    double units = std::floor(TimeOf(v) * kTimeUnitsPerDay + 0.5);
    if (units >= kTimeUnitsPerDay) units = kTimeUnitsPerDay - 1;
    return static_cast<ISC_TIME>(units);
}
TDateTime FromIsc(ISC_DATE date, ISC_TIME time) {
    return CombineDateTime(static_cast<double>(date - kDateShift), static_cast<double>(time) / kTimeUnitsPerDay);
}

template <class T>
T ReadAt(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
void WriteAt(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Transaction parameter names to their codes.
unsigned char TpbCode(const std::string& param) {
    static const std::map<std::string, unsigned char> codes = {
        {"consistency", isc_tpb_consistency}, {"concurrency", isc_tpb_concurrency},
        {"wait", isc_tpb_wait}, {"nowait", isc_tpb_nowait}, {"read", isc_tpb_read},
        {"write", isc_tpb_write}, {"read_committed", isc_tpb_read_committed},
        {"rec_version", isc_tpb_rec_version}, {"no_rec_version", isc_tpb_no_rec_version},
        {"no_auto_undo", isc_tpb_no_auto_undo}, {"autocommit", isc_tpb_autocommit}};
    std::string key = text::LowerCase(text::Trim(param));
    if (key.rfind("isc_tpb_", 0) == 0) key = key.substr(8);
    auto it = codes.find(key);
    if (it == codes.end()) throw EDatabaseError(Format("Unknown transaction parameter \"%s\"", {param}));
    return it->second;
}

// Firebird character set names to the converter's names; empty for the sets
// whose text is UTF-8 or raw bytes already.
std::string ConverterName(const std::string& charset) {
    const std::string cs = text::UpperCase(charset);
    if (cs.empty() || cs == "UTF8" || cs == "UNICODE_FSS" || cs == "NONE" || cs == "OCTETS") return {};
    if (cs.rfind("WIN", 0) == 0) return "CP" + cs.substr(3);
    if (cs.rfind("ISO8859_", 0) == 0) return "ISO-8859-" + cs.substr(8);
    if (cs.rfind("DOS", 0) == 0) return "CP" + cs.substr(3);
    if (cs == "KOI8R") return "KOI8-R";
    if (cs == "KOI8U") return "KOI8-U";
    if (cs == "ASCII") return "ASCII";
    return cs;
}

std::string Convert(iconv_t cd, std::string_view in, const std::string& charset) {
    std::string out;
    out.resize(in.size() * 4 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                const size_t used = out.size() - dstLeft;
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
                continue;
            }
            throw EDatabaseError(Format("Text cannot be converted to or from the character set %s of the connection", {charset}));
        }
    }
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

void PrepareEnvironment() {
    const std::string root = DefaultFirebirdRoot();
    if (!std::getenv("FIREBIRD") && PathExists(root + "/firebird.conf")) {
        ::setenv("FIREBIRD", root.c_str(), 0);
        if (!std::getenv("FIREBIRD_LOCK") && PathExists(root + "/lock"))
            ::setenv("FIREBIRD_LOCK", (root + "/lock").c_str(), 0);
    }
}

TFbDatabaseName SplitDatabaseName(const std::string& name) {
    if (name.rfind("inet://", 0) == 0 || name.rfind("inet4://", 0) == 0 || name.rfind("inet6://", 0) == 0) {
        const size_t start = name.find("://") + 3;
        const size_t slash = name.find('/', start);
        if (slash == std::string::npos) return {name.substr(start), ""};
        return {name.substr(start, slash - start), name.substr(slash + 1)};
    }
    const size_t colon = name.find(':');
    if (colon == std::string::npos || colon == 0 || name[0] == '/') return {"", name};
    // A drive letter ("C:\...") is a local path.
    if (colon == 1 && name.size() > 2 && (name[2] == '\\' || name[2] == '/')) return {"", name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

// ---------------------------------------------------------------------------
// Transactions

TFbTransaction::TFbTransaction(TFbDatabase* database) { SetDefaultDatabase(database); }

TFbTransaction::~TFbTransaction() {
    Forget(true);
    if (database_) database_->UnregisterTransaction(this);
}

void TFbTransaction::SetDefaultDatabase(TFbDatabase* database) {
    if (database == database_) return;
    if (GetActive()) throw EDatabaseError("Cannot change the database of an active transaction");
    if (database_) database_->UnregisterTransaction(this);
    database_ = database;
    if (database_) database_->RegisterTransaction(this);
}

void TFbTransaction::StartTransaction() {
    if (GetActive()) throw EDatabaseError("Transaction is active");
    if (!database_ || !database_->GetConnected()) throw EDatabaseError("Database not connected");
    std::vector<unsigned char> tpb{isc_tpb_version3};
    for (const auto& p : params_) tpb.push_back(TpbCode(p));
    Status st;
    ITransaction* t = database_->Handle()->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
    st.Check();
    handle_ = t;
}

void TFbTransaction::CheckActive(const char* operation) const {
    if (!GetActive()) throw EDatabaseError(Format("%s: Transaction is not active", {operation}));
}

void TFbTransaction::Commit() {
    CheckActive("Commit");
    Status st;
    handle_->commit(&st);
    st.Check();  // the handle stays when the commit failed: roll back or retry
    handle_ = nullptr;
}

void TFbTransaction::CommitRetaining() {
    CheckActive("CommitRetaining");
    Status st;
    handle_->commitRetaining(&st);
    st.Check();
}

void TFbTransaction::Rollback() {
    CheckActive("Rollback");
    Status st;
    handle_->rollback(&st);
    if (st.Failed()) {
        // A failed rollback leaves nothing to keep: the server ends the
        // transaction with the connection.
        Forget(false);
        st.Raise();
    }
    handle_ = nullptr;
}

void TFbTransaction::Forget(bool rollback) noexcept {
    if (!handle_) return;
    if (rollback) {
        Status st;
        handle_->rollback(&st);
        if (!st.Failed()) {
            handle_ = nullptr;
            return;
        }
    }
    handle_->release();
    handle_ = nullptr;
}

namespace {
// A builder of database parameter blocks, disposed with its scope.
class Dpb {
public:
    Dpb() {
        Status st;
        builder_ = Util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        st.Check();
    }
    // The buffer may hold a password: it is wiped before it is freed.
    ~Dpb() {
        Status st;
        const unsigned length = builder_->getBufferLength(&st);
        const unsigned char* buffer = builder_->getBuffer(&st);
        if (buffer && length) explicit_bzero(const_cast<unsigned char*>(buffer), length);
        builder_->dispose();
    }
    Dpb(const Dpb&) = delete;
    Dpb& operator=(const Dpb&) = delete;
    void Text(unsigned char tag, const std::string& value) {
        Status st;
        builder_->insertString(&st, tag, value.c_str());
        st.Check();
    }
    void Int(unsigned char tag, int value) {
        Status st;
        builder_->insertInt(&st, tag, value);
        st.Check();
    }
    unsigned Length() {
        Status st;
        return builder_->getBufferLength(&st);
    }
    const unsigned char* Buffer() {
        Status st;
        return builder_->getBuffer(&st);
    }

private:
    IXpbBuilder* builder_ = nullptr;
};

// The provider follows the name: a plain path is always opened by the engine
// in this process, never silently through a server that holds the file; a
// name with a server part always goes over the network.
const char* ProvidersFor(const std::string& name) {
    return SplitDatabaseName(name).Server.empty() ? "Providers=Engine12" : "Providers=Remote";
}
}  // namespace

// ---------------------------------------------------------------------------
// Connections

struct TFbDatabase::Codec {
    std::string Charset;
    // The set holds the ASCII characters as UTF-8 does: ASCII text needs no
    // converter.
    bool AsciiAsIs = false;
    iconv_t ToConn = reinterpret_cast<iconv_t>(-1);
    iconv_t FromConn = reinterpret_cast<iconv_t>(-1);
    ~Codec() {
        if (ToConn != reinterpret_cast<iconv_t>(-1)) iconv_close(ToConn);
        if (FromConn != reinterpret_cast<iconv_t>(-1)) iconv_close(FromConn);
    }
};

TFbDatabase::TFbDatabase() = default;

TFbDatabase::~TFbDatabase() {
    ForceClose();
    for (TFbDataSet* ds : std::vector<TFbDataSet*>(datasets_)) ds->SetDatabase(nullptr);
    for (TFbTransaction* tr : std::vector<TFbTransaction*>(transactions_)) tr->SetDefaultDatabase(nullptr);
}

void TFbDatabase::SetDatabaseName(const std::string& name) {
    if (GetConnected()) throw EDatabaseError("Cannot change the database name of a connected database");
    name_ = name;
}

void TFbDatabase::RegisterDataSet(TFbDataSet* ds) {
    if (std::find(datasets_.begin(), datasets_.end(), ds) == datasets_.end()) datasets_.push_back(ds);
}
void TFbDatabase::UnregisterDataSet(TFbDataSet* ds) {
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), ds), datasets_.end());
}
void TFbDatabase::RegisterTransaction(TFbTransaction* tr) {
    if (std::find(transactions_.begin(), transactions_.end(), tr) == transactions_.end()) transactions_.push_back(tr);
}
void TFbDatabase::UnregisterTransaction(TFbTransaction* tr) {
    transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), tr), transactions_.end());
}

void TFbDatabase::WipePassword() noexcept { WipeString(password_); }

void TFbDatabase::Open() {
    if (GetConnected()) return;
    if (name_.empty()) throw EDatabaseError("Database name is missing");
    Dpb dpb;
    if (!user_.empty()) dpb.Text(isc_dpb_user_name, user_);
    if (!password_.empty()) dpb.Text(isc_dpb_password, password_);
    if (!charset_.empty()) dpb.Text(isc_dpb_lc_ctype, charset_);
    dpb.Text(isc_dpb_config, ProvidersFor(name_));
    Status st;
    IProvider* dispatcher = Master()->getDispatcher();
    IAttachment* att = dispatcher->attachDatabase(&st, name_.c_str(), dpb.Length(), dpb.Buffer());
    dispatcher->release();
    st.Check();
    attachment_ = att;
    try {
        const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
        unsigned char buffer[32] = {};
        Status info;
        attachment_->getInfo(&info, sizeof items, items, sizeof buffer, buffer);
        info.Check();
        if (buffer[0] == isc_info_db_sql_dialect) dialect_ = buffer[3];
        PrepareCodec();
    } catch (...) {
        ForceClose();
        throw;
    }
}

void TFbDatabase::PrepareCodec() {
    // The id of the connection character set (transliteration in messages).
    const std::string cs = charset_.empty() ? "NONE" : text::UpperCase(charset_);
    charsetId_ = 0;
    TFbTransaction tr(this);
    tr.SetParams({"read", "read_committed", "rec_version", "nowait"});
    tr.StartTransaction();
    {
        TFbDataSet ds;
        ds.SetDatabase(this);
        ds.SetTransaction(&tr);
        ds.SelectSQL() = {"select rdb$character_set_id from rdb$character_sets where rdb$character_set_name = ?"};
        codec_.reset();  // the name travels as plain ASCII
        ds.SetParamValue(0, cs);
        ds.Open();
        if (!ds.Eof()) charsetId_ = ds.Fields().Fields(0).AsInteger();
        ds.Close();
    }
    tr.Commit();
    auto codec = std::make_shared<Codec>();
    codec->Charset = cs;
    const std::string conv = ConverterName(cs);
    codec->AsciiAsIs = cs.rfind("WIN", 0) == 0 || cs.rfind("ISO8859_", 0) == 0 || cs == "ASCII";
    if (!conv.empty()) {
        codec->ToConn = iconv_open(conv.c_str(), "UTF-8");
        codec->FromConn = iconv_open("UTF-8", conv.c_str());
        if (codec->ToConn == reinterpret_cast<iconv_t>(-1) || codec->FromConn == reinterpret_cast<iconv_t>(-1))
            throw EDatabaseError(Format("The character set %s has no converter on this system", {cs}));
    }
    codec_ = codec;
}

namespace {
bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
}  // namespace

std::string TFbDatabase::ToConnection(std::string_view utf8) const {
    if (!codec_ || codec_->ToConn == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    if (codec_->AsciiAsIs && IsAscii(utf8)) return std::string(utf8);
    return Convert(codec_->ToConn, utf8, codec_->Charset);
}

std::string TFbDatabase::FromConnection(std::string_view bytes) const {
    if (!codec_ || codec_->FromConn == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);
    if (codec_->AsciiAsIs && IsAscii(bytes)) return std::string(bytes);
    return Convert(codec_->FromConn, bytes, codec_->Charset);
}

int32_t TFbDatabase::BytesPerCharacter(int32_t charsetId) {
    switch (charsetId) {
    case 3: return 3;   // UNICODE_FSS
    case 4: return 4;   // UTF8
    case 5: case 6: case 44: case 56: case 57: case 67: case 68: return 2;  // SJIS, EUCJ, KSC, BIG5, GB2312, GBK, CP943C
    case 69: return 4;  // GB18030
    default: return 1;
    }
}

void TFbDatabase::DisconnectAll(bool ignoreErrors) {
    for (TFbDataSet* ds : std::vector<TFbDataSet*>(datasets_)) {
        try {
            ds->Close();
        } catch (...) {
            if (!ignoreErrors) throw;
        }
        ds->Unprepare();
    }
    // Open transactions are rolled back (a broken connection only drops them).
    for (TFbTransaction* tr : std::vector<TFbTransaction*>(transactions_)) tr->Forget(true);
    if (!attachment_) return;
    Status st;
    attachment_->detach(&st);
    if (st.Failed()) {
        attachment_->release();
        attachment_ = nullptr;
        codec_.reset();
        if (!ignoreErrors) st.Raise();
        return;
    }
    attachment_ = nullptr;
    codec_.reset();
}

void TFbDatabase::Close() { DisconnectAll(false); }

void TFbDatabase::ForceClose() noexcept {
    try {
        DisconnectAll(true);
    } catch (...) {
    }
}

std::string TFbDatabase::DatabaseInfoString(unsigned char item, int index) {
    if (!GetConnected()) throw EDatabaseError("Database not connected");
    const unsigned char items[] = {item, isc_info_end};
    std::vector<unsigned char> buffer(4096);
    Status st;
    attachment_->getInfo(&st, sizeof items, items, static_cast<unsigned>(buffer.size()), buffer.data());
    st.Check();
    if (buffer[0] != item) return {};
    const unsigned len = buffer[1] | (buffer[2] << 8);
    const unsigned char* p = buffer.data() + 3;
    const unsigned char* end = p + len;
    // The first byte counts the strings that follow, each with its length.
    if (p >= end) return {};
    const int count = *p++;
    for (int i = 0; i < count && p < end; ++i) {
        const unsigned l = *p++;
        if (i == index) return FromConnection(std::string_view(reinterpret_cast<const char*>(p), std::min<size_t>(l, end - p)));
        p += l;
    }
    return {};
}

namespace {
std::vector<std::string> ReadNames(TFbDatabase* db, const std::string& sql, const std::vector<std::string>& params) {
    TFbTransaction tr(db);
    tr.SetParams({"read", "read_committed", "rec_version", "nowait"});
    tr.StartTransaction();
    std::vector<std::string> names;
    try {
        TFbDataSet ds;
        ds.SetDatabase(db);
        ds.SetTransaction(&tr);
        ds.SelectSQL() = {sql};
        for (size_t i = 0; i < params.size(); ++i) ds.SetParamValue(static_cast<int32_t>(i), params[i]);
        ds.Open();
        for (; !ds.Eof(); ds.Next()) names.push_back(text::TrimRight(ds.Fields().Fields(0).AsString()));
        ds.Close();
    } catch (...) {
        tr.Forget(true);
        throw;
    }
    tr.Commit();
    return names;
}
}  // namespace

std::vector<std::string> TFbDatabase::GetUserNames() {
    if (!GetConnected()) throw EDatabaseError("Database not connected");
    const unsigned char items[] = {isc_info_user_names, isc_info_end};
    std::vector<unsigned char> buffer(32768);
    Status st;
    attachment_->getInfo(&st, sizeof items, items, static_cast<unsigned>(buffer.size()), buffer.data());
    st.Check();
    std::vector<std::string> users;
    const unsigned char* p = buffer.data();
    const unsigned char* end = p + buffer.size();
    while (p + 3 <= end && *p == isc_info_user_names) {
        const unsigned len = p[1] | (p[2] << 8);
        const unsigned char* q = p + 3;
        if (len > 0 && q + len <= end) {
            const unsigned l = std::min<unsigned>(*q, len - 1);
            users.push_back(std::string(reinterpret_cast<const char*>(q + 1), l));
        }
        p = q + len;
    }
    // With several engine instances (ServerMode SuperClassic, or processes
    // sharing an embedded database) the information item lists the own
    // attachment only; the monitoring tables see all that this user may see.
    std::vector<std::string> monitored = ReadNames(
        this, "select mon$user from mon$attachments where mon$system_flag = 0 or mon$system_flag is null", {});
    return monitored.size() > users.size() ? monitored : users;
}

std::string TFbDatabase::GetDBFileName() { return DatabaseInfoString(isc_info_db_id, 0); }
std::string TFbDatabase::GetDBSiteName() { return DatabaseInfoString(isc_info_db_id, 1); }


std::vector<std::string> TFbDatabase::GetTableNames(bool withSystemTables) {
    std::string sql = "select rdb$relation_name from rdb$relations where rdb$view_blr is null";
    if (!withSystemTables) sql += " and (rdb$system_flag = 0 or rdb$system_flag is null)";
    sql += " order by rdb$relation_name";
    return ReadNames(this, sql, {});
}

std::vector<std::string> TFbDatabase::GetFieldNames(const std::string& tableName) {
    // Names of unquoted identifiers are stored upper-cased.
    return ReadNames(this,
                     "select rdb$field_name from rdb$relation_fields where rdb$relation_name = ? "
                     "or rdb$relation_name = upper(?) order by rdb$relation_name desc, rdb$field_position",
                     {tableName, tableName});
}

std::string TFbDatabase::GetDatabaseCharset() {
    auto names = ReadNames(this, "select rdb$character_set_name from rdb$database", {});
    return names.empty() ? std::string() : text::Trim(names.front());
}

void TFbDatabase::CreateDatabase() {
    if (GetConnected()) throw EDatabaseError("Cannot create a database while connected");
    if (name_.empty()) throw EDatabaseError("Database name is missing");
    Dpb dpb;
    for (const TFbDBParam& p : dbParams_) {
        const std::string key = text::UpperCase(text::Trim(p.Name));
        if (key == "PAGE_SIZE") {
            dpb.Int(isc_dpb_page_size, std::atoi(p.Value.c_str()));
        } else if (key == "USER") {
            dpb.Text(isc_dpb_user_name, p.Value);
        } else if (key == "PASSWORD") {
            dpb.Text(isc_dpb_password, p.Value);
        } else if (key == "DEFAULT CHARACTER SET") {
            dpb.Text(isc_dpb_set_db_charset, p.Value);
        } else {
            throw EDatabaseError(Format("Unknown database parameter \"%s\"", {p.Name}));
        }
    }
    dpb.Int(isc_dpb_sql_dialect, dialect_);
    dpb.Text(isc_dpb_config, ProvidersFor(name_));
    Status st;
    IProvider* dispatcher = Master()->getDispatcher();
    IAttachment* att = dispatcher->createDatabase(&st, name_.c_str(), dpb.Length(), dpb.Buffer());
    dispatcher->release();
    st.Check();
    Status st2;
    att->detach(&st2);
    if (st2.Failed()) {
        att->release();
        st2.Raise();
    }
}

bool CanConvertCharset(const std::string& charset) {
    const std::string conv = ConverterName(charset);
    if (conv.empty()) return true;
    iconv_t cd = iconv_open(conv.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

// ---------------------------------------------------------------------------
// Datasets

namespace {

struct ParamSlot {
    std::string Name;  // empty for a "?" marker
    Variant Value = Variant::Null();
    bool Binary = false;
};

// Replaces ":name" and "?" markers by "?" and makes one slot per parameter.
std::string ParseParams(const std::string& sql, std::vector<ParamSlot>& slots, std::vector<int32_t>& positions) {
    TKernSqlParamText parsed = ParseSqlParams(sql);
    for (std::string& name : parsed.Names) slots.push_back(ParamSlot{std::move(name)});
    positions = std::move(parsed.Positions);
    return std::move(parsed.Sql);
}

// How one parameter travels: the type of its value (a null keeps the
// described type), its length (for text the room the message keeps for
// it), scale, sub-type and character set.
struct ParamSpec {
    bool Null = false;
    unsigned Type = 0;
    unsigned Length = 0;
    int Scale = 0;
    int SubType = 0;
    unsigned CharSet = 0;
    bool operator==(const ParamSpec&) const = default;
};

// The input message of a prepared statement: the statement's own
// description, read once per prepare, and the message built for the kinds
// of the parameter values, built again only when those kinds change.
struct InputMessage {
    bool Described = false;
    unsigned Count = 0;
    std::vector<unsigned> DescribedType, DescribedLength;
    std::vector<int> DescribedScale, DescribedSubType;
    IMessageMetadata* DescribedMeta = nullptr;
    IMessageMetadata* Meta = nullptr;
    std::vector<ParamSpec> Specs;
    std::vector<unsigned> Offsets, NullOffsets;
    std::vector<uint64_t> Buffer;
    std::vector<std::string> Texts;  // converted text and blob contents of this run
    void Release() noexcept {
        if (Meta) Meta->release();
        if (DescribedMeta) DescribedMeta->release();
        Meta = DescribedMeta = nullptr;
        Described = false;
        Specs.clear();
    }
    ~InputMessage() { Release(); }
};

struct Column {
    unsigned Index = 0;  // in the output message
    unsigned Type = 0;
    int SubType = 0;
    int Scale = 0;
    unsigned Length = 0;
    unsigned CharSet = 0;
    unsigned Offset = 0, NullOffset = 0;
};

}  // namespace

namespace {

// Memory of the rows a dataset keeps, in chunks. Chunks of the usual size
// that a dataset gives back wait for the next dataset of the thread (up to
// 8 MB), so that reading again does not ask the system for fresh memory.
constexpr size_t kRowChunkBytes = 64 * 1024;
constexpr size_t kSpareRowChunks = 128;

struct RowChunk {
    unsigned char* Bytes = nullptr;
    size_t Size = 0;
};

// The spare chunks of the thread; once the thread's spare list is gone (at
// its end) chunks are freed at once.
thread_local bool spareRowChunksGone = false;
struct SpareRowChunks {
    std::vector<unsigned char*> Chunks;
    ~SpareRowChunks() {
        for (unsigned char* c : Chunks) delete[] c;
        spareRowChunksGone = true;
    }
};
thread_local SpareRowChunks spareRowChunks;

RowChunk TakeRowChunk(size_t bytes) {
    if (bytes <= kRowChunkBytes && !spareRowChunksGone) {
        auto& spare = spareRowChunks.Chunks;
        if (!spare.empty()) {
            unsigned char* c = spare.back();
            spare.pop_back();
            return {c, kRowChunkBytes};
        }
    }
    const size_t size = std::max(bytes, kRowChunkBytes);
    return {new unsigned char[size], size};
}

void GiveRowChunk(RowChunk& chunk) noexcept {
    if (!chunk.Bytes) return;
    if (chunk.Size == kRowChunkBytes && !spareRowChunksGone && spareRowChunks.Chunks.size() < kSpareRowChunks) {
        spareRowChunks.Chunks.push_back(chunk.Bytes);
    } else {
        delete[] chunk.Bytes;
    }
    chunk = {};
}

}  // namespace

struct TFbDataSet::Impl {
    bool Parsed = false;
    std::string ParsedText;  // the text the slots were parsed from
    std::vector<std::string> ParsedLines;  // its lines
    std::string ParsedSql;   // that text with "?" markers
    std::string PreparedSql;
    std::vector<ParamSlot> Slots;
    std::vector<int32_t> Positions;
    IStatement* Statement = nullptr;
    IMessageMetadata* OutMeta = nullptr;
    IResultSet* Cursor = nullptr;
    ITransaction* CursorTransaction = nullptr;
    std::vector<Column> Columns;  // the columns that have a field
    std::vector<uint64_t> OutBuffer;
    // What the prepared statement says of itself, read once per prepare.
    bool OutputDescribed = false;
    bool HasCursor = false;
    InputMessage Input;
    // The rows read: each row's cells in a compact encoding (a null flag,
    // then the bytes of the value as the output message holds them, texts
    // and blob contents with their length) in chunks that never move, and
    // the rows' places in index chunks; a row becomes values when it is
    // visited. A row written by Post is kept as its values. A forward-only
    // read keeps the current row only.
    size_t Width = 0;
    size_t RowCount = 0;
    std::vector<RowChunk> Chunks;
    size_t ChunkUsed = 0;  // of the last chunk
    std::vector<RowChunk> IndexChunks;
    std::map<size_t, std::vector<Variant>> Posted;
    std::unique_ptr<Status> FetchStatus;
    bool ForwardOnly = false;
    bool Moved = false;  // a forward-only read went past its first row
    size_t Current = 0;
    bool FetchedAll = true;
    std::vector<Variant> OldValues;  // of the row under edit
    // The row count of the last run is asked of the server only when a
    // caller reads it.
    bool RowsAffectedPending = false;

    static constexpr size_t kIndexRows = kRowChunkBytes / sizeof(const unsigned char*);
    const unsigned char*& Place(size_t r) {
        return reinterpret_cast<const unsigned char**>(IndexChunks[r / kIndexRows].Bytes)[r % kIndexRows];
    }
    const unsigned char* Encoded(size_t r) const {
        return reinterpret_cast<const unsigned char* const*>(IndexChunks[r / kIndexRows].Bytes)[r % kIndexRows];
    }
    void AddPlace(const unsigned char* p) {
        if (RowCount % kIndexRows == 0) IndexChunks.push_back(TakeRowChunk(kRowChunkBytes));
        ++RowCount;
        Place(RowCount - 1) = p;
    }
    // Room for the next encoded row (a forward-only read reuses its chunk).
    unsigned char* NewEncodedRow(size_t bytes) {
        const bool replace = ForwardOnly && RowCount > 0;
        if (replace) {
            Posted.erase(0);
            ChunkUsed = 0;
            if (bytes > Chunks.back().Size) {
                GiveRowChunk(Chunks.back());
                Chunks.clear();
            }
        }
        if (Chunks.empty() || ChunkUsed + bytes > Chunks.back().Size) {
            Chunks.push_back(TakeRowChunk(bytes));
            ChunkUsed = 0;
        }
        unsigned char* p = Chunks.back().Bytes + ChunkUsed;
        ChunkUsed += bytes;
        if (replace)
            Place(0) = p;
        else
            AddPlace(p);
        return p;
    }
    // The row written by Post: a new row (forward-only: in place of the
    // current one) or the edited row.
    void PostRow(bool insert, std::vector<Variant> values) {
        if (insert) {
            if (ForwardOnly && RowCount > 0) {
                Current = 0;
            } else {
                AddPlace(nullptr);
                Current = RowCount - 1;
            }
        }
        Posted[Current] = std::move(values);
    }
    void ClearRows() {
        RowCount = 0;
        for (RowChunk& c : Chunks) GiveRowChunk(c);
        for (RowChunk& c : IndexChunks) GiveRowChunk(c);
        Chunks.clear();
        IndexChunks.clear();
        ChunkUsed = 0;
        Posted.clear();
        Current = 0;
        Moved = false;
    }
    ~Impl() { ClearRows(); }

    void ReleaseCursor() noexcept {
        if (Cursor) {
            Status st;
            Cursor->close(&st);
            if (st.Failed()) Cursor->release();
            Cursor = nullptr;
        }
        CursorTransaction = nullptr;
    }
    void ReleaseStatement() noexcept {
        ReleaseCursor();
        Input.Release();
        OutputDescribed = false;
        if (OutMeta) {
            OutMeta->release();
            OutMeta = nullptr;
        }
        if (Statement) {
            Status st;
            Statement->free(&st);
            if (st.Failed()) Statement->release();
            Statement = nullptr;
        }
        PreparedSql.clear();
    }
};

TFbDataSet::TFbDataSet() : impl_(std::make_unique<Impl>()) {}

TFbDataSet::~TFbDataSet() {
    try {
        Close();
    } catch (...) {
    }
    Unprepare();
    if (database_) database_->UnregisterDataSet(this);
}

void TFbDataSet::SetDatabase(TFbDatabase* database) {
    if (database == database_) return;
    Close();
    Unprepare();
    if (database_) database_->UnregisterDataSet(this);
    database_ = database;
    if (database_) database_->RegisterDataSet(this);
}


void TFbDataSet::EnsureParsed() {
    // asked before every parameter access and run: the lines are compared,
    // not joined
    if (impl_->Parsed && sql_ == impl_->ParsedLines) return;
    const std::string textNow = JoinSqlLines(sql_);
    impl_->ParsedLines = sql_;
    if (impl_->Parsed && textNow == impl_->ParsedText) return;
    // The text changed: parameters and the prepared statement start anew.
    Unprepare();
    impl_->Slots.clear();
    impl_->Positions.clear();
    impl_->ParsedText = textNow;
    impl_->ParsedSql = ParseParams(textNow, impl_->Slots, impl_->Positions);
    impl_->Parsed = true;
}

int32_t TFbDataSet::ParamCount() {
    EnsureParsed();
    return static_cast<int32_t>(impl_->Slots.size());
}

std::string TFbDataSet::ParamName(int32_t index) {
    EnsureParsed();
    if (index < 0 || index >= ParamCount()) throw EDatabaseError(Format("Parameter index out of range (%d)", {index}));
    return impl_->Slots[static_cast<size_t>(index)].Name;
}

int32_t TFbDataSet::ParamIndex(const std::string& name) {
    EnsureParsed();
    for (size_t i = 0; i < impl_->Slots.size(); ++i)
        if (!impl_->Slots[i].Name.empty() && text::SameText(impl_->Slots[i].Name, name)) return static_cast<int32_t>(i);
    return -1;
}

Variant TFbDataSet::GetParamValue(int32_t index) {
    EnsureParsed();
    if (index < 0 || index >= ParamCount()) throw EDatabaseError(Format("Parameter index out of range (%d)", {index}));
    return impl_->Slots[static_cast<size_t>(index)].Value;
}

void TFbDataSet::SetParamValue(int32_t index, const Variant& value, bool binary) {
    EnsureParsed();
    if (index < 0 || index >= ParamCount()) throw EDatabaseError(Format("Parameter index out of range (%d)", {index}));
    ParamSlot& slot = impl_->Slots[static_cast<size_t>(index)];
    slot.Value = value.IsEmpty() ? Variant::Null() : value;
    slot.Binary = binary;
}

bool TFbDataSet::GetPrepared() const { return impl_->Statement != nullptr; }

void TFbDataSet::Unprepare() noexcept {
    ResolveRowsAffected();
    impl_->ReleaseStatement();
}

void TFbDataSet::ResolveRowsAffected() const noexcept {
    Impl& m = *impl_;
    if (!m.RowsAffectedPending) return;
    m.RowsAffectedPending = false;
    rowsAffected_ = 0;
    if (!m.Statement) return;
    Status rows;
    const ISC_UINT64 affected = m.Statement->getAffectedRecords(&rows);
    if (!rows.Failed()) rowsAffected_ = static_cast<int64_t>(affected);
}

int64_t TFbDataSet::GetRowsAffected() const {
    ResolveRowsAffected();
    return rowsAffected_;
}

void TFbDataSet::Prepare() {
    if (!database_) throw EDatabaseError(Format("%s: Database not assigned", {DataSetName()}));
    if (!database_->GetConnected()) throw EDatabaseError(Format("%s: Database not connected", {DataSetName()}));
    if (!transaction_ || !transaction_->GetActive())
        throw EDatabaseError(Format("%s: Transaction is not active", {DataSetName()}));
    EnsureParsed();
    if (impl_->Statement) return;
    const std::string& sql = impl_->ParsedSql;
    if (text::Trim(sql).empty()) throw EDatabaseError(Format("%s: SQL text is empty", {DataSetName()}));
    const std::string wire = database_->ToConnection(sql);
    Status st;
    IStatement* stmt = database_->Handle()->prepare(&st, transaction_->Handle(), static_cast<unsigned>(wire.size()),
                                                    wire.c_str(), static_cast<unsigned>(database_->GetSQLDialect()),
                                                    IStatement::PREPARE_PREFETCH_METADATA);
    st.Check();
    impl_->Statement = stmt;
    impl_->PreparedSql = sql;
}

namespace {

bool IsLockConflict(const EFbError& e) {
    return e.HasErrorCode(fbLockConflict) || e.HasErrorCode(fbDeadlock) || e.HasErrorCode(fbUpdateConflict);
}

// Statements that meet a row locked by a concurrent transaction wait briefly
// and run again: a failed statement is undone as a whole, so repeating it is
// safe inside a transaction too.
constexpr int kLockAttempts = 10;
constexpr auto kLockPause = std::chrono::milliseconds(100);

constexpr unsigned kMaxTextParam = 32765;

void DescribeInput(IStatement* stmt, InputMessage& msg) {
    if (msg.Described) return;
    Status st;
    IMessageMetadata* described = stmt->getInputMetadata(&st);
    st.Check();
    msg.DescribedMeta = described;
    msg.Count = described->getCount(&st);
    msg.DescribedType.resize(msg.Count);
    msg.DescribedLength.resize(msg.Count);
    msg.DescribedScale.resize(msg.Count);
    msg.DescribedSubType.resize(msg.Count);
    for (unsigned i = 0; i < msg.Count; ++i) {
        msg.DescribedType[i] = described->getType(&st, i) & ~1u;
        msg.DescribedLength[i] = described->getLength(&st, i);
        msg.DescribedScale[i] = described->getScale(&st, i);
        msg.DescribedSubType[i] = described->getSubType(&st, i);
    }
    st.Check();
    msg.Described = true;
}

// Fills the input message for the values of this run (blobs are created in
// the transaction); the message is built again only when the kinds of the
// values need another one.
void BuildInput(TFbDatabase* db, ITransaction* tra, IStatement* stmt, const std::vector<ParamSlot>& slots,
                const std::vector<int32_t>& positions, InputMessage& msg) {
    DescribeInput(stmt, msg);
    const unsigned count = msg.Count;
    if (count != positions.size())
        throw EDatabaseError(Format("The statement has %d parameters, the text %d markers", {count, static_cast<unsigned>(positions.size())}));
    if (count == 0) return;
    Status st;
    std::vector<ParamSpec> specs(count);
    msg.Texts.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        const ParamSlot& slot = slots[static_cast<size_t>(positions[i])];
        const unsigned dtype = msg.DescribedType[i];
        const Variant& v = slot.Value;
        ParamSpec& spec = specs[i];
        switch (v.Kind()) {
        case VarKind::Empty:
        case VarKind::Null:
            spec.Null = true;
            spec.Type = dtype;
            spec.Scale = msg.DescribedScale[i];
            break;
        case VarKind::Boolean:
            if (dtype == SQL_BOOLEAN) {
                spec.Type = SQL_BOOLEAN;
                spec.Length = 1;
            } else {
                spec.Type = SQL_SHORT;
                spec.Length = sizeof(ISC_SHORT);
            }
            break;
        case VarKind::Int32:
            spec.Type = SQL_LONG;
            spec.Length = sizeof(ISC_LONG);
            break;
        case VarKind::Int64:
        case VarKind::UInt32:
            spec.Type = SQL_INT64;
            spec.Length = sizeof(ISC_INT64);
            break;
        case VarKind::Double:
            spec.Type = SQL_DOUBLE;
            spec.Length = sizeof(double);
            break;
        case VarKind::Currency:
            spec.Type = SQL_INT64;
            spec.Length = sizeof(ISC_INT64);
            spec.Scale = -4;
            break;
        case VarKind::DateTime:
            if (dtype == SQL_TYPE_DATE) {
                spec.Type = SQL_TYPE_DATE;
                spec.Length = sizeof(ISC_DATE);
            } else if (dtype == SQL_TYPE_TIME) {
                spec.Type = SQL_TYPE_TIME;
                spec.Length = sizeof(ISC_TIME);
            } else {
                spec.Type = SQL_TIMESTAMP;
                spec.Length = sizeof(ISC_TIMESTAMP);
            }
            break;
        case VarKind::String: {
            std::string& bytes = msg.Texts[i];
            if (dtype == SQL_BLOB) {
                const bool textBlob = msg.DescribedSubType[i] == 1;
                bytes = (slot.Binary || !textBlob) ? v.AsString() : db->ToConnection(v.AsString());
                spec.Type = SQL_BLOB;
                spec.SubType = msg.DescribedSubType[i];
                spec.Length = sizeof(ISC_QUAD);
            } else {
                bytes = slot.Binary ? v.AsString() : db->ToConnection(v.AsString());
                if (bytes.size() > kMaxTextParam)
                    throw EDatabaseError("Text parameter too long (more than 32765 bytes); use a blob column");
                spec.Type = SQL_VARYING;
                spec.CharSet = slot.Binary ? 1u : static_cast<unsigned>(db->GetConnectionCharsetId());
                // The room for the text: what the message has when it is
                // enough, else at least the declared length of a text
                // parameter and twice the room before, so that texts of
                // varying lengths do not build the message again and again.
                const unsigned needed = static_cast<unsigned>(bytes.size());
                const ParamSpec* had = i < msg.Specs.size() ? &msg.Specs[i] : nullptr;
                if (had && had->Type == SQL_VARYING && had->CharSet == spec.CharSet && had->Length >= needed) {
                    spec.Length = had->Length;
                } else {
                    unsigned room = 32;
                    if (dtype == SQL_VARYING || dtype == SQL_TEXT) room = std::max(room, msg.DescribedLength[i]);
                    if (had && had->Type == SQL_VARYING) room = std::max(room, had->Length * 2);
                    spec.Length = std::min(std::max(room, needed), kMaxTextParam);
                }
            }
            break;
        }
        case VarKind::Interface:
            throw EDatabaseError("An interface cannot be a statement parameter");
        }
    }
    if (!msg.Meta || specs != msg.Specs) {
        IMetadataBuilder* builder = msg.DescribedMeta->getBuilder(&st);
        st.Check();
        for (unsigned i = 0; i < count && !st.Failed(); ++i) {
            const ParamSpec& spec = specs[i];
            builder->setScale(&st, i, spec.Scale);
            if (spec.Null) continue;
            builder->setType(&st, i, spec.Type);
            if (spec.Type == SQL_BLOB) builder->setSubType(&st, i, spec.SubType);
            builder->setLength(&st, i, spec.Length);
            if (spec.Type == SQL_VARYING) builder->setCharSet(&st, i, spec.CharSet);
        }
        if (st.Failed()) {
            builder->release();
            st.Raise();
        }
        IMessageMetadata* meta = builder->getMetadata(&st);
        builder->release();
        st.Check();
        if (msg.Meta) msg.Meta->release();
        msg.Meta = meta;
        msg.Specs = specs;
        msg.Offsets.resize(count);
        msg.NullOffsets.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            msg.Offsets[i] = meta->getOffset(&st, i);
            msg.NullOffsets[i] = meta->getNullOffset(&st, i);
        }
        const unsigned length = meta->getMessageLength(&st);
        st.Check();
        msg.Buffer.assign(length / sizeof(uint64_t) + 1, 0);
    }
    auto* base = reinterpret_cast<unsigned char*>(msg.Buffer.data());
    for (unsigned i = 0; i < count; ++i) {
        const ParamSlot& slot = slots[static_cast<size_t>(positions[i])];
        const Variant& v = slot.Value;
        unsigned char* data = base + msg.Offsets[i];
        unsigned char* null = base + msg.NullOffsets[i];
        const unsigned type = msg.Specs[i].Type;
        if (v.IsEmptyOrNull()) {
            WriteAt<ISC_SHORT>(null, -1);
            continue;
        }
        WriteAt<ISC_SHORT>(null, 0);
        switch (type) {
        case SQL_BOOLEAN: *data = v.AsBoolean() ? 1 : 0; break;
        case SQL_SHORT: WriteAt<ISC_SHORT>(data, static_cast<ISC_SHORT>(v.AsBoolean() ? 1 : 0)); break;
        case SQL_LONG: WriteAt<ISC_LONG>(data, v.AsInteger()); break;
        case SQL_INT64:
            WriteAt<ISC_INT64>(data, v.Kind() == VarKind::Currency ? v.AsCurrency().Scaled : v.AsInt64());
            break;
        case SQL_DOUBLE: WriteAt<double>(data, v.AsDouble()); break;
        case SQL_TYPE_DATE: WriteAt<ISC_DATE>(data, ToIscDate(v.AsDateTime())); break;
        case SQL_TYPE_TIME: WriteAt<ISC_TIME>(data, ToIscTime(v.AsDateTime())); break;
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts{ToIscDate(v.AsDateTime()), ToIscTime(v.AsDateTime())};
            WriteAt(data, ts);
            break;
        }
        case SQL_VARYING: {
            const std::string& bytes = msg.Texts[i];
            WriteAt<uint16_t>(data, static_cast<uint16_t>(bytes.size()));
            std::memcpy(data + 2, bytes.data(), bytes.size());
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id{};
            IBlob* blob = db->Handle()->createBlob(&st, tra, &id, 0, nullptr);
            st.Check();
            const std::string& bytes = msg.Texts[i];
            for (size_t pos = 0; pos < bytes.size() && !st.Failed(); pos += 32768) {
                const unsigned n = static_cast<unsigned>(std::min<size_t>(32768, bytes.size() - pos));
                blob->putSegment(&st, n, bytes.data() + pos);
            }
            if (st.Failed()) {
                blob->cancel(&st);
                blob->release();
                st.Raise();
            }
            blob->close(&st);
            st.Check();
            WriteAt(data, id);
            break;
        }
        default: break;
        }
    }
}

std::string ReadBlob(TFbDatabase* db, ITransaction* tra, ISC_QUAD id) {
    Status st;
    IBlob* blob = db->Handle()->openBlob(&st, tra, &id, 0, nullptr);
    st.Check();
    std::string bytes;
    char buffer[32768];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(&st, sizeof buffer, buffer, &got);
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
            bytes.append(buffer, got);
            continue;
        }
        break;
    }
    if (st.Failed()) {
        blob->release();
        st.Raise();
    }
    blob->close(&st);
    st.Check();
    return bytes;
}

}  // namespace

void TFbDataSet::Open() {
    if (GetActive()) return;
    BeforeOpen();
    try {
        OpenStatement();
    } catch (...) {
        const bool active = GetActive();
        TFbDataSet::Close();
        if (!active) AfterClose();
        throw;
    }
    // A statement without rows leaves the dataset closed.
    if (!GetActive()) AfterClose();
}

void TFbDataSet::OpenStatement() {
    Prepare();
    Impl& m = *impl_;
    Status st;
    if (!m.OutputDescribed) {
        const unsigned flags = m.Statement->getFlags(&st);
        st.Check();
        m.HasCursor = (flags & IStatement::FLAG_HAS_CURSOR) != 0;
        IMessageMetadata* out = m.Statement->getOutputMetadata(&st);
        st.Check();
        if (m.OutMeta) m.OutMeta->release();
        m.OutMeta = out;
        m.OutBuffer.assign(out->getMessageLength(&st) / sizeof(uint64_t) + 1, 0);
        st.Check();
        m.OutputDescribed = true;
    }
    const bool hasCursor = m.HasCursor;
    IMessageMetadata* out = m.OutMeta;
    const unsigned outCount = out->getCount(&st);
    ITransaction* tra = transaction_->Handle();

    rowsAffected_ = 0;
    m.RowsAffectedPending = false;
    for (int attempt = 1;; ++attempt) {
        try {
            InputMessage& in = m.Input;
            BuildInput(database_, tra, m.Statement, m.Slots, m.Positions, in);
            const bool withInput = in.Meta != nullptr && in.Count > 0;
            Status run;
            if (hasCursor) {
                IResultSet* rs = m.Statement->openCursor(&run, tra, withInput ? in.Meta : nullptr,
                                                         withInput ? in.Buffer.data() : nullptr, out, 0);
                run.Check();
                m.Cursor = rs;
                m.CursorTransaction = tra;
            } else {
                m.Statement->execute(&run, tra, withInput ? in.Meta : nullptr, withInput ? in.Buffer.data() : nullptr,
                                     outCount ? out : nullptr, outCount ? m.OutBuffer.data() : nullptr);
                run.Check();
                m.RowsAffectedPending = true;
            }
            break;
        } catch (const EFbError& e) {
            if (!IsLockConflict(e) || attempt >= kLockAttempts) throw;
            std::this_thread::sleep_for(kLockPause);
        }
    }

    // The field definitions of the result columns.
    fieldDefs_.Clear();
    fields_.Clear();
    m.Columns.clear();
    m.ClearRows();
    m.ForwardOnly = uniDirectional_;
    for (unsigned i = 0; i < outCount; ++i) {
        Column c;
        c.Index = i;
        c.Type = out->getType(&st, i) & ~1u;
        c.SubType = out->getSubType(&st, i);
        c.Scale = out->getScale(&st, i);
        c.Length = out->getLength(&st, i);
        c.CharSet = out->getCharSet(&st, i);
        c.Offset = out->getOffset(&st, i);
        c.NullOffset = out->getNullOffset(&st, i);
        TKernFieldDef def;
        const char* alias = out->getAlias(&st, i);
        def.Name = database_->FromConnection(alias ? alias : "");
        def.Required = !out->isNullable(&st, i);
        def.FieldNo = static_cast<int32_t>(i + 1);
        const int32_t bpc = TFbDatabase::BytesPerCharacter(static_cast<int32_t>(c.CharSet));
        switch (c.Type) {
        case SQL_VARYING:
        case SQL_TEXT:
            if (bpc > 1) {
                def.DataType = TFieldType::ftWideString;
                def.Size = static_cast<int32_t>(c.Length) / bpc;
            } else {
                def.DataType = TFieldType::ftString;
                def.Size = static_cast<int32_t>(c.Length);
            }
            break;
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_D_FLOAT: def.DataType = TFieldType::ftFloat; break;
        case SQL_SHORT:
        case SQL_LONG:
            if (c.Scale < 0) def.DataType = TFieldType::ftFloat;
            else def.DataType = c.Type == SQL_SHORT ? TFieldType::ftSmallint : TFieldType::ftInteger;
            break;
        case SQL_TIMESTAMP: def.DataType = TFieldType::ftDateTime; break;
        case SQL_BLOB:
            def.DataType = c.SubType == 1 ? TFieldType::ftMemo : TFieldType::ftBlob;
            def.Size = 8;
            break;
        case SQL_ARRAY:
            def.DataType = TFieldType::ftBytes;
            def.Size = 8;
            break;
        case SQL_TYPE_TIME: def.DataType = TFieldType::ftTime; break;
        case SQL_TYPE_DATE: def.DataType = TFieldType::ftDate; break;
        case SQL_INT64:
            if (c.Scale == 0) {
                def.DataType = largeInt_ ? TFieldType::ftLargeint : TFieldType::ftBCD;
            } else if (c.Scale >= -4) {
                def.DataType = TFieldType::ftBCD;
                def.Size = -c.Scale;
            } else {
                def.DataType = TFieldType::ftFloat;
            }
            break;
        case SQL_BOOLEAN: def.DataType = TFieldType::ftBoolean; break;
        default: continue;  // no field
        }
        st.Check();
        fieldDefs_.Add(def);
        TKernField& f = fields_.Add(def);
        f.SetChangeGuard([this] {
            if (state_ != TState::Edit && state_ != TState::Insert)
                throw EDatabaseError(Format("%s: Dataset not in edit or insert mode", {DataSetName()}));
        });
        m.Columns.push_back(c);
    }
    m.Width = m.Columns.size();

    if (hasCursor) {
        state_ = TState::Browse;
        m.FetchedAll = false;
        eof_ = !FetchOne();
        if (!eof_) LoadRow(0);
    } else if (outCount > 0) {
        // A statement with one row of output values (EXECUTE PROCEDURE,
        // RETURNING): that row is the dataset.
        state_ = TState::Browse;
        m.FetchedAll = true;
        DecodeRow();
        eof_ = false;
        LoadRow(0);
    } else {
        state_ = TState::Inactive;
        eof_ = true;
    }
}

bool TFbDataSet::FetchOne() {
    Impl& m = *impl_;
    if (!m.Cursor || m.FetchedAll) return false;
    // One status serves every fetch of the cursor.
    if (!m.FetchStatus) m.FetchStatus = std::make_unique<Status>();
    Status& st = *m.FetchStatus;
    st.Reset();
    const int rc = m.Cursor->fetchNext(&st, m.OutBuffer.data());
    st.Check();
    if (rc != IStatus::RESULT_OK) {
        m.FetchedAll = true;
        m.ReleaseCursor();
        return false;
    }
    DecodeRow();
    return true;
}

namespace {

// The compact encoding of one cell: 1 for null, else 0 and the value.
size_t EncodedSize(const Column& c, const unsigned char* base, const std::string* blob) {
    if (ReadAt<ISC_SHORT>(base + c.NullOffset) != 0) return 1;
    const unsigned char* p = base + c.Offset;
    switch (c.Type) {
    case SQL_VARYING: return 1 + 2 + ReadAt<uint16_t>(p);
    case SQL_TEXT: return 1 + 2 + c.Length;
    case SQL_SHORT: case SQL_LONG: case SQL_INT64: case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT:
    case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_BOOLEAN:
        return 1 + c.Length;
    case SQL_BLOB: return 1 + 4 + blob->size();
    default: return 1;
    }
}

unsigned char* EncodeCell(const Column& c, const unsigned char* base, const std::string* blob, unsigned char* out) {
    const unsigned char* p = base + c.Offset;
    const size_t size = EncodedSize(c, base, blob);
    if (size == 1) {
        *out = 1;
        return out + 1;
    }
    *out++ = 0;
    switch (c.Type) {
    case SQL_VARYING: std::memcpy(out, p, size - 1); break;
    case SQL_TEXT:
        WriteAt<uint16_t>(out, static_cast<uint16_t>(c.Length));
        std::memcpy(out + 2, p, c.Length);
        break;
    case SQL_BLOB:
        WriteAt<uint32_t>(out, static_cast<uint32_t>(blob->size()));
        std::memcpy(out + 4, blob->data(), blob->size());
        break;
    default: std::memcpy(out, p, size - 1); break;
    }
    return out + size - 1;
}

}  // namespace

void TFbDataSet::DecodeRow() {
    Impl& m = *impl_;
    const auto* base = reinterpret_cast<const unsigned char*>(m.OutBuffer.data());
    ITransaction* tra = m.CursorTransaction ? m.CursorTransaction : (transaction_ ? transaction_->Handle() : nullptr);
    // Blob contents are read while the row is fetched.
    std::vector<std::string> blobs;
    size_t bytes = 0;
    for (const Column& c : m.Columns) {
        const std::string* blob = nullptr;
        if (c.Type == SQL_BLOB && ReadAt<ISC_SHORT>(base + c.NullOffset) == 0) {
            if (blobs.empty()) blobs.reserve(m.Columns.size());
            blob = &blobs.emplace_back(ReadBlob(database_, tra, ReadAt<ISC_QUAD>(base + c.Offset)));
        }
        bytes += EncodedSize(c, base, blob);
    }
    unsigned char* out = m.NewEncodedRow(std::max<size_t>(bytes, 1));
    size_t nextBlob = 0;
    for (const Column& c : m.Columns) {
        const bool isBlob = c.Type == SQL_BLOB && ReadAt<ISC_SHORT>(base + c.NullOffset) == 0;
        out = EncodeCell(c, base, isBlob ? &blobs[nextBlob++] : nullptr, out);
    }
}

Variant TFbDataSet::DecodeCell(size_t column, const unsigned char*& p) const {
    const Column& c = impl_->Columns[column];
    if (*p++ != 0) return Variant::Null();
    switch (c.Type) {
    case SQL_VARYING:
    case SQL_TEXT: {
        const uint16_t len = ReadAt<uint16_t>(p);
        std::string_view bytes(reinterpret_cast<const char*>(p + 2), len);
        p += 2 + len;
        if (c.CharSet == 1) return Variant(std::string(bytes));
        // Fixed-length text comes padded with blanks to its byte length.
        if (c.Type == SQL_TEXT)
            while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
        return Variant(database_->FromConnection(bytes));
    }
    case SQL_BLOB: {
        const uint32_t len = ReadAt<uint32_t>(p);
        std::string bytes(reinterpret_cast<const char*>(p + 4), len);
        p += 4 + len;
        return c.SubType == 1 ? Variant(database_->FromConnection(bytes)) : Variant(std::move(bytes));
    }
    default: break;
    }
    const unsigned char* v = p;
    p += c.Length;
    switch (c.Type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        int64_t raw = c.Type == SQL_SHORT ? ReadAt<ISC_SHORT>(v) : c.Type == SQL_LONG ? ReadAt<ISC_LONG>(v) : ReadAt<ISC_INT64>(v);
        if (c.Scale == 0)
            return c.Type == SQL_INT64 ? Variant(static_cast<int64_t>(raw)) : Variant(static_cast<int32_t>(raw));
        if (c.Type == SQL_INT64 && c.Scale >= -4) {
            int64_t scaled = raw;
            for (int k = 0; k < 4 + c.Scale; ++k) scaled *= 10;
            return Variant(Currency::FromScaled(scaled));
        }
        return Variant(static_cast<double>(raw) * std::pow(10.0, c.Scale));
    }
    case SQL_FLOAT: return Variant(static_cast<double>(ReadAt<float>(v)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Variant(ReadAt<double>(v));
    case SQL_TIMESTAMP: {
        const auto ts = ReadAt<ISC_TIMESTAMP>(v);
        return Variant::FromDateTime(FromIsc(ts.timestamp_date, ts.timestamp_time));
    }
    case SQL_TYPE_DATE: return Variant::FromDateTime(FromIsc(ReadAt<ISC_DATE>(v), 0));
    case SQL_TYPE_TIME: return Variant::FromDateTime(FromIsc(kDateShift, ReadAt<ISC_TIME>(v)));
    case SQL_BOOLEAN: return Variant(*v != 0);
    default: return Variant::Null();
    }
}

std::vector<Variant> TFbDataSet::RowValues(size_t row) const {
    const Impl& m = *impl_;
    if (auto it = m.Posted.find(row); it != m.Posted.end()) return it->second;
    std::vector<Variant> values;
    values.reserve(m.Width);
    const unsigned char* p = m.Encoded(row);
    for (size_t k = 0; k < m.Width; ++k) values.push_back(DecodeCell(k, p));
    return values;
}

void TFbDataSet::LoadRow(size_t row) {
    Impl& m = *impl_;
    m.Current = row;
    if (auto it = m.Posted.find(row); it != m.Posted.end()) {
        for (int32_t i = 0; i < fields_.Count(); ++i) fields_.Fields(i).Load(it->second[static_cast<size_t>(i)]);
        return;
    }
    const unsigned char* p = m.Encoded(row);
    for (int32_t i = 0; i < fields_.Count(); ++i) fields_.Fields(i).Load(DecodeCell(static_cast<size_t>(i), p));
}

void TFbDataSet::First() {
    if (!GetActive()) throw EDatabaseError(Format("%s: Cannot perform this operation on a closed dataset", {DataSetName()}));
    if (state_ != TState::Browse) Cancel();
    if (impl_->Moved)
        throw EDatabaseError(Format("%s: a forward-only dataset cannot go back to its first row", {DataSetName()}));
    if (impl_->RowCount == 0 && !FetchOne()) {
        eof_ = true;
        return;
    }
    eof_ = false;
    LoadRow(0);
}

void TFbDataSet::Next() {
    if (!GetActive()) throw EDatabaseError(Format("%s: Cannot perform this operation on a closed dataset", {DataSetName()}));
    if (state_ != TState::Browse) Cancel();
    if (eof_) return;
    if (impl_->ForwardOnly) {
        // the next row takes the place of this one
        if (!FetchOne()) {
            eof_ = true;
            return;
        }
        impl_->Moved = true;
        LoadRow(0);
        return;
    }
    const size_t next = impl_->Current + 1;
    if (next >= impl_->RowCount && !FetchOne()) {
        eof_ = true;
        return;
    }
    LoadRow(next);
}

void TFbDataSet::Close() {
    Impl& m = *impl_;
    if (!GetActive() && !m.Cursor) return;
    const bool wasActive = GetActive();
    m.ReleaseCursor();
    m.ClearRows();
    m.OldValues.clear();
    state_ = TState::Inactive;
    eof_ = true;
    if (wasActive) AfterClose();
}

void TFbDataSet::CheckModifiable(const char* operation) const {
    if (!CanModify()) throw EDatabaseError(Format("%s.%s: the dataset is read-only", {DataSetName(), operation}));
    if (!GetActive()) throw EDatabaseError(Format("%s: Cannot perform this operation on a closed dataset", {DataSetName()}));
}

void TFbDataSet::Append() {
    CheckModifiable("Append");
    if (state_ != TState::Browse) Cancel();
    state_ = TState::Insert;
    for (int32_t i = 0; i < fields_.Count(); ++i) fields_.Fields(i).Load(Variant::Null());
}

void TFbDataSet::Edit() {
    CheckModifiable("Edit");
    if (state_ == TState::Edit || state_ == TState::Insert) return;
    if (eof_ && impl_->RowCount == 0) throw EDatabaseError(Format("%s.Edit: the dataset has no row", {DataSetName()}));
    impl_->OldValues = RowValues(impl_->Current);
    state_ = TState::Edit;
}

void TFbDataSet::Cancel() {
    if (state_ == TState::Edit || state_ == TState::Insert) {
        state_ = TState::Browse;
        impl_->OldValues.clear();
        if (impl_->RowCount > 0) LoadRow(impl_->Current);
    }
}


std::vector<std::string> TFbDataSet::PrimaryKey() {
    TFbDataSet q;
    q.SetDatabase(database_);
    q.SetTransaction(transaction_);
    q.SelectSQL() = {
        "select s.rdb$field_name from rdb$relation_constraints c "
        "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
        "where c.rdb$constraint_type = 'PRIMARY KEY' and (c.rdb$relation_name = ? or c.rdb$relation_name = upper(?)) "
        "order by s.rdb$field_position"};
    q.SetParamValue(0, updateTable_);
    q.SetParamValue(1, updateTable_);
    q.Open();
    std::vector<std::string> key;
    for (; !q.Eof(); q.Next()) key.push_back(text::TrimRight(q.Fields().Fields(0).AsString()));
    q.Close();
    return key;
}

void TFbDataSet::Post() {
    CheckModifiable("Post");
    if (state_ != TState::Edit && state_ != TState::Insert)
        throw EDatabaseError(Format("%s: Dataset not in edit or insert mode", {DataSetName()}));
    if (!IsPlainIdentifier(updateTable_))
        throw EDatabaseError(Format("%s.Post: \"%s\" is not a table name", {DataSetName(), updateTable_}));
    TFbDataSet stmt;
    stmt.SetDatabase(database_);
    stmt.SetTransaction(transaction_);
    std::vector<Variant> values;
    std::vector<bool> binary;
    std::string sql;
    auto isBinary = [](TFieldType t) { return t == TFieldType::ftBlob || t == TFieldType::ftBytes; };
    if (state_ == TState::Insert) {
        std::string cols, marks;
        for (int32_t i = 0; i < fields_.Count(); ++i) {
            TKernField& f = fields_.Fields(i);
            if (!f.GetModified() || f.GetDataType() == TFieldType::ftBytes) continue;
            if (!cols.empty()) {
                cols += ", ";
                marks += ", ";
            }
            cols += f.GetFieldName();
            marks += "?";
            values.push_back(f.GetValue());
            binary.push_back(isBinary(f.GetDataType()));
        }
        sql = cols.empty() ? "INSERT INTO " + updateTable_ + " DEFAULT VALUES"
                           : "INSERT INTO " + updateTable_ + " (" + cols + ") VALUES (" + marks + ")";
    } else {
        const std::vector<std::string> key = PrimaryKey();
        if (key.empty()) throw EDatabaseError(Format("%s.Post: table %s has no primary key", {DataSetName(), updateTable_}));
        std::string sets, where;
        for (int32_t i = 0; i < fields_.Count(); ++i) {
            TKernField& f = fields_.Fields(i);
            if (f.GetDataType() == TFieldType::ftBytes) continue;
            if (!sets.empty()) sets += ", ";
            sets += f.GetFieldName() + " = ?";
            values.push_back(f.GetValue());
            binary.push_back(isBinary(f.GetDataType()));
        }
        for (const std::string& k : key) {
            int32_t index = -1;
            for (int32_t i = 0; i < fieldDefs_.Count(); ++i)
                if (text::SameText(fieldDefs_.Items(i).Name, k)) index = i;
            if (index < 0) throw EDatabaseError(Format("%s.Post: key field %s is not in the dataset", {DataSetName(), k}));
            if (!where.empty()) where += " AND ";
            where += k + " = ?";
            values.push_back(impl_->OldValues[static_cast<size_t>(index)]);
            binary.push_back(false);
        }
        sql = "UPDATE " + updateTable_ + " SET " + sets + " WHERE " + where;
    }
    stmt.SelectSQL() = {sql};
    for (size_t i = 0; i < values.size(); ++i) stmt.SetParamValue(static_cast<int32_t>(i), values[i], binary[i]);
    stmt.Open();
    stmt.Close();
    std::vector<Variant> row;
    row.reserve(static_cast<size_t>(fields_.Count()));
    for (int32_t i = 0; i < fields_.Count(); ++i) row.push_back(fields_.Fields(i).GetValue());
    impl_->PostRow(state_ == TState::Insert, std::move(row));
    eof_ = false;
    state_ = TState::Browse;
    impl_->OldValues.clear();
    LoadRow(impl_->Current);
    AfterPost();
}

}  // namespace kalmor::fb
