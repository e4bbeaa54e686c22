#pragma once
// The lines of a record stream's text that one band printed.
#include <string>
#include <vector>

namespace kalmor::test {

inline std::vector<std::string> Lines(const std::string& text, const std::string& band) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind(band + ":", 0) == 0) lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

}  // namespace kalmor::test
