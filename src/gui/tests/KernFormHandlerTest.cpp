// The auto forms over the business model: one form per object, the fields
// of a project flowing in rows that wrap on a narrow form, the tabs of its
// lists, the title, closing when the object is deleted, and writing through
// the program's change commands with the user's rights. Under xvfb-run the
// project's form is also grabbed to screenshots/auto-form-project.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTabBar>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/dbmQorU.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernGUIHandler.h"
#include "binding/KernHandles.h"
#include "business/BusinessClasses.h"
#include "business/tests/LoggedInSpace.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGrid.h"
#include "gui/controls/KernLookupComboBox.h"
#include "gui/controls/KernMemo.h"
#include "gui/controls/KernNavigator.h"
#include "gui/forms/KernFormHandler.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernSystem.h"
#include "platform/FormatSettings.h"
#include "kern/KernValueSet.h"

namespace kalmor::test {
namespace {

// Each test starts with one project and no form open. Open asks the handler for a form and lets
// the events run, Field finds a control on a project's form by its name, and errors reported by
// the display queue are collected in errors, which tests read through Unexpected.
class AutoForms : public LoggedInSpace {
protected:
    void SetUp() override {
        LoggedInSpace::SetUp();
        // The format settings are global. The texts expected below, such as 12'345.50, depend on
        // them, and TearDown loads the process locale's again for the tests that follow.
        SetFormatSettings(SwissGermanFormatSettings());
        toolkit = std::make_unique<TQtToolkit>();
        // The poster factory is in place before the queues are created, and TearDown frees the
        // queues before it takes the factory away.
        SetQueuePosterFactory(toolkit.get());
        CreateQueueLists();
        // The handler captures this fixture, so TearDown must unset it before the fixture goes.
        SetQueueErrorHandler([this](const std::exception& error, TObject*) { errors.push_back(error.what()); });
        dbm = std::make_unique<TdbmQOR>();
        // The program's system handle holds the space's system, as after
        // the login.
        TKernSystemHandle::DefaultKernSystemHandle()->GetValueElement()->SetReferenceValue(space_->System());
        projekt = space_->New<TProjekt>("Projekt");
        projekt->ProjektnummerMember()->SetAsString("P-4711");
        projekt->KontaktPersonMember()->SetAsString("Frau Muster");
        projekt->AktivMember()->SetAsBoolean(true);
    }
    void TearDown() override {
        // The form handler is finalized first, while the project, the system handle and the
        // toolkit that forms may refer to still exist. The rest is undone so that nothing global
        // keeps a pointer to something freed: the factory is unset before toolkit is reset.
        FinalizeKernFormHandler();
        // The handle is emptied before the space goes, since its value refers to the space's
        // system.
        TKernSystemHandle::DefaultKernSystemHandle()->GetValueElement()->SetReferenceValue(nullptr);
        dbm.reset();
        FreeQueueLists();
        SetQueueErrorHandler(nullptr);
        SetQueuePosterFactory(nullptr);
        toolkit.reset();
        LoadFormatSettingsFromProcessLocale();
        LoggedInSpace::TearDown();
    }
    static void EventLoopRound() {
        // Handling an event can post another one, so several rounds are run before processEvents.
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    TKernAutoForm* Open(TKernElement* element) {
        // The handler decides whether this is a new form or the one already open for the element;
        // callers that need a fresh form must close the old one or finalize the handler first.
        TKernAutoForm* form = KernFormHandler().CreateDefaultFormForElement(element);
        form->show();
        EventLoopRound();
        return form;
    }
    template <class T>
    static T* Field(TKernAutoForm* form, const char* name) {
        // Control names carry the class name in front: "aktivEdit" is looked up as
        // "ProjektaktivEdit". The search matches the type too, so a control of another kind gives
        // null as a missing one does.
        return form->findChild<T*>(QString("Projekt") + name);
    }

    // The errors, but those of the lists that only a database computes (the
    // space here has none).
    std::vector<std::string> Unexpected() const {
        // A copy is built at each call, so errors itself keeps the filtered messages as well.
        std::vector<std::string> left;
        for (const std::string& e : errors)
            if (e.find("no BDE PMapper") == std::string::npos) left.push_back(e);
        return left;
    }

    std::unique_ptr<TQtToolkit> toolkit;
    std::unique_ptr<TdbmQOR> dbm;
    TProjekt* projekt = nullptr;
    std::vector<std::string> errors;
};

TEST_F(AutoForms, AProjectGetsAFieldPerAttributeAndSingleRoleAndATabPerList) {
    TKernAutoForm* form = Open(projekt);
    EXPECT_EQ(form->windowTitle(), QString("Projekt: ") + QString::fromStdString(projekt->GetStringRepresentation(1)));
    auto* pages = form->findChild<QTabWidget*>("PageControl");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(0), "Projekt");
    std::set<std::string> tabs;
    // Tab 0 holds the project's own fields, so the lists begin at tab 1.
    for (int i = 1; i < pages->count(); ++i) tabs.insert(pages->tabText(i).toStdString());
    EXPECT_TRUE(tabs.count("Notizen")) << "a multi-valued role";
    // Projektnummer is a single attribute and gets a field on the first tab instead of a tab.
    EXPECT_FALSE(tabs.count("Projektnummer"));
    for (int i = 1; i < pages->count(); ++i) {
        SCOPED_TRACE(pages->tabText(i).toStdString());
        EXPECT_NE(pages->widget(i)->findChild<TKernGrid*>(), nullptr);
    }

    // The kind picks the control class to look for and what is checked on it. The shows text is
    // compared for the edits alone, so the entries with nullptr never reach a string comparison.
    struct Case {
        const char* name;
        const char* kind;
        const char* shows;
    } cases[] = {
        {"projektnummerEdit", "edit", "P-4711"},
        {"kontaktPersonEdit", "edit", "Frau Muster"},
        {"aktivEdit", "check", "checked"},
        {"verflechtungenEdit", "memo", ""},
        {"rechnungsIntervallLookUpCombo", "combo", nullptr},
        {"xPasswordFibuEdit", "secret", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.kind) == "edit") {
            auto* edit = Field<TKernEdit>(form, c.name);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text().toStdString(), c.shows);
        } else if (std::string(c.kind) == "check") {
            auto* box = Field<TKernCheckBox>(form, c.name);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isChecked());
        } else if (std::string(c.kind) == "secret") {
            auto* edit = Field<TKernEdit>(form, c.name);
            ASSERT_NE(edit, nullptr);
            // The control is an ordinary TKernEdit; what sets it apart is that its characters are
            // hidden.
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        } else if (std::string(c.kind) == "memo") {
            EXPECT_NE(Field<TKernMemo>(form, c.name), nullptr);
        } else {
            auto* combo = Field<TKernLookupComboBox>(form, c.name);
            ASSERT_NE(combo, nullptr);
            // More than one row proves that the list was filled from the value set, not just with
            // the current value.
            EXPECT_GT(combo->Popup().count(), 1) << "the values of the value set";
        }
    }
    // No two fields overlap and each lies inside the tab.
    const QWidget* first = Field<QWidget>(form, "Fields");
    ASSERT_NE(first, nullptr);
    std::vector<QRect> fields;
    // Direct children share the tab's coordinates. Widgets nested deeper have positions relative
    // to their own parent and could not be compared with these.
    for (QWidget* child : first->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        fields.push_back(child->geometry());
        EXPECT_LE(child->geometry().right(), first->width()) << child->objectName().toStdString();
    }
    // Starting j after i checks each pair once and no field against itself. Rectangles that merely
    // touch share no pixel and do not count as intersecting.
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = i + 1; j < fields.size(); ++j) EXPECT_FALSE(fields[i].intersects(fields[j])) << i << " " << j;
    // The streamed front() is evaluated only when the expectation fails, and then the list has at
    // least one entry.
    EXPECT_TRUE(Unexpected().empty()) << Unexpected().front();
}

TEST_F(AutoForms, TheSameObjectTwiceGivesOneFormAndAMinimizedOneComesBackNormal) {
    TKernAutoForm* form = Open(projekt);
    form->showMinimized();
    // The handler is asked directly, without the show() in Open, so it must be the handler that
    // brings the minimized form back.
    EXPECT_EQ(KernFormHandler().CreateDefaultFormForElement(projekt), form);
    EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);

    auto* other = space_->New<TProjekt>("Projekt");
    TKernAutoForm* second = Open(other);
    EXPECT_NE(second, form);
    EXPECT_EQ(TKernFormHandler::FormOf(other), second);

    // Closing frees the form; asking again builds a new one.
    QPointer<TKernAutoForm> closed(form);
    // The QPointer turns null when the form is destroyed, which allows the check below without
    // touching a freed widget.
    form->close();
    EventLoopRound();
    // Outside a running event loop Qt holds back deferred deletes, so they are sent by type here;
    // the round above does not deliver them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(TKernFormHandler::FormOf(projekt), nullptr);
    EXPECT_NE(Open(projekt), nullptr);
}

TEST_F(AutoForms, DeletingTheObjectClosesItsForm) {
    // Held in a QPointer, because the form is expected to be destroyed during the test.
    QPointer<TKernAutoForm> form(Open(projekt));
    projekt->Delete();
    // The test never closes the form itself: the round gives the form the chance to notice that
    // its object is gone.
    EventLoopRound();
    // As with a form closed by hand, the widget is freed by a deferred delete that has to be sent
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(TKernFormHandler::FormOf(projekt), nullptr);
}

// A provider whose forms are as wide as the test says.
class TNarrowProvider : public TKernAutoFormProvider {
public:
    // A form is built by the base class and then resized to the given width at a height of 360, so
    // the layout under test is the normal one and just the room differs.
    explicit TNarrowProvider(int width) : width_(width) {}
    TKernAutoForm* CreateForm(const std::string& caption) override {
        TKernAutoForm* form = TKernAutoFormProvider::CreateForm(caption);
        form->resize(width_, 360);
        return form;
    }

private:
    int width_;
};

TEST_F(AutoForms, ANarrowFormWrapsItsFieldsIntoMoreRows) {
    // The same project is laid out at two widths: at 1100 three fields stand side by side in the
    // top row, at 440 one.
    struct Case {
        int width;
        int fieldsPerRow;
    } cases[] = {{1100, 3}, {440, 1}};
    int rowsBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // An object has one form at a time, so without this the second width would get the first
        // form back.
        FinalizeKernFormHandler();
        SetKernAutoFormProvider(std::make_unique<TNarrowProvider>(c.width));
        TKernAutoForm* form = Open(projekt);
        QWidget* tab = Field<QWidget>(form, "Fields");
        std::map<int, int> rows;
        for (QLabel* label : tab->findChildren<QLabel*>()) {
            // Labels with the same y stand in the same row, so the map counts the fields per row
            // and its size is the number of rows.
            ++rows[label->y()];
            EXPECT_LE(label->geometry().right(), c.width) << label->text().toStdString();
        }
        // The map is ordered by y, which makes begin() the topmost row.
        EXPECT_EQ(rows.begin()->second, c.fieldsPerRow);
        // For the first width this asks for at least one row, for the second for more rows than
        // the wide form had.
        EXPECT_GT(static_cast<int>(rows.size()), rowsBefore);
        rowsBefore = static_cast<int>(rows.size());
    }
}

TEST_F(AutoForms, EveryFieldWritesThroughAChangeCommandWithTheUsersRights) {
    TKernAutoForm* form = Open(projekt);
    // The edit writes when the focus leaves it, so the window is activated for the edit to get the
    // focus at all.
    form->activateWindow();
    auto* nummer = Field<TKernEdit>(form, "projektnummerEdit");
    ASSERT_FALSE(nummer->isReadOnly());
    nummer->setFocus();
    // With the old text selected, the typed number replaces P-4711 instead of being added to it.
    nummer->selectAll();
    QTest::keyClicks(nummer, "P-4712");
    // Leaving applies, as closing the form does.
    form->close();
    EventLoopRound();
    EXPECT_EQ(projekt->ProjektnummerMember()->GetAsString(), "P-4712");

    // The first form was closed above, so its controls must not be used any longer; the check box
    // and the combo are looked up on this one.
    form = Open(projekt);
    auto* aktiv = Field<TKernCheckBox>(form, "aktivEdit");
    // The project starts as active, so one click makes it false. A check box writes at the click,
    // without waiting for the focus to leave.
    aktiv->click();
    EventLoopRound();
    EXPECT_FALSE(projekt->AktivMember()->GetAsBoolean());

    auto* intervall = Field<TKernLookupComboBox>(form, "rechnungsIntervallLookUpCombo");
    // The list is opened before its rows are counted, and the last one is chosen: with 4 values
    // that is row 3.
    intervall->DropDown();
    const int chosen = intervall->Popup().count() - 1;
    intervall->Popup().setCurrentRow(chosen);
    EventLoopRound();
    // The member is compared with the text of the chosen row, so the test needs no knowledge of
    // which values the set holds.
    EXPECT_EQ(projekt->RechnungsIntervallMember()->GetStringRepresentation(1),
              intervall->Popup().item(chosen)->text().toStdString());
    EXPECT_TRUE(Unexpected().empty()) << Unexpected().front();
    // The next part needs a form built under the new rights, not the one still open.
    FinalizeKernFormHandler();

    // A user who may not write sees every field read-only; a click on the
    // check box changes nothing.
    projekt->AktivMember()->SetAsBoolean(true);
    // The member was set to true while writing was still allowed. A click that got through would
    // turn it to false, and the last check would show it.
    Grant({}, false);
    form = Open(projekt);
    EXPECT_TRUE(Field<TKernEdit>(form, "projektnummerEdit")->isReadOnly());
    EXPECT_TRUE(Field<TKernEdit>(form, "kontaktPersonEdit")->isReadOnly());
    Field<TKernCheckBox>(form, "aktivEdit")->click();
    EventLoopRound();
    EXPECT_TRUE(projekt->AktivMember()->GetAsBoolean());
}

TEST_F(AutoForms, AListGetsAGridOfItsClassWithANavigatorAndDraggedObjectsSwitchTheTab) {
    // The handler keeps this pointer to the toolkit. TearDown finalizes the handler before the
    // toolkit is reset.
    KernFormHandler().EventLoop = toolkit.get();
    // The list member itself is the element here, so the form belongs to the list and not to the
    // project.
    TKernElement* notizen = projekt->NotizenMember();
    TKernAutoForm* list = Open(notizen);
    auto* grid = list->findChild<TKernGrid*>();
    ASSERT_NE(grid, nullptr);
    const std::string cls = grid->objectName().toStdString();
    // The name must be longer than "Grid": this ensures a class name in front and keeps the
    // unsigned size minus 4 from wrapping around.
    ASSERT_GT(cls.size(), 4u);
    EXPECT_EQ(cls.substr(cls.size() - 4), "Grid");
    // Grid and navigator share the class name as prefix: the last four letters are cut off and
    // "Navigator" is put in their place.
    EXPECT_NE(list->findChild<TKernNavigator*>(QString::fromStdString(cls.substr(0, cls.size() - 4) + "Navigator")),
              nullptr);
    EXPECT_GT(grid->ColumnCount(), 2) << "the indicator and the fields of the class";
    EXPECT_EQ(TKernFormHandler::FormOf(notizen), list);

    // Objects dragged over the page control of a project's form show the
    // tab under the mouse.
    TKernAutoForm* form = Open(projekt);
    auto* pages = form->findChild<QTabWidget*>("PageControl");
    // The dragged objects are kept by the global GUI handler, so they are cleared again below,
    // which also leaves none for a later test.
    KernGUIHandler().DraggedObjects().AddKernObject(projekt);
    QTabBar* bar = pages->tabBar();
    // The return value and the switch of tabs are checked apart: the drag is answered although
    // nothing can be dropped here.
    EXPECT_TRUE(KernFormDragOver(bar, bar->tabRect(2).center())) << "the drop is refused";
    EXPECT_EQ(pages->currentIndex(), 2);
    KernGUIHandler().DraggedObjects().Clear();
    // With nothing dragged the call returns false and tab 2 stays, although the position is over
    // tab 1.
    EXPECT_FALSE(KernFormDragOver(bar, bar->tabRect(1).center())) << "nothing dragged";
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_TRUE(Unexpected().empty()) << Unexpected().front();
}

// The grid of a list: amounts stand right with the thousands separator and
// the currency's decimals, numbers right, texts left.
TEST_F(AutoForms, TheGridOfAListShowsAmountsRightAlignedWithThousandsSeparators) {
    KernFormHandler().EventLoop = toolkit.get();
    auto* advance = space_->New<TVorschuss>("Vorschuss");
    // Currency counts ten-thousandths: 123455000 is 12345.5, shown with two decimals as 12'345.50,
    // while 77 is 0.0077 and keeps its four decimals.
    advance->BetragMember()->SetAsCurrency(Currency{123455000});
    advance->MWSTSatzMember()->SetAsCurrency(Currency{77});
    advance->KostenstelleMember()->SetAsString("KST-1");
    projekt->VorschuesseMember()->AddKernObject(advance);
    TKernAutoForm* list = Open(projekt->VorschuesseMember());
    auto* grid = list->findChild<TKernGrid*>();
    ASSERT_NE(grid, nullptr);
    EventLoopRound();
    auto cell = [&](const std::string& title) -> QTableWidgetItem* {
        // Column 0 is the indicator, so the search by title starts at 1. Row 0 is the one advance
        // in the list.
        for (int c = 1; c < grid->ColumnCount(); ++c)
            if (grid->Column(c).GetTitleCaption() == title) return grid->item(0, c);
        // ASSERT macros return nothing and cannot be used in a lambda with a result, so the
        // failure is recorded here and the caller stops on the null.
        ADD_FAILURE() << "no column " << title;
        return nullptr;
    };
    const struct {
        const char* title;
        const char* text;
        Qt::Alignment alignment;
    } cases[] = {
        {"Betrag", "12'345.50", Qt::AlignRight},
        {"MWSTSatz", "0.0077", Qt::AlignRight},
        {"Kostenstelle", "KST-1", Qt::AlignLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QTableWidgetItem* shown = cell(c.title);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text().toStdString(), c.text);
        // The alignment also carries vertical flags; the mask leaves the horizontal part for the
        // comparison.
        EXPECT_EQ(shown->data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, c.alignment);
    }
}

TEST_F(AutoForms, AnAttributeGetsItsNameAndAnEdit) {
    // A single attribute can have a form too: a label with its name and an edit below it, in place
    // of the tabs.
    TKernAutoForm* form = Open(projekt->ProjektnummerMember());
    auto* label = form->findChild<QLabel*>("Label1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Projektnummer");
    auto* edit = form->findChild<TKernEdit*>("Edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "P-4711");
    EXPECT_GT(edit->y(), label->y());
    // The form's height follows the label's: a label 16 pixels high gives a form of 96.
    EXPECT_EQ(form->height(), label->height() + 80);
}

TEST_F(AutoForms, Screenshot) {
#ifndef KALMOR_SCREENSHOT_FOLDER
    GTEST_SKIP() << "built without a screenshot folder";
#else
    // Without a display the test is skipped rather than failed, so a normal offscreen run stays
    // green.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest AutoFormScreenshot)";
    TKernAutoForm* form = Open(projekt);
    EventLoopRound();
    std::filesystem::create_directories(KALMOR_SCREENSHOT_FOLDER);
    // grab() renders the widget itself, so windows lying over the form do not get into the
    // picture.
    EXPECT_TRUE(form->grab().toImage().save(QString(KALMOR_SCREENSHOT_FOLDER) + "/auto-form-project.png"));
#endif
}

}  // namespace
}  // namespace kalmor::test
