// XmlFixtures: XML documents and tree helpers shared by the XML tests, fuzz target and benchmark.
#pragma once

#include <string>

#include "base/Types.h"

class XMLElement;
class XMLClass;

namespace tvk::test {

// A deterministic document of about `bytes` bytes in the style of the game's templates: a root
// holding actor templates with attributes, nested parameter groups, text values, resource lists
// with platform attributes and comments.
std::string MakeTemplateDocument(size_t bytes, uint32_t seed = 1);

// A document whose root holds a chain of `depth` nested elements (the root is at depth 0).
std::string MakeDeepDocument(int depth);

// A compact, unambiguous text of a subtree for assertions:
//   name(attr="value" ...){text}[child child ...]   comments as <!--text-->
std::string DumpXml(const XMLElement& element);
// The document: head comments, the root and foot comments, separated by spaces.
std::string DumpXmlDocument(const XMLClass& document);

// Whether two trees have the same names, attributes (in order), values and structure, comments
// included; `why` receives the first difference.
bool XmlTreesEqual(const XMLElement& a, const XMLElement& b, std::string* why = nullptr);
bool XmlDocumentsEqual(const XMLClass& a, const XMLClass& b, std::string* why = nullptr);

}  // namespace tvk::test
