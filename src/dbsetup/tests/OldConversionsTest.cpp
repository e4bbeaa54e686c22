// The conversions of the default data for databases of releases before
// 3.2.4.2: order indexes of phases and query sources, the masked accounting
// password, the personal folders' name and place, the icons of folders and
// link roles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/core/SystemContext.h"
#include "business/links/BLinks.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "dbsetup/tests/UpgradeDatabase.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernMultiLink.h"

using namespace kalmor;
using namespace kalmor::test;
using namespace kalmor::upgrade;

namespace {

// The program's version steps stay out of the way: only the conversions of
// the default data run.
class RegistryAside {
public:
    // Moves the process-wide registry out and puts an empty manager in its place, since a
    // moved-from object cannot be relied on to be empty. The destructor puts the registry back on
    // every normal way out of a test, the early return of a failed ASSERT included.
    RegistryAside() : kept_(std::move(UpgradeManager())) { UpgradeManager() = TUpgradeManager(); }
    ~RegistryAside() { UpgradeManager() = std::move(kept_); }
    RegistryAside(const RegistryAside&) = delete;
    RegistryAside& operator=(const RegistryAside&) = delete;

private:
    TUpgradeManager kept_;
};

class OldConversionsTest : public UpgradeDatabaseTest {
protected:
    // Stores rows that the conversions are to change, with values that differ from the converted
    // ones: a name with an umlaut, order indexes with gaps, a password setting that is not masked.
    void SetUp() override {
        UpgradeDatabaseTest::SetUp();
        auto* employee = New<TProjektbearbeiter>("Projektbearbeiter");
        SetText(employee, "loginName", "anna");
        auto* personal = New<TOrdner>("Ordner");
        SetText(personal, "Bezeichnung", "persönliche Ordner");
        Many(employee, "ordner")->AddKernObject(personal);
        auto* projects = New<TExpressionOrdner>("ExpressionOrdner");
        SetText(projects, "Bezeichnung", "Projekte");

        auto* project = New<TProjekt>("Projekt");
        SetText(project, "Code", "P1");
        // Neither 9 and 5 here nor 7 and 3 below start at 0 or follow each other, so renumbering
        // to 0 and 1 is visible.
        for (int32_t idx : {9, 5}) {
            auto* phase = New<TProjektPhase>("ProjektPhase");
            phase->SetProjektObject(project);
            SetInt(phase, "orderIdx", idx);
        }
        auto* query = New<TAbfrageOrdner>("AbfrageOrdner");
        SetText(query, "Bezeichnung", "Abfrage");
        for (int32_t idx : {7, 3}) {
            auto* source = New<TAbfrageSource>("AbfrageSource");
            SetLink(source, "Abfrage", query);
            SetInt(source, "OrderIdx", idx);
        }
        auto* password = New<TStringProperty>("StringProperty");
        password->PropertyNameMember()->SetAsString("PasswordFibu");
        SetBool(password, "Masked", false);
        Save();
    }

    // DoConversions takes no version, so the one to convert from has to be stored before it is
    // called. The number keeps two digits for the third part and three for the last: 3204002 is
    // 3.2.4.2. The system context ends before the save.
    void Convert(int64_t version) {
        SetStoredVersion(version);
        {
            TSystemContext context;
            DoConversions();
        }
        Save();
    }

    // Holds plain text instead of object pointers, so a state taken before Reopen can still be
    // compared after it. Now fills it by position, so its list has to follow the order of the
    // members here.
    struct State {
        std::string PersonalName, PersonalIdx, ProjectsIcon, PhaseOrder, SourceOrder, Masked, PublicIdx, InvoiceRoleIcon;
        bool operator==(const State&) const = default;
    };
    static std::string Orders(TKernMultiLink* list, const char* member) {
        std::vector<int32_t> values;
        // The leading 0 turns a missing index into 0, where stoi would throw on an empty text; 9
        // becomes 09 and is still read as 9. Sorting afterwards makes the result independent of
        // the order in the list.
        for (int i = 0; i < list->Count(); ++i) values.push_back(std::stoi("0" + Text(list->GetKernObject(i), member)));
        std::sort(values.begin(), values.end());
        std::string text;
        for (int32_t v : values) text += std::to_string(v) + " ";
        return text;
    }
    // Looks the objects up again on each call, because Reopen replaces the object space and with
    // it the objects found earlier.
    static State Now() {
        TKernObject* employee = ByAttr<TProjektbearbeiter>("loginName", "anna");
        TKernObject* personal = Many(employee, "ordner")->GetKernObject(0);
        TKernObject* project = ByAttr<TProjekt>("Code", "P1");
        TKernObject* query = ByAttr<TAbfrageOrdner>("Bezeichnung", "Abfrage");
        TKernObject* invoiceRole = Link(LinkTypInstance<TRechnungLeistungLinkTyp>(), "RolleA");
        return {Text(personal, "Bezeichnung"),
                Text(personal, "Idx"),
                Text(ByAttr<TExpressionOrdner>("Bezeichnung", "Projekte"), "PersistentIcon"),
                Orders(static_cast<TProjekt*>(project)->PhasenMember(), "orderIdx"),
                Orders(static_cast<TAbfrageOrdner*>(query)->sourcesMember(), "OrderIdx"),
                Text(Setting("PasswordFibu"), "Masked"),
                Text(SingletonOrdnerOf<TOrdnerOeffentlich>(), "Idx"),
                Text(invoiceRole, "PersistentIcon")};
    }
};

}  // namespace

TEST_F(OldConversionsTest, ADatabaseBeforeEachThresholdGetsItsConversion) {
    RegistryAside aside;
    Reopen();
    const State before = Now();
    EXPECT_EQ(before.PersonalName, "persönliche Ordner");
    EXPECT_EQ(before.PhaseOrder, "5 9 ");

    Convert(3204002);  // exactly at the last of the four thresholds: none of them
    Reopen();
    EXPECT_EQ(Now(), before);

    Convert(3101000);
    Reopen();
    const State after = Now();
    EXPECT_EQ(after.PersonalName, "persoenliche Ordner");
    EXPECT_EQ(after.PersonalIdx, "100");
    EXPECT_EQ(after.ProjectsIcon, "6");
    EXPECT_EQ(after.PhaseOrder, "0 1 ");
    EXPECT_EQ(after.SourceOrder, "0 1 ");
    EXPECT_TRUE(Bool(Setting("PasswordFibu"), "Masked"));
    EXPECT_EQ(after.PublicIdx, "200");
    EXPECT_EQ(after.InvoiceRoleIcon, "7");
}

// The flat-rate redistribution: each adjustable service holds the value it
// is given in whole minutes at its rate, and the last one gets what the
// flat amount leaves after the values the others hold.
TEST_F(OldConversionsTest, AFlatRateInvoiceIsSplitOverWhatItsServicesHold) {
    RegistryAside aside;
    auto* invoice = New<TRechnung>("Rechnung");
    SetBool(invoice, "pauschal", true);
    invoice->PauschalBetragMember()->SetAsCurrency(Currency{10000000});  // 1000.00
    auto service = [&](int32_t minutes, bool fixed) {
        auto* s = New<TOffeneLeistung>("OffeneLeistung");
        // Currency values are scaled by 10,000. At 120.00 an hour a minute is worth 2.00, so the
        // 75 minutes of the fixed service make 150.00.
        s->AnsatzIntMember()->SetAsCurrency(Currency{1200000});  // 120.00 an hour
        s->AnsatzExtMember()->SetAsCurrency(Currency{1200000});
        s->MinutenIntMember()->SetAsInteger(minutes);
        s->SetRechnungObject(invoice);
        if (fixed) s->SetWertExt(Currency{1500000});  // 150.00, fixed
        return s;
    };
    // The fixed 150.00 leaves 850.00 for internal values of 1000.00 in total, hence the factor
    // 0.85. A share of 255.00 would be 127.5 minutes, which becomes 128 whole ones.
    service(75, true);
    // Internal values 300, 300 and 400: factor 0.85, so the first two are
    // given 255.00 and hold 128 minutes, 256.00.
    for (int32_t minutes : {150, 150, 200}) service(minutes, false);
    Save();
    Convert(3105012);
    Reopen();
    // The invoice made above belongs to the object space that Reopen closed, so it is fetched
    // anew.
    const std::vector<TKernObject*> invoices = AllOf<TRechnung>();
    ASSERT_EQ(invoices.size(), 1u);
    TKernMultiLink* services = Many(invoices[0], "leistungen");
    std::vector<int32_t> minutes;
    Currency total{};
    for (int i = 0; i < services->Count(); ++i) {
        auto* s = static_cast<TOffeneLeistung*>(services->GetKernObject(i));
        total = curr::Add(total, s->WertExtMember()->GetAsCurrency());
        minutes.push_back(s->xMinutenExtMember()->GetAsInteger());
    }
    std::sort(minutes.begin(), minutes.end());
    // The last is given 1000 - 150 - 2 x 256 = 338.00, 169 minutes.
    EXPECT_EQ(minutes, (std::vector<int32_t>{75, 128, 128, 169}));
    // 150.00 + 256.00 + 256.00 + 338.00 is exactly the flat amount: the last service absorbs what
    // rounding to whole minutes added to the others.
    EXPECT_EQ(total.Scaled, 10000000);
}
