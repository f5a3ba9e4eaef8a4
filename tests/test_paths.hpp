#pragma once
// Where the tests find the source tree (fixtures) and the built program. Compiled once per
// build folder from a generated source, so the test sources themselves carry no absolute path.
#include <string>

namespace harv::test {

// The source folder, without a final slash.
const char* sourceDir();
// A file below the source folder: sourcePath("tests/fixtures/x.harv").
inline std::string sourcePath(const std::string& relative) { return std::string(sourceDir()) + "/" + relative; }
// The harvelo program of this build; empty when the build has none.
const char* harveloBinary();

}  // namespace harv::test
