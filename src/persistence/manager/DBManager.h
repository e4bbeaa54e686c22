#pragma once
// The database manager: turns the connection parameters of one database
// section of the configuration file (key=value lines, keys compared without
// regard to case) into a connection of the right engine, hands the database
// password over so that the plain text exists in memory only while a
// connection is made, joins and splits Firebird database names, and checks
// the version recorded in the database against the program's.
//
// Keys: "Provider" selects the SQL Server engine and every key of its
// section except "User Name", "User ID", "Password", "PlainPassword", "PWP"
// and "SERVER" goes into its connection string ("Initial Catalog" and a user
// are required); without "Provider" the Firebird engine is used ("DRIVER",
// "ServerName", "DatabaseName", "User Name"). "Password" is the stored
// (scrambled) password, "PlainPassword" a plain one that wins over it, "PWP"
// "false" switches the protected password handling off.
//
// persistence/manager/DBManager.h (namespace DBManager): connection parameters (the key=value
// lines of one ini section) → a closed connection of the engine they select ("Provider" present:
// SQL Server, else Firebird), the connection string, Firebird name joining and splitting,
// CheckDBVersion. The object-space handle is reached through IKernDatabaseNameHolder. Stored
// database passwords are scrambled with DBManager::kDatabasePasswordKey. A plain password of at
// least 10 characters that the user name does not contain is kept scrambled in the connection and
// decoded at connect time; WipePasswordCopies (the after-connect step) blanks every TKernSecret
// copy of it and reports their count; the process memory is never searched.
#include <string>
#include <vector>

#include "persistence/db/KernDBInterfaces.h"

namespace kalmor {

// What the object-space handle offers the manager: after a connection is
// built, the handle names the same database.
class IKernDatabaseNameHolder {
public:
    virtual ~IKernDatabaseNameHolder() = default;
    virtual void SetDatabaseName(const std::string& name) = 0;
};

namespace DBManager {

// The key character of stored database passwords.
inline constexpr char kDatabasePasswordKey = 'D';

// The value of a key of the parameter lines (empty when absent).
std::string ParamValue(const std::vector<std::string>& params, const std::string& key);
bool HasParam(const std::vector<std::string>& params, const std::string& key);

// Installs the engine when none is installed, builds the connection (closed;
// the caller opens it and gives it back with ReleaseDatabase), sets the busy
// cursor and the password handling, and names the database in the handle.
IKernDataBase* CreateConnection(std::vector<std::string>& params, IKernDatabaseNameHolder* handle);
// The same without the pools: a new connection made by the factory of the
// engine the parameters select, whichever engine is installed (none is
// installed or replaced), so that one process holds connections of both
// engines (the database converter: a source of one, a target of the
// other). Given back with ReleaseDatabase, which frees it.
IKernDataBase* CreateOwnConnection(std::vector<std::string>& params);
IKernDataBase* CreateAdoConnection(const std::vector<std::string>& params, IKernDatabaseNameHolder* handle,
                                   std::string& user);
IKernDataBase* CreateFirebirdConnection(std::vector<std::string>& params, IKernDatabaseNameHolder* handle,
                                        std::string& user);
// The connection string of the SQL Server engine; never with a password.
std::string BuildAdoConnectionString(const std::vector<std::string>& params);

// Joins "ServerName" and "DatabaseName" into "ServerName" when "DRIVER" is
// "INTRBASE" (any case) and "DatabaseName" has a value.
void NormalizeFirebirdParams(std::vector<std::string>& params);
// The joined Firebird database name, computed on a copy.
std::string GetServerName(const std::vector<std::string>& params);
// "\\srv\path" and "srv:path" give the server and the path; a drive path
// ("C:\...") or a path without a server has an empty server.
void SplitServerPath(const std::string& name, std::string& server, std::string& localPath);
std::string ExtractLocalPath(const std::string& name);

// Reads "select * from dbversion": true with an empty version when the table
// does not have exactly one row; else the version ("DBVersion", "3.0.3"
// without that column) and whether it equals the program's (its first three
// numbers). A database newer than the program raises "Datenbankversion (%s)
// ist neuer als Programmversion (%s).\n%s kann nicht ausgeführt werden."
bool CheckDBVersion(IKernDataBase* db, std::string& dbVersion);
// The same against a given program version "a.b.c.d".
bool CheckDBVersionAgainst(IKernDataBase* db, const std::string& programVersion, std::string& dbVersion);

void SetSuppressScreenCursor(bool suppress);
bool GetSuppressScreenCursor();

// The password decoder: the plain password of the stored one.
std::string UnscramblePassword(void* context, const std::string& storedPassword);
// The after-connect callback: overwrites every copy of the plain password
// that the program holds in memory of its own (TKernSecret) with blanks;
// the report is their count as decimal text. The memory of the process is
// not searched.
std::string WipePasswordCopies(void* context, const std::string& storedPassword);

}  // namespace DBManager
}  // namespace kalmor
