#pragma once
// What a shell command writes to its standard output (pdftotext of the
// report tests).
#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace kalmor::test {

inline std::string Command(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
    return out;
}

}  // namespace kalmor::test
