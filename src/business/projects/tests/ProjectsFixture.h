#pragma once
// A business space on an embedded database with a logged-in employee whose
// named right kinds the test grants, and the projects, phases and entries the
// tests of projects build on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/projects/tests/RuleMessage.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "kern/KernMember.h"
#include "platform/DateTime.h"
#include "testing/foundation/ScopedSecretKey.h"

namespace kalmor::test {

class ProjectsFixture : public ::testing::Test {
protected:
    // An installer may put classes of the test in place of generated ones
    // (the answered employee is always put in).
    explicit ProjectsFixture(TKernGeneratedClassInstaller base = nullptr) : space(AnsweredUserInstaller(base)) {
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        user->AktivMember()->SetAsBoolean(true);
        space.Session()->SetLoginObject(user);
        Grant({6, 7});
    }
    // The user holds these named right kinds and may read, write, create and
    // delete wherever the hooks do not refuse finally.
    void Grant(std::vector<int> kinds) {
        SetAnsweredRights([kinds](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
            return kind <= 5 || std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        });
    }
    template <class T>
    T* Setting(const char* cls, const std::string& name) {
        auto* p = space.New<T>(cls);
        p->PropertyNameMember()->SetAsString(name);
        return p;
    }
    TProjekt* NewProjekt(const std::string& code) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        return p;
    }
    // A top-level phase of the project, or a sub-phase of the parent.
    TProjektPhase* NewPhase(TProjekt* projekt, TProjektPhase* parent = nullptr, const std::string& code = "") {
        auto* phase = space.New<TProjektPhase>("ProjektPhase");
        if (parent) phase->SetParentPhaseObject(parent);
        else phase->SetProjektObject(projekt);
        if (!code.empty()) phase->CodeMember()->SetAsString(code);
        return phase;
    }
    // An entry of the class (by expression name) of the user on the project
    // and phase, dated 2 March 2026.
    template <class T = TOffeneLeistung>
    T* NewEntry(const char* cls, TProjekt* projekt, TProjektPhase* phase = nullptr) {
        auto* e = space.New<T>(cls);
        static_cast<TKernObjectReference*>(e->MemberByName("Projekt"))->SetKernObject(projekt);
        static_cast<TKernObjectReference*>(e->MemberByName("Bearbeiter"))->SetKernObject(user);
        if (phase) static_cast<TKernObjectReference*>(e->MemberByName("phase"))->SetKernObject(phase);
        e->DatumMember()->SetAsDate(EncodeDate(2026, 3, 2));
        return e;
    }
    TOffeneLeistung* NewService(TProjekt* projekt, TProjektPhase* phase = nullptr) {
        return NewEntry("OffeneLeistung", projekt, phase);
    }
    TRechnung* NewInvoice(TProjekt* projekt) {
        auto* r = space.New<TRechnung>("Rechnung");
        r->SetProjektObject(projekt);
        return r;
    }

    // The key that seals accounting passwords.
    ScopedSecretKey key;
    SystemSpace space;
    TProjektbearbeiter* user = nullptr;
};

}  // namespace kalmor::test
