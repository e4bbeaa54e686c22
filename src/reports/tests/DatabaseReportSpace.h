#pragma once
// The ground of a test of a built-in report on an embedded database
// (SystemSpace, a fresh copy of the schema for every test): the system's
// expression evaluator, Swiss German formats, every right granted, the
// report service installed, the company "Muster Ingenieure AG" and the lead
// currency "CHF" (chf), a rate step and an employee level (level), and a
// folder of its own for the test's files (dir).
//
// A test fixture derives from it, logs a user in (LogIn, or
// space.Session()->SetLoginObject) and makes its own objects (in member
// initialisers or its SetUp); its tests run a report with RunReport
// (reports/service/ReportService.h) and read the record stream with BandLines
// (reports/tests/RunText.h), the printed text with PdfText:
//
//   struct Projektstand : DatabaseReportSpace {
//       TProjektbearbeiter* meier = LogIn("Meier Hans");
//       TProjektbearbeiter* ammann = Employee("Ammann Eva");
//   };
//   TEST_F(Projektstand, ...) {
//       std::unique_ptr<TReportRun> run = RunReport("REPPROJEKTSTAND", nullptr, root, prompts);
//       const std::string text = PdfText(*run, "projektstand");
//   }
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/SystemSpace.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/tests/RunText.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {

class DatabaseReportSpace : public ::testing::Test {
protected:
    DatabaseReportSpace() {
        SetFormatSettings(SwissGermanFormatSettings());
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
        InstallReportService();
        SetStringSetting(space.System(), "Firma", "Muster Ingenieure AG");
        chf = space.New<TWaehrung>("Waehrung");
        chf->BezeichnungMember()->SetAsString("CHF");
        chf->SetLeitwaehrungObject(chf);
        space.New<TTarifstufe>("Tarifstufe");
        level = space.New<TBearbeiterStufe>("BearbeiterStufe");
    }
    ~DatabaseReportSpace() override { SetAnsweredRights(nullptr); }

    // An amount in hundredths.
    static Currency Cents(int64_t cents) { return Currency::FromScaled(cents * 100); }
    static void Link(TKernObject* object, const char* member, TKernObject* target) {
        static_cast<TKernObjectReference*>(object->MemberByName(member))->SetKernObject(target);
    }

    // An active employee of the level.
    TProjektbearbeiter* Employee(const std::string& name) {
        auto* e = space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->NameMember()->SetAsString(name);
        e->AktivMember()->SetAsBoolean(true);
        e->SetStufeObject(level);
        return e;
    }
    // A new employee, logged in as the session's user.
    TProjektbearbeiter* LogIn(const std::string& name) {
        TProjektbearbeiter* e = Employee(name);
        space.Session()->SetLoginObject(e);
        return e;
    }
    // Writes the run's pages as <dir>/<name>.pdf and answers their text.
    std::string PdfText(const TReportRun& run, const std::string& name) { return PdfTextOf(run, dir.Path(), name); }

    bool evaluator = (TKernOcl::RegisterAsSystemEvaluator(), true);
    SystemSpace space{AnsweredUserInstaller()};
    TestDir dir;
    TWaehrung* chf = nullptr;
    TBearbeiterStufe* level = nullptr;
};

}  // namespace kalmor::test
