/*
 * Tests the texts of the orange payment slip from the inside out: the check digit, the participant
 * number, the reference number and finally the coding line that joins them. The later tests lean
 * on the earlier ones, since Modulo10Recursive supplies expected check digits for them. Valid
 * input is compared as text, and refused input by its result or by the exact message of the
 * exception.
 */
#include <gtest/gtest.h>

#include <limits>

#include "foundation/VESRUtils.h"
#include "platform/LocaleText.h"

using namespace kalmor;

TEST(Esr, Modulo10RecursiveCheckDigits) {
    // Two rows come back in the coding lines below. 01000162 is participant 01-162-8 with its
    // middle part padded to six digits, and 010000123450 is type 01 with the amount 1234.50 in ten
    // digits of hundredths.
    const std::pair<const char*, const char*> cases[] = {
        {"", "0"},
        {"0", "0"},
        {"01000162", "8"},
        {"21000000000313947143000901", "7"},  // the reference 21 00000 00003 13947 14300 09017
        {"010000123450", "8"},
    };
    for (const auto& [digits, check] : cases) EXPECT_EQ(Modulo10Recursive(digits), check) << digits;
    EXPECT_THROW(Modulo10Recursive("12a4"), EConvertError);
}

TEST(Esr, ParticipantNumbers) {
    struct Case {
        const char* text;
        bool ok;
        const char* check;
        const char* number;
        const char* prefix;
    };
    // A false result does not mean empty outputs. Once the separators stand, the parts are filled
    // in even if the check fails, and number keeps its text unpadded. In "01--4" the empty middle
    // counts as 000000, for which 4 is the right check digit, so it is refused only for having no
    // digits.
    const Case cases[] = {
        {"01-162-8", true, "8", "162", "01"},
        {"01/162/8", true, "8", "162", "01"},
        {"01 162 8", true, "8", "162", "01"},
        {"01.000162.8", true, "8", "000162", "01"},
        {"01-162-7", false, "7", "162", "01"},   // wrong check digit
        {"01162-8", false, "#", "######", "##"},  // third character not a separator
        {"01-1628", false, "#", "######", "##"},
        {"", false, "#", "######", "##"},
        {"0a-162-8", false, "8", "162", "0a"},   // not digits: invalid, not a conversion error
        {"01-1234567-7", false, "7", "1234567", "01"},  // seven digits, though the check digit fits
        {"01--4", false, "4", "", "01"},                // no digits, though the check digit fits
    };
    for (const Case& c : cases) {
        // The question marks differ from the placeholders, so a "#" afterwards must have been
        // written by the function itself.
        std::string check = "?", number = "?", prefix = "?";
        EXPECT_EQ(ParseParticipantNumber(c.text, check, number, prefix), c.ok) << c.text;
        EXPECT_EQ(check, c.check) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(prefix, c.prefix) << c.text;
    }
}

TEST(Esr, ReferenceNumbers) {
    struct Case {
        const char* name;
        std::string customer, first, second;
        int firstLength;
        bool longForm, besr, letters;
        std::string expectedWithoutCheck;
    };
    // Without its check digit the long form has 26 digits and the short one 15; the second part
    // gets what the first leaves. In the second row 7 digits leave 19, so the leading 9999 is cut
    // off. A first length of 30 is held to 22, leaving four digits, 4567. As codes, "A1a" becomes
    // 65, 1, 65: a small letter counts as its capital.
    const Case cases[] = {
        {"long form grouping", "", "210000000003", "13947143000901", 12, true, false, false,
         "21 00000 00003 13947 14300 0901"},
        {"cut to the last digits", "", "x-21.00000", "99990000313947143000901", 7, true, false, false,
         "21 00000 00003 13947 14300 0901"},
        {"first part at most 22 digits", "", "1", "1234567", 30, true, false, false,
         "00 00000 00000 00000 00001 4567"},
        {"letters dropped", "", "A1a", "B2", 5, false, false, false, "0 00010 00000 0002"},
        {"letters as codes", "", "A1a", "B2", 5, false, false, true, "6 51650 00000 0662"},
    };
    for (const Case& c : cases) {
        std::string r = BuildEsrReference(c.customer, c.first, c.second, c.firstLength, c.longForm, c.besr, c.letters);
        std::string digits;
        for (char ch : r)
            if (ch != ' ') digits.push_back(ch);
        EXPECT_EQ(digits.size(), c.longForm ? 27u : 16u) << c.name;
        // The check digit is recomputed from the other digits, which is why the expected texts
        // leave it out.
        EXPECT_EQ(Modulo10Recursive(digits.substr(0, digits.size() - 1)), digits.substr(digits.size() - 1)) << c.name;
        EXPECT_EQ(r.substr(0, r.size() - 1), c.expectedWithoutCheck) << c.name;
    }
}

TEST(Esr, BankCustomerNumbers) {
    std::string r = BuildEsrReference("123456", "42", "7", 5, true, true, false);
    // The six digits of the customer number come first, followed by the first part padded to
    // 00042, so the second group ends in its first zero.
    EXPECT_EQ(r.substr(0, 8), "12 34560");  // the customer number leads
    EXPECT_EQ(r.size(), 27u + 5u);
    try {
        BuildEsrReference("", "1", "2", 5, true, true, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "BESR Kundenummer fehlt");
    }
    try {
        BuildEsrReference("12345", "1", "2", 5, true, true, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "BESR Kundennummer Länge falsch");
    }
    // Without BESR the customer number is ignored.
    EXPECT_EQ(BuildEsrReference("999999", "1", "2", 5, false, false, false).substr(0, 6), "0 0001");
}

TEST(Esr, CodingLines) {
    const std::string reference = "21 00000 00003 13947 14300 09017";
    EXPECT_EQ(BuildCodingLine("basis", reference, "01-162-8", Currency::FromScaled(12345000), false),
              "0100001234508>210000000003139471430009017+ 010001628>");
    // An empty reference basis leaves out the digits of the reference block, even though a
    // reference text is given.
    EXPECT_EQ(BuildCodingLine("", reference, "01/162/8", Currency::FromScaled(12345000), false),
              "0100001234508>+ 010001628>");
    // Without an amount the first block is just type 04 and its check digit, with no amount
    // digits.
    std::string noAmount = BuildCodingLine("basis", reference, "01 162 8", Currency{}, true);
    EXPECT_EQ(noAmount, "04" + Modulo10Recursive("04") + ">210000000003139471430009017+ 010001628>");
    // Hundredths rounded half away from zero.
    EXPECT_EQ(BuildCodingLine("", "", "01-162-8", Currency::FromScaled(50), false).substr(0, 12), "010000000001");
    // An amount beyond the ten digits of the amount block is refused, up to
    // the largest and smallest currency values.
    EXPECT_EQ(BuildCodingLine("", "", "01-162-8", Currency::FromScaled(999'999'999'949), false).substr(0, 12),
              "019999999999");
    // 999'999'999'950 rounds up to 10000000000 hundredths, eleven digits, while one less still
    // fits. The smallest int64 has no positive counterpart, so it must be refused without relying
    // on a change of sign.
    for (int64_t scaled : {int64_t{999'999'999'950}, -int64_t{999'999'999'950}, std::numeric_limits<int64_t>::max(),
                           std::numeric_limits<int64_t>::min()}) {
        try {
            BuildCodingLine("", reference, "01-162-8", Currency::FromScaled(scaled), false);
            FAIL() << scaled;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "ESR Betrag ungültig") << scaled;
        }
    }
    try {
        BuildCodingLine("", reference, "01-162-9", Currency{}, true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "ESR Teilnehmernummer ungültig");
    }
}
