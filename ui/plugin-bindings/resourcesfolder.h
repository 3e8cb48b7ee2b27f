#pragma once
// Where the editor finds its UI description and bitmaps: the bundle's
// "Resources" folder, found from the module's own file
// (.../Contents/x86_64-linux/NAME.so gives .../Contents/Resources, and so
// does .../Contents/x86_64-win/NAME.vst3; paths use forward slashes).

#include <string>

namespace VSTGUI {

// The folder, found on first use (or at module entry) unless set.
std::string getResourcesFolder();
// Overrides the folder (tests and tools); an empty path returns to the
// module's own.
void setResourcesFolder(const std::string& path);
// The Resources folder of the bundle that holds modulePath, or the
// module's own folder when the module does not lie in a bundle.
std::string resourcesFolderForModule(const std::string& modulePath);

} // namespace VSTGUI
