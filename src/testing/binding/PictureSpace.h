#pragma once
// An object space for the tests of the check-box, viewer, list and edit
// controls: "Karte" objects with a name (String 40), a note (String 2000),
// an HTML text (String 8000), a boolean that may be null ("aktiv") and one
// that may not ("pflicht"), a plain blob ("foto"), a bitmap blob ("scan",
// BlobImageBMP) and a JPEG blob ("beleg", BlobImageJPEG), and parts
// ("teile", a multi link to further Karten, "ober" the other end). The
// display queue runs on a manual event loop as in PackSpace.
#include <string>
#include <vector>

#include "binding/ManualToolkit.h"
#include "testing/kern/AttributeSpace.h"

namespace kalmor::test {

class PictureSpace : public AttributeSpace {
protected:
    void SetUp() override;
    void TearDown() override;

    TKernObject* NewKarte(const std::string& name = "", TKernObject* ober = nullptr);
    // Runs the posted passes (and those they post, a few rounds).
    void Pass();

    TSteppedEventLoop loop;
    std::vector<std::string> errors;
};

}  // namespace kalmor::test
