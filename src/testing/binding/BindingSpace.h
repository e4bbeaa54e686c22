#pragma once
// The object space of the expression tests (persons with a manager and
// children, projects) with a running display queue: a manual event loop
// makes the queue's posters, the lists exist, and errors of a pass are
// collected. Pass() runs what the loop holds, as the event loop would after
// the handler returns.
#include <string>
#include <vector>

#include "binding/ManualToolkit.h"
#include "testing/ocl/OclObjectSpace.h"

namespace kalmor::test {

// The text of a value: objects by their name, lists as their elements
// joined by "|", other elements by representation 1; "<empty>" for nil.
std::string BindingSpaceNames(TKernElement* value);

class BindingSpace : public OclObjectSpace {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the posted passes (and the passes they post, up to a few rounds);
    // answers how many ran in the first round.
    int Pass();
    std::string Name(TKernObject* person);
    static std::string Names(TKernElement* value) { return BindingSpaceNames(value); }

    TSteppedEventLoop loop;
    // "<message>|<sender class>" of every error a pass reported.
    std::vector<std::string> errors;
};

}  // namespace kalmor::test
