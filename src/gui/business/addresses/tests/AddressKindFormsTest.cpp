// The forms of the address kinds in memory: their name fields, the company's
// parent, the couple's person rows and the address of a partner, the
// contact's company and person and the addresses it shows; pictures of a
// person, a couple and a contact.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "gui/business/activities/tests/BusinessFormSpace.h"
#include "gui/business/addresses/tests/AddressTestData.h"
#include "gui/business/addresses/AdressLayoutRules.h"
#include "gui/business/addresses/frmAdressArten.h"
#include "gui/business/addresses/frmKontakt.h"
#include "gui/business/addresses/frmPaar.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/platform/QtText.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernMultiLink.h"

namespace kalmor::test {
namespace {

// Tests the address forms against entries held in memory. A test makes an entry, Open shows the
// matching form on it, and the checks compare widgets with the entry's members after keys, clicks
// or direct calls. The two dialogs the forms ask for an address are replaced by functions that
// note each request and answer with found or chosenAddress. A test therefore sets the answer
// before it acts and reads searches or offered afterwards.
class AddressKindForms : public BusinessFormSpace {
protected:
    // Dialogs() hands out shared hooks, so they are copied before being replaced. The new
    // functions capture this and are valid only as long as the fixture lives.
    void SetUp() override {
        BusinessFormSpace::SetUp();
        saved = TfrmAdresse::Dialogs();
        // Returns found whatever class was asked for. That lets a test offer an object of the
        // wrong class and see whether the form itself turns it down.
        TfrmAdresse::Dialogs().SearchAddress = [this](QWidget*, const std::string& caption,
                                                      const std::string& className) {
            searches.push_back(caption + " | " + className);
            return found;
        };
        // The expression is only noted, not evaluated, so the address returned need not be among
        // those it would yield.
        TfrmAdresse::Dialogs().ChooseAdresse = [this](QWidget*, TKernObject*, const std::string& expression) {
            offered.push_back(expression);
            return chosenAddress;
        };
    }
    // The hooks go back last: during the base's teardown they still point at live members, and
    // afterwards no function holding this fixture may stay installed.
    void TearDown() override {
        BusinessFormSpace::TearDown();
        TfrmAdresse::Dialogs() = saved;
    }
    void CloseForms() override { form.reset(); }
    // The new form is built before reset deletes the one held so far. A reference from an earlier
    // Open therefore dangles after the next call. The wait for activation gives up after a second
    // and its result is dropped, so a window that never becomes active does not fail the test
    // here.
    template <class F>
    F& Open(TKernObject* root) {
        auto* made = TfrmBase::Create<F>();
        form.reset(made);
        form->SetRootObject(root);
        form->resize(820, 720);
        form->show();
        // Focus needs the active window under a real X server.
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get(), 1000);
        Round();
        return *made;
    }
    // T and cls have to name the same class, since the object is created by the string and used
    // through the type.
    template <class T>
    T* Entry(const char* cls, const std::string& name, const std::string& vorname = "") {
        auto* entry = space->New<T>(cls);
        entry->NameMember()->SetAsString(name);
        // Decided at compile time: for a type without VornameMember the argument is silently
        // dropped, and for one that has it a missing argument writes an empty text.
        if constexpr (requires { entry->VornameMember(); }) entry->VornameMember()->SetAsString(vorname);
        return entry;
    }
    // Fills the default address the entry already has, so the entry must come with a default
    // layout and an address in it. With "Rosenweg 3" and "Winterthur" for Keller the layout gives
    // the lines "Keller", "Rosenweg 3" and "8400 Winterthur"; the postcode is the same for each
    // owner.
    TAdresse* Address(TAdresseintrag* owner, const std::string& street, const std::string& place) {
        TAdresse* address = owner->DefaultAdresseObject()->AdresseObject();
        address->AdresseMember()->SetAsString(street);
        address->PlzMember()->SetAsString("8400");
        address->OrtMember()->SetAsString(place);
        owner->DefaultAdresseObject()->AdressLayoutMember()->SetAsString("%name%\n%adresse%\n%plz% %ort%");
        return address;
    }
    // Each call also makes a new kind, so two means with the letter "T" do not share one.
    TKommMittel* Means(TAdresseintrag* entry, const std::string& letter, const std::string& target,
                       const std::string& label = "") {
        return NewMeans(*space, entry, letter, target, label);
    }
    // Takes a picture only in builds that define the folder. Otherwise the casts to void just keep
    // the unused parameters from raising warnings.
    static void Shot(QWidget& window, const char* name) {
#ifdef KALMOR_SCREENSHOT_FOLDER
        EXPECT_TRUE(SavedScreenshot(window, KALMOR_SCREENSHOT_FOLDER, name));
#else
        (void)window;
        (void)name;
#endif
    }

    // Held by the common base so that one member serves each kind of form; Open returns the
    // concrete type.
    std::unique_ptr<TfrmAdresse> form;
    TfrmAdresse::TDialogs saved;
    // Both lists grow over the whole test and are not cleared in between, so a check of the full
    // vector also proves that no further dialog was asked for.
    std::vector<std::string> searches, offered;
    // Null until a test sets it, so a search the test did not prepare brings back no object.
    TKernObject* found = nullptr;
    TAdresse* chosenAddress = nullptr;
};

// Three forms are opened in turn, each replacing the one before. The entries outlive their forms,
// which is why the person can serve again below as a wrong offer.
TEST_F(AddressKindForms, EachKindShowsItsNameFieldsAndWhatItHidesOfTheBase) {
    auto* person = Entry<TPerson>("Person", "Keller", "Anna");
    person->AHVNRMember()->SetAsString("756.1234.5678.97");
    auto& p = Open<TfrmPerson>(person);
    EXPECT_EQ(p.edtName->Text(), "Keller");
    EXPECT_EQ(p.edtVorname->Text(), "Anna");
    EXPECT_EQ(p.edtAHVNr->Text(), "756.1234.5678.97");
    // isVisibleTo asks whether the field would show along with the form, so the answer does not
    // depend on the form being on the screen.
    EXPECT_FALSE(p.edtLieferantenNr->isVisibleTo(&p));
    EXPECT_TRUE(p.rbWeiblich->isVisibleTo(&p));
    p.edtVorname->setFocus();
    // Without the selection the typed letters would be added to "Anna" instead of replacing it.
    p.edtVorname->selectAll();
    QTest::keyClicks(p.edtVorname, "Bea");
    // Moving the focus away ends the edit, so the check below holds whether the field stores its
    // text with each key or on leaving.
    p.edtName->setFocus();
    Round();
    EXPECT_EQ(person->VornameMember()->GetAsString(), "Bea");

    auto* einfach = space->New<TEinfacheAdresse>("EinfacheAdresse");
    einfach->ZuHandenMember()->SetAsString("Frau Roth");
    auto& e = Open<TfrmEinfacheAdresse>(einfach);
    EXPECT_EQ(e.edtZuHanden->Text(), "Frau Roth");
    EXPECT_EQ(e.grdInOrdnern->Grid().Columns().GetItem(1)->Title().GetCaption(), "Hierarchie");

    // A company: no gender, a founding date, a parent that only a company
    // can be.
    auto* mutter = Entry<TFirma>("Firma", "Holding AG");
    auto* firma = Entry<TFirma>("Firma", "Holz AG");
    auto& f = Open<TfrmFirma>(firma);
    EXPECT_EQ(f.edtName->Text(), "Holz AG");
    EXPECT_FALSE(f.rbWeiblich->isVisibleTo(&f));
    EXPECT_FALSE(f.lblGeschlecht->isVisibleTo(&f));
    EXPECT_EQ(FromQString(f.lblGeburtsdatum->text()), "Gründungsdatum:");
    for (TKernObject* offer : {static_cast<TKernObject*>(person), static_cast<TKernObject*>(mutter)}) {
        found = offer;
        TKernObject* object = nullptr;
        f.edtMutterfirma->Rules().OnSelectObject(object);
        // The hook returned the person as well, yet object stays null for it: the class is checked
        // by the form after the dialog. Both rounds leave the same entry in searches.
        EXPECT_EQ(object, offer == mutter ? mutter : nullptr);
    }
    EXPECT_EQ(searches, (std::vector<std::string>{"Mutterfirma auswählen | Firma", "Mutterfirma auswählen | Firma"}));
}

TEST_F(AddressKindForms, APersonWithItsAddressAndMeans) {
    auto* person = Entry<TPerson>("Person", "Keller", "Anna");
    Address(person, "Rosenweg 3", "Winterthur");
    Means(person, "T", "052 212 00 11", "Privat");
    Means(person, "E", "anna.keller@example.ch", "E-Mail");
    auto& p = Open<TfrmPerson>(person);
    // "%name%" stands for the name member alone, so "Anna" is not part of the address.
    EXPECT_EQ(FromQString(p.memAdresse->toPlainText()), "Keller\nRosenweg 3\n8400 Winterthur");
    Shot(p, "PersonForm");
}

// Linking a person swaps the side's row and keeps the focus; the couple
// shows a partner's address read-only and makes it the default.
TEST_F(AddressKindForms, ACoupleSwapsItsPersonRowsAndTakesAPartnersAddressAsTheDefault) {
    auto* peter = Entry<TPerson>("Person", "Brunner", "Peter");
    Address(peter, "Seeweg 1", "Uster");
    // A second address besides the default one in Uster, so that taking the chosen address can be
    // told from taking the partner's default.
    TAdresse* holiday = NewAddressLayout(peter, "Ferien")->AdresseObject();
    holiday->AdresseMember()->SetAsString("Chalet Edelweiss");
    holiday->OrtMember()->SetAsString("Arosa");
    Means(peter, "T", "044 940 11 22", "Privat");
    auto* paar = Entry<TPaar>("Paar", "Brunner-Frei");
    // The couple has to start without a layout, or the panel for a missing address would not show.
    DropLayouts(paar);
    // Side B has only typed names and is never linked, so the test can see that linking side A
    // leaves it alone.
    paar->NameBMember()->SetAsString("Frei");
    paar->VornameBMember()->SetAsString("Queenie");
    Means(paar, "E", "brunner-frei@example.ch", "E-Mail");
    auto& f = Open<TfrmPaar>(paar);
    EXPECT_TRUE(f.pnlNameVornameA->isVisibleTo(&f));
    EXPECT_FALSE(f.pnlPersonA->isVisibleTo(&f));
    EXPECT_TRUE(f.pnlNoAddress->isVisibleTo(&f));
    f.activateWindow();
    // The focus is put into a field that the link is about to hide; only then does the later check
    // on edtPersonA prove that the focus moved along.
    f.edtNameA->setFocus();
    found = peter;
    // The argument picks the side: false fills person A. The answer in found must be set before
    // the call.
    f.edtNameButtonClick(false);
    Round();
    EXPECT_EQ(paar->personAObject(), peter);
    EXPECT_TRUE(f.pnlPersonA->isVisibleTo(&f));
    EXPECT_FALSE(f.pnlNameVornameA->isVisibleTo(&f));
    EXPECT_TRUE(f.edtPersonA->hasFocus());
    EXPECT_TRUE(f.pnlNameVornameB->isVisibleTo(&f));
    EXPECT_EQ(searches, std::vector<std::string>{"Person suchen | person"});

    // The partner's means are listed, only the couple's own is green.
    ASSERT_EQ(f.hdlKomm.GetCount(), 2);
    // Each row is compared with the owner of its own means, so the order of the rows does not
    // matter.
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(f.OwnMeans(f.hdlKomm.GetList()->GetElement(row)), f.KommMittelAt(row)->EintragObject() == paar);

    // The partner's address: a new layout that becomes the default also
    // when the couple has one, read-only here; the same address again
    // changes nothing.
    TAdressLayout* own = NewAddressLayout(paar, "Eigene");
    paar->SetDefaultAdresseObject(own);
    Round();
    EXPECT_FALSE(f.pnlNoAddress->isVisibleTo(&f));
    // Counted after the couple's own layout was added, so the checks below measure only what the
    // assignment adds.
    const int layouts = paar->AdresslayoutsMember()->Count();
    chosenAddress = holiday;
    f.itmAdresseZuordnenClick();
    Round();
    // Both partners' addresses are offered, although only side A is linked so far.
    EXPECT_EQ(offered, std::vector<std::string>{"personA.ownedadressen->union(personB.ownedadressen)"});
    EXPECT_EQ(paar->AdresslayoutsMember()->Count(), layouts + 1);
    ASSERT_NE(paar->DefaultAdresseObject(), own);
    // The new layout refers to the partner's address object itself, not to a copy. Editing it here
    // would change Peter's own entry, which is why the fields are read-only.
    EXPECT_EQ(paar->DefaultAdresseObject()->AdresseObject(), holiday);
    EXPECT_EQ(f.CurrentAddress(), holiday);
    EXPECT_EQ(f.edtOrt->Text(), "Arosa");
    EXPECT_TRUE(f.edtAdresse->isReadOnly());
    EXPECT_TRUE(f.edtOrt->isReadOnly());
    // The same address is chosen again, and the count must stay at layouts + 1.
    f.itmAdresseZuordnenClick();
    EXPECT_EQ(paar->AdresslayoutsMember()->Count(), layouts + 1);
    // The couple's own address stays editable.
    f.SelectLayout(own);
    // Being read-only depends on the layout selected, so the fields must open up again after a
    // foreign address was shown.
    Round();
    EXPECT_FALSE(f.edtAdresse->isReadOnly());
    EXPECT_FALSE(f.edtOrt->isReadOnly());
    f.SelectLayout(paar->DefaultAdresseObject());
    // The holiday address was given no postcode, so the layout for the picture leaves that field
    // out.
    paar->DefaultAdresseObject()->AdressLayoutMember()->SetAsString("%name%\n%adresse%\n%ort%");
    Round();
    Shot(f, "CoupleForm");
}

TEST_F(AddressKindForms, AContactWithoutAddressChoosesItsCompanysAndListsTheCompanysMeansReadOnly) {
    auto* firma = Entry<TFirma>("Firma", "Holz AG");
    TAdresse* office = Address(firma, "Industriestrasse 12", "Winterthur");
    TKommMittel* zentrale = Means(firma, "T", "052 212 34 56", "Zentrale");
    auto* kontakt = Entry<TKontakt>("Kontakt", "Meier", "Hans");
    // Starts the contact without any address, the state in which the panel with the choose button
    // appears.
    DropLayouts(kontakt);
    kontakt->AbteilungMember()->SetAsString("Einkauf");
    TKommMittel* direkt = Means(kontakt, "T", "052 212 34 77", "Direkt");
    auto& f = Open<TfrmKontakt>(kontakt);
    EXPECT_TRUE(f.pnlNoAdresse->isVisibleTo(&f));
    EXPECT_EQ(f.edtName->Text(), "Meier");
    EXPECT_EQ(f.edtAbteilung->Text(), "Einkauf");
    EXPECT_EQ(FromQString(f.itmNeueAdresse->text()), "neue Adresse zuordnen...");

    // Without a company or person there is nothing to assign.
    chosenAddress = office;
    // chosenAddress is already set, so the empty list shows that the form did not even ask, rather
    // than that nothing was picked.
    f.btnAdresseAuswaehlen->click();
    EXPECT_TRUE(offered.empty());
    // The company: only a company is taken.
    for (TKernObject* offer : {static_cast<TKernObject*>(kontakt), static_cast<TKernObject*>(firma)}) {
        // The contact itself comes first as an object of the wrong class; object then stays null
        // and the link is not written.
        found = offer;
        TKernObject* object = nullptr;
        f.edtFirma->Rules().OnSelectObject(object);
        // Called directly, the rule only hands back the object, so the test stores the link
        // itself.
        if (object) kontakt->FirmaMember()->SetKernObject(object);
    }
    EXPECT_EQ(kontakt->FirmaObject(), firma);
    // What the company brought is taken away again (its address stays).
    kontakt->SetDefaultAdresseObject(nullptr);
    while (kontakt->AdresslayoutsMember()->Count() > 0) kontakt->AdresslayoutsMember()->GetKernObject(0)->Delete();
    // DropLayouts cannot be used for this step, because it also deletes the address each layout
    // shows and could take the company's office with it. Setting the root again lets the form
    // start from the contact without layouts.
    f.SetRootObject(kontakt);
    Round();
    EXPECT_TRUE(f.pnlNoAdresse->isVisibleTo(&f));
    f.btnAdresseAuswaehlen->click();
    Round();
    EXPECT_EQ(offered, std::vector<std::string>{"firma.ownedadressen->union(person.ownedadressen)"});
    EXPECT_FALSE(f.pnlNoAdresse->isVisibleTo(&f));
    ASSERT_NE(kontakt->DefaultAdresseObject(), nullptr);
    // Again the company's own address object and not a copy, hence the read-only field below.
    EXPECT_EQ(kontakt->DefaultAdresseObject()->AdresseObject(), office);
    EXPECT_EQ(f.edtOrt->Text(), "Winterthur");
    EXPECT_TRUE(f.edtAdresse->isReadOnly());

    // The company's number black and read-only, the contact's own green.
    ASSERT_EQ(f.hdlKomm.GetCount(), 2);
    TxonKernGrid& grid = f.xonKernGrid1->Grid();
    for (int row = 0; row < 2; ++row) {
        TKommMittel* means = f.KommMittelAt(row);
        // The order of the rows is left open, so each row is identified by its object. A third
        // means must stop the test, since it would otherwise count as the company's.
        ASSERT_TRUE(means == zentrale || means == direkt);
        const bool own = means == direkt;
        EXPECT_EQ(f.OwnMeans(f.hdlKomm.GetList()->GetElement(row)), own);
        // Colour and the right to edit are separate questions to the form; both have to give the
        // same answer for a row.
        EXPECT_EQ(f.FontcolorRenderer.OnMayModify(f.hdlKomm.GetList()->GetElement(row), 1, "zieladresse", nullptr),
                  own);
        EXPECT_EQ(grid.GetCellText(3, row), means->ZieladresseMember()->GetAsString());
    }

    // A person linked: the person's row replaces the name fields.
    auto* hans = Entry<TPerson>("Person", "Meier", "Hans");
    found = hans;
    f.edtNameButtonClick();
    Round();
    EXPECT_EQ(kontakt->PersonObject(), hans);
    EXPECT_TRUE(f.pnlPerson->isVisibleTo(&f));
    EXPECT_FALSE(f.pnlNameVorname->isVisibleTo(&f));
    // The company searches above may stand before this one, so only the last entry is compared.
    EXPECT_EQ(searches.back(), "In Adressen suchen | person");
    // Fixed text and fields may be mixed. The first two lines are taken as they are, and the rest
    // becomes "Industriestrasse 12" and "8400 Winterthur".
    kontakt->DefaultAdresseObject()->AdressLayoutMember()->SetAsString("Holz AG\nHerr Hans Meier\n%adresse%\n%plz% %ort%");
    Round();
    Shot(f, "ContactForm");
}

}  // namespace
}  // namespace kalmor::test
