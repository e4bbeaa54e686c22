// The address commands: their registrations, the change of kind on the
// database (saved whole or not at all) and the dialling that needs a
// default number.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/qorAdressCommands.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/mapping/KernDefaultMapper.h"

namespace kalmor::test {
namespace {

// Checks the address commands on three levels: what the command factory answers for each id, what
// a change of kind leaves in the database, and what dialling does without a default number. The
// change-of-kind tests share a fixture that opens its own space on the test database, runs the
// command through one helper and then reads the stored rows back with SQL, so the outcome is
// judged by the tables as well as by the objects in memory. A pointer in the fixture, read by its
// rights callback, lets a test have one object refused.
TEST(AdressCommands, TheEightIdsAreRegisteredWithTheirCaptionsAndKind) {
    RegisterAdressCommands();
    struct Case {
        const char* id;
        TClass cls;
        const char* caption;
        bool list;
    };
    const Case cases[] = {
        {"CMDCHANGETOPERSON", TCmdChangeAdrToPerson::StaticClass(), "in Person umwandeln", false},
        {"CMDCHANGETOFIRMA", TCmdChangeAdrToFirma::StaticClass(), "in Firma umwandeln", false},
        {"CHDCHANGETOKONTAKT", TCmdChangeAdrToKontakt::StaticClass(), "in Kontakt umwandeln", false},
        {"CMDCHANGETOEINFACHEADRESSE", TCmdChangeAdrToEinfacheAdresse::StaticClass(), "in einfache Adresse umwandeln",
         false},
        {"CMDIMPORTEINFACHEADRESSE", TCmdImportEinfacheAdresse::StaticClass(), "einfache Adresse aktualisieren", false},
        {"CMDEXPORTADRESSE", TCmdExportAdresse::StaticClass(), "Adresse exportieren", true},
        {"CMDDIALTELEFON", TCmdDialTelefon::StaticClass(), "Anrufen (Telefon)", false},
        {"CMDDIALMOBILE", TCmdDialMobile::StaticClass(), "Anrufen (Mobile)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(TCmdFactory::FindCommandClass(c.id), c.cls);
        EXPECT_EQ(TCmdFactory::CaptionOfId(c.id), c.caption);
        EXPECT_EQ(TCmdFactory::IsListCommand(c.id), c.list);
    }
    // A command built directly answers a caption of its own, while the factory answers "einfache
    // Adresse aktualisieren" for the same class: the two texts are kept apart.
    EXPECT_EQ(TCmdImportEinfacheAdresse().GetCaption(), "hier kommt bald was von der extension");
}

class ChangeOfKind : public StoredBusinessTest {
protected:
    void SetUp() override {
        StoredBusinessTest::SetUp();
        TKernOcl::RegisterAsSystemEvaluator();
        // A space of a logged-in user whose rights the test names.
        space_.reset();
        // make_unique runs before the assignment would drop an old space, so without the reset
        // above two spaces would be open at once.
        space_ = std::make_unique<BusinessSpace>(SharedBusinessDatabase().File(), false, AnsweredUserInstaller());
        CountValidations();
        LogIn(*space_);
        // The lambda captures this and reads refusedDelete at each question, so a test can switch
        // the refusal on and off after SetUp. The check for a null object matters: without it, a
        // question without an object would equal an unset refusedDelete and be refused.
        AnswerRights([this](int kind, TClass, TKernObject* object, const std::string&, bool) {
            return !(kind == 4 && object && object == refusedDelete);
        });
    }
    // The rights callback points into this fixture, so it is taken back before the fixture goes.
    void TearDown() override {
        SetAnsweredRights(nullptr);
        StoredBusinessTest::TearDown();
    }
    // The kind number of the stored row of the id; none when it is gone.
    std::vector<Variant> StoredType(int id) {
        return fbtest::Column(*check_, "SELECT KERN_TYPE FROM BUSINESSCLASSESROOT WHERE KERN_ID = " + std::to_string(id));
    }
    // The kinds of the stored address entries of the name.
    std::vector<Variant> StoredKinds(const std::string& name) {
        return fbtest::Column(*check_, "SELECT R.KERN_TYPE FROM BUSINESSCLASSESROOT R JOIN ADRESSEINTRAG A ON "
                                      "A.KERN_ID = R.KERN_ID WHERE A.NAME = '" + name + "'");
    }
    // Answers what Execute returns: the company that took the element's place, or null when the
    // element is no address entry.
    TKernObject* Change(TKernObject* element) {
        TCmdChangeAdrToFirma command;
        command.SetElement(element);
        return command.Execute();
    }

    // The one object for which a right of kind 4 is refused; null refuses nothing.
    TKernObject* refusedDelete = nullptr;
};

TEST_F(ChangeOfKind, InFirmaUmwandelnReplacesThePersonWithoutItsAliasKeepsItsLinksAndSavesIt) {
    auto* person = space_->New<TPerson>("Person");
    person->NameMember()->SetAsString("Q5 Keller");
    person->AliasMember()->SetAsString("Q5 SPITZNAME");
    auto* means = space_->New<TKommMittel>("KommMittel");
    means->ZieladresseMember()->SetAsString("052 212 00 11");
    means->SetEintragObject(person);
    // The test adds no address itself; it relies on the new person having one, and the next line
    // reads index 0.
    ASSERT_GT(person->OwnedAdressenMember()->Count(), 0);
    auto* address = static_cast<TAdresse*>(person->OwnedAdressenMember()->GetKernObject(0));
    space_->System()->UpdateDatabase();
    // Taken while the person still exists, since after the change the id is needed to look for its
    // row.
    const int personId = KernDbValueOf(person->GetId());
    ASSERT_FALSE(StoredType(personId).empty());

    auto* firma = dynamic_cast<TFirma*>(Change(person));
    ASSERT_NE(firma, nullptr);
    EXPECT_EQ(firma->NameMember()->GetAsString(), "Q5 Keller");
    EXPECT_NE(firma->AliasMember()->GetAsString(), "Q5 SPITZNAME");
    EXPECT_EQ(means->EintragObject(), firma);
    EXPECT_TRUE(firma->OwnedAdressenMember()->Includes(address));
    // Saved: the person's row is gone, the company's is there.
    EXPECT_TRUE(StoredType(personId).empty());
    // If the person's row had stayed, the name would give two kinds and the company's id only one.
    EXPECT_EQ(StoredKinds("Q5 Keller"), StoredType(KernDbValueOf(firma->GetId())));
    EXPECT_EQ(StoredKinds("Q5 Keller").size(), 1u);

    // Something that is no address entry: nothing.
    EXPECT_EQ(Change(means), nullptr);
}

TEST_F(ChangeOfKind, AChangeThatFailsLeavesTheStoredPersonAndNoCompany) {
    auto* person = space_->New<TPerson>("Person");
    person->NameMember()->SetAsString("Q6 Keller");
    space_->System()->UpdateDatabase();
    const int personId = KernDbValueOf(person->GetId());
    refusedDelete = person;
    EXPECT_ANY_THROW(Change(person));
    refusedDelete = nullptr;
    // Saves once more after the failure: a company left half made in memory would now be stored
    // and appear as a second row of the name.
    space_->System()->UpdateDatabase();
    // Only the person is stored under the name.
    EXPECT_EQ(StoredKinds("Q6 Keller"), StoredType(personId));
    EXPECT_EQ(StoredType(personId).size(), 1u);
}

TEST(AdressCommandsDial, WithoutADefaultNumberDiallingDoesNothing) {
    BusinessSpace space;
    auto* firma = space.New<TFirma>("Firma");
    firma->SetDefaultTelefonObject(nullptr);
    firma->SetDefaultMobileObject(nullptr);
    for (TQorCommand* command : std::initializer_list<TQorCommand*>{new TCmdDialTelefon, new TCmdDialMobile}) {
        // Each command is owned from here and deleted at the end of its pass.
        std::unique_ptr<TQorCommand> held(command);
        command->SetElement(firma);
        EXPECT_NO_THROW(command->Execute());
    }
}

}  // namespace
}  // namespace kalmor::test
