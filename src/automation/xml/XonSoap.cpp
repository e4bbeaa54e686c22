/*
 * Reads the credentials and body elements of a request envelope and writes the answer envelope.
 * Body processors register by element name; the start of such an element hands it to them, start
 * included, with the SOAP producer as their context. TSOAPFilter owns both root objects and links
 * them. When parsing has counted errors it sets a fault, and the producer then writes that instead
 * of its children's output.
 */
#include "automation/xml/XonSoap.h"

#include "base/Text.h"

namespace kalmor {

TSoapBodyProcessor::TSoapBodyProcessor(TSOAPProcessor* soap, const std::string& elementName) : soap_(soap) {
    if (soap_ && !elementName.empty()) soap_->RegisterBodyProcessor(elementName, this);
}

void TSOAPProcessor::RegisterBodyProcessor(const std::string& name, TSoapBodyProcessor* processor) {
    bodyProcessors_[text::LowerCase(name)] = processor;
}

void TSOAPProcessor::StartElement(const std::string& name) {
    const auto found = bodyProcessors_.find(name);
    if (found != bodyProcessors_.end()) DelegateWithStart(found->second, GetContext(), name);
    // The name joins the element stack only after this method returns, so CurrentElement() here
    // still gives the parent.
    if (CurrentElement() == "header" && name == "basicauth") inBasicAuth_ = true;
}

void TSOAPProcessor::EndElement(const std::string& name) {
    if (name == "basicauth") inBasicAuth_ = false;
}

void TSOAPProcessor::Characters(const std::string& text) {
    if (!inBasicAuth_) return;
    // Assigning is enough because the filter joins the parser's text pieces up to the next tag.
    const std::string element = CurrentElement();
    if (element == "name") userName_ = text;
    else if (element == "password") password_ = text;
}

void TSOAPProducer::SetFault(const std::string& code, const std::string& text, const std::vector<std::string>& details) {
    if (hasFault_) return;
    hasFault_ = true;
    faultCode_ = code;
    faultString_ = text;
    faultDetails_ = details;
}

void TSOAPProducer::Produce(TXonXMLWriter* writer) {
    WriteStart(writer, "Envelope");
    WriteStart(writer, "Body");
    if (hasFault_) {
        WriteStart(writer, "Fault");
        WriteElement(writer, "faultcode", faultCode_);
        WriteElement(writer, "faultstring", faultString_);
        if (!faultDetails_.empty()) {
            WriteStart(writer, "details");
            for (const std::string& line : faultDetails_) WriteElement(writer, "detailitem", line);
            WriteEnd(writer, "details");
        }
        WriteEnd(writer, "Fault");
    } else {
        for (TXonXMLProducer* child : GetChildren()) child->Produce(writer);
    }
    WriteEnd(writer, "Body");
    WriteEnd(writer, "Envelope");
}

TSOAPFilter::TSOAPFilter()
    : soapProcessor_(std::make_unique<TSOAPProcessor>()), soapProducer_(std::make_unique<TSOAPProducer>()) {
    rootProcessor_ = soapProcessor_.get();
    rootProducer_ = soapProducer_.get();
    soapProcessor_->SetContext(soapProducer_.get());
}

void TSOAPFilter::ProcessDocument(const std::string& input) {
    TXonXMLFilter::ProcessDocument(input);
    // Warnings alone raise no fault, but once there is an error their messages stand among the
    // details too.
    if (GetErrorCount() > 0) soapProducer_->SetFault("Client", "Error(s) in XML input", GetMessages());
}

}  // namespace kalmor
