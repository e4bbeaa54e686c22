/*
 * Holds secrets in fixed buffers that are zeroed before they are freed, and lists each live one so
 * that copies of a given text can be found. WipeSecretCopies searches the used part of each listed
 * buffer for the text in its narrow and UTF-16 forms and overwrites matches with blanks of equal
 * length. The sizes therefore stay the same, and the temporary search strings are zeroed
 * afterwards.
 */
#include "persistence/db/KernSecret.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"

namespace kalmor {

namespace {
// The live secrets, kept over resets as the objects live on. Secrets are
// made and freed on the main thread only.
constinit ProcessValue<std::vector<TKernSecret*>> liveSecrets{"KernSecret.LiveSecrets", kKeptOnReset};

std::vector<TKernSecret*>& LiveSecrets() { return *liveSecrets; }

// UTF-16 (little-endian, as the ODBC calls on this system take it) of UTF-8.
std::string Utf16Bytes(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 4);  // no reallocation leaves a copy behind
    std::vector<char32_t> cps = text::Decode(utf8);
    for (char32_t cp : cps) {
        auto put = [&](char16_t unit) {
            out += static_cast<char>(unit & 0xFF);
            out += static_cast<char>(unit >> 8);
        };
        if (cp >= 0x10000) {
            // Splits a code point above the 16-bit range into a surrogate pair: U+1F600 leaves
            // 0xF600, giving 0xD83D and 0xDE00, stored as bytes 3D D8 00 DE.
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    if (!cps.empty()) explicit_bzero(cps.data(), cps.size() * sizeof(char32_t));
    return out;
}

// Blanks over each occurrence of form in the bytes; answers the count.
int32_t BlankOccurrences(char* data, size_t size, const std::string& form, const std::string& blanks) {
    int32_t count = 0;
    if (form.empty() || form.size() > size) return 0;
    for (size_t i = 0; i + form.size() <= size;) {
        if (std::memcmp(data + i, form.data(), form.size()) == 0) {
            // The blanks must be as long as the form, or this would write past the match.
            std::memcpy(data + i, blanks.data(), blanks.size());
            ++count;
            i += form.size();
        } else {
            ++i;
        }
    }
    return count;
}
}  // namespace

TKernSecret::TKernSecret(size_t capacity) : data_(new char[std::max<size_t>(capacity, 1)]), capacity_(capacity) {
    LiveSecrets().push_back(this);
}

TKernSecret::TKernSecret(std::string_view text) : TKernSecret(text.size()) { Append(text); }

TKernSecret::~TKernSecret() {
    Wipe();
    auto& list = LiveSecrets();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    delete[] data_;
}

void TKernSecret::Append(const void* bytes, size_t count) {
    // Subtracting cannot wrap because size_ never exceeds capacity_, whereas size_ + count could
    // overflow. The buffer never grows, so no old copy is left behind by a reallocation.
    if (count > capacity_ - size_) throw Exception("TKernSecret: the secret does not fit its buffer");
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
}

void TKernSecret::Wipe() noexcept {
    explicit_bzero(data_, capacity_);
    size_ = 0;
}

void WipeString(std::string& text) noexcept {
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

int32_t WipeSecretCopies(std::string_view plain) {
    if (plain.empty()) return 0;
    // A copy is needed because plain may view one of the buffers blanked below, which would change
    // the search text midway.
    std::string narrow(plain);
    std::string wide = Utf16Bytes(plain);
    const std::string narrowBlanks(narrow.size(), ' ');
    std::string wideBlanks;
    // One space and one zero byte per UTF-16 unit: "ab" takes 4 bytes in wide form and gets 4
    // bytes of blanks.
    for (size_t i = 0; i < wide.size() / 2; ++i) wideBlanks += std::string(" \0", 2);
    int32_t count = 0;
    for (TKernSecret* secret : LiveSecrets()) {
        count += BlankOccurrences(secret->MutableData(), secret->Size(), wide, wideBlanks);
        count += BlankOccurrences(secret->MutableData(), secret->Size(), narrow, narrowBlanks);
    }
    WipeString(narrow);
    WipeString(wide);
    return count;
}

}  // namespace kalmor
