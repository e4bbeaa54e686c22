// The postal addresses of an address entry as its tabs show them: order,
// captions, the default, a new address, and deleting a layout that shows a
// foreign address.
#include "gui/business/addresses/AdressLayoutRules.h"

#include <gtest/gtest.h>

#include "business/BusinessClasses.h"
#include "foundation/xonErrors.h"
#include "gui/tests/PickerSpace.h"
#include "kern/KernMultiLink.h"

namespace kalmor::test {
namespace {

using Strings = std::vector<std::string>;

// Runs the base set-up first and then gives refusedMember a text that names no member used here,
// so a test refuses a right by overwriting it.
class AddressLayouts : public PickerSpace {
protected:
    void SetUp() override {
        PickerSpace::SetUp();
        refusedMember = "-";
    }
};

TEST_F(AddressLayouts, TheDefaultComesFirstWithABulletAndTheOthersByLabel) {
    auto* person = space->New<TPerson>("Person");
    // A new person has its default address.
    ASSERT_NE(person->DefaultAdresseObject(), nullptr);
    // The caption of a tab comes from the label of the address, not from the layout, hence the
    // step through AdresseObject().
    person->DefaultAdresseObject()->AdresseObject()->BezeichnungMember()->SetAsString("Privat");
    NewAddressLayout(person, "gross");
    TAdressLayout* geschaeft = NewAddressLayout(person, "Geschäft");
    EXPECT_EQ(LayoutTabCaptions(person), (Strings{"\u2022 Privat", "Geschäft", "gross"}));
    person->SetDefaultAdresseObject(geschaeft);
    // Capitals sort before small letters: "Privat" stands before "gross", which an order blind to
    // case would turn round.
    EXPECT_EQ(LayoutTabCaptions(person), (Strings{"\u2022 Geschäft", "Privat", "gross"}));
    person->SetDefaultAdresseObject(nullptr);
    // With no default set, the first by label is taken, here "Geschäft". As the default it would
    // lead the list too, so it does not matter which operand is evaluated first.
    EXPECT_EQ(EnsureDefaultLayout(person), SortedLayouts(person).front());
}

TEST_F(AddressLayouts, DeletingALayoutOfAForeignAddressKeepsTheAddress) {
    auto* company = space->New<TFirma>("Firma");
    auto* contact = space->New<TPerson>("Person");
    TAdresse* companyAddress = company->DefaultAdresseObject()->AdresseObject();
    ASSERT_NE(companyAddress, nullptr);
    auto* foreign = space->New<TAdressLayout>("AdressLayout");
    foreign->SetAdresseObject(companyAddress);
    contact->AdresslayoutsMember()->AddKernObject(foreign);
    // Counted with the foreign layout in it, so layouts - 1 is right both after its removal and
    // after "Ferien" has come and gone.
    const int layouts = contact->AdresslayoutsMember()->Count();
    EXPECT_FALSE(OwnsLayoutAddress(contact, foreign));
    DeleteLayout(contact, foreign);
    EXPECT_EQ(contact->AdresslayoutsMember()->Count(), layouts - 1);
    EXPECT_EQ(company->DefaultAdresseObject()->AdresseObject(), companyAddress);
    EXPECT_TRUE(company->OwnedAdressenMember()->Includes(companyAddress));

    TAdressLayout* own = NewAddressLayout(contact, "Ferien");
    EXPECT_TRUE(OwnsLayoutAddress(contact, own));
    // Read once the new address is there: deleting its layout has to drop the owned address as
    // well, unlike the foreign case above.
    const int owned = contact->OwnedAdressenMember()->Count();
    DeleteLayout(contact, own);
    EXPECT_EQ(contact->OwnedAdressenMember()->Count(), owned - 1);
    EXPECT_EQ(contact->AdresslayoutsMember()->Count(), layouts - 1);
}

TEST_F(AddressLayouts, ANewAddressNeedsTheRightOnTheOwnedAddresses) {
    auto* person = space->New<TPerson>("Person");
    refusedMember = "OWNEDADRESSEN";
    // The same count after the throw shows that the refused call leaves no layout behind.
    const int layouts = person->AdresslayoutsMember()->Count();
    EXPECT_THROW(NewAddressLayout(person, "Neu"), ExonBusinessRuleError);
    EXPECT_EQ(person->AdresslayoutsMember()->Count(), layouts);
}

}  // namespace
}  // namespace kalmor::test
