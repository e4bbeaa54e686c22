/*
 * Converts members of business objects to and from database columns, with one mapper class per
 * kind of value: strings, integers, numbers, blobs, multilanguage texts, dates and links. On
 * Initialize a mapper enters its columns, and where needed an index, in the system mapper's
 * storage description. After that, values pass through ValueToParam and ValueFromField, where the
 * single-column base handles null and leaves the conversion to WriteValue and ReadValue. Members
 * that are not loaded with their object come in through DBFetch, which runs a query of its own on
 * a pooled query object. Link mappers exchange object ids instead of values and may have to search
 * the table of the other end.
 */
#include "persistence/mapping/KernColumnMappers.h"

#include "base/ProcessState.h"
#include "base/Text.h"
#include "platform/DateTime.h"
#include "kern/KernAttributes.h"
#include "kern/KernMLString.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "kern/MoldModel.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

// ------------------------------------------------------------ dialect

namespace {

// Casts a member to the class that a mapper works on. A mismatch raises EKernInternal naming the
// mapper and the member's class, so a wrong mapper assignment shows up at the first value
// transfer. The member itself must not be null, since the error text asks it for its class name.
template <class T>
T* As(TKernMember* member, const char* mapper) {
    auto* t = dynamic_cast<T*>(member);
    if (!t) throw EKernInternal(Format("%s: member of class %s cannot be stored", {mapper, member->ClassName()}));
    return t;
}

// The cast is unchecked, unlike As, so call it only from mappers whose members are attributes.
// Link mappers derive from TKernMemberDefaultMapper directly and do not use it.
TKernAttribute* Attr(TKernMember* member) { return static_cast<TKernAttribute*>(member); }

}  // namespace

bool KernMappingOnMSSQL() { return SqlHelper().GetDialect() == TSqlDialect::sdMsSql; }

// ------------------------------------------------------------ default member mapper

TKernSystemDefaultMapper* TKernMemberDefaultMapper::DefaultSystemMapper() const {
    // The cast is unchecked: these mappers work only below a TKernSystemDefaultMapper, whose
    // EnsureColumn, EnsureIndex and ReadIds they call.
    return static_cast<TKernSystemDefaultMapper*>(GetSystemMapper());
}

// Finds the table for the member, then enters one description per column. Overrides call this
// first, because table_, effectivePersistent_ and ownTable_ are set here and decide whether they
// add indexes. The virtual column methods are called from here, so whatever they depend on, such
// as a size or column count, must already be set by the constructor.
void TKernMemberDefaultMapper::Initialize(const TKernMemberMapperArgs& args) {
    table_ = args.MappedClass->FindDefiningTable(args.DefiningClass, false);
    effectivePersistent_ = args.Member->GetEffectivePersistent();
    // True only when the column lies in the table named after the mapped class itself and that
    // class has table mapping 0. With any other mapping it stays false even if the names agree,
    // and no index is created from here.
    ownTable_ = !table_.empty() && text::SameText(table_, args.MappedClass->ApplyNameHook()) &&
                args.MappedClass->GetTableMapping() == 0;
    // A transient member, or one without a table, keeps an empty columnDescriptions_. DBFetch
    // relies on that to recognise members it cannot read.
    if (table_.empty() || !effectivePersistent_) return;
    TKernSystemDefaultMapper* sm = DefaultSystemMapper();
    for (int k = 0; k < ColumnCount(); ++k)
        columnDescriptions_.push_back(sm->EnsureColumn(table_, GetColumnName(k), args.MappedClass->GetClassId(),
                                                       GetAllowNull(), GetColumnSize(k), GetColumnType(k),
                                                       GetAllowNullAsSQL(), GetColumnTypeAsSQL(k)));
    // A unique index is made only for a one-column attribute in the class's own table, so a
    // subclass that inherits the attribute into another table does not enter it again.
    if (ownTable_ && ColumnCount() == 1 && dynamic_cast<TMoldAttribute*>(args.Member) &&
        IsUniqueAttribute(args.DefiningClass->GetName(), args.Member->GetName())) {
        const int32_t classId = args.MappedClass->GetClassId();
        const int position = args.DefiningClass->GetAttributes().IndexOf(args.Member);
        // The name is built from the class id and the attribute's position in its defining class:
        // class 12 and position 3 give UX_12_3. Reordering the attributes in the model therefore
        // changes index names.
        sm->EnsureIndex(table_, Format("UX_%d_%d", {classId, position}), classId, GetColumnName(0), true);
    }
}

// Reads this member's columns from the row of its owning object. The checks on the columns come
// before the test for delayed fetch, so a member without columns raises even when there would be
// nothing to fetch.
void TKernMemberDefaultMapper::DBFetch(TKernMember* member, TKernObjectIDList*, TKernCondition* condition,
                                       TKernSystem*) {
    const std::string name = member->GetKernMemberRTInfo() ? member->GetKernMemberRTInfo()->GetExpressionName()
                                                           : std::string(ClassName());
    if (columnDescriptions_.empty())
        throw EKern(Format("DBFetch for %s: Default mechanism only handles members with columndescriptors", {name}));
    // The SELECT below names one table only, so every column must have the same owner as the first
    // one.
    for (TKernSQLColumnDescription* c : columnDescriptions_)
        if (c->GetOwner() != columnDescriptions_.front()->GetOwner())
            throw EKern(Format("DBFetch for %s: Default mechanism only handles members stored in a single table",
                               {name}));
    TKernMapperQuery q(*DefaultSystemMapper());
    // A member that is not fetched with delay already came with its object, so it is read again
    // only when the caller passes a TKernForceFetchCondition.
    if (!GetDelayedFetch() && !dynamic_cast<TKernForceFetchCondition*>(condition)) return;
    auto* table = static_cast<TKernSQLTableDescription*>(columnDescriptions_.front()->GetOwner());
    // Each column adds a leading comma, because KERN_ID always opens the list. A link with the
    // columns Owner and Owner_O gives "SELECT KERN_ID, Owner, Owner_O".
    std::string columns;
    for (int k = 0; k < ColumnCount(); ++k) columns += ", " + GetColumnName(k);
    std::vector<std::string> lines{"SELECT KERN_ID" + columns, Format("FROM %s", {table->GetSQLName()}),
                                   "WHERE (KERN_ID = ?)"};
    // The parentheses keep the condition together: without them a clause such as "A = 1 OR B = 2"
    // would also match rows of other objects.
    if (auto* sql = dynamic_cast<TKernSQLCondition*>(condition); sql && !sql->GetWhereClause().empty())
        lines.push_back(Format("AND (%s)", {sql->GetWhereClause()}));
    q->Close();
    q->GetSQL() = std::move(lines);
    // The owner's id is parameter 0 because its placeholder stands before the text of the
    // condition. No further parameters are bound here, so a where clause has to carry its values
    // itself.
    q->GetParam(0)->SetAsInteger(KernDbValueOf(member->GetOwningObject()->GetId()));
    q->Open();
    q->First();
    // A missing row is an error and not a null value: the owning object is expected to be stored
    // already. The query is closed before the raise, as it goes back to the pool when the scope
    // ends.
    if (q->Eof()) {
        q->Close();
        throw EKern(Format("DBFetch for %s: the row of the object is missing", {name}));
    }
    DbGetValueFromDataSet(member, *q);
    q->Close();
}

// ------------------------------------------------------------ single columns

void TKernSingleColumnMember::CheckColumn(int column) const {
    // Column indexes are zero-based, so a mapper with a single column accepts 0 and raises for all
    // others. Subclasses with a further column must handle its index before they call down to a
    // method that checks.
    if (column != 0) throw EKernBadColumnIndex(Format("%s: Illegal Column Index (%d)", {ClassName(), column}));
}

int TKernSingleColumnMember::GetColumnSize(int column) {
    CheckColumn(column);
    return 0;
}

std::string TKernSingleColumnMember::GetColumnName(int column) {
    CheckColumn(column);
    return GetColumnNameBase();
}

// Binds column 0 by name. False means that the query has no such parameter, in which case nothing
// was written.
bool TKernSingleColumnMember::ValueToParams(TKernMember* member, IKernQuery& query) {
    InterfacePtr<IKernParameter> p = FindParamByName(query, GetColumnName(0));
    if (!p) return false;
    ValueToParam(member, *p, 0);
    return true;
}

// The counterpart of ValueToParams: false means that the dataset lacks the column, and the member
// then keeps its value.
bool TKernSingleColumnMember::ValueFromFields(TKernMember* member, IKernDataSet& dataset) {
    TKernField* f = dataset.FindField(GetColumnName(0));
    if (!f) return false;
    ValueFromField(member, *f, 0);
    return true;
}

// Null is settled here, so the WriteValue overrides reached from this method can read the value
// without testing for it. The null parameter takes its type from GetColumnType, which is why that
// must fit the SQL column type.
void TKernSingleColumnMember::ValueToParam(TKernMember* member, IKernParameter& param, int column) {
    CheckColumn(column);
    if (Attr(member)->IsNull())
        SetParamNull(param, GetColumnType(0));
    else
        WriteValue(member, param);
}

// A null field sets the attribute to null and never reaches ReadValue, so a conversion cannot turn
// it into 0 or an empty text.
void TKernSingleColumnMember::ValueFromField(TKernMember* member, TKernField& field, int column) {
    CheckColumn(column);
    if (field.IsNull())
        Attr(member)->SetToNull();
    else
        ReadValue(member, field);
}

// ------------------------------------------------------------ strings

TKernDbString::TKernDbString(const TKernMemberMapperArgs& args) : TKernSingleColumnMember(args) {
    // The length comes from the model's attribute. For a member of another kind size_ keeps its
    // initial value. GetColumnSize and the VARCHAR declaration both use it: length 40 gives
    // VARCHAR(40).
    if (auto* a = dynamic_cast<TMoldAttribute*>(args.Member)) size_ = a->GetLength();
}
std::string TKernDbString::GetColumnTypeAsSQL(int column) {
    CheckColumn(column);
    return Format("VARCHAR(%d)", {size_});
}
TFieldType TKernDbString::GetColumnType(int column) {
    CheckColumn(column);
    return TFieldType::ftString;
}
int TKernDbString::GetColumnSize(int column) {
    CheckColumn(column);
    return size_;
}
// Value sets are accepted here and by TKernDbInteger, so the mapper chosen decides whether such a
// member is stored as text or as a number. A null class is answered with false, as in the other
// CanStore methods.
bool TKernDbString::CanStore(TClass c) {
    return c && (c->InheritsFrom(TBAString::StaticClass()) || c->InheritsFrom(TBAValueSet::StaticClass()));
}
void TKernDbString::WriteValue(TKernMember* m, IKernParameter& p) { p.SetAsString(m->GetStringRepresentation(1)); }
void TKernDbString::ReadValue(TKernMember* m, TKernField& f) { m->SetStringRepresentation(1, f.AsString()); }

// ------------------------------------------------------------ integers

namespace {

// Tries the integer attribute first and then the value set. Any other class raises through As,
// with TKernDbInteger named as the mapper even when a narrower mapper made the call.
int32_t IntegerOf(TKernMember* m) {
    if (auto* i = dynamic_cast<TBAInteger*>(m)) return i->GetAsInteger();
    return As<TBAValueSet>(m, "TKernDbInteger")->GetAsInteger();
}

void SetInteger(TKernMember* m, int32_t v) {
    if (auto* i = dynamic_cast<TBAInteger*>(m))
        i->SetAsInteger(v);
    else
        As<TBAValueSet>(m, "TKernDbInteger")->SetAsInteger(v);
}

}  // namespace

std::string TKernDbInteger::GetColumnTypeAsSQL(int column) {
    CheckColumn(column);
    return "INTEGER";
}
TFieldType TKernDbInteger::GetColumnType(int column) {
    CheckColumn(column);
    return TFieldType::ftInteger;
}
bool TKernDbInteger::CanStore(TClass c) {
    return c && (c->InheritsFrom(TBAInteger::StaticClass()) || c->InheritsFrom(TBAValueSet::StaticClass()));
}
// The mappers for small integers, bytes, short integers and words call this and ReadValue by
// qualified name. They differ from this class in column type and accepted classes, not in how the
// value is converted.
void TKernDbInteger::WriteValue(TKernMember* m, IKernParameter& p) { p.SetAsInteger(IntegerOf(m)); }
void TKernDbInteger::ReadValue(TKernMember* m, TKernField& f) { SetInteger(m, f.AsInteger()); }

std::string TKernDbSmallInt::GetColumnTypeAsSQL(int column) {
    CheckColumn(column);
    return "SMALLINT";
}
TFieldType TKernDbSmallInt::GetColumnType(int column) {
    CheckColumn(column);
    return TFieldType::ftSmallint;
}
bool TKernDbSmallInt::CanStore(TClass c) { return c && c->InheritsFrom(TBASmallInt::StaticClass()); }
// The value is bound as a full integer although the column is SMALLINT. A null, in contrast, takes
// the type ftSmallint from GetColumnType.
void TKernDbSmallInt::WriteValue(TKernMember* m, IKernParameter& p) { TKernDbInteger::WriteValue(m, p); }
void TKernDbSmallInt::ReadValue(TKernMember* m, TKernField& f) { TKernDbInteger::ReadValue(m, f); }

std::string TKernDbByte::GetColumnTypeAsSQL(int column) { return TKernDbSmallInt::GetColumnTypeAsSQL(column); }
TFieldType TKernDbByte::GetColumnType(int column) { return TKernDbSmallInt::GetColumnType(column); }
bool TKernDbByte::CanStore(TClass c) { return c && c->InheritsFrom(TBAByte::StaticClass()); }
void TKernDbByte::WriteValue(TKernMember* m, IKernParameter& p) { TKernDbInteger::WriteValue(m, p); }
void TKernDbByte::ReadValue(TKernMember* m, TKernField& f) { TKernDbInteger::ReadValue(m, f); }

std::string TKernDbShortInt::GetColumnTypeAsSQL(int column) { return TKernDbSmallInt::GetColumnTypeAsSQL(column); }
TFieldType TKernDbShortInt::GetColumnType(int column) { return TKernDbSmallInt::GetColumnType(column); }
bool TKernDbShortInt::CanStore(TClass c) { return c && c->InheritsFrom(TBAShortInt::StaticClass()); }
void TKernDbShortInt::WriteValue(TKernMember* m, IKernParameter& p) { TKernDbInteger::WriteValue(m, p); }
void TKernDbShortInt::ReadValue(TKernMember* m, TKernField& f) { TKernDbInteger::ReadValue(m, f); }

// The column is INTEGER because SMALLINT is signed and ends at 32767, so a word value such as
// 40000 would not fit.
std::string TKernDbWord::GetColumnTypeAsSQL(int column) {
    CheckColumn(column);
    return "INTEGER";
}
TFieldType TKernDbWord::GetColumnType(int column) {
    CheckColumn(column);
    return TFieldType::ftWord;
}
bool TKernDbWord::CanStore(TClass c) { return c && c->InheritsFrom(TBAWord::StaticClass()); }
void TKernDbWord::WriteValue(TKernMember* m, IKernParameter& p) { TKernDbInteger::WriteValue(m, p); }
void TKernDbWord::ReadValue(TKernMember* m, TKernField& f) { TKernDbInteger::ReadValue(m, f); }

// The column holds one character while GetColumnType says boolean. The mapper passes booleans both
// ways and leaves the translation to and from the character to the parameter and field classes.
std::string TKernDbLogic::GetColumnTypeAsSQL(int column) {
    CheckColumn(column);
    return "VARCHAR(1)";
}
TFieldType TKernDbLogic::GetColumnType(int column) {
    CheckColumn(column);
    return TFieldType::ftBoolean;
}
bool TKernDbLogic::CanStore(TClass c) { return c && c->InheritsFrom(TBABoolean::StaticClass()); }
void TKernDbLogic::WriteValue(TKernMember* m, IKernParameter& p) {
    p.SetAsBoolean(As<TBABoolean>(m, "TKernDbLogic")->GetAsBoolean());
}
void TKernDbLogic::ReadValue(TKernMember* m, TKernField& f) {
    As<TBABoolean>(m, "TKernDbLogic")->SetAsBoolean(f.GetValue().AsBoolean());
}

// ------------------------------------------------------------ numbers

std::string TKernDBFloat::GetColumnTypeAsSQL(int column) {
    CheckColumn(column);
    return "DOUBLE PRECISION";
}
TFieldType TKernDBFloat::GetColumnType(int column) {
    CheckColumn(column);
    return TFieldType::ftFloat;
}
bool TKernDBFloat::CanStore(TClass c) { return c && c->InheritsFrom(TBAFloat::StaticClass()); }
void TKernDBFloat::WriteValue(TKernMember* m, IKernParameter& p) {
    p.SetAsFloat(As<TBAFloat>(m, "TKernDBFloat")->GetAsFloat());
}
void TKernDBFloat::ReadValue(TKernMember* m, TKernField& f) { As<TBAFloat>(m, "TKernDBFloat")->SetAsFloat(f.AsFloat()); }

// Currency shares the DOUBLE PRECISION column and the ftFloat type of TKernDBFloat, but its values
// travel through the currency accessors of parameter and field.
std::string TKernDbCurrency::GetColumnTypeAsSQL(int column) { return TKernDBFloat::GetColumnTypeAsSQL(column); }
TFieldType TKernDbCurrency::GetColumnType(int column) { return TKernDBFloat::GetColumnType(column); }
bool TKernDbCurrency::CanStore(TClass c) { return c && c->InheritsFrom(TBACurrency::StaticClass()); }
void TKernDbCurrency::WriteValue(TKernMember* m, IKernParameter& p) {
    p.SetAsCurrency(As<TBACurrency>(m, "TKernDbCurrency")->GetAsCurrency());
}
void TKernDbCurrency::ReadValue(TKernMember* m, TKernField& f) {
    As<TBACurrency>(m, "TKernDbCurrency")->SetAsCurrency(f.GetValue().AsCurrency());
}

// ------------------------------------------------------------ blobs

std::string TKernDBBlob::GetColumnTypeAsSQL(int column) {
    CheckColumn(column);
    return "BLOB";
}
TFieldType TKernDBBlob::GetColumnType(int column) {
    CheckColumn(column);
    return TFieldType::ftBlob;
}
bool TKernDBBlob::CanStore(TClass c) { return c && c->InheritsFrom(TBABlob::StaticClass()); }
// Blob contents travel as the member's string representation 1, in both directions.
void TKernDBBlob::WriteValue(TKernMember* m, IKernParameter& p) { p.SetAsBlob(m->GetStringRepresentation(1)); }
void TKernDBBlob::ReadValue(TKernMember* m, TKernField& f) { m->SetStringRepresentation(1, f.GetValue().AsString()); }

// Column 0 is the blob and column 1 its content type, so a member stored as Photo also has
// Photo_Content. Other indexes go on to the base class, where the column check raises. The methods
// below divide the columns in the same way.
std::string TKernDBBlobContent::GetColumnName(int column) {
    if (column == 1) return GetColumnNameBase() + "_Content";
    return TKernDBBlob::GetColumnName(column);
}
std::string TKernDBBlobContent::GetColumnTypeAsSQL(int column) {
    if (column == 1) return "VARCHAR(63)";
    return TKernDBBlob::GetColumnTypeAsSQL(column);
}
TFieldType TKernDBBlobContent::GetColumnType(int column) {
    if (column == 1) return TFieldType::ftString;
    return TKernDBBlob::GetColumnType(column);
}
int TKernDBBlobContent::GetColumnSize(int column) {
    // Must stay equal to the length in the VARCHAR(63) declared above for the same column.
    if (column == 1) return 63;
    return TKernDBBlob::GetColumnSize(column);
}
bool TKernDBBlobContent::CanStore(TClass c) { return c && c->InheritsFrom(TBABlobContent::StaticClass()); }
void TKernDBBlobContent::ValueToParam(TKernMember* member, IKernParameter& param, int column) {
    // Representation 2 of the member is the content type. This branch skips the null test of the
    // base method, so the column receives a string even when the blob is null.
    if (column == 1)
        param.SetAsString(member->GetStringRepresentation(2));
    else
        TKernDBBlob::ValueToParam(member, param, column);
}
void TKernDBBlobContent::ValueFromField(TKernMember* member, TKernField& field, int column) {
    if (column == 1) {
        // An empty content type beside a null blob leaves the blob null.
        const std::string type = field.AsString();
        // IsNull reflects the blob only once column 0 has been read, so the blob must be read
        // before its content type.
        if (!type.empty() || !Attr(member)->IsNull()) member->SetStringRepresentation(2, type);
    } else {
        TKernDBBlob::ValueFromField(member, field, column);
    }
}

// On SQL Server the blob is kept as long text. The declared type, the field type and the way
// WriteValue binds the value all depend on mssql_ and have to change together.
std::string TxonKernDBBlob::GetColumnTypeAsSQL(int column) {
    CheckColumn(column);
    return mssql_ ? "VARCHAR(MAX)" : "BLOB";
}
TFieldType TxonKernDBBlob::GetColumnType(int column) {
    CheckColumn(column);
    return mssql_ ? TFieldType::ftString : TFieldType::ftBlob;
}
void TxonKernDBBlob::WriteValue(TKernMember* m, IKernParameter& p) {
    if (mssql_)
        p.SetAsString(m->GetStringRepresentation(1));
    else
        p.SetAsBlob(m->GetStringRepresentation(1));
}
void TxonKernDBBlob::ReadValue(TKernMember* m, TKernField& f) { m->SetStringRepresentation(1, f.GetValue().AsString()); }

// ------------------------------------------------------------ multilanguage texts

std::string TKernMLStringMapper::GetColumnTypeAsSQL(int column) { return TKernDBBlob::GetColumnTypeAsSQL(column); }
TFieldType TKernMLStringMapper::GetColumnType(int column) { return TKernDBBlob::GetColumnType(column); }
bool TKernMLStringMapper::CanStore(TClass c) { return c && c->InheritsFrom(TBAMLString::StaticClass()); }
// Representation -1 is used for writing and reading alike, where the plain string and blob mappers
// use 1. Both directions must agree, or stored texts could not be read back.
void TKernMLStringMapper::WriteValue(TKernMember* m, IKernParameter& p) { p.SetAsBlob(m->GetStringRepresentation(-1)); }
void TKernMLStringMapper::ReadValue(TKernMember* m, TKernField& f) {
    m->SetStringRepresentation(-1, f.GetValue().AsString());
}

std::string TxonKernDbMLString::GetColumnTypeAsSQL(int column) {
    CheckColumn(column);
    return mssql_ ? "VARCHAR(MAX)" : "BLOB";
}
TFieldType TxonKernDbMLString::GetColumnType(int column) {
    CheckColumn(column);
    return mssql_ ? TFieldType::ftString : TFieldType::ftBlob;
}
void TxonKernDbMLString::WriteValue(TKernMember* m, IKernParameter& p) { p.SetAsString(m->GetStringRepresentation(-1)); }

// ------------------------------------------------------------ dates

std::string TKernDbDateTime::GetColumnTypeAsSQL(int column) {
    CheckColumn(column);
    return "DATE";
}
TFieldType TKernDbDateTime::GetColumnType(int column) {
    CheckColumn(column);
    return TFieldType::ftDateTime;
}
bool TKernDbDateTime::CanStore(TClass c) { return c && c->InheritsFrom(TBADateTime::StaticClass()); }
void TKernDbDateTime::WriteValue(TKernMember* m, IKernParameter& p) {
    p.SetAsDateTime(As<TBADateTime>(m, "TKernDbDateTime")->GetAsDateTime());
}
void TKernDbDateTime::ReadValue(TKernMember* m, TKernField& f) {
    As<TBADateTime>(m, "TKernDbDateTime")->SetAsDateTime(f.GetValue().AsDateTime());
}

std::string TKernDbDate::GetColumnTypeAsSQL(int column) { return TKernDbDateTime::GetColumnTypeAsSQL(column); }
TFieldType TKernDbDate::GetColumnType(int column) {
    CheckColumn(column);
    return TFieldType::ftDate;
}
bool TKernDbDate::CanStore(TClass c) { return c && c->InheritsFrom(TBADate::StaticClass()); }
// CanStore accepts date members, but the value is reached through TBADateTime. A member that is
// not also a TBADateTime would raise in As.
void TKernDbDate::WriteValue(TKernMember* m, IKernParameter& p) {
    p.SetAsDate(As<TBADateTime>(m, "TKernDbDate")->GetAsDate());
}
void TKernDbDate::ReadValue(TKernMember* m, TKernField& f) {
    // The field is read as a full date and time and then cut to the day: 5 March 14:30 becomes 5
    // March. TKernDbTime keeps the other half, 14:30.
    As<TBADateTime>(m, "TKernDbDate")->SetAsDate(DateOf(f.GetValue().AsDateTime()));
}

std::string TKernDbTime::GetColumnTypeAsSQL(int column) { return TKernDbDateTime::GetColumnTypeAsSQL(column); }
TFieldType TKernDbTime::GetColumnType(int column) {
    CheckColumn(column);
    return TFieldType::ftTime;
}
bool TKernDbTime::CanStore(TClass c) { return c && c->InheritsFrom(TBATime::StaticClass()); }
void TKernDbTime::WriteValue(TKernMember* m, IKernParameter& p) {
    p.SetAsTime(As<TBADateTime>(m, "TKernDbTime")->GetAsTime());
}
void TKernDbTime::ReadValue(TKernMember* m, TKernField& f) {
    As<TBADateTime>(m, "TKernDbTime")->SetAsTime(TimeOf(f.GetValue().AsDateTime()));
}

// Adds an index on the date column, under the same own-table rule as the unique index of the base
// class. The base must run first, because it sets the three fields tested here and enters the
// column that the index names.
void TxonKernDbDateTime::Initialize(const TKernMemberMapperArgs& args) {
    TKernDbDateTime::Initialize(args);
    if (table_.empty() || !effectivePersistent_ || !ownTable_) return;
    const int position = args.DefiningClass->GetAttributes().IndexOf(args.Member);
    const int32_t classId = args.MappedClass->GetClassId();
    // For class 12 and attribute position 3 the name is IX_12_3. The prefix keeps it apart from
    // the base class's UX_12_3 on the same attribute.
    DefaultSystemMapper()->EnsureIndex(table_, Format("IX_%d_%d", {classId, position}), classId, GetColumnName(0));
}

std::string TxonKernDbDateTime::GetColumnTypeAsSQL(int column) {
    CheckColumn(column);
    return mssql_ ? "DATETIME" : "DATE";
}

// ------------------------------------------------------------ single links

namespace {

TMoldRole* RoleOf(const TKernMemberMapperArgs& args) { return dynamic_cast<TMoldRole*>(args.Member); }

}  // namespace

// An ordered other end needs a place to keep the position of this object in its list, so the link
// gets a second column. The count is set in the constructor because the base Initialize already
// loops over the columns.
TKernSingleLinkDefaultMapper::TKernSingleLinkDefaultMapper(const TKernMemberMapperArgs& args)
    : TKernMemberDefaultMapper(args) {
    allowNull_ = true;
    TMoldRole* role = RoleOf(args);
    if (role && role->GetOtherEnd() && role->GetOtherEnd()->GetOrdered()) columnCount_ = 2;
}

// Enters the columns, indexes each of them and settles whether this end holds the link. The role
// check follows the base call, so a member that is no role raises only after that step.
void TKernSingleLinkDefaultMapper::Initialize(const TKernMemberMapperArgs& args) {
    TKernMemberDefaultMapper::Initialize(args);
    TMoldRole* role = RoleOf(args);
    if (!role) throw EKernInternal("TKernDbSingleLink: the member is not a role");
    if (!table_.empty() && effectivePersistent_ && ownTable_) {
        const int32_t classId = args.MappedClass->GetClassId();
        TMoldClass* owner = role->GetOwnerClass();
        // Class 12 with a role at position 3 of owner class 7 gives IX_12_7_3_0, and IX_12_7_3_1
        // for the order column. The owner's id is part of the name because positions count per
        // owner class and could otherwise coincide.
        const int position = owner ? owner->GetRoles().IndexOf(role) : 0;
        for (int k = 0; k < columnCount_; ++k)
            DefaultSystemMapper()->EnsureIndex(
                table_, Format("IX_%d_%d_%d_%d", {classId, owner ? owner->GetClassId() : 0, position, k}), classId,
                GetColumnName(k));
    }
    // The link is stored on this side when the role is embedded or the mapped class is a link
    // class, and only if the role is persistent. DBFetch chooses between its two ways of reading
    // by this flag.
    SetIsStored((role->GetEmbedded() || args.MappedClass->GetLinkAssociation() != nullptr) &&
                role->GetEffectivePersistent());
}

// Columns 0 and 1 are both accepted even when the link has just one column; ColumnCount decides
// how many are used.
std::string TKernSingleLinkDefaultMapper::GetColumnTypeAsSQL(int column) {
    if (column < 0 || column > 1) throw EKernBadColumnIndex("TKernDbSingleLink.GetColumnType: Bad column index");
    return "integer";
}

TFieldType TKernSingleLinkDefaultMapper::GetColumnType(int column) {
    if (column < 0 || column > 1) throw EKernBadColumnIndex("TKernDbSingleLink.GetColumnType: Bad column index");
    return TFieldType::ftInteger;
}

// A link column Owner has the order column Owner_O. FetchMulti builds the same _O suffix by itself
// when it selects and sorts, so the two must be changed together.
std::string TKernSingleLinkDefaultMapper::GetColumnName(int column) {
    if (column == 0) return GetColumnNameBase();
    if (column == 1) return GetColumnNameBase() + "_O";
    throw EKernBadColumnIndex("TKernDbSingleLink.GetColumnName: Bad column index");
}

bool TKernSingleLinkDefaultMapper::CanStore(TClass c) { return c && c->InheritsFrom(TKernSingleLink::StaticClass()); }

void TKernSingleLinkDefaultMapper::ValueToParam(TKernMember* member, IKernParameter& param, int column) {
    auto* link = As<TKernSingleLink>(member, "TKernDbSingleLink");
    if (column == 0) {
        TKernObjectId* id = link->GetObjectId();
        // An empty link is written as -1, not as null. ValueFromField takes both -1 and null as no
        // object.
        param.SetAsInteger(id ? KernDbValueOf(id) : -1);
    } else if (column == 1) {
        param.SetAsInteger(link->GetOrderNo());
    } else {
        throw EKernBadColumnIndex("TKernDbSingleLink.ValueToParam: Bad column index");
    }
}

// Brings the link in line with the stored id. While neither the present nor the new target is in
// memory, only ids are exchanged and no object is loaded. As soon as one of them is, the change
// goes through SetKernObject.
void TKernSingleLinkDefaultMapper::ValueFromField(TKernMember* member, TKernField& field, int column) {
    auto* link = As<TKernSingleLink>(member, "TKernDbSingleLink");
    if (column == 1) {
        link->SetOrderNo(field.AsInteger());
        return;
    }
    if (column != 0) throw EKernBadColumnIndex("TKernDbSingleLink.ValueFromField: Bad column index");
    TKernObjectId* id = nullptr;
    if (!field.IsNull() && field.AsInteger() != -1)
        id = TKernDefaultObjectId::FindOrCreateId(member->GetOwningObject()->GetKernSystem(), field.AsInteger());
    // Only a target whose object is in memory counts as loaded; an id without its object can
    // simply be replaced.
    TKernObjectId* current = link->InternalObjectId();
    const bool currentLoaded = current && current->GetKernObject();
    if (!id) {
        if (currentLoaded)
            link->SetKernObject(nullptr);
        else
            link->SetObjectId(nullptr);
    } else if (!currentLoaded && !id->GetKernObject()) {
        link->SetObjectId(id);
    } else {
        // Reached when the old or the new target is in memory. If it is only the old one,
        // EnsureKernObject has to supply the object for the new id first.
        link->SetKernObject(id->EnsureKernObject());
    }
}

// A stored link is read from its own row by the base method. Otherwise the id comes from a query
// on the other end's table and is set between PreFetch and PostFetch.
void TKernSingleLinkDefaultMapper::DBFetch(TKernMember* member, TKernObjectIDList* ids, TKernCondition* condition,
                                           TKernSystem* system) {
    if (GetIsStored()) {
        TKernMemberDefaultMapper::DBFetch(member, ids, condition, system);
        return;
    }
    // The other end holds the link column: the row whose column names the owner.
    auto* role = dynamic_cast<TKernRoleRTInfo*>(member->GetKernMemberRTInfo());
    TKernRoleRTInfo* other = role ? role->GetRoleRTInfoOfOtherEnd() : nullptr;
    if (!other) throw EKern(Format("DBFetch for %s: Default mechanism only handles members with columndescriptors",
                                   {ClassName()}));
    TKernSystemDefaultMapper* sm = DefaultSystemMapper();
    auto* target = static_cast<TKernObjectDefaultMapper*>(
        sm->GetObjectMappers().GetMapper(other->GetClassRTInfo()->GetTopSortedIndex()));
    // Without a mapper or a main table for the other end there is nothing to search, and the link
    // is left untouched.
    if (!target || !target->GetMainTable()) return;
    TKernMapperQuery q(*sm);
    q->Close();
    // For an other end with column Owner in table Car the text is "SELECT KERN_ID, KERN_TYPE FROM
    // Car WHERE (Owner = ?)", with the id of this link's owner as the parameter.
    q->GetSQL() = {"SELECT KERN_ID, KERN_TYPE", Format("FROM %s", {target->GetMainTable()->GetSQLName()}),
                   Format("WHERE (%s = ?)", {other->GetColumnName()})};
    q->GetParam(0)->SetAsInteger(KernDbValueOf(member->GetOwningObject()->GetId()));
    TKernObjectIDList found;
    sm->ReadIds(&found, system, false, *q);
    auto* link = As<TKernObjectReference>(member, "TKernDbSingleLink");
    // The query has already run at this point, so a database error cannot leave the member halfway
    // through a fetch.
    member->PreFetch();
    try {
        // A single link takes the first id found and ignores further rows; no row at all empties
        // the link.
        link->SetObjectId(found.Count() > 0 ? found.GetItem(0) : nullptr);
    } catch (...) {
        // Returns the member to stable before the exception goes on, since PostFetch is not
        // reached in this case.
        KernRollBackElement(member);
        throw;
    }
    member->PostFetch(true);
}

// ------------------------------------------------------------ multi links

bool TKernMultiLinkDefaultMapper::CanStore(TClass c) { return c && c->InheritsFrom(TKernMultiLink::StaticClass()); }

namespace {

// Collects in ids the objects of the role's other end that point to ownerId. A target class
// without a table of its own is replaced by its subclasses, recursively, so one call may run
// several queries.
void FetchMulti(TKernSystemDefaultMapper& sm, TKernRoleRTInfo* role, TKernRoleRTInfo* other, int32_t ownerId,
                TKernObjectIDList* ids, TKernCondition* condition, TKernSystem* system) {
    TKernClassRTInfo* target = other->GetClassRTInfo();
    auto* targetMapper =
        static_cast<TKernObjectDefaultMapper*>(sm.GetObjectMappers().GetMapper(target->GetTopSortedIndex()));
    if (!targetMapper) return;
    // Each subclass is searched with the same owner and condition. The same role is found in it by
    // its member index, and subclasses where that member is no role are skipped. As each query
    // sorts only its own rows, an ORDER BY does not hold across subclasses.
    if (targetMapper->GetTableMapping() == 2 || !targetMapper->GetEffectivePersistent()) {
        for (TKernClassRTInfo* sub : target->GetSubClasses()) {
            auto* subOther = dynamic_cast<TKernRoleRTInfo*>(sub->GetMembers().GetMember(other->GetMemberIndex()));
            if (subOther) FetchMulti(sm, role, subOther, ownerId, ids, condition, system);
        }
        return;
    }
    // For an indirect role with a link class, the column that names the owner is looked up in the
    // link class's table instead of the target's.
    TKernClassRTInfo* tableClass = role->GetIsIndirect() && role->GetLinkClass() ? role->GetLinkClass() : target;
    auto* tableMapper =
        static_cast<TKernObjectDefaultMapper*>(sm.GetObjectMappers().GetMapper(tableClass->GetTopSortedIndex()));
    if (!tableMapper || !tableMapper->GetMainTable()) return;
    std::vector<std::string> lines{"SELECT KERN_ID, KERN_TYPE"};
    // The order column is selected as well because the ORDER BY below may sort by it.
    if (role->GetIsOrdered()) KernAppendToStrings(lines, Format(", %s_O", {other->GetColumnName()}));
    lines.push_back(Format("FROM %s", {tableMapper->GetMainTable()->GetSQLName()}));
    // The owner travels as a parameter: one text per table and link, which the
    // connection keeps prepared for the next owner.
    lines.push_back(Format("WHERE (%s = ?)", {other->GetColumnName()}));
    auto* sql = dynamic_cast<TKernSQLCondition*>(condition);
    // The clause is put in parentheses so that an OR inside it cannot widen the result beyond this
    // owner. It stands after the owner test, which keeps the owner at parameter 0.
    if (sql && !sql->GetWhereClause().empty()) lines.push_back(Format("AND (%s)", {sql->GetWhereClause()}));
    // With table mapping 1 the rows are also limited by KERN_TYPE to the types that the table's
    // mapper lists.
    if (targetMapper->GetTableMapping() == 1)
        lines.push_back(Format("AND (%s in (%s))", {"KERN_TYPE", tableMapper->GetTypeList()}));
    // An order given by the condition replaces the role's own order; the two are not combined. An
    // unordered role without such a condition gets no ORDER BY, so its sequence is up to the
    // database.
    if (sql && !sql->GetOrderBy().empty())
        lines.push_back(Format("ORDER BY %s", {sql->GetOrderBy()}));
    else if (role->GetIsOrdered())
        lines.push_back(Format("ORDER BY %s_O", {other->GetColumnName()}));
    TKernMapperQuery q(sm);
    q->Close();
    q->GetSQL() = std::move(lines);
    q->GetParam(0)->SetAsInteger(ownerId);
    sm.ReadIds(ids, system, false, *q);
}

}  // namespace

// Only collects ids into the caller's list and does not change the member. Without a list there is
// nothing to do, but a member without a role or other end raises even then.
void TKernMultiLinkDefaultMapper::DBFetch(TKernMember* member, TKernObjectIDList* ids, TKernCondition* condition,
                                          TKernSystem* system) {
    auto* role = dynamic_cast<TKernRoleRTInfo*>(member->GetKernMemberRTInfo());
    if (!role || !role->GetRoleRTInfoOfOtherEnd()) throw EKernInternal("TKernDbMultiLink.DBFetch: the member has no role");
    if (!ids) return;
    FetchMulti(*DefaultSystemMapper(), role, role->GetRoleRTInfoOfOtherEnd(),
               KernDbValueOf(member->GetOwningObject()->GetId()), ids, condition, system);
}

}  // namespace kalmor
