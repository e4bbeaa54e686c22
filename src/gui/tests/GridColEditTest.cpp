// The column editors on Qt over the business model: the definition made
// from the grid's columns, new, delete and moved columns, the check of typed
// expressions, the colour buttons, the sort order and the reset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GridDefColumns.h"
#include "binding/KernDisplayQueue.h"
#include "binding/ManualToolkit.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernListBox.h"
#include "gui/dialogs/ExpressionEdit.h"
#include "gui/dialogs/GridColEdit.h"
#include "gui/platform/QtToolkit.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/ShownErrors.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

// Every test here runs against a real business space with a logged-in user, a real grid and the Qt
// display queue. The editor reaches its surroundings through site_, whose callbacks act on
// listGridDef_ or note their call in calls_. Tests drive the editor's widgets and then compare
// three views: the model (Columns), the list shown (Rows) and the errors collected in errors_.
class GridColEdit : public ::testing::Test {
protected:
    void SetUp() override {
        SetFormatSettings(SwissGermanFormatSettings());
        TKernOcl::RegisterAsSystemEvaluator();
        space_ = std::make_unique<BusinessSpace>();
        LogIn(*space_);
        toolkit_ = std::make_unique<TQtToolkit>();
        // The factory is handed over as a raw pointer, so toolkit_ has to live until TearDown has
        // set the factory back to nullptr.
        SetQueuePosterFactory(toolkit_.get());
        CreateQueueLists();
        errors_ = std::make_unique<ShownErrors>();
        // The handler writes through errors_, so it must be removed before errors_ is reset.
        // Errors the queue reports end up as texts that a test can compare.
        SetQueueErrorHandler([this](const std::exception& error, TObject*) { errors_->texts.push_back(error.what()); });
        // The list: an indicator and two columns over projects.
        grid_ = std::make_unique<TKernGridView>(nullptr, "grdList");
        TxonKernGrid& g = grid_->Grid();
        // This first column gets no expression, caption or width. It is the indicator, and the
        // definitions expected below do not contain it: three grid columns give two column
        // definitions.
        g.AddColumn();
        struct Column {
            const char* expression;
            const char* caption;
            int width;
        };
        for (const Column& c : {Column{"bezeichnung", "Bezeichnung", 180}, Column{"xLoginFibu", "Login", 70}}) {
            xongrid::TKernGridColumn* column = g.AddColumn();
            column->KernProperties().SetExpression(c.expression);
            column->Title().SetCaption(c.caption);
            column->SetWidth(c.width);
        }
        listGridDef_.SetExpression("self");
        site_.GridDefHandle = &listGridDef_;
        site_.EntryType = space_->System()->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName("Projekt");
        // An existing definition is left alone, so calling this again keeps the same object
        // together with the changes made to it. The test of a second opening compares the pointers
        // to prove that.
        site_.CreateGridDef = [this] {
            if (!Definition()) listGridDef_.SetRoot(GridDefFromColumns(space_->System(), grid_->Grid()));
        };
        // The call is noted even when there is no definition to delete, so calls_ tells what the
        // editor asked for and Definition() what came of it.
        site_.DeleteGridDef = [this] {
            calls_.push_back("DeleteGridDef");
            if (TGridDef* definition = Definition()) {
                // The handle lets go of its root before the object is unlinked and deleted, so
                // that it does not go on referring to a deleted definition.
                listGridDef_.SetRoot(nullptr);
                definition->UnlinkAll();
                definition->Delete();
            }
        };
        // The call is just recorded and the grid keeps its columns. A test can check that the
        // restore was requested and in which order, not what it does to a grid.
        site_.RestoreDesignColumns = [this] { calls_.push_back("RestoreDesignColumns"); };
    }
    // Goes from the users to what they use: the editor and the grid first, then the queue's lists.
    // The error handler and the poster factory are cleared before the objects they point to,
    // errors_ and toolkit_, are destroyed. The space goes last, after the widgets showing its
    // objects.
    void TearDown() override {
        editor_.reset();
        grid_.reset();
        FreeQueueLists();
        SetQueueErrorHandler(nullptr);
        errors_.reset();
        SetQueuePosterFactory(nullptr);
        toolkit_.reset();
        space_.reset();
    }
    // One pass may not be enough, because handling an event can post further ones. Three passes
    // let such follow-up updates reach the widgets before a test reads them.
    static void Round() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // Gives nullptr both when the handle has no root and when the root is of another class. The
    // tests use that to see whether a definition exists.
    TGridDef* Definition() const { return dynamic_cast<TGridDef*>(listGridDef_.GetRoot()); }
    // The editor shown without its own loop, so that its questions are the
    // modal windows.
    TfrmGridColEdit& Open() {
        // The window is constructed directly here, so the definition it edits is made first by
        // hand. The returned reference stays valid until TearDown or another call of this method
        // replaces editor_.
        site_.CreateGridDef();
        editor_ = std::make_unique<TfrmGridColEdit>(nullptr, site_);
        editor_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor_.get()));
        Round();
        return *editor_;
    }
    // A copy of the three values the tests care about. The defaulted comparison lets whole lists
    // be compared with one EXPECT_EQ, and a copy taken earlier does not follow later changes of
    // the model.
    struct Col {
        std::string title, expression;
        int width;
        bool operator==(const Col&) const = default;
    };
    // Reads the model and not the editor, so text typed but not yet stored does not appear. A
    // definition must exist, since its result is used unchecked; after a reset answered with yes
    // this may not be called.
    std::vector<Col> Columns() const {
        std::vector<Col> columns;
        TKernMultiLink* list = Definition()->gridcolsMember();
        std::vector<TGridColDef*> ordered;
        for (int i = 0; i < list->Count(); ++i) ordered.push_back(static_cast<TGridColDef*>(list->GetKernObject(i)));
        // The link's own order is not relied on: the position of a column is its OrderIdx, which
        // is what the result is sorted by.
        std::sort(ordered.begin(), ordered.end(), [](TGridColDef* a, TGridColDef* b) {
            return a->OrderIdxMember()->GetAsInteger() < b->OrderIdxMember()->GetAsInteger();
        });
        for (TGridColDef* c : ordered)
            columns.push_back({c->TitelMember()->GetAsString(), c->ExpressionMember()->GetAsString(),
                               c->BreiteMember()->GetAsInteger()});
        return columns;
    }
    // Takes the texts as displayed. Compared next to Columns(), they show whether the list box has
    // followed a change in the model.
    static std::vector<std::string> Rows(QListWidget& list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list.count(); ++i) rows.push_back(list.item(i)->text().toStdString());
        return rows;
    }
    // Clicks the middle of the row as a mouse would, so the list's own handling makes it current.
    // The coordinates are those of the viewport, and the row must exist.
    static void Select(TKernListBox& list, int row) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
        Round();
    }
    // Must be called before the click that opens the question: that click does not return until
    // the question is closed, and the step queued here runs inside the question's loop. The
    // caption is compared with its ampersand, as in "&Ja".
    static void Answer(const char* caption) {
        WhenModal([caption](QWidget& dialog) {
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == caption) return button->click();
            ADD_FAILURE() << "no button " << caption;
        });
    }
    // A person's click on the ellipsis of an edit of the window.
    static void ClickButton(QWidget& window, TKernEdit& edit,
                            const std::function<void(QWidget&)>& answer = nullptr) {
        Activate(window);
        edit.setFocus();
        Round();
        // Queued after the round on purpose. The step sits on a timer of zero, so a round in
        // between would run it before the dialog is open, and it would fail for want of a modal
        // window.
        if (answer) WhenModal(answer);
        edit.Button()->click();
    }
    // After a question closed its window is active again.
    static void Activate(QWidget& window) {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Selecting everything first makes the typed text replace the old one. The edit keeps the
    // focus afterwards, so a test that wants the value stored moves the focus on and runs a round.
    static void Type(QLineEdit& edit, const char* text) {
        Activate(*edit.window());
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, text);
    }

    std::unique_ptr<BusinessSpace> space_;
    std::unique_ptr<TQtToolkit> toolkit_;
    std::unique_ptr<TKernGridView> grid_;
    TKernExpressionHandle listGridDef_;
    TGridColEditSite site_;
    std::unique_ptr<TfrmGridColEdit> editor_;
    // Names of the site's delete and restore callbacks in the order they were called.
    std::vector<std::string> calls_;
    std::unique_ptr<ShownErrors> errors_;
};

TEST_F(GridColEdit, OpeningMakesADefinitionOfTheColumnsShownThatStaysAfterClosing) {
    std::vector<std::string> rows;
    std::string caption;
    // ShowColumnEditor returns after the editor is closed, so the step is queued beforehand and
    // copies caption and rows into locals while the window is still there.
    WhenModal([&](QWidget& dialog) {
        auto& editor = static_cast<TfrmGridColEdit&>(dialog);
        Round();
        caption = dialog.windowTitle().toStdString();
        rows = Rows(editor.KernListBox1());
        editor.btnClose().click();
    });
    ShowColumnEditor(nullptr, site_);
    EXPECT_EQ(caption, "Listenanzeige editieren");
    EXPECT_EQ(rows, (std::vector<std::string>{"Bezeichnung", "Login"}));
    ASSERT_NE(Definition(), nullptr);
    EXPECT_EQ(Columns(), (std::vector<Col>{{"Bezeichnung", "bezeichnung", 180}, {"Login", "xLoginFibu", 70}}));
    // A second opening keeps that definition.
    TGridDef* first = Definition();
    WhenModal([](QWidget& dialog) { static_cast<TfrmGridColEdit&>(dialog).btnClose().click(); });
    ShowColumnEditor(nullptr, site_);
    EXPECT_EQ(Definition(), first);
    // The streamed front() is evaluated just when the expectation fails, that is when there is a
    // text, so an empty list does no harm here.
    EXPECT_TRUE(errors_->texts.empty()) << errors_->texts.front();
}

TEST_F(GridColEdit, NewGivesNeueSpalteOfWidth100AtTheEndAndDeleteRemovesTheCurrent) {
    TfrmGridColEdit& editor = Open();
    EXPECT_EQ(editor.edtZeilenhoehe().Text(), "17");
    editor.btnNew().click();
    Round();
    editor.btnNew().click();
    Round();
    EXPECT_EQ(Columns(), (std::vector<Col>{{"Bezeichnung", "bezeichnung", 180},
                                           {"Login", "xLoginFibu", 70},
                                           {"neue Spalte", "", 100},
                                           {"neue Spalte", "", 100}}));
    EXPECT_EQ(Rows(editor.KernListBox1()),
              (std::vector<std::string>{"Bezeichnung", "Login", "neue Spalte", "neue Spalte"}));
    // The last new one is current: the edits show it.
    EXPECT_EQ(editor.hdlGridCols().GetCurrentIndex(), 3);
    EXPECT_EQ(editor.edtTitle().Text(), "neue Spalte");
    EXPECT_EQ(editor.edtWidth().Text(), "100");
    // Typing in the width edit takes the focus from the title, which stores "Notiz"; moving on to
    // the expression then stores 90. Both values are in the model by the time the last column is
    // compared with {"Notiz", "", 90}.
    Type(editor.edtTitle(), "Notiz");
    Type(editor.edtWidth(), "90");
    editor.edtExpression().setFocus();
    Round();
    EXPECT_EQ(Columns().back(), (Col{"Notiz", "", 90}));

    // Row 1 is Login. Deleting it leaves the untouched new column and the renamed one, which shows
    // that the current column was removed and not the last one.
    Select(editor.KernListBox1(), 1);
    EXPECT_EQ(editor.edtTitle().Text(), "Login");
    editor.btnDelete().click();
    Round();
    EXPECT_EQ(Rows(editor.KernListBox1()), (std::vector<std::string>{"Bezeichnung", "neue Spalte", "Notiz"}));
    EXPECT_TRUE(errors_->texts.empty()) << errors_->texts.front();
}

TEST_F(GridColEdit, UpOnTheFirstAndDownOnTheLastChangeNothing) {
    TfrmGridColEdit& editor = Open();
    const std::vector<Col> before = Columns();
    Select(editor.KernListBox1(), 0);
    editor.btnUp().click();
    Round();
    EXPECT_EQ(Columns(), before);
    // With two columns row 1 is the last, so moving it down has nowhere to go.
    Select(editor.KernListBox1(), 1);
    editor.btnDown().click();
    Round();
    EXPECT_EQ(Columns(), before);
    // Within the list they move, the moved one stays current.
    editor.btnUp().click();
    Round();
    EXPECT_EQ(Rows(editor.KernListBox1()), (std::vector<std::string>{"Login", "Bezeichnung"}));
    EXPECT_EQ(Columns().front().expression, "xLoginFibu");
    EXPECT_EQ(editor.edtTitle().Text(), "Login");
    // A pending edit is written before the move.
    Type(editor.edtWidth(), "75");
    // A click() from code does not itself move the focus as a mouse click may, so 75 is still
    // pending in the edit when the button is handled. The comparison below expects both the width
    // and the new position.
    editor.btnDown().click();
    Round();
    EXPECT_EQ(Columns(), (std::vector<Col>{{"Bezeichnung", "bezeichnung", 180}, {"Login", "xLoginFibu", 75}}));
    EXPECT_TRUE(errors_->texts.empty()) << errors_->texts.front();
}

// The cases build on each other. "gibtsnicht" answered with yes falls back to "bezeichnung", and
// from there "auchnicht" answered with no is stored although it is invalid.
TEST_F(GridColEdit, AnInvalidExpressionAnsweredYesIsDroppedAndNoKeepsIt) {
    TfrmGridColEdit& editor = Open();
    Select(editor.KernListBox1(), 0);
    std::string question;
    struct Case {
        const char* typed;
        const char* answer;
        const char* stored;
    } cases[] = {{"gibtsnicht", "&Ja", "bezeichnung"}, {"auchnicht", "&Nein", "auchnicht"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        question.clear();
        Type(editor.edtExpression(), c.typed);
        // Queued after the typing, because Type waits for the window and handles events, which
        // could run the step too early. Moving the focus to the width edit is what brings up the
        // question.
        WhenModal([&](QWidget& dialog) {
            // A message box also has a label for its icon. Labels without text or with a pixmap
            // are passed over, so that the wording of the question is what remains.
            for (QLabel* label : dialog.findChildren<QLabel*>())
                if (!label->text().isEmpty() && label->pixmap().isNull()) question = label->text().toStdString();
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == c.answer) return button->click();
            ADD_FAILURE() << "no button";
        });
        editor.edtWidth().setFocus();
        Round();
        EXPECT_EQ(question, "Die angegebene OCL Expression ist ungültig. Soll sie verworfen werden ?");
        EXPECT_EQ(Columns().front().expression, c.stored);
        EXPECT_EQ(editor.edtExpression().Text(), c.stored);
    }
    // A valid one is taken without a question.
    question.clear();
    // This expression is already in use by the Login column, so it is known to be valid for the
    // list's type. It replaces the "auchnicht" left by the second case.
    Type(editor.edtExpression(), "xLoginFibu");
    editor.edtWidth().setFocus();
    Round();
    EXPECT_EQ(question, "");
    EXPECT_EQ(Columns().front().expression, "xLoginFibu");
}

TEST_F(GridColEdit, ATitleTypedInAnotherLanguageChangesOnlyThatLanguage) {
    // The second language is made before the editor opens, and the language box is expected to
    // offer it at index 1.
    auto* french = space_->New<TLanguage>("Language");
    french->LanguageNameMember()->SetAsString("FR");
    french->IntValueMember()->SetAsInteger(1);
    TfrmGridColEdit& editor = Open();
    ASSERT_EQ(editor.cmbLanguage().findText("FR"), 1) << editor.cmbLanguage().count();
    EXPECT_EQ(editor.cmbLanguage().currentText(), "Deutsch");
    Select(editor.KernListBox1(), 0);
    editor.cmbLanguage().setCurrentText("FR");
    Round();
    // The definition was made with a title in Deutsch, so the edit is empty after the switch to FR
    // instead of showing the other language's text.
    EXPECT_EQ(editor.edtTitle().Text(), "");
    Type(editor.edtTitle(), "Nom");
    editor.edtWidth().setFocus();
    Round();
    auto* column = static_cast<TGridColDef*>(editor.hdlGridCols().GetCurrentKernObject());
    EXPECT_EQ(column->TitelMember()->GetStringByLanguage("FR")->GetAsString(), "Nom");
    EXPECT_EQ(column->TitelMember()->GetStringByLanguage("Deutsch")->GetAsString(), "Bezeichnung");
    // The list shows the current language.
    EXPECT_EQ(Rows(editor.KernListBox1()), (std::vector<std::string>{"Bezeichnung", "Login"}));
    editor.cmbLanguage().setCurrentText("Deutsch");
    Round();
    EXPECT_EQ(editor.edtTitle().Text(), "Bezeichnung");
}

TEST_F(GridColEdit, ResetAnsweredNoChangesNothingAndYesRestoresTheDesignedColumns) {
    TfrmGridColEdit& editor = Open();
    TGridDef* definition = Definition();
    // Each answer is queued for exactly one question, so the second click on the button needs an
    // answer of its own.
    Answer("&Nein");
    editor.btnRemoveGridcols().click();
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(Definition(), definition);
    EXPECT_TRUE(editor.isVisible());
    Answer("&Ja");
    editor.btnRemoveGridcols().click();
    // The order matters as well as the calls: the definition is deleted before the designed
    // columns are restored.
    EXPECT_EQ(calls_, (std::vector<std::string>{"DeleteGridDef", "RestoreDesignColumns"}));
    EXPECT_EQ(Definition(), nullptr);
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(GridColEdit, TheColourButtonsChooseThePickerOrTheExpressionEditor) {
    TfrmGridColEdit& editor = Open();
    Select(editor.KernListBox1(), 0);
    // A local object, so this window is gone before TearDown destroys the editor it was made with.
    TfrmGridColEdit2 more(&editor);
    more.show();
    Round();
    EXPECT_EQ(more.windowTitle(), "Erweiterte Listeneinstellungen");
    std::vector<QColor> presets;
    QColor answer = Qt::red;
    // Takes the place of the colour picker: it notes the colour it was preset with and returns
    // answer. Both are captured by reference, so assigning answer later decides the next pick, and
    // the size of presets counts how often the picker was asked for.
    more.ColorDialog = [&](const QColor& preset) -> std::optional<QColor> {
        presets.push_back(preset);
        return answer;
    };
    auto* column = static_cast<TGridColDef*>(editor.hdlGridCols().GetCurrentKernObject());

    // An empty background: the choice first.
    std::string question, first, second;
    ClickButton(more, more.edtBackColor(), [&](QWidget& dialog) {
        auto& choose = static_cast<TdlgChoose&>(dialog);
        question = choose.lblText().text().toStdString();
        first = choose.btnA().text().toStdString();
        second = choose.btnB().text().toStdString();
        choose.btnA().click();
    });
    EXPECT_EQ(question, "Wie möchten Sie die Farbe angeben?");
    EXPECT_EQ(first, "Farbauswahl");
    EXPECT_EQ(second, "OCL-Editor");
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0], QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(column->ColorMember()->GetAsString(), "clRed");

    // Colour text: the picker preset with it, no question.
    answer = QColor(0x12, 0x34, 0x56);
    ClickButton(more, more.edtBackColor());
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[1], QColor(Qt::red));
    EXPECT_EQ(column->ColorMember()->GetAsString(), "$00563412");

    // A title colour goes to the picker even when empty.
    column->TitelFontColorMember()->SetAsString("");
    ClickButton(more, more.edtTitelFontColor());
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[2], QApplication::palette().color(QPalette::WindowText));

    // A title colour that is no colour text cannot be converted: the user
    // is told.
    column->TitelColorMember()->SetAsString("kaputt");
    ClickButton(more, more.edtTitelColor());
    // The failed conversion arrives at the queue's error handler, and presets stays at three
    // because no picker was opened. The texts are cleared so that the check at the end sees just
    // what follows.
    ASSERT_EQ(errors_->texts.size(), 1u);
    EXPECT_EQ(errors_->texts[0], "'kaputt' is not a valid color");
    errors_->texts.clear();
    EXPECT_EQ(presets.size(), 3u);

    // An expression: the expression editor on the colour text.
    column->FontColorMember()->SetAsString("if xLoginFibu.isNull then 'clRed' else 'clBlack' endif");
    std::string edited;
    ClickButton(more, more.edtFontColor(), [&](QWidget& dialog) {
        auto& expressionEditor = static_cast<TfrmExpressionEdit&>(dialog);
        edited = expressionEditor.Memo().toPlainText().toStdString();
        expressionEditor.Memo().setPlainText("'clBlue'");
        dialog.findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_EQ(edited, "if xLoginFibu.isNull then 'clRed' else 'clBlack' endif");
    EXPECT_EQ(column->FontColorMember()->GetAsString(), "'clBlue'");
    EXPECT_EQ(presets.size(), 3u);
    EXPECT_TRUE(errors_->texts.empty()) << errors_->texts.front();
}

// The stored order is 0 for none and 2 for descending. Sorting the second column puts the first
// back from 2 to 0, so two columns are not sorted at once. The second window follows the column
// selected in the editor, which is why its buttons are checked after each Select.
TEST_F(GridColEdit, TheSortButtonsFollowTheSortOrderAndOneSortedColumnRemains) {
    TfrmGridColEdit& editor = Open();
    Select(editor.KernListBox1(), 0);
    TfrmGridColEdit2 more(&editor);
    more.show();
    Round();
    EXPECT_TRUE(more.btnOrderNone().isChecked());
    more.btnOrderDesc().click();
    Round();
    auto* first = static_cast<TGridColDef*>(editor.hdlGridCols().GetCurrentKernObject());
    EXPECT_EQ(first->SortOrderMember()->GetAsInteger(), 2);
    Select(editor.KernListBox1(), 1);
    EXPECT_TRUE(more.btnOrderNone().isChecked());
    more.btnOrderAsc().click();
    Round();
    EXPECT_EQ(first->SortOrderMember()->GetAsInteger(), 0);
    Select(editor.KernListBox1(), 0);
    EXPECT_TRUE(more.btnOrderNone().isChecked());
    Select(editor.KernListBox1(), 1);
    EXPECT_TRUE(more.btnOrderAsc().isChecked());
}

TEST_F(GridColEdit, ChooseDialogAnswersYesNoOrCancel) {
    struct Case {
        const char* press;  // a button, or nothing: closed
        int result;
    } cases[] = {{"btnA", mrYes}, {"btnB", mrNo}, {nullptr, mrCancel}};
    for (const Case& c : cases) {
        // The step may capture the case by reference, because ChooseDialog returns after the step
        // has pressed a button or closed the window. Buttons are found by object name, as their
        // captions here are just "A" and "B".
        WhenModal([&](QWidget& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Farbauswahl");
            if (c.press)
                dialog.findChild<QPushButton*>(c.press)->click();
            else
                dialog.close();
        });
        EXPECT_EQ(ChooseDialog(nullptr, "Farbauswahl", "Wie?", "A", "B"), c.result);
    }
}

TEST_F(GridColEdit, Screenshot) {
    // Without a DISPLAY variable the test is skipped, not failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest DateAndColumnScreenshots)";
    TfrmGridColEdit& editor = Open();
    Select(editor.KernListBox1(), 0);
    for (QLabel* label : editor.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        // A label narrower than its size hint would cut off its text, so the layout is checked
        // along with the picture. Labels without text are left out.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    for (QPushButton* button : editor.findChildren<QPushButton*>())
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    EXPECT_TRUE(SavedScreenshot(editor, KALMOR_SCREENSHOT_FOLDER, "GridColEdit"));
    TfrmGridColEdit2 more(&editor);
    more.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&more));
    Round();
    for (QLabel* label : more.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    // The picture must have been saved and show more than eight different colours among the
    // sampled pixels, so an empty window does not pass.
    EXPECT_TRUE(SavedScreenshot(more, KALMOR_SCREENSHOT_FOLDER, "GridColEdit2"));
}

}  // namespace
}  // namespace kalmor::test
