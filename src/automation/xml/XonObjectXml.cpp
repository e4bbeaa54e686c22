/*
 * Writes business objects as XML and creates or changes them from XML. The producer goes through a
 * list or a single root object, opens an element for each, writes the requested members by their
 * kind and then the expressions. The processor receives start, text and end events and keeps the
 * current object, member and referenced object between them, telling objects from members by
 * depth. Rights are asked of the current session; the right to write a member is checked when its
 * element starts, before any of its text is set.
 */
#include "automation/xml/XonObjectXml.h"

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernMLString.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// Prefers the model name and falls back on the expression name; the result is empty for a member
// without type information.
std::string MemberName(TKernMember* member) {
    TKernMemberRTInfo* info = member->GetKernMemberRTInfo();
    return info ? (info->GetModelName().empty() ? info->GetExpressionName() : info->GetModelName()) : std::string();
}

TKernMember* LookUpMember(TKernObject* object, const std::string& name) {
    if (auto* business = dynamic_cast<TBusinessClassesRoot*>(object)) return business->GiveMemberByExpressionName(name);
    return object->FindMemberByName(name);
}

TQorSession* Session() {
    // Throws instead of returning null, so that a right is never asked without a session.
    TQorSession* session = BusinessSession();
    if (!session) throw Exception("no session");
    return session;
}

}  // namespace

std::string ObjectIdText(TKernObject* object) {
    // Empty for a missing object as well as for one that isn't persistent or has no id yet.
    if (!object || !object->GetPersistent() || !object->GetId()) return {};
    return object->GetId()->AsString();
}

bool IsWholeNumber(const std::string& text, int32_t& value) {
    // Skips one leading minus. An empty text and a lone "-" both fail the next check, because no
    // digit is left.
    const size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    if (first == text.size()) return false;
    for (size_t i = first; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    // Digits alone don't prove that the number fits; one beyond the 32-bit range is refused here.
    return TryStrToInt(text, value);
}

TKernObject* FindBusinessObject(const std::string& idText) {
    const std::string trimmed = text::Trim(idText);
    int32_t id = 0;
    // The number serves only as a check: any text that isn't an id ends here with null, and the
    // lookup itself goes by the trimmed text.
    if (!IsWholeNumber(trimmed, id)) return nullptr;
    return FindObjectByKernId(trimmed);
}

// Dates and value sets are singled out so that their text doesn't depend on display settings: a
// date is written in ISO 8601, a value set as its code. SetMemberValue reads both in the same
// form. Null gives an empty text.
std::string AttributeXmlText(TKernAttribute* attribute) {
    if (auto* dateTime = dynamic_cast<TBADateTime*>(attribute))
        return dateTime->IsNull() ? std::string() : DateTimeToISO8601(dateTime->GetAsDateTime());
    if (auto* valueSet = dynamic_cast<TBAValueSet*>(attribute))
        return valueSet->IsNull() ? std::string() : std::to_string(valueSet->GetValueCode());
    return attribute->GetStringRepresentation(1);
}

// -------------------------------------------------------------- producer

void TXonObjectProducerBase::AddMember(const std::string& name) { members_.insert(text::LowerCase(name)); }

void TXonObjectProducerBase::AddExpression(const std::string& expression, const std::string& alias) {
    // The two lists run in parallel: entry i of one belongs to entry i of the other, so they must
    // grow together, with an empty alias where none is given.
    expressions_.push_back(expression);
    aliases_.push_back(alias);
}

bool TXonObjectProducerBase::CanRead(TKernMember* member) {
    // A member whose owner is no business object has nobody to ask for rights and counts as
    // readable.
    auto* owner = dynamic_cast<TBusinessClassesRoot*>(member->GetOwningObject());
    if (!owner) return true;
    return owner->CheckMemberRight(Session(), kRightRead, member);
}

void TXonObjectProducerBase::WriteAccessDenied(TXonXMLWriter* writer) {
    WriteStart(writer, "accessdenied");
    WriteEnd(writer, "accessdenied");
}

void TXonObjectProducerBase::Produce(TXonXMLWriter* writer) {
    // A list takes precedence over the root object; with neither set nothing is written.
    if (objectList_) {
        for (TKernObject* object : *objectList_) ProduceObject(writer, object);
    } else if (rootObject_) {
        ProduceObject(writer, rootObject_);
    }
}

void TXonObjectProducerBase::ProduceObject(TXonXMLWriter* writer, TKernObject* object) {
    // BeginObject and EndObject get no object passed and read it from here, so it has to be set
    // before the first and kept until after the last.
    currentObject_ = object;
    BeginObject(writer);
    for (const std::string& name : members_) {
        // The names are in lower case, since AddMember folds them. That is why the comparison with
        // "asstring" below needs no folding.
        TKernMember* member = LookUpMember(object, name);
        if (auto* list = dynamic_cast<TKernMultiLink*>(member)) {
            WriteList(writer, list);
        } else if (auto* attribute = dynamic_cast<TKernAttribute*>(member)) {
            WriteAttribute(writer, attribute);
        } else if (auto* reference = dynamic_cast<TKernObjectReference*>(member)) {
            WriteReference(writer, reference);
        } else if (!member) {
            // Reached only when the object has no member of that name. "asstring" comes before the
            // additional fields of an entry, and a name that is neither writes nothing.
            if (name == "asstring") {
                WriteAsString(writer, object);
            } else if (auto* entry = dynamic_cast<TUserEintrag*>(object)) {
                WriteValue(writer, name, entry->GetZusatzfeld(name, true).AsString());
            }
        }
    }
    for (size_t i = 0; i < expressions_.size(); ++i) WriteExpression(writer, object, aliases_[i], expressions_[i]);
    EndObject(writer);
    currentObject_ = nullptr;
}

void TXonSimpleObjectProducer::BeginObject(TXonXMLWriter* writer) {
    TKernObject* object = GetCurrentObject();
    WriteStart(writer, object->GetKernClassRTInfo()->GetExpressionName());
    // A persistent object that has no id yet still gets the element, with empty content.
    if (object->GetPersistent()) WriteElement(writer, "objid", ObjectIdText(object));
}

void TXonSimpleObjectProducer::EndObject(TXonXMLWriter* writer) {
    WriteEnd(writer, GetCurrentObject()->GetKernClassRTInfo()->GetExpressionName());
}

void TXonSimpleObjectProducer::WriteAttribute(TXonXMLWriter* writer, TKernAttribute* attribute) {
    const std::string name = MemberName(attribute);
    WriteStart(writer, name);
    // The member's element is written in either case, so a reader of the XML can tell a refused
    // value from an empty one.
    if (!CanRead(attribute)) WriteAccessDenied(writer);
    else WriteText(writer, AttributeXmlText(attribute));
    WriteEnd(writer, name);
}

void TXonSimpleObjectProducer::WriteReference(TXonXMLWriter* writer, TKernObjectReference* reference) {
    const std::string name = MemberName(reference);
    WriteStart(writer, name);
    if (CanRead(reference)) {
        // Only the id is written, never the object behind the link. An unset link gives an empty
        // objref.
        TKernObjectId* id = reference->GetObjectId();
        WriteElement(writer, "objref", id ? id->AsString() : std::string());
    } else {
        WriteAccessDenied(writer);
    }
    WriteEnd(writer, name);
}

void TXonSimpleObjectProducer::WriteList(TXonXMLWriter* writer, TKernMultiLink* list) {
    const std::string name = MemberName(list);
    WriteStart(writer, name);
    if (CanRead(list)) {
        WriteStart(writer, "objlist");
        const int count = list->Count();
        for (int i = 0; i < count; ++i) {
            // An entry without an id still produces an objref, so the number of elements matches
            // the count of the list.
            TKernObjectId* id = list->GetObjectId(i);
            WriteElement(writer, "objref", id ? id->AsString() : std::string());
        }
        WriteEnd(writer, "objlist");
    } else {
        WriteAccessDenied(writer);
    }
    WriteEnd(writer, name);
}

void TXonSimpleObjectProducer::WriteValue(TXonXMLWriter* writer, const std::string& name, const std::string& text) {
    WriteElement(writer, name, text);
}

void TXonSimpleObjectProducer::WriteAsString(TXonXMLWriter* writer, TKernObject* object) {
    WriteElement(writer, "asstring", object->GetStringRepresentation(1));
}

void TXonSimpleObjectProducer::WriteExpression(TXonXMLWriter* writer, TKernObject* object, const std::string& alias,
                                               const std::string& expression) {
    // Without an alias the expression text itself becomes the element name.
    const std::string name = alias.empty() ? expression : alias;
    // Through the read-checked evaluators: an expression reads only what the
    // login may read.
    TKernIndirectElement result;
    // A failed evaluation is written like a refused member and ends only this expression; the rest
    // of the object is still produced.
    if (!TryEvaluateOcl(object, expression, &result)) {
        WriteStart(writer, name);
        WriteAccessDenied(writer);
        WriteEnd(writer, name);
        return;
    }
    std::string text;
    // Only a direct element has a text of its own; any other result leaves the element empty.
    if (auto* value = dynamic_cast<TKernDirectElement*>(result.GetHeldValue())) text = value->GetStringRepresentation(1);
    WriteElement(writer, name, text);
}

// ------------------------------------------------------------- processor

TKernObject* TXonObjectProcessorBase::FindObject(const std::string& idText) { return FindBusinessObject(idText); }

TKernObject* TXonObjectProcessorBase::CreateObjectFromElement(const std::string& className) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(className);
    // The element name comes from the XML, so it must lead to a known class descending from
    // TBusinessClassesRoot before the right to create is asked.
    if (!info || !info->GetObjectClass() || !info->GetObjectClass()->InheritsFrom(TBusinessClassesRoot::StaticClass()))
        throw Exception(Format("error creating object of class %s", {className}));
    // Asked before the object is made, so a refusal leaves nothing behind to be removed.
    if (!TBusinessClassesRoot::CheckCreate(info->GetObjectClass(), Session()))
        throw Exception(Format("creation of object with class %s denied", {className}));
    try {
        // Replaces whatever goes wrong during creation with an error naming the class in the XML;
        // the original message is dropped.
        return system->CreateNewObjectByExpressionName(className);
    } catch (const std::exception&) {
        throw Exception(Format("object element: unknown class \"%s\".", {className}));
    }
}

void TXonObjectProcessorBase::CheckMemberWriteAccess(TKernMember* member) {
    const std::string name = MemberName(member);
    // A derived member is refused whatever the rights are. The right itself is asked only if a
    // business object owns the member.
    if (member->GetIsDerived()) throw Exception(Format("no write access to derived member %s", {name}));
    auto* owner = dynamic_cast<TBusinessClassesRoot*>(member->GetOwningObject());
    if (owner && !owner->CheckMemberRight(Session(), kRightWrite, member))
        throw Exception(Format("write access to member %s denied", {name}));
}

void TXonObjectProcessorBase::SetMemberValue(const std::string& text) {
    // Marks the value as delivered, so that EndElement doesn't empty the member again.
    valuePending_ = false;
    TKernMember* member = currentMember_;
    // The special kinds are tested before the general attribute, which would otherwise take them
    // with its plain string form. Value sets expect their integer code, and an empty text sets
    // them to null.
    if (auto* ml = dynamic_cast<TBAMLString*>(member)) {
        ml->SetStorageText(text);
    } else if (auto* valueSet = dynamic_cast<TBAValueSet*>(member)) {
        if (text.empty()) valueSet->SetToNull();
        else valueSet->SetByInteger(StrToInt(text::Trim(text)));
    } else if (auto* dateTime = dynamic_cast<TBADateTime*>(member)) {
        dateTime->SetAsDateTime(ISO8601ToDateTime(text));
    } else if (dynamic_cast<TKernObjectReference*>(member)) {
        // Blanks and line breaks around a nested objref are let through; other text in a reference
        // is an error.
        if (!text::Trim(text).empty()) throw Exception("Characters in Objectreference Member not allowed");
    } else if (auto* attribute = dynamic_cast<TKernAttribute*>(member)) {
        attribute->SetStringRepresentation(1, text);
    }
}

void TXonSimpleObjectProcessor::StartElement(const std::string& name) {
    // The depth doesn't yet count the element being opened: 0 is an object, 1 one of its members.
    const int depth = GetDepth();
    if (depth == 0) {
        // Outside create mode the object stays unknown until an objref directly below it names
        // one; until then member elements are skipped.
        currentObject_ = nullptr;
        if (createMode_) {
            currentObject_ = CreateObjectFromElement(name);
            createdObjects_.push_back(currentObject_);
        }
    } else if (depth == 1 && currentObject_) {
        currentMember_ = nullptr;
        // Stays true if neither text nor an objref follows, which is how EndElement recognises an
        // empty element.
        valuePending_ = true;
        referencedObject_ = nullptr;
        if (TKernMember* member = LookUpMember(currentObject_, name)) {
            // Runs before currentMember_ is set, so the text of a refused member can't reach it.
            CheckMemberWriteAccess(member);
            currentMember_ = member;
        } else if (auto* entry = dynamic_cast<TUserEintrag*>(currentObject_)) {
            TZusatzfeld* field = entry->GetZusatzfeldInstance(name);
            // For an entry an unknown name is an error; for other objects currentMember_ stays
            // null and the element is ignored.
            if (!field) throw Exception(Format("no member or zusatzfeld named %s", {name}));
            if (!entry->CheckRight(Session(), kRightWrite, name))
                throw Exception(Format("write access to zusatzfeld %s denied", {name}));
            currentMember_ = field->GetMember(nullptr, RequestReevaluate);
        }
    }
    if (name == "objref") {
        inObjRef_ = true;
        // A reference counts as the member's value, so EndElement must not treat the member as
        // empty.
        valuePending_ = false;
        // Directly below the object element an objref names the object to be changed; deeper down
        // it is the value of a link member.
        objRefNamesObject_ = depth == 1;
    }
}

void TXonSimpleObjectProcessor::Characters(const std::string& text) {
    if (inObjRef_) {
        TKernObject* found = FindObject(text::Trim(text));
        // Sets the object only if there is none yet, so an objref can't replace an object made in
        // create mode. An id that isn't found leaves it null.
        if (objRefNamesObject_ && !currentObject_) currentObject_ = found;
        referencedObject_ = found;
        return;
    }
    if (currentMember_) SetMemberValue(text);
}

void TXonSimpleObjectProcessor::EndElement(const std::string&) {
    const int depth = GetDepth();
    // Clears the flag on every way out, even if setting a member throws; otherwise later text
    // would be taken for an id.
    struct Always {
        bool& flag;
        ~Always() { flag = false; }
    } always{inObjRef_};
    // Here the depth still counts the element being closed, so a member is 2 and an object 1, one
    // more than in StartElement. An objref inside a member closes at 3 and only has its flag
    // cleared.
    if (depth == 2) {
        TKernMember* member = currentMember_;
        currentMember_ = nullptr;
        if (member) {
            if (valuePending_) {
                // SetMemberValue works on currentMember_, so it is put back for this one call. An
                // empty element thus empties a text member and sets a value set to null.
                currentMember_ = member;
                SetMemberValue("");
                currentMember_ = nullptr;
            }
            valuePending_ = false;
            if (auto* link = dynamic_cast<TKernSingleLink*>(member)) {
                // Without an objref, or with an id that isn't found, this is null and clears the
                // link.
                link->SetKernObject(referencedObject_);
            } else if (auto* list = dynamic_cast<TKernMultiLink*>(member)) {
                // Adds to the list and removes nothing from it; a null reference is skipped.
                if (referencedObject_) list->AddKernObject(referencedObject_);
            }
        }
        valuePending_ = false;
    } else if (depth == 1) {
        currentObject_ = nullptr;
        // Counts each object element that closes, even if no object was found for it.
        ++objectCount_;
    }
}

}  // namespace kalmor
