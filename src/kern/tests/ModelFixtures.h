#pragma once
// Model texts kept beside the tests (models/), read as lists of lines.
#include <string>
#include <vector>

namespace kalmor::test {

std::vector<std::string> ReadModelFixture(const std::string& fileName);

}  // namespace kalmor::test
