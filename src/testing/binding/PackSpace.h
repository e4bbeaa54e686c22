#pragma once
// An object space for the tests of the control packs: "Posten" objects with
// a text of declared length 30 ("kurz"), a colour text ("farbe"), a whole
// number ("zahl"), a floating number ("faktor") and a multi-language text
// ("titel"), and the languages DE and FR; the display queue runs on a
// manual event loop as in BindingSpace.
#include <string>
#include <vector>

#include "binding/ManualToolkit.h"
#include "testing/kern/AttributeSpace.h"

namespace kalmor::test {

class PackSpace : public AttributeSpace {
protected:
    void SetUp() override;
    void TearDown() override;

    TKernObject* NewPosten(const std::string& kurz = "");
    // Runs the posted passes (and those they post, a few rounds).
    void Pass();

    TSteppedEventLoop loop;
    std::vector<std::string> errors;
};

}  // namespace kalmor::test
