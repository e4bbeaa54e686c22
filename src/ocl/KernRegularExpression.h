#pragma once
// A small backtracking pattern matcher: any character, literals, character
// sets with ranges and complement, start and end anchors, and zero-or-more /
// one-or-more repetition of one token. The meta characters can be redefined.
// Matching is a search: the result is the 1-based position of the first place
// from which the whole pattern matches, 0 when there is none.
//
// Texts are UTF-8; the matcher works on code points. Character sets hold the
// code points 0-255 as a bit set and the few named code points above 255
// beside it.
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kalmor {

class TRegularExpression;

class TMetaCharacters {
public:
    explicit TMetaCharacters(TRegularExpression* owner = nullptr);

    char32_t GetAnyChar() const { return chars_[kAnyChar]; }
    char32_t GetCharSetClose() const { return chars_[kCharSetClose]; }
    char32_t GetCharSetComplement() const { return chars_[kCharSetComplement]; }
    char32_t GetCharSetOpen() const { return chars_[kCharSetOpen]; }
    char32_t GetCharSetRange() const { return chars_[kCharSetRange]; }
    char32_t GetEndOfLine() const { return chars_[kEndOfLine]; }
    char32_t GetQuoteChar() const { return chars_[kQuoteChar]; }
    char32_t GetRepeat0OrMoreTimes() const { return chars_[kRepeat0]; }
    char32_t GetRepeat1OrMoreTimes() const { return chars_[kRepeat1]; }
    char32_t GetStartOfLine() const { return chars_[kStartOfLine]; }

    // Each setter raises "MetaCharacter '%s' is already in use" when the
    // character is another of the ten meta characters, and changes nothing.
    void SetAnyChar(char32_t c) { Set(kAnyChar, c); }
    void SetCharSetClose(char32_t c) { Set(kCharSetClose, c); }
    void SetCharSetComplement(char32_t c) { Set(kCharSetComplement, c); }
    void SetCharSetOpen(char32_t c) { Set(kCharSetOpen, c); }
    void SetCharSetRange(char32_t c) { Set(kCharSetRange, c); }
    void SetEndOfLine(char32_t c) { Set(kEndOfLine, c); }
    void SetQuoteChar(char32_t c) { Set(kQuoteChar, c); }
    void SetRepeat0OrMoreTimes(char32_t c) { Set(kRepeat0, c); }
    void SetRepeat1OrMoreTimes(char32_t c) { Set(kRepeat1, c); }
    void SetStartOfLine(char32_t c) { Set(kStartOfLine, c); }

    // Copies the ten characters and the owner.
    void Assign(const TMetaCharacters& source);
    TRegularExpression* GetOwner() const { return owner_; }

private:
    enum Index {
        kAnyChar, kCharSetClose, kCharSetComplement, kCharSetOpen, kCharSetRange,
        kEndOfLine, kQuoteChar, kRepeat0, kRepeat1, kStartOfLine, kCount
    };
    void Set(Index which, char32_t c);

    char32_t chars_[kCount];
    TRegularExpression* owner_;
};

class TTokenList;

// One compiled token. Kinds: 0 any character, 1 literal, 2 set, 3 end of
// line, 4 repetition (repeated token and continuation), 5 start of line.
class TToken {
public:
    enum Kind : uint8_t { tkAnyChar = 0, tkLiteral = 1, tkSet = 2, tkEndOfLine = 3, tkRepetition = 4, tkStartOfLine = 5 };

    explicit TToken(Kind kind = tkAnyChar);
    TToken(const TToken& other);
    TToken& operator=(const TToken& other);
    ~TToken();

    Kind GetKind() const { return kind_; }
    // Changing the kind to or from a repetition creates or frees its parts.
    void SetKind(Kind kind);

    char32_t Literal = 0;
    std::bitset<256> Set;               // code points 0-255
    std::vector<char32_t> HighChars;    // code points above 255 named in the set
    bool HighComplement = false;        // the set was complemented

    // Repetition parts (kind 4 only).
    TToken* GetRepeated() const { return repeated_.get(); }
    TTokenList* GetContinuation() const { return continuation_.get(); }

    bool Contains(char32_t c) const;

private:
    friend class TTokenList;
    // Copies everything but the continuation.
    void CopyOwnParts(const TToken& other);
    Kind kind_;
    std::unique_ptr<TToken> repeated_;
    std::unique_ptr<TTokenList> continuation_;
};

class TTokenList {
public:
    // A pattern with many repetitions chains as many continuations: copying
    // and freeing walk the chain level by level, never recursively.
    TTokenList() = default;
    TTokenList(const TTokenList& other) { *this = other; }
    TTokenList& operator=(const TTokenList& other);
    ~TTokenList() { Clear(); }

    TToken* Add(TToken::Kind kind);
    int Count() const { return static_cast<int>(tokens_.size()); }
    TToken* Get(int index) const { return tokens_.at(static_cast<size_t>(index)).get(); }
    void Delete(int index);
    void Clear();

private:
    std::vector<std::unique_ptr<TToken>> tokens_;
};

// The text to search, with 1-based access to its characters.
class TSource {
public:
    virtual ~TSource() = default;
    virtual char32_t CharAt(int position) const = 0;  // 1-based
    virtual int Length() const = 0;
};

class TStringSource : public TSource {
public:
    explicit TStringSource(const std::string& text);
    char32_t CharAt(int position) const override { return chars_[static_cast<size_t>(position - 1)]; }
    int Length() const override { return static_cast<int>(chars_.size()); }

private:
    std::vector<char32_t> chars_;
};

class TRegularExpression {
public:
    // Called with the expression text before compiling; may change the text used.
    using TTextEvent = std::function<void(TRegularExpression& sender, std::string& text)>;
    // Stage 0 before the search, 1 after each tried position (with the
    // percentage of tried positions), 2 at the end, 3 after a refusal at
    // stage 0 or 2. Answering false stops the search with its current result.
    using TProgressEvent = std::function<bool(TRegularExpression& sender, int stage, int percent)>;

    TRegularExpression();
    TRegularExpression(const TRegularExpression&) = delete;
    TRegularExpression& operator=(const TRegularExpression&) = delete;

    const std::string& GetText() const { return text_; }
    void SetText(const std::string& text);
    bool GetCaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value);
    TMetaCharacters& GetMetaCharacters() { return meta_; }
    void SetMetaCharacters(const TMetaCharacters& meta);
    void SetOnText(TTextEvent event) { onText_ = std::move(event); needsCompiling_ = true; }
    void SetOnProgress(TProgressEvent event) { onProgress_ = std::move(event); }

    // 1-based position of the first match, 0 when there is none.
    int Match(const std::string& text);
    int Match(const TSource& source);

    // Marks the expression for recompiling (the meta characters call it).
    void Changed() { needsCompiling_ = true; }
    const TTokenList& GetTokens() { Compile(); return tokens_; }

private:
    void Compile();
    void CompileInto(const std::vector<char32_t>& pattern, size_t from, TTokenList& into) const;
    size_t CompileSet(const std::vector<char32_t>& pattern, size_t from, TTokenList& into) const;

    bool caseSensitive_ = false;
    TMetaCharacters meta_;
    TTextEvent onText_;
    TProgressEvent onProgress_;
    std::string text_;
    TTokenList tokens_;
    bool needsCompiling_ = true;
};

}  // namespace kalmor
