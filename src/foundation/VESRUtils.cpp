/*
 * Builds the reference number and the coding line of Swiss ESR payment slips and checks
 * participant numbers. BuildEsrReference reduces two free texts to digits of fixed length, appends
 * a check digit and groups the result; BuildCodingLine joins amount, reference and participant
 * number into one line. Modulo10Recursive supplies the check digit in all of them. Invalid input
 * raises an exception, except in ParseParticipantNumber, which answers false.
 */
#include "foundation/VESRUtils.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {
// The carry table of the procedure: row = carry, column = digit.
const std::array<std::array<int, 10>, 10>& CarryTable() {
    // Built once, on the first call. Row c is the sequence rotated by c places: carry 3 with digit
    // 4 gives sequence[7] = 1.
    static const std::array<std::array<int, 10>, 10> table = [] {
        const int sequence[10] = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
        std::array<std::array<int, 10>, 10> t{};
        for (int carry = 0; carry < 10; ++carry)
            for (int digit = 0; digit < 10; ++digit) t[carry][digit] = sequence[(carry + digit) % 10];
        return t;
    }();
    return table;
}

// The largest amount of the coding line's ten amount digits, in hundredths.
constexpr int64_t kMaxHundredths = 9'999'999'999;

bool IsSeparator(char c) { return c == ' ' || c == '/' || c == '-' || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// True for an empty text as well, so callers must test for emptiness themselves.
bool AllDigits(const std::string& s) {
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// Never shortens: a text longer than width comes back unchanged.
std::string PadLeft(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), '0') + s;
}

// The part as digits: other characters dropped, or replaced by their
// character code (the code of the first occurrence, for either letter case).
std::string ReduceToDigits(const std::string& part, bool lettersAsCodes) {
    std::string out;
    // Pairs of folded letter and code. With codes, "A1a" becomes "65165" and "a1A" becomes
    // "97197": the first occurrence sets the code for both cases.
    std::vector<std::pair<char32_t, int>> codes;
    for (char32_t c : text::Decode(part)) {
        if (c >= '0' && c <= '9') {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (!lettersAsCodes) continue;
        char32_t folded = text::FoldLower(c);
        int code = static_cast<int>(c);
        bool known = false;
        for (const auto& [f, k] : codes)
            if (f == folded) {
                code = k;
                known = true;
            }
        if (!known) codes.emplace_back(folded, code);
        out += std::to_string(code);
    }
    return out;
}

// Keeps the rightmost digits: for length 3, "12345" becomes "345" and "7" becomes "007".
std::string FitToLength(const std::string& digits, size_t length) {
    if (digits.size() > length) return digits.substr(digits.size() - length);
    return PadLeft(digits, length);
}

// A blank before every fifth digit counted from the right.
std::string GroupFromRight(const std::string& digits) {
    std::string out;
    size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // 16 digits are grouped as 1 5 5 5 and 27 as 2 5 5 5 5 5. Without i > 0, a count divisible
        // by five would start with a blank.
        if (i > 0 && (n - i) % 5 == 0) out.push_back(' ');
        out.push_back(digits[i]);
    }
    return out;
}
}  // namespace

// Each digit selects the next carry, and the check digit completes the last carry to 10. For "12"
// the carry goes 0, 9, 9, so the answer is "1". The final % 10 turns a last carry of 0 into "0";
// an empty text gives "0" too.
std::string Modulo10Recursive(const std::string& digits) {
    int carry = 0;
    for (char c : digits) {
        int digit = IsDigit(c) ? c - '0' : StrToInt(std::string(1, c));  // raises for a non-digit
        carry = CarryTable()[carry][digit];
    }
    return std::to_string((10 - carry) % 10);
}

bool ParseParticipantNumber(const std::string& text, std::string& checkDigit, std::string& number,
                            std::string& prefix) {
    // Placeholders for a text of the wrong outer form. Once the separators fit, the outputs hold
    // the parts found, even if the answer is false.
    checkDigit = "#";
    number = "######";
    prefix = "##";
    // The length is tested first, since the indexes and text.size() - 5 below need at least five
    // characters.
    if (text.size() < 5 || !IsSeparator(text[2]) || !IsSeparator(text[text.size() - 2])) return false;
    prefix = text.substr(0, 2);
    checkDigit = text.substr(text.size() - 1);
    number = text.substr(3, text.size() - 5);
    // A participant number with other characters than digits, or without
    // one to six digits between its separators, is not valid.
    if (!AllDigits(prefix) || !AllDigits(number) || !AllDigits(checkDigit)) return false;
    if (number.empty() || number.size() > 6) return false;
    // The check digit covers the number padded to six digits: "01-1-2" is computed over
    // "01000001", which gives 2, so it is valid.
    return Modulo10Recursive(prefix + PadLeft(number, 6)) == checkDigit;
}

std::string BuildEsrReference(const std::string& customerNumber, const std::string& firstPart,
                              const std::string& secondPart, int firstPartLength, bool longForm, bool besr,
                              bool lettersAsCodes) {
    const int customerLength = besr ? 6 : 0;
    const int digits = (longForm ? 27 : 16) - customerLength;
    // The first part is limited so that at least four digits remain for the second, besides the
    // check digit. Long form with customer number: 21 digits are left, a first part of 8 leaves 12
    // for the second, and 6 + 8 + 12 + 1 = 27.
    const int firstLength = std::max(0, std::min(firstPartLength, digits - 5));
    const int secondLength = digits - firstLength - 1;
    std::string customer;
    if (besr) {
        if (customerNumber.empty()) throw Exception("BESR Kundenummer fehlt");
        // Only the length is tested here; unlike the two parts, the customer number goes into the
        // reference without being reduced to digits.
        if (customerNumber.size() != 6) throw Exception("BESR Kundennummer Länge falsch");
        customer = customerNumber;
    }
    std::string reference = customer +
                            FitToLength(ReduceToDigits(firstPart, lettersAsCodes), static_cast<size_t>(firstLength)) +
                            FitToLength(ReduceToDigits(secondPart, lettersAsCodes), static_cast<size_t>(secondLength));
    // Computed over customer number and both parts, and before the grouping, because a blank is no
    // digit.
    reference += Modulo10Recursive(reference);
    return GroupFromRight(reference);
}

std::string BuildCodingLine(const std::string& referenceBasis, const std::string& referenceText,
                            const std::string& participantNumber, Currency amount, bool noAmount) {
    std::string check, number, prefix;
    if (!ParseParticipantNumber(participantNumber, check, number, prefix))
        throw Exception("ESR Teilnehmernummer ungültig");
    std::string type = "04";
    std::string amountDigits;
    if (!noAmount) {
        type = "01";
        // The amount in hundredths, rounded half away from zero; it must fit
        // the ten digits of the amount block.
        const int64_t scaled = amount.Scaled;
        // The remainder has the sign of the amount, hence the two tests below. 12.3450 is 123450
        // scaled: 1234 and rest 50, so 1235. The limit is checked after rounding, as 99999999.9950
        // only then exceeds ten digits.
        const int64_t rest = scaled % 100;
        int64_t hundredths = scaled / 100;
        if (rest >= 50) ++hundredths;
        if (rest <= -50) --hundredths;
        if (hundredths > kMaxHundredths || hundredths < -kMaxHundredths) throw Exception("ESR Betrag ungültig");
        amountDigits = PadLeft(std::to_string(hundredths), 10);
    }
    // 12.35 gives "0100000012350>": type 01, ten amount digits, check digit 0. Without an amount
    // the block is "042>".
    std::string line = type + amountDigits + Modulo10Recursive(type + amountDigits) + ">";
    // The basis only decides whether a reference appears; the characters come from referenceText,
    // without the blanks of its grouping.
    if (!referenceBasis.empty())
        for (char c : referenceText)
            if (c != ' ') line.push_back(c);
    line += "+ ";
    // The participant number is written without separators and padded: "01-1-2" becomes
    // "010000012>".
    line += prefix + PadLeft(number, 6) + check + ">";
    return line;
}

}  // namespace kalmor
