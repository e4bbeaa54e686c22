#pragma once
// The member mappers of the default mapping: one column mapper per
// attribute type (its SQL type, field kind, size and conversion), the
// program's mappers for blobs, multilanguage texts and dates (which adapt
// their column types to Microsoft SQL Server), and the mappers of single
// and multi links with the fetch of one member on its own.
#include <functional>
#include <string>

#include "persistence/mapping/KernBDEMapper.h"

namespace kalmor {

class TKernSystemDefaultMapper;
class TKernSingleLink;

// Whether the mappers run on Microsoft SQL Server: the dialect of the
// process-wide SQL helper, read while the mappers are built.
bool KernMappingOnMSSQL();

class TKernMemberDefaultMapper : public TKernMemberBDEMapper {
    KERN_CLASS(TKernMemberDefaultMapper, TKernMemberBDEMapper)
public:
    using TKernMemberBDEMapper::TKernMemberBDEMapper;

    // Enters the columns into the table that holds the member.
    void Initialize(const TKernMemberMapperArgs& args) override;

    std::string GetColumnTypeAsSQL(int) override { return {}; }
    std::string GetAllowNullAsSQL() override { return GetAllowNull() ? "" : "NOT NULL"; }
    int ColumnCount() override { return 0; }
    // Reads one attribute on its own (delayed members, forced fetches).
    void DBFetch(TKernMember* member, TKernObjectIDList* ids, TKernCondition* condition,
                 TKernSystem* system) override;

    TKernSystemDefaultMapper* DefaultSystemMapper() const;

protected:
    // The table of the member's columns (empty when the member has none).
    std::string table_;
    bool ownTable_ = false;
    bool effectivePersistent_ = false;
};

class TKernSingleColumnMember : public TKernMemberDefaultMapper {
    KERN_CLASS(TKernSingleColumnMember, TKernMemberDefaultMapper)
public:
    using TKernMemberDefaultMapper::TKernMemberDefaultMapper;
    int ColumnCount() override { return 1; }
    int GetColumnSize(int column) override;
    std::string GetColumnName(int column) override;
    bool ValueToParams(TKernMember* member, IKernQuery& query) override;
    bool ValueFromFields(TKernMember* member, IKernDataSet& dataset) override;
    void ValueToParam(TKernMember* member, IKernParameter& param, int column) override;
    void ValueFromField(TKernMember* member, TKernField& field, int column) override;

protected:
    // Raises EKernBadColumnIndex for a column other than 0.
    void CheckColumn(int column) const;
    // The conversions of a non-null value and field.
    virtual void WriteValue(TKernMember*, IKernParameter&) {}
    virtual void ReadValue(TKernMember*, TKernField&) {}
};

#define KALMOR_COLUMN_MAPPER(Name, Base)                       \
    class Name : public Base {                                 \
        KERN_CLASS(Name, Base)                                 \
    public:                                                    \
        using Base::Base;                                      \
        std::string GetColumnTypeAsSQL(int column) override;   \
        TFieldType GetColumnType(int column) override;         \
        bool CanStore(TClass memberClass) override;            \
                                                               \
    protected:                                                 \
        void WriteValue(TKernMember*, IKernParameter&) override; \
        void ReadValue(TKernMember*, TKernField&) override;    \
    };

class TKernDbString : public TKernSingleColumnMember {
    KERN_CLASS(TKernDbString, TKernSingleColumnMember)
public:
    explicit TKernDbString(const TKernMemberMapperArgs& args);
    std::string GetColumnTypeAsSQL(int column) override;
    TFieldType GetColumnType(int column) override;
    int GetColumnSize(int column) override;
    bool CanStore(TClass memberClass) override;

protected:
    void WriteValue(TKernMember*, IKernParameter&) override;
    void ReadValue(TKernMember*, TKernField&) override;

private:
    int size_ = 0;
};

KALMOR_COLUMN_MAPPER(TKernDbInteger, TKernSingleColumnMember)
KALMOR_COLUMN_MAPPER(TKernDbSmallInt, TKernDbInteger)
KALMOR_COLUMN_MAPPER(TKernDbByte, TKernDbSmallInt)
KALMOR_COLUMN_MAPPER(TKernDbShortInt, TKernDbSmallInt)
KALMOR_COLUMN_MAPPER(TKernDbWord, TKernDbInteger)
KALMOR_COLUMN_MAPPER(TKernDbLogic, TKernSingleColumnMember)
KALMOR_COLUMN_MAPPER(TKernDBFloat, TKernSingleColumnMember)
KALMOR_COLUMN_MAPPER(TKernDbCurrency, TKernDBFloat)
KALMOR_COLUMN_MAPPER(TKernDBBlob, TKernSingleColumnMember)
KALMOR_COLUMN_MAPPER(TKernDbDateTime, TKernSingleColumnMember)
KALMOR_COLUMN_MAPPER(TKernDbDate, TKernDbDateTime)
KALMOR_COLUMN_MAPPER(TKernDbTime, TKernDbDateTime)
KALMOR_COLUMN_MAPPER(TKernMLStringMapper, TKernDBBlob)

// A blob with its content type in a second column "<name>_Content".
class TKernDBBlobContent : public TKernDBBlob {
    KERN_CLASS(TKernDBBlobContent, TKernDBBlob)
public:
    using TKernDBBlob::TKernDBBlob;
    int ColumnCount() override { return 2; }
    std::string GetColumnName(int column) override;
    std::string GetColumnTypeAsSQL(int column) override;
    TFieldType GetColumnType(int column) override;
    int GetColumnSize(int column) override;
    bool CanStore(TClass memberClass) override;
    bool ValueToParams(TKernMember* member, IKernQuery& query) override { return DefaultValueToParams(member, query); }
    bool ValueFromFields(TKernMember* member, IKernDataSet& dataset) override {
        return DefaultValueFromFields(member, dataset);
    }
    void ValueToParam(TKernMember* member, IKernParameter& param, int column) override;
    void ValueFromField(TKernMember* member, TKernField& field, int column) override;
};

// The program's blob mapper: bytes in a BLOB column (a text column on
// Microsoft SQL Server). The bytes travel unchanged; one zero byte is a
// value like any other.
class TxonKernDBBlob : public TKernDBBlob {
    KERN_CLASS(TxonKernDBBlob, TKernDBBlob)
public:
    explicit TxonKernDBBlob(const TKernMemberMapperArgs& args) : TKernDBBlob(args), mssql_(KernMappingOnMSSQL()) {}
    std::string GetColumnTypeAsSQL(int column) override;
    TFieldType GetColumnType(int column) override;

protected:
    void WriteValue(TKernMember*, IKernParameter&) override;
    void ReadValue(TKernMember*, TKernField&) override;
    bool mssql_;
};

class TxonKernDbMLString : public TKernMLStringMapper {
    KERN_CLASS(TxonKernDbMLString, TKernMLStringMapper)
public:
    explicit TxonKernDbMLString(const TKernMemberMapperArgs& args)
        : TKernMLStringMapper(args), mssql_(KernMappingOnMSSQL()) {}
    std::string GetColumnTypeAsSQL(int column) override;
    TFieldType GetColumnType(int column) override;

protected:
    void WriteValue(TKernMember*, IKernParameter&) override;
    bool mssql_;
};

// Dates and date-times as date-time (the time part survives), with an index
// on the column of the class's own table.
class TxonKernDbDateTime : public TKernDbDateTime {
    KERN_CLASS(TxonKernDbDateTime, TKernDbDateTime)
public:
    explicit TxonKernDbDateTime(const TKernMemberMapperArgs& args)
        : TKernDbDateTime(args), mssql_(KernMappingOnMSSQL()) {}
    void Initialize(const TKernMemberMapperArgs& args) override;
    std::string GetColumnTypeAsSQL(int column) override;

private:
    bool mssql_;
};

// An embedded single link: the linked object's id ("integer", -1 when
// empty) and, when the other end is ordered, its position in "<name>_O".
class TKernSingleLinkDefaultMapper : public TKernMemberDefaultMapper {
    KERN_CLASS(TKernSingleLinkDefaultMapper, TKernMemberDefaultMapper)
public:
    explicit TKernSingleLinkDefaultMapper(const TKernMemberMapperArgs& args);
    void Initialize(const TKernMemberMapperArgs& args) override;

    int ColumnCount() override { return columnCount_; }
    std::string GetColumnTypeAsSQL(int column) override;
    std::string GetAllowNullAsSQL() override { return {}; }
    int GetColumnSize(int) override { return 0; }
    std::string GetColumnName(int column) override;
    TFieldType GetColumnType(int column) override;
    bool CanStore(TClass memberClass) override;
    void ValueToParam(TKernMember* member, IKernParameter& param, int column) override;
    void ValueFromField(TKernMember* member, TKernField& field, int column) override;
    // A link stored in the other end's row is read from that row.
    void DBFetch(TKernMember* member, TKernObjectIDList* ids, TKernCondition* condition,
                 TKernSystem* system) override;

private:
    int columnCount_ = 1;
};

// A multi link has no column: it is the rows of the other end's table whose
// link column holds the owner.
class TKernMultiLinkDefaultMapper : public TKernMemberDefaultMapper {
    KERN_CLASS(TKernMultiLinkDefaultMapper, TKernMemberDefaultMapper)
public:
    using TKernMemberDefaultMapper::TKernMemberDefaultMapper;
    bool CanStore(TClass memberClass) override;
    void DBFetch(TKernMember* member, TKernObjectIDList* ids, TKernCondition* condition,
                 TKernSystem* system) override;
};

}  // namespace kalmor
