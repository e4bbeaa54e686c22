#pragma once
// Where one HTTP request of a relay connection ends: the head up to its empty
// line, then a body of Content-Length bytes or in chunks. The relay reads a
// whole request with this before anything works on it, so that a client that
// sends slowly holds nothing but its own connection. It scans each byte once
// however the bytes come in, and it bounds what it takes: a head of at most
// kNotifMaxHead bytes (lines of at most kNotifMaxHeadLine), a body of at most
// the given number of bytes, also in chunks (whose framing may at most double
// the body). It never looks at what the request asks for.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalmor {

inline constexpr size_t kNotifMaxHead = 64 * 1024;
inline constexpr size_t kNotifMaxHeadLine = 8 * 1024;

class TNotifRequestFramer {
public:
    enum class State {
        Incomplete,    // more bytes are needed
        Complete,      // Length() bytes are the request
        BodyTooLarge,  // the body (announced or sent) exceeds the bound
        Malformed,     // no request this relay takes (an oversized head, an unknown transfer coding, ...)
    };

    explicit TNotifRequestFramer(size_t maxBody) : maxBody_(maxBody) {}

    // Scans the bytes of data after those scanned before; data starts with
    // the same bytes as at the last call. A state other than Incomplete
    // stays until Reset.
    State Scan(std::string_view data);
    // Starts again for the next request (its bytes begin data then).
    void Reset();

    // Complete: the bytes of the request.
    size_t Length() const { return length_; }
    bool HeadComplete() const { return phase_ != Phase::Head; }
    // The head asks for "100 Continue" before its body.
    bool ExpectsContinue() const { return expectsContinue_; }

private:
    enum class Phase { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };
    State HeadLine(std::string_view line, size_t next);
    State Fail(State state);

    size_t maxBody_;
    Phase phase_ = Phase::Head;
    State state_ = State::Incomplete;
    size_t pos_ = 0;        // the next byte to scan
    size_t lineStart_ = 0;  // of the line being scanned
    size_t headLength_ = 0;
    size_t length_ = 0;
    bool firstLine_ = true;
    bool expectsContinue_ = false;
    bool chunked_ = false;
    bool hasLength_ = false;
    uint64_t contentLength_ = 0;
    uint64_t remaining_ = 0;  // of the body or the chunk
    uint64_t bodyBytes_ = 0;  // of the chunks so far
};

}  // namespace kalmor
