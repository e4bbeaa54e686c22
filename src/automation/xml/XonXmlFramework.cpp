/*
 * Turns expat's events into calls on a chain of processors and writes indented, escaped XML for a
 * tree of producers. ProcessDocument runs the input twice, first without a processor to check its
 * form, then with the root processor if no error was counted. A processor can delegate an element
 * to another one, and its depth counter tells when to take control back. Exceptions from processor
 * steps become messages with a position, so one failing step does not end the pass unless it asks
 * to stop. The writer holds back each start tag until it knows whether children follow.
 */
#include "automation/xml/XonXmlFramework.h"

#include <expat.h>

#include <algorithm>

#include "base/Text.h"

namespace kalmor {

// ------------------------------------------------------------------ names

namespace {

bool IsAsciiNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; }
bool IsAsciiNameChar(unsigned char c) {
    // Digits, '-' and '.' may follow the first character but not be it: "a1" is a name, "1a" is
    // not.
    return IsAsciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
// The ranges of XML 1.0 (fifth edition) above U+007F.
bool IsHighNameStart(char32_t c) {
    // The gaps are deliberate: U+00D7 and U+00F7, the multiplication and division signs, lie
    // between the ranges and are refused.
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool IsHighNameChar(char32_t c) {
    return IsHighNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}
bool IsXmlChar(char32_t c) {
    // Leaves out the control characters except tab, line feed and carriage return, the surrogates,
    // and U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

bool IsXmlName(const std::string& name) {
    if (name.empty()) return false;
    // Plain ASCII names (all names of the model) without decoding.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        if (!IsAsciiNameStart(static_cast<unsigned char>(name[0]))) return false;
        return std::all_of(name.begin() + 1, name.end(),
                           [](char c) { return IsAsciiNameChar(static_cast<unsigned char>(c)); });
    }
    // Malformed UTF-8 is refused before decoding, so the loop below works on real code points.
    if (!text::IsValidUtf8(name)) return false;
    const std::vector<char32_t> cps = text::Decode(name);
    for (size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        const bool ok = c < 0x80 ? (i == 0 ? IsAsciiNameStart(static_cast<unsigned char>(c))
                                           : IsAsciiNameChar(static_cast<unsigned char>(c)))
                                 : (i == 0 ? IsHighNameStart(c) : IsHighNameChar(c));
        if (!ok) return false;
    }
    return true;
}

// Quotes are left as they are, so the result suits element text but not attribute values.
std::string XmlTextEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // Plain ASCII goes straight through; everything else is decoded, so that
    // malformed bytes and characters outside XML become U+FFFD.
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                default:
                    if (IsXmlChar(c)) out += static_cast<char>(c);
                    else text::AppendUtf8(out, 0xFFFD);
            }
            ++i;
            continue;
        }
        // Takes the lead byte and up to three continuation bytes. E2 82 AC is one piece of three
        // bytes; E2 followed by 'a' is a piece of one byte, which becomes a single U+FFFD while
        // the 'a' is kept. The piece has at least one byte, so the outer loop moves on.
        size_t end = i + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 && end - i < 4) ++end;
        const std::string_view piece(text.data() + i, end - i);
        if (text::IsValidUtf8(piece)) {
            const std::vector<char32_t> cps = text::Decode(piece);
            // Valid UTF-8 can still encode a character XML forbids, such as U+FFFE, hence the
            // second test.
            if (cps.size() == 1 && IsXmlChar(cps[0])) out.append(piece);
            else text::AppendUtf8(out, 0xFFFD);
        } else {
            text::AppendUtf8(out, 0xFFFD);
        }
        i = end;
    }
    return out;
}

// ----------------------------------------------------------------- writer

namespace {

// Empty text counts as blank too, which lets EndElement write an element without text in its short
// form.
bool IsBlankText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

void TXonXMLWriter::Indent(size_t level) { out_.append(2 * level, ' '); }

void TXonXMLWriter::AppendEscaped(const std::string& text) { out_ += XmlTextEscape(text); }

// Writes the parent's delayed start tag when its first child arrives. It must run before the child
// is pushed, while the parent is still open_.back() and its level is the stack size less one. The
// parent's own ancestors were opened the same way when it started.
void TXonXMLWriter::OpenParentForChild() {
    if (open_.empty()) return;
    Open& parent = open_.back();
    if (parent.hasChildren) return;
    parent.hasChildren = true;
    Indent(open_.size() - 1);
    out_ += '<';
    out_ += parent.name;
    out_ += ">";
    // Text that came before the first child stays in front of it.
    if (!IsBlankText(parent.text)) AppendEscaped(parent.text);
    parent.text.clear();
    out_ += "\r\n";
}

void TXonXMLWriter::StartElement(const std::string& name) {
    // Checked first, so a refused name leaves the output and the stack of open elements unchanged.
    if (!IsXmlName(name)) throw EXmlWriterError(Format("illegal element name %s", {name}));
    OpenParentForChild();
    open_.push_back(Open{name, {}, false});
}

void TXonXMLWriter::Characters(const std::string& text) {
    if (open_.empty()) return;
    Open& current = open_.back();
    // Before the first child the text is only collected, because the form of the start tag is not
    // yet decided.
    if (!current.hasChildren) {
        current.text += text;
        return;
    }
    // Blank text between children is dropped, as the writer does its own indenting. Other text
    // gets a line of its own at the children's level.
    if (IsBlankText(text)) return;
    Indent(open_.size());
    AppendEscaped(text);
    out_ += "\r\n";
}

void TXonXMLWriter::EndElement(const std::string& name) {
    // The names must match exactly, case included, and nothing is written before this test.
    if (open_.empty() || open_.back().name != name)
        throw EXmlWriterError(Format("end of element %s that is not open", {name}));
    Open current = std::move(open_.back());
    open_.pop_back();
    const size_t level = open_.size();
    Indent(level);
    if (current.hasChildren) {
        out_ += "</" + current.name + ">\r\n";
    } else if (IsBlankText(current.text)) {
        // Text of blanks alone is lost here: an element holding two spaces comes out as an empty
        // element.
        out_ += "<" + current.name + "/>\r\n";
    } else {
        // The tags stand directly around the text, so no line break or indent becomes part of the
        // value.
        out_ += "<" + current.name + ">";
        AppendEscaped(current.text);
        out_ += "</" + current.name + ">\r\n";
    }
}

// --------------------------------------------------------------- producer

TXonXMLProducer::TXonXMLProducer(TXonXMLProducer* parent) : parent_(parent) {
    // Children are kept in the order of their construction. The parent deletes them, so a producer
    // with a parent must be allocated with new.
    if (parent_) parent_->children_.push_back(this);
}

// Deleting a child runs this destructor for it, which erases it from the parent's list; that is
// what ends the loop. A child deleted earlier on its own takes itself out the same way.
TXonXMLProducer::~TXonXMLProducer() {
    while (!children_.empty()) delete children_.back();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TXonXMLProducer::Produce(TXonXMLWriter*) {}

void TXonXMLProducer::WriteStart(TXonXMLWriter* writer, const std::string& name) {
    // With no writer the helpers do nothing, so a producer can run without output.
    if (writer) writer->StartElement(name);
}
void TXonXMLProducer::WriteEnd(TXonXMLWriter* writer, const std::string& name) {
    if (writer) writer->EndElement(name);
}
void TXonXMLProducer::WriteText(TXonXMLWriter* writer, const std::string& text) {
    if (writer) writer->Characters(text);
}
void TXonXMLProducer::WriteElement(TXonXMLWriter* writer, const std::string& name, const std::string& text) {
    WriteStart(writer, name);
    WriteText(writer, text);
    WriteEnd(writer, name);
}

// -------------------------------------------------------------- processor

void TXonXMLProcessor::DoStartElement(const std::string& rawName) {
    // Names are lower-cased here, so overrides compare against lower-case names. After updates
    // depth and stack on leaving, even when the handler throws, so both stay in step with the
    // document. The handler itself still sees the state of the parent.
    const std::string name = text::LowerCase(rawName);
    struct After {
        TXonXMLProcessor* p;
        const std::string& name;
        ~After() {
            ++p->depth_;
            p->elementStack_.push_back(name);
        }
    } after{this, name};
    if (delegate_) delegate_->DoStartElement(name);
    else StartElement(name);
}

void TXonXMLProcessor::DoEndElement(const std::string& rawName) {
    const std::string name = text::LowerCase(rawName);
    struct After {
        TXonXMLProcessor* p;
        ~After() {
            --p->depth_;
            if (!p->elementStack_.empty()) p->elementStack_.pop_back();
        }
    } after{this};
    if (!delegate_) {
        EndElement(name);
        return;
    }
    // The end belongs to an element inside the delegated one. If Delegate was called at depth_ 2,
    // delegateDepth_ is 3 and depth_ becomes 3 after the start. A child raises it to 4, so its end
    // is passed on (3 < 4); the end of the delegated element finds 3 and 3 and takes control back.
    if (delegateDepth_ < depth_) {
        delegate_->DoEndElement(name);
        return;
    }
    // The delegation is cleared before any handler runs, so it is over even if one of them throws.
    TXonXMLProcessor* delegate = delegate_;
    const bool forward = forwardEnd_;
    delegate_ = nullptr;
    forwardEnd_ = false;
    if (forward) {
        try {
            delegate->DoEndElement(name);
        } catch (...) {
            // This processor's own end step still runs when the delegate's fails; then the first
            // error travels on.
            EndElement(name);
            throw;
        }
    }
    EndElement(name);
}

void TXonXMLProcessor::DispatchCharacters(const std::string& text) {
    if (delegate_) delegate_->DispatchCharacters(text);
    else Characters(text);
}

void TXonXMLProcessor::DelegateWithStart(TXonXMLProcessor* delegate, TXonXMLProducer* context,
                                         const std::string& name) {
    Delegate(delegate, context);
    // Must follow Delegate, which resets the flag. With it set, the delegate sees both the start
    // and the end of the element; after a plain Delegate it sees only what lies between.
    forwardEnd_ = true;
    delegate_->DoStartElement(name);
}

void TXonXMLProcessor::Delegate(TXonXMLProcessor* delegate, TXonXMLProducer* context) {
    delegate_ = delegate;
    // Called from StartElement, depth_ does not yet count the element being started, hence the one
    // added.
    delegateDepth_ = depth_ + 1;
    forwardEnd_ = false;
    delegate->parent_ = this;
    // Without a context of its own the delegate works with this processor's. Parent and context
    // are set anew on each delegation, so one processor can serve several elements.
    delegate->context_ = context ? context : context_;
}

// ----------------------------------------------------------------- filter

struct TXonXMLFilter::Pass {
    TXonXMLFilter* filter;
    TXonXMLProcessor* processor;
    XML_Parser parser;
    std::string pendingText;
    int depth = 0;
    bool stopped = false;

    int Line() const { return static_cast<int>(XML_GetCurrentLineNumber(parser)); }
    // Expat counts columns from 0 and lines from 1. For collected text the position is that of the
    // tag that caused the flush.
    int Column() const { return static_cast<int>(XML_GetCurrentColumnNumber(parser)) + 1; }

    void Record(bool warning, const std::string& message) {
        if (warning) ++filter->warningCount_;
        else ++filter->errorCount_;
        filter->messages_.push_back(
            Format(warning ? "Warning: %s on line %d col %d" : "Error: %s on line %d col %d", {message, Line(), Column()}));
    }
    // Callbacks may still arrive after XML_StopParser, so they test stopped themselves. XML_FALSE
    // makes the stop final, and XML_Parse then returns an error that RunPass does not report
    // again.
    void Stop(const std::string& message) {
        if (stopped) return;
        Record(false, message);
        stopped = true;
        XML_StopParser(parser, XML_FALSE);
    }
    // Runs a processor step; its error is recorded and the pass goes on,
    // unless the processor asked to stop.
    template <class F>
    void Guard(F&& step) {
        if (stopped) return;
        try {
            step();
        } catch (const EXMLWarning& e) {
            Record(true, e.Message());
        } catch (const EXMLStop& e) {
            Stop(e.Message());
        } catch (const std::exception& e) {
            Record(false, e.what());
        } catch (...) {
            Record(false, "unknown program error");
        }
    }
    // The parser's callbacks run below its C frames: nothing may cross
    // them. What the steps themselves do not record ends the pass.
    template <class F>
    static void Callback(void* data, F&& body) noexcept {
        auto* pass = static_cast<Pass*>(data);
        try {
            body(pass);
        } catch (...) {
            try {
                pass->Stop("the document cannot be processed");
            } catch (...) {
                ++pass->filter->errorCount_;  // the pass fails even with no message
                pass->stopped = true;
                XML_StopParser(pass->parser, XML_FALSE);
            }
        }
    }
    // Expat may deliver one run of text in several pieces; they are collected and passed on as one
    // at the next tag. The swap empties the buffer first, so text whose step fails is not
    // delivered twice.
    void Flush() {
        if (pendingText.empty() || !processor) return;
        std::string text;
        text.swap(pendingText);
        Guard([&] { processor->DispatchCharacters(text); });
    }

    // The parser runs without namespace handling, so prefixes arrive in the name: "a:Body" gives
    // "Body". A name ending in a colon is kept whole.
    static std::string LocalName(const XML_Char* name) {
        const std::string qualified(name);
        const size_t colon = qualified.rfind(':');
        const std::string local = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
        return local.empty() ? qualified : local;
    }

    static void OnStart(void* data, const XML_Char* name, const XML_Char**) {
        Callback(data, [name](Pass* pass) {
            if (pass->stopped) return;
            // Counted before the test for a processor, so the depth limit also holds in the
            // checking pass.
            if (++pass->depth > kMaxXmlElementDepth) {
                pass->Stop(Format("elements nested deeper than %d", {kMaxXmlElementDepth}));
                return;
            }
            pass->Flush();
            if (!pass->processor) return;
            const std::string local = LocalName(name);
            pass->Guard([&] { pass->processor->DoStartElement(local); });
        });
    }
    static void OnEnd(void* data, const XML_Char* name) {
        Callback(data, [name](Pass* pass) {
            if (pass->stopped) return;
            --pass->depth;
            // Flushing before the end step lets the text reach the element while it is still the
            // current one.
            pass->Flush();
            if (!pass->processor) return;
            const std::string local = LocalName(name);
            pass->Guard([&] { pass->processor->DoEndElement(local); });
        });
    }
    static void OnText(void* data, const XML_Char* s, int length) {
        Callback(data, [s, length](Pass* pass) {
            if (pass->stopped || !pass->processor) return;
            pass->pendingText.append(s, static_cast<size_t>(length));
        });
    }
    static void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        Callback(data, [](Pass* pass) { pass->Stop("document type declarations are not accepted"); });
    }
    static void OnEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                             const XML_Char*, const XML_Char*, const XML_Char*) {
        Callback(data, [](Pass* pass) { pass->Stop("entity declarations are not accepted"); });
    }
};

void TXonXMLFilter::RunPass(const std::string& input, TXonXMLProcessor* processor) {
    // Each pass starts from zero, so after two passes the counts and messages are those of the
    // second.
    errorCount_ = 0;
    warningCount_ = 0;
    messages_.clear();
    if (input.size() > kMaxXmlInputBytes) {
        ++errorCount_;
        messages_.push_back(Format("Error: input larger than %d bytes", {static_cast<long long>(kMaxXmlInputBytes)}));
        return;
    }
    // The encoding given here takes precedence over the one declared in the document.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) throw Exception("XML parser could not be created");
    struct Free {
        XML_Parser p;
        ~Free() { XML_ParserFree(p); }
    } freeParser{parser};
    Pass pass{this, processor, parser, {}};
    XML_SetUserData(parser, &pass);
    XML_SetElementHandler(parser, &Pass::OnStart, &Pass::OnEnd);
    XML_SetCharacterDataHandler(parser, &Pass::OnText);
    XML_SetStartDoctypeDeclHandler(parser, &Pass::OnDoctype);
    XML_SetEntityDeclHandler(parser, &Pass::OnEntityDecl);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // The whole input goes in as the final piece, so a document cut short is an error. The length
    // is an int, so the size limit above must stay within its range.
    const XML_Status status = XML_Parse(parser, input.data(), static_cast<int>(input.size()), XML_TRUE);
    if (status == XML_STATUS_ERROR && !pass.stopped) {
        ++errorCount_;
        messages_.push_back(Format("Error: %s on line %d col %d",
                                   {XML_ErrorString(XML_GetErrorCode(parser)), pass.Line(), pass.Column()}));
    }
}

void TXonXMLFilter::ProcessDocument(const std::string& input) {
    TXonXMLProcessor* root = rootProcessor_;
    // A malformed document is found here, before any processor has acted on its beginning. Errors
    // raised by processors in the second pass come after earlier steps have taken effect.
    RunPass(input, nullptr);
    if (errorCount_ == 0) RunPass(input, root);
}

void TXonXMLFilter::Produce(TXonXMLWriter* writer) {
    if (rootProducer_) rootProducer_->Produce(writer);
}

void TXonXMLFilter::Parse(const std::string& input, TXonXMLWriter* writer) {
    // Output is produced even after errors, which lets a derived filter prepare an error answer in
    // its ProcessDocument.
    ProcessDocument(input);
    Produce(writer);
}

}  // namespace kalmor
