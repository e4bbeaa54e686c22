/*
 * Compiles a pattern once and then searches or replaces with it through PCRE2's 8-bit interface.
 * Both public operations end in the private Find, which creates its match data per call, turns
 * library errors into kalmor::Exception and copies the offsets into a TSqlRegexMatch. The step
 * counter belongs to the caller of that private Find, so one ReplaceAll spends a single budget
 * over its matches.
 */
#include "persistence/sql/SqlRegex.h"

// Has to stand before pcre2.h, which uses it to map names such as pcre2_match to the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "base/Exception.h"

namespace kalmor {

namespace {
std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}
}  // namespace

std::string TSqlRegexMatch::Group(std::string_view subject, size_t index) const {
    // The npos test has to come before substr, which throws when its start lies beyond the end of
    // the text.
    if (index >= Groups.size() || Groups[index].Start == std::string::npos) return {};
    return std::string(subject.substr(Groups[index].Start, Groups[index].Length));
}

struct TSqlRegex::Impl {
    pcre2_code* code = nullptr;
    bool bounded = false;
    ~Impl() { pcre2_code_free(code); }
};

// The steps the matcher has taken so far for one Find or ReplaceAll: with
// automatic callouts, one callout is one step of the matcher, backtracking
// included.
struct TSqlRegex::Work {
    unsigned long steps = 0;
};

namespace {
int CountStep(pcre2_callout_block*, void* data) {
    auto* work = static_cast<unsigned long*>(data);
    // A negative answer ends the whole match with that code; a positive one would only make the
    // matcher backtrack and go on. Step 10,000,000 still passes, the next one stops.
    return ++*work > TSqlRegex::kWorkLimit ? PCRE2_ERROR_CALLOUT : 0;
}
}  // namespace

TSqlRegex::TSqlRegex(std::string_view pattern, unsigned options) : impl_(std::make_unique<Impl>()) {
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (options & kCaseless) flags |= PCRE2_CASELESS;
    if (options & kLiteral) flags |= PCRE2_LITERAL;
    // Puts callouts between the items of the pattern, which is what gives CountStep something to
    // count.
    if (options & kBoundedWork) flags |= PCRE2_AUTO_CALLOUT;
    impl_->bounded = (options & kBoundedWork) != 0;
    int error = 0;
    PCRE2_SIZE offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error,
                                &offset, nullptr);
    if (!impl_->code)
        throw Exception("invalid regular expression " + std::string(pattern) + ": " + ErrorText(error));
}

// Defined here, where Impl is complete, because unique_ptr cannot delete an incomplete type.
TSqlRegex::~TSqlRegex() = default;

bool TSqlRegex::Find(std::string_view subject, size_t start, TSqlRegexMatch& match, bool anchored) const {
    Work work;
    return Find(subject, start, match, anchored, work);
}

bool TSqlRegex::Find(std::string_view subject, size_t start, TSqlRegexMatch& match, bool anchored, Work& work) const {
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(impl_->code, nullptr), &pcre2_match_data_free);
    if (!data) throw Exception("regular expression: out of memory");
    std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> context(nullptr,
                                                                                      &pcre2_match_context_free);
    // Without a bound the context stays null, which pcre2_match takes as its defaults.
    if (impl_->bounded) {
        context.reset(pcre2_match_context_create(nullptr));
        if (!context) throw Exception("regular expression: out of memory");
        pcre2_set_callout(context.get(), &CountStep, &work.steps);
    }
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                         anchored ? PCRE2_ANCHORED : 0, data.get(), context.get());
    // No match leaves the caller's match as it was.
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc == PCRE2_ERROR_CALLOUT && impl_->bounded)
        throw Exception("regular expression: too much work (more than " + std::to_string(kWorkLimit) + " steps)");
    if (rc < 0) throw Exception("regular expression: " + ErrorText(rc));
    // The match data was sized from the pattern, so groups that took no part still get an entry.
    // Offsets lie in pairs: group 1 runs from ovector[2] to ovector[3].
    uint32_t count = pcre2_get_ovector_count(data.get());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    match.Groups.assign(count, {});
    for (uint32_t i = 0; i < count; ++i) {
        if (ovector[2 * i] == PCRE2_UNSET) continue;
        match.Groups[i].Start = ovector[2 * i];
        match.Groups[i].Length = ovector[2 * i + 1] - ovector[2 * i];
    }
    return true;
}

std::string TSqlRegex::ReplaceAll(
    std::string_view subject,
    const std::function<std::string(std::string_view subject, const TSqlRegexMatch&)>& replace) const {
    std::string result;
    size_t pos = 0;
    TSqlRegexMatch match;
    Work work;
    // With the pattern "x*", the subject "ab" and "-" as replacement, empty matches at 0, 1 and 2
    // give "-a-b-"; pos then becomes 3, past the end.
    while (pos <= subject.size() && Find(subject, pos, match, false, work)) {
        result.append(subject.substr(pos, match.Start() - pos));
        result += replace(subject, match);
        if (match.End() > match.Start()) {
            pos = match.End();
            continue;
        }
        // An empty match: keep the character behind it and look further.
        if (match.End() >= subject.size()) {
            pos = subject.size() + 1;
            break;
        }
        // Steps over UTF-8 continuation bytes (10xxxxxx), so the next search does not start inside
        // a character: for "ü" (C3 BC) next moves by two.
        size_t next = match.End() + 1;
        while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
        result.append(subject.substr(match.End(), next - match.End()));
        pos = next;
    }
    if (pos < subject.size()) result.append(subject.substr(pos));
    return result;
}

}  // namespace kalmor
