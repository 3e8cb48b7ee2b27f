// The expat reader behind readXml (Linux).
#include "xmlreader.h"

#include <expat.h>

#include <climits>

namespace VSTGUI {

namespace {

// Every callback reaches this state through expat's user data. Once failed is set, later callbacks
// do nothing.
struct ExpatState {
    XML_Parser parser {nullptr};
    XmlHandler* handler {nullptr};
    bool failed {false};

    void fail() {
        failed = true;
        // XML_FALSE makes the stop final rather than resumable, so XML_Parse returns an error.
        XML_StopParser(parser, XML_FALSE);
    }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& s = *static_cast<ExpatState*>(data);
    if (s.failed)
        return;
    XmlAttributes list;
    // Expat passes attributes as a null-terminated array of name and value pairs.
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
        list.emplace_back(attributes[i], attributes[i + 1]);
    if (!s.handler->startElement(name, list))
        s.fail();
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    auto& s = *static_cast<ExpatState*>(data);
    // After a failure, end events are dropped as well.
    if (!s.failed)
        s.handler->endElement();
}

// Entities could expand without bound: a description has no business
// declaring a document type.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<ExpatState*>(data)->fail();
}

} // namespace

bool readXml(const char* data, size_t size, XmlHandler& handler) {
    // XML_Parse takes an int length, hence the INT_MAX cap; null or empty input fails at once.
    if (!data || size == 0 || size > static_cast<size_t>(INT_MAX))
        return false;
    ExpatState state;
    state.handler = &handler;
    state.parser = XML_ParserCreate(nullptr);
    if (!state.parser)
        return false;
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, onStart, onEnd);
    XML_SetStartDoctypeDeclHandler(state.parser, onDoctype);
    // The whole buffer goes in a single call, marked as final.
    const XML_Status status = XML_Parse(state.parser, data, static_cast<int>(size), XML_TRUE);
    XML_ParserFree(state.parser);
    // Success needs expat to accept the document and no callback to have failed.
    return status == XML_STATUS_OK && !state.failed;
}

} // namespace VSTGUI
