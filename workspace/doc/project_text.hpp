#pragma once
// The project file's text read and written part by part, for large projects: the checked
// reading into a Project in time linear in the text, and the element texts kept between
// reading and writing. Defined in project_file.cpp beside the rest of the file's text form.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// The text of elements as a file holds them, kept by element value, so that writing a project
// again formats only the elements made since it was last written or read (an edit of a large
// project saved at once, as in file mode). Each text holds its value weakly: it never outlives
// it, nor stands for a later value at the same address. A write keeps only the texts it used;
// reading a file keeps those of the elements it has in the written form.
class ElementTexts {
 public:
  // serializeProject's text.
  std::string serialize(const Project& project);
  // Takes the texts of elements just read, in place of all kept so far.
  void fill(std::vector<std::pair<JsonPtr, std::string>> texts);
  std::size_t size();

 private:
  struct Text {
    std::weak_ptr<const Json> owner;
    std::string text;
  };
  void append(std::string& out, const JsonPtr& element);

  std::mutex mutex_;
  std::unordered_map<const Json*, Text> kept_, used_;
};

// The texts shared by the program's openings (parseProject) and its saves through ProjectFiles.
ElementTexts& savedElementTexts();

// checkProjectText's checks, read into a Project; `texts`, when given, takes the text of the
// elements the file has in the written form. Throws ProjectFileError.
Project readProjectText(std::string_view text, ElementTexts* texts = nullptr);

}  // namespace harv
