// The activity lists and the document, note and pending-item forms: the
// "bis Termin" default, the type filter, the filter panels by root, today
// on a new note or pending row, the combos of their links, and opening a
// file document.
#include "gui/business/documents/frmDokumente.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include <functional>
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
#include "gui/business/activities/frmAktivitaetList.h"
#include "gui/business/activities/tests/BusinessFormSpace.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/platform/QtToolkit.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernAttributes.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

// Answers a message box at once with Ok and keeps the text, so code under test does not wait for a
// user.
class RecordingGui : public TDummyGuiHelper {
public:
    TMsgAnswer MsgBox(const std::string& text, const std::string&, TMsgStyle) override {
        Messages.push_back(text);
        return TMsgAnswer::Ok;
    }
    std::vector<std::string> Messages;
};

// Holds one list form and one detail form at a time, on top of the business space of the base
// fixture. The day is fixed, so expected dates can be written as constants.
class DocumentForms : public BusinessFormSpace {
protected:
    void SetUp() override {
        // Pinned before the base fixture is set up, so that everything created there already sees
        // 17 December 2026. The added fraction does not change the date.
        PinClock(EncodeDate(2026, 12, 17) + 0.4);
        BusinessFormSpace::SetUp();
        // Handed over in an InterfacePtr; the fixture keeps a plain pointer beside it for access
        // to the recorded messages.
        gui = new RecordingGui;
        SetGuiHelper(InterfacePtr<IGuiHelper>(gui));
    }
    // The clock is released last, so whatever the base fixture does while closing still runs on
    // the pinned day.
    void TearDown() override {
        BusinessFormSpace::TearDown();
        SetClock({});
    }
    // Without this the forms would live until the fixture object itself is destroyed, which
    // googletest does after TearDown.
    void CloseForms() override {
        list.reset();
        detail.reset();
    }
    // Creates a new property object on each call and does not look for an existing one, so set a
    // name once per test, and before creating the form that reads it.
    void SetIntegerSetting(const std::string& name, int value) {
        auto* setting = static_cast<TIntegerProperty*>(space->System()->CreateNewObjectByExpressionName("IntegerProperty"));
        setting->PropertyNameMember()->SetAsString(name);
        setting->PropertyValueMember()->SetAsInteger(value);
    }
    template <class F>
    F& ShowList(TKernObject* root) {
        auto* form = TfrmBase::Create<F>();
        // Takes ownership before the form is used, so a failure further down does not leak it. It
        // also destroys the list shown before: a reference from an earlier ShowList call is dead
        // from here on.
        list.reset(form);
        form->SetRootObject(root);
        form->resize(720, 320);
        form->show();
        Round();
        return *form;
    }
    // The new row's placeholder of the column with that expression.
    TKernAttribute* Ghost(TfrmQorKernGridList& form, const std::string& expression) {
        TxonKernGrid& grid = form.theGrid->Grid();
        // Begins at column 1 and compares the expression exactly, including case. The result is
        // null when no column matches or when the cell's element is not an attribute, so callers
        // check it first.
        for (int i = 1; i < grid.Columns().Count(); ++i)
            if (grid.Columns().GetItem(i)->KernProperties().GetExpression() == expression)
                return dynamic_cast<TKernAttribute*>(form.theGridEditing->Editor().GhostElement(i));
        return nullptr;
    }

    RecordingGui* gui = nullptr;
    // Separate owners, so a list and an entry form can be open together; replacing one leaves the
    // other alone.
    std::unique_ptr<TfrmObjectBase> list;
    std::unique_ptr<TfrmObjectBase> detail;
};

TEST_F(DocumentForms, BisTerminStartsThePreviewDaysAfterToday) {
    // Has to exist before the forms are created. With 7 days, 17 December becomes the 24 December
    // expected below.
    SetIntegerSetting("PendenzenVorschauTage", 7);
    auto* container = Aktivitaeten<TAktivitaetenContainerOffen>("AktivitaetenContainerOffen");
    auto& form = ShowList<TfrmAktivitaetListOffen>(container);
    // Gets no root object and is never shown, which proves that the date is set when the form is
    // created and does not come from the container.
    std::unique_ptr<TfrmAktivitaetListOffen> fresh(TfrmBase::Create<TfrmAktivitaetListOffen>());
    EXPECT_EQ(fresh->edtTermin->GetDate(), EncodeDate(2026, 12, 24));
    EXPECT_TRUE(form.pnlTop->isVisible());
    EXPECT_FALSE(form.btnOpenDokpfad->isVisible());
    EXPECT_EQ(form.theGrid->Grid().GetAddMode(), TxonAddMode::amNone);
}

TEST_F(DocumentForms, TheTypeFilterSetsTheContainersTypeAndTheEmptyItemClearsIt) {
    TAktivitaetsTyp* telefon = Typ("Telefon");
    TAktivitaetsTyp* brief = Typ("Brief");
    auto* container = Aktivitaeten<TAktivitaetenContainer>("AktivitaetenContainer");
    auto& form = ShowList<TfrmAktivitaetList>(container);
    // The empty item plus the two types. The types are sorted by name: "Brief" is at index 1
    // although "Telefon" was created first.
    ASSERT_EQ(form.cmbAktivitaetPend->count(), 3);
    EXPECT_EQ(form.cmbAktivitaetPend->itemText(1).toStdString(), "Brief");
    EXPECT_TRUE(form.btnOpenDokpfad->isVisible());
    // Switched off first, so the later check can pass only if choosing a type turns the filter on.
    container->FilteredMember()->SetAsBoolean(false);
    form.cmbAktivitaetPend->setCurrentIndex(2);
    EXPECT_EQ(container->typFilterMember()->GetKernObject(), telefon);
    EXPECT_TRUE(container->FilteredMember()->GetAsBoolean());
    form.cmbAktivitaetPend->setCurrentIndex(1);
    EXPECT_EQ(container->typFilterMember()->GetKernObject(), brief);
    // Switched off again before the empty item is chosen: clearing the type must leave the filter
    // off, unlike choosing one.
    container->FilteredMember()->SetAsBoolean(false);
    form.cmbAktivitaetPend->setCurrentIndex(0);
    EXPECT_EQ(container->typFilterMember()->GetKernObject(), nullptr);
    EXPECT_FALSE(container->FilteredMember()->GetAsBoolean());
}

// The date default lives in the common base class, so both derived lists are run through the same
// check.
TEST_F(DocumentForms, ANewNoteOrPendingRowIsDatedToday) {
    for (const char* cls : {"Notiz", "Pendenz"}) {
        auto* folder = space->New<TOrdner>("Ordner");
        folder->TypesMember()->SetAsString(cls);
        // The cast gives the conditional a common type. The two list classes are siblings, and
        // neither converts to the other, but both convert to the base list.
        TfrmQorKernGridList& form = std::string(cls) == "Notiz"
                                        ? static_cast<TfrmQorKernGridList&>(ShowList<TfrmNotizList>(folder))
                                        : ShowList<TfrmPendenzList>(folder);
        // Keeps a new row in the grid all the time, so its placeholders exist without any input.
        form.theGrid->Grid().SetAddMode(TxonAddMode::amPermanent);
        Round();
        // An assertion, because the next line would otherwise dereference null if the column were
        // missing.
        TKernAttribute* datum = Ghost(form, "datum");
        ASSERT_NE(datum, nullptr) << cls;
        EXPECT_EQ(datum->GetStringRepresentation(1), "17.12.2026") << cls;
    }
}

TEST_F(DocumentForms, ThePendingFilterPanelShowsOnlyOnAPendingItemsContainer) {
    auto* folder = space->New<TOrdner>("Ordner");
    auto& plain = ShowList<TfrmPendenzList>(folder);
    EXPECT_FALSE(plain.pnlTop->isVisible());
    auto* container = space->New<TPendenzenContainer>("PendenzenContainer");
    // Replaces the first form, so plain must not be used after this line.
    auto& pending = ShowList<TfrmPendenzList>(container);
    EXPECT_TRUE(pending.pnlTop->isVisible());
    EXPECT_EQ(pending.pnlTop->title().toStdString(), "Pendenzen anzeigen");
    // Changed on the business object and not on the check box, to show that the panel is really
    // bound to the container; Round comes before the check so that the display can follow.
    container->offenMember()->SetAsBoolean(true);
    Round();
    EXPECT_TRUE(pending.chkOffen->Checked());
}

TEST_F(DocumentForms, OpeningAFileDocumentWhoseFileIsMissingReportsThePath) {
    auto* dok = space->New<TFileDok>("FileDok");
    // The folder is missing as well as the file, so the document cannot be opened.
    dok->PfadMember()->SetAsString("/tmp/kalmor-fehlt/nicht-da.txt");
    auto* form = TfrmBase::Create<TfrmFileDok>();
    detail.reset(form);
    form->SetRootObject(dok);
    form->show();
    Round();
    std::string reported;
    try {
        // Called directly and not through the button, whose connection wraps it in RunReported;
        // this way the exception arrives here. If nothing is thrown, reported stays empty and the
        // expectation fails.
        form->btnOeffnenClick();
    } catch (const std::exception& error) {
        reported = error.what();
    }
    // Searches for the sentence instead of comparing the whole text, so additions around it do no
    // harm.
    EXPECT_NE(reported.find("Datei /tmp/kalmor-fehlt/nicht-da.txt nicht gefunden."), std::string::npos) << reported;
}

TEST_F(DocumentForms, TheLinksOfNotesAndPendingItemsEditInCombos) {
    // The list columns and their combos.
    struct Case {
        const char* what;
        // A function and not a finished form, because each ShowList call destroys the previous
        // list. The form is built when its case is reached.
        std::function<TfrmQorKernGridList&()> show;
        std::vector<std::pair<std::string, std::string>> edited;  // caption, combo
    };
    auto* folder = space->New<TOrdner>("Ordner");
    const std::vector<Case> cases{
        {"notes", [&]() -> TfrmQorKernGridList& { return ShowList<TfrmNotizList>(folder); },
         {{"Bearbeiters", "cmbBearbeiter"}}},
        {"pending items", [&]() -> TfrmQorKernGridList& { return ShowList<TfrmPendenzList>(folder); },
         {{"Priorität", "cmbPrioritaet"}, {"Projekt", "cmbProjekt"}, {"Bearbeiter", "cmbBearbeiter"}}},
    };
    for (const Case& c : cases) {
        TfrmQorKernGridList& form = c.show();
        TxonKernGrid& grid = form.theGrid->Grid();
        std::vector<std::pair<std::string, std::string>> edited;
        for (int i = grid.GetFixedCols(); i < grid.Columns().Count(); ++i) {
            // Null for a column that has no combo. The grid editor knows the inner combo, while
            // the name sits on the TKernCombo around it, so the children are searched for the one
            // whose inner combo has the same address.
            TxonKernCombo* combo = form.theGridEditing->Editor().ColumnControl(i).Combo;
            for (QWidget* child : form.findChildren<QWidget*>())
                if (auto* named = dynamic_cast<TKernCombo*>(child); combo && named && &named->Combo() == combo)
                    edited.emplace_back(grid.Columns().GetItem(i)->Title().GetCaption(), named->objectName().toStdString());
        }
        // The pairs are gathered from left to right, so this also fixes the order of the combo
        // columns.
        EXPECT_EQ(edited, c.edited) << c.what;
    }

    // The pending-item form shows its links in combos.
    user->NameMember()->SetAsString("Keller");
    auto* projekt = space->New<TProjekt>("Projekt");
    projekt->CodeMember()->SetAsString("P-7");
    auto* pendenz = space->New<TPendenz>("Pendenz");
    // Code 2 is the one displayed as "tief" in the last expectation.
    pendenz->PrioritaetMember()->SetAsInteger(2);
    pendenz->SetBenutzerObject(user);
    pendenz->SetProjektObject(projekt);
    auto* form = TfrmBase::Create<TfrmPendenz>();
    detail.reset(form);
    form->SetRootObject(pendenz);
    form->show();
    Round();
    // Tests for a prefix: rfind with position 0 can match only at the start, so the title may go
    // on after "Pendenz".
    EXPECT_EQ(form->windowTitle().toStdString().rfind("Pendenz", 0), 0u) << form->windowTitle().toStdString();
    std::vector<std::string> shown;
    // Fields follows the order of the form's table, hence employee, project, priority; fields that
    // are not combos drop out in the cast.
    for (QWidget* field : form->Fields)
        if (auto* combo = dynamic_cast<TKernCombo*>(field)) shown.push_back(combo->text().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{user->GetStringRepresentation(1), projekt->GetStringRepresentation(1), "tief"}));
}

// Checks the provider's table and not the forms: each case asks for a class by container, business
// class and list flag and compares the class entries.
TEST_F(DocumentForms, TheRowsOfTheBuiltFormsAreRegistered) {
    TFormProvider& provider = MainFormProvider();
    struct Case {
        TClass container, business;
        bool list;
        TClass form;
    };
    // A null container asks for the form without regard to a surrounding object. The two activity
    // rows share the business class and the list flag, so the container alone must tell them
    // apart.
    const Case cases[] = {
        {nullptr, TFileDok::StaticClass(), false, TfrmFileDok::StaticClass()},
        {nullptr, TPaperDok::StaticClass(), false, TfrmPaperDok::StaticClass()},
        {nullptr, TNotiz::StaticClass(), false, TfrmNotiz::StaticClass()},
        {nullptr, TPendenz::StaticClass(), false, TfrmPendenz::StaticClass()},
        {nullptr, TNotiz::StaticClass(), true, TfrmNotizList::StaticClass()},
        {nullptr, TPendenz::StaticClass(), true, TfrmPendenzList::StaticClass()},
        {nullptr, TDokument::StaticClass(), true, TfrmDokumentList::StaticClass()},
        {nullptr, TAktivitaetsTyp::StaticClass(), true, TfrmAktivitaetstypList::StaticClass()},
        {TAktivitaetenContainerOffen::StaticClass(), TAktivitaet::StaticClass(), true,
         TfrmAktivitaetListOffen::StaticClass()},
        {TAktivitaetenContainer::StaticClass(), TAktivitaet::StaticClass(), true, TfrmAktivitaetList::StaticClass()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(provider.FindFormClass(c.container, c.business, c.list).Class, c.form) << c.form->Name;
}

#ifdef KALMOR_SCREENSHOT_FOLDER
// Compiled only when a screenshot folder is defined, since it needs windows that really appear on
// a screen.
TEST_F(DocumentForms, Screenshot) {
    user->NameMember()->SetAsString("Anna Keller");
    // The rows in a folder of pending items; the filter panel on a
    // pending-items container.
    auto* folder = space->New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Pendenz");
    auto* projekt = space->New<TProjekt>("Projekt");
    projekt->CodeMember()->SetAsString("2026-014");
    struct Row {
        const char* titel;
        int prioritaet;
        // The day in December 2026 on which the item is due.
        int tag;
    };
    for (const Row& r : {Row{"Offerte Umbau nachfassen", 1, 18}, Row{"Pläne an Bauherrschaft", 2, 21},
                         Row{"Rechnung prüfen", 0, 23}}) {
        auto* pendenz = space->New<TPendenz>("Pendenz");
        pendenz->TitelMember()->SetAsString(r.titel);
        pendenz->DatumMember()->SetAsDate(EncodeDate(2026, 12, 15));
        pendenz->TerminMember()->SetAsDate(EncodeDate(2026, 12, r.tag));
        pendenz->PrioritaetMember()->SetAsInteger(r.prioritaet);
        pendenz->SetBenutzerObject(user);
        pendenz->SetProjektObject(projekt);
        folder->Add(pendenz);
    }
    auto& form = ShowList<TfrmPendenzList>(folder);
    // An assertion, because a picture of a window not yet exposed would be worthless.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Round();
    EXPECT_TRUE(SavedScreenshot(form, KALMOR_SCREENSHOT_FOLDER, "pending-list"));
    auto* container = space->New<TPendenzenContainer>("PendenzenContainer");
    container->offenMember()->SetAsBoolean(true);
    // Later than the three due dates above, and checked again as text in the date field.
    container->bisTerminMember()->SetAsDate(EncodeDate(2026, 12, 31));
    auto& filtered = ShowList<TfrmPendenzList>(container);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&filtered));
    Round();
    EXPECT_TRUE(SavedScreenshot(filtered, KALMOR_SCREENSHOT_FOLDER, "pending-list-filter"));
    EXPECT_TRUE(filtered.edtBisTermin->isVisible());
    EXPECT_EQ(filtered.edtBisTermin->Text(), "31.12.2026");
    SetIntegerSetting("PendenzenVorschauTage", 7);
    auto* offen = Aktivitaeten<TAktivitaetenContainer>("AktivitaetenContainer");
    // Created before the list, so the type filter has an entry besides the empty one.
    Typ("Telefon");
    auto& activities = ShowList<TfrmAktivitaetList>(offen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&activities));
    Round();
    EXPECT_TRUE(SavedScreenshot(activities, KALMOR_SCREENSHOT_FOLDER, "activity-list"));
}
#endif

}  // namespace
}  // namespace kalmor::test
