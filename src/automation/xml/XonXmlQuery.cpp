/*
 * Answers one XML request on the object space: it reads the SOAP document, runs its Query, Update,
 * Create and Delete elements and returns the response as text. The body processors act while the
 * document is parsed and share one TXmlRequest, which holds the state of the login and whether
 * changes were made. What they find or change is handed to producers created under their context,
 * and these write nothing until parsing is over. ProcessXmlQuery fixes the order: start the undo
 * record, process the document, then undo on errors or save the changes, and only then write the
 * response. A failure in one of these steps is answered with a document that holds nothing but a
 * fault.
 */
#include "automation/xml/XonXmlQuery.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <unordered_set>

#include "automation/xml/XmlSqlCondition.h"
#include "automation/xml/XonObjectXml.h"
#include "automation/xml/XonSoap.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/common/UserSqlCheck.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/Sync.h"
#include "business/core/SystemContext.h"
#include "foundation/xonErrors.h"
#include "kern/KernChangeUndo.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernEvaluator.h"
#include "kern/KernTypeInfo.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernPSDescription.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// The same text answers a wrong user name, a wrong or empty password and a further attempt after a
// failed one, so the caller can't tell which part was wrong.
constexpr const char* kAuthenticationFailure = "Authentication failure. Wrong User Name or Password.";

// Raises instead of returning null, so callers can use the result without a check.
TQorSession* Session() {
    TQorSession* session = BusinessSession();
    if (!session) throw Exception("no session");
    return session;
}

// What one request shares among its body processors.
struct TXmlRequest {
    TSOAPProcessor* soap = nullptr;
    // Set before the login is attempted, so it stays set when DoLogin fails or raises.
    bool loginTried = false;
    bool loggedIn = false;
    // Only marks that there is something to save. ProcessXmlQuery reads it after parsing, and the
    // error count takes precedence over it.
    bool changes = false;
};

// The nearest class from which every object derives; none for no objects.
TKernClassRTInfo* CommonClassOf(const std::vector<TKernObject*>& objects) {
    // Starts with the class of the first object and climbs to the superclass until the class of
    // the next object conforms. For B and C that both derive from A, objects of the classes B, B,
    // C give B, B and then A.
    TKernClassRTInfo* common = nullptr;
    for (TKernObject* object : objects) {
        TKernClassRTInfo* info = object->GetKernClassRTInfo();
        if (!common) {
            common = info;
            continue;
        }
        while (common && !info->ConformsTo(common)) common = common->GetSuperClass();
    }
    return common;
}



// The objects of the class whose ids are given, in the order of the ids
// (whole numbers only: the statement holds nothing else).
std::vector<TKernObject*> FetchByIds(TKernClassRTInfo* info, const std::vector<int32_t>& ids) {
    // The database may return the objects in another order than asked, so they are collected in a
    // map first and put in order by a second run over ids.
    TKernSystem* system = TKernSystem::DefaultSystem();
    std::map<int32_t, TKernObject*> found;
    // Limits the length of one IN list. If kIdsPerStatement were 2, five ids would make three
    // statements with 2, 2 and 1 ids. An empty ids runs no statement at all.
    for (size_t first = 0; first < ids.size(); first += kIdsPerStatement) {
        std::string list;
        for (size_t i = first; i < std::min(ids.size(), first + kIdsPerStatement); ++i)
            list += (list.empty() ? "" : ",") + std::to_string(ids[i]);
        std::unique_ptr<TKernObjectList> objects(TKernObjectList::CreateTypedList(system, info->GetObjectClass()));
        system->FetchObjectsBySQLCondition(objects.get(), info, "KERN_ID IN (" + list + ")", "");
        for (int i = 0; i < objects->Count(); ++i) {
            TKernObject* object = objects->GetKernObject(i);
            if (object && object->GetId()) found[object->GetId()->AsInteger()] = object;
        }
    }
    std::vector<TKernObject*> result;
    std::set<int32_t> seen;
    for (int32_t id : ids) {
        const auto it = found.find(id);
        // Ids without a stored object are dropped silently, and a repeated id counts once at its
        // first place: with 3 and 7 stored, the ids 7, 3, 9, 7 give the objects 7, 3.
        if (it != found.end() && seen.insert(id).second) result.push_back(it->second);
    }
    return result;
}

// An objref carries an id but no class, so SelectByIds searches from this class.
TKernClassRTInfo* BusinessRootInfo() {
    return TKernSystem::DefaultSystem()->GetSystemRTInfo()->FindClassByExpressionName("BusinessClassesRoot");
}

// The stored objects of the class that match a condition from outside (and,
// when given, whose ids are among only), parsed and run with its literals as
// parameters; an object on which a member the condition names may not be
// read is left out.
std::vector<TKernObject*> SelectObjects(TKernClassRTInfo* info, const std::string& where, const std::string& order,
                                        const std::unordered_set<int32_t>* only = nullptr) {
    // Works in two steps: a statement of its own yields only ids, already in the requested order,
    // and FetchByIds turns them into objects without changing that order.
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernSystemPersistenceMapper* systemMapper = system->GetPersistenceMapper();
    // A missing persistence mapper and a mapper of another kind both leave the pointer null and so
    // end in the "no table" error below.
    auto* mapper = systemMapper ? dynamic_cast<TKernObjectSQLMapper*>(
                                      systemMapper->GetObjectMappers().GetMapper(info->GetTopSortedIndex()))
                                : nullptr;
    TKernSQLTableDescription* table = mapper ? mapper->GetMainTable() : nullptr;
    if (!table) throw Exception(Format("sqlwhere: class %s has no table of its own", {info->GetExpressionName()}));
    // Both column objects must live to the end of the method: the parser callbacks hold them by
    // reference, and the read check after loading asks them which members the texts named.
    TUserSqlColumns whereColumns(info, Session(), "sqlwhere");
    TUserSqlColumns orderColumns(info, Session(), "sqlorder");
    const TXmlSqlCondition condition = ParseXmlSqlCondition(
        where, [&whereColumns](const std::string& name, size_t position) { return whereColumns.Column(name, position); });
    const std::string orderText = ParseXmlSqlOrder(
        order, [&orderColumns](const std::string& name, size_t position) { return orderColumns.Column(name, position); });
    std::string sql = "SELECT KERN_ID FROM " + table->GetSQLName() + " WHERE ";
    if (mapper->GetTableMapping() == 1) sql += "(KERN_TYPE IN (" + mapper->GetTypeList() + ")) AND ";
    // The parentheses keep the condition in one piece. Without them "a OR b" after the type
    // restriction would read as "(type AND a) OR b" and let in rows of types that are not in the
    // list.
    sql += "(" + condition.whereText + ")";
    if (!orderText.empty()) sql += " ORDER BY " + orderText;

    TSystemQuery query;
    query->Close();
    query->GetSQL() = {sql};
    // Literals are bound by position: the first entry of condition.parameters goes to p0, the
    // second to p1. The where text must use the same numbering, so parser and loop have to be
    // changed together.
    for (size_t i = 0; i < condition.parameters.size(); ++i) {
        InterfacePtr<IKernParameter> param = query->ParamByName("p" + std::to_string(i));
        const Variant& value = condition.parameters[i];
        switch (value.Kind()) {
            case VarKind::String: param->SetAsString(value.AsString()); break;
            case VarKind::Int32: param->SetAsInteger(static_cast<int32_t>(value.AsInt64())); break;
            case VarKind::Currency: param->SetAsCurrency(value.AsCurrency()); break;
            default: param->SetValue(value);
        }
    }
    std::vector<int32_t> ids;
    query->Open();
    while (!query->Eof()) {
        const auto id = static_cast<int32_t>(query->GetFieldValue("KERN_ID").AsInt64());
        // The restriction to linked objects is applied here and not in the statement, whose length
        // thus does not depend on the size of the link. Ids outside it are dropped before their
        // objects are loaded.
        if (!only || only->count(id)) ids.push_back(id);
        query->Next();
    }
    query->Close();
    std::vector<TKernObject*> objects = FetchByIds(info, ids);
    // Runs after loading because the right to read is asked for the single object. The members of
    // the order count too, since an object's place in the result depends on their values.
    std::erase_if(objects, [&](TKernObject* object) {
        return !whereColumns.MayReadNamedMembers(object) || !orderColumns.MayReadNamedMembers(object);
    });
    return objects;
}

// ------------------------------------------------------------- producers

class TQueryResponseProducer : public TXonXMLProducer {
public:
    // The object writer gets the address of objects_, not a copy, so objects added later are still
    // written. That is sound because producers can't be copied and the writer, being a child,
    // lives no longer than this object.
    TQueryResponseProducer(TXonXMLProducer* parent, std::string elementName)
        : TXonXMLProducer(parent), elementName_(std::move(elementName)), objectWriter_(new TXonSimpleObjectProducer(this)) {
        objectWriter_->SetObjectList(&objects_);
    }
    void AddMember(const std::string& name) { objectWriter_->AddMember(name); }
    void AddExpression(const std::string& expression, const std::string& alias) {
        objectWriter_->AddExpression(expression, alias);
    }
    void AddObject(TKernObject* object) {
        if (object) objects_.push_back(object);
    }
    void AddList(const std::vector<TKernObject*>& objects) {
        objects_.insert(objects_.end(), objects.begin(), objects.end());
    }
    // The first call wins and values from later selections are ignored. Once set, even to an empty
    // list, the values take the place of the objects in Produce.
    void SetValues(const std::vector<std::string>& values) {
        if (hasValues_) return;
        hasValues_ = true;
        values_ = values;
    }
    // Calls the child writer itself, so that the objects land between the start and end of the
    // response element. For the single value 3 the content is one Value element with the text 3.
    void Produce(TXonXMLWriter* writer) override {
        WriteStart(writer, elementName_);
        if (hasValues_) {
            for (const std::string& value : values_) WriteElement(writer, "Value", value);
        } else {
            objectWriter_->Produce(writer);
        }
        WriteEnd(writer, elementName_);
    }

private:
    std::string elementName_;
    std::vector<TKernObject*> objects_;
    TXonSimpleObjectProducer* objectWriter_;  // a child: owned
    bool hasValues_ = false;
    std::vector<std::string> values_;
};

// Writes a plain text answer: the name "Delete" with the text "Deleted 2 Objects" becomes a
// DeleteResponse element holding a text element with these words.
class TGeneralResponseProducer : public TXonXMLProducer {
public:
    TGeneralResponseProducer(TXonXMLProducer* parent, std::string name, std::string text)
        : TXonXMLProducer(parent), name_(std::move(name)), text_(std::move(text)) {}
    void Produce(TXonXMLWriter* writer) override {
        WriteStart(writer, name_ + "Response");
        WriteElement(writer, "text", text_);
        WriteEnd(writer, name_ + "Response");
    }

private:
    std::string name_;
    std::string text_;
};

// ------------------------------------------------------------ processors

class TKernProcessor : public TSoapBodyProcessor {
public:
    TKernProcessor(TXmlRequest& request, const std::string& name)
        : TSoapBodyProcessor(request.soap, name), request_(request) {}

protected:
    // The header's login, once per request. A failure stops the request.
    void CheckAuthentication() {
        // Called on start elements by the processors here, so it must be cheap after the first
        // success. The SOAP header has to be read by then, as user name and password are taken
        // from it.
        if (request_.loggedIn) return;
        if (request_.loginTried) throw EXMLStop(kAuthenticationFailure);
        request_.loginTried = true;
        const std::string& password = GetSoapProcessor()->GetPassword();
        // No login without a password (a new database's Administrator has none).
        if (password.empty() || !Session()->DoLogin(GetSoapProcessor()->GetUserName(), password))
            throw EXMLStop(kAuthenticationFailure);
        request_.loggedIn = true;
    }
    void ChangesMade() { request_.changes = true; }

private:
    TXmlRequest& request_;
};

// Works in two phases. The selection element gathers texts, and its end runs them and leaves the
// result in kind_ and the matching field. The resultdef element then names members and
// expressions, which are checked against the class of that result. With no selection before it
// there is no class, and only the form of the names is checked.
class TQueryProcessor : public TKernProcessor {
public:
    explicit TQueryProcessor(TXmlRequest& request) : TKernProcessor(request, "Query") {}

protected:
    void StartElement(const std::string& name) override {
        CheckAuthentication();
        // Created with the first element and kept from then on, so several selections add their
        // objects to one response.
        if (!response_) response_ = new TQueryResponseProducer(GetContext(), "QueryResponse");
        if (name == "selection") {
            // Relies on CurrentElement still naming the enclosing element while the start handler
            // runs. The comparison is in lower case because the framework lowers names before it
            // calls the handler.
            if (CurrentElement() != "query") throw Exception("Selection element only allowed inside Query element");
            inSelection_ = true;
            // Without clearing, a second selection would inherit the ids and conditions of the
            // first.
            objRefs_.clear();
            oclText_.clear();
            sqlWhere_.clear();
            sqlOrder_.clear();
        } else if (name == "resultdef") {
            if (CurrentElement() != "query") throw Exception("Resultdef element only allowed inside Query element");
            inResultdef_ = true;
        } else if (name == "expression") {
            if (CurrentElement() != "resultdef")
                throw Exception("expression element only allowed inside Resultdef element");
            alias_.clear();
            expressionText_.clear();
            inExpression_ = true;
        }
    }

    // Expects the whole text of an element in one call: a further call would replace the stored
    // text, and for objref it would add another id.
    void Characters(const std::string& rawText) override {
        const std::string element = CurrentElement();
        const std::string trimmed = text::Trim(rawText);
        if (inSelection_) {
            if (element == "ocl") oclText_ = trimmed;
            else if (element == "sqlwhere") sqlWhere_ = trimmed;
            else if (element == "sqlorder") sqlOrder_ = trimmed;
            else if (element == "objref") objRefs_.push_back(trimmed);
        }
        if (inResultdef_) {
            if (element == "member") {
                // Lower case is needed by the comparisons in ValidateMember, and it is also the
                // form in which the member is passed to the response.
                const std::string name = text::LowerCase(trimmed);
                ValidateMember(name);
                response_->AddMember(name);
            } else if (inExpression_ && element == "alias") {
                alias_ = rawText;
            } else if (inExpression_ && element == "ocl") {
                // The check comes first, so a refused expression is not kept for the response.
                CheckExpression(rawText);
                expressionText_ = rawText;
            }
        }
    }

    void EndElement(const std::string& name) override {
        if (name == "resultdef") {
            inResultdef_ = false;
        } else if (name == "selection") {
            // Clears the flag also when ExecuteSelection raises. Parsing can go on after a
            // recorded error, and the texts that follow must not be taken for parts of this
            // selection.
            struct Leave {
                bool& flag;
                ~Leave() { flag = false; }
            } leave{inSelection_};
            ExecuteSelection();
        } else if (name == "expression") {
            if (expressionText_.empty()) throw Exception("expression Element without ocl");
            if (text::Trim(alias_).empty()) throw Exception("expression Element without alias");
            // The alias is stored untrimmed: one of blanks only is reported as missing by the line
            // before, while " Total" with its leading blank is refused here as no XML name.
            if (!IsXmlName(alias_)) throw Exception(Format("illegal alias %s", {alias_}));
            response_->AddExpression(expressionText_, alias_);
            inExpression_ = false;
        }
    }

private:
    // Tells which result field is valid: object_ for Object, objects_ for List, classInfo_ for
    // Class, multiLink_ for MultiLink, values_ for Values. Class and MultiLink stay unexpanded so
    // that a sqlwhere can still build on them.
    enum class Kind { None, Object, List, Class, MultiLink, Values };

    void ClearResult() {
        kind_ = Kind::None;
        object_ = nullptr;
        objects_.clear();
        classInfo_ = nullptr;
        multiLink_ = nullptr;
        values_.clear();
    }

    // Null means that there is no class to check names against. None, MultiLink and Values give
    // it, and so does an empty List.
    TKernClassRTInfo* ResultClass() const {
        switch (kind_) {
            case Kind::Object: return object_->GetKernClassRTInfo();
            case Kind::List: return CommonClassOf(objects_);
            case Kind::Class: return classInfo_;
            default: return nullptr;
        }
    }

    static bool HasMember(TKernClassRTInfo* info, const std::string& name) {
        return info->FindMemberByExpressionName(name) != nullptr;
    }
    // Goes down the whole tree: if A has the subclasses B and C, and C has D, then B, C and D must
    // all know the name. A class without subclasses gives true, which is why ValidateMember first
    // makes sure that there are some.
    static bool AllSubclassesHave(TKernClassRTInfo* info, const std::string& name) {
        for (TKernClassRTInfo* sub : info->GetSubClasses())
            if (!HasMember(sub, name) || !AllSubclassesHave(sub, name)) return false;
        return true;
    }
    // Looks through the stored field definitions for one with this name that accepts the class.
    // The name must come in lower case, since only the stored side is lowered here.
    static bool CustomFieldFor(TKernClassRTInfo* info, const std::string& name) {
        TKernClass* definitions = TKernSystem::DefaultSystem()->GetClassByExpressionName("Zusatzfeldklasse");
        for (int i = 0; i < definitions->Count(); ++i) {
            auto* definition = dynamic_cast<TZusatzfeldKlasse*>(definitions->GetKernObject(i));
            if (!definition || text::LowerCase(definition->FieldNameMember()->GetStringRepresentation(1)) != name)
                continue;
            if (definition->KlassenMember()->Accepts(info)) return true;
        }
        return false;
    }

    void ValidateMember(const std::string& name) {
        if (name == "asstring") return;
        TKernClassRTInfo* info = ResultClass();
        // Every requested name becomes an element name of the response.
        if (!IsXmlName(name))
            throw Exception(Format("no member named %s in class %s", {name, info ? info->GetExpressionName() : "?"}));
        // Stands after the name check on purpose: without a class the member can't be looked up,
        // but the name must still be usable as an element name.
        if (!info) return;
        if (HasMember(info, name)) return;
        // A member that the common class lacks is still accepted when all classes below it have
        // it.
        if (info->GetHasSubclasses() && !info->GetSubClasses().empty() && AllSubclassesHave(info, name)) return;
        if (CustomFieldFor(info, name)) return;
        throw Exception(Format("no member named %s in class %s", {name, info->GetExpressionName()}));
    }

    void CheckExpression(const std::string& expression) {
        TKernClassRTInfo* info = ResultClass();
        if (!info) return;
        // The resulting type is dropped. The call is made so that an expression that doesn't fit
        // the class fails here and not while the response is written.
        TKernSystem::DefaultSystem()->GetEvaluator()->ExpressionType(expression, info->GetClassTypeInfo(), true);
    }

    // Without objref the ocl starts from the whole object space, and sqlwhere narrows what it
    // found. With exactly one objref the ocl starts from that object, and sqlwhere is used only
    // together with an ocl. With two or more, ocl and sqlwhere are ignored and the objects go
    // straight to the response.
    void ExecuteSelection() {
        ClearResult();
        if (objRefs_.empty()) {
            if (!oclText_.empty()) EvaluateOcl();
            if (!sqlWhere_.empty()) SqlSelect();
        } else {
            SelectByIds();
            if (objRefs_.size() == 1 && !oclText_.empty()) {
                EvaluateOcl();
                if (!sqlWhere_.empty()) SqlSelect();
            }
        }
        switch (kind_) {
            case Kind::None: break;
            case Kind::Object: response_->AddObject(object_); break;
            case Kind::List: response_->AddList(objects_); break;
            // The whole extent is walked only here, when no sqlwhere has been given. Otherwise
            // SqlSelect has already turned the Class or MultiLink into a List.
            case Kind::Class: response_->AddList(ObjectsOf(TKernSystem::DefaultSystem()->GetClassByExpressionName(
                                  classInfo_->GetExpressionName()))); break;
            case Kind::MultiLink: response_->AddList(ObjectsOf(multiLink_)); break;
            case Kind::Values: response_->SetValues(values_); break;
        }
    }

    // Null entries are skipped, so callers such as CommonClassOf can use the pointers unchecked.
    static std::vector<TKernObject*> ObjectsOf(TKernObjectList* list) {
        std::vector<TKernObject*> objects;
        const int count = list->Count();
        for (int i = 0; i < count; ++i)
            if (TKernObject* object = list->GetKernObject(i)) objects.push_back(object);
        return objects;
    }

    void EvaluateOcl() {
        TKernElement* context = kind_ == Kind::Object ? static_cast<TKernElement*>(object_)
                                                      : static_cast<TKernElement*>(TKernSystem::DefaultSystem());
        TKernIndirectElement result;
        try {
            EvaluateOclReadChecked(context, oclText_, &result);
        } catch (const EXonReadCheckException&) {
            // Drops the object selected before, so that nothing is written for a denied expression
            // and no later name is checked against it.
            ClearResult();
            throw Exception(Format("read access denied on ocl expression %s", {oclText_}));
        }
        ClearResult();
        TKernElement* value = result.GetHeldValue();
        if (!value) return;
        // The order of the casts matters. A class extent and a multilink are object lists too, so
        // they must be tested before the general list. Otherwise they would be copied as a List,
        // and SqlSelect, which takes only Class and MultiLink, would refuse them.
        if (auto* extent = dynamic_cast<TKernClass*>(value)) {
            kind_ = Kind::Class;
            classInfo_ = extent->GetKernClassRTInfo();
        } else if (auto* type = dynamic_cast<TKernClassTypeInfo*>(value); type && type->GetClassRTInfo()) {
            kind_ = Kind::Class;
            classInfo_ = type->GetClassRTInfo();
        } else if (auto* link = dynamic_cast<TKernMultiLink*>(value); link && !result.GetOwnsValue()) {
            // Only the pointer is kept, which is possible because the link belongs to the object
            // space. A link owned by result would be gone at the end of this method, so it falls
            // through to the list branch, where its objects are copied out.
            kind_ = Kind::MultiLink;
            multiLink_ = link;
        } else if (auto* list = dynamic_cast<TKernObjectList*>(value)) {
            kind_ = Kind::List;
            objects_ = ObjectsOf(list);
        } else if (auto* reference = dynamic_cast<TKernObjectReference*>(value)) {
            // An empty reference leaves the kind at None, so the selection adds no object and
            // raises no error.
            if (TKernObject* object = reference->GetKernObject()) {
                kind_ = Kind::Object;
                object_ = object;
            }
        } else if (auto* object = dynamic_cast<TKernObject*>(value)) {
            kind_ = Kind::Object;
            object_ = object;
        } else if (auto* values = dynamic_cast<TKernList*>(value)) {
            kind_ = Kind::Values;
            const int count = values->Count();
            for (int i = 0; i < count; ++i) {
                auto* element = dynamic_cast<TKernDirectElement*>(values->GetElement(i));
                // An element without a string form still gives an empty entry, so number and order
                // of the values match the list.
                values_.push_back(element ? element->GetStringRepresentation(1) : std::string());
            }
        } else if (auto* direct = dynamic_cast<TKernDirectElement*>(value)) {
            kind_ = Kind::Values;
            values_.push_back(direct->GetStringRepresentation(1));
        }
    }

    void SqlSelect() {
        std::vector<TKernObject*> found;
        struct Store {
            TQueryProcessor* p;
            std::vector<TKernObject*>& found;
            // Runs on every way out, also the early return and an exception: the old result is
            // then replaced by what was found, possibly an empty List. So a failed or empty
            // sqlwhere can't fall back to the unfiltered class or link.
            ~Store() {
                p->ClearResult();
                p->kind_ = Kind::List;
                p->objects_ = std::move(found);
            }
        } store{this, found};
        if (kind_ == Kind::Class) {
            found = SelectObjects(classInfo_, sqlWhere_, sqlOrder_);
        } else if (kind_ == Kind::MultiLink) {
            const std::vector<TKernObject*> linked = ObjectsOf(multiLink_);
            // The statement runs on the nearest common class of the linked objects: a link to
            // objects of B and C, both derived from A, queries the table of A. An empty link has
            // no class and gives an empty result.
            TKernClassRTInfo* info = CommonClassOf(linked);
            if (!info) return;
            std::unordered_set<int32_t> inLink;
            // Objects without an id are left out, as the ids read from the table could not match
            // them.
            for (TKernObject* object : linked)
                if (object->GetId()) inLink.insert(object->GetId()->AsInteger());
            found = SelectObjects(info, sqlWhere_, sqlOrder_, &inLink);
        } else {
            // Reached for example when sqlwhere is given without an ocl, or when the ocl yields a
            // single object or plain values.
            throw Exception("sqlwhere element must be based on classtype or multilink");
        }
    }

    void SelectByIds() {
        std::vector<int32_t> ids;
        for (const std::string& text : objRefs_) {
            int32_t id = 0;
            // Texts that are no whole numbers are skipped without an error, so only numbers reach
            // the statement: "5", "x", "9" looks up 5 and 9.
            if (IsWholeNumber(text, id)) ids.push_back(id);
        }
        std::vector<TKernObject*> found = FetchByIds(BusinessRootInfo(), ids);
        ClearResult();
        if (found.empty()) return;
        // What counts is the number of objects found, not of references given: the ids 5 and 5 end
        // here as one Object, since FetchByIds drops the repetition.
        if (found.size() == 1) {
            kind_ = Kind::Object;
            object_ = found.front();
            return;
        }
        kind_ = Kind::List;
        objects_ = std::move(found);
    }

    TQueryResponseProducer* response_ = nullptr;  // owned by the context
    bool inSelection_ = false;
    bool inResultdef_ = false;
    bool inExpression_ = false;
    std::vector<std::string> objRefs_;
    std::string oclText_;
    std::string sqlWhere_;
    std::string sqlOrder_;
    std::string alias_;
    std::string expressionText_;
    Kind kind_ = Kind::None;
    TKernObject* object_ = nullptr;
    std::vector<TKernObject*> objects_;
    TKernClassRTInfo* classInfo_ = nullptr;
    TKernMultiLink* multiLink_ = nullptr;
    std::vector<std::string> values_;
};

// Update and Create: every element inside goes to the object processor;
// the end of the element answers.
class TObjectsProcessor : public TKernProcessor {
public:
    TObjectsProcessor(TXmlRequest& request, const std::string& name, bool createMode)
        : TKernProcessor(request, name), objects_(createMode) {}

protected:
    // The login must come before the handover: objects_ knows nothing of the request and makes no
    // login check of its own. After Delegate the inner events go there, and this processor is
    // called again for the end of its own element.
    void StartElement(const std::string&) override {
        CheckAuthentication();
        Delegate(&objects_, GetContext());
    }
    void EndElement(const std::string&) override {
        ChangesMade();
        Respond(objects_);
    }
    // Implementations attach their answer to the tree by creating a producer under GetContext().
    virtual void Respond(const TXonSimpleObjectProcessor& objects) = 0;

private:
    TXonSimpleObjectProcessor objects_;
};

class TUpdateProcessor : public TObjectsProcessor {
public:
    explicit TUpdateProcessor(TXmlRequest& request) : TObjectsProcessor(request, "Update", false) {}

protected:
    void Respond(const TXonSimpleObjectProcessor& objects) override {
        // The pointer can be dropped because the new producer is registered with its parent, which
        // owns and deletes it.
        new TGeneralResponseProducer(GetContext(), "Update", Format("Updated %d Objects", {objects.GetObjectCount()}));
    }
};

class TCreateProcessor : public TObjectsProcessor {
public:
    explicit TCreateProcessor(TXmlRequest& request) : TObjectsProcessor(request, "Create", true) {}

protected:
    void Respond(const TXonSimpleObjectProcessor& objects) override {
        // Answers with the created objects themselves, so the caller learns which ones they are,
        // with isvalid as the one member requested for them.
        auto* response = new TQueryResponseProducer(GetContext(), "CreateResponse");
        response->AddMember("isvalid");
        response->AddList(objects.CreatedObjects());
    }
};

// An objref is handled in two steps: its text only looks the object up, and its end checks and
// deletes it. The end of the delete element reports the number of objects deleted.
class TDeleteProcessor : public TKernProcessor {
public:
    explicit TDeleteProcessor(TXmlRequest& request) : TKernProcessor(request, "Delete") {}

protected:
    void StartElement(const std::string& name) override {
        CheckAuthentication();
        if (name == "delete") {
            deletedCount_ = 0;
            currentObject_ = nullptr;
        }
    }
    void Characters(const std::string& text) override {
        if (CurrentElement() == "objref") currentObject_ = FindBusinessObject(text::Trim(text));
    }
    void EndElement(const std::string& name) override {
        if (name == "objref") {
            auto* entry = dynamic_cast<TBusinessClassesRoot*>(currentObject_);
            // Forgets the object before anything can raise or return, so a following objref
            // without text doesn't act on it a second time.
            currentObject_ = nullptr;
            // Covers an object that was not found as well as one of another class: the cast gives
            // null for both, and the entry is neither deleted nor counted.
            if (!entry) return;
            // The request is one unit of work: a denied delete fails it whole.
            if (!entry->CheckDelete(false, nullptr))
                throw Exception(Format("delete of object %s denied", {ObjectIdText(entry)}));
            entry->DeleteEintrag();
            ++deletedCount_;
        } else if (name == "delete") {
            ChangesMade();
            new TGeneralResponseProducer(GetContext(), "Delete", Format("Deleted %d Objects", {deletedCount_}));
        }
    }

private:
    TKernObject* currentObject_ = nullptr;
    int deletedCount_ = 0;
};

class TQueryFilter : public TSOAPFilter {
public:
    TQueryFilter() {
        // Must come before the processors are created, because their base constructor already
        // reads this pointer.
        request_.soap = SoapProcessor();
        query_ = std::make_unique<TQueryProcessor>(request_);
        update_ = std::make_unique<TUpdateProcessor>(request_);
        create_ = std::make_unique<TCreateProcessor>(request_);
        delete_ = std::make_unique<TDeleteProcessor>(request_);
    }
    bool MadeChanges() const { return request_.changes; }

private:
    // Declared before the processors, which hold references to it, and therefore destroyed after
    // them.
    TXmlRequest request_;
    std::unique_ptr<TQueryProcessor> query_;
    std::unique_ptr<TUpdateProcessor> update_;
    std::unique_ptr<TCreateProcessor> create_;
    std::unique_ptr<TDeleteProcessor> delete_;
};

// Takes back what a failed request changed in the object space; the
// session is the program's, not the request's. Member reactions stay
// silent: the values go back to what they were.
void UndoRequestChanges(TKernChangeUndo& undo) {
    TMemberChangedSuppression quiet;
    TSystemContext context;
    undo.Undo([](TKernObject* object) { return object == static_cast<TKernObject*>(BusinessSession()); });
}

// Uses a producer of its own instead of the filter's, so no part of a half-built response gets
// into the fault.
std::string FaultOnly(const std::string& code, const std::string& text, const std::string& detail) {
    TSOAPProducer fault;
    fault.SetFault(code, text, {detail});
    std::string out;
    TXonXMLWriter writer(out);
    fault.Produce(&writer);
    return out;
}

}  // namespace

std::string ProcessXmlQuery(const std::string& request) {
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    if (!system) return FaultOnly("Server", "Error(s) in XML processing", "Error: no object space");
    // Has to exist before the filter runs, as it can only take back changes made while it is
    // there.
    TKernChangeUndo undo(system);

    TQueryFilter filter;
    try {
        // Calls ProcessDocument and not Parse, which would write the response at once. The save
        // has to come in between, so that its failure can still be reported instead of a success.
        filter.ProcessDocument(request);
    } catch (const std::exception& e) {
        UndoRequestChanges(undo);
        return FaultOnly("Server", "Error(s) in XML processing", Format("Error: %s", {e.what()}));
    }
    // After the undo the method goes on to Produce, so the errors of the pass are reported by the
    // filter's own response.
    if (filter.GetErrorCount() > 0) {
        UndoRequestChanges(undo);
    } else if (filter.MadeChanges()) {
        try {
            GetSyncManager().UpdateDatabase();
        } catch (const std::exception& e) {
            // A failed save leaves the changes in memory, where they would go along with the next
            // save, so they are taken back here.
            UndoRequestChanges(undo);
            return FaultOnly("Server", "Error(s) saving changes", Format("Error: %s", {e.what()}));
        }
    }
    std::string out;
    try {
        TXonXMLWriter writer(out);
        filter.Produce(&writer);
        // An element still open means that a producer was interrupted. The partial text is then
        // dropped and a fault returned; the changes are already saved at this point and stay.
        if (!writer.Balanced()) throw Exception("response incomplete");
    } catch (const std::exception& e) {
        return FaultOnly("Server", "Error(s) in XML output", Format("Error: %s", {e.what()}));
    }
    return out;
}

void ProcessXmlQuery(std::istream& in, std::ostream& out) {
    // One byte beyond the bound is enough to refuse the request.
    std::string request;
    char buffer[65536];
    // Testing gcount and not the stream state keeps the last short block: 70000 bytes come as
    // 65536 and 4464, and the next read gives 0 and ends the loop. At exactly 16777216 bytes the
    // loop reads once more, so that longer input exceeds the bound and is refused; at most one
    // buffer beyond the bound is held.
    while (request.size() <= kMaxXmlInputBytes && in.read(buffer, sizeof buffer).gcount() > 0)
        request.append(buffer, static_cast<size_t>(in.gcount()));
    out << ProcessXmlQuery(request);
}

}  // namespace kalmor
