// Firms, persons, contacts, couples and simple addresses: their display
// names, the stored alias in memory and rebuilt by SQL on the database,
// their first addresses and what contacts take from their firm and person.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "business/addresses/BAdressen.h"
#include "business/BusinessClasses.h"
#include "business/tests/UsersFixture.h"
#include "business/tests/SystemSpace.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "testing/base/Messages.h"
#include "testing/persistence/engines/EngineTestSupport.h"

namespace kalmor::test {
namespace {

// The system setting that makes firms show their town.
void FirmsShowTheirTown(TKernSystem* system, bool value) {
    TKernClass* settings = system->GetClassByExpressionName("BooleanProperty");
    TBooleanProperty* setting = nullptr;
    // An existing setting is reused, so a test that switches the town off and on again changes one
    // object instead of leaving two of the same name with different values.
    for (int i = 0; i < settings->Count() && !setting; ++i) {
        auto* p = static_cast<TBooleanProperty*>(settings->GetKernObject(i));
        if (p->PropertyNameMember()->GetAsString() == "EffFirmaStringrepOrt") setting = p;
    }
    if (!setting) {
        setting = static_cast<TBooleanProperty*>(system->CreateNewObjectByExpressionName("BooleanProperty"));
        setting->PropertyNameMember()->SetAsString("EffFirmaStringrepOrt");
    }
    setting->PropertyValueMember()->SetAsBoolean(value);
}

// The constructor logs a new user in but gives that user no rights entries; a test that needs a
// right grants it itself. Firma, Person and Kontakt create entries through the normal member
// setters, so whatever an entry does on a change of its members also happens here.
class QorAdressen : public ::testing::Test {
protected:
    QorAdressen() { space.Session()->SetLoginObject(space.New<TProjektbearbeiter>("Projektbearbeiter")); }
    TFirma* Firma(const std::string& name) {
        auto* f = space.New<TFirma>("Firma");
        f->NameMember()->SetAsString(name);
        return f;
    }
    TPerson* Person(const std::string& name, const std::string& vorname) {
        auto* p = space.New<TPerson>("Person");
        p->NameMember()->SetAsString(name);
        p->VornameMember()->SetAsString(vorname);
        return p;
    }
    // The names are set before the links, and the order matters: linking a person empties the
    // contact's own name and first name. A contact built with both a person and names would
    // therefore end up showing the person. A null firm or person leaves that link unset.
    TKontakt* Kontakt(TFirma* firma, TPerson* person, const std::string& name, const std::string& vorname,
                      const std::string& zusatz) {
        auto* k = space.New<TKontakt>("Kontakt");
        k->NameMember()->SetAsString(name);
        k->VornameMember()->SetAsString(vorname);
        k->ZusatzMember()->SetAsString(zusatz);
        if (firma) k->SetFirmaObject(firma);
        if (person) k->SetPersonObject(person);
        return k;
    }

    SystemSpace space;
};

TEST_F(QorAdressen, DisplayNamesOfTheAddressClasses) {
    TFirma* f = Firma("F");
    TPerson* p = Person("Muster", "Max");
    struct Case {
        TAdresseintrag* entry;
        const char* text;
    };
    auto* einfach = space.New<TEinfacheAdresse>("EinfacheAdresse");
    einfach->NameMember()->SetAsString("Haus");
    einfach->ZuHandenMember()->SetAsString("Frau Weber");
    auto* nurZuHanden = space.New<TEinfacheAdresse>("EinfacheAdresse");
    nurZuHanden->ZuHandenMember()->SetAsString("Frau Weber");
    // An attention line of blanks counts as empty, so this entry shows "Haus" and not "Haus,"
    // followed by blanks.
    auto* blankZuHanden = space.New<TEinfacheAdresse>("EinfacheAdresse");
    blankZuHanden->NameMember()->SetAsString("Haus");
    blankZuHanden->ZuHandenMember()->SetAsString("  ");
    // Side A comes from a linked person and side B from the couple's own names, so that both
    // sources appear in one text: "Muster Max, Weber Eva".
    auto* paar = space.New<TPaar>("Paar");
    paar->NameBMember()->SetAsString("Weber");
    paar->VornameBMember()->SetAsString("Eva");
    paar->SetpersonAObject(p);
    // A contact puts its firm and a comma first even when it has no firm, which gives ", N V". The
    // addition is a fallback for missing names: with "N", "V" and "Z" the text is "F, N V", and
    // "Z" shows when both names are empty. A linked person fills the same place with its own
    // display name.
    std::vector<Case> cases = {
        {f, "F"},
        {Person("Muster", ""), "Muster"},
        {Person("", "Max"), "Max"},
        {p, "Muster Max"},
        {Kontakt(f, nullptr, "N", "V", "Z"), "F, N V"},
        {Kontakt(f, nullptr, "N", "", ""), "F, N"},
        {Kontakt(f, nullptr, "", "", "Z"), "F, Z"},
        {Kontakt(f, p, "", "", ""), "F, Muster Max"},
        {Kontakt(nullptr, nullptr, "N", "V", ""), ", N V"},
        {einfach, "Haus, Frau Weber"},
        {nurZuHanden, "Frau Weber"},
        {blankZuHanden, "Haus"},
        {paar, "Muster Max, Weber Eva"},
    };
    for (const Case& c : cases) {
        // This asks for the computed name directly, past any alias; the check after it then shows
        // that setting the members has already brought the alias to the same text.
        EXPECT_EQ(c.entry->CalcStringRepresentation(nullptr, RequestReevaluate), c.text) << c.text;
        // The alias follows the names.
        EXPECT_EQ(c.entry->AliasMember()->GetAsString(), c.text) << c.text;
    }
    // The stored alias is the one in memory, and the loaded entries show the
    // same names.
    std::vector<TAdresseintrag*> entries;
    for (const Case& c : cases) entries.push_back(c.entry);
    // The pointers in entries are renewed here, while those in cases, f and p still refer to the
    // objects from before the reopening. From here on the loop takes the text from cases and the
    // object from entries, matched by index.
    space.ReopenWith(entries);
    for (size_t i = 0; i < cases.size(); ++i) {
        const char* text = cases[i].text;
        EXPECT_EQ(space.Scalar("select alias from adresseintrag where kern_id = " +
                               std::to_string(SystemSpace::IdOf(entries[i])))
                      .AsString(),
                  text);
        EXPECT_EQ(entries[i]->CalcStringRepresentation(nullptr, RequestReevaluate), text) << text;
        // GetStringRepresentation prefers a filled alias to the computed name, so this line checks
        // the loaded alias while the line before it checks the computation from the loaded
        // members.
        EXPECT_EQ(entries[i]->GetStringRepresentation(1), text) << text;
    }
    // The firm is the first case, so its reloaded object is entries[0]; the old f must not be used
    // any more.
    f = static_cast<TFirma*>(entries[0]);
    FirmsShowTheirTown(space.System(), true);
    // The separator is written even when the town is empty, so the text ends in a comma and a
    // blank.
    EXPECT_EQ(f->CalcStringRepresentation(nullptr, RequestReevaluate), "F, ");
    // The town belongs to the address and not to the firm, yet changing it must reach the firm's
    // alias: "F, " becomes "F, Bern".
    f->DefaultAdresseObject()->AdresseObject()->OrtMember()->SetAsString("Bern");
    EXPECT_EQ(f->AliasMember()->GetAsString(), "F, Bern");
}

TEST_F(QorAdressen, RenamingAPersonOrFirmUpdatesTheAliasesOfItsContactsAndCouples) {
    TFirma* f = Firma("F");
    TPerson* p = Person("Muster", "Max");
    // The contact has no names of its own, so the person part of its alias can come from nowhere
    // but the linked person.
    TKontakt* k = Kontakt(f, p, "", "", "");
    auto* paar = space.New<TPaar>("Paar");
    paar->SetpersonBObject(p);
    paar->NameAMember()->SetAsString("Weber");
    p->VornameMember()->SetAsString("Moritz");
    EXPECT_EQ(p->AliasMember()->GetAsString(), "Muster Moritz");
    EXPECT_EQ(k->AliasMember()->GetAsString(), "F, Muster Moritz");
    // A couple keeps the blank after a name whose first name is empty: "Weber" and a blank, then
    // ", " and the other side. A single person drops that blank, as "Muster" in the display name
    // test shows.
    EXPECT_EQ(paar->AliasMember()->GetAsString(), "Weber , Muster Moritz");
    f->NameMember()->SetAsString("G");
    EXPECT_EQ(k->AliasMember()->GetAsString(), "G, Muster Moritz");

    // Renaming a loaded person reaches its contacts and couples through the
    // stored links, and their new aliases are saved.
    space.Save();
    // The ids are taken before the reopening, because k and paar are not passed to ReopenWith and
    // their pointers must not be used after it. The ids stay valid and lead to the stored rows.
    const std::string kontakt = std::to_string(SystemSpace::IdOf(k));
    const std::string couple = std::to_string(SystemSpace::IdOf(paar));
    // The person and the firm are the objects the test gets back. It never fetches the contact or
    // the couple, so their aliases can change only if the renaming finds them through the links.
    space.ReopenWith(p, f);
    p->NameMember()->SetAsString("Meier");
    f->NameMember()->SetAsString("H");
    space.Save();
    // Reads the row and not an object, so the checks below hold only if the new aliases were
    // really written by the save before them.
    auto alias = [&](const std::string& id) {
        return space.Scalar("select alias from adresseintrag where kern_id = " + id).AsString();
    };
    EXPECT_EQ(alias(std::to_string(SystemSpace::IdOf(p))), "Meier Moritz");
    EXPECT_EQ(alias(kontakt), "H, Meier Moritz");
    EXPECT_EQ(alias(couple), "Weber , Meier Moritz");
}

TEST_F(QorAdressen, NewEntriesGetTheirFirstAddressAndContactsShowTheFirmsAddress) {
    TFirma* f = Firma("F");
    TPerson* p = Person("Muster", "Max");
    auto* e = space.New<TEinfacheAdresse>("EinfacheAdresse");
    // A firm, a person and a simple address each start with one address of their own and one
    // layout, which is also the default. The caption depends on the class: "Firma", "Privat" or
    // "Standard".
    for (auto [entry, caption] : {std::pair<TAdresseintrag*, const char*>{f, "Firma"}, {p, "Privat"}, {e, "Standard"}}) {
        ASSERT_EQ(entry->OwnedAdressenMember()->Count(), 1) << caption;
        ASSERT_EQ(entry->AdresslayoutsMember()->Count(), 1) << caption;
        TAdressLayout* layout = entry->DefaultAdresseObject();
        ASSERT_NE(layout, nullptr) << caption;
        // The layout does not hold an address of its own but points to the one the entry owns.
        EXPECT_EQ(layout->AdresseObject(), entry->OwnedAdressenMember()->GetKernObject(0)) << caption;
        EXPECT_EQ(layout->AdresseObject()->BezeichnungMember()->GetAsString(), caption);
    }
    TAdresse* firmAddress = f->DefaultAdresseObject()->AdresseObject();
    firmAddress->OrtMember()->SetAsString("Bern");
    TKontakt* k = Kontakt(nullptr, nullptr, "N", "V", "");
    // Unlike the three classes above, a contact starts without a layout; it gets one when it is
    // given a firm.
    EXPECT_EQ(k->AdresslayoutsMember()->Count(), 0);
    k->SetFirmaObject(f);
    ASSERT_NE(k->DefaultAdresseObject(), nullptr);
    // The layout belongs to the contact but the address is the very object the firm owns, not a
    // copy of it. The town, in contrast, is copied into the contact's StandardOrt.
    EXPECT_EQ(k->DefaultAdresseObject()->AdresseObject(), firmAddress);
    EXPECT_EQ(k->StandardOrtMember()->GetAsString(), "Bern");
    // A person given to the contact replaces its own names.
    k->SetPersonObject(p);
    EXPECT_EQ(k->NameMember()->GetAsString(), "");
    EXPECT_EQ(k->VornameMember()->GetAsString(), "");
    // Another firm replaces the layout that showed the first firm's address.
    TFirma* g = Firma("G");
    k->SetFirmaObject(g);
    // The count must stay at one: a second layout would mean that the one for the first firm's
    // address had been left behind.
    ASSERT_EQ(k->AdresslayoutsMember()->Count(), 1);
    EXPECT_EQ(k->DefaultAdresseObject()->AdresseObject(), g->DefaultAdresseObject()->AdresseObject());
}

TEST_F(QorAdressen, AContactTakesItsDefaultMeansFromItsPersonAndFirmUntilItHasItsOwn) {
    auto* typ = space.New<TKommMittelTyp>("KommMittelTyp");
    typ->InternerTypMember()->SetAsString("T");
    auto means = [&](TAdresseintrag* entry, const std::string& ziel) {
        auto* m = space.New<TKommMittel>("KommMittel");
        // Type and number are set before the means is attached, so that on attaching it already
        // counts as a telephone and its number can be copied into the entry's StandardTelefon.
        m->SetTypObject(typ);
        m->ZieladresseMember()->SetAsString(ziel);
        m->SetEintragObject(entry);
        return m;
    };
    TFirma* f = Firma("F");
    TKommMittel* firmPhone = means(f, "031 111 11 11");
    TKontakt* k = Kontakt(f, nullptr, "N", "", "");
    // With no means of its own the contact refers to the firm's object itself, and its stored
    // number is that of the firm.
    EXPECT_EQ(k->DefaultTelefonObject(), firmPhone);
    EXPECT_EQ(k->StandardTelefonMember()->GetAsString(), "031 111 11 11");
    TKommMittel* own = means(k, "079 222 22 22");
    // The contact's own means takes the place of the borrowed one, although the borrowed one was
    // there first. The firm's default is not touched by this.
    EXPECT_EQ(k->DefaultTelefonObject(), own);
    EXPECT_EQ(f->DefaultTelefonObject(), firmPhone);
}

TEST_F(QorAdressen, AContactNeedsAFirmAndACoupleBothSides) {
    // The name alone does not make the contact valid; what is reported is the missing firm.
    TKontakt* k = Kontakt(nullptr, nullptr, "N", "", "");
    std::vector<std::string> messages;
    EXPECT_FALSE(k->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, std::vector<std::string>{"Keine Firma zugeordnet"});
    auto* paar = space.New<TPaar>("Paar");
    // One side has a name and the other has neither a person nor a name, which is the incomplete
    // couple the check must report.
    paar->NameAMember()->SetAsString("Weber");
    // Emptied so that the comparison below sees the couple's message alone and not the contact's
    // as well.
    messages.clear();
    EXPECT_FALSE(paar->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, std::vector<std::string>{"Personen nicht vollständig zugeordnet"});
}

TEST_F(QorAdressen, AnAddressAdministratorIsOfferedTheConversionsHeMayCreate) {
    GiveRight(space.Session()->LoginObject(), 12);  // address_admin
    std::vector<std::string> commands;
    // The second argument is the menu category. With 0 a firm is offered the other classes it can
    // become, but not CMDCHANGETOFIRMA, since it is a firm already.
    Firma("F")->GetCommandNames(commands, 0, nullptr, RequestReevaluate);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "CMDCHANGETOPERSON"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "CMDCHANGETOEINFACHEADRESSE"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "CMDOPENDOKPFAD"), commands.end());
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "CMDCHANGETOFIRMA"), commands.end());
    commands.clear();
    // The right is still held at this point, so the missing command is due to the category and not
    // to the rights.
    Firma("F")->GetCommandNames(commands, 1, nullptr, RequestReevaluate);  // not a menu category
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "CMDCHANGETOPERSON"), commands.end());
    // Back to category 0 with the right taken away: now the missing command is due to the rights.
    // The entries are removed from the logged-in user, so the session itself stays the same.
    ClearRights(space.Session()->LoginObject());  // no address administrator
    commands.clear();
    Firma("F")->GetCommandNames(commands, 0, nullptr, RequestReevaluate);
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "CMDCHANGETOPERSON"), commands.end());
}

TEST_F(QorAdressen, TheContactLinkTypesExposeFirmAndPersonOfAContact) {
    auto* firmLink = space.New<TKontaktFirmaLink>("KontaktFirmaLink");
    // The roles are filled in by this call and not by creating the link type, so it has to come
    // before they are read.
    firmLink->InitializeRollen();
    // The cast checks that the roles are wrapper roles, which describe their entries by
    // expressions. Role A reads the contact's "firma" and offers "Firma.allInstances" as partners;
    // role B reads "kontakte" in the other direction.
    auto* a = dynamic_cast<TWrapperLinkRolle*>(firmLink->RolleAObject());
    auto* b = dynamic_cast<TWrapperLinkRolle*>(firmLink->RolleBObject());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->BezeichnungMember()->GetAsString(), "Kontakt bei Firma");
    EXPECT_EQ(a->EintraegeExpMember()->GetAsString(), "firma");
    EXPECT_EQ(a->LinkPartnerExpMember()->GetAsString(), "Firma.allInstances");
    // The same number as the class icon of TFirma, which the icon test at the end of the file
    // checks.
    EXPECT_EQ(a->PersistentIconMember()->GetAsInteger(), 3);
    EXPECT_EQ(b->BezeichnungMember()->GetAsString(), "Kontakte");
    EXPECT_EQ(b->EintraegeExpMember()->GetAsString(), "kontakte");
    auto* personLink = space.New<TKontaktPersonLink>("KontaktPersonLink");
    personLink->InitializeRollen();
    EXPECT_EQ(personLink->RolleAObject()->BezeichnungMember()->GetAsString(), "Kontaktperson");
    // The two directions differ: role A, captioned "Kontaktperson", does not allow its target to
    // be created, while role B does.
    EXPECT_FALSE(personLink->RolleAObject()->CanCreateTargetMember()->GetAsBoolean());
    EXPECT_TRUE(personLink->RolleBObject()->CanCreateTargetMember()->GetAsBoolean());
}

TEST_F(QorAdressen, ASimpleAddressBecomesAFirmWithAContactNamedAfterItsAttentionLine) {
    GiveRight(space.Session()->LoginObject(), 6);  // all rights
    struct Case {
        const char* zuHanden;
        const char* vorname;
        const char* name;
    };
    // The last word of the attention line becomes the name and the word before it the first name.
    // With a single word there is no first name, so "Weber" gives the name "Weber".
    for (const Case& c : {Case{"Eva Weber", "Eva", "Weber"}, Case{"Weber", "", "Weber"}}) {
        auto* e = space.New<TEinfacheAdresse>("EinfacheAdresse");
        e->NameMember()->SetAsString("Haus AG");
        e->ZuHandenMember()->SetAsString(c.zuHanden);
        // Kept from before the conversion, so that the checks below can compare by identity and
        // tell a moved address from a copied one.
        TAdresse* address = e->DefaultAdresseObject()->AdresseObject();
        address->OrtMember()->SetAsString("Bern");
        // The conversion returns the new entry, and the old e is not used after it. One simple
        // address becomes two entries here: the returned contact and a firm reached through it.
        auto* k = dynamic_cast<TKontakt*>(e->ChangeAdressType(TKontakt::StaticClass()));
        ASSERT_NE(k, nullptr) << c.zuHanden;
        EXPECT_EQ(k->VornameMember()->GetAsString(), c.vorname);
        EXPECT_EQ(k->NameMember()->GetAsString(), c.name);
        TFirma* f = k->FirmaObject();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->NameMember()->GetAsString(), "Haus AG");
        // The stored display names of both are current.
        EXPECT_EQ(f->AliasMember()->GetAsString(), "Haus AG");
        // Testing the first character tells an empty first name from a given one, so the expected
        // text is "Haus AG, Weber Eva" in one round and "Haus AG, Weber" in the other.
        EXPECT_EQ(k->AliasMember()->GetAsString(), std::string("Haus AG, ") + c.name +
                                                       (*c.vorname ? std::string(" ") + c.vorname : ""));
        // The firm has the old address and nothing else: the first address that a new firm
        // normally gets must not remain beside it. The contact then shows that same address
        // through its own layout.
        ASSERT_EQ(f->OwnedAdressenMember()->Count(), 1);
        EXPECT_EQ(f->OwnedAdressenMember()->GetKernObject(0), address);
        ASSERT_NE(k->DefaultAdresseObject(), nullptr);
        EXPECT_EQ(k->DefaultAdresseObject()->AdresseObject(), address);
        EXPECT_EQ(k->StandardOrtMember()->GetAsString(), "Bern");
    }
    // Checked after both rounds: the converted entries have left their class, so none of the old
    // ones stays behind next to its replacement.
    EXPECT_EQ(space.System()->GetClassByExpressionName("EinfacheAdresse")->Count(), 0);
}

// Converting the kind of stored entries: what the new entry takes over, and
// that after saving the database holds the new entry in place of the old.
class Conversions : public ::testing::Test {
protected:
    Conversions() {
        TProjektbearbeiter* user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        space.Session()->SetLoginObject(user);
        GiveRight(user, kRightAdmin);  // all rights
    }
    // Sets members by their model names and tags the entry with a reference. The names must be
    // those of attributes of the class, because the member found is used as a TKernAttribute. A
    // conversion carries the reference over to the new entry, so it finds the stored row whichever
    // object has replaced the first one.
    template <class T>
    T* Make(const char* cls, const std::string& reference, std::vector<std::pair<std::string, std::string>> values) {
        auto* entry = space.New<T>(cls);
        for (const auto& [member, value] : values)
            static_cast<TKernAttribute*>(entry->FindMemberByName(member))->SetStringRepresentation(1, value);
        entry->ExtReferenzMember()->SetAsString(reference);
        return entry;
    }
    // The class ids of the stored entries with the reference.
    std::vector<int> StoredTypes(const std::string& reference) {
        // Returning a list and not a single value lets one comparison check two things: the new
        // class is stored, and no row of the old entry is left with the same reference.
        std::vector<int> types;
        for (const Variant& v : enginetest::Column(*space.Database(), "select kern_type from adresseintrag where extreferenz='" +
                                                                   reference + "'"))
            types.push_back(static_cast<int>(v.AsInteger()));
        return types;
    }
    // The alias the database holds for the entry, after a save.
    std::string StoredAlias(TAdresseintrag* entry) {
        // The save comes first, so that the alias read is the current one and an entry just made
        // by a conversion has its row.
        space.Save();
        return space.Scalar("select alias from adresseintrag where kern_id = " + std::to_string(SystemSpace::IdOf(entry)))
            .AsString();
    }
    std::vector<std::string> StoredAddresses() {
        // Lists the captions of the whole table, so an address left over from a conversion shows
        // up even if no entry refers to it.
        std::vector<std::string> captions;
        for (const Variant& v : enginetest::Column(*space.Database(), "select bezeichnung from adresse order by bezeichnung"))
            captions.push_back(v.AsString());
        return captions;
    }
    TKommMittel* Phone(TAdresseintrag* entry, const std::string& number) {
        // The telephone type is created on the first call and shared by later ones, so several
        // numbers in one test are means of the same type.
        if (!phone) {
            phone = space.New<TKommMittelTyp>("KommMittelTyp");
            phone->InternerTypMember()->SetAsString("T");
        }
        auto* m = space.New<TKommMittel>("KommMittel");
        m->SetTypObject(phone);
        m->ZieladresseMember()->SetAsString(number);
        m->SetEintragObject(entry);
        return m;
    }

    SystemSpace space;
    // Stays null until the first call of Phone, which creates it.
    TKommMittelTyp* phone = nullptr;
};

TEST_F(Conversions, AFirmBecomesAPersonWithItsMembersAddressesMeansAndCustomFields) {
    auto* field = space.New<TZusatzfeldKlasse>("ZusatzfeldKlasse");
    // The field is attached to the common base class, so that firms and persons both have it and a
    // value can pass from one to the other.
    field->KlassenMember()->Add(space.System()->GetSystemRTInfo()->FindClassByModelName("Adresseintrag"));
    field->FieldNameMember()->SetAsString("Branche");
    field->FieldTypeMember()->SetAsInteger(0);  // text
    // With the town shown, the firm's alias is "Muster AG, Bern" and differs from what a person of
    // that name shows. Without this a wrongly copied alias would go unnoticed below.
    FirmsShowTheirTown(space.System(), true);
    auto* firma = Make<TFirma>("Firma", "x", {{"Name", "Muster AG"}, {"KundenNR", "K1"}});
    TAdresse* address = firma->DefaultAdresseObject()->AdresseObject();
    address->OrtMember()->SetAsString("Bern");
    ASSERT_EQ(firma->AliasMember()->GetAsString(), "Muster AG, Bern");
    TKommMittel* means = Phone(firma, "031 111 11 11");
    firma->SetZusatzfeld("Branche", "Bau");
    // The firm is written before it is converted, so the conversion has a stored row to replace
    // and not just an object in memory.
    space.System()->UpdateDatabase();

    auto* person = dynamic_cast<TPerson*>(firma->ChangeAdressType(TPerson::StaticClass()));
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->NameMember()->GetAsString(), "Muster AG");
    EXPECT_EQ(person->KundenNRMember()->GetAsString(), "K1");
    EXPECT_EQ(person->GetStringRepresentation(1), "Muster AG");  // not the firm's alias
    EXPECT_EQ(StoredAlias(person), "Muster AG");
    // The firm's address in place of the person's own first one.
    ASSERT_EQ(person->OwnedAdressenMember()->Count(), 1);
    // Compared by identity: the person takes over the firm's address object itself, which is why
    // the town is there without being set again.
    EXPECT_EQ(person->OwnedAdressenMember()->GetKernObject(0), address);
    ASSERT_NE(person->DefaultAdresseObject(), nullptr);
    EXPECT_EQ(person->DefaultAdresseObject()->AdresseObject(), address);
    EXPECT_EQ(person->StandardOrtMember()->GetAsString(), "Bern");
    // The telephone moves along as the same object, now attached to the person and serving as its
    // default.
    EXPECT_EQ(means->EintragObject(), person);
    EXPECT_EQ(person->DefaultTelefonObject(), means);
    // The firm's custom field value, not an empty one of the person's own.
    EXPECT_EQ(person->GetZusatzfeld("Branche").AsString(), "Bau");

    space.System()->UpdateDatabase();
    // One row with the reference is left, and it has the class id of a person; a remaining firm
    // row would add a second number to the list.
    EXPECT_EQ(StoredTypes("x"), std::vector<int>{88});
    // The firm's address keeps its caption. A "Privat" in the list would be the person's own first
    // address, which the conversion has to remove.
    EXPECT_EQ(StoredAddresses(), std::vector<std::string>{"Firma"});
}

TEST_F(Conversions, SimpleAddressesAndContactsTakeTheirNamesFromTheAttentionLine) {
    // A simple address becomes a person; an attention line of two words
    // names it when it has no first name of its own.
    struct ToPerson {
        const char* name;
        const char* vorname;
        const char* zuHanden;
        const char* newName;
        const char* newVorname;
    };
    // In the first case two words and no first name replace even the existing name "Haus". In the
    // second a first name is present, so "Frau Weber" is ignored. In the third a single word is
    // not enough to name a person and "Weber" stays.
    const ToPerson toPerson[] = {
        {"Haus", "", "Eva Weber", "Weber", "Eva"},
        {"Weber", "Eva", "Frau Weber", "Weber", "Eva"},
        {"Weber", "", "Frau", "Weber", ""},
    };
    int n = 0;
    for (const ToPerson& c : toPerson) {
        // A new reference for each round, because StoredTypes looks rows up by it and would
        // otherwise count those of earlier rounds. The counter runs on into the second loop.
        const std::string reference = "p" + std::to_string(n++);
        auto* e = Make<TEinfacheAdresse>("EinfacheAdresse", reference,
                                         {{"Name", c.name}, {"Vorname", c.vorname}, {"ZuHanden", c.zuHanden}});
        e->DefaultAdresseObject()->AdresseObject()->OrtMember()->SetAsString("Thun");
        auto* p = dynamic_cast<TPerson*>(e->ChangeAdressType(TPerson::StaticClass()));
        ASSERT_NE(p, nullptr) << c.zuHanden;
        EXPECT_EQ(p->NameMember()->GetAsString(), c.newName) << c.zuHanden;
        EXPECT_EQ(p->VornameMember()->GetAsString(), c.newVorname) << c.zuHanden;
        EXPECT_EQ(p->StandardOrtMember()->GetAsString(), "Thun") << c.zuHanden;
        EXPECT_EQ(StoredAlias(p), std::string(c.newName) + (*c.newVorname ? std::string(" ") + c.newVorname : ""))
            << c.zuHanden;
        space.System()->UpdateDatabase();
        EXPECT_EQ(StoredTypes(reference), std::vector<int>{88}) << c.zuHanden;
    }

    // A contact becomes a simple address named after its firm, to the
    // attention of its person or its own names.
    auto* firma = Make<TFirma>("Firma", "f", {{"Name", "F AG"}});
    firma->DefaultAdresseObject()->AdresseObject()->OrtMember()->SetAsString("Bern");
    auto* person = Make<TPerson>("Person", "m", {{"Name", "Muster"}, {"Vorname", "Max"}});
    struct ToSimple {
        TPerson* person;
        const char* name;
        const char* vorname;
        const char* zuHanden;
    };
    // The attention line puts the first name in front, "Max Muster", where the person's display
    // name is "Muster Max". It is taken from the linked person in one case and from the contact's
    // own names in the other.
    for (const ToSimple& c : {ToSimple{person, "", "", "Max Muster"}, ToSimple{nullptr, "Weber", "Eva", "Eva Weber"}}) {
        const std::string reference = "k" + std::to_string(n++);
        auto* k = Make<TKontakt>("Kontakt", reference, {{"Name", c.name}, {"Vorname", c.vorname}});
        k->SetFirmaObject(firma);
        if (c.person) k->SetPersonObject(c.person);
        // The number belongs to the contact itself, since the firm has none, so finding it on the
        // new entry shows that the contact's means are taken over.
        Phone(k, "079 222 22 22");
        // The refusal must leave the contact usable, as the same object is converted to a
        // permitted class right after it.
        EXPECT_EQ(MessageOf<Exception>([&] { k->ChangeAdressType(TPerson::StaticClass()); }),
                  "Fehler in Kontakt.ChangeAdressType: Kann nur in EinfacheAdresse umwandeln.");
        auto* e = dynamic_cast<TEinfacheAdresse*>(k->ChangeAdressType(TEinfacheAdresse::StaticClass()));
        ASSERT_NE(e, nullptr) << c.zuHanden;
        EXPECT_EQ(e->NameMember()->GetAsString(), "F AG");
        EXPECT_EQ(e->ZuHandenMember()->GetAsString(), c.zuHanden);
        EXPECT_EQ(e->GetStringRepresentation(1), std::string("F AG, ") + c.zuHanden);
        EXPECT_EQ(StoredAlias(e), std::string("F AG, ") + c.zuHanden);
        EXPECT_EQ(e->StandardOrtMember()->GetAsString(), "Bern");  // shows the firm's address
        EXPECT_EQ(e->StandardTelefonMember()->GetAsString(), "079 222 22 22");
        space.System()->UpdateDatabase();
        // The reference is now held by a single row with the class id of a simple address, so the
        // contact's row is gone.
        EXPECT_EQ(StoredTypes(reference), std::vector<int>{102}) << c.zuHanden;
    }
    // The firm and the person stay as they were.
    EXPECT_EQ(firma->AdresslayoutsMember()->Count(), 1);
    EXPECT_EQ(person->GetStringRepresentation(1), "Muster Max");
    // A simple address does not become a couple.
    auto* e = Make<TEinfacheAdresse>("EinfacheAdresse", "z", {{"Name", "Haus"}});
    // This conversion answers with null, where the contact above threw an exception. The entry
    // must still be there unchanged, so e may be used afterwards.
    EXPECT_EQ(e->ChangeAdressType(TPaar::StaticClass()), nullptr);
    EXPECT_EQ(e->NameMember()->GetAsString(), "Haus");
}

// The bulk update on the database gives every entry the alias that the
// entry computes in memory, also where a column is missing (NULL).
class SqlAlias : public ::testing::Test {
protected:
    SqlAlias() { space.Session()->SetLoginObject(space.New<TProjektbearbeiter>("Projektbearbeiter")); }
    // A new entry with the text members given, tagged "r<n>" in the order
    // of creation.
    template <class T>
    T* Make(const char* cls, std::vector<std::pair<std::string, std::string>> values) {
        auto* entry = space.New<T>(cls);
        for (const auto& [member, value] : values)
            static_cast<TKernAttribute*>(entry->FindMemberByName(member))->SetStringRepresentation(1, value);
        // The tag is made before the entry is appended, so the first one gets "r0" and the number
        // in the tag is always the index in entries.
        entry->ExtReferenzMember()->SetAsString("r" + std::to_string(entries.size()));
        entries.push_back(entry);
        return entry;
    }
    std::string StoredAlias(size_t i) {
        const std::vector<Variant> v =
            enginetest::Column(*space.Database(), "select alias from adresseintrag where extreferenz='r" + std::to_string(i) + "'");
        // A missing row and a NULL alias give the same text, which no entry in these tests
        // computes, so neither can pass for an empty alias.
        return v.empty() || v[0].IsNull() ? std::string("<null>") : v[0].AsString();
    }
    void Exec(const std::string& sql) { enginetest::Exec(*space.Database(), {sql}); }

    SystemSpace space;
    std::vector<TAdresseintrag*> entries;
};

TEST_F(SqlAlias, TheBulkUpdateEqualsTheAliasInMemoryForEveryClassAndMissingColumns) {
    // Both settings are tried because the firm's text also stands in the contacts' aliases: with
    // the town the contact r4 shows "F, Bern, Muster Max", without it "F, Muster Max".
    for (bool withTown : {false, true}) {
        SCOPED_TRACE(withTown ? "firms with their town" : "firms by name");
        FirmsShowTheirTown(space.System(), withTown);
        // Emptying the list starts the tags again at "r0". The rows of the previous round have to
        // go as well, or a tag would match two rows.
        entries.clear();
        Exec("delete from adresseintrag");
        // The order of creation fixes the tags used in the SQL below: r0 and r1 are firms, r2 and
        // r3 persons, r4 to r8 contacts, r9 and r10 simple addresses. An entry inserted in between
        // would shift them.
        auto* f = Make<TFirma>("Firma", {{"Name", "F"}});
        f->DefaultAdresseObject()->AdresseObject()->OrtMember()->SetAsString("Bern");
        auto* g = Make<TFirma>("Firma", {{"Name", "G"}});
        auto* p = Make<TPerson>("Person", {{"Name", "Muster"}, {"Vorname", "Max"}});
        Make<TPerson>("Person", {{"Vorname", "Eva"}});
        auto contact = [&](TFirma* firma, TPerson* person, const char* name, const char* vorname, const char* zusatz) {
            auto* k = Make<TKontakt>("Kontakt", {{"Name", name}, {"Vorname", vorname}, {"Zusatz", zusatz}});
            if (firma) k->SetFirmaObject(firma);
            if (person) k->SetPersonObject(person);
        };
        contact(f, p, "", "", "");
        contact(f, nullptr, "N", "V", "");
        contact(g, nullptr, "", "", "Z");
        contact(g, nullptr, "", "", "");  // neither name nor addition
        contact(nullptr, nullptr, "N", "", "");
        Make<TEinfacheAdresse>("EinfacheAdresse", {{"Name", "Haus"}, {"Vorname", "Rot"}, {"ZuHanden", "Frau Weber"}});
        Make<TEinfacheAdresse>("EinfacheAdresse", {{"ZuHanden", "Frau Weber"}});
        // Everything has to be in the database before the SQL below changes it. Those statements
        // go past the objects, which keep their values and serve as the standard for comparison.
        space.System()->UpdateDatabase();

        // Aliases lost, and the optional columns missing altogether.
        Exec("update adresseintrag set alias = ''");
        // NULL is put only where the member is empty in memory: r1 has no town, and r3, r7 and r10
        // have no name. The computed text therefore stays the right answer, and the bulk update
        // must read NULL just like an empty text.
        Exec("update adresseintrag set standardort = null where extreferenz = 'r1'");
        Exec("update adresseintrag set name = null where extreferenz in ('r3', 'r7', 'r10')");
        Exec("update adresseintrag set zusatz = null, vorname = null where extreferenz in ('r7', 'r8', 'r10')");
        // Without the update of all entries, empty aliases are the ones filled, which is why they
        // were emptied above.
        TAdresseintrag::SqlUpdateAlias(false);
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(StoredAlias(i), entries[i]->CalcStringRepresentation(nullptr, RequestReevaluate)) << "r" << i;
    }
}

TEST_F(SqlAlias, WithoutUpdateAllOnlyEmptyAliasesAreRewrittenAndFirmsAlsoThoseEqualToTheName) {
    // With the town shown and no town given, the firm's computed alias is "F, ". It thus differs
    // from the plain name, and a rewritten alias can be told from one left alone.
    FirmsShowTheirTown(space.System(), true);
    Make<TFirma>("Firma", {{"Name", "F"}});
    Make<TFirma>("Firma", {{"Name", "K"}});
    Make<TPerson>("Person", {{"Name", "Muster"}});
    space.System()->UpdateDatabase();
    // Gives the firm r0 the alias "F", equal to its name, which still counts as replaceable for a
    // firm. For a person an alias equal to the name is simply one that is not empty.
    Exec("update adresseintrag set alias = name");
    // Neither empty nor equal to the name "K", so it stands for a text that must survive the
    // update with false.
    Exec("update adresseintrag set alias = 'eigen' where extreferenz = 'r1'");
    TAdresseintrag::SqlUpdateAlias(false);
    EXPECT_EQ(StoredAlias(0), "F, ");
    EXPECT_EQ(StoredAlias(1), "eigen");
    EXPECT_EQ(StoredAlias(2), "Muster");  // not empty: left alone
    Exec("update adresseintrag set alias = 'alt' where extreferenz = 'r2'");
    // With true the present alias no longer matters: both "eigen" and "alt" give way to the
    // computed texts.
    TAdresseintrag::SqlUpdateAlias(true);
    EXPECT_EQ(StoredAlias(1), "K, ");
    EXPECT_EQ(StoredAlias(2), "Muster");

    // Asked of one class, only that class's statement runs; couples have
    // none.
    Exec("update adresseintrag set alias = 'alt'");
    TAdresseintrag::SqlUpdateAliasOf(TPaar::StaticClass(), true);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(StoredAlias(i), "alt") << "r" << i;
    // The person is rewritten while the firm r0 keeps "alt", which shows that the firm statement
    // did not run along with it.
    TAdresseintrag::SqlUpdateAliasOf(TPerson::StaticClass(), true);
    EXPECT_EQ(StoredAlias(0), "alt");
    EXPECT_EQ(StoredAlias(2), "Muster");
}

TEST(AddressIcons, EachAddressClassShowsItsOwnIcon) {
    // The list also covers two classes that are not address entries, the type of a communication
    // means and the postcode entry. Firms and simple addresses share the number 3.
    const std::pair<TClass, int32_t> cases[] = {
        {TFirma::StaticClass(), 3},           {TPerson::StaticClass(), 2},       {TKontakt::StaticClass(), 4},
        {TPaar::StaticClass(), 61},           {TEinfacheAdresse::StaticClass(), 3}, {TKommMittelTyp::StaticClass(), 96},
        {TPlzEintrag::StaticClass(), 95},
    };
    for (const auto& [cls, icon] : cases) EXPECT_EQ(TEintrag::GetClassIconIndexOf(cls), icon) << cls->Name;
}

}  // namespace
}  // namespace kalmor::test
