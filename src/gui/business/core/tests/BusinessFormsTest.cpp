// The registrations of the business forms: the whole table in its order
// with stand-in form classes, the lookups it gives, and what the program
// registers today (the default forms answer where a business form is not
// built yet).
#include "gui/business/core/BusinessForms.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "business/BusinessClasses.h"
#include "gui/business/addresses/frmAdressArten.h"
#include "gui/business/addresses/frmKontakt.h"
#include "gui/business/addresses/frmPaar.h"
#include "gui/business/core/frmUserEintragList.h"
#include "gui/business/expenses/frmKreditor.h"
#include "gui/business/invoicing/InvoicingLists.h"
#include "gui/business/projects/LinkLists.h"
#include "gui/business/projects/frmProjekt.h"
#include "gui/business/projects/frmProjektEintragsTyp.h"
#include "gui/business/services/frmLeistungList.h"
#include "gui/business/services/frmTariftabelle.h"
#include "gui/business/system/frmBerichtList.h"
#include "gui/business/system/frmClassSettings.h"
#include "gui/business/system/frmConstraint.h"
#include "gui/business/system/frmContainer.h"
#include "gui/business/system/frmLinkTyp.h"
#include "gui/business/system/frmScriptEintrag.h"
#include "gui/business/system/frmSprache.h"
#include "gui/business/system/frmTextbaustein.h"
#include "gui/business/system/frmWordReport.h"
#include "gui/business/system/frmZusatzfeldKlasse.h"
#include "gui/forms/frmQorKernSingle.h"

namespace kalmor::test {
namespace {

// A provider holding every row of the table, each with a form class of its
// own named after the row's form.
class AllRows : public ::testing::Test {
protected:
    // Registers the whole table in its order and lets the callback supply the form class for each
    // row. No real form is needed, because the lookups are checked by the name in the TClassInfo
    // made here.
    AllRows() {
        RegisterFormRows(provider, BusinessFormRows(), [this](const TBusinessFormRow& row) {
            // Rows that name the same form share one TClassInfo, so one form name stands for one
            // class pointer, as it would with real form classes.
            for (const TClassInfo& known : forms)
                if (std::string(known.Name) == row.FormName) return TFormClass{&known, nullptr};
            // The provider is handed pointers to these elements. A deque leaves its elements where
            // they are on push_back; a vector could move them when it grows and leave the earlier
            // pointers dangling.
            forms.push_back(TClassInfo{row.FormName, TProvidedForm::StaticClass()});
            return TFormClass{&forms.back(), nullptr};
        });
    }
    // Turns a lookup into a name that can be compared, with the empty string for no form found.
    // The last two arguments swap places on the way: FindFormClass takes containerRequired before
    // list, and since both are bool the compiler would not notice a mix-up.
    std::string Found(TClass container, TClass business, bool list, bool containerRequired = false) const {
        TFormClass form = provider.FindFormClass(container, business, containerRequired, list);
        return form ? form.Class->Name : "";
    }

    // Declared before the provider and so destroyed after it, which keeps the class infos alive
    // for as long as the provider holds pointers to them.
    std::deque<TClassInfo> forms;
    TFormProvider provider;
};

TEST_F(AllRows, EveryRowIsRegisteredAndLookupsFindTheFormsOfTheirClasses) {
    // Equal sizes show that registering neither drops nor merges a row, even where two rows name
    // the same form.
    EXPECT_EQ(provider.Registrations().size(), BusinessFormRows().size());
    // The fixed count fails as soon as a row is added to the table or taken out, so it has to be
    // changed together with the table.
    EXPECT_EQ(BusinessFormRows().size(), 113u);
    // The root's list form ends the list: every other class is a subclass.
    EXPECT_STREQ(provider.Registrations().back().FormClass.Class->Name, "TfrmUserEintragList");

    // One lookup and the name of the form it must give; an empty name means that the lookup must
    // find nothing.
    struct Case {
        TClass container;
        TClass business;
        bool list;
        const char* form;
    };
    // The ordinary container, set against the special ones. TLeistung, for example, is listed with
    // TfrmLeistungList in a folder but with TfrmLeistungInRechnungList in its link container, so
    // the container decides between the two.
    const TClass folder = TOrdner::StaticClass();
    const Case cases[] = {
        // Lists inside containers of their own.
        {TLinkContainerLeistungInRechnung::StaticClass(), TLeistung::StaticClass(), true, "TfrmLeistungInRechnungList"},
        {folder, TLeistung::StaticClass(), true, "TfrmLeistungList"},
        {TAktivitaetenContainerOffen::StaticClass(), TAktivitaet::StaticClass(), true, "TfrmAktivitaetListOffen"},
        {TCalendarContainer::StaticClass(), TAktivitaet::StaticClass(), true, "TfrmAktivitaetListKalender"},
        {folder, TAktivitaet::StaticClass(), true, "TfrmAktivitaetList"},
        {TWochenLeistContainer::StaticClass(), TWochenLeistZeile::StaticClass(), true, "TfrmWochenLeistList"},
        // Lists through a base class, or the root's.
        {folder, TSpesentyp::StaticClass(), true, "TfrmSpesenTypList"},
        {folder, TAuslageTyp::StaticClass(), true, "TfrmSpesenTypList"},
        {folder, TOrdner::StaticClass(), true, "TfrmOrdnerList"},
        {folder, TFirma::StaticClass(), true, "TfrmAdressEintragList"},
        {folder, TFileDok::StaticClass(), true, "TfrmDokumentList"},
        {folder, TBerichtRb::StaticClass(), true, "TfrmBerichtList"},
        {folder, TKreuztabelleninfo::StaticClass(), true, "TfrmKreuztabellenContainer"},
        {folder, TResourceZeile::StaticClass(), true, "TfrmResourceList"},
        {folder, TTextbaustein::StaticClass(), true, "TfrmTextbausteinList"},
        {folder, TWaehrung::StaticClass(), true, "TfrmUserEintragList"},
        {folder, TKommentarLink::StaticClass(), true, "TfrmUserEintragList"},
        // Details: the object's class as business and container class.
        {TTarifstufe::StaticClass(), TTarifstufe::StaticClass(), false, "TfrmTarifstufe"},
        {TBearbeiterStufe::StaticClass(), TBearbeiterStufe::StaticClass(), false, "TfrmTarifstufe"},
        {TZusatzKlasse7::StaticClass(), TZusatzKlasse7::StaticClass(), false, "TfrmZusatzKlasse"},
        {folder, folder, false, "TfrmContainer"},
        {TTariftabellenOrdner::StaticClass(), TTariftabellenOrdner::StaticClass(), false, "TfrmTariftabelle"},
        {TBerichtRb::StaticClass(), TBerichtRb::StaticClass(), false, "TfrmBerichtRb"},
        {TBerichtIntern::StaticClass(), TBerichtIntern::StaticClass(), false, "TfrmBerichtIntern"},
        {TKontakt::StaticClass(), TKontakt::StaticClass(), false, "TfrmKontakt"},
        {TProjekt::StaticClass(), TProjekt::StaticClass(), false, "TfrmProjekt"},
        {TSpesen::StaticClass(), TSpesen::StaticClass(), false, "TfrmSpesen"},
        // No detail form for an address entry itself, nor for a class
        // without any registered base class.
        {TAdresseintrag::StaticClass(), TAdresseintrag::StaticClass(), false, ""},
        {TKreuztabelleninfo::StaticClass(), TKreuztabelleninfo::StaticClass(), false, ""},
    };
    // These lookups leave containerRequired false, so a form registered without a container may
    // answer too.
    for (const Case& c : cases)
        EXPECT_EQ(Found(c.container, c.business, c.list), c.form)
            << c.business->Name << (c.list ? " listed in " : " shown as ") << c.container->Name;

    // Weekly entry rows have a list form only inside their container.
    EXPECT_EQ(Found(folder, TWochenLeistZeile::StaticClass(), true, true), "");
    // The same flag with the row's own container does find the form, so the empty result above
    // comes from the container and not from the flag alone.
    EXPECT_EQ(Found(TWochenLeistContainer::StaticClass(), TWochenLeistZeile::StaticClass(), true, true),
              "TfrmWochenLeistList");
}

// Every registration is found by its own lookup, unless a later one of the
// same class, container and kind stands in front of it.
TEST_F(AllRows, EachRowAnswersItsOwnLookup) {
    // Goes through the table itself, so a new row is checked here without a case of its own.
    for (const TBusinessFormRow& row : BusinessFormRows()) {
        // A row without a container class is looked up with its business class as the container,
        // in the way the detail cases above do it.
        TClass container = row.ContainerClass ? row.ContainerClass() : row.BusinessClass();
        // Names are compared, not rows: a row also passes when another row with the same form name
        // answers in its place.
        EXPECT_EQ(Found(container, row.BusinessClass(), row.IsList), row.FormName)
            << row.BusinessClass()->Name << (row.IsList ? " list" : " detail");
    }
}

// Registers a second list form for the root class after the business forms and expects it to win.
// TKommentarLink is the probe because its list otherwise comes from the root's registration,
// TfrmUserEintragList, as the table test shows.
TEST(BusinessForms, ALaterRegistrationOfTheSameClassGoesInFront) {
    TFormProvider provider;
    RegisterBusinessForms(provider);
    // Static, so the class info outlives the provider that is given its address.
    static const TClassInfo later{"TfrmLaterList", TProvidedForm::StaticClass()};
    // The null container makes this a registration for lists in containers of every kind, and the
    // last argument marks it as a list form.
    provider.RegisterForm(TBusinessClassesRoot::StaticClass(), TFormClass{&later, nullptr}, nullptr, true);
    // Compares the address, which proves that exactly this registration answered and not another
    // of the same name.
    EXPECT_EQ(provider.FindFormClass(TOrdner::StaticClass(), TKommentarLink::StaticClass(), true).Class, &later);
}

// As the program registers: the default forms first, then the business
// forms that are built; the rest falls through to the default forms.
TEST(BusinessForms, TheProgramsRegistrationsFallThroughToTheDefaultFormsWhereNoBusinessFormIsBuilt) {
    // A provider of its own, so that the registrations made here do not mix with those of the
    // other tests.
    TFormProvider provider;
    // The defaults have to go in first. A later registration of the same class stands in front of
    // an earlier one, so with the two calls swapped a default form could hide a business form.
    RegisterDefaultForms(provider);
    RegisterBusinessForms(provider);
    const TClass folder = TOrdner::StaticClass();
    // Holds the real form classes this time, so the test compiles only while each of the named
    // forms exists.
    struct Case {
        TClass container;
        TClass business;
        bool list;
        TClass form;
    };
    // Some forms serve more than one class: TfrmContainer answers for the folder as well as for
    // TLinkContainer, and TfrmLinkTyp is found for TCustomLinkTyp.
    const Case cases[] = {
        {folder, TKommentarLink::StaticClass(), true, TfrmUserEintragList::StaticClass()},
        {TLinkContainerLeistungInRechnung::StaticClass(), TLeistung::StaticClass(), true,
         TfrmLeistungInRechnungList::StaticClass()},
        {folder, TLeistung::StaticClass(), true, TfrmLeistungList::StaticClass()},
        {TKreditor::StaticClass(), TKreditor::StaticClass(), false, TfrmKreditor::StaticClass()},
        {TTaetigkeit::StaticClass(), TTaetigkeit::StaticClass(), false, TfrmTaetigkeit::StaticClass()},
        {folder, TTarifstufe::StaticClass(), true, TfrmTarifstufeList::StaticClass()},
        {TTariftabellenOrdner::StaticClass(), TTariftabellenOrdner::StaticClass(), false,
         TfrmTariftabelle::StaticClass()},
        {TProjekt::StaticClass(), TProjekt::StaticClass(), false, TfrmProjekt::StaticClass()},
        {folder, folder, false, TfrmContainer::StaticClass()},
        {TLinkContainer::StaticClass(), TLinkContainer::StaticClass(), false, TfrmContainer::StaticClass()},
        {folder, TLinkTyp::StaticClass(), true, TfrmLinkTypList::StaticClass()},
        {TCustomLinkTyp::StaticClass(), TCustomLinkTyp::StaticClass(), false, TfrmLinkTyp::StaticClass()},
        {TZusatzKlasse7::StaticClass(), TZusatzKlasse7::StaticClass(), false, TfrmZusatzKlasse::StaticClass()},
        {folder, TZusatzfeldKlasse::StaticClass(), true, TfrmZusatzfeldklasseList::StaticClass()},
        {folder, TQorConstraint::StaticClass(), true, TfrmConstraintList::StaticClass()},
        {TClassSettings::StaticClass(), TClassSettings::StaticClass(), false, TfrmClassSettings::StaticClass()},
        // Every kind of address entry opens in its own form.
        {TFirma::StaticClass(), TFirma::StaticClass(), false, TfrmFirma::StaticClass()},
        {TPerson::StaticClass(), TPerson::StaticClass(), false, TfrmPerson::StaticClass()},
        {TEinfacheAdresse::StaticClass(), TEinfacheAdresse::StaticClass(), false, TfrmEinfacheAdresse::StaticClass()},
        {TKontakt::StaticClass(), TKontakt::StaticClass(), false, TfrmKontakt::StaticClass()},
        {TPaar::StaticClass(), TPaar::StaticClass(), false, TfrmPaar::StaticClass()},
        // The configuration entries and the report definitions.
        {TScriptEintrag::StaticClass(), TScriptEintrag::StaticClass(), false, TfrmScriptEintrag::StaticClass()},
        {folder, TScriptEintrag::StaticClass(), true, TfrmScriptEintragList::StaticClass()},
        {TTextbaustein::StaticClass(), TTextbaustein::StaticClass(), false, TfrmTextbaustein::StaticClass()},
        {folder, TTextbaustein::StaticClass(), true, TfrmTextbausteinList::StaticClass()},
        {TLanguage::StaticClass(), TLanguage::StaticClass(), false, TfrmSprache::StaticClass()},
        {TBerichtWord::StaticClass(), TBerichtWord::StaticClass(), false, TfrmWordReport::StaticClass()},
        {folder, TBerichtRb::StaticClass(), true, TfrmBerichtList::StaticClass()},
        {folder, TOrdner::StaticClass(), true, TfrmOrdnerList::StaticClass()},
    };
    // Class pointers are compared here, not names, so a different class with an equal name would
    // not pass.
    for (const Case& c : cases)
        EXPECT_EQ(provider.FindFormClass(c.container, c.business, c.list).Class, c.form) << c.business->Name;
    // Only the difference between the two report kinds is checked. The test therefore does not
    // depend on which form either of them opens in.
    EXPECT_NE(provider.FindFormClass(TBerichtRb::StaticClass(), TBerichtRb::StaticClass(), false).Class,
              provider.FindFormClass(TBerichtIntern::StaticClass(), TBerichtIntern::StaticClass(), false).Class);
}

}  // namespace
}  // namespace kalmor::test
