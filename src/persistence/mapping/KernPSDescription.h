#pragma once
// The storage description of a mapped model: the tables, columns and
// indexes that the persistence mappers enter while they are built, the
// parameters of one generation run, and the generation and cleaning runs
// (through SQL statements, or through table objects of the database
// interfaces). Progress goes to the persistence log.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kerncore/KernClass.h"
#include "persistence/db/KernDataFields.h"

namespace kalmor {

class IKernDataBase;

// ------------------------------------------------------------ parameters

class TKernPSParams : public TObject {
    KERN_CLASS(TKernPSParams, TObject)
public:
    bool HasPersistentClasses = false;
    bool ShowLogWindow = true;
};

class TKernPSBDEParams : public TKernPSParams {
    KERN_CLASS(TKernPSBDEParams, TKernPSParams)
public:
    IKernDataBase* Database = nullptr;
    bool GenerateSQL = false;
    bool UseTransaction = false;
};

// One entry per class: "%5d%s" (id right-aligned, then the name), kept
// sorted, so that the entries run by class id.
class TKernPSDefaultParams : public TKernPSBDEParams {
    KERN_CLASS(TKernPSDefaultParams, TKernPSBDEParams)
public:
    TKernPSDefaultParams() { classList_.reserve(150); }
    void AddClass(int32_t id, const std::string& name);
    int32_t ClassCount() const { return static_cast<int32_t>(classList_.size()); }
    int32_t ClassIdAt(int32_t index) const;
    std::string ClassNameAt(int32_t index) const;
    const std::vector<std::string>& GetClassList() const { return classList_; }

private:
    std::vector<std::string> classList_;
};

// ------------------------------------------------------------ descriptions

class TKernPSDescriptionElement : public TObject {
    KERN_CLASS(TKernPSDescriptionElement, TObject)
public:
    explicit TKernPSDescriptionElement(TKernPSDescriptionElement* owner) : owner_(owner) {}
    TKernPSDescriptionElement* GetOwner() const { return owner_; }

private:
    TKernPSDescriptionElement* owner_;
};

class TKernPSSystemDescription : public TKernPSDescriptionElement {
    KERN_CLASS(TKernPSSystemDescription, TKernPSDescriptionElement)
public:
    TKernPSSystemDescription() : TKernPSDescriptionElement(nullptr) {}
    virtual void CreatePersistentStorage(TKernPSParams& params) = 0;
};

class TKernSQLDescriptionElement : public TKernPSDescriptionElement {
    KERN_CLASS(TKernSQLDescriptionElement, TKernPSDescriptionElement)
public:
    using TKernPSDescriptionElement::TKernPSDescriptionElement;
    const std::string& GetSQLName() const { return sqlName_; }
    virtual void SetSQLName(const std::string& name) { sqlName_ = name; }

private:
    std::string sqlName_;
};

// An owning list of description elements with a case-insensitive name index.
template <class T>
class TKernSQLDescriptionListOf {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    T* GetItem(int32_t i) const { return items_[static_cast<size_t>(i)].get(); }
    T* ItemBySQLName(const std::string& name) const;
    T* Add(std::unique_ptr<T> item);
    // Re-enters an item under its current name.
    void Renamed(T* item, const std::string& oldName);
    // The names in list order.
    std::vector<std::string> ToStrings() const;

private:
    std::vector<std::unique_ptr<T>> items_;
    std::unordered_map<std::string, T*> byName_;
};

class TKernSQLColumnDescription : public TKernSQLDescriptionElement {
    KERN_CLASS(TKernSQLColumnDescription, TKernSQLDescriptionElement)
public:
    using TKernSQLDescriptionElement::TKernSQLDescriptionElement;
    std::string SQLType;
    std::string NotNullText;  // "NOT NULL" or empty
    // "name type not-null" (an allow-null column ends in a blank).
    std::string ColumnText() const;
};

class TKernSQLIndexDescription : public TKernSQLDescriptionElement {
    KERN_CLASS(TKernSQLIndexDescription, TKernSQLDescriptionElement)
public:
    using TKernSQLDescriptionElement::TKernSQLDescriptionElement;
    std::string Fields;  // comma list of column names
};

class TKernBDEColumnDescription : public TKernSQLColumnDescription {
    KERN_CLASS(TKernBDEColumnDescription, TKernSQLColumnDescription)
public:
    using TKernSQLColumnDescription::TKernSQLColumnDescription;
    int32_t Size = 0;
    bool Required = false;
    TFieldType FieldKind = TFieldType::ftUnknown;
};

// Index options of table objects.
inline constexpr uint32_t ixPrimary = 1;
inline constexpr uint32_t ixUnique = 2;

class TKernBDEIndexDescription : public TKernSQLIndexDescription {
    KERN_CLASS(TKernBDEIndexDescription, TKernSQLIndexDescription)
public:
    using TKernSQLIndexDescription::TKernSQLIndexDescription;
    uint32_t Options = 0;
};

class TKernSQLSystemDescription;
class TKernBDESystemDescription;

class TKernSQLTableDescription : public TKernSQLDescriptionElement {
    KERN_CLASS(TKernSQLTableDescription, TKernSQLDescriptionElement)
public:
    // Enters itself into the system description's tables under the name.
    TKernSQLTableDescription(TKernSQLSystemDescription* system, const std::string& name);
    void SetSQLName(const std::string& name) override;

    TKernSQLDescriptionListOf<TKernSQLColumnDescription>& GetColumns() { return columns_; }
    TKernSQLDescriptionListOf<TKernSQLIndexDescription>& GetIndexes() { return indexes_; }
    TKernSQLIndexDescription* GetPrimaryIndex() const { return primaryIndex_; }
    TKernSQLSystemDescription* GetSystem() const;

    virtual void CreateTable(TKernPSParams&) {}
    virtual void DeleteTable(TKernPSParams&) {}

    // The statement texts.
    std::string TableText();
    std::string IndexText(const TKernSQLIndexDescription& index) const;
    std::string DropText() const;

protected:
    TKernSQLDescriptionListOf<TKernSQLColumnDescription> columns_;
    TKernSQLDescriptionListOf<TKernSQLIndexDescription> indexes_;
    TKernSQLIndexDescription* primaryIndex_ = nullptr;
};

class TKernBDETableDescription : public TKernSQLTableDescription {
    KERN_CLASS(TKernBDETableDescription, TKernSQLTableDescription)
public:
    using TKernSQLTableDescription::TKernSQLTableDescription;

    TKernBDEColumnDescription* AddColumn(const std::string& name, const std::string& sqlType, bool allowNull,
                                         int32_t size, TFieldType fieldKind, const std::string& notNullText);
    TKernBDEIndexDescription* AddIndex(const std::string& name, const std::string& fields, bool primary,
                                       bool unique);
    // True when the database lists exactly one table of this name.
    bool Exists(TKernPSParams& params);
    void CreateTable(TKernPSParams& params) override;
    void DeleteTable(TKernPSParams& params) override;

    TKernBDESystemDescription* BDESystem() const;
};

class TKernSQLSystemDescription : public TKernPSSystemDescription {
    KERN_CLASS(TKernSQLSystemDescription, TKernPSSystemDescription)
public:
    TKernSQLDescriptionListOf<TKernSQLTableDescription>& GetTables() { return tables_; }

    // Log, clean, create every table; an error is logged as "Generation of
    // Persistent Storage Aborted (%s)" and raised again.
    void CreatePersistentStorage(TKernPSParams& params) override;
    virtual void StartGeneration() {}
    virtual void TableGenerated() {}
    virtual void EndGeneration() {}
    virtual void CleanPersistentStorage(TKernPSParams& params);

private:
    TKernSQLDescriptionListOf<TKernSQLTableDescription> tables_;
};

class TKernBDESystemDescription : public TKernSQLSystemDescription {
    KERN_CLASS(TKernBDESystemDescription, TKernSQLSystemDescription)
public:
    IKernDataBase* GetDatabase() const { return database_; }
    bool GetGenerateSQL() const { return generateSQL_; }
    bool GetUseTransaction() const { return useTransaction_; }
    // A new table description of this system.
    TKernBDETableDescription* AddTable(const std::string& name);
    TKernBDETableDescription* FindTable(const std::string& name);

    void CreatePersistentStorage(TKernPSParams& params) override;
    void StartGeneration() override;
    void TableGenerated() override;
    void EndGeneration() override;
    // Drops the tables of the database that belong to the storage: with
    // GenerateSQL the tables this description names (no other table is ever
    // dropped); through table objects the storage tables and those the user
    // agrees to.
    void CleanPersistentStorage(TKernPSParams& params) override;

private:
    // Whether a table of the database is to be dropped (table-object path).
    bool IsStorageTable(const std::string& name);

    IKernDataBase* database_ = nullptr;
    bool generateSQL_ = false;
    bool useTransaction_ = false;
    int32_t tablesInTransaction_ = 0;
};

class TKernDefaultSystemDescription : public TKernBDESystemDescription {
    KERN_CLASS(TKernDefaultSystemDescription, TKernBDESystemDescription)
public:
    // Then, with persistent classes, the class rows of KERN_TYPE and the
    // first id in KERN_ID.
    void CreatePersistentStorage(TKernPSParams& params) override;

private:
    void WriteInitialRows(TKernPSDefaultParams& params);
};

}  // namespace kalmor
