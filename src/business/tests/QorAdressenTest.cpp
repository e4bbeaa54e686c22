// Firms, persons, contacts, couples and simple addresses: their display
// names, the stored alias in memory and rebuilt by SQL on the database,
// their first addresses and what contacts take from their firm and person.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "business/BAdressen.h"
#include "business/BusinessClasses.h"
#include "business/tests/UsersFixture.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/ProjektSpace.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "testing/base/Messages.h"
#include "testing/persistence/engines/EngineTestSupport.h"

namespace kalmor::test {
namespace {

// The system setting that makes firms show their town.
void FirmsShowTheirTown(BusinessSpace& space, bool value) {
    // Looks for an existing setting before making one, because a test may call this twice on the
    // same space, as the SQL test does with false and then true. A second object of the same name
    // would leave open which of the two counts.
    TKernClass* settings = space.System()->GetClassByExpressionName("BooleanProperty");
    TBooleanProperty* setting = nullptr;
    for (int i = 0; i < settings->Count() && !setting; ++i) {
        auto* p = static_cast<TBooleanProperty*>(settings->GetKernObject(i));
        if (p->PropertyNameMember()->GetAsString() == "EffFirmaStringrepOrt") setting = p;
    }
    if (!setting) {
        setting = space.New<TBooleanProperty>("BooleanProperty");
        setting->PropertyNameMember()->SetAsString("EffFirmaStringrepOrt");
    }
    setting->PropertyValueMember()->SetAsBoolean(value);
}

// A member of this type declared ahead of the space registers the evaluator before the space is
// constructed, since members are built in the order of their declaration. Moving it below the
// space would change that.
struct OclEvaluator {
    OclEvaluator() { TKernOcl::RegisterAsSystemEvaluator(); }
};

// Logs in a newly created user; tests that depend on rights grant them to this login object first.
// The helpers make entries in the fixture's space, which is built anew for each test.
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
    // Writes the contact's own names before linking firm and person. The order matters because
    // linking a person clears those names, as the test of the first addresses checks. A null firm
    // or person leaves that link unset.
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

    OclEvaluator ocl;
    BusinessSpace space;
};

// Checks the text computed for each kind of entry and, except for simple addresses, that the
// stored alias already equals it without an explicit update. No town setting exists yet during the
// loop, so firms show their bare name.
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
    auto* blankZuHanden = space.New<TEinfacheAdresse>("EinfacheAdresse");
    blankZuHanden->NameMember()->SetAsString("Haus");
    // An attention line made of blanks counts as none: the expected text is "Haus", without a
    // comma.
    blankZuHanden->ZuHandenMember()->SetAsString("  ");
    auto* paar = space.New<TPaar>("Paar");
    paar->NameBMember()->SetAsString("Weber");
    paar->VornameBMember()->SetAsString("Eva");
    // The couple mixes its two sources: side A comes from the linked person and side B from the
    // couple's own names, which gives "Muster Max, Weber Eva".
    paar->SetpersonAObject(p);
    // Names come before first names. A contact's addition is dropped once it has a name: N, V and
    // Z at firm F give "F, N V". The separator belongs to the contact's text even without a firm,
    // hence ", N V".
    const Case cases[] = {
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
        EXPECT_EQ(c.entry->CalcStringRepresentation(nullptr, 8), c.text) << c.text;
        // The alias follows the names (a simple address keeps the one it had).
        if (!dynamic_cast<TEinfacheAdresse*>(c.entry)) {
            EXPECT_EQ(c.entry->AliasMember()->GetAsString(), c.text) << c.text;
        }
    }
    // Switched on after the loop, because it changes the text of f from "F" to "F, ". The
    // separator is there even while the town is missing.
    FirmsShowTheirTown(space, true);
    EXPECT_EQ(f->CalcStringRepresentation(nullptr, 8), "F, ");
    // The town is changed on the address, two objects away from the firm, and the firm's alias has
    // to follow by itself: "F, Bern".
    f->DefaultAdresseObject()->AdresseObject()->OrtMember()->SetAsString("Bern");
    EXPECT_EQ(f->AliasMember()->GetAsString(), "F, Bern");
}

// The links exist before the names change, so the aliases of contact and couple must be refreshed
// through them; nothing here asks for an update.
TEST_F(QorAdressen, RenamingAPersonOrFirmUpdatesTheAliasesOfItsContactsAndCouples) {
    TFirma* f = Firma("F");
    TPerson* p = Person("Muster", "Max");
    TKontakt* k = Kontakt(f, p, "", "", "");
    auto* paar = space.New<TPaar>("Paar");
    paar->SetpersonBObject(p);
    // Side A has a name but no first name, and the blank between the two stays: the alias begins
    // "Weber ," and not "Weber,". A single person with just a name shows no such blank.
    paar->NameAMember()->SetAsString("Weber");
    p->VornameMember()->SetAsString("Moritz");
    EXPECT_EQ(p->AliasMember()->GetAsString(), "Muster Moritz");
    EXPECT_EQ(k->AliasMember()->GetAsString(), "F, Muster Moritz");
    EXPECT_EQ(paar->AliasMember()->GetAsString(), "Weber , Muster Moritz");
    f->NameMember()->SetAsString("G");
    EXPECT_EQ(k->AliasMember()->GetAsString(), "G, Muster Moritz");
}

// Firm, person and simple address each start with one owned address and one layout that points to
// it. A contact starts with none and borrows the address of its firm through a layout of its own.
TEST_F(QorAdressen, NewEntriesGetTheirFirstAddressAndContactsShowTheFirmsAddress) {
    TFirma* f = Firma("F");
    TPerson* p = Person("Muster", "Max");
    auto* e = space.New<TEinfacheAdresse>("EinfacheAdresse");
    for (auto [entry, caption] : {std::pair<TAdresseintrag*, const char*>{f, "Firma"}, {p, "Privat"}, {e, "Standard"}}) {
        // The counts are fatal checks because the lines below take element 0 and follow the
        // layout's pointers.
        ASSERT_EQ(entry->OwnedAdressenMember()->Count(), 1) << caption;
        ASSERT_EQ(entry->AdresslayoutsMember()->Count(), 1) << caption;
        TAdressLayout* layout = entry->DefaultAdresseObject();
        ASSERT_NE(layout, nullptr) << caption;
        EXPECT_EQ(layout->AdresseObject(), entry->OwnedAdressenMember()->GetKernObject(0)) << caption;
        EXPECT_EQ(layout->AdresseObject()->BezeichnungMember()->GetAsString(), caption);
    }
    TAdresse* firmAddress = f->DefaultAdresseObject()->AdresseObject();
    // Set before the contact gets its firm, so the contact's town can come from nowhere but the
    // firm's address.
    firmAddress->OrtMember()->SetAsString("Bern");
    TKontakt* k = Kontakt(nullptr, nullptr, "N", "V", "");
    EXPECT_EQ(k->AdresslayoutsMember()->Count(), 0);
    k->SetFirmaObject(f);
    ASSERT_NE(k->DefaultAdresseObject(), nullptr);
    // The same address object is expected, not a copy; the contact's layout refers to what the
    // firm owns.
    EXPECT_EQ(k->DefaultAdresseObject()->AdresseObject(), firmAddress);
    EXPECT_EQ(k->StandardOrtMember()->GetAsString(), "Bern");
    // A person given to the contact replaces its own names.
    k->SetPersonObject(p);
    EXPECT_EQ(k->NameMember()->GetAsString(), "");
    EXPECT_EQ(k->VornameMember()->GetAsString(), "");
    // Another firm replaces the layout that showed the first firm's address.
    TFirma* g = Firma("G");
    k->SetFirmaObject(g);
    // The count must stay at 1: the layout for G takes the place of the one for F. If it were
    // added beside it, the default could still show the old firm's address.
    ASSERT_EQ(k->AdresslayoutsMember()->Count(), 1);
    EXPECT_EQ(k->DefaultAdresseObject()->AdresseObject(), g->DefaultAdresseObject()->AdresseObject());
}

// The default telephone is first borrowed from the firm and then replaced by the contact's own.
// The person's part in this is not exercised here.
TEST_F(QorAdressen, AContactTakesItsDefaultMeansFromItsPersonAndFirmUntilItHasItsOwn) {
    auto* typ = space.New<TKommMittelTyp>("KommMittelTyp");
    typ->InternerTypMember()->SetAsString("T");
    // The entry is linked last, when type and number are set, so the means is complete when it
    // joins the entry and its defaults are worked out.
    auto means = [&](TAdresseintrag* entry, const std::string& ziel) {
        auto* m = space.New<TKommMittel>("KommMittel");
        m->SetTypObject(typ);
        m->ZieladresseMember()->SetAsString(ziel);
        m->SetEintragObject(entry);
        return m;
    };
    TFirma* f = Firma("F");
    TKommMittel* firmPhone = means(f, "031 111 11 11");
    TKontakt* k = Kontakt(f, nullptr, "N", "", "");
    // Compares objects, so the contact must refer to the firm's own means. The text member beside
    // it must carry that number as well.
    EXPECT_EQ(k->DefaultTelefonObject(), firmPhone);
    EXPECT_EQ(k->StandardTelefonMember()->GetAsString(), "031 111 11 11");
    // Giving the contact its own means is enough to switch its default. The firm must keep its
    // own, which the last check guards.
    TKommMittel* own = means(k, "079 222 22 22");
    EXPECT_EQ(k->DefaultTelefonObject(), own);
    EXPECT_EQ(f->DefaultTelefonObject(), firmPhone);
}

// Both lists are compared as a whole, so an additional complaint would fail the test as much as a
// missing one.
TEST_F(QorAdressen, AContactNeedsAFirmAndACoupleBothSides) {
    TKontakt* k = Kontakt(nullptr, nullptr, "N", "", "");
    std::vector<std::string> messages;
    EXPECT_FALSE(k->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, std::vector<std::string>{"Keine Firma zugeordnet"});
    auto* paar = space.New<TPaar>("Paar");
    // Only side A is filled, by a name without a linked person; side B has neither a person nor
    // names, and the couple is therefore incomplete.
    paar->NameAMember()->SetAsString("Weber");
    // Emptied so that the next comparison sees the couple's message alone and not the contact's
    // before it.
    messages.clear();
    EXPECT_FALSE(paar->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, std::vector<std::string>{"Personen nicht vollständig zugeordnet"});
}

// Asks three times with one condition changed: with the right in the menu category, with the right
// in another category, and without the right. The conversion to a person may appear in the first
// answer alone.
TEST_F(QorAdressen, AnAddressAdministratorIsOfferedTheConversionsHeMayCreate) {
    GiveRight(space.Session()->LoginObject(), 12);  // address_admin
    std::vector<std::string> commands;
    Firma("F")->GetCommandNames(commands, 0, nullptr, 8);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "CMDCHANGETOPERSON"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "CMDCHANGETOEINFACHEADRESSE"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "CMDOPENDOKPFAD"), commands.end());
    // A firm is not offered the conversion into what it already is.
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "CMDCHANGETOFIRMA"), commands.end());
    // The names found by the first call must go, or they would be taken for answers of the second.
    commands.clear();
    Firma("F")->GetCommandNames(commands, 1, nullptr, 8);  // not a menu category
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "CMDCHANGETOPERSON"), commands.end());
    // Back in category 0, so the missing right is the one difference from the first call.
    ClearRights(space.Session()->LoginObject());  // no address administrator
    commands.clear();
    Firma("F")->GetCommandNames(commands, 0, nullptr, 8);
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "CMDCHANGETOPERSON"), commands.end());
}

// InitializeRollen is called on each new link type before its roles are read; captions,
// expressions and flags are checked as they stand after it.
TEST_F(QorAdressen, TheContactLinkTypesExposeFirmAndPersonOfAContact) {
    auto* firmLink = space.New<TKontaktFirmaLink>("KontaktFirmaLink");
    firmLink->InitializeRollen();
    auto* a = dynamic_cast<TWrapperLinkRolle*>(firmLink->RolleAObject());
    auto* b = dynamic_cast<TWrapperLinkRolle*>(firmLink->RolleBObject());
    // The casts give null for a role of another class, so both are checked before they are used.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->BezeichnungMember()->GetAsString(), "Kontakt bei Firma");
    EXPECT_EQ(a->EintraegeExpMember()->GetAsString(), "firma");
    // The possible partners are named by an OCL expression over all firms, while the entries
    // expression "firma" leads to the one firm already linked.
    EXPECT_EQ(a->LinkPartnerExpMember()->GetAsString(), "Firma.allInstances");
    EXPECT_EQ(a->PersistentIconMember()->GetAsInteger(), 3);
    EXPECT_EQ(b->BezeichnungMember()->GetAsString(), "Kontakte");
    EXPECT_EQ(b->EintraegeExpMember()->GetAsString(), "kontakte");
    auto* personLink = space.New<TKontaktPersonLink>("KontaktPersonLink");
    personLink->InitializeRollen();
    EXPECT_EQ(personLink->RolleAObject()->BezeichnungMember()->GetAsString(), "Kontaktperson");
    // The two directions differ: the role captioned "Kontaktperson" may not create its target,
    // while the opposite role may.
    EXPECT_FALSE(personLink->RolleAObject()->CanCreateTargetMember()->GetAsBoolean());
    EXPECT_TRUE(personLink->RolleBObject()->CanCreateTargetMember()->GetAsBoolean());
}

// The attention line is split into the contact's names: "Eva Weber" gives first name Eva and name
// Weber, and the single word "Weber" is taken as the name. The simple address's own name, "Haus
// AG", goes to the firm.
TEST_F(QorAdressen, ASimpleAddressBecomesAFirmWithAContactNamedAfterItsAttentionLine) {
    // The conversion replaces one entry by two others, so the user is given the right for it
    // before the loop.
    GiveRight(space.Session()->LoginObject(), 6);  // all rights
    struct Case {
        const char* zuHanden;
        const char* vorname;
        const char* name;
    };
    for (const Case& c : {Case{"Eva Weber", "Eva", "Weber"}, Case{"Weber", "", "Weber"}}) {
        auto* e = space.New<TEinfacheAdresse>("EinfacheAdresse");
        e->NameMember()->SetAsString("Haus AG");
        e->ZuHandenMember()->SetAsString(c.zuHanden);
        // Taken before the conversion because the simple address no longer exists afterwards. The
        // pointer later proves that the address object was handed over and not copied.
        TAdresse* address = e->DefaultAdresseObject()->AdresseObject();
        address->OrtMember()->SetAsString("Bern");
        // Asking for a contact answers the contact; the firm created along with it is reached
        // through the contact's link.
        auto* k = dynamic_cast<TKontakt*>(e->ChangeAdressType(TKontakt::StaticClass()));
        ASSERT_NE(k, nullptr) << c.zuHanden;
        EXPECT_EQ(k->VornameMember()->GetAsString(), c.vorname);
        EXPECT_EQ(k->NameMember()->GetAsString(), c.name);
        TFirma* f = k->FirmaObject();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->NameMember()->GetAsString(), "Haus AG");
        ASSERT_EQ(f->OwnedAdressenMember()->Count(), 1);
        // The firm now owns the very address that belonged to the simple address, and the contact
        // shows it through its layout. Its town, Bern, therefore survives without being written
        // again.
        EXPECT_EQ(f->OwnedAdressenMember()->GetKernObject(0), address);
        ASSERT_NE(k->DefaultAdresseObject(), nullptr);
        EXPECT_EQ(k->DefaultAdresseObject()->AdresseObject(), address);
        EXPECT_EQ(k->StandardOrtMember()->GetAsString(), "Bern");
    }
    // Both simple addresses are gone after their conversions, so e must not be used once
    // ChangeAdressType has succeeded.
    EXPECT_EQ(space.System()->GetClassByExpressionName("EinfacheAdresse")->Count(), 0);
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
        // Sets the members by name through their text form. The cast is unchecked: a given name
        // has to be an attribute of the class.
        for (const auto& [member, value] : values)
            static_cast<TKernAttribute*>(entry->FindMemberByName(member))->SetStringRepresentation(1, value);
        // The tag is taken before the entry joins the list, so it equals the entry's index: the
        // first is "r0" at entries[0]. StoredAlias and the loop over the entries rely on this
        // match.
        entry->ExtReferenzMember()->SetAsString("r" + std::to_string(entries.size()));
        entries.push_back(entry);
        return entry;
    }
    std::string StoredAlias(size_t i) {
        // Reads the database and not the object, finding the row by its tag. A missing row and a
        // NULL alias both answer "<null>", which sets them apart from an alias that was stored
        // empty.
        const std::vector<Variant> v =
            enginetest::Column(space.Db(), "select alias from adresseintrag where extreferenz='r" + std::to_string(i) + "'");
        return v.empty() || v[0].IsNull() ? std::string("<null>") : v[0].AsString();
    }
    // Works past the object space: objects in memory keep their values whatever the statement does
    // to their rows. The tests use this to damage rows while the entries still give the expected
    // text.
    void Exec(const std::string& sql) { enginetest::Exec(space.Db(), {sql}); }

    OclEvaluator ocl;
    ProjektSpace space;
    std::vector<TAdresseintrag*> entries;
};

// Runs the same eleven entries, r0 to r10, once without and once with the firms' town. Their
// stored aliases are wiped and must be rebuilt by SQL to match what each entry computes in memory.
TEST_F(SqlAlias, TheBulkUpdateEqualsTheAliasInMemoryForEveryClassAndMissingColumns) {
    for (bool withTown : {false, true}) {
        SCOPED_TRACE(withTown ? "firms with their town" : "firms by name");
        FirmsShowTheirTown(space, withTown);
        // Restarts the tags at r0 for the second round. The rows of the first round have to go
        // too, or a tag would find two of them.
        entries.clear();
        Exec("delete from adresseintrag");
        auto* f = Make<TFirma>("Firma", {{"Name", "F"}});
        // One firm has a town and the other has none, so the second round covers both "F, Bern"
        // and "G, ".
        f->DefaultAdresseObject()->AdresseObject()->OrtMember()->SetAsString("Bern");
        auto* g = Make<TFirma>("Firma", {{"Name", "G"}});
        auto* p = Make<TPerson>("Person", {{"Name", "Muster"}, {"Vorname", "Max"}});
        Make<TPerson>("Person", {{"Vorname", "Eva"}});
        auto contact = [&](TFirma* firma, TPerson* person, const char* name, const char* vorname, const char* zusatz) {
            // Links follow after the tag is given, so contacts count in order of creation: the
            // first one below is r4, the last r8.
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
        // The statements below reach stored rows alone, so the new entries must be written first.
        space.System()->UpdateDatabase();

        // Aliases lost, and the optional columns missing altogether.
        Exec("update adresseintrag set alias = ''");
        Exec("update adresseintrag set standardort = null where extreferenz = 'r1'");
        // The columns set to NULL belong to entries that have no such value in memory: r3 is the
        // person with just a first name, r7 the contact with neither name nor addition, r10 the
        // simple address with just an attention line. The expected texts thus stay valid, and the
        // SQL has to treat NULL like a missing value.
        Exec("update adresseintrag set name = null where extreferenz in ('r3', 'r7', 'r10')");
        Exec("update adresseintrag set zusatz = null, vorname = null where extreferenz in ('r7', 'r8', 'r10')");
        // False is enough here, since every alias was emptied above and so qualifies for the
        // rewrite.
        TAdresseintrag::SqlUpdateAlias(false);
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(StoredAlias(i), entries[i]->CalcStringRepresentation(nullptr, 8)) << "r" << i;
    }
}

// Shows which aliases each mode touches. The town setting is on, so the computed alias of a firm
// differs from its name and a rewrite can be seen.
TEST_F(SqlAlias, WithoutUpdateAllOnlyEmptyAliasesAreRewrittenAndFirmsAlsoThoseEqualToTheName) {
    FirmsShowTheirTown(space, true);
    Make<TFirma>("Firma", {{"Name", "F"}});
    Make<TFirma>("Firma", {{"Name", "K"}});
    Make<TPerson>("Person", {{"Name", "Muster"}});
    space.System()->UpdateDatabase();
    // Gives each row an alias equal to its name. For firm r0 that counts as outdated, and "F"
    // becomes "F, "; person r2 has no such rule.
    Exec("update adresseintrag set alias = name");
    // An alias that is neither empty nor the firm's name stands for one chosen by hand, which the
    // partial update has to keep.
    Exec("update adresseintrag set alias = 'eigen' where extreferenz = 'r1'");
    TAdresseintrag::SqlUpdateAlias(false);
    EXPECT_EQ(StoredAlias(0), "F, ");
    EXPECT_EQ(StoredAlias(1), "eigen");
    EXPECT_EQ(StoredAlias(2), "Muster");  // not empty: left alone
    // Makes the person's alias differ from the computed one, so that the full update has something
    // visible to correct: "alt" becomes "Muster".
    Exec("update adresseintrag set alias = 'alt' where extreferenz = 'r2'");
    // With true the content of the alias no longer matters: even "eigen", kept a moment ago, is
    // overwritten with "K, ".
    TAdresseintrag::SqlUpdateAlias(true);
    EXPECT_EQ(StoredAlias(1), "K, ");
    EXPECT_EQ(StoredAlias(2), "Muster");
}

}  // namespace
}  // namespace kalmor::test
