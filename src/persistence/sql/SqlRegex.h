#pragma once
// Regular expressions of the SQL dialect support, on PCRE2 (UTF-8 subjects;
// bytes that are not UTF-8 simply never match a character class). The
// library's headers stay inside SqlRegex.cpp.
//
// Regular expressions run on PCRE2 (Debian libpcre2-dev) through persistence/sql/SqlRegex.h
// (UTF-8, optionally caseless or literal); its headers stay inside SqlRegex.cpp. A text taken
// from SQL and then searched for (the "order by" clause) is searched as literal text; the
// order-by readers refuse a text that is not UTF-8 ("TSqlHelper: the SQL text is not UTF-8").
// The first statement of a user's SQL ends at the first ";" outside quotes ('...', "...", on SQL
// Server [...]) and outside "--" and "/* */" comments, found by a scanner of our own.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalmor {

// One match: the span of the whole match and of every capture group
// (a group that took no part has Start == npos).
struct TSqlRegexMatch {
    struct Span {
        size_t Start = std::string::npos;
        size_t Length = 0;
    };
    std::vector<Span> Groups;  // [0] is the whole match

    size_t Start() const { return Groups[0].Start; }
    size_t End() const { return Groups[0].Start + Groups[0].Length; }
    // The text of a group; empty when it took no part.
    std::string Group(std::string_view subject, size_t index) const;
};

class TSqlRegex {
public:
    enum Option : unsigned {
        kCaseless = 1,  // letters match in any case
        kLiteral = 2,   // the pattern is plain text, no character is special
        // The whole work of one Find or ReplaceAll is bounded: beyond
        // kWorkLimit steps of the matcher (over all its match attempts) it
        // raises kalmor::Exception "regular expression: too much work (more
        // than 10000000 steps)". For patterns and subjects from outside.
        kBoundedWork = 4,
    };
    static constexpr unsigned long kWorkLimit = 10'000'000;
    // Raises kalmor::Exception "invalid regular expression <pattern>: <reason>".
    explicit TSqlRegex(std::string_view pattern, unsigned options = 0);
    ~TSqlRegex();
    TSqlRegex(const TSqlRegex&) = delete;
    TSqlRegex& operator=(const TSqlRegex&) = delete;

    // The first match at or after start (anchored: only a match that begins
    // at start). False when there is none; a matching error (a limit of the
    // library reached) raises kalmor::Exception.
    bool Find(std::string_view subject, size_t start, TSqlRegexMatch& match, bool anchored = false) const;
    // All matches from the start, each replaced by what the callback answers;
    // the search goes on behind the replaced match.
    std::string ReplaceAll(std::string_view subject,
                           const std::function<std::string(std::string_view subject, const TSqlRegexMatch&)>& replace) const;

private:
    struct Work;
    bool Find(std::string_view subject, size_t start, TSqlRegexMatch& match, bool anchored, Work& work) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kalmor
