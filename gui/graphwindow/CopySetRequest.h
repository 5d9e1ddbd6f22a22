#pragma once

#include <functional>
#include <string>

// The graph window's "save as" asks the program for its copy-set dialog through this hook: the
// main window installs the handler, the graph window passes its data set's set file.
namespace CopySetRequest {

// Installs the handler (an empty one removes it).
void setHandler(std::function<void(const std::string& setFile)> handler);
// Calls the handler, if any, with the set file's full path.
void request(const std::string& setFile);

} // namespace CopySetRequest
