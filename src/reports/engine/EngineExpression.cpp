/*
 * Evaluates a small expression language of quoted texts, numbers and OCL(band, 'expression') calls
 * joined by plus signs. Parse folds the terms from left to right into one value; an OCL term looks
 * up the current object of its band and evaluates the inner expression on it. The parsing methods
 * share the position pos_, which only moves forward. Errors are thrown where they occur and caught
 * in EvaluateEngineExpression, which returns the message as the value.
 */
#include "reports/engine/EngineExpression.h"

#include <cctype>

#include "base/Exception.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "platform/LocaleText.h"

namespace kalmor {
namespace {

// Limits each OCL text and each error message on its own; a text joined from several terms can be
// longer.
constexpr size_t kMaxResult = 255;

// Holds references to its three inputs, so they must outlive it. An instance serves one Parse
// call, since pos_ is not set back.
class Parser {
public:
    Parser(const std::string& text, const TBandLookup& bands, const TOclEvaluation& evaluate)
        : s_(text), bands_(bands), evaluate_(evaluate) {}

    Variant Parse() {
        Variant value = Term();
        Skip();
        while (pos_ < s_.size() && s_[pos_] == '+') {
            ++pos_;
            const Variant right = Term();
            // Two numbers are added, anything else is joined as text, always with the value so
            // far: 1 + 2 + 'a' gives 3a, but 'a' + 1 + 2 gives a12. One Double makes the sum a
            // Double.
            if (value.IsNumeric() && right.IsNumeric()) {
                if (value.Kind() == VarKind::Double || right.Kind() == VarKind::Double)
                    value = Variant(value.AsDouble() + right.AsDouble());
                else
                    value = Variant(value.AsInt64() + right.AsInt64());
            } else {
                value = Variant(Text(value) + Text(right));
            }
            Skip();
        }
        // Catches what follows a complete term without a plus sign: 1 2 fails with a message for
        // position 3.
        if (pos_ != s_.size()) Fail("unexpected text");
        return value;
    }

private:
    static std::string Text(const Variant& v) {
        if (v.IsEmptyOrNull()) return "";
        if (v.Kind() == VarKind::Double) return FloatToStr(v.AsDouble());
        return v.AsString();
    }
    // The position in the message counts from 1 and is where reading has stopped, which can be
    // behind the faulty term.
    [[noreturn]] void Fail(const std::string& what) const {
        throw Exception(Format("%s at %d", {what, static_cast<int32_t>(pos_ + 1)}));
    }
    void Skip() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    std::string Quoted() {
        Skip();
        if (pos_ >= s_.size() || s_[pos_] != '\'') Fail("text expected");
        std::string text;
        for (++pos_;; ++pos_) {
            if (pos_ >= s_.size()) Fail("unterminated text");
            if (s_[pos_] == '\'') {
                // A doubled quote stands for one quote inside the text, so 'it''s' gives it's. The
                // increment here and the one in the loop header together step over both.
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                    text += '\'';
                    ++pos_;
                    continue;
                }
                ++pos_;
                return text;
            }
            text += s_[pos_];
        }
    }
    Variant Term() {
        Skip();
        if (pos_ >= s_.size()) Fail("value expected");
        const char c = s_[pos_];
        if (c == '\'') return Variant(Quoted());
        if (std::isdigit(static_cast<unsigned char>(c))) {
            const size_t start = pos_;
            while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
            const std::string number = s_.substr(start, pos_ - start);
            if (number.find('.') == std::string::npos) {
                int64_t v = 0;
                for (char d : number) {
                    // Tested before each further digit, so v is at most 17 nines when multiplied
                    // and the result at most 18 nines, which fits into 64 bits.
                    if (v > 99999999999999999) Fail("number too large");
                    v = v * 10 + (d - '0');
                }
                return Variant(v);
            }
            double v = 0;
            TFormatSettings fs;
            // Expressions use the point as decimal sign regardless of the default format settings.
            fs.DecimalSeparator = ".";
            if (!TryStrToFloat(number, v, fs)) Fail("invalid number");
            return Variant(v);
        }
        if (std::isalpha(static_cast<unsigned char>(c))) {
            const std::string name = Identifier();
            if (!text::SameText(name, "OCL")) Fail("unknown function " + name);
            Expect('(');
            Skip();
            // Only a band names a root; any other value is none.
            std::string band;
            if (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) band = Identifier();
            else Term();
            Expect(',');
            const std::string expression = Quoted();
            Expect(')');
            // The whole call has been read by now, so a syntax error inside it is reported ahead
            // of a missing root.
            return Ocl(band, expression);
        }
        Fail("value expected");
    }
    std::string Identifier() {
        Skip();
        const size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
        if (start == pos_) Fail("name expected");
        return s_.substr(start, pos_ - start);
    }
    void Expect(char c) {
        Skip();
        if (pos_ >= s_.size() || s_[pos_] != c) Fail(std::string("'") + c + "' expected");
        ++pos_;
    }
    Variant Ocl(const std::string& band, const std::string& expression) const {
        TKernElement* current = nullptr;
        // A band that is missing or unknown to the lookup is an error, while a known band without
        // a current object gives an empty text.
        if (band.empty() || !bands_ || !bands_(band, current)) throw Exception("no valid root assigned.");
        if (!current) return Variant(std::string());
        TKernIndirectElement result;
        // The evaluation passed in takes precedence; TryEvaluateOcl is used only when none was
        // given. A failed evaluation gives an empty text, not a message.
        if (!(evaluate_ ? evaluate_(current, expression, &result) : TryEvaluateOcl(current, expression, &result)))
            return Variant(std::string());
        TKernElement* value = result.GetHeldValue();
        if (!value) return Variant(std::string());
        // Tested before TBANumeric so that whole numbers stay integers in a sum. A null integer
        // counts as 0.
        if (auto* whole = dynamic_cast<TBAInteger*>(value)) return whole->IsNull() ? Variant(int64_t{0}) : Variant(int64_t{whole->GetAsInteger()});
        if (auto* number = dynamic_cast<TBANumeric*>(value)) return Variant(number->GetAsFloat());
        auto* direct = dynamic_cast<TKernDirectElement*>(value);
        std::string text = direct ? direct->GetStringRepresentation(1) : std::string();
        if (text::Length(text) > kMaxResult) text = text::Sub(text, 0, kMaxResult);
        return Variant(text);
    }

    const std::string& s_;
    const TBandLookup& bands_;
    const TOclEvaluation& evaluate_;
    size_t pos_ = 0;
};

}  // namespace

Variant EvaluateEngineExpression(const std::string& expression, const TBandLookup& bands,
                                 const TOclEvaluation& evaluate) {
    try {
        // The parser lives only within this statement, so the references it holds stay valid
        // throughout.
        return Parser(expression, bands, evaluate).Parse();
    } catch (const std::exception& e) {
        std::string message = e.what();
        if (text::Length(message) > kMaxResult) message = text::Sub(message, 0, kMaxResult);
        return Variant(message);
    }
}

}  // namespace kalmor
