#pragma once
// The object space the fuzz targets work on: a transient system over a small
// model (persons with manager and children, projects through a link class,
// an object with an attribute of every value type, languages), made once per
// process and kept, with the expression evaluator installed, a size limit of
// ten thousand and the fixed Swiss German locale setting.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalmor {
class TKernSystem;
class TKernObject;
}  // namespace kalmor

namespace kalmor::fuzz {

struct FuzzSpace {
    TKernSystem* System = nullptr;
    TKernObject* Boss = nullptr;    // a person without manager
    TKernObject* Anna = nullptr;    // a person with manager Boss, one child and one project
    TKernObject* Werte = nullptr;   // an attribute of every value type
};

// The space, made on first use.
FuzzSpace& Space();

// The input as text.
inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// The lines of a text (split at "\n"; the last line may be empty).
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0;;) {
        const size_t cut = text.find('\n', at);
        lines.push_back(text.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
        if (cut == std::string::npos) return lines;
        at = cut + 1;
    }
}

}  // namespace kalmor::fuzz
