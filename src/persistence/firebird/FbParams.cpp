/*
 * Sends the parameter values of one run to a prepared Firebird statement by filling its input
 * message. BuildInput drives the work: it reads the statement's description, derives a ParamSpec
 * per marker from the value, has the message laid out again when the specs differ from the last
 * run's, and then writes null flags and values through the table of types. InputMessage carries
 * the description, layout and buffer from one run to the next. Texts are converted while the specs
 * are derived, because their byte length decides the layout, whereas blobs are created during the
 * final writing.
 */
#include "persistence/firebird/FbParams.h"

#include <algorithm>

#include "persistence/db/KernSqlText.h"

namespace kalmor::fb::api {

// Names are appended to slots while positions is replaced. The parser sees only the text, so its
// positions fit the slots only if slots was empty on entry. BuildInput reads positions[i] as the
// slot index of marker i, which lets several markers share one slot.
std::string ParseParams(const std::string& sql, std::vector<ParamSlot>& slots, std::vector<int32_t>& positions) {
    TKernSqlParamText parsed = ParseSqlParams(sql);
    for (std::string& name : parsed.Names) slots.push_back(ParamSlot{std::move(name)});
    positions = std::move(parsed.Positions);
    // A member of a local is not moved implicitly on return, so without std::move the text would
    // be copied.
    return std::move(parsed.Sql);
}

namespace {

// Counted in bytes after conversion, not in characters; with the two length bytes in front, the
// longest text takes 32767 bytes.
constexpr unsigned kMaxTextParam = 32765;

void DescribeInput(IStatement* stmt, InputMessage& msg) {
    if (msg.Described) return;
    Status st;
    IMessageMetadata* described = stmt->getInputMetadata(&st);
    st.Check();
    // The message owns this reference from here on, and Release gives it back.
    msg.DescribedMeta = described;
    msg.Count = described->getCount(&st);
    msg.DescribedType.resize(msg.Count);
    msg.DescribedLength.resize(msg.Count);
    msg.DescribedScale.resize(msg.Count);
    msg.DescribedSubType.resize(msg.Count);
    for (unsigned i = 0; i < msg.Count; ++i) {
        // The lowest bit of a Firebird type code only says that the parameter may be null. It is
        // cleared so that the type compares equal to the SQL_ constants: 449 becomes 448,
        // SQL_VARYING.
        msg.DescribedType[i] = described->getType(&st, i) & ~1u;
        msg.DescribedLength[i] = described->getLength(&st, i);
        msg.DescribedScale[i] = described->getScale(&st, i);
        msg.DescribedSubType[i] = described->getSubType(&st, i);
    }
    st.Check();
    msg.Described = true;
}


// How a value is written into the message.
struct WriteArgs {
    unsigned char* Data;
    const Variant& Value;
    const std::string& Bytes;  // converted text or blob contents
    TFbDatabase* Db;
    ITransaction* Tra;
};

void WriteBoolean(const WriteArgs& a) { *a.Data = a.Value.AsBoolean() ? 1 : 0; }
void WriteBooleanAsShort(const WriteArgs& a) { WriteAt<ISC_SHORT>(a.Data, static_cast<ISC_SHORT>(a.Value.AsBoolean() ? 1 : 0)); }
void WriteLong(const WriteArgs& a) { WriteAt<ISC_LONG>(a.Data, a.Value.AsInteger()); }
void WriteInt64(const WriteArgs& a) {
    // Currency goes out as its scaled integer, matched by the scale of -4 set in SpecFor: 12.34
    // travels as 123400.
    WriteAt<ISC_INT64>(a.Data, a.Value.Kind() == VarKind::Currency ? a.Value.AsCurrency().Scaled : a.Value.AsInt64());
}
void WriteDouble(const WriteArgs& a) { WriteAt<double>(a.Data, a.Value.AsDouble()); }
void WriteDate(const WriteArgs& a) { WriteAt<ISC_DATE>(a.Data, ToIscDate(a.Value.AsDateTime())); }
void WriteTime(const WriteArgs& a) { WriteAt<ISC_TIME>(a.Data, ToIscTime(a.Value.AsDateTime())); }
void WriteStamp(const WriteArgs& a) {
    ISC_TIMESTAMP ts{ToIscDate(a.Value.AsDateTime()), ToIscTime(a.Value.AsDateTime())};
    WriteAt(a.Data, ts);
}
// A varying text is a two-byte length followed by the bytes, without a terminator. SpecFor has
// already limited the size and reserved the room, so neither the cast nor the copy can overrun.
void WriteText(const WriteArgs& a) {
    WriteAt<uint16_t>(a.Data, static_cast<uint16_t>(a.Bytes.size()));
    std::memcpy(a.Data + 2, a.Bytes.data(), a.Bytes.size());
}
// The contents go to the server in segments and the message receives just the blob's id. 70000
// bytes make segments of 32768, 32768 and 4464. Empty contents skip the loop but still create a
// blob, so an empty string stays distinct from null.
void WriteBlob(const WriteArgs& a) {
    Status st;
    ISC_QUAD id{};
    IBlob* blob = a.Db->Handle()->createBlob(&st, a.Tra, &id, 0, nullptr);
    st.Check();
    for (size_t pos = 0; pos < a.Bytes.size() && !st.Failed(); pos += 32768) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(32768, a.Bytes.size() - pos));
        blob->putSegment(&st, n, a.Bytes.data() + pos);
    }
    if (st.Failed()) {
        blob->cancel(&st);
        blob->release();
        st.Raise();
    }
    blob->close(&st);
    st.Check();
    // The id is stored only after the blob has been closed without an error.
    WriteAt(a.Data, id);
}

// Per SQL type a value travels as: its length in the message (0: the room
// given to its text) and how it is written.
struct SentType {
    unsigned Type;
    unsigned Length;
    void (*Write)(const WriteArgs&);
};

// Every type SentTypeFor picks for a value that is not null needs a row here, or SentTypeOf
// throws. The order of the rows does not matter.
constexpr SentType kSentTypes[] = {
    {SQL_BOOLEAN, 1, WriteBoolean},
    {SQL_SHORT, sizeof(ISC_SHORT), WriteBooleanAsShort},
    {SQL_LONG, sizeof(ISC_LONG), WriteLong},
    {SQL_INT64, sizeof(ISC_INT64), WriteInt64},
    {SQL_DOUBLE, sizeof(double), WriteDouble},
    {SQL_TYPE_DATE, sizeof(ISC_DATE), WriteDate},
    {SQL_TYPE_TIME, sizeof(ISC_TIME), WriteTime},
    {SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP), WriteStamp},
    {SQL_VARYING, 0, WriteText},
    {SQL_BLOB, sizeof(ISC_QUAD), WriteBlob},
};

const SentType& SentTypeOf(unsigned type) {
    for (const SentType& t : kSentTypes)
        if (t.Type == type) return t;
    throw EDatabaseError(Format("No parameter is sent as SQL type %d", {type}));
}

// The SQL type a value of this kind travels as, for a parameter the
// statement describes as the given type: booleans as booleans (else as 0
// and 1), dates and times as what the parameter holds (else as a time
// stamp), texts as blob contents for a blob and otherwise as text.
unsigned SentTypeFor(VarKind kind, unsigned described) {
    switch (kind) {
    case VarKind::Boolean: return described == SQL_BOOLEAN ? SQL_BOOLEAN : SQL_SHORT;
    case VarKind::Int32: return SQL_LONG;
    case VarKind::Int64:
    case VarKind::UInt32:
    // UInt32 needs the wider type because 3000000000, for example, does not fit a signed 32-bit
    // integer.
    case VarKind::Currency: return SQL_INT64;
    case VarKind::Double: return SQL_DOUBLE;
    case VarKind::DateTime:
        return described == SQL_TYPE_DATE || described == SQL_TYPE_TIME ? described : SQL_TIMESTAMP;
    case VarKind::String: return described == SQL_BLOB ? SQL_BLOB : SQL_VARYING;
    case VarKind::Interface: throw EDatabaseError("An interface cannot be a statement parameter");
    case VarKind::Empty:
    case VarKind::Null: break;
    }
    return described;
}

// How parameter i travels with this value; its text or blob contents go
// into bytes.
ParamSpec SpecFor(TFbDatabase* db, const ParamSlot& slot, const InputMessage& msg, unsigned i, std::string& bytes) {
    const unsigned dtype = msg.DescribedType[i];
    const Variant& v = slot.Value;
    ParamSpec spec;
    // Length and character set stay 0 for a null, so repeated nulls give equal specs and keep the
    // message. Going from null to a value changes the spec and builds it again.
    if (v.IsEmptyOrNull()) {
        spec.Null = true;
        spec.Type = dtype;
        spec.Scale = msg.DescribedScale[i];
        return spec;
    }
    spec.Type = SentTypeFor(v.Kind(), dtype);
    spec.Length = SentTypeOf(spec.Type).Length;
    if (v.Kind() == VarKind::Currency) spec.Scale = -4;
    if (spec.Type == SQL_BLOB) {
        const bool textBlob = msg.DescribedSubType[i] == 1;
        // Only text blobs (sub-type 1) of slots not marked binary are converted; other contents go
        // out byte for byte.
        bytes = (slot.Binary || !textBlob) ? v.AsString() : db->ToConnection(v.AsString());
        spec.SubType = msg.DescribedSubType[i];
    } else if (spec.Type == SQL_VARYING) {
        bytes = slot.Binary ? v.AsString() : db->ToConnection(v.AsString());
        if (bytes.size() > kMaxTextParam)
            throw EDatabaseError("Text parameter too long (more than 32765 bytes); use a blob column");
        // Character set 1 is Firebird's OCTETS, under which the engine takes the bytes as they
        // are.
        spec.CharSet = slot.Binary ? 1u : static_cast<unsigned>(db->GetConnectionCharsetId());
        // The room for the text: what the message has when it is enough,
        // else at least the declared length of a text parameter and twice
        // the room before, so that texts of varying lengths do not build
        // the message again and again.
        const unsigned needed = static_cast<unsigned>(bytes.size());
        const ParamSpec* had = i < msg.Specs.size() ? &msg.Specs[i] : nullptr;
        if (had && had->Type == SQL_VARYING && had->CharSet == spec.CharSet && had->Length >= needed) {
            spec.Length = had->Length;
        } else {
            // Example for a parameter declared with 20 bytes: a first text of 50 bytes gets
            // max(32, 20, 50) = 50. A following text of 60 gets max(32, 100, 60) = 100, and one of
            // 80 then fits without a new message.
            unsigned room = 32;
            if (dtype == SQL_VARYING || dtype == SQL_TEXT) room = std::max(room, msg.DescribedLength[i]);
            if (had && had->Type == SQL_VARYING) room = std::max(room, had->Length * 2);
            spec.Length = std::min(std::max(room, needed), kMaxTextParam);
        }
    }
    return spec;
}

// The message for these specifications, from the statement's description.
void BuildMessage(InputMessage& msg, const std::vector<ParamSpec>& specs) {
    Status st;
    const unsigned count = msg.Count;
    IMetadataBuilder* builder = msg.DescribedMeta->getBuilder(&st);
    st.Check();
    for (unsigned i = 0; i < count && !st.Failed(); ++i) {
        const ParamSpec& spec = specs[i];
        builder->setScale(&st, i, spec.Scale);
        // Type, length and character set of a null stay as the statement describes them.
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
    // The old layout is given up only once the new one exists, so a failure before this point
    // leaves the previous message usable.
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
    // Elements of eight bytes keep the buffer aligned for the widest values. The division rounds
    // down and one is added: 20 bytes give 3 elements, 24 bytes in all.
    msg.Buffer.assign(length / sizeof(uint64_t) + 1, 0);
}

}  // namespace

void BuildInput(TFbDatabase* db, ITransaction* tra, IStatement* stmt, const std::vector<ParamSlot>& slots,
                const std::vector<int32_t>& positions, InputMessage& msg) {
    DescribeInput(stmt, msg);
    const unsigned count = msg.Count;
    // The engine's count and the parser's count must agree, since both arrays are indexed by the
    // same i below.
    if (count != positions.size())
        throw EDatabaseError(Format("The statement has %d parameters, the text %d markers", {count, static_cast<unsigned>(positions.size())}));
    if (count == 0) return;
    std::vector<ParamSpec> specs(count);
    msg.Texts.resize(count);
    for (unsigned i = 0; i < count; ++i)
        specs[i] = SpecFor(db, slots[static_cast<size_t>(positions[i])], msg, i, msg.Texts[i]);
    // Blob contents have no length in the spec, so blobs of changing size never force a new
    // message.
    if (!msg.Meta || specs != msg.Specs) BuildMessage(msg, specs);
    auto* base = reinterpret_cast<unsigned char*>(msg.Buffer.data());
    for (unsigned i = 0; i < count; ++i) {
        const Variant& v = slots[static_cast<size_t>(positions[i])].Value;
        if (v.IsEmptyOrNull()) {
            // A flag of -1 marks a null; the value bytes keep whatever an earlier run left there.
            WriteAt<ISC_SHORT>(base + msg.NullOffsets[i], -1);
            continue;
        }
        WriteAt<ISC_SHORT>(base + msg.NullOffsets[i], 0);
        SentTypeOf(msg.Specs[i].Type).Write({base + msg.Offsets[i], v, msg.Texts[i], db, tra});
    }
}

}  // namespace kalmor::fb::api
