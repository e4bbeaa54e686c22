/*
 * Turns a description of tables, columns and indexes into real database tables, after dropping the
 * old ones. A run stores the database and its options, cleans, creates the tables one by one and,
 * for the default system, writes the first rows. The same description serves two routes: SQL
 * statements built from the text methods, or table objects filled with field and index
 * definitions. StartGeneration, TableGenerated and EndGeneration bracket both the cleaning and the
 * creation, and keep the transaction and its table counter.
 */
#include "persistence/mapping/KernPSDescription.h"

#include <algorithm>

#include "base/Text.h"
#include "kerncore/KernExceptions.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernLogHandler.h"

namespace kalmor {

// ------------------------------------------------------------ parameters

void TKernPSDefaultParams::AddClass(int32_t id, const std::string& name) {
    // Pads the id to five characters, so id 42 with name Foo becomes "   42Foo". Blanks sort
    // before digits, which makes text order equal to numeric order. ClassIdAt and ClassNameAt cut
    // at the fifth character, so ids must not need more than five.
    std::string entry = Format("%5d%s", {id, name});
    // std::move is only a cast here, so upper_bound still compares against the intact entry; the
    // text is moved out inside insert.
    classList_.insert(std::upper_bound(classList_.begin(), classList_.end(), entry), std::move(entry));
}

int32_t TKernPSDefaultParams::ClassIdAt(int32_t index) const {
    // std::stol skips the leading blanks of the padded id, and at() throws for an index outside
    // the list.
    return static_cast<int32_t>(std::stol(classList_.at(static_cast<size_t>(index)).substr(0, 5)));
}

std::string TKernPSDefaultParams::ClassNameAt(int32_t index) const {
    return classList_.at(static_cast<size_t>(index)).substr(5, 255);
}

// ------------------------------------------------------------ lists

template <class T>
T* TKernSQLDescriptionListOf<T>::ItemBySQLName(const std::string& name) const {
    auto it = byName_.find(text::UpperCase(name));
    return it == byName_.end() ? nullptr : it->second;
}

template <class T>
T* TKernSQLDescriptionListOf<T>::Add(std::unique_ptr<T> item) {
    T* raw = item.get();
    items_.push_back(std::move(item));
    // The item must have its name before it is added, because the index is filled here. emplace
    // does not overwrite: with two items of the same name, both stay in the list but a lookup
    // finds the first.
    byName_.emplace(text::UpperCase(raw->GetSQLName()), raw);
    return raw;
}

template <class T>
void TKernSQLDescriptionListOf<T>::Renamed(T* item, const std::string& oldName) {
    auto it = byName_.find(text::UpperCase(oldName));
    // The entry under the old name may belong to another item with the same name; only this item's
    // own entry is removed.
    if (it != byName_.end() && it->second == item) byName_.erase(it);
    byName_.emplace(text::UpperCase(item->GetSQLName()), item);
}

template <class T>
std::vector<std::string> TKernSQLDescriptionListOf<T>::ToStrings() const {
    std::vector<std::string> names;
    for (const auto& item : items_) names.push_back(item->GetSQLName());
    return names;
}

// The template members are defined in this source file and not in the header, so other sources can
// link only against these instantiations. A list of a further element type needs its own line
// here.
template class TKernSQLDescriptionListOf<TKernSQLColumnDescription>;
template class TKernSQLDescriptionListOf<TKernSQLIndexDescription>;
template class TKernSQLDescriptionListOf<TKernSQLTableDescription>;

// ------------------------------------------------------------ texts

std::string TKernSQLColumnDescription::ColumnText() const {
    return Format("%s %s %s", {GetSQLName(), SQLType, NotNullText});
}

TKernSQLTableDescription::TKernSQLTableDescription(TKernSQLSystemDescription* system, const std::string& name)
    : TKernSQLDescriptionElement(system) {
    // Calls the base version on purpose: this class's override would enter the table in the
    // system's name index before the list owns it. Add makes that entry later.
    TKernSQLDescriptionElement::SetSQLName(name);
}

TKernSQLSystemDescription* TKernSQLTableDescription::GetSystem() const {
    return static_cast<TKernSQLSystemDescription*>(GetOwner());
}

void TKernSQLTableDescription::SetSQLName(const std::string& name) {
    // Has to be a copy: GetSQLName returns a reference to the very string that the next call
    // changes, and Renamed needs the former name to find the index entry.
    const std::string old = GetSQLName();
    TKernSQLDescriptionElement::SetSQLName(name);
    GetSystem()->GetTables().Renamed(this, old);
}

std::string TKernSQLTableDescription::TableText() {
    std::string text = Format("CREATE TABLE %s (", {GetSQLName()});
    for (int32_t i = 0; i < columns_.Count(); ++i) {
        if (i > 0) text += ", \r\n";
        text += columns_.GetItem(i)->ColumnText();
    }
    // The primary key becomes a constraint inside the table statement, such as "CONSTRAINT PK_T
    // PRIMARY KEY (A,B)", so CreateTable leaves that index out of its separate index statements.
    if (primaryIndex_)
        text += ", \r\n" + Format("CONSTRAINT %s PRIMARY KEY (%s)", {primaryIndex_->GetSQLName(), primaryIndex_->Fields});
    text += ");";
    return text;
}

std::string TKernSQLTableDescription::IndexText(const TKernSQLIndexDescription& index) const {
    // Only the BDE index description carries options; an index of another kind gives a null
    // pointer here and is written as not unique.
    const auto* options = dynamic_cast<const TKernBDEIndexDescription*>(&index);
    const bool unique = options && (options->Options & ixUnique) != 0;
    return Format(unique ? "CREATE UNIQUE INDEX %s ON %s(%s);" : "CREATE INDEX %s ON %s(%s);",
                  {index.GetSQLName(), GetSQLName(), index.Fields});
}

std::string TKernSQLTableDescription::DropText() const { return "DROP TABLE " + GetSQLName() + "; "; }

// ------------------------------------------------------------ database helpers

namespace {

TKernLogHandler& LogH() { return GlobalKernLogHandler(); }

// A query of the database's own engine (the database need not be of the
// installed engine), freed at the end of the scope.
class PooledQuery {
public:
    explicit PooledQuery(IKernDataBase* db) : q_(db->CreateQuery()) {}
    ~PooledQuery() { ReleaseQuery(q_); }
    PooledQuery(const PooledQuery&) = delete;
    PooledQuery& operator=(const PooledQuery&) = delete;
    IKernQuery* operator->() const { return q_; }

    // Closes the query before replacing its text, so that one object can run several statements in
    // turn, as CreateTable does for a table and its indexes.
    void Exec(const std::string& text) {
        q_->Close();
        q_->GetSQL() = {text};
        q_->ExecSQL();
    }

private:
    IKernQuery* q_;
};

// A table object of its own, freed at the end of the scope. It is not taken
// from the pool: a pooled table object keeps its statement prepared, and the
// engine refuses to drop a table that a prepared statement uses, so a second
// generation run in the same process could not drop the tables written by
// the first.
class PooledTable {
public:
    PooledTable(IKernDataBase* db, const std::string& name) : t_(db->CreateTable()) {
        // When a constructor throws, its object's destructor does not run, so the table object has
        // to be released by hand before the exception goes on.
        try {
            t_->SetTableName(name);
            t_->LinkToDatabase(db);
        } catch (...) {
            ReleaseTable(t_);
            throw;
        }
    }
    ~PooledTable() { ReleaseTable(t_); }
    PooledTable(const PooledTable&) = delete;
    PooledTable& operator=(const PooledTable&) = delete;
    IKernTable* operator->() const { return t_; }

private:
    IKernTable* t_;
};

std::string ErrorText(const std::exception& e) { return e.what(); }

}  // namespace

// ------------------------------------------------------------ BDE tables

TKernBDESystemDescription* TKernBDETableDescription::BDESystem() const {
    return static_cast<TKernBDESystemDescription*>(GetOwner());
}

TKernBDEColumnDescription* TKernBDETableDescription::AddColumn(const std::string& name, const std::string& sqlType,
                                                               bool allowNull, int32_t size, TFieldType fieldKind,
                                                               const std::string& notNullText) {
    auto column = std::make_unique<TKernBDEColumnDescription>(this);
    // The name is set before Add, which indexes the column by it.
    column->SetSQLName(name);
    column->SQLType = sqlType;
    column->NotNullText = notNullText;
    column->Size = size;
    // Required serves the table-object route and NotNullText the SQL route. Neither is derived
    // from the other, so the caller must pass allowNull and notNullText that agree.
    column->Required = !allowNull;
    column->FieldKind = fieldKind;
    return static_cast<TKernBDEColumnDescription*>(columns_.Add(std::move(column)));
}

TKernBDEIndexDescription* TKernBDETableDescription::AddIndex(const std::string& name, const std::string& fields,
                                                             bool primary, bool unique) {
    auto index = std::make_unique<TKernBDEIndexDescription>(this);
    index->SetSQLName(name);
    index->Fields = fields;
    // The flags combine as bits: a primary and unique index gets 1 | 2 = 3, a plain one 0.
    index->Options = (primary ? ixPrimary : 0) | (unique ? ixUnique : 0);
    auto* raw = static_cast<TKernBDEIndexDescription*>(indexes_.Add(std::move(index)));
    // The primary index stays in indexes_ as well, since the table-object route adds it from
    // there. A second primary index would take over this pointer.
    if (primary) primaryIndex_ = raw;
    return raw;
}

bool TKernBDETableDescription::Exists(TKernPSParams& params) {
    // An unchecked cast: the parameters must be a TKernPSBDEParams. The system's
    // CreatePersistentStorage verifies that before a run; a direct caller has to ensure it.
    auto& p = static_cast<TKernPSBDEParams&>(params);
    std::vector<std::string> names;
    p.Database->AlltableNames(GetSQLName(), false, names);
    return names.size() == 1;
}

void TKernBDETableDescription::CreateTable(TKernPSParams& params) {
    auto& p = static_cast<TKernPSBDEParams&>(params);
    LogH().LogFmtAndIndent("Creating Table: %s", GetSQLName());
    if (p.GenerateSQL) {
        PooledQuery q(p.Database);
        q.Exec(TableText());
        for (int32_t i = 0; i < indexes_.Count(); ++i) {
            TKernSQLIndexDescription* index = indexes_.GetItem(i);
            // The primary key was already created by the constraint in TableText.
            if (index != primaryIndex_) q.Exec(IndexText(*index));
        }
    } else {
        PooledTable t(p.Database, GetSQLName());
        t->SetExclusive(true);
        TKernFieldDefs& defs = t->GetFieldDefs();
        // The definitions are rebuilt from scratch, so that the new table gets the described
        // columns and nothing else.
        defs.Clear();
        for (int32_t i = 0; i < columns_.Count(); ++i) {
            auto* c = static_cast<TKernBDEColumnDescription*>(columns_.GetItem(i));
            TKernFieldDef def;
            def.Name = c->GetSQLName();
            def.DataType = c->FieldKind;
            def.Size = c->Size;
            def.Required = c->Required;
            // Field numbers start at 1, while the list index starts at 0.
            def.FieldNo = i + 1;
            defs.Add(def);
            LogH().LogFmt("Adding column: %s [%s, %d]", c->GetSQLName(), FieldTypeName(c->FieldKind), c->Size);
        }
        t->GetIndexDefs().clear();
        // Enters at most 65 indexes, list positions 0 to 64.
        for (int32_t i = 0; i < indexes_.Count() && i < 65; ++i) {
            auto* index = static_cast<TKernBDEIndexDescription*>(indexes_.GetItem(i));
            LogH().LogFmt("Adding Index: %s on %s", index->GetSQLName(), index->Fields);
            t->AddIndex(index->GetSQLName(), index->Fields, index->Options, "");
        }
        t->CreateTable();
    }
    LogH().Outdent();
}

void TKernBDETableDescription::DeleteTable(TKernPSParams& params) {
    auto& p = static_cast<TKernPSBDEParams&>(params);
    LogH().LogFmt("Locating Table: %s", GetSQLName());
    // A missing table is logged and counts as done, not as an error.
    if (!Exists(params)) {
        LogH().LogFmt("Table %s not Present", GetSQLName());
        return;
    }
    LogH().LogFmt("Deleting Table: %s", GetSQLName());
    PooledTable t(p.Database, GetSQLName());
    t->SetExclusive(true);
    t->DeleteTable();
}

// ------------------------------------------------------------ generation

void TKernSQLSystemDescription::CreatePersistentStorage(TKernPSParams& params) {
    TKernLogHandler& log = LogH();
    // StartLog also sets the indentation back to 0, so levels left behind by an aborted run do not
    // carry over.
    log.StartLog(!params.ShowLogWindow);
    log.SetActivity("Generating Persistent Storage");
    log.LogAndIndent("Start Generating Persistent Storage");
    try {
        // Cleaning comes first, so that the new tables do not meet old ones of the same name. It
        // ends its own transaction before StartGeneration opens the one for the creation.
        CleanPersistentStorage(params);
        StartGeneration();
        log.LogAndIndent("Creating tables");
        for (int32_t i = 0; i < tables_.Count(); ++i) {
            tables_.GetItem(i)->CreateTable(params);
            TableGenerated();
        }
        EndGeneration();
        log.OutdentAndLog("Done Creating Tables");
        log.OutdentAndLog("Done Generating Persistent Storage");
    } catch (const std::exception& e) {
        log.OutdentAndLog(Format("Generation of Persistent Storage Aborted (%s)", {ErrorText(e)}));
        throw;
    }
}

void TKernSQLSystemDescription::CleanPersistentStorage(TKernPSParams&) {}

TKernBDETableDescription* TKernBDESystemDescription::AddTable(const std::string& name) {
    auto table = std::make_unique<TKernBDETableDescription>(this, name);
    return static_cast<TKernBDETableDescription*>(GetTables().Add(std::move(table)));
}

TKernBDETableDescription* TKernBDESystemDescription::FindTable(const std::string& name) {
    // A null result passes through the cast unchanged. The cast itself relies on the tables having
    // been entered as BDE tables, as AddTable does.
    return static_cast<TKernBDETableDescription*>(GetTables().ItemBySQLName(name));
}

void TKernBDESystemDescription::CreatePersistentStorage(TKernPSParams& params) {
    auto* p = dynamic_cast<TKernPSBDEParams*>(&params);
    if (!p) throw EKern(std::string("unknown type of PSParams: ") + params.ClassName());
    // The settings are stored before the base run starts, because the cleaning and the transaction
    // hooks it calls read them from these fields.
    database_ = p->Database;
    generateSQL_ = p->GenerateSQL;
    useTransaction_ = p->UseTransaction;
    TKernSQLSystemDescription::CreatePersistentStorage(params);
}

void TKernBDESystemDescription::StartGeneration() {
    // A transaction is opened only on an SQL database, through table objects, and when asked for;
    // the later hooks test GetInTransaction and so work without one.
    if (database_->GetIsSqlDatabase() && !generateSQL_ && useTransaction_) database_->StartTransaction();
    tablesInTransaction_ = 0;
}

void TKernBDESystemDescription::TableGenerated() {
    // Limits the size of one transaction. The test comes before the increment: the 202nd call sees
    // 201, commits and starts again, and the count then goes on from 1, so later commits follow
    // after 201 tables each.
    if (database_->GetInTransaction() && tablesInTransaction_ > 200) {
        LogH().Log("Committing DataBase");
        database_->Commit();
        database_->StartTransaction();
        tablesInTransaction_ = 0;
    }
    ++tablesInTransaction_;
}

void TKernBDESystemDescription::EndGeneration() {
    if (database_->GetInTransaction()) database_->Commit();
}

bool TKernBDESystemDescription::IsStorageTable(const std::string& name) {
    // These three names are recognized without opening the table; another table counts as storage
    // when it has a KERN_ID column.
    if (text::SameText(name, "KERN_ID") || text::SameText(name, "KERN_OBJECT") || text::SameText(name, "KERN_TYPE"))
        return true;
    PooledTable t(database_, name);
    t->SetExclusive(true);
    const TKernFieldDefs& defs = t->GetFieldDefs();
    return defs.Find("KERN_ID") != nullptr;
}

void TKernBDESystemDescription::CleanPersistentStorage(TKernPSParams& params) {
    TKernLogHandler& log = LogH();
    log.LogAndIndent("Cleaning Persistent Storage");
    std::vector<std::string> names;
    // The names are collected before the first drop, so the loop does not depend on a list that
    // changes under it.
    database_->AlltableNames("", false, names);
    StartGeneration();
    // Kept across the loop: Yes and No hold for one table and the next doubtful one asks again,
    // while Yes All and No All settle the rest without a question. Tables recognized as storage
    // are dropped whatever the answer was.
    int answer = kqaYes;
    for (const std::string& name : names) {
        // The try block lies inside the loop, so an error with one table is logged and the
        // cleaning goes on with the next name.
        try {
            bool drop;
            if (generateSQL_) {
                drop = FindTable(name) != nullptr;
            } else {
                drop = IsStorageTable(name);
                if (!drop) {
                    if (answer != kqaYesAll && answer != kqaNoAll)
                        answer = QueryUser("Delete Table",
                                           Format("Table %s does not seem to be a Kern table. Do you want to delete it.",
                                                  {name}));
                    drop = answer == kqaYesAll || answer == kqaYes;
                }
            }
            if (!drop) {
                log.LogFmt("Keeping Table: %s", name);
                continue;
            }
            log.LogFmt("Deleting Table: %s", name);
            if (generateSQL_) {
                PooledQuery q(database_);
                q.Exec("DROP TABLE " + name + "; ");
            } else {
                PooledTable t(database_, name);
                t->SetExclusive(true);
                t->DeleteTable();
            }
            // Drops count like created tables, so a long cleaning is also committed in portions.
            TableGenerated();
        } catch (const std::exception& e) {
            log.Log(Format("Error Deleting Table %s: ", {name}) + ErrorText(e));
        }
    }
    EndGeneration();
    log.OutdentAndLog("Done Cleaning Persistent Storage");
    log.Separator();
    (void)params;
}

void TKernDefaultSystemDescription::CreatePersistentStorage(TKernPSParams& params) {
    TKernBDESystemDescription::CreatePersistentStorage(params);
    if (!params.HasPersistentClasses) return;
    auto* p = dynamic_cast<TKernPSDefaultParams*>(&params);
    TKernLogHandler& log = LogH();
    log.Separator();
    log.LogAndIndent("Initializing Default Persistent Storage");
    // With parameters of another class no rows are written, though the start and end messages
    // still appear.
    if (p) WriteInitialRows(*p);
    log.OutdentAndLog("Initializing Default Persistent Storage Done");
    log.Separator();
}

void TKernDefaultSystemDescription::WriteInitialRows(TKernPSDefaultParams& params) {
    TKernLogHandler& log = LogH();
    log.Log("Writing ClassIDs/ClassNames");
    {
        // The inner scope releases this table object before the one for KERN_ID is created. Both
        // tables must exist by now, and the generation has already ended its transaction.
        PooledTable t(GetDatabase(), "KERN_TYPE");
        t->Open();
        // The list is sorted, so the rows are appended in ascending order of class id.
        for (int32_t i = 0; i < params.ClassCount(); ++i) {
            t->Append();
            t->SetFieldValue("KERN_TYPE", Variant(params.ClassIdAt(i)));
            t->SetFieldValue("CLASSNAME", Variant(params.ClassNameAt(i)));
            t->Post();
        }
        t->Close();
    }
    log.Log("Writing First ID");
    PooledTable t(GetDatabase(), "KERN_ID");
    t->Open();
    t->Append();
    // KERN_ID starts with a single row that holds 1.
    t->SetFieldValue("KERN_ID", Variant(int32_t{1}));
    t->Post();
    t->Close();
}

}  // namespace kalmor
