// The forms that shape the model: the role editors of a link type by its
// kind, the deletion cascade that waits for the partner role's single flag,
// the class selection and the expression editor behind their ellipses with
// their context classes and rights, constraints, additional-field
// definitions in two languages and in their list, the additional class that
// shows its fields at once, and class settings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "gui/business/system/ModelForms.h"
#include "gui/business/system/frmClassSettings.h"
#include "gui/business/system/frmConstraint.h"
#include "gui/business/system/frmLinkTyp.h"
#include "gui/business/system/frmZusatzfeldKlasse.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/business/services/tests/ProgramTexts.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/FormsEnvironment.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/xonAttributes.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

// A logged-in user whose write right a test refuses by member names (upper
// case), with the class selection and the expression editor answered: both
// record how they were asked and answer chosen and edited. The languages
// are those of the space when the forms first need them.
class ModelFormsSpace : public ::testing::Test {
protected:
    // The two dialogs are replaced program-wide, not per form, so the present functions are saved
    // before the recorders go in and TearDown can put them back. The user is logged in before the
    // rights are answered and before any form exists.
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
        LogIn(*space);
        // The answer looks up both lists at each question, so a test may change them while a form
        // is open. A kind in refusedKinds is refused whatever the member; kind 2, the write right,
        // is also refused for the members in refusedWrite; the rest is granted. With refusedWrite
        // = {"KLASSE"}, a question of kind 2 for KLASSE gives false and one for EXPRESSION gives
        // true.
        AnswerRights([this](int kind, TClass, TKernObject*, const std::string& member, bool) {
            if (std::find(refusedKinds.begin(), refusedKinds.end(), kind) != refusedKinds.end()) return false;
            return kind != 2 || std::find(refusedWrite.begin(), refusedWrite.end(), member) == refusedWrite.end();
        });
        forms = std::make_unique<FormsEnvironment>();
        savedChoose = modelforms::ChooseClasses();
        savedEdit = modelforms::EditExpression();
        // The call is recorded before it is answered, and the answer is always a confirmed one;
        // cancelling is not covered by the tests of this fixture.
        modelforms::ChooseClasses() = [this](QWidget*, const std::string& preset, bool multi, std::string& result) {
            chooserCalls.push_back({preset, multi});
            result = chosen;
            return true;
        };
        modelforms::EditExpression() = [this](QWidget*, TKernValueTypeInfo* context, const std::string& present,
                                              std::string& result) {
            editorCalls.push_back({context, present});
            result = edited;
            return true;
        };
    }
    // The order matters: the form shows objects of the space, so it goes first, then the events
    // left over from it are run, then the environment, and the space last. The answered rights are
    // withdrawn because their function points to this fixture.
    void TearDown() override {
        modelforms::ChooseClasses() = savedChoose;
        modelforms::EditExpression() = savedEdit;
        form.reset();
        Round();
        forms.reset();
        SetAnsweredRights(nullptr);
        space.reset();
    }
    // Handling one event can post further ones, so a single pass may leave work behind. The number
    // of passes is fixed, so the loop also ends when events keep posting new ones.
    static void Round() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    template <class T>
    T* New(const std::string& cls) {
        return space->New<T>(cls);
    }
    template <class F>
    F& Open(TKernObject* root, int width = 640, int height = 560) {
        auto* f = TfrmBase::Create<F>();
        // The fixture owns the form and holds one at a time: this destroys the form opened before,
        // so a reference from an earlier Open must not be used after the next one.
        form.reset(f);
        f->resize(width, height);
        // The root object is set before the form is shown, and the events are run before the
        // caller looks at any control.
        f->SetRootObject(root);
        f->show();
        Round();
        return *f;
    }
    // Gives null for a name the model doesn't know. The tests compare the result by address with
    // the context the expression editor was given.
    TKernValueTypeInfo* ClassType(const char* model) {
        TKernClassRTInfo* info = space->System()->GetSystemRTInfo()->FindClassByModelName(model);
        return info ? info->GetClassTypeInfo() : nullptr;
    }
    // classes is a comma-separated list of class names and may be empty. order places the field
    // among the others of its class: 1 stands before 2, whichever was created first.
    TZusatzfeldKlasse* Field(const std::string& classes, const std::string& name, int order) {
        auto* field = New<TZusatzfeldKlasse>("ZusatzfeldKlasse");
        field->KlassenMember()->SetAsString(classes);
        field->FieldNameMember()->SetAsString(name);
        field->FieldTypeMember()->SetAsInteger(0);
        field->OrderIdxMember()->SetAsInteger(order);
        return field;
    }

    struct ChooserCall {
        std::string preset;
        bool multi;
    };
    struct EditorCall {
        // Null when the editor was opened without a class to work on, as a wrapper role does whose
        // partner names none.
        TKernValueTypeInfo* context;
        std::string present;
    };
    // Declared in this order so that destruction without TearDown would also take the form first,
    // then the environment, then the space.
    std::unique_ptr<BusinessSpace> space;
    std::unique_ptr<FormsEnvironment> forms;
    std::unique_ptr<QWidget> form;
    std::vector<std::string> refusedWrite;
    std::vector<int> refusedKinds;
    std::vector<ChooserCall> chooserCalls;
    std::vector<EditorCall> editorCalls;
    // What the replaced dialogs hand back. The tests preset other values, such as "Firma" or
    // "phasen", so that an answer written to the object can be told from the value that was there.
    std::string chosen = "Projekt";
    std::string edited = "self.aktiv";
    modelforms::TChooseClasses savedChoose;
    modelforms::TEditExpression savedEdit;
};

// ---------------------------------------------------------------- link types

TEST_F(ModelFormsSpace, TheRoleEditorsShowWhatTheKindOfLinkTypeHas) {
    struct Case {
        const char* cls;
        bool expression;
        bool cascade;
    };
    // Each kind shows a different set: a wrapper type the expression, a custom type the cascade
    // and the single flag, a generic type none of them.
    for (const Case& c : {Case{"WrapperLinkTyp", true, false}, Case{"CustomLinkTyp", false, true},
                          Case{"GenericLinkTyp", false, false}}) {
        auto* type = New<TLinkTyp>(c.cls);
        // Only a wrapper type has roles with an expression; for the other two kinds the cast gives
        // null and nothing is set.
        if (auto* wrapper = dynamic_cast<TWrapperLinkRolle*>(type->RolleBObject()))
            wrapper->EintraegeExpMember()->SetAsString("offeneleistungen");
        auto& f = Open<TfrmLinkTyp>(type);
        // Both roles are checked, since each has its own set of controls and they must follow the
        // kind alike.
        for (TLinkRolleEditors* role : {&f.RolleA, &f.RolleB}) {
            EXPECT_EQ(role->edtExpression->isVisible(), c.expression) << c.cls;
            EXPECT_EQ(role->lblExpression->isVisible(), c.expression) << c.cls;
            EXPECT_EQ(role->chkDeleteTarget->isVisible(), c.cascade) << c.cls;
            EXPECT_EQ(role->chkIsSingle->isVisible(), c.cascade) << c.cls;
        }
        if (c.expression) {
            EXPECT_EQ(f.RolleB.edtExpression->text().toStdString(), "offeneleistungen");
        }
    }
}

TEST_F(ModelFormsSpace, TheDeletionCascadeOfARoleWaitsForThePartnerRoleToBeSingle) {
    auto* type = New<TCustomLinkTyp>("CustomLinkTyp");
    // Both flags are set outright, so the test doesn't depend on what a new role starts with. With
    // neither role single, neither cascade may be enabled.
    type->RolleAObject()->IsSingleMember()->SetAsBoolean(false);
    type->RolleBObject()->IsSingleMember()->SetAsBoolean(false);
    auto& f = Open<TfrmLinkTyp>(type);
    EXPECT_FALSE(f.RolleA.chkDeleteTarget->isEnabled());
    EXPECT_FALSE(f.RolleB.chkDeleteTarget->isEnabled());
    // Ticking "Single Link" of role B frees the cascade of role A only.
    f.RolleB.chkIsSingle->click();
    Round();
    // The click must have reached the object itself and not only the check box, with no separate
    // step to save it.
    EXPECT_TRUE(type->RolleBObject()->IsSingleMember()->GetAsBoolean());
    EXPECT_TRUE(f.RolleA.chkDeleteTarget->isEnabled());
    EXPECT_FALSE(f.RolleB.chkDeleteTarget->isEnabled());
    // Now the flags are swapped on the objects, past the check boxes: the open form has to follow
    // a change made elsewhere. With A single and B not, it is B's cascade that is free.
    type->RolleAObject()->IsSingleMember()->SetAsBoolean(true);
    type->RolleBObject()->IsSingleMember()->SetAsBoolean(false);
    Round();
    EXPECT_FALSE(f.RolleA.chkDeleteTarget->isEnabled());
    EXPECT_TRUE(f.RolleB.chkDeleteTarget->isEnabled());
}

TEST_F(ModelFormsSpace, TheClassEllipsisOfARoleChoosesSeveralClassesOnlyForAGenericRoleAndNeedsTheWriteRight) {
    // Only the generic type lets a role name several classes, so multi is expected true for it and
    // false for the custom type.
    for (auto [cls, multi] : {std::pair{"GenericLinkTyp", true}, std::pair{"CustomLinkTyp", false}}) {
        chooserCalls.clear();
        // The previous pass ends with the write right refused; without this the first click of the
        // second pass would ask nothing.
        refusedWrite.clear();
        auto* type = New<TLinkTyp>(cls);
        type->RolleAObject()->TargetClassNameMember()->SetAsString("Firma");
        auto& f = Open<TfrmLinkTyp>(type);
        f.edtClassnameButtonClick(f.RolleA);
        ASSERT_EQ(chooserCalls.size(), 1u) << cls;
        EXPECT_EQ(chooserCalls[0].preset, "Firma") << cls;
        EXPECT_EQ(chooserCalls[0].multi, multi) << cls;
        EXPECT_EQ(type->RolleAObject()->TargetClassNameMember()->GetAsString(), "Projekt") << cls;
        // The handler is told which role it acts for and must leave the other one alone.
        EXPECT_EQ(type->RolleBObject()->TargetClassNameMember()->GetAsString(), "") << cls;
        // The right is withdrawn while the form is open, so the handler has to ask at the click.
        // The answer changes to "Person" as well: had the dialog been opened, its result would
        // show in the role.
        refusedWrite = {"TARGETCLASSNAME"};
        chosen = "Person";
        f.edtClassnameButtonClick(f.RolleA);
        EXPECT_EQ(chooserCalls.size(), 1u) << cls;
        EXPECT_EQ(type->RolleAObject()->TargetClassNameMember()->GetAsString(), "Projekt") << cls;
        // The next pass expects "Projekt" again, and chosen is not reset anywhere else within the
        // test.
        chosen = "Projekt";
    }
}

TEST_F(ModelFormsSpace, TheExpressionOfAWrapperRoleIsEditedOnThePartnerRolesFirstClass) {
    auto* type = New<TWrapperLinkTyp>("WrapperLinkTyp");
    // The partner names two classes, and only the first, Projekt, becomes the context of role A's
    // expression.
    type->RolleBObject()->TargetClassNameMember()->SetAsString("Projekt,Leistung");
    auto* roleA = static_cast<TWrapperLinkRolle*>(type->RolleAObject());
    roleA->EintraegeExpMember()->SetAsString("phasen");
    auto& f = Open<TfrmLinkTyp>(type);
    // Despite the name, the handler serves the role it is given, here role A.
    f.edtExpRolleBButtonClick(f.RolleA);
    ASSERT_EQ(editorCalls.size(), 1u);
    EXPECT_EQ(editorCalls[0].context, ClassType("Projekt"));
    EXPECT_EQ(editorCalls[0].present, "phasen");
    EXPECT_EQ(roleA->EintraegeExpMember()->GetAsString(), "self.aktiv");
    // Role B's partner names no class: the editor has no context.
    f.edtExpRolleBButtonClick(f.RolleB);
    // Here the editor opens even without a class, with a null context. Constraints, field
    // definitions and class settings differ: their expression editors stay shut until a class is
    // given.
    ASSERT_EQ(editorCalls.size(), 2u);
    EXPECT_EQ(editorCalls[1].context, nullptr);
    // Role A still has a context through its partner, so only the missing write right can keep the
    // count at 2.
    refusedWrite = {"EINTRAEGEEXP"};
    f.edtExpRolleBButtonClick(f.RolleA);
    EXPECT_EQ(editorCalls.size(), 2u);
}

// --------------------------------------------------------------- constraints

TEST_F(ModelFormsSpace, AConstraintsClassAndExpressionAreChosenWithTheWriteRightAndTheExpressionOnlyOnAClass) {
    auto* constraint = New<TQorConstraint>("QorConstraint");
    constraint->ExpressionMember()->SetAsString("code->notEmpty");
    auto& f = Open<TfrmConstraint>(constraint);
    // No class is given yet, so the click must open nothing, although the constraint already has
    // an expression text.
    f.edtExpressionButtonClick();
    EXPECT_TRUE(editorCalls.empty());
    f.edtKlasseButtonClick();
    ASSERT_EQ(chooserCalls.size(), 1u);
    // A constraint belongs to one class, so the selection is opened for a single choice.
    EXPECT_FALSE(chooserCalls[0].multi);
    EXPECT_EQ(constraint->KlasseMember()->GetAsString(), "Projekt");
    f.edtExpressionButtonClick();
    ASSERT_EQ(editorCalls.size(), 1u);
    EXPECT_EQ(editorCalls[0].context, ClassType("Projekt"));
    // The text from before the class was chosen is still there: choosing a class doesn't clear the
    // expression.
    EXPECT_EQ(editorCalls[0].present, "code->notEmpty");
    EXPECT_EQ(constraint->ExpressionMember()->GetAsString(), "self.aktiv");
    // Without the write right neither ellipsis opens anything.
    refusedWrite = {"EXPRESSION", "KLASSE"};
    f.edtExpressionButtonClick();
    EXPECT_EQ(editorCalls.size(), 1u);
    f.edtKlasseButtonClick();
    EXPECT_EQ(chooserCalls.size(), 1u);
}

// ---------------------------------------------------------- additional fields

TEST_F(ModelFormsSpace, TheExpressionsOfAFieldDefinitionAreEditedOnItsFirstClassOnly) {
    // Each case names the click handler, the member name under which its write right is asked for,
    // and the access to the text it edits, so that both expressions go through the same steps.
    struct Case {
        const char* name;
        void (TfrmZusatzfeldKlasse::*click)();
        const char* right;
        TBAString* (*member)(TZusatzfeldKlasse*);
    };
    const Case cases[] = {
        {"Expression", &TfrmZusatzfeldKlasse::edtExpressionButtonClick, "EXPRESSION",
         [](TZusatzfeldKlasse* d) -> TBAString* { return d->ExpressionMember(); }},
        {"Bedingung", &TfrmZusatzfeldKlasse::edtVisibleExpressionButtonClick, "VISIBLEEXPRESSION",
         [](TZusatzfeldKlasse* d) -> TBAString* { return d->visibleExpressionMember(); }},
    };
    for (const Case& c : cases) {
        editorCalls.clear();
        refusedWrite.clear();
        // A definition without classes: the click must open no editor and leave "vorher" as it is.
        TZusatzfeldKlasse* definition = Field("", "Farbe", 1);
        c.member(definition)->SetAsString("vorher");
        auto& f = Open<TfrmZusatzfeldKlasse>(definition);
        (f.*c.click)();
        EXPECT_TRUE(editorCalls.empty()) << c.name;
        EXPECT_EQ(c.member(definition)->GetAsString(), "vorher") << c.name;
        // The classes are set on the object while the form is open, and the next click must
        // already use them. Of the two names only Projekt becomes the context.
        definition->KlassenMember()->SetAsString("Projekt,Leistung");
        (f.*c.click)();
        ASSERT_EQ(editorCalls.size(), 1u) << c.name;
        EXPECT_EQ(editorCalls[0].context, ClassType("Projekt")) << c.name;
        EXPECT_EQ(editorCalls[0].present, "vorher") << c.name;
        EXPECT_EQ(c.member(definition)->GetAsString(), "self.aktiv") << c.name;
        // The refusal holds for the one member under test; the start of the next pass clears it.
        refusedWrite = {c.right};
        (f.*c.click)();
        EXPECT_EQ(editorCalls.size(), 1u) << c.name;
    }
}

TEST_F(ModelFormsSpace, AFieldDefinitionChoosesSeveralClassesAndShowsItsDesignationInTheChosenLanguage) {
    // The language has to exist before the form is opened, as the combo box offers the languages
    // of the space.
    auto* english = New<TLanguage>("Language");
    english->BezeichnungMember()->SetAsString("Englisch");
    english->LanguageNameMember()->SetAsString("EN");
    english->IntValueMember()->SetAsInteger(9);
    english->IdxMember()->SetAsInteger(9);
    TZusatzfeldKlasse* definition = Field("Firma", "Farbe", 1);
    // The key here is the same text the combo box shows for the language: "Deutsch" and "EN", not
    // the designation "Englisch".
    definition->BezeichnungMember()->GetStringByLanguage("Deutsch")->SetAsString("Farbe der Mappe");
    definition->BezeichnungMember()->GetStringByLanguage("EN")->SetAsString("Folder colour");
    auto& f = Open<TfrmZusatzfeldKlasse>(definition);
    EXPECT_EQ(f.cmbSprache->currentText().toStdString(), "Deutsch");
    EXPECT_EQ(f.edtBezeichnung->text().toStdString(), "Farbe der Mappe");
    const int at = f.cmbSprache->findText("EN");
    // findText gives -1 when the language is not offered, and that would clear the selection in
    // the next step.
    ASSERT_GE(at, 0);
    f.cmbSprache->setCurrentIndex(at);
    // A combo box emits activated only for a choice the user makes, so the handler is called here
    // directly after the index was set from code.
    f.cmbSpracheChange(at);
    Round();
    EXPECT_EQ(f.edtBezeichnung->text().toStdString(), "Folder colour");
    // The answer with two classes must arrive unchanged in the member, comma included.
    chosen = "Firma,Person";
    f.edtKlassenButtonClick();
    ASSERT_EQ(chooserCalls.size(), 1u);
    EXPECT_EQ(chooserCalls[0].preset, "Firma");
    EXPECT_TRUE(chooserCalls[0].multi);
    EXPECT_EQ(definition->KlassenMember()->GetAsString(), "Firma,Person");
}

TEST_F(ModelFormsSpace, AFieldDefinitionWithoutDesignationIsListedWithItsFieldName) {
    auto* folder = New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("ZusatzfeldKlasse");
    // This field gets no designation in any language, so its row can only show the field name; the
    // second has one, and it must win over the name "Farbe".
    TZusatzfeldKlasse* plain = Field("Firma", "Kundennummer", 1);
    TZusatzfeldKlasse* named = Field("Firma", "Farbe", 2);
    named->BezeichnungMember()->GetStringByLanguage("Deutsch")->SetAsString("Farbe der Mappe");
    folder->Add(plain);
    folder->Add(named);
    auto& f = Open<TfrmZusatzfeldklasseList>(folder, 900, 300);
    f.SetHandlesEnabled(true);
    Round();
    TxonKernGrid& grid = f.theGrid->Grid();
    // The column is looked up by its caption, so the test doesn't depend on the order of the
    // columns. -1 means not found and stops the test before any cell is read.
    int column = -1;
    for (int i = 0; i < grid.Columns().Count(); ++i)
        if (grid.Columns().GetItem(i)->Title().GetCaption() == "Bezeichnung") column = i;
    ASSERT_GE(column, 0);
    TKernList* rows = f.KernListHandle.GetList();
    ASSERT_TRUE(rows);
    std::vector<std::string> shown;
    for (int row = 0; row < rows->Count(); ++row) shown.push_back(grid.GetCellText(column, row));
    // Sorted because the test is about the texts and not about the order of the rows.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Farbe der Mappe", "Kundennummer"}));
}

TEST_F(ModelFormsSpace, AnAdditionalClassShowsItsFieldsOnTheFirstTabAtOnce) {
    // The fields are created against their order: Raum with 2 comes before Inventarnummer with 1,
    // yet must be shown after it. Fremd has the lowest number but belongs to another class; if the
    // class were ignored, three rows would appear with Fremd first.
    Field("ZusatzKlasse0", "Raum", 2);
    Field("ZusatzKlasse0", "Inventarnummer", 1);
    Field("ZusatzKlasse1", "Fremd", 0);
    auto* entry = New<TZusatzKlasse0>("ZusatzKlasse0");
    auto& f = Open<TfrmZusatzKlasse>(entry);
    // Nothing is clicked and no tab is changed before the checks, so the field rows must be there
    // from opening alone.
    EXPECT_EQ(f.PageControl->currentWidget(), f.tabStandard);
    const std::vector<QWidget*> rows = f.FieldPanels();
    ASSERT_EQ(rows.size(), 2u);
    for (QWidget* row : rows) {
        // The rows must sit in the panel of the first tab and be visible there; merely having been
        // created is not enough.
        EXPECT_EQ(row->parentWidget(), f.pnlFelder);
        EXPECT_TRUE(row->isVisible());
    }
    // The name of a row is made of a fixed prefix and the field name, which tells here which field
    // stands where.
    EXPECT_EQ(rows[0]->objectName().toStdString(), "pnlZusatzfeldInventarnummer");
    EXPECT_EQ(rows[1]->objectName().toStdString(), "pnlZusatzfeldRaum");
}

// ------------------------------------------------------------ class settings

TEST_F(ModelFormsSpace, TheExpressionsOfClassSettingsAreEditedOnTheirClassOnlyWhenOneIsGiven) {
    auto* settings = New<TClassSettings>("ClassSettings");
    auto& f = Open<TfrmClassSettings>(settings);
    // Without a class both expression clicks must do nothing; the count of editor calls is checked
    // after the two together.
    f.edtClassnameExpressionButtonClick();
    f.edtStringrepExpressionButtonClick();
    EXPECT_TRUE(editorCalls.empty());
    f.edtClassnameButtonClick();
    ASSERT_EQ(chooserCalls.size(), 1u);
    EXPECT_FALSE(chooserCalls[0].multi);
    EXPECT_EQ(settings->KlasseMember()->GetAsString(), "Projekt");
    // An expression giving a fixed text, hence the inner quotes; the editor must receive it with
    // them.
    settings->classnameExpressionMember()->SetAsString("'Mandat'");
    // Both expressions get their answer from the same variable, so it is changed between the
    // clicks. If a handler wrote to the wrong member, 'Auftrag' and code would turn up in the
    // wrong place.
    edited = "'Auftrag'";
    f.edtClassnameExpressionButtonClick();
    edited = "code";
    f.edtStringrepExpressionButtonClick();
    ASSERT_EQ(editorCalls.size(), 2u);
    EXPECT_EQ(editorCalls[0].context, ClassType("Projekt"));
    EXPECT_EQ(editorCalls[0].present, "'Mandat'");
    EXPECT_EQ(settings->classnameExpressionMember()->GetAsString(), "'Auftrag'");
    EXPECT_EQ(settings->ClassStringrepExpressionMember()->GetAsString(), "code");
    // The class's ellipsis is enabled only while the class may be changed:
    // class settings are written only by a user with all rights.
    EXPECT_TRUE(f.edtClassname->Button()->isEnabled());
    // Kind 6 is refused as a whole, whatever the member. The button is judged on a newly opened
    // form, and opening it destroys the one behind f.
    refusedKinds = {6};
    auto& g = Open<TfrmClassSettings>(settings);
    EXPECT_FALSE(g.edtClassname->Button()->isEnabled());
    // The handler is called past the disabled button: it must check the right itself and not rely
    // on the button, so the count stays at 1.
    g.edtClassnameButtonClick();
    EXPECT_EQ(chooserCalls.size(), 1u);
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(ModelFormsSpace, Screenshots) {
    TdmIcons icons;
    auto* type = New<TWrapperLinkTyp>("WrapperLinkTyp");
    type->RolleAObject()->BezeichnungMember()->SetAsString("Offene Leistungen");
    type->RolleAObject()->TargetClassNameMember()->SetAsString("OffeneLeistung");
    static_cast<TWrapperLinkRolle*>(type->RolleAObject())->EintraegeExpMember()->SetAsString("offeneleistungen");
    type->RolleBObject()->BezeichnungMember()->SetAsString("Projekt");
    type->RolleBObject()->TargetClassNameMember()->SetAsString("Projekt");
    static_cast<TWrapperLinkRolle*>(type->RolleBObject())->EintraegeExpMember()->SetAsString("projekt");
    // The program texts are registered only for the picture of the link type form.
    RegisterTranslationMgr(std::make_unique<ProgramTexts>());
    auto& link = Open<TfrmLinkTyp>(type, 700, 560);
    // A failure here doesn't end the test, unlike at the later waits: leaving early would skip the
    // lines that withdraw the translation manager and leave it to the tests that follow.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&link));
    EXPECT_TRUE(SavedScreenshot(link, KALMOR_SCREENSHOT_FOLDER, "LinkTypForm"));
    // The form goes while the translation manager it was opened with is still registered.
    form.reset();
    RegisterTranslationMgr(nullptr);

    auto* constraint = New<TQorConstraint>("QorConstraint");
    constraint->KlasseMember()->SetAsString("Projekt");
    constraint->ExpressionMember()->SetAsString("code->size > 0");
    constraint->FehlermeldungMember()->SetAsString("Ein Projekt braucht einen Code.");
    // Each Open from here on closes the form of the picture before, so a form has to be saved
    // before the next one is opened.
    auto& c = Open<TfrmConstraint>(constraint, 600, 480);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    EXPECT_TRUE(SavedScreenshot(c, KALMOR_SCREENSHOT_FOLDER, "ConstraintForm"));

    TZusatzfeldKlasse* definition = Field("Firma,Person", "Farbe", 3);
    definition->BezeichnungMember()->GetStringByLanguage("Deutsch")->SetAsString("Farbe der Mappe");
    definition->ExpressionMember()->SetAsString("rot,grün,blau");
    definition->AuswahltypMember()->SetAsInteger(2);
    auto& d = Open<TfrmZusatzfeldKlasse>(definition, 600, 520);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(SavedScreenshot(d, KALMOR_SCREENSHOT_FOLDER, "ZusatzfeldKlasseForm"));

    // These two fields must exist before the form is opened, as it shows the fields of its class
    // at once.
    Field("ZusatzKlasse0", "Inventarnummer", 1);
    Field("ZusatzKlasse0", "Raum", 2);
    auto* entry = New<TZusatzKlasse0>("ZusatzKlasse0");
    auto& z = Open<TfrmZusatzKlasse>(entry, 560, 400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&z));
    EXPECT_TRUE(SavedScreenshot(z, KALMOR_SCREENSHOT_FOLDER, "ZusatzKlasseForm"));

    auto* settings = New<TClassSettings>("ClassSettings");
    settings->KlasseMember()->SetAsString("Projekt");
    settings->classnameExpressionMember()->SetAsString("'Mandat'");
    settings->ClassStringrepExpressionMember()->SetAsString("code + ' ' + betreffend");
    settings->ClassDokpfadMember()->SetAsString("Mandate");
    auto& s = Open<TfrmClassSettings>(settings, 600, 520);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    EXPECT_TRUE(SavedScreenshot(s, KALMOR_SCREENSHOT_FOLDER, "ClassSettingsForm"));
}
#endif

}  // namespace
}  // namespace kalmor::test
