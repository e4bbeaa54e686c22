#pragma once
// Business objects in the XML interface: an element named by the class's
// expression name holding "objid" and one element per member. The producer
// writes objects (members in alphabetical order of their lower-case names,
// then the computed expressions in request order), reading every member
// through the login's read right; the processor reads object elements of
// Create and Update requests and writes members through the login's write
// right.
//
// Attribute texts: date-times as ISO 8601 (date only at midnight), value sets
// and booleans as their integer code, everything else as its display text.
// Single references as "objref" with the id, lists as "objlist" of "objref".
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "automation/xml/XonXmlFramework.h"

namespace kalmor {

class TKernAttribute;
class TKernMember;
class TKernMultiLink;
class TKernObject;
class TKernObjectReference;

class TXonObjectProducerBase : public TXonXMLProducer {
public:
    using TXonXMLProducer::TXonXMLProducer;

    // The objects written: the list when set, else the root object.
    void SetRootObject(TKernObject* object) { rootObject_ = object; }
    void SetObjectList(const std::vector<TKernObject*>* list) { objectList_ = list; }

    void AddMember(const std::string& name);
    void AddExpression(const std::string& expression, const std::string& alias);
    const std::set<std::string>& GetMembers() const { return members_; }

    void Produce(TXonXMLWriter* writer) override;

protected:
    virtual void BeginObject(TXonXMLWriter*) {}
    virtual void EndObject(TXonXMLWriter*) {}
    virtual void WriteAttribute(TXonXMLWriter*, TKernAttribute*) {}
    virtual void WriteAsString(TXonXMLWriter*, TKernObject*) {}
    virtual void WriteValue(TXonXMLWriter*, const std::string&, const std::string&) {}
    virtual void WriteReference(TXonXMLWriter*, TKernObjectReference*) {}
    virtual void WriteList(TXonXMLWriter*, TKernMultiLink*) {}
    virtual void WriteExpression(TXonXMLWriter*, TKernObject*, const std::string&, const std::string&) {}

    // The member read right of the login on the member's object.
    bool CanRead(TKernMember* member);
    void WriteAccessDenied(TXonXMLWriter* writer);
    TKernObject* GetCurrentObject() const { return currentObject_; }

private:
    void ProduceObject(TXonXMLWriter* writer, TKernObject* object);

    TKernObject* rootObject_ = nullptr;
    const std::vector<TKernObject*>* objectList_ = nullptr;
    std::set<std::string> members_;
    std::vector<std::string> expressions_;
    std::vector<std::string> aliases_;
    TKernObject* currentObject_ = nullptr;
};

class TXonSimpleObjectProducer : public TXonObjectProducerBase {
public:
    using TXonObjectProducerBase::TXonObjectProducerBase;

protected:
    void BeginObject(TXonXMLWriter* writer) override;
    void EndObject(TXonXMLWriter* writer) override;
    void WriteAttribute(TXonXMLWriter* writer, TKernAttribute* attribute) override;
    void WriteAsString(TXonXMLWriter* writer, TKernObject* object) override;
    void WriteValue(TXonXMLWriter* writer, const std::string& name, const std::string& text) override;
    void WriteReference(TXonXMLWriter* writer, TKernObjectReference* reference) override;
    void WriteList(TXonXMLWriter* writer, TKernMultiLink* list) override;
    void WriteExpression(TXonXMLWriter* writer, TKernObject* object, const std::string& alias,
                         const std::string& expression) override;
};

// The text of an attribute in the object format.
std::string AttributeXmlText(TKernAttribute* attribute);
// The id text of an object, empty for none or a transient object.
std::string ObjectIdText(TKernObject* object);
// Digits with an optional leading minus, within 32 bits.
bool IsWholeNumber(const std::string& text, int32_t& value);
// The business object of an id text; none when the text is no whole number
// or names no object.
TKernObject* FindBusinessObject(const std::string& idText);

class TXonObjectProcessorBase : public TXonXMLProcessor {
public:
    const std::vector<TKernObject*>& CreatedObjects() const { return createdObjects_; }
    int GetObjectCount() const { return objectCount_; }

protected:
    virtual TKernObject* FindObject(const std::string& idText);
    virtual TKernObject* CreateObjectFromElement(const std::string& className);
    void SetMemberValue(const std::string& text);
    void CheckMemberWriteAccess(TKernMember* member);

    TKernObject* currentObject_ = nullptr;
    TKernMember* currentMember_ = nullptr;
    TKernObject* referencedObject_ = nullptr;
    bool valuePending_ = false;
    std::vector<TKernObject*> createdObjects_;
    int objectCount_ = 0;
};

class TXonSimpleObjectProcessor : public TXonObjectProcessorBase {
public:
    explicit TXonSimpleObjectProcessor(bool createMode) : createMode_(createMode) {}

protected:
    void StartElement(const std::string& name) override;
    void EndElement(const std::string& name) override;
    void Characters(const std::string& text) override;

private:
    bool createMode_;
    bool inObjRef_ = false;
    bool objRefNamesObject_ = false;
};

}  // namespace kalmor
