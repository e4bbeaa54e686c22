// The detail forms of report definitions and the template-document dialog:
// the class and condition ellipses, the buttons of a designable definition
// under the rights on its layout, "Originalzustand", the jargon list and
// the stored template path.
#include "gui/forms/BerichtForms.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "binding/KernDisplayQueue.h"
#include "foundation/xonErrors.h"
#include "gui/platform/QtToolkit.h"
#include "gui/controls/KernEdit.h"
#include "kern/KernTypeInfo.h"
#include "kern/xonAttributes.h"
#include "ocl/KernOclTypeAccess.h"
#include "reports/engine/LayoutText.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/forms/DesignableReports.h"
#include "reports/forms/DesignableFormBase.h"
#include "business/tests/EntryTestSupport.h"
#include "reports/tests/ReportSpace.h"
#include "gui/tests/GuiTestSupport.h"

namespace kalmor::test {
namespace {

// Fixes how a chosen template path is turned into its stored form, then drives the report
// definition forms and the template dialog without opening a real chooser, editor or designer. The
// forms reach those through replaceable static hooks, so each test puts in a lambda that records
// what it was given and returns a prepared answer. The fixture saves the hooks before a test
// starts and puts them back afterwards, and it answers rights questions on the layout from two
// flags. A typical test creates a definition in the object space, hands it to a form or dialog,
// triggers a button and then reads the result from the definition's members.
TEST(BerichtWordDoc, AChosenTemplateIsStoredWithoutExtensionAndRelativeInsideTheTemplateFolder) {
    struct Case {
        const char* chosen;
        const char* folder;
        const char* stored;
    };
    // The second row shows that the folder is compared without regard to case and may lack its
    // final slash: "/SRV/Vorlagen/Offerte.dot" against "/srv/vorlagen" leaves "Offerte". With an
    // empty folder nothing counts as inside, so only the extension goes.
    const Case cases[] = {
        {"/srv/vorlagen/Briefe/Offerte.dotx", "/srv/vorlagen/", "Briefe/Offerte"},
        {"/SRV/Vorlagen/Offerte.dot", "/srv/vorlagen", "Offerte"},
        {"/home/anna/Offerte.xltm", "/srv/vorlagen/", "/home/anna/Offerte"},
        // A folder whose name only begins like the template folder's.
        {"/srv/vorlagen2/Offerte.dot", "/srv/vorlagen/", "/srv/vorlagen2/Offerte"},
        {"/srv/vorlagen/Offerte.dot", "", "/srv/vorlagen/Offerte"},
    };
    for (const Case& c : cases) EXPECT_EQ(StoredTemplatePath(c.chosen, c.folder), c.stored) << c.chosen;
}

// A path that only reads as lying in the template folder, through ".." or a
// link that leads out of it, is stored whole; a link inside stays relative.
TEST(BerichtWordDoc, ATemplateReachedThroughDotsOrALinkOutOfTheFolderIsStoredWhole) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directories.
    const fs::path root = fs::temp_directory_path() / ("kalmor-vorlagen-" + std::to_string(::getpid()));
    // Process ids come round again, and a leftover tree would make the symlink creation below
    // throw because the link already exists.
    fs::remove_all(root);
    fs::create_directories(root / "vorlagen" / "Briefe");
    fs::create_directories(root / "fremd");
    // "hinaus" leads out of the template folder to "fremd", while "kurz" in the next line points
    // to "Briefe" inside it.
    fs::create_directory_symlink(root / "fremd", root / "vorlagen" / "hinaus");
    fs::create_directory_symlink(root / "vorlagen" / "Briefe", root / "vorlagen" / "kurz");
    const std::string folder = (root / "vorlagen").string() + "/";
    const std::string r = root.string();
    struct Case {
        std::string chosen;
        std::string stored;
    };
    // Only directories and links are created, never an Offerte file, so the result must not depend
    // on the document existing. The path through "hinaus" keeps the link's name, whereas "kurz" is
    // replaced by its target: "vorlagen/kurz/Offerte.dotx" becomes "Briefe/Offerte".
    const Case cases[] = {
        {r + "/vorlagen/../fremd/Offerte.dot", r + "/fremd/Offerte"},
        {r + "/vorlagen/hinaus/Offerte.dot", r + "/vorlagen/hinaus/Offerte"},
        {r + "/vorlagen/kurz/Offerte.dotx", "Briefe/Offerte"},
        {r + "/vorlagen/./Briefe/Offerte.dot", "Briefe/Offerte"},
        {r + "/vorlagen/Briefe/../Offerte.dot", "Offerte"},
    };
    for (const Case& c : cases) EXPECT_EQ(StoredTemplatePath(c.chosen, folder), c.stored) << c.chosen;
    // Reached after a failed case too, since EXPECT_EQ does not leave the test. The links
    // themselves are removed, not followed.
    fs::remove_all(root);
}

class BerichtForms : public ::testing::Test {
protected:
    ReportSpace r;
    // The hooks are copied while the fixture is constructed, before a test body can replace them.
    TfrmBerichtIntern::TChooseClasses savedClasses = TfrmBerichtIntern::ChooseClasses();
    TfrmBerichtIntern::TEditExpression savedExpression = TfrmBerichtIntern::EditExpression();
    TfrmBerichtRb::TConfirm savedConfirm = TfrmBerichtRb::Confirm();
    TfrmBerichtWordDoc::TChooseTemplate savedTemplate = TfrmBerichtWordDoc::ChooseTemplate();
    // The rights lambda reads both flags through the fixture each time it is asked, so a test
    // changes the rights by assigning them and need not install anything again.
    bool mayWrite = true;
    bool mayRead = true;

    // Must outlive its use as queue poster factory; TearDown therefore takes it out of the queue
    // before the fixture destroys it.
    std::unique_ptr<TQtToolkit> toolkit = std::make_unique<TQtToolkit>();
    // True only if this fixture created the queue lists, and so has to free them.
    bool ownLists = false;

    void SetUp() override {
        SetQueuePosterFactory(toolkit.get());
        // The lists are shared by the process and may already exist from elsewhere; then they are
        // used as they are and left standing.
        if (!QueueListsExist()) {
            CreateQueueLists();
            ownLists = true;
        }
        InstallReportService();
        // Only questions about "reportDef" depend on the flags, with kind 1 answered by mayRead
        // and kind 2 by mayWrite. Other members and kinds are granted, so a disabled button can be
        // traced to the layout's rights.
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool) {
            if (!text::SameText(member, "reportDef")) return true;
            return kind == 1 ? mayRead : kind == 2 ? mayWrite : true;
        });
    }
    // The tests' lambdas capture local variables by reference. Left in the static hooks, they
    // would refer to variables that ended with the test.
    void TearDown() override {
        TfrmBerichtIntern::ChooseClasses() = savedClasses;
        TfrmBerichtIntern::EditExpression() = savedExpression;
        TfrmBerichtRb::Confirm() = savedConfirm;
        TfrmBerichtWordDoc::ChooseTemplate() = savedTemplate;
        SetReportDesigner({});
        SetQueuePosterFactory(nullptr);
        if (ownLists) FreeQueueLists();
    }
    static void Display() {
        // Handling one event may post another, for example a repaint after a display pass, so a
        // single round could stop too early. The fixed count also keeps the helper from looping
        // for ever.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(BerichtForms, TheEllipsesChooseTheClassesAndEditTheConditionOnTheFirstClass) {
    auto* definition = r.space.New<TBerichtIntern>("BerichtIntern");
    std::unique_ptr<TfrmBerichtIntern> form(TfrmBase::Create<TfrmBerichtIntern>());
    form->SetRootObject(definition);

    // Without classes the condition cannot be edited.
    bool asked = false;
    // The editor's context is expected to be "Leistung", the first of the two classes chosen
    // further down. The same lambda stays installed for both attempts, so "asked" tells whether
    // the editor was reached at all.
    TfrmBerichtIntern::EditExpression() = [&](QWidget*, TKernValueTypeInfo* context, const std::string& present,
                                              std::string& result) {
        asked = true;
        EXPECT_EQ(ocltypes::ExpressionName(context), "Leistung");
        EXPECT_EQ(present, "");
        result = "verrechnet";
        return true;
    };
    // The failure after the call is only recorded, not thrown, so the catch cannot swallow it. An
    // exception of another type leaves the test and fails it as well.
    try {
        form->edtConditionButtonClick();
        ADD_FAILURE() << "no error";
    } catch (const ExonBusinessRuleError& error) {
        EXPECT_EQ(std::string(error.what()), "Keine Klassen für Bericht eingetragen");
    }
    // The refusal has to come before the editor opens, not after the user has typed an expression.
    EXPECT_FALSE(asked);

    // Starts with a value the form would not pass, so the empty string checked below must have
    // come from the hook's call.
    std::string preset = "-";
    TfrmBerichtIntern::ChooseClasses() = [&](QWidget*, const std::string& present, std::string& result) {
        preset = present;
        result = "Leistung,Spesen";
        return true;
    };
    form->edtKlassenButtonClick();
    EXPECT_EQ(preset, "");
    EXPECT_EQ(definition->KlassenMember()->ClassNames(0), "Leistung");
    // Cancelled: unchanged.
    TfrmBerichtIntern::ChooseClasses() = [](QWidget*, const std::string&, std::string&) { return false; };
    form->edtKlassenButtonClick();
    // The text "Leistung,Spesen" became two entries, and the cancelled second choice left both in
    // place.
    EXPECT_EQ(definition->KlassenMember()->Count(), 2);

    form->edtConditionButtonClick();
    EXPECT_TRUE(asked);
    EXPECT_EQ(definition->CondExpressionMember()->GetAsString(), "verrechnet");
}

TEST_F(BerichtForms, TheLayoutButtonsFollowTheRightsOnTheLayoutAndTheReportForm) {
    auto* definition = r.space.New<TBerichtRb>("BerichtRb");
    definition->BerichtNameMember()->SetAsString("Standard");
    std::unique_ptr<TfrmBerichtRb> form(TfrmBase::Create<TfrmBerichtRb>());
    struct Case {
        const char* name;
        bool read, write;
        const char* internalName;
        bool stored;
        bool show, edit, reset;
    };
    // The columns after the name are the read and write right, the internal name, whether a layout
    // is stored, and the expected state of show, edit and reset. In these rows reset is enabled
    // exactly where a layout is stored and the internal name is not empty.
    const Case cases[] = {
        {"nothing stored", true, true, "", false, true, true, false},
        // The default report keeps "Originalzustand" disabled even with a
        // stored layout.
        {"stored on the default form", true, true, "", true, true, true, false},
        {"stored on another form", true, true, "RBPROJEKTSUM", true, true, true, true},
        {"read only: preview only", true, false, "RBPROJEKTSUM", true, true, false, true},
        {"no right", false, false, "RBPROJEKTSUM", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mayRead = c.read;
        mayWrite = c.write;
        definition->InternalNameMember()->SetAsString(c.internalName);
        if (c.stored)
            definition->reportDefMember()->SetStringRepresentation(1, WriteLayoutText(*DefaultDesignableLayout()));
        else
            definition->reportDefMember()->SetToNull();
        // Each case uses the same definition object, so the form is detached first and then takes
        // it up again with the changed rights and members.
        form->SetRootObject(nullptr);
        form->SetRootObject(definition);
        EXPECT_EQ(form->btnShow->isEnabled(), c.show);
        EXPECT_EQ(form->btnEdit->isEnabled(), c.edit);
        EXPECT_EQ(form->btnReset->isEnabled(), c.reset);
    }
    // Without a definition there is nothing to preview or design, even if the last case had left
    // the buttons enabled.
    form->SetRootObject(nullptr);
    EXPECT_FALSE(form->btnShow->isEnabled());
    EXPECT_FALSE(form->btnEdit->isEnabled());
}

TEST_F(BerichtForms, OriginalzustandAsksAndOnJaDropsTheStoredLayout) {
    // The rest of the test needs a report behind this name, so it stops here if there is none.
    ASSERT_TRUE(IsReportRegistered("RBPROJEKTSUM"));
    auto* definition = r.space.New<TBerichtRb>("BerichtRb");
    definition->InternalNameMember()->SetAsString("RBPROJEKTSUM");
    definition->reportDefMember()->SetStringRepresentation(1, WriteLayoutText(*DefaultDesignableLayout()));
    std::unique_ptr<TfrmBerichtRb> form(TfrmBase::Create<TfrmBerichtRb>());
    form->SetRootObject(definition);
    ASSERT_TRUE(form->btnReset->isEnabled());
    TIntReport* before = form->ReportObject();
    ASSERT_NE(before, nullptr);
    // The form's own use is the only one counted at this point.
    EXPECT_EQ(before->UseCount, 1);

    std::string question;
    bool yes = false;
    // Captures "yes" by reference, so one hook answers Nein to the first click and Ja to the
    // second.
    TfrmBerichtRb::Confirm() = [&](QWidget*, const std::string& text) {
        question = text;
        return yes;
    };
    QTest::mouseClick(form->btnReset, Qt::LeftButton);
    EXPECT_EQ(question, TfrmBerichtRb::kResetQuestion);
    EXPECT_FALSE(definition->reportDefMember()->IsNull()) << "Nein keeps the layout";
    yes = true;
    QTest::mouseClick(form->btnReset, Qt::LeftButton);
    EXPECT_TRUE(definition->reportDefMember()->IsNull());
    // The root object is not set again in between: the form itself has to update the button once
    // the layout is gone.
    EXPECT_FALSE(form->btnReset->isEnabled());
}

TEST_F(BerichtForms, QuelltextShowsTheStoredLayoutText) {
    auto* definition = r.space.New<TBerichtRb>("BerichtRb");
    const std::string text = WriteLayoutText(*DefaultDesignableLayout());
    definition->reportDefMember()->SetStringRepresentation(1, text);
    std::unique_ptr<TfrmBerichtRb> form(TfrmBase::Create<TfrmBerichtRb>());
    form->SetRootObject(definition);
    std::string shown;
    bool readOnly = false;
    // Has to be prepared before btnSourceClick, which shows the window modally. The text is copied
    // out before the window closes. If the memo is missing, the window still closes, and the empty
    // "shown" and the false "readOnly" make the checks fail.
    WhenModal([&](QWidget& window) {
        if (auto* memo = window.findChild<QPlainTextEdit*>("memQuelltext")) {
            shown = memo->toPlainText().toStdString();
            readOnly = memo->isReadOnly();
        }
        window.close();
    });
    form->btnSourceClick();
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(readOnly);
}

TEST_F(BerichtForms, BearbeitenOpensTheDesignerForDesignAndDropsTheReportAfterwards) {
    auto* definition = r.space.New<TBerichtRb>("BerichtRb");
    std::unique_ptr<TfrmBerichtRb> form(TfrmBase::Create<TfrmBerichtRb>());
    form->SetRootObject(definition);
    bool opened = false;
    bool designing = false;
    // Takes the designer's place and notes Designing() during the call, because the form must be
    // back out of that state when the click returns.
    SetReportDesigner([&](TrepXonKern& designed) {
        opened = designed.IsDesignable();
        designing = form->Designing();
        // The designer saves a changed layout into the definition.
        auto& designable = dynamic_cast<TrbQorBase&>(designed);
        designable.GetReport().Name = "Geändert";
        designable.SaveLayout(definition);
    });
    QTest::mouseClick(form->btnEdit, Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(designing);
    EXPECT_FALSE(form->Designing());
    // The next report object loads the new layout.
    TIntReport* report = form->ReportObject();
    ASSERT_NE(report, nullptr);
    // The changed name can only come from the definition: the designed report was dropped, and
    // this one was built from the saved layout. The cast to a reference throws if the form is of
    // another kind.
    EXPECT_EQ(dynamic_cast<TrbQorBase&>(*report->ReportForm).GetReport().Name, "Geändert");
}

TEST_F(BerichtForms, TheJargonListShowsAlleForNoneAndOkWritesWhatWasChosen) {
    auto* jargon = r.space.New<TAuswahlProperty>("AuswahlProperty");
    jargon->PropertyNameMember()->SetAsString("Jargon");
    // The quotes keep the comma inside "Aufträge, intern" from splitting it, so the list has three
    // entries, and "<alle>" in front makes four.
    jargon->AuswahllisteMember()->SetAsString("Projekte,Mandate,\"Aufträge, intern\"");
    EXPECT_EQ(JargonEntries(), (std::vector<std::string>{"<alle>", "Projekte", "Mandate", "Aufträge, intern"}));

    auto* document = r.space.New<TBerichtWordDoc>("BerichtWordDoc");
    struct Case {
        bool null;
        int jargon;
        int shown;
        int chosen;
        bool ok;
        bool storedNull;
        int stored;
    };
    // A stored number is one less than its place in the list, because "<alle>" takes place 0.
    // Jargon 1 is shown at 2, and choosing place 2 stores 1. In the second row the last number is
    // not read, since null is expected.
    const Case cases[] = {
        {true, 0, 0, 2, true, false, 1},    // <alle> shown; Mandate chosen
        {false, 1, 2, 0, true, true, 0},    // Mandate shown; <alle> stores null
        {false, 2, 3, 1, false, false, 2},  // Abbrechen keeps the jargon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        if (c.null) document->JargonMember()->SetToNull();
        else document->JargonMember()->SetAsInteger(c.jargon);
        TfrmBerichtWordDoc dialog;
        dialog.SetDocument(document);
        ASSERT_EQ(dialog.cmbJargon->count(), 4);
        EXPECT_EQ(dialog.cmbJargon->currentIndex(), c.shown);
        dialog.cmbJargon->setCurrentIndex(c.chosen);
        // ApplyChanges is what OK does; leaving it out plays the part of Abbrechen.
        if (c.ok) dialog.ApplyChanges();
        EXPECT_EQ(document->JargonMember()->IsNull(), c.storedNull);
        if (!c.storedNull) {
            EXPECT_EQ(document->JargonMember()->GetAsInteger(), c.stored);
        }
    }
    EXPECT_EQ(TfrmBerichtWordDoc().windowTitle().toStdString(), "Vorlagendokument für Bericht");
}

TEST_F(BerichtForms, TheTemplateEllipsisStartsInTheTemplateFolderAndStoresTheShortPathOnOk) {
    // Set without a final slash, while the chooser is expected to receive "/srv/vorlagen/" as its
    // start folder.
    SetStringSetting(r.space.System(), "GlobalWordTemplatePath", "/srv/vorlagen");
    auto* document = r.space.New<TBerichtWordDoc>("BerichtWordDoc");
    document->DocPfadMember()->SetAsString("Alt");
    std::string folder;
    TfrmBerichtWordDoc::ChooseTemplate() = [&](QWidget*, const std::string& start, const std::string&) {
        folder = start;
        return std::string("/srv/vorlagen/Briefe/Offerte.dotx");
    };
    {
        TfrmBerichtWordDoc dialog;
        dialog.SetDocument(document);
        dialog.show();
        Display();
        EXPECT_EQ(dialog.edtVorlage->Text(), "Alt");
        dialog.edtVorlageButtonClick();
        EXPECT_EQ(folder, "/srv/vorlagen/");
        // The edit shows the path already shortened: the full path from the hook has lost the
        // template folder and ".dotx".
        EXPECT_EQ(dialog.edtVorlage->Text(), "Briefe/Offerte");
        // Not written before OK.
        EXPECT_EQ(document->DocPfadMember()->GetAsString(), "Alt");
    }
    // The first dialog has been destroyed by now, so this also covers a write made on closing.
    EXPECT_EQ(document->DocPfadMember()->GetAsString(), "Alt") << "closed without OK";
    TfrmBerichtWordDoc dialog;
    dialog.SetDocument(document);
    dialog.show();
    Display();
    dialog.edtVorlageButtonClick();
    dialog.ApplyChanges();
    EXPECT_EQ(document->DocPfadMember()->GetAsString(), "Briefe/Offerte");
}

}  // namespace
}  // namespace kalmor::test
