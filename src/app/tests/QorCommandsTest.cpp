// The generic commands and the change commands, on the embedded database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/QorCommands.h"
#include "app/tests/CommandSpace.h"
#include "business/users/RightKinds.h"
#include "kern/KernMultiLink.h"
#include "base/Text.h"
#include "testing/base/Messages.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Put into gui_->Answers, this value makes the next question count as answered with Yes; with no
// answer queued the headless helper says No.
constexpr int kYes = 6;

// Run takes the path of a registered command: factory, element, optional context, Execute. Tests
// that must set other fields of a command or read them after the run build the command object
// themselves instead.
class GenericCommands : public CommandSpace {
protected:
    // Runs a registered command on an element.
    static TKernObject* Run(const std::string& id, TKernElement* element, std::vector<TKernObject*> context = {}) {
        // The cast to TCmdKern is unchecked, so each id passed in must name a command of that
        // kind. The command dies when Run returns; what the caller gets is the plain object
        // pointer from Execute, not the command.
        std::unique_ptr<TCommand> command = TCmdFactory::CreateCommand(id);
        static_cast<TCmdKern*>(command.get())->SetElement(element);
        if (auto* creator = dynamic_cast<TCreatorCommand*>(command.get())) creator->Context = std::move(context);
        return command->Execute();
    }
    // The folder is new and unsaved, so tests that go on to a create command call Save() after
    // setting it up.
    TOrdner* Folder(bool canHaveSubfolders = true) {
        auto* folder = New<TOrdner>("Ordner");
        folder->CanHaveSubOrdnerMember()->SetAsBoolean(canHaveSubfolders);
        return folder;
    }
};

}  // namespace

TEST_F(GenericCommands, AChangedTextNeedsTheWriteRightOnTheMember) {
    auto* note = New<TNotiz>("Notiz");
    note->BezeichnungMember()->SetAsString("alt");
    // The callback is asked with the kind of right, the object and the member, and its result is
    // the decision. Here one combination is refused, writing Bezeichnung, so the error can come
    // from nothing but the missing right on that member.
    Grant([](int kind, TKernObject*, const std::string& member) { return kind != kRightWrite || !text::SameText(member, "Bezeichnung"); });
    const std::string refused =
        MessageOf<ExonMemberRightError>([&] { ExecuteChangeStringCommand(note, "bezeichnung", "neu"); });
    EXPECT_NE(refused.find("Ungenügende Berechtigung für"), std::string::npos) << refused;
    // The check comes before the value is set, so a refused change must leave the old text in
    // place.
    EXPECT_EQ(note->BezeichnungMember()->GetAsString(), "alt");

    Grant([](int, TKernObject*, const std::string&) { return true; });
    // The command is built by hand because the test reads PreviousText and the caption after the
    // run.
    TCmdChangeString change;
    change.SetCopyFlag(false);
    change.TargetElement = note;
    change.MemberExpression = "bezeichnung";
    change.NewText = "neu";
    change.Execute();
    EXPECT_EQ(note->BezeichnungMember()->GetAsString(), "neu");
    EXPECT_EQ(change.PreviousText, "alt");
    // The caption repeats the member expression as the caller wrote it, here in lower case, and
    // not the member's own spelling.
    EXPECT_EQ(change.GetCaption(), "ändern " + note->GetStringRepresentation(1) + ".bezeichnung");

    // A path through an empty link yields no member.
    EXPECT_EQ(MessageOf<ExonCmdError>([&] { ExecuteChangeStringCommand(note, "Eintrag.bezeichnung", "x"); }),
              "TCmdChangeString.DoIt: Illegal Expression Eintrag.bezeichnung");
    // A missing target object is reported with its own text, apart from an expression that leads
    // nowhere.
    EXPECT_EQ(MessageOf<ExonCmdError>([&] { ExecuteChangeStringCommand(nullptr, "bezeichnung", "x"); }),
              "TCmdChangeString.DoIt: KernObject=nil");
}

TEST_F(GenericCommands, ALinkChangeSetsAddsOrRemovesAndMode0OnAMultiLinkChangesNothing) {
    auto* folder = Folder();
    folder->TypesMember()->SetAsString("Notiz");
    auto* other = New<TNotiz>("Notiz");
    auto* note = New<TNotiz>("Notiz");
    TKernMultiLink* entries = folder->ordEintraegeMember();
    struct Case {
        int mode;
        int countAfter;
    };
    // The cases share one folder, so their order matters. Mode 1 adds the note (0 to 1), mode 0
    // leaves the filled list at 1, mode 2 removes the note (1 to 0), and mode 0 leaves the empty
    // list at 0. Mode 0 is thus tried with the note inside and outside the list.
    for (const Case& c : {Case{1, 1}, Case{0, 1}, Case{2, 0}, Case{0, 0}}) {
        ExecuteChangeLinkCommand(folder, "ordEintraege", c.mode, note);
        EXPECT_EQ(entries->Count(), c.countAfter) << c.mode;
    }
    // A single link takes the object; none clears it.
    ExecuteChangeLinkCommand(note, "Eintrag", 0, other);
    EXPECT_EQ(note->EintragObject(), other);
    // The target here is the link member itself and not its owner, so the expression is empty.
    ExecuteChangeLinkCommand(note->EintragMember(), "", 0, nullptr);
    EXPECT_EQ(note->EintragObject(), nullptr);
}

TEST_F(GenericCommands, ANewSubfolderFollowsItsSiblingsAndNoneIsMadeWhereNoneMayBe) {
    auto* parent = Folder();
    parent->PersistentIconMember()->SetAsInteger(17);
    parent->SubordnerTypesMember()->SetAsString("Notiz");
    // The siblings are added out of order so that the highest index can be told from the last one:
    // the new folder gets 30 + 10 = 40, while counting on from the last added would give 20 + 10 =
    // 30.
    for (int idx : {10, 30, 20}) {
        auto* sibling = Folder();
        sibling->IdxMember()->SetAsInteger(idx);
        parent->AddSubOrdner(sibling);
    }
    Save();
    auto* made = dynamic_cast<TOrdner*>(ExecuteCreateObjectCommand("Ordner", parent));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->IdxMember()->GetAsInteger(), 40);
    EXPECT_EQ(made->BezeichnungMember()->GetAsString(), "neuer Ordner");
    // The new folder takes over its parent's icon, and the parent's SubordnerTypes become the new
    // folder's own Types.
    EXPECT_EQ(made->PersistentIconMember()->GetAsInteger(), 17);
    EXPECT_EQ(made->TypesMember()->GetAsString(), "Notiz");
    EXPECT_TRUE(parent->xSubordnerMember()->Includes(made));
    // The row exists and nothing is left unsaved although the test does not call Save() again: the
    // command stores its own work.
    EXPECT_EQ(StoredRows("ABSTRACTORDNER", IdOf(made)), 1);
    EXPECT_FALSE(Dirty());

    auto* closed = Folder(false);
    Save();
    // Counting the whole class, and not just the folder's children, also catches a folder that was
    // made but attached to nothing. The refusal itself is a null result without an exception.
    const size_t folders = space_->System()->GetClassByExpressionName("Ordner")->GetCount();
    EXPECT_EQ(ExecuteCreateObjectCommand("Ordner", closed), nullptr);
    EXPECT_EQ(space_->System()->GetClassByExpressionName("Ordner")->GetCount(), folders);
    EXPECT_EQ(closed->xSubordnerMember()->Count(), 0);
}

TEST_F(GenericCommands, AnEntryCreatedInAFolderIsAddedToItAndStored) {
    auto* folder = Folder();
    folder->TypesMember()->SetAsString("Notiz");
    // Without this save the command would refuse to run, because the new folder would still count
    // as an unsaved change.
    Save();
    auto* note = dynamic_cast<TNotiz*>(Run("CMDCREATEOBJECT_Notiz", folder));
    ASSERT_NE(note, nullptr);
    // Membership in the folder, the stored row and the clean state are checked together, since the
    // command has to finish all three before it returns.
    EXPECT_TRUE(folder->ordEintraegeMember()->Includes(note));
    EXPECT_EQ(StoredRows("NOTIZ", IdOf(note)), 1);
    EXPECT_FALSE(note->CreationDateTimeMember()->IsNull());
    EXPECT_FALSE(Dirty());

    // Without the create right nothing is made.
    Grant([](int kind, TKernObject*, const std::string&) { return kind != kRightCreate; });
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { Run("CMDCREATEOBJECT_Notiz", folder); }),
              "Sie haben keine Berechtigung, Objekte des Typs Notiz zu erzeugen.");
}

TEST_F(GenericCommands, ACreationThatFailsAfterItsSaveLeavesNothingStored) {
    auto* folder = Folder();
    folder->TypesMember()->SetAsString("Notiz");
    Save();
    const size_t notes = space_->System()->GetClassByExpressionName("Notiz")->GetCount();
    // The user may not delete: the command removes what it made in the system context.
    Grant([](int kind, TKernObject*, const std::string&) { return kind != kRightDelete; });
    // The switch makes InitFromContext of the new note throw. That step comes after the note's
    // first save, so the command has to undo a stored row as well as an object in memory.
    TFailingNotiz::failInit = true;
    EXPECT_EQ(MessageOf<Exception>([&] { Run("CMDCREATEOBJECT_Notiz", folder); }), "the context does not fit");
    // In memory the undo must be complete: the class has as many notes as before, the folder has
    // no entry, and no change is left waiting to be saved.
    EXPECT_EQ(space_->System()->GetClassByExpressionName("Notiz")->GetCount(), notes);
    EXPECT_EQ(folder->ordEintraegeMember()->Count(), 0);
    EXPECT_FALSE(Dirty());
    // The note had been stored before its InitFromContext failed.
    ASSERT_FALSE(TFailingNotiz::failedId.empty());
    // The note itself is gone by now, so its row is looked up by the id kept in failedId. An empty
    // id would mean that the failure was not reached, and this check would prove nothing.
    EXPECT_EQ(StoredRows("NOTIZ", TFailingNotiz::failedId), 0);
}

TEST_F(GenericCommands, ACreationRefusesToRunWhileOtherChangesAreUnsaved) {
    auto* folder = Folder();
    folder->TypesMember()->SetAsString("Notiz");
    auto* note = New<TNotiz>("Notiz");
    note->BezeichnungMember()->SetAsString("gespeichert");
    Save();
    // Stored and live value now differ, so the checks below can tell whether the refused command
    // saved the pending change or threw it away. It may do neither: the row keeps the old text and
    // the object the new one.
    note->BezeichnungMember()->SetAsString("ungespeichert");
    const size_t notes = space_->System()->GetClassByExpressionName("Notiz")->GetCount();
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { Run("CMDCREATEOBJECT_Notiz", folder); }),
              "Es bestehen ungespeicherte Änderungen. Bitte speichern Sie diese, bevor Sie einen neuen Eintrag "
              "erzeugen.");
    EXPECT_EQ(space_->System()->GetClassByExpressionName("Notiz")->GetCount(), notes);
    EXPECT_EQ(fbtest::Column(*check_, "SELECT BEZEICHNUNG FROM NOTIZ WHERE KERN_ID = " + IdOf(note))[0].AsString(),
              "gespeichert");
    EXPECT_TRUE(Dirty());
    EXPECT_EQ(note->BezeichnungMember()->GetAsString(), "ungespeichert");
}

TEST_F(GenericCommands, ANewActivityNeedsAKnownType) {
    auto* type = New<TAktivitaetsTyp>("AktivitaetsTyp");
    type->BezeichnungMember()->SetAsString("Anruf");
    Save();
    // The part of the id after the underscore names the activity type. An activity needs no
    // element, hence the null.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { Run("CMDCREATEAKTIVITAET_Brief", nullptr); }),
              "Neue Aktivität fehlgeschlagen: Typ Brief nicht gefunden.");
    // An id without that part gives an empty type name, which leaves the two spaces in the
    // message.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { Run("CMDCREATEAKTIVITAET", nullptr); }),
              "Neue Aktivität fehlgeschlagen: Typ  nicht gefunden.");
    // The type is called Anruf, so the lower-case name shows that the lookup ignores case.
    auto* activity = dynamic_cast<TAktivitaet*>(Run("CMDCREATEAKTIVITAET_anruf", nullptr));
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->typObject(), type);
    EXPECT_EQ(StoredRows("AKTIVITAET", IdOf(activity)), 1);

    Grant([](int kind, TKernObject*, const std::string&) { return kind != kRightCreate; });
    // The type exists this time, so the missing create right is what refuses the command.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { Run("CMDCREATEAKTIVITAET_Anruf", nullptr); }),
              "Sie haben keine Berechtigung, Aktivitäten zu erzeugen");
}

TEST_F(GenericCommands, ADeleteNeedsTheRightAndRemoveOnlyTakesTheEntryOutOfItsFolder) {
    auto* folder = Folder();
    folder->TypesMember()->SetAsString("Notiz");
    auto* note = New<TNotiz>("Notiz");
    folder->Add(note);
    Save();
    Grant([](int kind, TKernObject*, const std::string&) { return kind != kRightDelete; });
    EXPECT_EQ(MessageOf<EGuiError>([&] { Run("CMDDELETEOBJECT", note); }),
              "Sie haben keine Berechtigung, diesen Eintrag zu löschen.");
    EXPECT_EQ(note->GetPersistenceState(), bpsOld);

    // RemoveOnly works on the folder given as ContextObject, so both are set by hand, which Run
    // cannot do. The delete right is still refused at this point: taking an entry out of a folder
    // does not need it.
    TCmdDeleteObject remove;
    remove.SetElement(note);
    remove.ContextObject = folder;
    remove.RemoveOnly = true;
    remove.Execute();
    EXPECT_FALSE(folder->ordEintraegeMember()->Includes(note));
    EXPECT_NE(note->GetPersistenceState(), bpsToDelete);

    Grant([](int, TKernObject*, const std::string&) { return true; });
    Run("CMDDELETEOBJECT", note);
    // The command marks the note for deletion; the test does not save, so the mark is what is
    // checked.
    EXPECT_EQ(note->GetPersistenceState(), bpsToDelete);
}

TEST_F(GenericCommands, AMissingDocumentFolderIsMadeWhenTheUserSaysYes) {
    TestDir dir;
    auto* note = New<TNotiz>("Notiz");
    // The path lies two levels below the test directory, so its parent folder has to be made too.
    const std::string path = dir.Path() + "/akten/neu";
    note->SetDokPfad(path);
    ExecuteOpenDokpfadCommand(space_->Session(), note);  // the headless answer is No
    EXPECT_EQ(gui_->Asked, (std::vector<std::string>{"Das Verzeichnis " + path +
                                                     " existiert noch nicht.\nMöchten Sie dieses Verzeichnis erstellen?"}));
    // After a No nothing is opened, and the directory is still missing, which is why the second
    // run asks again.
    EXPECT_TRUE(gui_->Opened.empty());
    gui_->Answers = {kYes};
    Run("CMDOPENDOKPFAD", note);
    EXPECT_EQ(gui_->Opened, std::vector<std::string>{path});
    Run("CMDOPENDOKPFAD", note);  // exists now: no question
    // Three runs give two questions and two openings: No asks without opening, Yes asks and opens,
    // and the last run opens without asking.
    EXPECT_EQ(gui_->Asked.size(), 2u);
    EXPECT_EQ(gui_->Opened.size(), 2u);
}

}  // namespace kalmor::test
