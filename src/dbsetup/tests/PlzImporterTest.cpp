// The postal-code import on a database of its own: the rows it writes, the
// ids it takes, the files it refuses, and a row that cannot be stored.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "dbsetup/PlzImporter.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "dbsetup/tests/UpgradeDatabase.h"
#include "foundation/xonErrors.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class PlzImporterTest : public UpgradeDatabaseTest {
protected:
    std::string Write(const std::string& name, const std::string& content) {
        const std::string file = files_.File(name);
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    static size_t Import(const std::string& file, bool silent = false) {
        TPlzImporter importer;
        importer.SetFileName(file);
        importer.SetSilent(silent);
        importer.Import();
        return importer.GetImportedRows();
    }
    int64_t Count(const std::string& from) { return Committed("select count(*) from " + from).at(0).AsInt64(); }
    int64_t Counter() { return Committed("select kern_id from kern_id").at(0).AsInt64(); }

    fbtest::TempDir files_;
};

}  // namespace

// 1,000 new entries take the ids from the counter on: 5000 to 5999, and the
// object space reads them as postal-code entries.
TEST_F(PlzImporterTest, NewEntriesTakeABlockOfIdsAndLoadAsObjects) {
    ASSERT_LT(Counter(), 5000);
    enginetest::Exec(*check_, {"update kern_id set kern_id = 5000"});
    std::string csv = "Zip;City;Iso2;Country\r\n";
    for (int i = 0; i < 999; ++i) csv += std::to_string(10000 + i) + ";\"Ort " + std::to_string(i) + "\";DE-BY;DE\r\n";
    csv += "8000;Zürich;ZH;CH\r\n";
    const std::string file = Write("plz.csv", "\xEF\xBB\xBF" + csv);

    EXPECT_EQ(Import(file), 1000u);

    EXPECT_EQ(Counter(), 6000);
    EXPECT_EQ(CommittedTexts("select min(kern_id) || '-' || max(kern_id) || '/' || count(*) from plzeintrag"),
              (std::vector<std::string>{"5000-5999/1000"}));
    EXPECT_EQ(Count("businessclassesroot where kern_type = 55 and kern_id between 5000 and 5999"), 1000);
    EXPECT_EQ(CommittedTexts("select kanton || '|' || ort from plzeintrag where plz = '10000'"),
              (std::vector<std::string>{"BY|Ort 0"}));
    Reopen();
    TKernObject* zurich = upgrade::ByAttr<TPlzEintrag>("PLZ", "8000");
    ASSERT_NE(zurich, nullptr);
    EXPECT_EQ(upgrade::Text(zurich, "Ort"), "Zürich");
    EXPECT_EQ(upgrade::Text(zurich, "Kanton"), "ZH");

    // A second import finds every entry stored already.
    EXPECT_EQ(Import(file), 0u);
    EXPECT_EQ(Count("plzeintrag"), 1000);
    EXPECT_EQ(Counter(), 6000);
}

TEST_F(PlzImporterTest, TheFileIsReadAsWindows1252UnlessItHasTheByteOrderMark) {
    struct Case {
        const char *Name, *Content, *Place;
    } cases[] = {
        {"ansi.csv", "zip,city,iso2\n3000;Z\xFCrich \x80;BE\n", "Zürich €"},
        {"bom.csv", "\xEF\xBB\xBFzip;city;iso2\n3001;Z\xC3\xBCrich;BE\n", "Zürich"},
        {"nobom.csv", "zip;city;iso2\n3002;Z\xC3\xBCrich;BE\n", "ZÃ¼rich"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Import(Write(c.Name, c.Content)), 1u) << c.Name;
        EXPECT_EQ(CommittedTexts("select ort from plzeintrag order by kern_id desc rows 1"), std::vector<std::string>{c.Place})
            << c.Name;
    }
}

TEST_F(PlzImporterTest, AnUnusableFileIsRefusedUnlessSilent) {
    const std::string missing = files_.File("none.csv");
    const std::string noRegion = Write("noiso.csv", "zip;city;canton\n8000;Zürich;ZH\n");
    const std::string empty = Write("empty.csv", "");
    struct Case {
        std::string File, Message;
    } cases[] = {
        {missing, "Datei '" + missing + "' existiert nicht oder hat ein falsches Format."},
        {noRegion, "Datei '" + noRegion + "' hat ein falsches Format."},
        {empty, "Datei '" + empty + "' hat ein falsches Format."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { Import(c.File); }), c.Message);
        EXPECT_EQ(Import(c.File, true), 0u) << c.File;
    }
    EXPECT_EQ(Count("plzeintrag"), 0);
}

// A row that cannot be stored stops the import with its line; nothing of
// the import stays, not even the rows before it.
TEST_F(PlzImporterTest, AFailingRowLeavesNothingOfTheImportAndNamesTheRow) {
    ASSERT_EQ(Import(Write("first.csv", "zip;city;iso2\n1000;Lausanne;VD\n")), 1u);
    const std::string tooLong(400, 'x');
    const std::string file = Write("bad.csv", "zip;city;iso2\n2000;Neuchâtel;NE\n3000;" + tooLong + ";BE\n4000;Thun;BE\n");

    const std::string message = MessageOf<ExonBusinessRuleError>([&] { Import(file); });
    EXPECT_EQ(message.rfind("Postleitzahlen: Zeile 3: ", 0), 0u) << message;
    EXPECT_EQ(CommittedTexts("select plz from plzeintrag"), (std::vector<std::string>{"1000"}));
    EXPECT_EQ(Count("businessclassesroot where kern_type = 55"), 1);

    const std::string shortRow = Write("short.csv", "zip;city;iso2\n2000;Neuchâtel\n");
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { Import(shortRow); }), "Postleitzahlen: Zeile 2: 2 Felder statt 3");
}

// Another client takes a block of ids while the import reserves its own:
// the two blocks do not overlap, and the counter is past both.
TEST_F(PlzImporterTest, IdsTakenMeanwhileByAnotherClientAreNotHandedOutAgain) {
    const int64_t start = Counter();
    std::promise<void> taken;
    std::thread other([&, file = File()] {
        auto db = fbtest::Connection(fbtest::Access::Embedded, file);
        db->Open();
        db->StartTransaction();
        enginetest::Exec(*db, {"UPDATE kern_id SET kern_id = kern_id + 100"});
        taken.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        db->Commit();
    });
    taken.get_future().wait();
    std::string csv = "zip;city;iso2\n";
    for (int i = 0; i < 10; ++i) csv += std::to_string(7000 + i) + ";Chur;GR\n";
    const size_t imported = Import(Write("gr.csv", csv));
    other.join();

    EXPECT_EQ(imported, 10u);
    EXPECT_EQ(Counter(), start + 110);
    EXPECT_EQ(CommittedTexts("select min(kern_id) - " + std::to_string(start) + " from plzeintrag"),
              (std::vector<std::string>{"100"}));
}

// The set-up of a new database imports the file of its country, silently:
// a missing or broken file leaves it without postal codes.
TEST_F(PlzImporterTest, ANewDatabaseGetsThePostalCodesOfItsCountryOnly) {
    Write("plzimport_CH.csv", "zip;city;iso2\n8000;Zürich;ZH\n");
    Write("plzimport_UK.csv", "zip;city;iso2\nEC1;London;LND\n");
    Write("plzimport_DE.csv", "zip;city;iso2\n80331;" + std::string(400, 'x') + ";BY\n");
    for (const char* country : {"UK", "AT", "DE"}) {
        ImportDefaultPostalCodes(country, files_.Path());
        EXPECT_EQ(Count("plzeintrag"), 0) << country;
    }
    ImportDefaultPostalCodes("CH", files_.Path());
    EXPECT_EQ(CommittedTexts("select plz from plzeintrag"), (std::vector<std::string>{"8000"}));
}
