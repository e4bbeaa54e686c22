// The search dialogs as a user meets them, on the shared database: the
// address picker's built-in searches and what typing a name finds, the
// inputs an SQL folder's search generates (labels, a number edit that keeps
// only number characters), the condition that goes into the folder, the
// messages without input, the project picker's filter, and the explorer's
// search panel.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "app/SearchManager.h"
#include "app/ValueSelection.h"
#include "app/dbmQorU.h"
#include "base/Text.h"
#include "binding/Color.h"
#include "app/tests/SearchExtensionFake.h"
#include "business/common/SettingsByName.h"
#include "kerncore/KernInterfaced.h"
#include "binding/xonKernGrid.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/SearchPanel.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "gui/dialogs/ExpressionEdit.h"
#include "gui/dialogs/SqlSearchDefsDlg.h"
#include "gui/dialogs/ValueSelectors.h"
#include "gui/tests/GuiTestSupport.h"
#include "foundation/xonErrors.h"
#include "testing/base/Messages.h"
#include "gui/platform/QtText.h"
#include "gui/tests/SqlSearchSpace.h"

namespace kalmor::test {
namespace {

// Drives the search dialogs through their own widgets and checks what comes out: result lists,
// generated conditions, stored definitions and messages. The tests build persistent objects with
// New, Address and Folder and write them with UpdateDatabase before a search that has to find
// them. A dialog is filled by Prepare or SetRootObject, cmbFields' activated signal picks a
// search, the generated edits take the text and btnSearch runs it. The base fixture supplies the
// logged-in user, the display queue that EventLoopRound pumps, and the helper in gui, whose
// Messages pile up over a whole test.
class SqlSearchDialogs : public SqlSearchSpace {
protected:
    // The texts come in index order, so a position in the vector is the number that the activated
    // signal takes.
    static std::vector<std::string> Items(QComboBox* box) {
        std::vector<std::string> items;
        for (int i = 0; i < box->count(); ++i) items.push_back(FromQString(box->itemText(i)));
        return items;
    }
    // Looks only at direct children of the panel, which keeps out line edits nested inside other
    // widgets. The pointers belong to the dialog; after another search is chosen, call this again
    // instead of keeping the old ones.
    static std::vector<QLineEdit*> Edits(TfrmSqlOrdnerDlg& dialog) {
        std::vector<QLineEdit*> edits;
        for (QLineEdit* edit : dialog.pnlSearchEdits->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
            edits.push_back(edit);
        // findChildren follows the child order, not the layout. Sorting by y makes index 0 the
        // topmost input, so edits[1] is the second field of the search.
        std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
        return edits;
    }
    static std::vector<std::string> Labels(TfrmSqlOrdnerDlg& dialog) {
        std::vector<std::string> labels;
        for (QLabel* label : dialog.pnlSearchLabels->findChildren<QLabel*>()) labels.push_back(FromQString(label->text()));
        return labels;
    }
    // Builds an SQL folder from two parallel comma lists: the first entry of attributes belongs to
    // the first of formats, and so on. Within an attribute entry "|" separates the search's name
    // from its fields, and ":" a field's name from its type and default. In the format, \1 stands
    // for the first field's input and \2 for the second's.
    TSqlOrdner* Folder(const std::string& expression, const std::string& attributes, const std::string& formats) {
        auto* folder = New<TSqlOrdner>("SqlOrdner");
        folder->BezeichnungMember()->SetAsString("Suche");
        folder->ExpressionMember()->SetAsString(expression);
        folder->WhereAttributesMember()->SetAsString(attributes);
        folder->WhereFormatsMember()->SetAsString(formats);
        folder->ShowDialogMember()->SetAsBoolean(true);
        return folder;
    }
};

TEST_F(SqlSearchDialogs, TheAddressPickerFindsActiveNamesByTheirBeginning) {
    // Meier is the name that must not match "Mül"; the inactive Müllerin below matches by name but
    // may appear only when inactive addresses are asked for.
    for (const char* name : {"Müller", "Meier", "Mülhauser"}) Address(name, "AG");
    Address("Müllerin", "alt", false);
    // The picker searches the database, so the new addresses have to be written first.
    GetUpdateDbTracker().UpdateDatabase();

    // Runs the same search without and with the box for inactive addresses, the last argument of
    // Prepare. The argument before it controls whether chkAll is offered.
    for (bool inactiveBox : {false, true}) {
        TfrmSqlAdressenDlg dialog;
        dialog.Prepare("Kunde auswählen", "Adresseintrag", "", "", "", nullptr, true, inactiveBox);
        EXPECT_EQ(FromQString(dialog.windowTitle()), "Kunde auswählen");
        EXPECT_EQ(Items(dialog.cmbFields),
                  (std::vector<std::string>{"Name/Alias(Teil)", "Name/Alias", "Name", "Alias", "Kundennr", "PLZ"}));
        // Each search offers one unlabelled text field.
        ASSERT_EQ(Edits(dialog).size(), 1u);
        EXPECT_TRUE(Labels(dialog).empty());
        // Without a label the label panel gives up its width altogether.
        EXPECT_EQ(dialog.pnlSearchLabels->width(), 0);
        EXPECT_FALSE(dialog.chkAll->isHidden());
        EXPECT_EQ(dialog.chkShowInaktive->isHidden(), !inactiveBox);
        // Qt emits activated only when a user chooses an entry, so the test sends it itself. Index
        // 2 is "Name" in the list above.
        emit dialog.cmbFields->activated(2);
        // Ticked in both rounds. In the first the box is hidden, and its tick must not bring in
        // Müllerin.
        dialog.chkShowInaktive->setChecked(true);
        Edits(dialog).front()->insert(ToQString("Mül"));  // keyClicks takes ASCII only
        dialog.btnSearch->click();
        // The result grid is filled by posted passes of the display queue, which run only when
        // events are processed.
        EventLoopRound();
        // Mülhauser stands before Müller because h sorts before l; the inactive Müllerin makes it
        // three with the box, two without.
        const std::vector<std::string> expected =
            inactiveBox ? std::vector<std::string>{"Mülhauser", "Müller", "Müllerin"}
                        : std::vector<std::string>{"Mülhauser", "Müller"};
        EXPECT_EQ(Names(dialog.ResultList()), expected);
        EXPECT_TRUE(dialog.ResultShown());
        EXPECT_EQ(FromQString(dialog.lblAnzahlGefunden->text()), std::to_string(expected.size()) + " Einträge gefunden");
        EXPECT_EQ(dialog.grdBoxResult->Grid().RowFollowerCount(), static_cast<int>(expected.size()));
        // Nobody has clicked a row, so the first result counts as the selected one.
        EXPECT_EQ(dialog.GetSelectedObject(), dialog.ResultList()->GetKernObject(0));
    }
    EXPECT_TRUE(gui->Messages.empty());
}

TEST_F(SqlSearchDialogs, TheAddressSearchFoldersGridDefinitionShapesTheResultWhole) {
    TdbmQOR dbm;
    // Both names begin with Y and differ at the second letter: s before v puts Ystad first when
    // ascending, Yverdon first when descending. That is how the sort order shows at the end.
    Address("Ystad", "Bern");
    Address("Yverdon", "Zürich");
    TSqlOrdner* folder = Folder("Adresseintrag", "Name", "\"name like '\\1%' order by name\"");
    // Adds a grid definition to the folder. The row height depends on the class, 30 with one and
    // 21 without, so the height of the grid later tells which definition was used.
    auto definition = [&](const std::string& klasse) {
        auto* d = New<TGridDef>("GridDef");
        d->KlasseMember()->SetAsString(klasse);
        d->ZeilenhoeheMember()->SetAsInteger(klasse.empty() ? 21 : 30);
        folder->gridDefsMember()->AddKernObject(d);
        return d;
    };
    definition("Person");  // for one class only: not the picker's
    TGridDef* shown = definition("");
    struct Column {
        const char* Expression;
        const char* Titel;
        int OrderIdx, Alignment, SortOrder;
        const char* Color;
        const char* FontStyle;
        const char* Renderer;
    };
    // Created in the reverse of their OrderIdx: Ort has 0, the hidden member 1, Name 2. With the
    // hidden one dropped, Ort becomes grid column 1 and Name column 2, after the fixed column 0.
    // The coded values are checked further down: font style "0" is bold and "1,2" italic with
    // underline, alignment 1 is right, sort order 2 is descending.
    for (const Column& c : {Column{"name", "Name", 2, 0, 2, "clYellow", "0", ""},
                            Column{"dpIntern", "Versteckt", 1, 0, 0, "", "", ""},  // a member the class hides
                            Column{"zusatz", "Ort", 0, 1, 0, "self.aktiv", "1,2", "dbmQOR.MultilineRenderer"}}) {
        auto* col = New<TGridColDef>("GridColDef");
        col->SetgriddefObject(shown);
        col->OrderIdxMember()->SetAsInteger(c.OrderIdx);
        col->ExpressionMember()->SetAsString(c.Expression);
        col->TitelMember()->SetAsString(c.Titel);
        col->BreiteMember()->SetAsInteger(110);
        col->AlignmentMember()->SetAsInteger(c.Alignment);
        col->SortOrderMember()->SetAsInteger(c.SortOrder);
        col->ColorMember()->SetAsString(c.Color);
        col->FontStyleMember()->SetAsString(c.FontStyle);
        col->FontSizeMember()->SetAsInteger(10);
        col->TitelColorMember()->SetAsString("clRed");
        col->RendererNameMember()->SetAsString(c.Renderer);
    }
    // SetObjectProperty finds its property by name, so one of that name is created and stored
    // before the folder is set.
    New<TObjectProperty>("ObjectProperty")->PropertyNameMember()->SetAsString("AdressenSuchOrdner");
    GetUpdateDbTracker().UpdateDatabase();
    SetObjectProperty("AdressenSuchOrdner", folder);

    TfrmSqlAdressenDlg dialog;
    dialog.Prepare("Kunde auswählen", "Adresseintrag", "", "", "", nullptr, true, false);
    TxonKernGrid& grid = dialog.grdBoxResult->Grid();
    // 21 comes from the definition without a class; 30 would mean that the one for Person was
    // taken.
    EXPECT_EQ(grid.DefaultRowHeight, 21);
    ASSERT_EQ(grid.Columns().Count(), 3);  // the fixed one, then the shown definitions in their order
    xongrid::TKernGridColumn& ort = *grid.Columns().GetItem(1);
    xongrid::TKernGridColumn& name = *grid.Columns().GetItem(2);
    EXPECT_EQ(ort.KernProperties().GetExpression(), "zusatz");
    EXPECT_EQ(ort.Title().GetCaption(), "Ort");
    EXPECT_EQ(ort.GetWidth(), 110);
    EXPECT_EQ(ort.GetAlignment(), TKernAlignment::Right);
    // "self.aktiv" is kept as an expression, while the colour name "clYellow" of the other column
    // becomes a fixed colour.
    EXPECT_EQ(ort.KernProperties().GetColorExpression(), "self.aktiv");
    EXPECT_TRUE(ort.GetFont().Styles.Italic);
    EXPECT_TRUE(ort.GetFont().Styles.Underline);
    EXPECT_EQ(ort.GetFont().Size, 10);
    EXPECT_NE(ort.KernProperties().GetRenderer(), nullptr);
    EXPECT_TRUE(ort.ColReadOnly);
    EXPECT_EQ(name.KernProperties().GetExpression(), "name");
    EXPECT_EQ(name.GetColor(), *ColorFromText("clYellow"));
    EXPECT_TRUE(name.GetFont().Styles.Bold);
    EXPECT_EQ(name.Title().GetColor(), clRed);
    // An empty renderer name leaves the column without a renderer; the named one of Ort was
    // resolved.
    EXPECT_EQ(name.KernProperties().GetRenderer(), nullptr);
    EXPECT_EQ(name.GetOrder(), coDescending);

    // The sort order of the definition orders the result.
    emit dialog.cmbFields->activated(0);
    Edits(dialog).front()->insert("Y");
    dialog.btnSearch->click();
    EventLoopRound();
    // Reads hdlSearch2's list, in the order the result is held there. An ascending sort would give
    // Ystad first; the descending name column turns the two round.
    std::vector<std::string> rows;
    for (int i = 0; i < dialog.hdlSearch2.GetCount(); ++i)
        rows.push_back(static_cast<TAdresseintrag*>(dialog.hdlSearch2.GetList()->GetElement(i))->NameMember()->GetAsString());
    EXPECT_EQ(rows, (std::vector<std::string>{"Yverdon", "Ystad"}));
}

TEST_F(SqlSearchDialogs, TheAddressSelectionOfAFieldIsTheAddressPicker) {
    // DoAuswahl opens the desktop picker only through the installed selectors. They are global, so
    // they are taken out again at the end of the test and do not reach the next one.
    InstallDesktopValueSelectors();
    TPerson* found = Address("Huber", "AG");
    GetUpdateDbTracker().UpdateDatabase();
    auto* entry = New<TNotiz>("Notiz");
    auto* field = New<TZusatzfeld>("Zusatzfeld");
    field->SetUserEintragObject(entry);
    // Has to be set up before DoAuswahl, which does not return until its modal dialog is closed;
    // the function works on the dialog while it is open.
    WhenModal([](QWidget& w) {
        EXPECT_EQ(w.objectName().toStdString(), "frmSqlAdressenDlg");
        EXPECT_EQ(FromQString(w.windowTitle()), "In Adressen suchen");
        auto& dialog = static_cast<TfrmSqlAdressenDlg&>(w);
        EXPECT_FALSE(dialog.chkAll->isHidden());
        EXPECT_TRUE(dialog.chkShowInaktive->isHidden());
        emit dialog.cmbFields->activated(2);
        Edits(dialog).front()->insert("Hub");
        dialog.btnSearch->click();
        EventLoopRound();
        ASSERT_EQ(dialog.ResultList()->Count(), 1);
        // Takes the selected result, here the only one, and closes the dialog, so that DoAuswahl
        // can write it into the field.
        dialog.btnGoto->click();
    });
    DoAuswahl(field->WertObjectMember(), "Lieferant", 2, "", entry);
    SetValueSelectors(nullptr);
    // Compares pointers: the field must hold the very object that Address made, not merely one of
    // the same name.
    EXPECT_EQ(field->WertObjectMember()->GetKernObject(), found);
}

TEST_F(SqlSearchDialogs, TheDefaultExpressionsButtonOpensTheExpressionEditorOnTheUsersClass) {
    TSqlOrdner* folder = Folder("Adresseintrag", "\"Ab Datum|Ab:date\"", "\"datum >= \\1\"");
    TdlgSqlSearchDefs dialog(nullptr, folder);
    // A field's default expression is the third part, after name and type. "Ab:date" has only two,
    // so the edit starts empty.
    ASSERT_EQ(FromQString(dialog.edtFeldExp->text()), "");
    EXPECT_EQ(dialog.btnFeldExp->parentWidget(), dialog.edtFeldExp);
    WhenModal([](QWidget& w) {
        EXPECT_EQ(w.objectName().toStdString(), "frmExpressionEdit");
        // The expression is evaluated for the logged-in user, so the editor's context is his class
        // and not Adresseintrag, the class the folder searches.
        EXPECT_EQ(w.findChild<QLabel*>("lblContext")->text().toStdString(), "Projektbearbeiter");
        static_cast<TfrmExpressionEdit&>(w).Memo().setPlainText("name");
        QTest::mouseClick(w.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    dialog.btnFeldExp->click();
    EXPECT_EQ(FromQString(dialog.edtFeldExp->text()), "name");
    // The accepted text must reach the search definition as well as the edit, since the definition
    // is what gets saved.
    EXPECT_EQ(dialog.SearchDef().FieldDefault(), "name");
}

TEST_F(SqlSearchDialogs, TheInsertedComparisonGoesThroughTheClipboardWhichKeepsItsText) {
    TSqlOrdner* folder = Folder("Notiz", "\"Bezeichnung|Text\"", "\"(1=1) and ()\"");
    TdlgSqlSearchDefs dialog(nullptr, folder);
    // A marker text: finding it again at the end shows that the insertion put the old clipboard
    // content back.
    QGuiApplication::clipboard()->setText("vorher");
    QTextCursor cursor = dialog.edtWhere->textCursor();
    // "(1=1) and " takes ten characters and the opening parenthesis is the eleventh, so position
    // 11 lies between the two parentheses.
    cursor.setPosition(11);  // inside the last parentheses
    dialog.edtWhere->setTextCursor(cursor);
    WhenModal([](QWidget& w) {
        auto& popup = static_cast<TfrmPopupSqlwhere&>(w);
        // MatchFixedString ignores case, so the column is found however the list spells it. For
        // the same reason the result is compared in lower case.
        popup.lstFields->setCurrentItem(popup.lstFields->findItems("bezeichnung", Qt::MatchFixedString).front());
        popup.rdoLike->setChecked(true);
        QTest::mouseClick(popup.btnInsert, Qt::LeftButton);
    });
    dialog.btnSelectField->click();
    const std::string where = FromQString(dialog.edtWhere->toPlainText());
    EXPECT_EQ(text::LowerCase(where), "(1=1) and (bezeichnung like '\\1%')");
    // The inserted text must have gone into the definition too, in the spelling the edit shows.
    EXPECT_EQ(dialog.SearchDef().Template(), where);
    EXPECT_EQ(FromQString(QGuiApplication::clipboard()->text()), "vorher");
}

TEST_F(SqlSearchDialogs, WithoutInputOrWithoutResultTheUserIsTold) {
    TfrmSqlAdressenDlg dialog;
    dialog.Prepare("Kunde auswählen", "Adresseintrag", "", "", "", nullptr, true, false);
    // Three searches in a row, one message for each: without input while chkAll is visible, which
    // the text then mentions; without input once it is hidden; and with a name that nobody has.
    dialog.btnSearch->click();
    dialog.chkAll->hide();
    dialog.btnSearch->click();
    QTest::keyClicks(Edits(dialog).front(), "Niemand");
    dialog.btnSearch->click();
    EXPECT_EQ(gui->Messages, (std::vector<std::string>{
                                 "Bitte geben Sie einen Suchbegriff an oder wählen Sie 'alle anzeigen'.",
                                 "Bitte geben Sie einen Suchbegriff an.", "keine entsprechenden Daten gefunden."}));
    EXPECT_FALSE(dialog.ResultShown());
    // The term stays selected after a search without result, so the next key replaces it.
    EXPECT_EQ(Edits(dialog).front()->selectedText(), "Niemand");
}

TEST_F(SqlSearchDialogs, AFolderSearchGeneratesItsInputsAndFillsTheFolder) {
    // Quotes inside a quoted entry are doubled, so the first format reads name like "\1%" once it
    // is split. The second search has no "|" and therefore no named fields.
    TSqlOrdner* folder = Folder("Adresseintrag", "\"Name und PLZ|Name|PLZ:number\",\"Ohne Felder\"",
                                "\"(name like \"\"\\1%\"\") and (standardplz = \\2) order by name\",\"zusatz = \\1\"");
    TfrmSqlOrdnerDlg dialog;
    dialog.SetRootObject(folder);
    EXPECT_EQ(Labels(dialog), (std::vector<std::string>{"Name", "PLZ"}));
    const std::vector<QLineEdit*> edits = Edits(dialog);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_GT(edits[1]->y(), edits[0]->y());
    EXPECT_FALSE(dialog.chkShowInaktive->isHidden());  // addresses have AKTIV
    QTest::keyClicks(edits[0], "O'Brien");
    // The letters a and x are dropped, and so is the second point, since a number has only one:
    // 80a0.0.x0 leaves 800.00.
    QTest::keyClicks(edits[1], "80a0.0.x0");
    EXPECT_EQ(FromQString(edits[1]->text()), "800.00");
    edits[1]->clear();
    edits[1]->setFocus();
    edits[1]->insert("PLZ 8000");  // as pasted
    // Pasted text arrives in one piece instead of key by key, so the whole content is filtered on
    // textEdited: "PLZ 8000" leaves 8000.
    emit edits[1]->textEdited(edits[1]->text());
    EXPECT_EQ(FromQString(edits[1]->text()), "8000");
    dialog.btnSearch->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The double quotes of the format become single quotes, the apostrophe in O'Brien is doubled
    // so that it does not end the SQL string, and 8000 goes in without quotes. The condition on
    // AKTIV stands in front because inactive addresses were not asked for. The part after "order
    // by" is cut off and goes into the order clause.
    EXPECT_EQ(folder->WhereClauseMember()->GetAsString(),
              "(AKTIV<>0) AND ((name like 'O''Brien%') and (standardplz = 8000))");
    EXPECT_EQ(folder->OrderClauseMember()->GetAsString(), "name");

    // A search without fields: one unlabelled text field.
    emit dialog.cmbFields->activated(1);
    EXPECT_TRUE(Labels(dialog).empty());
    ASSERT_EQ(Edits(dialog).size(), 1u);
    // The number filter belongs to the field's type and must not survive the change of search: a
    // plain text field keeps the x.
    QTest::keyClicks(Edits(dialog).front(), "x1");
    EXPECT_EQ(FromQString(Edits(dialog).front()->text()), "x1");
}

TEST_F(SqlSearchDialogs, ShowAllGivesTheFolderAllOrItsExtraPart) {
    TSqlOrdner* notes = Folder("Notiz", "Bezeichnung", "\"bezeichnung like '\\1%'\"");
    // Without this setting the folder's dialog would have no box for showing all.
    notes->AllowShowAllMember()->SetAsBoolean(true);
    TSqlOrdner* addresses = Folder("Adresseintrag", "Name", "\"name like '\\1%'\"");
    addresses->AllowShowAllMember()->SetAsBoolean(true);
    // Notes have no extra condition, so the clause is the word ALL. Addresses keep theirs, and
    // "all" still means the active ones.
    for (auto [folder, where] : std::vector<std::pair<TSqlOrdner*, std::string>>{{notes, "ALL"}, {addresses, "AKTIV<>0"}}) {
        TfrmSqlOrdnerDlg dialog;
        dialog.SetRootObject(folder);
        ASSERT_FALSE(dialog.chkAll->isHidden());
        // No text is typed: the ticked box takes the place of a search term.
        dialog.chkAll->setChecked(true);
        dialog.btnSearch->click();
        EXPECT_EQ(folder->WhereClauseMember()->GetAsString(), where);
    }
}

TEST_F(SqlSearchDialogs, TheProjectPickerLeavesOutProjectsOfOtherEmployees) {
    // Gives each project a type of its own, so that restricting one to its assigned employees
    // leaves the others alone.
    auto project = [&](const std::string& code, bool restricted) {
        auto* type = New<TProjektTyp>("Projekttyp");
        type->BearbeiterZuordnungMember()->SetAsBoolean(restricted);
        auto* p = New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->SettypObject(type);
        return p;
    };
    // Three cases: SUCH-1 is open to everyone, SUCH-2 is restricted and not assigned to the
    // employee, SUCH-3 is restricted and assigned to him. Only SUCH-2 has to be missing.
    project("SUCH-1", false);
    project("SUCH-2", true);
    // Not the user who made the projects (he is assigned to them).
    auto* employee = New<TProjektbearbeiter>("Projektbearbeiter");
    project("SUCH-3", true)->AddBearbeiter(employee);
    GetUpdateDbTracker().UpdateDatabase();
    TfrmSqlProjektDlg dialog;
    // Decides whose assignments count; it is set before Prepare and differs from the logged-in
    // user.
    dialog.Employee = employee;
    dialog.Prepare("Projekt auswählen", "Projekt", "", "", "aktiv=1", nullptr, false, false);
    EXPECT_TRUE(dialog.cmbFields->isHidden());
    EXPECT_TRUE(dialog.chkAll->isHidden());
    QTest::keyClicks(Edits(dialog).front(), "SUCH-");
    dialog.btnSearch->click();
    std::vector<std::string> codes;
    for (int i = 0; i < dialog.ResultList()->Count(); ++i)
        codes.push_back(static_cast<TProjekt*>(dialog.ResultList()->GetKernObject(i))->CodeMember()->GetAsString());
    // The order of the result is not under test here, so the codes are sorted before they are
    // compared.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"SUCH-1", "SUCH-3"}));
    // The number is that of the projects left after the filter, 2, although three codes begin with
    // "SUCH-".
    EXPECT_EQ(FromQString(dialog.lblAnzahlGefunden->text()), "2 Einträge gefunden");
}

TEST_F(SqlSearchDialogs, TheEditorChangesSearchesAndFieldsAndSavesThem) {
    // The second search, Alle, is written without quotes and has no fields. Both forms must be
    // readable.
    TSqlOrdner* folder = Folder("Adresseintrag", "\"Name und PLZ|Name|PLZ:number\",Alle",
                                "\"(name like '\\1%') and (plz = \\2)\",\"1=1\"");
    TdlgSqlSearchDefs dialog(nullptr, folder);
    auto rows = [](QListWidget* list) {
        std::vector<std::string> r;
        for (int i = 0; i < list->count(); ++i) r.push_back(FromQString(list->item(i)->text()));
        return r;
    };
    EXPECT_EQ(FromQString(dialog.windowTitle()), "SQL-Ordner Abfragen");
    EXPECT_EQ(rows(dialog.lstSearches), (std::vector<std::string>{"Name und PLZ", "Alle"}));
    EXPECT_EQ(FromQString(dialog.edtWhere->toPlainText()), "(name like '\\1%') and (plz = \\2)");
    EXPECT_FALSE(dialog.pnlFields->isHidden());
    EXPECT_EQ(FromQString(dialog.btnShowFelder->text()), "<< Suchfelder");
    EXPECT_EQ(rows(dialog.lstFields), (std::vector<std::string>{"Name", "PLZ"}));
    // No field is chosen yet, so there is no type to show.
    EXPECT_EQ(dialog.cmbFeldtyp->currentIndex(), -1);
    dialog.lstFields->setCurrentRow(1);
    // The stored type "number" appears as "Zahl". The list of default values stays hidden for it
    // and comes only with a date field, further down.
    EXPECT_EQ(FromQString(dialog.cmbFeldtyp->currentText()), "Zahl");
    EXPECT_TRUE(dialog.cmbDefaultValue->isHidden());

    dialog.lstSearches->setCurrentRow(1);
    EXPECT_TRUE(rows(dialog.lstFields).empty());
    EXPECT_FALSE(dialog.edtFeldAttr->isEnabled());
    // Adds a field to the selected search, Alle, which had none until now.
    dialog.btnNewS->click();
    EXPECT_EQ(rows(dialog.lstFields), std::vector<std::string>{"neues Feld"});
    EXPECT_TRUE(dialog.chkShowDialog->isChecked());
    // Index 2 is the date type, as the saved ":date" shows. Choosing one of the default values
    // then writes its expression into the edit.
    emit dialog.cmbFeldtyp->activated(2);
    EXPECT_FALSE(dialog.cmbDefaultValue->isHidden());
    emit dialog.cmbDefaultValue->activated(2);
    EXPECT_EQ(FromQString(dialog.edtFeldExp->text()), "date.firstofmonth");
    // "|" would split the stored definitions.
    dialog.edtAttr->setFocus();
    // Moves the cursor to the end without selecting, so that the typed keys extend "Alle" and do
    // not replace it.
    dialog.edtAttr->end(false);
    QTest::keyClicks(dialog.edtAttr, "a|b");
    EXPECT_EQ(FromQString(dialog.edtAttr->text()), "Alleab");
    // In a field ":" separates name, type and default, so it is filtered out like "|" in the
    // search's name.
    QTest::keyClicks(dialog.edtFeldAttr, ":x");
    EXPECT_EQ(FromQString(dialog.edtFeldAttr->text()), "neues Feldx");
    // The line break and the space after it are saved as a single space: "datum >= \1".
    dialog.edtWhere->setPlainText("datum >=\n \\1");
    dialog.btnOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // OK only accepts the dialog; the folder takes the changed definitions when SaveToFolder is
    // called.
    dialog.SearchDef().SaveToFolder(folder);
    // The untouched first search must come back exactly as it was, while the second, read without
    // quotes, is written with them.
    EXPECT_EQ(folder->WhereAttributesMember()->GetAsString(),
              "\"Name und PLZ|Name|PLZ:number\",\"Alleab|neues Feldx:date:date.firstofmonth\"");
    EXPECT_EQ(folder->WhereFormatsMember()->GetAsString(), "\"(name like '\\1%') and (plz = \\2)\",\"datum >= \\1\"");
    EXPECT_TRUE(folder->ShowDialogMember()->GetAsBoolean());
}

TEST_F(SqlSearchDialogs, ThePopUpWritesAComparisonOnAColumn) {
    // The last argument is the number of the placeholder: 2 makes the labels and the result speak
    // of \2.
    TfrmPopupSqlwhere popup(nullptr, "Notiz", 2);
    EXPECT_EQ(FromQString(popup.windowTitle()), "Datenfeld einfügen");
    EXPECT_EQ(FromQString(popup.rdoEqual->text()), "Zeichen-, Datumsvergleich, Exakt (='\\2')");
    EXPECT_EQ(FromQString(popup.rdoNumber->text()), "Zahlenvergleich, Exakt (=\\2)");
    // Without a chosen column there is nothing to compare, and the result is empty.
    EXPECT_EQ(popup.Result(), "");
    QList<QListWidgetItem*> found = popup.lstFields->findItems("bezeichnung", Qt::MatchFixedString);
    ASSERT_EQ(found.size(), 1);
    popup.lstFields->setCurrentItem(found.front());
    const std::string column = FromQString(found.front()->text());
    // The exact comparison with quotes is the choice at the start; the one for numbers further
    // down leaves the quotes out.
    EXPECT_EQ(popup.Result(), column + "='\\2'");
    popup.rdoLikePart->setChecked(true);
    EXPECT_EQ(popup.Result(), column + " like '%\\2%'");
    popup.rdoNumber->setChecked(true);
    EXPECT_EQ(popup.Result(), column + "=\\2");
    // An unknown class name is refused in the constructor, so no window has to be shown or closed.
    EXPECT_EQ(MessageOf<EGuiError>([] { TfrmPopupSqlwhere(nullptr, "Unbekannt", 1); }),
              "Ungültiger Klassenname: Unbekannt.");
}

TEST_F(SqlSearchDialogs, ThePhasePickerFindsOnlyActivePhasesOfActiveProjects) {
    auto project = [&](const std::string& code, bool active) {
        auto* p = New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->AktivMember()->SetAsBoolean(active);
        return p;
    };
    auto phase = [&](TProjekt* p, const std::string& code, bool active) {
        auto* ph = New<TProjektPhase>("ProjektPhase");
        ph->SetProjektObject(p);
        ph->CodeMember()->SetAsString(code);
        ph->xAktivMember()->SetAsBoolean(active);
        return ph;
    };
    TProjekt* running = project("PHS-LAUF", true);
    TProjekt* closed = project("PHS-ALT", false);
    // One phase that should be found and two near misses: Abnahme is inactive itself, and Rest is
    // active but belongs to an inactive project.
    phase(running, "Konzept", true);
    phase(running, "Abnahme", false);
    phase(closed, "Rest", true);
    GetUpdateDbTracker().UpdateDatabase();
    TfrmSQLPhasenDlg dialog;
    dialog.Employee = user;
    dialog.Prepare("Projektphase auswählen", "Projektphase", "", "", "", nullptr, false, false);
    EXPECT_TRUE(dialog.cmbFields->isHidden());
    // This picker shows its result area from the start, while the address picker does so only
    // after a search that found something.
    EXPECT_TRUE(dialog.ResultShown());
    // The input is the dialog's own edit and not one generated from a search definition.
    EXPECT_EQ(Edits(dialog), std::vector<QLineEdit*>{dialog.edtSearchPhasen});
    EXPECT_EQ(dialog.grdBoxResult->Grid().Columns().GetItem(1)->Title().GetCaption(), "Projekt-Code");
    // "PHS-" occurs only in the project codes, so finding Konzept shows that the search covers the
    // code of the phase's project.
    QTest::keyClicks(dialog.edtSearchPhasen, "PHS-");
    dialog.btnSearch->click();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(gui->Messages.empty()) << gui->Messages.front();
    std::vector<std::string> codes;
    for (int i = 0; i < dialog.ResultList()->Count(); ++i)
        codes.push_back(static_cast<TProjektPhase*>(dialog.ResultList()->GetKernObject(i))->CodeMember()->GetAsString());
    EXPECT_EQ(codes, std::vector<std::string>{"Konzept"});
}

TEST_F(SqlSearchDialogs, TheSearchPanelIsHiddenWithoutProviders) {
    QWidget window;
    // With neither a search folder nor an extension there is nothing to choose, and the panel
    // hides itself.
    TSearchPanel panel(&window, false);
    EXPECT_TRUE(panel.isHidden());
    EXPECT_TRUE(panel.mnuProviders->actions().isEmpty());
}

TEST_F(SqlSearchDialogs, TheSearchPanelSearchesWithTheChosenProvider) {
    // The installed extension records its searches here as text, "|" and context.
    std::vector<std::string> searches;
    const bool present = true;
    InstallSearchExtensions(searches, present);
    // This entry makes the extension a provider; its description becomes the caption in the menu.
    auto* entry = New<TExtensionEintrag>("ExtensionEintrag");
    entry->ExtensionIDMember()->SetAsString("suche.Volltext");
    entry->KindMember()->SetAsString("SEARCH");
    entry->DescriptionMember()->SetAsString("Volltext");
    // The folder behind the provider "Suche", found through the property GlobalSuchOrdner.
    TSqlOrdner* folder = Folder("Adresseintrag", "Name", "\"name like '\\1%' order by name\"");
    New<TObjectProperty>("ObjectProperty")->PropertyNameMember()->SetAsString("GlobalSuchOrdner");
    GetUpdateDbTracker().UpdateDatabase();
    SetObjectProperty("GlobalSuchOrdner", folder);

    QWidget window;
    TSearchPanel panel(&window, false);
    TKernObject* shown = nullptr;
    // The panel hands over what a search yields; for a folder search that is the folder itself,
    // with its clauses filled in.
    panel.OnResult = [&shown](TKernObject* object) { shown = object; };
    EXPECT_FALSE(panel.isHidden());
    std::vector<std::string> captions;
    for (QAction* action : panel.mnuProviders->actions()) captions.push_back(FromQString(action->text()));
    EXPECT_EQ(captions, (std::vector<std::string>{"Suche", "Volltext"}));
    EXPECT_EQ(panel.CurrentProvider(), 0);
    QTest::keyClicks(panel.edtSearch, "O'Brien");
    // Provider 0, "Suche", is current without a choice, so Return runs the folder search.
    QTest::keyClick(panel.edtSearch, Qt::Key_Return);
    EXPECT_EQ(shown, folder);
    // Unlike the folder's dialog, the panel puts no condition on AKTIV in front.
    EXPECT_EQ(folder->WhereClauseMember()->GetAsString(), "name like 'O''Brien%'");
    // The callback is global, so it must be gone after a search. The last check of this test asks
    // the same after one that failed.
    EXPECT_FALSE(SearchManager().ResultCallback());

    // A further window offers only what searches in a context.
    TSearchPanel further(&window, true);
    // Supplies the place to search in; it turns up after the "|" in the recorded search.
    further.Context = [] { return std::string("/Dokumente/Projekte"); };
    ASSERT_EQ(further.mnuProviders->actions().size(), 1);
    EXPECT_EQ(FromQString(further.mnuProviders->actions().front()->text()), "Volltext");
    QTest::keyClicks(further.edtSearch, "Offerte");
    further.RunSearch();
    EXPECT_EQ(searches, std::vector<std::string>{"Offerte|/Dokumente/Projekte"});
    // The extension fails on this word. The error must end as a message to the user and not leave
    // RunSearch as an exception.
    further.edtSearch->setText("kaputt");
    further.RunSearch();
    EXPECT_EQ(gui->Messages, std::vector<std::string>{"Volltextindex nicht erreichbar"});
    EXPECT_FALSE(SearchManager().ResultCallback());
}

}  // namespace
}  // namespace kalmor::test
