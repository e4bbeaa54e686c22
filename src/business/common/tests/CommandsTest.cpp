// The command registry and the commands that projects, services, invoices
// and creditor invoices offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "base/Text.h"
#include "business/common/CmdFactory.h"
#include "business/tests/FakeExtensions.h"
#include "business/tests/LoggedInSpace.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Records the parameter of each run, and fails on the elements named in
// its failures with their messages.
class TRecordingCmd : public TCmdKern {
    KERN_COMMAND(TRecordingCmd, TCmdKern)
public:
    explicit TRecordingCmd(std::vector<std::string>* log) : log_(log) {}
    // The failure is looked up before the log is written, so a failing run leaves no entry and the
    // log shows just the runs that succeeded.
    TKernObject* DoIt() override {
        if (failures_) {
            auto failure = failures_->find(GetElement());
            if (failure != failures_->end()) throw Exception(failure->second);
        }
        log_->push_back(parameter_);
        return nullptr;
    }
    void SetParam(const std::string& parameter) override { parameter_ = parameter; }
    std::string GetParam() override { return parameter_; }
    const std::map<TKernElement*, std::string>* failures_ = nullptr;

private:
    std::vector<std::string>* log_;
    std::string parameter_;
};

class Commands : public LoggedInSpace {
protected:
    // The commands the object offers after those every entry offers.
    static std::vector<std::string> Own(TUserEintrag* object, int category) {
        std::vector<std::string> list, common;
        object->GetCommandNames(list, category, nullptr, 8);
        // The qualified call skips the object's override and lists what TUserEintrag itself
        // offers. That list has to open the full one, since it is cut off by its length; the
        // entries after it are the object's own.
        object->TUserEintrag::GetCommandNames(common, category, nullptr, 8);
        EXPECT_TRUE(std::equal(common.begin(), common.end(), list.begin()));
        return std::vector<std::string>(list.begin() + static_cast<std::ptrdiff_t>(common.size()), list.end());
    }
};

using Ids = std::vector<std::string>;

}  // namespace

TEST_F(Commands, TheRegistryFindsIdsInAnyCaseAndHandsOverTheParameterUpToASecondUnderscore) {
    std::vector<std::string> log;
    TCmdFactory::Register(
        TRecordingCmd::StaticClass(), [&log] { return std::make_unique<TRecordingCmd>(&log); }, "CMDPROBE", "Probe",
        true);
    // The first underscore ends the id and starts the parameter, the second ends the parameter:
    // cmdPROBE_a_b runs with a and drops b. Without an underscore the parameter is empty.
    for (const char* name : {"CMDPROBE", "cmdprobe", "CmdProbe_Notiz", "cmdPROBE_a_b"}) {
        std::unique_ptr<TCommand> cmd = TCmdFactory::CreateCommand(name);
        ASSERT_NE(cmd, nullptr) << name;
        cmd->Execute();
    }
    EXPECT_EQ(log, (Ids{"", "", "Notiz", "a"}));
    // The id must match as a whole: a longer one finds nothing, nor does a name with a leading
    // underscore, which leaves an empty id before it.
    EXPECT_EQ(TCmdFactory::CreateCommand("CMDPROBEX"), nullptr);
    EXPECT_EQ(TCmdFactory::FindCommandClass("_CMDPROBE"), nullptr);
    EXPECT_EQ(TCmdFactory::FindCommandClass("cmdprobe_x"), TRecordingCmd::StaticClass());
    // Caption and list flag belong to the whole id.
    EXPECT_EQ(TCmdFactory::CaptionOfId("cmdProbe"), "Probe");
    EXPECT_EQ(TCmdFactory::CaptionOfId("CMDPROBE_Notiz"), "");
    EXPECT_TRUE(TCmdFactory::IsListCommand("cmdprobe"));
    EXPECT_EQ(TCmdFactory::CaptionOfClass(TRecordingCmd::StaticClass()), "Probe");
    // The first registration of an id wins.
    TCmdFactory::Register(
        TRecordingCmd::StaticClass(), [] { return std::make_unique<TRecordingCmd>(nullptr); }, "CMDPROBE", "Other",
        false);
    EXPECT_EQ(TCmdFactory::CaptionOfId("CMDPROBE"), "Probe");

}

TEST_F(Commands, ACommandRunsAFreshCopyOfItselfEachTimeAndNoneCanBeUndone) {
    std::vector<std::string> log;
    std::vector<TCommand*> executed;
    // Commands may be alive before this test starts, so the counts below are compared with this
    // number and not with 0.
    const int live = TCmdFactory::LiveCommandCount();
    {
        TRecordingCmd cmd(&log);
        cmd.SetParam("p");
        cmd.SetOnExecuted([&](TCommand* sender, TCommand* ran) {
            EXPECT_EQ(sender, &cmd);
            // The addresses are kept for comparison alone: a copy is gone once Execute returns, so
            // these pointers must not be followed.
            executed.push_back(ran);
        });
        EXPECT_EQ(TCmdFactory::LiveCommandCount(), live + 1);
        cmd.Execute();
        cmd.Execute();
        ASSERT_EQ(executed.size(), 2u);
        EXPECT_NE(executed[0], &cmd);
        EXPECT_EQ(TCmdFactory::LiveCommandCount(), live + 1);  // the copies are not counted, and gone
        // Without the copy flag the command runs itself.
        cmd.SetCopyFlag(false);
        cmd.Execute();
        EXPECT_EQ(executed.back(), &cmd);
        // The time of execution is checked after the direct run, the one in which this object
        // itself was executed.
        EXPECT_GT(cmd.GetExecutedAt(), 0);
        EXPECT_EQ(MessageOf<Exception>([&] { cmd.Undo(); }), "TRecordingCmd.Undo: not supported");
    }
    // The copies carry the parameter of the command they came from: two runs through copies and
    // one direct run log the same p.
    EXPECT_EQ(log, (Ids{"p", "p", "p"}));
    EXPECT_EQ(TCmdFactory::LiveCommandCount(), live);
}

TEST_F(Commands, OnASelectionEveryObjectIsTriedAndTheLastFailureIsReported) {
    std::vector<std::string> log;
    auto* a = space_->New<TNotiz>("Notiz");
    auto* b = space_->New<TNotiz>("Notiz");
    auto* c = space_->New<TNotiz>("Notiz");
    auto* d = space_->New<TNotiz>("Notiz");
    TRecordingCmd cmd(&log);
    cmd.SetParam("x");
    // Two objects fail with different messages, so that the report shows which one it keeps.
    const std::map<TKernElement*, std::string> failures{{b, "second"}, {c, "third"}};
    cmd.failures_ = &failures;
    EXPECT_EQ(MessageOf<Exception>([&] { TCmdFactory::ExecuteOnEach(cmd, {a, b, c, d}); }),
              "Die Ausführung der Aktion hat zu Fehlern bei einem oder mehreren Einträgen geführt. Die letzte "
              "Fehlermeldung lautet: third");
    EXPECT_EQ(log, (Ids{"x", "x"}));  // a and d ran

    // The framework's messages pass through its translation.
    SetCommandTranslateHook([](const std::string& text) { return "<" + text.substr(0, 8) + ">%s"; });
    // The hook receives the text before the failure is put in: the %s it returns is filled with
    // the message of b afterwards. A translation therefore has to keep that placeholder.
    EXPECT_EQ(MessageOf<Exception>([&] { TCmdFactory::ExecuteOnEach(cmd, {b}); }), "<Die Ausf>second");
}

TEST_F(Commands, AProjectOffersTheDebtorCommandsWithTheExtensionAndInternalBillingToAdministrators) {
    auto* projekt = space_->New<TProjekt>("Projekt");
    EXPECT_EQ(Own(projekt, 0), (Ids{"CMDOPENDOKPFAD"}));
    InstallDebi();
    Grant({}, false);  // the personal account may not be written
    // The extension alone adds nothing while the account cannot be written.
    EXPECT_EQ(Own(projekt, 0), (Ids{"CMDOPENDOKPFAD"}));
    Grant({6});
    const Ids all{"CMDCREATEDEBITOR", "CMDUPDATEDEBITOR", "CMDPROJEKTBUCHHALTUNG", "CMDINTLEISTVERRECHNEN",
                  "CMDOPENDOKPFAD"};
    EXPECT_EQ(Own(projekt, 0), all);
    EXPECT_EQ(Own(projekt, 2), all);
    // Categories 0 and 2 give the same list, while category 1 holds none of these commands.
    EXPECT_EQ(Own(projekt, 1), Ids{});
    space_->Session()->SetLoginObject(nullptr);
    // Without a login even the command that needed neither the extension nor a granted right is
    // gone.
    EXPECT_EQ(Own(projekt, 0), Ids{});
}

TEST_F(Commands, AnInvoiceOffersWhatItsStateAndTheUsersRightsAllow) {
    auto* projekt = space_->New<TProjekt>("Projekt");
    auto* invoice = space_->New<TRechnung>("Rechnung");
    invoice->SetProjektObject(projekt);
    EXPECT_EQ(Own(invoice, 0), (Ids{"CMDRECHVERRECHNEN"}));
    Grant({}, false);
    EXPECT_EQ(Own(invoice, 0), Ids{});
    Grant({7});  // a supervisor manages every project
    EXPECT_EQ(Own(invoice, 0),
              (Ids{"CMDRECHVERRECHNEN", "CMDRECHMANIPULIEREN", "CMDRECHORIGINALZUSTAND", "CMDRECHPHASENAUSWAEHLEN"}));

    invoice->VerrechnetMember()->SetAsBoolean(true);
    Grant({19});
    // Once Verrechnet is set, the commands for an open invoice give way to the one that takes the
    // billing back; the others for this state wait for the extensions.
    EXPECT_EQ(Own(invoice, 0), (Ids{"CMDRECHVERRECHNENRUECK"}));
    // The extension is kept in a variable because its PaymentReads is switched on further down.
    auto debi = InstallDebi();
    InstallAuftrag();
    EXPECT_EQ(Own(invoice, 2), (Ids{"CMDRECHVERRECHNENRUECK", "CMDRECHBUCHEN", "CMDRECHSTORNIEREN", "CMDRECHEXPORT"}));
    debi->PaymentReads = true;
    invoice->GebuchtMember()->SetAsBoolean(true);
    invoice->ExportiertMember()->SetAsBoolean(true);
    // Booked and exported, the invoice no longer offers export or taking the billing back, and it
    // gains the payment import now that PaymentReads is on.
    EXPECT_EQ(Own(invoice, 2), (Ids{"CMDRECHBUCHEN", "CMDRECHSTORNIEREN", "CMDRECHZAHLUNGSIMPORT"}));
    invoice->proformaMember()->SetAsBoolean(true);
    // The proforma flag outweighs the rest: right, extensions and the other flags are unchanged,
    // yet no command is left.
    EXPECT_EQ(Own(invoice, 2), Ids{});
    EXPECT_EQ(Own(invoice, 1), Ids{});
}

TEST_F(Commands, AServiceOffersReRatingToTheManagerOfItsProject) {
    auto* projekt = space_->New<TProjekt>("Projekt");
    projekt->SetprojektleiterObject(nullptr);  // a new project is led by its creator
    auto* service = space_->New<TOffeneLeistung>("OffeneLeistung");
    EXPECT_EQ(Own(service, 0), Ids{});
    service->SetProjektObject(projekt);
    EXPECT_EQ(Own(service, 0), Ids{});
    Grant({8});  // a manager, but not of this project
    EXPECT_EQ(Own(service, 0), Ids{});
    // Nothing but the project's HB changes here, so the command depends on the link between user
    // and project and not on the granted right alone.
    projekt->SetHBObject(user_);
    EXPECT_EQ(Own(service, 0), (Ids{"CMDANSATZNEUBERECHNEN"}));
    EXPECT_EQ(Own(service, 1), Ids{});
}

// Both conditions are unmet at first; granting the booking right, kind 19, changes nothing while
// the extension is absent.
TEST_F(Commands, ACreditorInvoiceOffersNothingWithoutTheBookingRightOrTheExtension) {
    auto* invoice = space_->New<TKreditor>("Kreditor");
    EXPECT_EQ(Own(invoice, 0), Ids{});
    Grant({19});
    EXPECT_EQ(Own(invoice, 0), Ids{});  // no creditor extension
}

}  // namespace kalmor::test
