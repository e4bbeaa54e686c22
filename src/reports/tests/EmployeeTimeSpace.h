#pragma once
// Employees with target records, absences and services on an embedded
// database, the clock pinned, and the reports over them run by name with
// prompt values; a run can be written to a PDF and read back as text.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "base/Variant.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "business/tests/WorktimeEntries.h"
#include "kern/KernAttributes.h"
#include "kern/KernMultiLink.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/tests/RunText.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {

inline TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
// Minutes as hours and minutes.
inline std::string M(int64_t minutes) { return FormatMinutes(3, static_cast<double>(minutes)); }

class EmployeeTimeSpace : public ::testing::Test {
protected:
    EmployeeTimeSpace() : space(AnsweredUserInstaller()) {
        SetFormatSettings(SwissGermanFormatSettings());
        PinClock(D(2024, 6, 15) + 0.5);
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
        group = space.New<TNormalGruppe>("NormalGruppe");
        login = Employee("Admin", "ADM");
        space.Session()->SetLoginObject(login);
        InstallReportService();
    }
    ~EmployeeTimeSpace() override { SetAnsweredRights(nullptr); }

    TProjektbearbeiter* Employee(const std::string& name, const std::string& shortName) {
        auto* e = worktime::NewEmployee(space, "u" + std::to_string(++users));
        e->NameMember()->SetAsString(name);
        e->KuerzelMember()->SetAsString(shortName);
        return e;
    }
    TBearbeiterVorgabe* Record(TAbstractUser* owner, TDateTime from, const std::string& wtage = "") {
        return worktime::NewRecord(space, owner, from, wtage);
    }
    TAbwesenheitsTyp* Type(int art, const std::string& code) { return worktime::NewAbsenceType(space, art, code); }
    TAbwesenheitsTyp* HolidayType() {
        if (!holidayType) holidayType = Type(1, "FERIEN");
        return holidayType;
    }
    // A holiday of whole days (minutes -1) or of the minutes on one day.
    TAbwesenheit* Holiday(TAbstractUser* owner, TDateTime from, TDateTime to = 0, int minutes = -1) {
        return worktime::NewAbsence(space, owner, HolidayType(), from, to, minutes);
    }
    // A service with its stored members set directly.
    TLeistung* Service(TProjektbearbeiter* employee, TDateTime day, int minutes, bool billed = false,
                       TProjekt* project = nullptr, TProjektPhase* phase = nullptr, TTaetigkeit* activity = nullptr) {
        TLeistung* s = worktime::NewService(space, employee, day, minutes, billed);
        if (project) Ref(s, "Projekt")->SetKernObject(project);
        if (phase) Ref(s, "Phase")->SetKernObject(phase);
        if (activity) Ref(s, "typ")->SetKernObject(activity);
        return s;
    }
    TProjektTyp* ProjectType(const std::string& code, bool productive) {
        auto* t = space.New<TProjektTyp>("ProjektTyp");
        t->BezeichnungMember()->SetAsString(code);
        t->ProduktivMember()->SetAsBoolean(productive);
        return t;
    }
    TProjekt* Project(const std::string& code, TProjektTyp* type = nullptr, TKernObject* customer = nullptr) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        if (type) Ref(p, "typ")->SetKernObject(type);
        if (customer) Ref(p, "Kunde")->SetKernObject(customer);
        return p;
    }
    TProjektPhase* Phase(TProjekt* project, const std::string& code) {
        auto* phase = space.New<TProjektPhase>("ProjektPhase");
        phase->CodeMember()->SetAsString(code);
        Ref(phase, "Projekt")->SetKernObject(project);
        return phase;
    }
    TTaetigkeit* Activity(const std::string& code) {
        auto* a = space.New<TTaetigkeit>("Taetigkeit");
        a->CodeMember()->SetAsString(code);
        return a;
    }
    TOrdner* Folder(const std::string& types, std::initializer_list<TUserEintrag*> entries) {
        auto* folder = space.New<TOrdner>("Ordner");
        folder->TypesMember()->SetAsString(types);
        for (TUserEintrag* e : entries) folder->Add(e);
        return folder;
    }
    static TKernObjectReference* Ref(TKernObject* o, const char* name) {
        return static_cast<TKernObjectReference*>(o->MemberByName(name));
    }

    // Runs the report on the root with the prompt values; nullptr when it
    // was cancelled.
    std::unique_ptr<TReportRun> Run(const std::string& name, TKernObject* root,
                                    std::map<std::string, Variant> values) {
        TValuePrompts prompts(std::move(values));
        return RunReport(name, nullptr, root, prompts);
    }
    // The run written into a PDF file and read back with pdftotext -layout
    // (reports/tests/RunText.h).
    std::string PdfText(const TReportRun& run, const std::string& name) { return PdfTextOf(run, dir.Path(), name); }
    // The texts of the fields of the named labels, record by record, "|"
    // between labels and a line per record that holds one of them.
    static std::string Fields(const TReportRun& run, std::initializer_list<const char*> labels) {
        std::string text;
        for (const TReportRecord& record : run.Stream.Records) {
            std::string line;
            bool any = false;
            for (const char* name : labels)
                for (const TReportField& field : record.Fields)
                    if (field.Label->Name == name) {
                        line += (any ? "|" : "") + field.Text;
                        any = true;
                    }
            if (any) text += line + "\n";
        }
        return text;
    }
    // The text of the named label in the n-th record that has it.
    static std::string Field(const TReportRun& run, const std::string& label, size_t n = 0) {
        for (const TReportRecord& record : run.Stream.Records)
            for (const TReportField& field : record.Fields)
                if (field.Label->Name == label && n-- == 0) return field.Text;
        return "<none>";
    }

    SystemSpace space;
    TestDir dir;
    TNormalGruppe* group = nullptr;
    TProjektbearbeiter* login = nullptr;
    TAbwesenheitsTyp* holidayType = nullptr;
    int users = 0;
};

}  // namespace kalmor::test
