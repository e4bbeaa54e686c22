// The report designer over the default designable report of a folder of
// services: labels selected, moved and resized by mouse and keys, a
// property edited, saved into the definition, loaded again and previewed;
// the save question when it closes with changes; the data page's windows
// and dialogs. Under xvfb-run (ctest ReportDesignerScreenshot) its pages
// are saved as pictures into the build's screenshots/.
#include "gui/designer/ReportDesigner.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <string>

#include "binding/KernDisplayQueue.h"
#include "gui/designer/DataDialogs.h"
#include "gui/forms/BerichtForms.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "gui/platform/QtText.h"
#include "gui/shell/ReportPreview.h"
#include "gui/tests/GuiTestSupport.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/xonAttributes.h"
#include "reports/engine/LayoutText.h"
#include "reports/service/ReportRun.h"
#include "reports/engine/DesignerDataViews.h"
#include "reports/forms/DesignableReports.h"
#include "reports/tests/ReportSpace.h"

namespace kalmor::test {
namespace {

// Fixture for the designer's tests. Each test gets its own object space with a folder of two
// services, a definition and a default designable form over both. The two static question hooks
// are swapped for ones that log the question in asked and return answer, so no message box blocks
// a run. Tests steer a dialog by setting answer beforehand and check asked afterwards.
class Designer : public ::testing::Test {
protected:
    // Stays the first member: definition and folder are created from its space by their
    // initializers, and since members are destroyed in reverse order, the form goes before the
    // objects it points to.
    ReportSpace r;
    TBerichtRb* definition = r.space.New<TBerichtRb>("BerichtRb");
    TOrdner* folder = r.space.New<TOrdner>("Ordner");
    TrbQorDefault form;
    // Both hooks write here, so a test that counts questions counts those of the designer and of
    // the data source dialog together.
    std::vector<std::string> asked;
    // Read when a question is asked, not when the hook is set; a test may change it between two
    // questions. With the default Cancel a changed designer stays open.
    TMsgAnswer answer = TMsgAnswer::Cancel;
    // Copied while the fixture is constructed, before SetUp puts its own hook in place, so
    // TearDown has the earlier one to put back.
    TfrmRbDesigner::TAsk savedAsk = TfrmRbDesigner::Ask();
    TfrmRbEditPipelineExpression::TAsk savedSourceAsk = TfrmRbEditPipelineExpression::Ask();

    void SetUp() override {
        folder->BezeichnungMember()->SetAsString("Offene Leistungen");
        definition->KlassenMember()->SetAsString("Leistung");
        folder->EintraegeMember()->AddKernObject(r.Service("Beratung", "A", 12345));
        folder->EintraegeMember()->AddKernObject(r.Service("Entwurf", "B", 500));
        // The form needs its definition and root object before a test builds a designer on it,
        // because the designer only holds a reference to the form.
        form.Definition = definition;
        form.SetRootObject(folder);
        // Captures this, so the hook must not outlive the fixture; TearDown takes it out again.
        TfrmRbDesigner::Ask() = [this](QWidget*, const std::string& question) {
            asked.push_back(question);
            return answer;
        };
        TfrmRbEditPipelineExpression::Ask() = [this](QWidget*, const std::string& question) {
            asked.push_back(question);
            return answer;
        };
    }
    void TearDown() override {
        // The hooks are static and shared by all tests of the program. Left in place, they would
        // call into a destroyed fixture.
        TfrmRbDesigner::Ask() = savedAsk;
        TfrmRbEditPipelineExpression::Ask() = savedSourceAsk;
    }

    // The band of the layout with the name, and the index of its label.
    static TReportBand* Band(TfrmRbDesigner& designer, const std::string& name) {
        // Goes through the canvas's rows, in print order, and returns the first match. The pointer
        // is to the layout's own band, not to a copy.
        for (const TDesignBandRow& row : designer.Canvas().Rows())
            if (row.Band->Name == name) return row.Band;
        return nullptr;
    }
    static int LabelIndex(const TReportBand& band, const std::string& name) {
        for (size_t i = 0; i < band.Labels.size(); ++i)
            if (band.Labels[i].Name == name) return static_cast<int>(i);
        // The canvas also uses -1 for "no label", so this result passed on to Select would mean
        // the band alone; callers check for it first.
        return -1;
    }
    // The page header's caption label "KopfEintrag": its band and index.
    static std::pair<TReportBand*, int> HeaderCaption(TfrmRbDesigner& designer) {
        for (const TDesignBandRow& row : designer.Canvas().Rows()) {
            const int index = LabelIndex(*row.Band, "KopfEintrag");
            // A detail band is passed over even if it has a label of that name, so the result is
            // the first match in print order outside the details.
            if (index >= 0 && row.Band->Kind != TBandKind::Detail) return {row.Band, index};
        }
        return {nullptr, -1};
    }
    // Sends press, one move and release straight to the widget, in this order and without waiting
    // for the event loop. The whole distance comes in a single move event.
    static void Drag(QWidget& widget, QPoint from, QPoint to) {
        QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, from);
        // Built by hand to control both button values: a move event has no button that caused it
        // (NoButton), but the left one is held down, which is what tells a drag from mere
        // hovering.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), widget.mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
        QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, to);
    }
    // The raw stored text of the layout; comparing it before and after shows whether a save
    // reached the definition.
    std::string Stored() const { return definition->reportDefMember()->InternalBytes(); }
};

// The steps build on each other: every expected value is the sum of all changes so far, counted
// from the style in before. A step put in between shifts the numbers after it.
TEST_F(Designer, ALabelIsSelectedMovedAndResizedByMouseAndKeys) {
    TfrmRbDesigner designer(form);
    designer.show();
    TRbLayoutCanvas& canvas = designer.Canvas();
    const auto [header, index] = HeaderCaption(designer);
    ASSERT_NE(header, nullptr);
    // A reference into the band's label list, valid only while no label is added or removed. It is
    // not used after the Delete at the end.
    TReportLabel& label = header->Labels[static_cast<size_t>(index)];
    // 40 mm are 128 pixels at 3.2 per mm, so the label's centre is some 64 pixels from its right
    // edge and a press there does not hit the resizing corner.
    label.Style.Width = 40;
    canvas.Rebuild();
    // A copy, not a reference, so it keeps the starting values while the label changes.
    const TLabelStyle before = label.Style;

    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, canvas.LabelRect(header, index).center());
    EXPECT_EQ(canvas.SelectedLabel(), &label);
    // Editors are found by their caption; the cast gives null both for a missing editor and for
    // one of another kind.
    auto* caption = dynamic_cast<QLineEdit*>(designer.Property("Text:"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text().toStdString(), label.Caption);

    // 32 pixels are 10 mm; the drag moves in steps of 0.5 mm.
    const QPoint middle = canvas.LabelRect(header, index).center();
    Drag(canvas, middle, middle + QPoint(32, 0));
    EXPECT_DOUBLE_EQ(label.Style.X, before.X + 10);
    EXPECT_DOUBLE_EQ(label.Style.Y, before.Y);
    EXPECT_DOUBLE_EQ(label.Style.Width, before.Width);

    QTest::keyClick(&canvas, Qt::Key_Right);
    QTest::keyClick(&canvas, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(label.Style.X, before.X + 10.5);
    EXPECT_DOUBLE_EQ(label.Style.Y, before.Y + 0.5);
    // With Shift the arrow changes the size instead of the place: Left takes 0.5 mm off the width.
    QTest::keyClick(&canvas, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(label.Style.Width, before.Width - 0.5);

    // The lower right corner resizes.
    const QRect r = canvas.LabelRect(header, index);
    // QRect::bottomRight is the last pixel inside the rectangle, so the press still hits the
    // label. 16 pixels are 5 mm; with the 0.5 mm taken off before, the width ends at 4.5 mm over
    // the start.
    Drag(canvas, r.bottomRight(), r.bottomRight() + QPoint(16, 0));
    EXPECT_DOUBLE_EQ(label.Style.Width, before.Width + 4.5);
    // The unchanged X shows that the drag was taken as resizing, not as moving.
    EXPECT_DOUBLE_EQ(label.Style.X, before.X + 10.5);
    // The panel follows the canvas.
    auto* width = dynamic_cast<QDoubleSpinBox*>(designer.Property("Breite (mm):"));
    ASSERT_NE(width, nullptr);
    EXPECT_DOUBLE_EQ(width->value(), before.Width + 4.5);

    // A click on the band's empty area selects the band; Delete on a label
    // removes it.
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, canvas.LabelRect(header, index).center());
    const size_t count = header->Labels.size();
    QTest::keyClick(&canvas, Qt::Key_Delete);
    EXPECT_EQ(header->Labels.size(), count - 1);
    // After Delete no label is selected but its band still is, so a following "Neuer Text" would
    // have a band to go into.
    EXPECT_EQ(canvas.SelectedLabel(), nullptr);
    EXPECT_EQ(canvas.SelectedBand(), header);
    // The " *" in the title marks a layout with unsaved changes.
    EXPECT_NE(designer.windowTitle().toStdString().find(" *"), std::string::npos);
    // The layout is still changed here; should the save question come up while the designer goes
    // away, it is answered with dropping the changes.
    answer = TMsgAnswer::No;
}

TEST_F(Designer, AnEditedPropertyIsSavedLoadedAgainAndShownInThePreview) {
    {
        // The inner block ends this designer before the second form loads, so what the second one
        // shows can only come from the definition.
        TfrmRbDesigner designer(form);
        designer.show();
        TRbLayoutCanvas& canvas = designer.Canvas();
        const auto [header, index] = HeaderCaption(designer);
        ASSERT_NE(header, nullptr);
        canvas.Select(header, index);
        auto* caption = dynamic_cast<QLineEdit*>(designer.Property("Text:"));
        ASSERT_NE(caption, nullptr);
        caption->setFocus();
        caption->selectAll();
        // The typed text replaces the old caption because all of it is selected; Return then ends
        // the edit, and the label must have the new text at once.
        QTest::keyClicks(caption, "Leistung und Datum");
        QTest::keyClick(caption, Qt::Key_Return);
        EXPECT_EQ(header->Labels[static_cast<size_t>(index)].Caption, "Leistung und Datum");
        EXPECT_TRUE(form.LayoutChanged());

        // Page 2 is "Quelltext" (0 is "Daten", 1 "Entwurf"). The text is read after the switch to
        // that page.
        designer.Pages().setCurrentIndex(2);
        EXPECT_TRUE(designer.Source().toPlainText().contains("caption=\"Leistung und Datum\""));

        // Found by object name, so renaming the action breaks this test even if the menu looks the
        // same.
        QAction* save = designer.Menu().findChild<QAction*>("mnuSpeichern");
        ASSERT_NE(save, nullptr);
        save->trigger();
        EXPECT_FALSE(form.LayoutChanged());
        // Closing now asks nothing.
        designer.close();
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(designer.isVisible());
    }
    ASSERT_TRUE(IsLayoutText(Stored()));
    EXPECT_NE(Stored().find("Leistung und Datum"), std::string::npos);

    // A new form loads the stored layout; the designer's preview shows it.
    TrbQorDefault again;
    again.Definition = definition;
    again.SetRootObject(folder);
    // The definition and root object alone do not bring in the saved layout; this call reads it.
    again.LoadLayout(definition);
    TfrmRbDesigner designer(again);
    designer.show();
    bool shown = false;
    // Registered before the click, since the click does not return until the modal preview is
    // closed. The close stands outside the check, so another modal window is closed too and shown
    // simply stays false.
    WhenModal([&](QWidget& modal) {
        auto* preview = dynamic_cast<TfrmReportPreview*>(&modal);
        shown = preview && preview->GetPageCount() == 1;
        modal.close();
    });
    auto* button = designer.findChild<QPushButton*>("btnPreview");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(shown);
    ASSERT_NE(designer.LastRun(), nullptr);
    const std::string text = designer.LastRun()->Stream.Text();
    // The caption comes from the stored layout, "Beratung" from the folder's data; together they
    // show that both reached the generated report.
    EXPECT_NE(text.find("Leistung und Datum"), std::string::npos) << text;
    EXPECT_NE(text.find("Beratung"), std::string::npos) << text;
}

TEST_F(Designer, EscapeWithUnsavedChangesAsksAndEachAnswerDoesItsPart) {
    // Stores the unchanged layout first, so that there is a text each case can start from and be
    // compared with.
    form.SaveLayout(definition);
    const std::string stored = Stored();
    struct Case {
        TMsgAnswer answer;
        bool staysOpen;
        bool storedChanged;
    };
    for (const Case& c : {Case{TMsgAnswer::Cancel, true, false}, Case{TMsgAnswer::No, false, false},
                          Case{TMsgAnswer::Yes, false, true}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Needed in each round: the Yes case changes the definition and the form outlives the
        // designers. The text is put back first, because LoadLayout reads it from the definition.
        definition->reportDefMember()->SetStringRepresentation(1, stored);
        form.LoadLayout(definition);
        asked.clear();
        answer = c.answer;
        TfrmRbDesigner designer(form);
        designer.show();
        TRbLayoutCanvas& canvas = designer.Canvas();
        TReportBand* title = Band(designer, form.GetReport().Title->Name);
        ASSERT_NE(title, nullptr);
        canvas.Select(title, 0);
        canvas.setFocus();
        // Moves the title band's first label by 0.5 mm, which is enough to make the layout count
        // as changed.
        QTest::keyClick(&canvas, Qt::Key_Right);
        QTest::keyClick(&designer, Qt::Key_Escape);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], "Sollen die Änderungen in der Berichtvorlage gespeichert werden ?");
        EXPECT_EQ(designer.isVisible(), c.staysOpen);
        EXPECT_EQ(Stored() != stored, c.storedChanged);
        if (c.answer == TMsgAnswer::No) {
            // The form lives on after the designer, so dropped changes must be gone from the form
            // itself, not just from the window.
            EXPECT_FALSE(form.LayoutChanged()) << "the changes are dropped";
        }
        if (c.staysOpen) {
            // Only the Cancel case gets here. The new answer lets the still open designer close
            // without saving.
            answer = TMsgAnswer::No;
            designer.close();
        }
    }
    // Without changes Escape closes at once.
    asked.clear();
    // The last case answered Yes, so the form's layout equals the stored one and this designer
    // starts without changes.
    TfrmRbDesigner designer(form);
    designer.show();
    QTest::keyClick(&designer, Qt::Key_Escape);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(designer.isVisible());
}

TEST_F(Designer, TheDataPageShowsAWindowPerDataViewWhoseMenuAndDialogsEditIt) {
    TfrmRbDesigner designer(form);
    designer.show();
    designer.Pages().setCurrentIndex(0);
    ASSERT_EQ(designer.DataViewWindows().size(), 1u);
    TfrmRbKernToolWin& window = *designer.DataViewWindows()[0];
    EXPECT_EQ(window.lblCaption().text().toStdString(), "Liste");
    EXPECT_EQ(window.valMaster().text().toStdString(), "Eintraege");
    EXPECT_EQ(window.valExpression().text().toStdString(), "self");
    EXPECT_EQ(window.lstFields().count(), 0);

    window.Attributeimportieren1Click();
    const int imported = window.lstFields().count();
    // Only a lower bound, as the number of fields depends on the class's attributes; the exact
    // count is used for the comparison below.
    ASSERT_GT(imported, 5);
    EXPECT_TRUE(window.lstFields().findItems("wertExt", Qt::MatchExactly).size() == 1);
    window.Attributeimportieren1Click();
    // A second import appends all attributes again; fields already there are neither skipped nor
    // replaced.
    EXPECT_EQ(window.lstFields().count(), 2 * imported);

    // A field put onto the detail band is a right-aligned amount.
    QComboBox& fields = designer.FieldChoice();
    fields.setCurrentIndex(fields.findText("Liste.wertExt"));
    // findText gives -1 for a missing entry, and the box then has no selection; this stops the
    // test before AddField runs without a field.
    ASSERT_GE(fields.currentIndex(), 0);
    TReportBand* detail = form.GetReport().Details.front().get();
    // Index -1 selects the band without a label; the new field goes into the selected band.
    designer.Canvas().Select(detail, -1);
    const size_t labels = detail->Labels.size();
    designer.AddField();
    ASSERT_EQ(detail->Labels.size(), labels + 1);
    // The choice lists "Liste.wertExt", but the label keeps only the part after the data view's
    // name.
    EXPECT_EQ(detail->Labels.back().Expression, "wertExt");
    EXPECT_EQ(detail->Labels.back().Style.Align, TLabelAlign::Right);

    // The data source dialog: another result type asks whether the fields
    // go; Ja removes them.
    answer = TMsgAnswer::Yes;
    std::string status;
    bool okEnabled = false;
    // Runs while the data source dialog is open, so status and okEnabled carry its state out to
    // the checks after the click.
    WhenModal([&](QWidget& modal) {
        auto* dialog = dynamic_cast<TfrmRbEditPipelineExpression*>(&modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Datenquelle bearbeiten");
        // A wrong expression first. The check runs as the text is set, so status and button are
        // read right here, before the valid text replaces them.
        dialog->memExpression().setPlainText("self->gibtEsNicht");
        status = dialog->lblStatus1().text().toStdString();
        okEnabled = dialog->btnOK().isEnabled();
        dialog->edtName().setText("Kunden");
        // The size is a number where "self" gave the list, so the result type changes and OK
        // raises the question about the fields.
        dialog->memExpression().setPlainText("self->size");
        QTest::mouseClick(&dialog->btnOK(), Qt::LeftButton);
    });
    QTest::mouseClick(&window.btnEdit(), Qt::LeftButton);
    EXPECT_EQ(status, "OCL Fehler (EOCLError)");
    EXPECT_TRUE(okEnabled) << "a failed check leaves OK enabled";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], kResultTypeChangedQuestion);
    const TReportDataView& view = form.GetReport().DataViews[0];
    EXPECT_EQ(view.Name, "Kunden");
    EXPECT_EQ(view.Expression, "self->size");
    EXPECT_TRUE(view.Fields.empty());
    EXPECT_EQ(window.lblCaption().text().toStdString(), "Kunden");
    EXPECT_EQ(window.lstFields().count(), 0);
    // The detail band refers to its data view by name, so renaming the view has to rename it here
    // too, or the band would point to a view that is gone.
    EXPECT_EQ(detail->PipelineName, "Kunden");

    // A new data view gets a window of its own right of the first.
    designer.NewDataView();
    ASSERT_EQ(designer.DataViewWindows().size(), 2u);
    EXPECT_GT(designer.DataViewWindows()[1]->x(), designer.DataViewWindows()[0]->x() + 200);
    answer = TMsgAnswer::No;
}

TEST_F(Designer, Screenshot) {
    // Without a display the test is skipped, so an ordinary run neither needs a screen nor writes
    // pictures.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest ReportDesignerScreenshot)";
    SetStringSetting(r.space.System(), "Firma", "Muster AG");
    TrbQorDefault shown;
    shown.Definition = definition;
    shown.SetRootObject(folder);
    shown.SetTitle("Standardbericht");
    TfrmRbDesigner designer(shown);
    designer.show();
    // The import comes before the field is chosen, because the choice has "Liste.wertExt" only
    // once the data view has that field.
    designer.DataViewWindows()[0]->Attributeimportieren1Click();
    TReportBand* detail = shown.GetReport().Details.front().get();
    detail->Labels.front().Style.Width = 100;
    designer.FieldChoice().setCurrentIndex(designer.FieldChoice().findText("Liste.wertExt"));
    designer.Canvas().Select(detail, -1);
    designer.AddField();
    // AddField appends, so the new label has the last index; selecting it puts its properties on
    // the panel for the picture.
    designer.Canvas().Select(detail, static_cast<int>(detail->Labels.size()) - 1);
    // Lets pending layout and paint events run, so that the picture shows the final state;
    // repeated after each change of page.
    QApplication::processEvents();
    EXPECT_TRUE(SavedScreenshot(designer, KALMOR_SCREENSHOT_FOLDER, "ReportDesigner"));
    designer.Pages().setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(SavedScreenshot(designer, KALMOR_SCREENSHOT_FOLDER, "ReportDesignerData"));
    designer.Pages().setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_TRUE(SavedScreenshot(designer, KALMOR_SCREENSHOT_FOLDER, "ReportDesignerSource"));
    answer = TMsgAnswer::No;
}

// The definition form, the template-document dialog and the data dialogs,
// filled as a user meets them.
TEST_F(Designer, ScreenshotOfTheFormsAndDialogs) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest ReportDesignerScreenshot)";
    TQtToolkit toolkit;
    SetQueuePosterFactory(&toolkit);
    // The lists are global: they are created only if missing, and freed at the end only if this
    // test made them.
    const bool ownLists = !QueueListsExist();
    if (ownLists) CreateQueueLists();
    const auto settle = [] {
        // Several rounds, because handling one event may post further ones, such as display
        // updates that follow a change.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    definition->BerichtNameMember()->SetAsString("Leistungsliste");
    definition->BemerkungMember()->SetStringRepresentation(1, "Die offenen Leistungen des Ordners mit ihren Beträgen.");
    definition->AktivMember()->SetAsBoolean(true);
    definition->ListReportMember()->SetAsBoolean(true);
    definition->OrderIdxMember()->SetAsInteger(10);
    definition->CondExpressionMember()->SetAsString("not verrechnet");
    {
        // Create hands over a plain pointer; the unique_ptr deletes the form at the end of the
        // block, before the next dialog is built.
        std::unique_ptr<TfrmBerichtRb> form(TfrmBase::Create<TfrmBerichtRb>());
        form->SetRootObject(definition);
        form->show();
        settle();
        EXPECT_TRUE(SavedScreenshot(*form, KALMOR_SCREENSHOT_FOLDER, "BerichtRb"));
    }
    {
        // Nothing here links this object to the document; the dialog finds the choices through the
        // property name "Jargon".
        auto* jargon = r.space.New<TAuswahlProperty>("AuswahlProperty");
        jargon->PropertyNameMember()->SetAsString("Jargon");
        jargon->AuswahllisteMember()->SetAsString("Projekte,Mandate");
        auto* document = r.space.New<TBerichtWordDoc>("BerichtWordDoc");
        document->DocPfadMember()->SetAsString("Briefe/Offerte");
        document->SaveNameMember()->SetAsString("Offerte <Projekt>");
        // Counts from zero in the list "Projekte,Mandate", so 1 is "Mandate", as checked below.
        document->JargonMember()->SetAsInteger(1);
        TfrmBerichtWordDoc dialog;
        dialog.SetDocument(document);
        dialog.show();
        settle();
        EXPECT_EQ(dialog.cmbJargon->currentText().toStdString(), "Mandate");
        EXPECT_TRUE(SavedScreenshot(dialog, KALMOR_SCREENSHOT_FOLDER, "BerichtWordDoc"));
    }
    // Works on data view 0 of the fixture's form. The function gives the element type for the
    // handle "Eintraege", here the first class of the definition, and null for any other handle.
    TdaKernDataView view(form.GetReport(), 0, form.GetOclEngine(), [this](const std::string& handle) -> TKernValueTypeInfo* {
        if (handle != "Eintraege") return nullptr;
        return definition->KlassenMember()->Items(0)->GetClassTypeInfo();
    });
    // Returns the new field's index, which the following setters need.
    const int amount = view.AddField();
    view.SetFieldExpression(amount, "wertExt");
    view.SetFieldAlias(amount, "Betrag");
    view.SetDisplayFormat(amount, "#,0.00;-#,0.00");
    {
        TfrmRbEditField dialog(nullptr, view.Engine());
        dialog.edtAlias().setText("Betrag");
        dialog.edtFormat().setText("#,0.00;-#,0.00");
        dialog.edtWidth().setText("30");
        dialog.cmbAlignment().setCurrentIndex(2);
        dialog.SetExpression("wertExt");
        // The expression can be checked only against a type that has "wertExt"; the element type
        // of the data view supplies it, hence the status "Expression ist OK" below.
        dialog.SetContext(view.ElementType());
        dialog.show();
        settle();
        EXPECT_EQ(dialog.lblStatus1().text().toStdString(), "Expression ist OK");
        EXPECT_TRUE(SavedScreenshot(dialog, KALMOR_SCREENSHOT_FOLDER, "RbEditField"));
    }
    {
        TfrmRbEditPipelineExpression dialog(nullptr, view);
        dialog.show();
        settle();
        EXPECT_EQ(dialog.cmbMaster().currentText().toStdString(), "Eintraege");
        EXPECT_TRUE(SavedScreenshot(dialog, KALMOR_SCREENSHOT_FOLDER, "RbEditPipelineExpression"));
    }
    // The factory is the local toolkit, so it is unset before the toolkit goes out of scope;
    // otherwise a dangling pointer would stay behind for later tests.
    SetQueuePosterFactory(nullptr);
    if (ownLists) FreeQueueLists();
}

}  // namespace
}  // namespace kalmor::test
