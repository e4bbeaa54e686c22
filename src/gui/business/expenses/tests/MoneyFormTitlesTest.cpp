// The titles of the money forms name the class as the form's caption does
// ("Währung", "Auslage"), not by its bare model name; a class name that the
// class settings give stays.
#include <gtest/gtest.h>

#include "gui/business/expenses/frmAuslageBase.h"
#include "gui/business/expenses/frmKreditor.h"
#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/business/invoicing/frmWaehrung.h"
#include "gui/controls/KernLabel.h"
#include "kern/KernRTInfo.h"

namespace kalmor::test {
namespace {

class MoneyFormTitles : public MoneyForms {
protected:
    template <class F>
    std::string Title(TKernObject* root) {
        auto& f = Open<F>(root);
        return f.lblTitle->Text();
    }
};

TEST_F(MoneyFormTitles, TheClassIsNamedByTheCaptionWithItsUmlauts) {
    auto* outlay = New<TOffeneAuslage>("OffeneAuslage");
    outlay->SetProjektObject(projekt);
    auto* expense = New<TOffeneSpesen>("OffeneSpesen");
    expense->SetProjektObject(projekt);
    auto* invoice = New<TKreditor>("Kreditor");
    struct Case {
        std::string title;
        std::string expected;
    };
    const Case cases[] = {
        {Title<TfrmWaehrung>(chf), "Währung: " + chf->GetStringRepresentation(0)},
        {Title<TfrmAuslage>(outlay), "Auslage: " + outlay->GetStringRepresentation(0)},
        {Title<TfrmSpesen>(expense), "Spesen: " + expense->GetStringRepresentation(0)},
        {Title<TfrmKreditor>(invoice), "Kreditor: " + invoice->GetStringRepresentation(0)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.title, c.expected);

    // A class name from the class settings wins.
    auto* settings = New<TClassSettings>("ClassSettings");
    settings->KlasseMember()->Add(System()->GetSystemRTInfo()->FindClassByModelName("Waehrung"));
    settings->classnameExpressionMember()->SetAsString("'Devise'");
    EXPECT_EQ(Title<TfrmWaehrung>(chf), "Devise: " + chf->GetStringRepresentation(0));
}

}  // namespace
}  // namespace kalmor::test
