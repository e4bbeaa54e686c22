/*
 * Checks how the framer finds where an HTTP request ends in a growing buffer, and which requests
 * it refuses. A table of request texts runs through Frame, which scans each one whole and again in
 * growing prefixes and demands the same answer. A second test follows one framer through a head
 * that waits for "100-continue", its body, and a reset.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/NotifRequestFramer.h"

using namespace kalmor;

namespace {

using State = TNotifRequestFramer::State;

// Small, so that the cases can sit exactly on the bound (64) and one byte past it (65).
constexpr size_t kBody = 64;

struct Framed {
    State state;
    size_t length;
};

// At once, and byte by byte: the answer must not depend on how the bytes come.
Framed Frame(const std::string& text) {
    // Scan is given the text from its first byte each time, not just the new bytes. The loop ends
    // at the first state other than Incomplete, so with a second request behind, the prefixes stop
    // at the end of the first.
    TNotifRequestFramer whole(kBody);
    const State once = whole.Scan(text);
    TNotifRequestFramer bytes(kBody);
    State state = State::Incomplete;
    for (size_t end = 1; end <= text.size() && state == State::Incomplete; ++end)
        state = bytes.Scan(std::string_view(text).substr(0, end));
    EXPECT_EQ(state, once) << text;
    if (once == State::Complete) {
        EXPECT_EQ(bytes.Length(), whole.Length()) << text;
    }
    // Length is asked for only on Complete; 0 stands in otherwise, which is what the table holds
    // for those cases.
    return {once, once == State::Complete ? whole.Length() : 0};
}

}  // namespace

TEST(NotifRequestFramer, FindsTheEndOfEachRequestAndRefusesWhatItDoesNotTake) {
    const std::string get = "GET /1 HTTP/1.1\r\nHost: relay\r\n\r\n";
    const std::string post = "POST /1 HTTP/1.1\r\n";
    struct Case {
        const char* name;
        std::string text;
        State state;
        size_t length;  // Complete
    };
    // Lengths count head, framing and body, but nothing behind them. In "a length" the header line
    // and the blank line take 21 bytes and "M,1" takes 3, hence 24, with "GET" left over. In
    // "chunks" the header part is 30 and the rest 32: 7 + 6 for the first chunk, 3 + 5 for the
    // second, 3 for the zero chunk, 6 for the trailer and 2 for the last line end. The size 40 is
    // hexadecimal, so that chunk alone fills the 64 bytes and the next one exceeds them.
    const Case cases[] = {
        {"no body", get, State::Complete, get.size()},
        {"a second request behind", get + get, State::Complete, get.size()},
        {"bare line feeds", "GET /1 HTTP/1.1\nHost: relay\n\n", State::Complete, 29},
        {"a head not yet ended", get.substr(0, get.size() - 2), State::Incomplete, 0},
        {"a length", post + "content-LENGTH: 3\r\n\r\nM,1GET", State::Complete, post.size() + 24},
        {"a body not yet whole", post + "Content-Length: 4\r\n\r\nM,1", State::Incomplete, 0},
        {"a length at the bound", post + "Content-Length: 64\r\n\r\n" + std::string(64, 'M'), State::Complete,
         post.size() + 22 + 64},
        {"a length beyond the bound", post + "Content-Length: 65\r\n\r\n", State::BodyTooLarge, 0},
        {"a length that is no number", post + "Content-Length: 1e3\r\n\r\n", State::Malformed, 0},
        {"two lengths", post + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nMM", State::Malformed, 0},
        {"chunks", post + "Transfer-Encoding: Chunked\r\n\r\n4;x=y\r\nM,1\n\r\n3\r\nM,2\r\n0\r\nA: b\r\n\r\nG",
         State::Complete, post.size() + 30 + 32},
        {"chunks not yet ended", post + "Transfer-Encoding: chunked\r\n\r\n3\r\nM,2\r\n0\r\n", State::Incomplete, 0},
        {"chunks beyond the bound", post + "Transfer-Encoding: chunked\r\n\r\n40\r\n" + std::string(64, 'M') +
                                        "\r\n1\r\n",
         State::BodyTooLarge, 0},
        {"a chunk size beyond the bound", post + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n",
         State::BodyTooLarge, 0},
        {"extensions that swell the framing",
         post + "Transfer-Encoding: chunked\r\n\r\n" + [] {
             std::string chunks;
             // Just 3 bytes of data in all, far below the bound, but 1007 bytes on the wire per
             // chunk: the framing has to be limited as well.
             for (int i = 0; i < 3; ++i) chunks += "1;" + std::string(1000, 'x') + "\r\nM\r\n";
             return chunks;
         }(),
         State::BodyTooLarge, 0},
        {"chunk data without its line end", post + "Transfer-Encoding: chunked\r\n\r\n1\r\nMM\r\n", State::Malformed,
         0},
        {"a chunk size that is none", post + "Transfer-Encoding: chunked\r\n\r\n;\r\n", State::Malformed, 0},
        {"another coding", post + "Transfer-Encoding: gzip, chunked\r\n\r\n", State::Malformed, 0},
        {"chunks and a length", post + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", State::Malformed, 0},
        {"a head line too long", "GET /" + std::string(kNotifMaxHeadLine, 'a'), State::Malformed, 0},
        {"a head too long", post + std::string(kNotifMaxHead / 100, 'x') + [] {
             std::string lines;
             // Each line adds 7 bytes to its share of the limit, so 100 lines exceed kNotifMaxHead
             // even when the division rounds down.
             for (int i = 0; i < 100; ++i) lines += "X-A: " + std::string(kNotifMaxHead / 100, 'a') + "\r\n";
             return lines;
         }(),
         State::Malformed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Framed framed = Frame(c.text);
        EXPECT_EQ(framed.state, c.state);
        EXPECT_EQ(framed.length, c.length);
    }
}

TEST(NotifRequestFramer, TellsAHeadThatWaitsForContinueAndStartsAgainAfterAReset) {
    TNotifRequestFramer framer(kBody);
    std::string text = "POST /1 HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n";
    // The head is whole but its 3 body bytes are not there yet: Incomplete together with
    // HeadComplete is the moment at which a client waits for the interim answer.
    EXPECT_EQ(framer.Scan(text), State::Incomplete);
    EXPECT_TRUE(framer.HeadComplete());
    EXPECT_TRUE(framer.ExpectsContinue());
    text += "M,1";
    EXPECT_EQ(framer.Scan(text), State::Complete);
    EXPECT_EQ(framer.Length(), text.size());
    // After the reset the next text is measured from its own first byte: 15 for the request line
    // and 4 for the two line ends make 19.
    framer.Reset();
    EXPECT_FALSE(framer.HeadComplete());
    EXPECT_FALSE(framer.ExpectsContinue());
    EXPECT_EQ(framer.Scan("GET /2 HTTP/1.1\r\n\r\n"), State::Complete);
    EXPECT_EQ(framer.Length(), 19u);
}
