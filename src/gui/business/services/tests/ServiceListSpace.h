#pragma once
// The fixture of the service list's tests: a business space on an embedded
// database of its own with a logged-in employee who may do everything, the
// main data module, the display queue on Qt, a clock pinned to a Friday
// morning, and builders of projects, phases, services and the employee's
// container of open services (the link type the database's defaults hold).
// A fixture that sets recordStatements before SetUp has every statement the
// space runs recorded (fbtest::RecordedStatements).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "app/QorCommands.h"
#include "app/dbmQorU.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/ProjektSpace.h"
#include "gui/business/services/frmLeistungList.h"
#include "gui/forms/BaseForms.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "persistence/db/KernDBInterfaces.h"
#include "platform/FormatSettings.h"
#include "testing/persistence/RecordingEngine.h"

namespace kalmor::test {

class ServiceListSpace : public ::testing::Test {
protected:
    void SetUp() override {
        SetFormatSettings(SwissGermanFormatSettings());
        PinClock(EncodeDate(2026, 12, 18) + 10.0 / 24);
        // (The program's first database makes the schema, which resets the process state.)
        database = std::make_unique<ProjektDatabase>();
        if (recordStatements) RecordStatements();
        TKernOcl::RegisterAsSystemEvaluator();
        space = std::make_unique<BusinessSpace>(database->File(), false, AnsweredUserInstaller());
        user = LogIn(*space);
        user->AktivMember()->SetAsBoolean(true);
        user->NameMember()->SetAsString("Egli");
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
        RegisterQorCommands();
        dbm = std::make_unique<TdbmQOR>();
        toolkit = std::make_unique<TQtToolkit>();
        SetQueuePosterFactory(toolkit.get());
        ownLists = !QueueListsExist();
        if (ownLists) CreateQueueLists();
        Setting<TIntegerProperty>("AnzeigeMinuten")->PropertyValueMember()->SetAsInteger(1);
        servicesType = New<TBearbeiterOffeneLeistungLinkTyp>("BearbeiterOffeneLeistungLinkTyp");
    }
    void TearDown() override {
        form.reset();
        Round();
        dbm.reset();
        if (ownLists) FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        toolkit.reset();
        SetAnsweredRights(nullptr);
        System()->Discard();
        space.reset();
        database.reset();
        for (IKernQuery* query : unrecordedQueries) ReleaseQuery(query);
        unrecordedQueries.clear();
        if (engineBefore) SetInstalledDbObjectFactory(engineBefore);
        SetClock({});
    }
    // The queries the pool holds from earlier tests run unrecorded: they stay
    // taken until the test ends, so that the space makes recording ones.
    void RecordStatements() {
        engineBefore = GetInstalledDbObjectFactory();
        fbtest::InstallRecordingEngine();
        while (GetDbPoolCounts().FreeQueries > 0) unrecordedQueries.push_back(AcquireQuery());
    }
    static void Round() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    TKernSystem* System() const { return space->System(); }
    void Save() const { System()->UpdateDatabase(); }
    template <class T>
    T* New(const std::string& cls) const {
        return space->New<T>(cls);
    }
    template <class T>
    T* Setting(const std::string& name) const {
        auto* setting = New<T>(std::string(T::StaticClass()->Name).substr(1));
        setting->PropertyNameMember()->SetAsString(name);
        return setting;
    }
    void Show(const char* name) const { Setting<TBooleanProperty>(name)->PropertyValueMember()->SetAsBoolean(true); }
    TProjekt* NewProjekt(const std::string& code, bool active = true) const {
        auto* p = New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->AktivMember()->SetAsBoolean(active);
        return p;
    }
    TProjektPhase* NewPhase(TProjekt* projekt, const std::string& code, TProjektPhase* parent = nullptr) const {
        auto* phase = New<TProjektPhase>("ProjektPhase");
        if (parent) phase->SetParentPhaseObject(parent);
        else phase->SetProjektObject(projekt);
        phase->CodeMember()->SetAsString(code);
        phase->BeschreibungMember()->SetAsString("Phase " + code);
        return phase;
    }
    // The employee works on the project (under "UseBearbeiterLinkForSecurity").
    void Assign(TProjektbearbeiter* employee, TProjekt* projekt) const {
        auto* link = New<TBearbeiterLink>("BearbeiterLink");
        link->SetBearbeiterObject(employee);
        link->SetBearbprojekteObject(projekt);
    }
    TOffeneLeistung* NewService(TProjekt* projekt, TDateTime day, int32_t minutes, const std::string& text,
                                TProjektbearbeiter* employee = nullptr) const {
        auto* s = New<TOffeneLeistung>("OffeneLeistung");
        s->SetBearbeiterObject(employee ? employee : user);
        s->SetProjektObject(projekt);
        s->DatumMember()->SetAsDateTime(day);
        s->TextMember()->SetAsString(text);
        s->MinutenIntMember()->SetAsInteger(minutes);
        return s;
    }
    // The employee's open services of one day.
    TLeistungContainer* Day(TDateTime day, TProjektbearbeiter* employee = nullptr) const {
        auto* c = New<TLeistungContainer>("LeistungContainer");
        c->SetRolleObject(servicesType->RolleAObject());
        c->ParentEintragMember()->SetKernObject(employee ? employee : user);
        c->FilteredMember()->SetAsBoolean(true);
        c->VonDatumMember()->SetAsDateTime(day);
        c->BisDatumMember()->SetAsDateTime(day);
        return c;
    }
    TfrmLeistungList& Open(TKernObject* root, int width = 900, int height = 560) {
        form.reset(TfrmBase::Create<TfrmLeistungList>());
        form->resize(width, height);
        form->SetRootObject(root);
        form->show();
        Round();
        return *form;
    }
    static TDateTime Today() { return EncodeDate(2026, 12, 18); }

    std::unique_ptr<ProjektDatabase> database;
    std::unique_ptr<BusinessSpace> space;
    TProjektbearbeiter* user = nullptr;
    TBearbeiterOffeneLeistungLinkTyp* servicesType = nullptr;
    std::unique_ptr<TdbmQOR> dbm;
    std::unique_ptr<TQtToolkit> toolkit;
    bool ownLists = false;
    std::unique_ptr<TfrmLeistungList> form;
    bool recordStatements = false;
    TKernDbObjectFactory* engineBefore = nullptr;
    std::vector<IKernQuery*> unrecordedQueries;
};

}  // namespace kalmor::test
