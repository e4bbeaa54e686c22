// The command registry and the commands that projects, services, invoices
// and creditor invoices offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "base/Text.h"
#include "business/common/CmdFactory.h"
#include "business/tests/FakeExtensions.h"
#include "business/tests/LoggedInSpace.h"

namespace kalmor::test {
namespace {

class RecordingCmd : public TCmd {
public:
    explicit RecordingCmd(std::vector<std::string>* log) : log_(log) {}
    void Execute(const std::vector<TKernObject*>& selection) override {
        log_->push_back(GetParameter() + ":" + std::to_string(selection.size()));
    }

private:
    std::vector<std::string>* log_;
};

class Commands : public LoggedInSpace {
protected:
    // The commands the object offers after those every entry offers.
    static std::vector<std::string> Own(TUserEintrag* object, int category) {
        std::vector<std::string> list, common;
        object->GetCommandNames(list, category, nullptr, 8);
        object->TUserEintrag::GetCommandNames(common, category, nullptr, 8);
        EXPECT_TRUE(std::equal(common.begin(), common.end(), list.begin()));
        return std::vector<std::string>(list.begin() + static_cast<std::ptrdiff_t>(common.size()), list.end());
    }
};

using Ids = std::vector<std::string>;

}  // namespace

TEST_F(Commands, TheRegistryFindsIdsInAnyCaseAndHandsOverTheParameter) {
    std::vector<std::string> log;
    TCmdFactory::Register("CmdProbe", [&log] { return std::make_unique<RecordingCmd>(&log); });
    for (const char* name : {"CMDPROBE", "cmdprobe", "CmdProbe_Notiz", "cmdPROBE_a_b"}) {
        std::unique_ptr<TCmd> cmd = TCmdFactory::Create(name);
        ASSERT_NE(cmd, nullptr) << name;
        cmd->Execute({nullptr, nullptr});
    }
    EXPECT_EQ(log, (Ids{":2", ":2", "Notiz:2", "a_b:2"}));
    EXPECT_EQ(TCmdFactory::Create("CMDPROBEX"), nullptr);
    EXPECT_FALSE(TCmdFactory::IsRegistered("_CMDPROBE"));

    // The commands of the business classes are registered from the start.
    for (const char* id : {"CMDKREDIBUCHEN", "CMDKREDISTORNIEREN", "CMDANSATZNEUBERECHNEN", "CMDRECHVERRECHNEN",
                           "CMDRECHVERRECHNENRUECK", "CMDRECHBUCHEN", "CMDRECHSTORNIEREN", "CMDRECHZAHLUNGSIMPORT",
                           "CMDRECHORIGINALZUSTAND", "CMDRECHEXPORT", "CMDCREATEDEBITOR", "CMDUPDATEDEBITOR",
                           "CMDOPENDOKPFAD"})
        EXPECT_TRUE(TCmdFactory::IsRegistered(text::LowerCase(id))) << id;
}

TEST_F(Commands, TheDebtorCommandsUpdateTheDebtorOfAnAddressOrOfAProjectsCustomer) {
    auto debi = InstallDebi();
    auto* firma = space_->New<TFirma>("Firma");
    auto* other = space_->New<TFirma>("Firma");
    auto* projekt = space_->New<TProjekt>("Projekt");
    projekt->SetKundeObject(other);
    TCmdFactory::Create("CMDUPDATEDEBITOR")->Execute({firma, projekt, user_});
    EXPECT_EQ(debi->UpdatedDebtors, (std::vector<TAdresseintrag*>{firma, other}));

    auto order = InstallAuftrag();
    auto* invoice = space_->New<TRechnung>("Rechnung");
    TCmdFactory::Create("cmdRechExport")->Execute({firma, invoice});
    EXPECT_EQ(order->Exported, (std::vector<TRechnung*>{invoice}));
}

TEST_F(Commands, AProjectOffersTheDebtorCommandsWithTheExtensionAndInternalBillingToAdministrators) {
    auto* projekt = space_->New<TProjekt>("Projekt");
    EXPECT_EQ(Own(projekt, 0), (Ids{"CMDOPENDOKPFAD"}));
    InstallDebi();
    Grant({}, false);  // the personal account may not be written
    EXPECT_EQ(Own(projekt, 0), (Ids{"CMDOPENDOKPFAD"}));
    Grant({6});
    const Ids all{"CMDCREATEDEBITOR", "CMDUPDATEDEBITOR", "CMDPROJEKTBUCHHALTUNG", "CMDINTLEISTVERRECHNEN",
                  "CMDOPENDOKPFAD"};
    EXPECT_EQ(Own(projekt, 0), all);
    EXPECT_EQ(Own(projekt, 2), all);
    EXPECT_EQ(Own(projekt, 1), Ids{});
    space_->Session()->SetLoginObject(nullptr);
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
    EXPECT_EQ(Own(invoice, 0), (Ids{"CMDRECHVERRECHNENRUECK"}));
    auto debi = InstallDebi();
    InstallAuftrag();
    EXPECT_EQ(Own(invoice, 2), (Ids{"CMDRECHVERRECHNENRUECK", "CMDRECHBUCHEN", "CMDRECHSTORNIEREN", "CMDRECHEXPORT"}));
    debi->PaymentReads = true;
    invoice->GebuchtMember()->SetAsBoolean(true);
    invoice->ExportiertMember()->SetAsBoolean(true);
    EXPECT_EQ(Own(invoice, 2), (Ids{"CMDRECHBUCHEN", "CMDRECHSTORNIEREN", "CMDRECHZAHLUNGSIMPORT"}));
    invoice->proformaMember()->SetAsBoolean(true);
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
    projekt->SetHBObject(user_);
    EXPECT_EQ(Own(service, 0), (Ids{"CMDANSATZNEUBERECHNEN"}));
    EXPECT_EQ(Own(service, 1), Ids{});
}

TEST_F(Commands, ACreditorInvoiceOffersNothingWithoutTheBookingRightOrTheExtension) {
    auto* invoice = space_->New<TKreditor>("Kreditor");
    EXPECT_EQ(Own(invoice, 0), Ids{});
    Grant({19});
    EXPECT_EQ(Own(invoice, 0), Ids{});  // no creditor extension
}

}  // namespace kalmor::test
