// The program's operations of the expression language, written as users
// write them: the registration after the hook found before, key values,
// custom fields and tags under the reader's rights, lists and conversions,
// and the date operations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/expressions/OclOperations.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "business/users/RightKinds.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "platform/LocaleText.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "ocl/KernOclStandardOperations.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// The value of an evaluation as text: "(nil)" without a value, the items of
// a list joined by "|".
std::string TextOf(TKernElement* value) {
    if (!value) return "(nil)";
    // An empty list gives the same text as an empty string, so an expected "" in the tables below
    // tells only that nothing was printed, not which of the two came back.
    if (auto* list = dynamic_cast<TKernList*>(value)) {
        std::string text;
        for (int i = 0; i < list->Count(); ++i) {
            auto* e = dynamic_cast<TKernDirectElement*>(list->GetElement(i));
            // An item that is no direct element, such as an object, prints as "(nil)", so
            // expressions over objects have to end in a member or in a size to give a readable
            // text.
            text += (i ? "|" : "") + (e ? e->GetStringRepresentation(1) : std::string("(nil)"));
        }
        return text;
    }
    auto* direct = dynamic_cast<TKernDirectElement*>(value);
    return direct ? direct->GetStringRepresentation(1) : "(no direct element)";
}

// A space with a logged-in user whose read rights the test decides.
class ProgramOperations : public ::testing::Test {
protected:
    // The initializer list names just the space, but members are built in the order they are
    // declared, so the system evaluator is registered before the space comes up.
    ProgramOperations() : space(AnsweredUserInstaller()) {
        // The expected texts depend on these settings: dates read back as "05.03.2024", and the
        // date texts given to strToDate are written the same way.
        SetFormatSettings(SwissGermanFormatSettings());
        user = LogIn(space);
        user->AktivMember()->SetAsBoolean(true);
        // The answer captures the fixture and looks at its fields at each question, so a test can
        // change unreadable or held between two evaluations without installing anything again.
        SetAnsweredRights([this](TProjektbearbeiter* who, int kind, TClass, TKernObject*, const std::string& member,
                                 bool) {
            // These kinds are granted to everybody, whatever held says. The one refusal is a read
            // of the member named in unreadable. The comparison is exact, hence the upper case in
            // the tests, and a question without a member name is never refused here.
            if (kind <= kRightAnyOperation || kind == kRightExecute || kind == kRightView)
                return !(kind == kRightRead && !member.empty() && member == unreadable);
            // Looking up a user who has no entry adds an empty set, so such a user holds none of
            // the named rights instead of causing an error.
            return held[who].count(kind) > 0;
        });
    }
    std::string Eval(const std::string& expression, TKernElement* root) {
        TKernIndirectElement result;
        ocl.Evaluate(expression, root, nullptr, false, &result);
        // The text is built while the result is still in scope, so nothing the evaluation handed
        // over is needed after the return.
        return TextOf(result.GetHeldValue());
    }
    std::string Eval(const std::string& expression) { return Eval(expression, user); }
    // Whether a test calls this before or after making an entry matters: an entry made before the
    // definition has no value object for the field, which ReadingAFieldWithoutValueCreatesNone
    // relies on.
    TZusatzfeldKlasse* AddField(const std::string& modelClass, const std::string& name, int type) {
        auto* field = space.New<TZusatzfeldKlasse>("ZusatzfeldKlasse");
        // The definition is tied to a class by its model name, so the name must be spelled as the
        // model has it for the lookup to find the class.
        field->KlassenMember()->Add(space.System()->GetSystemRTInfo()->FindClassByModelName(modelClass));
        field->FieldNameMember()->SetAsString(name);
        field->FieldTypeMember()->SetAsInteger(type);
        return field;
    }

    // Before the space: its type information takes the evaluator that sorted
    // lists use.
    struct SystemEvaluator {
        SystemEvaluator() { TKernOcl::RegisterAsSystemEvaluator(); }
    } systemEvaluator;
    BusinessSpace space;
    TProjektbearbeiter* user = nullptr;
    std::string unreadable;  // the member (upper case) the user may not read
    std::map<TProjektbearbeiter*, std::set<int>> held;  // the named rights each user holds
    // Declared after the space, so it is destroyed first, while the objects it evaluated still
    // exist.
    TKernOcl ocl;
};

// ------------------------------------------------------------ registration

TEST(ProgramOperationRegistration, TheOperationsFollowTheHookFoundBeforeInTheirOrder) {
    BusinessSpace space;
    // The start value tells a hook that was never called from one that was called with an empty
    // dictionary.
    int countSeenByEarlierHook = -1;
    // This hook must be set before the installation below. It adds no symbols and just notes the
    // count, so the 78 expected later shows both that the installation kept it and that it ran
    // before the program's own operations were added.
    SetOclExtensionHook([&](TKernSymbolDictionary& d) { countSeenByEarlierHook = d.Count(); });
    InstallProgramOclOperations();
    TKernOcl ocl;
    TKernIndirectElement result;
    // Any evaluation would do here; it runs so that the hooks have filled the dictionary before
    // its contents are checked.
    ocl.Evaluate("1", space.Session(), nullptr, false, &result);
    TKernSymbolDictionary* d = ocl.GetSymbolDictionary();
    ASSERT_NE(d, nullptr);
    const std::vector<std::string>& names = ProgramOclOperationNames();
    EXPECT_EQ(names.size(), 104u);
    EXPECT_EQ(countSeenByEarlierHook, 78);
    // An assertion rather than an expectation, because the loop indexes the dictionary by
    // position: 78 symbols stand at 0 to 77 and the 104 program operations at 78 to 181. A new
    // operation changes the 104 above and needs its place in the list of names.
    ASSERT_EQ(d->Count(), 78 + static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        TKernOclSymbol* s = d->GetSymbol(78 + static_cast<int>(i));
        EXPECT_EQ(s->GetName(), names[i]);
        // Dot notation is required of each operation, since users write them after a receiver, as
        // in self.keyint('a').
        EXPECT_TRUE(s->GetDotNotation()) << names[i];
    }
}

TEST(ProgramOperationRegistration, EveryDictionaryHoldsThemAfterAProcessReset) {
    BusinessSpace space;
    // Nothing is installed in this test itself. The operation has to be there through what stands
    // behind the space and a fresh evaluator, without the explicit call of the test above.
    TKernOcl ocl;
    TKernIndirectElement result;
    ocl.Evaluate("1", space.Session(), nullptr, false, &result);
    EXPECT_NE(ocl.GetSymbolDictionary()->FindByName("KEYBOOL"), nullptr);
}

// -------------------------------------------------------------- key values

TEST_F(ProgramOperations, ReportRowsSortByAJoinedTextOfTheirFields) {
    const char* rows[][2] = {{"B", "1"}, {"A", "2"}, {"A", "1"}};
    for (const auto& r : rows) {
        auto* d = space.New<TReportDetail>("ReportDetail");
        d->string1Member()->SetAsString(r[0]);
        d->string3Member()->SetAsString(r[1]);
    }
    // The rows give the keys B1, A2 and A1, which sort as A1, A2, B1. The second form names the
    // same key through a loop variable. The last one puts string3 first, so the keys are 1B, 2A
    // and 1A, and the order becomes 1A, 1B, 2A, that is A, B, A.
    EXPECT_EQ(Eval("ReportDetail.allInstances->orderby(string1 + string3).string3"), "1|2|1");
    EXPECT_EQ(Eval("ReportDetail.allInstances->orderby(d | d.string1.concat(d.string3)).string1"), "A|A|B");
    // Without a parent its text is empty: the keys are the own texts alone.
    EXPECT_EQ(Eval("ReportDetail.allInstances->orderby(parent.string1 + string3 + string1).string1"), "A|B|A");
}

TEST_F(ProgramOperations, KeyValuesReadTheirNamedItemOfKeys) {
    // Items are separated by commas and split at the equals sign. An item with a blank is quoted
    // as a whole, name included, so g keeps both its words.
    user->KeysMember()->SetAsString("a=1,b=FALSE,c=0.00001,d=yes,e=2024-03-05,f=12.50,\"g=zwei Worte\"");
    struct Case {
        const char* expression;
        const char* value;
    };
    // Names are found without regard to case, as 'A' shows. A text that is no number counts as
    // true for keybool unless it is a word like FALSE, but as 0 for keyint and keycurr. A text
    // that is no date gives no value, and a missing name gives N or an empty text rather than an
    // error.
    const Case cases[] = {
        {"self.keybool('a')", "Y"},          {"self.keybool('b')", "N"},
        {"self.keybool('c')", "N"},          {"self.keybool('d')", "Y"},
        {"self.keybool('missing')", "N"},    {"self.keybool('A')", "Y"},
        {"self.keyint('a')", "1"},           {"self.keyint('d')", "0"},
        {"self.keycurr('f')", "12.5"},       {"self.keycurr('d')", "0"},
        {"self.keydate('e')", "05.03.2024"}, {"self.keydate('a')", "(nil)"},
        {"self.keystring('d')", "yes"},      {"self.keystring('g')", "zwei Worte"},
        {"self.keystring('')", ""},          {"self.keystring('missing')", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // A subscribed key value follows Keys.
    int events = 0;
    TKernPassthroughSubscriber subscriber([&](TObject*, int32_t, int32_t) { ++events; });
    TKernIndirectElement result;
    // Passing the subscriber makes the evaluation register it with what it reads. The result is
    // not looked at; the call is made for its subscriptions alone.
    ocl.Evaluate("self.keyint('a')", user, &subscriber, false, &result);
    user->KeysMember()->SetAsString("a=2");
    // The number of events is left open, as one change may send several; what counts is that the
    // change is heard at all.
    EXPECT_GT(events, 0);
}

TEST_F(ProgramOperations, KeysAndTagsAreReadUnderTheReadRight) {
    user->KeysMember()->SetAsString("a=1");
    user->TagsMember()->SetAsString("kunde,\"a b\"");
    EXPECT_EQ(Eval("self.hastag('KUNDE')"), "Y");
    EXPECT_EQ(Eval("self.hastag('a b')"), "Y");
    EXPECT_EQ(Eval("self.hastag('lieferant')"), "N");
    // Set after the texts were written and read once, so the same values that were just available
    // are now refused. The refusal is an exception here, unlike that of a custom field, which
    // gives an empty or masked result.
    unreadable = "KEYS";
    EXPECT_THAT(MessageOf([&] { Eval("self.keystring('a')"); }), ::testing::HasSubstr("read-access check failed."));
    // An empty key name reads nothing, so nothing is refused.
    EXPECT_EQ(Eval("self.keystring('')"), "");
    // There is room for one name, so this also makes Keys readable again and leaves Tags as the
    // sole cause of the error.
    unreadable = "TAGS";
    EXPECT_THAT(MessageOf([&] { Eval("self.hastag('kunde')"); }), ::testing::HasSubstr("read-access check failed."));
}

// ----------------------------------------------------------- custom fields

enum { Zeichen = 0, Ganzzahl = 2, Datum = 5 };

TEST_F(ProgramOperations, ACustomFieldIsTheLiveValueMemberOfItsType) {
    // Both fields are defined before the entry is made, so the entry has value objects that
    // SetZusatzfeld can fill.
    AddField("Projektbearbeiter", "Branche", Zeichen);
    AddField("Projektbearbeiter", "Anzahl", Ganzzahl);
    auto* entry = space.New<TProjektbearbeiter>("Projektbearbeiter");
    entry->SetZusatzfeld("Branche", "Holzbau");
    entry->SetZusatzfeld("Anzahl", 7);
    struct Case {
        const char* expression;
        const char* value;
    };
    // The field is found without regard to case, as 'branche' shows. The typed operations give no
    // value when the field has another type, while zusatzfeldasstring turns any of the two types
    // used here into text. For an unknown field the former give no value and the latter an empty
    // text.
    const Case cases[] = {
        {"self.zusatzfeld('branche')", "Holzbau"},
        {"self.zusatzfeldint('Anzahl')", "7"},
        {"self.zusatzfeldint('Branche')", "(nil)"},  // a text field is no integer
        {"self.zusatzfeld('Unbekannt')", "(nil)"},
        {"self.zusatzfeldasstring('Anzahl')", "7"},
        {"self.zusatzfeldasstring('Unbekannt')", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression, entry), c.value) << c.expression;
    // The result is the member itself: a control bound to it edits the field.
    TKernIndirectElement result;
    ocl.Evaluate("self.zusatzfeld('Branche')", entry, nullptr, false, &result);
    // Compares addresses, not contents: a copy with the same text "Holzbau" would fail, since
    // edits to a copy would not reach the field.
    EXPECT_EQ(result.GetHeldValue(), entry->FindZusatzfeld("Branche")->WertMember());
}

TEST_F(ProgramOperations, ACustomFieldTheUserMayNotReadGivesNothing) {
    AddField("Projektbearbeiter", "Lohnklasse", Zeichen);
    AddField("Projektbearbeiter", "Eintritt", Datum);
    auto* entry = space.New<TProjektbearbeiter>("Projektbearbeiter");
    entry->SetZusatzfeld("Lohnklasse", "B");
    entry->SetZusatzfeld("Eintritt", "01.02.2020");
    // The right is asked under the field's own name in upper case, just as for a built-in member,
    // so a custom field is hidden without a special kind of right.
    unreadable = "LOHNKLASSE";
    EXPECT_EQ(Eval("self.zusatzfeld('Lohnklasse')", entry), "(nil)");
    // The text form shows "###" so that a reader can tell a hidden value from an empty one,
    // whereas the operations that return the member give nothing to bind to.
    EXPECT_EQ(Eval("self.zusatzfeldasstring('Lohnklasse')", entry), "###");
    // Hiding one field leaves the other readable; the next lines swap the two and expect the date
    // to vanish in its turn.
    EXPECT_EQ(Eval("self.zusatzfelddate('Eintritt')", entry), "01.02.2020");
    unreadable = "EINTRITT";
    EXPECT_EQ(Eval("self.zusatzfelddate('Eintritt')", entry), "(nil)");
}

TEST_F(ProgramOperations, ReadingAFieldWithoutValueCreatesNone) {
    auto* entry = space.New<TProjektbearbeiter>("Projektbearbeiter");
    // Defined after the entry was made: the entry has no value object.
    AddField("Projektbearbeiter", "Anzahl", Ganzzahl);
    // The precondition of the test: if the entry already had a value object, the checks after the
    // evaluations would prove nothing.
    ASSERT_EQ(entry->FindZusatzfeld("Anzahl"), nullptr);
    for (const char* expression : {"self.zusatzfeldint('Anzahl')", "self.zusatzfeld('Anzahl')"})
        EXPECT_EQ(Eval(expression, entry), "(nil)") << expression;
    EXPECT_EQ(entry->FindZusatzfeld("Anzahl"), nullptr);
    // The count also catches a value object that was created but could not be found under the
    // field's name.
    EXPECT_EQ(entry->ZusatzfelderMember()->Count(), 0);
}

// ---------------------------------------------------- lists and conversions

TEST_F(ProgramOperations, ListsAndConversions) {
    user->KuerzelMember()->SetAsString("AB");
    struct Case {
        const char* expression;
        const char* value;
    };
    // Minutes are cut, not rounded: 59.9 gives 0:59 and -0.5 gives 0:00 without a sign, while -5
    // keeps its sign although the hours are 0. asTimeString does not wrap at a day, so 1500
    // minutes are 25:00, and it gives an empty text for a negative number. Dates as numbers count
    // days, so 31.01.2021 and 44227 convert both ways. replaceString heeds case and leaves the
    // text alone when the search text is empty.
    const Case cases[] = {
        {"'a, \"b c\",d'.stringToList", "a|b c|d"},
        {"''.stringToList->size", "0"},
        {"'x,y'.stringToList->listToString('; ')", "x; y"},
        {"Sequence{'eins'}->listToString(', ')", "eins"},
        {"Sequence{'eins'}->excluding('eins')->listToString(', ')", ""},
        {"self.list.kuerzel", "AB"},
        {"(-90).asHMString", "-1:30"},
        {"(59.9).asHMString", "0:59"},
        {"0.asHMString", "0:00"},
        {"75.asHMString", "1:15"},
        {"(-5).asHMString", "-0:05"},
        {"(-0.5).asHMString", "0:00"},
        {"1500.asTimeString", "25:00"},
        {"75.asTimeString", "01:15"},
        {"(-1).asTimeString", ""},
        {"'12.5'.stringToFloat", "12.5"},
        {"'zwölf'.stringToFloat", "0"},
        {"'31.01.2021'.strToDate.dateToFloat", "44227"},
        {"44227.floatToDate", "31.01.2021"},
        {"'Aa-aA'.replaceString('a', 'x')", "Ax-xA"},
        {"'abc'.replaceString('', 'x')", "abc"},
        {"'2024-03-05'.replaceRegex('(\\d+)-(\\d+)-(\\d+)', '$3.$2.$1')", "05.03.2024"},
        {"'a1b22'.replaceRegex('[0-9]+', '<$0>')", "a<1>b<22>"},
        {"'abc'.replaceRegex('x', 'y')", "abc"},
        {"'31.01.2021'.strToDate.formatdatetime('yyyy-mm-dd')", "2021-01-31"},
        {"12.stringRepresentation(1)", "12"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // A pattern that cannot be compiled raises an error, while a valid one that matches nothing,
    // like 'x' on 'abc' above, returns the text unchanged.
    EXPECT_THAT(MessageOf([&] { Eval("'a'.replaceRegex('(', 'b')"); }), ::testing::HasSubstr("invalid regular expression"));
}

TEST_F(ProgramOperations, NumbersBeyondTheMinutesAndDatesRaiseTheRangeError) {
    struct Case {
        const char* expression;
        const char* error;
    };
    // Whole minutes are limited by a 64-bit integer, whose largest value is about 9.22 times ten
    // to the 18th. The products for minutes are ten to the 19th and lie beyond it. The date rows
    // use ten to the 18th, which would still fit an integer but is no day of the calendar. As
    // minutes that same number is 16666666666666666 hours, a product of 999999999999999960, and 40
    // minutes more.
    const Case cases[] = {
        {"(10000000000.0 * 1000000000.0).asHMString", "Range check error"},
        {"(-10000000000.0 * 1000000000.0).asTimeString", "Range check error"},
        {"(10000000000.0 * 1000000000.0).asminutestring", "Range check error"},
        {"(1000000000.0 * 1000000000.0).floatToDate.year", "Range check error"},
        {"(-1000000000.0 * 1000000000.0).floatToDate.hours", "Range check error"},
        {"(1000000000.0 * 1000000000.0).floatToDate.mondayOfWeek", "Range check error"},
        {"(1000000000.0 * 1000000000.0).floatToDate.formatdatetime('yyyy')", "Range check error"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(MessageOf([&] { Eval(c.expression); }), ::testing::HasSubstr(c.error)) << c.expression;
    // The largest whole minutes still have their text.
    EXPECT_EQ(Eval("(1000000000.0 * 1000000000.0).asHMString"), "16666666666666666:40");
}

TEST_F(ProgramOperations, AKeyValueOfAHugeNumberIsTrue) {
    // The truth of a number is judged at four decimals: 0.00004 rounds to 0.0000 and is false,
    // 0.00006 rounds to 0.0001 and is true. The first two numbers are far too large for a 64-bit
    // amount of four decimals and still have to count as true, whatever their sign.
    user->KeysMember()->SetAsString("a=1e305,b=-1e305,c=0.00004,d=0.00006");
    EXPECT_EQ(Eval("self.keybool('a')"), "Y");
    EXPECT_EQ(Eval("self.keybool('b')"), "Y");
    EXPECT_EQ(Eval("self.keybool('c')"), "N");
    EXPECT_EQ(Eval("self.keybool('d')"), "Y");
}

TEST_F(ProgramOperations, AReplacementThatTakesTooMuchWorkIsRefused) {
    // Every match attempt of this pattern stays under the matcher's own limit;
    // the whole replacement does not.
    const std::string subject(200, 'a');
    // The text has no c, so at each position the group is tried with up to 18 repetitions, each in
    // two equal ways, which makes more than 500000 paths before the dot takes a single character.
    // That happens again at nearly all of the 200 positions, so the limit has to add up the work
    // over the whole replacement.
    EXPECT_THAT(MessageOf([&] { Eval("'" + subject + "'.replaceRegex('(?:a|a){0,18}c|.', 'x')"); }),
                ::testing::HasSubstr("regular expression: too much work"));
    // A long text with a plain pattern is replaced whole.
    user->TagsMember()->SetAsString(std::string(1000, 'b'));
    // This makes 1000 replacements against at most 200 above, so the limit must measure the work
    // of matching and not the length of the text or the number of matches.
    EXPECT_EQ(Eval("self.tags.replaceRegex('b', 'c')"), std::string(1000, 'c'));
}

TEST_F(ProgramOperations, OrderMultiSortsByItsKeysInTurn) {
    auto* a = space.New<TProjektbearbeiter>("Projektbearbeiter");
    auto* b = space.New<TProjektbearbeiter>("Projektbearbeiter");
    auto* c = space.New<TProjektbearbeiter>("Projektbearbeiter");
    a->NameMember()->SetAsString("meier");
    b->NameMember()->SetAsString("Meier");
    c->NameMember()->SetAsString("");
    // The date operation gives no value for a hidden field.
    a->KuerzelMember()->SetAsString("Z");
    b->KuerzelMember()->SetAsString("A");
    user->NameMember()->SetAsString("Ammann");
    // The empty name sorts first, hence the leading comma. The names meier and Meier differ in
    // case alone, and their expected order follows the second key, Kuerzel A before Z, although
    // meier was created first.
    EXPECT_EQ(Eval("Projektbearbeiter.allInstances->orderMulti('name;kuerzel').name->listToString(',')", user),
              ",Ammann,Meier,meier");
}

TEST_F(ProgramOperations, ATransientObjectHasNoKernId) {
    EXPECT_EQ(Eval("self.kernId", space.Session()), "-1");  // a transient object has none
}

// ------------------------------------------------------------------ dates

TEST_F(ProgramOperations, DatesAndTheirParts) {
    // 1 March 2021 14:30:15.250
    const TDateTime moment = EncodeDate(2021, 3, 1) + EncodeTime(14, 30, 15, 250);
    // The moment enters the expression as a number with a decimal point, whatever the format
    // settings say, because strToDate in the other cases supplies days without a time.
    const std::string m = "(" + FloatToDotStr(moment) + ").floatToDate";
    struct Case {
        std::string expression;
        const char* value;
    };
    // incMonth keeps the day where it can and otherwise takes the last day of the month: 31
    // January plus one month is 28 February in 2021 and 29 February in 2024. incDay keeps the time
    // of day, while firstOfMonth and mondayOfWeek drop it: Monday 8 March at 18:00 becomes 44263
    // without a fraction. A week starts on Monday, so Sunday 14 March goes back six days to the
    // 8th.
    const Case cases[] = {
        {"'31.01.2021'.strToDate.incMonth(1)", "28.02.2021"},
        {"'31.01.2024'.strToDate.incMonth(1)", "29.02.2024"},
        {"'31.03.2021'.strToDate.incMonth(-1)", "28.02.2021"},
        {"'15.11.2021'.strToDate.incMonth(14)", "15.01.2023"},
        {m + ".incDay(-1).formatdatetime('dd.mm.yyyy hh:nn')", "28.02.2021 14:30"},
        {"'15.05.2021'.strToDate.firstOfQuarter", "01.04.2021"},
        {"'15.05.2021'.strToDate.lastOfQuarter", "30.06.2021"},
        {"'31.12.2021'.strToDate.lastOfQuarter", "31.12.2021"},
        {"'10.02.2023'.strToDate.lastOfMonth", "28.02.2023"},
        {m + ".firstOfMonth.formatdatetime('dd.mm.yyyy hh:nn')", "01.03.2021 00:00"},
        {"'10.02.2023'.strToDate.firstOfYear", "01.01.2023"},
        {"'10.02.2023'.strToDate.lastOfYear", "31.12.2023"},
        {"'14.03.2021'.strToDate.mondayOfWeek", "08.03.2021"},  // a Sunday
        {"(" + FloatToDotStr(EncodeDate(2021, 3, 8) + 0.75) + ").floatToDate.mondayOfWeek.dateToFloat",
         "44263"},
        {m + ".year", "2021"},
        {m + ".month", "3"},
        {m + ".day", "1"},
        {m + ".hours", "14"},
        {m + ".minutes", "30"},
        {m + ".seconds", "15"},
        {m + ".milliseconds", "250"},
        {"'10.02.2023'.strToDate.hours", "0"},
        {"0.encodeDate(2021, 2, 28)", "28.02.2021"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // Unlike incMonth, encodeDate does not move an impossible day to the end of the month; 29
    // February 2021 raises an error.
    EXPECT_THAT(MessageOf([&] { Eval("0.encodeDate(2021, 2, 29)"); }),
                ::testing::HasSubstr("Invalid argument to date encode"));
}

TEST_F(ProgramOperations, ANullDateHasNoYearButHourZeroAndTodayIgnoresItsReceiver) {
    // The clock is fixed at noon, so the expected day does not depend on when the test runs.
    PinClock(EncodeDate(2024, 6, 3) + 0.5);
    user->AustrittPerMember()->SetToNull();
    // A null date is treated differently from operation to operation: year and incMonth give no
    // value, hours gives 0, formatdatetime an empty text, and dateToFloat raises an error.
    // Expressions written by users may depend on each of these.
    EXPECT_EQ(Eval("self.austrittPer.year"), "(nil)");
    EXPECT_EQ(Eval("self.austrittPer.incMonth(1)"), "(nil)");
    EXPECT_EQ(Eval("self.austrittPer.hours"), "0");
    EXPECT_EQ(Eval("self.austrittPer.formatdatetime('yyyy')"), "");
    EXPECT_THAT(MessageOf([&] { Eval("self.austrittPer.dateToFloat"); }), ::testing::HasSubstr("null"));
    EXPECT_EQ(Eval("self.date"), "03.06.2024");
    EXPECT_EQ(Eval("'x'.date"), "03.06.2024");
}


// ------------------------------------------------------------ working time

TEST_F(ProgramOperations, TheYearsOfAPeriodAreCutToThePeriod) {
    TKernIndirectElement result;
    // The period touches three calendar years. The first is cut at its start, the last at its end,
    // and 2021 stays whole, so the parts join without gap or overlap.
    ocl.Evaluate("self.getJahre('15.11.2020'.strToDate, '10.02.2022'.strToDate)", user, nullptr, false, &result);
    auto* years = dynamic_cast<TKernObjectList*>(result.GetHeldValue());
    ASSERT_NE(years, nullptr);
    std::vector<std::string> got;
    for (int i = 0; i < years->Count(); ++i) {
        auto* y = static_cast<TBearbJahr*>(years->GetKernObject(i));
        // The objects come from the operation and not from the test, so their link back to the
        // employee is checked along with the dates.
        EXPECT_EQ(y->bearbeiterMember()->GetKernObject(), user);
        got.push_back(std::to_string(y->jahrMember()->GetAsInteger()) + " " + DateToStr(y->vonDatumMember()->GetAsDate()) +
                      "-" + DateToStr(y->bisDatumMember()->GetAsDate()));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"2020 15.11.2020-31.12.2020", "2021 01.01.2021-31.12.2021",
                                             "2022 01.01.2022-10.02.2022"}));
}

TEST_F(ProgramOperations, HolidayPeriodsTargetsAndAbsenceTypes) {
    // The holiday year comes from the group: "1.4." lets it begin on 1 April. So 15 March 2021
    // belongs to the period from 01.04.2020 to 31.03.2021, and 1 April 2021 already starts the
    // next one.
    auto* april = space.New<TBenutzerGruppe>("BenutzerGruppe");
    april->FerienModeMember()->SetAsString("1.4.");
    user->gruppenMember()->AddKernObject(april);
    // The target time for January 2019 is 0 because that month lies before this entry date.
    user->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
    auto* holiday = space.New<TAbwesenheitsTyp>("AbwesenheitsTyp");
    holiday->CodeMember()->SetAsString("FER");
    holiday->ArtMember()->SetAsInteger(1);
    struct Case {
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        {"self.getFerienEnd('15.03.2021'.strToDate)", "31.03.2021"},
        {"self.getFerienPeriodeStart('15.03.2021'.strToDate)", "01.04.2020"},
        {"self.getFerienPeriodeStart('01.04.2021'.strToDate)", "01.04.2021"},
        {"self.getSollzeit('01.01.2019'.strToDate, '31.01.2019'.strToDate)", "0"},
        {"self.getAbwesenheitFrei('fer', '01.01.2021'.strToDate, '31.01.2021'.strToDate)", "0"},
        {"self.getAbwesenheitFrei('nosuch', '01.01.2021'.strToDate, '31.01.2021'.strToDate)", "0"},
        {"self.currentAbwesenheiten('01.01.2021'.strToDate)->size", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // Gives the next line a date argument that is null, which raises an error instead of being
    // read as a balance without an end.
    user->AustrittPerMember()->SetToNull();
    EXPECT_THAT(MessageOf([&] { Eval("self.getFeriensaldo(self.austrittPer)"); }), ::testing::HasSubstr("null"));
}

// ------------------------------------------------------------ navigation

TEST_F(ProgramOperations, AnEntryLeadsToItsProjectPhaseAndEmployee) {
    auto* projekt = space.New<TProjekt>("Projekt");
    auto* phase = space.New<TProjektPhase>("ProjektPhase");
    // The service below is linked to the project but to no phase. getPhase finds this one through
    // the project, which works as long as the project has a single phase.
    phase->SetProjektObject(projekt);
    auto* service = space.New<TOffeneLeistung>("OffeneLeistung");
    static_cast<TKernObjectReference*>(service->MemberByName("Projekt"))->SetKernObject(projekt);
    static_cast<TKernObjectReference*>(service->MemberByName("Bearbeiter"))->SetKernObject(user);
    auto eval = [&](const std::string& expression, TKernElement* root) {
        TKernIndirectElement result;
        ocl.Evaluate(expression, root, nullptr, false, &result);
        // The pointer outlives the local result, so the checks below use it for comparing identity
        // and do not read through it.
        return result.GetHeldValue();
    };
    EXPECT_EQ(eval("self.getProjekt", service), projekt);
    EXPECT_EQ(eval("self.getBearbeiter", service), user);
    EXPECT_EQ(eval("self.getPhase", service), phase);  // the project's only phase
    EXPECT_EQ(eval("self.phaseGetProjekt", phase), projekt);
    // A role name that does not exist gives an empty list and no error.
    EXPECT_EQ(Eval("self.getLinks('keine solche Rolle')->size", service), "0");
}

// A service's external value compares by its amount with integers, floats
// (to the amount's four decimals) and other amounts, on either side.
TEST_F(ProgramOperations, AServicesValueComparesWithNumbersOfEveryKind) {
    auto* projekt = space.New<TProjekt>("Projekt");
    // The amount is given in ten-thousandths, so 25000 is 2.5000.
    auto service = [&](const char* text, int64_t scaled) {
        auto* s = space.New<TOffeneLeistung>("OffeneLeistung");
        s->SetProjektObject(projekt);
        // Both services get the same project and employee, so the selections further down differ
        // by the amount alone.
        s->SetBearbeiterObject(user);
        s->TextMember()->SetAsString(text);
        s->xWertExtMember()->SetAsCurrency(Currency::FromScaled(scaled));
        return s;
    };
    TOffeneLeistung* paid = service("bezahlt", 25000);  // 2.50
    service("gratis", 0);
    struct Case {
        const char* expression;
        const char* value;
    };
    // The other side is rounded to four decimals before the comparison: 2.50004 becomes 2.5000 and
    // equals the amount, 2.50006 becomes 2.5001 and is greater. Rows with the number on the left
    // check that swapping the sides keeps the meaning.
    const Case onService[] = {
        {"wertext <> 0", "Y"}, {"wertext = 0", "N"}, {"wertext > 2", "Y"}, {"wertext < 3", "Y"},
        {"wertext = 2.5", "Y"}, {"wertext <> 2.5", "N"}, {"wertext > 2.4", "Y"}, {"wertext < 2.6", "Y"},
        {"0 <> wertext", "Y"}, {"3 > wertext", "Y"}, {"2.5 = wertext", "Y"}, {"2 < wertext", "Y"},
        {"wertext = 2.50004", "Y"}, {"wertext < 2.50006", "Y"}, {"wertext >= 2.5", "Y"},
        {"wertext = xwertext", "Y"}, {"wertext > wertint", "Y"},
    };
    for (const Case& c : onService) EXPECT_EQ(Eval(c.expression, paid), c.value) << c.expression;
    // The same comparisons inside a select, where each service is the receiver in turn and the
    // service worth 0 must fall on the right side.
    const Case onProject[] = {
        {"offeneLeistungen->select(wertext<>0).text", "bezahlt"},
        {"offeneLeistungen->select(wertext=0).text", "gratis"},
        {"offeneLeistungen->select(wertext>0.0).text", "bezahlt"},
        {"offeneLeistungen->select(wertext<1).text", "gratis"},
    };
    for (const Case& c : onProject) EXPECT_EQ(Eval(c.expression, projekt), c.value) << c.expression;
}

// ------------------------------------------------------------------ rights

TEST_F(ProgramOperations, MembersAndObjectsAreTestedAgainstTheLoggedInUser) {
    AddField("Projektbearbeiter", "Branche", Zeichen);
    // The right is given to the logged-in user, who is also the receiver of these expressions.
    held[user] = {kRightAdmin};
    struct Case {
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        {"self.isMemberReadable('name')", "Y"},
        {"self.isMemberReadable('branche')", "Y"},  // a custom field
        {"self.isMemberReadable('nosuch')", "N"},   // not even for an administrator
        {"self.isMemberWritable('kuerzel')", "Y"},
        {"self.isDeletable", "Y"},
        {"self.isExecutable", "Y"},
        {"self.isViewable", "Y"},
        {"Projektbearbeiter.isCreatable", "Y"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    EXPECT_EQ(Eval("self.isDeletable", space.Session()), "N");  // transient
    // The administrator right does not override a refused read: the same expression that gave Y
    // above now gives N.
    unreadable = "NAME";
    EXPECT_EQ(Eval("self.isMemberReadable('name')"), "N");
}

TEST_F(ProgramOperations, AnEmployeesRightsAreAnsweredOnlyToWhoMaySeeThem) {
    auto* boss = space.New<TProjektbearbeiter>("Projektbearbeiter");
    boss->AktivMember()->SetAsBoolean(true);
    // Two sets of rights are in play from here on: those of the receiver, which are asked about,
    // and those of the logged-in user, which decide whether the question is answered.
    held[boss] = {kRightAdmin};
    held[user] = {kRightSelfTracking};
    EXPECT_EQ(Eval("self.hasRight('selftracking')"), "Y");
    EXPECT_EQ(Eval("self.hasRight('admin')"), "N");
    EXPECT_EQ(Eval("self.hasRight('nosuch')"), "N");
    // A plain employee learns nothing of another one.
    EXPECT_EQ(Eval("self.hasRight('admin')", boss), "N");
    // The refusal looks like a true answer, N or an empty list, so a caller cannot tell a missing
    // right from one that is withheld.
    EXPECT_EQ(Eval("self.getTrackingUsers->size", boss), "0");
    // An administrator sees every employee's rights.
    held[user] = {kRightAdmin};
    EXPECT_EQ(Eval("self.hasRight('admin')", boss), "Y");
    EXPECT_EQ(Eval("self.getTrackingUsers->size", boss), "2");
}

TEST(ProgramOperationRights, AnEmployeeWithoutSpecialRightsRecordsForHimselfAlone) {
    // Outside the fixture the order has to be kept by hand: the evaluator is registered before the
    // space is made.
    struct SystemEvaluator {
        SystemEvaluator() { TKernOcl::RegisterAsSystemEvaluator(); }
    } first;
    BusinessSpace space;
    TProjektbearbeiter* user = LogIn(space);
    TKernOcl ocl;
    TKernIndirectElement own;
    ocl.Evaluate("self.getTrackingUsers", user, nullptr, false, &own);
    auto* list = dynamic_cast<TKernObjectList*>(own.GetHeldValue());
    ASSERT_NE(list, nullptr);
    // Asserted because the next line reads the first item, which an empty list would not have.
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetKernObject(0), user);
}

}  // namespace
}  // namespace kalmor::test
