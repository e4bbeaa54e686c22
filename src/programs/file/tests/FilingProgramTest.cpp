// Filing against the desktop program itself: the program runs in automation
// mode on a filled test database (a process of its own, in a home folder of
// the test), and kalmor-file's filing runs in this process as the program
// kalmor-file runs it, with a scripted user or its real dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <functional>

#include "../../start/tests/ProgramRun.h"
#include "programs/file/FilingDialog.h"

namespace kalmor::filing {
namespace {

namespace fs = std::filesystem;
using test::CopyFilledDatabase;
using test::ReadText;
using test::TProgramHome;
using test::WriteText;

// A running program in automation mode on a filled database; logged in as
// Administrator unless asked not to.
class TRunningProgram {
public:
    explicit TRunningProgram(bool login) {
        CopyFilledDatabase(home_);
        pid_ = test::SpawnProcess(KALMOR_PROGRAM_FILE, {"/AUTOMATION"}, home_.Environment(), "",
                                  home_.File("output.txt"));
        // The socket answers only some time after the process was spawned. Up to 600 tries with
        // pauses of 100 ms give it about a minute, and the first successful Connect ends the loop.
        for (int i = 0; i < 600 && !client_.Connect(SocketPath()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!client_.Connected()) throw std::runtime_error("the program does not serve: " + ReadText(home_.LogFile()));
        app_ = client_.Create("Kalmor.App");
        if (login && !app_.Bool("Login", {TRemote::BStr("Administrator"), TRemote::BStr("")}))
            throw std::runtime_error("no login");
    }
    // The connection is closed before the program is told to stop, and the process is reaped
    // before the members go, so home_ is still there for as long as the program runs. The wait has
    // no time limit.
    ~TRunningProgram() {
        client_.Close();
        ::kill(pid_, SIGTERM);
        int status = 0;
        // waitpid can come back early with EINTR when a signal arrives; only that case is tried
        // again.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::string SocketPath() const { return home_.Path() + "/runtime/Kalmor/automation.sock"; }
    const TRemote& App() const { return app_; }
    const TProgramHome& Home() const { return home_; }

private:
    // Declared first and therefore destroyed last, after the remote handle and the client. app_
    // comes after client_ for the same reason: the handle goes before the connection it belongs
    // to.
    TProgramHome home_;
    pid_t pid_ = 0;
    TAutomationClient client_;
    TRemote app_;
};

// A user who answers every question alike and whose filing dialog is a
// function of the test.
class TScriptedUi : public IFilingUi {
public:
    bool Ask(const std::string& text, const std::string&) override {
        Questions.push_back(text);
        return Answer;
    }
    void ShowError(const std::string& text, const std::string&) override { Errors.push_back(text); }
    std::optional<TFilingChoice> ChooseFiling(TKalmorHelper& kalmor, const TFilingRequest& request) override {
        Requests.push_back(request);
        // Without a function the user makes no choice. The request is recorded in either case, so
        // an empty Requests proves that a filing ended before it came to the dialog.
        return Choose ? Choose(kalmor) : std::nullopt;
    }

    bool Answer = true;
    // Receives the helper of the filing's own connection. Objects for the choice have to be looked
    // up through it, not through the handles of the fixture.
    std::function<std::optional<TFilingChoice>(TKalmorHelper&)> Choose;
    std::vector<std::string> Questions, Errors;
    std::vector<TFilingRequest> Requests;
};

// The environment for tests against a program that is already up: no pause after the login and no
// time to wait for a start. The other settings keep their defaults, and a test changes those it is
// about.
TFilingEnvironment Quick(const std::string& socket) {
    TFilingEnvironment env;
    env.SocketPath = socket;
    env.SettleAfterLogin = std::chrono::milliseconds(0);
    env.StartTimeout = std::chrono::milliseconds(0);
    return env;
}

// One program serves the whole suite, while every test gets a fresh folder for its files.
// Activities stored by one test are still in the database for the next, and tests look them up by
// title, so a new test needs titles that no other test uses.
class FilingProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        program_ = new TRunningProgram(true);
        const TRemote& app = program_->App();
        // Creates an object of the class and sets its members in the order given. Nothing is saved
        // here; the one UpdateDatabase at the end stores all the objects together.
        auto make = [&app](const std::string& cls, std::initializer_list<std::pair<const char*, Json>> members) {
            const TRemote object = app.Object("CreateObject", {TRemote::BStr(cls)});
            for (const auto& [name, value] : members) object.Call("SetMember", {TRemote::BStr(name), value});
            return object;
        };
        const TRemote firma = make("Firma", {{"Name", TRemote::BStr("Muster AG")}});
        // This address has no tie to the project. When an activity carries it, it can only have
        // come from the user's choice.
        const TRemote other = make("Firma", {{"Name", TRemote::BStr("Beispiel GmbH")}});
        // The customer is what the tests expect as the activity's address when only the project or
        // one of its phases was chosen.
        const TRemote projekt = make("Projekt", {{"Projektnummer", TRemote::BStr("P-4711")},
                                                 {"Beschrieb", TRemote::BStr("Umbau Schulhaus")},
                                                 {"kunde", TRemote::Dispatch(firma)}});
        make("ProjektPhase", {{"Code", TRemote::BStr("10")}, {"projekt", TRemote::Dispatch(projekt)}});
        make("ProjektPhase", {{"Code", TRemote::BStr("20")}, {"projekt", TRemote::Dispatch(projekt)}});
        app.Call("UpdateDatabase");
        (void)other;
    }
    static void TearDownTestSuite() {
        delete program_;
        program_ = nullptr;
    }

    void SetUp() override {
        // mkdtemp replaces the six X in place with a unique ending, so it needs a writable buffer
        // and not a constant.
        std::string pattern = (fs::temp_directory_path() / "kalmor-filing-files.XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        // Taking the error code keeps a failed clean-up from throwing out of TearDown and failing
        // the test.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    static const TRemote& App() { return program_->App(); }
    static TRemote Find(const std::string& expression) { return App().EvalObject(expression); }
    // The entries by their expressions: a handle belongs to one connection,
    // and the filing has a connection of its own.
    static std::string ProjektX() { return "Projekt.allInstances->select(projektnummer='P-4711')->first"; }
    // The code goes into the expression as it is, between single quotes, so it must not hold a
    // single quote itself. The same goes for the names and titles below.
    static std::string PhaseX(const std::string& code) {
        return "ProjektPhase.allInstances->select(code='" + code + "')->first";
    }
    static std::string FirmaX(const std::string& name) {
        return "Firma.allInstances->select(name='" + name + "')->first";
    }
    static TRemote Projekt() { return Find(ProjektX()); }
    static TRemote Phase(const std::string& code) { return Find(PhaseX(code)); }
    static TRemote Firma(const std::string& name) { return Find(FirmaX(name)); }
    // The handle is unassigned when no activity has the title; tests use that to show that nothing
    // was stored.
    static TRemote Activity(const std::string& title) {
        return Find("Aktivitaet.allInstances->select(titel='" + title + "')->first");
    }
    // Handles from separate evaluations are compared by the object's kernid. An unassigned handle
    // gives "(none)", so a missing link can be compared as text like a present one.
    static std::string IdOf(const TRemote& object) {
        return object.Assigned() ? object.EvalAsString("kernid") : std::string("(none)");
    }

    // A choice of the entries for the target.
    static std::function<std::optional<TFilingChoice>(TKalmorHelper&)> Choosing(
        std::vector<std::string> entries, const std::string& target, const std::string& subject, bool move) {
        // Captures by copy, because the function runs later, inside SaveToKalmor, when the
        // parameters of Choosing are gone. The entries are evaluated only then, on the filing's
        // connection, and are added in the given order, which decides between several addresses.
        return [=](TKalmorHelper& kalmor) {
            TFilingChoice choice;
            choice.IsOk = true;
            choice.filename = target;
            choice.subject = subject;
            choice.MoveFile = move;
            choice.selectedItems = kalmor.Kalmor().Object("CreateList", {TRemote::BStr("UserEintrag")});
            for (const std::string& entry : entries)
                choice.selectedItems.Call("Add",
                                          {TRemote::Dispatch(kalmor.Kalmor().EvalObject(entry).As("IXonObject"))});
            return std::optional<TFilingChoice>(choice);
        };
    }

    // Writes the file into the test's folder and gives its full path. An existing file of that
    // name is overwritten, so loops can call it again after a move took the file away.
    std::string Source(const std::string& name, const std::string& content = "Inhalt") {
        const std::string file = (folder_ / name).string();
        WriteText(file, content);
        return file;
    }

    static TRunningProgram* program_;
    fs::path folder_;
};

TRunningProgram* FilingProgram::program_ = nullptr;

// Each case files a copy of the same source with other entries and then reads the stored activity
// back. A phase alone brings its project and the project's customer, a project alone brings its
// customer, and a chosen address goes before the customer. With "Beispiel GmbH" and "Muster AG"
// both chosen, the first becomes the activity's address and the second its one further entry.
TEST_F(FilingProgram, TheChosenEntriesBecomeTheActivitysProjectPhaseAndAddress) {
    const struct {
        const char* Title;
        std::vector<std::string> Entries;
        const char* Phase;        // expected phase code, empty: none
        const char* Address;      // expected address
        size_t FurtherEntries;
    } cases[] = {
        {"Projekt, Phase und Adresse", {ProjektX(), PhaseX("20"), FirmaX("Beispiel GmbH")},
         "20", "Beispiel GmbH", 0},
        {"Nur eine Phase", {PhaseX("10")}, "10", "Muster AG", 0},
        {"Projekt allein", {ProjektX()}, "", "Muster AG", 0},
        {"Zwei Adressen", {ProjektX(), FirmaX("Beispiel GmbH"), FirmaX("Muster AG")},
         "", "Beispiel GmbH", 1},
    };
    for (const auto& c : cases) {
        TScriptedUi ui;
        const std::string target = (folder_ / (std::string(c.Title) + ".txt")).string();
        ui.Choose = Choosing(c.Entries, target, c.Title, false);
        SaveToKalmor(Source("brief.txt"), ui, Quick(program_->SocketPath()));
        EXPECT_TRUE(ui.Errors.empty()) << c.Title << ": " << (ui.Errors.empty() ? "" : ui.Errors[0]);
        ASSERT_EQ(ui.Requests.size(), 1u) << "the program refuses its add-in dialog: ours is shown";
        EXPECT_EQ(ui.Requests[0].FileName, "brief.txt");
        const TRemote activity = Activity(c.Title);
        ASSERT_TRUE(activity.Assigned()) << c.Title;
        EXPECT_EQ(IdOf(activity.EvalObject("projekt")), IdOf(Projekt())) << c.Title;
        // An empty expected code is recognised by its first character and stands for no phase;
        // Phase() is then not evaluated.
        EXPECT_EQ(IdOf(activity.EvalObject("phase")), *c.Phase ? IdOf(Phase(c.Phase)) : "(none)") << c.Title;
        EXPECT_EQ(IdOf(activity.EvalObject("adresseintrag")), IdOf(Firma(c.Address))) << c.Title;
        // Counts only what found no place as project, phase or address: choosing a project, a
        // phase and one address leaves 0, and a second address leaves 1.
        EXPECT_EQ(TRemote::IntegerOf(activity.Eval("eintraege->size")), static_cast<int64_t>(c.FurtherEntries))
            << c.Title;
        EXPECT_EQ(TRemote::IntegerOf(activity.Eval("kontaktArt")), kaSchriftlich) << c.Title;
        EXPECT_EQ(activity.EvalAsString("pfad"), target) << c.Title;
    }
}

TEST_F(FilingProgram, ACopyKeepsTheSourceAMoveTakesItAndAnEmptySubjectGivesTheFileName) {
    TScriptedUi ui;
    const std::string copied = Source("kopie.txt", "eins");
    const std::string copyTarget = (folder_ / "ablage" / "Kopie Ziel.txt").string();
    // Two blanks as the subject: a subject of blanks counts as empty, so the title falls back to
    // "Kopie Ziel.txt", the name of the target and not that of the source.
    ui.Choose = Choosing({ProjektX()}, copyTarget, "  ", false);
    SaveToKalmor(copied, ui, Quick(program_->SocketPath()));
    // The part after << is evaluated only when the check fails, so Errors[0] is not read from an
    // empty list. The same form is used further down.
    ASSERT_TRUE(ui.Errors.empty()) << ui.Errors[0];
    ASSERT_EQ(ui.Questions.size(), 1u) << "the folder did not exist";
    EXPECT_EQ(ui.Questions[0], "Das Verzeichnis " + (folder_ / "ablage").string() +
                                   " existiert noch nicht.\r\nMöchten Sie dieses Verzeichnis erstellen?");
    EXPECT_TRUE(fs::exists(copied));
    EXPECT_EQ(ReadText(copyTarget), "eins");
    EXPECT_TRUE(Activity("Kopie Ziel.txt").Assigned()) << "the title is the target's file name";

    const std::string moved = Source("weg.txt", "zwei");
    const std::string moveTarget = (folder_ / "ablage" / "weg.txt").string();
    // The first filing made the folder "ablage", so this one goes into a folder that exists.
    ui.Choose = Choosing({ProjektX()}, moveTarget, "Verschoben", true);
    SaveToKalmor(moved, ui, Quick(program_->SocketPath()));
    EXPECT_FALSE(fs::exists(moved));
    EXPECT_EQ(ReadText(moveTarget), "zwei");
    EXPECT_TRUE(Activity("Verschoben").Assigned());
}

TEST_F(FilingProgram, ALongSubjectIsCutToTheTitlesTwoHundredFiftyFiveCharacters) {
    TScriptedUi ui;
    ui.Choose = Choosing({ProjektX()}, (folder_ / "lang.txt").string(), std::string(300, 'y'), false);
    SaveToKalmor(Source("lang-quelle.txt"), ui, Quick(program_->SocketPath()));
    ASSERT_TRUE(ui.Errors.empty()) << ui.Errors[0];
    // The search is for exactly 255 characters, so it finds nothing if the title was cut shorter
    // or kept longer. The 300 letters are one byte each, which makes characters and bytes the same
    // here.
    EXPECT_TRUE(Activity(std::string(255, 'y')).Assigned());
}

// Goes through three ways to back out, one after the other with the same user: refusing to
// overwrite, refusing to create the folder, and leaving the dialog without a choice. None of them
// may count as an error.
TEST_F(FilingProgram, AnsweringNoStoresNothing) {
    const std::string target = (folder_ / "vorhanden.txt").string();
    WriteText(target, "alt");
    TScriptedUi ui;
    ui.Answer = false;
    ui.Choose = Choosing({ProjektX()}, target, "Nicht überschrieben", false);
    SaveToKalmor(Source("neu.txt", "neu"), ui, Quick(program_->SocketPath()));
    ASSERT_EQ(ui.Questions.size(), 1u);
    EXPECT_EQ(ui.Questions[0], "Das File " + target + " existiert bereits. Soll es überschrieben werden ?");
    EXPECT_EQ(ReadText(target), "alt");
    EXPECT_FALSE(Activity("Nicht überschrieben").Assigned());

    // Emptied so that the next count covers the second filing alone.
    ui.Questions.clear();
    ui.Choose = Choosing({ProjektX()}, (folder_ / "fehlt" / "x.txt").string(), "Kein Ordner", false);
    SaveToKalmor(Source("neu2.txt"), ui, Quick(program_->SocketPath()));
    EXPECT_EQ(ui.Questions.size(), 1u);
    EXPECT_FALSE(fs::exists(folder_ / "fehlt"));
    EXPECT_FALSE(Activity("Kein Ordner").Assigned());

    ui.Choose = [](TKalmorHelper&) { return std::optional<TFilingChoice>(); };
    SaveToKalmor(Source("neu3.txt"), ui, Quick(program_->SocketPath()));
    EXPECT_TRUE(ui.Errors.empty());
}

// Without a document store the program stores nothing under a store path:
// a move must not delete the only copy.
TEST_F(FilingProgram, AMoveIntoTheDocumentStoreWithoutAStoreKeepsTheFile) {
    TScriptedUi ui;
    const std::string source = Source("einzig.txt", "einzige Kopie");
    // A relative path is taken as a place in the document store, whereas the other tests file to
    // absolute paths in the test's folder. The choice asks for a move, the case in which the
    // source would be deleted.
    ui.Choose = Choosing({ProjektX()}, "Projekte/P-4711/einzig.txt", "Ohne Speicher", true);
    SaveToKalmor(source, ui, Quick(program_->SocketPath()));
    ASSERT_EQ(ui.Errors.size(), 1u);
    EXPECT_NE(ui.Errors[0].find("nicht im Dokumentenspeicher abgelegt"), std::string::npos) << ui.Errors[0];
    EXPECT_EQ(ReadText(source), "einzige Kopie");
    EXPECT_FALSE(Activity("Ohne Speicher").Assigned());
}

// A filing that fails leaves no file, no folder and no activity behind, and
// the next filing of the same session works.
TEST_F(FilingProgram, AFailedFilingLeavesNothingAndTheNextOneWorks) {
    // The two names have 200 and 84 characters, so each fits the usual limit of 255 for one name.
    // Together with the slash they make 285, and the folder's path comes on top, so it is the
    // whole path that is too long.
    const std::string longName = std::string(200, 'o') + "/" + std::string(80, 'n') + ".txt";
    const struct {
        const char* Title;
        std::string Target;  // below the test's folder
        // An empty part is found at position 0 of every message, so for that case only the number
        // of errors is checked, not the wording.
        const char* Error;   // a part of the message
    } cases[] = {
        {"Zu lang", longName, "ist länger als 255 Zeichen und kann nicht abgelegt werden."},
        // The database's character set has no omega: the save fails.
        {"Kein Zeichen", "neu/\xce\xa9mega.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        // Both ways are tried, because a move that fails must not have taken the source away.
        for (const bool move : {false, true}) {
            TScriptedUi ui;
            const std::string source = Source("quelle.txt", "Inhalt");
            const std::string target = (folder_ / c.Target).string();
            ui.Choose = Choosing({ProjektX()}, target, c.Title, move);
            SaveToKalmor(source, ui, Quick(program_->SocketPath()));
            ASSERT_EQ(ui.Errors.size(), 1u);
            EXPECT_NE(ui.Errors[0].find(c.Error), std::string::npos) << ui.Errors[0];
            EXPECT_EQ(ReadText(source), "Inhalt") << "the source stays where it was";
            std::vector<std::string> left;
            // Lists folders as well as files, so a target folder that was made for the failed
            // filing and left behind would show up here, just like a partly written file.
            for (const auto& entry : fs::recursive_directory_iterator(folder_)) left.push_back(entry.path().string());
            EXPECT_EQ(left, std::vector<std::string>{source});
            EXPECT_FALSE(Activity(c.Title).Assigned());

            // Files the same source again into the same running program. This shows that the
            // refused activity does not linger there and spoil the next save.
            TScriptedUi next;
            const std::string nextTarget = (folder_ / "danach.txt").string();
            next.Choose = Choosing({ProjektX()}, nextTarget, std::string("Danach ") + c.Title, move);
            SaveToKalmor(source, next, Quick(program_->SocketPath()));
            EXPECT_TRUE(next.Errors.empty()) << next.Errors[0];
            EXPECT_EQ(ReadText(nextTarget), "Inhalt");
            EXPECT_TRUE(Activity(std::string("Danach ") + c.Title).Assigned());
            // Clears the target away so that the next round's listing can again expect the source
            // as the only entry. After a move the source is gone too, and Source() writes it anew.
            fs::remove(nextTarget);
        }
    }
}

// A link planted at the target's name is replaced by the filed file; the
// file it leads to stays as it was.
TEST_F(FilingProgram, ALinkAtTheTargetsNameIsReplacedNotFollowed) {
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const std::string other = (folder_ / "fremd.txt").string();
        WriteText(other, "fremd");
        const std::string target = (folder_ / "Brief.pdf").string();
        // The first round leaves a regular file at this name, and create_symlink fails when the
        // name is taken. In the first round there is nothing to remove, which is no error.
        fs::remove(target);
        fs::create_symlink(other, target);
        TScriptedUi ui;
        ui.Choose = Choosing({ProjektX()}, target, move ? "Link verschoben" : "Link kopiert", move);
        SaveToKalmor(Source("brief-neu.pdf", "%PDF neu"), ui, Quick(program_->SocketPath()));
        EXPECT_TRUE(ui.Errors.empty()) << ui.Errors[0];
        ASSERT_EQ(ui.Questions.size(), 1u) << "asked whether to overwrite";
        // The three checks belong together. Writing through the link would change the other file,
        // and reading the target would then still give the new text, so the content of the target
        // alone proves nothing.
        EXPECT_EQ(ReadText(other), "fremd");
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(ReadText(target), "%PDF neu");
    }
}

TEST_F(FilingProgram, NoProgramAsksWhetherToStartOne) {
    for (const bool start : {false, true}) {
        TScriptedUi ui;
        ui.Answer = start;
        // Nothing listens on this path, so the filing finds no program to connect to.
        TFilingEnvironment env = Quick((folder_ / "niemand.sock").string());
        bool started = false;
        // The comma expression notes the call and then returns false, which reports that the start
        // failed. An accepted question therefore ends in an error, and a refused one ends without
        // any.
        env.StartProgram = [&started] { return started = true, false; };
        SaveToKalmor(Source("a.txt"), ui, env);
        ASSERT_EQ(ui.Questions.size(), 1u);
        EXPECT_EQ(ui.Questions[0], "Es ist keine Kalmor Applikation verfügbar. Soll Kalmor gestartet werden?");
        EXPECT_EQ(started, start);
        EXPECT_EQ(ui.Errors, start ? std::vector<std::string>{"Kalmor kann nicht gestartet werden."}
                                   : std::vector<std::string>{});
        EXPECT_TRUE(ui.Requests.empty());
    }
}

// Not a test of the fixture, because the suite's program is logged in; this one starts a program
// of its own and skips the login.
TEST(FilingLogin, AProgramWithoutALoginIsAskedUntilTheWaitEnds) {
    TRunningProgram program(false);
    TScriptedUi ui;
    TFilingEnvironment env = Quick(program.SocketPath());
    env.LoginPolls = 5;
    int pauses = 0;
    // Takes the place of the real sleep, so the test does not wait. Only pauses of exactly 100 ms
    // are counted: with five polls allowed, five such pauses must come before the filing gives up.
    env.Sleep = [&pauses](std::chrono::milliseconds time) { pauses += time == std::chrono::milliseconds(100); };
    std::string pattern = (fs::temp_directory_path() / "kalmor-filing-login.XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    WriteText((folder / "a.txt").string(), "x");
    SaveToKalmor((folder / "a.txt").string(), ui, env);
    fs::remove_all(folder);
    EXPECT_EQ(pauses, 5);
    EXPECT_EQ(ui.Errors, std::vector<std::string>{"Kein aktuelles Login. Bitte melden Sie sich in Kalmor an."});
    EXPECT_TRUE(ui.Requests.empty());
}

// The whole way as a user goes it: kalmor-file's own dialog, typed into and
// confirmed with the mouse.
TEST_F(FilingProgram, TheFilingDialogFilesTheFileWithTheChosenProject) {
    const std::string source = Source("Offerte Schulhaus.pdf", "%PDF-1.4 Offerte");
    const fs::path targetFolder = folder_ / "Ablage";
    fs::create_directories(targetFolder);
    const std::string target = (targetFolder / "Offerte Schulhaus.pdf").string();
    bool seen = false;
    std::string projectCaption, message;
    QTimer timer;
    // SaveToKalmor blocks while a modal dialog is open, so the user's part has to run from a timer
    // inside the dialog's own event loop. The timer fires every 50 ms and does nothing until one
    // of the expected windows is the active modal one.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // A message box would wait for a user for ever. It is closed at once and its text kept, so
        // that the test goes on and can report the message at the end.
        if (auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            message = box->text().toStdString();
            box->reject();
            return;
        }
        auto* dialog = dynamic_cast<TFilingDialog*>(QApplication::activeModalWidget());
        // The timer goes on firing after the dialog was filled in; the flag keeps the typing and
        // the click to one time.
        if (!dialog || seen) return;
        seen = true;
        auto* project = dialog->findChild<QComboBox*>("cbProjekt");
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(ok->isEnabled()) << "nothing chosen yet";
        project->setFocus();
        // The Down key moves from no choice to the first project in the list, which the caption
        // check below expects to be P-4711.
        QTest::keyClick(project, Qt::Key_Down);
        projectCaption = project->currentText().toStdString();
        auto* folder = dialog->findChild<QLineEdit*>("edZielordner");
        folder->clear();
        // This folder was created above, so no question about a missing folder should come up. The
        // file name is left as the dialog proposes it, taken from the source.
        QTest::keyClicks(folder, QString::fromStdString(targetFolder.string()));
        QTest::keyClicks(dialog->findChild<QLineEdit*>("edBetreff"), "Offerte an Muster AG");
        EXPECT_EQ(dialog->findChild<QLineEdit*>("edDateiname")->text(), "Offerte Schulhaus.pdf");
        EXPECT_TRUE(ok->isEnabled());
        dialog->adjustSize();
        const char* screenshots = std::getenv("KALMOR_SCREENSHOTS");
        // A picture of the dialog is saved only when the variable is set and not empty; the checks
        // do not depend on it.
        if (screenshots && *screenshots) {
            fs::create_directories(KALMOR_SCREENSHOT_FOLDER);
            dialog->grab().save(QString(KALMOR_SCREENSHOT_FOLDER) + "/filing-dialog.png");
        }
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    timer.start(50);
    TQtFilingUi ui;
    SaveToKalmor(source, ui, Quick(program_->SocketPath()));
    timer.stop();
    ASSERT_TRUE(seen) << "the filing dialog did not open: " << message;
    EXPECT_EQ(message, "");
    // rfind with position 0 looks at the start of the text only. The blank after the number keeps
    // a longer number such as P-47110 from matching.
    EXPECT_EQ(projectCaption.rfind("P-4711 ", 0), 0u) << projectCaption;
    EXPECT_EQ(ReadText(target), "%PDF-1.4 Offerte");
    // The dialog was confirmed without asking for a move, so the source has to stay.
    EXPECT_TRUE(fs::exists(source));
    const TRemote activity = Activity("Offerte an Muster AG");
    ASSERT_TRUE(activity.Assigned());
    EXPECT_EQ(IdOf(activity.EvalObject("projekt")), IdOf(Projekt()));
    // No address was chosen in the dialog; it comes from the project's customer.
    EXPECT_EQ(IdOf(activity.EvalObject("adresseintrag")), IdOf(Firma("Muster AG")));
    EXPECT_EQ(activity.EvalAsString("pfad"), target);
}

// The program file itself: the entry's switches and its usage.
TEST(FilingCommand, RegisterAndUnregisterWriteAndRemoveTheEntry) {
    TProgramHome home;
    const std::string data = home.Path() + "/data";
    const test::TRun registered = home.Run({"--register"}, "", {}, KALMOR_FILE_PROGRAM);
    EXPECT_EQ(registered.Code, 0) << registered.Output;
    const std::string entry = ReadText(data + "/kio/servicemenus/kalmor-file.desktop");
    // Compares with the plain path between quotes, which holds as long as the program's path has
    // no character that QuotedExecArgument escapes.
    EXPECT_NE(entry.find(std::string("Exec=\"") + KALMOR_FILE_PROGRAM + "\" %f"), std::string::npos) << entry;
    EXPECT_TRUE(fs::exists(data + "/applications/kalmor-file.desktop"));
    const test::TRun removed = home.Run({"--unregister"}, "", {}, KALMOR_FILE_PROGRAM);
    EXPECT_EQ(removed.Code, 0) << removed.Output;
    EXPECT_FALSE(fs::exists(data + "/applications/kalmor-file.desktop"));
    // Only the files are removed; the folder stays, since other programs may keep their entries in
    // it.
    EXPECT_TRUE(fs::is_directory(data + "/applications"));
    // Without an argument the program prints its usage and ends with 2, which sets a wrong call
    // apart from a failed registration, which ends with 1.
    const test::TRun usage = home.Run({}, "", {}, KALMOR_FILE_PROGRAM);
    EXPECT_EQ(usage.Code, 2);
    EXPECT_NE(usage.Output.find("usage: kalmor-file"), std::string::npos) << usage.Output;
}

}  // namespace
}  // namespace kalmor::filing
