// Containers written as paths of display texts and found again from them:
// folders from the user's root entries, link containers of entries and of
// the user himself ("current_user").
#include <gtest/gtest.h>

#include <string>

#include "business/links/ContainerPaths.h"
#include "business/links/tests/LinkSpace.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// The tree is Kunden, in it Aktiv, in that the note Besuch. One link between the user and the note
// adds a link container on either side, which gives the tests a container below the user and one
// below an entry that is no container.
class ContainerPaths : public ::testing::Test {
protected:
    ContainerPaths() {
        customers = Folder("Kunden");
        // The first part of a path is looked up in the user's root entries, so Kunden has to be
        // one of them.
        space.User()->PersRootEintraegeMember()->AddKernObject(customers);
        active = Folder("Aktiv");
        customers->AddSubOrdner(active);
        note = space.New<TNotiz>("Notiz");
        note->BezeichnungMember()->SetAsString("Besuch");
        active->Add(note);
        // A link type between users and notes: the user and the note each
        // get a link container of their role.
        auto* typ = space.New<TGenericLinkTyp>("GenericLinkTyp");
        // Role A leads to notes, so the user's container bears its caption "Notizen"; the note's
        // container bears "Bearbeiter" from role B.
        typ->RolleAObject()->TargetClassNameMember()->SetAsString("Notiz");
        typ->RolleAObject()->BezeichnungMember()->SetAsString("Notizen");
        typ->RolleBObject()->TargetClassNameMember()->SetAsString("Projektbearbeiter");
        typ->RolleBObject()->BezeichnungMember()->SetAsString("Bearbeiter");
        typ->MakeLink(space.User(), note);
        // Read after MakeLink, because the containers come with the link.
        userNotes = Only(space.User()->GenericContainersMember());
        noteUsers = Only(note->GenericContainersMember());
    }

    TOrdner* Folder(const std::string& caption) {
        auto* folder = space.New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString(caption);
        folder->TypesMember()->SetAsString("Notiz");
        return folder;
    }
    // ASSERT macros need a function returning void, so a wrong count is recorded as a failure and
    // gives null, which the tests check before they use the container.
    static TContainer* Only(TKernObjectList* list) {
        EXPECT_EQ(list->Count(), 1);
        return list->Count() == 1 ? static_cast<TContainer*>(list->GetKernObject(0)) : nullptr;
    }
    // The text starts out filled to show that the path replaces the old content and is not
    // appended to it.
    std::string PathOf(TContainer* container) {
        std::string text = "alt";
        ContainerToString(space.User(), container, text);
        return text;
    }

    LinkSpace space;
    TOrdner* customers = nullptr;
    TOrdner* active = nullptr;
    TNotiz* note = nullptr;
    TContainer* userNotes = nullptr;
    TContainer* noteUsers = nullptr;
};

TEST_F(ContainerPaths, APathNamesTheParentsUpToTheUser) {
    ASSERT_NE(userNotes, nullptr);
    EXPECT_EQ(PathOf(customers), "/Kunden");
    EXPECT_EQ(PathOf(active), "/Kunden/Aktiv");
    EXPECT_EQ(PathOf(userNotes), "/current_user/Notizen");
    // The note is no container: its link container has no path.
    ASSERT_NE(noteUsers, nullptr);
    // The climb stops at the note, the first parent, which is neither the user nor a container.
    // The message names that parent, not the container asked for.
    EXPECT_EQ(MessageOf<Exception>([&] { PathOf(noteUsers); }),
              "Error in ContainerToString: unsupported entry Notiz, Besuch");
}

TEST_F(ContainerPaths, APathFindsItsContainerInAnyCase) {
    ASSERT_NE(userNotes, nullptr);
    struct Case {
        const char* Path;
        TContainer* Container;
    };
    // Display texts match in any case and extra slashes do not count. The last path goes through a
    // note, so it can be read although ContainerToString refuses to write it.
    for (const Case& c : {Case{"/Kunden", customers}, Case{"/Kunden/Aktiv", active}, Case{"kunden//AKTIV/", active},
                          Case{"/current_user/Notizen", userNotes}, Case{"current_user/notizen", userNotes},
                          Case{"/Kunden/Aktiv/Besuch/Bearbeiter", noteUsers}})
        EXPECT_EQ(ContainerFromString(space.User(), c.Path), c.Container) << c.Path;
    // Every path that a container has leads back to it.
    for (TContainer* container : {static_cast<TContainer*>(customers), static_cast<TContainer*>(active), userNotes})
        EXPECT_EQ(ContainerFromString(space.User(), PathOf(container)), container);

    // Here a part is not found: Aktiv is no root entry, Kunden is a root entry but no container of
    // the user, and the container of the note is called Bearbeiter.
    for (const char* path : {"/Kunden/Inaktiv", "/Aktiv", "/current_user/Kunden", "/Kunden/Aktiv/Besuch/Notizen"})
        EXPECT_EQ(MessageOf<Exception>([&] { ContainerFromString(space.User(), path); }),
                  std::string("Ungültiger Container-Pfad ") + path)
            << path;
    // Here the parts are found but the walk ends at a note or at the user, and the empty path has
    // no parts at all. This gives the other message.
    for (const char* path : {"/Kunden/Aktiv/Besuch", "/current_user", ""})
        EXPECT_EQ(MessageOf<Exception>([&] { ContainerFromString(space.User(), path); }),
                  Format("Pfad %s gibt keinen Container an", {path}))
            << path;
}

}  // namespace
}  // namespace kalmor::test
