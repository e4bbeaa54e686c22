/*
 * Checks the attribute value classes by writing a value through a typed setter, a text or a
 * stream, then reading it back, comparing it or catching the exact error message. Attributes taken
 * from werte by member name follow that member's null rule and length limit, while free-standing
 * ones have no member to restrict them, so the same call can end differently on the two.
 * Representation 1 is the value as text or bytes, and representation 2 is the content type of a
 * blob. Steps within a test build on each other, since later expectations often rely on the value
 * an earlier step left behind.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "testing/kern/AttributeSpace.h"
#include "kern/KernAttributes.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernValueSet.h"
#include "kern/KernRegistries.h"
#include "platform/LocaleText.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class Attributes : public WerteSpace {};

}  // namespace

// ---- whole numbers ----

TEST_F(Attributes, RangedIntegersRefuseValuesOutsideTheirRangeAndKeepTheOldValue) {
    // The name is also the expected prefix of the error message, so it must match the class
    // exactly. The limits are int32_t and the loop computes lo - 1 and hi + 1, so a row with the
    // full 32-bit range would overflow.
    struct Case {
        TKernAttribute* attribute;
        const char* name;
        int32_t lo, hi;
    } cases[] = {
        {Free<TBAByte>(), "TBAByte", 0, 255},
        {Free<TBAShortInt>(), "TBAShortInt", -128, 127},
        {Free<TBASmallInt>(), "TBASmallInt", -32768, 32767},
        {Free<TBAWord>(), "TBAWord", 0, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table holds base pointers, so this cast is valid only while each row's class derives
        // from TBAInteger.
        auto* a = static_cast<TBAInteger*>(c.attribute);
        a->SetAsInteger(c.lo);
        EXPECT_EQ(a->GetAsInteger(), c.lo);
        a->SetAsInteger(c.hi);
        // The value is at hi when both refused writes are tried. For TBAByte these are -1 and 256,
        // and 255 must remain after each.
        for (int32_t outside : {c.lo - 1, c.hi + 1}) {
            EXPECT_EQ(MessageOf<EKern>([&] { a->SetAsInteger(outside); }),
                      Format("%s: Value outside range, range is %d to %d. Attempted to set %d",
                             {c.name, c.lo, c.hi, outside}));
            EXPECT_EQ(a->GetAsInteger(), c.hi);
            EXPECT_FALSE(a->ValidateString(std::to_string(outside), 1));
        }
        EXPECT_TRUE(a->ValidateString(std::to_string(c.lo), 1));
        EXPECT_TRUE(a->ValidateString("", 1));
    }
    // The literal text pins the message itself, independent of how Format builds the expectation
    // in the loop.
    auto* byte = Free<TBAByte>();
    EXPECT_EQ(MessageOf<EKern>([&] { byte->SetAsInteger(256); }),
              "TBAByte: Value outside range, range is 0 to 255. Attempted to set 256");
    auto* plain = Free<TBAInteger>();
    plain->SetAsInteger(INT32_MIN);
    EXPECT_EQ(plain->GetAsInteger(), INT32_MIN);
}

TEST_F(Attributes, IntegerTextsAndEmptyTextByNullRule) {
    auto* zahl = Member<TBAInteger>(werte, "zahl");      // allows null
    auto* anzahl = Member<TBAInteger>(werte, "anzahl");  // does not
    // Blanks around the number are accepted on input but not kept: " -42 " reads back as "-42".
    zahl->SetStringRepresentation(1, " -42 ");
    EXPECT_EQ(zahl->GetAsInteger(), -42);
    EXPECT_EQ(zahl->GetStringRepresentation(1), "-42");
    zahl->SetStringRepresentation(1, "");
    EXPECT_TRUE(zahl->IsNull());
    EXPECT_EQ(zahl->GetStringRepresentation(1), "");
    // Reading a null integer raises instead of giving 0, so callers have to ask IsNull first.
    EXPECT_THROW(zahl->GetAsInteger(), EKernAccessNullValue);
    // Starting from 7 shows that empty text really writes 0 where null is forbidden, rather than
    // leaving the old value alone.
    anzahl->SetAsInteger(7);
    anzahl->SetStringRepresentation(1, "");
    EXPECT_FALSE(anzahl->IsNull());
    EXPECT_EQ(anzahl->GetAsInteger(), 0);
    EXPECT_THROW(anzahl->SetStringRepresentation(1, "7a"), EConvertError);
    EXPECT_EQ(anzahl->GetAsInteger(), 0);
    EXPECT_EQ(MessageOf<EKern>([&] { anzahl->GetStringRepresentation(2); }),
              "TBAInteger.GetStringRepresentation: Representation 2 not supported");
    // The character check sees one character without its context, so it refuses a blank although
    // the setter tolerates blanks around a whole number.
    for (char32_t c : {U'+', U'-', U'0', U'9'}) EXPECT_TRUE(anzahl->ValidateCharacter(c, 1));
    for (char32_t c : {U'a', U'.', U' ', U'\''}) EXPECT_FALSE(anzahl->ValidateCharacter(c, 1));
    EXPECT_EQ(anzahl->GetAsVariant().Kind(), VarKind::Int32);
}

// ---- text ----

TEST_F(Attributes, StringsChangeOnAnyDifferenceButCompareInTheLocale) {
    auto* a = Member<TBAString>(werte, "text");
    auto* b = Free<TBAString>();
    EventCounter events;
    a->DefaultSubscribe(&events, RequestReevaluate);
    // The first call changes the value and sends one event; the second sets an equal text and must
    // send none, which leaves the count at 1.
    a->SetAsString("Müller");
    a->SetAsString("Müller");
    EXPECT_EQ(events.count, 1);
    a->SetAsString("müller");  // only the case differs: still a change
    EXPECT_EQ(events.count, 2);
    // The two locale comparisons treat ü and Ü as equal, ctAsString respects case, and ctAsText
    // folds only the ASCII letters. "MüLLER" therefore matches "müller" under ctAsText further
    // down, because its ü is already identical.
    b->SetAsString("MÜLLER");
    EXPECT_EQ(a->CompareToAs(ctDefault, b), 0);
    EXPECT_EQ(a->CompareToAs(ctAsAnsiText, b), 0);
    EXPECT_NE(a->CompareToAs(ctAsString, b), 0);
    EXPECT_NE(a->CompareToAs(ctAsText, b), 0);  // only A to Z fold by character code
    b->SetAsString("MüLLER");
    EXPECT_EQ(a->CompareToAs(ctAsText, b), 0);
    b->SetAsString("Maier");
    EXPECT_GT(a->CompareToAs(ctDefault, b), 0);
    EXPECT_THROW(a->CompareToAs(ctAsDate, b), EKern);
    EXPECT_EQ(MessageOf<EKern>([&] { a->CompareToAs(ctDefault, Free<TBAInteger>()); }),
              "TBAString: Comparetype 'ctDefault' not supported when comparing to TKernDirectElement");
    // The model length limits what ValidateString accepts; a free-standing string has none.
    EXPECT_TRUE(a->ValidateString("1234567890", 1));
    // The member's limit is 10 characters: ten digits pass above, and eleven fail here.
    EXPECT_FALSE(a->ValidateString("12345678901", 1));
    EXPECT_TRUE(b->ValidateString(std::string(1000, 'x'), 1));
    EXPECT_EQ(MessageOf<EKern>([&] { a->Assign(nullptr); }), "TBAString: Cannot assign nil");
    EXPECT_EQ(MessageOf<EKern>([&] { a->Assign(Free<TBAInteger>()); }), "TBAString: Cannot assign a TBAInteger");
}

TEST_F(Attributes, ACopyIsImmutableAndNamesTheNewValueInTheError) {
    auto* a = Member<TBAString>(werte, "text");
    a->SetAsString("alt");
    // The caller owns the copy and deletes it at the end. The EXPECT checks in between do not
    // leave the test when they fail, so the delete is still reached.
    auto* copy = static_cast<TBAString*>(a->CreateCopy());
    EXPECT_EQ(copy->GetAsString(), "alt");
    EXPECT_EQ(MessageOf<EKern>([&] { copy->SetAsString("neu"); }),
              "TBAString: Tried to change the value of an immutable element from 'alt' to 'neu'");
    delete copy;
}

// ---- floating point and money ----

TEST_F(Attributes, FloatAndCurrencyTextsFollowTheLocale) {
    auto* faktor = Member<TBAFloat>(werte, "faktor");
    auto* betrag = Member<TBACurrency>(werte, "betrag");
    faktor->SetStringRepresentation(1, "1.25");
    EXPECT_EQ(faktor->GetAsFloat(), 1.25);
    EXPECT_EQ(faktor->GetStringRepresentation(1), "1.25");
    EXPECT_THROW(faktor->SetStringRepresentation(1, "1,25"), EConvertError);
    betrag->SetStringRepresentation(1, "12.");  // trailing decimal separator
    // Scaled counts ten-thousandths, so 12 is stored as 120000. The text form drops the unused
    // decimals and the separator.
    EXPECT_EQ(betrag->GetAsCurrency().Scaled, 120000);
    EXPECT_EQ(betrag->GetStringRepresentation(1), "12");
    // Validation accepts group apostrophes that SetStringRepresentation refuses below, so for this
    // kind a positive answer does not promise that the text can be set.
    EXPECT_TRUE(betrag->ValidateString("1'234'567.50", 1));
    EXPECT_FALSE(betrag->ValidateString("1.2.3", 1));
    EXPECT_TRUE(betrag->ValidateCharacter(U'\'', 1));
    EXPECT_FALSE(faktor->ValidateCharacter(U'\'', 1));
    EXPECT_THROW(betrag->SetStringRepresentation(1, "1'234.50"), EConvertError);  // only the xon kind strips groups
    betrag->SetStringRepresentation(1, "");
    EXPECT_TRUE(betrag->IsNull());
}

TEST_F(Attributes, CurrencyIsExactToFourDecimals) {
    auto* a = Free<TBACurrency>();
    a->SetStringRepresentation(1, "0.1");
    auto* b = Free<TBACurrency>();
    b->SetStringRepresentation(1, "0.2");
    // The sum is made on the scaled integers, 1000 + 2000 = 3000, which prints as exactly "0.3".
    // Adding 0.1 and 0.2 as binary doubles would not give exactly 0.3.
    a->SetAsCurrency(Currency{a->GetAsCurrency().Scaled + b->GetAsCurrency().Scaled});
    EXPECT_EQ(a->GetStringRepresentation(1), "0.3");
    // This is the lowest amount a 64-bit count of ten-thousandths can hold. A double has too few
    // digits for it, so the text must be converted without passing through one.
    a->SetStringRepresentation(1, "-922337203685477.5808");
    EXPECT_EQ(a->GetAsCurrency().Scaled, INT64_MIN);
    // 1.00005 is 10000.5 ten-thousandths, and the expected result is 10001.
    a->SetAsFloat(1.00005);  // rounded to the nearest ten-thousandth
    EXPECT_EQ(a->GetAsCurrency().Scaled, 10001);
    a->SetAsInteger(3);
    EXPECT_EQ(a->GetAsCurrency().Scaled, 30000);
    EXPECT_EQ(a->GetAsVariant().Kind(), VarKind::Currency);
    // A float compared with a currency of equal amount is equal; a currency
    // takes a float's amount rounded.
    auto* f = Free<TBAFloat>();
    f->SetAsFloat(3.0);
    // Both directions are checked because the element on the left carries out the comparison, here
    // once the float and once the currency.
    EXPECT_EQ(f->CompareToAs(ctDefault, a), 0);
    EXPECT_EQ(a->CompareToAs(ctDefault, f), 0);
    // 2.12345 is 21234.5 ten-thousandths, so the currency takes 21235, that is 2.1235, which is
    // also why it compares greater than the integer 2 below.
    f->SetAsFloat(2.12345);
    a->Assign(f);
    EXPECT_EQ(a->GetAsCurrency().Scaled, 21235);
    auto* i = Free<TBAInteger>();
    i->SetAsInteger(2);
    EXPECT_GT(a->CompareToAs(ctDefault, i), 0);
    EXPECT_THROW(i->Assign(a), EKern);  // integers take integers only
    f->Assign(i);
    EXPECT_EQ(f->GetAsFloat(), 2.0);
}

// ---- points in time ----

TEST_F(Attributes, DatesCountDaysSince30December1899AndRoundTripTheirTexts) {
    auto* datum = Member<TBADate>(werte, "datum");
    auto* termin = Member<TBADateTime>(werte, "termin");
    auto* zeit = Member<TBATime>(werte, "zeit");
    datum->SetStringRepresentation(1, "01.01.2000");
    EXPECT_EQ(datum->GetAsDate(), 36526);
    EXPECT_EQ(datum->GetStringRepresentation(1), "01.01.2000");
    // The day count starts here, so this date is day 0 with no time part.
    datum->SetStringRepresentation(1, "30.12.1899");
    EXPECT_EQ(datum->GetAsDateTime(), 0);

    termin->SetStringRepresentation(1, "15.12.2026 13:05:30");
    // The whole part is the day and the fraction is the time: 13:05:30 is 47130 of 86400 seconds.
    // The fraction has no exact binary form, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(termin->GetAsDateTime(), 46371 + (13 * 3600 + 5 * 60 + 30) / 86400.0);
    EXPECT_EQ(termin->GetAsDate(), 46371);
    EXPECT_EQ(termin->GetStringRepresentation(1), "15.12.2026");  // the default text shows the date
    EXPECT_EQ(DateTimeToStr(termin->GetAsDateTime()), "15.12.2026 13:05:30");
    zeit->SetStringRepresentation(1, "13:05:30");
    EXPECT_EQ(zeit->GetStringRepresentation(1), "13:05:30");
    // Writing the default text back loses the time of day, because that text shows only the date.
    // The value falls to exactly 46371, midnight.
    termin->SetStringRepresentation(1, termin->GetStringRepresentation(1));
    EXPECT_EQ(termin->GetAsDateTime(), 46371);
    EXPECT_EQ(termin->GetAsVariant().Kind(), VarKind::DateTime);
}

TEST_F(Attributes, ADateTextThatIsNotADateRaisesAndKeepsTheValue) {
    auto* datum = Member<TBADate>(werte, "datum");
    auto* termin = Member<TBADateTime>(werte, "termin");
    auto* zeit = Member<TBATime>(werte, "zeit");
    // Known values are set first so that each failed write below can be shown to leave them
    // untouched.
    datum->SetAsDate(36526);
    termin->SetAsDateTime(36526.5);
    zeit->SetAsTime(0.25);
    EXPECT_EQ(MessageOf<EConvertError>([&] { datum->SetStringRepresentation(1, "31.02.2000"); }),
              "'31.02.2000' is not a valid date");
    EXPECT_EQ(datum->GetAsDate(), 36526);
    EXPECT_THROW(termin->SetStringRepresentation(1, "morgen"), EConvertError);
    EXPECT_EQ(termin->GetAsDateTime(), 36526.5);
    EXPECT_THROW(zeit->SetStringRepresentation(1, "25:00"), EConvertError);
    EXPECT_EQ(zeit->GetAsTime(), 0.25);
    // Empty text makes a date null only where null is allowed.
    EXPECT_EQ(MessageOf<EKern>([&] { datum->SetStringRepresentation(1, ""); }),
              "TBADate.SetToNull: Null value not allowed for attribute");
    termin->SetStringRepresentation(1, "");
    EXPECT_TRUE(termin->IsNull());
    EXPECT_FALSE(datum->ValidateString("", 1));
    EXPECT_TRUE(termin->ValidateString("", 1));
    // This is the day before day 0, and the date check refuses it.
    EXPECT_FALSE(datum->ValidateString("29.12.1899", 1));
    EXPECT_TRUE(datum->ValidateString("1.3.2026", 1));
    EXPECT_TRUE(termin->ValidateCharacter(U' ', 1));
    EXPECT_FALSE(datum->ValidateCharacter(U':', 1));
    EXPECT_TRUE(zeit->ValidateCharacter(U':', 1));
}

TEST_F(Attributes, DateKindsAssignAndCompareTheirOwnPart) {
    auto* datum = Member<TBADate>(werte, "datum");
    auto* termin = Member<TBADateTime>(werte, "termin");
    auto* zeit = Member<TBATime>(werte, "zeit");
    // 36526.75 is 18:00 on 1 January 2000. The date takes the whole part on assignment, and the
    // time takes the fraction 0.75.
    termin->SetAsDateTime(36526.75);
    datum->Assign(termin);
    zeit->Assign(termin);
    EXPECT_EQ(datum->GetAsDateTime(), 36526);
    EXPECT_DOUBLE_EQ(zeit->GetAsDateTime(), 0.75);
    EXPECT_EQ(datum->CompareToAs(ctDefault, termin), 0);  // a date compares days
    EXPECT_EQ(zeit->CompareToAs(ctDefault, termin), 0);   // a time compares times of day
    // Seen from the date-time, the default comparison uses the full value, so 36526.75 is greater
    // than 36526. With ctAsDate the fraction is ignored and the two are equal.
    EXPECT_GT(termin->CompareToAs(ctDefault, datum), 0);
    EXPECT_EQ(termin->CompareToAs(ctAsDate, datum), 0);
    EXPECT_THROW(datum->CompareToAs(ctAsTime, termin), EKern);
    termin->SetToNull();
    EXPECT_LT(termin->CompareToAs(ctDefault, datum), 0);  // a null side is smaller
}

// ---- binary data ----

TEST_F(Attributes, BlobsGiveTheirBytesAndRaiseWhenNull) {
    auto* bild = Member<TBABlob>(werte, "bild");
    auto* anhang = Member<TBABlobContent>(werte, "anhang");
    // The explicit length is needed because the first byte is zero; without it the string would
    // end there and be empty.
    std::string bytes("\x00\x01\xff\x7f", 4);
    bild->SetStringRepresentation(1, bytes);
    EXPECT_EQ(bild->GetStringRepresentation(1), bytes);
    bild->SetStringRepresentation(2, "image/png");  // plain blobs keep no content type
    EXPECT_EQ(bild->GetStringRepresentation(2), "");
    anhang->SetStringRepresentation(1, "%PDF");
    anhang->SetStringRepresentation(2, "application/pdf");
    EXPECT_EQ(anhang->GetStringRepresentation(2), "application/pdf");
    auto* copy = Free<TBABlobContent>();
    copy->Assign(anhang);
    EXPECT_EQ(copy->GetStringRepresentation(2), "application/pdf");
    anhang->SetToNull();
    // InternalBytes gives an empty string for a null blob where representation 1 raises, so it
    // cannot tell null from empty.
    EXPECT_EQ(anhang->InternalBytes(), "");
    EXPECT_EQ(MessageOf<EKernAccessNullValue>([&] { anhang->GetStringRepresentation(1); }),
              "TBABlobContent: Attempt to access Value of Attribute that is null");
    EXPECT_EQ(anhang->GetStringRepresentation(2), "");
}

TEST_F(Attributes, BlobStreamsReadWriteSeekAndSignalOnRelease) {
    auto* bild = Member<TBABlob>(werte, "bild");
    EventCounter events;
    bild->DefaultSubscribe(&events, RequestReevaluate);
    {
        // The inner block ends the stream's life before the event count and the stored bytes are
        // checked.
        auto s = bild->CreateBlobStream(1);
        EXPECT_EQ(s->Write("Hallo Welt", 10), 10);
        // Four back from the end of ten bytes is position 6, so "Bern" overwrites "Welt" and the
        // length stays 10.
        s->Seek(-4, TKernBlobStream::soEnd);
        EXPECT_EQ(s->Write("Bern", 4), 4);
        s->Seek(-2, TKernBlobStream::soBeginning);
        EXPECT_EQ(s->Write("x", 1), 0);  // negative positions write nothing
        EXPECT_EQ(events.count, 0);      // the change is signalled on release
    }
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(bild->GetStringRepresentation(1), "Hallo Bern");
    {
        // Mode 2 opens the existing bytes for reading and changing, whereas mode 1 starts from
        // empty content. The zeroed buffer terminates the four bytes read, as EXPECT_STREQ
        // requires.
        auto s = bild->CreateBlobStream(2);
        char buf[16] = {};
        s->Seek(6, TKernBlobStream::soBeginning);
        EXPECT_EQ(s->Read(buf, 16), 4);
        EXPECT_STREQ(buf, "Bern");
        // Reading to the end left the position at 10. Cutting the size to 5 pulls it back to the
        // new end.
        s->SetSize(5);
        EXPECT_EQ(s->GetPosition(), 5);
        s->Close();
    }
    EXPECT_EQ(bild->GetStringRepresentation(1), "Hallo");
    // Writing nothing leaves a blob that allows null empty and null; one that
    // does not stays empty and not null.
    bild->CreateBlobStream(1)->Close();
    EXPECT_TRUE(bild->IsNull());
    // Mode 0 needs an existing value, so opening it on a null blob raises at once.
    EXPECT_THROW(bild->CreateBlobStream(0), EKernAccessNullValue);
    auto* pflicht = Member<TBABlob>(werte, "pflichtbild");
    pflicht->CreateBlobStream(1)->Close();
    EXPECT_FALSE(pflicht->IsNull());
    EXPECT_EQ(pflicht->GetStringRepresentation(1), "");
    // A free-standing blob has no member that forbids null.
    auto* loose = Free<TBABlob>();
    // Mode 1 is already empty before SetSize, while mode 2 has "abc" cut away; both must end as
    // null. The text is set again in each round because the previous one left the blob null.
    for (int mode : {1, 2}) {
        loose->SetStringRepresentation(1, "abc");
        {
            auto s = loose->CreateBlobStream(mode);
            s->SetSize(0);
        }
        EXPECT_TRUE(loose->IsNull()) << "mode " << mode;
    }
    // For an immutable copy, opening the stream in mode 1 already raises, before a byte is
    // written. The message names a fixed text in place of the new value, which is not known yet.
    auto* copy = static_cast<TBABlob*>(pflicht->CreateCopy());
    EXPECT_EQ(MessageOf<EKern>([&] { copy->CreateBlobStream(1); }),
              "TBABlob: Tried to change the value of an immutable element from '' to 'Binary Large Object'");
    delete copy;
}

// ---- registration ----

TEST_F(Attributes, TypeNamesAreRegisteredWithoutRegardToCase) {
    // The names are spelled in mixed case on purpose to test the lookup. Rows with false are types
    // that are registered and can be found but are not marked as instantiable.
    struct Case {
        const char* name;
        TClass cls;
        bool instantiable;
    } cases[] = {
        {"Attribute", TKernAttribute::StaticClass(), false}, {"integer", TBAInteger::StaticClass(), true},
        {"Numeric", TBANumeric::StaticClass(), false},       {"BYTE", TBAByte::StaticClass(), true},
        {"BlobContent", TBABlobContent::StaticClass(), true}, {"Time", TBATime::StaticClass(), true},
        {"ValueSet", TBAValueSet::StaticClass(), false},     {"Boolean", TBABoolean::StaticClass(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKernMemberTypeDescriptor* d = MemberTypes().DescriptorByName(c.name);
        // ASSERT leaves the test on a missing descriptor, which keeps the null pointer from being
        // used below but also skips the remaining rows.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->MemberClass, c.cls);
        EXPECT_EQ(d->Instantiable, c.instantiable);
    }
}
