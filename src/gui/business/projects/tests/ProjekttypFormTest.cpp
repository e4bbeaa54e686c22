// The forms of project types, entry types and the link objects of types
// and phases: the language rows of an entry type, the project-type links
// it makes, the accounts a project type keeps as its own, the order of the
// types, the budget an employee-phase list writes and the outlay sums by
// status.
#include "gui/business/projects/frmProjekttyp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "gui/business/projects/LinkForms.h"
#include "gui/business/projects/LinkLists.h"
#include "gui/business/projects/frmProjektEintragsTyp.h"
#include "gui/business/projects/tests/ProjectFormSpace.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/GuiTestSupport.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernMultiLink.h"
#include "platform/LocaleText.h"

namespace kalmor::test {
namespace {

// Takes the raw scaled integer of a Currency, not an amount in whole units; the outlay and rate
// figures below are given in that form.
Currency C(int64_t scaled) { return Currency::FromScaled(scaled); }

// The pickers of both forms are reached through the class, without a form object, so a stub set by
// one test would still be in place for the next. The fixture copies them before each test and puts
// them back afterwards.
class ProjectTypeForms : public ProjectFormSpace {
protected:
    void SetUp() override {
        ProjectFormSpace::SetUp();
        savedTyp = TfrmProjekttyp::Pickers();
        savedEintragsTyp = TfrmProjektEintragsTyp::Pickers();
    }
    // The stubs go before the base class clears its space. Some of them capture locals of the test
    // body by reference, and those are already gone when this runs.
    void TearDown() override {
        TfrmProjekttyp::Pickers() = savedTyp;
        TfrmProjektEintragsTyp::Pickers() = savedEintragsTyp;
        ProjectFormSpace::TearDown();
    }
    // Makes a language with the given name, designation and place. The integer value is the place
    // plus 10, so idx 2 gives 12 and the two numbers cannot be mistaken for each other in a check.
    TLanguage* Language(const char* name, const char* caption, int idx) {
        auto* language = New<TLanguage>("Language");
        language->LanguageNameMember()->SetAsString(name);
        language->BezeichnungMember()->SetAsString(caption);
        language->IntValueMember()->SetAsInteger(idx + 10);
        language->IdxMember()->SetAsInteger(idx);
        return language;
    }
    // Makes an active project type. The idx is its place in the order, which the order test reads
    // back after each move.
    TProjektTyp* Typ(const char* text, int idx) {
        auto* type = New<TProjektTyp>("ProjektTyp");
        type->BezeichnungMember()->SetAsString(text);
        type->AktivMember()->SetAsBoolean(true);
        type->IdxMember()->SetAsInteger(idx);
        return type;
    }
    // A list form of its class over a container of the objects.
    template <class F>
    F& OpenList(const std::vector<TKernObject*>& objects) {
        // The list forms work on a container's entries, so the objects are put into a new folder
        // object and the form is opened on that.
        auto* container = New<TOrdner>("Ordner");
        for (TKernObject* object : objects) container->EintraegeMember()->AddKernObject(object);
        return Open<F>(container);
    }
    // Finds a column by its exact title and gives the first match, or -1 if no title fits. Looking
    // it up by title keeps the tests independent of the column order.
    static int ColumnOf(TfrmQorKernGridList& f, const std::string& caption) {
        xongrid::TKernGridColumns& columns = f.theGrid->Grid().Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.GetItem(i)->Title().GetCaption() == caption) return i;
        return -1;
    }
    // Accepts the colour in either palette role, since edits draw their text with Text and labels
    // with WindowText. The shade must match exactly: green 0x80 with no red or blue.
    static bool Green(QWidget* w) { return w->palette().color(QPalette::Text) == QColor(0, 0x80, 0) ||
                                           w->palette().color(QPalette::WindowText) == QColor(0, 0x80, 0); }

    TfrmProjekttyp::TPickers savedTyp;
    TfrmProjektEintragsTyp::TPickers savedEintragsTyp;
};

TEST_F(ProjectTypeForms, AnEntryTypeHasATextRowPerLanguageAndALanguageAddedWhileOpenAddsOne) {
    // The space has "Deutsch" (no designation); the test's languages come
    // after it by idx.
    Language("Franz", "Französisch", 2);
    // Index 0 is taken to be the language the space brought along, although "Franz" exists by now.
    // Idx 1 places it before "Franz" with idx 2, which the expected row order relies on.
    TKernObject* first = System()->GetClassByExpressionName("Language")->GetKernObject(0);
    static_cast<TLanguage*>(first)->BezeichnungMember()->SetAsString("Deutsch");
    static_cast<TLanguage*>(first)->IdxMember()->SetAsInteger(1);
    auto* activity = New<TTaetigkeit>("Taetigkeit");
    activity->CodeMember()->SetAsString("10");
    auto& f = Open<TfrmTaetigkeit>(activity);
    Round();
    EXPECT_EQ(f.LanguageNames(), (std::vector<std::string>{"Deutsch", "Franz"}));
    // The label's object name is "lblText" plus the language name, while its caption is the
    // designation plus a colon. The two differ for this language, so a mix-up would show.
    auto* caption = f.findChild<QLabel*>("lblTextFranz");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text().toStdString(), "Französisch:");
    // Typing into the German row writes the German text.
    ASSERT_EQ(f.LanguageEdits().size(), 2u);
    TKernEdit* german = f.LanguageEdits()[0];
    german->setFocus();
    QTest::keyClicks(german, "Beratung");
    // The key clicks change the edit's text; Apply hands it over explicitly, so the check does not
    // depend on the focus leaving the edit.
    german->Follower().Apply();
    Round();
    EXPECT_EQ(activity->TextMember()->GetStringByLanguage("Deutsch")->GetAsString(), "Beratung");

    // The third language is created while the form is open. The new row must appear at the end by
    // its idx, and the text already typed into the first row must still be there.
    Language("Ital", "Italienisch", 3);
    Round();
    EXPECT_EQ(f.LanguageNames(), (std::vector<std::string>{"Deutsch", "Franz", "Ital"}));
    EXPECT_NE(f.findChild<QLabel*>("lblTextItal"), nullptr);
    EXPECT_EQ(f.LanguageEdits()[0]->text().toStdString(), "Beratung");
}

TEST_F(ProjectTypeForms, AddingAProjectTypeToAnEntryTypeMakesTheLinkOfItsClassOnlyWithTheRight) {
    TProjektTyp* type = Typ("Planung", 1);
    // The stub answers this one expression and gives null for others. If the form asked for
    // project types in another way, for example without the active filter, no link would be made
    // and the count below would fail.
    TfrmProjektEintragsTyp::Pickers().Object = [type](const std::string& expression) -> TKernObject* {
        return expression == "projekttyp->select(aktiv)" ? type : nullptr;
    };
    auto* activity = New<TTaetigkeit>("Taetigkeit");
    auto& f = Open<TfrmTaetigkeit>(activity);
    // refusedWrite names the members whose writing is denied. The same click runs twice, first
    // refused and then allowed, so the difference can come only from the right.
    refusedWrite = {"projekttyplinks"};
    QTest::mouseClick(f.btnProjekttypHinzufuegen, Qt::LeftButton);
    EXPECT_EQ(activity->projekttyplinksMember()->Count(), 0);
    refusedWrite.clear();
    QTest::mouseClick(f.btnProjekttypHinzufuegen, Qt::LeftButton);
    Round();
    ASSERT_EQ(activity->projekttyplinksMember()->Count(), 1);
    // The cast checks the class of the link, not just that one exists: an activity must get the
    // activity link, and the outlay type further down the outlay link.
    auto* link = dynamic_cast<TProjekttypTaetigkeitLink*>(activity->projekttyplinksMember()->GetKernObject(0));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->taetigkeitMember()->GetKernObject(), activity);
    EXPECT_EQ(link->projekttypMember()->GetKernObject(), type);
    ASSERT_EQ(f.lbxProjekttypen->count(), 1);
    EXPECT_EQ(f.lbxProjekttypen->item(0)->text().toStdString(), "Planung");
    // The row is made current before the click, so that the remove button has an entry to work on.
    f.lbxProjekttypen->setCurrentRow(0);
    QTest::mouseClick(f.btnProjekttypEntfernen, Qt::LeftButton);
    Round();
    EXPECT_EQ(activity->projekttyplinksMember()->Count(), 0);
    EXPECT_EQ(f.lbxProjekttypen->count(), 0);

    // An outlay type gets the outlay link.
    auto* outlayType = New<TAuslageTyp>("AuslageTyp");
    // The same form class is opened on an outlay type, and the picker set above still answers. The
    // link class must therefore follow the edited object rather than the form. The handler is
    // called directly here, without a click.
    auto& g = Open<TfrmTaetigkeit>(outlayType);
    g.btnProjekttypHinzufuegenClick();
    ASSERT_EQ(outlayType->projekttyplinksMember()->Count(), 1);
    EXPECT_NE(dynamic_cast<TProjekttypAuslagetypLink*>(outlayType->projekttyplinksMember()->GetKernObject(0)), nullptr);
}

// The form is opened once for each answer of HasAuftrag, as the visibility of the number edit is
// checked on a freshly opened form. The picker returns whatever the local answer holds at the time
// of the call.
TEST_F(ProjectTypeForms, TheArticleNumberShowsWithAnOrderExtensionAndAnEmptyChoiceKeepsTheOwnNumber) {
    auto* activity = New<TTaetigkeit>("Taetigkeit");
    activity->xArtikelNrMember()->SetAsString("A-7");
    std::string answer;
    TfrmProjektEintragsTyp::Pickers().ArtikelNr = [&answer](const std::string&) { return answer; };
    TfrmProjektEintragsTyp::Pickers().HasAuftrag = [] { return false; };
    EXPECT_TRUE(Open<TfrmTaetigkeit>(activity).edtArtikelNr->isHidden());
    TfrmProjektEintragsTyp::Pickers().HasAuftrag = [] { return true; };
    auto& f = Open<TfrmTaetigkeit>(activity);
    EXPECT_FALSE(f.edtArtikelNr->isHidden());
    // The answer is still empty here, which stands for a picker left without a choice, so the
    // number set at the start has to survive.
    f.edtArtikelNrButtonClick();
    EXPECT_EQ(activity->xArtikelNrMember()->GetAsString(), "A-7");
    answer = "B-12";
    f.edtArtikelNrButtonClick();
    EXPECT_EQ(activity->xArtikelNrMember()->GetAsString(), "B-12");
}

TEST_F(ProjectTypeForms, AnAccountPickedIsTheTypesOwnAndShownGreenACostCentreGoesIntoItsMember) {
    TProjektTyp* type = Typ("Planung", 1);
    std::vector<std::string> asked;
    // Records each call, so the end of the test can tell whether the picker was asked at all. It
    // also checks that the form passes the edited type along.
    TfrmProjekttyp::Pickers().Konto = [&](const std::string& current, TKernObject* of) {
        asked.push_back(current);
        EXPECT_EQ(of, type);
        return std::string("3400");
    };
    TfrmProjekttyp::Pickers().Kostenstelle = [](const std::string&, TKernObject*) { return std::string("KST 7"); };
    TfrmProjekttyp::Pickers().Mandant = [](const std::string&) { return std::string("FIBU2"); };
    auto& f = Open<TfrmProjekttyp>(type);
    ShowPage(f.tabBuchhaltung);
    TKernEdit* spesen = f.AccountEdits[1];
    // Not green before the pick, so the green found afterwards is due to the type's own account
    // and not to the edit's usual colour.
    EXPECT_FALSE(Green(spesen));
    f.AccountButtonClick(spesen);
    Round();
    EXPECT_EQ(type->xErtragsKontoSpesenMember()->GetAsString(), "3400");
    EXPECT_EQ(spesen->text().toStdString(), "3400");
    EXPECT_TRUE(Green(spesen));
    // The neighbouring edit must stay as it was: the colour belongs to each account, not to the
    // page.
    EXPECT_FALSE(Green(f.AccountEdits[0]));
    f.CostCentreButtonClick(f.CostCentreEdits[0]);
    EXPECT_EQ(type->KostenstelleSpesenMember()->GetAsString(), "KST 7");
    f.edtDatenbankFibuButtonClick();
    EXPECT_EQ(type->xDatenbankFibuMember()->GetAsString(), "FIBU2");
    // Without the right nothing is asked or written.
    refusedWrite = {"xErtragsKontoAuslagen"};
    // The right has to be checked before the picker opens. The count of one call at the end proves
    // that, since a check made only on writing would have raised it to two.
    f.AccountButtonClick(f.AccountEdits[2]);
    // An account that was not written may read as null or as an empty text; both count as
    // untouched.
    EXPECT_TRUE(type->xErtragsKontoAuslagenMember()->IsNull() || type->xErtragsKontoAuslagenMember()->GetAsString().empty());
    EXPECT_EQ(asked.size(), 1u);
}

// Clearing has to leave the member null. A zero would still be a value of the type's own, so the
// check asks for IsNull and not for a number.
TEST_F(ProjectTypeForms, ClearingTheLanguageLetsTheProjectFallBackAndNeedsTheWriteRight) {
    TProjektTyp* type = Typ("Planung", 1);
    type->SpracheMember()->SetAsInteger(1);
    auto& f = Open<TfrmProjekttyp>(type);
    refusedWrite = {"sprache"};
    QTest::mouseClick(f.btnClearSprache, Qt::LeftButton);
    EXPECT_FALSE(type->SpracheMember()->IsNull());
    refusedWrite.clear();
    QTest::mouseClick(f.btnClearSprache, Qt::LeftButton);
    EXPECT_TRUE(type->SpracheMember()->IsNull());
}

// Three types with idx 1 to 3 are moved by +1 (down) or -1 (up). The starting order A, B, C
// becomes B, A, C and then B, C, A; the first move changes nothing because C is already last.
TEST_F(ProjectTypeForms, TheOrderButtonsMoveATypeOnePlaceAndTheLastStaysLast) {
    TProjektTyp* a = Typ("A", 1);
    TProjektTyp* b = Typ("B", 2);
    TProjektTyp* c = Typ("C", 3);
    auto& f = OpenList<TfrmProjekttypList>({a, b, c});
    // Reads the order from the idx members of the objects and not from the grid, so the check
    // covers what the move stored. The idx values must differ, as std::sort gives no fixed order
    // to equal ones.
    const auto order = [&] {
        std::vector<std::string> texts;
        std::vector<TProjektTyp*> types{a, b, c};
        std::sort(types.begin(), types.end(), [](TProjektTyp* x, TProjektTyp* y) {
            return x->IdxMember()->GetAsInteger() < y->IdxMember()->GetAsInteger();
        });
        for (TProjektTyp* t : types) texts.push_back(t->BezeichnungMember()->GetAsString());
        return texts;
    };
    f.MoveTyp(c, 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "C"}));
    f.MoveTyp(a, 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"B", "A", "C"}));
    f.MoveTyp(c, -1);
    EXPECT_EQ(order(), (std::vector<std::string>{"B", "C", "A"}));
}

// The employee-phase list writes the link's own budget and sums it; the
// outlay-type list sums the outlays of its type on its phases by status.
TEST_F(ProjectTypeForms, TheEmployeePhaseListWritesTheOwnBudgetAndTheOutlayListSumsByStatus) {
    // Set before the list is opened, so the form is built with the setting in force.
    IntegerSetting("AnzeigeMinuten", 1);
    TProjekt* projekt = Projekt("P1");
    auto* phase = New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(projekt);
    auto* link = New<TBearbeiterPhaseLink>("BearbeiterPhaseLink");
    link->SetPhaseObject(phase);
    link->SetBearbeiterObject(user);
    auto& f = OpenList<TfrmBearbeiterPhaseLinkList>({link});
    TxonKernGrid& grid = f.theGrid->Grid();
    const int planned = ColumnOf(f, "Bdg. Aufwand");
    const int effective = ColumnOf(f, "Eff. Aufwand");
    ASSERT_GE(planned, 0);
    ASSERT_GE(effective, 0);
    // The effective effort may be looked at but not typed over; the planned column next to it is
    // the one that is edited below.
    EXPECT_TRUE(grid.Columns().GetItem(effective)->ColReadOnly);
    // (moved there from another cell, as a user's click moves)
    f.theGrid->View().setFocus();
    // The row is counted from the grid's top including its fixed rows, so GetFixedRows() is the
    // first data row.
    grid.SetCurrentCell(effective, grid.GetFixedRows());
    Round();
    grid.SetCurrentCell(planned, grid.GetFixedRows());
    Round();
    // Typing a character opens the cell's editor. Its text is then selected as a whole, so that
    // "2:30" replaces whatever that first key left there.
    QTest::keyClick(&f.theGrid->View(), '2');
    Round();
    auto* edit = qobject_cast<QLineEdit*>(f.theGridEditing->EditorWidget());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "2:30");
    QTest::keyClick(edit, Qt::Key_Return);
    Round();
    // 2:30 is 2 * 60 + 30 = 150 minutes. The list has one row, so the sum band shows the same
    // figure as the cell.
    EXPECT_EQ(link->xPlanMinutenIntMember()->GetAsInteger(), 150);
    EXPECT_EQ(f.theGrid->SummaryBand().SumText(planned), "2:30");

    // Outlays of the type on the phase in each status, one of another type.
    auto* type = New<TAuslageTyp>("AuslageTyp");
    auto* other = New<TAuslageTyp>("AuslageTyp");
    auto* typeLink = New<TAuslageTypPhaseLink>("AuslageTypPhaseLink");
    typeLink->SetAuslagetypenObject(type);
    typeLink->PhasenMember()->SetKernObject(phase);
    // Each outlay of the type fills different digits, so a wrong sum tells which one is missing or
    // too many. Status 2 has two of them, 30000 + 4000 = 34000, and the type's raw amounts come to
    // 1234000. The one of the other type would raise that to 11224000.
    const struct {
        TAuslageTyp* typ;
        int status;
        int64_t value;
    } outlays[] = {{type, 0, 1000000}, {type, 1, 200000}, {type, 2, 30000}, {type, 2, 4000}, {other, 0, 9990000}};
    for (const auto& o : outlays) {
        auto* outlay = New<TOffeneAuslage>("OffeneAuslage");
        outlay->SetProjektObject(projekt);
        outlay->SetphaseObject(phase);
        outlay->SettypObject(o.typ);
        outlay->StatusMember()->SetAsInteger(o.status);
        // Both amounts get the same value, so the check does not hang on which of them the budget
        // value is taken from.
        outlay->xWertIntFWMember()->SetAsCurrency(C(o.value));
        outlay->xWertIntFWBruttoMember()->SetAsCurrency(C(o.value));
    }
    auto& g = OpenList<TfrmAuslageTypPhaseLinkList>({typeLink});
    Round();
    // What the list shows is what the outlays' own budget values add up to.
    const auto sum = [&](int status) {
        // A status of -1 adds up the type's outlays in every status, 0 and above just those with
        // that status. Outlays of another type are passed over, and the scaled integers are added
        // so that nothing is rounded.
        Currency total;
        for (int i = 0; i < phase->AuslagenMember()->Count(); ++i) {
            auto* outlay = dynamic_cast<TAuslage*>(phase->AuslagenMember()->GetKernObject(i));
            if (!outlay || outlay->typObject() != type) continue;
            if (status >= 0 && outlay->StatusMember()->GetAsInteger() != status) continue;
            total = Currency::FromScaled(total.Scaled + outlay->WertBudgetMember()->GetAsCurrency().Scaled);
        }
        return total;
    };
    TxonKernGrid& sums = g.theGrid->Grid();
    // GetCellText counts data rows, so 0 is the row of the single type link, unlike SetCurrentCell
    // above, which counts the fixed rows too.
    const auto cell = [&](const char* caption) { return sums.GetCellText(ColumnOf(g, caption), 0); };
    const auto shown = [](Currency value) { return CurrToStrNumber(value, 2); };
    // Guards the comparisons below, which would also hold if both sides were zero.
    ASSERT_NE(sum(-1), Currency());
    EXPECT_EQ(cell("geplant"), shown(sum(0)));
    EXPECT_EQ(cell("bestellt"), shown(sum(1)));
    EXPECT_EQ(cell("Rechnung eingetroffen"), shown(sum(2)));
    EXPECT_EQ(cell("Total"), shown(sum(-1)));
    EXPECT_NE(cell("Total"), cell("geplant"));
}

// The form is opened twice, before and after the setting is switched on, because the check box and
// the bindings of the sum labels are examined as they stand after opening.
TEST_F(ProjectTypeForms, TheEmployeePhaseLinkFormShowsItsSumsOnlyWithDispPhasenSummen) {
    auto* phase = New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(Projekt("P1"));
    auto* link = New<TBearbeiterPhaseLink>("BearbeiterPhaseLink");
    link->SetPhaseObject(phase);
    link->SetBearbeiterObject(user);
    link->xPlanMinutenIntMember()->SetAsInteger(90);
    {
        auto& f = Open<TfrmBearbeiterPhaseLink>(link);
        EXPECT_FALSE(f.chkWerteAnzeigen->isChecked());
        // Without the setting the labels exist but are bound to no object, so they have no sums to
        // work out.
        for (TKernLabel* label : f.SumLabels()) EXPECT_EQ(label->Binding().GetKernHandle(), nullptr);
    }
    BoolSetting("DispPhasenSummen", true);
    auto& f = Open<TfrmBearbeiterPhaseLink>(link);
    EXPECT_TRUE(f.chkWerteAnzeigen->isChecked());
    ASSERT_EQ(f.SumLabels().size(), 12u);
    // planned less effective, as the minute display shows it
    EXPECT_EQ(f.SumLabels()[1]->Text(),
              forms->dbm->Renderer("MinuteRenderer").GetAsString(link, 0, "planMinutenInt - sumMinutenInt"));
    // The comparison above would also pass with two empty texts, so the label must show something
    // as well.
    EXPECT_NE(f.SumLabels()[1]->Text(), "");
    // The planned edit writes the link's own value.
    TKernEdit* plan = f.PlanEdits()[0];
    // The edit is emptied first, or the digits would be added to the text already shown for the 90
    // minutes. Apply then hands over 180, which arrives in the member as it was typed.
    plan->setFocus();
    plan->clear();
    QTest::keyClicks(plan, "180");
    plan->Follower().Apply();
    Round();
    EXPECT_EQ(link->xPlanMinutenIntMember()->GetAsInteger(), 180);
}

// The first click is refused for the member "bearbeiter" and must leave the employee in place; the
// second is allowed and must leave none. The link itself stays in both cases.
TEST_F(ProjectTypeForms, TheRemoveButtonEmptiesTheEmployeeOfATypeLinkOnlyWithTheRight) {
    auto* link = New<TTaetigkeitPhaseLink>("TaetigkeitPhaseLink");
    link->SetBearbeiterObject(user);
    auto& f = Open<TfrmTaetigkeitPhaseLink>(link);
    ASSERT_NE(f.btnRemoveBearbeiter, nullptr);
    refusedWrite = {"bearbeiter"};
    QTest::mouseClick(f.btnRemoveBearbeiter, Qt::LeftButton);
    EXPECT_EQ(link->BearbeiterObject(), user);
    refusedWrite.clear();
    QTest::mouseClick(f.btnRemoveBearbeiter, Qt::LeftButton);
    EXPECT_EQ(link->BearbeiterObject(), nullptr);
}

// Every field of the link forms and every column of the link lists reads
// a member its class has (a misspelt name would leave a control empty).
TEST_F(ProjectTypeForms, TheFieldsAndColumnsOfTheLinkFormsAndListsNameMembersOfTheirClasses) {
    // Each pair gives a form's name and the class its expressions are evaluated on. The list
    // belonging to a form is found by adding "List" to the form's name, so a new pair needs both a
    // form and a list.
    const std::pair<const char*, const char*> forms[] = {
        {"TfrmProjekttypTaetigkeitLink", "ProjekttypTaetigkeitLink"},
        {"TfrmProjekttypSpesentypLink", "ProjekttypSpesentypLink"},
        {"TfrmProjekttypAuslagetypLink", "ProjekttypAuslagetypLink"},
        {"TfrmProjekttypBearbeiterLink", "ProjekttypBearbeiterLink"},
        {"TfrmBearbeiterPhaseLink", "BearbeiterPhaseLink"},
        {"TfrmTaetigkeitPhaseLink", "TaetigkeitPhaseLink"},
        {"TfrmSpesenTypPhaseLink", "SpesenTypPhaseLink"},
        {"TfrmAuslageTypPhaseLink", "AuslageTypPhaseLink"},
        {"TfrmTarifstufe", "Tarifstufe"},
    };
    // Tries the expression on a new, empty object of the class. What matters is whether it can be
    // evaluated, not its result; an exception counts as a failure, so one bad name is reported and
    // the loop goes on.
    const auto reads = [this](const char* cls, const std::string& expression) {
        TKernObject* object = System()->CreateNewObjectByExpressionName(cls);
        TKernIndirectElement result;
        try {
            return TryEvaluateOcl(object, expression, &result);
        } catch (const std::exception&) {
            return false;  // no such member
        }
    };
    for (const auto& [formName, cls] : forms) {
        const TLinkForm* form = LinkFormOf(formName);
        ASSERT_NE(form, nullptr) << formName;
        for (const TLinkField& field : form->Fields) {
            // A field without an expression reads no member, so there is nothing to evaluate. The
            // columns below are treated alike.
            if (!*field.Expression) continue;
            EXPECT_TRUE(reads(cls, field.Expression)) << formName << " " << field.Expression;
        }
        const TLinkList* list = LinkListOf(std::string(formName) + "List");
        if (std::string(formName) == "TfrmTarifstufe") list = LinkListOf("TfrmTarifstufeList");
        ASSERT_NE(list, nullptr) << formName;
        for (const TLinkListColumn& column : list->Columns) {
            if (!*column.Expression) continue;
            EXPECT_TRUE(reads(cls, column.Expression)) << list->FormName << " " << column.Expression;
        }
    }
    // These two lists have no pair in the table above, so their columns are checked separately
    // against their classes.
    for (const TLinkListColumn& column : LinkListOf("TfrmBearbeiterStufeList")->Columns)
        EXPECT_TRUE(reads("BearbeiterStufe", column.Expression)) << column.Expression;
    for (const TLinkListColumn& column : LinkListOf("TfrmTaetigkeitList")->Columns)
        EXPECT_TRUE(reads("Taetigkeit", column.Expression)) << column.Expression;
}

#ifdef KALMOR_SCREENSHOT_FOLDER
// Built only if a screenshot folder is defined. The type is given a currency, rates and an account
// of its own so that the pictures show filled fields.
TEST_F(ProjectTypeForms, Screenshot) {
    TdmIcons icons;
    auto* eur = New<TWaehrung>("Waehrung");
    eur->BezeichnungMember()->SetAsString("EUR");
    chf->BezeichnungMember()->SetAsString("CHF");
    TProjektTyp* type = Typ("Planung Hochbau", 1);
    type->ProduktivMember()->SetAsBoolean(true);
    type->SpracheMember()->SetAsInteger(1);
    type->SetwaehrungObject(chf);
    type->AnsatzExtMember()->SetAsCurrency(C(1650000));
    type->AnsatzKostenMember()->SetAsCurrency(C(980000));
    type->xErtragsKontoSpesenMember()->SetAsString("3400");
    auto& f = Open<TfrmProjekttyp>(type);
    f.resize(700, 600);
    // The window must be on screen before it is drawn into a picture; the test stops here if it
    // does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "ProjectTypeForm"));
    ShowPage(f.tabBuchhaltung);
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "ProjectTypeAccounts"));
}
#endif

}  // namespace
}  // namespace kalmor::test
