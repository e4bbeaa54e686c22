/*
 * Tests texts kept in several languages: how one attribute holds a text per language, how the
 * current language picks the one shown, and how value sets use such texts as captions. The fixture
 * opens an object space with the languages EN and DE and one object with the attribute titel. The
 * tests go through representation 1, the text in the current language, and through the storage
 * text, representation -1, which carries the languages in one string. The current language belongs
 * to the object space, so switching it changes what later reads return.
 */
#include <gtest/gtest.h>

#include "testing/kern/AttributeSpace.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernMLString.h"
#include "kern/KernTypeInfo.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Ends each language name and each text in the storage form. As a std::string of its own it can be
// joined with +, whereas \xFF written inside a literal would take the A of "Angebot" as a further
// hex digit.
const std::string FF(1, static_cast<char>(0xFF));

class MLStrings : public AttributeSpace {
protected:
    void SetUp() override {
        AttributeSpace::SetUp();
        Open();
        // EN goes in first although its code is higher, so the sorted order DE, EN cannot come
        // from the order of adding.
        AddLanguage(1, "EN");
        AddLanguage(0, "DE");
        werte = New("Werte");
        titel = Member<TBAMLString>(werte, "titel");
    }
    TKernObject* werte = nullptr;
    TBAMLString* titel = nullptr;
};

}  // namespace

TEST_F(MLStrings, TheLanguageListComesFromTheLanguageObjectsSortedByCode) {
    EXPECT_EQ(KernLanguageList()->ToStrings(1), (std::vector<std::string>{"DE", "EN"}));
    TBALanguage* current = CurrentLanguageAttribute(System());
    EXPECT_EQ(current, KernLanguageForSystem(nullptr));  // the default object space
    EXPECT_EQ(current->GetStringRepresentation(1), "DE");  // the first value
    // The switch works on the attribute that current already points to, so its code goes from 0 to
    // 1 without fetching it again.
    KernSetCurrentLanguageByName(System(), "EN");
    EXPECT_EQ(current->GetValueCode(), 1);
    EXPECT_EQ(MessageOf<EKern>([&] { KernSetCurrentLanguageByName(System(), "FR"); }),
              "KernSetCurrentLanguageByName: Invalid languagename FR");
    // Names are compared with their case: "de" is refused although "DE" is in the list.
    EXPECT_EQ(MessageOf<EKern>([&] { KernSetCurrentLanguageByName(System(), "de"); }),
              "KernSetCurrentLanguageByName: Invalid languagename de");
    EXPECT_EQ(MessageOf<EKern>([&] { titel->GetStringByLanguage("IT"); }),
              "TBAMLString.GetStringByLanguage: Invalid languagename IT");
}

TEST_F(MLStrings, TheCurrentLanguageChoosesTheTextAndTheStorageTextHoldsAll) {
    titel->SetStringRepresentation(1, "Angebot");
    KernSetCurrentLanguageByName(System(), "EN");
    EXPECT_EQ(titel->GetStringRepresentation(1), "");  // no text yet: empty, and an entry is added
    // The entry added by the read shows as EN, a separator, an empty text and its separator, hence
    // the two separators at the end.
    EXPECT_EQ(titel->GetStringRepresentation(-1), "DE" + FF + "Angebot" + FF + "EN" + FF + FF);
    titel->SetStringRepresentation(1, "Offer");
    EXPECT_EQ(titel->GetStorageText(), "DE" + FF + "Angebot" + FF + "EN" + FF + "Offer" + FF);
    EXPECT_EQ(titel->GetStringByLanguage("DE")->GetAsString(), "Angebot");

    // Round trip into another attribute, and assignment copies all languages.
    auto* other = Member<TBAMLString>(New("Werte"), "titel");
    other->SetStringRepresentation(-1, titel->GetStorageText());
    EXPECT_EQ(other->GetStorageText(), titel->GetStorageText());
    EXPECT_EQ(other->GetStringRepresentation(1), "Offer");
    auto* copy = Member<TBAMLString>(New("Werte"), "titel");
    copy->Assign(titel);
    EXPECT_EQ(copy->GetStorageText(), titel->GetStorageText());
    // From a plain string only the current language is set.
    auto* plain = Free<TBAString>();
    plain->SetAsString("Quote");
    copy->Assign(plain);
    EXPECT_EQ(copy->GetStorageText(), "DE" + FF + "Angebot" + FF + "EN" + FF + "Quote" + FF);
}

TEST_F(MLStrings, APairOfAnUnknownLanguageIsKeptWhenWrittenBack) {
    // XX is not among the languages and stands in the middle, so the test also shows that a kept
    // pair does not change its place.
    std::string stored = "DE" + FF + "Haus" + FF + "XX" + FF + "maison" + FF + "EN" + FF + "house" + FF;
    titel->SetStringRepresentation(-1, stored);
    EXPECT_EQ(titel->GetStringRepresentation(1), "Haus");
    EXPECT_EQ(titel->GetStringByLanguage("EN")->GetAsString(), "house");
    EXPECT_THROW(titel->GetStringByLanguage("XX"), EKern);
    titel->SetStringRepresentation(1, "Heim");
    EXPECT_EQ(titel->GetStorageText(), "DE" + FF + "Heim" + FF + "XX" + FF + "maison" + FF + "EN" + FF + "house" + FF);
    // An unfinished pair at the end is ignored.
    titel->SetStringRepresentation(-1, "EN" + FF + "house" + FF + "DE" + FF + "Ha");
    // The last pair has no closing separator after "Ha", so DE is dropped. Writing the storage
    // text replaces the former content, which is why Heim and maison are gone too.
    EXPECT_EQ(titel->GetStorageText(), "EN" + FF + "house" + FF);
}

TEST_F(MLStrings, ChangesOfOneLanguageAndOfTheLanguageReachSubscribers) {
    EventCounter events;
    titel->DefaultSubscribe(&events, RequestReevaluate);
    titel->GetStringByLanguage("EN")->SetAsString("house");
    EXPECT_EQ(events.count, 1);
    titel->SetStringRepresentation(1, "Haus");
    EXPECT_EQ(events.count, 2);  // one signal for one change
    KernSetCurrentLanguageByName(System(), "EN");
    EXPECT_EQ(events.count, 3);  // displays follow the language
    titel->GetStringByLanguage("EN")->SetToNull();
    // DE was set to Haus and not cleared; the attribute counts as null because the text of the
    // current language EN is.
    EXPECT_TRUE(titel->IsNull());
}

TEST_F(MLStrings, ALanguageNameThatNeedsTheLanguageListIsABootstrapError) {
    // LanguageName is itself an MLString here. Reading a name needs the current language, choosing
    // that needs the language list, and the list is built from the names, so the build runs into
    // itself.
    const char* model = R"(VERSION 16
( Model "Sprachen" "" "" "Wurzel" "<default>" "" 1
( Classes
( Class "Wurzel" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Language" "<Name>" 0 41 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "IntValue" "<Name>" "Integer" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "LanguageName" "<Name>" "MLString" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" ) )
  ( Methods ) ) )
( Associations ) )
)";
    // The fixture has already opened the default model, so that space is closed first. The base
    // SetUp is called by name, since the one of MLStrings would open the default model again and
    // add languages.
    TearDown();
    AttributeSpace::SetUp();
    Open(model);
    New("Language");
    const std::string bootstrap = "BootStrap-problem, Probably the Languagename is an MLString... Not allowed, sorry";
    EXPECT_EQ(MessageOf<EKern>([&] { KernLanguageList(); }), bootstrap);
    // The building mark was cleared: the next check tries again.
    EXPECT_EQ(MessageOf<EKern>([&] { KernLanguageList(); }), bootstrap);
}

TEST_F(MLStrings, DerivedValueListsCheckClassAndAttributes) {
    // Each row breaks one condition. Kunde in the last row passes the class check, as the
    // complaint is about the attribute Kunde.IntValue, while Sprache is refused as a class.
    struct Case {
        std::vector<std::string> reps;
        const char* code;
        const char* cls;
        const char* message;
    } cases[] = {
        {{"LanguageName"}, "IntValue", "Sprache", "TBADerivedValueSetValueList.create: No class called Sprache"},
        {{"LanguageName"}, "Nummer", "Language", "TBADerivedValueSetValueList.create: No attribute called Language.Nummer"},
        {{"LanguageName"}, "LanguageName", "Language",
         "TBADerivedValueSetValueList.create: Language.LanguageName is not an integer"},
        {{"LanguageName", "IntValue"}, "IntValue", "Language",
         "This version of kern only handles one representation for Dynamic ValueSets"},
        {{"Text"}, "IntValue", "Language", "TBADerivedValueSetValueList.create: No attribute called Language.Text"},
        {{"LanguageName"}, "IntValue", "Kunde", "TBADerivedValueSetValueList.create: No attribute called Kunde.IntValue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(MessageOf<EKern>([&] { TBADerivedValueSetValueList(System(), c.reps, c.code, c.cls); }), c.message);
    }
}

TEST_F(MLStrings, MultilanguageValueSetsShowTheCaptionOfTheCurrentLanguage) {
    auto* caption0 = Member<TBAMLString>(New("Werte"), "titel");
    caption0->SetStorageText("DE" + FF + "offen" + FF + "EN" + FF + "open" + FF);
    auto* caption1 = Member<TBAMLString>(New("Werte"), "titel");
    caption1->SetStorageText("DE" + FF + "erledigt" + FF + "EN" + FF + "done" + FF);
    TBAMLValueSetValueList list;
    list.AddMLValue(0, {caption0});
    list.AddMLValue(1, {caption1});
    EXPECT_EQ(MessageOf<EKern>([&] { list.AddMLValue(2, {Free<TBAString>()}); }),
              "TBAMLValueSets can only use TBAMLStrings, not TBAString");

    class Status : public TBAMLValueSet {
        KERN_CLASS(Status, TBAMLValueSet)
    public:
        // values_ is set before the body runs, so GetValues can already answer while
        // InitializeValueSet works. The list is only pointed to and must outlive the value set.
        Status(TBAValueSetValueList* values) : TBAMLValueSet(nullptr), values_(values) { InitializeValueSet(); }
        TBAValueSetValueList* GetValues() override { return values_; }
        TKernBusinessElement* Create(TKernElement*) const override { return nullptr; }

    private:
        TBAValueSetValueList* values_;
    };
    Status status(&list);
    status.SetKernType(System()->GetSystemTypeInfo()->GetAttributeTypeInfoByCodeName("TBAValueSet"));
    EXPECT_EQ(status.GetValueCode(), 0);
    EXPECT_EQ(status.GetStringRepresentation(1), "offen");
    KernSetCurrentLanguageByName(System(), "EN");
    EXPECT_EQ(status.GetStringRepresentation(1), "open");
    EXPECT_EQ(status.GetAsStringByLanguage(1, "DE"), "offen");
    // The caption is looked up in the named language, not the current one: "erledigt" is the DE
    // caption of code 1, so the code becomes 1 while EN stays current.
    status.SetAsStringByLanguage(1, "DE", "erledigt");
    EXPECT_EQ(status.GetValueCode(), 1);
    EXPECT_EQ(MessageOf<EKern>([&] { status.SetAsStringByLanguage(1, "DE", "zu"); }), "Status: Invalid value zu");
    EXPECT_EQ(MessageOf<EKern>([&] { status.GetStringRepresentation(2); }),
              "TBAMLValueSetValue. representation not supported 2");
    // The caption copies are independent of their sources.
    caption1->SetStorageText("DE" + FF + "geändert" + FF);
    EXPECT_EQ(status.GetAsStringByLanguage(1, "DE"), "erledigt");
    status.SetOperationState(bosDestroying);
}
