// A withheld value of a computed row refuses its reads for as long as its
// member lives, and no longer: a member made later at the same place reads
// as any other.
#include <gtest/gtest.h>

#include <memory>

#include "business/common/WithheldValues.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "kern/xonAttributes.h"

namespace kalmor::test {
namespace {

TEST(WithheldValues, AWithheldMemberHoldsNoValueAndRefusesItsReadsUntilItIsFreedOrTakenBack) {
    auto member = std::make_unique<TxonCurrency>(nullptr);
    member->SetAsCurrency(Currency::FromScaled(1234500));
    SetChecked(member.get(), TCheckedAmount(Currency::FromScaled(1234500), true));
    EXPECT_TRUE(member->IsNull());
    EXPECT_FALSE(ReadAllowed(member.get()));
    EXPECT_TRUE(RowAmountOf(member.get()).Withheld);

    // A sum over it is withheld too, never the rest alone.
    const TCheckedAmount sum = TCheckedAmount(Currency::FromScaled(10000)) + RowAmountOf(member.get());
    EXPECT_TRUE(sum.Withheld);
    EXPECT_EQ(sum.Value, Currency{});

    SetChecked(member.get(), TCheckedAmount(Currency::FromScaled(20000)));
    EXPECT_TRUE(ReadAllowed(member.get())) << "a known value takes the mark back";
    EXPECT_EQ(member->GetAsCurrency(), Currency::FromScaled(20000));

    SetWithheld(member.get(), true);
    const TKernElement* place = member.get();
    member.reset();
    EXPECT_FALSE(IsWithheld(place)) << "the mark ends with its member";
}

}  // namespace
}  // namespace kalmor::test
