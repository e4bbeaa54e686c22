// A second process for the Firebird tests: it opens a database the test
// process holds or writes to at the same time.
//   insert-loop <database name> <count> <tag>   (server, SYSDBA password from
//       $KALMOR_TEST_FB_PASSWORD): count times, in one transaction each,
//       take an id from the counter row and insert a row with it
//   embedded-insert <file> <id>                 insert one row
//   check-write <file>                          as the user nobody:
//       CheckWriteAccess; prints the error text, exit 3 on an error
//   environment <file>                          prints FIREBIRD and
//       FIREBIRD_LOCK as main finds them, opens the file embedded (it need
//       not exist) and prints whether that changed the environment
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "persistence/firebird/DbFIBInterfaces.h"

using namespace kalmor;

namespace {

int InsertLoop(const std::string& name, int count, const std::string& tag) {
    TKernFIBDatabase db(name);
    db.SetUserName("SYSDBA");
    const char* pw = std::getenv("KALMOR_TEST_FB_PASSWORD");
    db.SetPassword(pw ? pw : "");
    db.Open();
    IKernQuery* q = db.CreateQuery();
    for (int i = 0; i < count; ++i) {
        db.StartTransaction();
        q->GetSQL() = {"UPDATE KERN_ID SET ID = ID + 1"};
        // The other process holds the counter row only briefly.
        RetryOnLockConflict(50, std::chrono::milliseconds(20), [&] { q->ExecSQL(); });
        q->GetSQL() = {"SELECT ID FROM KERN_ID"};
        q->Open();
        const int32_t id = q->GetFields().Fields(0).AsInteger();
        q->Close();
        q->GetSQL() = {"INSERT INTO ITEMS (ID, TAG) VALUES (:ID, :TAG)"};
        q->ParamByName("ID")->SetAsInteger(id);
        q->ParamByName("TAG")->SetAsString(tag);
        q->ExecSQL();
        db.Commit();
    }
    ReleaseQuery(q);
    db.Close();
    return 0;
}

int EmbeddedInsert(const std::string& file, int id) {
    TKernFIBDatabase db(file);
    db.SetUserName("SYSDBA");
    db.Open();
    IKernQuery* q = db.CreateQuery();
    q->GetSQL() = {"INSERT INTO ITEMS (ID, TAG) VALUES (?, 'child')"};
    q->GetParam(0)->SetAsInteger(id);
    q->ExecSQL();
    ReleaseQuery(q);
    db.Close();
    return 0;
}

int CheckWrite(const std::string& file) {
    // Root may write anywhere; the probe runs as an ordinary user.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
    TKernFIBDatabase db(file);
    try {
        db.CheckWriteAccess();
    } catch (const std::exception& e) {
        std::fputs(e.what(), stdout);
        return 3;
    }
    return 0;
}

std::vector<std::string> EnvironmentNow() {
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) all.emplace_back(*e);
    return all;
}

int Environment(const std::string& file) {
    for (const char* name : {"FIREBIRD", "FIREBIRD_LOCK"}) {
        const char* value = std::getenv(name);
        std::printf("%s=%s\n", name, value ? value : "(unset)");
    }
    const std::vector<std::string> before = EnvironmentNow();
    TKernFIBDatabase db(file);
    db.SetUserName("SYSDBA");
    try {
        db.Open();
        db.Close();
    } catch (const std::exception&) {
        // A missing file is refused by the engine, which is then loaded.
    }
    std::puts(EnvironmentNow() == before ? "environment kept" : "environment changed");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string cmd = argc > 1 ? argv[1] : "";
        if (cmd == "insert-loop" && argc == 5) return InsertLoop(argv[2], std::atoi(argv[3]), argv[4]);
        if (cmd == "embedded-insert" && argc == 4) return EmbeddedInsert(argv[2], std::atoi(argv[3]));
        if (cmd == "check-write" && argc == 3) return CheckWrite(argv[2]);
        if (cmd == "environment" && argc == 3) return Environment(argv[2]);
        std::fputs("usage: insert-loop NAME COUNT TAG | embedded-insert FILE ID | check-write FILE | environment FILE\n",
                   stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
