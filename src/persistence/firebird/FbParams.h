#pragma once
// The parameters of the Firebird layer's datasets (internal to
// persistence/firebird): the slots of ":name" and "?" markers and the input
// message of a prepared statement, built from a table per SQL type.
#include <string>
#include <vector>

#include "base/Variant.h"
#include "persistence/firebird/FbApi.h"

namespace kalmor::fb::api {

// One parameter of a statement text.
struct ParamSlot {
    std::string Name;  // empty for a "?" marker
    Variant Value = Variant::Null();
    bool Binary = false;
};

// Replaces ":name" and "?" markers by "?" and makes one slot per parameter.
std::string ParseParams(const std::string& sql, std::vector<ParamSlot>& slots, std::vector<int32_t>& positions);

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

// Fills the input message for the values of this run (blobs are created in
// the transaction); the message is built again only when the kinds of the
// values need another one.
void BuildInput(TFbDatabase* db, ITransaction* tra, IStatement* stmt, const std::vector<ParamSlot>& slots,
                const std::vector<int32_t>& positions, InputMessage& msg);

}  // namespace kalmor::fb::api
