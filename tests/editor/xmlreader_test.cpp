// The XML readers behind the UI description loader: our own (the Windows
// build's) must accept and refuse what expat does for the subset a
// description uses, and report the same elements and attributes. On Linux
// each case runs through both readers; on Windows readXml is ours.
#include "ui/lib/xmlreader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace VSTGUI;

namespace qz::testing {
namespace {

// Writes the events as text: "<name a=v ...>" for a start, "/" for an end.
class Recorder final : public XmlHandler {
public:
    // A self-closing element reports both a start and an end, so "<b/>" records "<b>/".
    std::string events;
    int stopAt = -1; // refuse the element with this index
    // count_ advances on every start, including the refused one. Returning false asks the reader
    // to stop.
    bool startElement(const std::string& name, const XmlAttributes& attributes) override {
        if (count_++ == stopAt)
            return false;
        events += "<" + name;
        for (const auto& [key, value] : attributes)
            events += " " + key + "=" + value;
        events += ">";
        return true;
    }
    void endElement() override { events += "/"; }

private:
    int count_ = 0;
};

struct XmlCase {
    const char* name;
    // A std::string lets the nulCharacter row carry its embedded zero byte with an explicit length
    // of 8. A plain C string would end at that byte.
    std::string text;
    bool accepted;
    // Left empty, and never compared, for refused text.
    std::string events; // when accepted
};

// Makes gtest name a failing case by its name rather than printing the raw text, which holds
// control and invalid UTF-8 bytes.
void PrintTo(const XmlCase& c, std::ostream* out) { *out << c.name; }

class XmlReaders : public ::testing::TestWithParam<XmlCase> {};

// Both readers get the same bytes and length, so no terminating zero is needed. Events are
// compared only on acceptance, since a refused read may report some elements before failing.
TEST_P(XmlReaders, OurReaderAgreesWithThePlatformReader) {
    const XmlCase& c = GetParam();
    Recorder ours;
    EXPECT_EQ(readXmlSimple(c.text.data(), c.text.size(), ours), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(ours.events, c.events);
    }
    // A fresh Recorder, so the first read's events and count_ do not carry over.
    Recorder platform;
    EXPECT_EQ(readXml(c.text.data(), c.text.size(), platform), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(platform.events, c.events);
    }
}

// In the accepted rows, tabs and line breaks in values become spaces and references decode to
// UTF-8. Text, CDATA, comments and processing instructions yield no events. Any DOCTYPE is
// refused, entity declarations included.
INSTANTIATE_TEST_SUITE_P(
    Subset, XmlReaders,
    ::testing::Values(
        XmlCase {"elementsAndAttributes", "<a x=\"1\" y='two'><b/><c z=\"\"></c></a>", true,
                 "<a x=1 y=two><b>/<c z=>//"},
        XmlCase {"declarationCommentsAndBom",
                 "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- head -->\n<a><!-- in --><b/></a>\n<!-- tail -->\n",
                 true, "<a><b>//"},
        XmlCase {"fullDeclaration", "<?xml version='1.0' encoding='utf-8' standalone=\"yes\" ?><a/>", true, "<a>/"},
        XmlCase {"declarationWithoutVersion", "<?xml encoding=\"UTF-8\"?><a/>", false, ""},
        XmlCase {"declarationOutOfOrder", "<?xml version=\"1.0\" standalone=\"no\" encoding=\"UTF-8\"?><a/>", false, ""},
        XmlCase {"declarationUnknownPart", "<?xml version=\"1.0\" colour=\"red\"?><a/>", false, ""},
        XmlCase {"predefinedEntities", "<a t=\"&amp;&lt;&gt;&quot;&apos;\"/>", true, "<a t=&<>\"'>/"},
        XmlCase {"characterReferences", "<a t=\"&#65;&#x42;&#xe9;&#x20AC;\"/>", true, "<a t=AB\xC3\xA9\xE2\x82\xAC>/"},
        XmlCase {"blanksInValuesBecomeSpaces", "<a t=\"x\ty\r\nz\nw\"/>", true, "<a t=x y z w>/"},
        XmlCase {"spacesAroundEquals", "<a  t = \"1\"\n u=\"2\" />", true, "<a t=1 u=2>/"},
        XmlCase {"textAndCdataAreSkipped", "<a>some &amp; text<![CDATA[<not/> an element]]><b/>more</a>", true,
                 "<a><b>//"},
        XmlCase {"processingInstructionInside", "<a><?tool data?><b/></a>", true, "<a><b>//"},
        XmlCase {"utf8Names", "<\xC3\xA9l \xC3\xA0=\"\xE2\x82\xAC\"/>", true, "<\xC3\xA9l \xC3\xA0=\xE2\x82\xAC>/"},
        XmlCase {"empty", "", false, ""},
        XmlCase {"onlyBlanks", "  \n", false, ""},
        XmlCase {"doctype", "<!DOCTYPE a><a/>", false, ""},
        XmlCase {"entityBomb",
                 "<!DOCTYPE x [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><x t=\"&b;\"/>", false, ""},
        XmlCase {"undeclaredEntity", "<a t=\"&nbsp;\"/>", false, ""},
        XmlCase {"bareAmpersand", "<a t=\"a & b\"/>", false, ""},
        XmlCase {"lessThanInValue", "<a t=\"a < b\"/>", false, ""},
        XmlCase {"unquotedValue", "<a t=1/>", false, ""},
        XmlCase {"duplicateAttribute", "<a t=\"1\" t=\"2\"/>", false, ""},
        XmlCase {"attributesWithoutBlank", "<a t=\"1\"u=\"2\"/>", false, ""},
        XmlCase {"mismatchedEnd", "<a><b></a></b>", false, ""},
        XmlCase {"unclosed", "<a><b/>", false, ""},
        XmlCase {"twoRoots", "<a/><b/>", false, ""},
        XmlCase {"textOutsideRoot", "<a/>x", false, ""},
        XmlCase {"textBeforeRoot", "x<a/>", false, ""},
        XmlCase {"doubleHyphenInComment", "<a><!-- a -- b --></a>", false, ""},
        XmlCase {"unterminatedComment", "<a><!-- a </a>", false, ""},
        XmlCase {"declarationNotFirst", "<a/><?xml version=\"1.0\"?>", false, ""},
        XmlCase {"controlCharacter", std::string("<a t=\"\x01\"/>"), false, ""},
        XmlCase {"nulCharacter", std::string("<a>\0</a>", 8), false, ""},
        XmlCase {"malformedUtf8", "<a t=\"\xC3\x28\"/>", false, ""},
        XmlCase {"overlongUtf8", "<a t=\"\xC0\xAF\"/>", false, ""},
        XmlCase {"referenceToNul", "<a t=\"&#0;\"/>", false, ""},
        XmlCase {"referenceToSurrogate", "<a t=\"&#xD800;\"/>", false, ""},
        XmlCase {"referenceTooLarge", "<a t=\"&#x110000;\"/>", false, ""},
        XmlCase {"nameStartingWithDigit", "<1a/>", false, ""},
        XmlCase {"cdataEndInText", "<a>]]></a>", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// stopAt 1 refuses b, the second start. Both readers then return false, having recorded only "<a>"
// and no end for a.
TEST(XmlReader, AHandlerThatRefusesStopsTheRead) {
    const std::string text = "<a><b/><c/></a>";
    Recorder ours;
    ours.stopAt = 1;
    EXPECT_FALSE(readXmlSimple(text.data(), text.size(), ours));
    EXPECT_EQ(ours.events, "<a>");
    Recorder platform;
    platform.stopAt = 1;
    EXPECT_FALSE(readXml(text.data(), text.size(), platform));
    EXPECT_EQ(platform.events, "<a>");
}

// Only readXmlSimple is run at this depth of 200000 nested elements.
TEST(XmlReader, DeepNestingNeedsNoRecursion) {
    std::string text;
    const int depth = 200000;
    for (int i = 0; i < depth; ++i)
        text += "<v>";
    for (int i = 0; i < depth; ++i)
        text += "</v>";
    Recorder ours;
    EXPECT_TRUE(readXmlSimple(text.data(), text.size(), ours));
    // Each element records "<v>" and then "/", four characters, so the total is 800000.
    EXPECT_EQ(ours.events.size(), static_cast<size_t>(depth) * 4);
}

} // namespace
} // namespace qz::testing
