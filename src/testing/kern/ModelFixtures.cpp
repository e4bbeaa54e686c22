/*
 * Reads a model text from the folder KALMOR_TEST_MODELS, named at build time, into lines without
 * their line ends; a file that cannot be opened throws with its path.
 */
#include "testing/kern/ModelFixtures.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kalmor::test {

std::vector<std::string> ReadModelFixture(const std::string& fileName) {
    const std::filesystem::path path = std::filesystem::path(KALMOR_TEST_MODELS) / fileName;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("missing model fixture " + path.string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace kalmor::test
