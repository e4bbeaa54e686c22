#pragma once
// Memory of our own for secrets (a plain database password while a
// connection is made): a buffer of fixed capacity that never moves its bytes,
// is wiped when it is freed, and is listed while it lives, so that every copy
// of one plain text we hold can be found and wiped at once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalmor {

class TKernSecret {
public:
    explicit TKernSecret(size_t capacity);
    TKernSecret(std::string_view text);  // capacity of the text
    ~TKernSecret();
    TKernSecret(const TKernSecret&) = delete;
    TKernSecret& operator=(const TKernSecret&) = delete;

    // Raises when the bytes do not fit the capacity (the buffer never grows).
    void Append(const void* bytes, size_t count);
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    const char* Data() const { return data_; }
    size_t Size() const { return size_; }
    std::string_view View() const { return {data_, size_}; }
    // Overwrites every byte with zeros and empties the buffer.
    void Wipe() noexcept;

    // For the process-wide list.
    char* MutableData() { return data_; }

private:
    char* data_;
    size_t capacity_;
    size_t size_ = 0;
};

// Overwrites the bytes of a text we hold with zeros (the compiler may not
// leave this out) and empties it.
void WipeString(std::string& text) noexcept;

// Overwrites every copy of the plain text held in a live TKernSecret, as
// UTF-8 and as UTF-16 (the form ODBC calls take), with blanks; answers the
// number of copies. An empty text has no copies.
int32_t WipeSecretCopies(std::string_view plain);

}  // namespace kalmor
