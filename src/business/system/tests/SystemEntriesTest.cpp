// Script entries, extension entries, class settings, languages, the
// database version, evaluation sums and list definitions, in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/ObjectValues.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/UsersFixture.h"
#include "business/users/RecordableUsers.h"
#include "kern/KernEvaluator.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOcl.h"
#include "testing/base/Messages.h"
#include "testing/persistence/engines/EngineTestSupport.h"

namespace kalmor::test {
namespace {

// The expression evaluator of the object space, installed before it is made.
struct WithEvaluator {
    // Registration happens in a base-class constructor because C++ builds bases before members.
    // SystemEntries derives from this type, so the evaluator is in place when its member space is
    // constructed; a call in the body of the SystemEntries constructor would come too late.
    WithEvaluator() { TKernOcl::RegisterAsSystemEvaluator(); }
};

// Googletest builds a new fixture object for each test, so every test below starts with its own
// object space, one user and none of the entries another test made.
class SystemEntries : public ::testing::Test, private WithEvaluator {
protected:
    // The user is made in the body because it needs the finished space. It becomes the session's
    // login object, so the rights given through Holds are the ones CheckRight meets when a test
    // passes this session.
    SystemEntries() {
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        space.Session()->SetLoginObject(user);
    }
    template <class T>
    T* New() {
        // The object is created inside the system of the space, and callers keep a plain pointer
        // that they do not delete.
        return TKernObject::CreateOfClass<T>(space.System());
    }

    BusinessSpace space;
    TProjektbearbeiter* user = nullptr;
    // The user's rights: the named kinds, and with all, rights entries that
    // grant reading, writing, creating and deleting everything.
    void Holds(std::set<int> kinds, bool all = false) {
        // Clearing first makes each call replace the earlier rights instead of adding to them:
        // Holds({17}) followed by Holds({7}) leaves kind 7 alone, and Holds({}) leaves nothing.
        ClearRights(user);
        for (int k : kinds) GiveRight(user, k);
        // The entry names the root class, and the tests rely on it reaching every class derived
        // from it. A refusal under Holds({}, true) therefore comes from the class's own rule and
        // not from a missing grant.
        if (all) GiveRight(user, kRightAnyOperation, true, "BusinessClassesRoot");
    }
};

// The script is changed one member at a time, so each expectation differs from the one before by a
// single cause: first the object flag, then the class, then the condition.
TEST_F(SystemEntries, AScriptAppliesToObjectsOfItsClassesWhoseConditionHolds) {
    auto* script = New<TScriptEintrag>();
    EXPECT_TRUE(script->ScriptTextMember()->IsNull());
    script->BezeichnungMember()->SetAsString("Prüfung");
    script->KlassenMember()->SetAsString("Projekt");
    auto* projekt = New<TProjekt>();
    auto* phase = New<TProjektPhase>();
    EXPECT_FALSE(script->AppliesTo(projekt));  // not an object script
    script->ObjectScriptMember()->SetAsBoolean(true);
    EXPECT_TRUE(script->AppliesTo(projekt));
    EXPECT_FALSE(script->AppliesTo(phase));
    EXPECT_FALSE(script->AppliesTo(nullptr));
    // The condition is an expression and its string result decides, hence the inner quotes: 'N'
    // refuses and 'Y' accepts. While it was still unset, the script applied without any condition.
    script->CondExpressionMember()->SetAsString("'N'");
    EXPECT_FALSE(script->AppliesTo(projekt));
    script->CondExpressionMember()->SetAsString("'Y'");
    EXPECT_TRUE(script->AppliesTo(projekt));
    // The capture has to exist before the broken expression is evaluated, because the log line is
    // written during AppliesTo.
    enginetest::LogCapture log("bsystem");
    // An expression that cannot be parsed does not throw out of AppliesTo. The script counts as
    // not applying, and the error is logged under the script's Bezeichnung.
    script->CondExpressionMember()->SetAsString("self.(");
    EXPECT_FALSE(script->AppliesTo(projekt));
    EXPECT_TRUE(log.Contains("Error in conditional expression for Script Prüfung: "));
    EXPECT_EQ(script->GetStringRepresentation(1), "Prüfung");
}

// A container script applies by the class of the container's entries; the
// condition and the object flag are for objects alone.
TEST_F(SystemEntries, AContainerScriptAppliesToContainersListingItsClasses) {
    auto* script = New<TScriptEintrag>();
    script->KlassenMember()->SetAsString("Notiz");
    script->ObjectScriptMember()->SetAsBoolean(true);
    // This condition would refuse any object. It stays set through the whole test, so the later
    // matches show that containers are judged without it.
    script->CondExpressionMember()->SetAsString("'N'");
    auto* notes = New<TOrdner>();
    notes->TypesMember()->SetAsString("Notiz");
    auto* mixed = New<TOrdner>();
    mixed->TypesMember()->SetAsString("Notiz,Projekt");
    EXPECT_FALSE(script->AppliesTo(notes));  // not a container script
    script->ContainerScriptMember()->SetAsBoolean(true);
    script->ObjectScriptMember()->SetAsBoolean(false);
    EXPECT_TRUE(script->AppliesTo(notes));
    // The entries of this folder are Notiz and Projekt, whose common class is UserEintrag. That is
    // wider than the script's Notiz, so a single matching type in the list is not enough.
    EXPECT_FALSE(script->AppliesTo(mixed));  // lists user entries
    // A note has the class the script names, yet it is an entry and not a container, and the
    // object flag is off by now.
    EXPECT_FALSE(script->AppliesTo(New<TNotiz>()));
    script->KlassenMember()->SetAsString("UserEintrag");
    EXPECT_TRUE(script->AppliesTo(mixed));
    // The script's class may be an ancestor of what the container lists: Notiz is a UserEintrag.
    EXPECT_TRUE(script->AppliesTo(notes));
}

TEST_F(SystemEntries, TheTextAndRightsOfAScriptAreForAdministratorsAlone) {
    auto* script = New<TScriptEintrag>();
    // Even the grant for everything does not open ScriptText and ExtendedRights for writing, while
    // Bezeichnung, an ordinary member, follows the grant.
    Holds({}, true);
    EXPECT_FALSE(script->CheckRight(space.Session(), kRightWrite, "ScriptText"));
    EXPECT_FALSE(script->CheckRight(space.Session(), kRightWrite, "ExtendedRights"));
    EXPECT_TRUE(script->CheckRight(space.Session(), kRightWrite, "Bezeichnung"));
    // With no rights at all the text can still be read; the restriction concerns writing.
    Holds({});
    EXPECT_TRUE(script->CheckRight(space.Session(), kRightRead, "ScriptText"));
    // Kind 6 is enough by itself: no rights entry grants writing here, because Holds has removed
    // the earlier one.
    Holds({6});
    EXPECT_TRUE(script->CheckRight(space.Session(), kRightWrite, "ScriptText"));
}

TEST_F(SystemEntries, ExtensionsAreFoundByIdExactlyAndByKindInAnyCase) {
    auto* a = New<TExtensionEintrag>();
    EXPECT_FALSE(a->AutoLoadMember()->GetAsBoolean());
    a->ExtensionIDMember()->SetAsString("Fibu");
    a->KindMember()->SetAsString("DEBI");
    a->DescriptionMember()->SetAsString("Debitoren");
    auto* b = New<TExtensionEintrag>();
    b->ExtensionIDMember()->SetAsString("Kredi");
    b->KindMember()->SetAsString("debi");
    b->DescriptionMember()->SetAsString("Zweite");
    EXPECT_EQ(TExtensionEintrag::ExtensionById("Fibu"), a);
    EXPECT_EQ(TExtensionEintrag::ExtensionById("fibu"), nullptr);
    // Both entries match "Debi" when case is ignored, and the one created first is returned.
    EXPECT_EQ(TExtensionEintrag::ExtensionByKind("Debi"), a);
    EXPECT_EQ(TExtensionEintrag::ExtensionByKind("DIAL"), nullptr);
    // The list starts with a foreign element to show that ExtensionsByKind replaces the content
    // instead of appending. It then holds the descriptions, not the ids, in order of creation.
    std::vector<std::string> list{"alt"};
    TExtensionEintrag::ExtensionsByKind("DEBI", list);
    EXPECT_EQ(list, (std::vector<std::string>{"Debitoren", "Zweite"}));
}

TEST_F(SystemEntries, TheMostSpecificClassSettingsWinInAnyOrderAndNameNewObjects) {
    // With no settings stored the search yields null, and the name of a new object falls back to
    // the expression name of its class.
    EXPECT_EQ(TClassSettings::FindSettings(TProjekt::StaticClass(), nullptr, RequestReevaluate), nullptr);
    EXPECT_EQ(TClassSettings::FindNewClassName(TProjekt::StaticClass(), user, nullptr, RequestReevaluate), "Projekt");
    // The general settings before the specific ones, and after them.
    std::map<std::string, TClassSettings*> settings;
    // The order matters. Three of these match TProjekt: Eintrag comes before Projekt and
    // UserEintrag after it, so taking the first match would give Eintrag and taking the last would
    // give UserEintrag. Only a comparison of the classes finds Projekt.
    for (const char* klasse : {"Eintrag", "Projekt", "Language", "UserEintrag"}) {
        auto* s = New<TClassSettings>();
        EXPECT_TRUE(s->CustomPagesActiveMember()->GetAsBoolean());
        s->KlasseMember()->SetAsString(klasse);
        settings[klasse] = s;
    }
    EXPECT_EQ(TClassSettings::FindSettings(TProjekt::StaticClass(), nullptr, RequestReevaluate), settings["Projekt"]);
    EXPECT_EQ(TClassSettings::FindSettings(TLanguage::StaticClass(), nullptr, RequestReevaluate), settings["Language"]);
    // Script entries have no settings of their own. Both Eintrag and UserEintrag cover them, and
    // the nearer ancestor wins.
    EXPECT_EQ(TClassSettings::FindSettings(TScriptEintrag::StaticClass(), nullptr, RequestReevaluate), settings["UserEintrag"]);
    settings["Projekt"]->classnameExpressionMember()->SetAsString("'Neues Projekt'");
    EXPECT_EQ(TClassSettings::FindNewClassName(TProjekt::StaticClass(), user, nullptr, RequestReevaluate), "Neues Projekt");
    // A broken name expression does not stop the creation of an object: the class name is used, as
    // if no expression were set.
    settings["Projekt"]->classnameExpressionMember()->SetAsString("self.(");
    EXPECT_EQ(TClassSettings::FindNewClassName(TProjekt::StaticClass(), user, nullptr, RequestReevaluate), "Projekt");
    EXPECT_EQ(settings["Language"]->GetStringRepresentation(1), "Language");
}

TEST_F(SystemEntries, LanguagesCountOnAndTheDatabaseVersionKeepsItsRecord) {
    // The space holds "Deutsch" with value 1.
    auto* french = New<TLanguage>();
    // A new language takes the next value after those present, and its index runs one behind: 2
    // and 1 here, then 3 and 2 for the next.
    EXPECT_EQ(french->IntValueMember()->GetAsInteger(), 2);
    EXPECT_EQ(french->IdxMember()->GetAsInteger(), 1);
    auto* italian = New<TLanguage>();
    EXPECT_EQ(italian->IntValueMember()->GetAsInteger(), 3);
    EXPECT_EQ(italian->IdxMember()->GetAsInteger(), 2);

    struct Part {
        const char* Version;
        const char* Db;
    };
    // At most the first three parts are kept. Shorter versions and the empty one come back
    // unchanged, so callers need not check the number of parts.
    for (const Part& p : {Part{"5.7.1.23", "5.7.1"}, Part{"5.7", "5.7"}, Part{"5.7.1", "5.7.1"}, Part{"", ""}})
        EXPECT_EQ(TDBVersion::GetDBPart(p.Version), p.Db) << p.Version;
    // The parts are packed into decimal digits: 4 * 1000000 + 1 * 100000 + 2 * 1000 + 3 = 4102003.
    EXPECT_EQ(TDBVersion::VerToInt("4.1.2.3"), 4102003);
    TDBVersion* version = TDBVersion::GetInstance();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(TDBVersion::GetInstance(), version);
    // The extreme values keep the test independent of the program's own version. A stored version
    // far below it counts as changed and one far above does not, so the check looks at the order
    // and not just at inequality.
    version->VersionMember()->SetAsString("0.0.0.1");
    EXPECT_TRUE(TDBVersion::VersionChanged());
    version->VersionMember()->SetAsString("999.0.0.0");
    EXPECT_FALSE(TDBVersion::VersionChanged());
    Holds({}, true);
    EXPECT_TRUE(version->CheckRight(space.Session(), kRightRead, "Version"));
    EXPECT_FALSE(version->CheckRight(space.Session(), 4));
}

TEST_F(SystemEntries, ALanguageNeedsACaptionAndAnInternalName) {
    struct Case {
        const char* Bezeichnung;
        const char* LanguageName;
        // The expected messages in their order; an empty list means that the entry must be valid.
        std::vector<std::string> Messages;
    };
    // Blanks count as empty. When both names are missing both messages appear, so the check does
    // not stop at the first problem.
    for (const Case& c : {Case{"Français", "fr", {}}, Case{"  ", "fr", {"Bezeichnung ist leer"}},
                          Case{"Français", " ", {"interne Bezeichnung ist leer"}},
                          Case{"", "", {"Bezeichnung ist leer", "interne Bezeichnung ist leer"}}}) {
        auto* language = New<TLanguage>();
        language->BezeichnungMember()->SetAsString(c.Bezeichnung);
        language->LanguageNameMember()->SetAsString(c.LanguageName);
        std::vector<std::string> messages;
        EXPECT_EQ(language->CheckIsValid(messages, nullptr, false), c.Messages.empty()) << c.Bezeichnung;
        EXPECT_EQ(messages, c.Messages) << c.Bezeichnung;
    }
}

TEST_F(SystemEntries, AnEvaluationSumIsResetButKeepsItsLeaders) {
    auto* sum = New<TAuswertSumme>();
    // The two leaders get different numbers, so that exchanging them would be noticed as well as
    // clearing them.
    sum->HBMember()->SetAsInteger(7);
    sum->ProjektleiterMember()->SetAsInteger(8);
    sum->MinutenIntOffenMember()->SetAsInteger(30);
    sum->TypMember()->SetAsInteger(3);
    sum->WertExtOffenMember()->SetAsCurrency(Currency::FromScaled(12345));
    // One scaled unit is the smallest amount other than zero, so a reset that left a remainder
    // would show.
    sum->NormkostenMember()->SetAsCurrency(Currency::FromScaled(1));
    sum->Reset();
    EXPECT_EQ(sum->MinutenIntOffenMember()->GetAsInteger(), 0);
    EXPECT_EQ(sum->TypMember()->GetAsInteger(), 0);
    EXPECT_EQ(sum->WertExtOffenMember()->GetAsCurrency().Scaled, 0);
    EXPECT_EQ(sum->NormkostenMember()->GetAsCurrency().Scaled, 0);
    EXPECT_EQ(sum->HBMember()->GetAsInteger(), 7);
    EXPECT_EQ(sum->ProjektleiterMember()->GetAsInteger(), 8);
}

TEST_F(SystemEntries, ANewColumnIsPlacedLastAndOneColumnOfAGridSorts) {
    auto* grid = New<TGridDef>();
    EXPECT_EQ(grid->ZeilenhoeheMember()->GetAsInteger(), 17);
    std::vector<TGridColDef*> cols;
    for (int i = 1; i <= 2; ++i) {
        auto* col = New<TGridColDef>();
        col->OrderIdxMember()->SetAsInteger(i);
        col->SetgriddefObject(grid);
        cols.push_back(col);
    }
    auto* added = New<TGridColDef>();
    // -1 stands for a column without a place. Joining the grid gives it the place after the
    // highest one there: with 1 and 2 taken it becomes 3.
    EXPECT_EQ(added->OrderIdxMember()->GetAsInteger(), -1);
    EXPECT_EQ(added->FontNameMember()->GetAsString(), "MS Sans Serif");
    EXPECT_EQ(added->TitelColorMember()->GetAsString(), "clBtnFace");
    EXPECT_TRUE(added->TabStopMember()->GetAsBoolean());
    EXPECT_EQ(added->FontSizeMember()->GetAsInteger(), 8);
    added->SetgriddefObject(grid);
    EXPECT_EQ(added->OrderIdxMember()->GetAsInteger(), 3);
    EXPECT_EQ(added->ModifOwner(), grid);

    cols[0]->SortOrderMember()->SetAsInteger(2);
    // Giving the second column a sort order takes it away from the first, whose 2 falls back to 0.
    cols[1]->SortOrderMember()->SetAsInteger(1);
    EXPECT_EQ(cols[0]->SortOrderMember()->GetAsInteger(), 0);
    EXPECT_EQ(cols[1]->SortOrderMember()->GetAsInteger(), 1);
    // Setting 0 means that this column does not sort. It must not clear the others, so the second
    // column keeps its 1.
    added->SortOrderMember()->SetAsInteger(0);
    EXPECT_EQ(cols[1]->SortOrderMember()->GetAsInteger(), 1);
}

TEST_F(SystemEntries, TransientDefinitionsAreNeverWrittenOrDeletedWhateverTheRightsEntriesSay) {
    Holds({}, true);
    auto* col = New<TTransientGridColDef>();
    auto* grid = New<TTransientGridDef>();
    // The element type is spelled out because the two pointers have different types, from which
    // the loop could not deduce a common one.
    for (TBusinessClassesRoot* o : std::initializer_list<TBusinessClassesRoot*>{col, grid}) {
        EXPECT_TRUE(o->CheckRight(space.Session(), kRightRead, "Breite"));
        EXPECT_FALSE(o->CheckRight(space.Session(), kRightWrite, ""));
        EXPECT_FALSE(o->CheckRight(space.Session(), kRightDelete, ""));
        // Creating stays allowed, unlike writing and deleting.
        EXPECT_TRUE(o->CheckRight(space.Session(), kRightCreate, ""));
    }
    EXPECT_FALSE(col->CheckRight(space.Session(), kRightWrite, "Breite"));
}

TEST_F(SystemEntries, AUserRecordsForEveryActiveUserOnlyWithTheRightsForIt) {
    auto* other = space.New<TProjektbearbeiter>("Projektbearbeiter");
    other->AktivMember()->SetAsBoolean(true);
    auto* retired = space.New<TProjektbearbeiter>("Projektbearbeiter");
    retired->AktivMember()->SetAsBoolean(false);
    user->AktivMember()->SetAsBoolean(true);
    // Collects the users into a set, so the tests do not depend on their order. A result that
    // holds no list gives an empty set.
    const auto users = [&](TKernSubscriber* subscriber) {
        TKernIndirectElement result;
        GetUsersForCurrentUser(user, &result, subscriber, RequestReevaluate);
        std::set<TKernObject*> found;
        auto* list = dynamic_cast<TKernObjectList*>(result.GetHeldValue());
        for (int i = 0; list && i < list->Count(); ++i) found.insert(list->GetKernObject(i));
        return found;
    };
    EXPECT_EQ(users(nullptr), (std::set<TKernObject*>{user}));
    // Kind 17 brings in the other active user without a setting or a subscriber; the retired one
    // stays out.
    Holds({17});
    EXPECT_EQ(users(nullptr), (std::set<TKernObject*>{user, other}));
    Holds({7});  // a supervisor, with the setting and a subscriber only
    EXPECT_EQ(users(nullptr), (std::set<TKernObject*>{user}));
    TKernPassthroughSubscriber subscriber;
    // The subscriber is there but the setting is not, so the supervisor still gets just himself.
    EXPECT_EQ(users(&subscriber), (std::set<TKernObject*>{user}));
    auto* may = New<TBooleanProperty>();
    may->PropertyNameMember()->SetAsString("ProjektleiterMayModify");
    may->PropertyValueMember()->SetAsBoolean(true);
    EXPECT_EQ(users(&subscriber), (std::set<TKernObject*>{user, other}));
}

TEST_F(SystemEntries, AmountsOfAListObjectsInVariantsAndListsInTheOrderOfAnother) {
    std::vector<TAuswertSumme*> sums;
    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(space.System(), TAuswertSumme::StaticClass()));
    for (int64_t scaled : {12500, 0, -2500}) {
        auto* sum = New<TAuswertSumme>();
        sum->WertExtOffenMember()->SetAsCurrency(Currency::FromScaled(scaled));
        list->AddKernObject(sum);
        sums.push_back(sum);
    }
    // The total starts above zero to show that the sum is added to it: 10000 + 12500 + 0 - 2500 =
    // 20000. The returned 2 counts the amounts other than zero.
    Currency total = Currency::FromScaled(10000);
    EXPECT_EQ(SumCurrencyList(list.get(), "WertExtOffen", total, false, false, nullptr), 2);
    EXPECT_EQ(total.Scaled, 20000);
    // A single currency member is no list, and the function throws instead of treating it as a
    // list of one.
    EXPECT_EQ(MessageOf<Exception>([&] { SumCurrencyList(sums[0]->WertExtOffenMember(), "x", total, false, false, nullptr); }),
              "SumCurrencyList: invalid Listmember.");

    const Variant carried = ObjectToVariant(sums[1]);
    EXPECT_EQ(carried.VarType(), 19);
    EXPECT_EQ(VariantToObject(carried), sums[1]);
    EXPECT_TRUE(VariantIsObject(carried));
    EXPECT_FALSE(VariantIsObject(Variant(int32_t{5})));

    std::unique_ptr<TKernObjectList> target(TKernObjectList::CreateTypedList(space.System(), TAuswertSumme::StaticClass()));
    auto* stray = New<TAuswertSumme>();
    // The target starts with the wrong order, one object the source lacks and one missing. The
    // sync must drop stray, add sums[1] and arrange the rest as in the source.
    for (TKernObject* o : std::initializer_list<TKernObject*>{sums[2], stray, sums[0]}) target->AddKernObject(o);
    SyncListOrder(list.get(), target.get());
    ASSERT_EQ(target->Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(target->GetKernObject(i), sums[static_cast<size_t>(i)]) << i;
}

// Receives the events of what it was subscribed to.
class Recorder : public TKernSubscriber {
public:
    // Both vectors grow together, so equal positions belong to the same event.
    void Receive(TObject*, int32_t sentEvent, int32_t requestedEvent) override {
        events.push_back(sentEvent);
        requested.push_back(requestedEvent);
    }
    std::vector<int32_t> events, requested;
};

TEST_F(SystemEntries, AmountsOfTheListAnExpressionNames) {
    auto* period = New<TAuswertPeriode>();
    for (int64_t scaled : {12500, 0, -2500}) {
        auto* sum = New<TAuswertSumme>();
        sum->WertExtOffenMember()->SetAsCurrency(Currency::FromScaled(scaled));
        // Setting the period is what puts the sum into self.summen; the expression is evaluated on
        // the period.
        sum->SetperiodeObject(period);
    }
    Currency total = Currency::FromScaled(1);
    Recorder recorder;
    EXPECT_EQ(SumCurrencyListExp(period, "self.summen", "WertExtOffen", true, &recorder, total), 2);
    EXPECT_EQ(total.Scaled, 10001);
    // A new sum of the list reaches the subscriber.
    New<TAuswertSumme>()->SetperiodeObject(period);
    // The request code is checked and not the sent event: RequestResubscribe tells the subscriber
    // that the list itself changed and must be evaluated anew.
    EXPECT_NE(std::find(recorder.requested.begin(), recorder.requested.end(), RequestResubscribe),
              recorder.requested.end());
    // A value that is no list is refused by the sum.
    for (const char* expression : {"'summen'", "self.summen->size"})
        EXPECT_EQ(MessageOf<Exception>([&] { SumCurrencyListExp(period, expression, "WertExtOffen", false, nullptr, total); }),
                  "SumCurrencyList: invalid Listmember.")
            << expression;
    // The refused calls left the total as it was.
    EXPECT_EQ(total.Scaled, 10001);
}

TEST_F(SystemEntries, TheTypesOfClassesAndTheirNearestCommonAncestor) {
    TKernSystemRTInfo* info = space.System()->GetSystemRTInfo();
    const auto cls = [&](const char* name) { return info->FindClassByExpressionName(name); };
    struct Case {
        const char* A;
        const char* B;
        const char* Common;
    };
    // The pairs are tried in both orders, with a class against itself and with one class being the
    // ancestor of the other, in which case that ancestor is the answer.
    for (const Case& c : {Case{"Projekt", "ProjektPhase", "UserEintrag"}, Case{"ProjektPhase", "Projekt", "UserEintrag"},
                          Case{"Projekt", "Projekt", "Projekt"}, Case{"Eintrag", "Projekt", "Eintrag"},
                          Case{"Projekt", "Eintrag", "Eintrag"}, Case{"Projekt", "Property", "BusinessClassesRoot"}})
        EXPECT_EQ(CommonBaseClass(cls(c.A), cls(c.B)), cls(c.Common)) << c.A << " " << c.B;
    EXPECT_EQ(CommonBaseClass(cls("Projekt"), nullptr), nullptr);
    EXPECT_EQ(CommonBaseClass(nullptr, cls("Projekt")), nullptr);

    // One class has two type informations, one for a single object and one for a list. Both lead
    // back to the class through GetClassOfTypeInfo, so the class alone does not tell them apart.
    TKernValueTypeInfo* single = GetTypeInfoForClass(cls("Projekt"), false);
    TKernValueTypeInfo* list = GetTypeInfoForClass(cls("Projekt"), true);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(single, list);
    EXPECT_NE(dynamic_cast<TKernListTypeInfo*>(list), nullptr);
    EXPECT_EQ(dynamic_cast<TKernListTypeInfo*>(single), nullptr);
    EXPECT_EQ(GetClassOfTypeInfo(single), cls("Projekt"));
    EXPECT_EQ(GetClassOfTypeInfo(list), cls("Projekt"));
    EXPECT_EQ(GetTypeInfoForClass(nullptr, true), nullptr);
    // The type of an expression over the class is that type information.
    EXPECT_EQ(space.System()->GetEvaluator()->ExpressionType("Projekt.allInstances", space.System()->GetSystemTypeInfo(),
                                                             false),
              list);
}

}  // namespace
}  // namespace kalmor::test
