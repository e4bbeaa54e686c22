// The XML interface's request reading: the envelope's two passes with a body
// processor that delegates nested elements and raises warnings, errors and
// stops where the element names tell it to. A document type declaration, as
// a second expat pass of its own finds it, must end the request with an
// error; and the response must stay well-formed.
#include <expat.h>

#include <cstdlib>
#include <string>

#include "FuzzSpace.h"
#include "automation/xml/XonSoap.h"
#include "automation/xml/XonXmlFramework.h"
#include "base/Exception.h"

using namespace kalmor;

namespace {

class Inner : public TXonXMLProcessor {
protected:
    void StartElement(const std::string& name) override {
        if (name == "stop") throw EXMLStop("stopped");
        if (name == "odd") throw EXMLWarning("odd element");
    }
    void Characters(const std::string& text) override {
        if (text == "bad") throw Exception("bad text");
    }
};

class Body : public TSoapBodyProcessor {
public:
    Body(TSOAPProcessor* soap, const std::string& name) : TSoapBodyProcessor(soap, name) {}

protected:
    void StartElement(const std::string& name) override {
        if (name == "bad") throw Exception("bad element");
        if (name == "odd") throw EXMLWarning("odd element");
        if (name == "stop") throw EXMLStop("stopped");
        if (name == "inner" && GetDepth() > 1) DelegateWithStart(&inner_, nullptr, name);
        if (name == "rest") Delegate(&inner_, nullptr);
    }

private:
    Inner inner_;
};

// Whether expat meets a document type declaration in the text.
bool HasDoctype(const std::string& input) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return false;
    bool seen = false;
    XML_SetUserData(parser, &seen);
    XML_SetStartDoctypeDeclHandler(parser, [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        *static_cast<bool*>(data) = true;
    });
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_Parse(parser, input.data(), static_cast<int>(input.size()), XML_TRUE);
    XML_ParserFree(parser);
    return seen;
}

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::Text(data, size);
    TSOAPFilter filter;
    Body query(filter.SoapProcessor(), "Query");
    Body update(filter.SoapProcessor(), "update");
    std::string out;
    TXonXMLWriter writer(out);
    try {
        filter.Parse(input, &writer);
    } catch (const EXmlWriterError&) {
        return 0;
    }
    Check(writer.Balanced());
    if (HasDoctype(input)) Check(filter.GetErrorCount() > 0 && filter.SoapProducer()->HasFault());
    if (filter.GetErrorCount() > 0) Check(filter.SoapProducer()->HasFault());
    return 0;
}
