// Filling a field by its selection type, with pickers that answer as the
// test tells them: objects from an expression, folders and link containers
// (paths for texts, refused for references), files and directories, the
// write right; and the folder chooser's modes over a folder tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/SelectionRules.h"
#include "app/ValueSelection.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "ocl/KernOcl.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Pickers that answer what the test set and note what they were offered.
class TAnsweringSelectors : public IValueSelectors {
public:
    // The offer and the start value are noted before Cancel is looked at, so a test can check them
    // after a cancelled choice too. Returning false leaves object as it came; returning true with
    // a null Object means that nothing was chosen, which is a different answer.
    bool SelectObject(TKernObjectList& list, TKernObject*& object) override {
        Offered.clear();
        for (int i = 0; i < list.Count(); ++i) Offered.push_back(list.GetKernObject(i));
        StartValue = object;
        if (Cancel) return false;
        object = Object;
        return true;
    }
    TKernObject* SelectAddress() override { return Object; }
    // Notes only the entry class; null there means that the caller asked for no particular class.
    TKernObject* SelectContainer(TProjektbearbeiter*, TClass entryClass) override {
        EntryClass = entryClass;
        return Object;
    }
    bool SelectFile(const std::string& folder, std::string& fileName) override {
        Folder = folder;
        if (Cancel) return false;
        fileName = Text;
        return true;
    }
    // Has no way to report a cancel, so the Cancel flag does not count here.
    std::string SelectDirectory(const std::string& preset) override {
        Folder = preset;
        return Text;
    }

    // The answer of the three object pickers; null stands for nothing chosen.
    TKernObject* Object = nullptr;
    std::string Text;
    // Looked at by SelectObject and SelectFile only.
    bool Cancel = false;
    // Holds the last offer only, because each SelectObject call clears it first.
    std::vector<TKernObject*> Offered;
    TKernObject* StartValue = nullptr;
    TClass EntryClass = nullptr;
    // The start folder that was last handed to the file or directory picker.
    std::string Folder;
};

// Sets up a user with the folder tree Kunden/Aktiv, a note, a link container and an extra field on
// the note. The tests fill the reference, text or integer member of that one field through
// DoAuswahl.
class ValueSelection : public ::testing::Test {
protected:
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
        user = LogIn(*space);
        // Refuses kind 2 for the member named in refusedMember and grants the rest. The name is
        // read at each check, so a test can set or clear it midway.
        AnswerRights([this](int kind, TClass, TKernObject*, const std::string& member, bool) {
            return !(kind == 2 && member == refusedMember);
        });
        SetValueSelectors(&selectors);
        customers = Folder("Kunden", "Notiz");
        // Kunden becomes a root of the user, which is why paths later begin with "/Kunden".
        user->PersRootEintraegeMember()->AddKernObject(customers);
        active = Folder("Aktiv", "Notiz");
        customers->AddSubOrdner(active);
        note = space->New<TNotiz>("Notiz");
        note->BezeichnungMember()->SetAsString("Besuch");
        // A link type between users and notes gives the user a link
        // container of the notes.
        auto* typ = space->New<TGenericLinkTyp>("GenericLinkTyp");
        typ->RolleAObject()->TargetClassNameMember()->SetAsString("Notiz");
        typ->RolleAObject()->BezeichnungMember()->SetAsString("Notizen");
        typ->RolleBObject()->TargetClassNameMember()->SetAsString("Projektbearbeiter");
        typ->RolleBObject()->BezeichnungMember()->SetAsString("Bearbeiter");
        typ->MakeLink(user, note);
        // Stops the setup here if the link gave no container, since the next line takes the first
        // one and casts it.
        ASSERT_EQ(user->GenericContainersMember()->Count(), 1);
        userNotes = static_cast<TContainer*>(user->GenericContainersMember()->GetKernObject(0));
        field = space->New<TZusatzfeld>("Zusatzfeld");
        field->SetUserEintragObject(note);
    }
    // The selectors and the rights callback point into this fixture, so both are unhooked before
    // the space goes.
    void TearDown() override {
        SetValueSelectors(nullptr);
        SetAnsweredRights(nullptr);
        space.reset();
    }
    // The new folder hangs nowhere yet; the caller has to add it to the roots or to a parent.
    // types names the class of entries that it takes.
    TOrdner* Folder(const std::string& caption, const std::string& types) {
        auto* folder = space->New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString(caption);
        folder->TypesMember()->SetAsString(types);
        return folder;
    }
    // Reference() and Text() are two members of the same field. Which of them is passed decides
    // whether DoAuswahl stores the object itself or a text made from it.
    TKernMember* Reference() { return field->WertObjectMember(); }
    TKernObject* Referenced() { return field->WertObjectMember()->GetKernObject(); }
    TxonString* Text() { return field->WertMember(); }

    std::unique_ptr<BusinessSpace> space;
    TAnsweringSelectors selectors;
    std::string refusedMember;
    // Plain pointers to objects of the space; they must not be used once TearDown has reset it.
    TProjektbearbeiter* user = nullptr;
    TOrdner* customers = nullptr;
    TOrdner* active = nullptr;
    TNotiz* note = nullptr;
    TContainer* userNotes = nullptr;
    TZusatzfeld* field = nullptr;
};

TEST_F(ValueSelection, AnObjectFromTheExpressionFillsAReferenceOrAText) {
    // The reference offers the expression's objects, starting from its own.
    field->WertObjectMember()->SetKernObject(customers);
    selectors.Object = active;
    DoAuswahl(Reference(), "Ordner", 1, "Ordner.allInstances", nullptr);
    EXPECT_EQ(selectors.StartValue, customers);
    // Kunden and Aktiv are the only folders that the setup made.
    EXPECT_EQ(selectors.Offered.size(), 2u);
    EXPECT_EQ(Referenced(), active);
    // Cancel keeps the reference; nothing chosen (Löschen) clears it.
    selectors.Cancel = true;
    DoAuswahl(Reference(), "Ordner", 1, "Ordner.allInstances", nullptr);
    EXPECT_EQ(Referenced(), active);
    selectors.Cancel = false;
    selectors.Object = nullptr;
    DoAuswahl(Reference(), "Ordner", 1, "Ordner.allInstances", nullptr);
    EXPECT_EQ(Referenced(), nullptr);

    // A text gets the object's text, on the context entry's expression.
    selectors.Object = note;
    // On the note, "self->asSet" yields a list with the note alone, and the text becomes its
    // caption "Besuch".
    DoAuswahl(Text(), "Notiz", 1, "self->asSet", note);
    ASSERT_EQ(selectors.Offered.size(), 1u);
    EXPECT_EQ(Text()->GetAsString(), "Besuch");
    selectors.Object = nullptr;
    DoAuswahl(Text(), "Notiz", 1, "self->asSet", note);
    EXPECT_EQ(Text()->GetAsString(), "");

    // A value that is no list offers nothing; a wrong expression is named.
    DoAuswahl(Reference(), "Ordner", 1, "self.bezeichnung", note);
    // The previous step left one object in Offered. It is empty now, so the picker was still
    // called, with an empty list.
    EXPECT_TRUE(selectors.Offered.empty());
    // Position 0 makes this a test for the beginning of the message; what follows the colon is
    // left open.
    EXPECT_EQ(MessageOf<Exception>([&] { DoAuswahl(Reference(), "Ordner", 1, "gibtsnicht.allInstances", nullptr); })
                  .rfind("Fehler in Auswahlexpression: ", 0),
              0u);
}

TEST_F(ValueSelection, AFolderTakesTheReferenceALinkContainerOnlyATextAsItsPath) {
    selectors.Object = active;
    // For type 3 the expression is the name of the entry class. "Notiz" reaches the picker as that
    // class, and an empty text below as null.
    DoAuswahl(Reference(), "Ablage", 3, "Notiz", nullptr);
    EXPECT_EQ(Referenced(), active);
    EXPECT_EQ(selectors.EntryClass, TNotiz::StaticClass());
    DoAuswahl(Text(), "Ablage", 3, "", note);
    EXPECT_EQ(Text()->GetAsString(), "/Kunden/Aktiv");
    EXPECT_EQ(selectors.EntryClass, nullptr);

    selectors.Object = userNotes;
    DoAuswahl(Text(), "Ablage", 3, "Notiz", note);
    // A container has no folder above it, so its path starts at the user and ends with the caption
    // of the link role.
    EXPECT_EQ(Text()->GetAsString(), "/current_user/Notizen");
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { DoAuswahl(Reference(), "Ablage", 3, "Notiz", nullptr); }),
              "Link-Container als Auswahl für Objektfeld nicht zulässig");
    // The refused container did not disturb the reference set in the first step.
    EXPECT_EQ(Referenced(), active);
}

TEST_F(ValueSelection, FilesAndDirectoriesFillTextsFromTheEntrysDocumentPath) {
    note->DokPfadMember()->SetAsString("/akten/besuch");
    selectors.Text = "/akten/besuch/bericht.pdf";
    DoAuswahl(Text(), "Datei", 4, "", note);
    // The field's text is still empty here, so the start folder can only come from the note.
    EXPECT_EQ(selectors.Folder, note->DokPfadMember()->GetAsString());
    EXPECT_EQ(Text()->GetAsString(), "/akten/besuch/bericht.pdf");
    selectors.Cancel = true;
    selectors.Text = "/anders.pdf";
    DoAuswahl(Text(), "Datei", 4, "", note);
    EXPECT_EQ(Text()->GetAsString(), "/akten/besuch/bericht.pdf");

    // The directory chooser starts on the value, an empty one on the path.
    selectors.Text = "/akten/neu";
    // Cancel is still set from the file step, but the directory picker does not look at it.
    DoAuswahl(Text(), "Pfad", 5, "", note);
    EXPECT_EQ(selectors.Folder, "/akten/besuch/bericht.pdf");
    EXPECT_EQ(Text()->GetAsString(), "/akten/neu");
    Text()->SetAsString("");
    DoAuswahl(Text(), "Pfad", 5, "", note);
    EXPECT_EQ(selectors.Folder, note->DokPfadMember()->GetAsString());
}

TEST_F(ValueSelection, AMemberOfTheWrongKindIsRefusedAndOneWithoutWriteRightLeftAlone) {
    struct Case {
        int Type;
        TKernMember* Member;
        const char* Message;
    };
    TKernMember* integer = field->WertIntegerMember();
    TKernMember* reference = Reference();
    // The integer member is neither a reference nor a text. Types 4 and 6 are tried with the
    // reference, as they do not accept objects either.
    for (const Case& c : {Case{1, integer, "DoAuswahl: Objekt Auswahl nur möglich für Objekt- oder Zeichenfelder"},
                          Case{2, integer, "DoAuswahl: Adressen Auswahl nur möglich für Objekt- oder Zeichenfelder"},
                          Case{3, integer, "DoAuswahl: Kalmor-Ordner Auswahl nur möglich für Objekt- oder Zeichenfelder"},
                          Case{4, reference, "DoAuswahl: File Auswahl nur möglich für Zeichenfelder"},
                          Case{5, integer, "DoAuswahl: Pfad Auswahl nur möglich für Zeichenfelder"},
                          Case{6, reference, "DoAuswahl: Extension Auswahl nur möglich für Attributfelder"}})
        EXPECT_EQ(MessageOf<Exception>([&] { DoAuswahl(c.Member, "Feld", c.Type, "", note); }), c.Message)
            << c.Type;
    // Type 6 without the extension of the kind.
    EXPECT_EQ(MessageOf<Exception>([&] { DoAuswahl(Text(), "Feld", 6, "PluginFibuAbacus:Konto", note); }),
              "Auswahl Extension DEBI nicht verfügbar.");

    // The rights are asked with the member's name in capitals.
    refusedMember = "WERT";
    selectors.Text = "/akten/neu";
    // The direct assignment succeeds although the right is refused, so it is DoAuswahl that
    // respects the right.
    Text()->SetAsString("alt");
    DoAuswahl(Text(), "Pfad", 5, "", note);
    EXPECT_EQ(Text()->GetAsString(), "alt");
    // 0 and unknown codes do nothing.
    refusedMember.clear();
    // The right is granted again and the picker would still answer "/akten/neu". An unchanged text
    // therefore comes from the code, not from a refusal.
    DoAuswahl(Text(), "Pfad", 0, "", note);
    DoAuswahl(Text(), "Pfad", 7, "", note);
    EXPECT_EQ(Text()->GetAsString(), "alt");
}

// ------------------------------------------------------------ folder chooser

TEST_F(ValueSelection, TheFolderChooserShowsAndAdmitsByItsModeAndEntryClass) {
    TOrdner* projects = Folder("Projekte", "Projekt");
    // Sorts this folder before Kunden, although it is added to the roots later.
    projects->IdxMember()->SetAsInteger(-1);
    user->PersRootEintraegeMember()->AddKernObject(projects);
    // Takes projects only, so a chooser for notes leaves it out below Kunden.
    TOrdner* empty = Folder("Leer", "Projekt");
    customers->AddSubOrdner(empty);
    const TClass notes = TNotiz::StaticClass();

    TFolderChoice folders(TFolderChoice::TMode::Folders, notes);
    // A root is shown even when it does not take the entry class; Projekte merely cannot be chosen
    // below.
    EXPECT_EQ(folders.Roots(user), (std::vector<TKernObject*>{projects, customers}));  // by idx
    EXPECT_EQ(folders.Children(customers), std::vector<TKernObject*>{active});
    EXPECT_TRUE(folders.MayChoose(active));
    EXPECT_FALSE(folders.MayChoose(projects));
    EXPECT_FALSE(folders.MayChoose(userNotes));

    // Without an entry class every folder is shown and may be chosen.
    TFolderChoice any(TFolderChoice::TMode::Folders, nullptr);
    // Aktiv and Leer, as nothing is filtered now.
    EXPECT_EQ(any.Children(customers).size(), 2u);
    EXPECT_TRUE(any.MayChoose(projects));

    TFolderChoice containers(TFolderChoice::TMode::Containers, notes);
    // In this mode the user joins the roots, to give a way to the link containers.
    EXPECT_EQ(containers.RootExpression().rfind("self->union(", 0), 0u);
    EXPECT_EQ(containers.Roots(user).front(), user);
    EXPECT_EQ(containers.Children(user), std::vector<TKernObject*>{userNotes});
    EXPECT_TRUE(containers.MayChoose(userNotes));
    // The user is shown only to be opened and is no possible target.
    EXPECT_FALSE(containers.MayChoose(user));
    // The only container holds notes, so nothing is left for projects.
    EXPECT_TRUE(TFolderChoice(TFolderChoice::TMode::Containers, TProjekt::StaticClass()).Children(user).empty());
}

TEST_F(ValueSelection, EachFolderKindGetsItsPropertyDialog) {
    struct Case {
        const char* ClassName;
        TFolderDialogKind Kind;
    };
    // A note is no folder and gets the general dialog.
    for (const Case& c : {Case{"Ordner", TFolderDialogKind::Ordner}, Case{"AbfrageOrdner", TFolderDialogKind::AbfrageOrdner},
                          Case{"SqlOrdner", TFolderDialogKind::SqlOrdner},
                          Case{"ExpressionOrdner", TFolderDialogKind::ExpressionOrdner},
                          Case{"Notiz", TFolderDialogKind::General}})
        EXPECT_EQ(FolderDialogKindOf(space->New(c.ClassName)), c.Kind) << c.ClassName;
}

}  // namespace
}  // namespace kalmor::test
