/*
 * Turns model text into a TMoldModel by recursive descent. A reader makes characters out of the
 * lines and tokens out of the characters, holding one token of look-ahead, so a read method checks
 * the waiting token and then fetches the next. ReadElement walks the nested parentheses and hands
 * an element to the reader object its keyword selects; that object creates the element and reads
 * its fields in the order the text's version lays down. ReadModel must set the version before the
 * first element is read, and it adds the position to parse errors on their way out.
 */
#include "kern/MoldBLDRW.h"

#include <cstdint>
#include <limits>
#include <set>

#include "base/Exception.h"
#include "base/Text.h"
#include "kern/MoldModel.h"

namespace kalmor {

namespace {

enum class TTokenKind { Open, Close, Keyword, String, Integer, End };

// For a string the text is the content with escapes resolved and without its quotes. The value has
// a meaning only for Integer and stays 0 otherwise.
struct TToken {
    TTokenKind kind = TTokenKind::End;
    std::string text;
    int32_t value = 0;
};

// Being noreturn, it lets ReadBoolean end in this call with no return after it. The position is
// added later, in ReadModel's catch.
[[noreturn]] void ParseError(const std::string& message) { throw EKernBLDParseError(message); }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The state of one reading: position, current character and token.
class TReader {
public:
    // Loads the first character but no token, so NextToken must run once before an Expect or Read
    // method. Only a reference to the lines is kept: they must outlive the reader.
    explicit TReader(const std::vector<std::string>& lines) : lines_(lines) { NextChar(); }

    // Line and column tell where scanning stands, not where the waiting token began. With "(Model"
    // as the first line and "(" waiting, the current character is "M" and the column is already 3.
    int LineIndex() const { return static_cast<int>(line_); }
    int Column() const { return static_cast<int>(column_); }
    int Version() const { return version_; }
    void SetVersion(int version) { version_ = version; }
    bool Since(int version) const { return version_ >= version; }
    const TToken& Token() const { return token_; }
    TMoldModel* Model() const { return model_; }
    void SetModel(TMoldModel* model) { model_ = model; }

    void NextToken();

    void ExpectOpen() {
        if (token_.kind != TTokenKind::Open) ParseError("BLD Reader: Syntax error");
        NextToken();
    }
    void ExpectClose() {
        if (token_.kind != TTokenKind::Close) ParseError("BLD Reader: Syntax error");
        NextToken();
    }
    void ExpectEnd() {
        if (token_.kind != TTokenKind::End) ParseError("BLD Reader: Syntax error");
    }
    std::string ReadKeyword() {
        if (token_.kind != TTokenKind::Keyword) ParseError("BLD Reader: KEYWORD expected");
        // The text must be copied before NextToken, which overwrites the token.
        std::string result = token_.text;
        NextToken();
        return result;
    }
    std::string ReadString() {
        if (token_.kind != TTokenKind::String) ParseError("BLD Reader: Quoted string expected");
        std::string result = token_.text;
        NextToken();
        return result;
    }
    int32_t ReadInteger() {
        if (token_.kind != TTokenKind::Integer) ParseError("BLD Reader: Integer expected");
        int32_t result = token_.value;
        NextToken();
        return result;
    }
    uint8_t ReadByte() {
        int32_t value = ReadInteger();
        // No lower bound is tested, since the scanner knows no minus sign and an Integer token is
        // never negative. 255 passes, 256 raises.
        if (value > std::numeric_limits<uint8_t>::max()) ParseError("BLD Reader: Integer out of range");
        return static_cast<uint8_t>(value);
    }
    bool ReadBoolean() {
        // Booleans arrive as keywords and are compared with case: "True" is refused.
        if (token_.kind == TTokenKind::Keyword && (token_.text == "TRUE" || token_.text == "FALSE")) {
            bool result = token_.text == "TRUE";
            NextToken();
            return result;
        }
        ParseError("BLD Reader: Boolean expected");
    }
    // A quoted class name, or "<NONE>" for none.
    TMoldClass* ReadClassReference() {
        std::string name = ReadString();
        if (name == "<NONE>") return nullptr;
        // A class may be referred to before its own entry is read. It is then created by name, and
        // the later entry finds the same object and fills it, so pointers taken here stay good.
        return model_->FindOrCreateClass(name);
    }

private:
    void NextChar();
    std::string BadCharacter() const;

    const std::vector<std::string>& lines_;
    size_t line_ = 0;
    size_t column_ = 1;  // position of the next character, from 1
    char current_ = ' ';
    bool atEnd_ = false;
    TToken token_;
    // A text without a VERSION line keeps this 1, so Since(2) and above are false for it.
    int version_ = 1;
    TMoldModel* model_ = nullptr;
};

// The end of a line is delivered as one blank. It separates tokens, so a keyword or number can't
// run over two lines, while a quoted string can: "ab at the end of one line and c" on the next
// give the string "ab c". After the last line's blank, atEnd_ is set and stays set.
void TReader::NextChar() {
    if (line_ >= lines_.size()) {
        current_ = ' ';
        atEnd_ = true;
        return;
    }
    const std::string& line = lines_[line_];
    if (column_ > line.size()) {
        ++line_;
        column_ = 1;
        current_ = ' ';
        return;
    }
    current_ = line[column_ - 1];
    ++column_;
}

std::string TReader::BadCharacter() const {
    // The code point that starts at the current character.
    const std::string& line = lines_[line_];
    // column_ is one past the current character and counts from 1, so the current one has index
    // column_ - 2. Four bytes are enough for the longest UTF-8 sequence. The caller must not be at
    // a line end, where line_ has already moved on.
    std::vector<char32_t> cps = text::Decode(std::string_view(line).substr(column_ - 2, 4));
    return Format("BLD Reader: Bad character %d", {static_cast<long long>(cps.empty() ? 0 : cps[0])});
}

// Skips blanks and tabs, reads one token and leaves current_ on the character after it. No blank
// is needed between tokens of different kinds: 12ab is the integer 12 and then the keyword ab.
void TReader::NextToken() {
    while (!atEnd_ && (current_ == ' ' || current_ == '\t')) NextChar();
    token_ = TToken();
    if (atEnd_) {
        token_.kind = TTokenKind::End;
        return;
    }
    if (current_ == '"') {
        token_.kind = TTokenKind::String;
        NextChar();
        for (;;) {
            // A string without its closing quote swallows the following lines and is noticed only
            // here, at the end of the text.
            if (atEnd_) ParseError("BLD Reader: Unexpected EOF");
            if (current_ == '"') {
                NextChar();
                break;
            }
            if (current_ == '\\') {
                NextChar();
                if (atEnd_) ParseError("BLD Reader: Unexpected EOF");
                // After a backslash, c stands for carriage return and l for line feed; another
                // character stands for itself, which is how a quote or a backslash gets into a
                // string.
                token_.text.push_back(current_ == 'c' ? '\r' : current_ == 'l' ? '\n' : current_);
            } else {
                token_.text.push_back(current_);
            }
            NextChar();
        }
    } else if (current_ == '(' || current_ == ')') {
        token_.kind = current_ == '(' ? TTokenKind::Open : TTokenKind::Close;
        token_.text = std::string(1, current_);
        NextChar();
    } else if (IsDigit(current_)) {
        token_.kind = TTokenKind::Integer;
        int64_t value = 0;
        while (!atEnd_ && IsDigit(current_)) {
            value = value * 10 + (current_ - '0');
            // Testing after each digit keeps the 64-bit value far from overflow, however long the
            // number is. 2147483647 passes, 2147483648 raises.
            if (value > std::numeric_limits<int32_t>::max()) ParseError("BLD Reader: Integer out of range");
            token_.text.push_back(current_);
            NextChar();
        }
        token_.value = static_cast<int32_t>(value);
    } else if (IsLetter(current_)) {
        token_.kind = TTokenKind::Keyword;
        // Digits and underscores end a keyword, as only ASCII letters belong to it.
        while (!atEnd_ && IsLetter(current_)) {
            token_.text.push_back(current_);
            NextChar();
        }
    } else {
        ParseError(BadCharacter());
    }
}

// ---------------------------------------------------------------------------
// Element kinds. Each reads its fields by the text's version; the owner is
// the enclosing model, class or association (none for the model).

class TElement {
public:
    virtual ~TElement() = default;
    // Creates (or for a class finds) the meta element and reads its name.
    virtual TMoldElement* CreateAndReadName(TReader& reader, TMoldElement* owner) const = 0;
    // Gets the element CreateAndReadName has just returned, which is why the overrides may cast it
    // down unchecked. The order of the reads is the text format itself: moving a line changes what
    // is understood.
    virtual void ReadFields(TReader& reader, TMoldElement* element) const = 0;
    // The keywords of the nested lists, in their order.
    virtual std::vector<const char*> ListKeywords() const { return {}; }
    // Checks the element once its lists are read, before its ")".
    virtual void Finish(TMoldElement*) const {}
};

// The run-time class test makes the cast below valid. A null owner fails too, so a kind that calls
// this can't be the outermost element.
template <class T>
T* OwnerAs(TMoldElement* owner) {
    // An element standing where its kind does not belong is a syntax error.
    if (!owner || !owner->InheritsFrom(T::StaticClass())) ParseError("BLD Reader: Syntax error");
    return static_cast<T*>(owner);
}

class TModel : public TElement {
public:
    TMoldElement* CreateAndReadName(TReader& reader, TMoldElement* owner) const override {
        // Model is the one kind that requires having no owner, so it must be the outermost element
        // and can't be nested.
        if (owner) ParseError("BLD Reader: Syntax error");
        std::string name = reader.ReadString();
        reader.Model()->SetName(name);
        return reader.Model();
    }
    void ReadFields(TReader& r, TMoldElement* element) const override {
        auto* model = static_cast<TMoldModel*>(element);
        // Newer fields are appended, so a version 12 text has four strings here: two module lists,
        // the root class name and the mapper name.
        if (r.Since(6)) {
            model->SetInterfaceModules(r.ReadString());
            model->SetImplementationModules(r.ReadString());
        }
        // The root class takes its name before the class list is read, so that a Class entry of
        // that name finds the root instead of creating another class.
        if (r.Since(11)) model->GetRootClass()->SetName(r.ReadString());
        if (r.Since(12)) model->SetPMapperName(r.ReadString());
        if (r.Since(13)) model->SetModelText(r.ReadString());
        if (r.Since(16)) model->SetModelNumber(r.ReadInteger());
    }
    std::vector<const char*> ListKeywords() const override { return {"Classes", "Associations"}; }
};

class TPClass : public TElement {
public:
    TMoldElement* CreateAndReadName(TReader& reader, TMoldElement* owner) const override {
        TMoldModel* model = OwnerAs<TMoldModel>(owner);
        return model->FindOrCreateClass(reader.ReadString());
    }
    void ReadFields(TReader& r, TMoldElement* element) const override {
        auto* cls = static_cast<TMoldClass*>(element);
        cls->SetTableName(r.ReadString());
        // Replaces the placeholder mapping that FindOrCreateClass gave to a new class.
        cls->SetTableMapping(r.ReadByte());
        cls->SetClassId(r.ReadInteger());
        TMoldClass* super = r.ReadClassReference();
        TMoldClass* root = r.Model()->GetRootClass();
        // A class without a superclass is hung below the root, so the root alone is left without
        // one.
        if (!super && cls != root) super = root;
        // A cycle raises plain EKern here. ReadModel's catch does not take that type, so it leaves
        // without a line and position.
        cls->SetSuperClass(super);
        if (r.Since(3)) {
            cls->SetPersistent(r.ReadBoolean());
            cls->SetAbstract(r.ReadBoolean());
            cls->SetReserved(r.ReadBoolean());
            cls->SetCodeName(r.ReadString());
        } else {
            // Texts before version 3 carry no code name; the table name read above stands in for
            // it.
            cls->SetCodeName(cls->GetTableName());
        }
        // The version 7 field precedes the version 5 one in the text, so these lines can't be
        // sorted by version.
        if (r.Since(7)) cls->SetExpressionName(r.ReadString());
        if (r.Since(5)) cls->SetIncludeFile(r.ReadString());
        if (r.Since(12)) cls->SetPMapperName(r.ReadString());
    }
    std::vector<const char*> ListKeywords() const override { return {"Attributes", "Methods"}; }
};

class TAttribute : public TElement {
public:
    TMoldElement* CreateAndReadName(TReader& reader, TMoldElement* owner) const override {
        // The constructor enters the attribute in its class's list, whose class deletes it. If a
        // later read raises, it is freed together with the model.
        auto* attribute = new TMoldAttribute(OwnerAs<TMoldClass>(owner));
        attribute->SetName(reader.ReadString());
        return attribute;
    }
    void ReadFields(TReader& r, TMoldElement* element) const override {
        auto* a = static_cast<TMoldAttribute*>(element);
        a->SetColumnName(r.ReadString());
        a->SetTypeName(r.ReadString());
        if (r.Since(3)) {
            a->SetAllowNull(r.ReadBoolean());
            a->SetPersistent(r.ReadBoolean());
            a->SetDerived(r.ReadBoolean());
        }
        // This version 8 flag sits between two groups of version 3 fields, which is why Since(3)
        // is asked twice.
        if (r.Since(8)) a->SetDelayedFetch(r.ReadBoolean());
        if (r.Since(3)) {
            a->SetLength(r.ReadInteger());
            a->SetCodeName(r.ReadString());
        } else {
            a->SetCodeName(a->GetColumnName());
        }
        if (r.Since(10)) a->SetPMapperName(r.ReadString());
    }
};

class TMethod : public TElement {
public:
    TMoldElement* CreateAndReadName(TReader& reader, TMoldElement* owner) const override {
        auto* method = new TMoldMethod(OwnerAs<TMoldClass>(owner));
        method->SetName(reader.ReadString());
        return method;
    }
    void ReadFields(TReader& r, TMoldElement* element) const override {
        auto* m = static_cast<TMoldMethod*>(element);
        m->SetSignature(r.ReadString());
        r.ReadBoolean();  // "is a function": the return type decides
        m->SetIsClassMethod(r.ReadBoolean());
        if (r.Since(3)) {
            m->SetReturnType(r.ReadString());
            m->SetDispatch(r.ReadByte());
            m->SetCodeName(r.ReadString());
        }
    }
};

class TAssociation : public TElement {
public:
    TMoldElement* CreateAndReadName(TReader& reader, TMoldElement* owner) const override {
        auto* association = new TMoldAssociation(OwnerAs<TMoldModel>(owner));
        association->SetName(reader.ReadString());
        return association;
    }
    void ReadFields(TReader& r, TMoldElement* element) const override {
        auto* a = static_cast<TMoldAssociation*>(element);
        // Raises EKern when the class already is the link class of another association.
        if (r.Since(2)) a->SetLinkClass(r.ReadClassReference());
        if (r.Since(15)) {
            a->SetDerived(r.ReadBoolean());
            a->SetPersistent(r.ReadBoolean());
        }
    }
    std::vector<const char*> ListKeywords() const override { return {"Roles"}; }
    // An association joins two ends: with fewer or more, the run-time model
    // would leave the ends of its classes unwired.
    void Finish(TMoldElement* element) const override {
        auto* a = static_cast<TMoldAssociation*>(element);
        if (a->GetRoles().Count() != 2)
            ParseError(Format("BLD Reader: Association %s needs two roles, it has %d",
                              {a->GetName(), static_cast<long long>(a->GetRoles().Count())}));
    }
};

class TRole : public TElement {
public:
    TMoldElement* CreateAndReadName(TReader& reader, TMoldElement* owner) const override {
        // A role is nested in its association; the class it belongs to comes later, as one of its
        // fields.
        auto* role = new TMoldRole(OwnerAs<TMoldAssociation>(owner));
        role->SetName(reader.ReadString());
        return role;
    }
    void ReadFields(TReader& r, TMoldElement* element) const override {
        auto* role = static_cast<TMoldRole*>(element);
        role->SetColumnName(r.ReadString());
        role->SetMulti(r.ReadBoolean());
        role->SetNavigable(r.ReadBoolean());
        // Version 1 has no such flag, so an end that is both multi and navigable counts as
        // ordered. The fallback reads the two values set just above and must stay below them.
        role->SetOrdered(r.Since(2) ? r.ReadBoolean() : role->GetMulti() && role->GetNavigable());
        // Enters the role in the class's role list as well. "<NONE>" leaves it without a class.
        role->SetOwnerClass(r.ReadClassReference());
        role->SetCodeName(r.Since(3) ? r.ReadString() : role->GetColumnName());
        if (r.Since(4)) role->SetMandatory(r.ReadBoolean());
        if (r.Since(9)) role->SetEmbedded(r.ReadBoolean());
        if (r.Since(12)) role->SetPMapperName(r.ReadString());
        if (r.Since(14)) role->SetOwnedByTarget(r.ReadBoolean());
    }
};

struct TTypeTableRow {
    const char* keyword;
    const TElement* reader;
};

// The reader objects hold no state, so one constant instance of each kind serves nested elements
// and repeated readings alike. Keywords are compared with case.
const TTypeTableRow* TypeTableByName(const std::string& keyword) {
    static const TModel model;
    static const TPClass cls;
    static const TAttribute attribute;
    static const TMethod method;
    static const TRole role;
    static const TAssociation association;
    static const TTypeTableRow table[] = {
        {"Model", &model},   {"Class", &cls},  {"Attribute", &attribute},
        {"Method", &method}, {"Role", &role}, {"Association", &association},
    };
    for (const TTypeTableRow& row : table)
        if (keyword == row.keyword) return &row;
    throw EKernInternal(Format("TypeTableByName: %s not found in typetable", {keyword}));
}

// Reads "(", keyword, name, fields, lists and ")", calling itself for the elements in a list. What
// may stand in a list is decided by the owner test in CreateAndReadName, not by the list's
// keyword.
TMoldElement* ReadElement(TReader& reader, TMoldElement* owner) {
    reader.ExpectOpen();
    const TTypeTableRow* row = TypeTableByName(reader.ReadKeyword());
    TMoldElement* element = row->reader->CreateAndReadName(reader, owner);
    row->reader->ReadFields(reader, element);
    for (const char* listKeyword : row->reader->ListKeywords()) {
        reader.ExpectOpen();
        // The lists are required and their order is fixed; an empty one is still written, as in
        // (Methods).
        if (reader.Token().kind != TTokenKind::Keyword || reader.Token().text != listKeyword)
            ParseError(Format("BLD Reader: '%s' expected", {listKeyword}));
        reader.NextToken();
        while (reader.Token().kind == TTokenKind::Open) ReadElement(reader, element);
        reader.ExpectClose();
    }
    // Must follow the lists: an association's roles can be counted only now.
    row->reader->Finish(element);
    reader.ExpectClose();
    return element;
}

// The members a class defines (its attributes and association ends) have
// names of their own: members are found by name, and a second one of that
// name would never be reached. Names compare without regard to case, as the
// element lists find them. A member may repeat the name of an inherited
// one: the class's own member is the one found.
void CheckMemberNames(const TMoldModel& model) {
    const TMoldClassList& classes = model.GetClasses();
    for (int32_t c = 0; c < classes.Count(); ++c) {
        const TMoldClass* cls = classes.GetClass(c);
        std::set<std::string> names;
        // Inserting the upper-case name fails when it is there already: an attribute Owner and an
        // end owner both become OWNER and raise. Methods are not entered.
        auto enter = [&](const TMoldMember& member) {
            if (!names.insert(text::UpperCase(member.GetName())).second)
                ParseError(Format("BLD Reader: Class %s has two members named %s", {cls->GetName(), member.GetName()}));
        };
        const TMoldAttributeList& attributes = cls->GetAttributes();
        for (int32_t i = 0; i < attributes.Count(); ++i) enter(*attributes.GetAttribute(i));
        const TMoldRoleList& roles = cls->GetRoles();
        for (int32_t i = 0; i < roles.Count(); ++i) enter(*roles.GetRole(i));
    }
}

}  // namespace

std::unique_ptr<TMoldModel> TMoldBLDRW::ReadModel(const std::vector<std::string>& lines) {
    auto model = std::make_unique<TMoldModel>();
    if (lines.empty()) return model;
    TReader reader(lines);
    reader.SetModel(model.get());
    try {
        // Fetches the first token, which the reader's constructor leaves to its caller.
        reader.NextToken();
        if (reader.Token().kind == TTokenKind::Keyword && reader.Token().text == "VERSION") {
            reader.NextToken();
            reader.SetVersion(reader.ReadInteger());
        }
        ReadElement(reader, nullptr);
        // Text after the model's closing parenthesis is an error.
        reader.ExpectEnd();
        // Has to wait for the whole text, since ends join their classes while the associations are
        // read, after the classes.
        CheckMemberNames(*model);
        // For these versions the root gets a number the text leaves free, so the classes must have
        // theirs first. The root's present number counts as used: with root 0 and classes 1, 2 and
        // 5 it becomes 3.
        if (reader.Version() <= 10) model->GetRootClass()->SetClassId(model->FirstFreeClassId());
    } catch (const EKernBLDParseError& e) {
        // The reader is declared outside the try block so that its position can still be asked
        // here. For a member name error it stands at the end of the text.
        throw EKernBLDParseError(Format("%s Line: %d Position: %d",
                                        {e.Message(), reader.LineIndex(), reader.Column()}));
    }
    return model;
}

}  // namespace kalmor
