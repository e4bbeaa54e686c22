// The Word report definition form: the jargon column, the check boxes that
// follow "UseWordFiledokNotizen", the template-document buttons, the
// condition and activity-type choices; the report definition list and the
// folder list.
#include "gui/business/system/frmBerichtList.h"
#include "gui/business/system/frmWordReport.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "foundation/xonErrors.h"
#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/xonAttributes.h"
#include "ocl/KernOclTypeAccess.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Fixture for the definition form. It starts each test with a settings list for the jargon, the
// notes setting switched off and a report that has no documents. The dialogs the form would open
// sit behind replaceable static hooks; tests put lambdas there and read back what the form asked
// for.
class WordReportForm : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        auto* jargon = New<TAuswahlProperty>("AuswahlProperty");
        jargon->PropertyNameMember()->SetAsString("Jargon");
        // The form stores a jargon as an index into this comma-separated list, so 0 stands for
        // "Projekte" and 1 for "Mandate".
        jargon->AuswahllisteMember()->SetAsString("Projekte,Mandate");
        notes = New<TBooleanProperty>("BooleanProperty");
        notes->PropertyNameMember()->SetAsString("UseWordFiledokNotizen");
        notes->PropertyValueMember()->SetAsBoolean(false);
        report = New<TBerichtWord>("BerichtWord");
        report->BerichtNameMember()->SetAsString("Offerte");
        // Without the document a new definition starts with.
        while (report->DocsMember()->Count() > 0)
            static_cast<TBerichtWordDoc*>(report->DocsMember()->GetKernObject(0))->SetBerichtObject(nullptr);
        // Stands in for the document dialog: it records which document the form wanted to edit and
        // returns at once, so no modal window holds up a test.
        TfrmWordReport::EditDocument() = [this](TBerichtWordDoc* document, QWidget*) {
            edited.push_back(document);
            return 1;
        };
    }
    // The hooks are static and outlive the fixture. The lambdas capture this or locals of a test,
    // so one left installed would reach into destroyed objects when a later test uses the form.
    void TearDown() override {
        TfrmWordReport::ChooseClasses() = saveChoose;
        TfrmWordReport::EditExpression() = saveEdit;
        TfrmWordReport::SelectObject() = saveSelect;
        TfrmWordReport::EditDocument() = saveDocument;
        MoneyForms::TearDown();
    }
    // Linking the document to the report from this side also puts it into the report's document
    // list, which Docs() and the form read.
    TBerichtWordDoc* Doc(const std::string& path) {
        auto* document = New<TBerichtWordDoc>("BerichtWordDoc");
        document->DocPfadMember()->SetAsString(path);
        document->SetBerichtObject(report);
        return document;
    }
    // Copies the linked documents in list order, so that one comparison checks both the content
    // and the positions.
    std::vector<TKernObject*> Docs() {
        std::vector<TKernObject*> docs;
        for (int i = 0; i < report->DocsMember()->Count(); ++i) docs.push_back(report->DocsMember()->GetKernObject(i));
        return docs;
    }
    // What a list form shows in a column, row by row.
    static std::vector<std::string> ColumnTexts(TfrmQorKernGridList& f, int column) {
        std::vector<std::string> texts;
        TKernList* rows = f.KernListHandle.GetList();
        TxonKernGrid& grid = f.theGrid->Grid();
        // Texts come from the grid's cells and not from the objects, so sorting and formatting are
        // part of what is compared. A form without a list gives an empty result.
        for (int i = 0; rows && i < rows->Count(); ++i) texts.push_back(grid.GetCellText(column, i));
        return texts;
    }

    TBooleanProperty* notes = nullptr;
    TBerichtWord* report = nullptr;
    std::vector<TBerichtWordDoc*> edited;
    // These initialisers run when the fixture is constructed, before SetUp replaces the first
    // hook, so they hold the values TearDown has to put back.
    TfrmWordReport::TChooseClasses saveChoose = TfrmWordReport::ChooseClasses();
    TEditCondition saveEdit = TfrmWordReport::EditExpression();
    TfrmWordReport::TSelectObject saveSelect = TfrmWordReport::SelectObject();
    TfrmWordReport::TEditDocument saveDocument = TfrmWordReport::EditDocument();
};

TEST_F(WordReportForm, TheJargonColumnShowsAlleForNoneAndTheSettingsEntryOtherwise) {
    auto& f = Open<TfrmWordReport>(report);
    TBerichtWordDoc* document = Doc("Briefe/Offerte");
    struct Case {
        bool null;
        int jargon;
        const char* shown;
    };
    // Null and 0 must stay apart: null means no restriction, 0 is the first entry. The index 5
    // lies beyond the two entries and is shown as the bare number.
    for (const Case& c : {Case{true, 0, "<alle>"}, Case{false, 0, "Projekte"}, Case{false, 1, "Mandate"},
                          Case{false, 5, "5"}}) {
        if (c.null) document->JargonMember()->SetToNull();
        else document->JargonMember()->SetAsInteger(c.jargon);
        EXPECT_EQ(f.rndJargon.OnGetAsString(document, 1, "jargon"), c.shown);
    }
    // No document gives an empty text, unlike a document whose jargon is null.
    EXPECT_EQ(JargonText(nullptr, f.Jargons()), "");
}

TEST_F(WordReportForm, TheNotesSettingChoosesTheCheckBoxesAndBothDocumentBoxesEditOneMember) {
    struct Case {
        bool notes;
        bool aktivitaet, dokument, notiz;
    };
    // With the setting off, the activity box stands alone; with it on, the document and note boxes
    // take its place.
    for (const Case& c : {Case{false, true, false, false}, Case{true, false, true, true}}) {
        notes->PropertyValueMember()->SetAsBoolean(c.notes);
        // The click of the first pass leaves the member true. Without this reset the second click
        // would switch it off and the check below would fail.
        report->DefaultMakeDokumentMember()->SetAsBoolean(false);
        // The form is opened anew in each pass, after the setting has changed, so it is built with
        // the value under test.
        auto& f = Open<TfrmWordReport>(report);
        EXPECT_EQ(f.chkMakeAktivitaet->isVisible(), c.aktivitaet) << c.notes;
        EXPECT_EQ(f.chkMakeDokument->isVisible(), c.dokument) << c.notes;
        EXPECT_EQ(f.chkMakeNotiz->isVisible(), c.notiz) << c.notes;
        TKernCheckBox* shown = c.notes ? f.chkMakeDokument : f.chkMakeAktivitaet;
        // The click goes to the left end of the control, at half its height, instead of the centre
        // that QTest uses by default.
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(6, shown->height() / 2));
        Round();
        EXPECT_TRUE(report->DefaultMakeDokumentMember()->GetAsBoolean()) << c.notes;
        // Only one of the two boxes is visible and was clicked, yet both are checked, since both
        // show DefaultMakeDokument.
        EXPECT_TRUE(f.chkMakeAktivitaet->isChecked() && f.chkMakeDokument->isChecked());
    }
}

TEST_F(WordReportForm, NewAddsADocumentAtTheEndAndOpensItDeleteAndEditNeedACurrentOne) {
    TBerichtWordDoc* first = Doc("Briefe/Offerte");
    auto& f = Open<TfrmWordReport>(report);
    QTest::mouseClick(f.btnNewDoc, Qt::LeftButton);
    Round();
    ASSERT_EQ(edited.size(), 1u);
    // The new document stands behind the existing one, and it is the very object that was handed
    // to the editor.
    EXPECT_EQ(Docs(), (std::vector<TKernObject*>{first, edited[0]}));
    EXPECT_EQ(f.hdlDocs.GetCount(), 2);

    edited.clear();
    // Index -1 means no current document. The handlers are called directly, so the test covers
    // their own check, whatever the state of the buttons.
    f.hdlDocs.SetCurrentIndex(-1);
    f.btnEditDocClick();
    f.btnDeleteDocClick();
    EXPECT_TRUE(edited.empty());
    EXPECT_EQ(Docs().size(), 2u);

    f.hdlDocs.SetCurrentIndex(0);
    QTest::mouseClick(f.btnEditDoc, Qt::LeftButton);
    // The list was cleared above, so exactly one call, with the document at index 0, is expected.
    EXPECT_EQ(edited, (std::vector<TBerichtWordDoc*>{first}));
    QTest::mouseClick(f.btnDeleteDoc, Qt::LeftButton);
    Round();
    EXPECT_EQ(Docs().size(), 1u);
    EXPECT_EQ(f.hdlDocs.GetCount(), 1);
}

TEST_F(WordReportForm, TheConditionNeedsAClassAndTheActivityTypeKeepsItsValueWhenNothingIsChosen) {
    auto& f = Open<TfrmWordReport>(report);
    std::vector<std::string> contexts;
    // Plays the expression editor: it notes the class it was given as context, supplies "aktiv" as
    // the result and returns true to have it accepted.
    TfrmWordReport::EditExpression() = [&](QWidget*, TKernValueTypeInfo* context, const std::string&,
                                           std::string& result) {
        contexts.push_back(ocltypes::ExpressionName(context));
        result = "aktiv";
        return true;
    };
    // Without a class the error comes before the editor is opened, which is why no context has
    // been recorded.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { f.edtCondExpressionButtonClick(); }),
              "Keine Klassen für Bericht eingetragen");
    EXPECT_TRUE(contexts.empty());
    // Of the two classes only the first, "Projekt", becomes the context of the condition.
    report->KlassenMember()->SetAsString("Projekt,Rechnung");
    f.edtCondExpressionButtonClick();
    EXPECT_EQ(contexts, (std::vector<std::string>{"Projekt"}));
    EXPECT_EQ(report->CondExpressionMember()->GetAsString(), "aktiv");

    auto* brief = New<TAktivitaetsTyp>("AktivitaetsTyp");
    // The hook captures this variable by reference, so setting it to null later changes what the
    // next selection returns without a new hook.
    TKernObject* answer = brief;
    std::vector<std::string> asked;
    TfrmWordReport::SelectObject() = [&](const std::string& expression, bool sorted) {
        asked.push_back(expression + (sorted ? " sorted" : ""));
        return answer;
    };
    QTest::mouseClick(f.edtAktivitaetstyp->SelectButton(), Qt::LeftButton);
    Round();
    EXPECT_EQ(report->aktivitaetstypObject(), brief);
    answer = nullptr;
    QTest::mouseClick(f.edtAktivitaetstyp->SelectButton(), Qt::LeftButton);
    Round();
    EXPECT_EQ(report->aktivitaetstypObject(), brief);
    // Two entries show that the second click did ask again, so the kept value is not the result of
    // a skipped selection.
    EXPECT_EQ(asked, (std::vector<std::string>{"aktivitaetstyp sorted", "aktivitaetstyp sorted"}));
}

TEST_F(WordReportForm, TheReportListSortsByNameAndTheFolderListFollowsIdxWithoutListSettings) {
    auto* folder = New<TOrdner>("Ordner");
    // The names are added out of alphabetical order, so the expected order can only come from the
    // list's sorting.
    for (const char* name : {"Rechnung", "Brief", "Offerte"}) {
        auto* definition = New<TBerichtWord>("BerichtWord");
        definition->BerichtNameMember()->SetAsString(name);
        folder->EintraegeMember()->AddKernObject(definition);
    }
    auto& reports = Open<TfrmBerichtList>(folder);
    EXPECT_EQ(ColumnTexts(reports, 1), (std::vector<std::string>{"Brief", "Offerte", "Rechnung"}));
    EXPECT_NE(reports.btnColEdit, nullptr);

    auto* root = New<TOrdner>("Ordner");
    root->CanHaveSubOrdnerMember()->SetAsBoolean(true);
    struct Sub {
        const char* name;
        int idx;
    };
    // The expected order by index is Zürich, Bern, Aarau. It differs from both the order of adding
    // (Zürich, Aarau, Bern) and the alphabet (Aarau, Bern, Zürich), so neither can pass by chance.
    for (const Sub& s : {Sub{"Zürich", 1}, Sub{"Aarau", 3}, Sub{"Bern", 2}}) {
        auto* sub = New<TOrdner>("Ordner");
        sub->BezeichnungMember()->SetAsString(s.name);
        sub->IdxMember()->SetAsInteger(s.idx);
        root->AddSubOrdner(sub);
    }
    auto& folders = Open<TfrmOrdnerList>(root);
    EXPECT_EQ(ColumnTexts(folders, 1), (std::vector<std::string>{"Zürich", "Bern", "Aarau"}));
    // The button is looked up by its object name; null means that the folder list has no such
    // child, while the report list above has one.
    EXPECT_EQ(folders.findChild<QToolButton*>("btnColEdit"), nullptr);
    EXPECT_FALSE(folders.UseGridDefs);
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(WordReportForm, Screenshot) {
    report->KlassenMember()->SetAsString("Projekt");
    report->BemerkungMember()->SetStringRepresentation(1, "Offerte an die Bauherrschaft");
    report->SavePfadMember()->SetAsString("Offerten");
    report->DefaultBetreffMember()->SetAsString("Offerte");
    report->CondExpressionMember()->SetAsString("aktiv");
    report->AktivMember()->SetAsBoolean(true);
    report->SingleReportMember()->SetAsBoolean(true);
    // One document without a jargon and one with index 1 put both "<alle>" and "Mandate" into the
    // picture.
    Doc("Offerten/Offerte")->JargonMember()->SetToNull();
    Doc("Offerten/Offerte Mandat")->JargonMember()->SetAsInteger(1);
    auto& f = Open<TfrmWordReport>(report, 700, 720);
    // An assertion, because a picture of a window that is not yet on screen would be of no use.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "WordReportForm"));
}
#endif

}  // namespace
}  // namespace kalmor::test
