#pragma once
// A GUI helper that records its message boxes as "<caption>|<text>|<flags>".
#include <string>
#include <vector>

#include "foundation/AbstractGui.h"

namespace kalmor::test {

class RecordingGui : public TDummyGuiHelper {
    KERN_CLASS(RecordingGui, TDummyGuiHelper)
public:
    int MsgBox(const std::string& text, const std::string& caption, int flags) override {
        shown.push_back(caption + "|" + text + "|" + std::to_string(flags));
        return 1;
    }
    std::vector<std::string> shown;
};

}  // namespace kalmor::test
