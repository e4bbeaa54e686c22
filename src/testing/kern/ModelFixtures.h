#pragma once
// Model texts of the tests (testing/kern/models/), read as lists of lines.
#include <string>
#include <vector>

namespace kalmor::test {

std::vector<std::string> ReadModelFixture(const std::string& fileName);

}  // namespace kalmor::test
