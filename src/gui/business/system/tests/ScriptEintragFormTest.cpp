// The script entry form: what "Ausführen..." does with a Python and a
// VBScript text and for whom, the class and condition ellipses; the
// language form's edits that write at once.
#include "gui/business/system/frmScriptEintrag.h"
#include "gui/business/system/frmSprache.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "app/ScriptWindows.h"
#include "app/Scripting.h"
#include "foundation/xonErrors.h"
#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernEdit.h"
#include "gui/tests/ShownErrors.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOclTypeAccess.h"
#include "kern/xonAttributes.h"
#include "testing/base/Messages.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Runs the script entry form and the language form with the outside world replaced by recorders:
// the Python editor only notes the name it was opened with, and the script runner only the text it
// was given. SetUp installs both and creates the entry under test; TearDown takes them out again
// and restores the class and condition dialogs, which some tests replace with functions of their
// own.
class ScriptEintragForm : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        TScriptWindows windows;
        // Only the Python editor is filled in; a test that needs another script window must set it
        // as well.
        windows.ShowPythonEditor = [this](const std::string& name) { opened.push_back(name); };
        SetScriptWindows(windows);
        SetScriptRunner([this](const std::string&, const std::string& text, TObject*, TObject*, const std::string&,
                               const std::string&) {
            ran.push_back(text);
            return true;
        });
        entry = New<TScriptEintrag>("ScriptEintrag");
        entry->BezeichnungMember()->SetAsString("Offene Rechnungen");
    }
    // The replaced functions refer to this fixture or to locals of a test that has already ended,
    // so all of them are taken out before the base class tears down the rest.
    void TearDown() override {
        TfrmScriptEintrag::ChooseClasses() = saveChoose;
        TfrmScriptEintrag::EditExpression() = saveEdit;
        SetScriptRunner(nullptr);
        SetScriptWindows({});
        MoneyForms::TearDown();
    }
    void Script(const std::string& text) { entry->ScriptTextMember()->SetStringRepresentation(1, text); }

    TScriptEintrag* entry = nullptr;
    std::vector<std::string> opened, ran;
    // Both are saved when the fixture is constructed, thus before any test can replace them.
    TfrmScriptEintrag::TChooseClasses saveChoose = TfrmScriptEintrag::ChooseClasses();
    TEditCondition saveEdit = TfrmScriptEintrag::EditExpression();
};

TEST_F(ScriptEintragForm, ExecuteOpensAPythonScriptInTheEditorAndRefusesAnyOtherTextWithoutRunningIt) {
    TestDir dir;
    ShownErrors errors;
    struct Case {
        const char* text;
        bool restricted;
        std::vector<std::string> opened;
        std::vector<std::string> shown;
    };
    // A text counts as Python when its very first character is "#". The "#" inside the MsgBox text
    // doesn't count, nor does one after a leading space. The restriction changes nothing for
    // Python; for any other text it only changes the message.
    const Case cases[] = {
        {"# Python\nprint(argobject)\n", false, {"<Offene Rechnungen>"}, {}},
        {"# Python\nprint(argobject)\n", true, {"<Offene Rechnungen>"}, {}},
        {"MsgBox \"#\"\n", false, {}, {kVbNotSupported}},
        {" # eingerückt\n", false, {}, {kVbNotSupported}},
        {"MsgBox 1\n", true, {}, {kVbRestricted}},
        // No text: nothing to do.
        {"", false, {}, {}},
    };
    auto& f = Open<TfrmScriptEintrag>(entry);
    ASSERT_TRUE(f.btnExecute->isVisible());
    for (const Case& c : cases) {
        // The file is rewritten before every click while the form stays open, so the setting must
        // take effect at the click. Writing it in the unrestricted cases too keeps a restriction
        // from carrying over to the next one.
        dir.Write("Kalmor.ini", c.restricted ? "[CloudServer]\nRestrictedScripting=Y\n" : "[CloudServer]\n");
        Script(c.text);
        // Only opened and the shown errors are emptied per case. ran is left to collect, so the
        // single check after the loop covers all the clicks.
        opened.clear();
        errors.texts.clear();
        QTest::mouseClick(f.btnExecute, Qt::LeftButton);
        EXPECT_EQ(opened, c.opened) << c.text;
        EXPECT_EQ(errors.texts, c.shown) << c.text;
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(ScriptEintragForm, ExecuteIsOnlyForAUserWhoMayUseTheScriptEditors) {
    Script("# Python\n");
    // Refused before the form is opened, as the visibility of the button is checked straight after
    // opening.
    refusedKinds = {6};
    auto& f = Open<TfrmScriptEintrag>(entry);
    EXPECT_FALSE(f.btnExecute->isVisible());
    // Called past the hidden button: the handler must refuse by itself, although this Python text
    // would otherwise open the editor.
    f.btnExecuteClick();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(ran.empty());
}

TEST_F(ScriptEintragForm, TheConditionEllipsisNeedsAClassAndEditsOnTheFirstOne) {
    auto& f = Open<TfrmScriptEintrag>(entry);
    entry->CondExpressionMember()->SetAsString("offen");
    std::vector<std::string> contexts;
    // The answer is built from the text handed in, so the final value shows both that the present
    // condition was passed on and that the result was written back.
    TfrmScriptEintrag::EditExpression() = [&](QWidget*, TKernValueTypeInfo* context, const std::string& present,
                                              std::string& result) {
        contexts.push_back(ocltypes::ExpressionName(context));
        result = present + " and betrag > 0";
        return true;
    };
    // Without a class the click raises an error with this message; the editor is not opened and
    // the condition stays "offen".
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { f.edtCondExpressionButtonClick(); }),
              "Keine Klassen für Script-Objekt eingetragen");
    EXPECT_TRUE(contexts.empty());
    EXPECT_EQ(entry->CondExpressionMember()->GetAsString(), "offen");
    // Two classes are given, and only the first is the context, so contexts holds Rechnung alone.
    entry->KlassenMember()->SetAsString("Rechnung,Projekt");
    f.edtCondExpressionButtonClick();
    EXPECT_EQ(contexts, (std::vector<std::string>{"Rechnung"}));
    EXPECT_EQ(entry->CondExpressionMember()->GetAsString(), "offen and betrag > 0");
}

TEST_F(ScriptEintragForm, TheClassEllipsesChooseSeveralClassesOrOneAndKeepTheValueOnCancel) {
    auto& f = Open<TfrmScriptEintrag>(entry);
    entry->KlassenMember()->SetAsString("Projekt");
    struct Asked {
        std::string preset;
        bool multiSelect;
        // Needed to compare whole vectors of calls, and thereby also their order and number.
        bool operator==(const Asked&) const = default;
    };
    std::vector<Asked> asked;
    // Captured by reference, so setting it to false later makes the same dialog act as cancelled.
    bool ok = true;
    TfrmScriptEintrag::ChooseClasses() = [&](QWidget*, const std::string& preset, bool multiSelect,
                                             std::string& result) {
        asked.push_back({preset, multiSelect});
        // The answer depends on the mode, so each member shows which kind of selection it was
        // filled from.
        result = multiSelect ? "Projekt,Rechnung" : "Leistung";
        return ok;
    };
    f.edtKlassenButtonClick();
    f.edtEventClassButtonClick();
    EXPECT_EQ(asked, (std::vector<Asked>{{"Projekt", true}, {"", false}}));
    EXPECT_EQ(entry->KlassenMember()->GetAsString(), "Projekt,Rechnung");
    EXPECT_EQ(entry->EventClassMember()->GetAsString(), "Leistung");
    ok = false;
    // A cancelled dialog still fills in its result, "Leistung". The member is given another value
    // first, so a form that ignored the false would be noticed.
    entry->EventClassMember()->SetAsString("Projekt");
    f.edtEventClassButtonClick();
    EXPECT_EQ(entry->EventClassMember()->GetAsString(), "Projekt");
    // Who may not write the classes is not asked.
    asked.clear();
    refusedWrite = {"KLASSEN"};
    f.edtKlassenButtonClick();
    EXPECT_TRUE(asked.empty());
}

TEST_F(ScriptEintragForm, TheLanguageFormWritesItsNamesAtOnce) {
    auto* language = New<TLanguage>("Language");
    auto& f = Open<TfrmSprache>(language);
    EXPECT_EQ(f.windowTitle().toStdString(), "Sprache");
    struct Case {
        TKernEdit* edit;
        TxonString* member;
    };
    // Both names are checked the same way: the edit on the form paired with the member it must
    // write to.
    for (const Case& c : {Case{f.edtBezeichnung, language->BezeichnungMember()},
                          Case{f.edtLanguageName, language->LanguageNameMember()}}) {
        c.edit->setFocus();
        // With everything selected the first key replaces whatever the edit holds, so exactly the
        // typed word is expected.
        c.edit->selectAll();
        // Key by key, as a user types: the display runs in between.
        for (char key : std::string("Romanisch")) {
            QTest::keyClick(c.edit, key);
            Round();
        }
        // The edit has not lost the focus and nothing was saved, so the text must have been
        // written while typing.
        EXPECT_EQ(c.member->GetAsString(), "Romanisch");
    }
    EXPECT_TRUE(f.lblHinweis->text().contains("eindeutig sind."));
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(ScriptEintragForm, Screenshot) {
    entry->KlassenMember()->SetAsString("Rechnung");
    entry->ObjectScriptMember()->SetAsBoolean(true);
    entry->CondExpressionMember()->SetAsString("betragoffen > 0");
    // The text starts with "#", so it is one the form takes for Python.
    Script("# Offene Rechnungen mahnen\nfor r in argobject.eintraege:\n    print(r.nummer, r.betragoffen)\n");
    auto& f = Open<TfrmScriptEintrag>(entry, 640, 620);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "ScriptEintragForm"));
    auto* language = New<TLanguage>("Language");
    language->BezeichnungMember()->SetAsString("Französisch");
    language->LanguageNameMember()->SetAsString("FR");
    language->IntValueMember()->SetAsInteger(2);
    // The second picture shows the language form, opened after that of the script entry has been
    // saved.
    auto& l = Open<TfrmSprache>(language, 520, 400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    EXPECT_TRUE(SavedScreenshot(l, KALMOR_SCREENSHOT_FOLDER, "SpracheForm"));
}
#endif

}  // namespace
}  // namespace kalmor::test
