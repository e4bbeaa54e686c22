// Configuration files: the input is written to a file and read back by
// section and key (the first line names them), and its scrambled settings
// are descrambled.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSpace.h"
#include "foundation/xonIniFile.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        static std::string name = "/tmp/kalmor-fuzz-" + std::to_string(getpid()) + ".ini";
        std::atexit([] { std::remove(name.c_str()); });
        return name;
    }();
    const std::string input = fuzz::Text(data, size);
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(input.data(), 1, input.size(), out);
        std::fclose(out);
    }
    const size_t cut = input.find('\n');
    const std::string first = input.substr(0, cut);
    const size_t equals = first.find('=');
    const std::string section = first.substr(0, equals);
    const std::string key = equals == std::string::npos ? std::string() : first.substr(equals + 1);
    try {
        std::string value = ReadIniStringFrom(file, section, key, "default");
        std::vector<std::string> lines;
        ReadIniSectionFrom(file, section, lines);
        DescrambleSetting(value, 'K');
        DescrambleSetting(input, '\0');
        ScrambleSetting(value.substr(0, 255), 'K');
    } catch (const std::exception&) {
    }
    return 0;
}
