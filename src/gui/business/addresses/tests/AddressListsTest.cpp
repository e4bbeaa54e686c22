// The dialogs over lists of addresses, in memory: the duplicates found for
// an entry (Enter opens one and the dialog stays) and the choice of a postal
// address.
#include "gui/business/addresses/dlgAddressLists.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <vector>

#include "business/BusinessClasses.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/controls/KernGridView.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/PickerSpace.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"

namespace kalmor::test {
namespace {

// Checks two dialogs that show lists of address objects from memory. Person builds an entry with
// one filled address; a test then gives a dialog either a ready list or a root with an expression
// and reads its handle, its current object and its grid. Opening an entry goes through a shared
// function, which the test replaces and has to clear again.
class AddressDialogs : public PickerSpace {
protected:
    TPerson* Person(const std::string& name, const std::string& plz, const std::string& ort) {
        auto* person = space->New<TPerson>("Person");
        person->NameMember()->SetAsString(name);
        // The entry's own default address, or a new one.
        TAdressLayout* layout = person->DefaultAdresseObject();
        // Either the layout or its address may be missing. In both cases a new address is made and
        // added to the owned ones, where the expression "ownedadressen" finds it.
        TAdresse* address = layout ? layout->AdresseObject() : nullptr;
        if (!address) {
            address = space->New<TAdresse>("Adresse");
            person->OwnedAdressenMember()->AddKernObject(address);
        }
        address->BezeichnungMember()->SetAsString("Privat");
        address->AdresseMember()->SetAsString("Gasse 1");
        address->PlzMember()->SetAsString(plz);
        address->OrtMember()->SetAsString(ort);
        return person;
    }
};

TEST_F(AddressDialogs, EnterOnADuplicateOpensItAndTheDialogStays) {
    std::unique_ptr<TKernObjectList> doublets(
        TKernObjectList::CreateTypedList(space->System(), TAdresseintrag::StaticClass()));
    doublets->AddKernObject(Person("Meier", "3000", "Bern"));
    doublets->AddKernObject(Person("Meyer", "3001", "Bern"));
    std::vector<TKernObject*> opened;
    // The function holds a reference to a local vector, so it must be removed before the test
    // ends.
    OpenInFurtherWindow() = [&opened](TKernObject* object) { opened.push_back(object); };
    {
        TdlgDoublets dialog;
        dialog.SetDoublets(doublets.get());
        dialog.show();
        EventLoopRound();
        EXPECT_EQ(dialog.hdlDoublets.GetCount(), 2);
        EXPECT_TRUE(dialog.OkButton().isHidden());
        QTest::keyClick(&dialog.grdDoublets->View(), Qt::Key_Return);
        // Stops here if nothing was opened, since the next line reads the first element.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], doublets->GetKernObject(0));
        EXPECT_TRUE(dialog.isVisible());
#ifdef KALMOR_SCREENSHOT_FOLDER
        EXPECT_TRUE(SavedScreenshot(dialog, KALMOR_SCREENSHOT_FOLDER, "Doublets"));
#endif
        // The list belongs to the test, not to the dialog, so the dialog lets go of it first.
        dialog.SetDoublets(nullptr);
    }
    OpenInFurtherWindow() = nullptr;
}

TEST_F(AddressDialogs, TheAddressChoiceListsThePostalAddressesOfTheExpression) {
    TPerson* person = Person("Keller", "8000", "Zürich");
    TdlgSelectAdresse dialog;
    dialog.hdlAdressen.SetExpression("ownedadressen");
    dialog.hdlAdressen.SetRoot(person);
    dialog.show();
    EventLoopRound();
    // Added while the dialog is open: the count of 2 shows that the list follows its root.
    person->OwnedAdressenMember()->AddKernObject(space->New<TAdresse>("Adresse"));
    EventLoopRound();
    EXPECT_EQ(dialog.hdlAdressen.GetCount(), 2);
    EXPECT_EQ(person->OwnedAdressenMember()->Count(), 2);
    EXPECT_NE(dialog.Current(), nullptr);
    // The index counts from zero and matches the position in the owned addresses.
    dialog.hdlAdressen.SetCurrentIndex(1);
    EXPECT_EQ(dialog.Current(), person->OwnedAdressenMember()->GetKernObject(1));
    EXPECT_EQ(dialog.grdAdressen->Grid().Columns().Count(), 7);
    // Without a root the current object must be null, not the address chosen before.
    dialog.hdlAdressen.SetRoot(nullptr);
    EXPECT_EQ(dialog.Current(), nullptr);
}

}  // namespace
}  // namespace kalmor::test
