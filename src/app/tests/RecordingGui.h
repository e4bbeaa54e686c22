#pragma once
// A GUI helper that records its message boxes as "<caption>|<text>|<flags>".
#include <string>
#include <vector>

#include "foundation/AbstractGui.h"

namespace kalmor::test {

class RecordingGui : public TDummyGuiHelper {
    KERN_CLASS(RecordingGui, TDummyGuiHelper)
public:
    TMsgAnswer MsgBox(const std::string& text, const std::string& caption, TMsgStyle style) override {
        shown.push_back(caption + "|" + text + "|" + std::to_string(MsgStyleCode(style)));
        return TMsgAnswer::Ok;
    }
    std::vector<std::string> shown;
};

}  // namespace kalmor::test
