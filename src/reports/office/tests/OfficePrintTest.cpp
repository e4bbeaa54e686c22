// Printing an Office document through stand-ins for the office program and
// lp that the test writes: the conversion runs on a profile of its own while
// the calling thread keeps processing its events, a failing converter gives
// a clear error and leaves no file behind, and the waiting window cancels.
#include "reports/office/OfficePrint.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "reports/service/ReportManager.h"
#include "testing/foundation/ScopedEnv.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

namespace fs = std::filesystem;

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "kalmor_reports_tests";
    static char* argv[] = {name, nullptr};
    // Kept for the program's life (the application holds itself).
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A waiting window that the user cancels after the given time.
class CancelLater : public IReportWaiting {
public:
    CancelLater(int afterMs, std::string& shown, const std::string& text) : afterMs_(afterMs) {
        shown = text;
        clock_.start();
    }
    bool Cancelled() override { return afterMs_ >= 0 && clock_.elapsed() >= afterMs_; }

private:
    int afterMs_;
    QElapsedTimer clock_;
};

class OfficePrint : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        for (const fs::path& folder : {Bin(), Runtime(), Temp()}) fs::create_directories(folder);
        fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
        env_.push_back(std::make_unique<ScopedEnv>("PATH", Bin().string() + ":" + path));
        env_.push_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", Runtime().string()));
        env_.push_back(std::make_unique<ScopedEnv>("TMPDIR", Temp().string()));
        // lp keeps what it prints.
        Script("lp", "cp \"$2\" '" + dir_.File("printed.pdf") + "'\n");
        document_ = dir_.File("Brief.docx");
        dir_.Write("Brief.docx", "document");
    }
    void TearDown() override {
        SetOfficeReports({});
        env_.clear();
    }
    fs::path Bin() const { return dir_.File("bin"); }
    fs::path Runtime() const { return dir_.File("run"); }
    fs::path Temp() const { return dir_.File("tmp"); }
    // The office program's stand-in: notes its profile, refuses to run
    // without one, then runs the body with $out the PDF it is to write.
    void Office(const std::string& body) {
        Script("soffice", R"(profile=""; outdir=""; doc=""
while [ $# -gt 0 ]; do
  case "$1" in
    -env:UserInstallation=file://*) profile="${1#-env:UserInstallation=file://}" ;;
    --outdir) shift; outdir="$1" ;;
    --*|pdf) ;;
    *) doc="$1" ;;
  esac
  shift
done
echo "$profile" > ')" + dir_.File("profile.txt") + R"('
[ -n "$profile" ] && [ -d "$profile" ] || { echo "no profile of its own" >&2; exit 3; }
name=$(basename "$doc"); out="$outdir/${name%.*}.pdf"
)" + body);
    }
    void Script(const std::string& name, const std::string& body) {
        const fs::path file = Bin() / name;
        dir_.Write("bin/" + name, "#!/bin/sh\n" + body);
        fs::permissions(file, fs::perms::owner_all);
    }
    std::string Profile() const {
        std::string text = TestDir::Read(dir_.File("profile.txt"));
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    static bool Empty(const fs::path& folder) { return fs::is_empty(folder); }

    TestDir dir_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    std::string document_;
};

TEST_F(OfficePrint, TheConverterRunsOnAProfileOfItsOwnWhileTheCallerKeepsProcessingEvents) {
    Office("sleep 1\nprintf '%%PDF-1.4 Brief' > \"$out\"\n");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    office::PrintWithOffice(document_);
    timer.stop();
    EXPECT_GE(ticks, 10) << "the caller's events went on during the conversion";
    EXPECT_EQ(TestDir::Read(dir_.File("printed.pdf")), "%PDF-1.4 Brief");
    const std::string profile = Profile();
    EXPECT_EQ(profile.rfind(Runtime().string() + "/", 0), 0u) << profile << " lies in the user's runtime folder";
    EXPECT_FALSE(fs::exists(profile)) << "the profile is removed";
    EXPECT_TRUE(Empty(Runtime()));
    EXPECT_TRUE(Empty(Temp())) << "the PDF's folder is removed";
}

TEST_F(OfficePrint, AFailingConverterGivesItsErrorAndLeavesNoFileBehind) {
    // A PDF begun, then the converter fails.
    Office("printf '%%PDF-1.4 hal' > \"$out\"\necho 'Profil gesperrt' >&2\nexit 2\n");
    try {
        office::PrintWithOffice(document_);
        FAIL() << "a failed conversion prints nothing";
    } catch (const std::exception& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("ist fehlgeschlagen: Profil gesperrt"), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(dir_.File("printed.pdf"))) << "lp is not called";
    EXPECT_TRUE(Empty(Runtime()));
    EXPECT_TRUE(Empty(Temp())) << "the half-written PDF is removed";
    EXPECT_EQ(TestDir::Read(document_), "document");

    // A converter that makes no PDF.
    Office("exit 0\n");
    EXPECT_THROW(office::PrintWithOffice(document_), std::exception);
    EXPECT_FALSE(fs::exists(dir_.File("printed.pdf")));
}

TEST_F(OfficePrint, TheWaitingWindowShowsWhileItRunsAndCancelsIt) {
    Office("exec sleep 30\n");
    std::string shown;
    TOfficeReports hooks;
    hooks.ShowWaiting = [&shown](const std::string& text) -> std::unique_ptr<IReportWaiting> {
        return std::make_unique<CancelLater>(300, shown, text);
    };
    SetOfficeReports(hooks);
    QElapsedTimer clock;
    clock.start();
    try {
        office::PrintWithOffice(document_);
        FAIL() << "a cancelled print prints nothing";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Der Druck wurde abgebrochen.");
    }
    EXPECT_LT(clock.elapsed(), 10000) << "the converter is stopped, not waited for";
    EXPECT_EQ(shown, "Das Dokument wird gedruckt...");
    EXPECT_FALSE(fs::exists(dir_.File("printed.pdf")));
    EXPECT_TRUE(Empty(Runtime()));
    EXPECT_TRUE(Empty(Temp()));
}

}  // namespace
}  // namespace kalmor::test
