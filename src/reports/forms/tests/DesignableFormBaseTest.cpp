// The base of the designable report forms: the language of its texts, the
// entries of its root, the order of a run's steps, and the save prompt of
// its designer.
#include "reports/forms/DesignableFormBase.h"

#include <gtest/gtest.h>

#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "ocl/KernOcl.h"
#include "persistence/db/KernDataFields.h"
#include "reports/engine/KernPipeline.h"
#include "reports/engine/LayoutText.h"
#include "reports/engine/ReportDataViews.h"
#include "reports/service/ReportRun.h"
#include "reports/tests/ReportSpace.h"
#include "testing/base/Messages.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

TEST(rbQorBase, TheFirstTwoLettersOfTheCodeChooseTheLanguageOfTheReportTexts) {
    // FR0 and FR3 both give French, so what follows the two letters does not matter. The
    // comparison is case-sensitive: IT1 is Italian, but it1 falls to German. German is also the
    // result for unknown letters and for codes shorter than two, including the empty one.
    const std::pair<const char*, TReportTextLanguage> cases[] = {
        {"FR0", TReportTextLanguage::French},  {"FR3", TReportTextLanguage::French},
        {"IT1", TReportTextLanguage::Italian}, {"it1", TReportTextLanguage::German},
        {"EN0", TReportTextLanguage::English}, {"DD0", TReportTextLanguage::German},
        {"F", TReportTextLanguage::German},    {"", TReportTextLanguage::German},
    };
    for (const auto& [code, language] : cases) EXPECT_EQ(ReportTextLanguageOf(code), language) << code;
}

// A form that records its steps and may decline its parameters.
class TStepForm : public TrbQorBase {
public:
    // Each overridden step appends its word and a space, so the string shows both which steps ran
    // and in what order. It is not emptied between runs; a test clears it before the next one.
    std::string steps;
    bool decline = false;
    void SetDefaultParameters() override { steps += "defaults "; }
    void AskParameters() override {
        steps += "ask ";
        if (decline) CancelReport();
    }
    void DoCalcReport() override {
        TKernIndirectElement root;
        // The root is read through the evaluator and not from the form, which proves that varRoot
        // is already bound when the calculation starts. A value that is no direct element would
        // show as calc() with nothing in it.
        GetOclEngine().Evaluate("varRoot.text", nullptr, nullptr, false, &root);
        auto* text = dynamic_cast<TKernDirectElement*>(root.GetHeldValue());
        steps += "calc(" + (text ? text->GetStringRepresentation(1) : std::string()) + ") ";
    }
};

struct rbQorBaseForm : ::testing::Test {
    // Must stay the first member: the initializer of definition uses r.space, and members are
    // destroyed in reverse order, so the form goes before the space in which its definition was
    // created.
    ReportSpace r;
    TStepForm form;
    TBerichtRb* definition = r.space.New<TBerichtRb>("BerichtRb");

    void SetUp() override {
        auto layout = std::make_unique<TReportLayout>();
        // The tests tell this layout from a changed or imported one by its name. Its single detail
        // band walks varEintraege, so a run prints one record per entry of the root.
        layout->Name = "Entwurf";
        layout->AddDetail("Zeile", "varEintraege");
        form.SetReport(std::move(layout));
        form.Definition = definition;
    }
};

TEST_F(rbQorBaseForm, TheEntriesOfTheRootAreAContainersEntriesOrTheEntryAlone) {
    auto* folder = r.space.New<TOrdner>("Ordner");
    TKernIndirectElement entries;
    TrbQorBase::ComputeEintraege(folder, entries);
    auto* list = dynamic_cast<TKernObjectList*>(entries.GetHeldValue());
    ASSERT_NE(list, nullptr) << "an empty container gives an empty list";
    EXPECT_EQ(list->Count(), 0);
    TLeistung* service = r.Service("a", "A", 1);
    folder->EintraegeMember()->AddKernObject(service);
    TrbQorBase::ComputeEintraege(folder, entries);
    list = dynamic_cast<TKernObjectList*>(entries.GetHeldValue());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetKernObject(0), service);
    TrbQorBase::ComputeEintraege(service, entries);
    list = dynamic_cast<TKernObjectList*>(entries.GetHeldValue());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetKernObject(0), service);
    // No root gives no value at all, unlike the empty folder above, which gives a list of zero
    // entries. Code that reads the entries must tell the two apart. The call also clears what the
    // previous one left in the element.
    TrbQorBase::ComputeEintraege(nullptr, entries);
    EXPECT_EQ(entries.GetHeldValue(), nullptr);
}

TEST_F(rbQorBaseForm, AScreenRunAsksAndComputesAPrinterRunOnlyDeclaresAndADeclinedRunShowsNothing) {
    TLeistung* service = r.Service("Beratung", "A", 1);
    form.SetRootObject(service);
    std::shared_ptr<TReportRun> run = form.Generate();
    // Generate runs as a screen run: the presets come first, then the prompt, so that answers can
    // override them, and last the calculation, which already sees the text of the root.
    EXPECT_EQ(form.steps, "defaults ask calc(Beratung) ");
    EXPECT_EQ(run->Stream.Records.size(), 1u) << "varEintraege holds the root entry";
    TKernIndirectElement user;
    form.GetOclEngine().Evaluate("varCurrentUser", nullptr, nullptr, false, &user);
    EXPECT_EQ(user.GetHeldValue(), r.user);

    form.steps.clear();
    form.ReportBeforePrint(TReportDevice::Printer);
    EXPECT_EQ(form.steps, "") << "a print from the preview reuses what the screen run computed";
    EXPECT_FALSE(form.Calculating());

    form.decline = true;
    form.steps.clear();
    form.Preview(0);
    EXPECT_EQ(form.steps, "defaults ask ");
    EXPECT_TRUE(form.IsRunAborted());
    EXPECT_EQ(form.OwnerWindow(), 0u) << "no preview was shown";
}

TEST_F(rbQorBaseForm, TheDesignerAsksToSaveAChangedLayoutAndDoesWhatTheAnswerSays) {
    std::vector<std::string> asked;
    // Builds a prompt that notes each question and gives a fixed answer. The answer is captured by
    // value, since the parameter is gone once the outer lambda returns, while the list is shared
    // by reference so that all prompts write to the same one.
    const auto answer = [&](TSaveAnswer a) {
        return [&asked, a](const std::string& question) {
            asked.push_back(question);
            return a;
        };
    };
    EXPECT_TRUE(form.LayoutChanged()) << "nothing stored";
    EXPECT_FALSE(form.DesignerClose(answer(TSaveAnswer::Cancel)));
    EXPECT_TRUE(definition->reportDefMember()->IsNull()) << "cancel saves nothing";
    // Yes writes the layout text into the definition and lets the designer close. From here on the
    // stored and the current text agree, which the next close relies on.
    EXPECT_TRUE(form.DesignerClose(answer(TSaveAnswer::Yes)));
    EXPECT_EQ(definition->reportDefMember()->InternalBytes(), WriteLayoutText(form.GetReport()));
    EXPECT_EQ(asked, (std::vector<std::string>{TrbQorBase::kSaveQuestion, TrbQorBase::kSaveQuestion}));

    asked.clear();
    // Cancel would make the close fail if it were asked for, so the true result and the empty list
    // together show that the prompt was skipped.
    EXPECT_TRUE(form.DesignerClose(answer(TSaveAnswer::Cancel)));
    EXPECT_TRUE(asked.empty()) << "an unchanged layout closes without a question";

    form.GetReport().Name = "Geändert";
    EXPECT_TRUE(form.LayoutChanged());
    EXPECT_TRUE(form.DesignerClose(answer(TSaveAnswer::No)));
    EXPECT_EQ(form.GetReport().Name, "Entwurf") << "the stored layout is loaded again";
    EXPECT_FALSE(form.LayoutChanged());
}

// A layout over three data views: the entries, below each the entry again
// through its master, and the root folder; a label shown only when the
// folder is a web folder.
std::unique_ptr<TReportLayout> DataViewLayout() {
    auto layout = std::make_unique<TReportLayout>();
    layout->Name = "Ansichten";
    // The values are name, root, master and expression, then the fields as pairs of name and
    // expression. Each view here has either a root or a master: Selbe has no root and takes its
    // object from the current row of Leistungen.
    layout->DataViews.push_back({"Leistungen", "Eintraege", "", "self", {{"Text", "text"}}});
    layout->DataViews.push_back({"Selbe", "", "Leistungen", "self", {}});
    layout->DataViews.push_back({"Ordner", "Root", "", "self", {{"web", ""}}});
    TReportBand& row = layout->AddDetail("Zeile", "");
    // The view is called Leistungen; the band finds it despite the capitals, so the names of views
    // are matched without regard to case.
    row.PipelineName = "LEISTUNGEN";
    TReportLabel text;
    text.Name = "Text";
    text.Expression = "text";
    row.Add(text);
    TReportLabel hidden;
    hidden.Name = "Markiert";
    hidden.Caption = "web!";
    hidden.CondPipeline = "Ordner";
    hidden.CondField = "web";
    row.Add(hidden);
    row.SubDetails.push_back(MakeBand("Sub", TBandKind::Detail, 4));
    row.SubDetails.back()->PipelineName = "Selbe";
    TReportLabel reference;
    reference.Name = "Referenz";
    reference.Expression = "referenz";
    row.SubDetails.back()->Add(reference);
    return layout;
}

TEST_F(rbQorBaseForm, ARunWalksTheDataViewsOfItsLayoutAndAConditionOnANullBooleanHidesItsLabel) {
    auto* folder = r.space.New<TOrdner>("Ordner");
    folder->EintraegeMember()->AddKernObject(r.Service("a", "A", 1));
    folder->EintraegeMember()->AddKernObject(r.Service("b", "B", 2));
    folder->webMember()->SetToNull();
    form.SetReport(DataViewLayout());
    form.SetRootObject(folder);
    std::shared_ptr<TReportRun> run = form.Generate();
    EXPECT_EQ(run->Stream.Text(),
              "Zeile: Text=a\n"
              "Sub: Referenz=A\n"
              "Zeile: Text=b\n"
              "Sub: Referenz=B\n")
        << "a null boolean is false";
    folder->webMember()->SetAsBoolean(true);
    run = form.Generate();
    EXPECT_EQ(run->Stream.Text(),
              "Zeile: Text=a | Markiert=web!\n"
              "Sub: Referenz=A\n"
              "Zeile: Text=b | Markiert=web!\n"
              "Sub: Referenz=B\n");
    EXPECT_EQ(run->Layout->Details.front()->Pipeline, nullptr) << "the run's pipelines are gone with the run";

    // A data view whose master is missing is refused before anything runs.
    std::unique_ptr<TReportLayout> broken = DataViewLayout();
    broken->DataViews[1].Master = "Fehlt";
    form.SetReport(std::move(broken));
    EXPECT_EQ(test::MessageOf<EReportDataViewError>([&] { form.Generate(); }),
              "Datenquelle \"Selbe\": die Master-Datenquelle \"Fehlt\" fehlt");
    std::unique_ptr<TReportLayout> circle = DataViewLayout();
    // Selbe already has Leistungen as its master, so this closes the ring Leistungen, Selbe,
    // Leistungen. The message names Leistungen, which comes first in the layout.
    circle->DataViews[0].Master = "Selbe";
    form.SetReport(std::move(circle));
    EXPECT_EQ(test::MessageOf<EReportDataViewError>([&] { form.Generate(); }),
              "Datenquelle \"Leistungen\": die Master-Datenquellen bilden einen Kreis");
}

TEST_F(rbQorBaseForm, TheFormsEvaluatorRefusesWhatTheUserMayNotRead) {
    TLeistung* service = r.Service("geheim", "A", 1);
    // The pipeline is built by hand but works with the form's evaluator, so a refusal seen here
    // comes from that evaluator and needs no report run.
    TKernPipeline pipeline{"Leistungen", &form.GetOclEngine()};
    pipeline.SetRoot(service);
    pipeline.SetExpression("self");
    pipeline.AddField("Text", "text");
    pipeline.Open({&pipeline});
    pipeline.First();
    EXPECT_EQ(pipeline.FieldAsText("Text"), "geheim");
    // Reading the member text is refused from here on. The pipeline is then closed and opened
    // again, so that the field is calculated afresh on a newly positioned row.
    r.refusedRead = {"text"};
    pipeline.MoveBy(0);
    pipeline.Close();
    pipeline.Open({&pipeline});
    pipeline.First();
    EXPECT_EQ(test::MessageOf<EDatabaseError>([&] { pipeline.FieldAsText("Text"); }),
              "Error on calculating field 'Text', expression 'text' (read-access check failed.)");
}

TEST_F(rbQorBaseForm, AnImportedLayoutReplacesTheDesignedOneUntilSavedAndAFailedImportKeepsIt) {
    TestDir dir;
    std::unique_ptr<TReportLayout> other = DataViewLayout();
    WriteLayoutFile(dir.File("andere.txt"), *other);
    form.ExportLayout(dir.File("entwurf.txt"));
    EXPECT_EQ(ReadLayoutFile(dir.File("entwurf.txt"))->Name, "Entwurf");
    form.ImportLayout(dir.File("andere.txt"));
    EXPECT_EQ(form.GetReport().Name, "Ansichten");
    EXPECT_TRUE(definition->reportDefMember()->IsNull()) << "imported, not saved";
    // The missing file throws before the form's layout is touched, so the one imported earlier
    // stays in place.
    EXPECT_THROW(form.ImportLayout(dir.File("fehlt.txt")), ELayoutTextError);
    EXPECT_EQ(form.GetReport().Name, "Ansichten");
}

}  // namespace
}  // namespace kalmor::test
