#pragma once
// What the converter tests share: embedded databases in a folder of the
// test's own, named without ".fdb", the steps the converter is given and the
// lines it logged.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbsetup/UpgradeManager.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {

class ConverterFixture : public ::testing::Test {
protected:
    void SetUp() override { InstallFIBInterfaces(); }

    std::vector<std::string> Params(const std::string& name) const {
        return {"ServerName=" + dir_.File(name + ".fdb"), "User Name=SYSDBA"};
    }
    std::unique_ptr<TKernFIBDatabase> Open(const std::string& name) const {
        auto db = fbtest::Connection(fbtest::Access::Embedded, dir_.File(name + ".fdb"));
        db->Open();
        return db;
    }

    fbtest::TempDir dir_;
    TUpgradeManager steps_;
    std::vector<std::string> log_;
};

}  // namespace kalmor::test
