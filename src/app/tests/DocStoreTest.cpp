/*
 * Checks both sides of document store routing: with a store registered, relative paths become
 * extension calls while absolute paths go to the file system, and without one nothing is routed.
 * The fixture installs the routing and puts a fake opener first on PATH. The tests then compare
 * two records, the extension's own list of calls and the file the opener script appends to.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/DocStore.h"
#include "app/ExtensionManager.h"
#include "app/tests/ExtensionTestSupport.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

namespace fs = std::filesystem;

// The document store routed to the test library's DOCSTORE extension, which
// holds what lies below "akten/" and answers its calls in "Calls"; the
// desktop's opener is a script that writes what it was given to "opened".
class DocStoreRouting : public ::testing::Test, public ExtensionSpace {
protected:
    DocStoreRouting() {
        DocStore::InstallExtensionRouting();
        const std::string opener = dir.File("xdg-open");
        // The script appends one line per argument, so Opened() shows each path exactly as the
        // opener received it.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + dir.File("opened") + "\"\n";
        ::chmod(opener.c_str(), 0755);
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        oldPath = std::getenv("PATH");
        ::setenv("PATH", (dir.Path() + ":" + oldPath).c_str(), 1);
    }
    ~DocStoreRouting() override { ::setenv("PATH", oldPath.c_str(), 1); }

    std::string StoreCalls() { return CallExtension(DocStore::GetDocStoreExtension(), "Calls").AsString(); }
    std::string Opened() { return TestDir::Read(dir.File("opened")); }

    std::string oldPath;
};

TEST_F(DocStoreRouting, WithAStoreARelativePathGoesToItAndAnAbsoluteOneStaysLocal) {
    Entry(kDocStoreId, "DOCSTORE");
    ASSERT_TRUE(DocStore::IsActive());
    const std::string local = dir.File("akten");
    fs::create_directories(local);
    dir.Write("akten/brief.doc", "");

    EXPECT_TRUE(DocStore::CheckFolderExists("akten/P1/"));
    EXPECT_TRUE(DocStore::CheckFileExists("akten/P1/brief.doc"));
    // The store is asked about this path too, as the call list below shows.
    EXPECT_FALSE(DocStore::CheckFileExists("archiv/brief.doc"));
    DocStore::OpenFolder("akten/P1/");
    DocStore::OpenFile("akten/P1/brief.doc", true);
    DocStore::EnsurePath("akten/P2/");
    EXPECT_EQ(DocStore::ServerPath("akten/P1/brief.doc"), "https://ablage.example/akten/P1/brief.doc");
    DocStore::StoreDocument(local + "/brief.doc", "akten/P1/brief.doc", nullptr, nullptr, "Offerte", "Text", nullptr,
                            false);
    // Folder paths reach the extension without their trailing slash, and null pointers are listed
    // as "empty". The absolute source path of StoreDocument is passed on unchanged.
    EXPECT_EQ(StoreCalls(),
              "CheckFolderExists akten/P1\n"
              "CheckFileExists akten/P1/brief.doc\n"
              "CheckFileExists archiv/brief.doc\n"
              "OpenFolder akten/P1\n"
              "OpenFile akten/P1/brief.doc true\n"
              "EnsurePath akten/P2\n"
              "ServerPath akten/P1/brief.doc\n"
              "StoreDocument " + local + "/brief.doc akten/P1/brief.doc empty empty Offerte Text empty false\n");

    // Absolute paths: the file system, whatever the store holds.
    EXPECT_TRUE(DocStore::CheckFolderExists(local + "/"));
    EXPECT_TRUE(DocStore::CheckFileExists(local + "/brief.doc"));
    DocStore::EnsurePath(local + "/P3/neu/");
    EXPECT_TRUE(fs::is_directory(local + "/P3/neu"));
    DocStore::OpenFolder(local + "/");
    // Exactly one line, without the trailing slash: the relative OpenFolder and OpenFile above did
    // not start the opener.
    EXPECT_EQ(Opened(), local + "\n");
    // Searches for "/P3" because the local folder itself already occurs in the StoreDocument line.
    EXPECT_EQ(StoreCalls().find(local + "/P3"), std::string::npos);

    // A business object reaches the store only through the Python engine.
    EXPECT_EQ(MessageOf([&] {
                  DocStore::StoreDocument("a", "akten/a", space.Session(), nullptr, "", "", nullptr, false);
              }),
              "Das Python Runtime System ist nicht verfügbar: Objekte können keiner Extension übergeben werden.");
}

TEST_F(DocStoreRouting, WithoutAStoreEverythingIsLocalAndNothingIsStored) {
    EXPECT_FALSE(DocStore::IsActive());
    EXPECT_TRUE(DocStore::GetDocStoreExtension().IsNull());
    DocStore::StoreDocument("a.doc", "akten/a.doc", nullptr, nullptr, "", "", nullptr, true);
    EXPECT_EQ(DocStore::ServerPath("akten/a.doc"), "akten/a.doc");
    EXPECT_FALSE(DocStore::CheckFolderExists("akten"));

    // A folder that cannot be made is named as it was given.
    dir.Write("datei", "");
    // "datei" is a regular file, so no folder can be created below it, whatever rights the test
    // runs with.
    const std::string below = dir.File("datei") + "/unter/";
    EXPECT_EQ(MessageOf([&] { DocStore::EnsurePath(below); }),
              "Error from ForceDirectories. Could not create path " + below);

    // Only folders reach the opener as folders.
    dir.Write("run.sh", "#!/bin/sh\n");
    ::chmod(dir.File("run.sh").c_str(), 0755);
    // The script is executable and exists but is no folder, and "fehlt/" does not exist. Both
    // calls return without starting the opener.
    DocStore::OpenFolder(dir.File("run.sh"));
    DocStore::OpenFolder(dir.File("fehlt/"));
    EXPECT_EQ(Opened(), "");
}

}  // namespace
