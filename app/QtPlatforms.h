#pragma once

#include <string>
#include <vector>

namespace spiketrace {

// The names of the platforms Qt can start, in lower case and in order: the
// keys of the platform plugins in Qt's plugin folders, read from the
// plugins' metadata without loading them, as Qt finds them.
std::vector<std::string> QtPlatforms();

}  // namespace spiketrace
