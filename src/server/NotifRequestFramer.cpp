/*
 * Finds where one HTTP request ends in a buffer that grows between calls, as a state machine that
 * can stop at any byte and go on later. Scan moves from the head either to a counted body or round
 * the chunk phases to the trailer, and HeadLine picks the way at the empty line. Positions are
 * offsets from the start of data, so the caller must pass the same bytes again with new ones
 * behind them, and call Reset before the next request. Fail fixes the final state, which later
 * calls just repeat.
 */
#include "server/NotifRequestFramer.h"

#include <algorithm>

namespace kalmor {

namespace {

// A chunk-size line ("1a2b;extension") is short.
constexpr size_t kMaxChunkLine = 1024;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Only text is folded to lower case, so lowerName must be given in lower case already. Only ASCII
// letters are folded, whatever the locale.
bool SameName(std::string_view text, std::string_view lowerName) {
    if (text.size() != lowerName.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerName[i]) return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The next line from pos (without its CR LF or LF): false while it has not
// come in whole; pos then moves to the end of data, so that no byte is
// scanned twice.
bool NextLine(std::string_view data, size_t& pos, size_t lineStart, std::string_view& line, size_t& next) {
    // The search goes on at pos, but the line is cut from lineStart. If "Ho" came first, pos is 2;
    // when "st: a" and its line break follow, the search starts at 2 and the line still begins at
    // 0.
    const size_t end = data.find('\n', pos);
    if (end == std::string_view::npos) {
        pos = data.size();
        return false;
    }
    line = data.substr(lineStart, end - lineStart);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    next = end + 1;
    return true;
}

}  // namespace

void TNotifRequestFramer::Reset() { *this = TNotifRequestFramer(maxBody_); }

// Also used for Complete: it only fixes the state that Scan answers from then on.
TNotifRequestFramer::State TNotifRequestFramer::Fail(State state) {
    state_ = state;
    return state;
}

// Incomplete means that the scan goes on, also after the empty line; any other result is final and
// already stored by Fail.
TNotifRequestFramer::State TNotifRequestFramer::HeadLine(std::string_view line, size_t next) {
    if (firstLine_) {
        firstLine_ = false;
        if (!line.empty()) return State::Incomplete;  // the request line: read by the HTTP layer
    } else if (!line.empty()) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return State::Incomplete;  // the HTTP layer judges it
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = Trim(line.substr(colon + 1));
        if (SameName(name, "content-length")) {
            // At most 18 digits keep the sum below within 64 bits. Signs, inner blanks and lists
            // such as "5, 5" are refused.
            if (value.empty() || value.size() > 18 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return Fail(State::Malformed);
            uint64_t length = 0;
            for (char c : value) length = length * 10 + static_cast<uint64_t>(c - '0');
            // A repeated length is taken when the numbers agree, so "5" and "005" do not conflict.
            if (hasLength_ && length != contentLength_) return Fail(State::Malformed);
            hasLength_ = true;
            contentLength_ = length;
        } else if (SameName(name, "transfer-encoding")) {
            // Only chunks are taken, and only once: anything else would be
            // read one way here and another way by the HTTP layer.
            if (chunked_ || !SameName(value, "chunked")) return Fail(State::Malformed);
            chunked_ = true;
        } else if (SameName(name, "expect")) {
            expectsContinue_ = SameName(value, "100-continue");
        }
        return State::Incomplete;
    }
    // The empty line ends the head.
    headLength_ = next;
    // A length and chunks together would give the body two possible ends.
    if (chunked_ && hasLength_) return Fail(State::Malformed);
    if (chunked_) {
        phase_ = Phase::ChunkSize;
    } else {
        // An announced length is judged before its body is awaited. Without a length
        // contentLength_ is 0, and the Body phase ends at once.
        if (contentLength_ > maxBody_) return Fail(State::BodyTooLarge);
        phase_ = Phase::Body;
        remaining_ = contentLength_;
    }
    return State::Incomplete;
}

TNotifRequestFramer::State TNotifRequestFramer::Scan(std::string_view data) {
    if (state_ != State::Incomplete) return state_;
    for (;;) {
        std::string_view line;
        size_t next = 0;
        switch (phase_) {
            case Phase::Head: {
                const bool whole = NextLine(data, pos_, lineStart_, line, next);
                // An unfinished line counts with the bytes it has so far, so one that never ends
                // is refused without waiting for its line break.
                const size_t lineLength = (whole ? next : pos_) - lineStart_;
                if (lineLength > kNotifMaxHeadLine || (whole ? next : pos_) > kNotifMaxHead)
                    return Fail(State::Malformed);
                if (!whole) return State::Incomplete;
                pos_ = lineStart_ = next;
                if (HeadLine(line, next) != State::Incomplete) return state_;
                break;
            }
            case Phase::Body:
                // pos_ stays at the start of the body until all of it is there. The subtraction
                // relies on data never being shorter than at the last call.
                if (data.size() - pos_ < remaining_) return State::Incomplete;
                pos_ += remaining_;
                phase_ = Phase::Done;
                break;
            case Phase::ChunkSize: {
                const bool whole = NextLine(data, pos_, lineStart_, line, next);
                if ((whole ? next : pos_) - lineStart_ > kMaxChunkLine) return Fail(State::Malformed);
                if (!whole) return State::Incomplete;
                pos_ = lineStart_ = next;
                uint64_t size = 0;
                size_t digits = 0;
                for (; digits < line.size() && HexDigit(line[digits]) >= 0; ++digits) {
                    size = size * 16 + static_cast<uint64_t>(HexDigit(line[digits]));
                    // Checked after each digit, so that a long row of digits stops here before
                    // size can overflow. "1a" gives 1, then 1 * 16 + 10 = 26; the loop ends at the
                    // first other character, so an extension is ignored.
                    if (size > maxBody_) return Fail(State::BodyTooLarge);
                }
                if (digits == 0) return Fail(State::Malformed);
                // The announced size counts before its data comes, which bounds the sum of many
                // small chunks as well as a single large one.
                bodyBytes_ += size;
                if (bodyBytes_ > maxBody_) return Fail(State::BodyTooLarge);
                remaining_ = size;
                phase_ = size == 0 ? Phase::Trailer : Phase::ChunkData;
                break;
            }
            case Phase::ChunkData: {
                const uint64_t taken = std::min<uint64_t>(remaining_, data.size() - pos_);
                pos_ += taken;
                remaining_ -= taken;
                if (remaining_ > 0) return State::Incomplete;
                phase_ = Phase::ChunkEnd;
                break;
            }
            case Phase::ChunkEnd:
                if (pos_ >= data.size()) return State::Incomplete;
                if (data[pos_] == '\r') {
                    // A CR at the end of data is not consumed: the next call looks at it again
                    // together with the byte after it.
                    if (pos_ + 1 >= data.size()) return State::Incomplete;
                    if (data[pos_ + 1] != '\n') return Fail(State::Malformed);
                    pos_ += 2;
                } else if (data[pos_] == '\n') {
                    pos_ += 1;
                } else {
                    return Fail(State::Malformed);
                }
                // ChunkData moved only pos_; without this the next size line would begin inside
                // the chunk before it.
                lineStart_ = pos_;
                phase_ = Phase::ChunkSize;
                break;
            case Phase::Trailer: {
                const bool whole = NextLine(data, pos_, lineStart_, line, next);
                if ((whole ? next : pos_) - headLength_ > 2 * maxBody_ + kNotifMaxHead) return Fail(State::Malformed);
                if (!whole) return State::Incomplete;
                pos_ = lineStart_ = next;
                if (line.empty()) phase_ = Phase::Done;
                break;
            }
            case Phase::Done:
                // pos_ is just behind the request here; bytes after it in data do not count.
                length_ = pos_;
                return Fail(State::Complete);
        }
        // The framing of chunks may at most double the body.
        if (chunked_ && phase_ != Phase::Head && phase_ != Phase::Done && pos_ - headLength_ > 2 * maxBody_ + kMaxChunkLine)
            return Fail(State::BodyTooLarge);
    }
}

}  // namespace kalmor
