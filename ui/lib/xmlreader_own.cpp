// readXml where no expat is packaged (the MinGW cross-build): our own reader.
#include "xmlreader.h"

namespace VSTGUI {

bool readXml(const char* data, size_t size, XmlHandler& handler) { return readXmlSimple(data, size, handler); }

} // namespace VSTGUI
