#pragma once
// What the UI description loader needs of an XML parser: elements with their
// attributes, in document order. Two readers sit behind it: expat where it
// is packaged (Linux), and our own small reader (Windows, where no expat is
// packaged for MinGW). Both refuse a DOCTYPE.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace VSTGUI {

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

class XmlHandler {
public:
    // Answering false stops the reading; the read then fails.
    virtual bool startElement(const std::string& name, const XmlAttributes& attributes) = 0;
    virtual void endElement() = 0;

protected:
    ~XmlHandler() = default;
};

// Reads a whole document with the platform's reader. False when it is not
// well-formed, declares a document type, or the handler stopped it.
bool readXml(const char* data, size_t size, XmlHandler& handler);

// Our own reader, for the subset a UI description uses: the XML declaration
// and other processing instructions, comments, CDATA, elements, attributes
// in single or double quotes, the five predefined entities and character
// references. Text content is checked but not reported. Available on every
// platform so that it is tested where expat is the reference.
bool readXmlSimple(const char* data, size_t size, XmlHandler& handler);

} // namespace VSTGUI
