/*
 * Builds repeatable XML texts for the tests and turns parsed trees into something they can check.
 * The two makers only append to a string, with a seeded generator choosing the variable parts of a
 * template document. The dump and compare functions walk a parsed tree through its first/next
 * links, recursing into child elements, so their call depth follows the document's nesting. Both
 * treat an element without a name as a comment, and both take a document as its head comments, its
 * root and its foot comments, in that order.
 */
#include "support/XmlFixtures.h"

#include <cstdio>
#include <cstring>

#include "files/XMLClass.h"

namespace tvk::test {

namespace {

// A small deterministic generator (numerical recipes LCG), enough to vary the fixture.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : m_state(seed) {}
    uint32_t Next()
    {
        // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same sequence on every
        // platform.
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after very short cycles. Dropping eight of them
        // matters because Below takes a remainder, and Below(2) would otherwise simply alternate.
        return m_state >> 8;
    }
    // Gives 0 to n - 1; n must not be 0.
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t m_state;
};

// AppendActor draws indices with the literal bounds 6 for this table and 8 for kWords, so a
// changed table needs its bound changed too.
const char* const kPlatforms[] = {"all", "pc", "nextgen", "pc wii", "ps2", "xbox360 ps3"};
const char* const kWords[] = {"careful", "slow", "heavy", "armoured", "swift", "loud", "quiet", "old"};

// Appends one actor piece by piece through a 512-byte buffer. A piece that outgrew it would be cut
// by snprintf and leave the XML malformed.
void AppendActor(std::string& out, Lcg& rnd, uint32_t index)
{
    char line[512];
    // Health runs from 50.0 to 149.9. The speed is in single quotes while its neighbours use
    // double ones, so the parser meets both forms.
    std::snprintf(line, sizeof line,
                  "\t<actor name=\"soldier_%05u\" health=\"%u.%u\" speed='%u.25' team=\"%u\" flags=\"(FRIENDLY %s)\">\n",
                  index, 50 + rnd.Below(100), rnd.Below(10), 1 + rnd.Below(6), rnd.Below(4),
                  rnd.Below(2) ? "AGGRESSIVE" : "PASSIVE");
    out += line;
    // The range's first number is 0 to 4 and its second 5 to 9, so the pair is always ascending.
    std::snprintf(line, sizeof line,
                  "\t\t<mixer pinpos=\"%s\" hybrid_animable=\"false\">\n"
                  "\t\t\t<aiming_bone name=\"Bip01 Spine%u\"/>\n"
                  "\t\t\t<ik pelvis_error_change_speed=\"%u.5\" range=\"%u;%u\"/>\n"
                  "\t\t</mixer>\n",
                  rnd.Below(2) ? "true" : "false", rnd.Below(3), rnd.Below(9), rnd.Below(5), 5 + rnd.Below(5));
    out += line;
    std::snprintf(line, sizeof line, "\t\t<description>A %s and %s soldier of squad %u.</description>\n",
                  kWords[rnd.Below(8)], kWords[rnd.Below(8)], rnd.Below(100));
    out += line;
    out += "\t\t<sounds>\n";
    uint32_t resources = 1 + rnd.Below(4);
    for (uint32_t r = 0; r < resources; ++r) {
        std::snprintf(line, sizeof line,
                      "\t\t\t<resource path=\"sounds\\actors\\step_%05u_%u.wav\" platform=\"%s\"/>\n", index, r,
                      kPlatforms[rnd.Below(6)]);
        out += line;
    }
    out += "\t\t</sounds>\n";
    if (rnd.Below(4) == 0) out += "\t\t<!-- tuned by hand, keep in sync with the level scripts -->\n";
    out += "\t</actor>\n";
}

// A missing name or value prints as empty text, so a dump cannot tell null from "", whereas
// XmlTreesEqual can.
void DumpAttributes(std::string& out, const XMLElement& element)
{
    // Without attributes not even the parentheses are written.
    if (!element.GetFirstAttribute()) return;
    out += '(';
    for (const XMLAttribute* a = element.GetFirstAttribute(); a; a = a->GetNextAttribute()) {
        if (a != element.GetFirstAttribute()) out += ' ';
        out += a->GetName() ? a->GetName() : "";
        out += "=\"";
        out += a->GetValue() ? a->GetValue() : "";
        out += '"';
    }
    out += ')';
}

bool SameText(const char* a, const char* b)
{
    // With a null on either side the texts match only if both are null; null and "" count as
    // different.
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

// Null stays unquoted, which keeps it apart from the text "null" in a message.
std::string Quote(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

}  // namespace

std::string MakeTemplateDocument(size_t bytes, uint32_t seed)
{
    Lcg rnd(seed);
    std::string out = "<?xml version='1.0' encoding='utf-8'?>\n<!-- actor templates -->\n<parameters>\n";
    out.reserve(bytes + 1024);
    // The size is tested before each actor, so the last one may carry the text past `bytes`; the
    // extra 1024 reserved leave room for that and the closing lines. A size no larger than the
    // header gives a root without actors.
    for (uint32_t index = 0; out.size() < bytes; ++index) AppendActor(out, rnd, index);
    out += "</parameters>\n<!-- end of templates -->\n";
    return out;
}

std::string MakeDeepDocument(int depth)
{
    std::string out = "<?xml version=\"1.0\"?>\n";
    // Counting from 0 through `depth` writes one element more than `depth`: 2 gives three opening
    // and three closing tags.
    for (int level = 0; level <= depth; ++level) out += "<e>";
    for (int level = 0; level <= depth; ++level) out += "</e>";
    return out;
}

// For example, an element a with attribute x of 1, text t and an empty child b gives
// a(x="1"){t}[b].
std::string DumpXml(const XMLElement& element)
{
    std::string out;
    if (!element.GetName()) {
        out += "<!--";
        out += element.GetValue() ? element.GetValue() : "";
        out += "-->";
        return out;
    }
    out += element.GetName();
    DumpAttributes(out, element);
    // An empty but present value still prints {}, while a null one prints nothing.
    if (element.GetValue()) {
        out += '{';
        out += element.GetValue();
        out += '}';
    }
    if (element.GetFirstElement()) {
        out += '[';
        for (const XMLElement* child = element.GetFirstElement(); child; child = child->GetNextElement()) {
            if (child != element.GetFirstElement()) out += ' ';
            out += DumpXml(*child);
        }
        out += ']';
    }
    return out;
}

std::string DumpXmlDocument(const XMLClass& document)
{
    std::string out;
    for (const XMLElement* c = document.GetFirstHeadComment(); c; c = c->GetNextElement()) out += DumpXml(*c) + " ";
    out += DumpXml(document);
    for (const XMLElement* c = document.GetFirstFootComment(); c; c = c->GetNextElement()) out += " " + DumpXml(*c);
    return out;
}

bool XmlTreesEqual(const XMLElement& a, const XMLElement& b, std::string* why)
{
    // Writes `why` only on a mismatch and returns false, so callers can return its result
    // directly. The element named is the one from `a`.
    auto differ = [&](const std::string& what) {
        if (why) *why = what + " differs at element " + Quote(a.GetName());
        return false;
    };
    if (!SameText(a.GetName(), b.GetName())) return differ("name " + Quote(a.GetName()) + " vs " + Quote(b.GetName()));
    if (!SameText(a.GetValue(), b.GetValue())) return differ("value " + Quote(a.GetValue()) + " vs " + Quote(b.GetValue()));
    const XMLAttribute* x = a.GetFirstAttribute();
    const XMLAttribute* y = b.GetFirstAttribute();
    for (; x && y; x = x->GetNextAttribute(), y = y->GetNextAttribute())
        if (!SameText(x->GetName(), y->GetName()) || !SameText(x->GetValue(), y->GetValue()))
            return differ("attribute " + Quote(x->GetName()) + "=" + Quote(x->GetValue()));
    // The loop stops when either list ends; a pointer still set means that the other list was
    // shorter.
    if (x || y) return differ("attribute count");
    const XMLElement* c = a.GetFirstElement();
    const XMLElement* d = b.GetFirstElement();
    // The nested call has already described the difference, so it is passed up without overwriting
    // `why`.
    for (; c && d; c = c->GetNextElement(), d = d->GetNextElement())
        if (!XmlTreesEqual(*c, *d, why)) return false;
    if (c || d) return differ("child count");
    return true;
}

bool XmlDocumentsEqual(const XMLClass& a, const XMLClass& b, std::string* why)
{
    auto compareList = [&](const XMLElement* x, const XMLElement* y, const char* what) {
        for (; x && y; x = x->GetNextElement(), y = y->GetNextElement())
            if (!XmlTreesEqual(*x, *y, why)) return false;
        if (x || y) {
            if (why) *why = std::string(what) + " count differs";
            return false;
        }
        return true;
    };
    // The && stops at the first part that differs, so `why` keeps that part's message.
    return compareList(a.GetFirstHeadComment(), b.GetFirstHeadComment(), "head comment") &&
           XmlTreesEqual(a, b, why) &&
           compareList(a.GetFirstFootComment(), b.GetFirstFootComment(), "foot comment");
}

}  // namespace tvk::test
