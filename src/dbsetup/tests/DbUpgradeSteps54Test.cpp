// The version steps of the releases 5.3.2.0 to 5.5.0.40 on databases that
// the tests bring to the state those releases left: the rows are written
// through the object space and then set back by SQL to what the older
// release stored.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "dbsetup/DbUpgradeHandler.h"
#include "dbsetup/DbUpgradeSteps54.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "dbsetup/tests/UpgradeDatabase.h"
#include "kern/KernMLString.h"
#include "kern/KernMultiLink.h"
#include "kern/xonAttributes.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sysdb/qorSystemDb.h"

using namespace kalmor;
using namespace kalmor::test;
using namespace kalmor::upgrade;

namespace {

class DbUpgradeSteps54Test : public UpgradeDatabaseTest {
protected:
    static std::string Id(TKernObject* object) {
        if (auto* id = dynamic_cast<TKernDefaultObjectId*>(object->GetId())) id->ReserveId();
        return std::to_string(KernDbValueOf(object->GetId()));
    }
    // Statements that put rows into the state an older release left.
    static void Sql(const std::vector<std::string>& statements) {
        RunInOwnTransaction([&] {
            for (const std::string& s : statements) ExecuteSql(s);
        });
    }
    // Runs the step the way the registry does: in a transaction of its own,
    // its object changes saved with it, on an object space that starts
    // from what is stored.
    void Late(TUpgradeHandler&& step, int64_t dbVersion) {
        Reopen();
        RunInOwnTransaction([&] { step.ConvertLate(dbVersion); });
    }
    // One committed value of a row, as text.
    // (The object space's objects go with Late: rows are named by their ids.)
    std::string Value(const std::string& column, const std::string& table, const std::string& id) {
        const std::vector<std::string> v = CommittedTexts("select " + column + " from " + table + " where kern_id=" + id);
        return v.size() == 1 ? v[0] : "<" + std::to_string(v.size()) + " rows>";
    }
    TWaehrung* NewCurrency(const char* name) {
        auto* currency = New<TWaehrung>("Waehrung");
        currency->BezeichnungMember()->SetAsString(name);
        currency->RoundStepMember()->SetAsCurrency(Currency::FromScaled(500));
        return currency;
    }
};

}  // namespace

// The old work-time settings go; foreign currencies are rounded to 0.01 only
// when the old setting asked for it, and the setting goes either way.
TEST_F(DbUpgradeSteps54Test, OldWorkTimeSettingsGoAndForeignCurrenciesFollowTheRoundingSetting) {
    struct Case {
        bool dontRound;
        const char* euroStep;
    } cases[] = {{true, "0.01"}, {false, "0.05"}};
    for (const Case& c : cases) {
        Reopen();
        for (TKernObject* w : AllOf<TWaehrung>()) w->Delete();
        const std::string chf = Id(NewCurrency("CHF"));
        const std::string eur = Id(NewCurrency("EUR"));
        for (const char* name : {"WochenSollZeit", "FerienProJahr", "FerienberechnungSollzeit"})
            New<TIntegerProperty>("IntegerProperty")->PropertyNameMember()->SetAsString(name);
        auto* setting = New<TBooleanProperty>("BooleanProperty");
        setting->PropertyNameMember()->SetAsString("DontRoundForeignCurr");
        setting->PropertyValueMember()->SetAsBoolean(c.dontRound);
        Save();

        Late(TDBConv530200(), 5301000);
        EXPECT_EQ(Value("roundstep", "waehrung", eur), c.euroStep) << c.dontRound;
        EXPECT_EQ(Value("roundstep", "waehrung", chf), "0.05") << c.dontRound;
        EXPECT_TRUE(Committed("select kern_id from property where propertyname in ('WochenSollZeit', 'FerienProJahr', "
                              "'FerienberechnungSollzeit', 'DontRoundForeignCurr')")
                        .empty())
            << c.dontRound;
    }
}

// Closed flat-rate phases stop being active; billed services get their
// shadow values from their billed values, open ones from their own values,
// by their kind: not chargeable 0, fixed (here per piece) as the object space
// derives it, every other one its stored value.
TEST_F(DbUpgradeSteps54Test, PhaseFlagsAndShadowValuesOfServices) {
    auto* project = New<TProjekt>("Projekt");
    auto phase = [&](bool closed, bool chargeable) {
        auto* p = New<TProjektPhase>("ProjektPhase");
        p->SetProjektObject(project);
        SetBool(p, "xAktiv", true);
        SetBool(p, "Abgeschlossen", closed);
        SetBool(p, "Pauschal", true);
        SetBool(p, "verrechenbar", chargeable);
        return p;
    };
    const std::string closed = Id(phase(true, true));
    const std::string open = Id(phase(false, true));
    TProjektPhase* notCharged = phase(false, false);
    auto* plain = New<TProjektPhase>("ProjektPhase");
    plain->SetProjektObject(project);
    SetBool(plain, "verrechenbar", true);
    auto* billed = New<TVerrechneteLeistung>("VerrechneteLeistung");
    billed->SetProjektObject(project);
    auto service = [&](TProjektPhase* on) {
        auto* s = New<TOffeneLeistung>("OffeneLeistung");
        s->SetProjektObject(project);
        s->SetphaseObject(on);
        return s;
    };
    const std::string ordinary = Id(service(plain));
    const std::string free = Id(service(notCharged));
    TOffeneLeistung* piece = service(plain);
    SetBool(piece, "IsStueckLeistung", true);
    const std::string perPiece = Id(piece);
    Save();
    const std::string charged = Id(billed);
    const std::string old = "sqlwertext=7, sqlminutenext=7, xwertext=50, xminutenext=30 where kern_id=";
    Sql({"update verrechneteleistung set verrwertext=120, verrminutenext=90, sqlwertext=0, sqlminutenext=0 where kern_id=" +
             charged,
         "update offeneleistung set " + old + ordinary, "update offeneleistung set " + old + free,
         "update offeneleistung set " + old + perPiece});

    Late(TConv540117(), 5401000);
    EXPECT_EQ(Value("xaktiv", "projektphase", closed), "0");
    EXPECT_EQ(Value("xaktiv", "projektphase", open), "1");
    EXPECT_EQ(Value("cast(sqlwertext as integer) || '/' || sqlminutenext", "verrechneteleistung", charged), "120/90");
    EXPECT_EQ(Value("cast(sqlwertext as integer) || '/' || sqlminutenext", "offeneleistung", ordinary), "50/30");
    EXPECT_EQ(Value("cast(sqlwertext as integer) || '/' || sqlminutenext", "offeneleistung", free), "0/0");
    // Per piece: as the object space derives them (no rate: no minutes).
    EXPECT_EQ(Value("cast(sqlwertext as integer) || '/' || sqlminutenext", "offeneleistung", perPiece), "50/0");
}

// Conditions of a release before multi-language texts get their text as the
// current language's; a text in the stored form already and an empty one
// stay as they are.
TEST_F(DbUpgradeSteps54Test, ConditionTextsBecomeMultiLanguageTexts) {
    SetText(New<TLanguage>("Language"), "LanguageName", "DE");
    const std::string plain = Id(New<TDebiKondition>("DebiKondition"));
    const std::string stored = Id(New<TDebiKondition>("DebiKondition"));
    const std::string empty = Id(New<TDebiKondition>("DebiKondition"));
    Save();
    Sql({"update kondition set bezeichnung='30 Tage netto' where kern_id=" + plain,
         "update kondition set bezeichnung='FR' || ascii_char(255) || '30 jours' || ascii_char(255) where kern_id=" +
             stored,
         "update kondition set bezeichnung=null where kern_id=" + empty});
    Reopen();
    RunInOwnTransaction([] { TConv540200().ConvertEarly(5401000); });
    const std::string sep(1, static_cast<char>(0xFF));
    EXPECT_EQ(Value("bezeichnung", "kondition", plain), "DE" + sep + "30 Tage netto" + sep);
    EXPECT_EQ(Value("bezeichnung", "kondition", stored), "FR" + sep + "30 jours" + sep);
    EXPECT_EQ(Value("bezeichnung", "kondition", empty), "<null>");
    Reopen();
    auto* read = dynamic_cast<TKondition*>(FindObjectByKernId(plain));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<TBAMLString*>(read->bezeichnungMember())->GetStringByLanguage("DE")->GetAsString(), "30 Tage netto");
}

// Value dates: the invoice date, the end of the period when the setting asks
// for it, a date of its own over both. Totals of billed invoices without
// discount or flat rate are the sum of their totals with VAT, less the
// advance they deduct; those of discounted ones come from the object space;
// open ones keep theirs.
TEST_F(DbUpgradeSteps54Test, InvoiceValueDatesAndTotals) {
    auto* setting = New<TBooleanProperty>("BooleanProperty");
    setting->PropertyNameMember()->SetAsString("RechValutaDatumBis");
    setting->PropertyValueMember()->SetAsBoolean(true);
    auto invoice = [&] { return Id(New<TRechnung>("Rechnung")); };
    const std::string withEnd = invoice();
    const std::string ownDate = invoice();
    const std::string open = invoice();
    const std::string discounted = invoice();
    TRechnung* billedInvoice = New<TRechnung>("Rechnung");
    const std::string billed = Id(billedInvoice);
    for (auto [amount, vat] : {std::pair{"100", "7.7"}, std::pair{"50", "3.85"}}) {
        auto* total = New<TRechnungsTotal>("RechnungsTotal");
        total->SetRechnungLeistungenObject(billedInvoice);
        Save();
        Sql({std::string("update rechnungstotal set wertext=") + amount + ", xmwstbetrag=" + vat + " where kern_id=" + Id(total)});
    }
    Save();
    const std::string dates = "update rechnung set datum='01.03.2008', bis='31.03.2008', xvalutadatum=";
    Sql({dates + "null where kern_id=" + withEnd, dates + "'15.04.2008' where kern_id=" + ownDate,
         dates + "null, verrechnet=0, verrtotal=5 where kern_id=" + open,
         dates + "null, verrechnet=1, pauschal=0, rabatt=0, verrvorschusseffektivmitmwst=20 where kern_id=" + billed,
         dates + "null, verrechnet=1, pauschal=0, rabatt=1, verrtotal=999 where kern_id=" + discounted});

    Late(TConv540200(), 5401000);
    EXPECT_EQ(Value("sqlvalutadatum", "rechnung", withEnd), Value("bis", "rechnung", withEnd));
    EXPECT_EQ(Value("sqlvalutadatum", "rechnung", ownDate), Value("xvalutadatum", "rechnung", ownDate));
    EXPECT_EQ(Value("verrtotal", "rechnung", billed), "141.55");
    EXPECT_EQ(Value("verrtotal", "rechnung", open), "5");
    // A discounted one: the object space's total (nothing billed on it).
    EXPECT_EQ(Value("verrtotal", "rechnung", discounted), "0");
}

// Flat-rate phases: the charged sum of one more than 1 away from the flat
// amount is recalculated (services and expenses) without a change stamp;
// one exactly 1 away, and one whose invoice was last changed before the
// release that stored them wrongly, stay as they are.
TEST_F(DbUpgradeSteps54Test, FlatRatePhasesMoreThanOneOffAreRecalculated) {
    auto* project = New<TProjekt>("Projekt");
    // A flat-rate phase with one charged service; answers the service's id.
    TProjektPhase* last = nullptr;
    auto flat = [&](const char* charged, bool oldInvoice) {
        auto* phase = New<TProjektPhase>("ProjektPhase");
        auto* invoice = New<TRechnung>("Rechnung");
        auto* service = New<TVerrechneteLeistung>("VerrechneteLeistung");
        phase->SetProjektObject(project);
        SetBool(phase, "Pauschal", true);
        SetBool(phase, "PauschalSpesen", true);
        SetLink(phase, "Rechnung", invoice);
        service->SetProjektObject(project);
        service->SetphaseObject(phase);
        Save();
        Sql({"update projektphase set xplanwertext=1000, xplanspesenwert=100 where kern_id=" + Id(phase),
             std::string("update verrechneteleistung set verrwertext=") + charged +
                 ", xwertext=300, xminutenext=45, ansatzint=100, sqlwertext=0, sqlminutenext=0, modifieddatetime='01.01.2010' "
                 "where kern_id=" + Id(service)});
        if (oldInvoice) Sql({"update rechnung set modifieddatetime='01.04.2009' where kern_id=" + Id(invoice)});
        last = phase;
        return Id(service);
    };
    const std::string off = flat("1500", false);
    TProjektPhase* offPhase = last;
    const std::string before = flat("1500", true);
    const std::string byOne = flat("1001", false);
    auto* charged = New<TVerrechneteSpesen>("VerrechneteSpesen");
    charged->SetProjektObject(project);
    charged->SetphaseObject(offPhase);
    Save();
    const std::string expense = Id(charged);
    Sql({"update verrechnetespesen set verrwertext=200, xwertext=80, sqlwertext=0 where kern_id=" + expense});

    Late(TConv550033(), 5500000);
    const std::string values =
        "cast(verrwertext as integer) || '/' || cast(sqlwertext as integer) || '/' || verrminutenext || '/' || sqlminutenext";
    EXPECT_EQ(Value(values, "verrechneteleistung", off), "300/300/180/180");
    EXPECT_EQ(Value("modifieddatetime", "verrechneteleistung", off), Value("modifieddatetime", "verrechneteleistung", before));
    EXPECT_EQ(Value("verrwertext", "verrechneteleistung", byOne), "1001");
    EXPECT_EQ(Value("verrwertext", "verrechneteleistung", before), "1500");
    EXPECT_EQ(Value("cast(verrwertext as integer) || '/' || cast(sqlwertext as integer)", "verrechnetespesen", expense), "80/80");
}

// Class settings lose their icon index; the setting and the internal
// reports the release dropped go, other reports stay.
TEST_F(DbUpgradeSteps54Test, DroppedSettingAndReportsGoAndIconIndexesAreCleared) {
    auto* classSettings = New<TClassSettings>("ClassSettings");
    SetInt(classSettings, "ClassIconIndex", 5);
    const std::string settings = Id(classSettings);
    New<TBooleanProperty>("BooleanProperty")->PropertyNameMember()->SetAsString("UseKontaktPerson");
    for (const char* name : {"repKreuztabelle", "repProjRekapBuchung", "repProjektListe"}) {
        auto* report = New<TBerichtRb>("BerichtRb");
        SetText(report, "InternalName", name);
    }
    Save();

    Late(TConv540206(), 5402000);
    EXPECT_EQ(Value("classiconindex", "classsettings", settings), "<null>");
    EXPECT_TRUE(Committed("select kern_id from property where propertyname='UseKontaktPerson'").empty());
    EXPECT_EQ(CommittedTexts("select internalname from bericht where internalname like 'rep%'"),
              (std::vector<std::string>{"repProjektListe"}));
}

// The normal group gets the rights of types 2, 3 and 4 on absences (none
// for a type the database lacks); periods without a currency get the lead
// currency, one with its own keeps it.
TEST_F(DbUpgradeSteps54Test, AbsenceRightsOfTheNormalGroupAndCurrenciesOfPeriods) {
    const std::string group = Id(New<TNormalGruppe>("NormalGruppe"));
    for (int32_t idx : {1, 2, 4}) {
        auto* type = New<TRechtTyp>("RechtTyp");
        SetInt(type, "Idx", idx);
        SetBool(type, "CanDeny", true);
    }
    TWaehrung* lead = NewCurrency("CHF");
    SetLink(lead, "Leitwaehrung", lead);
    TWaehrung* euro = NewCurrency("EUR");
    SetLink(euro, "Leitwaehrung", lead);
    const std::string without = Id(New<TAuswertPeriode>("AuswertPeriode"));
    auto* period = New<TAuswertPeriode>("AuswertPeriode");
    SetLink(period, "waehrung", euro);
    const std::string own = Id(period), leadId = Id(lead), euroId = Id(euro);
    Save();

    Late(TConv550039(), 5500038);
    Late(TConv550040(), 5500039);
    EXPECT_EQ(CommittedTexts("select t.idx || ':' || r.klassen || ':' || r.grantdeny from benutzerrecht r join rechttyp t on "
                             "t.kern_id=r.rechttyp where r.benutzer=" + group + " order by t.idx"),
              (std::vector<std::string>{"2:Abwesenheit:0", "4:Abwesenheit:0"}));
    EXPECT_EQ(Value("waehrung || '/' || displaywaehrung", "auswertperiode", without), leadId + "/" + leadId);
    EXPECT_EQ(Value("waehrung", "auswertperiode", own), euroId);
}

// The steps join the registry under their numbers.
TEST(DbUpgradeSteps54, StepsRegisterUnderTheirNumbers) {
    TUpgradeManager manager;
    RegisterDbUpgradeSteps(manager);
    std::vector<std::string> kinds;
    manager.RunVersionHandlers(5401000, [&](TUpgradeHandler& step, int64_t) {
        if (dynamic_cast<TConv540117*>(&step)) kinds.push_back("540117");
        if (dynamic_cast<TConv540200*>(&step)) kinds.push_back("540200");
        if (dynamic_cast<TConv540206*>(&step)) kinds.push_back("540206");
        if (dynamic_cast<TConv550033*>(&step)) kinds.push_back("550033");
        if (dynamic_cast<TConv550039*>(&step)) kinds.push_back("550039");
        if (dynamic_cast<TConv550040*>(&step)) kinds.push_back("550040");
    });
    EXPECT_EQ(kinds, (std::vector<std::string>{"540117", "540200", "540206", "550033", "550039", "550040"}));
}
