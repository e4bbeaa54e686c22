#pragma once
// The first line of a business-rule message, shared by the headers of the
// tests of projects, so that a unit including both meets it once.
#include <string>

namespace kalmor::test {

// A business-rule message without the line that names the object.
inline std::string FirstLine(const std::string& message) { return message.substr(0, message.find('\n')); }

}  // namespace kalmor::test
