#pragma once
// Root of every error class of the system. The message is UTF-8 text.
#include <exception>
#include <initializer_list>
#include <string_view>
#include <string>

namespace kalmor {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    ~Exception() override = default;

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }

private:
    std::string message_;
};

// printf-style formatting of message texts ("%s", "%d", "%x", "%.2f", "%%").
// Arguments are passed as texts or numbers through FormatArg.
class FormatArg {
public:
    FormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
    FormatArg(const char* s) : kind_(Kind::Text), text_(s ? s : "") {}
    FormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
    FormatArg(int v) : kind_(Kind::Int), int_(v) {}
    FormatArg(long v) : kind_(Kind::Int), int_(v) {}
    FormatArg(long long v) : kind_(Kind::Int), int_(v) {}
    FormatArg(unsigned v) : kind_(Kind::Int), int_(v) {}
    FormatArg(unsigned long v) : kind_(Kind::Int), int_(static_cast<long long>(v)) {}
    FormatArg(unsigned long long v) : kind_(Kind::Int), int_(static_cast<long long>(v)) {}
    FormatArg(double v) : kind_(Kind::Float), float_(v) {}

    enum class Kind { Text, Int, Float };
    Kind GetKind() const { return kind_; }
    const std::string& Text() const { return text_; }
    long long Int() const { return int_; }
    double Float() const { return float_; }

private:
    Kind kind_;
    std::string text_;
    long long int_ = 0;
    double float_ = 0;
};

// Formats printf-style directives: %s, %d, %u, %x, %f, %g, %e with optional
// flags, width and precision; "%%" is a percent sign. A missing argument or a
// mismatched kind is formatted as best possible, never undefined behaviour.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args);

}  // namespace kalmor
