// Entries: creation stamps and creator, validity with its hint and icon,
// creating entries through a container, and document folders.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "business/core/BUserEintrag.h"
#include "business/BusinessClasses.h"
#include "business/common/IconModule.h"
#include "business/core/UpdateDbTracker.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "kern/KernClassFactory.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Translates the texts it knows into English.
class EnglishTexts : public TTranslationMgr {
public:
    explicit EnglishTexts(std::map<std::string, std::string> texts) : texts_(std::move(texts)) {}
    // A text that is not in the map comes back unchanged, so a missing translation shows the
    // original text instead of an empty one.
    std::string Translate(const std::string& text) override {
        auto hit = texts_.find(text);
        return hit == texts_.end() ? text : hit->second;
    }
    // The language is fixed: a request to change it is ignored, and since no change can happen,
    // subscribers are not kept.
    void SetLanguage(const std::string&, bool) override {}
    std::string GetLanguage(int) override { return "English"; }
    std::string GetLanguageCode() override { return "EN"; }
    void SubscribeToLanguage(TKernSubscriber*, int) override {}

private:
    std::map<std::string, std::string> texts_;
};

TEST(Entries, ANewEntryIsStampedAndBelongsToTheUserWhoCreatedItUntilItIsValid) {
    TKernOcl::RegisterAsSystemEvaluator();
    const std::string file = SharedBusinessDatabase().File();
    InstallFIBInterfaces();
    BusinessSpace space(file, false, AnsweredUserInstaller());

    // Taken before the entry is created; together with the later Now() it brackets the creation
    // stamp, so the test needs no exact time.
    const TDateTime before = Now();
    // Created before LogIn, so there is no user to record as creator.
    auto* anonymous = static_cast<TFirma*>(space.New("Firma"));
    EXPECT_EQ(anonymous->CreatorObject(), nullptr);
    EXPECT_EQ(anonymous->newlyCreatedByObject(), nullptr);
    EXPECT_GE(anonymous->CreationDateTimeMember()->GetAsDateTime(), before);
    EXPECT_LE(anonymous->CreationDateTimeMember()->GetAsDateTime(), Now());
    EXPECT_EQ(anonymous->ModifiedDateTimeMember()->GetAsDateTime(), anonymous->CreationDateTimeMember()->GetAsDateTime());
    EXPECT_TRUE(anonymous->BemerkungMember()->IsNull());

    // From here on the session has a user, and the next entry is tied to that user.
    TProjektbearbeiter* user = LogIn(space);
    auto* firma = static_cast<TFirma*>(space.New("Firma"));
    EXPECT_EQ(firma->CreatorObject(), user);
    // The link is checked from both ends, here from the entry and below from the user's list.
    EXPECT_EQ(firma->newlyCreatedByObject(), user);
    EXPECT_TRUE(user->newlyCreatedObjectsMember()->Includes(firma));
    // Once it is valid it is no longer awaiting validation.
    EXPECT_TRUE(firma->IsValidMember()->GetAsBoolean());
    // Reading the validity is the only step between the checks above and these, so it is the
    // evaluation to true that releases the entry from the user's list.
    EXPECT_EQ(firma->newlyCreatedByObject(), nullptr);
    EXPECT_FALSE(user->newlyCreatedObjectsMember()->Includes(firma));
}

TEST(Entries, ValidityDecidesHintAndIconBlockAndAnInactiveEntryShowsTheLaterBlocks) {
    TKernOcl::RegisterAsSystemEvaluator();
    RegisterTranslationMgr(std::make_unique<EnglishTexts>(std::map<std::string, std::string>{
        {"Eintrag ist OK", "Entry is OK"}, {"Land fehlt", "Country missing"}}));
    BusinessSpace space{AnsweredUserInstaller()};
    const int32_t n = 40;
    // Icons come in blocks of n, one block for each state, and an entry's icon is its class icon
    // plus block * n. With n = 40, block 3 lies 120 above the class icon.
    SetIconBlockSize(n);
    // The rule is put on a base class of Firma and reaches the entries below by inheritance.
    AddConstraint(space.System(), "AbstractAdresseintrag", "self.Landcode <> ''", "Land fehlt");

    struct Case {
        bool aktiv;
        std::string landcode;
        bool valid;
        int32_t block;
        std::string hint;
    };
    // The block number is made of two parts: 1 is added for an invalid entry and 2 for an inactive
    // one, so the last row, being both, gets 1 + 2 = 3. The hint depends on validity alone.
    const Case cases[] = {
        {true, "CH", true, 0, "Entry is OK"},
        {true, "", false, 1, "Country missing"},
        {false, "CH", true, 2, "Entry is OK"},
        {false, "", false, 3, "Country missing"},
    };
    auto* reference = static_cast<TFirma*>(space.New("Firma"));
    reference->AktivMember()->SetAsBoolean(true);
    reference->LandcodeMember()->SetAsString("CH");
    // The reference entry is active and valid, hence in block 0, so its icon is the plain class
    // icon.
    const int32_t base = reference->IconIndexMember()->GetAsInteger();
    // The sums below hold only for a class icon within the first block, since a larger one is
    // replaced by 0; there is no point in going on otherwise.
    ASSERT_LT(base, n);
    for (const Case& c : cases) {
        auto* firma = static_cast<TFirma*>(space.New("Firma"));
        firma->AktivMember()->SetAsBoolean(c.aktiv);
        firma->LandcodeMember()->SetAsString(c.landcode);
        EXPECT_EQ(firma->IsValidMember()->GetAsBoolean(), c.valid) << c.aktiv << c.landcode;
        EXPECT_EQ(firma->HintIsValidMember()->GetAsString(), c.hint) << c.aktiv << c.landcode;
        EXPECT_EQ(firma->IconIndexMember()->GetAsInteger(), base + c.block * n) << c.aktiv << c.landcode;
    }
    // Icon and hint follow a change of what they rest on.
    auto* firma = static_cast<TFirma*>(space.New("Firma"));
    firma->AktivMember()->SetAsBoolean(true);
    // The new entry has no Landcode yet and breaks the rule, which puts it in block 1: base + 40.
    EXPECT_EQ(firma->IconIndexMember()->GetAsInteger(), base + n);
    firma->LandcodeMember()->SetAsString("DE");
    EXPECT_EQ(firma->IconIndexMember()->GetAsInteger(), base);
    EXPECT_EQ(firma->HintIsValidMember()->GetAsString(), "Entry is OK");
    firma->AktivMember()->SetAsBoolean(false);
    // Still valid but now inactive, so block 2: base + 80.
    EXPECT_EQ(firma->IconIndexMember()->GetAsInteger(), base + 2 * n);

    // A class icon beyond the first block falls back to the first icon: a
    // rule has the class icon 44.
    auto* rule = AddConstraint(space.System(), "Projekt", "1 = 1", "");
    // With blocks of 40 the valid class icons are 0 to 39; 44 is outside and becomes 0.
    EXPECT_EQ(rule->IconIndexMember()->GetAsInteger(), 0);
    rule->aktivMember()->SetAsBoolean(false);
    // The fallback replaces only the class icon. The block for the state is still added, which
    // gives 0 + 2 * 40 = 80.
    EXPECT_EQ(rule->IconIndexMember()->GetAsInteger(), 2 * n);
    SetIconBlockSize(100);
    auto* other = AddConstraint(space.System(), "Projekt", "1 = 1", "");
    // Blocks of 100 have room for 44, so the class icon is used as it is.
    EXPECT_EQ(other->IconIndexMember()->GetAsInteger(), 44);
}

TEST(Entries, TheDisplayTextComesFromTheEntrysExpressionAndAFailingOneShowsAnError) {
    TKernOcl::RegisterAsSystemEvaluator();
    BusinessSpace space{AnsweredUserInstaller()};
    // The expression reads with the rights of the logged-in user, here one
    // who may read everything.
    space.Session()->SetLoginObject(space.New<TProjektbearbeiter>("Projektbearbeiter"));
    // Grants every request, so the results up to the log-out depend on the expressions alone.
    SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    auto* firma = space.New<TFirma>("Firma");
    // Filled beforehand to show that a false result leaves the caller's text untouched.
    std::string text = "unchanged";
    EXPECT_FALSE(firma->xonGetStringRep(1, text));
    EXPECT_EQ(text, "unchanged");
    // Where xonGetStringRep answers false, the derived member gives an empty text.
    EXPECT_EQ(firma->DerivedStringRepMember()->GetAsString(), "");
    firma->LandcodeMember()->SetAsString("CH");
    firma->StringRepExpressionMember()->SetAsString("'Firma in ' + self.Landcode");
    EXPECT_TRUE(firma->xonGetStringRep(1, text));
    EXPECT_EQ(text, "Firma in CH");
    // Only the Landcode changes here, so the derived text has to follow the members its expression
    // reads, not just the expression.
    firma->LandcodeMember()->SetAsString("DE");
    EXPECT_EQ(firma->DerivedStringRepMember()->GetAsString(), "Firma in DE");
    firma->StringRepExpressionMember()->SetAsString("self.gibtEsNicht");
    // A display expression that fails is shown as a marker text and raises no error, unlike a
    // validity rule that cannot be evaluated.
    EXPECT_EQ(firma->DerivedStringRepMember()->GetAsString(), "#Error#");
    EXPECT_EQ(firma->GetDisplayClassName(nullptr, RequestReevaluate), "Firma");
    // Without a logged-in user nothing of the entry may be read.
    firma->StringRepExpressionMember()->SetAsString("'Firma in ' + self.Landcode");
    // Read while the user is still logged in, so that the next result can only come from the
    // log-out.
    EXPECT_EQ(firma->DerivedStringRepMember()->GetAsString(), "Firma in DE");
    space.Session()->SetLoginObject(nullptr);
    EXPECT_EQ(firma->DerivedStringRepMember()->GetAsString(), "#");
}

// Notes whether it heard of a change.
struct Listener : TKernSubscriber {
    // Sender and arguments do not matter here. The flag stays set until a test clears it.
    void Receive(TObject*, int32_t, int32_t) override { heard = true; }
    bool heard = false;
};

TEST(Entries, AnEntryShownByOneOfItsTextsReadsItUntilAnExpressionGivesTheText) {
    TKernOcl::RegisterAsSystemEvaluator();
    BusinessSpace space{AnsweredUserInstaller()};
    struct Case {
        const char* cls;
        // The lambdas below capture nothing and so convert to plain function pointers. Each casts
        // to the class named in its own row, because the text member differs from class to class;
        // a row with a mismatched class and cast would be undefined behaviour.
        TBAString* (*text)(TKernObject*);
        bool followed;  // the display text is followed through the same text
    };
    // The last row is marked as not followed: the loop makes no subscription for it and checks
    // only that the text shown is up to date.
    const Case cases[] = {
        {"Ordner", [](TKernObject* e) -> TBAString* { return static_cast<TOrdner*>(e)->BezeichnungMember(); }, true},
        {"Notiz", [](TKernObject* e) -> TBAString* { return static_cast<TNotiz*>(e)->BezeichnungMember(); }, true},
        {"PaperDok", [](TKernObject* e) -> TBAString* { return static_cast<TPaperDok*>(e)->BetreffMember(); }, true},
        {"KommentarLink",
         [](TKernObject* e) -> TBAString* { return static_cast<TKommentarLink*>(e)->BezeichnungMember(); }, true},
        {"Bericht", [](TKernObject* e) -> TBAString* { return static_cast<TBericht*>(e)->BerichtNameMember(); }, true},
        {"Textbaustein",
         [](TKernObject* e) -> TBAString* { return static_cast<TTextbaustein*>(e)->BezeichnungMember(); }, true},
        {"KommMittelTyp",
         [](TKernObject* e) -> TBAString* { return static_cast<TKommMittelTyp*>(e)->BezeichnungMember(); }, false},
    };
    for (const Case& c : cases) {
        // Adds the class name to failure messages, as the same checks run for several classes.
        SCOPED_TRACE(c.cls);
        auto* entry = space.New<TEintrag>(c.cls);
        TBAString* text = c.text(entry);
        text->SetAsString("Titel");
        EXPECT_EQ(entry->GetStringRepresentation(1), "Titel");
        Listener listener;
        // Follows the display text afresh.
        auto follow = [&] {
            // Old subscriptions go first. One left over from the time when the display text was
            // read from the text member would set heard later, although the expression no longer
            // reads that member.
            listener.CancelAllSubscriptions();
            listener.heard = false;
            entry->SubscribeToStringRepresentation(1, &listener, RequestReevaluate);
        };
        if (c.followed) follow();
        // For a followed row this has to reach the listener through the display text, as the
        // listener never subscribed to the text member itself.
        text->SetAsString("Neu");
        EXPECT_EQ(listener.heard, c.followed);
        EXPECT_EQ(entry->GetStringRepresentation(1), "Neu");

        // A constant expression reads no member of the entry, so afterwards only a change of the
        // expression itself can alter the display text.
        entry->StringRepExpressionMember()->SetAsString("'fest'");
        EXPECT_EQ(entry->GetStringRepresentation(1), "fest");
        if (!c.followed) continue;
        follow();
        text->SetAsString("Anders");
        EXPECT_FALSE(listener.heard);  // shown by the expression, the text is not read
        // The subscription made under the expression has to be still alive: the text change above
        // was ignored because it has no influence, not because nobody was listening.
        entry->StringRepExpressionMember()->SetAsString("'anders'");
        EXPECT_TRUE(listener.heard);
        EXPECT_EQ(entry->GetStringRepresentation(1), "anders");
    }
}

TEST(Entries, TheClassSettingsGiveIconDisplayTextClassNameAndDocumentFolder) {
    TKernOcl::RegisterAsSystemEvaluator();
    BusinessSpace space{AnsweredUserInstaller()};
    LogIn(space);
    // An address user may read addresses.
    AnswerRights([](int kind, TClass, TKernObject*, const std::string&, bool d) { return kind == kRightAddressUser || d; });
    SetIconBlockSize(40);
    SetStringSetting(space.System(), "GlobalDokPfad", "/srv/dok");
    auto* settings = space.New<TClassSettings>("ClassSettings");
    // The settings take effect through the classes listed here; the Firma entries created below
    // have no display text or icon of their own.
    settings->KlasseMember()->Add(space.System()->GetSystemRTInfo()->FindClassByModelName("Firma"));
    settings->ClassIconIndexMember()->SetAsInteger(7);
    settings->ClassStringrepExpressionMember()->SetAsString("'Firma ' + self.Landcode");
    settings->classnameExpressionMember()->SetAsString("'Unternehmen'");
    // The part between percent signs is evaluated as an expression for the entry. With Landcode
    // "CH" the folder is kunden/CH, and being relative it is put below /srv/dok.
    settings->ClassDokpfadMember()->SetAsString("kunden/%self.Landcode%");
    auto* firma = space.New<TFirma>("Firma");
    firma->LandcodeMember()->SetAsString("CH");
    // 7 is below the block size of 40 and the entry is in block 0, so the class icon appears
    // without an offset.
    EXPECT_EQ(firma->IconIndexMember()->GetAsInteger(), 7);
    EXPECT_EQ(firma->DerivedStringRepMember()->GetAsString(), "Firma CH");
    EXPECT_EQ(firma->GetDisplayClassName(nullptr, RequestReevaluate), "Unternehmen");
    EXPECT_EQ(firma->GetDokPfadBase(), "/srv/dok/kunden/CH");
    // No folder has been set for this entry, so it shows the base folder.
    EXPECT_EQ(firma->DokPfadMember()->GetAsString(), "/srv/dok/kunden/CH");
    // A folder beside the base but within the document root stays relative.
    firma->SetDokPfad("/srv/dok/lieferanten/x");
    // Relative to the base /srv/dok/kunden/CH: two steps up lead to /srv/dok, and from there down
    // to lieferanten/x.
    EXPECT_EQ(firma->xDokPfadMember()->GetAsString(), "../../lieferanten/x");
    EXPECT_EQ(firma->DokPfadMember()->GetAsString(), "/srv/dok/lieferanten/x");
    // An absolute class folder replaces the root; a class icon beyond the
    // first block falls back to the first icon.
    settings->ClassDokpfadMember()->SetAsString("/archiv/firmen/");
    // The smallest value outside the first block, which runs from 0 to 39.
    settings->ClassIconIndexMember()->SetAsInteger(40);
    auto* other = space.New<TFirma>("Firma");
    // Neither /srv/dok nor the closing slash of the setting is left in the result.
    EXPECT_EQ(other->GetDokPfadBase(), "/archiv/firmen");
    EXPECT_EQ(other->IconIndexMember()->GetAsInteger(), 0);
    // A class folder written with "\\" gives a path of "/" only.
    settings->ClassDokpfadMember()->SetAsString("Kunden\\%self.Landcode%\\");
    auto* third = space.New<TFirma>("Firma");
    third->LandcodeMember()->SetAsString("DE");
    // The folder is relative again, so it goes back below the document root, with the closing
    // separator dropped.
    EXPECT_EQ(third->GetDokPfadBase(), "/srv/dok/Kunden/DE");
    EXPECT_EQ(third->DokPfadMember()->GetAsString(), "/srv/dok/Kunden/DE");
    // The entry's own display expression comes first.
    other->StringRepExpressionMember()->SetAsString("'eigene'");
    // The class expression is still set and would give a text starting with "Firma"; it is passed
    // over.
    EXPECT_EQ(other->DerivedStringRepMember()->GetAsString(), "eigene");
}

TEST(Entries, StoredEntriesOfferTheirFormCommandsToUsersWithTheFormRight) {
    const std::string file = SharedBusinessDatabase().File();
    InstallFIBInterfaces();
    BusinessSpace space(file, false, AnsweredUserInstaller());
    LogIn(space);
    // The function below captures this by reference, so changing the variable changes the answer
    // without registering the function again.
    bool formRight = false;
    // Only the view right is decided here; requests of another kind keep the default passed in as
    // d.
    AnswerRights([&](int kind, TClass, TKernObject*, const std::string&, bool d) {
        return kind == kRightView ? formRight : d;
    });
    auto commands = [&](TEintrag* entry, int category) {
        std::vector<std::string> list;
        entry->GetCommandNames(list, category, nullptr, RequestReevaluate);
        return list;
    };
    auto* kurs = space.New<TKurs>("Kurs");
    // Without the view right just the form command is missing; deleting and editing the properties
    // are still offered.
    EXPECT_EQ(commands(kurs, 0), (std::vector<std::string>{"CMDDELETEOBJECT", "CMDPROPERTYEDIT"}));
    formRight = true;
    EXPECT_EQ(commands(kurs, 2), (std::vector<std::string>{"CMDDELETEOBJECT", "CMDFORMEDIT", "CMDPROPERTYEDIT"}));
    // ClientKind returns a reference, so the value is set by assignment. With 3 the list gains
    // CMDOPENINTAB, placed between the delete and the form command.
    glbProjekt::ClientKind() = 3;
    EXPECT_EQ(commands(kurs, 0),
              (std::vector<std::string>{"CMDDELETEOBJECT", "CMDOPENINTAB", "CMDFORMEDIT", "CMDPROPERTYEDIT"}));
    // Transient entries offer none of them.
    EXPECT_TRUE(commands(space.New<TLeistSum>("LeistSum"), 0).empty());

    // Visibility is asked of the class by member name, so no entry is needed for these checks.
    EXPECT_TRUE(TUserEintrag::CheckMemberVisible("notizen"));
    EXPECT_TRUE(TBusinessClassesRoot::CheckMemberVisibleOf(TFirma::StaticClass(), "Dokumente"));
    EXPECT_FALSE(TBusinessClassesRoot::CheckMemberVisibleOf(TFirma::StaticClass(), "dpIntern"));
}

// ------------------------------------------------------- creating entries

// A container that records what it was asked, and an entry class whose
// set-up from the creation context fails.
class TTestContainer : public TExpressionOrdner {
    KERN_CLASS(TTestContainer, TExpressionOrdner)
public:
    using TExpressionOrdner::TExpressionOrdner;
    // Returning normally lets the creation go on. The inherited version is not called, so the
    // container only records the class.
    void CheckLinkNewEntry(TClass cls) override { checked.push_back(cls); }
    // Replaces the inherited linking, so the container keeps just a pointer and the new entry is
    // not really put into it.
    void LinkNewEntry(TUserEintrag* entry) override { linked.push_back(entry); }
    std::vector<TClass> checked;
    std::vector<TUserEintrag*> linked;
};

class TFailingKurs : public TKurs {
    KERN_CLASS(TFailingKurs, TKurs)
public:
    using TKurs::TKurs;
    // Fails at the point where the entry already exists, which forces the container to clean up.
    // The text is unusual enough to be recognised when it reaches the caller.
    void InitFromContext(TQorSession*, TKernObjectList*) override { throw Exception("no rate for this currency"); }
};

class TContextKurs : public TKurs {
    KERN_CLASS(TContextKurs, TKurs)
public:
    using TKurs::TKurs;
    // Runs the inherited set-up first and then notes the context objects in their order. The list
    // holds plain pointers to objects that belong to others.
    void InitFromContext(TQorSession* session, TKernObjectList* context) override {
        TKurs::InitFromContext(session, context);
        for (int i = 0; i < context->Count(); ++i) contextSeen.push_back(context->GetKernObject(i));
    }
    std::vector<TKernObject*> contextSeen;
};

// Gives an installer that puts the test classes in place of the generated ones. "failing" selects
// TFailingKurs, and any other text selects TContextKurs. The name is captured by value because the
// installer is run after this function has returned.
TKernGeneratedClassInstaller ContainerInstaller(const std::string& kursClass) {
    RegisterKernClassFactory(KernObjectClassFactory<TTestContainer>());
    RegisterKernClassFactory(KernObjectClassFactory<TFailingKurs>());
    RegisterKernClassFactory(KernObjectClassFactory<TContextKurs>());
    return [kursClass](TKernGeneratedClassList& classes) {
        // The regular installer has to run first: it fills the list, and the loop can only change
        // descriptors that are already in it.
        GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
        for (int i = 0; i < classes.Count(); ++i) {
            auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
            // Swaps the class behind the model name, so that creating an "ExpressionOrdner" gives
            // a TTestContainer; the casts in the test below rely on this.
            if (d->ModelClassName == "ExpressionOrdner") d->Class = TTestContainer::StaticClass();
            if (d->ModelClassName == "Kurs")
                d->Class = kursClass == "failing" ? TFailingKurs::StaticClass() : TContextKurs::StaticClass();
        }
    };
}

TEST(Entries, AContainerCreatesAUserEntryInItsContextAndRemovesOneWhoseSetUpFails) {
    TKernOcl::RegisterAsSystemEvaluator();
    {
        // Each half of the test has a space of its own in its own scope, because the class behind
        // "Kurs" is chosen when the space is installed. The first space is gone before the second
        // is built.
        BusinessSpace space(AnsweredUserInstaller(ContainerInstaller("context")));
        LogIn(space);
        // The session's own validation of new objects is not what is tested.
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        // Both variables are captured by reference: the count shows whether a right was asked at
        // all, and mayCreate switches the answer between the steps.
        int rightsAsked = 0;
        bool mayCreate = true;
        AnswerRights([&](int kind, TClass, TKernObject*, const std::string&, bool d) {
            ++rightsAsked;
            return kind == kRightCreate ? mayCreate : d;
        });
        auto* container = static_cast<TTestContainer*>(space.New("ExpressionOrdner"));
        // Only user entries, refused before any right is asked.
        for (const std::string name : {"Zusatzfeld", "ExpressionOrdner", "KeineKlasse"}) {
            // The three names get the same message, the container's own class among them.
            EXPECT_EQ(MessageOf([&] { container->CreateEntry(name); }),
                      "class " + name + " is not a subclass of UserEintrag");
        }
        // Still zero after three attempts, so the class is checked before the rights.
        EXPECT_EQ(rightsAsked, 0);
        EXPECT_TRUE(container->checked.empty());

        mayCreate = false;
        // The refusal comes before the container is asked about linking and before an object is
        // made: checked stays empty and the class has no objects.
        EXPECT_EQ(MessageOf([&] { container->CreateEntry("Kurs"); }), "Not allowed to create objects of class Kurs.");
        EXPECT_TRUE(container->checked.empty());
        EXPECT_EQ(space.System()->GetClassByExpressionName("Kurs")->Count(), 0);

        mayCreate = true;
        // The checked cast gives null if the entry is of another class, and the ASSERT then ends
        // the test before the pointer is used.
        auto* kurs = dynamic_cast<TContextKurs*>(container->CreateEntry("Kurs"));
        ASSERT_NE(kurs, nullptr);
        // The container is given the class that was really installed, not the generated one behind
        // the model name.
        EXPECT_EQ(container->checked, (std::vector<TClass>{TContextKurs::StaticClass()}));
        EXPECT_EQ(container->linked, (std::vector<TUserEintrag*>{kurs}));
        // The context starts with the new entry itself, followed by the container that creates it.
        EXPECT_EQ(kurs->contextSeen, (std::vector<TKernObject*>{kurs, container}));
    }
    {
        BusinessSpace space(AnsweredUserInstaller(ContainerInstaller("failing")));
        LogIn(space);
        // Grants everything, so that only the failing set-up can stop the creation.
        AnswerRights([](int, TClass, TKernObject*, const std::string&, bool) { return true; });
        auto* container = static_cast<TTestContainer*>(space.New("ExpressionOrdner"));
        EXPECT_EQ(MessageOf([&] { container->CreateEntry("Kurs"); }), "no rate for this currency");
        // Linking has already happened when the set-up fails. Only the number is looked at,
        // because the recorded pointer belongs to an entry that has been removed.
        ASSERT_EQ(container->linked.size(), 1u);
        // The half-made entry is gone.
        EXPECT_EQ(space.System()->GetClassByExpressionName("Kurs")->Count(), 0);
    }
}

// ------------------------------------------------------- document folders

TEST(DocumentPaths, PathTextsAreNormalisedAndComparedPartByPart) {
    struct Case {
        std::string path, normalized;
    };
    // Empty parts and "." are dropped, and ".." takes away the part before it. An absolute path
    // cannot climb above its top, so surplus ".." vanish, as in the third row; a relative path
    // keeps them, so a/../../b becomes ../b. Backslashes become slashes, and a doubled one at the
    // start shrinks to one.
    const Case normalize[] = {
        {"/srv/dok/./kunden//a", "/srv/dok/kunden/a"},
        {"/srv/dok/kunden/../b", "/srv/dok/b"},
        {"/srv/../../../etc", "/etc"},
        {"c:\\dok\\kunden\\..\\b\\", "c:/dok/b"},
        {"a/../../b", "../b"},
        {"\\\\server\\dok", "/server/dok"},
    };
    for (const Case& c : normalize) EXPECT_EQ(dokpfad::Normalize(c.path), c.normalized) << c.path;
    EXPECT_TRUE(dokpfad::LiesIn("/srv/dok/a", "/srv/dok"));
    // A folder lies in itself, and a closing slash makes no difference.
    EXPECT_TRUE(dokpfad::LiesIn("/srv/dok", "/srv/dok/"));
    // Whole parts are compared: "dok2" begins with the text "dok" but is a different folder.
    EXPECT_FALSE(dokpfad::LiesIn("/srv/dok2/a", "/srv/dok"));
    EXPECT_FALSE(dokpfad::LiesIn("/srv", "/srv/dok"));
    EXPECT_EQ(dokpfad::RelativeTo("/srv/dok/kunden/a", "/srv/dok"), "kunden/a");
    // The shared start is /srv/dok; one step up leaves kunden, then the path goes down to b.
    EXPECT_EQ(dokpfad::RelativeTo("/srv/dok/b", "/srv/dok/kunden"), "../b");
    EXPECT_EQ(dokpfad::RelativeTo("/srv/dok", "/srv/dok"), "");
    // Paths on different drives share no start, so the path is returned as it is.
    EXPECT_EQ(dokpfad::RelativeTo("d:/x", "c:/dok"), "d:/x");
    // The colon after the drive letter stays, while the one in "d:e" is replaced. Slashes are kept
    // as separators.
    EXPECT_EQ(dokpfad::ReplaceForbiddenCharacters("c:/a*b?c/d:e\"f<g>h|i"), "c:/a-b-c/d-e-f-g-h-i");
}

TEST(DocumentPaths, AFolderBelowTheBaseIsStoredRelativeAndNoRelativePathLeadsOutOfTheRoot) {
    TKernOcl::RegisterAsSystemEvaluator();
    BusinessSpace space{AnsweredUserInstaller()};
    SetStringSetting(space.System(), "GlobalDokPfad", "/srv/dok");
    auto* firma = static_cast<TFirma*>(space.New("Firma"));
    EXPECT_EQ(firma->GetDokPfadRoot(nullptr), "/srv/dok");
    // With no folder set for the entry or its class, the document root itself is shown.
    EXPECT_EQ(firma->DokPfadMember()->GetAsString(), "/srv/dok");

    // "stored" is the text kept in the entry, "effective" the full folder worked out from it.
    struct Case {
        std::string input, stored, effective;
    };
    const Case cases[] = {
        // below the base: relative
        {"/srv/dok/kunden/meier/", "kunden/meier", "/srv/dok/kunden/meier"},
        {"kunden/huber", "kunden/huber", "/srv/dok/kunden/huber"},
        {"/srv/dok", "", "/srv/dok"},
        // outside the document root: absolute, also for a folder whose name
        // only begins like the root's
        {"/home/meier/akten", "/home/meier/akten", "/home/meier/akten"},
        {"/srv/dok2/x", "/srv/dok2/x", "/srv/dok2/x"},
        {"/srv/dok/../dok2", "/srv/dok2", "/srv/dok2"},
        // a relative input that climbs out of the root is kept as the
        // absolute folder it names, never as a relative path
        {"../../etc", "/etc", "/etc"},
        {"kunden/../../geheim", "/srv/geheim", "/srv/geheim"},
        {"  ", "", "/srv/dok"},
    };
    for (const Case& c : cases) {
        // The same entry is used for all rows, so each call has to replace the folder of the row
        // before completely; the blank input in the last row clears it.
        firma->SetDokPfad(c.input);
        EXPECT_EQ(firma->xDokPfadMember()->GetAsString(), c.stored) << c.input;
        EXPECT_EQ(firma->GetEffDokPfad(nullptr), c.effective) << c.input;
    }
    // A relative path written directly that climbs out of the root shows the
    // base folder instead.
    firma->xDokPfadMember()->SetAsString("../../etc/passwd");
    // The text was set on the member without going through SetDokPfad, so the root is checked
    // again on reading: /srv/dok/../../etc/passwd would be /etc/passwd, which lies outside.
    EXPECT_EQ(firma->DokPfadMember()->GetAsString(), "/srv/dok");
    // Forbidden characters from the third character on.
    firma->xDokPfadMember()->SetAsString("kunden/a:b*c?");
    // The three forbidden characters each become "-", while the slash still separates folders.
    EXPECT_EQ(firma->DokPfadMember()->GetAsString(), "/srv/dok/kunden/a-b-c-");
    firma->xDokPfadMember()->SetAsString("c:\\akten\\x|y");
    // A path with a drive is absolute and gets no base in front. Its colon is the second character
    // and stays, the backslashes are left as written, and only "|" is replaced.
    EXPECT_EQ(firma->DokPfadMember()->GetAsString(), "c:\\akten\\x-y");
}

}  // namespace
}  // namespace kalmor::test
