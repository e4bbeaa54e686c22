// The property dialogs of folders as a user meets them: which dialog a
// folder kind opens (the SQL folder's through the dialog registry), the
// ellipsis buttons that need the write right, the default folder chooser of
// a folder without classes, the box "Inclusive" under its member's right,
// the caption and icon that follow the folder, the dates through the main
// data module, and the query sources: their operator swaps the folder edit
// for the expression edit, the order buttons renumber.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectInterface.h"
#include "foundation/AbstractGui.h"
#include "gui/controls/EntryIcons.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/xonAuswahlCombo.h"
#include "gui/dialogs/ExpressionEdit.h"
#include "gui/dialogs/SelectOrdner.h"
#include "gui/forms/FolderProperties.h"
#include "gui/platform/dmIcons.h"
#include "gui/forms/SelectClasses.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/PickerSpace.h"
#include "kern/KernList.h"

namespace kalmor::test {
namespace {

// Opens the property dialogs of folders on objects of a test space, operates them with mouse and
// keyboard, and compares the widgets with the members of the folder. Modal dialogs are answered by
// handlers set up before the click that opens them, since the click does not return until the
// dialog closes. The member named in refusedMember loses its write right, and tests switch it
// while they run. A second fixture builds on this one and adds a query folder with three sources
// and an open form.
class FolderProperties : public PickerSpace {
protected:
    void SetUp() override {
        PickerSpace::SetUp();
        RegisterFolderDialogs();
    }
    // The edit's button works in the active window only (the edit takes the
    // focus first).
    static void Activate(QWidget& control) {
        control.window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(control.window()));
    }
    // Clicks the edit's button; answers the modal dialog that opened (its
    // object name, empty when none), which is cancelled.
    static std::string DialogOfButton(TKernEdit& edit) {
        // The window is activated before the timer is started, so that waiting for activation
        // cannot use up the timer before the click.
        Activate(edit);
        return DialogOfClick(edit.Button());
    }
    static std::string DialogOfClick(QAbstractButton* button) {
        // The string is shared with the timer's lambda, so it stays valid even if the lambda
        // should run after this function has returned.
        auto opened = std::make_shared<std::string>();
        // The timer is queued before the click. If the click opens a modal dialog, the dialog's
        // own event loop runs the timer, which notes the name and rejects the dialog, and only
        // then does mouseClick return.
        QTimer::singleShot(0, [opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                *opened = modal->objectName().toStdString();
                static_cast<QDialog*>(modal)->reject();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // When no dialog opened, the timer is still pending. It is run here, finds no modal widget
        // and leaves the answer empty; otherwise it could reject a dialog opened by a later step.
        QCoreApplication::processEvents();
        return *opened;
    }
};

TEST_F(FolderProperties, EachFolderKindOpensItsDialogAndTheSqlFolderTheRegisteredOne) {
    struct Case {
        const char* ClassName;
        const char* Dialog;
    };
    for (const Case& c : {Case{"SqlOrdner", "frmPropSqlOrdner"}, Case{"ExpressionOrdner", "frmPropExpressionOrdner"},
                          Case{"Ordner", "frmPropOrdner"}, Case{"AbfrageOrdner", "frmPropAbfrageOrdner"},
                          Case{"GenericLinkContainer", "frmProperties"}}) {
        TKernObject* folder = space->New(c.ClassName);
        std::string shown;
        // The handler casts the window without a check, so each dialog in the table must derive
        // from TfrmProperties.
        WhenModal([&shown, folder](QWidget& w) {
            shown = w.objectName().toStdString();
            EXPECT_EQ(static_cast<TfrmObjectBase&>(w).GetRootObject(), folder);
            EXPECT_EQ(static_cast<TfrmProperties&>(w).PageControl().currentIndex(), 0);
            static_cast<QDialog&>(w).reject();
        });
        EXPECT_EQ(ShowFolderProperties(folder, {}), QDialog::Rejected);
        // The name stays empty if no dialog opened, so this also fails when a folder kind has
        // none.
        EXPECT_EQ(shown, c.Dialog) << c.ClassName;
    }
}

TEST_F(FolderProperties, TheSqlFolderChoosesOneClassAndDefinesItsSearchesUnderTheWriteRight) {
    auto* folder = space->New<TSqlOrdner>("SqlOrdner");
    // A SQL folder keeps the name of its class in the expression member, which is why the
    // expression edit is labelled "Klasse:" below.
    folder->ExpressionMember()->SetAsString("Person");
    std::unique_ptr<TfrmPropSqlOrdner> form(TfrmBase::Create<TfrmPropSqlOrdner>());
    form->SetRootObject(folder);
    form->show();
    EventLoopRound();
    auto* label = qobject_cast<QLabel*>(form->findChild<QFormLayout*>()->labelForField(form->edtexpression));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "Klasse:");
    EXPECT_EQ(form->btnAbfragen->text().toStdString(), "Abfragen definieren...");

    // The class selection of one class, preset with the class.
    std::string opened;
    WhenModal([&opened](QWidget& w) {
        opened = w.objectName().toStdString();
        auto& classes = static_cast<TfrmSelectClasses&>(w);
        EXPECT_EQ(classes.CheckedClasses(), "Person");
        // The list shows captions while CheckedClasses answers class names: ticking "Firmen"
        // yields "Firma". "Person" drops out although nothing unticks it, because only one class
        // may be chosen.
        for (int i = 0; i < classes.Classes().count(); ++i)
            if (classes.Classes().item(i)->text() == "Firmen") classes.Classes().item(i)->setCheckState(Qt::Checked);
        EXPECT_EQ(classes.CheckedClasses(), "Firma");
        QTest::mouseClick(w.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    // The edit's button has no effect in an inactive window, and the handler would then never be
    // called.
    Activate(*form);
    QTest::mouseClick(form->edtexpression->Button(), Qt::LeftButton);
    EXPECT_EQ(opened, "frmSelectClasses");
    EXPECT_EQ(form->edtexpression->Text(), "Firma");

    // "Abfragen definieren..." opens the editor of the searches only with
    // the right on WHEREFORMATS.
    for (const char* refused : {"WHEREFORMATS", ""}) {
        refusedMember = refused;
        EXPECT_EQ(DialogOfClick(form->btnAbfragen), *refused ? "" : "dlgSqlSearchDefs") << refused;
    }
    refusedMember.clear();
}

TEST_F(FolderProperties, TheRegisteredExpressionEditorEditsTheFoldersExpression) {
    auto* folder = space->New<TExpressionOrdner>("ExpressionOrdner");
    folder->ExpressionMember()->SetAsString("Ordner.allInstances");
    std::unique_ptr<TfrmPropExpressionOrdner> form(TfrmBase::Create<TfrmPropExpressionOrdner>());
    form->SetRootObject(folder);
    form->show();
    EventLoopRound();
    Activate(*form);
    WhenModal([](QWidget& w) {
        EXPECT_EQ(w.objectName().toStdString(), "frmExpressionEdit");
        auto& editor = static_cast<TfrmExpressionEdit&>(w);
        EXPECT_EQ(editor.Expression(), "Ordner.allInstances");
        // setPlainText replaces the whole text, so the old expression does not have to be selected
        // first.
        editor.Memo().setPlainText("Notiz.allInstances");
        QTest::mouseClick(w.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    QTest::mouseClick(form->edtexpression->Button(), Qt::LeftButton);
    // OK in the editor is enough to reach the folder's member; no change of focus is needed as it
    // is after typing into the edit.
    EXPECT_EQ(folder->ExpressionMember()->GetAsString(), "Notiz.allInstances");
    // Cancelled, the expression stays.
    Activate(*form);
    // The text is changed before the rejection, so the unchanged member proves that the edit was
    // dropped and not merely that nothing was typed.
    WhenModal([](QWidget& w) {
        static_cast<TfrmExpressionEdit&>(w).Memo().setPlainText("Person.allInstances");
        static_cast<QDialog&>(w).reject();
    });
    QTest::mouseClick(form->edtexpression->Button(), Qt::LeftButton);
    EXPECT_EQ(folder->ExpressionMember()->GetAsString(), "Notiz.allInstances");
}

TEST_F(FolderProperties, TheCaptionAndTheIconFollowTheFolder) {
    std::vector<int> asked;
    // The source notes each index it is asked for and answers a plain square of the requested
    // size, so the test can tell which icon was wanted without any real icons.
    SetEntryIconSource([&asked](int index, int size) {
        asked.push_back(index);
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::darkYellow);
        return pixmap;
    });
    auto* settings = space->New<TClassSettings>("ClassSettings");
    settings->KlasseMember()->Add(space->System()->GetSystemRTInfo()->FindClassByModelName("Ordner"));
    // This OCL expression supplies the caption for objects of the class Ordner: with the
    // designation "Kunden" it gives "Ablage Kunden".
    settings->classnameExpressionMember()->SetAsString("'Ablage ' + self.bezeichnung");
    TOrdner* folder = RootFolder("Kunden", "");
    std::unique_ptr<TfrmPropOrdner> form(TfrmBase::Create<TfrmPropOrdner>());
    form->SetRootObject(folder);
    form->show();
    EventLoopRound();
    EXPECT_EQ(form->windowTitle().toStdString(), "Ablage Kunden");
    auto* icon = form->findChild<QLabel*>("imgIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->pixmap().width(), 32);
    ASSERT_FALSE(asked.empty());
    // Only the last request counts, as the form may ask more than once while it is being set up.
    EXPECT_EQ(asked.back(), folder->IconIndexMember()->GetAsInteger());

    folder->BezeichnungMember()->SetAsString("Lieferanten");
    // Adding 3 makes sure that the index differs from the one shown before. The check afterwards
    // reads IconIndexMember again and compares it with the last request.
    folder->PersistentIconMember()->SetAsInteger(folder->IconIndexMember()->GetAsInteger() + 3);
    EventLoopRound();
    EXPECT_EQ(form->windowTitle().toStdString(), "Ablage Lieferanten");
    EXPECT_EQ(asked.back(), folder->IconIndexMember()->GetAsInteger());
    // The source holds a reference to the local vector. The form goes first so that it cannot ask
    // again, then the source is removed before the vector ends.
    form.reset();
    SetEntryIconSource(nullptr);
}

TEST_F(FolderProperties, WithoutASourceTheIconComesFromTheProgramsIconModule) {
    TOrdner* folder = RootFolder("Kunden", "");
    // A new form is made for each picture, so the second one cannot reuse an icon that the first
    // had loaded. A missing label gives a null image, which the assertion below catches for the
    // second picture.
    const auto shown = [&] {
        std::unique_ptr<TfrmPropOrdner> form(TfrmBase::Create<TfrmPropOrdner>());
        form->SetRootObject(folder);
        form->show();
        EventLoopRound();
        auto* icon = form->findChild<QLabel*>("imgIcon");
        return icon ? icon->pixmap().toImage() : QImage();
    };
    const QImage standard = shown();
    // Creating the module is the only change between the two pictures; the folder stays the same.
    TdmIcons icons;
    const QImage own = shown();
    ASSERT_FALSE(own.isNull());
    EXPECT_NE(own, standard);
    // Images are compared pixel by pixel, so the expected one must be scaled with the same size,
    // aspect mode and smoothing as the form uses.
    EXPECT_EQ(own, LargeIconByIndex(folder->IconIndexMember()->GetAsInteger())
                       .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .toImage());
}

TEST_F(FolderProperties, InclusiveMayBeChangedUnderItsMembersWriteRight) {
    TOrdner* folder = RootFolder("Kunden", "");
    // The right is set before the form is made, and each round gets a new form. The first round
    // refuses INCLUSIVE, the second refuses nothing.
    for (const char* refused : {"INCLUSIVE", ""}) {
        refusedMember = refused;
        std::unique_ptr<TfrmPropOrdner> form(TfrmBase::Create<TfrmPropOrdner>());
        form->SetRootObject(folder);
        form->PageControl().setCurrentIndex(1);
        form->show();
        EventLoopRound();
        auto* box = form->findChild<TKernCheckBox*>("cbInclusive");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->IsReadOnly(), *refused != 0) << refused;
        // Read anew in each round, so the expectation does not depend on the folder's initial
        // value: a refused click leaves it, an allowed one turns it round.
        const bool before = folder->InclusiveMember()->GetAsBoolean();
        box->click();
        EventLoopRound();
        EXPECT_EQ(folder->InclusiveMember()->GetAsBoolean(), *refused ? before : !before) << refused;
        // Exclusive is not under that rule.
        EXPECT_FALSE(form->findChild<TKernCheckBox*>("cbExclusive")->IsReadOnly());
    }
    refusedMember.clear();
}

TEST_F(FolderProperties, TheDatesGoThroughTheMainDataModulesDateAndTimeRenderer) {
    SetFormatSettings(SwissGermanFormatSettings());
    // The module is not used directly; it only has to exist while the form is shown for the date
    // to be rendered with its time.
    TdbmQOR dbm;
    TOrdner* folder = RootFolder("Kunden", "");
    // Date and time are added to one value, and the seconds do not appear in the label: 14:05:00
    // is shown as "14:05".
    folder->CreationDateTimeMember()->SetAsDateTime(EncodeDate(2026, 3, 2) + EncodeTime(14, 5, 0, 0));
    std::unique_ptr<TfrmPropOrdner> form(TfrmBase::Create<TfrmPropOrdner>());
    form->SetRootObject(folder);
    form->show();
    EventLoopRound();
    auto* created = form->findChild<TKernLabel*>("lblcreationDateTime");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Text(), "02.03.2026 14:05");
}

TEST_F(FolderProperties, TheFolderButtonsNeedTheWriteRightAndTheDefaultFolderFollowsTheClasses) {
    // The two folders differ in their classes: the first has none, the second has Projekt. The
    // second also serves as the folder to be chosen.
    TOrdner* plain = RootFolder("Ablage", "");
    TOrdner* projects = RootFolder("Projekte", "Projekt");
    std::unique_ptr<TfrmPropOrdner> form(TfrmBase::Create<TfrmPropOrdner>());
    form->SetRootObject(plain);
    form->show();
    EventLoopRound();
    EXPECT_EQ(form->edtOrdnerBez->Text(), "Ablage");
    // The folder buttons are on the page "Inclusion/Exclusion".
    form->PageControl().setCurrentIndex(1);
    Activate(*form);

    // Without classes the chooser offers every folder, for no class.
    WhenModal([projects](QWidget& w) {
        auto& chooser = static_cast<TfrmSelectOrdner&>(w);
        EXPECT_EQ(chooser.Choice().EntryClass(), nullptr);
        chooser.Tree().setCurrentItem(chooser.ItemOf(projects));
        QTest::mouseClick(&chooser.OkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(form->edtDefaultOrdner->Button(), Qt::LeftButton);
    EXPECT_EQ(plain->DefaultOrdnerObject(), projects);

    // With classes it is the first class's chooser.
    form->SetRootObject(projects);
    Activate(*form);
    WhenModal([](QWidget& w) {
        EXPECT_EQ(static_cast<TfrmSelectOrdner&>(w).Choice().EntryClass(), TProjekt::StaticClass());
        static_cast<QDialog&>(w).reject();
    });
    QTest::mouseClick(form->edtDefaultOrdner->Button(), Qt::LeftButton);

    // Refused members leave the buttons without effect.
    form->SetRootObject(plain);
    struct Case {
        const char* Member;
        TKernEdit* Edit;
    };
    for (const Case& c : {Case{"DEFAULTORDNER", form->edtDefaultOrdner}, Case{"BASEORDNER", form->edtBaseOrdner}}) {
        refusedMember = c.Member;
        // Refused first, then allowed with the same button: the second expectation shows that the
        // first was empty because of the right. The chooser is rejected, so the folder keeps its
        // values.
        EXPECT_EQ(DialogOfButton(*c.Edit), "") << c.Member;
        refusedMember.clear();
        EXPECT_EQ(DialogOfButton(*c.Edit), "frmSelectOrdner") << c.Member;
    }
    // Set in code rather than through the chooser, so that there is a base folder to remove. The
    // first click must leave it, the second, with the right restored, must clear it.
    plain->SetBaseOrdnerObject(projects);
    refusedMember = "BASEORDNER";
    QTest::mouseClick(form->btnRemoveBaseOrdner, Qt::LeftButton);
    EXPECT_EQ(plain->BaseOrdnerObject(), projects);
    refusedMember.clear();
    QTest::mouseClick(form->btnRemoveBaseOrdner, Qt::LeftButton);
    EXPECT_EQ(plain->BaseOrdnerObject(), nullptr);
}

// Records the message boxes.
class TRecordingGui : public TDummyGuiHelper {
public:
    // Answers at once without opening a window, so the form goes on as if the user had pressed OK
    // and the test does not block.
    TMsgAnswer MsgBox(const std::string& text, const std::string&, TMsgStyle) override {
        Shown.push_back(text);
        return TMsgAnswer::Ok;
    }
    std::vector<std::string> Shown;
};

TEST_F(FolderProperties, AnExpressionThatDoesNotTypeCheckIsRefused) {
    // The InterfacePtr takes over the object; the plain pointer is kept only to read the recorded
    // messages and must not be deleted here.
    auto* gui = new TRecordingGui;
    SetGuiHelper(InterfacePtr<IGuiHelper>(gui));
    auto* folder = space->New<TExpressionOrdner>("ExpressionOrdner");
    folder->ExpressionMember()->SetAsString("Ordner.allInstances");
    std::unique_ptr<TfrmPropExpressionOrdner> form(TfrmBase::Create<TfrmPropExpressionOrdner>());
    form->SetRootObject(folder);
    form->show();
    Activate(*form);
    EventLoopRound();
    EXPECT_EQ(form->edtexpression->Text(), "Ordner.allInstances");
    struct Case {
        const char* Typed;
        const char* Stored;
        size_t Messages;
    };
    // The message counts are running totals. The unknown member gives one message and leaves the
    // stored expression; the valid expression is stored and adds none, so the total stays 1.
    for (const Case& c : {Case{"Ordner.gibtsnicht", "Ordner.allInstances", 1}, Case{"Notiz.allInstances", "Notiz.allInstances", 1}}) {
        form->edtexpression->setFocus();
        // With everything selected, the first key replaces the old text instead of adding to it.
        form->edtexpression->selectAll();
        QTest::keyClicks(form->edtexpression, c.Typed);
        // Moving the focus to another edit ends the input, and this is what starts the check and
        // the storing.
        form->edtOrdnerBez->setFocus();
        EventLoopRound();
        EXPECT_EQ(folder->ExpressionMember()->GetAsString(), c.Stored) << c.Typed;
        EXPECT_EQ(gui->Shown.size(), c.Messages) << c.Typed;
    }
    EXPECT_EQ(gui->Shown.front(), "Ungültige OCL Expression.");
}

// Prepares an open form for a query folder with three sources, added through the form's own
// button. Events are processed after each click so that a source is in place before the next is
// added. The form and the folder are shared by the tests, which reach the sources through the
// form's list.
class QuerySources : public FolderProperties {
protected:
    void SetUp() override {
        FolderProperties::SetUp();
        folder = space->New<TAbfrageOrdner>("AbfrageOrdner");
        folder->BezeichnungMember()->SetAsString("Offene Projekte");
        form.reset(TfrmBase::Create<TfrmPropAbfrageOrdner>());
        form->SetRootObject(folder);
        form->PageControl().setCurrentIndex(1);
        form->show();
        EventLoopRound();
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(form->findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
            EventLoopRound();
        }
    }
    void TearDown() override {
        // The form still refers to the folder, so it must go before the base fixture is torn down.
        form.reset();
        FolderProperties::TearDown();
    }
    // The index is the position in the list as displayed, not the source's order number, so
    // comparing pointers shows whether a source has moved. It must lie within the list, and the
    // cast is not checked.
    TAbfrageSource* Source(int index) {
        return static_cast<TAbfrageSource*>(form->Sources().GetList()->GetElement(index));
    }
    // Collects the order numbers in display order; {0, 1, 2} therefore means that the list is
    // sorted and numbered without gaps.
    std::vector<int> OrderIdxs() {
        std::vector<int> idxs;
        for (int i = 0; i < form->Sources().GetCount(); ++i) idxs.push_back(Source(i)->OrderIdxMember()->GetAsInteger());
        return idxs;
    }

    TAbfrageOrdner* folder = nullptr;
    std::unique_ptr<TfrmPropAbfrageOrdner> form;
};

TEST_F(QuerySources, TheOperatorExpressionSwapsTheFolderEditForTheExpressionEdit) {
    ASSERT_EQ(form->Sources().GetCount(), 3);
    EXPECT_EQ(form->Sources().GetCurrentIndex(), 2);  // the new one
    EXPECT_TRUE(form->edtOrdner->isVisible());
    EXPECT_FALSE(form->edtExpression->isVisible());
    EXPECT_EQ(form->cmdOperators->itemText(3).toStdString(), "Expression");

    form->cmdOperators->setFocus();
    // A new source starts on the first operator, so three steps down lead from index 0 to index 3,
    // "Expression". Events are processed after each key so that the form can follow.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(form->cmdOperators, Qt::Key_Down);
        EventLoopRound();
    }
    EXPECT_EQ(Source(2)->OperatorMember()->GetAsInteger(), 3);
    EXPECT_TRUE(form->edtExpression->isVisible());
    EXPECT_FALSE(form->edtOrdner->isVisible());

    // Back through the object space, and another current source.
    Source(2)->OperatorMember()->SetAsInteger(2);
    EventLoopRound();
    EXPECT_TRUE(form->edtOrdner->isVisible());
    EXPECT_FALSE(form->edtExpression->isVisible());
    // Source 2 is still the current one here, so it is the change of the current index below that
    // has to swap the edits.
    Source(0)->OperatorMember()->SetAsInteger(3);
    form->Sources().SetCurrentIndex(0);
    EventLoopRound();
    EXPECT_TRUE(form->edtExpression->isVisible());
}

TEST_F(QuerySources, UpAndDownRenumberAndTheEndsStayAsTheyAre) {
    TAbfrageSource* first = Source(0);
    const std::vector<int> before = OrderIdxs();
    // The first source cannot move further up: both its place and the numbers must stay as they
    // were.
    form->Sources().SetCurrentIndex(0);
    QTest::mouseClick(form->findChild<QPushButton*>("btnUp"), Qt::LeftButton);
    EventLoopRound();
    EXPECT_EQ(Source(0), first);
    EXPECT_EQ(OrderIdxs(), before);

    // The first source changes places with the second, from position 0 to 1, while the numbers
    // still read 0, 1, 2 in display order. The numbers therefore move between the sources.
    QTest::mouseClick(form->findChild<QPushButton*>("btnDown"), Qt::LeftButton);
    EventLoopRound();
    EXPECT_EQ(Source(1), first);
    EXPECT_EQ(OrderIdxs(), (std::vector<int>{0, 1, 2}));

    // The mirror case at the lower end: the last source stays in its place when it is moved down.
    form->Sources().SetCurrentIndex(2);
    TAbfrageSource* last = Source(2);
    QTest::mouseClick(form->findChild<QPushButton*>("btnDown"), Qt::LeftButton);
    EventLoopRound();
    EXPECT_EQ(Source(2), last);

    // Deletes the current source. The count is checked in the list and in the folder's member,
    // since the source must leave the folder and not just the display.
    QTest::mouseClick(form->findChild<QPushButton*>("btnDelete"), Qt::LeftButton);
    EventLoopRound();
    EXPECT_EQ(form->Sources().GetCount(), 2);
    EXPECT_EQ(folder->sourcesMember()->Count(), 2);
}

}  // namespace
}  // namespace kalmor::test
