// Documents and their master entry, opening files through the document
// store, report definitions, text blocks and the document and note link
// types.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/DocStore.h"
#include "business/common/ReportsInterface.h"
#include "business/common/glbProjekt.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/FakeReportManager.h"
#include "business/tests/UsersFixture.h"
#include "business/tests/SystemSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "kern/KernSubscription.h"
#include "testing/base/Messages.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Every test starts with its own SystemSpace and a logged-in user. The tests keep raw pointers to
// what space.New returns and never delete them.
class Dokumente : public ::testing::Test {
protected:
    Dokumente() {
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        // The login has to precede the test body, since notes and text blocks made later are
        // expected to name this user as their author.
        space.Session()->SetLoginObject(user);
    }
    SystemSpace space;
    TProjektbearbeiter* user = nullptr;
};

TEST_F(Dokumente, TheFirstLinkedEntryIsTheMasterUntilItIsRemoved) {
    auto* dok = space.New<TPaperDok>("PaperDok");
    auto* a = space.New<TUserEintrag>("Firma");
    auto* b = space.New<TUserEintrag>("Person");
    dok->EintraegeMember()->AddKernObject(a);
    dok->EintraegeMember()->AddKernObject(b);
    EXPECT_EQ(dok->masterEintragObject(), a);
    // Asking again after reopening shows that the choice of master does not rest on state held in
    // memory alone.
    space.ReopenWith(dok, a, b);
    EXPECT_EQ(dok->masterEintragObject(), a);
    // Removing the master is not refused and leaves no gap: b, the next one linked, takes over
    // without being set.
    dok->EintraegeMember()->Remove(a);
    EXPECT_EQ(dok->masterEintragObject(), b);
    space.ReopenWith(dok, b);
    EXPECT_EQ(dok->masterEintragObject(), b);
    EXPECT_EQ(dok->EintraegeMember()->Count(), 1);
    // A master that is not linked yet is linked.
    auto* c = space.New<TUserEintrag>("Firma");
    // An explicit choice outranks link order. b was linked earlier, yet c becomes the master, and
    // the count goes from 1 to 2 because b stays linked.
    dok->masterEintragMember()->SetKernObject(c);
    EXPECT_TRUE(dok->EintraegeMember()->Includes(c));
    EXPECT_EQ(dok->EintraegeMember()->Count(), 2);
    EXPECT_EQ(dok->masterEintragObject(), c);
}

TEST_F(Dokumente, DocumentsAndNotesLiveInTheFolderOfTheirEntry) {
    SetStringSetting(space.System(), "GlobalDokPfad", "/srv/dok");
    auto* a = space.New<TFirma>("Firma");
    a->SetDokPfad("kunden/a");
    auto* b = space.New<TFirma>("Firma");
    b->SetDokPfad("kunden/b");
    auto* dok = space.New<TFileDok>("FileDok");
    EXPECT_EQ(dok->DokPfadMember()->GetAsString(), "/srv/dok");  // linked to nothing: its own
    dok->EintraegeMember()->AddKernObject(a);
    dok->EintraegeMember()->AddKernObject(b);
    // The global folder and the master's own folder are joined with a slash: "/srv/dok" and
    // "kunden/a". The second link to b has no influence, as a was linked first.
    EXPECT_EQ(dok->DokPfadMember()->GetAsString(), "/srv/dok/kunden/a");
    // Both entries are already linked, so changing the master alone is enough to move the document
    // to another folder.
    dok->masterEintragMember()->SetKernObject(b);
    EXPECT_EQ(dok->DokPfadMember()->GetAsString(), "/srv/dok/kunden/b");
    // The folder follows the master's; the file follows the folder.
    dok->PfadMember()->SetAsString("brief.txt");
    // The change is made on the entry and not on the document, so a folder derived earlier must
    // not be kept: "kunden/b" has to give way to "kunden/neu" in both the folder and the full
    // path.
    b->SetDokPfad("kunden/neu");
    EXPECT_EQ(dok->DokPfadMember()->GetAsString(), "/srv/dok/kunden/neu");
    EXPECT_EQ(dok->EffPfadMember()->GetAsString(), "/srv/dok/kunden/neu/brief.txt");

    auto* note = space.New<TNotiz>("Notiz");
    EXPECT_EQ(note->DokPfadMember()->GetAsString(), "/srv/dok");
    note->SetEintragObject(a);
    EXPECT_EQ(note->DokPfadMember()->GetAsString(), "/srv/dok/kunden/a");

    // Two documents that are each other's master do not derive forever.
    auto* other = space.New<TPaperDok>("PaperDok");
    other->masterEintragMember()->SetKernObject(dok);
    // This closes the circle, as each document would now ask the other for its folder. The check
    // requires both reads to return and to agree, without fixing which folder results.
    dok->masterEintragMember()->SetKernObject(other);
    EXPECT_EQ(dok->DokPfadMember()->GetAsString(), other->DokPfadMember()->GetAsString());
}

TEST_F(Dokumente, AFileInTheDocumentFolderIsStoredRelativeToIt) {
    SetStringSetting(space.System(), "GlobalDokPfad", "c:/dok");
    auto* firma = space.New<TFirma>("Firma");
    firma->SetDokPfad("kunden/muster");
    auto* dok = space.New<TFileDok>("FileDok");
    dok->EintraegeMember()->AddKernObject(firma);
    ASSERT_EQ(dok->DokPfadMember()->GetAsString(), "c:/dok/kunden/muster");
    // For each row, value goes into SetPfad, stored is what PfadMember then holds, and effective
    // is the full path derived from it.
    struct Case {
        const char* value;
        const char* stored;
        const char* effective;
    };
    // A path below the folder loses the prefix "c:/dok/kunden/muster/", and backslashes count as
    // slashes, so the second row leaves "2026/brief.txt". Another folder or drive keeps its full
    // path. An empty path stays empty and does not turn into the folder.
    const Case cases[] = {
        {"c:/dok/kunden/muster/brief.txt", "brief.txt", "c:/dok/kunden/muster/brief.txt"},
        {"c:\\dok\\kunden\\muster\\2026\\brief.txt", "2026/brief.txt", "c:/dok/kunden/muster/2026/brief.txt"},
        {"c:/dok/kunden/andere/brief.txt", "c:/dok/kunden/andere/brief.txt", "c:/dok/kunden/andere/brief.txt"},
        {"d:/dok/kunden/muster/brief.txt", "d:/dok/kunden/muster/brief.txt", "d:/dok/kunden/muster/brief.txt"},
        {"c:/dok/kunden/muster", "c:/dok/kunden/muster", "c:/dok/kunden/muster"},  // the folder itself
        {"2026/brief.txt", "2026/brief.txt", "c:/dok/kunden/muster/2026/brief.txt"},  // already relative
        {"", "", ""},
    };
    // All rows run on the same document, so each SetPfad must fully replace the result of the row
    // before.
    for (const Case& c : cases) {
        dok->SetPfad(c.value);
        EXPECT_EQ(dok->PfadMember()->GetAsString(), c.stored) << c.value;
        EXPECT_EQ(dok->EffPfadMember()->GetAsString(), c.effective) << c.value;
    }
}

TEST_F(Dokumente, AMissingFileMakesADocumentInvalidOnlyWhereTheSettingAsksForIt) {
    TestDir dir;
    const std::string file = dir.File("brief.txt");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything looks for it.
    std::ofstream(file) << "text";
    auto* dok = space.New<TFileDok>("FileDok");
    dok->PfadMember()->SetAsString(dir.File("fehlt.txt"));
    // dok is captured by reference, so the lambda uses whatever dok points to at the time of the
    // call, including after ReopenWith.
    auto valid = [&](std::vector<std::string>& messages) { return dok->CheckIsValid(messages, nullptr, false); };
    std::vector<std::string> messages;
    EXPECT_TRUE(valid(messages));  // the setting is off
    // The setting is itself a stored object, found by its name, so the test creates one instead of
    // calling a setter.
    auto* check = space.New<TBooleanProperty>("BooleanProperty");
    check->PropertyNameMember()->SetAsString("DoCheckFileDokExists");
    check->PropertyValueMember()->SetAsBoolean(true);
    // The stored setting holds for the loaded document.
    space.ReopenWith(dok);
    EXPECT_FALSE(valid(messages));
    EXPECT_EQ(messages, std::vector<std::string>{"File nicht vorhanden."});
    EXPECT_FALSE(dok->IsValidMember()->GetAsBoolean());
    dok->PfadMember()->SetAsString(file);
    EXPECT_TRUE(dok->IsValidMember()->GetAsBoolean());  // follows the path
    // The failed check left its text here. Emptying the list lets the last expectation prove that
    // neither exemption below adds a message.
    messages.clear();
    dok->PfadMember()->SetAsString(dir.File("fehlt.txt"));
    glbProjekt::ApplicationMode() = 1;  // the server does not look at files
    EXPECT_TRUE(valid(messages));
    // Back to the earlier mode, otherwise the next check would pass because of the server mode and
    // say nothing about the document store.
    glbProjekt::ApplicationMode() = 0;
    // This store denies that any file exists, and the path still points to the missing file. The
    // document is valid all the same, so an active store switches the file check off.
    DocStore::SetExtension({[](const std::string&) { return false; }, [](const std::string&, bool) {}, nullptr});
    EXPECT_TRUE(valid(messages));  // a document store keeps its own
    EXPECT_TRUE(messages.empty());
}

TEST_F(Dokumente, ANoteMadeFromAnEntryIsAboutItAndItsAuthorMayAlwaysChangeIt) {
    auto* firma = space.New<TFirma>("Firma");
    auto* note = space.New<TNotiz>("Notiz");
    std::unique_ptr<TKernObjectList> context(TKernObjectList::CreateTypedList(space.System(), TEintrag::StaticClass()));
    // The note comes first in the context on purpose: InitFromContext has to pass over the note
    // itself and take the company behind it. The list belongs to the unique_ptr, and the call
    // merely borrows it.
    context->AddKernObject(note);
    context->AddKernObject(firma);
    note->InitFromContext(space.Session(), context.get());
    EXPECT_EQ(note->EintragObject(), firma);
    EXPECT_EQ(note->BenutzerObject(), user);
    // The link must be visible from the company's side too, not just from the note's.
    EXPECT_TRUE(firma->NotizenMember()->Includes(note));

    // Only the note itself in the context: no entry to be about.
    auto* alone = space.New<TNotiz>("Notiz");
    std::unique_ptr<TKernObjectList> own(TKernObjectList::CreateTypedList(space.System(), TEintrag::StaticClass()));
    own->AddKernObject(alone);
    alone->InitFromContext(space.Session(), own.get());
    EXPECT_EQ(alone->EintragObject(), nullptr);

    // Without right records a user may change notes that are his own or
    // have no author, not those of others.
    TQorSession* session = space.Session();
    EXPECT_TRUE(note->CheckRight(session, kRightWrite, "Text"));
    alone->SetBenutzerObject(nullptr);
    EXPECT_TRUE(alone->CheckRight(session, kRightWrite, "Text"));
    // A newly made user differs from the logged-in one, which turns the note into somebody else's.
    // Writing and deleting are then both refused.
    alone->SetBenutzerObject(space.New<TProjektbearbeiter>("Projektbearbeiter"));
    EXPECT_FALSE(alone->CheckRight(session, kRightWrite, "Text"));
    EXPECT_FALSE(alone->CheckRight(session, kRightDelete, ""));
}

TEST_F(Dokumente, APaperDocumentShowsItsOwnDates) {
    auto* dok = space.New<TPaperDok>("PaperDok");
    // Halves and quarters have an exact binary form, so these values can be compared with
    // EXPECT_EQ without a tolerance.
    dok->AenderungMember()->SetAsDateTime(45000.5);
    dok->ErstellungMember()->SetAsDateTime(44000.25);
    EXPECT_EQ(dok->GeaendertMember()->GetAsDateTime(), 45000.5);
    EXPECT_EQ(dok->ErstelltMember()->GetAsDateTime(), 44000.25);
    EXPECT_TRUE(dok->AuflageMember()->IsNull());
}

// Opening documents with a recording opener in place of the desktop's.
class OpeningFiles : public Dokumente {
protected:
    OpeningFiles() {
        const std::string opener = dir.File("xdg-open");
        // The script ends with status 2 if its first argument does not exist. Otherwise it writes
        // the number of arguments and then each argument on its own line, so one file "a.txt" is
        // recorded as "1" and "a.txt".
        std::ofstream(opener) << "#!/bin/sh\n[ -e \"$1\" ] || exit 2\nprintf '%s\\n' \"$#\" \"$@\" > \"" +
                                     dir.File("opened") + "\"\n";
        ::chmod(opener.c_str(), 0755);
        // The value is copied into a string before setenv replaces it, because the pointer from
        // getenv need not survive that call. The test folder then goes in front, so that this
        // xdg-open is found first.
        oldPath = std::getenv("PATH");
        ::setenv("PATH", (dir.Path() + ":" + oldPath).c_str(), 1);
        char buffer[4096];
        oldDir = ::getcwd(buffer, sizeof buffer);
        // Working inside the test folder lets the tests pass bare names such as "-x.txt".
        EXPECT_EQ(::chdir(dir.Path().c_str()), 0);
    }
    // PATH and the working directory belong to the whole process, so both are put back for later
    // tests. This body runs before the member dir is destroyed, so the process has left the folder
    // by then.
    ~OpeningFiles() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        EXPECT_EQ(::chdir(oldDir.c_str()), 0);
    }
    // The arguments the opener was given, after their count.
    std::vector<std::string> Opened() {
        // If the opener did not run, there is no file and the result is empty, which the tests use
        // as proof of that. Nothing waits here, so the opener must have finished before this is
        // called.
        std::ifstream in(dir.File("opened"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    TestDir dir;
    std::string oldPath, oldDir;
};

TEST_F(OpeningFiles, APathIsGivenToTheOpenerAsOneArgumentThatIsNoOption) {
    // The first name would read as an option, and the second holds quotes, a semicolon and a
    // command substitution that a shell would act on. Both must arrive unchanged as a single
    // argument.
    for (const std::string name : {"-x.txt", "it's \"quoted\"; $(rm -rf x).txt"}) {
        std::ofstream(dir.File(name)) << "text";
        // A record left by the previous round would otherwise be read again if the opener did not
        // run.
        std::remove(dir.File("opened").c_str());
        // The bare name is resolved against the working directory. The opener is expected to get
        // the full path, which no longer starts with a dash.
        DocStore::OpenFile(name, false);
        EXPECT_EQ(Opened(), (std::vector<std::string>{"1", dir.File(name)})) << name;
    }
    EXPECT_EQ(MessageOf<Exception>([&] { DocStore::OpenFile("fehlt.txt", false); }), "Datei fehlt.txt nicht gefunden.");

    auto* dok = space.New<TFileDok>("FileDok");
    dok->PfadMember()->SetAsString(dir.File("-x.txt"));
    EXPECT_EQ(dok->EffPfadMember()->GetAsString(), dir.File("-x.txt"));
    std::remove(dir.File("opened").c_str());
    dok->Execute();
    EXPECT_EQ(Opened(), (std::vector<std::string>{"1", dir.File("-x.txt")}));
    dok->PfadMember()->SetAsString(dir.File("weg.txt"));
    // Through a document the failure is a business rule error, and its text carries the full path
    // the document holds.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { dok->Execute(); }),
              "Datei " + dir.File("weg.txt") + " nicht gefunden.");

    // A path relative to the folder of the document's entry.
    SetStringSetting(space.System(), "GlobalDokPfad", dir.Path());
    const std::string quoted = "it's \"quoted\"; $(rm -rf x).txt";
    auto* inFolder = space.New<TFileDok>("FileDok");
    // The company has no folder of its own, so the document's folder is the global one. SetPfad
    // can therefore cut the path down to the bare file name.
    inFolder->EintraegeMember()->AddKernObject(space.New<TFirma>("Firma"));
    inFolder->SetPfad(dir.File(quoted));
    EXPECT_EQ(inFolder->PfadMember()->GetAsString(), quoted);
    space.ReopenWith(inFolder);
    // Reading the column directly shows that the relative name was stored, with its quotes intact.
    EXPECT_EQ(space.Scalar("select pfad from dokument where kern_id = " + std::to_string(SystemSpace::IdOf(inFolder)))
                  .AsString(),
              quoted);
    std::remove(dir.File("opened").c_str());
    inFolder->Execute();
    EXPECT_EQ(Opened(), (std::vector<std::string>{"1", dir.File(quoted)}));
}

TEST_F(OpeningFiles, AProgramIsNeverHandedToTheOpenerButAFolderIs) {
    const std::string script = dir.File("run.sh"), launcher = dir.File("start.desktop");
    std::ofstream(script) << "#!/bin/sh\n";
    ::chmod(script.c_str(), 0700);
    // No execute permission is set on this file, so the refusal cannot depend on that bit alone.
    std::ofstream(launcher) << "[Desktop Entry]\nExec=true\n";
    for (const std::string& program : {script, launcher}) {
        std::remove(dir.File("opened").c_str());
        EXPECT_EQ(MessageOf<Exception>([&] { DocStore::OpenFile(program, false); }),
                  "Die Datei " + program + " ist ein Programm und wird nicht geöffnet.");
        // The error alone is not enough: an empty record shows that the refusal came before the
        // opener was started.
        EXPECT_TRUE(Opened().empty()) << program;
    }
    std::remove(dir.File("opened").c_str());
    // Folders normally carry the execute bit as well, so a plain test of that bit would wrongly
    // refuse this one.
    DocStore::OpenFile(dir.Path(), false);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"1", dir.Path()}));
}

TEST_F(OpeningFiles, ADocumentStoreExtensionTestsAndOpensInsteadOfTheFileSystem) {
    std::vector<std::string> opened;
    DocStore::SetExtension({[](const std::string& path) { return path == "store:1"; },
                            [&](const std::string& path, bool) { opened.push_back(path); }, nullptr});
    EXPECT_TRUE(DocStore::IsActive());
    EXPECT_TRUE(DocStore::CheckFileExists("store:1"));
    // The folder does exist on disk. The answer is still no, because the extension's test replaces
    // the look at the file system.
    EXPECT_FALSE(DocStore::CheckFileExists(dir.Path()));
    DocStore::OpenFile("store:1", false);
    EXPECT_EQ(opened, std::vector<std::string>{"store:1"});
    EXPECT_TRUE(Opened().empty());
}

TEST_F(Dokumente, ReportDefinitionsGetTheirDefaultsAndWordTemplates) {
    auto* word = space.New<TBerichtWord>("BerichtWord");
    EXPECT_TRUE(word->SingleReportMember()->GetAsBoolean());
    EXPECT_TRUE(word->TranslateFlagMember()->GetAsBoolean());
    EXPECT_EQ(word->SavePfadMember()->GetAsString(), "%dokpfad%");
    // This must stop the test on failure, as the next line takes element 0 of the list.
    ASSERT_EQ(word->DocsMember()->Count(), 1);
    auto* doc = static_cast<TBerichtWordDoc*>(word->DocsMember()->GetKernObject(0));
    EXPECT_EQ(doc->SaveNameMember()->GetAsString(), "%ocltype.name%");
    EXPECT_EQ(doc->ModifOwner(), word);

    word->IsServerReportMember()->SetAsBoolean(true);
    // The format is set while the report is a server report. Turning that flag off must put it
    // back to 0.
    word->OutputFormatMember()->SetAsInteger(1);
    word->IsServerReportMember()->SetAsBoolean(false);
    EXPECT_EQ(word->OutputFormatMember()->GetAsInteger(), 0);

    auto* rb = space.New<TBerichtRb>("BerichtRb");
    EXPECT_FALSE(rb->TranslateFlagMember()->GetAsBoolean());
    EXPECT_TRUE(rb->AktivMember()->GetAsBoolean());
    // An internal report is shown only when the report manager has it.
    EXPECT_FALSE(rb->CheckObjectVisible());
    FakeReportManager::Register([](TBericht* b) { return b->BerichtNameMember()->GetAsString() == "Liste"; });
    // A registered manager is not enough: it knows the name "Liste", which the report does not
    // have yet.
    EXPECT_FALSE(rb->CheckObjectVisible());
    rb->BerichtNameMember()->SetAsString("Liste");
    EXPECT_TRUE(rb->CheckObjectVisible());
    EXPECT_TRUE(word->CheckObjectVisible());

    GiveRight(user, kRightAdmin);  // all rights
    TKernObject* docObject = doc;
    word->DeleteEintrag();
    // Only the report was deleted, so a count of zero shows that its document went with it.
    EXPECT_EQ(space.System()->GetClassByExpressionName("BerichtWordDoc")->Count(), 0) << docObject;
}

TEST_F(Dokumente, ATextBlockIsActiveAndWrittenByTheLoggedInUser) {
    auto* block = space.New<TTextbaustein>("Textbaustein");
    EXPECT_TRUE(block->aktivMember()->GetAsBoolean());
    EXPECT_EQ(block->autorObject(), user);
    EXPECT_TRUE(block->TextMember()->IsNull());
}

TEST_F(Dokumente, TheDocumentAndNoteLinkTypesShowTheirContainersUnderEveryEntry) {
    auto* dokumente = space.New<TUserEintragDokumentLinkTyp>("UserEintragDokumentLinkTyp");
    // The roles are set up by this call, so it has to come before they are read.
    dokumente->InitializeRollen();
    auto* a = dynamic_cast<TWrapperLinkRolle*>(dokumente->RolleAObject());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->BezeichnungMember()->GetAsString(), "Dokumente");
    EXPECT_EQ(a->EintraegeExpMember()->GetAsString(), "dokumente");
    EXPECT_TRUE(a->showContainerMember()->GetAsBoolean());
    EXPECT_EQ(a->orderIdxMember()->GetAsInteger(), 2100);
    EXPECT_FALSE(dokumente->RolleBObject()->showContainerMember()->GetAsBoolean());
    auto* notizen = space.New<TUserEintragNotizLinkTyp>("UserEintragNotizLinkTyp");
    notizen->InitializeRollen();
    EXPECT_EQ(notizen->RolleAObject()->ContainerClassNameMember()->GetAsString(), "WrapperLinkContainer");
    EXPECT_EQ(notizen->RolleAObject()->PersistentIconMember()->GetAsInteger(), 18);
    EXPECT_EQ(notizen->RolleBObject()->BezeichnungMember()->GetAsString(), "Eintrag");
    // The entries' side keeps the icon of a new role: the class icon.
    for (TLinkTyp* type : std::initializer_list<TLinkTyp*>{dokumente, notizen})
        EXPECT_EQ(type->RolleBObject()->PersistentIconMember()->GetAsInteger(), -1);
}

// Icons are looked up by class, so no fixture and no objects are needed. The general report class
// must give the entry's own icon, although the kinds of report each have another.
TEST(DocumentIcons, DocumentsNotesTextBlocksAndReportsShowTheirIcons) {
    const std::pair<TClass, int32_t> cases[] = {
        {TFileDok::StaticClass(), 19},       {TPaperDok::StaticClass(), 19},    {TNotiz::StaticClass(), 18},
        {TKommentarLink::StaticClass(), 16}, {TTextbaustein::StaticClass(), 19}, {TBerichtIntern::StaticClass(), 37},
        {TBerichtRb::StaticClass(), 37},     {TBerichtWord::StaticClass(), 22},
        {TBericht::StaticClass(), TEintrag::GetClassIconIndex()},  // the entry's own
    };
    for (const auto& [cls, icon] : cases) EXPECT_EQ(TEintrag::GetClassIconIndexOf(cls), icon) << cls->Name;
}

}  // namespace
}  // namespace kalmor::test
