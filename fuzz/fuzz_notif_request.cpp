// Where a request of a relay connection ends: the same answer whether the
// bytes come at once or in pieces, and never beyond what came.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "server/NotifRequestFramer.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = data[0] % 16 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr size_t kMaxBody = 4096;
    TNotifRequestFramer whole(kMaxBody);
    const TNotifRequestFramer::State once = whole.Scan(text);
    TNotifRequestFramer pieces(kMaxBody);
    TNotifRequestFramer::State state = TNotifRequestFramer::State::Incomplete;
    for (size_t end = 0; end < text.size() && state == TNotifRequestFramer::State::Incomplete;) {
        end = std::min(text.size(), end + piece);
        state = pieces.Scan(text.substr(0, end));
    }
    if (text.empty()) state = pieces.Scan(text);
    if (state != once) std::abort();
    if (once == TNotifRequestFramer::State::Complete &&
        (whole.Length() != pieces.Length() || whole.Length() > text.size()))
        std::abort();
    return 0;
}
