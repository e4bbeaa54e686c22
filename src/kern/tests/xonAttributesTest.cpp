/*
 * Checks how the attribute types convert between text and typed values, compare with each other
 * and treat null. The tests take a member of the shared test object through Member, or a detached
 * value through Free, set it mostly by its string representation and read it back as text or
 * value. The number passed with a string representation chooses the format. Later tests cover
 * lists of classes and objects, where the nearest common superclass is computed, and the registry
 * that maps type names to member classes.
 */
#include <gtest/gtest.h>

#include "testing/kern/AttributeSpace.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernRegistries.h"
#include "kern/xonAttributes.h"
#include "platform/LocaleText.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class XonAttributes : public WerteSpace {
protected:
    // Looks the class up by its expression name on each call. The tests compare the result by
    // pointer, which relies on the system keeping one info object per class.
    TKernClassRTInfo* ClassInfo(const char* name) { return System()->GetSystemRTInfo()->FindClassByExpressionName(name); }
};

}  // namespace

TEST_F(XonAttributes, StringsAreShownTrimmedAndCompareIgnoringCaseAndAccents) {
    auto* name = Member<TxonString>(werte, "name");
    name->SetStringRepresentation(1, "  Zürich \t");
    EXPECT_EQ(name->GetStringRepresentation(1), "Zürich");
    EventCounter events;
    // The subscription comes after the first assignment, so the counter starts at zero and would
    // show an event from the second one.
    name->DefaultSubscribe(&events, RequestReevaluate);
    name->SetStringRepresentation(1, "Zürich");  // the trimmed form is no change
    EXPECT_EQ(events.count, 0);
    auto* other = Free<TBAString>();
    other->SetAsString("zurich");
    // The default comparison treats "Zürich" and "zurich" as equal; the comparison as ANSI text
    // still tells them apart.
    EXPECT_EQ(name->CompareToAs(ctDefault, other), 0);
    EXPECT_NE(name->CompareToAs(ctAsAnsiText, other), 0);
}

TEST_F(XonAttributes, APersistentStringRefusesATextLongerThanItsModelLength) {
    auto* name = Member<TxonString>(werte, "name");    // stored, length 255
    auto* notiz = Member<TxonString>(werte, "notiz");  // transient, length 255
    std::string fits(255, 'a'), tooLong(256, 'a');
    ASSERT_TRUE(name->GetPersistent());
    ASSERT_FALSE(notiz->GetPersistent());
    name->SetStringRepresentation(1, fits);
    // The message names the attribute, and the refused text leaves the 255 characters set before
    // in place.
    EXPECT_EQ(MessageOf<Exception>([&] { name->SetStringRepresentation(1, tooLong); }),
              "Attribute name: Wert ist zu lang.");
    EXPECT_EQ(name->GetStringRepresentation(1), fits);
    name->SetAsString(tooLong);  // the typed setter does not check
    notiz->SetStringRepresentation(1, tooLong);
    EXPECT_EQ(notiz->GetStringRepresentation(1), tooLong);
    // Characters are counted, not bytes.
    std::string umlauts;
    for (int i = 0; i < 255; ++i) umlauts += "ä";
    // Each "ä" takes two bytes in UTF-8, so this text has 510 bytes but 255 characters and just
    // fits. An exception here would fail the test.
    name->SetStringRepresentation(1, umlauts);
}

TEST_F(XonAttributes, CurrencyShowsGroupsAndTheCurrencyDecimals) {
    auto* preis = Member<TxonCurrency>(werte, "preis");
    preis->SetToNull();
    // A null amount reads as zero but is shown as empty text, so the two getters differ on purpose
    // for null.
    EXPECT_EQ(preis->GetAsCurrency().Scaled, 0);
    EXPECT_EQ(preis->GetStringRepresentation(1), "");
    preis->SetStringRepresentation(1, "1'234'567.5");
    // The scaled integer holds four decimals: 1234567.5 times 10000 is 12345675000. The text form
    // shows two decimals, with groups separated by apostrophes.
    EXPECT_EQ(preis->GetAsCurrency().Scaled, 12345675000);
    EXPECT_EQ(preis->GetStringRepresentation(1), "1'234'567.50");
    preis->SetStringRepresentation(1, "-0.005");
    // The value keeps its third decimal, and rounding happens for display: half a cent goes away
    // from zero, so -0.005 is shown as -0.01.
    EXPECT_EQ(preis->GetStringRepresentation(1), "-0.01");
}

TEST_F(XonAttributes, XonBlobsTreatEmptyTextAsNull) {
    auto* dokument = Member<TBAxonBlob>(werte, "dokument");
    EXPECT_TRUE(Free<TBAxonBlob>()->IsNull());
    dokument->SetStringRepresentation(1, "Inhalt");
    // The blob has content first, so this checks that empty text turns a filled blob back to null
    // and not just that a new one starts as null.
    dokument->SetStringRepresentation(1, "");
    EXPECT_TRUE(dokument->IsNull());
    EXPECT_EQ(dokument->GetStringRepresentation(1), "");
    auto* text = Free<TBAString>();
    text->SetAsString("INHALT");
    dokument->SetStringRepresentation(1, "Inhalt");
    // A blob can be compared with a plain string. The default comparison ignores case, the one as
    // string does not.
    EXPECT_EQ(dokument->CompareToAs(ctDefault, text), 0);
    EXPECT_NE(dokument->CompareToAs(ctAsString, text), 0);
}

TEST_F(XonAttributes, AMonthIsTheFirstDayOfIt) {
    auto* monat = Member<TxonYearMonth>(werte, "monat");
    monat->SetStringRepresentation(1, "3.2026");
    EXPECT_EQ(monat->GetAsDateTime(), EncodeDate(2026, 3, 1));
    EXPECT_EQ(monat->GetStringRepresentation(1), "03.2026");
    EXPECT_EQ(monat->GetStringRepresentation(2), "202603");
    // An unknown representation gives empty text, whereas a null month throws on reading, unlike a
    // null currency, which shows as empty.
    EXPECT_EQ(monat->GetStringRepresentation(3), "");
    EXPECT_THROW(monat->SetStringRepresentation(1, "13.2026"), EConvertError);
    monat->SetToNull();
    EXPECT_THROW(monat->GetStringRepresentation(1), EKernAccessNullValue);
}

TEST_F(XonAttributes, TypeListsHoldExistingClassesOnly) {
    auto* typen = Member<TBATypeList>(werte, "typen");
    // The unknown name is dropped without an error and the order of the others is kept. Indexes
    // run from 0, so 1 is the last entry; 2 and -1 are out of range and give an empty name or
    // null.
    typen->SetStringRepresentation(1, "Teilprojekt,Gibtsnicht,Kunde");
    EXPECT_EQ(typen->Count(), 2);
    EXPECT_EQ(typen->GetStringRepresentation(1), "Teilprojekt,Kunde");
    EXPECT_EQ(typen->ClassNames(1), "Kunde");
    EXPECT_EQ(typen->ClassNames(2), "");
    EXPECT_EQ(typen->Items(-1), nullptr);
    EXPECT_TRUE(typen->AcceptsName("Teilprojekt"));
    // Projekt exists and is a superclass of the listed Teilprojekt, but a listed subclass does not
    // make its superclass acceptable.
    EXPECT_FALSE(typen->AcceptsName("Projekt"));
    EXPECT_FALSE(typen->AcceptsName("Gibtsnicht"));
    EXPECT_TRUE(typen->IncludesDescendantOf(ClassInfo("Projekt")));
    EXPECT_FALSE(typen->Accepts(nullptr));
    EXPECT_EQ(typen->CommonSuperClass(), ClassInfo("Wurzel"));

    typen->Clear();
    EXPECT_TRUE(typen->IsNull());
    typen->Add(ClassInfo("Teilprojekt"));
    typen->Add(ClassInfo("Projekt"));
    // Adding a class a second time has no effect, so the text lists it once.
    typen->Add(ClassInfo("Projekt"));
    EXPECT_EQ(typen->GetStringRepresentation(1), "Teilprojekt,Projekt");
    // When one listed class is the ancestor of the other, the ancestor itself is the common class,
    // not its superclass.
    EXPECT_EQ(typen->CommonSuperClass(), ClassInfo("Projekt"));
    typen->Remove(ClassInfo("Projekt"));
    typen->Add(ClassInfo("Auftrag"));
    EXPECT_EQ(typen->CommonSuperClass(), ClassInfo("Projekt"));  // siblings meet in their superclass
    typen->Remove(ClassInfo("Teilprojekt"));
    typen->Remove(ClassInfo("Auftrag"));
    EXPECT_TRUE(typen->IsNull());
    EXPECT_EQ(typen->CommonSuperClass(), nullptr);
}

TEST_F(XonAttributes, AnObjectListKnowsTheClassCommonToItsObjects) {
    TxonObjectList list(nullptr);
    // The type is requested without an element class, and the list then takes objects of three
    // different classes.
    list.SetKernType(System()->GetSystemTypeInfo()->GetListTypeInfoByElement(nullptr));
    EXPECT_EQ(list.CommonClass(), nullptr);
    list.AddKernObject(New("Teilprojekt"));
    // A single object gives its own class. Each further object can move the result up the
    // hierarchy: Auftrag to Projekt, then Kunde to Wurzel.
    EXPECT_EQ(list.CommonClass(), ClassInfo("Teilprojekt"));
    list.AddKernObject(New("Auftrag"));
    EXPECT_EQ(list.CommonClass(), ClassInfo("Projekt"));
    list.AddKernObject(New("Kunde"));
    EXPECT_EQ(list.CommonClass(), ClassInfo("Wurzel"));
    // The list lives on the stack, so it is put into the destroying state by hand before its
    // destructor runs at the end of the scope.
    list.SetOperationState(bosDestroying);
}

TEST_F(XonAttributes, ProgramTypeNamesAreRegistered) {
    struct Case {
        const char* name;
        TClass cls;
    } cases[] = {
        {"TypeList", TBATypeList::StaticClass()},   {"YearMonth", TxonYearMonth::StaticClass()},
        {"XonCurrency", TxonCurrency::StaticClass()}, {"XonString", TxonString::StaticClass()},
        {"ObjectReference", TKernObjectReference::StaticClass()},
        {"KernObjectList", TKernObjectList::StaticClass()}, {"XonBlob", TBAxonBlob::StaticClass()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asserted and not just expected, because the next lines dereference the descriptor. The
        // trace above adds the type name to a failure message.
        ASSERT_NE(MemberTypes().DescriptorByName(c.name), nullptr);
        EXPECT_EQ(MemberTypes().DescriptorByName(c.name)->MemberClass, c.cls);
        EXPECT_TRUE(MemberTypes().DescriptorByName(c.name)->Instantiable);
    }
}
