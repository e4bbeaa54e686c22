#pragma once
// The XML processing framework of the XML interface: a filter that parses a
// request twice with expat (first alone, so that a malformed document reaches
// no processor; then feeding element events to a tree of processors), the
// producers that write the response, and the writer that lays the response
// out (two blanks of indentation per level, CR LF line ends, no XML
// declaration, UTF-8).
//
// What the reader refuses (docs/XmlInterface.md): a document type
// declaration, and with it every entity declaration and expansion; input
// larger than kMaxXmlInputBytes; elements nested deeper than
// kMaxXmlElementDepth. Each refusal is an error of the pass and so a Client
// Fault of the SOAP layer.
//
// The writer escapes "&", "<" and ">" in text, replaces characters that XML
// 1.0 cannot carry (control characters, malformed UTF-8) by U+FFFD, and
// refuses element names that are no XML names (EXmlWriterError).
//
// Main thread only, like the object space the processors work on.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"

namespace kalmor {

inline constexpr size_t kMaxXmlInputBytes = 16u * 1024u * 1024u;
inline constexpr int kMaxXmlElementDepth = 64;

// A processor reports a warning instead of an error.
class EXMLWarning : public Exception {
public:
    using Exception::Exception;
};

// A processor asks the filter to stop the pass after recording the error.
class EXMLStop : public Exception {
public:
    using Exception::Exception;
};

class EXmlWriterError : public Exception {
public:
    using Exception::Exception;
};

// True for a name that XML 1.0 accepts as an element name (ASCII letters,
// "_" or ":" first, then letters, digits, "-", ".", "_", ":"; any character
// above U+007F that XML allows).
bool IsXmlName(const std::string& name);

// The response writer: element events in, laid-out text out.
class TXonXMLWriter {
public:
    explicit TXonXMLWriter(std::string& out) : out_(out) {}
    void StartElement(const std::string& name);
    void EndElement(const std::string& name);
    void Characters(const std::string& text);
    // Every open element ended (an interrupted production).
    bool Balanced() const { return open_.empty(); }

private:
    struct Open {
        std::string name;
        std::string text;
        bool hasChildren = false;
    };
    void OpenParentForChild();
    void Indent(size_t level);
    void AppendEscaped(const std::string& text);

    std::string& out_;
    std::vector<Open> open_;
};

// Escapes "&", "<" and ">", and replaces what XML 1.0 cannot carry by U+FFFD.
std::string XmlTextEscape(const std::string& text);

class TXonXMLProducer {
public:
    explicit TXonXMLProducer(TXonXMLProducer* parent);
    virtual ~TXonXMLProducer();
    TXonXMLProducer(const TXonXMLProducer&) = delete;
    TXonXMLProducer& operator=(const TXonXMLProducer&) = delete;

    virtual void Produce(TXonXMLWriter* writer);

    TXonXMLProducer* GetParentProducer() const { return parent_; }
    const std::vector<TXonXMLProducer*>& GetChildren() const { return children_; }

    static void WriteStart(TXonXMLWriter* writer, const std::string& name);
    static void WriteEnd(TXonXMLWriter* writer, const std::string& name);
    static void WriteText(TXonXMLWriter* writer, const std::string& text);
    // Start, text, end.
    static void WriteElement(TXonXMLWriter* writer, const std::string& name, const std::string& text);

private:
    TXonXMLProducer* parent_;
    std::vector<TXonXMLProducer*> children_;  // owned, destroyed last first
};

class TXonXMLProcessor {
public:
    TXonXMLProcessor() = default;
    virtual ~TXonXMLProcessor() = default;
    TXonXMLProcessor(const TXonXMLProcessor&) = delete;
    TXonXMLProcessor& operator=(const TXonXMLProcessor&) = delete;

    // The framework's entries: names are turned to lower case, events go to
    // the delegate while there is one; depth and the element stack follow
    // also when a handler raises.
    void DoStartElement(const std::string& name);
    void DoEndElement(const std::string& name);
    void DispatchCharacters(const std::string& text);

    // Hands the current start element and everything up to and including
    // its end to the delegate.
    void DelegateWithStart(TXonXMLProcessor* delegate, TXonXMLProducer* context, const std::string& name);
    // Hands everything from the next event up to the end of the current
    // element to the delegate.
    void Delegate(TXonXMLProcessor* delegate, TXonXMLProducer* context);

    // The innermost open element, empty when none.
    std::string CurrentElement() const { return elementStack_.empty() ? std::string() : elementStack_.back(); }
    int GetDepth() const { return depth_; }
    TXonXMLProcessor* GetDelegate() const { return delegate_; }
    TXonXMLProcessor* GetParent() const { return parent_; }
    TXonXMLProducer* GetContext() const { return context_; }
    void SetContext(TXonXMLProducer* context) { context_ = context; }

protected:
    virtual void StartElement(const std::string& name) { (void)name; }
    virtual void EndElement(const std::string& name) { (void)name; }
    virtual void Characters(const std::string& text) { (void)text; }

private:
    std::vector<std::string> elementStack_;
    int depth_ = 0;
    TXonXMLProcessor* delegate_ = nullptr;
    TXonXMLProcessor* parent_ = nullptr;
    int delegateDepth_ = 0;
    bool forwardEnd_ = false;
    TXonXMLProducer* context_ = nullptr;
};

class TXonXMLFilter {
public:
    TXonXMLFilter() = default;
    virtual ~TXonXMLFilter() = default;
    TXonXMLFilter(const TXonXMLFilter&) = delete;
    TXonXMLFilter& operator=(const TXonXMLFilter&) = delete;

    // ProcessDocument, then Produce into the writer.
    void Parse(const std::string& input, TXonXMLWriter* writer);
    // The two passes.
    virtual void ProcessDocument(const std::string& input);
    void Produce(TXonXMLWriter* writer);

    int GetErrorCount() const { return errorCount_; }
    int GetWarningCount() const { return warningCount_; }
    const std::vector<std::string>& GetMessages() const { return messages_; }

    // Used by the parser callbacks.
    struct Pass;

protected:
    TXonXMLProcessor* rootProcessor_ = nullptr;
    TXonXMLProducer* rootProducer_ = nullptr;

private:
    void RunPass(const std::string& input, TXonXMLProcessor* processor);

    int errorCount_ = 0;
    int warningCount_ = 0;
    std::vector<std::string> messages_;
};

}  // namespace kalmor
