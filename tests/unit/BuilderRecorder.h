// BuilderRecorder.h — a test-only document builder that records the calls it receives, until
// the real builder is part of the library.
#pragma once

#include <string>
#include <vector>

// The calls since the last clear: "new", "setStyle 11", "T:text" (characters in a row are one
// entry), "beginAnchor(href,name)" with "-" for a null argument, and so on.
std::vector<std::string> &BuilderCalls();
// The calls joined with " | ".
std::string BuilderTrace();
void BuilderClear();
