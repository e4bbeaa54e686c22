// The install points of the layers above: every one is empty again after
// the process-state reset, so that a program that starts anew (and every
// test) begins with the behaviour of an empty point.
#include <gtest/gtest.h>

#include "base/ProcessValue.h"
#include "business/seams/InstallPoints.h"
#include "business/tests/FakeExtensions.h"
#include "business/tests/FakeReportManager.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

TEST(InstallPoints, TheProcessStateResetEmptiesEveryPoint) {
    int waits = 0, cursors = 0, scripts = 0;
    SetTelephony({[](const std::string&) { return std::string("installed"); }, nullptr});
    DocStore::SetExtension({[](const std::string&) { return true; }, nullptr, nullptr});
    FakeReportManager::Register([](TBericht*) { return true; });
    SetIconBlockSize(40);
    SetWaitCursorHooks([&] { ++waits; }, [&] { ++waits; });
    TScreenCursorManager::SetHooks({[&] { ++cursors; }, [&] { ++cursors; }, nullptr, nullptr});
    SetEventScriptService({[&](int, TKernObject*, const std::string&) { ++scripts; }, nullptr});
    TExtensionKinds::SetDebiExtension(std::make_shared<FakeDebiExtension>());
    TExtensionKinds::SetKrediExtension(std::make_shared<FakeKrediExtension>());

    ResetProcessState();

    EXPECT_EQ(Telephony().NormalizeNumber("044 123 45 67"), "+41441234567");
    EXPECT_FALSE(DocStore::IsActive());
    EXPECT_EQ(MessageOf<Exception>([] { ReportsInterface::ReportManager(); }),
              "ReportsInterface.ReportManager: no ReportManager registered");
    EXPECT_EQ(IconBlockSize(), 0);
    BeginWaitCursor();
    EndWaitCursor();
    EXPECT_EQ(waits, 0);
    TScreenCursorManager::Create();
    TScreenCursorManager::Instance()->Busy();
    EXPECT_EQ(cursors, 0);
    EXPECT_FALSE(GetEventScriptService().FireEvent);
    EXPECT_FALSE(TExtensionKinds::HasDebiExtension());
    EXPECT_FALSE(TExtensionKinds::HasKrediExtension());
}

}  // namespace
}  // namespace kalmor::test
