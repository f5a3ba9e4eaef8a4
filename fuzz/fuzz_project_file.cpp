// The ".harv" reader: any bytes either open as a project or are refused with a
// ProjectFileError. An opened project saves and reopens to the same text, and every
// element of it is one the validator accepts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "workspace/doc/project_file.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/doc/validator.hpp"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz_project_file: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The repair and normalisation passes, as the program installs them when it starts.
  harv::installDocumentPasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  harv::ParsedProject parsed;
  try {
    parsed = harv::parseProject(text);
  } catch (const harv::ProjectFileError&) {
    return 0;  // refused with a message for the user
  } catch (const std::exception& e) {
    fail("parseProject threw something other than ProjectFileError", e.what());
  }

  // With repair installed, whatever survives opening is a valid element.
  for (const harv::JsonPtr& element : parsed.project.elements()) {
    const auto problems = harv::validateElement(*element);
    if (!problems.empty()) fail("an opened project holds an invalid element", problems.front());
  }

  // Saving and reopening gives the same file.
  const std::string saved = harv::serializeProject(parsed.project);
  std::string again;
  try {
    again = harv::serializeProject(harv::parseProject(saved).project);
  } catch (const std::exception& e) {
    fail("a saved project does not open again", std::string(e.what()) + "\n" + saved);
  }
  if (again != saved) fail("save, open, save changes the text", saved + "\n----\n" + again);
  return 0;
}
