/*
 * Compiles a pattern into tokens and finds the first position in a text where it matches. The
 * setters only mark the pattern as stale; Match calls Compile, which then rebuilds the tokens. A
 * repetition ends its token list and the rest of the pattern goes into its continuation, so the
 * compiled form is a chain of lists. MatchesFrom flattens this chain into segments and settles
 * every start position before Match picks the lowest. Text positions count from 1, which leaves 0
 * to mean no match.
 */
#include "ocl/KernRegularExpression.h"

#include "base/Exception.h"
#include "base/Text.h"

namespace kalmor {

// ---------------------------------------------------------------- meta characters

TMetaCharacters::TMetaCharacters(TRegularExpression* owner)
    : chars_{U'.', U']', U'~', U'[', U'-', U'$', U'\\', U'*', U'+', U'^'}, owner_(owner) {}

// Keeps the characters distinct: one that already has another role throws before anything changes.
// Exchanging two roles therefore needs a detour over an unused character.
void TMetaCharacters::Set(Index which, char32_t c) {
    if (chars_[which] == c) return;
    for (int i = 0; i < kCount; ++i) {
        if (i != which && chars_[i] == c) {
            std::string s;
            text::AppendUtf8(s, c);
            throw Exception(Format("MetaCharacter '%s' is already in use", {s}));
        }
    }
    chars_[which] = c;
    if (owner_) owner_->Changed();
}

void TMetaCharacters::Assign(const TMetaCharacters& source) {
    // Copied directly, since going through Set could throw halfway when the source has two roles
    // exchanged.
    for (int i = 0; i < kCount; ++i) chars_[i] = source.chars_[i];
    owner_ = source.owner_;
}

// ---------------------------------------------------------------- tokens

TToken::TToken(Kind kind) : kind_(tkAnyChar) { SetKind(kind); }

TToken::TToken(const TToken& other) : kind_(tkAnyChar) { *this = other; }

TToken& TToken::operator=(const TToken& other) {
    if (this == &other) return *this;
    CopyOwnParts(other);
    if (kind_ == tkRepetition) *continuation_ = *other.continuation_;
    return *this;
}

// Leaves out the continuation. operator= assigns it as a list and the list copy puts it on a
// stack, so a long chain of repetitions is copied without deep recursion.
void TToken::CopyOwnParts(const TToken& other) {
    SetKind(other.kind_);
    Literal = other.Literal;
    Set = other.Set;
    HighChars = other.HighChars;
    HighComplement = other.HighComplement;
    if (kind_ == tkRepetition) *repeated_ = *other.repeated_;
}

TToken::~TToken() = default;

// Keeps the rule that repeated_ and continuation_ exist when the kind is tkRepetition and are
// empty otherwise; copying and matching dereference them on the strength of the kind alone.
void TToken::SetKind(Kind kind) {
    if (kind == kind_ && (kind != tkRepetition || repeated_)) return;
    if (kind == tkRepetition) {
        repeated_ = std::make_unique<TToken>(tkAnyChar);
        continuation_ = std::make_unique<TTokenList>();
    } else {
        repeated_.reset();
        continuation_.reset();
    }
    kind_ = kind;
}

bool TToken::Contains(char32_t c) const {
    if (c < 256) return Set.test(c);
    bool named = false;
    for (char32_t h : HighChars) named = named || h == c;
    // With HighComplement set, a named character is rejected and an unnamed one accepted; without
    // it, the reverse.
    return named != HighComplement;
}

TTokenList& TTokenList::operator=(const TTokenList& other) {
    if (this == &other) return *this;
    // Filled aside and swapped in at the end, so an exception during the copy leaves this list
    // unchanged.
    TTokenList copy;
    std::vector<std::pair<const TTokenList*, TTokenList*>> levels{{&other, &copy}};
    while (!levels.empty()) {
        auto [from, into] = levels.back();
        levels.pop_back();
        into->tokens_.reserve(from->tokens_.size());
        for (const auto& t : from->tokens_) {
            auto token = std::make_unique<TToken>();
            token->CopyOwnParts(*t);
            if (t->kind_ == TToken::tkRepetition) levels.emplace_back(t->continuation_.get(), token->continuation_.get());
            into->tokens_.push_back(std::move(token));
        }
    }
    tokens_.swap(copy.tokens_);  // copy frees the old tokens
    return *this;
}

// Moves each continuation out of its token before the token is destroyed, then frees the lists one
// by one. Plain nested destruction would go one level deeper per repetition and could exhaust the
// call stack on a long pattern.
void TTokenList::Clear() {
    std::vector<std::unique_ptr<TTokenList>> pending;
    auto detach = [&pending](std::vector<std::unique_ptr<TToken>>& tokens) {
        for (auto& t : tokens)
            if (t->continuation_) pending.push_back(std::move(t->continuation_));
        tokens.clear();
    };
    detach(tokens_);
    while (!pending.empty()) {
        std::unique_ptr<TTokenList> list = std::move(pending.back());
        pending.pop_back();
        detach(list->tokens_);
    }
}

TToken* TTokenList::Add(TToken::Kind kind) {
    tokens_.push_back(std::make_unique<TToken>(kind));
    return tokens_.back().get();
}

void TTokenList::Delete(int index) { tokens_.erase(tokens_.begin() + index); }

TStringSource::TStringSource(const std::string& text) : chars_(text::Decode(text)) {}

// ---------------------------------------------------------------- expression

TRegularExpression::TRegularExpression() : meta_(this) {}

void TRegularExpression::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    needsCompiling_ = true;
}

void TRegularExpression::SetCaseSensitive(bool value) {
    if (value == caseSensitive_) return;
    caseSensitive_ = value;
    needsCompiling_ = true;
}

void TRegularExpression::SetMetaCharacters(const TMetaCharacters& meta) {
    meta_.Assign(meta);
    needsCompiling_ = true;
}

namespace {

void AddWithCase(TToken& t, char32_t c, bool ignoreCase) {
    // The bit set covers 0 to 255 only, so a folded form outside that range is dropped.
    auto add = [&t](char32_t x) { if (x < 256) t.Set.set(x); };
    add(c);
    if (ignoreCase) {
        add(text::FoldUpper(c));
        add(text::FoldLower(c));
    }
}

}  // namespace

void TRegularExpression::Compile() {
    if (!needsCompiling_) return;
    tokens_.Clear();
    std::string source = text_;
    // The callback gets a local copy, so its edits do not reach text_, which SetText compares
    // with.
    if (onText_) onText_(*this, source);
    CompileInto(text::Decode(source), 0, tokens_);
    // Cleared last, so an exception while compiling makes the next Match try again.
    needsCompiling_ = false;
}

// Compiles pattern[from..] into the list; positions below are 0-based, the
// rules speak of 1-based ones (q = i + 1 - start, counted from the start of
// the pattern or of the rest after the latest repetition operator).
void TRegularExpression::CompileInto(const std::vector<char32_t>& p, size_t from, TTokenList& list) const {
    const size_t n = p.size();
    const bool ignoreCase = !caseSensitive_;
    TTokenList* intoList = &list;
    size_t start = from;
    size_t i = from;
    while (i < n) {
        TTokenList& into = *intoList;
        const char32_t c = p[i];
        const bool last = i + 1 == n;
        // Special only at the start of the pattern or right after a repetition operator; elsewhere
        // it is an ordinary character.
        if (c == meta_.GetStartOfLine() && i == start) {
            into.Add(TToken::tkStartOfLine);
            ++i;
            continue;
        }
        if (c == meta_.GetEndOfLine() && last) {
            into.Add(TToken::tkEndOfLine);
            ++i;
            continue;
        }
        // At the very end there is nothing left to quote, and the character stands for itself.
        if (c == meta_.GetQuoteChar() && !last) {
            // A quoted character is always compared with its case.
            into.Add(TToken::tkLiteral)->Literal = p[i + 1];
            i += 2;
            continue;
        }
        if (c == meta_.GetAnyChar()) {
            into.Add(TToken::tkAnyChar);
            ++i;
            continue;
        }
        // Without a token before it that consumes a character, the operator is an ordinary
        // character. This also applies to the second of two operators in a row, because start has
        // just moved past the first. The token found here is never a repetition, since whatever
        // follows one goes into its continuation.
        if ((c == meta_.GetRepeat0OrMoreTimes() || c == meta_.GetRepeat1OrMoreTimes()) && i > start &&
            into.Count() > 0 && into.Get(into.Count() - 1)->GetKind() != TToken::tkStartOfLine) {
            const int lastIndex = into.Count() - 1;
            // Copied before Delete can free it. Zero-or-more replaces the token, while one-or-more
            // keeps it in front: with + in that role, "ab+c" becomes a, b and a repetition of b,
            // with c in the continuation.
            TToken copy(*into.Get(lastIndex));
            if (c == meta_.GetRepeat0OrMoreTimes()) into.Delete(lastIndex);
            TToken* rep = into.Add(TToken::tkRepetition);
            *rep->GetRepeated() = copy;
            // The rest of the pattern is compiled as a pattern of its own,
            // into the continuation.
            intoList = rep->GetContinuation();
            start = i + 1;
            ++i;
            continue;
        }
        if (c == meta_.GetCharSetOpen()) {
            i = CompileSet(p, i + 1, into);
            continue;
        }
        // Characters from 256 up become literals even when case is ignored, so they match only in
        // the case written.
        if (caseSensitive_ || c >= 256) {
            into.Add(TToken::tkLiteral)->Literal = c;
        } else {
            AddWithCase(*into.Add(TToken::tkSet), c, ignoreCase);
        }
        ++i;
    }
}

// Reads a set starting after the open character; returns the index after it.
size_t TRegularExpression::CompileSet(const std::vector<char32_t>& p, size_t i, TTokenList& into) const {
    const size_t n = p.size();
    const bool ignoreCase = !caseSensitive_;
    TToken set(TToken::tkSet);
    std::vector<char32_t> high;  // characters above 255 that were read
    bool complement = false;
    if (i < n && p[i] == meta_.GetCharSetComplement()) {
        complement = true;
        ++i;
    }
    bool haveLast = false;
    char32_t lastRead = 0;
    auto addChar = [&](char32_t c) {
        if (c < 256) AddWithCase(set, c, ignoreCase);
        else high.push_back(c);
        lastRead = c;
        haveLast = true;
    };
    // A set that is never closed runs to the end of the pattern.
    while (i < n) {
        const char32_t c = p[i];
        if (c == meta_.GetCharSetClose()) {
            ++i;
            break;
        }
        const bool last = i + 1 == n;
        // A range needs a lower end already read and an upper end still to come. First in the set,
        // or just before the close character, the range character is an ordinary member.
        if (c == meta_.GetCharSetRange() && haveLast && !last && p[i + 1] != meta_.GetCharSetClose()) {
            size_t j = i + 1;
            if (p[j] == meta_.GetQuoteChar() && j + 1 < n) ++j;
            const char32_t to = p[j];
            // The lower end was added when it was read, so with - as range character "a-d" adds b,
            // c and d here.
            for (char32_t x = lastRead + 1; x <= to && x < 256; ++x) AddWithCase(set, x, ignoreCase);
            if (to >= 256) high.push_back(to);
            // The upper end can start another range: "a-c-e" covers a to e.
            lastRead = to;
            i = j + 1;
            continue;
        }
        if (c == meta_.GetQuoteChar() && !last) {
            addChar(p[i + 1]);
            i += 2;
            continue;
        }
        addChar(c);
        ++i;
    }
    // Flipped after both cases are in, so a complement that ignores case excludes "A" along with
    // "a".
    if (complement) set.Set.flip();
    set.HighChars = std::move(high);
    set.HighComplement = complement;
    // Still full after the flip means nothing was excluded.
    if (set.Set.all() && complement && set.HighChars.empty()) {
        into.Add(TToken::tkAnyChar);
    } else if (set.Set.none() && !complement && set.HighChars.empty()) {
        // An empty set adds no token.
    } else {
        *into.Add(TToken::tkSet) = set;
    }
    return i;
}

namespace {

// Matches one non-repetition token at p; moves p on success.
bool MatchSimple(const TToken& t, const TSource& s, int& p) {
    const int n = s.Length();
    switch (t.GetKind()) {
        case TToken::tkAnyChar:
            if (p > n) return false;
            ++p;
            return true;
        case TToken::tkLiteral:
            if (p > n || s.CharAt(p) != t.Literal) return false;
            ++p;
            return true;
        case TToken::tkSet:
            if (p > n || !t.Contains(s.CharAt(p))) return false;
            ++p;
            return true;
        // The position may be n + 1, just past the last character. The two line tokens test it
        // without moving it.
        case TToken::tkEndOfLine:
            return p == n + 1;
        case TToken::tkStartOfLine:
            return p == 1;
        case TToken::tkRepetition:
            break;
    }
    return false;
}

// The compiled pattern as a row of segments: the plain tokens of one list and
// the repeated token of the repetition that ends it (none in the last
// segment); the repetition's continuation is the next segment.
struct Segment {
    std::vector<const TToken*> plain;
    const TToken* repeated = nullptr;
};

std::vector<Segment> Segments(const TTokenList& tokens) {
    std::vector<Segment> segments;
    // A repetition always has a continuation, even an empty one, so the chain ends in a segment
    // without a repeated token.
    for (const TTokenList* list = &tokens; list != nullptr;) {
        Segment segment;
        const TTokenList* next = nullptr;
        for (int k = 0; k < list->Count(); ++k) {
            const TToken* t = list->Get(k);
            if (t->GetKind() == TToken::tkRepetition) {  // what follows it in the list is never reached
                segment.repeated = t->GetRepeated();
                next = t->GetContinuation();
                break;
            }
            segment.plain.push_back(t);
        }
        segments.push_back(std::move(segment));
        list = next;
    }
    return segments;
}

// For every position p from 1 to n + 1, whether the whole pattern matches
// from p. A greedy matcher that backtracks takes time exponential in the
// number of repetitions; here each segment is settled for all positions at
// once, from the last segment to the first: a repetition matches from p when
// the next segment matches at some position between p and the end of the run
// of repeated characters that starts at p. Time and memory grow with
// pattern length times text length; the results are those of backtracking.
std::vector<char> MatchesFrom(const TTokenList& tokens, const TSource& s) {
    const int n = s.Length();
    const std::vector<Segment> segments = Segments(tokens);
    // Index 0 is unused and n + 1 is the position past the text. The two tables below have one
    // more entry, so that r + 1 can be read when r is n + 1.
    std::vector<char> next(static_cast<size_t>(n) + 2, 0);
    std::vector<char> here(next.size(), 0);
    std::vector<int> runEnd(next.size() + 1, 0);
    std::vector<int> nextTrue(next.size() + 1, 0);
    // Example: a, repeated b, then c on "abbc". The last segment matches only at 4. For the first
    // one, a moves q from 1 to 2, where nextTrue is 4 and the run of b ends at 4, so the whole
    // pattern matches from 1.
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
        if (segment->repeated != nullptr) {
            // Larger than any run end, so the comparison below fails when the next segment matches
            // nowhere further on.
            const int none = n + 2;
            nextTrue[static_cast<size_t>(n) + 2] = none;
            runEnd[static_cast<size_t>(n) + 2] = n + 1;
            // Goes backwards because each entry builds on the one to its right.
            for (int r = n + 1; r >= 1; --r) {
                nextTrue[static_cast<size_t>(r)] = next[static_cast<size_t>(r)] ? r : nextTrue[static_cast<size_t>(r) + 1];
                int q = r;
                const bool step = MatchSimple(*segment->repeated, s, q) && q == r + 1;
                runEnd[static_cast<size_t>(r)] = step ? runEnd[static_cast<size_t>(r) + 1] : r;
            }
        }
        for (int p = 1; p <= n + 1; ++p) {
            int q = p;
            bool ok = true;
            for (const TToken* t : segment->plain) {
                if (!MatchSimple(*t, s, q)) {
                    ok = false;
                    break;
                }
            }
            // Compares the nearest match of the next segment with the farthest point the run
            // reaches. An empty run is allowed: both values may equal q.
            if (ok && segment->repeated != nullptr)
                ok = nextTrue[static_cast<size_t>(q)] <= runEnd[static_cast<size_t>(q)];
            here[static_cast<size_t>(p)] = ok ? 1 : 0;
        }
        // next now answers for this segment and those after it; the old values in here are
        // overwritten in the next round.
        std::swap(next, here);
    }
    return next;
}

}  // namespace

int TRegularExpression::Match(const std::string& text) { return Match(TStringSource(text)); }

int TRegularExpression::Match(const TSource& source) {
    Compile();
    const int n = source.Length();
    int result = 0;
    auto progress = [this](int stage, int percent) { return !onProgress_ || onProgress_(*this, stage, percent); };
    if (!progress(0, 0)) {
        progress(3, 0);
        return 0;
    }
    // The matching is finished before the first stage 1 report, so a callback that stops the
    // search only cuts short the scan below. An empty text gives 0 whatever the pattern.
    const std::vector<char> matches = n > 0 ? MatchesFrom(tokens_, source) : std::vector<char>();
    for (int start = 1; start <= n; ++start) {
        if (matches[static_cast<size_t>(start)]) result = start;
        // Position 1 of 4 reports 25 percent. A match at this position is kept even when the
        // callback asks to stop.
        const bool goOn = progress(1, start * 100 / n);
        if (result != 0 || !goOn) break;
    }
    // Refusing here leads to a stage 3 report, but the result is still returned.
    if (!progress(2, 100)) progress(3, 100);
    return result;
}

}  // namespace kalmor
