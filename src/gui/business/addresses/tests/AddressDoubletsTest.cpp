// The duplicate searches of the address kinds: on the database for
// companies, persons and couples (the typed names bound, never part of the
// statement), in the object space for the contacts of a company group.
#include "gui/business/addresses/AddressDoublets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor::test {
namespace {

// Sorted, so that expectations do not depend on the order the database returns. The comparison is
// by bytes: "Q3 Q by name" comes before "Q3 reversed", capitals first. Equal names are kept, so
// the number of hits is checked too.
std::vector<std::string> Names(TKernObjectList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(static_cast<TAdresseintrag*>(list.GetKernObject(i))->NameMember()->GetAsString());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds entries in the object space and writes them with Save. The searches run on the database,
// so stored entries must be saved before they can be found.
class StoredDoublets : public StoredBusinessTest {
protected:
    // Typed to the common base class, so one kind of list takes companies, persons and couples.
    // Each search gets a fresh one, so earlier hits cannot mix in.
    std::unique_ptr<TKernObjectList> List() {
        return std::unique_ptr<TKernObjectList>(
            TKernObjectList::CreateTypedList(space_->System(), TAdresseintrag::StaticClass()));
    }
    TFirma* Firma(const std::string& name) {
        auto* firma = New<TFirma>("Firma");
        firma->NameMember()->SetAsString(name);
        return firma;
    }
    TPerson* Person(const std::string& name, const std::string& vorname) {
        auto* person = New<TPerson>("Person");
        person->NameMember()->SetAsString(name);
        person->VornameMember()->SetAsString(vorname);
        return person;
    }
    // A null partner leaves that side unlinked, to be described by its names instead.
    TPaar* Paar(const std::string& name, TPerson* a, TPerson* b) {
        auto* paar = New<TPaar>("Paar");
        paar->NameMember()->SetAsString(name);
        paar->personAMember()->SetKernObject(a);
        paar->personBMember()->SetKernObject(b);
        return paar;
    }
    void Save() { space_->System()->UpdateDatabase(); }
};

// Names with quotes, "%", "_" and what would end the literal are searched
// for themselves, in any letter case, never the entry itself.
TEST_F(StoredDoublets, ACompanyFindsTheCompaniesBeginningWithItsNameTypedCharactersSearchedForThemselves) {
    // Near misses stand beside the hits: "Q1x Holz" would be found if "%" acted as a wildcard,
    // "Q1BA" if "_" did, and "OBrien Q1" if the quote were dropped.
    for (const char* stored : {"O'Brien Q1", "o'brien q1 & Co", "OBrien Q1", "Q1% Holz", "Q1x Holz", "Q1_A", "Q1BA",
                               "Q1' or ''='", "Q1 Metall"})
        Firma(stored);
    TFirma* edited = Firma("");
    Save();
    struct Case {
        const char* typed;
        std::vector<std::string> found;
    };
    // "Q1' or 1=1 --" would find every company if it became part of the statement. The empty name
    // is a prefix of everything, yet must find nothing.
    const Case cases[] = {
        {"O'Brien Q1", {"O'Brien Q1", "o'brien q1 & Co"}},
        {"Q1%", {"Q1% Holz"}},
        {"Q1_", {"Q1_A"}},
        {"Q1' or ''='", {"Q1' or ''='"}},
        {"Q1' or 1=1 --", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Not saved between the cases: the search takes the typed name from the object in memory.
        edited->NameMember()->SetAsString(c.typed);
        auto list = List();
        FindFirmaDoublets(edited, *list);
        EXPECT_EQ(Names(*list), c.found);
    }
    // Never itself, also when saved under the searched name.
    edited->NameMember()->SetAsString("O'Brien Q1 AG");
    // No other stored name begins with "O'Brien Q1 AG", so the edited company is the one possible
    // hit and the empty result shows that it is left out.
    Save();
    auto list = List();
    FindFirmaDoublets(edited, *list);
    EXPECT_TRUE(Names(*list).empty());
}

// "Anna-Lena" and "anna" both begin with "Anna" in any letter case, while "Bruno" fails on the
// first name although the last name is equal. The single "Q2 Keller" in the result also shows that
// the edited person is not listed.
TEST_F(StoredDoublets, APersonNeedsNameAndFirstNameBothMatchingAsPrefixes) {
    Person("Q2 Keller", "Anna-Lena");
    Person("Q2 Keller", "Bruno");
    Person("Q2 Kellerhals", "anna");
    TPerson* edited = Person("Q2 Keller", "Anna");
    Save();
    auto list = List();
    FindPersonDoublets(edited, *list);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"Q2 Keller", "Q2 Kellerhals"}));
    // The last name alone would still fit three stored persons, but with an empty first name there
    // is no search.
    edited->VornameMember()->SetAsString("");
    list = List();
    FindPersonDoublets(edited, *list);
    EXPECT_TRUE(Names(*list).empty());
}

// Each side of the couple matches either partner of the other, by the
// linked person or by the names.
TEST_F(StoredDoublets, ACoupleOfPersonsPAndQFindsTheCouplesOfQAndPInEitherOrderOrByName) {
    TPerson* p = Person("Q3 Brunner", "Peter");
    TPerson* q = Person("Q3 Frei", "Queenie");
    TPerson* r = Person("Q3 Roth", "Rita");
    Paar("Q3 reversed", q, p);
    Paar("Q3 same order", p, q);
    // Shares one partner with the edited couple and must not be found, since both sides have to
    // match.
    Paar("Q3 only P", p, r);
    // Its second side has no link, only the names of the person q, so it can be found by name
    // alone.
    TPaar* byName = Paar("Q3 Q by name", p, nullptr);
    byName->NameBMember()->SetAsString("Q3 Frei");
    byName->VornameBMember()->SetAsString("Queenie");
    TPaar* edited = Paar("Q3 edited", p, q);
    Save();
    auto list = List();
    FindPaarDoublets(edited, *list);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"Q3 Q by name", "Q3 reversed", "Q3 same order"}));

    // A side without a person and without both names: no search.
    edited->personBMember()->SetKernObject(nullptr);
    // The last name without a first name does not describe the side, although the first side is
    // still linked.
    edited->NameBMember()->SetAsString("Q3 Frei");
    list = List();
    FindPaarDoublets(edited, *list);
    EXPECT_TRUE(Names(*list).empty());
    // Given both names, the person found under them stands for the side.
    edited->VornameBMember()->SetAsString("Queen");
    // "Queen" is a prefix of "Queenie", so the names lead to the same person as the link did, and
    // the same three couples are found.
    list = List();
    FindPaarDoublets(edited, *list);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"Q3 Q by name", "Q3 reversed", "Q3 same order"}));
}

// ------------------------------------------------------------- contacts

class ContactDoublets : public ::testing::Test {
protected:
    // Grants every right asked for, so no refusal can influence which contacts are found.
    void SetUp() override {
        LogIn(space);
        AnswerRights([](int, TClass, TKernObject*, const std::string&, bool) { return true; });
    }
    // The rights answer is set outside the fixture's members, so it is taken back here and does
    // not reach the next test.
    void TearDown() override { SetAnsweredRights(nullptr); }
    // A company without a parent is the top of its group.
    TFirma* Firma(const std::string& name, TFirma* parent = nullptr) {
        auto* firma = space.New<TFirma>("Firma");
        firma->NameMember()->SetAsString(name);
        firma->MutterfirmaMember()->SetKernObject(parent);
        return firma;
    }
    TKontakt* Kontakt(TFirma* firma, const std::string& name, const std::string& vorname) {
        auto* kontakt = space.New<TKontakt>("Kontakt");
        kontakt->NameMember()->SetAsString(name);
        kontakt->VornameMember()->SetAsString(vorname);
        kontakt->FirmaMember()->SetKernObject(firma);
        return kontakt;
    }
    // The result is left unsorted, unlike in Names, so the tests also fix the order of the hits.
    std::vector<std::string> Found(TKontakt* kontakt) {
        std::unique_ptr<TKernObjectList> list(
            TKernObjectList::CreateTypedList(space.System(), TAdresseintrag::StaticClass()));
        FindKontaktDoublets(kontakt, *list);
        std::vector<std::string> found;
        for (int i = 0; i < list->Count(); ++i) {
            auto* other = static_cast<TKontakt*>(list->GetKernObject(i));
            found.push_back(other->NameMember()->GetAsString() + "/" + other->VornameMember()->GetAsString());
        }
        return found;
    }
    BusinessSpace space{AnsweredUserInstaller()};
};

// One matching name is enough for contacts: "Meierhofer" begins with "Meier", and "Hansjörg" with
// "Hans". Huber works in the same company but matches neither, and the contact of "Fremd" has both
// names but lies outside the group. The contact of "Holding" comes first although it was created
// later.
TEST_F(ContactDoublets, MeierHansFindsMeierhoferAndHansjoergInTheCompanyGroupOnly) {
    TFirma* mutter = Firma("Holding");
    TFirma* tochter = Firma("Tochter", mutter);
    TFirma* enkel = Firma("Enkel", tochter);
    TFirma* fremd = Firma("Fremd");
    TKontakt* edited = Kontakt(enkel, "Meier", "Hans");
    Kontakt(tochter, "Meierhofer", "Peter");
    Kontakt(mutter, "Müller", "Hansjörg");
    Kontakt(enkel, "Huber", "Anna");
    Kontakt(fremd, "Meier", "Hans");
    EXPECT_EQ(Found(edited), (std::vector<std::string>{"Müller/Hansjörg", "Meierhofer/Peter"}));

    // A linked person's names stand for a contact's own.
    auto* person = space.New<TPerson>("Person");
    person->NameMember()->SetAsString("huber");
    person->VornameMember()->SetAsString("x");
    // The contact's own first name is still "Hans", yet "Hansjörg" is no longer found, so the
    // person's first name has replaced it. "huber" finds "Huber" in spite of the letter case.
    edited->PersonMember()->SetKernObject(person);
    edited->NameMember()->SetAsString("");
    EXPECT_EQ(Found(edited), std::vector<std::string>{"Huber/Anna"});

    // Without a company: none.
    edited->FirmaMember()->SetKernObject(nullptr);
    EXPECT_TRUE(Found(edited).empty());
}

TEST_F(ContactDoublets, ACycleOfParentCompaniesGivesNoDuplicatesAndEnds) {
    TFirma* a = Firma("A");
    TFirma* b = Firma("B", a);
    // Closes the circle: A is the parent of B and B the parent of A, so climbing to the parents
    // reaches no top company.
    a->MutterfirmaMember()->SetKernObject(b);
    TKontakt* edited = Kontakt(b, "Meier", "Hans");
    Kontakt(a, "Meierhofer", "Peter");
    // "Meierhofer" would match by name, so the empty result comes from the circle and not from a
    // lack of candidates. An endless climb would hang here.
    EXPECT_TRUE(Found(edited).empty());
}

}  // namespace
}  // namespace kalmor::test
