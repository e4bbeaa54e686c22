// The generated business-class layer: registration, one business class per
// model class, typed member access and the wiring of members derived in code.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BusinessModelFixture.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernClassFactory.h"
#include "kern/KernModel.h"
#include "kern/KernObjectId.h"
#include "kern/KernRegistries.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "kern/MoldBLDRW.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// The registration order of the model classes.
std::vector<std::string> RegistrationOrder() {
    // The order is part of what is tested and is not alphabetical throughout: LinkContainer, for
    // example, follows Aktivitaet. A class added to the model needs its name at the same place
    // here.
    const std::string text =
        "BusinessClassesRoot, Eintrag, Container, AbfrageSource, UserEintrag, AbstractAdresseintrag, AbstractGridColDef, "
        "AbstractGridDef, AbstractOrdner, AbstractUser, AbstractUserEintragLink, Abwesenheit, AbwesenheitsTyp, Adresse, "
        "Adresseintrag, AdressLayout, Adressmuster, Aktivitaet, LinkContainer, WrapperLinkContainer, SqlLinkContainer, "
        "AktivitaetenContainer, DateFilterContainer, AktivitaetenDateFilterContainer, AktivitaetenLink, AktivitaetsTyp, "
        "Ansatz, ProjektEintrag, AuslageBase, Auslage, ProjektEintragsTyp, AuslageBaseTyp, LinkEintrag, "
        "ProjekteintragstypPhaseLink, AuslagePosition, AuslageTyp, AuslageBaseTypPhaseLink, Property, AuswahlProperty, "
        "AuswertBase, AuswertSingle, AuswertBearbeiterDetail, AuswertClassProjection, AuswertMaster, AuswertMulti, "
        "AuswertMultiAdressen, AuswertMultiBearbeiter, AuswertMultiOrdner, AuswertMultiPhasen, AuswertMultiProjekte, "
        "AuswertMultiSkills, AuswertMultiTaetigkeiten, AuswertPeriode, AuswertProjection, AuswertProjectionLink, "
        "AuswertSubDetail, AuswertSumme, AuthToken, BearbeiterAuswertJahr, BearbeiterLink, AuslageTypPhaseLink, LinkTyp, "
        "WrapperLinkTyp, BearbeiterOffeneSpesenLinkTyp, BudgetEintrag, BearbeiterPhaseLink, BearbeiterPhaseLinkLinkTyp, "
        "BearbeiterStufe, BearbeiterVerrechneteLeistungLinkTyp, BearbeiterVerrechneteSpesenLinkTyp, BearbeiterVorgabe, "
        "BearbJahr, Beleg, BenutzerBenutzerGruppeLinkTyp, BenutzerGruppe, BenutzerGruppenLink, BenutzerRecht, Bericht, "
        "BerichtIntern, BerichtRb, BerichtWord, BerichtWordDoc, BlobProperty, BooleanProperty, Buchung, BudgetChange, "
        "CalendarContainer, ClassRecht, ClassSettings, AbfrageOrdner, CurrencyProperty, CustomLink, LinkRolle, "
        "CustomLinkRolle, CustomLinkTyp, BearbeiterOffeneLeistungLinkTyp, DateTimeProperty, DBVersion, Kondition, "
        "DebiKondition, Dokument, EinfacheAdresse, EintraegeDokumenteLink, WrapperLinkRolle, ErfProjekteRolle, "
        "ExpressionOrdner, ExtensionEintrag, FileDok, Firma, Freigabe, GenericLinkContainer, AktivitaetenContainerOffen, "
        "GenericLinkRolle, GenericLinkTyp, GridColDef, GridDef, IdGenerator, InOrdnerLinkContainer, "
        "AktivitaetenContainerOffenNichtNeu, IntegerProperty, KommentarLink, KommMittel, KommMittelTyp, Kontakt, "
        "KontaktFirmaLink, KontaktPersonLink, KostentraegerLink, KostentraegerOrdnerLink, KrediKondition, Kreditor, "
        "KreuztabellenContainer, Kreuztabelleninfo, Kurs, Language, LeistSum, Leistung, LeistungContainer, "
        "LeistungSpesenLinkTyp, LeistungTimer, Link, LinkContainerLeistungInRechnung, LinkContainerRechnung, "
        "LinkContainerSpesenInRechnung, LinkContainerVorschuss, MinutenProperty, MWSTTyp, NormalGruppe, Notiz, "
        "NumberGenerator, ObjectProperty, ObjektRecht, OffeneAuslage, OffeneLeistung, Spesen, OffeneSpesen, Offerte, "
        "Ordner, SingletonOrdner, OrdnerEinstellungen, OrdnerLink, OrdnerOeffentlich, OrdnerStammdaten, Paar, PaperDok, "
        "Pendenz, PendenzenContainer, PeriodeHolder, PersoenlicherOrdner, Person, PhaseBearbeiterPhaseLinkLinkTyp, "
        "PhaseLeistungLinkTyp, PhasenTotal, PhaseSpesenLinktyp, PhaseSubphaseLinkTyp, PlzEintrag, PraesenzZeit, Projekt, "
        "Projektbearbeiter, ProjektBearbeiterLinkTyp, ProjektErfBearbeiterLinkTyp, ProjektGegenparteiLink, "
        "ProjektGegenparteiLinkTyp, ProjektKundeLinkTyp, ProjektLeiterLinkTyp, ProjektOffeneLeistungLinkTyp, "
        "ProjektOffeneSpesenLinkTyp, ProjektPhase, ProjektPhaseLinkTyp, ProjektRechnungLinkRolle, ProjektRechnungLinkTyp, "
        "ProjektTyp, ProjekttypAuslagetypLink, ProjekttypBearbeiterLink, ProjekttypSpesentypLink, "
        "ProjekttypTaetigkeitLink, ProjektVerrechneteLeistungLinkTyp, ProjektVerrechneteSpesenLinkTyp, "
        "ProjektVorschussLinkTyp, PropertyOrdner, PseudoContainer, Rechnung, RechnungLeistungLinkTyp, "
        "RechnungSpesenLinkTyp, RechnungsTotal, RechnungVorschussLink, RechnungVorschussLinkTyp, RechtTyp, RepAuswertung, "
        "ReportDetail, ResourceContainer, ResourceLink, ResourceSpalte, ResourceZeile, ScriptEintrag, "
        "ScriptEintragOrdnerLink, SkillEintrag, SpesenSum, Spesentyp, SpesenTypPhaseLink, SpesenTypPhaseLinkTyp, "
        "SpesenUebersicht, SqlOrdner, StringProperty, SuperGruppe, TabellenContainer, TabellenZeile, Taetigkeit, "
        "TaetigkeitPhaseLink, TaetigkeitPhaseLinkTyp, Tarifstufe, Tariftabelle, TariftabellenOrdner, Textbaustein, "
        "QorConstraint, QorSession, TransientGridColDef, TransientGridDef, Umsatzauswertung, Upgrade, UsedPrefix, "
        "UserEintragDokumentLinkTyp, UserEintragNotizLinkTyp, VerrechneteAuslage, VerrechneteLeistung, "
        "VerrechneteProjektEintraegeLinkRolle, VerrechneteSpesen, Vorschuss, Waehrung, WochenLeistZeile, "
        "WochenFerienZeile, WochenLeistContainer, WochenPraesenzContainer, WochenPraesenzZeile, WTageHelper, Zahlung, "
        "ZahlungsTyp, Zusatzfeld, ZusatzfeldKlasse, ZusatzKlasseBase";
    std::vector<std::string> names;
    // Cuts the text at each ", ". The first comma is at 19, after "BusinessClassesRoot", so the
    // next name starts at 21. The last name has no comma after it and takes the rest of the text.
    for (size_t start = 0; start < text.size();) {
        const size_t comma = text.find(", ", start);
        names.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // After the last name start is set to the text's length, which ends the loop. Adding 2 to
        // npos would wrap around to 1 and begin again near the front.
        start = comma == std::string::npos ? text.size() : comma + 2;
    }
    // The numbered classes stand in the order of their names as text, so 10 to 19 come before 2.
    // The 30 numbers from 0 to 29 complete the list.
    for (int n : {0, 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 2, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 3, 4, 5, 6, 7,
                  8, 9})
        names.push_back("ZusatzKlasse" + std::to_string(n));
    return names;
}

// The same order is expected from three sources: the descriptors the installer adds,
// BusinessClassNames and the classes of the model.
TEST(BusinessClasses, InstallerRegisteredUnderTheModelNameAddsEveryClassInRegistrationOrder) {
    TKernGeneratedCodeDescriptor* code = GeneratedCodes().FindByModelName("BusinessClasses");
    // An ASSERT, because the pointer is used right below and a failed lookup has to end the test
    // here.
    ASSERT_NE(code, nullptr);
    TKernGeneratedClassList classes;
    code->Installer(classes);
    const std::vector<std::string> order = RegistrationOrder();
    // Checks the expected list itself, so a name lost from the text above is noticed. Together
    // with the next line it ensures that order has an entry for each descriptor of the loop.
    ASSERT_EQ(order.size(), 289u);
    ASSERT_EQ(classes.Count(), 289);
    for (int i = 0; i < classes.Count(); ++i) {
        auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
        EXPECT_EQ(d->ModelClassName, order[static_cast<size_t>(i)]);
        // The class name is the model name with a "T" in front: Kurs is installed as TKurs.
        EXPECT_EQ(std::string(d->Class->Name), "T" + order[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(BusinessClassNames(), order);
    // The model lists its classes in the same order.
    BusinessModelFixture f;
    for (int i = 0; i < f.Model().GetClasses().Count(); ++i)
        EXPECT_EQ(f.Model().GetClasses().GetClass(i)->GetName(), order[static_cast<size_t>(i)]);
}

TEST(BusinessClasses, TheProgramCarriesTheModelTextWhole) { EXPECT_EQ(BusinessModelText(), BusinessModelLines()); }

TEST(BusinessClasses, EveryObjectIsOfTheBusinessClassOfItsModelClass) {
    BusinessSpace space;
    TKernSystemRTInfo* rt = space.System()->GetSystemRTInfo();
    int made = 0;
    for (int i = 0; i < rt->GetClasses().Count(); ++i) {
        TKernClassRTInfo* c = rt->GetClasses().GetClass(i);
        // Each model class must have an object class of its own and not merely use that of its
        // superclass. This and the name check come before the skip below, so abstract classes are
        // covered too.
        EXPECT_TRUE(c->GetOwnsObjectClass()) << c->GetModelName();
        EXPECT_EQ(std::string(c->GetObjectClass()->Name), "T" + c->GetModelName());
        // No object is made of an abstract class, so the checks on objects concern concrete
        // classes only.
        if (c->GetIsAbstract()) continue;
        // Objects are created by expression name, while the class name is compared with the model
        // name. The two names serve different lookups and should not be swapped.
        TKernObject* o = space.New(c->GetExpressionName());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ClassName(), "T" + c->GetModelName());
        // The object must carry as many members as the runtime information of its class states;
        // accessors reach members by index and depend on this.
        EXPECT_EQ(o->GetKernMemberCount(), c->GetMemberCount());
        ++made;
    }
    // Guards against a loop that passes because it made hardly any objects. It is a lower bound,
    // so the exact number of concrete classes may change.
    EXPECT_GT(made, 200);
}

TEST(BusinessClasses, TypedAccessorsCheckTheClassOfMemberAndObject) {
    BusinessSpace space;
    auto* kurs = static_cast<TKurs*>(space.New("Kurs"));
    auto* chf = static_cast<TWaehrung*>(space.New("Waehrung"));
    // The named accessor and the access by index must give the same member; EintragID is at index
    // 2 of a Kurs.
    EXPECT_EQ(kurs->EintragIDMember(), kurs->GetKernMembers(2));
    EXPECT_EQ(kurs->KursMember()->ClassName(), "TBAFloat");
    // A new currency already has rates, so the counts below are compared with this starting value
    // and not with zero.
    const int own = chf->KurseMember()->Count();  // a new currency's first rate
    kurs->SetWaehrungObject(chf);
    EXPECT_EQ(kurs->WaehrungObject(), chf);
    // The other end follows.
    EXPECT_EQ(chf->KurseMember()->Count(), own + 1);
    // Setting nullptr removes the link at both ends: the rate has no currency, and the currency's
    // list is back at its starting count.
    kurs->SetWaehrungObject(nullptr);
    EXPECT_EQ(kurs->WaehrungObject(), nullptr);
    EXPECT_EQ(chf->KurseMember()->Count(), own);
    // A member of another class than the accessor's: generated code and model disagree.
    EXPECT_THROW(BusinessMember<TBAInteger>(kurs, 2), EInvalidCast);
    // Valid indexes run from 0 to the count minus 1, so the count itself is the first one out of
    // range. The message names the class and the index.
    EXPECT_EQ(MessageOf([&] { BusinessMember<TBAInteger>(kurs, kurs->GetKernMemberCount()); }),
              "TKernObject.GetKernMembers: Index out of range (class:Kurs, idx:" +
                  std::to_string(kurs->GetKernMemberCount()) + ").");
}

TEST(BusinessClasses, AbstractOperationsRaise) {
    BusinessSpace space;
    auto* typ = static_cast<TWrapperLinkTyp*>(space.New("WrapperLinkTyp"));
    // The qualified call goes past virtual dispatch to the body in TLinkTyp. A plain call on this
    // object could end in an override and would not show what the abstract operation does.
    EXPECT_EQ(MessageOf([&] { typ->TLinkTyp::MakeLink(nullptr, nullptr); }), "Abstract Error");
}

TEST(BusinessClasses, ClassOperationsAreFoundForAClassToken) {
    // A class without an operation of its own reaches that of its superclass.
    EXPECT_EQ(TEintrag::GetClassIconIndexOf(TKurs::StaticClass()), TEintrag::GetClassIconIndex());
    // The same holds for a second class, TZusatzKlasse3: its token leads to the operation of
    // TEintrag and gives the same index.
    EXPECT_EQ(TEintrag::GetClassIconIndexOf(TZusatzKlasse3::StaticClass()), TEintrag::GetClassIconIndex());
    // A token of a class outside the operation's class.
    EXPECT_THROW(TEintrag::GetClassIconIndexOf(TZusatzfeld::StaticClass()), EInvalidCast);
    // Needed only because the operation takes it by reference; the call below throws and its value
    // is not looked at. A null class token is refused with the same error as a class outside the
    // hierarchy.
    bool isFinal = false;
    EXPECT_THROW(TBusinessClassesRoot::DoCheckCreateOf(nullptr, nullptr, nullptr, isFinal), EInvalidCast);
}

// Classes standing in for generated classes, with derive methods of their own.
class TTestKurs : public TKurs {
    KERN_CLASS(TTestKurs, TKurs)
public:
    using TKurs::TKurs;
    // Sets the icon index to ten times the rate, so a test can tell from the value which rate was
    // read. The counter tells a fresh derivation from a repeated read of the stored value.
    void DeriveIconIndex(TKernElement* member, bool subscribe) override {
        ++derivations;
        lastSubscriber = IconIndexSubscriber_.get();
        // The value read is subscribed, so that its change derives again.
        if (subscribe) KursMember()->DefaultSubscribe(IconIndexSubscriber_.get(), RequestReevaluate);
        // The conversion cuts off decimals: a rate of 1.5 gives 15, and 1.25 would give 12.
        static_cast<TBAInteger*>(member)->SetAsInteger(static_cast<int32_t>(KursMember()->GetAsFloat() * 10));
    }
    // Makes the inherited subscriber visible to the tests, which check that it exists after wiring
    // and is gone after finalising.
    TKernDerivedElementSubscriber* Subscriber() const { return IconIndexSubscriber_.get(); }
    int derivations = 0;
    // Kept only to be compared with nullptr. The object it points to belongs to
    // IconIndexSubscriber_ and is freed on finalising, so it must not be used afterwards.
    TKernDerivedElementSubscriber* lastSubscriber = nullptr;
};

// Derives a list in which one project appears twice, to show that the duplicate mode of the wired
// list lets both entries stand.
class TTestBearbeiter : public TProjektbearbeiter {
    KERN_CLASS(TTestBearbeiter, TProjektbearbeiter)
public:
    using TProjektbearbeiter::TProjektbearbeiter;
    void DerivebearbProjekte(TKernElement* member, bool) override {
        auto* list = static_cast<TKernObjectList*>(member);
        // Reads project when the derivation runs, so a test has to set it before it first reads
        // the list.
        list->Add(project);
        list->Add(project);
    }
    TKernObject* project = nullptr;
};

// Puts the stand-ins in place of the generated classes of Kurs and
// Projektbearbeiter.
TKernGeneratedClassInstaller StandInInstaller() {
    // The factories are registered when this function is called, before the space is built. The
    // returned installer then fills the list with the generated classes and exchanges two of them.
    RegisterKernClassFactory(KernObjectClassFactory<TTestKurs>());
    RegisterKernClassFactory(KernObjectClassFactory<TTestBearbeiter>());
    return [](TKernGeneratedClassList& classes) {
        GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
        for (int i = 0; i < classes.Count(); ++i) {
            auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
            // The descriptor keeps its model name and its place in the list; only the class
            // changes. Creating "Kurs" therefore gives a TTestKurs, as the dynamic_casts of the
            // tests expect.
            if (d->ModelClassName == "Kurs") d->Class = TTestKurs::StaticClass();
            if (d->ModelClassName == "Projektbearbeiter") d->Class = TTestBearbeiter::StaticClass();
        }
    };
}

TEST(BusinessClasses, ADerivedMemberRunsItsDeriveMethodThroughTheInstalledHandler) {
    BusinessSpace space(StandInInstaller());
    auto* kurs = dynamic_cast<TTestKurs*>(space.New("Kurs"));
    ASSERT_NE(kurs, nullptr);
    kurs->KursMember()->SetAsFloat(1.5);
    EXPECT_EQ(kurs->IconIndexMember()->GetAsInteger(), 15);
    EXPECT_EQ(kurs->derivations, 1);
    EXPECT_NE(kurs->lastSubscriber, nullptr);
    // Current until what it read changes.
    EXPECT_EQ(kurs->IconIndexMember()->GetAsInteger(), 15);
    EXPECT_EQ(kurs->derivations, 1);
    // The changed rate reaches the icon index through the subscription made while deriving. The
    // next read gives 25 and brings the count to 2; without that subscription it would still give
    // 15.
    kurs->KursMember()->SetAsFloat(2.5);
    EXPECT_EQ(kurs->IconIndexMember()->GetAsInteger(), 25);
    EXPECT_EQ(kurs->derivations, 2);

    // Finalising frees the subscribers with their subscriptions.
    const int64_t live = TKernSubscription::LiveCount();
    // The subscriber must exist before finalising, otherwise the nullptr check after it would
    // prove nothing.
    ASSERT_NE(kurs->Subscriber(), nullptr);
    kurs->FinalizeDerivedMembers();
    EXPECT_EQ(kurs->Subscriber(), nullptr);
    // Compared with the count taken just before, when the subscription to the rate was still
    // alive. Only a decrease is asked for, not a certain number.
    EXPECT_LT(TKernSubscription::LiveCount(), live);
    // Wires the members again, so the object is in its usual state when the space is taken down.
    kurs->InitializeDerivedMembers();
}

TEST(BusinessClasses, AfterFinalisingNoSubscriptionOfADerivationIsLeft) {
    BusinessSpace space(StandInInstaller());
    // Taken before the object exists, so the higher count after the first read includes all that
    // the object and its derivation subscribed.
    const int64_t before = TKernSubscription::LiveCount();
    auto* kurs = dynamic_cast<TTestKurs*>(space.New("Kurs"));
    kurs->KursMember()->SetAsFloat(1.0);
    (void)kurs->IconIndexMember()->GetAsInteger();
    EXPECT_GT(TKernSubscription::LiveCount(), before);
    kurs->FinalizeDerivedMembers();
    kurs->KursMember()->SetAsFloat(3.0);  // nothing receives this any more
    // The count stays at 1, from the read made while the rate was 1.0; the change to 3.0 started
    // no derivation.
    EXPECT_EQ(kurs->derivations, 1);
    kurs->InitializeDerivedMembers();
}

TEST(BusinessClasses, ADerivedListOfAnEmployeeHoldsTheSameProjectTwice) {
    BusinessSpace space(StandInInstaller());
    auto* bearbeiter = dynamic_cast<TTestBearbeiter*>(space.New("Projektbearbeiter"));
    ASSERT_NE(bearbeiter, nullptr);
    // Has to come before the list is read, because the derive method adds whatever project points
    // to at that moment.
    bearbeiter->project = space.New("Projekt");
    TKernObjectList* list = bearbeiter->bearbProjekteMember();
    // The wiring has to set this mode. The count of 2 below depends on it, since both entries are
    // the same object.
    EXPECT_EQ(list->GetDuplicateMode(), TKernList::dmAllow);
    // An ASSERT, because the next line reads the elements at 0 and 1.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetElement(0), list->GetElement(1));
}

// Compares the members that really carry a derive handler with a table, class by class. A missing
// handler, an extra one and a changed order each make the comparison fail.
TEST(BusinessClasses, MembersDerivedInCodeHaveTheirHandlersInstalled) {
    // Class, its own members derived in code in wiring order; "*" marks a
    // derived list that allows duplicates.
    const std::map<std::string, std::vector<std::string>> table = {
        {"Eintrag", {"IconIndex", "DerivedStringRep"}},
        {"Container", {"Eintraege*"}},
        {"UserEintrag", {"IsValid", "HintIsValid", "DokPfad", "Containers*", "Zusatzfeldklassen*"}},
        {"AbstractAdresseintrag", {"Adresstext", "AuslagenWeiterleiten"}},
        {"AbstractUser", {"EffRights", "orderedvorgaben*"}},
        {"Abwesenheit", {"Typ"}},
        {"Adresseintrag", {"DebiKondition", "KrediKondition", "Briefanrede", "Anrede"}},
        {"AdressLayout", {"AdressText"}},
        {"Aktivitaet", {"pendent", "EffPfad", "DokGeaendert", "DokErstellt", "Phasenlookup*"}},
        {"SqlLinkContainer", {"OrderClause", "WhereClause"}},
        {"BearbeiterLink", {"Name", "Projekt"}},
        {"BearbeiterVorgabe", {"WSoll"}},
        {"DBVersion", {"SystemInfo"}},
        {"Dokument", {"Geaendert", "Erstellt"}},
        {"FileDok", {"EffPfad"}},
        {"ObjectProperty", {"PropertyValue"}},
        {"Ordner", {"Subordner*"}},
        {"QorSession", {"HasGUI", "AppType", "InstanceName", "InvalidObjects*", "ProjekteAktiv*"}},
        {"WTageHelper", {"Beschaeftigungsgrad", "wochensoll"}},
        {"ZusatzfeldKlasse", {"visible"}},
    };
    BusinessSpace space;
    BusinessModelFixture f;
    for (const auto& [cls, expected] : table) {
        SCOPED_TRACE(cls);
        TKernClassRTInfo* info = space.System()->GetSystemRTInfo()->FindClassByModelName(cls);
        ASSERT_NE(info, nullptr);
        // A concrete class at or below it, to look at the members of an object.
        TKernClassRTInfo* concrete = info;
        while (concrete->GetIsAbstract()) concrete = concrete->GetSubClasses().front();
        // The object may be of a subclass of the class under test. The indexes of info still fit
        // it, because a subclass keeps the members of its superclass at the same places.
        TKernObject* o = space.New(concrete->GetExpressionName());
        std::vector<std::string> wired;
        // Starts at the first member the class declares itself, so inherited ones are left out.
        // IconIndex is therefore expected under Eintrag and not again under its subclasses.
        for (int i = info->GetFirstOwnMemberIndex(); i < info->GetMemberCount(); ++i) {
            TKernMember* m = o->InternalMember(i);
            if (!m || !m->GetEventHandler(KernDeriveHandler)) continue;
            std::string name = info->GetMembers().GetMember(i)->GetModelName();
            // The cast gives nullptr for members that are no lists, so these never get a mark. The
            // list Eintraege of Container allows duplicates and becomes "Eintraege*".
            if (auto* list = dynamic_cast<TKernList*>(m); list && list->GetDuplicateMode() == TKernList::dmAllow)
                name += "*";
            wired.push_back(name);
        }
        EXPECT_EQ(wired, expected);
    }
    // The 26 months of a year table and the 42 members of an employee, in
    // the model's member order (see the model tests).
    EXPECT_EQ(f.DerivedInCode("BearbJahr").size(), 26u);
    TKernObject* jahr = space.New("BearbJahr");
    TKernClassRTInfo* info = space.System()->GetSystemRTInfo()->FindClassByModelName("BearbJahr");
    // Works in both directions: a member derived in the model must have a handler, and one that is
    // not derived must have none. So no table of names is needed for this class.
    for (int i = info->GetFirstOwnMemberIndex(); i < info->GetMemberCount(); ++i)
        EXPECT_EQ(jahr->InternalMember(i)->GetEventHandler(KernDeriveHandler) != nullptr,
                  info->GetMembers().GetMember(i)->GetIsDerived());
    TKernObject* bearbeiter = space.New("Projektbearbeiter");
    info = space.System()->GetSystemRTInfo()->FindClassByModelName("Projektbearbeiter");
    // For the employee only the number is checked. Handlers of inherited members are not counted,
    // as the loop again starts at the first own member.
    int handlers = 0;
    for (int i = info->GetFirstOwnMemberIndex(); i < info->GetMemberCount(); ++i)
        if (TKernMember* m = bearbeiter->InternalMember(i); m && m->GetEventHandler(KernDeriveHandler)) ++handlers;
    EXPECT_EQ(handlers, 42);
}

}  // namespace
}  // namespace kalmor::test
