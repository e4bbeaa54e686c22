#pragma once
// The statement lines a query last took its parameters from, so that a
// parameter access can tell cheaply whether the text changed since.
#include <string>
#include <vector>

#include "persistence/db/KernSqlText.h"

namespace kalmor {

class TKernParsedSqlLines {
public:
    // True when the text of lines differs from the text last taken (or none
    // was taken yet); the new text is then taken. Lines that are equal are
    // answered without joining them; lines that differ but join to the same
    // text count as unchanged.
    bool TakeIfChanged(const std::vector<std::string>& lines) {
        if (taken_ && lines == lines_) return false;
        std::string textNow = JoinSqlLines(lines);
        lines_ = lines;
        if (taken_ && textNow == text_) return false;
        text_ = std::move(textNow);
        taken_ = true;
        return true;
    }
    bool Taken() const { return taken_; }
    // The text last taken.
    const std::string& Text() const { return text_; }

private:
    bool taken_ = false;
    std::vector<std::string> lines_;
    std::string text_;
};

}  // namespace kalmor
