// The shared helpers of business code: durations as text and back, amounts
// rounded to a currency's step, report periods, order indexes and texts
// with expressions.
#include <gtest/gtest.h>

#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/ObjectValues.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/tests/SystemSpace.h"
#include "kern/KernMultiLink.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

TEST(BusinessHelpers, MinutesAsTextAndBack) {
    SetFormatSettings(SwissGermanFormatSettings());
    struct FormatCase {
        int32_t Mode;
        double Minutes;
        const char* Text;
    };
    // Mode 3 writes hours and minutes, with part of a minute as hundredths (90.5 gives 1:30.50);
    // mode 4 writes decimal hours, so -45 becomes -0.75; mode 2 writes plain minutes. Mode 7 gives
    // an empty text.
    for (const FormatCase& c : {FormatCase{3, 90, "1:30"}, FormatCase{3, -45, "-0:45"}, FormatCase{3, 90.5, "1:30.50"},
                                FormatCase{3, 5, "0:05"}, FormatCase{4, 90, "1.50"}, FormatCase{4, -45, "-0.75"},
                                FormatCase{2, 90, "90"}, FormatCase{7, 90, ""}})
        EXPECT_EQ(FormatMinutes(c.Mode, c.Minutes), c.Text) << c.Mode << " " << c.Minutes;

    struct ParseCase {
        const char* Text;
        int32_t Mode;
        int32_t RoundUnit;
        int32_t Minutes;
    };
    // A single digit after the colon counts as tens of minutes: 1:5 is 60 + 50 = 110, while 1:05
    // is 65. A number without a colon is hours in mode 3 but minutes in mode 2. Rounding goes to
    // the nearest multiple of the unit, so 67 with unit 15 gives 60 and 90.5 with unit 1 gives 91.
    for (const ParseCase& c : {ParseCase{"1:5", 3, 1, 110}, ParseCase{"1:05", 3, 1, 65}, ParseCase{"1:07", 3, 15, 60},
                               ParseCase{"-1:30", 3, 1, -90}, ParseCase{"2", 3, 1, 120}, ParseCase{"1:30.50", 3, 1, 91},
                               ParseCase{" ", 3, 1, 0}, ParseCase{"1.5", 4, 1, 90}, ParseCase{"95", 2, 1, 95},
                               ParseCase{"95", 9, 1, 95}, ParseCase{"1:5", 1, 1, 110}})
        EXPECT_EQ(StrToMinutes(c.Text, c.Mode, 1, c.RoundUnit), c.Minutes) << c.Text << " mode " << c.Mode;
    // Letters in place of the hours raise an error, whereas the blank text above reads as 0.
    EXPECT_THROW(StrToMinutes("x:10", 3, 1, 1), EConvertError);
}

// The minutes of a text fit the integer the helpers answer, rounded or not;
// anything beyond is refused as a text that gives no integer.
TEST(BusinessHelpers, MinutesBeyondTheRangeAreRefused) {
    SetFormatSettings(SwissGermanFormatSettings());
    struct Case {
        const char* Text;
        int32_t Mode;
        int32_t RoundUnit;  // -1: no rounding
        int32_t Minutes;    // when the text is read
        bool Refused;
    };
    // The limits are exact: 35791394 hours and 7 minutes are 2147483640 + 7, the largest int32_t,
    // while 35791395 hours make 2147483700. The range is checked after rounding too: 2147483645 is
    // a multiple of 5 and stays, but 2147483647 with unit 10 would become 2147483650.
    const Case cases[] = {
        {"2147483647", 2, -1, 2147483647, false},
        {"-2147483648", 2, -1, -2147483647 - 1, false},
        {"2147483645", 2, 5, 2147483645, false},
        {"2147483647", 2, 10, 0, true},  // the next multiple lies beyond
        {"2147483648", 2, -1, 0, true},
        {"1e19", 2, 5, 0, true},
        {"-1e19", 2, 5, 0, true},
        {"1e300", 4, 1, 0, true},
        {"35791394:07", 3, 1, 2147483647, false},
        {"35791395", 3, 1, 0, true},
        {"1e307", 3, 5, 0, true},  // hours beyond every range
        {"9999999999999999999999:00", 3, 15, 0, true},
    };
    for (const Case& c : cases) {
        if (c.Refused) {
            // The message quotes the text as it was passed in, not the minutes computed from it.
            EXPECT_EQ(MessageOf<EConvertError>([&] { StrToMinutes(c.Text, c.Mode, 1, c.RoundUnit); }),
                      Format("'%s' is not a valid integer value", {c.Text}))
                << c.Text << " mode " << c.Mode;
        } else {
            EXPECT_EQ(StrToMinutes(c.Text, c.Mode, 1, c.RoundUnit), c.Minutes) << c.Text << " mode " << c.Mode;
        }
    }
}

TEST(BusinessHelpers, ClockTextsAsTimesOfDay) {
    SetFormatSettings(SwissGermanFormatSettings());
    // The whole part is hours, the first two decimals minutes.
    struct Case {
        const char* Text;
        double Hours;
    };
    // One digit after the colon means tens here too, so 8:5 is ten to nine; the third digit of
    // 9:059 is dropped. Blanks around the text are ignored, and an empty text gives midnight.
    for (const Case& c : {Case{"8:30", 8.5}, Case{"8:5", 8 + 50.0 / 60}, Case{"8:05", 8 + 5.0 / 60}, Case{"0:00", 0},
                          Case{"23:59", 23 + 59.0 / 60}, Case{" 7:15 ", 7.25}, Case{"12", 12}, Case{"9:059", 9 + 5.0 / 60},
                          Case{"", 0}})
        EXPECT_NEAR(ClockTextToTime(c.Text), c.Hours / 24, 1e-9) << c.Text;
}

TEST(BusinessHelpers, PreviousPeriods) {
    const TDateTime date = EncodeDate(2021, 2, 15);
    struct Case {
        int32_t Kind;
        TDateTime From, To;
    };
    // Kinds 1 to 4 are month, quarter, half-year and year. The answer is the last whole period
    // before the one that holds the date, so 15 February gives October to December as its quarter.
    // The end is the last day itself, not the day after.
    for (const Case& c : {Case{1, EncodeDate(2021, 1, 1), EncodeDate(2021, 1, 31)},
                          Case{2, EncodeDate(2020, 10, 1), EncodeDate(2020, 12, 31)},
                          Case{3, EncodeDate(2020, 7, 1), EncodeDate(2020, 12, 31)},
                          Case{4, EncodeDate(2020, 1, 1), EncodeDate(2020, 12, 31)}}) {
        TDateTime from = 0, to = 0;
        EXPECT_TRUE(GetPreviousPeriod(c.Kind, from, to, date));
        EXPECT_EQ(from, c.From) << c.Kind;
        EXPECT_EQ(to, c.To) << c.Kind;
    }
    // Kind 0 answers false and kind 9 true, yet neither touches the dates: the start values 1 and
    // 2 are still there after both calls.
    TDateTime from = 1, to = 2;
    EXPECT_FALSE(GetPreviousPeriod(0, from, to, date));
    EXPECT_TRUE(GetPreviousPeriod(9, from, to, date));
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 2);
}

TEST(BusinessHelpers, SettingsDecideRoundingOfMinutesAndAmounts) {
    SystemSpace space;
    SetFormatSettings(SwissGermanFormatSettings());
    // The settings supply the arguments left out below: without a rounding unit StrToMinutes takes
    // 15 from here, so 67 minutes become 60.
    space.Setting<TIntegerProperty>("RundenMinuten")->PropertyValueMember()->SetAsInteger(15);
    space.Setting<TIntegerProperty>("AnzeigeMinuten")->PropertyValueMember()->SetAsInteger(1);
    auto* nearest = space.Setting<TBooleanProperty>("CurrencyRoundToNearest");
    nearest->PropertyValueMember()->SetAsBoolean(true);

    EXPECT_EQ(StrToMinutes("1:07", 3), 60);
    EXPECT_EQ(StrToMinutes("1:30", 1), 90);
    EXPECT_EQ(FormatMinutes(1, 75), "1:15");
    // With true a started unit counts in full: 61 goes up to 75, while 60 is already a multiple
    // and stays.
    EXPECT_EQ(RoundMinutes(true, 61), 75);
    EXPECT_EQ(RoundMinutes(true, 60), 60);
    EXPECT_EQ(RoundMinutes(false, 67), 60);

    // Without a currency the step is 0.05.
    const Currency amount = Currency::FromScaled(10250);  // 1.025
    // Scaled counts ten-thousandths, so the step is 500 and 10250 is 20.5 steps. With the setting
    // on, a half goes away from zero: 21 steps, or -21 for the negative amount.
    EXPECT_EQ(RoundToCurrency(nullptr, nullptr, amount).Scaled, 10500);
    EXPECT_EQ(RoundToCurrency(nullptr, nullptr, Currency::FromScaled(-10250)).Scaled, -10500);
    // With the setting off, a half goes to the even step: 20.5 becomes 20, which gives 10000.
    nearest->PropertyValueMember()->SetAsBoolean(false);
    EXPECT_EQ(RoundToCurrency(nullptr, nullptr, amount).Scaled, 10000);
    EXPECT_EQ(RoundToCurrency(nullptr, nullptr, Currency::FromScaled(10750)).Scaled, 11000);  // 21.5 steps: 22
    // A currency's own step, and the lead currency's when none is given.
    auto* chf = space.New<TWaehrung>();
    chf->RoundStepMember()->SetAsCurrency(Currency::FromScaled(1000));
    // The currency is its own lead currency, so the call without a currency finds its step of
    // 1000: 12600 gives 13000, where the default step of 500 would give 12500.
    chf->SetLeitwaehrungObject(chf);
    EXPECT_EQ(RoundToCurrency(chf, nullptr, Currency::FromScaled(12345)).Scaled, 12000);
    EXPECT_EQ(RoundToCurrency(nullptr, nullptr, Currency::FromScaled(12600)).Scaled, 13000);
    // A step of zero cannot divide an amount, so 0.05 applies again: 12600 is 25.2 steps and gives
    // 12500.
    chf->RoundStepMember()->SetAsCurrency(Currency::FromScaled(0));
    EXPECT_EQ(RoundToCurrency(chf, nullptr, Currency::FromScaled(12600)).Scaled, 12500);
}

TEST(BusinessHelpers, OrderIndexesOfAGridsColumns) {
    SystemSpace space;
    auto* grid = space.New<TGridDef>();
    std::vector<TGridColDef*> cols;
    for (int i = 0; i < 3; ++i) {
        auto* col = space.New<TGridColDef>();
        col->OrderIdxMember()->SetAsInteger(2 - i);  // listed in reverse order
        col->SetgriddefObject(grid);
        cols.push_back(col);
    }
    TKernObjectList* list = grid->gridcolsMember();
    EXPECT_EQ(GetNextOrderIdx(list, "OrderIdx"), 3);
    // Moving the first column in order (index 0) one place on.
    IncOrderIdx(list, cols[2], 1, "OrderIdx");
    // The neighbours swap their indexes, which keeps the numbers free of gaps and duplicates.
    EXPECT_EQ(cols[2]->OrderIdxMember()->GetAsInteger(), 1);
    EXPECT_EQ(cols[1]->OrderIdxMember()->GetAsInteger(), 0);
    EXPECT_EQ(cols[0]->OrderIdxMember()->GetAsInteger(), 2);
    IncOrderIdx(list, cols[0], 1, "OrderIdx");  // past the end: nothing changes
    EXPECT_EQ(cols[0]->OrderIdxMember()->GetAsInteger(), 2);
    // The positions count by order index, not by creation: cols[0], now last at 2, goes to the
    // front and the others move back one place in their former sequence.
    MoveAndRenumOrderIdx(list, 2, 0, "OrderIdx");
    EXPECT_EQ(cols[0]->OrderIdxMember()->GetAsInteger(), 0);
    EXPECT_EQ(cols[1]->OrderIdxMember()->GetAsInteger(), 1);
    EXPECT_EQ(cols[2]->OrderIdxMember()->GetAsInteger(), 2);
    // A text attribute is refused, and the message spells its name as the class does, not as the
    // caller did.
    EXPECT_EQ(MessageOf<Exception>([&] { GetNextOrderIdx(list, "Expression"); }),
              "GetNextOrderIdx: wrong Attribute type TxonString in TGridColDef.expression.");
    TKernObjectList* empty = space.New<TGridDef>()->gridcolsMember();
    // An empty list starts at 1, although the columns above began at 0.
    EXPECT_EQ(GetNextOrderIdx(empty, "OrderIdx"), 1);
}

// Records the events of what it was subscribed to.
class Recorder : public TKernSubscriber {
public:
    void Receive(TObject*, int32_t sentEvent, int32_t) override { events.push_back(sentEvent); }
    std::vector<int32_t> events;
};

TEST(BusinessHelpers, ALinkMarkedCurrentKeepsWhatIsInMemory) {
    SystemSpace space;
    auto* grid = space.New<TGridDef>();
    for (int i = 0; i < 2; ++i) space.New<TGridColDef>()->SetgriddefObject(grid);
    space.Save();
    const int32_t id = KernDbValueOf(grid->GetId());
    space.Reopen();

    // Not yet fetched: it counts as loaded, holding nothing, and nobody has
    // read it to be told.
    auto* stored = static_cast<TGridDef*>(space.Load(id));
    TKernMultiLink* cols = stored->gridcolsMember();
    Recorder unread;
    cols->AddSubscription(&unread, KernEventSet({EventItemAdded, EventValueChanged}), RequestReevaluate);
    // Marking before the first read skips the fetch: the two saved columns stay in the database
    // and Count answers 0.
    MarkLinkCurrent(cols);
    EXPECT_EQ(cols->GetDbFetchState(), KernFetchCurrent);
    EXPECT_EQ(cols->Count(), 0);
    EXPECT_TRUE(unread.events.empty());

    // Current: its readers hear of the change.
    auto* col = space.New<TGridColDef>();
    col->SetgriddefObject(stored);
    ASSERT_EQ(cols->Count(), 1);
    // Subscribed after the column was added, so the event recorded comes from the marking alone.
    Recorder reader;
    cols->AddSubscription(&reader, KernEventSet({EventItemAdded, EventValueChanged}), RequestReevaluate);
    MarkLinkCurrent(cols);
    // A multi link announces the marking as an added item although its count stays the same; the
    // single link below announces a changed value.
    EXPECT_EQ(reader.events, std::vector<int32_t>{EventItemAdded});
    EXPECT_EQ(cols->Count(), 1);
    TKernSingleLink* owner = col->griddefMember();
    owner->GetKernObject();
    Recorder single;
    owner->AddSubscription(&single, KernEventSet({EventItemAdded, EventValueChanged}), RequestReevaluate);
    MarkLinkCurrent(owner);
    EXPECT_EQ(single.events, std::vector<int32_t>{EventValueChanged});
    EXPECT_EQ(owner->GetKernObject(), stored);

    // A derived link derives again and subscribes anew.
    auto* user = space.New<TProjektbearbeiter>();
    TKernLink* roots = user->RootEintraegeMember();
    // Reading derives the link first, so that there is a derivation for the marking to invalidate.
    roots->GetCount();
    ASSERT_TRUE(roots->GetIsDerived());
    MarkLinkCurrent(roots);
    EXPECT_EQ(roots->GetDeriverState(), KernDeriverSubscriptionsOutOfDate);
}

TEST(BusinessHelpers, ValuesNamesAndColours) {
    // Weekdays count from 1 for Monday to 7 for Sunday; a number or code without a name gives an
    // empty text rather than an error.
    EXPECT_EQ(WeekdayName(1), "Montag");
    EXPECT_EQ(WeekdayName(8), "");
    EXPECT_EQ(MonthName(3), "März");
    EXPECT_EQ(ShortWeekdayName(7), "tag_SO");
    EXPECT_EQ(KommMittelKindName("M"), "mobile");
    EXPECT_EQ(KommMittelKindName("X"), "");
    EXPECT_TRUE(IsValidColorText("clTransparent"));
    EXPECT_TRUE(IsValidColorText("clRed"));
    EXPECT_TRUE(IsValidColorText("12345"));
    EXPECT_FALSE(IsValidColorText("rot"));
    // Transparent is answered as white. Red is 0x0000FF because the red part sits in the lowest
    // byte.
    EXPECT_EQ(StrToColorSafe("clTransparent"), 0xFFFFFF);
    EXPECT_EQ(StrToColorSafe("clRed"), 0x0000FF);
}

// An object variant carries a handle of the object's id: it names the object
// while its space lives, and nothing once the space is freed, not even when
// a later space holds objects again.
TEST(BusinessHelpers, ObjectHandlesGoWithTheirObjectSpace) {
    // Declared outside the block so that the handle outlives the space it came from.
    Variant gone;
    {
        BusinessSpace space;
        auto* language = space.New<TLanguage>("Language");
        gone = ObjectToVariant(language);
        EXPECT_EQ(ObjectToVariant(language).AsInt64(), gone.AsInt64());
        ASSERT_EQ(VariantToObject(gone), language);
    }
    EXPECT_EQ(VariantToObject(gone), nullptr);

    BusinessSpace next;
    // An object of the same class in a later space is the case where a reused handle would name
    // the wrong object.
    auto* language = next.New<TLanguage>("Language");
    const Variant carried = ObjectToVariant(language);
    EXPECT_NE(carried.AsInt64(), gone.AsInt64());
    EXPECT_EQ(VariantToObject(carried), language);
    EXPECT_EQ(VariantToObject(gone), nullptr);
    EXPECT_EQ(VariantToObject(ObjectToVariant(nullptr)), nullptr);
}

}  // namespace
}  // namespace kalmor::test
