#pragma once
// The XML request interface: a SOAP-style document whose body holds Query,
// Update, Create and Delete elements, each answered by a response element
// (docs/XmlInterface.md).
//
// A request is one unit of work: the header's login runs once, at the first
// body element (an empty password never logs in, and a failed login stops
// the request); the changes of all its elements are saved together at its
// end, and only when no element failed; a request with an error answers
// with the Fault and leaves nothing of it saved, in the database or in the
// object space. A Delete of an object that may not be deleted is reported
// inside the DeleteResponse and is no failure of the request.
#include <iosfwd>
#include <string>

namespace kalmor {

// Reads the request from in and writes the response to out (UTF-8, no XML
// declaration). Main thread only.
void ProcessXmlQuery(std::istream& in, std::ostream& out);
// The same on texts.
std::string ProcessXmlQuery(const std::string& request);

}  // namespace kalmor
