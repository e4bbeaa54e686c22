// The entry detail form base and its rules: the additional-field rows and
// their visibility, the folder column, the keyword groups, the
// link-container pages that follow the entry's containers, and the rights
// on every generated row.
#include "gui/tests/FormsEnvironment.h"
#include "gui/business/core/frmUserEintrag.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QKeyEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "app/dbmQorU.h"
#include "base/Text.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "foundation/xonLoggerU.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/business/core/UserEintragRules.h"
#include "gui/business/core/frmUserEintragList.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/xonAuswahlCombo.h"
#include "gui/forms/FormPanel.h"
#include "gui/platform/QtToolkit.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

// Checks two plain functions that need neither a space nor a form: one turns a field's type and
// name into the expression its control binds, the other gives the row height for the type.
TEST(EntryFormRules, TheValueExpressionAndTheRowHeightFollowTheFieldType) {
    // An empty expression means that no control can be bound; a height of 0 means that the type is
    // unknown.
    struct Case {
        int type;
        const char* name;
        const char* expression;
        int height;
    };
    // Types can share an accessor: whole numbers, minutes and choices are all read through
    // zusatzfeldInt. The types 10 and -1 lie outside the known ones and give an empty expression
    // and height 0. In the names the C++ source doubles each backslash, so the accepted "Ende"
    // case ends in two of them. The refused ones end in one or three: an odd number would escape
    // the closing quote. A quote inside the name or a line break is refused as well.
    const Case cases[] = {
        {zftZeichen, "Branche", "zusatzfeld('Branche')", 24},
        {zftWahrFalsch, "Aktiv", "zusatzfeldBool('Aktiv')", 24},
        {zftGanzzahl, "Nummer", "zusatzfeldInt('Nummer')", 24},
        {zftMinuten, "Aufwand", "zusatzfeldInt('Aufwand')", 24},
        {zftFestkommazahl, "Betrag", "zusatzfeldCurr('Betrag')", 24},
        {zftDatum, "Termin", "zusatzfeldDate('Termin')", 24},
        {zftText, "Notiz", "zusatzfeldBlob('Notiz')", 69},
        {zftBild, "Foto", "zusatzfeldBlob('Foto')", 125},
        {zftObjekt, "Kontakt", "zusatzfeldObj('Kontakt')", 24},
        {zftAuswahl, "Farbe", "zusatzfeldInt('Farbe')", 24},
        {10, "Neu", "", 0},
        {-1, "Alt", "", 0},
        // A name the text literal holds as it is; none that would end the
        // literal early or change what it reads.
        {zftZeichen, "Pfad\\Server", "zusatzfeld('Pfad\\Server')", 24},
        {zftZeichen, "Ende\\\\", "zusatzfeld('Ende\\\\')", 24},
        {zftZeichen, "O'Brien", "", 24},
        {zftGanzzahl, "x') + zusatzfeldInt('y", "", 24},
        {zftZeichen, "Ende\\", "", 24},
        {zftZeichen, "Ende\\\\\\", "", 24},
        {zftZeichen, "a\\'b", "", 24},
        {zftZeichen, "Zwei\nZeilen", "", 24},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZusatzfeldValueExpression(c.type, c.name), c.expression) << c.type << " " << c.name;
        // The height depends on the type alone, so a text field with a refused name still gives 24
        // here.
        EXPECT_EQ(ZusatzfeldRowHeight(c.type), c.height) << c.type;
    }
}

// A group of check boxes takes 40 plus 16 for each keyword: 40 + 3 * 16 = 88, and 40 when there is
// none. An exclusive group shows one combo, so its height stays 64 with 3 keywords as with 7.
TEST(EntryFormRules, AKeywordGroupIsAsHighAsItsRows) {
    EXPECT_EQ(KeywordGroupHeight(false, 3), 88);
    EXPECT_EQ(KeywordGroupHeight(false, 0), 40);
    EXPECT_EQ(KeywordGroupHeight(true, 3), 64);
    EXPECT_EQ(KeywordGroupHeight(true, 7), 64);
}

// A row control without a meta-object of its own, as most of the bound
// controls are.
struct PlainRow : QWidget {
    using QWidget::QWidget;
};

// The class is passed as a typeid because the meta-object of PlainRow is that of QWidget and could
// not tell the two apart. The match is exact, so base classes do not count either.
TEST(EntryFormRules, TheNextRowGoesBelowTheLowestControlOfExactlyTheClassByTheLastStep) {
    // The position of one control before the call; the height is the same for all of them and set
    // in the loop.
    struct Placed {
        char kind;  // 'p' PlainRow, 'w' QWidget, 'l' QLabel
        int left, top, width;
    };
    struct Case {
        const char* what;
        std::vector<Placed> controls;
        // The members are left, width and top, in this order. Left and width are copied from the
        // lowest matching control, and top is where the next row starts.
        TfrmUserEintrag::TRowPlace expected;
    };
    // With tops 10, 70 and 40 the two lowest are 70 and 40, so the step is 30 and the next row
    // starts at 70 + 30 = 100. Their order of creation plays no part. With 10 and 34 the step is
    // 24, which gives 58. A single control has no step to copy, so 24 is used: 40 + 24 = 64.
    const Case cases[] = {
        {"an empty panel", {}, {0, 0, 0}},
        {"only controls of other classes", {{'w', 8, 10, 100}, {'l', 8, 40, 100}}, {0, 0, 0}},
        {"one control: 24 below it", {{'p', 8, 40, 120}}, {8, 120, 64}},
        {"several, placed out of order: the step between the two lowest",
         {{'p', 4, 10, 80}, {'p', 12, 70, 90}, {'p', 6, 40, 85}},
         {12, 90, 100}},
        {"plain widgets and labels lower down do not count",
         {{'p', 8, 10, 100}, {'p', 8, 34, 100}, {'w', 0, 300, 50}, {'l', 0, 200, 50}},
         {8, 100, 58}},
    };
    for (const Case& c : cases) {
        // A new panel for each case; it owns the controls made below as their parent and deletes
        // them at the end of the round.
        QWidget panel;
        for (const Placed& p : c.controls) {
            // Any letter other than 'p' and 'l' gives a plain QWidget.
            QWidget* control = p.kind == 'p'   ? new PlainRow(&panel)
                               : p.kind == 'l' ? new QLabel(&panel)
                                               : new QWidget(&panel);
            // The height of 21 does not enter into the expected places, since steps are measured
            // from top to top.
            control->setGeometry(p.left, p.top, p.width, 21);
        }
        EXPECT_EQ(TfrmUserEintrag::GetNextRowPlace(typeid(PlainRow), &panel), c.expected) << c.what;
    }
    // A null panel is allowed and gives the default place.
    EXPECT_EQ(TfrmUserEintrag::GetNextRowPlace(typeid(PlainRow), nullptr), (TfrmUserEintrag::TRowPlace{}));
}

// A space in memory with a logged-in user whose refused rights the test
// names (member names in upper case), the main data module's renderers and
// the display queue on Qt; the default and the business forms registered as
// the program does.
class EntryForms : public ::testing::Test {
protected:
    // Prepares things in the order in which they build on each other: the evaluator and the number
    // and date formats, the space, the user logged in to it, the answers about rights, and last
    // the forms environment.
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
        user = LogIn(*space);
        // The values of additional fields answer through their entry.
        AnswerRights([this](int kind, TClass cls, TKernObject*, const std::string& member, bool defaultResult) {
            // Refusing a field by name thus acts on the entry's member, such as BRANCHE, while the
            // object that holds the value keeps its default answer. A question without a class
            // goes on to the lists.
            if (cls && cls->InheritsFrom(TZusatzfeld::StaticClass())) return defaultResult;
            // Kind 2 asks for the write right; every other kind is looked up in the read list.
            // Both lists are read at the time of the question, so a test can change them while a
            // form is open. Names must match exactly.
            const std::vector<std::string>& refused = kind == 2 ? refusedWrite : refusedRead;
            return std::find(refused.begin(), refused.end(), member) == refused.end();
        });
        forms = std::make_unique<FormsEnvironment>();
    }
    // Takes things down in the reverse order: the form goes first because it is bound to objects
    // of the space, and the events still waiting are handled while the environment and the space
    // exist.
    void TearDown() override {
        form.reset();
        Round();
        forms.reset();
        // The callback captures this fixture, so it is withdrawn here and not left behind for the
        // next test.
        SetAnsweredRights(nullptr);
        space.reset();
    }
    // Lets the form catch up with changes to its objects. Handling one event can post another, so
    // a single pass may stop halfway; four passes cover such chains and still end. Tests call this
    // after a change and before they look at the controls.
    static void Round() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    TKernSystem* System() const { return space->System(); }
    // The class is given twice, as the C++ type and as the model name without the leading T. The
    // C++ type may be a base class, as with TUserEintrag for "Textbaustein" and "Notiz".
    template <class T>
    T* New(const std::string& cls) {
        return space->New<T>(cls);
    }
    // Defines an additional field for a class of the model. The order decides the place of its
    // row, and for a choice field the expression holds the choices separated by commas, such as
    // "rot,grün,blau".
    TZusatzfeldKlasse* Field(const std::string& cls, const std::string& name, int type, int order,
                             const std::string& expression = "") {
        auto* field = New<TZusatzfeldKlasse>("ZusatzfeldKlasse");
        // The definition refers to the class's runtime info and not to its name, so the name has
        // to be one the model knows.
        field->KlassenMember()->Add(System()->GetSystemRTInfo()->FindClassByModelName(cls));
        field->FieldNameMember()->SetAsString(name);
        field->FieldTypeMember()->SetAsInteger(type);
        field->OrderIdxMember()->SetAsInteger(order);
        field->ExpressionMember()->SetAsString(expression);
        return field;
    }
    // Makes a folder, at the top level unless a parent is given. The index sets its place among
    // the others.
    TOrdner* Folder(const std::string& name, TOrdner* parent = nullptr, int idx = 0) {
        auto* folder = New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString(name);
        folder->IdxMember()->SetAsInteger(idx);
        if (parent) folder->SetParentordnerObject(parent);
        return folder;
    }
    // A keyword folder for the classes with its keywords.
    TOrdner* KeywordFolder(const std::string& name, const std::string& classes, const std::vector<std::string>& keywords,
                           bool exclusive, int idx) {
        // The classes are one string of model names separated by commas, such as
        // "Adresseintrag,Projekt".
        TOrdner* folder = Folder(name, nullptr, idx);
        folder->StichwortMember()->SetAsBoolean(true);
        folder->SubordnerTypesMember()->SetAsString(classes);
        folder->ExclusiveMember()->SetAsBoolean(exclusive);
        // Numbers the keywords from 0, so their index follows the order in which the test lists
        // them.
        int i = 0;
        for (const std::string& keyword : keywords) {
            TOrdner* sub = Folder(keyword, folder, i++);
            // Folder has already set the parent on the keyword; here the keyword is also added to
            // the member of the keyword folder.
            folder->xSubordnerMember()->AddKernObject(sub);
        }
        return folder;
    }
    // A link type from text blocks to notes; the text block's role shows
    // the caption at the order.
    TCustomLinkTyp* LinkType(const char* caption, int order) {
        auto* typ = New<TCustomLinkTyp>("CustomLinkTyp");
        typ->RolleAObject()->TargetClassNameMember()->SetAsString("Notiz");
        // Caption and order go on the role that points to the notes, because this is the one whose
        // text the text block's page shows. The other role only gets its target class.
        typ->RolleAObject()->BezeichnungMember()->SetAsString(caption);
        typ->RolleAObject()->orderIdxMember()->SetAsInteger(order);
        typ->RolleBObject()->TargetClassNameMember()->SetAsString("Textbaustein");
        return typ;
    }
    // Stores the setting as an object in the space, under the name the form looks for. The tests
    // open their form after this call.
    void ShowOrdnerList() {
        auto* setting = static_cast<TBooleanProperty*>(System()->CreateNewObjectByExpressionName("BooleanProperty"));
        setting->PropertyNameMember()->SetAsString("ShowOrdnerList");
        setting->PropertyValueMember()->SetAsBoolean(true);
    }
    // Replaces the form of an earlier call, so a reference returned before must not be used any
    // more. The form is shown and its events are handled before the test gets it.
    TfrmUserEintrag& Open(TKernObject* root) {
        form.reset(TfrmBase::Create<TfrmUserEintrag>());
        form->resize(700, 520);
        form->SetRootObject(root);
        form->show();
        Round();
        return *form;
    }
    // Expects a form from Open. The events are handled here because some pages fill themselves
    // only when they are first shown.
    void ShowPage(QWidget* page) {
        form->PageControl->setCurrentWidget(page);
        Round();
    }
    // Goes through every tab by index. QTabWidget counts hidden tabs too, so a page that is only
    // hidden still appears in the list.
    std::vector<std::string> PageCaptions() const {
        std::vector<std::string> captions;
        for (int i = 0; i < form->PageControl->count(); ++i)
            captions.push_back(form->PageControl->tabText(i).toStdString());
        return captions;
    }

    std::unique_ptr<BusinessSpace> space;
    TProjektbearbeiter* user = nullptr;
    // Both start empty, which grants every right until a test names a member.
    std::vector<std::string> refusedRead, refusedWrite;
    std::unique_ptr<FormsEnvironment> forms;
    std::unique_ptr<TfrmUserEintrag> form;
};

// The field shows only if it is not hidden and its expression is empty or yields true for the
// given entry.
TEST_F(EntryForms, AFieldShowsWhenNotHiddenAndItsVisibilityExpressionYieldsTrueOnTheEntry) {
    auto* firma = New<TFirma>("Firma");
    firma->NameMember()->SetAsString("Holz AG");
    TZusatzfeldKlasse* field = Field("Firma", "Branche", zftZeichen, 0);
    struct Case {
        bool hidden;
        const char* expression;
        bool visible;
    };
    // Hidden wins even over an expression that is true. An expression that yields something other
    // than a boolean, such as 1 + 1, and one that names an unknown member both count as not
    // visible and raise no error.
    const Case cases[] = {
        {false, "", true},
        {true, "", false},
        {false, "name = 'Holz AG'", true},
        {false, "name = 'Metall AG'", false},
        {true, "name = 'Holz AG'", false},
        {false, "1 + 1", false},
        {false, "self.nichtDa", false},
    };
    for (const Case& c : cases) {
        // All cases share one definition, so both members are set each time and nothing carries
        // over from the case before.
        field->HiddenMember()->SetAsBoolean(c.hidden);
        field->visibleExpressionMember()->SetAsString(c.expression);
        EXPECT_EQ(ZusatzfeldVisible(field, firma), c.visible) << c.hidden << " " << c.expression;
    }
}

// The text is built from the parents alone: C below B below A gives A and B, without C itself. A
// folder at the top, an entry that is no folder and a null pointer all give an empty text.
TEST_F(EntryForms, TheFolderColumnShowsTheParentsFromTheTopEachFollowedByABackslash) {
    TOrdner* a = Folder("A");
    TOrdner* b = Folder("B", a);
    TOrdner* c = Folder("C", b);
    EXPECT_EQ(FolderHierarchyText(c), "A\\B\\");
    EXPECT_EQ(FolderHierarchyText(a), "");
    EXPECT_EQ(FolderHierarchyText(New<TFirma>("Firma")), "");
    EXPECT_EQ(FolderHierarchyText(nullptr), "");
}

// Checks the three conditions under which a keyword folder is kept: its class, its personal parent
// folder and the read right. What remains is sorted by index, here 0, 2 and 3, and not by
// creation.
TEST_F(EntryForms, KeywordFoldersTakeTheEntrysClassAndLeaveOutPersonalFoldersOfOtherUsers) {
    auto* firma = New<TFirma>("Firma");
    // Made for the base class Adresseintrag, it also applies to a TFirma. The next folder is for
    // projects and is left out in spite of its lower index.
    TOrdner* branchen = KeywordFolder("Branchen", "Adresseintrag", {"Holz"}, false, 2);
    KeywordFolder("Projektarten", "Projekt", {"Bau"}, false, 1);
    TOrdner* regionen = KeywordFolder("Regionen", "Firma", {"Ost"}, true, 0);
    auto* other = New<TProjektbearbeiter>("Projektbearbeiter");
    auto* personal = New<TPersoenlicherOrdner>("PersoenlicherOrdner");
    TOrdner* privat = KeywordFolder("Privat", "Firma", {"Kunde"}, false, 3);
    // The keyword folder is not personal itself; it is restricted through the personal folder
    // above it.
    privat->SetParentordnerObject(personal);
    // Without assigned users, a personal folder excludes nobody.
    EXPECT_EQ(KeywordFolders(firma, user), (std::vector<TOrdner*>{regionen, branchen, privat}));
    // As soon as somebody is assigned, only assigned users see the folder, so it disappears for
    // the user of the test.
    personal->AbstractUserAsRootMember()->AddKernObject(other);
    EXPECT_EQ(KeywordFolders(firma, user), (std::vector<TOrdner*>{regionen, branchen}));
    // Assigning the user as well brings the folder back; the other user remains assigned.
    personal->AbstractUserAsRootMember()->AddKernObject(user);
    EXPECT_EQ(KeywordFolders(firma, user), (std::vector<TOrdner*>{regionen, branchen, privat}));
    // Without the read right on the entry's folder member there is no group at all, whatever the
    // folders say.
    refusedRead = {"ORDNER"};
    EXPECT_TRUE(KeywordFolders(firma, user).empty());
}

// Follows the rows of the additional fields from their definitions to the bound controls, and the
// input from the controls back to the entry.
TEST_F(EntryForms, TheFieldRowsAreBuiltWhenWeitereInfoIsFirstShownAndBindTheirTypesValueExpression) {
    auto* firma = New<TFirma>("Firma");
    firma->NameMember()->SetAsString("Holz AG");
    Field("Firma", "Aktiv", zftWahrFalsch, 1);
    Field("Firma", "Farbe", zftAuswahl, 2, "rot,grün,blau");
    Field("Firma", "Intern", zftZeichen, 3)->HiddenMember()->SetAsBoolean(true);
    Field("Firma", "Nummer", zftGanzzahl, 4)->visibleExpressionMember()->SetAsString("1 + 1");
    Field("Firma", "Branche", zftZeichen, 5)->visibleExpressionMember()->SetAsString("name = 'Holz AG'");
    Field("Firma", "Kontakt", zftObjekt, 6);
    Field("Projekt", "Phase", zftZeichen, 7);
    TfrmUserEintrag& f = Open(firma);
    // Nothing is built while another page is shown, so the list is still empty here.
    EXPECT_TRUE(f.FieldPanels().empty());

    ShowPage(f.tabZusatzfelder);
    std::vector<QWidget*> rows = f.FieldPanels();
    // Seven definitions give four rows: Intern is hidden, the expression of Nummer yields a number
    // instead of true, and Phase belongs to projects.
    ASSERT_EQ(rows.size(), 4u);
    auto* aktiv = rows[0]->findChild<TKernCheckBox*>();
    ASSERT_NE(aktiv, nullptr);
    EXPECT_EQ(aktiv->KernProperties().GetExpression(), "zusatzfeldBool('Aktiv')");
    EXPECT_EQ(aktiv->text().toStdString(), "Aktiv");
    // The click is aimed at the left edge, where the box is drawn. The middle of a wide check box
    // may lie beside its text and would not toggle it.
    QTest::mouseClick(aktiv, Qt::LeftButton, {}, QPoint(4, aktiv->height() / 2));
    Round();
    EXPECT_TRUE(firma->GetZusatzfeld("Aktiv").AsBoolean());

    auto* farbe = rows[1]->findChild<TxonAuswahlCombo*>();
    ASSERT_NE(farbe, nullptr);
    EXPECT_EQ(farbe->count(), 3);
    // Setting the index from code does not send activated, which Qt keeps for a choice made by the
    // user. The test therefore sends it itself to have the value stored.
    farbe->setCurrentIndex(2);
    emit farbe->activated(2);
    Round();
    // The entry stores the position of the choice and not its text: 2 stands for "blau".
    EXPECT_EQ(firma->GetZusatzfeld("Farbe").AsInteger(), 2);
    // Skipped fields leave no gap, so Branche comes third although it is the fifth definition.
    EXPECT_EQ(rows[2]->findChild<TKernEdit*>()->KernProperties().GetExpression(), "zusatzfeld('Branche')");
    // An object field without a selection kind has no buttons.
    auto* kontakt = rows[3]->findChild<TKernLinkEdit*>();
    ASSERT_NE(kontakt, nullptr);
    EXPECT_EQ(kontakt->SelectButton(), nullptr);
    EXPECT_FALSE(kontakt->GetShowRemoveButton());

    // The rows follow the definitions and the entry.
    firma->NameMember()->SetAsString("Metall AG");
    Round();
    // The new name makes the expression of Branche false, and its row goes while the page stays
    // open: 4 - 1 = 3.
    EXPECT_EQ(f.FieldPanels().size(), 3u);
}

TEST_F(EntryForms, AFieldWhoseNameNoExpressionTextHoldsGetsARowWithoutControlLoggedOnce) {
    std::vector<std::string> warnings;
    // Only warnings are kept, so other log output cannot disturb the count at the end.
    AddLogEventAppender("EntryFormTest", [&](const LogEvent& event) {
        if (event.Level == "WARN") warnings.push_back(event.Message);
    });
    auto* firma = New<TFirma>("Firma");
    Field("Firma", "Pfad\\Lager", zftZeichen, 1);
    // Put between quotes as it stands, this name would give zusatzfeld('Lager') +
    // zusatzfeld('Pfad\Lager'), an expression that reads two other fields. The name is refused
    // because of the quotes, while the backslash alone in the field before it is accepted.
    TZusatzfeldKlasse* quoted = Field("Firma", "Lager') + zusatzfeld('Pfad\\Lager", zftZeichen, 2);
    // A known value for the accepted field, so that the control shows whether its expression
    // really finds it.
    firma->SetZusatzfeld("Pfad\\Lager", "Halle 3");
    TfrmUserEintrag& f = Open(firma);
    ShowPage(f.tabZusatzfelder);
    std::vector<QWidget*> rows = f.FieldPanels();
    ASSERT_EQ(rows.size(), 2u);
    auto* pfad = rows[0]->findChild<TKernEdit*>();
    ASSERT_NE(pfad, nullptr);
    EXPECT_EQ(pfad->text().toStdString(), "Halle 3") << "the backslash reads back as it is";
    // The refused field keeps its place in the list of rows, but with no control and no height, so
    // it takes up no room on the page.
    EXPECT_TRUE(rows[1]->children().isEmpty());
    EXPECT_EQ(rows[1]->height(), 0);
    // The new order makes the form go through the definitions again. The warning must not come a
    // second time.
    quoted->OrderIdxMember()->SetAsInteger(0);
    Round();
    EXPECT_EQ(f.FieldPanels().size(), 2u);
    RemoveLogEventAppender("EntryFormTest");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Lager') + zusatzfeld('Pfad"), std::string::npos) << warnings[0];
}

// Goes through one control of each kind, because each shows a missing right in its own way: an
// edit turns read-only, a check box ignores the click and a combo is disabled.
TEST_F(EntryForms, NoGeneratedRowChangesAMemberWithoutTheWriteRightAndAnUnreadableOneShowsMasked) {
    auto* firma = New<TFirma>("Firma");
    Field("Firma", "Branche", zftZeichen, 1);
    Field("Firma", "Nummer", zftGanzzahl, 2);
    Field("Firma", "Aktiv", zftWahrFalsch, 3);
    Field("Firma", "Farbe", zftAuswahl, 4, "rot,grün");
    firma->SetZusatzfeld("Branche", "Holzbau");
    firma->SetZusatzfeld("Nummer", 7);
    firma->SetZusatzfeld("Aktiv", true);
    // The names are in upper case because the rights are asked for with the member's name in that
    // form.
    refusedWrite = {"BRANCHE", "AKTIV", "FARBE"};
    refusedRead = {"NUMMER"};
    TfrmUserEintrag& f = Open(firma);
    ShowPage(f.tabZusatzfelder);
    std::vector<QWidget*> rows = f.FieldPanels();
    ASSERT_EQ(rows.size(), 4u);
    auto* branche = rows[0]->findChild<TKernEdit*>();
    EXPECT_EQ(branche->text().toStdString(), "Holzbau");
    // The value stays readable, since only the write right is missing.
    EXPECT_TRUE(branche->isReadOnly());
    // The stored 7 must not appear; the mask stands in its place.
    EXPECT_EQ(rows[1]->findChild<TKernEdit*>()->text().toStdString(), "####");
    auto* aktiv = rows[2]->findChild<TKernCheckBox*>();
    QTest::mouseClick(aktiv, Qt::LeftButton, {}, QPoint(4, aktiv->height() / 2));
    Round();
    // The value was true before the click and has to be true after it.
    EXPECT_TRUE(firma->GetZusatzfeld("Aktiv").AsBoolean());
    EXPECT_FALSE(rows[3]->findChild<TxonAuswahlCombo*>()->isEnabled());
}

// Opens the same entry twice, without and with the setting, and looks at the same two panels.
TEST_F(EntryForms, TheFolderListShowsOnlyWithTheSettingAndTheDocumentPathAlways) {
    auto* firma = New<TFirma>("Firma");
    TfrmUserEintrag& f = Open(firma);
    // A widget counts as visible only if its parents are visible as well, so the page has to be
    // shown before the panels are asked.
    ShowPage(f.tabZusatzfelder);
    EXPECT_FALSE(f.pnlInOrdnern->isVisible());
    EXPECT_TRUE(f.pnlDokPfad->isVisible());
    ShowOrdnerList();
    // A second form, built with the setting in place. The first one is gone after this call, so
    // only the new reference is used from here on.
    TfrmUserEintrag& again = Open(firma);
    ShowPage(again.tabZusatzfelder);
    EXPECT_TRUE(again.pnlInOrdnern->isVisible());
}

// Follows two keyword groups through their life: how they are built, how ticking and choosing put
// the entry into folders, and how they react to a changed folder and to missing rights.
TEST_F(EntryForms, KeywordGroupsGetCheckBoxesOrAComboAndTheirHeights) {
    auto* firma = New<TFirma>("Firma");
    KeywordFolder("Branchen", "Firma", {"Holz", "Metall", "Bau & Planung"}, false, 0);
    TOrdner* regionen = KeywordFolder("Regionen", "Firma", {"Ost", "West"}, true, 1);
    TfrmUserEintrag& f = Open(firma);
    QWidget* groups = f.pnlStichwortScroll->widget();
    std::vector<QWidget*> panels;
    // The children of a widget can include its layout, which is no widget, so the cast sorts out
    // the panels.
    for (QObject* child : groups->children())
        if (auto* panel = qobject_cast<QWidget*>(child)) panels.push_back(panel);
    ASSERT_EQ(panels.size(), 2u);
    // Three check boxes: 40 + 3 * 16 = 88. The group below it is exclusive and has the fixed 64.
    EXPECT_EQ(panels[0]->height(), 88);
    EXPECT_EQ(panels[1]->height(), 64);
    EXPECT_TRUE(f.PageControl->isTabVisible(f.PageControl->indexOf(f.tabStichworte)));

    QList<QCheckBox*> boxes = panels[0]->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 3);
    // Qt takes a single ampersand in a caption as the mark of a shortcut key, so it is doubled to
    // be shown as one.
    EXPECT_EQ(boxes[2]->text().toStdString(), "Bau && Planung");
    // Ticking a keyword puts the entry into that keyword's folder, which the next lines check by
    // count and name.
    boxes[1]->setChecked(true);
    Round();
    ASSERT_EQ(firma->ordnerMember()->Count(), 1);
    EXPECT_EQ(firma->ordnerMember()->GetKernObject(0)->GetStringRepresentation(1), "Metall");

    auto* combo = panels[1]->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_NE(panels[1]->findChild<QToolButton*>(), nullptr);
    combo->setCurrentIndex(1);
    Round();
    // The choice in the combo adds West to Metall; a choice in one group leaves the folders of the
    // other alone.
    EXPECT_EQ(firma->ordnerMember()->Count(), 2);
    // An inclusive group has no remove button.
    regionen->InclusiveMember()->SetAsBoolean(true);
    Round();
    // The panel itself is the same object as before; only its content has followed the change.
    EXPECT_EQ(panels[1]->findChild<QToolButton*>(), nullptr);

    // Without the write right the controls show disabled; without a kept
    // folder the page hides.
    refusedWrite = {"ORDNER"};
    // The lists of refused rights are plain vectors, so a change to them tells nobody. Taking a
    // folder from the entry is the change that makes the groups ask for the rights again.
    firma->ordnerMember()->Remove(firma->ordnerMember()->GetKernObject(0));
    Round();
    EXPECT_FALSE(panels[0]->findChildren<QCheckBox*>()[0]->isEnabled());
    refusedRead = {"ORDNER"};
    // Used in the same way, now to have the read right asked for again.
    firma->ordnerMember()->Remove(firma->ordnerMember()->GetKernObject(0));
    Round();
    EXPECT_FALSE(f.PageControl->isTabVisible(f.PageControl->indexOf(f.tabStichworte)));
}

// Opens a text block without links and then adds and removes containers while the form stays open.
// The designed pages keep the indexes 0 to 2, and the container pages follow from index 3.
TEST_F(EntryForms, ContainerPagesFollowTheEntrysLinkContainersAtTheFixedPageCountPlusTheirIndex) {
    // Order 2 leaves room for a type with order 1, which is made later in the test and has to come
    // first all the same.
    TCustomLinkTyp* verweise = LinkType("Verweise", 2);
    auto* block = New<TUserEintrag>("Textbaustein");
    auto* note = New<TUserEintrag>("Notiz");
    TfrmUserEintrag& f = Open(block);
    const int fixed = f.DesignPageCount();
    EXPECT_EQ(fixed, 3);
    // Link types alone bring no page; a page needs a container on the entry, and there is none
    // before the first link.
    EXPECT_EQ(f.ContainerTabCount(), 0);
    EXPECT_EQ(PageCaptions(), (std::vector<std::string>{"Standard", "Weitere Info", "Stichworte"}));

    // The first link made while the form is open brings its page.
    verweise->MakeLink(block, note);
    Round();
    ASSERT_EQ(f.ContainerTabCount(), 1);
    EXPECT_EQ(PageCaptions(), (std::vector<std::string>{"Standard", "Weitere Info", "Stichworte", "Verweise"}));
    QWidget* verweisePage = f.PageControl->widget(fixed);
    auto* docked = dynamic_cast<TfrmQorKernGridList*>(f.PageForm(verweisePage));
    ASSERT_NE(docked, nullptr);
    // The docked list has the container as its root and not the text block.
    EXPECT_EQ(docked->GetRootObject(), block->ContainersMember()->GetKernObject(0));
    // A docked form stays switched off until its page is shown, which the two lines after this
    // check.
    EXPECT_FALSE(docked->GetHandlesEnabled());
    ShowPage(verweisePage);
    EXPECT_TRUE(docked->GetHandlesEnabled());

    // A container of a role ordered first comes in front; the shown page
    // stays shown.
    TCustomLinkTyp* bezug = LinkType("Bezug", 1);
    bezug->MakeLink(block, note);
    Round();
    EXPECT_EQ(PageCaptions(), (std::vector<std::string>{"Standard", "Weitere Info", "Stichworte", "Bezug", "Verweise"}));
    EXPECT_EQ(f.ContainerTabCount(), 2);
    EXPECT_EQ(f.PageControl->currentWidget(), verweisePage);
    // The shown page has moved from index 3 to 4 because the new one was put in front of it. The
    // form must follow the page and not keep the index.
    EXPECT_EQ(f.ActivePage(), fixed + 1);
    // The inserted page has not been shown, so its form is still switched off.
    EXPECT_FALSE(f.PageForm(f.PageControl->widget(fixed))->GetHandlesEnabled());

    // A container that goes removes its page while the form is open.
    verweise->AktivMember()->SetAsBoolean(false);
    Round();
    EXPECT_EQ(PageCaptions(), (std::vector<std::string>{"Standard", "Weitere Info", "Stichworte", "Bezug"}));
    EXPECT_EQ(f.ContainerTabCount(), 1);
    // Only one container is left, so the remaining page and the entry's first container must
    // belong together again.
    EXPECT_EQ(f.PageForm(f.PageControl->widget(fixed))->GetRootObject(), block->ContainersMember()->GetKernObject(0));
}

// Counts how often the docked form receives a key on three ways: by a direct call, through the
// outer form, and from a widget inside the docked form.
TEST_F(EntryForms, AKeyGoesToTheFormDockedOnTheShownPageWhichSaysWhetherItHandledIt) {
    auto* block = New<TUserEintrag>("Textbaustein");
    // The link exists before the form opens, so the container page is there from the start.
    LinkType("Verweise", 1)->MakeLink(block, New<TUserEintrag>("Notiz"));
    TfrmUserEintrag& f = Open(block);
    ASSERT_EQ(f.ContainerTabCount(), 1);
    QWidget* page = f.PageControl->widget(f.DesignPageCount());
    TfrmObjectBase* docked = f.PageForm(page);
    ASSERT_NE(docked, nullptr);
    // The docked form handles F6 and leaves every other key.
    struct KeyCounter : QObject {
        std::vector<int> Keys;
        // Runs before the docked form sees the event. Each key press is noted, and returning false
        // leaves it to the form, so F7 is counted but not handled.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::KeyPress) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            Keys.push_back(key->key());
            if (key->key() != Qt::Key_F6) return false;
            // Accepting the event and returning true marks F6 as handled, so that it does not
            // travel on.
            key->accept();
            return true;
        }
    } counter;
    docked->installEventFilter(&counter);
    // These two events are given to FormShortCut directly, without Qt's delivery, so its return
    // value can be checked on its own.
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);

    EXPECT_FALSE(f.FormShortCut(&f6)) << "the Standard page docks no form";
    EXPECT_TRUE(counter.Keys.empty());

    ShowPage(page);
    EXPECT_TRUE(f.FormShortCut(&f6));
    EXPECT_FALSE(f.FormShortCut(&f7));
    // F7 has reached the docked form too, although the call returned false for it.
    EXPECT_EQ(counter.Keys, (std::vector<int>{Qt::Key_F6, Qt::Key_F7}));
    // A key pressed on the form reaches the docked form once, also when
    // the docked form leaves it and it comes back up.
    counter.Keys.clear();
    // Now the key takes Qt's usual way, with the outer form as its target.
    QTest::keyClick(&f, Qt::Key_F6);
    QTest::keyClick(&f, Qt::Key_F7);
    EXPECT_EQ(counter.Keys, (std::vector<int>{Qt::Key_F6, Qt::Key_F7}));
    // A key pressed inside the docked form that it leaves is not handed to
    // it a second time on its way up.
    auto* inside = new QWidget(docked);
    inside->setFocusPolicy(Qt::StrongFocus);
    inside->show();
    inside->setFocus();
    counter.Keys.clear();
    // A plain QWidget ignores the key, so Qt passes it up from parent to parent: first to the
    // docked form, where it is counted, and then to the outer form. That one must notice where the
    // key came from and not send it down again.
    QTest::keyClick(inside, Qt::Key_F7);
    EXPECT_EQ(counter.Keys, (std::vector<int>{Qt::Key_F7}));
    docked->removeEventFilter(&counter);
}

#ifdef KALMOR_SCREENSHOT_FOLDER
// An address and a project in the base form, "Weitere Info" and
// "Stichworte" filled.
TEST_F(EntryForms, Screenshot) {
    // The setting is made first, so the pictures also show the folder list.
    ShowOrdnerList();
    TdmIcons icons;
    user->NameMember()->SetAsString("Anna Keller");
    auto* firma = New<TFirma>("Firma");
    firma->NameMember()->SetAsString("Holzbau Brunner AG");
    auto* projekt = New<TProjekt>("Projekt");
    projekt->CodeMember()->SetAsString("2026-014 Schulhaus Wiesental");
    for (TEintrag* entry : std::initializer_list<TEintrag*>{firma, projekt}) {
        entry->CreationDateTimeMember()->SetAsDateTime(EncodeDate(2026, 11, 3) + EncodeTime(8, 15, 0, 0));
        entry->ModifiedDateTimeMember()->SetAsDateTime(EncodeDate(2026, 12, 17) + EncodeTime(16, 40, 0, 0));
        entry->SetCreatorObject(user);
        entry->SetModifierObject(user);
    }
    firma->xDokPfadMember()->SetAsString("/srv/dokumente/Holzbau Brunner");
    // The fields are defined once for each class. Those of Adresseintrag serve the company as
    // well, because TFirma is derived from it.
    for (const char* cls : {"Adresseintrag", "Projekt"}) {
        Field(cls, "Aktiv", zftWahrFalsch, 1);
        Field(cls, "Branche", zftZeichen, 2);
        Field(cls, "Mitarbeitende", zftGanzzahl, 3);
        Field(cls, "Vertrag bis", zftDatum, 4);
        Field(cls, "Farbe", zftAuswahl, 5, "rot,grün,blau");
        Field(cls, "Bemerkung intern", zftText, 6);
    }
    firma->SetZusatzfeld("Branche", "Holzbau");
    firma->SetZusatzfeld("Mitarbeitende", 42);
    firma->SetZusatzfeld("Aktiv", true);
    projekt->SetZusatzfeld("Branche", "Hochbau");
    // Three levels, so that the folder column has a path to show: the company in Gruppe A gets
    // Kunden and Ostschweiz as parents.
    TOrdner* kunden = Folder("Kunden");
    TOrdner* ostschweiz = Folder("Ostschweiz", kunden);
    TOrdner* gruppe = Folder("Gruppe A", ostschweiz);
    firma->ordnerMember()->AddKernObject(gruppe);
    projekt->ordnerMember()->AddKernObject(ostschweiz);
    KeywordFolder("Branchen", "Adresseintrag,Projekt", {"Holzbau", "Metallbau", "Planung & Beratung"}, false, 0);
    KeywordFolder("Region", "Adresseintrag,Projekt", {"Ost", "West", "Zentral"}, true, 1);
    // Both roots go through the same steps. The second Open replaces the form of the first, and
    // the name keeps their pictures apart, as in EntryFormAddressWeitereInfo.
    for (auto [root, name] : {std::pair<TKernObject*, const char*>{firma, "EntryFormAddress"},
                              std::pair<TKernObject*, const char*>{projekt, "EntryFormProject"}}) {
        TfrmUserEintrag& f = Open(root);
        // A picture taken before the window is exposed could be incomplete, so the test waits and
        // stops if that does not happen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        ShowPage(f.tabZusatzfelder);
        EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, std::string(name) + "WeitereInfo"));
        ShowPage(f.tabStichworte);
        EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, std::string(name) + "Stichworte"));
    }
}
#endif

}  // namespace
}  // namespace kalmor::test
