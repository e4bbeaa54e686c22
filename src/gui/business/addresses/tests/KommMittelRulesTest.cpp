// The rules of the communication means of an address entry: the default
// flag, the addresses mail and web open, and when the duplicate check shows
// its dialog.
#include "gui/business/addresses/KommMittelRules.h"

#include <gtest/gtest.h>

#include <memory>

#include "business/BusinessClasses.h"
#include "gui/tests/PickerSpace.h"
#include "kern/KernList.h"

namespace kalmor::test {
namespace {

class KommDefaults : public PickerSpace {
protected:
    // Builds a means whose kind is given by the type's internal letter and hangs it on the entry.
    // The tests use "E", which goes with the person's default mail member, and "X", which has no
    // default.
    TKommMittel* Means(TAdresseintrag* entry, const std::string& letter) {
        auto* type = space->New<TKommMittelTyp>("KommMittelTyp");
        type->InternerTypMember()->SetAsString(letter);
        auto* means = space->New<TKommMittel>("KommMittel");
        means->SetTypObject(type);
        means->SetEintragObject(entry);
        means->ZieladresseMember()->SetAsString("info@example.ch");
        return means;
    }
};

TEST_F(KommDefaults, YMakesTheMeansTheDefaultOfItsKindAndAnythingElseClearsIt) {
    refusedMember = "-";
    auto* person = space->New<TPerson>("Person");
    TKommMittel* mail = Means(person, "E");
    TKommMittel* other = Means(person, "X");
    // Starts from no default, so that the "N" below doesn't depend on what linking the means to
    // the person did.
    person->SetDefaultEMailObject(nullptr);
    EXPECT_EQ(KommDefaultText(mail, person), "N");
    ASSERT_TRUE(KommDefaultMayModify(mail, person));
    SetKommDefault(mail, person, "y");
    EXPECT_EQ(person->DefaultEMailObject(), mail);
    EXPECT_EQ(KommDefaultText(mail, person), "Y");
    // Only a plain yes sets the default: "ja" counts as anything else and clears the one "y" has
    // just set.
    SetKommDefault(mail, person, "ja");
    EXPECT_EQ(person->DefaultEMailObject(), nullptr);
    // A kind without default stays "N" and read-only.
    EXPECT_EQ(KommDefaultSuffix(other), "");
    EXPECT_EQ(KommDefaultText(other, person), "N");
    EXPECT_FALSE(KommDefaultMayModify(other, person));
    // Without the write right on the default member nothing changes.
    refusedMember = "DEFAULTEMAIL";
    EXPECT_FALSE(KommDefaultMayModify(mail, person));
    // The default is already empty here, so a write that got through would show as mail.
    SetKommDefault(mail, person, "Y");
    EXPECT_EQ(person->DefaultEMailObject(), nullptr);
}

TEST(KommUrls, AHomepageKeepsItsSchemeAndGetsHttpOnlyWithoutOne) {
    struct Case {
        const char* target;
        const char* url;
        bool web;  // opened
    };
    const Case cases[] = {
        {"www.example.ch", "http://www.example.ch", true},
        {"http://www.example.ch", "http://www.example.ch", true},
        {"HTTP://www.example.ch", "HTTP://www.example.ch", true},
        {"https://www.example.ch", "https://www.example.ch", true},
        {"ftp://files.example.ch", "ftp://files.example.ch", false},
        {"file:///usr/bin/xterm", "file:///usr/bin/xterm", false},
        {"localhost:8080/start", "http://localhost:8080/start", true},
        {"example.ch/a:b", "http://example.ch/a:b", true},
        {"", "http://", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HomepageUrl(c.target), c.url) << c.target;
        EXPECT_EQ(IsWebUrl(HomepageUrl(c.target)), c.web) << c.target;
    }
    EXPECT_EQ(MailUrl("info@example.ch"), "mailto:info@example.ch");
}

TEST(DoubletCheck, TheDialogShowsOnlyWithTheSettingAndNeverOnTheFirstRun) {
    BusinessSpace space;
    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(space.System(), TAdresseintrag::StaticClass()));
    TKernObject* found = space.New("Person");
    bool setting = true;
    int searches = 0;
    TDoubletCheck check;
    check.SettingOn = [&setting] { return setting; };
    check.FindDoublets = [&](TKernObjectList& l) {
        ++searches;
        l.AddKernObject(found);
    };
    // The first run returns before it searches, hence the zero count below.
    EXPECT_FALSE(check.Run(*list));
    EXPECT_EQ(searches, 0);
    EXPECT_TRUE(check.Run(*list));
    EXPECT_TRUE(check.Run(*list));
    // Two searches each added the same object, yet the list holds it once.
    EXPECT_EQ(list->Count(), 1);
    setting = false;
    // The setting is asked again at this run, and while it is off no search takes place: the count
    // stays at 2.
    EXPECT_FALSE(check.Run(*list));
    EXPECT_EQ(searches, 2);
}

}  // namespace
}  // namespace kalmor::test
