// Address entries: layout templates, communication means and their
// defaults, the stored copies, rights, delete rules and changing the class
// of an entry; the number normalisation of the telephony.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/addresses/BAdressen.h"
#include "business/BusinessClasses.h"
#include "business/tests/UsersFixture.h"
#include "business/tests/SystemSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

class Adressen : public ::testing::Test {
protected:
    Adressen() {
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        space.Session()->SetLoginObject(user);
    }
    TKommMittelTyp* Typ(const std::string& letter) {
        auto* t = space.New<TKommMittelTyp>("KommMittelTyp");
        t->InternerTypMember()->SetAsString(letter);
        return t;
    }
    TKommMittel* Means(TAdresseintrag* entry, TKommMittelTyp* typ, const std::string& ziel) {
        auto* m = space.New<TKommMittel>("KommMittel");
        m->SetTypObject(typ);
        m->ZieladresseMember()->SetAsString(ziel);
        m->SetEintragObject(entry);
        return m;
    }
    // The rights entries: the named kinds the user holds; member and object
    // questions get their default answer unless everything is granted.
    void Holds(std::vector<int> kinds, bool grantAll = false) {
        ClearRights(user);
        for (int k : kinds) GiveRight(user, k);
        if (grantAll) GiveRight(user, kRightAnyOperation, true, "BusinessClassesRoot");  // read, write, create and delete on all
    }

    // Saves and opens the space anew: what the test finds afterwards is
    // loaded from the database.
    template <class... T>
    void Reopen(T*&... objects) {
        space.ReopenWith(user, objects...);
    }

    SystemSpace space;
    TProjektbearbeiter* user = nullptr;
};

TEST_F(Adressen, LayoutTemplatesExpandPlaceholdersOnTheAddressThenOnTheEntry) {
    Holds({13});  // an address user reads addresses
    auto* person = space.New<TPerson>("Person");
    person->NameMember()->SetAsString("Muster");
    TAdressLayout* layout = person->DefaultAdresseObject();
    ASSERT_NE(layout, nullptr);
    layout->AdresseObject()->OrtMember()->SetAsString("Bern");
    Reopen(person, layout);
    struct Case {
        const char* tmpl;
        const char* text;
    };
    const Case cases[] = {
        {"%vorname% %name%", "Muster"},           // the blank after an empty value goes
        {"%name% %vorname%.", "Muster ."},        // the blank before one stays
        {"%name%, %ort%", "Muster, Bern"},        // ort is the address's, name the entry's
        {"100%% %name%", "100% Muster"},          // "%%" is "%"
        {"Frau %gibtsnicht%!", "Frau ?!"},        // neither address nor entry knows it
        {"ohne Platzhalter", "ohne Platzhalter"}, // no placeholder: the template itself
        {"%name%\r\n\r\n\r\n%ort%", "Muster\r\nBern"},
        {"offen %name", "offen %name"},  // no closing sign ends the scan
        // The text keeps its blanks and line breaks at either end.
        {"%name% %vorname%", "Muster "},
        {"%vorname%\r\n%name%", "\r\nMuster"},
    };
    for (const Case& c : cases) {
        layout->AdressLayoutMember()->SetAsString(c.tmpl);
        EXPECT_EQ(layout->AdressTextMember()->GetAsString(), c.text) << c.tmpl;
        // The entry shows the text of its default layout, as its text
        // members show a text (without blanks and line breaks at the ends).
        EXPECT_EQ(person->AdresstextMember()->GetAsString(), text::Trim(c.text)) << c.tmpl;
    }
    // Stored and loaded again, the template gives the same text.
    layout->AdressLayoutMember()->SetAsString("%vorname%\r\n%name% %vorname%");
    Reopen(person, layout);
    EXPECT_EQ(layout->AdressTextMember()->GetAsString(), "\r\nMuster ");
}

// Addresses, layouts and communication means take their entry's right of
// the same kind as for any member: the address right kinds decide, not the
// reading of a whole object that every user has.
TEST_F(Adressen, WhatBelongsToAnEntryFollowsTheAddressRightsOfTheEntry) {
    Holds({13});
    auto* person = space.New<TPerson>("Person");
    person->NameMember()->SetAsString("Muster");
    TAdressLayout* layout = person->DefaultAdresseObject();
    layout->AdresseObject()->OrtMember()->SetAsString("Bern");
    layout->AdressLayoutMember()->SetAsString("%name%, %ort%");
    TKommMittel* means = Means(person, Typ("T"), "031 111 22 33");
    Reopen(person, layout, means);
    TQorSession* session = space.Session();
    TAdresse* address = layout->AdresseObject();
    EXPECT_EQ(layout->AdressTextMember()->GetAsString(), "Muster, Bern");
    EXPECT_TRUE(address->CheckRight(session, 1, "Ort"));
    EXPECT_TRUE(means->CheckRight(session, 1, "Zieladresse"));
    EXPECT_FALSE(means->CheckRight(session, 2, "Zieladresse"));

    Holds({});  // no address right
    layout->AdressLayoutMember()->SetAsString("%ort%: %name%");
    EXPECT_EQ(layout->AdressTextMember()->GetAsString(), "#: #");
    for (TBusinessClassesRoot* part : std::initializer_list<TBusinessClassesRoot*>{address, layout, means})
        EXPECT_FALSE(part->CheckRight(session, 1, "*")) << part->ClassName();
    EXPECT_FALSE(address->CheckRight(session, 1, "Ort"));
    EXPECT_FALSE(means->CheckRight(session, 1, "Zieladresse"));
    // Reading an object as a whole stays open to every logged-in user.
    EXPECT_TRUE(means->CheckRight(session, 1, ""));
}

TEST_F(Adressen, APlaceholderTheUserMayNotReadShowsAHash) {
    // An address user whose rights entries deny reading the birth date.
    Holds({13});
    GiveRight(user, kRightRead, false, "Person", "GEBURTSDATUM");
    auto* person = space.New<TPerson>("Person");
    person->NameMember()->SetAsString("Muster");
    TAdressLayout* layout = person->DefaultAdresseObject();
    layout->AdressLayoutMember()->SetAsString("%name% (%geburtsdatum%)");
    EXPECT_EQ(layout->AdressTextMember()->GetAsString(), "Muster (#)");
    // The rights entries are stored with the user: the loaded layout hides
    // the birth date as well.
    Reopen(person, layout);
    layout->AdressLayoutMember()->SetAsString("(%geburtsdatum%) %name%");
    EXPECT_EQ(layout->AdressTextMember()->GetAsString(), "(#) Muster");
}

TEST_F(Adressen, TheDefaultMeansIsTheOneWithTheLowestPriorityAndFollowsTypeChanges) {
    TKommMittelTyp* telefon = Typ("T");
    TKommMittelTyp* fax = Typ("F");
    auto* firma = space.New<TFirma>("Firma");
    TKommMittel* a = Means(firma, telefon, "031 111 11 11");
    TKommMittel* b = Means(firma, telefon, "031 222 22 22");
    // Attached means are numbered after the highest priority; the first
    // became the default and its number the stored copy.
    EXPECT_EQ(a->PriorityMember()->GetAsInteger(), 1);
    EXPECT_EQ(b->PriorityMember()->GetAsInteger(), 2);
    EXPECT_EQ(firma->DefaultTelefonObject(), a);
    EXPECT_EQ(firma->StandardTelefonMember()->GetAsString(), "031 111 11 11");
    EXPECT_EQ(a->NormalizedZielMember()->GetAsString(), "+41311111111");

    Reopen(telefon, fax, firma, a, b);
    EXPECT_EQ(firma->DefaultTelefonObject(), a);
    a->PriorityMember()->SetAsInteger(3);
    b->PriorityMember()->SetAsInteger(1);
    firma->SetDefaultTelefonObject(nullptr);
    EXPECT_EQ(firma->StandardTelefonMember()->GetAsString(), "");
    firma->CheckDefaultKommMittel("T", nullptr);
    EXPECT_EQ(firma->DefaultTelefonObject(), b);
    EXPECT_EQ(firma->StandardTelefonMember()->GetAsString(), "031 222 22 22");

    // A new number of the default means rewrites the copy.
    b->ZieladresseMember()->SetAsString("031 333 33 33");
    EXPECT_EQ(firma->StandardTelefonMember()->GetAsString(), "031 333 33 33");

    // Changing the type releases the means from the telephone default, which
    // is filled again from the remaining means; it becomes the fax default.
    b->SetTypObject(fax);
    EXPECT_EQ(firma->DefaultTelefonObject(), a);
    EXPECT_EQ(firma->DefaultFaxObject(), b);
    EXPECT_EQ(firma->StandardFaxMember()->GetAsString(), "031 333 33 33");
    space.Save();
    const std::string row = " from adresseintrag where kern_id = " + std::to_string(SystemSpace::IdOf(firma));
    EXPECT_EQ(space.Scalar("select standardtelefon" + row).AsString(), "031 111 11 11");
    EXPECT_EQ(space.Scalar("select standardfax" + row).AsString(), "031 333 33 33");
}

TEST_F(Adressen, ADefaultLayoutAndChangesOfItsAddressFillTheAddressCopies) {
    auto* firma = space.New<TFirma>("Firma");
    TAdresse* address = firma->DefaultAdresseObject()->AdresseObject();
    EXPECT_EQ(address->BezeichnungMember()->GetAsString(), "Firma");
    address->OrtMember()->SetAsString("Bern");
    address->PlzMember()->SetAsString("3000");
    EXPECT_EQ(firma->StandardOrtMember()->GetAsString(), "Bern");
    EXPECT_EQ(firma->StandardPLZMember()->GetAsString(), "3000");
    EXPECT_EQ(firma->StandardBezeichnungMember()->GetAsString(), "Firma");
    firma->SetDefaultAdresseObject(nullptr);
    EXPECT_EQ(firma->StandardOrtMember()->GetAsString(), "");
}

// Telephone, mobile and fax numbers are dialled for a user who may read
// them; other kinds are not dialled.
TEST_F(Adressen, AMeansIsDialledOnlyForAUserWhoMayReadItsNumber) {
    std::vector<std::string> dialled;
    TTelephony telephony = Telephony();
    telephony.DialKommMittel = [&](TKommMittel* means) { dialled.push_back(means->ZieladresseMember()->GetAsString()); };
    SetTelephony(telephony);
    Holds({13});
    auto* person = space.New<TPerson>("Person");
    std::vector<TKommMittel*> means;
    for (const char* letter : {"T", "M", "F", "E", "H"}) means.push_back(Means(person, Typ(letter), letter));
    for (TKommMittel* m : means) m->Call();
    EXPECT_EQ(dialled, (std::vector<std::string>{"T", "M", "F"}));

    dialled.clear();
    Holds({});  // no address right: the numbers may not be read
    for (TKommMittel* m : {means[0], means[1], means[2]}) EXPECT_THROW(m->Call(), ExonMemberRightError);
    means[3]->Call();  // an e-mail is never dialled, so never refused
    EXPECT_TRUE(dialled.empty());
}

TEST_F(Adressen, TheStoredCopiesAreNeverWritableAndAddressRightsFollowTheNamedKinds) {
    auto* firma = space.New<TFirma>("Firma");
    Holds({12}, true);  // address_admin, every rights entry granting
    Reopen(firma);
    TQorSession* session = space.Session();
    EXPECT_FALSE(firma->CheckRight(session, kRightWrite, "StandardOrt"));
    EXPECT_FALSE(firma->CheckRight(session, kRightWrite, "StandardTelefon"));
    EXPECT_TRUE(firma->CheckRight(session, kRightWrite, "Name"));
    Holds({13});  // address_user: reading only
    EXPECT_TRUE(firma->CheckRight(session, kRightRead, "Name"));
    EXPECT_FALSE(firma->CheckRight(session, kRightWrite, "Name"));
    Holds({});
    EXPECT_FALSE(firma->CheckRight(session, kRightRead, "Name"));
}

TEST_F(Adressen, AnEntryThatIsCustomerOfAnActiveProjectCannotBeDeleted) {
    Holds({12}, true);
    auto* firma = space.New<TFirma>("Firma");
    auto* projekt = space.New<TProjekt>("Projekt");
    projekt->AktivMember()->SetAsBoolean(true);
    firma->ProjekteMember()->AddKernObject(projekt);
    Reopen(firma, projekt);
    const std::string text = projekt->GetStringRepresentation(1);
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { firma->CheckDelete(true, nullptr); }),
              "Der Adresseintrag kann nicht gelöscht werden, da er Kunde eines aktiven Projekts ist. (" + text + ")");
    EXPECT_FALSE(firma->CheckDelete(false, nullptr));
    projekt->AktivMember()->SetAsBoolean(false);
    EXPECT_TRUE(firma->CheckDelete(false, nullptr));
}

TEST_F(Adressen, TheClassOfAnEntryChangesOnlyToAnotherAddressClass) {
    Holds({12}, true);
    auto* person = space.New<TPerson>("Person");
    person->NameMember()->SetAsString("Muster");
    Reopen(person);
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { person->ChangeAdressType(TProjekt::StaticClass()); }),
              "Fehler in Adresseintrag.ChangeAdressType: Kann nur in Subklassen von Adresseintrag umwandeln.");
    EXPECT_EQ(person->NameMember()->GetAsString(), "Muster");
    EXPECT_EQ(MessageOf<Exception>([&] { person->ChangeAdressType(TKontakt::StaticClass()); }),
              "Fehler in Person.ChangeAdressType: Kann icht in Kontakt oder Person umwandeln.");

}

// Notes whether it heard of a change.
class Follower : public TKernSubscriber {
public:
    void Receive(TObject*, int32_t, int32_t) override { heard = true; }
    // Follows the display text of the entry afresh.
    void Follow(TAdresseintrag* entry) {
        CancelAllSubscriptions();
        heard = false;
        entry->SubscribeToStringRepresentation(1, this, RequestReevaluate);
    }
    bool heard = false;
};

TEST_F(Adressen, TheDisplayTextIsTheExpressionThenTheAliasThenTheComputedName) {
    Holds({13});
    auto* firma = space.New<TFirma>("Firma");
    firma->NameMember()->SetAsString("F");
    firma->DefaultAdresseObject()->AdresseObject()->OrtMember()->SetAsString("Bern");
    // The setting that adds the town changes the computed name, not the alias.
    auto* town = space.New<TBooleanProperty>("BooleanProperty");
    town->PropertyNameMember()->SetAsString("EffFirmaStringrepOrt");
    town->PropertyValueMember()->SetAsBoolean(false);
    firma->AliasMember()->SetAsString("");
    EXPECT_EQ(firma->GetStringRepresentation(1), "F");
    Follower follower;
    follower.Follow(firma);
    town->PropertyValueMember()->SetAsBoolean(true);
    EXPECT_TRUE(follower.heard);  // what the computed name reads
    EXPECT_EQ(firma->GetStringRepresentation(1), "F, Bern");

    firma->AliasMember()->SetAsString("Eigen");
    EXPECT_EQ(firma->GetStringRepresentation(1), "Eigen");
    follower.Follow(firma);
    town->PropertyValueMember()->SetAsBoolean(false);
    EXPECT_FALSE(follower.heard);  // shown by its alias, the name is not read
    firma->AliasMember()->SetAsString("");
    EXPECT_TRUE(follower.heard);
    EXPECT_EQ(firma->GetStringRepresentation(1), "F");

    // The entry's representation expression comes before both.
    firma->AliasMember()->SetAsString("Eigen");
    firma->StringRepExpressionMember()->SetAsString("'Firma ' + self.KundenNR");
    firma->KundenNRMember()->SetAsString("K1");
    EXPECT_EQ(firma->GetStringRepresentation(1), "Firma K1");
    follower.Follow(firma);
    firma->KundenNRMember()->SetAsString("K2");
    EXPECT_TRUE(follower.heard);
    EXPECT_EQ(firma->GetStringRepresentation(1), "Firma K2");
}

TEST_F(Adressen, ADefaultLayoutGoesOnlyWithItsEntry) {
    Holds({12}, true);
    auto* person = space.New<TPerson>("Person");
    person->NameMember()->SetAsString("Muster");
    TAdressLayout* layout = person->DefaultAdresseObject();
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { layout->CheckDelete(true, nullptr); }),
              "Die Adresse kann nicht gelöscht werden da sie als Defaultadresse (Muster) eingetragen ist.");
    EXPECT_FALSE(layout->CheckDelete(false, nullptr));
    // Deleting the entry takes its layouts and addresses along.
    person->DeleteEintrag();
    for (const char* cls : {"Person", "AdressLayout", "Adresse"})
        EXPECT_EQ(space.System()->GetClassByExpressionName(cls)->Count(), 0) << cls;
}

TEST_F(Adressen, APatternSetsTheLayoutAndTheSalutationsAndIsTheDefaultOfOneClass) {
    Holds({13});
    auto* muster = space.New<TAdressmuster>("Adressmuster");
    muster->MusternameMember()->SetAsString("Brief");
    muster->AdressLayoutMember()->SetAsString("%name%\r\n%ort%");
    muster->AnredeMember()->SetAsString("Sehr geehrte Frau %name%");
    muster->GrussformelMember()->SetAsString("Freundliche Grüsse");
    auto* person = space.New<TPerson>("Person");
    person->NameMember()->SetAsString("Weber");
    TAdressLayout* layout = person->DefaultAdresseObject();
    layout->AdresseObject()->OrtMember()->SetAsString("Bern");
    EXPECT_EQ(muster->GetMusterText(layout),
              "Brief\r\n\r\nWeber\r\nBern\r\n\r\nSehr geehrte Frau Weber\r\n\r\nFreundliche Grüsse");
    person->BriefanredeTemplateMember()->SetAsString("Liebe %name%");
    layout->ApplyAdressMuster(muster);
    EXPECT_EQ(layout->AdressTextMember()->GetAsString(), "Weber\r\nBern");
    EXPECT_EQ(person->AnredeMember()->GetAsString(), "Sehr geehrte Frau Weber");
    EXPECT_EQ(person->BriefanredeMember()->GetAsString(), "Liebe Weber");  // the pattern has none
    EXPECT_EQ(person->GrussformelMember()->GetAsString(), "Freundliche Grüsse");

    // One default pattern per class; a new layout of an entry takes it.
    muster->DefaultForClassNameMember()->SetAsString("Person");
    auto* other = space.New<TAdressmuster>("Adressmuster");
    other->AdressLayoutMember()->SetAsString("%vorname% %name%");
    other->DefaultForClassNameMember()->SetAsString("Person");
    EXPECT_EQ(muster->DefaultForClassNameMember()->GetAsString(), "");
    EXPECT_EQ(TAdressmuster::GetDefaultMusterFor(person), other);
    EXPECT_EQ(TAdressmuster::GetDefaultMusterFor(space.New<TFirma>("Firma")), nullptr);
    EXPECT_EQ(space.New<TPerson>("Person")->DefaultAdresseObject()->AdressLayoutMember()->GetAsString(),
              "%vorname% %name%");
}

TEST(TelephoneNumbers, NumbersAreNormalisedToCountryCodeAndNationalNumber) {
    struct Case {
        const char* number;
        const char* normalised;
    };
    const Case cases[] = {
        {"031 123 45 67", "+41311234567"},   {"+41 (0)31 123 45 67", "+41311234567"},
        {"0049-30/123.456", "+4930123456"}, {"+33 1 23 45 67 89", "+33123456789"},
        {"311234567", "+41311234567"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeTelephoneNumber(c.number, "41"), c.normalised) << c.number;
    for (const char* bad : {"", "info@example.ch", "031 12x", "+", "0"})
        EXPECT_EQ(MessageOf<Exception>([&] { NormalizeTelephoneNumber(bad, "41"); }),
                  std::string("Nummer kann nicht normalisiert werden: ") + bad)
            << bad;
}

}  // namespace
}  // namespace kalmor::test
