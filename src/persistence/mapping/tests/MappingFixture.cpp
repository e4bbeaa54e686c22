/*
 * Sets up what a mapping test needs: a temporary directory, a Firebird database and an object
 * system built from a model text. Database comes first, acquiring a connection by name and
 * creating the file if asked. Space then parses the model, derives the runtime information and the
 * persistence mapper from it, opens the mapper on the name of that database and can generate the
 * tables before the system takes over both parts. The tests create and load objects through Space
 * and look at the stored rows with the plain SQL helpers of Database. The most recently built
 * Space is the default system until it is closed or replaced.
 */
#include "MappingFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/MoldModel.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernLogHandler.h"

namespace kalmor::maptest {

// Kurs (100) stands below the abstract Eintrag (29) and UserEintrag (30),
// which have no table of their own (mapping 2); Leiter (51) shares the
// table of Bearbeiter (mapping 1). Werte holds an attribute of every stored type,
// an ordered multi link to Teil, a single link to Waehrung and, through the
// link class Zuordnung, a link to Bearbeiter. Language uses the table
// "Lang"; Notiz is transient. A Sonderteil has rows in three tables.
const char* const kModel = R"(VERSION 16
( Model "Mappingmodell" "" "" "BusinessClassesRoot" "<default>" "" 1
( Classes
( Class "BusinessClassesRoot" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Eintrag" "<Name>" 2 29 "BusinessClassesRoot" TRUE TRUE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "CreationDateTime" "<Name>" "DateTime" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "EintragID" "<Name>" "String" TRUE TRUE FALSE FALSE 255 "<Name>" "<default>" )
    ( Attribute "StringRepExpression" "<Name>" "String" TRUE TRUE FALSE FALSE 255 "<Name>" "<default>" )
    ( Attribute "Anzeige" "<Name>" "String" TRUE FALSE TRUE FALSE 255 "<Name>" "<default>" )
    ( Attribute "ModifiedDateTime" "<Name>" "DateTime" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Bemerkung" "<Name>" "MLString" TRUE TRUE FALSE TRUE 0 "<Name>" "<default>" ) )
  ( Methods ) )
( Class "UserEintrag" "<Name>" 2 30 "Eintrag" TRUE TRUE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Keys" "<Name>" "String" FALSE TRUE FALSE FALSE 1000 "<Name>" "<default>" )
    ( Attribute "Tags" "<Name>" "String" FALSE TRUE FALSE FALSE 1000 "<Name>" "<default>" )
    ( Attribute "xDokPfad" "<Name>" "String" TRUE TRUE FALSE FALSE 255 "<Name>" "<default>" ) )
  ( Methods ) )
( Class "Kurs" "<Name>" 0 100 "UserEintrag" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "DatumVon" "<Name>" "Date" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Kurs" "<Name>" "Float" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" ) )
  ( Methods ) )
( Class "Bearbeiter" "<Name>" 0 50 "BusinessClassesRoot" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Kuerzel" "<Name>" "String" TRUE TRUE FALSE FALSE 20 "<Name>" "<default>" ) ) ( Methods ) )
( Class "Leiter" "<Name>" 1 51 "Bearbeiter" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Stufe" "<Name>" "Integer" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Ernannt" "<Name>" "DateTime" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" ) ) ( Methods ) )
( Class "Waehrung" "<Name>" 0 60 "BusinessClassesRoot" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Code" "<Name>" "String" TRUE TRUE FALSE FALSE 3 "<Name>" "<default>" ) ) ( Methods ) )
( Class "Language" "Lang" 0 45 "BusinessClassesRoot" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "IntValue" "<Name>" "Integer" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "LanguageName" "<Name>" "String" FALSE TRUE FALSE FALSE 10 "<Name>" "<default>" ) )
  ( Methods ) )
( Class "Werte" "<Name>" 0 40 "BusinessClassesRoot" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Text" "<Name>" "String" TRUE TRUE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Pflicht" "<Name>" "String" FALSE TRUE FALSE FALSE 1000 "<Name>" "<default>" )
    ( Attribute "Zahl" "<Name>" "Integer" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Klein" "<Name>" "SmallInt" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Winzig" "<Name>" "Byte" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Kurz" "<Name>" "ShortInt" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Wort" "<Name>" "Word" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Faktor" "<Name>" "Float" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Betrag" "<Name>" "Currency" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Preis" "<Name>" "XonCurrency" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Datum" "<Name>" "Date" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Termin" "<Name>" "DateTime" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Zeit" "<Name>" "Time" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Bild" "<Name>" "Blob" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Anhang" "<Name>" "BlobContent" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Dokument" "<Name>" "XonBlob" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Aktiv" "<Name>" "Boolean" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Art" "<Name>" "AbwesenheitsArt" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Titel" "<Name>" "MLString" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Merker" "<Name>" "String" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" ) )
  ( Methods ) )
( Class "Teil" "<Name>" 0 41 "BusinessClassesRoot" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Nummer" "<Name>" "String" TRUE TRUE FALSE FALSE 20 "<Name>" "<default>" ) ) ( Methods ) )
( Class "Sonderteil" "<Name>" 0 43 "Teil" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Gewicht" "<Name>" "Float" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" ) ) ( Methods ) )
( Class "Zuordnung" "<Name>" 0 42 "BusinessClassesRoot" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Anteil" "<Name>" "Integer" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" ) ) ( Methods ) )
( Class "Notiz" "<Name>" 0 46 "BusinessClassesRoot" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Text" "<Name>" "String" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" ) ) ( Methods ) ) )
( Associations
( Association "EintragModifier" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Modifier" "<Name>" FALSE TRUE FALSE "Eintrag" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "GeaenderteEintraege" "<Name>" TRUE FALSE FALSE "Bearbeiter" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "EintragCreator" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Creator" "<Name>" FALSE TRUE FALSE "Eintrag" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "ErstellteEintraege" "<Name>" TRUE FALSE FALSE "Bearbeiter" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "UserEintragNeu" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "newlyCreatedBy" "<Name>" FALSE TRUE FALSE "UserEintrag" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "NeueEintraege" "<Name>" TRUE FALSE FALSE "Bearbeiter" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "KursLeitwaehrung" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Leitwaehrung" "<Name>" FALSE TRUE FALSE "Kurs" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "LeitKurse" "<Name>" TRUE FALSE FALSE "Waehrung" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "KursWaehrung" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Waehrung" "<Name>" FALSE TRUE FALSE "Kurs" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Kurse" "<Name>" TRUE TRUE FALSE "Waehrung" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "WerteTeile" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Werte" "<Name>" FALSE TRUE FALSE "Teil" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Teile" "<Name>" TRUE TRUE TRUE "Werte" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "WerteWaehrung" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Waehrung" "<Name>" FALSE TRUE FALSE "Werte" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "WerteListe" "<Name>" TRUE TRUE FALSE "Waehrung" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "WerteBearbeiter" "Zuordnung" FALSE TRUE
  ( Roles
    ( Role "Verantwortlich" "<Name>" TRUE TRUE FALSE "Werte" "<Name>" FALSE FALSE "<default>" FALSE )
    ( Role "Betreut" "<Name>" TRUE TRUE FALSE "Bearbeiter" "<Name>" FALSE FALSE "<default>" FALSE ) ) ) ) )
)";

// Splits at line breaks and drops them. The break at the end of the model text does not produce an
// extra empty line, while empty lines in between are kept.
std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A variable that is set but empty counts as no server. The pointer is tested first because getenv
// gives null for an unset variable.
bool HaveServer() {
    const char* s = std::getenv("KALMOR_TEST_FB_SERVER");
    return s && *s;
}

namespace {

// Turns an unset variable into an empty string, since a std::string must not be built from a null
// pointer. Tests should ask HaveServer first, as the name is joined with the file path unchecked.
std::string ServerName() {
    const char* s = std::getenv("KALMOR_TEST_FB_SERVER");
    return s ? s : "";
}

// An unset variable gives an empty password, which Open still passes on, unlike the null pointer
// used for embedded access.
std::string ServerPassword() {
    const char* s = std::getenv("KALMOR_TEST_FB_PASSWORD");
    return s ? s : "";
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalmor-maptest.XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer it is given, so the pattern has to be a
    // writable string. The result points into that buffer and is copied to path_ on success.
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
    // mkdtemp creates the directory for the current user only. A database server under another
    // account could neither create nor open a file in it without wider permissions.
    std::filesystem::permissions(path_, std::filesystem::perms::all);
}

TempDir::~TempDir() {
    // The overload with an error code does not throw on file system errors, which matters in a
    // destructor. A directory that can't be removed is simply left behind.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// ------------------------------------------------------------ database

Database::Database(Access access, const std::string& file, bool create) {
    // Embedded access uses the bare path and sets no password. Server access puts the server name
    // in front, as in "host:/tmp/x.fdb", and the path is then one on the machine of the server.
    if (access == Access::Embedded)
        Open(file, nullptr, create);
    else {
        const std::string password = ServerPassword();
        Open(ServerName() + ":" + file, &password, create);
    }
}

// Takes the server and password from the caller instead of the environment, and always creates the
// file.
Database::Database(const std::string& server, const std::string& password, const std::string& file) {
    Open(server + ":" + file, &password, true);
}

void Database::Open(const std::string& name, const std::string* password, bool create) {
    // A factory that is already installed is kept. The choice of engine has to be made before the
    // database is acquired below.
    if (!GetInstalledDbObjectFactory()) InstallRecordingEngine();
    name_ = name;
    // The name is kept as well, because Space opens its mapper with the same string.
    db_ = AcquireDatabase(name_);
    db_->SetUserName("SYSDBA");
    // A null pointer means that no password is set at all, which differs from setting an empty
    // one.
    if (password) db_->SetPassword(*password);
    if (create) {
        // Creating the file belongs to a separate interface of the same database object. User and
        // password are set before, since creating the file on a server already needs a login, and
        // the regular Open follows in either case.
        auto* f = QueryKernInterface<IKernFIBDatabaseFile>(db_, IID_IKernFIBDatabaseFile);
        f->CreateDatabase();
    }
    db_->Open();
}

// Returns the connection to the pool instead of deleting it. Exceptions are swallowed because one
// that leaves a destructor ends the program.
Database::~Database() {
    try {
        if (db_) ReturnDatabaseToPool(db_);
    } catch (...) {
    }
}

// Collects the first field of each row in the order of the result; further fields of the select
// are ignored, and no rows give an empty list.
std::vector<Variant> Database::Column(const std::string& select) {
    IKernQuery* q = db_->CreateQuery();
    std::vector<Variant> values;
    try {
        q->GetSQL() = {select};
        q->Open();
        for (; !q->Eof(); q->Next()) values.push_back(q->GetFields().Fields(0).GetValue());
    } catch (...) {
        // The query is released on both ways out. Here it happens before the exception is passed
        // on, so a failing statement in a test does not leave the query behind.
        ReleaseQuery(q);
        throw;
    }
    ReleaseQuery(q);
    return values;
}

// For statements without a result. It neither starts nor commits a transaction itself, and it
// releases the query in the same way as Column.
void Database::Exec(const std::string& statement) {
    IKernQuery* q = db_->CreateQuery();
    try {
        q->GetSQL() = {statement};
        q->ExecSQL();
    } catch (...) {
        ReleaseQuery(q);
        throw;
    }
    ReleaseQuery(q);
}

// The names come in the order the engine lists them; nothing is sorted here, so a comparison with
// a fixed list has to allow for that.
std::vector<std::string> Database::TableNames() {
    std::vector<std::string> names;
    db_->AlltableNames("", false, names);
    return names;
}

// ------------------------------------------------------------ object space

Space::Space(Database& db, bool generate, const char* model) {
    // The model has to be loaded first, as both the runtime information and the mapper are derived
    // from it.
    model_.SetModelAsStrings(Lines(model));
    std::unique_ptr<TKernSystemRTInfo> info = model_.CreateRTModel(true, false);
    std::unique_ptr<TKernSystemPersistenceMapper> mapper = model_.CreateSystemPersistenceMapper();
    // The mapper gets the name, not the connection object, so the database file must already exist
    // at this point.
    mapper->OpenDatabase(db.Name(), "");
    if (generate) {
        // The cast is unchecked and relies on the model creating an SQL mapper.
        auto* sql = static_cast<TKernSystemSQLMapper*>(mapper.get());
        // The callback adjusts the parameters when generation prepares them. It captures nothing,
        // so it fits a plain function pointer, and the null pointer after it is the user data it
        // ignores.
        sql->SetOnPreparePSParams(
            [](void*, TKernPSParams& params) {
                params.ShowLogWindow = false;
                // Generation then works through SQL statements instead of table objects. This cast
                // is unchecked too and requires the parameters to be of the BDE kind.
                static_cast<TKernPSBDEParams&>(params).GenerateSQL = true;
            },
            nullptr);
        // Runs while the mapper is still held here; the move below leaves this pointer empty.
        mapper->CreatePersistentStorage();
    }
    // The system takes ownership of the mapper and the runtime information.
    system_ = TKernSystem::CreateWithRTInfo(nullptr, std::move(mapper), std::move(info));
    // Replaces an earlier default system without closing it.
    TKernSystem::SetDefaultSystem(system_);
}

Space::~Space() { Close(); }

// May be called more than once: after the first call the pointer is null and the rest is skipped,
// so an explicit Close followed by the destructor is fine. The methods below use the system
// without a check and must not be called afterwards.
void Space::Close() {
    if (!system_) return;
    // Clears the default only if it is this system. With two spaces open the second is the
    // default, and closing the first leaves it in place. It has to happen before Free, or the
    // default would point to a destroyed system.
    if (TKernSystem::FindDefaultSystem() == system_) TKernSystem::SetDefaultSystem(nullptr);
    system_->Discard();
    system_->Free();
    system_ = nullptr;
}

// An unchecked cast that relies on the mapper the constructor handed over. The system keeps
// ownership, so the pointer is invalid after Close.
TKernSystemDefaultMapper* Space::Mapper() const {
    return static_cast<TKernSystemDefaultMapper*>(system_->GetPersistenceMapper());
}

TKernObject* Space::New(const std::string& className) const { return system_->CreateNewObjectByExpressionName(className); }

TKernClass* Space::ClassList(const std::string& className) const {
    return system_->GetClassByExpressionName(className);
}

// Goes through the object id: the system finds or creates the id for this database number, and the
// id then provides its object. The id belongs to this system, so each Space gets an object of its
// own for the same number.
TKernObject* Space::Load(int32_t dbId) const {
    return TKernDefaultObjectId::FindOrCreateId(system_, dbId)->EnsureKernObject();
}

// The reverse of Load: gives the database number behind an object, which also serves to build a
// where clause for Column.
int32_t DbId(TKernObject* object) { return KernDbValueOf(object->GetId()); }

}  // namespace kalmor::maptest

