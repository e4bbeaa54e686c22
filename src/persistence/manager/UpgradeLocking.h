#pragma once
// The upgrade lock: one text in the database, column "UPGRADELOCK" of the
// single row of table "DBVERSION", naming the program instance ("user@computer")
// that converts or upgrades the data, so that other instances keep out.
// A database without that table or column has no lock.
//
// The lock is taken by one conditional UPDATE (the value becomes ours only
// where it is still the empty or our own value that was read), so two
// instances can never both hold it. On a table without a row, taking the
// lock creates the row with one conditional INSERT (only where there is no
// row) and reads the table back: the lock is ours when ours is its only
// row; a loser deletes its row again. In a version table with object ids
// that row has the id 0, which no object has, and giving the lock back
// (unlock, force unlock) deletes it again. Log lines go to
// "kalmor.upgradelocking".
//
// The lock is "user@computer" in DBVERSION.UPGRADELOCK, modes 0 to 3 (test:
// two processes in UTS namespaces of their own, kalmor_manager_testclient).
#include <cstdint>
#include <string>
#include <vector>

namespace kalmor::UpgradeLocking {

enum TLockMode : int32_t { lmCheck = 0, lmLock = 1, lmUnlock = 2, lmForceUnlock = 3 };

// Connects with the parameters (a connection of its own of the engine they
// select, DBManager::CreateOwnConnection, whichever engine the process
// installed: a converter locks a target of the other engine) and runs the
// mode: check raises on a foreign lock, lock takes it (raises on a foreign
// lock), unlock clears an own or empty lock (a foreign lock is only logged),
// force unlock clears any lock. The foreign-lock message is "Die Kalmor
// Datenbank ist wegen Datenkonvertierung für den Zugriff gesperrt.\nBitte
// warten Sie einen Moment bevor Sie Kalmor wieder starten."
void DoCheckLock(const std::vector<std::string>& params, int32_t mode);
void CheckLock(const std::vector<std::string>& params);
void Lock(const std::vector<std::string>& params);
void Unlock(const std::vector<std::string>& params);
void ForceUnlock(const std::vector<std::string>& params);

// "user@computer" of this program instance.
std::string LockHolderId();

}  // namespace kalmor::UpgradeLocking
