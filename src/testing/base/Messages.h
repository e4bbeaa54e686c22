#pragma once
// Messages of the errors that the code under test raises.
#include <exception>
#include <string>

namespace kalmor::test {

// The message of the exception (of class E) that f raises, or "(no error)"
// when it raises none.
template <class E = std::exception, class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace kalmor::test
