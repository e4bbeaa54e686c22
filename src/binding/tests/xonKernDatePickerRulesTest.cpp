/*
 * Checks the rules behind a date picker without a control: the edit mask, the check of typed text,
 * the state shown for a follower's text and the text written back. Dates travel as TDateTime,
 * where 0 is the value for no date, and refusals travel as exceptions whose message is compared.
 * The fixture installs the Swiss German format settings before each test, since the separator and
 * the order of day, month and year depend on them.
 */
#include "binding/xonKernDatePickerRules.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using kalmor::test::MessageOf;

namespace {

class DatePickerRules : public ::testing::Test {
protected:
    void SetUp() override { SetFormatSettings(SwissGermanFormatSettings()); }
};

TEST_F(DatePickerRules, TheMaskHasADigitPlaceForEveryDatePlace) {
    EXPECT_EQ(DateEditMask("dd.mm.yyyy"), "99.99.9999");
    EXPECT_EQ(DateEditMask("dd/mm/yyyy"), "99.99.9999");  // "/" is the date separator
    EXPECT_EQ(DateEditMask("yyyy-mm-dd"), "9999-99-99");
}

TEST_F(DatePickerRules, TheTypedTextIsCheckedUnlessItMeansNoDate) {
    struct Case {
        const char* text;
        bool allowNoDate;
        // Goes to ValidateDateText as its second argument: true asks for the plain picker's rules,
        // false for the bound one's.
        bool plain;
        const char* expected;  // the date, or the message
    } cases[] = {
        {"15.03.2024", true, false, "15.03.2024"},
        {"31.02.2020", true, false, "'31.02.2020' is not a valid date"},
        {"31.02.2020", true, true, "'31.02.2020' is not a valid date"},
        {"  .  .    ", true, false, "(no date)"},  // the empty mask
        {"", true, false, "(no date)"},
        {"kein Datum", true, false, "(no date)"},
        // Without AllowNoDate the no-date text needs the check too, but an
        // empty text is not typed at all.
        {"kein Datum", false, false, "(no date)"},
        {"  .  .    ", false, false, "'  .  .    ' is not a valid date"},
        // Before 30.12.1899: the plain picker refuses it, the bound one takes it.
        {"01.01.1800", true, true, "Sie haben ein ungültiges Datum eingegeben."},
        {"01.01.1800", true, false, "01.01.1800"},
        {"30.12.1899", true, true, "(no date)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.plain ? " plain" : " bound") + (c.allowNoDate ? "" : " no empty"));
        const TDatePickerText text{c.text, "  .  .    ", "kein Datum", c.allowNoDate};
        std::string got;
        try {
            const TDateTime date = ValidateDateText(text, c.plain);
            // Day 0 of a TDateTime is 30.12.1899, so that typed date parses well and still ends as
            // "(no date)". Dates and messages share one string, so one expected column covers both
            // outcomes.
            got = date == 0 ? "(no date)" : DateToStr(date);
        } catch (const Exception& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(DatePickerRules, ThePlainPickerWantsADateWithoutAllowNoDate) {
    EXPECT_TRUE(ValidatePlainDate(0, true, "dtpAnfang"));
    // Day 45000 is 15.03.2023, a real date, so it passes although an empty one is not allowed
    // here.
    EXPECT_TRUE(ValidatePlainDate(45000, false, "dtpAnfang"));
    EXPECT_EQ(MessageOf<EConvertError>([] { ValidatePlainDate(0, false, "dtpAnfang"); }), "dtpAnfang must have a date!");
}

TEST_F(DatePickerRules, TheFollowersTextShowsAsDateOrAsUnreadable) {
    const TDatePickerShown hidden = DatePickerShown("####");
    EXPECT_TRUE(hidden.Unreadable);
    EXPECT_EQ(hidden.Date, 0);
    const TDatePickerShown dated = DatePickerShown("15.03.2024");
    EXPECT_FALSE(dated.Unreadable);
    EXPECT_EQ(DateToStr(dated.Date), "15.03.2024");
    EXPECT_TRUE(DatePickerShown("").Empty);
    EXPECT_EQ(MessageOf<EConvertError>([] { DatePickerShown("morgen"); }), "'morgen' is not a valid date");
}

TEST_F(DatePickerRules, WhatIsWrittenBack) {
    const TDateTime date = StrToDate("15.03.2024");
    struct Case {
        // The flags after the date are, in order: with a check box, checked, the empty mask, the
        // no-date text. The last one empties the result only without a check box; with a checked
        // box the date is still written.
        TDatePickerValue value;
        const char* written;
    } cases[] = {
        {{date, false, true, false, false}, "15.03.2024"},
        {{date, true, true, false, false}, "15.03.2024"},
        {{date, true, false, false, false}, ""},   // check box cleared
        {{date, false, true, true, false}, ""},    // the empty mask
        {{0, false, true, false, false}, ""},
        {{date, false, true, false, true}, ""},    // the no-date text without check box
        {{date, true, true, false, true}, "15.03.2024"},
        {{StrToDate("01.01.1800"), false, true, false, false}, "01.01.1800"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DatePickerWriteBack(cases[i].value), cases[i].written);
    }
}

}  // namespace
