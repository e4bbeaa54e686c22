// The object space: objects, members, single links, lists, class lists and
// the object system, against the fake mapper of ObjectSpaceFixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/kern/KernTestElements.h"
#include "testing/kern/ObjectSpaceFixture.h"
#include "testing/kern/RTInfoFixture.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystemGeneration.h"

namespace kalmor::test {
namespace {

// ------------------------------------------------------------- creation

TEST(KernObject, AbstractClassCannotBeInstantiated) {
    ObjectSpace space;
    // Abstract classes are refused at two separate places, by the object's own initialization and
    // by the class list before it makes anything, hence the two messages.
    EXPECT_EQ(MessageOf([&] { space.New("Vorlage"); }), "TKernObject.InitializeObject: Can't instansiate abstract class");
    EXPECT_EQ(MessageOf([&] { space.ClassList("Vorlage")->AddNew(); }),
              "TKernClass.EnsureCanCreateNew: Can't create new element");
    // A refused creation must not leave a half-made object among the loaded or the dirty ones.
    EXPECT_TRUE(space.System()->GetLoadedObjects().empty());
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
}

TEST(KernObject, MembersByIndexAndByNameIgnoringCase) {
    ObjectSpace space;
    TKernObject* p = space.New("Projekt");
    const int count = p->GetKernMemberCount();
    ASSERT_GT(count, 0);
    EXPECT_NE(p->GetKernMembers(count - 1), nullptr);
    // The count itself is the first index out of range. The message carries the model name Projekt
    // and the index, for both ends of the range.
    EXPECT_EQ(MessageOf([&] { p->GetKernMembers(count); }),
              Format("TKernObject.GetKernMembers: Index out of range (class:Projekt, idx:%d).", {count}));
    EXPECT_EQ(MessageOf([&] { p->GetKernMembers(-1); }),
              "TKernObject.GetKernMembers: Index out of range (class:Projekt, idx:-1).");
    // the model name differs from the expression name in the first letter
    EXPECT_EQ(p->MemberByName("Name"), p->MemberByName("name"));
    EXPECT_EQ(p->IndexOfMember("NOTIZ"), p->IndexOfMember("notiz"));
    EXPECT_EQ(p->FindMemberByName("nichtDa"), nullptr);
    EXPECT_EQ(p->IndexOfMember("nichtDa"), -1);
    // The three lookups differ in how they miss: FindMemberByName gives null, IndexOfMember gives
    // -1, and MemberByName throws. This message names the C++ class TTestProjekt and not the model
    // class.
    EXPECT_EQ(MessageOf([&] { p->MemberByName("nichtDa"); }), "TTestProjekt: No member named nichtDa");
}

// A text member that takes much more room than the one it stands in for.
class TWideSpaceText : public TSpaceText {
    KERN_CLASS(TWideSpaceText, TSpaceText)
public:
    using TSpaceText::TSpaceText;
    // Makes the member at least 256 bytes larger than TSpaceText, so a block measured for the
    // registered class would be too small and neighbouring members would overwrite each other.
    char room[256] = {};
};

// A text member whose construction fails.
class TFailingSpaceText : public TSpaceText {
    KERN_CLASS(TFailingSpaceText, TSpaceText)
public:
    explicit TFailingSpaceText(TKernElement* owner) : TSpaceText(owner) {}
    // Throws after the TSpaceText part is complete, so unwinding runs the base destructor but not
    // one of this class. This is the constructor that runs when an object makes its members.
    TFailingSpaceText(TKernElement* owner, TKernMemberRTInfo* info) : TSpaceText(owner, info) {
        throw EKern("TFailingSpaceText: no member");
    }
};

// A generated class whose object part is not at the start of its
// allocation.
struct TLeadingPart {
    virtual ~TLeadingPart() = default;
    int64_t mark = 7;
};
// TLeadingPart comes first and has data of its own, so a pointer to the TTestProjekt part does not
// equal the address of the allocation. Code that frees the object must find its way back to the
// real start.
class TOffsetProjekt : public TLeadingPart, public TTestProjekt {
    KERN_CLASS(TOffsetProjekt, TTestProjekt)
public:
    TOffsetProjekt(TKernClassRTInfo* classInfo, TKernSystem* system) : TTestProjekt(classInfo, system) {}
};

// The classes registered now are what the next object is made of, whether
// they construct in place in one block or alone; objects made before keep
// their members, and a member that cannot be made leaves no object behind.
TEST(KernObject, ObjectsAndMembersFollowTheClassesRegisteredNow) {
    ObjectSpace space;
    TKernClassFactory wide = KernMemberClassFactory<TWideSpaceText>();
    // The factory makes TWideSpaceText but is filed under TSpaceText, so every request for the
    // plain text member gets the wide one while it is registered.
    wide.Class = TSpaceText::StaticClass();
    TKernClassFactory alone = wide;
    // Without PlaceMember the member cannot be built inside the object's block and has to get an
    // allocation of its own.
    alone.PlaceMember = nullptr;
    TKernClassFactory offset = KernObjectClassFactory<TOffsetProjekt>();
    offset.Class = TTestProjekt::StaticClass();
    const struct {
        const char* name;
        const TKernClassFactory* factory;
        const char* objectClass;
        const char* memberClass;
    } cases[] = {{"registered", nullptr, "TTestProjekt", "TSpaceText"},
                 {"wider member, in place", &wide, "TTestProjekt", "TWideSpaceText"},
                 {"wider member, alone", &alone, "TTestProjekt", "TWideSpaceText"},
                 {"object not at the start", &offset, "TOffsetProjekt", "TSpaceText"},
                 {"registered again", nullptr, "TTestProjekt", "TSpaceText"}};
    // Objects of all five cases stay alive together, so the checks after the loop also cover those
    // made by factories that are no longer registered.
    std::vector<TKernObject*> made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so each registration ends with its case. The last case runs
        // without a factory and must find the first classes again.
        std::unique_ptr<TScopedClassFactory> scoped;
        if (c.factory) scoped = std::make_unique<TScopedClassFactory>(*c.factory);
        made.push_back(space.New("Projekt"));
        EXPECT_EQ(made.back()->ClassName(), c.objectClass);
        EXPECT_EQ(Text(made.back(), "name")->ClassName(), c.memberClass);
        EXPECT_EQ(Text(made.back(), "merker")->ClassName(), c.memberClass);
        // The owner must be the very TKernObject pointer that New returned, also for
        // TOffsetProjekt, whose object part lies further inside its block.
        EXPECT_EQ(Text(made.back(), "merker")->GetOwningObject(), made.back());
    }
    // texts long enough to live on the heap, written to all before read
    const auto text = [](size_t object, const char* member) {
        return std::string(40, static_cast<char>('a' + object)) + member;
    };
    // Every member gets its own text, such as forty times 'b' followed by "name" for the second
    // object. Writing them all before the first read lets an overlap between members or objects
    // show up as a wrong text.
    for (size_t i = 0; i < made.size(); ++i)
        for (const char* member : {"name", "kennung", "merker"}) Text(made[i], member)->SetAsString(text(i, member));
    for (size_t i = 0; i < made.size(); ++i)
        for (const char* member : {"name", "kennung", "merker"})
            EXPECT_EQ(Text(made[i], member)->GetAsString(), text(i, member));

    TKernClassFactory failing = KernMemberClassFactory<TFailingSpaceText>();
    failing.Class = TSpaceText::StaticClass();
    // The in-place run must come first, because the second run clears PlaceMember in the shared
    // factory and nothing puts it back.
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "failing in place" : "failing alone");
        if (!inPlace) failing.PlaceMember = nullptr;
        TScopedClassFactory scoped(failing);
        EXPECT_EQ(MessageOf([&] { space.New("Projekt"); }), "TFailingSpaceText: no member");
        // The member throws in the middle of creation, so the new object must already be gone from
        // both lists, leaving the five made before.
        EXPECT_EQ(space.System()->GetLoadedObjects().size(), made.size());
        EXPECT_EQ(space.System()->GetDirtyObjects().size(), made.size());
    }
    // Each object has to be freed the way it was made, in one block, with separate members or from
    // an offset, although the factories for that are no longer registered.
    for (TKernObject* o : made) o->GetId()->Unload();
    EXPECT_TRUE(space.System()->GetLoadedObjects().empty());
}

TEST(KernSystem, ClassesByExpressionName) {
    ObjectSpace space;
    EXPECT_EQ(space.System()->FindClassByExpressionName("gibtsNicht"), nullptr);
    EXPECT_EQ(MessageOf([&] { space.System()->GetClassByExpressionName("gibtsNicht"); }),
              "TKernSystem.GetClassByExpressionName: System has no class named: gibtsNicht");
    EXPECT_EQ(MessageOf([&] { space.System()->CreateNewObjectByExpressionName("gibtsNicht"); }),
              "TKernSystem.CreateNewObjectByExpressionName: System contains no class named: gibtsNicht");
    // The class is found by its expression name, which starts with a small letter, while the
    // fixture takes the model name; both lead to the same class list.
    EXPECT_EQ(space.System()->FindClassByExpressionName("projekt"), space.ClassList("Projekt"));
    EXPECT_EQ(MessageOf([&] { space.System()->Create(nullptr); }),
              "TKernSystem.Create: Can't create TKernSystem like this, use CreateWithrtinfo instead");
    EXPECT_EQ(MessageOf([] { TKernSystem::DefaultSystem(); }),
              "TKernSystem.DefaultSystem: No default KernSystem or default KernSystem not active");
}

// A space's generation is its own: one made after another was freed (at
// its address, as often as not) has a new one, and a freed one has none.
TEST(KernSystem, EachSpaceHasAGenerationNoOtherSpaceGets) {
    std::vector<uint64_t> seen;
    const TKernSystem* last = nullptr;
    for (int i = 0; i < 3; ++i) {
        ObjectSpace space;
        // Kept as a bare address beyond the life of its system. It serves as a key for the lookup
        // after the loop and must not be dereferenced there.
        last = space.System();
        const uint64_t generation = SystemGeneration(space.System());
        EXPECT_GT(generation, 0u);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), generation), seen.end());
        seen.push_back(generation);
    }
    // Generation 0 stands for no space at all, which is why each living one has to be greater than
    // 0.
    EXPECT_EQ(SystemGeneration(last), 0u);
    EXPECT_EQ(SystemGeneration(nullptr), 0u);
}

TEST(KernObject, CreateInTheDefaultSystemOrRefuseAnotherOwner) {
    ObjectSpace space;
    // Has to come before the creation below, which passes no owner and therefore falls back on the
    // default system.
    TKernSystem::SetDefaultSystem(space.System());
    TKernObject* p = space.New("Projekt");
    // The model class follows from the C++ type: TTestProjekt leads to Projekt without a name
    // being passed.
    TTestProjekt* made = TKernObject::CreateOfClass<TTestProjekt>(nullptr);
    EXPECT_EQ(made->GetKernSystem(), space.System());
    EXPECT_EQ(made->GetKernClassRTInfo(), space.Class("Projekt"));
    // A plain object is refused as owner even though it belongs to a system itself.
    EXPECT_EQ(MessageOf([&] { TKernObject::CreateOfClass<TTestProjekt>(p); }),
              "TTestProjekt.Create: OwningElement must be a TKernSystem");
}

TEST(KernObject, GeneratedClassInstallsAndFreesItsDerivedMembers) {
    // The counters are static and other tests move them too, so this test compares with the values
    // found at its start.
    const int initialized = TTestProjekt::initialized, finalized = TTestProjekt::finalized;
    {
        // The inner block ends the space and with it the project, so that the finalized count can
        // be checked afterwards.
        ObjectSpace space;
        TKernObject* p = space.New("Projekt");
        EXPECT_NE(dynamic_cast<TTestProjekt*>(p), nullptr);
        EXPECT_EQ(p->ClassName(), "TTestProjekt");
        EXPECT_EQ(TTestProjekt::initialized, initialized + 1);
        // subclasses without a class of their own inherit it
        EXPECT_EQ(dynamic_cast<TTestProjekt*>(space.New("Phase")), nullptr);
    }
    EXPECT_EQ(TTestProjekt::finalized, finalized + 1);
}

// ------------------------------------------------------------- dirty state

TEST(KernObject, NewObjectOfPersistentClassIsDirtyAtOnce) {
    ObjectSpace space;
    TKernObject* p = space.New("Projekt");
    // A new object starts as bpsVirgin and turns bpsModifiedNew with its first change. Both states
    // count as dirty, so the object is listed before it has a value and is not listed a second
    // time.
    EXPECT_EQ(p->GetPersistenceState(), bpsVirgin);
    EXPECT_EQ(space.System()->GetDirtyObjects(), std::vector<TKernObject*>{p});
    EXPECT_EQ(space.System()->GetPersistenceState(), bpsModified);
    Text(p, "name")->SetAsString("A");
    EXPECT_EQ(p->GetPersistenceState(), bpsModifiedNew);
    EXPECT_EQ(space.System()->GetDirtyObjects().size(), 1u);
    // a transient class never becomes dirty
    TKernObject* n = space.New("Notizzettel");
    Text(n, "text")->SetAsString("x");
    EXPECT_EQ(space.System()->GetDirtyObjects().size(), 1u);
}

TEST(KernObject, StoredMemberMakesLoadedObjectDirtyOnceDerivedAndTransientNever) {
    ObjectSpace space;
    const int id = space.Mapper()->AddRow("Projekt", {{"name", "Alt"}, {"kennung", "K"}});
    TKernObject* p = space.Load(id);
    ASSERT_EQ(p->GetPersistenceState(), bpsOld);
    EXPECT_EQ(Text(p, "name")->GetAsString(), "Alt");
    EventLog log;
    // Subscribed after loading, so that the log holds just the changes made below.
    p->AddSubscription(&log, KernEventSet({EventMemberChanged}), RequestReevaluate);

    Text(p, "merker")->SetAsString("transient");  // not stored in the row
    Text(p, "anzeige")->SetAsString("derived");   // derived
    EXPECT_EQ(p->GetPersistenceState(), bpsOld);
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    EXPECT_EQ(log.events.size(), 2u);  // both changes are told

    // The first change puts the object on the dirty list; the other two find it there. Comparing
    // the whole list proves that it has a single entry.
    for (const char* value : {"Neu", "Neuer", "Am neusten"}) Text(p, "name")->SetAsString(value);
    EXPECT_EQ(p->GetPersistenceState(), bpsModified);
    EXPECT_EQ(space.System()->GetDirtyObjects(), std::vector<TKernObject*>{p});
    EXPECT_EQ(space.System()->GetPersistenceState(), bpsModified);
}

TEST(KernObject, MemberChangingWhileFetchedTellsButDoesNotDirty) {
    ObjectSpace space;
    const int id = space.Mapper()->AddRow("Projekt", {{"name", "Alt"}});
    TKernObject* p = space.Load(id);
    // Changes the stored row behind the back of the loaded object, so the next fetch brings a
    // value that differs from the one in memory.
    space.Mapper()->rows[id].values["name"] = "Von anderswo";
    EventLog log;
    p->AddSubscription(&log, KernEventSet({EventMemberChanged}), RequestReevaluate);
    p->FetchFromDb();
    EXPECT_EQ(Text(p, "name")->GetAsString(), "Von anderswo");
    // Only the name differs from the row, so there is one event. The object must not become dirty
    // by it, or the next update would write back what was just read.
    EXPECT_EQ(log.events, std::vector<int32_t>{EventMemberChanged});
    EXPECT_EQ(p->GetPersistenceState(), bpsOld);
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
}

TEST(KernObject, FetchFromDbForgetsLocalChanges) {
    ObjectSpace space;
    const int id = space.Mapper()->AddRow("Projekt", {{"name", "Gespeichert"}});
    TKernObject* p = space.Load(id);
    Text(p, "name")->SetAsString("Lokal");
    ASSERT_EQ(space.System()->GetDirtyObjects().size(), 1u);
    // Reads the row again over the local value and takes the object off the dirty list. That was
    // the last dirty object, so the system goes back to bpsOld as well.
    p->FetchFromDb();
    EXPECT_EQ(Text(p, "name")->GetAsString(), "Gespeichert");
    EXPECT_EQ(p->GetPersistenceState(), bpsOld);
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    EXPECT_EQ(space.System()->GetPersistenceState(), bpsOld);
    // a new object has nothing to fetch
    TKernObject* n = space.New("Projekt");
    const int fetches = space.Mapper()->counts.objectFetch;
    // The object has no row yet. The call must not reach the mapper, and the state stays bpsVirgin
    // so that the object is still inserted later.
    n->FetchFromDb();
    EXPECT_EQ(space.Mapper()->counts.objectFetch, fetches);
    EXPECT_EQ(n->GetPersistenceState(), bpsVirgin);
}

// ------------------------------------------------------------- attributes

TEST(KernAttribute, NullHandling) {
    ObjectSpace space;
    TKernObject* p = space.New("Projekt");
    TSpaceText* name = Text(p, "name");
    // A new text attribute holds a value and is not null, even before anything was assigned to it.
    EXPECT_FALSE(name->IsNull());
    name->SetToNull();
    EXPECT_TRUE(name->IsNull());
    EventLog log;
    // Subscribed after the first SetToNull, so the log starts empty and the second, needless call
    // would show up in it.
    name->DefaultSubscribe(&log, RequestReevaluate);
    name->SetToNull();  // already null: silent
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(MessageOf([&] { name->EnsureNotNull(); }), "TSpaceText: Attempt to access Value of Attribute that is null");
    // The attribute kennung does not allow null in the model, while name does. The refused call
    // must leave its value in place.
    EXPECT_EQ(MessageOf([&] { Text(p, "kennung")->SetToNull(); }),
              "TSpaceText.SetToNull: Null value not allowed for attribute");
    EXPECT_FALSE(Text(p, "kennung")->IsNull());
    name->SetAsString("wieder da");
    EXPECT_FALSE(name->IsNull());
    // Leaving the null state and getting the new text are one change and send one event.
    EXPECT_EQ(log.events, std::vector<int32_t>{EventValueChanged});
    // Only the null state is compared: two attributes with values give 0 although their texts
    // differ. With one null, that one sorts first, so the results are 1 and -1 depending on the
    // side asked.
    EXPECT_EQ(name->CompareNull(Text(p, "kennung")), 0);
    Text(p, "notiz")->SetToNull();
    EXPECT_EQ(name->CompareNull(Text(p, "notiz")), 1);
    EXPECT_EQ(Text(p, "notiz")->CompareNull(name), -1);
}

TEST(KernAttribute, CopyIsImmutable) {
    ObjectSpace space;
    TKernObject* p = space.New("Projekt");
    Text(p, "name")->SetAsString("Original");
    std::unique_ptr<TKernBusinessElement> copy(Text(p, "name")->CreateCopy());
    auto* text = dynamic_cast<TSpaceText*>(copy.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetAsString(), "Original");
    EXPECT_EQ(MessageOf([&] { text->SetAsString("Anders"); }),
              "TSpaceText: Tried to change the value of an immutable element from 'Original' to 'Anders'");
    copy->SetOperationState(bosDestroying);
}

TEST(KernAttribute, LazyFetchOfDelayedAttributeOnce) {
    ObjectSpace space;
    const int id = space.Mapper()->AddRow("Projekt", {{"name", "P"}, {"notiz", "lang"}});
    TKernObject* p = space.Load(id);
    TSpaceText* notiz = Text(p, "notiz");
    // State 1 marks the attribute as not read yet. Loading the object leaves it so and costs no
    // fetch of its own.
    EXPECT_EQ(notiz->GetDbFetchState(), 1u);
    EXPECT_EQ(space.Mapper()->counts.dbFetch, 0);
    // The first read fetches the value; the null check after it finds the value there, so the
    // count stays at 1. Filling in a fetched value is no change and must not make the object
    // dirty.
    EXPECT_EQ(notiz->GetAsString(), "lang");
    EXPECT_FALSE(notiz->IsNull());
    EXPECT_EQ(space.Mapper()->counts.dbFetch, 1);
    EXPECT_EQ(p->GetPersistenceState(), bpsOld);
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
}

TEST(KernAttribute, LazyFetchKeepsADeletion) {
    ObjectSpace space;
    const int a = space.Mapper()->AddRow("Ausweis", {{"nummer", "1"}, {"foto", "bild"}});
    TKernObject* ausweis = space.Load(a);
    // Delete has to know that nobody refers to the object. The link inhaber is stored at the other
    // end, so this check alone costs one fetch.
    ausweis->Delete();
    ASSERT_EQ(ausweis->GetPersistenceState(), bpsToDelete);
    // every member of the object is unchanged once the delayed one is read
    EXPECT_EQ(Text(ausweis, "foto")->GetAsString(), "bild");
    EXPECT_EQ(space.Mapper()->counts.dbFetch, 2);  // the link counted by Delete, the photo
    // Reading the photo leaves no member modified, which must not turn the object back to bpsOld.
    // Otherwise the update below would find nothing to delete.
    EXPECT_EQ(ausweis->GetPersistenceState(), bpsToDelete);
    EXPECT_EQ(space.System()->GetDirtyObjects(), std::vector<TKernObject*>{ausweis});
    space.System()->UpdateDatabase();
    EXPECT_EQ(space.Mapper()->rows.count(a), 0u);
    EXPECT_EQ(ausweis->GetPersistenceState(), bpsDeletedOld);
}

TEST(KernAttribute, LazyFetchMakesAnUnreadObjectLoaded) {
    ObjectSpace space;
    const int a = space.Mapper()->AddRow("Ausweis", {{"nummer", "7"}, {"foto", "bild"}});
    FakeObjectId* id = space.Mapper()->FindOrCreateId(space.System(), a);
    // Makes the object for a known id without reading its row, which is the state bpsCreated.
    TKernObject* ausweis = space.System()->CreateExistingObjectByExpressionName("Ausweis", id);
    ASSERT_EQ(ausweis->GetPersistenceState(), bpsCreated);
    // The first read of an ordinary attribute brings the row and moves the object to bpsOld. The
    // delayed attribute foto is left out of that one fetch.
    EXPECT_EQ(Text(ausweis, "nummer")->GetAsString(), "7");
    EXPECT_EQ(ausweis->GetPersistenceState(), bpsOld);
    EXPECT_EQ(Text(ausweis, "foto")->GetDbFetchState(), 1u);  // the others stay unread
    EXPECT_EQ(space.Mapper()->counts.dbFetch, 1);
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
}

TEST(KernSystem, WithoutPersistence) {
    // The argument false makes a space without persistence, so new objects are neither persistent
    // nor dirty.
    ObjectSpace space(false);
    TKernObject* p = space.New("Projekt");
    Text(p, "name")->SetAsString("x");
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    EXPECT_FALSE(p->GetPersistent());
    // The lists are complete from the objects in memory. The root list counts the project too,
    // because Wurzel is a superclass of Projekt.
    EXPECT_EQ(space.ClassList("Projekt")->GetCount(), 1);
    EXPECT_EQ(space.ClassList("Wurzel")->GetCount(), 1);
    space.System()->UpdateDatabase();
    space.FreeSystem();
}

TEST(KernMember, ExpressionResultsNeverAliasLiveMembers) {
    ObjectSpace space;
    TKernObject* p = space.New("Projekt");
    Text(p, "name")->SetAsString("Wert");
    TKernIndirectElement holder;
    Text(p, "name")->PutAsReferenceValue(&holder);
    // The holder owns a copy and not the member itself, so releasing the value cannot free a part
    // of the living object.
    EXPECT_TRUE(holder.GetOwnsValue());
    auto* copy = dynamic_cast<TSpaceText*>(holder.GetHeldValue());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, Text(p, "name"));
    EXPECT_EQ(copy->GetAsString(), "Wert");
    EXPECT_FALSE(copy->GetMutable());

    // The holder now takes a new value in place of the text copy, so copy is not read beyond this
    // point.
    Text(p, "name")->GetAsList(&holder);
    auto* members = dynamic_cast<TKernMemberList*>(holder.GetHeldValue());
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->GetCount(), 1);
    EXPECT_EQ(members->GetMember(0)->GetStringRepresentation(1), "Wert");

    p->GetAsList(&holder);
    auto* objects = dynamic_cast<TKernObjectList*>(holder.GetHeldValue());
    ASSERT_NE(objects, nullptr);
    // An object goes into the result list as itself. The copying of values above applies to
    // members.
    EXPECT_EQ(objects->GetKernObject(0), p);
    EXPECT_EQ(objects->GetKernType()->GetStringRepresentation(1), "Collection(Projekt)");
    holder.Clear();
}

// ------------------------------------------------------------- single links

TEST(KernSingleLink, OneToManyAddsToLoadedMultiLinkOnly) {
    ObjectSpace space;
    TKernObject* projekt = space.New("Projekt");
    TKernObject* phase = space.New("Phase");
    TKernObjectList* phasen = Multi(projekt, "phasen");
    ASSERT_NE(phasen, nullptr);
    // This read makes the list count as loaded, and that is why it follows the changes of the link
    // below.
    EXPECT_EQ(phasen->GetCount(), 0);
    Single(phase, "projekt")->SetKernObject(projekt);
    EXPECT_EQ(phasen->GetCount(), 1);
    EXPECT_EQ(phasen->GetKernObject(0), phase);
    Single(phase, "projekt")->SetKernObject(nullptr);
    EXPECT_EQ(phasen->GetCount(), 0);

    // the multi link of a loaded project that was never read is not loaded
    const int stored = space.Mapper()->AddRow("Projekt", {{"name", "alt"}});
    TKernObject* alt = space.Load(stored);
    TKernObjectList* altPhasen = Multi(alt, "phasen");
    EXPECT_EQ(altPhasen->GetDbFetchState(), 1u);
    // Moves the phase to a project whose list is unread. The list must stay unread and not collect
    // this one phase, since it would then look complete while stored phases are missing from it.
    Single(phase, "projekt")->SetKernObject(alt);
    EXPECT_EQ(altPhasen->GetDbFetchState(), 1u);
    // InternalCount looks at the list as it is, while GetCount would load it and spoil the check.
    EXPECT_EQ(altPhasen->InternalCount(), 0);
    EXPECT_EQ(space.Mapper()->counts.dbFetch, 0);
}

TEST(KernSingleLink, OneToOneRelinkClearsFormerPartner) {
    ObjectSpace space;
    TKernObject* anna = space.New("Person");
    TKernObject* bert = space.New("Person");
    TKernObject* a1 = space.New("Ausweis");
    TKernObject* a2 = space.New("Ausweis");
    Single(anna, "ausweis")->SetKernObject(a1);
    Single(bert, "ausweis")->SetKernObject(a2);
    EXPECT_EQ(Single(a1, "inhaber")->GetKernObject(), anna);
    EXPECT_EQ(Single(a2, "inhaber")->GetKernObject(), bert);

    // One call changes four links: anna and a2 now hold each other, and their former partners a1
    // and bert are left with null. A link missed here would leave two persons with one card.
    Single(anna, "ausweis")->SetKernObject(a2);
    EXPECT_EQ(Single(anna, "ausweis")->GetKernObject(), a2);
    EXPECT_EQ(Single(a2, "inhaber")->GetKernObject(), anna);
    EXPECT_EQ(Single(a1, "inhaber")->GetKernObject(), nullptr);
    EXPECT_EQ(Single(bert, "ausweis")->GetKernObject(), nullptr);

    // from the other end
    Single(a1, "inhaber")->SetKernObject(bert);
    EXPECT_EQ(Single(bert, "ausweis")->GetKernObject(), a1);
    EXPECT_EQ(Single(anna, "ausweis")->GetKernObject(), a2);
}

TEST(KernSingleLink, SettingTheSameObjectSendsNoEvent) {
    ObjectSpace space;
    TKernObject* projekt = space.New("Projekt");
    TKernObject* phase = space.New("Phase");
    TKernSingleLink* link = Single(phase, "projekt");
    link->SetKernObject(projekt);
    EventLog log;
    link->DefaultSubscribe(&log, RequestReevaluate);
    // The log was subscribed after the first assignment, so an event for setting the same project
    // again would be seen.
    link->SetKernObject(projekt);
    EXPECT_TRUE(log.events.empty());
    Single(space.New("Phase"), "projekt")->SetKernObject(nullptr);  // both empty
    link->SetKernObject(nullptr);
    EXPECT_FALSE(log.events.empty());
    EXPECT_EQ(link->GetOrderNo(), -1);
}

// A change of a single link is told once, by the link and by its object,
// and only when the other end of the link holds it too.
TEST(KernSingleLink, AChangeIsToldOnceWhenBothEndsHoldIt) {
    // Counts the events and asks endsAgree while the event is being delivered. A check after the
    // change would miss a moment in which one end was set and the other was not.
    struct Watch : TKernSubscriber {
        std::function<bool()> endsAgree;
        int values = 0, members = 0, disagreeing = 0;
        void Receive(TObject*, int32_t sentEvent, int32_t) override {
            if (sentEvent != EventValueChanged && sentEvent != EventMemberChanged) return;
            // The conditional picks the counter to raise, values for the link's own event and
            // members for the event of its object.
            ++(sentEvent == EventValueChanged ? values : members);
            if (!endsAgree()) ++disagreeing;
        }
    };
    ObjectSpace space;
    TKernObject* projekt = space.New("Projekt");
    TKernObject* phase = space.New("Phase");
    TKernObject* anna = space.New("Person");
    TKernObject* bert = space.New("Person");
    TKernObject* a1 = space.New("Ausweis");
    TKernObject* a2 = space.New("Ausweis");
    // Gives bert a card from the start, so that a later case can take it away from him.
    Single(bert, "ausweis")->SetKernObject(a2);
    // A told link of a person or a card agrees with the other end of its pair.
    struct Told {
        TKernObject* object;
        const char* link;
        std::function<bool()> endsAgree;
    };
    // True when both ends hold each other and also when neither does; false when just one end
    // does. The inner lambda copies its pointers because the parameters are gone when it runs.
    const auto pair = [](TKernObject* person, TKernObject* card) {
        return [=] {
            return (Single(person, "ausweis")->GetKernObject() == card) == (Single(card, "inhaber")->GetKernObject() == person);
        };
    };
    // Captures by reference, which holds because the named objects outlive the cases. Like pair,
    // it also accepts the cleared state, where neither end holds the other.
    const auto phaseAgrees = [&] {
        return (Single(phase, "projekt")->GetKernObject() == projekt) == Multi(projekt, "phasen")->Includes(phase);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<Told> told;
    };
    // The cases run in this order and build on each other. The taking needs anna with a1 and bert
    // with a2; it leaves a1 and bert without partners, which the last case then joins.
    const std::vector<Case> cases = {
        {"one to many, set", [&] { Single(phase, "projekt")->SetKernObject(projekt); }, {{phase, "projekt", phaseAgrees}}},
        {"one to many, cleared", [&] { Single(phase, "projekt")->SetKernObject(nullptr); }, {{phase, "projekt", phaseAgrees}}},
        {"one to one, set", [&] { Single(anna, "ausweis")->SetKernObject(a1); },
         {{anna, "ausweis", pair(anna, a1)}, {a1, "inhaber", pair(anna, a1)}}},
        {"one to one, taken from another", [&] { Single(anna, "ausweis")->SetKernObject(a2); },
         {{anna, "ausweis", pair(anna, a2)}, {a1, "inhaber", pair(anna, a1)}, {a2, "inhaber", pair(anna, a2)},
          {bert, "ausweis", pair(bert, a2)}}},
        {"one to one, set from the other end", [&] { Single(a1, "inhaber")->SetKernObject(bert); },
         {{a1, "inhaber", pair(bert, a1)}, {bert, "ausweis", pair(bert, a1)}}},
    };
    for (const Case& c : cases) {
        // New watchers for each case, so all counts start at 0. They are subscribed before the
        // change and receive each of its events.
        std::vector<std::unique_ptr<Watch>> links, objects;
        for (const Told& t : c.told) {
            links.push_back(std::make_unique<Watch>());
            links.back()->endsAgree = t.endsAgree;
            Single(t.object, t.link)->DefaultSubscribe(links.back().get(), RequestReevaluate);
            objects.push_back(std::make_unique<Watch>());
            objects.back()->endsAgree = t.endsAgree;
            t.object->AddSubscription(objects.back().get(), KernEventSet({EventMemberChanged}), RequestReevaluate);
        }
        c.change();
        for (size_t i = 0; i < c.told.size(); ++i) {
            SCOPED_TRACE(std::string(c.what) + ": " + c.told[i].link + " of " + std::to_string(i));
            // One value event per link and one member event per object, for all ends listed. In
            // the case that takes a card from another, these are four links of four objects.
            EXPECT_EQ(links[i]->values, 1);
            EXPECT_EQ(objects[i]->members, 1);
            EXPECT_EQ(links[i]->disagreeing + objects[i]->disagreeing, 0);
        }
    }
    // The end state after all cases, which shows that the last one left the pair of anna and a2
    // alone.
    EXPECT_EQ(Single(anna, "ausweis")->GetKernObject(), a2);
    EXPECT_EQ(Single(a2, "inhaber")->GetKernObject(), anna);
    EXPECT_EQ(Single(bert, "ausweis")->GetKernObject(), a1);
    EXPECT_EQ(Single(a1, "inhaber")->GetKernObject(), bert);
}

TEST(KernSingleLink, LazyFetchOfAReferenceStoredAtTheOtherEnd) {
    ObjectSpace space;
    const int ausweis = space.Mapper()->AddRow("Ausweis", {{"nummer", "X-1"}});
    // The reference is stored in the person's row. The card's row has no trace of it, so inhaber
    // can be found just by asking the database for the person.
    const int person = space.Mapper()->AddRow("Person", {{"name", "Anna"}}, {{"ausweis", ausweis}});
    TKernObject* a = space.Load(ausweis);
    TKernSingleLink* inhaber = Single(a, "inhaber");
    EXPECT_EQ(inhaber->GetDbFetchState(), 1u);
    // The read finds the person and loads her. Her own link to the card needs no further fetch,
    // and the checks below hold the count at 1.
    TKernObject* p = inhaber->GetKernObject();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Text(p, "name")->GetAsString(), "Anna");
    EXPECT_EQ(static_cast<FakeObjectId*>(p->GetId())->GetValue(), person);
    EXPECT_EQ(space.Mapper()->counts.dbFetch, 1);
    // the stored end came with its row
    EXPECT_EQ(Single(p, "ausweis")->GetKernObject(), a);
    EXPECT_EQ(space.Mapper()->counts.dbFetch, 1);
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
}

TEST(KernSingleLink, LinkClassAssociationGoesThroughALinkObject) {
    ObjectSpace space;
    TKernObject* projekt = space.New("Projekt");
    TKernObject* anna = space.New("Person");
    // The association has a class of its own, Leitung. Setting a person here therefore creates an
    // object of that class with one link to each side.
    TKernSingleLink* leiter = Single(projekt, "leiter");
    leiter->SetKernObject(anna);
    // The end gives the link object and not anna, although anna was what the test assigned.
    TKernObject* link = leiter->GetKernObject();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetKernClassRTInfo(), space.Class("Leitung"));
    EXPECT_EQ(Single(link, "leiter")->GetKernObject(), anna);
    EXPECT_EQ(Single(link, "geleitet")->GetKernObject(), projekt);
    TKernObjectList* geleitet = Multi(anna, "geleitet");
    ASSERT_EQ(geleitet->GetCount(), 1);
    // The other end lists the link object too, so one reaches the project from anna through the
    // link object's geleitet.
    EXPECT_EQ(geleitet->InternalId(0), link->GetId());

    // another target keeps the link object
    TKernObject* bert = space.New("Person");
    leiter->SetKernObject(bert);
    EXPECT_EQ(leiter->GetKernObject(), link);
    EXPECT_EQ(Single(link, "leiter")->GetKernObject(), bert);
    EXPECT_EQ(geleitet->GetCount(), 0);
    EXPECT_EQ(Multi(bert, "geleitet")->GetCount(), 1);

    // clearing the end deletes the link object
    leiter->SetKernObject(nullptr);
    EXPECT_EQ(leiter->GetKernObject(), nullptr);
    // The link object was new and never stored, so it ends as bpsDeletedNew at once and leaves its
    // class list without waiting for an update.
    EXPECT_EQ(link->GetPersistenceState(), bpsDeletedNew);
    EXPECT_EQ(Multi(bert, "geleitet")->GetCount(), 0);
    EXPECT_EQ(space.ClassList("Leitung")->GetCount(), 0);
}

TEST(KernObjectReference, StandsForTheObjectItHolds) {
    ObjectSpace space;
    TKernObject* projekt = space.New("Projekt");
    TKernObject* other = space.New("Projekt");
    TKernObject* phase = space.New("Phase");
    TKernSingleLink* link = Single(phase, "projekt");
    link->SetKernObject(projekt);
    // Equality has to hold in both directions, whether the link or the object is asked, so both
    // sides must look through the reference.
    EXPECT_TRUE(link->IsEqual(projekt));
    EXPECT_TRUE(projekt->IsEqual(link));
    EXPECT_FALSE(link->IsEqual(other));
    EXPECT_EQ(link->CompareTo(projekt), 0);
    EXPECT_EQ(MessageOf([&] { link->CompareTo(Text(projekt, "name")); }),
              "TKernObjectReference.CompareToAs: unknown type of object (TSpaceText)");
    EXPECT_EQ(link->GetStringRepresentation(1), projekt->GetStringRepresentation(1));
    // The object knows no comparison as text and refuses it, rather than giving false for a
    // comparison it did not make.
    EXPECT_EQ(MessageOf([&] { projekt->IsEqualAs(ctAsText, link); }), "TTestProjekt.IsEqualAs: Unknown CompareType");

    // a copy is a plain, immutable reference to the same object
    std::unique_ptr<TKernBusinessElement> copy(link->CreateCopy());
    auto* ref = dynamic_cast<TKernObjectReference*>(copy.get());
    ASSERT_NE(ref, nullptr);
    // The copy must not be a single link, since a link takes part in the association and would
    // have a say about the other end.
    EXPECT_EQ(dynamic_cast<TKernSingleLink*>(copy.get()), nullptr);
    EXPECT_EQ(ref->GetKernObject(), projekt);
    EXPECT_FALSE(ref->GetMutable());

    TKernSingleLink* link2 = Single(space.New("Phase"), "projekt");
    // Assign takes over the object held by the other link, and null empties the link. Any element
    // that does not stand for an object, such as a text, is refused.
    link2->Assign(link);
    EXPECT_EQ(link2->GetKernObject(), projekt);
    link2->Assign(nullptr);
    EXPECT_EQ(link2->GetKernObject(), nullptr);
    EXPECT_EQ(MessageOf([&] { link2->Assign(Text(projekt, "name")); }), "TKernSingleLink: Cannot assign a TSpaceText");
    // An empty link sorts before a filled one, with the opposite sign when asked from the other
    // side.
    EXPECT_EQ(link2->CompareTo(link), -1);
    EXPECT_EQ(link->CompareTo(link2), 1);
}

// ------------------------------------------------------------- deletion

TEST(KernObject, DeleteRefusesLinksAndTakesNewObjectOutAtOnce) {
    ObjectSpace space;
    TKernObject* projekt = space.New("Projekt");
    TKernObject* phase = space.New("Phase");
    Single(phase, "projekt")->SetKernObject(projekt);
    // Each side refuses while the link stands. Phase has no generated class, so its message names
    // TKernObject, while the project's names TTestProjekt.
    EXPECT_EQ(MessageOf([&] { phase->Delete(); }), "TKernObject.Delete: Can't delete object with links to others");
    EXPECT_EQ(MessageOf([&] { projekt->Delete(); }), "TTestProjekt.Delete: Can't delete object with links to others");
    EXPECT_EQ(phase->GetPersistenceState(), bpsModifiedNew);  // unchanged by the refused delete
    EXPECT_FALSE(projekt->HasNoLinks());
    // Leaves the member of the given index out of the check. The project's one link is in phasen,
    // so nothing else is left to hold it back.
    EXPECT_TRUE(projekt->HasNoLinksExcept(projekt->IndexOfMember("phasen")));

    // a derived link does not hold an object back
    auto* derived = dynamic_cast<TKernObjectReference*>(projekt->MemberByName("hauptphase"));
    ASSERT_NE(derived, nullptr);
    EXPECT_TRUE(derived->GetIsDerived());
    // Fills the derived reference directly by id. It now refers to the phase, and the next check
    // shows that it still does not count as a link.
    derived->SetObjectId(phase->GetId());
    EXPECT_TRUE(projekt->HasNoLinksExcept(projekt->IndexOfMember("phasen")));

    // Clears the links first, as Delete insists on; a call to Delete does not cut them itself.
    phase->UnlinkAll();
    TKernClass* phasen = space.ClassList("Phase");
    ASSERT_EQ(phasen->GetCount(), 1);
    EventLog log;
    phase->AddSubscription(&log, KernEventSet({EventObjectDeleted}), RequestReevaluate);
    phase->Delete();
    EXPECT_EQ(phase->GetPersistenceState(), bpsDeletedNew);
    EXPECT_EQ(phasen->GetCount(), 0);
    EXPECT_EQ(log.events, std::vector<int32_t>{EventObjectDeleted});
    // The deleted phase was never stored, so there is no row to remove and it leaves the dirty
    // list. The project is still new and stays on it.
    EXPECT_EQ(space.System()->GetDirtyObjects(), std::vector<TKernObject*>{projekt});
    // Searches for a part of the message, since the whole text holds more than this sentence.
    EXPECT_NE(MessageOf([&] { phase->Delete(); }).find("Illegal state change in Delete."), std::string::npos)
        << "a deleted object cannot be deleted again";
}

TEST(KernObject, DeleteOfStoredObjectWaitsForTheUpdate) {
    ObjectSpace space;
    const int id = space.Mapper()->AddRow("Projekt", {{"name", "weg"}});
    TKernClass* projekte = space.ClassList("Projekt");
    ASSERT_EQ(projekte->GetCount(), 1);
    TKernObject* p = projekte->GetKernObject(0);
    // The class list drops the object at once, but the row stays until UpdateDatabase. Until then
    // the object is dirty in the state bpsToDelete, which is how the update finds it.
    p->Delete();
    EXPECT_EQ(p->GetPersistenceState(), bpsToDelete);
    EXPECT_EQ(projekte->GetCount(), 0);
    EXPECT_EQ(space.System()->GetDirtyObjects(), std::vector<TKernObject*>{p});
    space.System()->UpdateDatabase();
    EXPECT_EQ(p->GetPersistenceState(), bpsDeletedOld);
    EXPECT_EQ(space.Mapper()->rows.count(id), 0u);
    EXPECT_EQ(space.Mapper()->counts.deletes, 1);
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
}

// ------------------------------------------------------------- the system

TEST(KernSystem, RefusesDestructionWithDirtyObjectsUntilDiscarded) {
    ObjectSpace space;
    TKernObject* p = space.New("Projekt");
    Text(p, "name")->SetAsString("ungespeichert");
    // The refusal has to come before anything is torn down, because the same system is used again
    // in the lines that follow.
    EXPECT_EQ(MessageOf([&] { space.System()->Free(); }), "TKernSystem.Destroy: Deleting system with dirty objects");
    // the refused system is still usable
    EXPECT_EQ(space.System()->GetOperationState(), bosStable);
    EXPECT_EQ(space.ClassList("Projekt")->GetCount(), 1);
    // Gives up the unsaved changes: the object becomes invalid and the dirty list empty. With
    // that, the reason for the refusal is gone and the system can be freed.
    space.System()->Discard();
    EXPECT_EQ(p->GetPersistenceState(), bpsInValid);
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    EXPECT_EQ(space.System()->GetPersistenceState(), bpsOld);
    space.FreeSystem();
}

TEST(KernSystem, DiscardWithNothingLoadedAndTransientObjects) {
    ObjectSpace space;
    space.System()->Discard();
    EXPECT_TRUE(space.System()->GetLoadedObjects().empty());
    TKernObject* zettel = space.New("Notizzettel");
    // The note is transient and was never dirty, so Discard has to go through the loaded objects
    // and not just the dirty ones.
    space.System()->Discard();
    EXPECT_EQ(zettel->GetPersistenceState(), bpsInValid);
}

TEST(KernSystem, UpdateWithNothingDirtyStartsNoTransaction) {
    ObjectSpace space;
    // With an empty dirty list the update ends before it asks the mapper for a transaction or for
    // new ids.
    space.System()->UpdateDatabase();
    EXPECT_EQ(space.Mapper()->counts.startTransaction, 0);
    EXPECT_EQ(space.Mapper()->counts.announce, 0);
    EXPECT_EQ(space.Mapper()->counts.commit, 0);
}

TEST(KernSystem, UpdateWritesNewChangedAndDeletedObjects) {
    ObjectSpace space;
    const int stored = space.Mapper()->AddRow("Projekt", {{"name", "alt"}});
    const int gone = space.Mapper()->AddRow("Phase", {{"nummer", "1"}});
    TKernObject* changed = space.Load(stored);
    Text(changed, "name")->SetAsString("neu");
    // Loaded and deleted without being changed, so it counts as one delete and adds no update.
    space.Load(gone)->Delete();
    TKernObject* fresh = space.New("Projekt");
    Text(fresh, "name")->SetAsString("frisch");
    TKernObject* fresh2 = space.New("Teilphase");

    space.System()->UpdateDatabase();
    // A reference to the running counters and not a copy, so the checks after the second update
    // see the new numbers through it.
    const FakeCounts& c = space.Mapper()->counts;
    EXPECT_EQ(c.startTransaction, 1);
    EXPECT_EQ(c.commit, 1);
    EXPECT_EQ(c.rollback, 0);
    // The two new objects are announced and inserted; the changed and the deleted one already have
    // numbers and need no announcement.
    EXPECT_EQ(c.announce, 2);
    EXPECT_EQ(c.inserts, 2);
    EXPECT_EQ(c.updates, 1);
    EXPECT_EQ(c.deletes, 1);
    for (TKernObject* o : {changed, fresh, fresh2}) EXPECT_EQ(o->GetPersistenceState(), bpsOld);
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    EXPECT_EQ(space.System()->GetPersistenceState(), bpsOld);
    // The insert replaced the number -1 of the new id. The id object itself stays the same, so
    // references to it remain good.
    const int freshId = static_cast<FakeObjectId*>(fresh->GetId())->GetValue();
    EXPECT_NE(freshId, -1);
    EXPECT_EQ(space.Mapper()->rows[freshId].values["name"], "frisch");
    EXPECT_EQ(space.Mapper()->rows[stored].values["name"], "neu");
    // the id moved to the chain of its number
    EXPECT_EQ(space.Mapper()->FindOrCreateId(space.System(), freshId), fresh->GetId());
    // a second change is a plain update
    Text(fresh, "name")->SetAsString("nochmal");
    space.System()->UpdateDatabase();
    EXPECT_EQ(c.updates, 2);
    EXPECT_EQ(c.inserts, 2);
}

TEST(KernSystem, FailedUpdateRollsBackAndKeepsObjectsDirty) {
    ObjectSpace space;
    TKernObject* p = space.New("Projekt");
    // Makes the fake mapper fail a single insert, so the second update below goes through without
    // resetting anything.
    space.Mapper()->failNextInsert = true;
    EXPECT_EQ(MessageOf([&] { space.System()->UpdateDatabase(); }), "fake: insert failed");
    EXPECT_EQ(space.Mapper()->counts.rollback, 1);
    EXPECT_EQ(space.Mapper()->counts.commit, 0);
    // The rollback must leave the object as it was before the update: still new, stable and on the
    // dirty list. An object already set to bpsOld would not be written by the next update.
    EXPECT_EQ(p->GetPersistenceState(), bpsVirgin);
    EXPECT_EQ(p->GetOperationState(), bosStable);
    EXPECT_EQ(space.System()->GetDirtyObjects(), std::vector<TKernObject*>{p});
    space.System()->UpdateDatabase();  // the next update writes it
    EXPECT_EQ(p->GetPersistenceState(), bpsOld);
    // The failed attempt is not counted, so the one insert is that of the second update.
    EXPECT_EQ(space.Mapper()->counts.inserts, 1);
}

TEST(KernSystem, UnloadingAChangedObjectLeavesNothingDirtyBehind) {
    ObjectSpace space;
    const int id = space.Mapper()->AddRow("Projekt", {{"name", "gespeichert"}});
    TKernObject* p = space.Load(id);
    Text(p, "name")->SetAsString("verworfen");
    ASSERT_EQ(space.System()->GetDirtyObjects().size(), 1u);
    // Fetched before the unload, because p is gone afterwards while the id lives on.
    TKernObjectId* oid = p->GetId();
    oid->Unload();
    // The unloaded object must leave the dirty list too, as the update would otherwise reach for
    // freed memory.
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    EXPECT_EQ(space.System()->GetPersistenceState(), bpsOld);
    space.System()->UpdateDatabase();
    EXPECT_EQ(space.Mapper()->counts.startTransaction, 0);
    // Loads the object anew through the same id. The row was not touched, so the discarded name is
    // gone and the stored one is back.
    EXPECT_EQ(Text(oid->EnsureKernObject(), "name")->GetAsString(), "gespeichert");
    // The object belongs to its id, so a direct Free is refused and Unload is the way to release
    // it.
    EXPECT_EQ(MessageOf([&] { oid->GetKernObject()->Free(); }),
              "TTestProjekt.Destroy: Can't destroy KernObject directly. Call Id.Unload to unload from memory or Delete "
              "to delete object");
}

TEST(KernSystem, CreateExistingObjectReturnsTheLoadedOne) {
    ObjectSpace space;
    const int id = space.Mapper()->AddRow("Projekt", {});
    TKernObject* p = space.Load(id);
    const size_t loaded = space.System()->GetLoadedObjects().size();
    // The id already has an object, and that one is returned. A second object for the same id
    // would let two sets of values drift apart.
    EXPECT_EQ(space.System()->CreateExistingObjectByExpressionName("Projekt", p->GetId()), p);
    EXPECT_EQ(space.System()->GetLoadedObjects().size(), loaded);
}

// ------------------------------------------------------------- fetching

TEST(KernSystem, FetchBySQLConditionPassesTextOnAndDropsDeleted) {
    ObjectSpace space;
    const int a = space.Mapper()->AddRow("Projekt", {{"name", "A"}});
    space.Mapper()->AddRow("Projekt", {{"name", "B"}});
    const int a2 = space.Mapper()->AddRow("Projekt", {{"name", "A"}});
    // The deletion is not written yet, so the row still matches the condition. The system has to
    // drop this object from the result itself.
    space.Load(a2)->Delete();
    space.New("Projekt");  // new objects are not a query result with a condition
    std::unique_ptr<TKernObjectList> list(new TKernObjectList(nullptr));
    space.System()->FetchObjectsBySQLCondition(list.get(), space.Class("Projekt"), "name = 'A'", "name");
    EXPECT_EQ(space.Mapper()->counts.whereTexts.back(), "name = 'A'");
    EXPECT_EQ(space.Mapper()->counts.orderTexts.back(), "name");
    // Of the three rows, B fails the condition and the third is marked as deleted, which leaves
    // the first.
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(static_cast<FakeObjectId*>(list->GetObjectId(0))->GetValue(), a);
}

TEST(KernSystem, FetchAllOfAClassAddsNewObjectsOfItsSubclasses) {
    ObjectSpace space;
    space.Mapper()->AddRow("Phase", {{"nummer", "1"}});
    space.Mapper()->AddRow("Teilphase", {{"nummer", "2"}});
    TKernObject* neu = space.New("Teilphase");
    space.New("Projekt");
    std::unique_ptr<TKernObjectList> list(new TKernObjectList(nullptr));
    space.System()->FetchAllObjectsOfClass(list.get(), space.Class("Phase"));
    // Two stored rows, one of them of the subclass, plus the new Teilphase, which comes last. The
    // new project does not belong to Phase and is left out.
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetKernObject(2), neu);
    EXPECT_EQ(space.Mapper()->counts.whereTexts.back(), "");
}

TEST(KernClass, LoadsAllObjectsOnFirstUseAndFollowsCreation) {
    ObjectSpace space;
    space.Mapper()->AddRow("Phase", {{"nummer", "1"}});
    space.Mapper()->AddRow("Teilphase", {{"nummer", "2"}});
    TKernClass* root = space.ClassList("Wurzel");
    TKernClass* phasen = space.ClassList("Phase");
    TKernClass* teil = space.ClassList("Teilphase");
    // Getting a class list costs nothing; the first count triggers the fetch. Each list fetches
    // for itself, so the root and Phase make two, and Teilphase stays unread.
    EXPECT_EQ(space.Mapper()->counts.fetchClass, 0);
    EXPECT_EQ(root->GetCount(), 2);
    EXPECT_EQ(phasen->GetCount(), 2);
    EXPECT_EQ(space.Mapper()->counts.fetchClass, 2);
    EXPECT_EQ(teil->GetDbFetchState(), 1u);

    // a new object joins every loaded list, the root first
    std::vector<TObject*> order;
    // The watchers write down which list told them, so the vector shows the order in which the
    // lists took in the new object.
    TKernPassthroughSubscriber rootLog([&](TObject*, int32_t, int32_t) { order.push_back(root); });
    TKernPassthroughSubscriber phaseLog([&](TObject*, int32_t, int32_t) { order.push_back(phasen); });
    root->AddSubscription(&rootLog, KernEventSet({EventItemAdded}), RequestReevaluate);
    phasen->AddSubscription(&phaseLog, KernEventSet({EventItemAdded}), RequestReevaluate);
    TKernObject* neu = space.New("Teilphase");
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), root);
    EXPECT_EQ(order.back(), phasen);
    EXPECT_EQ(root->IndexOf(neu), 2);
    EXPECT_EQ(phasen->IndexOf(neu), 2);
    EXPECT_EQ(teil->InternalCount(), 0);  // not loaded: collects nothing
    EXPECT_EQ(teil->GetCount(), 2);       // its first read finds the stored and the new one
    EXPECT_EQ(teil->IndexOf(neu), 1);
}

TEST(KernClass, ListOperations) {
    ObjectSpace space;
    TKernClass* projekte = space.ClassList("Projekt");
    EXPECT_EQ(projekte->AddNew(), 0);
    TKernObject* first = projekte->GetKernObject(0);
    projekte->InsertNew(0);  // the position is ignored
    EXPECT_EQ(projekte->GetCount(), 2);
    EXPECT_EQ(projekte->GetKernObject(0), first);
    TKernObject* second = projekte->GetKernObject(1);
    projekte->RemoveByIndex(1);  // deletes the object
    EXPECT_EQ(second->GetPersistenceState(), bpsDeletedNew);
    EXPECT_EQ(projekte->GetCount(), 1);
    // The class list follows the objects that exist, so it cannot be edited freely; adding makes
    // an object and removing deletes one.
    EXPECT_FALSE(projekte->CanModify(nullptr));
    EXPECT_EQ(projekte->GetStringRepresentation(1), "Projekt");
    std::unique_ptr<TKernList> empty(projekte->CreateEmptyLike(nullptr));
    // A class list can exist once per class, so the empty one is a plain object list with the same
    // element type.
    EXPECT_EQ(empty->ClassType(), TKernObjectList::StaticClass());
    EXPECT_EQ(empty->GetKernType(), projekte->GetKernType());
    EXPECT_EQ(MessageOf([&] { projekte->Create(nullptr); }),
              "TKernClass.Create: Can't create TKernClass like this, use InternalCreate instead");
}

TEST(KernClass, TransientClassListIsCompleteWithoutDatabase) {
    ObjectSpace space;
    TKernObject* z = space.New("Notizzettel");
    // Asked for after the note was made, yet the list contains it. Transient objects have no rows,
    // so the objects in memory are all there are.
    TKernClass* zettel = space.ClassList("Notizzettel");
    EXPECT_EQ(zettel->GetCount(), 1);
    EXPECT_EQ(zettel->GetKernObject(0), z);
    EXPECT_EQ(space.Mapper()->counts.fetchClass, 0);
}

TEST(KernObjectList, EnsureRangeLoadsMissingObjectsInOneFetch) {
    ObjectSpace space;
    std::vector<int> ids;
    for (const char* n : {"a", "b", "c", "d"}) ids.push_back(space.Mapper()->AddRow("Projekt", {{"name", n}}));
    std::unique_ptr<TKernObjectList> list(new TKernObjectList(nullptr));
    // Adding by id loads nothing, so the list begins with four ids that have no object behind
    // them.
    for (int id : ids) list->AddId(space.Mapper()->FindOrCreateId(space.System(), id));
    list->GetKernObject(1);  // one of them is loaded already
    // Sets the counters back, so that the fetch for the single object above does not mix with
    // those of EnsureRange.
    space.Mapper()->counts = FakeCounts();
    list->EnsureRange(0, 2);
    EXPECT_EQ(space.Mapper()->counts.systemFetch, 1);
    // Both ends of the range are included. Of the positions 0, 1 and 2 the middle one is loaded,
    // so the one fetch asks for two ids; position 3 lies outside and stays unloaded.
    EXPECT_EQ(space.Mapper()->counts.fetchedIdCounts, std::vector<int>{2});
    for (int i = 0; i < 3; ++i) EXPECT_NE(list->GetObjectId(i)->GetKernObject(), nullptr);
    EXPECT_EQ(list->GetObjectId(3)->GetKernObject(), nullptr);
    list->EnsureRange(0, 2);  // nothing missing: no fetch
    EXPECT_EQ(space.Mapper()->counts.systemFetch, 1);

    // an unloaded object is loaded again through the id the list holds
    TKernObjectId* id0 = list->GetObjectId(0);
    id0->Unload();
    EXPECT_EQ(id0->GetKernObject(), nullptr);
    TKernObject* again = list->GetKernObject(0);
    EXPECT_EQ(again->GetId(), id0);
    EXPECT_EQ(Text(again, "name")->GetAsString(), "a");
}

// ------------------------------------------------------------- lists

TEST(KernObjectList, DuplicateModes) {
    ObjectSpace space;
    TKernObject* p = space.New("Projekt");
    struct Case {
        uint8_t mode;
        int secondAdd;
        const char* error;
        int count;
    };
    // The second add of the same object gives -1 when ignored and the new position 1 when allowed.
    // With dmRaise it throws, so the value in secondAdd is not looked at there.
    const Case cases[] = {
        {TKernList::dmIgnore, -1, nullptr, 1},
        {TKernList::dmAllow, 1, nullptr, 2},
        {TKernList::dmRaise, 0, "TKernObjectList.CheckAdd: Duplicate value in list", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        std::unique_ptr<TKernObjectList> list(new TKernObjectList(nullptr));
        list->SetDuplicateMode(c.mode);
        EXPECT_EQ(list->AddKernObject(p), 0);
        if (c.error)
            EXPECT_EQ(MessageOf([&] { list->AddKernObject(p); }), c.error);
        else
            EXPECT_EQ(list->AddKernObject(p), c.secondAdd);
        EXPECT_EQ(list->GetCount(), c.count);
    }
}

TEST(KernObjectList, InsertReplaceAndRemove) {
    ObjectSpace space;
    TKernObject* a = space.New("Projekt");
    TKernObject* b = space.New("Projekt");
    TKernObject* c = space.New("Projekt");
    std::unique_ptr<TKernObjectList> list(new TKernObjectList(nullptr));
    list->AddKernObject(a);
    list->AddKernObject(b);
    list->AddKernObject(c);
    EventLog log;
    list->DefaultSubscribe(&log, RequestReevaluate);
    // The list a, b, c becomes c, a, b. The order changes and nothing is added, so the single
    // event is EventOrderChanged.
    list->InsertKernObject(0, c);  // mode 0: present, so it moves
    EXPECT_EQ(log.events, std::vector<int32_t>{EventOrderChanged});
    EXPECT_EQ(list->GetKernObject(0), c);
    EXPECT_EQ(list->GetCount(), 3);
    // Object b stands at position 2, so putting it at position 1 as well would make a duplicate.
    // Putting it where it already is, as in the next line, is allowed.
    EXPECT_EQ(MessageOf([&] { list->SetKernObject(1, b); }), "TKernObjectList.CheckReplace: Duplicate value in list");
    list->SetKernObject(2, b);  // already there: nothing to do
    EXPECT_EQ(MessageOf([&] { list->Remove(space.New("Projekt")); }), "TKernObjectList.Remove: Item not in list");
    list->Remove(a);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(MessageOf([&] { list->SetElement(0, Text(a, "name")); }),
              "TKernObjectList.SetElement: Element not a TKernObject");
    EXPECT_EQ(MessageOf([&] { list->AddElement(Text(a, "name")); }),
              "TKernObjectList.AddElement: Element not a TKernObject");

    // moving tells the order; a whole list is added in its order
    log.events.clear();
    // After the removal of a the list is c, b, and the move makes it b, c.
    list->Move(0, 1);
    EXPECT_EQ(list->GetKernObject(1), c);
    EXPECT_EQ(log.events, std::vector<int32_t>{EventOrderChanged});
    std::unique_ptr<TKernObjectList> more(new TKernObjectList(nullptr));
    more->AddKernObject(a);
    more->AddKernObject(c);
    // The second list holds a, c. Object c is skipped and a goes to the end, which gives b, c, a.
    list->AddList(more.get());
    EXPECT_EQ(list->GetCount(), 3);  // c was there already (mode 0)
    EXPECT_EQ(list->GetKernObject(2), a);
    more->Clear();
    EXPECT_EQ(more->GetCount(), 0);

    // a copy holds the same ids and refuses changes
    std::unique_ptr<TKernBusinessElement> copy(list->CreateCopy());
    auto* copied = static_cast<TKernObjectList*>(copy.get());
    EXPECT_EQ(copied->GetCount(), 3);
    EXPECT_EQ(copied->GetKernObject(1), c);
    EXPECT_EQ(MessageOf([&] { copied->Add(a); }),
              "TKernObjectList: Tried to change the value of an immutable element from '3' to 'AddElementToList'");
    copy->SetOperationState(bosDestroying);
}

TEST(KernMemberList, DuplicateModeZeroKeepsFirstOfEqualValues) {
    ObjectSpace space;
    TKernObject* p = space.New("Projekt");
    std::unique_ptr<TKernMemberList> list(new TKernMemberList(nullptr));
    // The same attribute is added six times with changing values. Each add copies the value of
    // that moment; a list of references would hold "x" six times.
    for (const char* v : {"x", "y", "x", "y", "z", "x"}) {
        Text(p, "name")->SetAsString(v);
        list->AddElement(Text(p, "name"));
    }
    EXPECT_EQ(list->GetCount(), 6);
    // Changing the mode also cleans up what is already there: x, y, x, y, z, x becomes x, y, z,
    // with the first of each value kept in place.
    list->SetDuplicateMode(TKernList::dmIgnore);
    ASSERT_EQ(list->GetCount(), 3);
    std::string values;
    for (int i = 0; i < 3; ++i) values += list->GetMember(i)->GetStringRepresentation(1);
    EXPECT_EQ(values, "xyz");
    // the list holds copies: the attribute itself is not in it
    EXPECT_EQ(list->IndexOf(Text(p, "name")), -1);
    EXPECT_EQ(MessageOf([&] { list->AddElement(p); }), "TKernMemberList.AddElement: Element not a TKernMember");
    std::unique_ptr<TKernList> empty(list->CreateEmptyLike(nullptr));
    EXPECT_NE(dynamic_cast<TKernMemberList*>(empty.get()), nullptr);
    // The empty list takes over the duplicate mode along with the kind of list, but none of the
    // elements.
    EXPECT_EQ(empty->GetDuplicateMode(), TKernList::dmIgnore);
    EXPECT_EQ(empty->GetCount(), 0);
}

TEST(KernMemberList, RemovingTheDuplicatesOfTooManyValuesIsRefused) {
    ObjectSpace space;
    TKernObject* p = space.New("Projekt");
    std::unique_ptr<TKernMemberList> list(new TKernMemberList(nullptr));
    Text(p, "name")->SetAsString("x");
    // 5000 elements form 5000 * 4999 / 2 = 12497500 pairs, which is above the limit of 10000000
    // named in the message.
    for (int i = 0; i < 5000; ++i) list->AddElement(Text(p, "name"));
    EXPECT_EQ(MessageOf([&] { list->SetDuplicateMode(TKernList::dmIgnore); }),
              "TKernMemberList: removing the duplicates of 5000 elements is too much work (more than 10000000 "
              "comparisons)");
    // The refusal comes before any change: all elements are still there and the mode is still
    // dmAllow, so the list does not claim to be free of duplicates.
    EXPECT_EQ(list->GetCount(), 5000);
    EXPECT_EQ(list->GetDuplicateMode(), TKernList::dmAllow);
}

TEST(KernObjectList, CreateTypedList) {
    // The system supplies the model in which the class is looked up, so without an owner there is
    // no way to find the element type.
    EXPECT_EQ(MessageOf([] { TKernObjectList::CreateTypedList(nullptr, TTestProjekt::StaticClass()); }),
              "TKernObjectList.CreateTypedList: Can not find system");
    ObjectSpace space;
    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(space.System(), TTestProjekt::StaticClass()));
    ASSERT_NE(list->GetKernType(), nullptr);
    EXPECT_EQ(list->GetKernType()->GetStringRepresentation(1), "Collection(Projekt)");
    EXPECT_EQ(list->GetOwningElement(), space.System());
    TKernObject* p = space.New("Projekt");
    // Any element that leads to a system will do as owner. The list belongs to the object that was
    // passed and not to its system.
    std::unique_ptr<TKernObjectList> ofObject(TKernObjectList::CreateTypedList(p, TTestProjekt::StaticClass()));
    EXPECT_EQ(ofObject->GetOwningElement(), p);
    // A text class is known to the program but stands for no class of the model, so there is no
    // element type for the list.
    EXPECT_EQ(MessageOf([&] { TKernObjectList::CreateTypedList(space.System(), TSpaceText::StaticClass()); }),
              "TKernObjectList.CreateTypedList: TSpaceText is not a business class");
}

}  // namespace
}  // namespace kalmor::test
