// Validity rules: which rules apply to an entry, the first failing one
// decides, and an entry's validity follows changes of its rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/tests/EntryTestSupport.h"
#include "business/BusinessClasses.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// googletest builds a new fixture object for each test, so a rule added to space_ in one test is
// not there in the next. The tests add rules to the space and then read what an entry makes of
// them, directly through CheckConstraints or through the entry's validity member.
class Constraints : public ::testing::Test {
protected:
    TFirma* NewFirma(const std::string& landcode) {
        auto* firma = static_cast<TFirma*>(space_.New("Firma"));
        firma->LandcodeMember()->SetAsString(landcode);
        return firma;
    }
    // The expression language comes before the space's run-time model.
    bool ocl_ = (TKernOcl::RegisterAsSystemEvaluator(), true);
    // Members are initialised in the order of declaration, so this one has to stay below ocl_;
    // swapped, the space would be built before the evaluator is registered.
    BusinessSpace space_;
};

TEST_F(Constraints, TheFirstFailingActiveRuleOfTheClassOrABaseIsReportedUntranslated) {
    // Can never hold, so it would show up for a Firma as soon as rules of unrelated classes were
    // applied too.
    AddConstraint(space_.System(), "Projekt", "1 = 2", "Projektregel");
    AddConstraint(space_.System(), "Adresseintrag", "self.Landcode <> 'XX'", "Land XX gesperrt");
    AddConstraint(space_.System(), "Firma", "self.Landcode.length = 2", "Landcode hat zwei Zeichen");
    TQorConstraint* inactive = AddConstraint(space_.System(), "Firma", "1 = 2", "abgeschaltet");
    inactive->aktivMember()->SetAsBoolean(false);
    // Results that are not a boolean false pass.
    AddConstraint(space_.System(), "Firma", "self.Landcode", "kein Wahrheitswert");

    // The rows keep the two active text rules apart: "XX" has two characters and breaks only the
    // rule of the base class, "CHE" has three and breaks only the length rule.
    const struct {
        std::string landcode;
        bool valid;
        std::vector<std::string> messages;
    } cases[] = {
        {"CH", true, {}},
        {"XX", false, {"Land XX gesperrt"}},
        {"CHE", false, {"Landcode hat zwei Zeichen"}},
    };
    for (const auto& c : cases) {
        TFirma* firma = NewFirma(c.landcode);
        std::vector<std::string> messages;
        EXPECT_EQ(TQorConstraint::CheckConstraints(firma, messages, nullptr, false), c.valid) << c.landcode;
        EXPECT_EQ(messages, c.messages) << c.landcode;
        // The member has to come to the same result as the direct call above.
        EXPECT_EQ(firma->IsValidMember()->GetAsBoolean(), c.valid) << c.landcode;
    }
    std::vector<std::string> none;
    // Without an entry there is nothing to break a rule, so the answer is true.
    EXPECT_TRUE(TQorConstraint::CheckConstraints(nullptr, none, nullptr, false));
    // A new rule is active.
    EXPECT_TRUE(static_cast<TQorConstraint*>(space_.New("QorConstraint"))->aktivMember()->GetAsBoolean());
}

TEST_F(Constraints, AnEntrysValidityFollowsItsRulesAndARuleThatCannotBeEvaluatedIsAnError) {
    TFirma* firma = NewFirma("XX");
    // Read once before any rule exists, so that the next read has to notice the added rule and not
    // repeat this result.
    EXPECT_TRUE(firma->IsValidMember()->GetAsBoolean());
    TQorConstraint* rule = AddConstraint(space_.System(), "Firma", "self.Landcode <> 'XX'", "Land XX gesperrt");
    EXPECT_FALSE(firma->IsValidMember()->GetAsBoolean());
    rule->aktivMember()->SetAsBoolean(false);
    EXPECT_TRUE(firma->IsValidMember()->GetAsBoolean());
    rule->aktivMember()->SetAsBoolean(true);
    EXPECT_FALSE(firma->IsValidMember()->GetAsBoolean());
    EXPECT_EQ(firma->HintIsValidMember()->GetAsString(), "Land XX gesperrt");
    // 'XX' <> 'YY' holds, so the same entry becomes valid through the new expression alone.
    rule->ExpressionMember()->SetAsString("self.Landcode <> 'YY'");
    EXPECT_TRUE(firma->IsValidMember()->GetAsBoolean());
    // Takes the rule away from Firma before giving it to Projekt. Without the Clear, Firma would
    // stay among its classes and "1 = 2" below would make the entry invalid.
    rule->KlasseMember()->Clear();
    rule->KlasseMember()->Add(space_.System()->GetSystemRTInfo()->FindClassByModelName("Projekt"));
    rule->ExpressionMember()->SetAsString("1 = 2");
    EXPECT_TRUE(firma->IsValidMember()->GetAsBoolean());

    AddConstraint(space_.System(), "Firma", "self.gibtEsNicht", "kaputt");
    TFirma* other = NewFirma("CH");
    // An expression that cannot be evaluated has to raise an error when validity is read; it
    // counts neither as passed nor as failed.
    EXPECT_NE(MessageOf([&] { other->IsValidMember()->GetAsBoolean(); }), "(no error)");
}

TEST_F(Constraints, ARuleShowsItsClassesAndItsMessageAndNeedsAnExplicitCreateRight) {
    TQorConstraint* rule = AddConstraint(space_.System(), "Firma", "1 = 2", "Name fehlt");
    EXPECT_EQ(rule->GetStringRepresentation(1), "Firma: Name fehlt");
    bool isFinal = false;
    EXPECT_FALSE(TQorConstraint::DoCheckCreate(nullptr, nullptr, isFinal));
    // The refusal leaves isFinal as it was set before the call, so it is not marked as the last
    // word.
    EXPECT_FALSE(isFinal);
}

}  // namespace
}  // namespace kalmor::test
