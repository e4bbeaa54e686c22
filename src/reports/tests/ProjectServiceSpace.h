#pragma once
// Projects with phases, employees, activities and their open and billed
// services on an embedded database, for the reports that fetch a period's
// services by SQL; days are days of March 2026 (a negative day: of April).
// The logged-in user holds every right until the test takes the manager's
// away (ManagerAccess); the GUI helper records the messages shown.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/tests/RecordingGui.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "business/users/RightKinds.h"
#include "foundation/AbstractGui.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/service/ReportService.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {

struct ProjectServiceSpace : ::testing::Test {
    bool evaluator = (TKernOcl::RegisterAsSystemEvaluator(), true);
    SystemSpace space{AnsweredUserInstaller()};
    TestDir dir;
    TProjektbearbeiter* meier = nullptr;
    TProjektbearbeiter* ammann = nullptr;
    TBearbeiterStufe* senior = nullptr;
    TWaehrung* chf = nullptr;
    // The messages shown (the process state is reset after each test).
    InterfacePtr<RecordingGui> gui{new RecordingGui};

    void SetUp() override {
        SetFormatSettings(SwissGermanFormatSettings());
        SetGuiHelper(gui);
        senior = space.New<TBearbeiterStufe>("BearbeiterStufe");
        senior->BezeichnungMember()->SetAsString("Senior");
        meier = Employee("Meier Hans", "MH", senior);
        ammann = Employee("Ammann Eva", "AE", nullptr);
        space.Session()->SetLoginObject(meier);
        space.New<TTarifstufe>("Tarifstufe");
        ManagerAccess(true);
        InstallReportService();
        chf = space.New<TWaehrung>("Waehrung");
        chf->BezeichnungMember()->SetAsString("CHF");
        chf->SetLeitwaehrungObject(chf);
    }
    void TearDown() override { SetAnsweredRights(nullptr); }

    // Every right on objects; the administrator's, supervisor's and
    // manager's only when on.
    static void ManagerAccess(bool on) {
        SetAnsweredRights([on](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
            return kind <= kRightAnyOperation || on;
        });
    }

    TProjektbearbeiter* Employee(const std::string& name, const std::string& code, TBearbeiterStufe* level) {
        auto* e = space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->NameMember()->SetAsString(name);
        e->KuerzelMember()->SetAsString(code);
        e->AktivMember()->SetAsBoolean(true);
        if (level) e->SetStufeObject(level);
        return e;
    }
    TProjekt* Project(const std::string& code) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->BeschriebMember()->SetAsString("Umbau " + code);
        p->SetWaehrungObject(chf);
        p->AktivMember()->SetAsBoolean(true);
        return p;
    }
    TProjektPhase* Phase(TProjekt* project, const std::string& code, TProjektPhase* parent = nullptr) {
        auto* f = space.New<TProjektPhase>("ProjektPhase");
        if (parent) f->SetParentPhaseObject(parent);
        else f->SetProjektObject(project);
        f->CodeMember()->SetAsString(code);
        f->BeschreibungMember()->SetAsString("Phase " + code);
        f->AktivMember()->SetAsBoolean(true);
        return f;
    }
    TKernObject* Activity(const std::string& code, const std::string& text) {
        TKernObject* a = space.New<TKernObject>("Taetigkeit");
        static_cast<TKernAttribute*>(a->MemberByName("Code"))->SetAsVariant(Variant(code));
        static_cast<TKernAttribute*>(a->MemberByName("Text"))->SetAsVariant(Variant(text));
        return a;
    }
    // A service of the minutes (internal and billable alike) at 120 an
    // hour internally and the given billable value in hundredths.
    TLeistung* Service(TProjekt* project, TProjektPhase* phase, TProjektbearbeiter* employee, TKernObject* activity,
                       int day, int minutes, int64_t cents, bool billed = false) {
        TLeistung* l = billed ? static_cast<TLeistung*>(space.New<TVerrechneteLeistung>("VerrechneteLeistung"))
                              : static_cast<TLeistung*>(space.New<TOffeneLeistung>("OffeneLeistung"));
        Link(l, "Projekt", project);
        if (phase) Link(l, "Phase", phase);
        Link(l, "Bearbeiter", employee);
        if (activity) Link(l, "Typ", activity);
        l->DatumMember()->SetAsDate(day > 0 ? EncodeDate(2026, 3, day) : EncodeDate(2026, 4, -day));
        l->TextMember()->SetAsString("Arbeit " + std::to_string(minutes));
        l->MinutenIntMember()->SetAsInteger(minutes);
        l->AnsatzIntMember()->SetAsCurrency(Currency::FromScaled(1200000));
        l->xMinutenExtMember()->SetAsInteger(minutes);
        l->xWertExtMember()->SetAsCurrency(Currency::FromScaled(cents * 100));
        // A billed service keeps what it was billed with.
        if (auto* done = dynamic_cast<TVerrechneteLeistung*>(l)) {
            done->verrMinutenExtMember()->SetAsInteger(minutes);
            done->verrWertExtMember()->SetAsCurrency(Currency::FromScaled(cents * 100));
        }
        return l;
    }
    static void Link(TKernObject* object, const char* member, TKernObject* target) {
        static_cast<TKernObjectReference*>(object->MemberByName(member))->SetKernObject(target);
    }

    // The report on the root for the days of March (0: open start or end);
    // nullptr when it was cancelled.
    std::unique_ptr<TReportRun> Run(const std::string& name, TKernObject* root, int fromDay, int toDay) {
        TValuePrompts prompts({{"DatumsintervallFrom", Variant::FromDateTime(fromDay ? EncodeDate(2026, 3, fromDay) : 0)},
                               {"DatumsintervallTo", Variant::FromDateTime(toDay ? EncodeDate(2026, 3, toDay)
                                                                                 : EncodeDate(2899, 12, 30))}});
        return RunReport(name, nullptr, root, prompts);
    }
    // The report when the user declines the period.
    std::unique_ptr<TReportRun> RunDeclined(const std::string& name, TKernObject* root) {
        struct Declining : TValuePrompts {
            bool AskPeriod(const std::string&, const std::string&, TDateTime&, TDateTime&) override { return false; }
        } prompts;
        return RunReport(name, nullptr, root, prompts);
    }
};

}  // namespace kalmor::test
