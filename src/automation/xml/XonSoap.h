#pragma once
// The SOAP-style envelope of the XML interface: the root processor takes the
// credentials of Header/BasicAuth and hands each registered body element
// (looked up without regard to case, wherever it stands) to its body
// processor; the root producer writes the Envelope with Body, and either the
// Fault or the responses of the body processors.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "automation/xml/XonXmlFramework.h"

namespace kalmor {

class TSOAPProcessor;

class TSoapBodyProcessor : public TXonXMLProcessor {
public:
    // Registers itself under the element name (lower case) when one is given.
    TSoapBodyProcessor(TSOAPProcessor* soap, const std::string& elementName);
    TSOAPProcessor* GetSoapProcessor() const { return soap_; }

private:
    TSOAPProcessor* soap_;
};

class TSOAPProcessor : public TXonXMLProcessor {
public:
    void RegisterBodyProcessor(const std::string& name, TSoapBodyProcessor* processor);
    const std::string& GetUserName() const { return userName_; }
    const std::string& GetPassword() const { return password_; }

protected:
    void StartElement(const std::string& name) override;
    void EndElement(const std::string& name) override;
    void Characters(const std::string& text) override;

private:
    std::map<std::string, TSoapBodyProcessor*> bodyProcessors_;  // lower-case names, not owned
    bool inBasicAuth_ = false;
    std::string userName_;
    std::string password_;
};

class TSOAPProducer : public TXonXMLProducer {
public:
    TSOAPProducer() : TXonXMLProducer(nullptr) {}
    // Only the first fault counts; its details replace earlier ones.
    void SetFault(const std::string& code, const std::string& text, const std::vector<std::string>& details);
    bool HasFault() const { return hasFault_; }
    void Produce(TXonXMLWriter* writer) override;

private:
    bool hasFault_ = false;
    std::string faultCode_;
    std::string faultString_;
    std::vector<std::string> faultDetails_;
};

class TSOAPFilter : public TXonXMLFilter {
public:
    TSOAPFilter();
    // The passes; any error makes the Fault "Client" / "Error(s) in XML input"
    // with every message as a detail.
    void ProcessDocument(const std::string& input) override;
    TSOAPProcessor* SoapProcessor() const { return soapProcessor_.get(); }
    TSOAPProducer* SoapProducer() const { return soapProducer_.get(); }

private:
    std::unique_ptr<TSOAPProcessor> soapProcessor_;
    std::unique_ptr<TSOAPProducer> soapProducer_;
};

}  // namespace kalmor
