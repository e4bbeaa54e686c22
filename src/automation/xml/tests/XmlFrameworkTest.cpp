// The framework without a database: the writer's layout and escaping, the
// two passes of the filter with its refusals, and the SQL condition grammar.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "automation/xml/XmlSqlCondition.h"
#include "automation/xml/XonSoap.h"
#include "automation/xml/XonXmlFramework.h"
#include "base/Text.h"
#include "testing/base/Messages.h"

namespace kalmor {
using test::MessageOf;
namespace {

// Binds a fresh writer to a local string, so no open element or indentation carries over from one
// call to the next, and returns what the events produced.
std::string Write(const std::function<void(TXonXMLWriter&)>& events) {
    std::string out;
    TXonXMLWriter writer(out);
    events(writer);
    return out;
}

TEST(XmlWriter, LaysOutElementsTextAndEmptyElements) {
    const std::string out = Write([](TXonXMLWriter& w) {
        w.StartElement("A");
        w.StartElement("b");
        w.Characters("one");
        // Two calls in a row must run together as one text, without a break or indentation between
        // them.
        w.Characters(" two");
        w.EndElement("b");
        w.StartElement("c");
        // Text of nothing but white space counts as no content: c closes as an empty element, just
        // like e, which gets no text at all.
        w.Characters(" \t\r\n");
        w.EndElement("c");
        w.StartElement("d");
        w.StartElement("e");
        w.EndElement("e");
        w.EndElement("d");
        w.EndElement("A");
    });
    // Each level indents by two blanks and lines end in CR LF. An element with text stays on one
    // line, while one with child elements gets its end tag on a line of its own.
    EXPECT_EQ(out, "<A>\r\n  <b>one two</b>\r\n  <c/>\r\n  <d>\r\n    <e/>\r\n  </d>\r\n</A>\r\n");
}

TEST(XmlWriter, EscapesWhatXmlNeedsAndReplacesWhatItCannotCarry) {
    struct Case {
        std::string text;
        std::string written;
    };
    // Quotes stay as they are, since only attribute values would need them escaped. Bytes 07 and
    // 00 are no XML characters and become U+FFFD (EF BF BD). C3 announces a second byte that "("
    // cannot be, so C3 alone is replaced and "(" survives. EF BF BE is well-formed UTF-8 for
    // U+FFFE, which XML excludes. The literals are split before "e" because the hex escape would
    // otherwise swallow that letter.
    const std::vector<Case> cases = {
        {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
        {"x]]>y", "x]]&gt;y"},
        {"\"quoted\" 'too'", "\"quoted\" 'too'"},
        {std::string("bell\x07") + "nul" + std::string(1, '\0'), "bell\xEF\xBF\xBDnul\xEF\xBF\xBD"},
        {"broken \xC3(", "broken \xEF\xBF\xBD("},
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        const std::string out = Write([&](TXonXMLWriter& w) {
            w.StartElement("t");
            w.Characters(c.text);
            w.EndElement("t");
        });
        EXPECT_EQ(out, "<t>" + c.written + "</t>\r\n") << c.text;
    }
}

TEST(XmlWriter, RefusesNamesThatAreNoXmlNames) {
    for (const std::string name : {"a b", "1a", "a<b", "", "a&b", "x\"y"}) {
        std::string out;
        TXonXMLWriter writer(out);
        // The name is checked before anything is written, so a refused element leaves the output
        // empty instead of half a tag. For the empty name the message simply ends after the blank.
        EXPECT_EQ(MessageOf<EXmlWriterError>([&] { writer.StartElement(name); }), "illegal element name " + name);
        EXPECT_TRUE(out.empty());
    }
    for (const std::string name : {"a", "Projekt", "_x.y-z", "\xC3\xA4nderung"}) EXPECT_TRUE(IsXmlName(name)) << name;
}

// A body processor that records what reaches it, and raises where told.
class Recorder : public TSoapBodyProcessor {
public:
    // Handing over the SOAP processor and the element name is the whole registration; Filter makes
    // no further call to connect the two.
    Recorder(TSOAPProcessor* soap, const std::string& name) : TSoapBodyProcessor(soap, name) {}
    std::vector<std::string> events;

protected:
    // The event is recorded before the throw, so an element that raises still shows up in the
    // list. CurrentElement() is still the parent here: "<part in job" for a child, and an empty
    // name for the body element itself.
    void StartElement(const std::string& name) override {
        events.push_back("<" + name + " in " + CurrentElement());
        if (name == "bad") throw Exception("bad element");
        if (name == "odd") throw EXMLWarning("odd element");
        if (name == "wild") throw 7;  // no std::exception
    }
    void EndElement(const std::string& name) override { events.push_back("/" + name); }
    // Here CurrentElement() is the element that holds the text, unlike in StartElement.
    void Characters(const std::string& text) override { events.push_back(CurrentElement() + ":" + text); }
};

// What one run leaves behind: the response text, the events the recorder saw, and the login
// exactly as the header gave it.
struct Filtered {
    std::string response;
    std::vector<std::string> events;
    std::string user, password;
};

// The recorder is built before Parse because it has to be known when its body element arrives, and
// it goes out of scope before the filter whose SOAP processor it was given.
Filtered Filter(const std::string& input) {
    TSOAPFilter filter;
    Recorder recorder(filter.SoapProcessor(), "Job");
    std::string out;
    TXonXMLWriter writer(out);
    filter.Parse(input, &writer);
    return {out, recorder.events, filter.SoapProcessor()->GetUserName(), filter.SoapProcessor()->GetPassword()};
}

TEST(XmlFilter, HandsBodyElementsOfAnyCaseAndPrefixToTheirProcessor) {
    // The prefix S is not declared, only s is, so the prefix is cut off rather than resolved. The
    // text comes in three pieces, "te", the CDATA "x&" and "t", and must reach the processor as
    // one.
    const Filtered f = Filter(
        "<s:Envelope xmlns:s='urn:x'><s:HEADER><BasicAuth><Name> anna </Name><PassWord>pw</PassWord></BasicAuth>"
        "</s:HEADER><S:Body><x:JOB xmlns:x='urn:y'>te<![CDATA[x&]]>t<Part/></x:JOB></S:Body></s:Envelope>");
    // The blanks around the name are kept; nothing trims the login.
    EXPECT_EQ(f.user, " anna ");
    EXPECT_EQ(f.password, "pw");
    const std::vector<std::string> expected = {"<job in ", "job:tex&t", "<part in job", "/part", "/job"};
    EXPECT_EQ(f.events, expected);
    EXPECT_EQ(f.response, "<Envelope>\r\n  <Body/>\r\n</Envelope>\r\n");
}

TEST(XmlFilter, RecordsErrorsOfProcessorsWithTheirPlaceAndGoesOn) {
    const Filtered f = Filter("<Envelope><Body><Job>\n<odd/><bad/>\n<bad/><fine/></Job></Body></Envelope>");
    EXPECT_EQ(f.events.back(), "/job");  // processing went on
    // Once there is an error, the warning is listed too, in the order of occurrence. The two "bad
    // element" entries are not merged, since their places differ.
    EXPECT_EQ(f.response,
              "<Envelope>\r\n  <Body>\r\n    <Fault>\r\n      <faultcode>Client</faultcode>\r\n"
              "      <faultstring>Error(s) in XML input</faultstring>\r\n      <details>\r\n"
              "        <detailitem>Warning: odd element on line 2 col 1</detailitem>\r\n"
              "        <detailitem>Error: bad element on line 2 col 7</detailitem>\r\n"
              "        <detailitem>Error: bad element on line 3 col 1</detailitem>\r\n"
              "      </details>\r\n    </Fault>\r\n  </Body>\r\n</Envelope>\r\n");
}

TEST(XmlFilter, WhatAProcessorThrowsThatIsNoStdExceptionIsRecordedAsAnError) {
    const Filtered f = Filter("<Envelope><Body><Job><wild/><fine/></Job></Body></Envelope>");
    EXPECT_EQ(f.events.back(), "/job");
    // An int carries no message, so a fixed text stands in. Envelope, Body and Job take 10 + 6 + 5
    // = 21 characters, which puts wild at column 22.
    EXPECT_NE(f.response.find("<detailitem>Error: unknown program error on line 1 col 22</detailitem>"),
              std::string::npos)
        << f.response;
}

TEST(XmlFilter, WarningsAloneGiveNoFault) {
    const Filtered f = Filter("<Envelope><Body><Job><odd/></Job></Body></Envelope>");
    EXPECT_EQ(f.response, "<Envelope>\r\n  <Body/>\r\n</Envelope>\r\n");
}

TEST(XmlFilter, RefusesMalformedInputBeforeAnyProcessorSeesIt) {
    struct Case {
        std::string input;
        std::string detail;
    };
    // One level more than allowed, and left unclosed on purpose: the depth must be refused before
    // the missing end tags are noticed.
    const std::string deep = [] {
        std::string s;
        for (int i = 0; i < kMaxXmlElementDepth + 1; ++i) s += "<e>";
        return s;
    }();
    // Columns point at the offending spot: 24 is the name inside the wrong end tag, 13 the bracket
    // that opens the internal subset. Job is level 1, so the e numbered kMaxXmlElementDepth is the
    // first one too deep; with a limit of 10 it would start at 5 + 3 * 9 + 1 = 33. The oversized
    // input has no position in its message.
    const std::vector<Case> cases = {
        {"<Envelope><Body><Job></Body></Envelope>", "Error: mismatched tag on line 1 col 24"},
        {"<!DOCTYPE e [<!ENTITY x 'boom'>]><Envelope><Body><Job>&x;</Job></Body></Envelope>",
         "Error: document type declarations are not accepted on line 1 col 13"},
        {"<!DOCTYPE Envelope SYSTEM 'file:///etc/passwd'><Envelope/>",
         "Error: document type declarations are not accepted on line 1 col 47"},
        {"<Envelope><Body><Job>&lol;</Job></Body></Envelope>", "Error: undefined entity on line 1 col 22"},
        {"<Job>" + deep, Format("Error: elements nested deeper than %d on line 1 col %d",
                                {kMaxXmlElementDepth, 5 + 3 * (kMaxXmlElementDepth - 1) + 1})},
        {std::string(kMaxXmlInputBytes + 1, ' '), Format("Error: input larger than %d bytes", {static_cast<long long>(kMaxXmlInputBytes)})},
    };
    for (const Case& c : cases) {
        const Filtered f = Filter(c.input);
        // Several of these inputs open a Job before their error, yet the recorder has seen
        // nothing: the whole text is checked before any event is passed on.
        EXPECT_TRUE(f.events.empty()) << c.detail;
        EXPECT_NE(f.response.find("<faultstring>Error(s) in XML input</faultstring>"), std::string::npos);
        EXPECT_NE(f.response.find("<detailitem>" + c.detail + "</detailitem>"), std::string::npos) << f.response;
    }
}

// ------------------------------------------------------------ SQL grammar

std::string ColumnOf(const std::string& name, size_t) {
    // Compares without regard to case and returns the column in its own spelling, which is what
    // ends up in the SQL. An empty result means there is no such column, and the parser turns it
    // into its "no column" message. The second argument plays no part here.
    for (const char* column : {"CODE", "BEZEICHNUNG", "AKTIV", "SATZ", "KERN_ID"})
        if (text::SameText(name, column)) return column;
    return {};
}

TEST(XmlSqlCondition, WritesAcceptedConditionsWithTheirLiteralsAsParameters) {
    struct Case {
        std::string condition;
        std::string where;
        std::vector<std::string> parameters;
    };
    // Literals leave the text and become :p0, :p1 and so on from left to right, so SQL words
    // inside a literal remain a mere value. A doubled quote stands for one quote, a minus belongs
    // to its number, and != is written as <>.
    const std::vector<Case> cases = {
        {"code = 'A''B'", "CODE = :p0", {"A'B"}},
        {"Aktiv=1 and (satz >= 7.7 OR satz < -0.5)", "AKTIV = :p0 AND (SATZ >= :p1 OR SATZ < :p2)", {"1", "7.7", "-0.5"}},
        {"not code like 'X%' or bezeichnung is not null", "NOT CODE LIKE :p0 OR BEZEICHNUNG IS NOT NULL", {"X%"}},
        {"kern_id in (1, 2,3) and satz not between 1 and 2", "KERN_ID IN (:p0, :p1, :p2) AND SATZ NOT BETWEEN :p3 AND :p4",
         {"1", "2", "3", "1", "2"}},
        {"code != bezeichnung", "CODE <> BEZEICHNUNG", {}},
        {"code = 'drop table x; --'", "CODE = :p0", {"drop table x; --"}},
    };
    for (const Case& c : cases) {
        const TXmlSqlCondition parsed = ParseXmlSqlCondition(c.condition, ColumnOf);
        EXPECT_EQ(parsed.whereText, c.where) << c.condition;
        std::vector<std::string> texts;
        for (const Variant& v : parsed.parameters) texts.push_back(v.AsString());
        EXPECT_EQ(texts, c.parameters) << c.condition;
    }
    // An order has no literals and so no parameters. A direction is written only where one was
    // given.
    EXPECT_EQ(ParseXmlSqlOrder("code DESC, satz,bezeichnung asc", ColumnOf), "CODE DESC, SATZ, BEZEICHNUNG ASC");
}

TEST(XmlSqlCondition, RefusesEverythingOutsideTheGrammarNamingTheElement) {
    struct Case {
        std::string condition;
        std::string message;
    };
    // Positions count from 1. The text is cut into tokens before the grammar is applied: in the
    // first case ";" at 4 is reported although "1" at 1 is refused as well, as the second case
    // shows. The curly quote is three bytes but is named as one character, "code =" ends one place
    // behind its last character, and a fifth decimal is refused instead of rounded.
    const std::vector<Case> cases = {
        {"1=1; drop table MWSTTyp", "sqlwhere: \";\" not accepted at position 4"},
        {"1=1", "sqlwhere: \"1\" not accepted at position 1"},
        {"code = 'a'; drop table MWSTTyp", "sqlwhere: \";\" not accepted at position 11"},
        {"x' or '1'='1", "sqlwhere: no column x at position 1"},
        {"code = 'a' -- comment", "sqlwhere: \"-\" not accepted at position 12"},
        {"code = 'a' /* c */", "sqlwhere: \"/\" not accepted at position 12"},
        {"code = 'a' union select passwd from projektbearbeiter", "sqlwhere: \"union\" not accepted at position 12"},
        {"code = \xE2\x80\x99" "a\xE2\x80\x99", "sqlwhere: \"\xE2\x80\x99\" not accepted at position 8"},
        {"code = \"a\"", "sqlwhere: \"\"\" not accepted at position 8"},
        {"upper(code) = 'A'", "sqlwhere: no column upper at position 1"},
        {"code = 'open", "sqlwhere: unterminated text at position 8"},
        {"code =", "sqlwhere: incomplete at position 7"},
        {"code in (select kern_id from x)", "sqlwhere: \"select\" not accepted at position 10"},
        {"satz = 1.23456", "sqlwhere: more than four decimals at position 8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf<Exception>([&] { ParseXmlSqlCondition(c.condition, ColumnOf); }), c.message) << c.condition;
    EXPECT_EQ(MessageOf<Exception>([] { ParseXmlSqlOrder("code; drop table x", ColumnOf); }),
              "sqlorder: \";\" not accepted at position 5");
    // SQL itself would take a number here as the position of a result column; the grammar wants
    // column names.
    EXPECT_EQ(MessageOf<Exception>([] { ParseXmlSqlOrder("1", ColumnOf); }), "sqlorder: \"1\" not accepted at position 1");
}

}  // namespace
}  // namespace kalmor
