/*
 * Expands a message pattern in one pass from left to right, copying plain text and handing each
 * numeric directive, rebuilt as a small format string, to snprintf. The argument's own kind picks
 * the accessor, so a number passed for a text directive, or the reverse, still reads an
 * initialised field.
 */
#include "base/Exception.h"

#include <cstdio>
#include <vector>

namespace kalmor {

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
    std::vector<const FormatArg*> list;
    for (const auto& a : args) list.push_back(&a);
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') { out += c; continue; }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') { out += '%'; ++i; continue; }
        size_t j = i + 1;
        std::string spec = "%";
        while (j < pattern.size() && std::string_view("-+ #0123456789.*").find(pattern[j]) != std::string_view::npos) {
            spec += pattern[j++];
        }
        if (j >= pattern.size()) { out.append(pattern.substr(i)); break; }
        char conv = pattern[j];
        // The position moves on even past the end of the list: a missing argument gives nothing
        // for %s and 0 for the numeric directives.
        const FormatArg* arg = next < list.size() ? list[next] : nullptr;
        ++next;
        char buf[512];
        switch (conv) {
        case 's':
            if (!arg) break;
            if (arg->GetKind() == FormatArg::Kind::Text) {
                if (spec == "%") out += arg->Text();
                else { std::snprintf(buf, sizeof buf, (spec + "s").c_str(), arg->Text().c_str()); out += buf; }
            } else if (arg->GetKind() == FormatArg::Kind::Int) {
                out += std::to_string(arg->Int());
            } else {
                std::snprintf(buf, sizeof buf, "%g", arg->Float()); out += buf;
            }
            break;
        case 'd': case 'u': case 'x': case 'X': {
            long long v = 0;
            if (arg) v = arg->GetKind() == FormatArg::Kind::Float ? static_cast<long long>(arg->Float()) : arg->Int();
            // Int() is a long long, so the length modifier must be added: "%04x" becomes "%04llx".
            std::string f = spec + "ll" + (conv == 'u' ? 'u' : conv);
            std::snprintf(buf, sizeof buf, f.c_str(), v);
            out += buf;
            break;
        }
        case 'f': case 'g': case 'e': case 'n': {
            double v = 0;
            if (arg) v = arg->GetKind() == FormatArg::Kind::Float ? arg->Float() : static_cast<double>(arg->Int());
            std::string f = spec + (conv == 'n' ? 'f' : conv);
            std::snprintf(buf, sizeof buf, f.c_str(), v);
            out += buf;
            break;
        }
        default:
            // An unknown directive is copied as written and gives its argument back: "%q %d" with
            // 7 yields "%q 7".
            out.append(pattern.substr(i, j - i + 1));
            --next;
            break;
        }
        i = j;
    }
    return out;
}

}  // namespace kalmor
