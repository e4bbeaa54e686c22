// The generic list view over a folder of an object space in memory: the
// columns a stored grid definition gives (hidden members, the sort order,
// colours, the title's translation), the class filter, what resizing stores
// with and without the right, and a picture of a list of services
// (QorKernGridListScreenshot).
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <cstdlib>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>
#include <iterator>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/QorCommands.h"
#include "app/dbmQorU.h"
#include "binding/QorKernFilters.h"
#include "binding/KernDisplayQueue.h"
#include "binding/ManualToolkit.h"
#include "binding/xonKernCombo.h"
#include "business/BusinessClasses.h"
#include "business/tests/LoggedInSpace.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernListBox.h"
#include "gui/dialogs/GridColEdit.h"
#include "gui/dialogs/GridToExcelDialog.h"
#include "gui/forms/QorKernGridList.h"
#include "gui/models/KernGridModel.h"
#include "gui/platform/QtToolkit.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernMLString.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/office/OfficeTemplate.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// The bits 0x80000005 are too large for a positive 32-bit value; the cast keeps them and yields a
// negative number.
constexpr TColor clWindow{static_cast<std::int32_t>(0x80000005u)};

class EnglishTexts : public TTranslationMgr {
public:
    // Knows a single word and returns every other text unchanged. The blanks around " Project "
    // are there on purpose: the title expected later is "Project" without them.
    std::string Translate(const std::string& text) override { return text == "Projekt" ? " Project " : text; }
    void SetLanguage(const std::string&, bool) override {}
    std::string GetLanguage(int) override { return "English"; }
    std::string GetLanguageCode() override { return "EN"; }
    void SubscribeToLanguage(TKernSubscriber*, int) override {}
};

struct ColumnDef {
    // The constructor allows short braced lists in the tests, such as {"name", "Name"}. An empty
    // title means that none is stored, and a sort order of 0 that the column does not sort.
    ColumnDef(std::string e, std::string t, int s = 0, std::string c = {})
        : expression(std::move(e)), titel(std::move(t)), sortOrder(s), color(std::move(c)) {}
    std::string expression, titel;
    int sortOrder;
    std::string color;
};

// Keeps one folder as the root of the list and one form at a time. The tests fill the folder,
// store a definition, call Show and then read the grid.
class GridList : public LoggedInSpace {
protected:
    void SetUp() override {
        LoggedInSpace::SetUp();
        toolkit = std::make_unique<TQtToolkit>();
        // The queue gets a plain pointer to the toolkit, so the toolkit is made first and the
        // queue lists after the factory is set.
        SetQueuePosterFactory(toolkit.get());
        CreateQueueLists();
        // The languages of a new database: German is the base language.
        for (auto [name, code] : {std::pair{"DE", 0}, std::pair{"EN", 2}}) {
            auto* language = space_->New<TLanguage>("Language");
            language->LanguageNameMember()->SetAsString(name);
            // Each language gets a fixed number, DE 0 and EN 2; there is no entry for 1.
            language->IntValueMember()->SetAsInteger(code);
        }
        folder = space_->New<TOrdner>("Ordner");
        // Allows both classes, so that the class filter has something to separate. Some tests
        // narrow this to one class.
        folder->TypesMember()->SetAsString("Person,Firma");
    }
    void TearDown() override {
        // Undoes SetUp backwards. The form goes first, while the queue and the objects it shows
        // still exist, and the factory is cleared before the toolkit it points to is freed.
        form.reset();
        FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        toolkit.reset();
        LoggedInSpace::TearDown();
    }
    // Work done in one pass may post more, so the posted events are sent several times before the
    // loop handles what is left.
    static void Round() {
        for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    TPerson* Person(const std::string& name) {
        auto* p = space_->New<TPerson>("Person");
        p->NameMember()->SetAsString(name);
        // Entries join the folder in the order of the calls, which is the order an unsorted list
        // shows them in.
        folder->Add(p);
        return p;
    }
    TFirma* Company(const std::string& name) {
        auto* c = space_->New<TFirma>("Firma");
        c->NameMember()->SetAsString(name);
        folder->Add(c);
        return c;
    }
    // Stores a definition in the folder. An empty class name makes it the definition for the
    // unfiltered list; a class name ties it to the filter on that class.
    TGridDef* Definition(const std::string& klasse, const std::vector<ColumnDef>& columns) {
        auto* d = space_->New<TGridDef>("GridDef");
        d->KlasseMember()->SetAsString(klasse);
        folder->gridDefsMember()->AddKernObject(d);
        int index = 0;
        for (const ColumnDef& c : columns) {
            auto* col = space_->New<TGridColDef>("GridColDef");
            col->SetgriddefObject(d);
            // The place in the list becomes the stored order, counted from 0.
            col->OrderIdxMember()->SetAsInteger(index++);
            col->ExpressionMember()->SetAsString(c.expression);
            // Skipped for an empty title, so that the column really has none in the current
            // language.
            if (!c.titel.empty()) col->TitelMember()->SetAsString(c.titel);
            // Every column is 90 wide; the checks of the quick search's position and of the
            // combos' widths count on it.
            col->BreiteMember()->SetAsInteger(90);
            col->SortOrderMember()->SetAsInteger(c.sortOrder);
            col->ColorMember()->SetAsString(c.color);
        }
        return d;
    }
    // Replaces the form, so a reference from an earlier call is no longer valid. Rights,
    // definitions and entries set up before the call are what the new form starts from.
    TfrmQorKernGridList& Show() {
        form.reset(TfrmBase::Create<TfrmQorKernGridList>());
        form->SetRootObject(folder);
        form->resize(500, 300);
        form->show();
        // The grid fills in passes of the display queue, so there is nothing to read before a
        // round has run.
        Round();
        return *form;
    }
    TxonKernGrid& Grid() { return form->theGrid->Grid(); }
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        // Starts at 1, because column 0 is the fixed one at the left edge, which no definition
        // describes.
        for (int i = 1; i < Grid().Columns().Count(); ++i)
            captions.push_back(Grid().Columns().GetItem(i)->Title().GetCaption());
        return captions;
    }
    std::vector<std::string> FirstColumn() {
        std::vector<std::string> rows;
        TKernGridModel& model = form->theGrid->View().Model();
        // The rows of objects; the new row below them is none.
        const int shown = model.rowCount() - (form->theGrid->Grid().NewRowShown() ? 1 : 0);
        // Reads model column 1, the first one after the fixed column.
        for (int r = 0; r < shown; ++r)
            rows.push_back(model.index(r, 1).data().toString().toStdString());
        return rows;
    }

    std::unique_ptr<TQtToolkit> toolkit;
    // Time stands still in this loop until a test advances it, so a minute can pass without
    // waiting.
    TSteppedEventLoop loop;
    TOrdner* folder = nullptr;
    std::unique_ptr<TfrmQorKernGridList> form;
};

TEST_F(GridList, AStoredDefinitionDecidesTheColumnsTheirOrderAndTheSortColumn) {
    struct Case {
        const char* what;
        std::vector<ColumnDef> columns;
        std::vector<std::string> captions;
        std::string sortedBy;  // empty: unsorted
    };
    // A member whose name begins with dp is hidden, whatever the case of the letters. Of two
    // columns that ask for sorting the later one wins, and the first then shows no order at all.
    const std::vector<Case> cases{
        {"all hidden", {{"dpEins", "Eins"}, {"DPZwei", "Zwei"}}, {}, ""},
        {"one hidden", {{"name", "Name"}, {"dpZwei", "Zwei"}, {"vorname", "Vorname"}}, {"Name", "Vorname"}, ""},
        {"the later sort wins", {{"name", "Name", 1}, {"vorname", "Vorname", 2}}, {"Name", "Vorname"}, "vorname"},
    };
    Person("Zaugg")->VornameMember()->SetAsString("Anna");
    Person("Ammann")->VornameMember()->SetAsString("Urs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is shared by the cases, so the definition of the case before has to go.
        folder->gridDefsMember()->Clear();
        Definition("", c.columns);
        Show();
        // The fixed column is counted as well: a definition whose columns are all hidden leaves a
        // count of 1.
        EXPECT_EQ(Grid().Columns().Count(), 1 + static_cast<int>(c.captions.size()));
        EXPECT_EQ(Captions(), c.captions);
        if (c.sortedBy.empty()) {
            // No comparer at all means that the list keeps the folder's order.
            EXPECT_EQ(form->KernListHandle.GetKernComparer(), nullptr);
        } else {
            EXPECT_EQ(form->KernListHandle.GetKernComparer(), &form->ListComparer);
            EXPECT_EQ(form->ListComparer.GetExpression(), c.sortedBy);
            EXPECT_EQ(Grid().Columns().GetItem(1)->GetOrder(), coNone);
            // Sort order 2 is descending.
            EXPECT_EQ(Grid().Columns().GetItem(2)->GetOrder(), coDescending);
            EXPECT_EQ(FirstColumn(), (std::vector<std::string>{"Ammann", "Zaugg"}));  // Urs before Anna
        }
        // A stored definition stays in force even when it leaves no visible column; the designed
        // columns do not step in.
        EXPECT_FALSE(form->DesignColumnsShown);
    }
}

TEST_F(GridList, ColourTextPaintsTheColumnAndAnythingElseIsAReadCheckedExpressionPerRow) {
    TPerson* anna = Person("Anna");
    anna->KeysMember()->SetAsString("clRed");
    // Three kinds of colour text: a colour name for the whole column, a member that names no
    // colour, and a member whose value is the name of a colour.
    Definition("", {{"name", "Weiss", 0, "clTransparent"}, {"name", "Aktiv", 0, "aktiv"}, {"name", "Keys", 0, "keys"}});
    Show();
    xongrid::TKernGridColumn* white = Grid().Columns().GetItem(1);
    // The transparent colour ends up as white and leaves no expression behind.
    EXPECT_EQ(white->GetColor(), clWhite);
    EXPECT_EQ(white->KernProperties().GetColorExpression(), "");
    xongrid::TKernGridColumn* active = Grid().Columns().GetItem(2);
    // The text "aktiv" is no colour, so the column keeps the window colour and the text becomes
    // the expression for each row.
    EXPECT_EQ(active->GetColor(), clWindow);
    EXPECT_EQ(active->KernProperties().GetColorExpression(), "aktiv");
    // Row 0 is Anna, whose keys hold "clRed".
    EXPECT_EQ(Grid().CellColor(3, 0), clRed);

    // A member the user may not read gives no colour.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool) {
        // Kind 1 is the right to read, and the member name arrives in upper case. Everything else
        // stays allowed.
        return !(kind == 1 && member == "KEYS");
    });
    // The text still names red apart from the blank, so it is the refused right that turns the
    // cell back to the window colour.
    anna->KeysMember()->SetAsString("clRed ");
    Round();
    EXPECT_EQ(Grid().CellColor(3, 0), clWindow);
}

TEST_F(GridList, TheClassFilterShowsThatClassOnlyUnderItsOwnDefinition) {
    Person("Meier");
    Company("Muster AG");
    Person("Huber");
    Definition("", {{"name", "Adresse"}});
    // Stored as PERSON and asked for as "Person" below, so the class is found whatever the case.
    Definition("PERSON", {{"name", "Nachname"}, {"vorname", "Vorname"}});
    Show();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Adresse"}));
    // Without a filter both classes show, in the order in which they were added.
    EXPECT_EQ(FirstColumn(), (std::vector<std::string>{"Meier", "Muster AG", "Huber"}));

    // The search text sets the class filter here, and with it another definition comes into force:
    // columns and rows change together.
    form->SetSearchText("Person");
    Round();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Nachname", "Vorname"}));
    EXPECT_EQ(FirstColumn(), (std::vector<std::string>{"Meier", "Huber"}));
    EXPECT_EQ(form->GetEntryTypeInfo()->GetExpressionName(), "Person");

    // Clearing the text has to bring back the definition without a class as well as all three
    // rows.
    form->SetSearchText("");
    Round();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Adresse"}));
    EXPECT_EQ(FirstColumn().size(), 3u);

    // A class without a definition of its own shows the designed columns,
    // and one with a definition its columns again.
    form->SetSearchText("Firma");
    Round();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Eintrag"}));
    // The company is listed under the designed column, so the definition without a class does not
    // fill in for a class that lacks its own.
    EXPECT_EQ(FirstColumn(), (std::vector<std::string>{"Muster AG"}));
    form->SetSearchText("Person");
    Round();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Nachname", "Vorname"}));
}

TEST_F(GridList, AnEmptyTitleInTheCurrentLanguageTakesTheTranslatedGermanOneAndKeepsIt) {
    RegisterTranslationMgr(std::make_unique<EnglishTexts>());
    // Both titles are left empty, so that each language's text can be set by itself below.
    TGridDef* definition = Definition("", {{"name", ""}, {"vorname", ""}});
    TAbstractGridColDef* projekt = static_cast<TAbstractGridColDef*>(definition->gridcolsMember()->GetKernObject(0));
    TAbstractGridColDef* own = static_cast<TAbstractGridColDef*>(definition->gridcolsMember()->GetKernObject(1));
    // The first column gets a German title only, the second an English one as well. This one alone
    // needs the translation manager.
    projekt->TitelMember()->GetStringByLanguage("DE")->SetAsString("Projekt");
    own->TitelMember()->GetStringByLanguage("DE")->SetAsString("Vorname");
    own->TitelMember()->GetStringByLanguage("EN")->SetAsString("First name");
    // Switched before Show, because the titles are chosen when the form builds its columns.
    KernSetCurrentLanguageByName(space_->System(), "EN");
    Show();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Project", "First name"}));
    // The translation is written into the definition's English title, while the German one keeps
    // its text.
    EXPECT_EQ(projekt->TitelMember()->GetStringByLanguage("EN")->GetAsString(), "Project");
    EXPECT_EQ(projekt->TitelMember()->GetStringByLanguage("DE")->GetAsString(), "Projekt");
}

TEST_F(GridList, ResizingWithTheRightStoresADefinitionOfTheShownColumnsAndWithoutItNothing) {
    Person("Meier");
    for (bool mayWrite : {true, false}) {
        SCOPED_TRACE(mayWrite ? "with the right" : "without");
        // Removes what the round with the right has stored; the count of 0 in the second round
        // means nothing otherwise.
        folder->gridDefsMember()->Clear();
        // Kind 2 is the right to write. Everything is allowed except writing GRIDDEFS, which
        // follows mayWrite.
        SetAnsweredRights([mayWrite](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member,
                                     bool) { return kind != 2 || member != "GRIDDEFS" || mayWrite; });
        Show();
        EXPECT_EQ(form->btnColEdit->isVisible(), mayWrite);
        EXPECT_EQ(form->theGrid->View().horizontalHeader()->sectionsMovable(), mayWrite);
        // The fixed column and the designed "Eintrag".
        ASSERT_EQ(Grid().Columns().Count(), 2);
        // Section 1 is "Eintrag". Dragging its edge does the same and must be enough to store a
        // definition.
        form->theGrid->View().horizontalHeader()->resizeSection(1, 150);
        Round();
        // Without the right the new width stays on the screen and nothing reaches the folder.
        if (!mayWrite) {
            EXPECT_EQ(folder->gridDefsMember()->Count(), 0);
            continue;
        }
        ASSERT_EQ(folder->gridDefsMember()->Count(), 1);
        TGridDef* stored = form->GridDefInForce();
        ASSERT_NE(stored, nullptr);
        ASSERT_EQ(stored->gridcolsMember()->Count(), 1);
        auto* column = static_cast<TGridColDef*>(stored->gridcolsMember()->GetKernObject(0));
        // The designed column shows the entry itself, hence the expression "self"; the stored
        // column takes it over with the new width.
        EXPECT_EQ(column->ExpressionMember()->GetAsString(), "self");
        EXPECT_EQ(column->BreiteMember()->GetAsInteger(), 150);
        EXPECT_EQ(column->OrderIdxMember()->GetAsInteger(), 0);
        EXPECT_EQ(Captions(), (std::vector<std::string>{"Eintrag"}));
        // The column is still 150 wide now that the list runs on the stored definition.
        EXPECT_EQ(Grid().Columns().GetItem(1)->GetWidth(), 150);
    }
}

// The settings button opens the column editor on the definition in force,
// made from the columns shown when there is none.
TEST_F(GridList, TheSettingsButtonOpensTheColumnEditorOnADefinitionOfTheShownColumns) {
    Person("Meier");
    folder->gridDefsMember()->Clear();
    Show();
    ASSERT_TRUE(form->btnColEdit->isVisible());
    std::string caption;
    std::vector<std::string> rows;
    // Runs while the click below is blocked in the editor. What it reads goes into variables
    // outside, as the editor is gone when the click returns.
    WhenModal([&](QWidget& dialog) {
        auto& editor = static_cast<TfrmGridColEdit&>(dialog);
        // The editor's list fills through the display queue too, so it needs a round of its own.
        Round();
        caption = dialog.windowTitle().toStdString();
        for (int i = 0; i < editor.KernListBox1().count(); ++i)
            rows.push_back(editor.KernListBox1().item(i)->text().toStdString());
        // Has to come last: it ends the editor and lets the click return.
        editor.btnClose().click();
    });
    form->btnColEdit->click();
    EXPECT_EQ(caption, "Listenanzeige editieren");
    EXPECT_EQ(rows, (std::vector<std::string>{"Eintrag"}));
    // Opening the editor stored the definition, and closing it without a change does not take it
    // away.
    EXPECT_EQ(folder->gridDefsMember()->Count(), 1);
    ASSERT_NE(form->GridDefInForce(), nullptr);
}

TEST_F(GridList, TheExportButtonIsThereOnlyForAUserWhoMayExportLists) {
    for (bool mayExport : {true, false}) {
        // 24 is the right that shows the export button; the empty list takes it away again for the
        // second round.
        Grant(mayExport ? std::vector<int>{24} : std::vector<int>{});
        Show();
        EXPECT_EQ(form->btnExcelExport->isVisible(), mayExport);
        EXPECT_FALSE(form->btnOpenDokpfad->isVisible());
        EXPECT_EQ(form->btnExcelExport->toolTip().toStdString(), "Liste in Excel übertragen");
        EXPECT_EQ(form->btnColEdit->toolTip().toStdString(), "Listeneinstellungen");
    }
}

TEST_F(GridList, TheFirstColumnTellsAnActiveEntryFromAnInactiveOne) {
    auto* active = space_->New<TProjektbearbeiter>("Projektbearbeiter");
    active->AktivMember()->SetAsBoolean(true);
    auto* inactive = space_->New<TProjektbearbeiter>("Projektbearbeiter");
    inactive->AktivMember()->SetAsBoolean(false);
    Show();
    TKernAsStringRenderer& first = form->rndFirstColumn;
    EXPECT_EQ(first.GetColor(active, "", nullptr), 0);  // without the main data module: none
    // From here on the renderer finds its colours, which is why the check for 0 stands before this
    // line.
    TdbmQOR dbm;
    EXPECT_NE(first.GetColor(active, "", nullptr), 0);
    EXPECT_NE(first.GetColor(inactive, "", nullptr), 0);
    // The two differ from 0 and from each other; two equal colours would tell the user nothing.
    EXPECT_NE(first.GetColor(active, "", nullptr), first.GetColor(inactive, "", nullptr));
}

TEST_F(GridList, TheRootIsTheContainerWithItsParentFolderBehindIt) {
    auto* parent = space_->New<TOrdner>("Ordner");
    // The list's container is the folder, but GetContainerOrdner is to answer the folder's own
    // parent.
    folder->SetParentordnerObject(parent);
    TPerson* meier = Person("Meier");
    Show();
    EXPECT_EQ(form->GetRootObject(), folder);
    EXPECT_EQ(form->GetContainerOrdner(), parent);
    EXPECT_EQ(form->GetDropTarget(&form->theGrid->View(), QPoint(1, 1)), folder);
    TfrmObjectBase::TObjects context;
    form->AddContextObjects(context, nullptr);
    EXPECT_EQ(context, (TfrmObjectBase::TObjects{folder}));
    // The column comes first and then the row; the rows of entries begin after the fixed title
    // rows.
    Grid().SetCurrentCell(1, Grid().GetFixedRows());
    EXPECT_EQ(form->GetCurrentObject(), meier);

    // A person has no entries of its own, so the form drops root and list altogether instead of
    // keeping the folder.
    form->SetRootObject(meier);  // no container
    EXPECT_EQ(form->GetRootObject(), nullptr);
    EXPECT_EQ(form->KernListHandle.GetList(), nullptr);
}

TEST_F(GridList, MovingAColumnRenumbersTheDefinitionsAndTheColumnsFollowOnlyWithTheRight) {
    Person("Meier")->VornameMember()->SetAsString("Eva");
    TGridDef* definition = Definition("", {{"name", "Name"}, {"vorname", "Vorname"}, {"keys", "Keys"}});
    // Keyed by expression, so the result does not depend on the order in which the column objects
    // are stored.
    auto orderOf = [&] {
        std::map<std::string, int> order;
        for (int i = 0; i < definition->gridcolsMember()->Count(); ++i) {
            auto* c = static_cast<TGridColDef*>(definition->gridcolsMember()->GetKernObject(i));
            order[c->ExpressionMember()->GetAsString()] = c->OrderIdxMember()->GetAsInteger();
        }
        return order;
    };
    Show();
    // Grid positions count from 1, stored ones from 0. Moving the first column to place 3 makes
    // "vorname" 0, "keys" 1 and "name" 2.
    form->theGridColumnMoved(1, 3);
    Round();
    EXPECT_EQ(orderOf(), (std::map<std::string, int>{{"vorname", 0}, {"keys", 1}, {"name", 2}}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Vorname", "Keys", "Name"}));
    form->theGridColumnMoved(2, 2);  // its own place: renumbered, nothing else
    EXPECT_EQ(orderOf(), (std::map<std::string, int>{{"vorname", 0}, {"keys", 1}, {"name", 2}}));
    // The list has three columns, so place 7 does not exist and the stored order must stay as it
    // was.
    form->theGridColumnMoved(1, 7);  // outside the list
    EXPECT_EQ(orderOf(), (std::map<std::string, int>{{"vorname", 0}, {"keys", 1}, {"name", 2}}));

    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool) {
        // Refuses writing GRIDDEFS and nothing else.
        return kind != 2 || member != "GRIDDEFS";
    });
    Show();
    form->theGridColumnMoved(1, 3);
    Round();
    // The move is ignored as a whole: the stored order and the columns on the screen both stay.
    EXPECT_EQ(orderOf(), (std::map<std::string, int>{{"vorname", 0}, {"keys", 1}, {"name", 2}}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Vorname", "Keys", "Name"}));
}

TEST_F(GridList, DeletingTheDefinitionBringsBackTheDesignedColumns) {
    Person("Meier");
    Definition("", {{"name", "Name"}, {"vorname", "Vorname"}});
    Show();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Name", "Vorname"}));
    // Two steps: the first removes the stored definition, the second rebuilds the columns, which
    // would otherwise still show "Name" and "Vorname".
    form->DeleteGridDef();
    form->RestoreDesignColumns();
    Round();
    EXPECT_EQ(form->GridDefInForce(), nullptr);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Eintrag"}));
    // Rebuilding must also leave the grid's frame intact, with one fixed column and rows 17 high.
    EXPECT_EQ(Grid().GetFixedCols(), 1);
    EXPECT_EQ(Grid().DefaultRowHeight, 17);
}

TEST_F(GridList, QuickSearchLiesOverTheSortColumnsTitleAndMovesToTheTypedEntry) {
    Person("Ammann");
    TPerson* huber = Person("Huber");
    Person("Zaugg");
    // The sort column is put second, so that the search field has to find its place behind another
    // column.
    Definition("", {{"vorname", "Vorname"}, {"name", "Name", 1}});
    Show();
    form->activateWindow();
    // A field gets the keyboard focus only in an active window, which the focus checks below
    // depend on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->StartQuickSearch(nullptr);
    QLineEdit* search = form->edtSearch;
    ASSERT_TRUE(search->isVisible());
    const QPoint grid = form->theGrid->View().mapTo(form.get(), QPoint(0, 0));
    // Counted from the grid's corner: 1 for the edge, 17 + 1 for the fixed column and its line, 90
    // + 1 for "Vorname", so 110 pixels to the right. The field is 2 pixels smaller than the title
    // cell of 90 by 17.
    EXPECT_EQ(search->geometry(), QRect(grid.x() + 1 + (17 + 1) + (90 + 1), grid.y() + 1, 88, 15));
    EXPECT_TRUE(search->hasFocus());
    QTest::keyClicks(search, "hu");
    // "hu" in small letters finds "Huber", so the search does not mind the case.
    EXPECT_EQ(form->KernListHandle.GetCurrentElement(), huber);
    // Return puts the field away and gives the focus back to the grid, with the entry found still
    // current.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_FALSE(search->isVisible());
    EXPECT_TRUE(form->theGrid->View().hasFocus());
}

TEST_F(GridList, AChoiceFieldShowsTheItemOfItsValueAndAValueThatMayNotBeReadShowsHashes) {
    auto* fieldClass = space_->New<TZusatzfeldKlasse>("ZusatzfeldKlasse");
    fieldClass->FieldTypeMember()->SetAsInteger(9);
    // The choices in their order; the field's integer is the index of one of them, counted from 0.
    fieldClass->ExpressionMember()->SetAsString("rot,grün,blau");
    auto* field = space_->New<TZusatzfeld>("Zusatzfeld");
    field->SetMetaZusatzfeldObject(fieldClass);
    struct Case {
        std::optional<int> value;
        std::string shown;
    };
    // 0 and 1 pick "rot" and "grün". 5 lies past the end, -1 before the start, and an unset value
    // picks nothing; these three show an empty text.
    for (const Case& c : std::vector<Case>{{1, "grün"}, {0, "rot"}, {5, ""}, {-1, ""}, {std::nullopt, ""}}) {
        if (c.value) field->WertIntegerMember()->SetAsInteger(*c.value);
        else field->WertIntegerMember()->SetToNull();
        // The 99 merely labels the unset value in a failure message.
        EXPECT_EQ(TfrmQorKernGridList::ZusatzfeldText(field, 1, "wertInteger"), c.shown) << c.value.value_or(99);
    }
    field->WertMember()->SetAsString("frei");
    EXPECT_EQ(TfrmQorKernGridList::ZusatzfeldText(field, 1, "wert"), "frei");
    EXPECT_EQ(TfrmQorKernGridList::ZusatzfeldText(nullptr, 1, "wert"), "");
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool) {
        // Reading WERT is refused. The hashes differ from the empty text of a field without a
        // value, so the user can tell the two apart.
        return !(kind == 1 && member == "WERT");
    });
    EXPECT_EQ(TfrmQorKernGridList::ZusatzfeldText(field, 1, "wert"), "####");
}

// A list designed sorted by name, last first, with a hidden member.
class TfrmNamesDescending : public TfrmQorKernGridList {
protected:
    // Starts with a sort order set in the design and adds a column whose member begins with dp, to
    // be dropped as in a stored definition.
    std::vector<TDesignColumn> DesignColumns() override {
        return {{"name", "Name", 120, TKernAlignment::Left, false, coDescending, ""},
                {"dpVersteckt", "Versteckt", 60, TKernAlignment::Left, false, coNone, ""}};
    }
};

TEST_F(GridList, TheDesignedColumnsKeepTheirSortOrderAndLoseTheHiddenMembers) {
    Person("Ammann");
    Person("Zaugg");
    Person("Huber");
    // Created here and not through Show, which would make the plain list form.
    form.reset(TfrmBase::Create<TfrmNamesDescending>());
    form->SetRootObject(folder);
    form->show();
    Round();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Name"}));
    EXPECT_EQ(form->KernListHandle.GetKernComparer(), &form->ListComparer);
    // Descending by name, although no definition is stored in the folder.
    EXPECT_EQ(FirstColumn(), (std::vector<std::string>{"Zaugg", "Huber", "Ammann"}));
}

// A list whose new row creates persons.
class TfrmPersonList : public TfrmQorKernGridList {
public:
    std::string GetNewEntryClassName() override { return id; }
    // Names the command that creates the entry; an empty text means that the list creates none.
    std::string id = "CmdCreateObject_Person";
};

TEST_F(GridList, TheNewRowCreatesAnEntryInTheFolderThatTheListsFilterKeepsShown) {
    // The new row finds its command by that name, so the commands have to be registered first.
    RegisterQorCommands();
    folder->TypesMember()->SetAsString("Person");
    Person("Meier");
    std::unique_ptr<TfrmPersonList> list(TfrmBase::Create<TfrmPersonList>());
    list->SetRootObject(folder);
    TqorKernFilter filter;
    // Nobody has this name, so whatever the list shows must have been let through by the exception
    // for the new entry.
    filter.Condition()->SetAsString("name = 'niemand'");
    list->KernListHandle.SetKernFilter(&filter);
    TKernObject* created = list->GridNewAtEnd();
    ASSERT_NE(dynamic_cast<TPerson*>(created), nullptr);
    // The filter remembers the new entry and lets it pass; it would otherwise vanish from the list
    // the moment it was created.
    EXPECT_EQ(filter.GetAlwaysPass(), created);
    TKernList* shown = list->KernListHandle.GetList();
    // Meier stays filtered out, while the folder itself holds both persons.
    ASSERT_EQ(shown->GetCount(), 1);
    EXPECT_EQ(shown->GetElement(0), created);
    EXPECT_EQ(folder->EintraegeMember()->Count(), 2);
    EXPECT_EQ(folder->EintraegeMember()->GetKernObject(1), created);

    // With no command there is no new entry, and the folder still holds two.
    list->id.clear();
    EXPECT_EQ(list->GridNewAtEnd(), nullptr);
    EXPECT_EQ(folder->EintraegeMember()->Count(), 2);
    // The filter is declared after the list and so dies before it; the list must let go of it
    // first.
    list->KernListHandle.SetKernFilter(nullptr);
}

// A list of services whose new row is always shown.
class TfrmServiceEntry : public TfrmQorKernGridList {
protected:
    std::vector<TDesignColumn> DesignColumns() override {
        return {{"text", "Leistung", 120, TKernAlignment::Left, false, coNone, ""},
                {"bearbeiter", "Mitarbeiter", 120, TKernAlignment::Left, false, coNone, ""}};
    }
};

TEST_F(GridList, TheNewRowsPlaceholdersTakeTheDefaultsOfTheContainersEntryClass) {
    // Gives the employee a text to show, which the default for the second column is compared with.
    user_->NameMember()->SetAsString("Egli");
    folder->TypesMember()->SetAsString("Leistung");
    form.reset(TfrmBase::Create<TfrmServiceEntry>());
    form->SetRootObject(folder);
    // Set before the form is shown, so that the new row is there from the start, with no click
    // needed.
    Grid().SetAddMode(TxonAddMode::amPermanent);
    form->show();
    Round();
    TxonKernGridEditor& editor = form->theGridEditing->Editor();
    // A service is done by the logged-in employee; its text has no default.
    struct Case {
        int column;
        std::string shown;
    };
    for (const Case& c : std::vector<Case>{{2, user_->GetStringRepresentation(1)}, {1, ""}}) {
        // The placeholder stands for a member of an entry that does not exist yet. Its value comes
        // from the class the folder accepts.
        auto* ghost = dynamic_cast<TKernAttribute*>(editor.GhostElement(c.column));
        ASSERT_NE(ghost, nullptr) << c.column;
        EXPECT_EQ(ghost->GetStringRepresentation(1), c.shown) << c.column;
    }
    // Were the employee's text empty, a placeholder without any default would pass the check
    // above.
    EXPECT_NE(user_->GetStringRepresentation(1), "");
}

TEST_F(GridList, AnAdditionalFieldColumnEditsInALookupComboOfItsFieldClass) {
    folder->TypesMember()->SetAsString("Person");
    Person("Meier");
    // Creates an additional field; classes names the classes it serves, and expression gives its
    // choices or its lookup.
    auto field = [&](const std::string& name, int type, const std::string& classes, const std::string& expression) {
        auto* f = space_->New<TZusatzfeldKlasse>("ZusatzfeldKlasse");
        f->FieldNameMember()->SetAsString(name);
        f->FieldTypeMember()->SetAsInteger(type);
        f->KlassenMember()->SetAsString(classes);
        f->ExpressionMember()->SetAsString(expression);
        return f;
    };
    field("Farbe", 9, "Firma", "schwarz,weiss");  // serves another class
    // Has the name of the field above but serves persons, as the folder does. Three items instead
    // of two show that this one is taken.
    field("Farbe", 9, "Person", "rot,grün,blau");
    field("Partner", 8, "Person", "Person.allInstances");
    // Two columns with a known field, one with an unknown field and one that names no field. The
    // first column is left without a control name.
    TGridDef* d = Definition("", {{"name", "Name"},
                                  {"zusatzfeldInt('Farbe')", "Farbe"},
                                  {"zusatzfeldObj('Partner')", "Partner"},
                                  {"zusatzfeldInt('Unbekannt')", "Unbekannt"},
                                  {"name", "Ohne"}});
    for (TKernObject* o : {d->gridcolsMember()->GetKernObject(1), d->gridcolsMember()->GetKernObject(2),
                           d->gridcolsMember()->GetKernObject(3), d->gridcolsMember()->GetKernObject(4)})
        static_cast<TGridColDef*>(o)->ControlNameMember()->SetAsString("cmbZusatzfeld");
    Show();
    ASSERT_EQ(Captions(), (std::vector<std::string>{"Name", "Farbe", "Partner", "Unbekannt", "Ohne"}));
    Grid().SetCurrentCell(1, Grid().GetFixedRows());  // the objects' lookup is evaluated on the row
    struct Case {
        int column;
        std::string lookup;
        int items;
        bool choiceTexts;
    };
    // The choice field splits its expression into three texts and draws them with the form's
    // renderer. The object field evaluates its expression as it stands and finds the one person.
    for (const Case& c : std::vector<Case>{{2, "expression->stringToList", 3, true}, {3, "Person.allInstances", 1, false}}) {
        TKernCombo* combo = form->ZusatzfeldCombo(c.column);
        ASSERT_NE(combo, nullptr) << c.column;
        TxonKernCombo& rules = combo->Combo();
        EXPECT_EQ(rules.GetLookupExpression(), c.lookup);
        EXPECT_EQ(rules.ElementCount(), c.items) << c.column;
        EXPECT_EQ(rules.DropDownWidth, 90);
        // The list's column is 2 pixels narrower than the drop-down, which has the grid column's
        // width of 90.
        EXPECT_EQ(rules.Columns().GetItem(0)->GetWidth(), 88);
        EXPECT_EQ(rules.KernProperties().GetRenderer() == &form->rndZusatzfeld, c.choiceTexts) << c.column;
        // The editor must use this very combo; a second one would not share its items.
        EXPECT_EQ(form->theGridEditing->Editor().ColumnControl(c.column).Combo, &rules);
    }
    // An unknown field and an expression without a field get no combo.
    for (int column : {1, 4, 5}) {
        EXPECT_EQ(form->ZusatzfeldCombo(column), nullptr) << column;
        EXPECT_EQ(form->theGridEditing->Editor().ColumnControl(column).Kind, TxonCellControlKind::None) << column;
    }
    // The designed columns lose the combos of the columns before.
    form->DeleteGridDef();
    // Rebuilding the columns has to clear the editor's controls as well, or column 2 of the
    // designed list would still open the combo for "Farbe".
    form->RestoreDesignColumns();
    EXPECT_EQ(form->ZusatzfeldCombo(2), nullptr);
    EXPECT_EQ(form->theGridEditing->Editor().ColumnControl(2).Kind, TxonCellControlKind::None);
}

// A list form with a lookup combo of its own.
class TfrmWithCombo : public TfrmQorKernGridList {
public:
    // The form is the combo's parent and deletes it. The object name is the one that a column
    // definition refers to.
    TfrmWithCombo() : cbxPartner(new TKernCombo(this, "frm.cbxPartner")) { cbxPartner->setObjectName("cbxPartner"); }
    TKernCombo* cbxPartner;
};

TEST_F(GridList, AColumnDefinitionNamesTheFormsControlItsCellsEditIn) {
    folder->TypesMember()->SetAsString("Person");
    TGridDef* d = Definition("", {{"name", "Name"}, {"vorname", "Vorname"}, {"ort", "Ort"}});
    // Blanks around the name and the other case must not keep the control from being found.
    static_cast<TGridColDef*>(d->gridcolsMember()->GetKernObject(1))->ControlNameMember()->SetAsString(" CBXPARTNER ");
    // The form has no control of this name; the column is shown all the same and gets no control.
    static_cast<TGridColDef*>(d->gridcolsMember()->GetKernObject(2))->ControlNameMember()->SetAsString("edtFehlt");
    std::unique_ptr<TfrmWithCombo> list(TfrmBase::Create<TfrmWithCombo>());
    list->SetRootObject(folder);
    Round();
    // The fixed column and the three defined ones.
    ASSERT_EQ(list->theGrid->Grid().Columns().Count(), 4);
    TxonKernGridEditor& editor = list->theGridEditing->Editor();
    EXPECT_EQ(editor.ColumnControl(2).Combo, &list->cbxPartner->Combo());
    for (int column : {1, 3}) EXPECT_EQ(editor.ColumnControl(column).Kind, TxonCellControlKind::None) << column;
    list->DeleteGridDef();
    list->RestoreDesignColumns();
    // The editor must let go of the form's combo when the column that named it is gone.
    EXPECT_EQ(editor.ColumnControl(2).Kind, TxonCellControlKind::None);
}

TEST_F(GridList, AnActivitiesListIsRefreshedEveryMinuteWhileItIsShown) {
    // The employee's own activities.
    auto* typ = space_->New<TWrapperLinkTyp>("WrapperLinkTyp");
    // The two ends of the link: the activities as seen from the employee, and the employee as seen
    // from an activity.
    auto* role = static_cast<TWrapperLinkRolle*>(typ->RolleAObject());
    auto* back = static_cast<TWrapperLinkRolle*>(typ->RolleBObject());
    role->TargetClassNameMember()->SetAsString("Aktivitaet");
    back->TargetClassNameMember()->SetAsString("Projektbearbeiter");
    // The container takes its entries from this expression, so they are derived and can go out of
    // date.
    role->EintraegeExpMember()->SetAsString("eigeneAktivitaeten");
    back->EintraegeExpMember()->SetAsString("erfasser");
    role->ContainerClassNameMember()->SetAsString("AktivitaetenContainer");
    role->DefaultFilteredMember()->SetAsBoolean(true);
    auto* activities = space_->New<TAktivitaetenContainer>("AktivitaetenContainer");
    activities->SetRolleObject(role);
    activities->ParentEintragMember()->SetKernObject(user_);
    activities->FilteredMember()->SetAsBoolean(true);
    TKernObjectList* entries = activities->EintraegeMember();
    form.reset(TfrmBase::Create<TfrmQorKernGridList>());
    // Set before root and show, so that the timer runs on the stepped loop from the start.
    form->SetEventLoop(&loop);
    // Reads the entries so that they are up to date, then advances 59999 ms and 1 ms more. The
    // entries must go out of date with the last millisecond and not before; together that is one
    // full minute.
    auto refreshed = [&] {
        (void)entries->Count();  // derived now
        loop.Advance(std::chrono::milliseconds(59999));
        const bool early = entries->GetDeriverState() == KernDeriverValueOutOfDate;
        loop.Advance(std::chrono::milliseconds(1));
        return !early && entries->GetDeriverState() == KernDeriverValueOutOfDate;
    };
    form->SetRootObject(activities);
    form->show();
    Round();
    EXPECT_TRUE(refreshed());
    // The second call shows that the timer repeats.
    EXPECT_TRUE(refreshed());
    // A folder is not refreshed, nor is a list once hidden.
    form->SetRootObject(folder);
    // Switching to an ordinary folder ends the timer instead of letting it run idle.
    EXPECT_EQ(loop.TimerCount(), 0);
    form->SetRootObject(activities);
    form->hide();
    // A whole minute passes without effect, since hiding the form has stopped the timer.
    EXPECT_FALSE(refreshed());
    EXPECT_EQ(loop.TimerCount(), 0);
    form->SetRootObject(activities);
    // Setting the root starts the timer again.
    EXPECT_EQ(loop.TimerCount(), 1);
    form.reset();
    // Destroying the form takes its timer along, so the loop cannot call into a form that is gone.
    EXPECT_EQ(loop.TimerCount(), 0);
}

// A list of services as a form of the business classes designs it.
class TfrmServiceList : public TfrmQorKernGridList {
protected:
    // The minutes name a renderer of the data module, so a test that expects hours needs a
    // TdbmQOR. The amount is the column whose sum the summary band shows.
    std::vector<TDesignColumn> DesignColumns() override {
        const auto left = TKernAlignment::Left, right = TKernAlignment::Right;
        return {{"text", "Leistung", 180, left, false, coNone, ""},
                {"datum", "Datum", 80, left, false, coNone, ""},
                {"minutenExt", "Zeit", 60, right, false, coNone, "dbmQOR.MinuteRenderer"},
                {"xWertExt", "Betrag", 100, right, true, coNone, ""}};
    }
};

TEST_F(GridList, TheExportButtonWritesTheShownColumnsMinutesInHoursAndTheTextFormat) {
    SetFormatSettings(SwissGermanFormatSettings());
    // Provides the renderer that the minutes column names, so it is created before the list.
    TdbmQOR dbm;
    Grant({24});
    auto* hours = space_->New<TIntegerProperty>("IntegerProperty");
    // With this setting at 1, 90 minutes show as 1:30.
    hours->PropertyNameMember()->SetAsString("AnzeigeMinuten");
    hours->PropertyValueMember()->SetAsInteger(1);
    folder->TypesMember()->SetAsString("Leistung");
    for (int minutes : {90, 20}) {
        auto* s = space_->New<TLeistung>("OffeneLeistung");
        // Quotes, a line break and an umlaut in one text, each of which the text format has to
        // carry over in its own way.
        s->TextMember()->SetAsString("Beratung \"vor Ort\"\r\nZürich");
        s->DatumMember()->SetAsDateTime(EncodeDate(2026, 3, 2));
        s->xMinutenExtMember()->SetAsInteger(minutes);
        // The amount counts ten-thousandths, so 12345000 is 1234.50.
        s->xWertExtMember()->SetAsCurrency(Currency::FromScaled(12345000));
        folder->Add(s);
    }
    std::unique_ptr<TfrmQorKernGridList> list(TfrmBase::Create<TfrmServiceList>());
    list->SetRootObject(folder);
    list->setWindowTitle("Leistungen: März");
    list->show();
    Round();
    TestDir dir;
    std::string choice = "btnExcelFile", proposed, opened;
    TGridExportHooks hooks;
    // Ticks the option named in choice and confirms. The variable is captured by reference, so the
    // second export can choose another format through the same hook.
    hooks.ShowDialog = [&](TfrmGridToExcel& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Liste exportieren");
        EXPECT_TRUE(dialog.btnNewSheet->isChecked());
        dialog.findChild<QRadioButton*>(QString::fromStdString(choice))->setChecked(true);
        return true;
    };
    hooks.AskFile = [&](const std::string&, const std::string&, const std::string& suffix, const std::string& name) {
        proposed = name;
        return dir.File("export." + suffix);
    };
    hooks.Open = [&](const std::string& path) { opened = path; };
    SetGridExportHooks(hooks);
    list->btnExcelExport->click();
    // The window title is "Leistungen: März"; the name proposed for the file ends before the
    // colon.
    EXPECT_EQ(proposed, "Leistungen");
    EXPECT_EQ(opened, dir.File("export.xlsx"));
    office::TPackage book = office::ReadPackageFile(dir.File("export.xlsx"));
    const std::string& sheet = book.Parts.at("xl/worksheets/sheet1.xml");
    // The fragments are searched separately, because the style number between them is not fixed.
    // The first service stands in row 4, its 90 minutes as the number 1.5 and its amount as
    // 1234.5.
    for (const char* cell : {"<c r=\"C4\" s=\"", "><v>1.5</v></c>", "<c r=\"D4\"", "><v>1234.5</v>"})
        EXPECT_NE(sheet.find(cell), std::string::npos) << cell << "\n" << sheet;
    EXPECT_NE(book.Parts.at("xl/sharedStrings.xml").find("Leistungen: März"), std::string::npos);

    choice = "btnFileExport";
    list->btnExcelExport->click();
    // Read in binary, so that the line ends are compared exactly as written.
    std::ifstream in(dir.File("export.txt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Takes the text up to the second CR LF, the title line and the first service. The break
    // inside the quoted text does not count, since it is written as a bare line feed; the quotes
    // around "vor Ort" are doubled.
    EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("\r\n") + 2) + 2),
              "\"Leistung\"\t\"Datum\"\t\"Zeit\"\t\"Betrag\"\r\n"
              "\"Beratung \"\"vor Ort\"\"\nZürich\"\t02.03.2026\t1:30\t1234.50\r\n");
    // The hooks refer to locals of this function and must not stay registered after it.
    SetGridExportHooks({});
    list.reset();
}

TEST_F(GridList, Screenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest QorKernGridListScreenshot)";
    SetFormatSettings(SwissGermanFormatSettings());
    TdbmQOR dbm;
    auto* setting = space_->New<TIntegerProperty>("IntegerProperty");
    setting->PropertyNameMember()->SetAsString("AnzeigeMinuten");
    setting->PropertyValueMember()->SetAsInteger(1);
    folder->TypesMember()->SetAsString("Leistung");
    for (int i = 1; i <= 50; ++i) {
        auto* s = space_->New<TLeistung>("OffeneLeistung");
        // Every third service is "Entwicklung", the others "Beratung".
        s->TextMember()->SetAsString((i % 3 ? "Beratung " : "Entwicklung ") + std::to_string(i));
        // The day runs from 1 to 28 and starts over, so it is a valid date for each of the fifty.
        s->DatumMember()->SetAsDateTime(EncodeDate(2026, 11, 1 + i % 28));
        s->xMinutenExtMember()->SetAsInteger(15 * i + 5);
        // Service i costs 123.45 times i plus 0.50: the second 247.40, the tenth 1235.00.
        s->xWertExtMember()->SetAsCurrency(Currency::FromScaled(int64_t{1234500} * i + 5000));
        folder->Add(s);
    }
    std::unique_ptr<TfrmQorKernGridList> list(TfrmBase::Create<TfrmServiceList>());
    list->SetRootObject(folder);
    list->resize(520, 420);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    Round();
    TKernGridModel& model = list->theGrid->View().Model();
    EXPECT_EQ(model.index(0, 1).data().toString().toStdString(), "Beratung 1");
    // Row 0 is service 1 with 15 + 5 minutes.
    EXPECT_EQ(model.index(0, 3).data().toString().toStdString(), "0:20");
    EXPECT_EQ(model.index(1, 4).data().toString().toStdString(), "247.40");
    EXPECT_EQ(model.index(9, 4).data().toString().toStdString(), "1'235.00");
    // 123.45 times 1275, the sum of 1 to 50, is 157398.75; fifty times 0.50 adds 25. The sum
    // covers the whole list, not just the rows that fit in the window.
    EXPECT_EQ(list->theGrid->SummaryBand().SumText(4), "157'423.75");
    EXPECT_TRUE(SavedScreenshot(*list, KALMOR_SCREENSHOT_FOLDER, "QorKernGridList"));
    list.reset();
}

}  // namespace
}  // namespace kalmor::test
