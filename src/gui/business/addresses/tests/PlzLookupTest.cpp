// The postcode and place lookups against the directory on the shared
// database, with the chooser and the question answered by the test, and the
// postcode window over the matches of a lookup.
#include "gui/business/addresses/PlzLookup.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "gui/business/addresses/frmAdresse.h"
#include "gui/business/addresses/frmPlz.h"
#include "gui/controls/KernEdit.h"
#include "gui/platform/QtText.h"
#include "gui/tests/FormsEnvironment.h"
#include "gui/controls/KernGridView.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/SqlSearchSpace.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"

namespace kalmor::test {
namespace {

class PlzLookup : public SqlSearchSpace {
protected:
    void SetUp() override {
        SqlSearchSpace::SetUp();
        // Stands in for the chooser: it notes how many matches were offered and answers the one at
        // chooseIndex. A negative index, the starting value, plays the user who cancels. Since the
        // function captures the fixture, a copy of dialogs still reports to the same offered list
        // and follows later changes of chooseIndex.
        dialogs.Choose = [this](TKernObjectList& matches) -> TPlzEintrag* {
            offered.push_back(matches.Count());
            return chooseIndex < 0 ? nullptr : static_cast<TPlzEintrag*>(matches.GetKernObject(chooseIndex));
        };
        dialogs.Confirm = [this](const std::string& question) {
            questions.push_back(question);
            return answerYes;
        };
        address = New<TAdresse>("Adresse");
    }
    // Creates a directory entry in the space. The lookup tests call UpdateDatabase after their
    // entries, because the lookups search the database and would otherwise miss them.
    TPlzEintrag* Entry(const std::string& plz, const std::string& ort, const std::string& kanton = "QK",
                       const std::string& land = "QL") {
        auto* e = New<TPlzEintrag>("PlzEintrag");
        e->PLZMember()->SetAsString(plz);
        e->OrtMember()->SetAsString(ort);
        e->KantonMember()->SetAsString(kanton);
        e->LandMember()->SetAsString(land);
        return e;
    }
    std::vector<std::string> Fields() const {
        return {address->PlzMember()->GetAsString(), address->OrtMember()->GetAsString(),
                address->KantonMember()->GetAsString(), address->LandMember()->GetAsString()};
    }
    // Counts the entries in the database that have exactly this postcode and place. The condition
    // compares with "=", not "like", so "Q%_rosa" stands for itself here and can't match "Qarosa".
    int Stored(const std::string& plz, const std::string& ort) {
        std::unique_ptr<TKernObjectList> list(
            TKernObjectList::CreateTypedList(space_->System(), TPlzEintrag::StaticClass()));
        space_->System()->FetchObjectsBySQLCondition(
            list.get(), space_->System()->GetSystemRTInfo()->FindClassByExpressionName("PlzEintrag"),
            "plz = '" + plz + "' and ort = '" + ort + "'", "");
        return list->Count();
    }
    TPlzLookupDialogs dialogs;
    std::vector<int> offered;
    std::vector<std::string> questions;
    int chooseIndex = -1;
    bool answerYes = false;
    TAdresse* address = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(PlzLookup, APostcodeStoresTheTextCopiesOneMatchAndLetsTheUserChooseAmongSeveral) {
    Entry("Q8001", "Qzuerich", "ZH", "CH");
    Entry("Q8002", "Qbern", "BE", "CH");
    Entry("Q8002", "Qmuri", "BE", "CH");
    GetUpdateDbTracker().UpdateDatabase();
    // A canton from before shows which fields a lookup touches: without a match it stays, with a
    // match it is overwritten.
    address->KantonMember()->SetAsString("alt");

    PlzTyped(space_->System(), address, "Q8000", dialogs);
    // Q8000 is not in the directory, so only the postcode itself is written.
    EXPECT_EQ(Fields(), (Strings{"Q8000", "", "alt", ""}));
    PlzTyped(space_->System(), address, "Q8001", dialogs);
    EXPECT_EQ(Fields(), (Strings{"Q8001", "Qzuerich", "ZH", "CH"}));
    // Neither no match nor a single match opens the chooser.
    EXPECT_TRUE(offered.empty());
    // Cancelled: not even the typed postcode is written.
    PlzTyped(space_->System(), address, "Q8002", dialogs);
    EXPECT_EQ(offered, std::vector<int>{2});
    EXPECT_EQ(Fields(), (Strings{"Q8001", "Qzuerich", "ZH", "CH"}));
    // The second of the two matches is taken this time. Which place that is depends on the order
    // of the search, so the check below accepts both.
    chooseIndex = 1;
    PlzTyped(space_->System(), address, "Q8002", dialogs);
    EXPECT_EQ(address->PlzMember()->GetAsString(), "Q8002");
    EXPECT_TRUE(address->OrtMember()->GetAsString() == "Qbern" || address->OrtMember()->GetAsString() == "Qmuri");
    EXPECT_TRUE(questions.empty());
}

TEST_F(PlzLookup, APlaceIsTakenFromTheDirectoryOrOfferedAndStoredAsTypedOtherwise) {
    Entry("Q7001", "Qchur", "GR", "CH");
    Entry("Q7002", "Qarosa", "GR", "CH");
    Entry("Q7003", "Qarosa", "GR", "CH");
    GetUpdateDbTracker().UpdateDatabase();

    // Without a postcode a unique beginning (any case) is taken.
    OrtTyped(space_->System(), address, "qchu", dialogs);
    EXPECT_EQ(Fields(), (Strings{"Q7001", "Qchur", "GR", "CH"}));
    // With a postcode the match of that postcode.
    address->PlzMember()->SetAsString("Q7003");
    // "Qarosa" fits Q7002 and Q7003; the postcode just set leaves one of them, so the chooser
    // stays closed.
    OrtTyped(space_->System(), address, "Qarosa", dialogs);
    EXPECT_EQ(Fields(), (Strings{"Q7003", "Qarosa", "GR", "CH"}));
    EXPECT_TRUE(offered.empty());

    // No match with a postcode: asked once; No still stores the place, and
    // "%" and "_" typed match nothing else.
    OrtTyped(space_->System(), address, "Q%_rosa", dialogs);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Wollen Sie Q7003, Q%_rosa in das Verzeichnis aufnehmen?");
    EXPECT_EQ(address->OrtMember()->GetAsString(), "Q%_rosa");
    EXPECT_EQ(Stored("Q7003", "Q%_rosa"), 0);
    // Yes adds the pair to the directory at once.
    answerYes = true;
    OrtTyped(space_->System(), address, "Qneudorf", dialogs);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(address->OrtMember()->GetAsString(), "Qneudorf");
    // The test doesn't call UpdateDatabase after the answer, so the new pair has to be found
    // without its help.
    EXPECT_EQ(Stored("Q7003", "Qneudorf"), 1);

    // Several without a postcode: a cancelled choice stores the place and
    // offers nothing.
    address->PlzMember()->SetAsString("");
    // "Qaro" begins the place of Q7002 and Q7003, and chooseIndex is still -1, so the two matches
    // are offered and the choice is cancelled.
    OrtTyped(space_->System(), address, "Qaro", dialogs);
    EXPECT_EQ(offered, std::vector<int>{2});
    // Still the two questions from above: without a postcode there is no pair to add to the
    // directory.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(address->OrtMember()->GetAsString(), "Qaro");
    // Empty clears the place.
    OrtTyped(space_->System(), address, "", dialogs);
    EXPECT_EQ(address->OrtMember()->GetAsString(), "");
}

// The address form's fields type into the lookups.
TEST_F(PlzLookup, TheAddressFormsPostcodeAndPlaceFieldsLookUpTheDirectory) {
    Entry("Q5001", "Qaarau", "AG", "CH");
    Entry("Q5002", "Qbaden", "AG", "CH");
    Entry("Q5002", "Qwettingen", "AG", "CH");
    GetUpdateDbTracker().UpdateDatabase();
    auto forms = std::make_unique<FormsEnvironment>();
    // The form's dialogs are shared by reference, so the test keeps a copy and puts it back in its
    // last line; the functions set here capture the fixture and locals of this test.
    const TfrmAdresse::TDialogs saved = TfrmAdresse::Dialogs();
    TfrmAdresse::Dialogs().Plz = dialogs;
    auto* person = New<TPerson>("Person");
    person->NameMember()->SetAsString("Qmuster");
    std::unique_ptr<TfrmAdresse> form(TfrmBase::Create<TfrmAdresse>());
    form->SetRootObject(person);
    form->show();
    EventLoopRound();
    // The form edits an address of its own person, not the fixture's address, so the checks below
    // read this one.
    TAdresse* shown = form->CurrentAddress();
    ASSERT_NE(shown, nullptr);
    // Enters text as a user would: selecting all first makes the keys replace the old content, and
    // moving the focus to the country field leaves the edited one, which is when the lookup runs.
    // The event rounds let the focus changes take effect before the next step.
    auto type = [&form](TKernEdit* edit, const char* text) {
        edit->setFocus();
        EventLoopRound();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        form->edtLand->setFocus();
        EventLoopRound();
    };
    auto fields = [shown] {
        return Strings{shown->PlzMember()->GetAsString(), shown->OrtMember()->GetAsString(),
                       shown->KantonMember()->GetAsString(), shown->LandMember()->GetAsString()};
    };
    type(form->edtPLZ, "Q5001");
    EXPECT_EQ(fields(), (Strings{"Q5001", "Qaarau", "AG", "CH"}));
    type(form->edtPLZ, "Q5002");
    EXPECT_EQ(offered, std::vector<int>{2});
    EXPECT_EQ(fields(), (Strings{"Q5001", "Qaarau", "AG", "CH"}));
    // After the cancelled choice the field shows the stored postcode again, not the typed Q5002.
    EXPECT_EQ(FromQString(form->edtPLZ->text()), "Q5001");
    type(form->edtOrt, "Qneuenhof");
    // answerYes is still false, so the place is stored in the address although the pair is
    // declined.
    EXPECT_EQ(questions, Strings{"Wollen Sie Q5001, Qneuenhof in das Verzeichnis aufnehmen?"});
    EXPECT_EQ(shown->OrtMember()->GetAsString(), "Qneuenhof");
    // A double click lists the directory; the chosen entry is copied.
    TPlzEintrag* baden = Entry("Q5003", "Qbaden", "AG", "CH");
    int listed = 0;
    // Answers the entry created above, which was not written to the database by an UpdateDatabase
    // call here. Its postcode Q5003 differs from the address's Q5001, so the check below sees that
    // the postcode is copied too, not only the place that was clicked.
    TfrmAdresse::Dialogs().ChoosePlz = [&listed, baden](TKernSystem*) {
        ++listed;
        return baden;
    };
    QTest::mouseDClick(form->edtOrt, Qt::LeftButton);
    EventLoopRound();
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(fields(), (Strings{"Q5003", "Qbaden", "AG", "CH"}));
    // The form goes while the dialogs and the locals they refer to still exist; only then are the
    // saved dialogs restored.
    form.reset();
    TfrmAdresse::Dialogs() = saved;
}

TEST_F(PlzLookup, ThePostcodeWindowListsTheMatchesItIsGiven) {
    std::unique_ptr<TKernObjectList> matches(
        TKernObjectList::CreateTypedList(space_->System(), TPlzEintrag::StaticClass()));
    matches->AddKernObject(Entry("Q6001", "Qluzern", "LU", "CH"));
    matches->AddKernObject(Entry("Q6002", "Qkriens", "LU", "CH"));
    TfrmPlz window;
    window.ShowMatches(matches.get());
    window.show();
    EventLoopRound();
    EXPECT_EQ(window.hdlPlzEintrag.GetCount(), 2);
    EXPECT_EQ(window.grdPlz->Grid().Columns().Count(), 5);
    // The first match is current as soon as the window shows, without a click.
    EXPECT_EQ(window.Current(), matches->GetKernObject(0));
#ifdef KALMOR_SCREENSHOT_FOLDER
    EXPECT_TRUE(SavedScreenshot(window, KALMOR_SCREENSHOT_FOLDER, "PostcodeWindow"));
#endif
    // Takes the list away from the window before either of them is destroyed.
    window.ShowMatches(nullptr);
}

}  // namespace
}  // namespace kalmor::test
