// The activity form: the calendar slot ("ganzer Tag", "bis"), where a chosen
// document goes (kept relative inside the document folder, copied after the
// questions outside it, refused when its name would leave the folder),
// opening it under right kind 18, and the activity type form.
#include "gui/business/activities/frmAktivitaet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/dbmQorU.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "foundation/AbstractGui.h"
#include "gui/business/activities/AktivitaetRules.h"
#include "gui/business/activities/tests/BusinessFormSpace.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLinkEdit.h"
#include "kern/KernMultiLink.h"
#include "gui/controls/KernLabel.h"
#include "gui/platform/QtToolkit.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

namespace fs = std::filesystem;

// Records the messages and the file dialog's title, answers the file dialog
// with Chosen (empty: cancelled) and every question with Answer.
class AnsweringGui : public TDummyGuiHelper {
public:
    // Any box that is not a yes/no question is answered with Ok, but its text is recorded as well,
    // so a test that expects empty Messages also rules out plain notices.
    TMsgAnswer MsgBox(const std::string& text, const std::string&, TMsgStyle style) override {
        Messages.push_back(text);
        return style.Buttons == TMsgButtons::YesNo ? Answer : TMsgAnswer::Ok;
    }
    bool SelectFile(const std::string& title, const std::string& folder, std::string& fileName,
                    const std::string&) override {
        Titles.push_back(title);
        Folders.push_back(folder);
        // The title and the folder are recorded before this, so a cancelled dialog still counts as
        // shown. On cancel fileName keeps the value it came with.
        if (Chosen.empty()) return false;
        fileName = Chosen;
        return true;
    }
    std::vector<std::string> Messages, Titles, Folders;
    std::string Chosen;
    TMsgAnswer Answer = TMsgAnswer::Yes;
};

// Missing parent folders are created and an existing file is replaced. The stream is a temporary,
// so the file is closed and complete when the function returns.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A file that cannot be opened reads as an empty string, so a comparison with real content also
// shows that the file exists.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ActivityForms : public BusinessFormSpace {
protected:
    void SetUp() override {
        BusinessFormSpace::SetUp();
        // The interface pointer handed to SetGuiHelper takes the helper over; the raw pointer is
        // kept only to set answers and read the records, and must not be deleted here.
        gui = new AnsweringGui;
        SetGuiHelper(InterfacePtr<IGuiHelper>(gui));
        // The process id in the name keeps test processes running at the same time apart. Whatever
        // an earlier process with the same id left behind is removed before the folder is built.
        folder = fs::temp_directory_path() / ("kalmor-aktivitaet-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "ablage");
        // These three hooks are static and shared by all activity forms, so a test that replaces
        // one would affect later tests; TearDown puts the saved ones back.
        savedOpen = TfrmAktivitaet::OpenDocument();
        savedAddress = TfrmAktivitaet::ChooseAddress();
        savedOrdner = TfrmAktivitaet::ChooseOrdner();
        TfrmAktivitaet::OpenDocument() = [this](const std::string& path, bool edit) {
            // Both the path and the mode end up in one string, so a document opened for editing
            // cannot pass for one that was only opened.
            opened.push_back(path + (edit ? " (edit)" : ""));
        };
    }
    void TearDown() override {
        // The base fixture is torn down first, while this fixture's hooks and folder still exist.
        // Restoring the hooks afterwards also matters because some tests set lambdas that refer to
        // their own local variables.
        BusinessFormSpace::TearDown();
        TfrmAktivitaet::OpenDocument() = savedOpen;
        TfrmAktivitaet::ChooseAddress() = savedAddress;
        TfrmAktivitaet::ChooseOrdner() = savedOrdner;
        fs::remove_all(folder);
    }
    // Kind 2 is the right that refusedWrite takes away, whatever the test space would allow. Kind
    // 18 depends on mayOpen alone, and all other kinds keep the answer passed in.
    bool Allowed(int kind, bool allowed) override {
        if (kind == 2 && refusedWrite) return false;
        return kind == 18 ? mayOpen : allowed;
    }
    void CloseForms() override { form.reset(); }
    TAktivitaet* Aktivitaet(const std::string& titel = "Besprechung") {
        auto* aktivitaet = space->New<TAktivitaet>("Aktivitaet");
        aktivitaet->TitelMember()->SetAsString(titel);
        // Each activity gets the folder "ablage" as its document folder; tests of a missing folder
        // overwrite this value afterwards.
        aktivitaet->xDokPfadMember()->SetAsString((folder / "ablage").string());
        return aktivitaet;
    }
    // Replaces the form of an earlier call, so a reference returned before is no longer valid.
    // Tests that open a form in a loop therefore take the new reference in each round.
    TfrmAktivitaet& Open(TKernObject* root) {
        form.reset(TfrmBase::Create<TfrmAktivitaet>());
        form->SetRootObject(root);
        form->show();
        Round();
        return *form;
    }
    // Types as a user would: selecting everything first makes the keys replace the old text, and
    // moving the focus to the date field makes the edit take its value over. It works on the
    // fixture's form, so Open has to come first, and the edit has to be another one than edtDatum.
    void Type(TKernEdit* edit, const std::string& text) {
        edit->setFocus();
        Round();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
        form->edtDatum->setFocus();
        Round();
    }
    // A missing path and an empty one both give "", so the tests that expect "" accept either.
    static std::string Pfad(TAktivitaet* aktivitaet) {
        return aktivitaet->PfadMember()->IsNull() ? std::string() : aktivitaet->PfadMember()->GetAsString();
    }
    static std::string Clock(TDateTime value) {
        // The hour has no leading zero but the minute has, so half past six is "6:30" and eight
        // o'clock "8:00".
        const TimeParts time = DecodeTime(value);
        return std::to_string(time.Hour) + ":" + (time.Minute < 10 ? "0" : "") + std::to_string(time.Minute);
    }

    bool mayOpen = true;
    // Changed in the middle of a test to show the same open form with and without the right.
    bool refusedWrite = false;
    TfrmAktivitaet::TOpenDocument savedOpen;
    TfrmAktivitaet::TChooseAddress savedAddress;
    TfrmAktivitaet::TChooseOrdner savedOrdner;
    AnsweringGui* gui = nullptr;
    fs::path folder;
    std::vector<std::string> opened;
    std::unique_ptr<TfrmAktivitaet> form;
};

TEST_F(ActivityForms, LeavingTheWholeDayStartsAtEightForAnHourAndAnEarlierEndMovesTheStart) {
    TAktivitaet* aktivitaet = Aktivitaet();
    TfrmAktivitaet& f = Open(aktivitaet);
    // A new activity has no duration yet, and that is what whole day means: the box is checked,
    // the start is locked and the end is empty.
    EXPECT_TRUE(f.chkGanzerTag->isChecked());
    EXPECT_TRUE(f.edtKalenderVon->isReadOnly());
    EXPECT_EQ(f.edtKalenderBis->Text(), "");

    f.chkGanzerTag->click();
    Round();
    EXPECT_EQ(Clock(aktivitaet->KalenderVonMember()->GetAsDateTime()), "8:00");
    EXPECT_EQ(aktivitaet->KalenderDauerMember()->GetAsInteger(), 60);
    EXPECT_FALSE(f.chkGanzerTag->isChecked());
    EXPECT_FALSE(f.edtKalenderVon->isReadOnly());
    EXPECT_EQ(f.edtKalenderBis->Text(), "9:00");

    // 7:30 lies before the start at 8:00, so the hour's duration is kept and the start moves to
    // 7:30 less 60 minutes, which is 6:30.
    Type(f.edtKalenderBis, "07:30");
    EXPECT_EQ(Clock(aktivitaet->KalenderVonMember()->GetAsDateTime()), "6:30");
    EXPECT_EQ(aktivitaet->KalenderDauerMember()->GetAsInteger(), 60);
    EXPECT_EQ(f.edtKalenderBis->Text(), "7:30");

    // An end equal to the start gives a duration of 0, which is a value and not null, so the
    // activity does not turn into a whole-day one.
    Type(f.edtKalenderBis, "06:30");
    EXPECT_FALSE(aktivitaet->KalenderDauerMember()->IsNull());
    EXPECT_EQ(aktivitaet->KalenderDauerMember()->GetAsInteger(), 0);
    EXPECT_FALSE(f.chkGanzerTag->isChecked());

    // Going back to the whole day removes the duration but keeps the start at 6:30.
    f.chkGanzerTag->click();
    Round();
    EXPECT_TRUE(aktivitaet->KalenderDauerMember()->IsNull());
    EXPECT_EQ(Clock(aktivitaet->KalenderVonMember()->GetAsDateTime()), "6:30");
    EXPECT_EQ(f.edtKalenderBis->Text(), "");
}

TEST_F(ActivityForms, TheEndTimeSetsTheDurationOrMovesTheStart) {
    struct Case {
        int startMinutes;  // below 0: no start
        int duration;      // below 0: whole day
        const char* end;
        const char* start;
        int durationAfter;  // below 0: whole day
    };
    // With a start at 9:00 and 30 minutes, an end at 10:15 gives 75 minutes and an end at 9:00
    // gives 0. An end at 8:00 keeps the 30 minutes and moves the start to 7:30. For a whole day
    // there is no duration to subtract, so the start becomes the end itself, 8:00. An empty end
    // changes nothing.
    const Case cases[] = {
        {9 * 60, 30, "10:15", "9:00", 75},
        {9 * 60, 30, "9:00", "9:00", 0},
        {9 * 60, 30, "8:00", "7:30", 30},
        {9 * 60, -1, "8:00", "8:00", -1},
        {9 * 60, 30, "", "9:00", 30},
    };
    for (const Case& c : cases) {
        TAktivitaet* aktivitaet = Aktivitaet();
        // A time is a fraction of a day: 9:00 is 540 of 1440 minutes, or 0.375.
        aktivitaet->KalenderVonMember()->SetAsDateTime(c.startMinutes / (24.0 * 60));
        if (c.duration >= 0) aktivitaet->KalenderDauerMember()->SetAsInteger(c.duration);
        // The rule is called directly, without a form, so the cases do not depend on focus or
        // typing. The end text is attached to each expectation to tell which case failed.
        SetKalenderBis(aktivitaet, c.end);
        EXPECT_EQ(Clock(aktivitaet->KalenderVonMember()->GetAsDateTime()), c.start) << c.end;
        if (c.durationAfter < 0) EXPECT_TRUE(aktivitaet->KalenderDauerMember()->IsNull()) << c.end;
        else EXPECT_EQ(aktivitaet->KalenderDauerMember()->GetAsInteger(), c.durationAfter) << c.end;
    }
}

TEST_F(ActivityForms, AFileInsideTheDocumentFolderIsKeptRelativeAndNothingIsCopied) {
    WriteFile(folder / "ablage" / "briefe" / "offerte.txt", "inside");
    TAktivitaet* aktivitaet = Aktivitaet();
    TfrmAktivitaet& f = Open(aktivitaet);
    // The chosen file lies in a subfolder, so the kept path has to hold the subfolder too and not
    // just the file name.
    gui->Chosen = (folder / "ablage" / "briefe" / "offerte.txt").string();
    f.edtPfadButtonClick();
    EXPECT_EQ(Pfad(aktivitaet), "briefe/offerte.txt");
    EXPECT_EQ(gui->Titles, std::vector<std::string>{"Dokument auswählen"});
    EXPECT_EQ(gui->Folders.front(), (folder / "ablage").string());
    EXPECT_TRUE(gui->Messages.empty());
    // A copy would have landed directly in the document folder, as it does for files from outside.
    EXPECT_FALSE(fs::exists(folder / "ablage" / "offerte.txt"));
}

TEST_F(ActivityForms, AFileOutsideIsCopiedIntoTheFolderAndReplacesAFileOnlyAfterYes) {
    WriteFile(folder / "aussen" / "vertrag.txt", "neu");
    WriteFile(folder / "ablage" / "vertrag.txt", "alt");
    struct Case {
        TMsgAnswer answer;
        const char* content;
        const char* pfad;
    };
    // The order of the cases matters: No comes first and must leave "alt" in place, while Yes
    // replaces the file for good. The other way round, the No case would find "neu".
    for (const Case& c : {Case{TMsgAnswer::No, "alt", ""}, Case{TMsgAnswer::Yes, "neu", "vertrag.txt"}}) {
        TAktivitaet* aktivitaet = Aktivitaet();
        TfrmAktivitaet& f = Open(aktivitaet);
        gui->Messages.clear();
        gui->Answer = c.answer;
        gui->Chosen = (folder / "aussen" / "vertrag.txt").string();
        f.edtPfadButtonClick();
        EXPECT_EQ(gui->Messages,
                  std::vector<std::string>{"Das File vertrag.txt existiert bereits. Soll es überschrieben werden ?"});
        EXPECT_EQ(ReadFile(folder / "ablage" / "vertrag.txt"), c.content);
        // After No the activity has no path either; the existing file of the same name is not
        // linked in its place.
        EXPECT_EQ(Pfad(aktivitaet), c.pfad);
    }
}

TEST_F(ActivityForms, AMissingDocumentFolderIsCreatedOnlyAfterYes) {
    WriteFile(folder / "aussen" / "notiz.txt", "x");
    // No has to come first again: after Yes the folder exists, and the question would not be asked
    // any more.
    for (TMsgAnswer answer : {TMsgAnswer::No, TMsgAnswer::Yes}) {
        TAktivitaet* aktivitaet = Aktivitaet();
        aktivitaet->xDokPfadMember()->SetAsString((folder / "neu").string());
        TfrmAktivitaet& f = Open(aktivitaet);
        gui->Messages.clear();
        gui->Answer = answer;
        gui->Chosen = (folder / "aussen" / "notiz.txt").string();
        f.edtPfadButtonClick();
        // Stops the test here if there is no message, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(gui->Messages.size(), 1u);
        EXPECT_EQ(gui->Messages.front(), "Das Verzeichnis " + (folder / "neu").string() +
                                             "/ existiert noch nicht.\nMöchten Sie dieses Verzeichnis erstellen?");
        // One expectation covers both rounds: the file is there exactly when the answer was Yes.
        EXPECT_EQ(fs::exists(folder / "neu" / "notiz.txt"), answer == TMsgAnswer::Yes);
    }
}

TEST_F(ActivityForms, ADocumentNameThatWouldLeaveTheFolderIsRefused) {
    WriteFile(folder / "aussen" / "geheim.txt", "geheim");
    WriteFile(folder / "aussen" / "brief.txt", "brief");
    // A link in the folder that leads out of it: neither kept as a document
    // of the folder nor written through.
    fs::create_directory_symlink(folder / "aussen", folder / "ablage" / "link");
    // The link has the name of a harmless file outside, brief.txt, but points to geheim.txt.
    // Copying brief.txt into the folder would follow the link and overwrite geheim.txt.
    fs::create_symlink(folder / "aussen" / "geheim.txt", folder / "ablage" / "brief.txt");
    const std::string base = (folder / "ablage").string();
    // By its text this path lies inside the document folder, but the directory link leads out of
    // it, so it must not be kept as a relative path.
    EXPECT_EQ(PlanDokumentZiel(base, (folder / "ablage" / "link" / "geheim.txt").string()).Art, TDokumentZiel::Verweigert);
    EXPECT_EQ(PlanDokumentZiel(base, (folder / "aussen" / "brief.txt").string()).Art, TDokumentZiel::Verweigert);
    // The root has no file name that could be used for a copy.
    EXPECT_EQ(PlanDokumentZiel(base, "/").Art, TDokumentZiel::Verweigert);
    // The counter-check: geheim.txt itself may be copied, since nothing in the folder has that
    // name. The refusals above thus come from the links and not from the source folder.
    const TDokumentZiel copy = PlanDokumentZiel(base, (folder / "aussen" / "geheim.txt").string());
    EXPECT_EQ(copy.Art, TDokumentZiel::Kopie);
    EXPECT_EQ(copy.Ziel, base + "/geheim.txt");

    TAktivitaet* aktivitaet = Aktivitaet();
    TfrmAktivitaet& f = Open(aktivitaet);
    // Answer is still Yes, so it is not a declined question that prevents the copy.
    gui->Chosen = (folder / "aussen" / "brief.txt").string();
    std::string refused;
    try {
        f.edtPfadButtonClick();
    } catch (const std::exception& error) {
        refused = error.what();
    }
    // If nothing is thrown, refused stays empty and this fails, so the refusal has to come as an
    // exception with this text.
    EXPECT_NE(refused.find("kann nicht in den Ordner"), std::string::npos) << refused;
    // The content of the link's target shows that nothing was written through the link.
    EXPECT_EQ(ReadFile(folder / "aussen" / "geheim.txt"), "geheim");
    EXPECT_EQ(Pfad(aktivitaet), "");
}

TEST_F(ActivityForms, OpeningTheDocumentNeedsRightKind18) {
    WriteFile(folder / "ablage" / "protokoll.txt", "p");
    TAktivitaet* aktivitaet = Aktivitaet();
    aktivitaet->PfadMember()->SetAsString("protokoll.txt");
    TfrmAktivitaet& f = Open(aktivitaet);
    // The activity already has a document here, but the edit button still does not show.
    EXPECT_FALSE(f.btnBearbeiten->isVisible());
    // The right is withdrawn after the form is open, so the click itself has to check it.
    mayOpen = false;
    f.btnOeffnen->click();
    EXPECT_EQ(gui->Messages, std::vector<std::string>{"Sie haben keine Berechtigung, das Dokument dieser Aktivität zu öffnen"});
    EXPECT_TRUE(opened.empty());
    mayOpen = true;
    gui->Messages.clear();
    f.btnOeffnen->click();
    EXPECT_TRUE(gui->Messages.empty());
    // The stored relative path is joined with the document folder, and the missing " (edit)" shows
    // that the document is opened without editing.
    EXPECT_EQ(opened, std::vector<std::string>{(folder / "ablage" / "protokoll.txt").string()});
}

TEST_F(ActivityForms, TheContactAndFurtherEntriesComeFromTheSearchAndAFolderUnderTheWriteRight) {
    auto* firma = space->New<TFirma>("Firma");
    firma->NameMember()->SetAsString("Muster AG");
    auto* person = space->New<TPerson>("Person");
    person->NameMember()->SetAsString("Meier");
    auto* ordner = space->New<TOrdner>("Ordner");
    ordner->TypesMember()->SetAsString("Person,Firma");
    ordner->Add(person);
    ordner->Add(firma);
    std::vector<std::string> captions;
    // The chooser has two uses. With a target list it adds the person to that list and returns
    // null; without one it returns the chosen company for the single contact link.
    TfrmAktivitaet::ChooseAddress() = [&](const std::string& caption, TKernMultiLink* into) -> TKernObject* {
        captions.push_back(caption);
        if (into) into->AddKernObject(person);
        return into ? nullptr : firma;
    };
    TfrmAktivitaet::ChooseOrdner() = [&](QWidget*) -> TKernObject* { return ordner; };
    TAktivitaet* aktivitaet = Aktivitaet();
    TfrmAktivitaet& f = Open(aktivitaet);
    f.edtKontaktButtonClick();
    EXPECT_EQ(aktivitaet->adresseintragObject(), firma);
    f.btnWeitereAdressenClick();
    EXPECT_EQ(aktivitaet->eintraegeMember()->Count(), 1);
    f.btnObjekteAusOrdnerClick();
    // The folder holds the person and the company, but the person is already linked from the step
    // before. The count therefore rises from 1 to 2 and not to 3.
    EXPECT_EQ(aktivitaet->eintraegeMember()->Count(), 2);
    EXPECT_EQ(captions, (std::vector<std::string>{"Kontaktadresse auswählen", "Adressen auswählen"}));
    f.btnKontaktEntfernen->click();
    EXPECT_EQ(aktivitaet->adresseintragObject(), nullptr);

    // The contact was removed just before, so it would have to be set again if the button still
    // worked. The captions staying at 2 shows that the search was not even called.
    refusedWrite = true;
    QTest::mouseClick(f.edtKontakt->SelectButton(), Qt::LeftButton);
    EXPECT_EQ(aktivitaet->adresseintragObject(), nullptr);
    EXPECT_EQ(captions.size(), 2u);
}

TEST_F(ActivityForms, TheLinkFieldsChooseAmongTheirLookupsAndWriteOnlyUnderTheWriteRight) {
    // Telefon is created before Brief, yet the expected list has Brief first, so the order of
    // creation is not what the drop-down shows.
    Typ("Telefon");
    TAktivitaetsTyp* brief = Typ("Brief");
    // Phase 20 is inactive and phase 30 belongs to the other project, which leaves 10 as the one
    // phase on offer.
    TProjekt* offen = Projekt("P-1", true, {{"10", true}, {"20", false}});
    Projekt("P-2", false, {{"30", true}});
    user->NameMember()->SetAsString("Keller");
    user->AktivMember()->SetAsBoolean(true);
    // An inactive employee, who must be missing from both employee combos.
    auto* weg = space->New<TProjektbearbeiter>("Projektbearbeiter");
    weg->NameMember()->SetAsString("Ausgetreten");
    weg->AktivMember()->SetAsBoolean(false);
    space->System()->UpdateDatabase();
    TAktivitaet* aktivitaet = Aktivitaet();
    aktivitaet->SetprojektObject(offen);
    TfrmAktivitaet& f = Open(aktivitaet);
    // Every type; of the phases and employees only the active ones, the
    // phases those of the activity's project.
    const std::pair<TKernCombo*, std::vector<std::string>> cases[] = {
        {f.cbxTyp, {"Brief", "Telefon"}},
        {f.cbxPhase, {"10"}},
        {f.cbxErfasser, {user->GetStringRepresentation(1)}},
        {f.cbxZustaendig, {user->GetStringRepresentation(1)}},
    };
    for (const auto& [combo, offered] : cases) EXPECT_EQ(Offered(combo), offered) << combo->objectName().toStdString();

    // Typed letters search the drop-down, Enter writes the link.
    f.cbxTyp->setFocus();
    // Ctrl+Down opens the drop-down; the letters then move to the matching entry, and nothing is
    // written to the activity until Enter.
    QTest::keyClick(f.cbxTyp, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClicks(f.cbxTyp, "Br");
    QTest::keyClick(f.cbxTyp, Qt::Key_Return);
    Round();
    EXPECT_EQ(aktivitaet->typObject(), brief);
    EXPECT_EQ(f.cbxTyp->text().toStdString(), "Brief");

    // Without the write right the combo neither opens nor writes.
    refusedWrite = true;
    // Lets the open form take notice of the withdrawn right before any key is sent.
    Round();
    f.cbxZustaendig->setFocus();
    QTest::keyClick(f.cbxZustaendig, Qt::Key_Down, Qt::ControlModifier);
    // K is the first letter of the one active employee's name, so the keys follow the same pattern
    // as the successful choice above.
    QTest::keyClick(f.cbxZustaendig, Qt::Key_K);
    QTest::keyClick(f.cbxZustaendig, Qt::Key_Return);
    Round();
    // The drop-down window may not exist at all, so the pointer is tested before its visibility.
    EXPECT_FALSE(f.cbxZustaendig->DropDownWindow() && f.cbxZustaendig->DropDownWindow()->isVisible());
    EXPECT_EQ(aktivitaet->zustaendigObject(), nullptr);
}

TEST_F(ActivityForms, TheActivityAndTheTypeHaveTheirDetailForms) {
    TFormProvider& provider = MainFormProvider();
    // The forms are looked up by the class of the object alone, without an instance, so this
    // checks that each class has its form registered.
    EXPECT_EQ(provider.FindFormClass(nullptr, TAktivitaet::StaticClass(), false).Class, TfrmAktivitaet::StaticClass());
    EXPECT_EQ(provider.FindFormClass(nullptr, TAktivitaetsTyp::StaticClass(), false).Class,
              TfrmAktivitaetsTyp::StaticClass());
    auto* typ = space->New<TAktivitaetsTyp>("AktivitaetsTyp");
    typ->BezeichnungMember()->SetAsString("Telefon");
    // This form is held by the test itself and not by the fixture's form member, so it is
    // destroyed when the test body ends, before TearDown.
    std::unique_ptr<TfrmAktivitaetsTyp> typForm(TfrmBase::Create<TfrmAktivitaetsTyp>());
    typForm->SetRootObject(typ);
    typForm->show();
    Round();
    EXPECT_EQ(typForm->edtBezeichnung->Text(), "Telefon");
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(ActivityForms, Screenshot) {
    WriteFile(folder / "ablage" / "offerte.txt", "inside");
    TAktivitaet* aktivitaet = Aktivitaet("Offerte besprechen");
    // Fixed dates keep the picture the same from one run to the next.
    aktivitaet->DatumMember()->SetAsDate(EncodeDate(2026, 12, 17));
    aktivitaet->TerminMember()->SetAsDate(EncodeDate(2026, 12, 22));
    aktivitaet->TextMember()->SetStringRepresentation(1, "Offerte für den Umbau besprochen, Änderungen bis Montag.");
    aktivitaet->PfadMember()->SetAsString("offerte.txt");
    aktivitaet->KalenderVonMember()->SetAsDateTime(EncodeTime(14, 0, 0, 0));
    aktivitaet->KalenderDauerMember()->SetAsInteger(90);
    auto* firma = space->New<TFirma>("Firma");
    firma->NameMember()->SetAsString("Holzbau Brunner AG");
    aktivitaet->SetadresseintragObject(firma);
    auto* typ = space->New<TAktivitaetsTyp>("AktivitaetsTyp");
    typ->BezeichnungMember()->SetAsString("Besprechung");
    aktivitaet->SettypObject(typ);
    TProjekt* projekt = Projekt("2026-014", true, {{"SIA 31", true}});
    projekt->BeschriebMember()->SetAsString("Schulhaus Wiesental");
    aktivitaet->SetprojektObject(projekt);
    // The project was created with a single phase, so index 0 is that phase.
    aktivitaet->SetphaseObject(static_cast<TProjektPhase*>(projekt->AllePhasenMember()->GetKernObject(0)));
    user->NameMember()->SetAsString("Anna Keller");
    aktivitaet->SeterfasserObject(user);
    aktivitaet->SetzustaendigObject(user);
    aktivitaet->KontaktArtMember()->SetAsInteger(3);
    aktivitaet->PrioritaetMember()->SetAsInteger(1);
    TfrmAktivitaet& f = Open(aktivitaet);
    f.resize(760, 560);
    Round();
    EXPECT_EQ(f.edtPfad->Text(), "offerte.txt");
    EXPECT_EQ(f.lblDokPfad->Text(), (folder / "ablage").string());
    // The stored numbers 3 and 1 have to appear as their words, not as digits.
    EXPECT_EQ(f.cbxKontaktArt->text().toStdString(), "Vor Ort");
    EXPECT_EQ(f.cbxPrioritaet->text().toStdString(), "normal");
    // An unexposed window may not have been painted yet, so the test stops instead of saving an
    // empty picture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "activity-form"));
    f.PageControl->setCurrentWidget(f.tabZusatzfelder);
    Round();
    // 14:00 plus the 90 minutes set above.
    EXPECT_EQ(f.edtKalenderBis->Text(), "15:30");
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "activity-form-calendar"));
}
#endif

}  // namespace
}  // namespace kalmor::test
