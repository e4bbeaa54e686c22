// The file operations of a Firebird connection (IKernFIBDatabaseFile).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Text.h"
#include "persistence/db/KernSecret.h"
#include "foundation/TranslationManager.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "platform/SystemInfo.h"

namespace kalmor {

namespace {

struct PathParts {
    std::string Folder;  // with the trailing "/", empty when none
    std::string Base;
    std::string Ext;     // with the dot
};

// Cuts at the last "/" and then at the last dot of the file name: "/data/main.old.fdb" gives
// "/data/", "main.old" and ".fdb". Joining the three parts gives the path again.
PathParts SplitPath(const std::string& path) {
    PathParts p;
    const size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash != std::string::npos) p.Folder = path.substr(0, slash + 1);
    const size_t dot = file.find_last_of('.');
    // A leading dot starts a hidden file's name, not an extension: ".fdb" is all Base.
    if (dot == std::string::npos || dot == 0) {
        p.Base = file;
    } else {
        p.Base = file.substr(0, dot);
        p.Ext = file.substr(dot);
    }
    return p;
}

// A failing stat, for whatever reason, counts as "no such file"; a folder of that name does too.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void RaiseFileError(const std::string& what, const std::string& path, int error) {
    throw Exception(Format("%s %s: %s", {what, path, std::strerror(error)}));
}

// Copies source to target; fails when the target exists (never overwrites)
// and leaves no partial target behind.
void CopyFileExclusive(const std::string& source, const std::string& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) RaiseFileError("Cannot open", source, errno);
    // O_EXCL makes the test for an existing target and its creation one step, so a file that
    // appears in between is not overwritten. This failure path does not unlink, because the file
    // there is not ours.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (out < 0) {
        // errno is saved first, as the close that follows may change it.
        const int e = errno;
        ::close(in);
        RaiseFileError("Cannot create", target, e);
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any byte came; nothing is lost by asking again.
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(in);
            ::close(out);
            ::unlink(target.c_str());
            RaiseFileError("Cannot read", source, e);
        }
        // write may take fewer bytes than asked: of 65536 it may take 40000, and the next round
        // writes the remaining 25536 from buffer + 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                const int e = errno;
                ::close(in);
                ::close(out);
                ::unlink(target.c_str());
                RaiseFileError("Cannot write", target, e);
            }
            done += w;
        }
    }
    ::close(in);
    if (::fsync(out) != 0 || ::close(out) != 0) {
        const int e = errno;
        ::unlink(target.c_str());
        RaiseFileError("Cannot write", target, e);
    }
}

}  // namespace

// Drops the server part of the database name, so the result is a path as the database's own host
// sees it.
std::string TKernFIBDatabase::LocalPath() { return fb::SplitDatabaseName(db_.GetDatabaseName()).Path; }

// With the database at "/data/main.fdb", "copy" gives "/data/copy.fdb".
std::string TKernFIBDatabase::SiblingPath(const std::string& baseName) {
    const PathParts p = SplitPath(LocalPath());
    return p.Folder + baseName + p.Ext;
}

// Works on the component's own settings: parameters and dialect are replaced for the create call
// and put back by Restore on every way out, also when it raises.
void TKernFIBDatabase::CreateDatabase(int32_t sqlDialect) {
    if (db_.GetConnected()) throw Exception("CreateDatabase not allowed on connected Database component");
    if (sqlDialect != 1 && sqlDialect != 3) throw Exception(Format("CreateDatabase: SQL dialect %d is neither 1 nor 3", {sqlDialect}));
    const std::string user = db_.GetUserName();
    const std::string password =
        decoder_ ? decoder_.Callback(decoder_.UserData, storedPassword_) : db_.GetPassword();
    const std::vector<fb::TFbDBParam> saved = db_.DBParams();
    const int32_t savedDialect = db_.GetSQLDialect();
    struct Restore {
        fb::TFbDatabase& db;
        const std::vector<fb::TFbDBParam>& params;
        int32_t dialect;
        ~Restore() {
            db.DBParams() = params;
            db.SetSQLDialect(dialect);
        }
    } restore{db_, saved, savedDialect};
    // User and password travel as parameters of the create call, so every
    // character (a quote too) arrives as it is.
    db_.DBParams() = {{"PAGE_SIZE", "8192"}, {"USER", user}, {"PASSWORD", password}, {"DEFAULT CHARACTER SET", "WIN1252"}};
    // Runs after success and after failure alike, so whoever set the callback is told in both
    // cases that the password is no longer needed for this call.
    auto after = [&] {
        if (afterConnect_) afterConnect_.Callback(afterConnect_.UserData, storedPassword_);
    };
    try {
        db_.SetSQLDialect(sqlDialect);
        db_.CreateDatabase();
    } catch (...) {
        after();
        throw;
    }
    after();
}

// An empty baseName means the database itself, not "nothing to do". A file that is already gone
// counts as deleted.
void TKernFIBDatabase::DeleteDatabase(const std::string& baseName) {
    const std::string path = baseName.empty() ? LocalPath() : SiblingPath(baseName);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) RaiseFileError("Cannot delete", path, errno);
}

bool TKernFIBDatabase::DatabaseFileExists(const std::string& baseName) {
    if (baseName.empty()) return false;
    return FileExists(SiblingPath(baseName));
}

// Connects if needed and counts the attached users. Our own connection is one of them, hence more
// than one means somebody else.
bool TKernFIBDatabase::IsInUse() {
    // A caller's open connection stays open.
    const bool wasConnected = db_.GetConnected();
    ConnectStep();
    size_t users = 0;
    try {
        users = db_.GetUserNames().size();
    } catch (...) {
        if (!wasConnected) db_.ForceClose();
        throw;
    }
    if (!wasConnected) db_.Close();
    return users > 1;
}

// Connects only to ask who is attached, where the database lives and which file it is. All of this
// must be known before the copy, which then works on the closed file.
void TKernFIBDatabase::CopyDatabaseTo(const std::string& baseName) {
    if (db_.GetConnected()) throw Exception("CopyDatabaseTo not allowed on connected Database component");
    ConnectStep();
    std::string path;
    try {
        if (db_.GetUserNames().size() > 1) throw Exception("Cannot copy database because it is in use by other users");
        // The copy goes through this machine's file system, so the database must be hosted here.
        if (!text::SameText(db_.GetDBSiteName(), os::ComputerName())) throw Exception("Cannot copy remote database");
        // The server names the file, so a connection through an alias still leads to the real
        // path.
        path = db_.GetDBFileName();
    } catch (...) {
        db_.ForceClose();
        throw;
    }
    // Our own attachment ends before the file is read.
    db_.Close();
    const PathParts p = SplitPath(path);
    const std::string target = p.Folder + baseName + p.Ext;
    // Gives the clearer message early; CopyFileExclusive still refuses a target created after this
    // test.
    if (FileExists(target)) throw Exception(Format("CopyDataBaseTo: target database file exists (%s)", {target}));
    CopyFileExclusive(path, target);
}

std::string TKernFIBDatabase::GetDatabaseBaseName() { return SplitPath(db_.GetDatabaseName()).Base; }

// Only the last part of the name changes: "host:/data/a.fdb" with "b" becomes "host:/data/b.fdb",
// server and extension kept.
void TKernFIBDatabase::SetDatabaseBaseName(const std::string& baseName) {
    const PathParts p = SplitPath(db_.GetDatabaseName());
    db_.SetDatabaseName(p.Folder + baseName + p.Ext);
}

// The decoded password is set just for this one call and wiped on both ways out, as in
// ConnectStep.
void TKernFIBDatabase::SetForcedWrites(bool on) {
    if (db_.GetConnected()) throw Exception("SetForcedWrites not allowed on connected Database component");
    const bool decoded = static_cast<bool>(decoder_);
    if (decoded) {
        std::string plain = decoder_.Callback(decoder_.UserData, storedPassword_);
        db_.SetPassword(plain);
        WipeString(plain);
    }
    try {
        db_.SetForcedWrites(on);
    } catch (...) {
        if (decoded) db_.WipePassword();
        throw;
    }
    if (decoded) db_.WipePassword();
    if (!on) return;
    // The pages written before the switch may still wait in the system's
    // cache: they reach the disk now.
    const fb::TFbDatabaseName name = fb::SplitDatabaseName(db_.GetDatabaseName());
    // A file on another server cannot be flushed from here.
    if (!name.Server.empty()) return;
    const int fd = ::open(name.Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return;  // an alias: the engine keeps the file elsewhere
        RaiseFileError("Cannot open", name.Path, errno);
    }
    const bool synced = ::fsync(fd) == 0;
    // Taken before close, which may overwrite errno.
    const int e = errno;
    ::close(fd);
    if (!synced) RaiseFileError("Cannot write", name.Path, e);
}

// Tests by really creating a file in the database's folder, since permission bits alone do not
// tell about read-only mounts. A name without a folder, or with one not found here, is not tested.
void TKernFIBDatabase::CheckWriteAccess() {
    const PathParts p = SplitPath(LocalPath());
    if (p.Folder.empty() || !FolderExists(p.Folder)) return;
    const std::string probe = p.Folder + "xontst";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Exception(Translate(
            "Kein Schreibzugriff für Datenbank.\nBitte starten Sie Kalmor für die Datenbank Konvertierung als Administrator."));
    ::close(fd);
    ::unlink(probe.c_str());
}

}  // namespace kalmor
