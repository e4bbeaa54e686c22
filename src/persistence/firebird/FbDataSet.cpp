// The dataset of the Firebird layer: preparing and running a statement,
// the rows it keeps, moving through them, and writing appended and edited
// rows back.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "base/Text.h"
#include "persistence/db/KernSqlLines.h"
#include "persistence/db/KernSqlText.h"
#include "persistence/firebird/FbApi.h"
#include "persistence/firebird/FbClient.h"
#include "persistence/firebird/FbParams.h"

namespace kalmor::fb {

using namespace api;

namespace {

std::atomic<int64_t> preparedCount{0};
std::atomic<int64_t> executedCount{0};

// Describes one output column: its type and where its value and null flag lie in the output
// message. EncodeCell and MessageCell read cells through these offsets, and CellValue uses the
// type, scale and character set.
struct Column {
    unsigned Index = 0;  // in the output message
    unsigned Type = 0;
    int SubType = 0;
    int Scale = 0;
    unsigned Length = 0;
    unsigned CharSet = 0;
    unsigned Offset = 0, NullOffset = 0;
};


// Memory of the rows a dataset keeps, in chunks. Chunks of the usual size
// that a dataset gives back wait for the next dataset of the thread (up to
// 8 MB), so that reading again does not ask the system for fresh memory.
constexpr size_t kRowChunkBytes = 64 * 1024;
constexpr size_t kSpareRowChunks = 128;

// One block of row memory with its true size. The size tells GiveRowChunk whether the block may go
// to the spare list.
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
        // Spare chunks are owned by this list alone: TakeRowChunk removes a chunk from it before
        // handing it out, so nothing is deleted twice.
        for (unsigned char* c : Chunks) delete[] c;
        // The flag is a plain bool without a destructor, so datasets that are destroyed later in
        // the thread's shutdown can still read it and will not touch the dead list.
        spareRowChunksGone = true;
    }
};
thread_local SpareRowChunks spareRowChunks;

// Returns a chunk of at least the given size, which the caller owns until it passes it to
// GiveRowChunk. The contents are not initialized.
RowChunk TakeRowChunk(size_t bytes) {
    // A spare chunk holds exactly kRowChunkBytes, so a larger request, such as a row with a big
    // blob, skips the list and gets its own allocation.
    if (bytes <= kRowChunkBytes && !spareRowChunksGone) {
        auto& spare = spareRowChunks.Chunks;
        if (!spare.empty()) {
            unsigned char* c = spare.back();
            spare.pop_back();
            return {c, kRowChunkBytes};
        }
    }
    // Small requests are rounded up to the usual size: asking for 100 bytes yields 65536, and the
    // rest serves the rows that follow.
    const size_t size = std::max(bytes, kRowChunkBytes);
    return {new unsigned char[size], size};
}

// Takes the chunk back and empties the caller's record, so a second call for the same record does
// nothing.
void GiveRowChunk(RowChunk& chunk) noexcept {
    if (!chunk.Bytes) return;
    // Oversized chunks are freed rather than kept. TakeRowChunk relies on this, because it reports
    // the usual size for whatever it finds in the list.
    if (chunk.Size == kRowChunkBytes && !spareRowChunksGone && spareRowChunks.Chunks.size() < kSpareRowChunks) {
        spareRowChunks.Chunks.push_back(chunk.Bytes);
    } else {
        delete[] chunk.Bytes;
    }
    chunk = {};
}

// The types whose value has the column's length.
bool IsFixedLength(unsigned type) {
    switch (type) {
    case SQL_SHORT: case SQL_LONG: case SQL_INT64: case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT:
    case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_BOOLEAN:
        return true;
    default: return false;
    }
}

// The compact encoding of one cell: 1 for null, else 0 and the value (texts
// and blob contents after their length).
size_t EncodedSize(const Column& c, const unsigned char* base, const std::string* blob) {
    // A nonzero indicator in the message means null. The value bytes are then not looked at, and
    // the cell shrinks to its flag, so the blob pointer may be null here.
    if (ReadAt<ISC_SHORT>(base + c.NullOffset) != 0) return 1;
    const unsigned char* p = base + c.Offset;
    if (IsFixedLength(c.Type)) return 1 + c.Length;
    switch (c.Type) {
    case SQL_VARYING: return 1 + 2 + ReadAt<uint16_t>(p);
    case SQL_TEXT: return 1 + 2 + c.Length;
    // The blob pointer must be set for a blob cell that is not null. DecodeRow reads the contents
    // before it measures the cell.
    case SQL_BLOB: return 1 + 4 + blob->size();
    default: return 1;
    }
}

// The longest encoding of a cell of a column without blobs.
size_t MaxEncodedSize(const Column& c) {
    if (IsFixedLength(c.Type)) return 1 + c.Length;
    // Text types count a flag, a two-byte length and the full column length: a VARYING column of
    // 20 bytes needs at most 23. Other types count the flag alone, which is enough because rows
    // with blobs take the measured path in DecodeRow.
    return c.Type == SQL_VARYING || c.Type == SQL_TEXT ? 1 + 2 + c.Length : 1;
}

// Writes the cell (EncodedSize bytes) and returns the end.
unsigned char* EncodeCell(const Column& c, const unsigned char* base, const std::string* blob, unsigned char* out) {
    // The number of bytes written must match EncodedSize case by case, since DecodeRow reserves
    // exactly that room for measured rows. A type added to one switch has to be added to the
    // other, and to DecodeCell.
    const unsigned char* p = base + c.Offset;
    if (ReadAt<ISC_SHORT>(base + c.NullOffset) != 0) {
        *out = 1;
        return out + 1;
    }
    *out++ = 0;
    if (IsFixedLength(c.Type)) {
        std::memcpy(out, p, c.Length);
        return out + c.Length;
    }
    switch (c.Type) {
    case SQL_VARYING: {
        // The message already holds a VARYING value as a two-byte length followed by the text, so
        // both are copied in one go. "abc" takes 5 bytes here and 6 with the flag.
        const size_t size = 2 + ReadAt<uint16_t>(p);
        std::memcpy(out, p, size);
        return out + size;
    }
    case SQL_TEXT:
        // Fixed-length text has no length in the message. Writing one lets DecodeCell read both
        // text types the same way; the padding stays in and is removed in CellValue.
        WriteAt<uint16_t>(out, static_cast<uint16_t>(c.Length));
        std::memcpy(out + 2, p, c.Length);
        return out + 2 + c.Length;
    case SQL_BLOB:
        WriteAt<uint32_t>(out, static_cast<uint32_t>(blob->size()));
        std::memcpy(out + 4, blob->data(), blob->size());
        return out + 4 + blob->size();
    // A type without an encoding, such as an array, has its flag turned back to null. It takes one
    // byte, as EncodedSize says, and DecodeCell returns null without looking for a value.
    default: out[-1] = 1; return out;
    }
}

// Rows up to this size are encoded in one pass into room for the longest
// row; longer rows are measured first.
constexpr size_t kOnePassRowBytes = 4096;

}  // namespace

// The state behind the dataset: the parsed text and its parameters, the prepared statement with
// its cursor and messages, and the rows read so far. ReleaseStatement drops the statement side and
// ClearRows the row side; neither touches the other.
struct TFbDataSet::Impl {
    TKernParsedSqlLines Parsed;  // the lines the slots were taken from
    std::string ParsedSql;   // that text with "?" markers
    // Also the key under which statements are kept on the connection; the text sent to the server
    // is this one after conversion.
    std::string PreparedSql;
    // Parameter values live here rather than in the statement, so they outlast Unprepare. They are
    // lost when the SQL text changes.
    std::vector<ParamSlot> Slots;
    std::vector<int32_t> Positions;
    IStatement* Statement = nullptr;
    bool Ddl = false;  // the prepared statement changes metadata (it is not kept)
    bool FromKeep = false;  // taken from the connection's keep and not yet run
    IMessageMetadata* OutMeta = nullptr;
    IResultSet* Cursor = nullptr;
    // The transaction the cursor was opened in. Blobs of fetched rows are read through it, even if
    // the dataset has been given another transaction since.
    ITransaction* CursorTransaction = nullptr;
    // Entry k here, in ColumnFields and in the field definitions belongs to the same column.
    // Output columns of unsupported types are left out, so k can differ from Column::Index.
    std::vector<Column> Columns;  // the columns that have a field
    std::vector<TKernField*> ColumnFields;  // their fields
    // Made of 64-bit words rather than bytes, so the message starts on an 8-byte boundary.
    std::vector<uint64_t> OutBuffer;
    // A forward-only read fetches into the spare message and swaps it with
    // the current one when a row came, so the current row stays whole.
    std::vector<uint64_t> SpareBuffer;
    // What the prepared statement says of itself, read once per prepare.
    bool OutputDescribed = false;
    bool HasCursor = false;
    InputMessage Input;
    // The rows read: each row's cells in a compact encoding (a null flag,
    // then the bytes of the value as the output message holds them, texts
    // and blob contents with their length) in chunks that never move, and
    // the rows' places in index chunks; a row becomes values when it is
    // visited. A row written by Post is kept as its values. A forward-only
    // read keeps the current row only: its output message and the contents
    // of its blobs (one text per column).
    size_t Width = 0;
    size_t MaxRowBytes = 0;  // of an encoded row without blobs
    bool HasBlobs = false;
    std::vector<std::string> Blobs;
    // Counts the rows kept, including appended ones. In a forward-only read it is 0 or 1.
    size_t RowCount = 0;
    std::vector<RowChunk> Chunks;
    // Bytes taken from the last chunk; the earlier chunks are not filled any further.
    size_t ChunkUsed = 0;  // of the last chunk
    std::vector<RowChunk> IndexChunks;
    // Written rows by row number. RowValues and LoadRow look here first, so an entry hides the
    // encoded or message row of the same number.
    std::map<size_t, std::vector<Variant>> Posted;
    std::unique_ptr<Status> FetchStatus;
    bool ForwardOnly = false;
    bool Moved = false;  // a forward-only read went past its first row
    size_t Current = 0;
    // Also true when there is no cursor to read from, as after a statement with a single output
    // row; FetchOne then returns false at once.
    bool FetchedAll = true;
    // Taken by Edit and used by Post to find the row by its former key. Empty outside an edit.
    std::vector<Variant> OldValues;  // of the row under edit
    // The row count of the last run is asked of the server only when a
    // caller reads it.
    bool RowsAffectedPending = false;

    // With 8-byte pointers an index chunk holds 8192 places, so row 10000 is found in index chunk
    // 1 at slot 1808.
    static constexpr size_t kIndexRows = kRowChunkBytes / sizeof(const unsigned char*);
    const unsigned char*& Place(size_t r) {
        return reinterpret_cast<const unsigned char**>(IndexChunks[r / kIndexRows].Bytes)[r % kIndexRows];
    }
    const unsigned char* Encoded(size_t r) const {
        return reinterpret_cast<const unsigned char* const*>(IndexChunks[r / kIndexRows].Bytes)[r % kIndexRows];
    }
    void AddPlace(const unsigned char* p) {
        // A new index chunk is needed whenever the row count reaches a multiple of kIndexRows,
        // starting with the very first row. It is taken before the count goes up, so a failed
        // allocation does not count a row that has no place.
        if (RowCount % kIndexRows == 0) IndexChunks.push_back(TakeRowChunk(kRowChunkBytes));
        ++RowCount;
        Place(RowCount - 1) = p;
    }
    // Room for the next encoded row.
    unsigned char* NewEncodedRow(size_t bytes) {
        // A row is not split between chunks. If it does not fit in the rest of the last one, that
        // rest stays unused and a new chunk begins; existing rows keep their addresses, which the
        // index points to.
        if (Chunks.empty() || ChunkUsed + bytes > Chunks.back().Size) {
            Chunks.push_back(TakeRowChunk(bytes));
            ChunkUsed = 0;
        }
        unsigned char* p = Chunks.back().Bytes + ChunkUsed;
        ChunkUsed += bytes;
        AddPlace(p);
        return p;
    }
    // The row of a forward-only read is its output message.
    void KeepMessageRow() {
        // A row written by Post would otherwise go on hiding the message of the row just fetched,
        // since Posted is looked at first.
        Posted.erase(0);
        // The null place just makes the count 1. A forward-only row is read from OutBuffer or
        // Posted, not through the index.
        if (RowCount == 0) AddPlace(nullptr);
    }
    // The row written by Post: a new row (forward-only: in place of the
    // current one) or the edited row.
    void PostRow(bool insert, std::vector<Variant> values) {
        if (insert) {
            if (ForwardOnly && RowCount > 0) {
                Current = 0;
            } else {
                // The new row goes after the rows read so far, not after those still on the
                // server. With 3 rows read it becomes row 3, and the next fetched row becomes row
                // 4.
                AddPlace(nullptr);
                Current = RowCount - 1;
            }
        }
        // For an edited row the old encoded bytes stay in their chunk unused until ClearRows; they
        // cannot be overwritten in place because the new values may be longer.
        Posted[Current] = std::move(values);
    }
    void ClearRows() {
        RowCount = 0;
        // Standard chunks return to the spare list of the thread that runs this, ready for the
        // next dataset there.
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

    // Whether the cursor (if any) closed cleanly.
    bool ReleaseCursor() noexcept {
        bool closed = true;
        if (Cursor) {
            Status st;
            Cursor->close(&st);
            // A successful close also releases the cursor object, so it is released by hand just
            // after a failure. Doing it in both cases would release it twice.
            if (st.Failed()) {
                Cursor->release();
                closed = false;
            }
            Cursor = nullptr;
        }
        CursorTransaction = nullptr;
        return closed;
    }
    void ReleaseStatement() noexcept {
        // The cursor goes before the statement it was opened from. The order matters to anyone
        // adding further resources here.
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
            // As with the cursor, a successful free gives up the object itself, and release is
            // needed just when free fails.
            if (st.Failed()) Statement->release();
            Statement = nullptr;
        }
        PreparedSql.clear();
    }
};

TFbDataSet::TFbDataSet() : impl_(std::make_unique<Impl>()) {}

TFbDataSet::~TFbDataSet() {
    try {
        // Close can throw through what it calls, and an exception must not leave a destructor. The
        // statement and the registration are still given up below.
        Close();
    } catch (...) {
    }
    Unprepare();
    if (database_) database_->UnregisterDataSet(this);
}

void TFbDataSet::SetDatabase(TFbDatabase* database) {
    if (database == database_) return;
    // The rows, cursor and statement belong to the old connection, so they are given up while
    // database_ still points to it; Unprepare may hand the statement back to that connection.
    Close();
    Unprepare();
    if (database_) database_->UnregisterDataSet(this);
    database_ = database;
    if (database_) database_->RegisterDataSet(this);
}


void TFbDataSet::EnsureParsed() {
    // asked before every parameter access and run: the lines are compared
    // (not joined) only when they were handed out since the last look
    if (impl_->Parsed.Taken() && !sqlHandedOut_) return;
    // Cleared before the comparison, so unchanged lines are compared once per handing out and not
    // on each parameter access.
    sqlHandedOut_ = false;
    if (!impl_->Parsed.TakeIfChanged(sql_)) return;
    // The text changed: parameters and the prepared statement start anew.
    Unprepare();
    // Parameter values go with the old text. Callers therefore set the SQL first and the values
    // afterwards.
    impl_->Slots.clear();
    impl_->Positions.clear();
    impl_->ParsedSql = ParseParams(impl_->Parsed.Text(), impl_->Slots, impl_->Positions);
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
    // Slots without a name are skipped above, so "?" parameters can be reached by index but not by
    // name. If a name occurs in several slots, the first is returned.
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
    // An unassigned Variant is stored as null, so a slot that has been set does not hold an empty
    // value.
    slot.Value = value.IsEmpty() ? Variant::Null() : value;
    slot.Binary = binary;
}

bool TFbDataSet::GetPrepared() const { return impl_->Statement != nullptr; }

int64_t TFbDataSet::PreparedCount() { return preparedCount.load(std::memory_order_relaxed); }

int64_t TFbDataSet::ExecutedCount() { return executedCount.load(std::memory_order_relaxed); }

void TFbDataSet::Unprepare() noexcept {
    // The row count has to be fetched first, because the statement it is asked from is about to be
    // handed over or freed.
    ResolveRowsAffected();
    Impl& m = *impl_;
    // Statements that change metadata are not kept, and without a live connection there is nowhere
    // to keep one. Both cases fall through to ReleaseStatement, which frees the statement.
    if (m.Statement && !m.Ddl && database_ && database_->GetConnected()) {
        // The statement stays prepared on the connection for the next
        // dataset that prepares the same text.
        if (m.ReleaseCursor()) {
            database_->KeepStatement(m.PreparedSql, m.Statement);
            // Ownership has passed to the database. Clearing the pointer stops ReleaseStatement
            // from freeing the statement, while it still drops the messages and metadata.
            m.Statement = nullptr;
        }
    }
    m.ReleaseStatement();
}

void TFbDataSet::UnprepareEmptied() noexcept {
    // Gives up the statement once the SQL lines are empty, but leaves an open dataset alone since
    // its cursor still needs the statement.
    if (impl_->Statement && !GetActive() && sql_.empty()) Unprepare();
}

void TFbDataSet::ResolveRowsAffected() const noexcept {
    Impl& m = *impl_;
    if (!m.RowsAffectedPending) return;
    // Cleared before asking, so the server is asked at most once per run; a failed request leaves
    // the count at 0.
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

// Makes sure a statement for the current text exists, from the connection's keep if possible and
// from the server otherwise. It needs a connected database and an active transaction, and does
// nothing more if the statement is already there.
void TFbDataSet::Prepare() {
    if (!database_) throw EDatabaseError(Format("%s: Database not assigned", {DataSetName()}));
    if (!database_->GetConnected()) throw EDatabaseError(Format("%s: Database not connected", {DataSetName()}));
    if (!transaction_ || !transaction_->GetActive())
        throw EDatabaseError(Format("%s: Transaction is not active", {DataSetName()}));
    // Must come before the test for an existing statement: if the text changed, this drops the old
    // statement, which would otherwise run in place of the new text.
    EnsureParsed();
    if (impl_->Statement) return;
    const std::string& sql = impl_->ParsedSql;
    if (text::Trim(sql).empty()) throw EDatabaseError(Format("%s: SQL text is empty", {DataSetName()}));
    if (IStatement* kept = database_->TakeKeptStatement(sql)) {
        impl_->Statement = kept;
        impl_->Ddl = false;
        // Tells OpenStatement that a failure may come from the statement's stay in the keep and is
        // worth one fresh try. Taking a kept statement does not raise preparedCount.
        impl_->FromKeep = true;
        impl_->PreparedSql = sql;
        return;
    }
    const std::string wire = database_->ToConnection(sql);
    Status st;
    IStatement* stmt = database_->Handle()->prepare(&st, transaction_->Handle(), static_cast<unsigned>(wire.size()),
                                                    wire.c_str(), static_cast<unsigned>(database_->GetSQLDialect()),
                                                    IStatement::PREPARE_PREFETCH_METADATA);
    st.Check();
    preparedCount.fetch_add(1, std::memory_order_relaxed);
    impl_->Statement = stmt;
    impl_->FromKeep = false;
    // The unconverted text is stored, because TakeKeptStatement is asked with that form as well.
    // Storing the converted one would make lookups miss.
    impl_->PreparedSql = sql;
    // A change of metadata runs with no kept statement holding on to the
    // objects it changes (the type came with the prepare).
    Status type;
    // If the type cannot be read, the statement is treated as a change of metadata, so it will not
    // be kept for reuse.
    impl_->Ddl = stmt->getType(&type) == isc_info_sql_stmt_ddl || type.Failed();
    if (impl_->Ddl) database_->FreeIdleStatements(this);
}

// Runs the statement and positions on the first row. BeforeOpen is matched by one AfterClose on
// each way that ends closed: a failure, a statement without rows, or a later Close.
void TFbDataSet::Open() {
    if (GetActive()) return;
    BeforeOpen();
    try {
        OpenStatement();
    } catch (...) {
        // Remembered because Close calls AfterClose itself when the dataset was active. If the
        // failure came before that, Close stays silent and the call is made here.
        const bool active = GetActive();
        TFbDataSet::Close();
        if (!active) AfterClose();
        throw;
    }
    // A statement without rows leaves the dataset closed.
    if (!GetActive()) AfterClose();
}

void TFbDataSet::OpenStatement() {
    try {
        RunStatement();
    } catch (...) {
        // A kept statement that cannot run (its connection broke after it
        // was kept, its cursor still waiting to be closed there) is freed,
        // and the text prepared and run afresh, which reports the real fault.
        if (!impl_->FromKeep) throw;
        impl_->FromKeep = false;
        impl_->ReleaseStatement();
        RunStatement();
    }
    // The statement has proved itself, so a later failure of the same statement is reported at
    // once and not retried.
    impl_->FromKeep = false;
}

// Prepares if needed, binds the parameters, runs the statement, rebuilds the fields from its
// output description and loads the first row. The description is read once per prepare, but the
// fields are built again on each run.
void TFbDataSet::RunStatement() {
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
        // The division rounds down, so one word is added: a 20-byte message gets 3 words, or 24
        // bytes. Even an empty message gets one word and thus a valid address.
        m.OutBuffer.assign(out->getMessageLength(&st) / sizeof(uint64_t) + 1, 0);
        st.Check();
        m.SpareBuffer.assign(m.OutBuffer.size(), 0);
        m.OutputDescribed = true;
    }
    const bool hasCursor = m.HasCursor;
    IMessageMetadata* out = m.OutMeta;
    const unsigned outCount = out->getCount(&st);
    ITransaction* tra = transaction_->Handle();

    // Both are reset before the run, so a run that fails does not leave the count of the previous
    // one behind.
    rowsAffected_ = 0;
    m.RowsAffectedPending = false;
    {
        InputMessage& in = m.Input;
        BuildInput(database_, tra, m.Statement, m.Slots, m.Positions, in);
        const bool withInput = in.Meta != nullptr && in.Count > 0;
        Status run;
        if (hasCursor) {
            IResultSet* rs = m.Statement->openCursor(&run, tra, withInput ? in.Meta : nullptr,
                                                     withInput ? in.Buffer.data() : nullptr, out, 0);
            run.Check();
            executedCount.fetch_add(1, std::memory_order_relaxed);
            // Stored right after the check, so that if a later step throws, Close finds the cursor
            // and releases it.
            m.Cursor = rs;
            m.CursorTransaction = tra;
        } else {
            // Output values of a statement without a cursor are written straight into OutBuffer,
            // from which they are decoded further down, once the columns are known.
            m.Statement->execute(&run, tra, withInput ? in.Meta : nullptr, withInput ? in.Buffer.data() : nullptr,
                                 outCount ? out : nullptr, outCount ? m.OutBuffer.data() : nullptr);
            run.Check();
            executedCount.fetch_add(1, std::memory_order_relaxed);
            m.RowsAffectedPending = true;
        }
    }

    // The field definitions of the result columns.
    fieldDefs_.Clear();
    // Field objects are replaced on each run, so references to fields from an earlier opening must
    // not be used after this.
    fields_.Clear();
    m.Columns.clear();
    m.ColumnFields.clear();
    m.ClearRows();
    m.ForwardOnly = uniDirectional_;
    for (unsigned i = 0; i < outCount; ++i) {
        Column c;
        c.Index = i;
        // The lowest bit of the type marks a nullable column and is removed so the value matches
        // the SQL_ constants: 449 becomes 448, which is SQL_VARYING. Nullability is asked for
        // separately below.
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
                // The column length is in bytes while the field size is in characters: 40 bytes at
                // 4 bytes per character give a size of 10.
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
            // A scaled small number becomes a float field, matching CellValue, which divides the
            // stored integer down: 150 with scale -2 becomes 1.5.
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
                // Up to four decimals fit the Currency value that CellValue builds; with more, the
                // field is a float. The two places have to change together.
                def.DataType = TFieldType::ftBCD;
                def.Size = -c.Scale;
            } else {
                def.DataType = TFieldType::ftFloat;
            }
            break;
        case SQL_BOOLEAN: def.DataType = TFieldType::ftBoolean; break;
        // Skips the rest of the loop body, so the column gets neither a field nor an entry in
        // Columns, and the two lists stay in step.
        default: continue;  // no field
        }
        st.Check();
        fieldDefs_.Add(def);
        TKernField& f = fields_.Add(def);
        // Refuses changes to a field unless the dataset is in Edit or Insert. The guard holds a
        // pointer to this dataset, so the fields must not outlive it.
        f.SetChangeGuard([this] {
            if (state_ != TState::Edit && state_ != TState::Insert)
                throw EDatabaseError(Format("%s: Dataset not in edit or insert mode", {DataSetName()}));
        });
        m.Columns.push_back(c);
        m.ColumnFields.push_back(&f);
    }
    m.Width = m.Columns.size();
    m.MaxRowBytes = 0;
    m.HasBlobs = false;
    for (const Column& c : m.Columns) {
        m.HasBlobs = m.HasBlobs || c.Type == SQL_BLOB;
        m.MaxRowBytes += MaxEncodedSize(c);
    }
    // Blob texts are held apart just for a forward-only read with blob columns. Otherwise the
    // contents are part of the encoded row.
    m.Blobs.assign(m.ForwardOnly && m.HasBlobs ? m.Width : 0, std::string());

    if (hasCursor) {
        // The state is set before the first fetch. If that fetch throws, Open sees an active
        // dataset and lets Close do the whole clean-up.
        state_ = TState::Browse;
        m.FetchedAll = false;
        eof_ = !FetchOne();
        if (!eof_) LoadRow(0);
    } else if (outCount > 0) {
        // A statement with one row of output values (EXECUTE PROCEDURE,
        // RETURNING): that row is the dataset.
        state_ = TState::Browse;
        // There is nothing more to fetch, so the first Next ends at eof.
        m.FetchedAll = true;
        DecodeRow(m.OutBuffer);
        eof_ = false;
        LoadRow(0);
    } else {
        state_ = TState::Inactive;
        eof_ = true;
    }
}

// Fetches one row and adds it to the kept rows, or makes it the current one in a forward-only
// read. Returns false at the end; a failed fetch throws.
bool TFbDataSet::FetchOne() {
    Impl& m = *impl_;
    if (!m.Cursor || m.FetchedAll) return false;
    // One status serves every fetch of the cursor.
    if (!m.FetchStatus) m.FetchStatus = std::make_unique<Status>();
    Status& st = *m.FetchStatus;
    st.Reset();
    std::vector<uint64_t>& message = m.ForwardOnly ? m.SpareBuffer : m.OutBuffer;
    const int rc = m.Cursor->fetchNext(&st, message.data());
    st.Check();
    if (rc != IStatus::RESULT_OK) {
        m.FetchedAll = true;
        // The cursor is closed as soon as its last row is read, not at Close. The rows already
        // kept stay usable without it.
        m.ReleaseCursor();
        return false;
    }
    DecodeRow(message);
    return true;
}


void TFbDataSet::DecodeRow(std::vector<uint64_t>& message) {
    Impl& m = *impl_;
    const auto* base = reinterpret_cast<const unsigned char*>(message.data());
    // A single output row comes without a cursor, so its blobs are read in the dataset's own
    // transaction.
    ITransaction* tra = m.CursorTransaction ? m.CursorTransaction : (transaction_ ? transaction_->Handle() : nullptr);
    if (m.ForwardOnly) {
        // The message is the row; the contents of its blobs are read now.
        if (m.HasBlobs) {
            // The contents are collected aside and swapped in when all have been read. If reading
            // a blob throws, the current row keeps its own blobs.
            std::vector<std::string> blobs(m.Width);
            for (size_t k = 0; k < m.Width; ++k) {
                const Column& c = m.Columns[k];
                if (c.Type == SQL_BLOB && ReadAt<ISC_SHORT>(base + c.NullOffset) == 0)
                    blobs[k] = ReadBlob(database_, tra, ReadAt<ISC_QUAD>(base + c.Offset));
            }
            m.Blobs.swap(blobs);
        }
        // After the swap the old row's message becomes the spare that the next fetch writes to.
        // The single output row is decoded from OutBuffer itself and needs no swap.
        if (&message != &m.OutBuffer) m.OutBuffer.swap(message);
        m.KeepMessageRow();
        return;
    }
    if (!m.HasBlobs && m.MaxRowBytes <= kOnePassRowBytes) {
        unsigned char* const start = m.NewEncodedRow(m.MaxRowBytes);
        unsigned char* out = start;
        for (const Column& c : m.Columns) out = EncodeCell(c, base, nullptr, out);
        // Returns the room the row did not use. For an integer and a VARYING of 20 bytes, 28 bytes
        // are reserved; with "abc" the row takes 5 + 6 = 11, and the other 17 go to the next row.
        m.ChunkUsed -= m.MaxRowBytes - static_cast<size_t>(out - start);
        return;
    }
    // Blob contents are read while the row is fetched.
    std::vector<std::string> blobs;
    size_t bytes = 0;
    for (const Column& c : m.Columns) {
        const std::string* blob = nullptr;
        if (c.Type == SQL_BLOB && ReadAt<ISC_SHORT>(base + c.NullOffset) == 0) {
            // Reserving for every column keeps the texts from moving, so the pointer in blob stays
            // valid.
            if (blobs.empty()) blobs.reserve(m.Columns.size());
            blob = &blobs.emplace_back(ReadBlob(database_, tra, ReadAt<ISC_QUAD>(base + c.Offset)));
        }
        bytes += EncodedSize(c, base, blob);
    }
    unsigned char* out = m.NewEncodedRow(std::max<size_t>(bytes, 1));
    // Non-null blobs were collected in column order without gaps, so this pass must apply the same
    // test to pick the matching text for each.
    size_t nextBlob = 0;
    for (const Column& c : m.Columns) {
        const bool isBlob = c.Type == SQL_BLOB && ReadAt<ISC_SHORT>(base + c.NullOffset) == 0;
        out = EncodeCell(c, base, isBlob ? &blobs[nextBlob++] : nullptr, out);
    }
}

// Reads one cell at p and moves p to the next one. Cells have no directory, so a row must be
// decoded from its first column onward without skipping any.
Variant TFbDataSet::DecodeCell(size_t column, const unsigned char*& p) const {
    const Column& c = impl_->Columns[column];
    if (*p++ != 0) return Variant::Null();
    const unsigned char* v = p;
    switch (c.Type) {
    case SQL_VARYING:
    case SQL_TEXT: {
        const uint16_t len = ReadAt<uint16_t>(p);
        // Moves past the length and the text; v still points at the length, so the text begins at
        // v + 2.
        p += 2 + len;
        return CellValue(column, v + 2, len);
    }
    case SQL_BLOB: {
        const uint32_t len = ReadAt<uint32_t>(p);
        p += 4 + len;
        return CellValue(column, v + 4, len);
    }
    default: p += c.Length; return CellValue(column, v, c.Length);
    }
}

// Reads a cell of the forward-only row straight from the message. Columns can be read in any order
// here, as each has a fixed offset.
Variant TFbDataSet::MessageCell(size_t column) const {
    const Impl& m = *impl_;
    const Column& c = m.Columns[column];
    const auto* base = reinterpret_cast<const unsigned char*>(m.OutBuffer.data());
    if (ReadAt<ISC_SHORT>(base + c.NullOffset) != 0) return Variant::Null();
    const unsigned char* v = base + c.Offset;
    switch (c.Type) {
    // The value starts with its two-byte length; the bytes after the text, up to the column
    // length, are not part of it.
    case SQL_VARYING: return CellValue(column, v + 2, ReadAt<uint16_t>(v));
    case SQL_BLOB: {
        const std::string& blob = m.Blobs[column];
        return CellValue(column, reinterpret_cast<const unsigned char*>(blob.data()), blob.size());
    }
    default: return CellValue(column, v, c.Length);
    }
}

// Turns the bytes of a value that is not null into a Variant. DecodeCell and MessageCell both end
// here, so kept and forward-only rows give the same values.
Variant TFbDataSet::CellValue(size_t column, const unsigned char* v, size_t length) const {
    const Column& c = impl_->Columns[column];
    switch (c.Type) {
    case SQL_VARYING:
    case SQL_TEXT: {
        std::string_view bytes(reinterpret_cast<const char*>(v), length);
        // Text of character set 1 is returned byte for byte, neither converted nor stripped of
        // trailing blanks, which may be part of the data.
        if (c.CharSet == 1) return Variant(std::string(bytes));
        // Fixed-length text comes padded with blanks to its byte length.
        if (c.Type == SQL_TEXT)
            while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
        return Variant(database_->FromConnection(bytes));
    }
    case SQL_BLOB: {
        std::string bytes(reinterpret_cast<const char*>(v), length);
        // Blobs of subtype 1 are text and are converted from the connection's character set;
        // others keep their bytes.
        return c.SubType == 1 ? Variant(database_->FromConnection(bytes)) : Variant(std::move(bytes));
    }
    default: break;
    }
    switch (c.Type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        int64_t raw = c.Type == SQL_SHORT ? ReadAt<ISC_SHORT>(v) : c.Type == SQL_LONG ? ReadAt<ISC_LONG>(v) : ReadAt<ISC_INT64>(v);
        if (c.Scale == 0)
            return c.Type == SQL_INT64 ? Variant(static_cast<int64_t>(raw)) : Variant(static_cast<int32_t>(raw));
        if (c.Type == SQL_INT64 && c.Scale >= -4) {
            int64_t scaled = raw;
            // Currency counts in ten-thousandths, so the value is brought to four decimals: 12345
            // with scale -2 is multiplied by 10 twice and becomes 1234500, which is 123.45.
            // Integer arithmetic keeps it exact.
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

// Gives the values of a kept row without touching the fields. Edit uses it to save the row as it
// was before the changes.
std::vector<Variant> TFbDataSet::RowValues(size_t row) const {
    const Impl& m = *impl_;
    if (auto it = m.Posted.find(row); it != m.Posted.end()) return it->second;
    std::vector<Variant> values;
    values.reserve(m.Width);
    if (m.ForwardOnly) {
        for (size_t k = 0; k < m.Width; ++k) values.push_back(MessageCell(k));
        return values;
    }
    const unsigned char* p = m.Encoded(row);
    for (size_t k = 0; k < m.Width; ++k) values.push_back(DecodeCell(k, p));
    return values;
}

// Makes the row current and fills the fields from it. The row must already be kept, so callers
// fetch first when it is not.
void TFbDataSet::LoadRow(size_t row) {
    Impl& m = *impl_;
    m.Current = row;
    if (auto it = m.Posted.find(row); it != m.Posted.end()) {
        for (size_t k = 0; k < m.Width; ++k) m.ColumnFields[k]->Load(it->second[k]);
        return;
    }
    if (m.ForwardOnly) {
        for (size_t k = 0; k < m.Width; ++k) m.ColumnFields[k]->Load(MessageCell(k));
        return;
    }
    const unsigned char* p = m.Encoded(row);
    for (size_t k = 0; k < m.Width; ++k) m.ColumnFields[k]->Load(DecodeCell(k, p));
}

void TFbDataSet::First() {
    if (!GetActive()) throw EDatabaseError(Format("%s: Cannot perform this operation on a closed dataset", {DataSetName()}));
    if (state_ != TState::Browse) Cancel();
    // Earlier rows of a forward-only read are gone. Before the second row has been fetched, the
    // first is still in the message and can be loaded again.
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
    // At the end the last row remains the current one, and calling Next again has no effect.
    if (eof_) return;
    if (impl_->ForwardOnly) {
        // the next row takes the place of this one
        if (!FetchOne()) {
            eof_ = true;
            return;
        }
        impl_->Moved = true;
        // A forward-only read has a single row, numbered 0, whatever number of rows has gone by.
        LoadRow(0);
        return;
    }
    const size_t next = impl_->Current + 1;
    // Rows already kept are revisited without the server; a fetch happens just when the move
    // leaves the kept rows.
    if (next >= impl_->RowCount && !FetchOne()) {
        eof_ = true;
        return;
    }
    LoadRow(next);
}

void TFbDataSet::Close() {
    Impl& m = *impl_;
    // A run that failed between opening its cursor and becoming active still has a cursor to
    // release, so inactivity alone is not enough to return.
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
    // Current is left unchanged, so Cancel can return to the row the dataset was on.
    state_ = TState::Insert;
    for (int32_t i = 0; i < fields_.Count(); ++i) fields_.Fields(i).Load(Variant::Null());
}

void TFbDataSet::Edit() {
    CheckModifiable("Edit");
    // A second Edit must not save OldValues again, or the row would no longer be known by the key
    // it had at the start.
    if (state_ == TState::Edit || state_ == TState::Insert) return;
    if (eof_ && impl_->RowCount == 0) throw EDatabaseError(Format("%s.Edit: the dataset has no row", {DataSetName()}));
    impl_->OldValues = RowValues(impl_->Current);
    state_ = TState::Edit;
}

void TFbDataSet::Cancel() {
    if (state_ == TState::Edit || state_ == TState::Insert) {
        state_ = TState::Browse;
        impl_->OldValues.clear();
        // Puts the kept values back over whatever was typed into the fields. Without a kept row
        // there is nothing to restore.
        if (impl_->RowCount > 0) LoadRow(impl_->Current);
    }
}


// Asks the system tables for the key columns of updateTable_, in key order, through a dataset of
// its own so that this one keeps its cursor and fields.
std::vector<std::string> TFbDataSet::PrimaryKey() {
    TFbDataSet q;
    q.SetDatabase(database_);
    q.SetTransaction(transaction_);
    q.SelectSQL() = {
        "select s.rdb$field_name from rdb$relation_constraints c "
        "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
        "where c.rdb$constraint_type = 'PRIMARY KEY' and (c.rdb$relation_name = ? or c.rdb$relation_name = upper(?)) "
        "order by s.rdb$field_position"};
    // The name is passed twice to match it as written and in upper case, the form in which
    // Firebird stores unquoted names.
    q.SetParamValue(0, updateTable_);
    q.SetParamValue(1, updateTable_);
    q.Open();
    std::vector<std::string> key;
    for (; !q.Eof(); q.Next()) key.push_back(text::TrimRight(q.Fields().Fields(0).AsString()));
    q.Close();
    return key;
}

// Writes the fields as an INSERT or an UPDATE through a second dataset in the same transaction,
// then keeps the row locally. If anything fails before that, the dataset stays in Edit or Insert
// with its values, so the caller can correct them and post again or cancel.
void TFbDataSet::Post() {
    CheckModifiable("Post");
    if (state_ != TState::Edit && state_ != TState::Insert)
        throw EDatabaseError(Format("%s: Dataset not in edit or insert mode", {DataSetName()}));
    // The table name is put into the SQL text as it is and cannot be a parameter, so anything but
    // a plain identifier is refused.
    if (!IsPlainIdentifier(updateTable_))
        throw EDatabaseError(Format("%s.Post: \"%s\" is not a table name", {DataSetName(), updateTable_}));
    TFbDataSet stmt;
    stmt.SetDatabase(database_);
    stmt.SetTransaction(transaction_);
    // Values and binary flags are collected in the order of the "?" marks in the text, since they
    // are bound by position below.
    std::vector<Variant> values;
    std::vector<bool> binary;
    std::string sql;
    auto isBinary = [](TFieldType t) { return t == TFieldType::ftBlob || t == TFieldType::ftBytes; };
    if (state_ == TState::Insert) {
        std::string cols, marks;
        for (int32_t i = 0; i < fields_.Count(); ++i) {
            TKernField& f = fields_.Fields(i);
            // Fields the caller did not change are left out, so the server applies the column
            // defaults instead of receiving nulls. Array columns have no usable value here and are
            // left out too.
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
        // The row is found by the key it had when Edit began. If the key changes from 5 to 7, SET
        // receives 7 and WHERE receives 5.
        for (const std::string& k : key) {
            int32_t index = -1;
            for (int32_t i = 0; i < fieldDefs_.Count(); ++i)
                if (text::SameText(fieldDefs_.Items(i).Name, k)) index = i;
            if (index < 0) throw EDatabaseError(Format("%s.Post: key field %s is not in the dataset", {DataSetName(), k}));
            if (!where.empty()) where += " AND ";
            where += k + " = ?";
            // Field definitions and row values were built side by side in RunStatement, so an
            // index into one fits the other.
            values.push_back(impl_->OldValues[static_cast<size_t>(index)]);
            binary.push_back(false);
        }
        sql = "UPDATE " + updateTable_ + " SET " + sets + " WHERE " + where;
    }
    stmt.SelectSQL() = {sql};
    // Values are set after the SQL text, because a new text clears the parameters.
    for (size_t i = 0; i < values.size(); ++i) stmt.SetParamValue(static_cast<int32_t>(i), values[i], binary[i]);
    stmt.Open();
    stmt.Close();
    std::vector<Variant> row;
    row.reserve(static_cast<size_t>(fields_.Count()));
    // The kept row is what the fields hold, not what the server stored. Values set there by
    // defaults or triggers do not appear until the dataset is opened again.
    for (int32_t i = 0; i < fields_.Count(); ++i) row.push_back(fields_.Fields(i).GetValue());
    // Has to come before the change to Browse below, as the state tells whether the row is new. It
    // also sets Current, which LoadRow uses.
    impl_->PostRow(state_ == TState::Insert, std::move(row));
    // There is a current row now, even if the dataset was empty or at its end before.
    eof_ = false;
    state_ = TState::Browse;
    impl_->OldValues.clear();
    LoadRow(impl_->Current);
    AfterPost();
}

}  // namespace kalmor::fb
