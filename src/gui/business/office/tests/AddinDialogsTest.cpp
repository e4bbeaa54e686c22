// The dialogs an office add-in opens by name: the checks of the argument
// keys, the search on the database (typed text bound, "%", "_" and quotes
// searched for themselves), the preselection, the proposed document path,
// OK's refusals, the recipients and attachments of an e-mail, the save
// dialog, the file-open component, and "DocumentImport" opened through the
// program's automation socket with hostile keys; pictures of each dialog
// under xvfb-run (AddinDialogsScreenshot).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "automation/rpc/DialogArgumentText.h"
#include "base/Text.h"
#include "automation/rpc/KalmorApp.h"
#include "automation/rpc/KernComAdapterFactory.h"
#include "automation/rpc/KernComRpc.h"
#include "automation/tests/RpcTestClient.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectInterface.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "business/users/RightKinds.h"
#include "foundation/AbstractGui.h"
#include "gui/business/office/AddinRules.h"
#include "gui/business/office/dlgDokumentImport.h"
#include "gui/business/office/dlgPrepareEmail.h"
#include "gui/business/office/dlgSaveDocument.h"
#include "gui/business/office/xonOpenDialog.h"
#include "gui/controls/KernGridView.h"
#include "gui/models/KernGridModel.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/FormsEnvironment.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "testing/foundation/ScopedEnv.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace addin_dialogs_test {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The id as decimal text, the form in which the tests pass "preselection" and compare
// "resultlist".
std::string IdOf(TKernObject* object) { return std::to_string(object->GetId()->AsInteger()); }

// The texts from top to bottom, so comparisons with the result also check the order of the items.
std::vector<std::string> Texts(const QListWidget& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.item(i)->text().toStdString());
    return texts;
}

// What a bound grid shows in a column once the display queue has run.
std::vector<std::string> Column(TKernObjectGrid& grid, int column) {
    grid.window()->show();
    // Handling one round of events may post further ones, so several rounds run before the model
    // is read. The window has to be shown first, which later mouse clicks in the grid also rely
    // on.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    TKernList* list = grid.Grid().GetKernList();
    TKernGridModel& model = grid.View().Model();
    std::vector<std::string> texts;
    // The rows are counted in the bound list but their texts come from the grid's model. A grid
    // without a list gives an empty vector.
    for (int row = 0; list && row < list->Count(); ++row)
        texts.push_back(model.index(row, column).data().toString().toStdString());
    return texts;
}


// Runs each add-in dialog through the step instead of the user.
class ScopedRunner {
public:
    // The runner is one setting for the whole program, so a dialog opened through a proxy ends up
    // in this step. The step's return value stands for the dialog's result code.
    explicit ScopedRunner(std::function<int(QDialog&)> step) { AddinDialogRunner() = std::move(step); }
    // Clears the runner and does not bring back an earlier one. Where two stand in one scope, the
    // later one takes effect for as long as both live.
    ~ScopedRunner() { AddinDialogRunner() = nullptr; }
};

// Gives each test a logged-in user, the registered dialogs and helpers that create objects. The
// search reads the database, so a test calls UpdateDatabase after creating objects and before it
// searches; otherwise the new objects are not there to be found.
class AddinDialogs : public StoredBusinessTest {
protected:
    // The space made by the base class is closed first, then the evaluator is registered and a new
    // space opened on the same database file. Rights answer true for everything here; a test that
    // needs a refusal sets its own answer afterwards.
    void SetUp() override {
        StoredBusinessTest::SetUp();
        // The user may read and write everything; the space evaluates its
        // expressions (the bound grids) in the object language.
        space_.reset();
        TKernOcl::RegisterAsSystemEvaluator();
        space_ = std::make_unique<BusinessSpace>(SharedBusinessDatabase().File(), false, AnsweredUserInstaller());
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
        user_ = LogIn(*space_);
        forms_ = std::make_unique<FormsEnvironment>();
        RegisterBusinessDialogs();
    }
    // The runner is cleared even when a test set it without ScopedRunner. The forms go before the
    // base class closes the space they work on.
    void TearDown() override {
        AddinDialogRunner() = nullptr;
        forms_.reset();
        StoredBusinessTest::TearDown();
    }
    // Active unless told otherwise, because the searches leave out inactive projects by default.
    TProjekt* Projekt(const std::string& code, const std::string& beschrieb, bool aktiv = true) {
        auto* p = New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->BeschriebMember()->SetAsString(beschrieb);
        p->AktivMember()->SetAsBoolean(aktiv);
        return p;
    }
    // An empty e-mail leaves the member untouched, which gives the tests an entry without a
    // standard address.
    TFirma* Firma(const std::string& name, const std::string& email = "") {
        auto* f = New<TFirma>("Firma");
        f->NameMember()->SetAsString(name);
        f->AktivMember()->SetAsBoolean(true);
        if (!email.empty()) f->StandardEMailMember()->SetAsString(email);
        return f;
    }
    // Builds the key store a caller would pass. The tests keep the pointer and read the answers
    // from the same object after the dialog has run.
    static InterfacePtr<TDialogValues> Values(std::vector<std::pair<std::string, Variant>> items) {
        InterfacePtr<TDialogValues> values(new TDialogValues);
        for (auto& [key, value] : items) values->SetItem(key, value);
        return values;
    }
    // Opens the dialog by name as a caller does, so the name must have been registered, which
    // SetUp sees to. The cast to IDialogValues first picks the interface that is then wrapped in
    // the Variant.
    static bool Run(const char* dialog, const InterfacePtr<TDialogValues>& values) {
        return TRegisteredDialogs::Instance().Find(dialog)->Execute(
            Variant(InterfacePtr<IInterface>(static_cast<IDialogValues*>(values.get()))));
    }

    TProjektbearbeiter* user_ = nullptr;
    std::unique_ptr<FormsEnvironment> forms_;
    TestDir dir_;
};

// ---- the argument keys

TEST_F(AddinDialogs, EveryArgumentKeyIsBoundedAndADocumentNameIsOneFileNameOnly) {
    struct Case {
        Variant filename;
        bool passes;
    };
    // An empty name passes, since a caller may leave the name to the user. Names with a directory
    // part, "..", a line break or too many characters throw, and so does a value that is no text,
    // such as the number 7.
    const Case names[] = {
        {Variant(std::string("Offerte 2026.docx")), true},
        {Variant(std::string("")), true},
        {Variant(std::string("../../etc/passwd")), false},
        {Variant(std::string("/etc/passwd")), false},
        {Variant(std::string("..")), false},
        {Variant(std::string("sub\\x.doc")), false},
        {Variant(std::string("Brief\n.doc")), false},
        {Variant(std::string(256, 'a')), false},
        {Variant(std::string(1024 * 1024, 'a')), false},
        {Variant(int32_t{7}), false},
    };
    for (const Case& c : names) {
        // The key is stored as "FileName" and read as "filename", so each case also shows that
        // upper and lower case do not matter in keys.
        auto values = Values({{"FileName", c.filename}});
        // The trace is cut to 40 characters, or the case with 1048576 characters would flood the
        // output of a failed run.
        SCOPED_TRACE(c.filename.AsString().substr(0, 40));
        if (c.passes) {
            EXPECT_NO_THROW(addin::CheckedDocumentName(addin::TextKey(*values, "filename", addin::kMaxNameLength)));
        } else {
            EXPECT_THROW(addin::CheckedDocumentName(addin::TextKey(*values, "filename", addin::kMaxNameLength)),
                         std::exception);
        }
    }
    // nullptr marks a folder that has to be refused. "Mail/2026/" only loses its last slash, while
    // "a/../../b" climbs above its start after one step down and throws.
    const std::pair<const char*, const char*> folders[] = {{"Mail", "Mail"}, {"Mail/2026/", "Mail/2026"},
                                                           {"../x", nullptr}, {"a/../../b", nullptr},
                                                           {"/etc", nullptr}, {"a\nb", nullptr}};
    for (const auto& [typed, normalised] : folders) {
        SCOPED_TRACE(typed);
        if (normalised) {
            EXPECT_EQ(addin::CheckedSubFolder(typed), normalised);
        } else {
            EXPECT_THROW(addin::CheckedSubFolder(typed), std::exception);
        }
    }
    // A flag may come as a Boolean, as text or as a whole number: "false" reads as false and -1 as
    // true. Text that is neither throws instead of falling back to the default.
    auto flags = Values({{"a", Variant(true)}, {"b", Variant(std::string("false"))}, {"c", Variant(int32_t{-1})},
                         {"d", Variant(std::string("vielleicht"))}});
    // The default passed is the opposite of the expected answer for the three keys that exist, so
    // a lookup that missed the key would fail the test. The absent key then has to give the
    // default itself.
    EXPECT_TRUE(addin::BoolKey(*flags, "A", false));
    EXPECT_FALSE(addin::BoolKey(*flags, "b", true));
    EXPECT_TRUE(addin::BoolKey(*flags, "c", false));
    EXPECT_TRUE(addin::BoolKey(*flags, "absent", true));
    EXPECT_THROW(addin::BoolKey(*flags, "d", false), std::exception);
}

// The check looks at where a name leads on disk and not only at its spelling, so real links are
// made in a temporary folder.
TEST_F(AddinDialogs, TheFileAnsweredStaysInTheDocumentFolderAlsoThroughASymbolicLink) {
    const fs::path docs = dir_.File("docs");
    fs::create_directories(docs / "inner");
    std::ofstream(docs / "inner" / "real.doc") << "x";
    fs::create_symlink("/etc/passwd", docs / "out.doc");
    fs::create_symlink(docs / "inner" / "real.doc", docs / "in.doc");
    // The file need not exist yet, and the folder's trailing slash is not doubled in the answer.
    EXPECT_EQ(addin::DocumentFileInFolder(docs.string() + "/", "neu.doc"), docs.string() + "/neu.doc");
    EXPECT_THROW(addin::DocumentFileInFolder(docs.string(), "out.doc"), std::exception);
    // This name would lead back into the same folder, yet it is refused because it carries a
    // directory part.
    EXPECT_THROW(addin::DocumentFileInFolder(docs.string(), "../docs/neu.doc"), std::exception);
    // A link to a file in a sub-folder leads out of the folder itself too.
    EXPECT_THROW(addin::DocumentFileInFolder(docs.string(), "in.doc"), std::exception);
    // A folder that is itself a link is the folder the link names.
    fs::create_symlink(docs, dir_.File("docslink"));
    // The answer keeps the folder as it was given, with the link's name and not the target's.
    EXPECT_EQ(addin::DocumentFileInFolder(dir_.File("docslink"), "neu.doc"), dir_.File("docslink") + "/neu.doc");
}

// ---- the e-mail texts

TEST_F(AddinDialogs, RecipientsSplitOutsideQuotesAndAttachmentsAreTheSamePathOnlyWhenWhole) {
    struct Case {
        const char* text;
        std::vector<std::string> addresses;
    };
    // Commas and blanks separate addresses, but not inside quotes, so the quoted name with its
    // comma stays one recipient. Separators alone give an empty list and not empty entries.
    const Case cases[] = {
        {"a@x.ch,b@y.ch", {"a@x.ch", "b@y.ch"}},
        {"a@x.ch b@y.ch", {"a@x.ch", "b@y.ch"}},
        {"\"Muster, Hans\" <h@x.ch>, b@y.ch", {"\"Muster, Hans\" <h@x.ch>", "b@y.ch"}},
        {" , ,", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(addin::SplitAddresses(c.text), c.addresses) << c.text;
    // "/d/a.doc" is the beginning of "/d/a.docx". A comparison by substring would take it for
    // listed and drop the second file.
    const std::vector<std::string> paths{"/d/a.docx"};
    EXPECT_FALSE(addin::IsListed(paths, "/d/a.doc"));
    EXPECT_TRUE(addin::IsListed(paths, "/d/a.docx"));
    // Paths with a blank or a comma are put in quotes, as they could not be told apart in the
    // joined text; a plain path stays bare.
    EXPECT_EQ(addin::AttachmentText({"/d/a.doc", "/d/Offerte 1.doc", "/d/x,y.doc"}),
              "/d/a.doc,\"/d/Offerte 1.doc\",\"/d/x,y.doc\"");
    // The comparison ignores case. "/P/Mail/2026" lies below the proposal "/p/mail", so it is kept
    // and the flag stays true; "/elsewhere" does not, so the proposal replaces it and the flag
    // turns false.
    bool byUser = true;
    EXPECT_EQ(addin::FollowProposal("/P/Mail/2026", "/p/mail", byUser), "/P/Mail/2026");
    EXPECT_TRUE(byUser);
    EXPECT_EQ(addin::FollowProposal("/elsewhere", "/P/Mail", byUser), "/P/Mail");
    EXPECT_FALSE(byUser);
}

// ---- the search on the database

TEST_F(AddinDialogs, TheSearchFindsQuotesPercentAndUnderscoreAsTypedAndInactiveOnlyWhenAsked) {
    // The projects come in pairs that differ where a wildcard would match. With "%" and "_" taken
    // as wildcards, "10%" would also find AD-3 and "Keller_" also AD-5. AD-6 is the inactive
    // partner of AD-1.
    Projekt("AD-1", "O'Brien Umbau");
    Projekt("AD-2", "Rabatt 10% Dach");
    Projekt("AD-3", "Rabatt 10x Dach");
    Projekt("AD-4", "Keller_A");
    Projekt("AD-5", "KellerBA");
    Projekt("AD-6", "O'Brien alt", false);
    GetUpdateDbTracker().UpdateDatabase();
    TdlgDokumentImport dialog(space_->System());
    std::vector<std::string> infos;
    // The messages are collected; a real message box would wait for a user and block the test.
    dialog.ShowInfo = [&infos](const std::string&, const std::string& text) { infos.push_back(text); };
    dialog.chkInaktive->setChecked(false);
    struct Case {
        const char* typed;
        bool inactive;
        std::vector<std::string> codes;
    };
    // The first two cases differ in case and in the inactive flag. The last one would match every
    // project if its quotes ended the literal; searched as text it finds nothing.
    const Case cases[] = {
        {"o'brien", false, {"AD-1"}},
        {"O'Brien", true, {"AD-1", "AD-6"}},
        {"10%", false, {"AD-2"}},
        {"Keller_", false, {"AD-4"}},
        {"' or '1'='1", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialog.chkInaktive->setChecked(c.inactive);
        dialog.edtSearch->setText(QString::fromStdString(c.typed));
        dialog.btnSearch->click();
        // The order counts as well: AD-1 is expected before AD-6.
        EXPECT_EQ(Column(*dialog.grdProjekte, 0), c.codes);
    }
    EXPECT_TRUE(infos.empty());
    // Blanks alone count as no search term and bring the message instead of a search for
    // everything.
    dialog.edtSearch->setText("   ");
    dialog.btnSearchClick();
    EXPECT_EQ(infos, std::vector<std::string>{"Bitte geben Sie einen Suchbegriff an."});

    // The space key in the grid takes the current row into the selection;
    // "<" on an empty selection does nothing.
    dialog.btnDeselectClick();
    dialog.edtSearch->setText("Rabatt");
    dialog.btnSearchClick();
    ASSERT_EQ(Column(*dialog.grdProjekte, 0).size(), 2u);
    // "Rabatt" finds AD-2 and AD-3, so row 1 is AD-3. Moving the cursor off the first row shows
    // that the key takes the current row and not simply the first.
    dialog.hdlSQL.SetCurrentIndex(1);
    QTest::keyClick(&dialog.grdProjekte->View(), Qt::Key_Space);
    EXPECT_EQ(Texts(*dialog.lstSelected).size(), 1u);
    ASSERT_EQ(dialog.Selection().size(), 1u);
    EXPECT_EQ(static_cast<TProjekt*>(dialog.Selection()[0])->CodeMember()->GetAsString(), "AD-3");
}

// A member the user may not read shows in the grids as the renderers show
// it; an e-mail address the user may not read never becomes a recipient.
TEST_F(AddinDialogs, WhatTheUserMayNotReadShowsAsTheUnreadableMarkNeverAsTheValue) {
    // The three objects cover a project with no readable member, a project with one unreadable
    // member and an address whose e-mail and addition are unreadable.
    TProjekt* hidden = Projekt("RR-1", "Geheim Umbau");
    TProjekt* partly = Projekt("RR-2", "Geheim Dach");
    partly->BetreffendMember()->SetAsString("Dach");
    TFirma* firma = Firma("Geheim AG", "geheim@x.ch");
    firma->ZusatzMember()->SetAsString("Tresorbau");
    GetUpdateDbTracker().UpdateDatabase();
    // Replaces the answer from SetUp after the objects were written. Anything but reading a member
    // stays allowed, so the objects can still be found and loaded and the refusal shows in their
    // values alone.
    SetAnsweredRights([=](TProjektbearbeiter*, int kind, TClass, TKernObject* object, const std::string& member, bool) {
        if (kind != kRightRead || member.empty()) return true;
        if (object == hidden) return false;
        if (object == partly) return !text::SameText(member, "beschrieb");
        return !(object == firma && (text::SameText(member, "standardemail") || text::SameText(member, "zusatz")));
    });
    TdlgPrepareEmail dialog(space_->System());
    std::vector<std::string> infos;
    dialog.ShowInfo = [&infos](const std::string&, const std::string& text) { infos.push_back(text); };
    dialog.rdoProjekte->setChecked(true);
    dialog.edtSearch->setText("Geheim");
    dialog.btnSearchClick();
    // The rows stay in the result, because the search matched them in the database; the rights
    // take effect when a value is shown. The second project keeps its code and shows the mark for
    // its description.
    EXPECT_EQ(Column(*dialog.grdProjekte, 0), (std::vector<std::string>{"####", "RR-2"}));
    EXPECT_EQ(Column(*dialog.grdProjekte, 1), (std::vector<std::string>{"####", "####"}));
    EXPECT_EQ(Column(*dialog.grdProjekte, 2), (std::vector<std::string>{"####", "Dach"}));

    dialog.rdoAdressen->setChecked(true);
    // The search text stays in the field when the kind changes, so the same word now looks among
    // the addresses.
    dialog.btnSearchClick();
    ASSERT_EQ(Column(*dialog.grdAdressen, 0), std::vector<std::string>{"Geheim AG"});
    EXPECT_EQ(Column(*dialog.grdAdressen, 1), std::vector<std::string>{"####"});
    // The unreadable e-mail is treated like a missing one: the box stays empty, the mark does not
    // get into it, and the user reads the usual message.
    dialog.btnAn->click();
    EXPECT_TRUE(Texts(*dialog.lbAn).empty());
    EXPECT_EQ(infos, std::vector<std::string>{"Der ausgewählte Adresseintrag besitzt keine Standard E-Mail Adresse."});
}

TEST_F(AddinDialogs, UsedProjectsAreThoseWithAnActivityOfTheAddressInTheLastTwelveMonths) {
    // With the clock on 15 June 2026 the twelve months reach back to 15 June 2025. The activity of
    // 10 January 2026 lies inside, that of 1 June 2025 two weeks outside.
    PinClock(EncodeDate(2026, 6, 15));
    TFirma* firma = Firma("Used Ltd");
    TProjekt* recent = Projekt("UP-1", "recent");
    TProjekt* old = Projekt("UP-2", "old");
    for (auto [projekt, date] : {std::pair{recent, EncodeDate(2026, 1, 10)}, std::pair{old, EncodeDate(2025, 6, 1)}}) {
        auto* a = New<TAktivitaet>("Aktivitaet");
        a->SetprojektObject(projekt);
        a->SetadresseintragObject(firma);
        a->DatumMember()->SetAsDateTime(date);
    }
    // This project has no activity with the address entry and is linked through the sender's
    // e-mail alone. The apostrophe in it has to reach the query as part of the text.
    TProjekt* mailed = Projekt("UP-3", "mailed");
    auto* mail = New<TAktivitaet>("Aktivitaet");
    mail->SetprojektObject(mailed);
    mail->EmailSenderMember()->SetAsString("o'neil@x.ch");
    mail->DatumMember()->SetAsDateTime(EncodeDate(2026, 5, 1));
    GetUpdateDbTracker().UpdateDatabase();
    TdlgDokumentImport dialog(space_->System());
    EXPECT_TRUE(dialog.UsedProjectList().empty()) << "no e-mail, no address: nothing used";
    dialog.SetSenderEmail("o'neil@x.ch");
    EXPECT_EQ(dialog.UsedProjectList(), std::vector<TKernObject*>{mailed});
    // The sender is cleared so that the address entry alone decides; the project found by e-mail
    // must drop out again.
    dialog.SetSenderEmail("");
    dialog.AddToSelection(firma);
    EXPECT_EQ(dialog.UsedProjectList(), std::vector<TKernObject*>{recent});
    std::vector<std::string> top;
    // The tree gets its own top-level group for these projects as soon as there is one.
    for (int i = 0; i < dialog.TreeView->topLevelItemCount(); ++i)
        top.push_back(dialog.TreeView->topLevelItem(i)->text(0).toStdString());
    EXPECT_NE(std::find(top.begin(), top.end(), "verwendete Projekte"), top.end());
    // From 1 March 2027 the limit is 1 March 2026, which leaves out the activity of 10 January
    // 2026 too. The address is removed and added again so that the list is worked out with the new
    // date.
    PinClock(EncodeDate(2027, 3, 1));
    dialog.RemoveFromSelection(firma);
    dialog.AddToSelection(firma);
    EXPECT_TRUE(dialog.UsedProjectList().empty()) << "a year later neither is used";
    // Ends the pinned clock, which would otherwise carry over into later tests of the same
    // process.
    SetClock(nullptr);
}

// The projects hang on the company and not on the contact, so the dialog has to go from the
// selected contact to its company first. No search runs here, so nothing needs writing to the
// database.
TEST_F(AddinDialogs, AContactShowsTheActiveProjectsOfItsCompanyAsCustomer) {
    TFirma* firma = Firma("Kunde AG");
    auto* kontakt = New<TKontakt>("Kontakt");
    kontakt->NameMember()->SetAsString("Brunner");
    kontakt->SetFirmaObject(firma);
    TProjekt* active = Projekt("KP-1", "active");
    TProjekt* inactive = Projekt("KP-2", "inactive", false);
    active->SetKundeObject(firma);
    inactive->SetKundeObject(firma);
    // Created before the dialog, because the tree takes its images from the instance that Icons()
    // returns while it is built.
    TdmIcons icons;
    TdlgDokumentImport dialog(space_->System());
    dialog.AddToSelection(kontakt);
    QTreeWidgetItem* customers = nullptr;
    // The group is looked up by its caption, as its place among the top-level nodes depends on
    // which other groups have entries.
    for (int i = 0; i < dialog.TreeView->topLevelItemCount(); ++i)
        if (dialog.TreeView->topLevelItem(i)->text(0) == "Projekte als Kunde") customers = dialog.TreeView->topLevelItem(i);
    ASSERT_NE(customers, nullptr);
    // The group shows the program's projects image.
    ASSERT_EQ(Icons(), &icons);
    // QIcon has no comparison, so both icons are drawn at the same size and compared as images.
    // The null check comes first, or two empty images would count as equal.
    const QImage shown = customers->icon(0).pixmap(17, 17).toImage();
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown, IconByIndex(6).pixmap(17, 17).toImage());
    // The single child is KP-1; KP-2 has the same customer but is inactive.
    ASSERT_EQ(customers->childCount(), 1);
    EXPECT_EQ(customers->child(0)->text(0).toStdString(), active->GetStringRepresentation(1));
    // The tree's project goes into the selection by the space key; a group
    // node does not.
    dialog.PageControl->setCurrentIndex(1);
    dialog.TreeView->setCurrentItem(customers);
    QTest::keyClick(dialog.TreeView, Qt::Key_Space);
    EXPECT_EQ(dialog.Selection(), std::vector<TKernObject*>{kontakt});
    dialog.TreeView->setCurrentItem(customers->child(0));
    QTest::keyClick(dialog.TreeView, Qt::Key_Space);
    EXPECT_EQ(dialog.Selection(), (std::vector<TKernObject*>{kontakt, active}));
}

// ---- DocumentImport

TEST_F(AddinDialogs, APreselectedFolderAndProjectPreselectOnlyTheProjectOnTheTreeTab) {
    TProjekt* projekt = Projekt("PS-1", "Preselected");
    auto* ordner = New<TOrdner>("Ordner");
    GetUpdateDbTracker().UpdateDatabase();
    std::vector<TKernObject*> selected;
    // Starts at a value no tab has, so the later check also fails if the step never ran.
    int tab = -1;
    // The step notes what the dialog shows when it opens and then cancels, so this test sees the
    // preselection alone.
    ScopedRunner runner([&](QDialog& d) {
        auto& dialog = static_cast<TdlgDokumentImport&>(d);
        selected = dialog.Selection();
        tab = dialog.PageControl->currentIndex();
        return int(QDialog::Rejected);
    });
    // The list holds a folder's id, a blank before the project's id and an "x" that is no id. The
    // two entries that do not fit are passed over without an error and the project is still taken.
    auto values = Values({{"preselection", Variant(IdOf(ordner) + ", " + IdOf(projekt) + ",x")}});
    EXPECT_FALSE(Run("DocumentImport", values));
    EXPECT_EQ(selected, std::vector<TKernObject*>{projekt});
    EXPECT_EQ(tab, 1);
    EXPECT_FALSE(values->Exists("resultlist")) << "cancel writes nothing";
}

TEST_F(AddinDialogs, TheMailSubFolderFollowsTheProjectPathAndOkAnswersTheFileInIt) {
    const std::string p = dir_.File("P");
    // The sub-folder exists beforehand, so OK has no reason to ask whether to create it.
    fs::create_directories(p + "/Mail");
    TProjekt* projekt = Projekt("EM-1", "Mail project");
    projekt->SetDokPfad(p);
    GetUpdateDbTracker().UpdateDatabase();
    std::string shown;
    // Presses the real OK and returns the dialog's own result. A refusal would come back as not
    // accepted and fail the test.
    ScopedRunner runner([&](QDialog& d) {
        auto& dialog = static_cast<TdlgDokumentImport&>(d);
        shown = dialog.edtDokpfad->text().toStdString();
        dialog.btnOKClick();
        return dialog.result();
    });
    // "queryacttype" is false and "querymovefile" is absent, so both parts of the dialog stay
    // hidden; the checks below show what each of them then answers.
    auto values = Values({{"filename", Variant(std::string("Anfrage.msg"))},
                          {"betreff", Variant(std::string("Anfrage"))},
                          {"emailordner", Variant(std::string("Mail"))},
                          {"queryacttype", Variant(false)},
                          {"preselection", Variant(IdOf(projekt))}});
    ASSERT_TRUE(Run("DocumentImport", values));
    // The path shown is the project's folder with "Mail" appended, and the answered file lies in
    // that path and not in the project folder itself.
    EXPECT_EQ(shown, projekt->DokPfadMember()->GetAsString() + "/Mail");
    EXPECT_EQ(values->Item("filename").AsString(), projekt->DokPfadMember()->GetAsString() + "/Mail/Anfrage.msg");
    EXPECT_EQ(values->Item("betreff").AsString(), "Anfrage");
    EXPECT_EQ(values->Item("acttype").AsString(), "") << "the hidden activity type answers empty";
    EXPECT_FALSE(values->Exists("movefile")) << "the copy/move panel was hidden";
    EXPECT_EQ(values->Item("resultlist").AsString(), IdOf(projekt));
}

TEST_F(AddinDialogs, OkRefusesWithoutTheRequiredProjectAndAsksBeforeCreatingAMissingFolder) {
    TFirma* firma = Firma("Only Address");
    // The folder is named but not created, which is what leads to the question later on.
    firma->SetDokPfad(dir_.File("missing"));
    TdlgDokumentImport dialog(space_->System());
    std::vector<std::string> infos;
    dialog.ShowInfo = [&infos](const std::string&, const std::string& text) { infos.push_back(text); };
    std::vector<std::string> questions;
    bool answer = false;
    // The question is answered from a variable captured by reference, so the test can change the
    // answer between two clicks on the same dialog.
    dialog.AskYesNo = [&](const std::string&, const std::string& text) {
        questions.push_back(text);
        return answer;
    };
    // Three clicks take three ways out: nothing selected gives the first message, an address
    // without the required project the second, and once the requirement is lifted the click gets
    // as far as the question about the folder.
    dialog.btnOKClick();
    dialog.SetProjectRequired(true);
    dialog.AddToSelection(firma);
    dialog.btnOKClick();
    dialog.SetProjectRequired(false);
    dialog.btnOKClick();
    EXPECT_EQ(infos, (std::vector<std::string>{"Bitte wählen Sie mindestens ein Projekt oder eine Adresse aus.",
                                               "Bitte wählen Sie mindestens ein Projekt aus."}));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("existiert noch nicht.\nMöchten Sie dieses Verzeichnis erstellen?"), std::string::npos);
    // A dialog that has not been finished reports Rejected as well, so this says that OK did not
    // accept; that the folder is still missing is checked separately.
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "No keeps the dialog open";
    EXPECT_FALSE(fs::exists(dir_.File("missing")));
    // The same click now creates the folder and accepts, with nothing else changed but the answer.
    answer = true;
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::is_directory(dir_.File("missing")));
}

// ---- PrepareEmail

TEST_F(AddinDialogs, TheSameFileChosenTwiceIsAttachedOnceAndRecipientsComeBackJoined) {
    const std::string p = dir_.File("Mails");
    fs::create_directories(p);
    for (const char* name : {"a.docx", "a.doc", "Offerte 1.pdf"}) std::ofstream(p + "/" + name) << "x";
    TProjekt* projekt = Projekt("PE-1", "E-Mail project");
    projekt->SetDokPfad(p);
    TFirma* firma = Firma("Mailer AG", "info@mailer.ch");
    TFirma* stumm = Firma("Stumm AG");
    GetUpdateDbTracker().UpdateDatabase();
    std::vector<std::string> infos;
    ScopedRunner runner([&](QDialog& d) {
        auto& dialog = static_cast<TdlgPrepareEmail&>(d);
        dialog.ShowInfo = [&infos](const std::string&, const std::string& text) { infos.push_back(text); };
        // The second choice repeats "a.docx" and adds "a.doc". The repeated file must be dropped
        // and the new one kept, although its path is the beginning of a listed one.
        std::vector<std::vector<std::string>> picks{{p + "/a.docx", p + "/Offerte 1.pdf"}, {p + "/a.docx", p + "/a.doc"}};
        size_t pick = 0;
        // Stands in for the file dialog and also checks how it was prepared: it starts in the
        // selected project's folder. Each call takes the next choice, so there must be as many
        // entries as calls.
        dialog.RunOpenDialog = [&](TXonOpenDialog& open) {
            EXPECT_EQ(open.Title, "Datei einfügen");
            EXPECT_EQ(open.InitialDir(), projekt->DokPfadMember()->GetAsString());
            open.Files = picks[pick++];
            return true;
        };
        dialog.btnDateiClick();
        dialog.btnDateiClick();
        // An address without e-mail cannot become a recipient.
        dialog.PageControl->setCurrentIndex(0);
        // This entry has no e-mail, so selecting it brings a message and neither a recipient nor a
        // selected object.
        dialog.edtSearch->setText("Stumm AG");
        dialog.btnSearchClick();
        dialog.btnSelectClick();
        dialog.edtSearch->setText("Mailer AG");
        dialog.btnSearchClick();
        // The button takes the current row of the search just made, so the entry need not be
        // selected first.
        dialog.btnCc->click();
        EXPECT_EQ(Texts(*dialog.lbCc), std::vector<std::string>{"info@mailer.ch"});
        // The entry joined the selection when it became a recipient, but it does not appear in
        // this list. The one line is the preselected project.
        EXPECT_TRUE(Texts(*dialog.lstSelected).size() == 1u) << "the list shows projects and phases only";
        return int(QDialog::Accepted);
    });
    // The Cc key is empty and the Bcc key is missing; both have to start with an empty box.
    auto values = Values({{"preselection", Variant(IdOf(projekt))},
                          {"preselTo", Variant(std::string("\"Muster, Hans\" <h@x.ch>, b@y.ch"))},
                          {"preselCc", Variant(std::string(""))}});
    ASSERT_TRUE(Run("PrepareEmail", values));
    // The text was split into two recipients and joined again, so the blank after the comma is
    // gone while the one inside the quotes stays.
    EXPECT_EQ(values->Item("resultTo").AsString(), "\"Muster, Hans\" <h@x.ch>,b@y.ch");
    EXPECT_EQ(values->Item("resultCc").AsString(), "info@mailer.ch");
    EXPECT_EQ(values->Item("resultBcc").AsString(), "");
    // Three files come from four picks, in the order in which they were chosen. The path with the
    // blank is quoted.
    EXPECT_EQ(values->Item("resultAttach").AsString(), p + "/a.docx,\"" + p + "/Offerte 1.pdf\"," + p + "/a.doc");
    EXPECT_EQ(values->Item("resultlist").AsString(), IdOf(projekt)) << "no address entries in the result";
    EXPECT_EQ(infos, std::vector<std::string>{"Der ausgewählte Adresseintrag besitzt keine Standard E-Mail Adresse."});
    (void)stumm;
    (void)firma;
}

// One entry stands behind two recipients. Dropping it from the selection with the first removal
// would lose its link to the mail that still goes to it.
TEST_F(AddinDialogs, AnAddressInAnAndCcStaysSelectedUntilTheLastBoxLetsItGo) {
    TFirma* firma = Firma("Twice AG", "twice@x.ch");
    GetUpdateDbTracker().UpdateDatabase();
    TdlgPrepareEmail dialog(space_->System());
    dialog.edtSearch->setText("Twice AG");
    dialog.btnSearchClick();
    dialog.btnAn->click();
    dialog.btnCc->click();
    dialog.lbAn->setCurrentRow(0);
    // The space key in a recipient box removes the current item, which is why the row is set
    // first.
    QTest::keyClick(dialog.lbAn, Qt::Key_Space);
    EXPECT_TRUE(Texts(*dialog.lbAn).empty());
    EXPECT_EQ(dialog.Selection(), std::vector<TKernObject*>{firma});
    dialog.lbCc->setCurrentRow(0);
    QTest::keyClick(dialog.lbCc, Qt::Key_Space);
    EXPECT_TRUE(dialog.Selection().empty());
    // The joined text has to follow the box, because the text is kept separately from the list.
    EXPECT_EQ(dialog.RecipientText(TdlgPrepareEmail::bxCc), "");
}

// ---- WordSaveDocument

TEST_F(AddinDialogs, SavingFindsOnlyActiveProjectsAndConfirmingWithoutAResultAnswersFalse) {
    TProjekt* projekt = Projekt("SV-1", "Save target");
    Projekt("SV-2", "Save target alt", false);
    projekt->SetDokPfad(dir_.File("save"));
    GetUpdateDbTracker().UpdateDatabase();
    // Accepts without searching. The dialog then has no current project, so the call must answer
    // false and write no result.
    ScopedRunner nothing([](QDialog&) { return int(QDialog::Accepted); });
    auto values = Values({{"filename", Variant(std::string("Brief.docx"))}});
    EXPECT_FALSE(Run("WordSaveDocument", values));
    EXPECT_FALSE(values->Exists("resultlist"));

    // Takes over from the first runner, which is still alive but no longer used.
    ScopedRunner found([](QDialog& d) {
        auto& dialog = static_cast<TdlgSaveDocument&>(d);
        dialog.edtSearch->setText("save target");
        dialog.btnSearchClick();
        // The lower-case term finds "Save target", and SV-2, which matches as well, is left out as
        // inactive.
        EXPECT_EQ(Column(*dialog.grdProjekte, 0), std::vector<std::string>{"SV-1"});
        return int(QDialog::Accepted);
    });
    // The same keys are used again. The first call wrote nothing, so "filename" is still the bare
    // name, and now it comes back with the project's folder in front.
    ASSERT_TRUE(Run("WordSaveDocument", values));
    EXPECT_EQ(values->Item("filename").AsString(), projekt->DokPfadMember()->GetAsString() + "/Brief.docx");
    EXPECT_EQ(values->Item("resultlist").AsString(), IdOf(projekt));
}

// ---- the file-open component

// The path follows the project the user clicks in the result grid.
TEST_F(AddinDialogs, TheSaveDialogShowsTheFolderOfTheProjectClicked) {
    TProjekt* first = Projekt("SP-1", "Pfad eins");
    TProjekt* second = Projekt("SP-2", "Pfad zwei");
    first->SetDokPfad(dir_.File("eins"));
    second->SetDokPfad(dir_.File("zwei"));
    GetUpdateDbTracker().UpdateDatabase();
    TdlgSaveDocument dialog(space_->System());
    dialog.edtSearch->setText("Pfad");
    dialog.btnSearchClick();
    ASSERT_EQ(Column(*dialog.grdProjekte, 0), (std::vector<std::string>{"SP-1", "SP-2"}));
    // The first hit is current right after the search, so its folder shows before any click.
    EXPECT_EQ(dialog.edtPfad->text().toStdString(), first->DokPfadMember()->GetAsString());
    TKernGridView& view = dialog.grdProjekte->View();
    // Item views take mouse events on their viewport, so the click goes there, to the middle of
    // the second row. The cell has a place on screen because Column has shown the window before.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.Model().index(1, 1)).center());
    EXPECT_EQ(dialog.CurrentProject(), second);
    EXPECT_EQ(dialog.edtPfad->text().toStdString(), second->DokPfadMember()->GetAsString());
}

// Covers the filter text, the start folder, a choice of several files and a refused choice, the
// last two with the dialog really running.
TEST_F(AddinDialogs, TheFileOpenDialogAnswersEveryChosenFileWithItsFullPath) {
    const std::string folder = dir_.File("open");
    fs::create_directories(folder);
    for (const char* name : {"eins.txt", "zwei.txt", "drei.txt"}) std::ofstream(folder + "/" + name) << "x";
    TXonOpenDialog open;
    // The text alternates between a description and its patterns. "*.*" becomes "*", since the
    // former would miss files without a dot, semicolons become blanks, and a last description
    // without patterns is passed on as it is.
    open.Filter = "Alle Dateien (*.*)|*.*|Texte|*.txt;*.csv|Ohne Muster";
    EXPECT_EQ(open.NameFilters(),
              (std::vector<std::string>{"Alle Dateien (*.*) (*)", "Texte (*.txt *.csv)", "Ohne Muster"}));
    // A trailing separator is dropped unless the folder is a root: "/" and "C:\" would name
    // something else without it.
    const std::pair<const char*, const char*> dirs[] = {{"/data/docs/", "/data/docs"}, {"/", "/"}, {"C:\\", "C:\\"},
                                                        {"C:\\Daten\\", "C:\\Daten"}};
    for (const auto& [given, kept] : dirs) {
        open.SetInitialDir(given);
        EXPECT_EQ(open.InitialDir(), kept);
    }
    open.SetInitialDir(folder + "/");
    open.Options.insert(TOpenOption::ofAllowMultiSelect);
    // The step runs while the dialog is open and types three quoted names, the form for choosing
    // several files. accept is protected in QFileDialog, so it is called through QDialog; being
    // virtual, it still runs the file dialog's own version.
    open.OnShow = [](QFileDialog& dialog) {
        dialog.selectFile("\"eins.txt\" \"zwei.txt\" \"drei.txt\"");
        static_cast<QDialog&>(dialog).accept();
    };
    ASSERT_TRUE(open.Execute(nullptr));
    std::vector<std::string> files = open.Files;
    // A sorted copy is compared, so the test does not depend on the order in which the dialog
    // reports the files.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{folder + "/drei.txt", folder + "/eins.txt", folder + "/zwei.txt"}));
    EXPECT_EQ(open.FileName(), open.Files.front());
    // A refusal keeps the dialog open without files; cancelling answers false.
    open.OnCanClose = [] { return false; };
    open.OnShow = [](QFileDialog& dialog) {
        dialog.selectFile("eins.txt");
        static_cast<QDialog&>(dialog).accept();
        // accept has returned and the dialog must still be there. The reject after it ends the
        // dialog, or Execute would go on waiting.
        EXPECT_TRUE(dialog.isVisible());
        dialog.reject();
    };
    EXPECT_FALSE(open.Execute(nullptr));
    // The three files of the first run must be gone, so a caller cannot mistake them for a new
    // choice.
    EXPECT_TRUE(open.Files.empty());
}

// ---- through the automation socket

class AddinDialogsOverTheSocket : public AddinDialogs {
protected:
    // The runtime folder is redirected before the server starts, so the server runs entirely with
    // the test's own folder. The checks stop the setup when there is no listener, since the tests
    // use it unasked.
    void SetUp() override {
        AddinDialogs::SetUp();
        runtime_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", dir_.Path());
        StartComAdapters();
        ASSERT_TRUE(StartComServer(true, "/opt/Kalmor Programm/kalmor"));
        ASSERT_NE(ComServerListener(), nullptr);
    }
    // Undone in reverse order: the server stops while the variable still holds and before the base
    // class closes the space that its calls work on.
    void TearDown() override {
        StopComServer();
        runtime_.reset();
        AddinDialogs::TearDown();
    }
    // Sends the keys as one JSON text, the way an add-in passes them. The answer holds either
    // "error" or "value", and after OK the changed keys under "byref".
    json ShowDialog(RpcTestClient& client, int64_t app, const json& keys) {
        return client.Invoke(*ComServerListener(), app, "ShowDialog",
                             json::array({RpcTestClient::BStr("DocumentImport"), RpcTestClient::BStr(keys.dump())}));
    }
    std::unique_ptr<ScopedEnv> runtime_;
};

TEST_F(AddinDialogsOverTheSocket, HostileKeysGetAClearErrorOrAPathInsideTheDocumentFolderNeverMore) {
    const std::string docs = dir_.File("docs");
    fs::create_directories(docs);
    fs::create_symlink("/etc/passwd", docs + "/link.txt");
    TProjekt* projekt = Projekt("SO-1", "Socket project");
    projekt->SetDokPfad(docs);
    GetUpdateDbTracker().UpdateDatabase();
    int shown = 0;
    std::vector<std::string> infos;
    // Counts the dialogs and presses OK in each. If OK refuses, the result is still Rejected, so
    // the dialog counts as cancelled.
    ScopedRunner runner([&shown, &infos](QDialog& d) {
        ++shown;
        auto& dialog = static_cast<TdlgDokumentImport&>(d);
        dialog.ShowInfo = [&infos](const std::string&, const std::string& text) { infos.push_back(text); };
        dialog.btnOKClick();
        return dialog.result();
    });
    RpcTestClient client(ComServerListener()->SocketPath());
    ASSERT_TRUE(client.Connected());
    const json created = client.Request(*ComServerListener(), "create", {{"progid", "Kalmor.App"}});
    // The handle names the program object made for this client, and the calls that follow are
    // addressed to it.
    const int64_t app = created["result"]["handle"].get<int64_t>();
    const std::string id = IdOf(projekt);

    struct Case {
        json keys;
        std::string error;
    };
    // The expected texts show where a key is stopped. The name of 1048576 characters, the nested
    // object and the key with a blank fail with "Dialogargumente", when the text is read. The
    // 10000 characters of "betreff" get past that and fail at the limit of 4000.
    const Case refused[] = {
        {{{"filename", std::string(1024 * 1024, 'a')}, {"preselection", id}},
         "Dialogargumente: der Wert von \"filename\" ist zu lang"},
        {{{"betreff", std::string(10000, 'b')}, {"preselection", id}},
         "Ungültiges Argument \"betreff\": zu lang (höchstens 4000 Zeichen)"},
        {{{"filename", "../../etc/passwd"}, {"preselection", id}},
         "Ungültiges Argument \"filename\": nur ein Dateiname ohne Verzeichnis ist erlaubt"},
        {{{"filename", "Brief\n.doc"}, {"preselection", id}}, "Ungültiges Argument \"filename\": enthält Steuerzeichen"},
        {{{"emailordner", "../../etc"}, {"preselection", id}},
         "Ungültiges Argument \"emailordner\": nur ein Unterverzeichnis ist erlaubt"},
        {{{"querydocinfo", json::object()}}, "Dialogargumente: der Wert von \"querydocinfo\" ist kein Text, "
                                             "Wahrheitswert oder ganze Zahl"},
        {{{"x y", 1}}, "Dialogargumente: ungültiger Schlüssel"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.error);
        const json answer = ShowDialog(client, app, c.keys);
        // The answer is printed in part, as it might repeat a very long value.
        ASSERT_TRUE(answer.contains("error")) << answer.dump().substr(0, 300);
        EXPECT_EQ(answer["error"]["message"], c.error);
    }
    EXPECT_EQ(shown, 0) << "no dialog opens for refused keys";

    // A link out of the folder under the chosen name: OK refuses, the user
    // cancels, nothing comes back.
    json answer = ShowDialog(client, app, {{"filename", "link.txt"}, {"preselection", id}});
    ASSERT_FALSE(answer.contains("error")) << answer.dump();
    // A refusal inside the dialog is no error for the caller: the call succeeds and answers false,
    // and the reason is shown to the user alone.
    EXPECT_EQ(answer["value"], (json{{"vt", "bool"}, {"value", false}}));
    EXPECT_EQ(infos, std::vector<std::string>{
                         "Ungültiges Argument \"filename\": der Pfad führt aus dem Dokumentverzeichnis hinaus"});

    answer = ShowDialog(client, app, {{"filename", "Brief.docx"}, {"preselection", id}, {"querymovefile", true}});
    ASSERT_FALSE(answer.contains("error")) << answer.dump();
    EXPECT_EQ(answer["value"], (json{{"vt", "bool"}, {"value", true}}));
    // The caller's argument comes back by reference, as JSON text inside the JSON answer, so it is
    // parsed a second time.
    const json back = json::parse(answer["byref"]["args"]["value"].get<std::string>());
    EXPECT_EQ(back["filename"], projekt->DokPfadMember()->GetAsString() + "/Brief.docx");
    // "querymovefile" made the copy and move choice visible, so the key is answered, here with
    // copying.
    EXPECT_EQ(back["movefile"], false);
    // Over the socket the ids arrive as an array of numbers.
    EXPECT_EQ(back["resultlist"], json::array({projekt->GetId()->AsInteger()}));
    // The link and the accepted name opened one dialog each; the refused keys opened none.
    EXPECT_EQ(shown, 2);
}

// ---- pictures

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(AddinDialogs, Screenshots) {
    // Skips instead of failing where no display is set, as the pictures need windows that are
    // really drawn.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest AddinDialogsScreenshot)";
    // Lives through the whole test, so the icons are there for all three dialogs.
    TdmIcons icons;
    TProjekt* projekt = Projekt("2026-031", "Schulhaus Wiesental");
    projekt->BetreffendMember()->SetAsString("Sanierung Turnhalle");
    projekt->SetDokPfad(dir_.File("Projekte/2026-031"));
    Projekt("2026-032", "Schulhaus Wiesental Pausenplatz");
    TFirma* firma = Firma("Holzbau Keller AG", "info@holzbau-keller.ch");
    // This project is found through its customer and not by the search, which gives the tree
    // picture a customer group with an entry.
    Projekt("2025-107", "Werkhof Nord")->SetKundeObject(firma);
    user_->NameMember()->SetAsString("Meier");
    user_->KuerzelMember()->SetAsString("AM");
    user_->loginNameMember()->SetAsString("ameier");
    // The types have to exist before the dialogs are built, because their boxes are filled in the
    // constructor.
    for (const char* typ : {"Dokument", "E-Mail", "Brief"})
        New<TAktivitaetsTyp>("AktivitaetsTyp")->BezeichnungMember()->SetAsString(typ);
    GetUpdateDbTracker().UpdateDatabase();

    TdlgDokumentImport import(space_->System());
    import.edtSearch->setText("Schulhaus");
    import.btnSearchClick();
    import.AddToSelection(projekt);
    import.AddToSelection(firma);
    import.edtDokumentname->setText("Offerte Zimmerarbeiten.pdf");
    import.edtTitel->setText("Offerte Zimmerarbeiten");
    import.cmbAktivitaetstyp->setCurrentIndex(import.cmbAktivitaetstyp->findText("Dokument"));
    import.show();
    // Waits until the window is really on screen, as a picture taken earlier could be empty.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&import));
    EXPECT_TRUE(SavedScreenshot(import, KALMOR_SCREENSHOT_FOLDER, "AddinDocumentImport"));
    import.PageControl->setCurrentIndex(1);
    import.TreeView->expandAll();
    // The same dialog again, now with the tree tab in front and its groups opened.
    EXPECT_TRUE(SavedScreenshot(import, KALMOR_SCREENSHOT_FOLDER, "AddinDocumentImportTree"));

    TdlgPrepareEmail mail(space_->System());
    mail.edtSearch->setText("Holzbau");
    mail.btnSearchClick();
    mail.btnAn->click();
    // The project joins the selection without a search, so the list of projects is not empty in
    // the picture.
    mail.AddToSelection(projekt);
    // Adds a recipient by its text alone, with no address entry behind it; the comma in the quoted
    // name shows that it stays one line.
    mail.AppendAddress(TdlgPrepareEmail::bxCc, "\"Muster, Hans\" <h.muster@wiesental.ch>");
    mail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mail));
    EXPECT_TRUE(SavedScreenshot(mail, KALMOR_SCREENSHOT_FOLDER, "AddinPrepareEmail"));

    TdlgSaveDocument save(space_->System());
    save.edtSearch->setText("Schulhaus");
    // The search finds both school projects and makes the first current, so the picture has a
    // selected row and a path.
    save.btnSearchClick();
    save.edtDateiname->setText("Brief Bauherr.docx");
    save.edtBetreff->setText("Terminbestätigung");
    save.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&save));
    EXPECT_TRUE(SavedScreenshot(save, KALMOR_SCREENSHOT_FOLDER, "AddinSaveDocument"));
}
#endif

}  // namespace addin_dialogs_test
}  // namespace kalmor::test
