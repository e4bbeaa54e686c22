// The main window's stored position as a user's setting holds it, read for
// screens of several sizes: either no position, the conversion error, or a
// window that lies on the screen (as far as it fits) and writes back to a
// text that reads the same; never narrower than the window's smallest.
#include <optional>
#include <string>

#include "FuzzSpace.h"
#include "base/Exception.h"
#include "gui/shell/WindowPosition.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    struct Screen {
        int width, height, minimumWidth, minimumHeight;
    };
    for (const Screen& s : {Screen{1280, 1024, 550, 0}, Screen{0, 0, 0, 0}, Screen{kMaxWindowSide, 1, 1, 1}}) {
        const int width = s.width, height = s.height;
        std::optional<TWindowPosition> p;
        try {
            p = ReadWindowPosition(text, width, height, s.minimumWidth, s.minimumHeight);
        } catch (const Exception&) {
            continue;
        }
        if (!p) continue;
        if (p->Left < 0 || p->Top < 0 || p->Navigation < 0) __builtin_trap();
        if (p->Width < s.minimumWidth || p->Height < s.minimumHeight) __builtin_trap();
        if (p->Width <= width && p->Left + p->Width > width) __builtin_trap();
        if (p->Height <= height && p->Top + p->Height > height) __builtin_trap();
        // What is written reads back as itself on a screen it fits.
        const std::optional<TWindowPosition> again =
            ReadWindowPosition(WriteWindowPosition(*p), width, height, s.minimumWidth, s.minimumHeight);
        if (!again || again->Left != p->Left || again->Top != p->Top || again->Width != p->Width ||
            again->Height != p->Height || again->Navigation != p->Navigation)
            __builtin_trap();
    }
    return 0;
}
