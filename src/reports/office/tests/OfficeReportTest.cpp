// The run of an Office report: the filled document, the records of the
// document (notes and file documents, activities), the rollback of a failed
// run, the run variables and the hook scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "business/common/DocStore.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "reports/office/OfficeTemplate.h"
#include "reports/service/ReportManager.h"
#include "reports/tests/OfficePackages.h"
#include "reports/tests/ReportSpace.h"
#include "testing/base/Messages.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Replaces the office hooks by recorders, so a run needs neither an office program nor a printer.
// A test builds a root object and a template file, runs a report made by Report, and then checks
// the written package, the records in the space and what the hooks noted.
struct OfficeReport : ::testing::Test {
    ReportSpace r;
    TestDir dir;
    std::vector<std::pair<std::string, bool>> variables;  // name, set (false: reset to nil)
    std::vector<TOfficeMacroCall> calls;
    // Maps a macro's name to its result. A name that is not entered answers nullopt, which stands
    // for a script without that function.
    std::map<std::string, std::optional<bool>> answers;
    std::vector<std::string> printed;

    void SetUp() override {
        TOfficeReports office;
        // Only the name and whether an element was given are kept, so a variable published without
        // an element looks the same as one that is reset.
        office.SetVariable = [this](const std::string& name, TKernElement* element, const std::string&) {
            variables.emplace_back(name, element != nullptr);
        };
        office.RunMacro = [this](const TOfficeMacroCall& call) -> std::optional<bool> {
            calls.push_back(call);
            auto answer = answers.find(call.Function);
            return answer == answers.end() ? std::nullopt : answer->second;
        };
        // Notes the path only; nothing is printed.
        office.PrintDocument = [this](const std::string& path) { printed.push_back(path); };
        SetOfficeReports(office);
    }
    // The hooks capture this fixture, so they are removed before it is destroyed. Otherwise a
    // later run would call into a dead object.
    void TearDown() override { SetOfficeReports({}); }

    // Creates a further property object in the space's system with each call; the runs read their
    // switches from there.
    void Setting(const std::string& name, bool value) {
        auto* setting = static_cast<TBooleanProperty*>(r.space.System()->CreateNewObjectByExpressionName("BooleanProperty"));
        setting->PropertyNameMember()->SetAsString(name);
        setting->PropertyValueMember()->SetAsBoolean(value);
    }
    TProjekt* Project(const std::string& code) {
        auto* p = r.space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        return p;
    }
    // The stream is a temporary that closes at the end of its statement, so the package is
    // completely on disk when the path is returned. Binary mode keeps the zip bytes unchanged.
    std::string Template(const std::string& name, const std::map<std::string, std::string>& parts) {
        const std::string path = dir.File(name);
        std::ofstream(path, std::ios::binary) << WritePackage(parts);
        return path;
    }
    // The title "Brief" matters to the tests, since it stands in when no subject is set. The save
    // path may be given without an extension; the run adds the one that fits the template.
    std::unique_ptr<TExtReport> Report(TKernObject* root, const std::string& templatePath, const std::string& save) {
        std::unique_ptr<TExtReport> report = TExtReport::Create(root, nullptr, nullptr);
        report->TemplatePath = templatePath;
        report->SavePath = save;
        report->ShowApplication = false;
        report->SetTitle("Brief");
        return report;
    }
    // Counts all objects of the class in the system, so a test that runs several reports has to
    // compare with an earlier count.
    int Count(const std::string& className) {
        return r.space.System()->GetClassByExpressionName(className)->Count();
    }
    static std::string DocumentPart(const std::string& path) {
        return office::ReadPackageFile(path).Parts.at("word/document.xml");
    }
};

TEST_F(OfficeReport, AMissingTemplateAndAnUnknownTypeAreRefusedBeforeAnythingIsWritten) {
    std::unique_ptr<TExtReport> report = Report(Project("P-1"), dir.File("fehlt.dotx"), "");
    EXPECT_EQ(MessageOf([&] { report->Run(); }), "Vorlagedatei '" + dir.File("fehlt.dotx") + "' existiert nicht.");
    const std::string binary = dir.File("alt.dot");
    // This file exists, so the run passes the existence check and fails on the type. The extension
    // .dot is what the message names.
    std::ofstream(binary) << "\xd0\xcf\x11\xe0";
    report = Report(Project("P-1"), binary, dir.File("brief.doc"));
    EXPECT_EQ(MessageOf([&] { report->Run(); }), "Unbekannter Vorlagentyp .dot für Office Bericht");
    EXPECT_FALSE(std::filesystem::exists(dir.File("brief.doc")));
}

TEST_F(OfficeReport, AFilledDocumentHoldsTheValuesInTheRunsAndRowsOfItsTemplate) {
    TProjekt* project = Project("P-7");
    project->BemerkungMember()->SetStringRepresentation(1, "Umbau & Sanierung");
    // The placeholder %code% is split over two runs, of which only the first is bold. Its value
    // has to land in the run where it begins and keep that formatting, while the rest of the
    // second run stays in place.
    const std::string path = Template("offerte.dotm", WordTemplate(
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Projekt %co</w:t></w:r><w:r><w:t>de%: %bemerkung%</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>Betreff: %betreff% / %kommentar% / %gibtsnicht%</w:t></w:r></w:p>",
        true));
    std::unique_ptr<TExtReport> report = Report(project, path, dir.File("ausgabe/%code%"));
    report->SetSavePattern(dir.File("ausgabe/%code%"));
    report->SetBetreff("Offerte Umbau");
    report->SetKommentar("Bitte prüfen");
    report->ShowApplication = false;
    report->Run();
    // The pattern's %code% becomes P-7 and the .dotm template yields a .docx. The test does not
    // create the folder "ausgabe", so the run must.
    EXPECT_EQ(report->SavePath, dir.File("ausgabe/P-7.docx"));
    const std::string xml = DocumentPart(report->SavePath);
    EXPECT_NE(xml.find("<w:b/></w:rPr><w:t xml:space=\"preserve\">Projekt P-7</w:t>"), std::string::npos) << xml;
    // The ampersand of the value must be escaped, or the document would no longer be valid XML.
    EXPECT_NE(xml.find(": Umbau &amp; Sanierung"), std::string::npos) << xml;
    // An unknown placeholder does not stop the run; it leaves an error text with its name in the
    // document.
    EXPECT_NE(xml.find("Betreff: Offerte Umbau / Bitte prüfen / Fehler: gibtsnicht"), std::string::npos) << xml;
    office::TPackage written = office::ReadPackageFile(report->SavePath);
    // A .docx is the macro-free format, so the macro part must not be carried over from the
    // template.
    EXPECT_FALSE(written.Has("word/vbaProject.bin"));
    EXPECT_NE(written.Parts.at("docProps/core.xml").find("<dc:title>Offerte Umbau</dc:title>"), std::string::npos);
    // The run published its variables and reset them at the end.
    ASSERT_EQ(variables.size(), 8u);
    EXPECT_EQ(variables[0], std::make_pair(std::string("rootObj"), true));
    EXPECT_EQ(variables[1], std::make_pair(std::string("optArg"), false)) << "no address";
    // The first four calls publish the variables and the last four reset them, which makes eight.
    for (size_t i = 4; i < 8; ++i) EXPECT_FALSE(variables[i].second) << variables[i].first;
    EXPECT_TRUE(calls.empty()) << "no script beside the template";
}

TEST_F(OfficeReport, NotesForEveryEntryOfAContainerRootShareOneFileDocument) {
    // With this setting on, the notes refer to a file document; the tests below that turn it off
    // get an activity instead.
    Setting("UseWordFiledokNotizen", true);
    auto* folder = r.space.New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Projekt");
    for (const char* code : {"P-1", "P-2", "P-3"}) folder->Add(Project(code));
    const std::string path = Template("brief.dotx", WordTemplate("<w:p><w:r><w:t>%betreff%</w:t></w:r></w:p>", false));
    std::unique_ptr<TExtReport> report = Report(folder, path, dir.File("brief"));
    report->SetBetreff("Rundschreiben");
    report->SetKommentar("an alle");
    report->LinkToRoot = true;
    // MakeDokument stays off. The file document is therefore reached through the notes only, and
    // the entries get no link of their own.
    report->MakeNotiz = true;
    report->Run();
    ASSERT_EQ(Count("Notiz"), 3);
    ASSERT_EQ(Count("FileDok"), 1);
    auto* dok = dynamic_cast<TFileDok*>(r.space.System()->GetClassByExpressionName("FileDok")->GetKernObject(0));
    EXPECT_EQ(dok->BetreffMember()->GetAsString(), "Rundschreiben");
    EXPECT_EQ(dok->BemerkungMember()->GetStringRepresentation(1), "an alle");
    EXPECT_EQ(dok->EffPfadMember()->GetAsString(), dir.File("brief.docx"));
    // Three notes could all belong to one entry and still pass the count above. Collecting their
    // entries in a set shows that each project got its own.
    std::set<TKernObject*> entries;
    TKernObjectList* notes = r.space.System()->GetClassByExpressionName("Notiz");
    for (int i = 0; i < notes->Count(); ++i) {
        auto* note = static_cast<TNotiz*>(notes->GetKernObject(i));
        entries.insert(note->EintragObject());
        EXPECT_EQ(note->BezeichnungMember()->GetAsString(), "Rundschreiben");
        EXPECT_EQ(note->BenutzerObject(), r.user);
        EXPECT_TRUE(note->DokumenteMember()->Includes(dok));
        EXPECT_FALSE(note->EintragObject()->DokumenteMember()->Includes(dok)) << "no document link asked for";
    }
    EXPECT_EQ(entries.size(), 3u);
}

TEST_F(OfficeReport, AFailedRunDeletesItsRecordsAndResetsItsVariables) {
    struct Case {
        bool fileDokNotes;
        const char* created;
    };
    // The setting decides which kind of record a run creates, so the clean-up is checked once for
    // each kind.
    for (const Case& c : {Case{true, "FileDok"}, Case{false, "Aktivitaet"}}) {
        Setting("UseWordFiledokNotizen", c.fileDokNotes);
        // Drops what the first case recorded, so that its resets cannot satisfy the check of the
        // second.
        variables.clear();
        TProjekt* project = Project("P-9");
        // The missing template is what makes the run fail.
        std::unique_ptr<TExtReport> report = Report(project, dir.File("fehlt.dotx"), dir.File("x"));
        report->LinkToRoot = true;
        report->MakeNotiz = true;
        report->MakeDokument = true;
        const int before = Count(c.created);
        EXPECT_NE(MessageOf([&] { report->Run(); }).find("existiert nicht"), std::string::npos);
        EXPECT_EQ(Count(c.created), before) << c.created;
        EXPECT_EQ(Count("Notiz"), 0);
        // Collects the names that arrived without an element. The set ignores order and repeats,
        // so only which variables were reset is compared.
        std::set<std::string> reset;
        for (const auto& [name, set] : variables)
            if (!set) reset.insert(name);
        EXPECT_EQ(reset, (std::set<std::string>{"rootObj", "optArg", "betreff", "kommentar"}));
    }
}

TEST_F(OfficeReport, WithoutFileDocumentNotesADocumentRunMakesAnActivity) {
    Setting("UseWordFiledokNotizen", false);
    TProjekt* project = Project("P-4");
    // An empty paragraph is enough here, since only the records are of interest.
    const std::string path = Template("brief.dotx", WordTemplate("<w:p/>", false));
    std::unique_ptr<TExtReport> report = Report(project, path, dir.File("brief"));
    report->LinkToRoot = true;
    report->MakeDokument = true;
    report->SetKommentar("Text");
    report->Run();
    ASSERT_EQ(Count("Aktivitaet"), 1);
    auto* activity = static_cast<TAktivitaet*>(r.space.System()->GetClassByExpressionName("Aktivitaet")->GetKernObject(0));
    EXPECT_EQ(activity->TitelMember()->GetAsString(), "Brief") << "the report title without a subject";
    EXPECT_EQ(activity->KontaktArtMember()->GetAsInteger(), 2);
    // LinkToRoot ties the activity to the project the report was run on.
    EXPECT_EQ(activity->projektObject(), project);
    EXPECT_EQ(activity->EffPfadMember()->GetAsString(), dir.File("brief.docx"));
    EXPECT_EQ(Count("FileDok"), 0);
}

TEST_F(OfficeReport, HookScriptsBesideTheTemplateDecideWhetherAWorkbookIsKept) {
    const std::string path =
        Template("liste.xltx", ExcelTemplate({"%code%"}, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", false));
    // The script is found by the template's base name: liste.xltx goes with liste.py. Its body is
    // not executed here, because the RunMacro hook replies from answers; the file only has to
    // exist.
    std::ofstream(dir.File("liste.py")) << "def DoReport2(app, root, optarg, workbook):\n    return False\n";
    answers["DoReport2"] = false;
    std::unique_ptr<TExtReport> report = Report(Project("P-5"), path, dir.File("liste"));
    report->Run();
    // The refusal by DoReport2 ends the sequence, so DoReport is not called after it.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Function, "DoReport2");
    EXPECT_EQ(calls[0].ScriptPath, dir.File("liste.py"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("liste.xlsx"))) << "rejected: not saved";
    // The macro was given a working copy to look at, and a rejected workbook must not leave that
    // behind either.
    EXPECT_FALSE(std::filesystem::exists(calls[0].DocumentPath)) << "nor kept";

    calls.clear();
    answers.clear();  // no DoReport2, no DoReport: the workbook is used
    report = Report(Project("P-5"), path, dir.File("liste"));
    // Printing goes through the PrintDocument hook, which is why exactly one path is expected in
    // printed.
    report->PrintFlag = true;
    report->Run();
    EXPECT_EQ(calls.size(), 2u) << "DoReport2, then DoReport";
    EXPECT_TRUE(std::filesystem::exists(dir.File("liste.xlsx")));
    ASSERT_EQ(printed.size(), 1u);
    // The template's cell pointed to shared string 0, "%code%". The filled value is looked for in
    // the sheet part itself.
    const std::string sheet = office::ReadPackageFile(dir.File("liste.xlsx")).Parts.at("xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find(">P-5<"), std::string::npos) << sheet;

    calls.clear();
    const std::string word = Template("brief.dotx", WordTemplate("<w:p/>", false));
    std::ofstream(dir.File("brief.py")) << "def DoReport(app, document):\n    pass\n";
    // The save path is empty, yet the hook scripts still run.
    report = Report(Project("P-6"), word, "");
    report->Run();
    // A Word template has its own sequence, DoReport and then AfterReport3. DoReport2 is not asked
    // for as it is with a workbook.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Function, "DoReport");
    EXPECT_EQ(calls[1].Function, "AfterReport3");
}

}  // namespace
}  // namespace kalmor::test
