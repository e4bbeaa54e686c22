// Entries among typed links and folders, on an embedded Firebird database:
// the link containers an entry shows, the link roles seen from an entry and
// the commands they offer, deleting and copying entries with custom links,
// and entries created in a folder or a link container.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "business/links/BLinks.h"
#include "business/core/UpdateDbTracker.h"
#include "business/links/tests/LinkSpace.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernSystem.h"
#include "testing/base/Messages.h"
#include "testing/persistence/engines/EngineTestSupport.h"

namespace kalmor::test {
namespace {

// A link type from text blocks (role A's entries are notes: a text block
// links notes through role A; a note sees the text block through role B).
template <class T>
T* TypeFromTextBlocksToNotes(LinkSpace& space, const std::string& cls, const std::string& captionA, int32_t orderA) {
    // A new type already has both roles, so they are set here without being created first. Role B
    // gets no caption.
    auto* typ = space.New<T>(cls);
    typ->RolleAObject()->TargetClassNameMember()->SetAsString("Notiz");
    typ->RolleAObject()->BezeichnungMember()->SetAsString(captionA);
    typ->RolleAObject()->orderIdxMember()->SetAsInteger(orderA);
    typ->RolleBObject()->TargetClassNameMember()->SetAsString("Textbaustein");
    return typ;
}

// A wrapper link is kept in members of the entries themselves: role A reads the text block's
// "notizen", role B the note's "eintrag". The notes tests below therefore look at the Notiz table,
// not at a link table.
TWrapperLinkTyp* NotesOfTheTextBlock(LinkSpace& space, const std::string& caption, int32_t order) {
    auto* typ = TypeFromTextBlocksToNotes<TWrapperLinkTyp>(space, "WrapperLinkTyp", caption, order);
    static_cast<TWrapperLinkRolle*>(typ->RolleAObject())->EintraegeExpMember()->SetAsString("notizen");
    static_cast<TWrapperLinkRolle*>(typ->RolleBObject())->EintraegeExpMember()->SetAsString("eintrag");
    return typ;
}

// A plain copy, so that one comparison checks the number, the identity and the order of the
// entries.
std::vector<TKernObject*> Objects(TKernObjectList* list) {
    std::vector<TKernObject*> objects;
    for (int i = 0; i < list->Count(); ++i) objects.push_back(list->GetKernObject(i));
    return objects;
}

// The cast is unchecked: the list may hold link containers only.
std::vector<TLinkRolle*> RolesOf(TKernObjectList* containers) {
    std::vector<TLinkRolle*> roles;
    for (TKernObject* c : Objects(containers)) roles.push_back(static_cast<TLinkContainer*>(c)->RolleObject());
    return roles;
}

// The caller owns the list, and it goes when the pointer does; the roles put into it are not made
// by it.
std::unique_ptr<TKernObjectList> RoleList(LinkSpace& space) {
    return std::unique_ptr<TKernObjectList>(TKernObjectList::CreateTypedList(space.System(), TLinkRolle::StaticClass()));
}

// Asks the database and not the objects in memory, so it shows what has really been stored. A
// select without a row makes at(0) throw.
int32_t CountedRows(LinkSpace& space, const std::string& select) {
    return enginetest::Column(space.Db(), select).at(0).AsInteger();
}

// ------------------------------------------------------------ containers

TEST(EntryLinks, AnEntryShowsTheContainersOfItsLinkedRolesInRoleOrder) {
    LinkSpace space;
    // Made first but with order 2, so it has to come last. The other two share order 1, and there
    // "Bezug" stands before "Verweise".
    TWrapperLinkTyp* wrapper = NotesOfTheTextBlock(space, "Notizen", 2);
    auto* custom = TypeFromTextBlocksToNotes<TCustomLinkTyp>(space, "CustomLinkTyp", "Verweise", 1);
    auto* generic = TypeFromTextBlocksToNotes<TGenericLinkTyp>(space, "GenericLinkTyp", "Bezug", 1);
    auto* block = space.New<TUserEintrag>("Textbaustein");
    // The list is fetched once and read again after each change below, which shows that it follows
    // the links, types and roles by itself.
    TKernObjectList* containers = block->ContainersMember();
    // No links yet: no containers.
    EXPECT_EQ(containers->Count(), 0);

    auto* ownNote = space.New<TUserEintrag>("Notiz");
    auto* referenced = space.New<TUserEintrag>("Notiz");
    auto* related = space.New<TUserEintrag>("Notiz");
    wrapper->MakeLink(block, ownNote);
    custom->MakeLink(block, referenced);
    generic->MakeLink(block, related);

    // By the roles' order, then by caption.
    ASSERT_EQ(RolesOf(containers), (std::vector<TLinkRolle*>{generic->RolleAObject(), custom->RolleAObject(),
                                                             wrapper->RolleAObject()}));
    auto* genericContainer = static_cast<TLinkContainer*>(containers->GetKernObject(0));
    auto* customContainer = static_cast<TLinkContainer*>(containers->GetKernObject(1));
    auto* wrapperContainer = static_cast<TLinkContainer*>(containers->GetKernObject(2));
    // The two kinds differ in where the container comes from: a generic one is also found in the
    // entry's GenericContainersMember, while the custom and the wrapper type both show a
    // TWrapperLinkContainer whose parent is the entry.
    EXPECT_NE(dynamic_cast<TGenericLinkContainer*>(genericContainer), nullptr);
    EXPECT_EQ(genericContainer, block->GenericContainersMember()->GetKernObject(0));
    for (TLinkContainer* c : {customContainer, wrapperContainer}) {
        EXPECT_NE(dynamic_cast<TWrapperLinkContainer*>(c), nullptr);
        EXPECT_EQ(c->ParentEintragMember()->GetKernObject(), block);
    }
    EXPECT_EQ(Objects(genericContainer->EintraegeMember()), std::vector<TKernObject*>{related});
    EXPECT_EQ(Objects(customContainer->EintraegeMember()), std::vector<TKernObject*>{referenced});
    EXPECT_EQ(Objects(wrapperContainer->EintraegeMember()), std::vector<TKernObject*>{ownNote});

    // The container of a role is the one shown.
    EXPECT_EQ(block->GetLinkContainer(wrapper->RolleAObject()), wrapperContainer);
    EXPECT_EQ(block->GetLinkContainer(generic->RolleAObject()), genericContainer);
    // The note sees the text block through role B of each type.
    EXPECT_EQ(RolesOf(related->ContainersMember()), std::vector<TLinkRolle*>{generic->RolleBObject()});
    EXPECT_EQ(RolesOf(referenced->ContainersMember()), std::vector<TLinkRolle*>{custom->RolleBObject()});

    // The list follows the types and roles: an inactive type, a role that
    // hides its container.
    custom->AktivMember()->SetAsBoolean(false);
    generic->AktivMember()->SetAsBoolean(false);
    EXPECT_EQ(RolesOf(containers), std::vector<TLinkRolle*>{wrapper->RolleAObject()});
    // The generic container returns to its place before the wrapper's, order 1 before order 2,
    // while the custom type stays inactive.
    generic->AktivMember()->SetAsBoolean(true);
    EXPECT_EQ(RolesOf(containers), (std::vector<TLinkRolle*>{generic->RolleAObject(), wrapper->RolleAObject()}));
    // The type is still active and its link still exists; hiding the container on the role is
    // enough to take it out.
    wrapper->RolleAObject()->showContainerMember()->SetAsBoolean(false);
    EXPECT_EQ(RolesOf(containers), std::vector<TLinkRolle*>{generic->RolleAObject()});
}

// In memory: an entry whose containers were derived while it had no link
// shows the container of the first custom link made afterwards, and loses
// it with the link.
TEST(EntryLinks, TheFirstCustomLinkOfAnEntryWithoutLinksBringsItsContainer) {
    BusinessSpace space(AnsweredUserInstaller());
    LogIn(space);
    // Each right asked for is granted, so a missing container cannot come from a refused right.
    AnswerRights([](int, TClass, TKernObject*, const std::string&, bool) { return true; });
    auto* custom = space.New<TCustomLinkTyp>("CustomLinkTyp");
    custom->RolleAObject()->TargetClassNameMember()->SetAsString("Notiz");
    custom->RolleAObject()->BezeichnungMember()->SetAsString("Verweise");
    custom->RolleBObject()->TargetClassNameMember()->SetAsString("Textbaustein");
    auto* block = space.New<TUserEintrag>("Textbaustein");
    auto* note = space.New<TUserEintrag>("Notiz");
    TKernObjectList* containers = block->ContainersMember();
    // This read matters: it derives the list while there is no link, so that the check after
    // MakeLink tests an update and not a first derivation.
    EXPECT_EQ(containers->Count(), 0);

    custom->MakeLink(block, note);
    EXPECT_EQ(RolesOf(containers), std::vector<TLinkRolle*>{custom->RolleAObject()});
    EXPECT_EQ(RolesOf(note->ContainersMember()), std::vector<TLinkRolle*>{custom->RolleBObject()});
    // The text block is the source of the link, so the link is found in its customLinks. The list
    // fetched at the start must be empty again afterwards.
    static_cast<TCustomLink*>(block->customLinksMember()->GetLinkObject(0))->DoDelete();
    EXPECT_EQ(containers->Count(), 0);
    // The answer was set by a free function and not on the space, so it is taken back here.
    SetAnsweredRights(nullptr);
}

// A stored role whose entries expression names no member of the entry (the
// default "betreute Adressen" on a user, whose role is not navigable) shows
// no container; the entry's other containers are still there.
TEST(EntryLinks, ARoleThatCannotAnswerLeavesTheOtherContainersOfTheEntry) {
    LinkSpace space;
    TWrapperLinkTyp* notes = NotesOfTheTextBlock(space, "Notizen", 2);
    // With order 1 it would stand before the notes role with order 2, so the check of the whole
    // list below would notice it at once.
    TWrapperLinkTyp* broken = NotesOfTheTextBlock(space, "betreute Adressen", 1);
    // Replaces the working "notizen" that the helper has set.
    static_cast<TWrapperLinkRolle*>(broken->RolleAObject())->EintraegeExpMember()->SetAsString("betreuteadressen");
    auto* block = space.New<TUserEintrag>("Textbaustein");
    auto* note = space.New<TUserEintrag>("Notiz");
    notes->MakeLink(block, note);

    TKernObjectList* containers = block->ContainersMember();
    ASSERT_EQ(RolesOf(containers), std::vector<TLinkRolle*>{notes->RolleAObject()});
    EXPECT_EQ(Objects(static_cast<TLinkContainer*>(containers->GetKernObject(0))->EintraegeMember()),
              std::vector<TKernObject*>{note});
}

TEST(EntryLinks, ARoleWithoutAShownContainerGetsANewOneAndAGenericRoleNone) {
    LinkSpace space;
    TWrapperLinkTyp* wrapper = NotesOfTheTextBlock(space, "Notizen", 0);
    auto* filtered = TypeFromTextBlocksToNotes<TWrapperLinkTyp>(space, "WrapperLinkTyp", "Gefiltert", 0);
    auto* filteredRole = static_cast<TWrapperLinkRolle*>(filtered->RolleAObject());
    filteredRole->EintraegeExpMember()->SetAsString("notizen");
    // Two settings of the role shape the container made for it: the class name decides its class,
    // and DefaultFiltered becomes its Filtered value.
    filteredRole->ContainerClassNameMember()->SetAsString("SqlLinkContainer");
    filteredRole->DefaultFilteredMember()->SetAsBoolean(true);
    auto* generic = TypeFromTextBlocksToNotes<TGenericLinkTyp>(space, "GenericLinkTyp", "Bezug", 0);
    auto* block = space.New<TUserEintrag>("Textbaustein");

    // Nothing is linked yet, and for a generic role no container is made on request; one exists
    // only with its link.
    EXPECT_EQ(block->GetLinkContainer(generic->RolleAObject()), nullptr);
    TLinkContainer* container = block->GetLinkContainer(wrapper->RolleAObject());
    ASSERT_NE(container, nullptr);
    // Compares the exact class, where a dynamic_cast would also accept a derived one such as a
    // container made by name.
    EXPECT_EQ(container->ClassType(), TWrapperLinkContainer::StaticClass());
    EXPECT_EQ(container->RolleObject(), wrapper->RolleAObject());
    EXPECT_EQ(container->GetParent(), block);
    // Asking again gives the container made before and not a second one.
    EXPECT_EQ(block->GetLinkContainer(wrapper->RolleAObject()), container);

    auto* sql = dynamic_cast<TSqlLinkContainer*>(block->GetLinkContainer(filteredRole));
    ASSERT_NE(sql, nullptr);
    EXPECT_TRUE(sql->FilteredMember()->GetAsBoolean());

    // A role that always shows its container shows it without links.
    wrapper->RolleAObject()->AlwaysCreateContainerMember()->SetAsBoolean(true);
    // The container shown is the one made on request above. The filtered role stays out, since it
    // has no links and is not set to show its container without them.
    EXPECT_EQ(Objects(block->ContainersMember()), std::vector<TKernObject*>{container});
}

// ------------------------------------------------------------ roles

TEST(EntryLinks, TheRolesOfAnEntryAreThoseWhosePartnersTakeItAndTheCreatingOnesOfferCommands) {
    LinkSpace space;
    TWrapperLinkTyp* wrapper = NotesOfTheTextBlock(space, "Notizen", 0);
    auto* custom = TypeFromTextBlocksToNotes<TCustomLinkTyp>(space, "CustomLinkTyp", "Verweise", 0);
    auto* closed = TypeFromTextBlocksToNotes<TCustomLinkTyp>(space, "CustomLinkTyp", "Geschlossen", 0);
    // Users may not link with this type. Its roles are still roles of the entry, but they must be
    // missing among the linkable ones.
    closed->createLinkMember()->SetAsBoolean(false);
    auto* block = space.New<TUserEintrag>("Textbaustein");
    auto* note = space.New<TUserEintrag>("Notiz");
    auto* otherBlock = space.New<TUserEintrag>("Textbaustein");

    auto roles = [&](TUserEintrag* from, TUserEintrag* target) {
        auto list = RoleList(space);
        from->GetLinkRollen(target, list.get());
        return Objects(list.get());
    };
    // The roles come in the order in which the types were made; sorted by caption, "Geschlossen"
    // would be first.
    const std::vector<TKernObject*> rolesA{wrapper->RolleAObject(), custom->RolleAObject(), closed->RolleAObject()};
    // Without a target the class of the partner does not matter, and the answer is the same as for
    // a note.
    EXPECT_EQ(roles(block, nullptr), rolesA);
    EXPECT_EQ(roles(block, note), rolesA);
    // Role A leads to notes and role B starts from notes, so no role joins two text blocks.
    EXPECT_TRUE(roles(block, otherBlock).empty());
    EXPECT_EQ(roles(note, block),
              (std::vector<TKernObject*>{wrapper->RolleBObject(), custom->RolleBObject(), closed->RolleBObject()}));

    // The caption is compared in any case. The next two calls fail for different reasons: no role
    // here is called "Bezug", and "Verweise" exists but does not lead to a text block.
    EXPECT_EQ(block->GetLinkRolleFor(note, "VERWEISE"), custom->RolleAObject());
    EXPECT_EQ(block->GetLinkRolleFor(note, "Bezug"), nullptr);
    EXPECT_EQ(block->GetLinkRolleFor(otherBlock, "Verweise"), nullptr);

    // Linkable: an active type that lets users link.
    auto linkable = [&](TUserEintrag* target) {
        auto list = RoleList(space);
        block->GetLinkableRollen(target, list.get());
        return Objects(list.get());
    };
    // The type "Geschlossen" is active but does not let users link, so two of the three roles
    // remain.
    EXPECT_EQ(linkable(note), (std::vector<TKernObject*>{wrapper->RolleAObject(), custom->RolleAObject()}));
    custom->AktivMember()->SetAsBoolean(false);
    EXPECT_EQ(linkable(note), std::vector<TKernObject*>{wrapper->RolleAObject()});
    custom->AktivMember()->SetAsBoolean(true);

    // Roles that create their targets offer a create command per class.
    auto creators = [&] {
        auto list = RoleList(space);
        block->GetCreatorRollen(list.get());
        return Objects(list.get());
    };
    // CanCreateTarget is off on these new roles, so none of them creates until it is switched on.
    EXPECT_TRUE(creators().empty());
    custom->RolleAObject()->CanCreateTargetMember()->SetAsBoolean(true);
    EXPECT_EQ(creators(), std::vector<TKernObject*>{custom->RolleAObject()});
    auto commands = [&](int category) {
        std::vector<std::string> list;
        block->GetCommandNames(list, category, nullptr, RequestReevaluate);
        return list;
    };
    // Counts instead of searching, so a command offered twice would be noticed as well.
    auto offers = [](const std::vector<std::string>& list, const std::string& command) {
        return std::count(list.begin(), list.end(), command);
    };
    EXPECT_EQ(offers(commands(1), "CmdCreateObject_Notiz"), 1);
    EXPECT_EQ(offers(commands(2), "CmdCreateObject_Notiz"), 1);
    EXPECT_EQ(offers(commands(0), "CmdCreateObject_Notiz"), 0);
    // A user who may not create notes is offered nothing.
    space.Refuse([](int kind, TClass cls, const std::string&) { return kind == kRightCreate && cls == TNotiz::StaticClass(); });
    // The role still creates targets; what takes the command away is the refused right to create
    // notes.
    EXPECT_EQ(offers(commands(1), "CmdCreateObject_Notiz"), 0);
}

// ------------------------------------------------------------ deleting and copying

TEST(EntryLinks, DeletingAnEntryDeletesThePartnersThatItsSingleCustomLinksOwn) {
    LinkSpace space;
    // Role A deletes its targets, which are linked to one source only.
    auto* owning = TypeFromTextBlocksToNotes<TCustomLinkTyp>(space, "CustomLinkTyp", "Anhang", 0);
    // With MakeLink(source, target), role A leads from the text block to its note. Single on role
    // B means that such a note has one source, and DeleteTarget on role A lets the note go with
    // the text block.
    owning->RolleBObject()->IsSingleMember()->SetAsBoolean(true);
    owning->RolleAObject()->DeleteTargetMember()->SetAsBoolean(true);
    // Role B deletes its sources, a text block having one note only.
    auto* owned = TypeFromTextBlocksToNotes<TCustomLinkTyp>(space, "CustomLinkTyp", "Haupt", 0);
    owned->RolleAObject()->IsSingleMember()->SetAsBoolean(true);
    owned->RolleBObject()->DeleteTargetMember()->SetAsBoolean(true);
    // A plain reference deletes nothing.
    auto* plain = TypeFromTextBlocksToNotes<TCustomLinkTyp>(space, "CustomLinkTyp", "Verweis", 0);
    TWrapperLinkTyp* wrapper = NotesOfTheTextBlock(space, "Notizen", 0);
    wrapper->RolleAObject()->AlwaysCreateContainerMember()->SetAsBoolean(true);

    auto* block = space.New<TUserEintrag>("Textbaustein");
    auto* attachment = space.New<TUserEintrag>("Notiz");
    auto* reference = space.New<TUserEintrag>("Notiz");
    owning->MakeLink(block, attachment);
    plain->MakeLink(block, reference);
    auto* master = space.New<TUserEintrag>("Notiz");
    auto* dependent = space.New<TUserEintrag>("Textbaustein");
    // The direction is reversed here: the master is the target of the link, and deleting it has to
    // take the source along.
    owned->MakeLink(dependent, master);
    plain->MakeLink(dependent, reference);
    space.Save();
    // Block to attachment, block to reference, dependent to master, dependent to reference: four
    // links.
    ASSERT_EQ(CountedRows(space, "SELECT COUNT(*) FROM CustomLink"), 4);
    auto* shown = dynamic_cast<TWrapperLinkContainer*>(block->GetLinkContainer(wrapper->RolleAObject()));
    ASSERT_NE(shown, nullptr);

    block->DeleteEintrag();
    // The wrapper container it showed goes with it.
    EXPECT_EQ(shown->GetPersistenceState(), bpsDeletedNew);
    // Takes the dependent text block with it through role B, as the deletion above took the
    // attachment through role A.
    master->DeleteEintrag();
    space.Save();
    auto count = [&](const std::string& cls) { return space.System()->GetClassByExpressionName(cls)->Count(); };
    EXPECT_EQ(count("Textbaustein"), 0);
    // The reference was linked from both deleted text blocks, but through the plain type, so it is
    // the one note left. Its links are gone in memory and in the table.
    EXPECT_EQ(Objects(space.System()->GetClassByExpressionName("Notiz")), std::vector<TKernObject*>{reference});
    EXPECT_EQ(reference->fromCustomLinksMember()->Count(), 0);
    EXPECT_EQ(CountedRows(space, "SELECT COUNT(*) FROM CustomLink"), 0);
    EXPECT_EQ(CountedRows(space, "SELECT COUNT(*) FROM Notiz"), 1);
}

TEST(EntryLinks, ACopyTakesOverTheCustomLinksInTheirDirection) {
    LinkSpace space;
    auto* toNotes = TypeFromTextBlocksToNotes<TCustomLinkTyp>(space, "CustomLinkTyp", "Verweise", 0);
    // Both roles take text blocks, so the classes cannot tell source and target apart. That makes
    // this type the test of the direction.
    auto* betweenBlocks = space.New<TCustomLinkTyp>("CustomLinkTyp");
    betweenBlocks->RolleAObject()->TargetClassNameMember()->SetAsString("Textbaustein");
    betweenBlocks->RolleBObject()->TargetClassNameMember()->SetAsString("Textbaustein");
    auto* block = space.New<TTextbaustein>("Textbaustein");
    block->BezeichnungMember()->SetAsString("Vorlage");
    auto* note = space.New<TUserEintrag>("Notiz");
    auto* before = space.New<TUserEintrag>("Textbaustein");
    toNotes->MakeLink(block, note);
    // The same pair a second time; the copy must still end up with a single link to the note.
    toNotes->MakeLink(block, note);
    betweenBlocks->MakeLink(before, block);
    space.Save();

    auto* copy = space.New<TTextbaustein>("Textbaustein");
    block->CopyToWithCustomLinks(copy);
    space.Save();
    EXPECT_EQ(copy->BezeichnungMember()->GetAsString(), "Vorlage");
    // The links move to the copy: the original has none left, neither as source nor as target.
    EXPECT_EQ(block->customLinksMember()->Count(), 0);
    EXPECT_EQ(block->fromCustomLinksMember()->Count(), 0);
    // Gives the partners that an entry has through a role: seen through role A these are the
    // targets, through role B the sources.
    auto linked = [&](TLinkRolle* role, TUserEintrag* entry) {
        auto list = std::make_unique<TKernObjectList>(nullptr);
        role->GetLinks(entry, list.get());
        return Objects(list.get());
    };
    EXPECT_EQ(linked(toNotes->RolleAObject(), copy), std::vector<TKernObject*>{note});
    EXPECT_EQ(linked(toNotes->RolleBObject(), note), std::vector<TKernObject*>{copy});
    // The earlier text block was the source and has to stay it: through role A it now leads to the
    // copy, and from the copy role B leads back.
    EXPECT_EQ(linked(betweenBlocks->RolleAObject(), before), std::vector<TKernObject*>{copy});
    EXPECT_EQ(linked(betweenBlocks->RolleBObject(), copy), std::vector<TKernObject*>{before});
    EXPECT_TRUE(linked(betweenBlocks->RolleBObject(), block).empty());
    // One row from the copy to the note and one from the earlier text block to the copy.
    EXPECT_EQ(CountedRows(space, "SELECT COUNT(*) FROM CustomLink"), 2);
    // A link row points to its two entries with these two columns, so both are searched for the
    // original's id.
    EXPECT_EQ(CountedRows(space, Format("SELECT COUNT(*) FROM CustomLink WHERE customLinks=%d OR fromCustomLinks=%d",
                                 {block->GetId()->AsInteger(), block->GetId()->AsInteger()})),
              0);
}

// ------------------------------------------------------------ folders and the creation context

// Where a new note can go: the notes container of a text block (through a
// wrapper type) and a folder for notes.
struct NotePlaces {
    // The tests unpack this by position into wrapper, block, container and folder, so the order of
    // the members must be kept.
    TWrapperLinkTyp* wrapper;
    TUserEintrag* block;
    TLinkContainer* container;
    TOrdner* folder;
};

NotePlaces PlacesForNotes(LinkSpace& space) {
    TWrapperLinkTyp* wrapper = NotesOfTheTextBlock(space, "Notizen", 0);
    auto* block = space.New<TUserEintrag>("Textbaustein");
    // The text block has no notes yet, so this call makes the container. The tests check it for
    // null before they use it.
    TLinkContainer* container = block->GetLinkContainer(wrapper->RolleAObject());
    auto* folder = space.New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Notiz");
    return {wrapper, block, container, folder};
}

TEST(EntryLinks, AnEntryCreatedInTheContextOfAFolderOrALinkContainerJoinsIt) {
    LinkSpace space;
    auto [wrapper, block, container, folder] = PlacesForNotes(space);
    ASSERT_NE(container, nullptr);

    // Makes a fresh note for each call, so that the checks do not influence one another. The
    // object given is the first and only one in the context.
    auto createIn = [&](TKernObject* first) {
        auto* note = space.New<TNotiz>("Notiz");
        std::unique_ptr<TKernObjectList> context(TKernObjectList::CreateTypedList(space.System(), TEintrag::StaticClass()));
        context->AddKernObject(first);
        note->InitFromContext(space.Session(), context.get());
        return note;
    };
    TNotiz* filed = createIn(folder);
    EXPECT_TRUE(filed->ordnerMember()->Includes(folder));
    TNotiz* linked = createIn(container);
    // The link shows from both sides: the note's entry is the text block, and the text block's
    // notes include the note.
    EXPECT_EQ(linked->EintragObject(), block);
    EXPECT_TRUE(block->NotizenMember()->Includes(linked));

    // A folder for other classes and a container of an inactive type keep
    // the entry out; so does a context that begins with something else.
    folder->TypesMember()->SetAsString("Textbaustein");
    EXPECT_EQ(createIn(folder)->ordnerMember()->Count(), 0);
    wrapper->AktivMember()->SetAsBoolean(false);
    // The type was switched off after the container was made, so the type's state counts at the
    // moment of creation.
    EXPECT_EQ(createIn(container)->EintragObject(), nullptr);
    // The text block itself is no place to file a note, although a container of it would be one.
    EXPECT_EQ(createIn(block)->ordnerMember()->Count(), 0);
}

TEST(EntryLinks, AFolderAndALinkContainerCreateEntriesThatAreFiledLinkedAndSaved) {
    LinkSpace space;
    // The session's own validation of new objects is not what is tested.
    GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
    auto [wrapper, block, container, folder] = PlacesForNotes(space);
    ASSERT_NE(container, nullptr);

    // CreateEntry takes the class by its expression name; the cast shows that a note was really
    // made.
    auto* filed = dynamic_cast<TNotiz*>(folder->CreateEntry("Notiz"));
    ASSERT_NE(filed, nullptr);
    EXPECT_TRUE(filed->ordnerMember()->Includes(folder));
    auto* linked = dynamic_cast<TNotiz*>(container->CreateEntry("Notiz"));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->EintragObject(), block);
    // The test does not save, so these rows show that CreateEntry has stored the entry together
    // with its place: a row in OrdnerLink for the folder, the eintrag column of the note for the
    // container.
    EXPECT_EQ(CountedRows(space, Format("SELECT COUNT(*) FROM OrdnerLink WHERE ordner=%d", {folder->GetId()->AsInteger()})), 1);
    EXPECT_EQ(CountedRows(space, Format("SELECT COUNT(*) FROM Notiz WHERE eintrag=%d", {block->GetId()->AsInteger()})), 1);

    // Refused by the container: nothing is made.
    EXPECT_EQ(MessageOf([folder = folder] { folder->CreateEntry("Textbaustein"); }),
              "Container  cannot contain object of class TTextbaustein.");
    wrapper->AktivMember()->SetAsBoolean(false);
    // Notes fit this container, so it is the inactive type that refuses, with a message different
    // from that for a wrong class.
    EXPECT_EQ(MessageOf([container = container] { container->CreateEntry("Notiz"); }),
              "Not allowed to create object of class TNotiz inside this container");
    // The notes are the filed and the linked one, and the text block is the one from
    // PlacesForNotes; the two refused calls have left no object behind.
    EXPECT_EQ(space.System()->GetClassByExpressionName("Notiz")->Count(), 2);
    EXPECT_EQ(space.System()->GetClassByExpressionName("Textbaustein")->Count(), 1);
}

TEST(EntryLinks, AnEntryIsInAFolderWhenOneOfItsFoldersIsItOrLiesBelowIt) {
    LinkSpace space;
    // Without a parent the folder stands on its own, as the top of a tree.
    auto folder = [&](TOrdner* parent) {
        auto* f = space.New<TOrdner>("Ordner");
        f->TypesMember()->SetAsString("Notiz");
        if (parent) parent->AddSubOrdner(f);
        return f;
    };
    TOrdner* root = folder(nullptr);
    TOrdner* sub = folder(root);
    TOrdner* subsub = folder(sub);
    TOrdner* beside = folder(root);
    TOrdner* elsewhere = folder(nullptr);
    auto* note = space.New<TNotiz>("Notiz");
    // A note that has not been filed is in no folder.
    EXPECT_FALSE(note->IsInOrdner(root));
    subsub->Add(note);
    elsewhere->Add(note);
    // The note is filed in subsub, below sub and root, so the search has to climb two levels to
    // reach root. It also lies in a second, separate tree, and one matching folder is enough.
    for (TOrdner* f : {root, sub, subsub, elsewhere}) EXPECT_TRUE(note->IsInOrdner(f));
    // A sibling of sub shares the parent root but is not on the way up from subsub.
    EXPECT_FALSE(note->IsInOrdner(beside));
    // A null folder is accepted and answered with false.
    EXPECT_FALSE(note->IsInOrdner(nullptr));
    space.Save();
    // Saving the folders and the filing must not change the answer.
    EXPECT_TRUE(note->IsInOrdner(root));
}

}  // namespace
}  // namespace kalmor::test
