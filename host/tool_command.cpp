/*
 * Runs one tool from the command line: it sorts the words, opens the project, sends a single
 * tools/call request to the tool server inside this process and prints the reply. Wrong usage is
 * found before the data folder, Host or Workspace is touched and gives status 2. A project that
 * does not open, an error reply or a picture that cannot be written gives 1. Content blocks other
 * than text are taken as base64 pictures.
 */
#include "host/tool_command.hpp"

#include <QByteArray>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/data_folder.hpp"
#include "host/host.hpp"
#include "host/path_text.hpp"
#include "workspace/doc/json_text.hpp"
#include "workspace/tools/app_server.hpp"
#include "workspace/tools/workspace.hpp"

namespace harv::host {
namespace {

// Returns the exit status so that the caller can report and leave in one statement.
int usage(const char* problem) {
  std::fprintf(stderr,
               "harvelo tool: %s\nUsage: harvelo tool NAME 'JSON' --project FILE.harv|new|sample [--images DIR]\n",
               problem);
  return 2;
}

}  // namespace

int runToolCommand(const std::vector<std::string>& args, const std::string& version) {
  std::string name, json = "{}", project, images;
  std::vector<std::string> plain;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--project" || args[i] == "--images") {
      if (i + 1 >= args.size()) return usage(("give a value after " + args[i]).c_str());
      // The next word is taken as the value whatever it looks like, and the index moves past it so
      // that it does not count as a plain word. If an option is repeated, the last value wins.
      std::string& value = args[i] == "--project" ? project : images;
      value = args[i + 1];
      ++i;
    } else {
      plain.push_back(args[i]);
    }
  }
  if (plain.empty()) return usage("give the name of a tool");
  // Unquoted, {"kind": "wall"} is split by the shell at the space, which makes three words with
  // the tool name.
  if (plain.size() > 2) return usage("too many words: put the arguments in one quoted JSON text");
  name = plain[0];
  if (plain.size() == 2) json = plain[1];
  if (project.empty()) return usage("give --project with a .harv file, new or sample");
  // Without a second word this parses the default "{}", so a tool that takes no arguments passes
  // the check.
  Json arguments = parseOutsideJson(json);
  if (arguments.is_discarded() || !arguments.is_object())
    return usage("the arguments must be one JSON object, e.g. '{\"kind\": \"wall\"}'");

  const std::filesystem::path dataFolder = dataFolderPath();
  createDataFolder(dataFolder);
  Host host({dataFolder, std::nullopt, version});
  Workspace workspace(host, {Workspace::Front::Command, dataFolder});
  // A file project is edited in place (backed up before the first change); a relative path
  // is taken from the working folder.
  std::string target = project;
  // "new" and "sample" are keywords, not paths. A file with such a name can be given as "./new",
  // which becomes a full path here.
  if (target != "new" && target != "sample") target = textFromPath(normalPath(pathFromText(target)));
  ProjectSession& session = workspace.tools().session;
  try {
    session.open(target);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "harvelo tool: %s\n", e.what());
    return 1;
  }
  const Json reply = workspace.tools().server.handleMessage(Json{{"jsonrpc", "2.0"},
                                               {"id", 1},
                                               {"method", "tools/call"},
                                               {"params", {{"name", name}, {"arguments", arguments}}}});
  // An "error" member means that the request itself failed. A tool that ran and failed answers
  // with a result instead, whose "isError" sets the exit status at the end after its text has been
  // printed.
  if (reply.contains("error")) {
    std::fprintf(stderr, "harvelo tool: %s\n", reply["error"].value("message", "failed").c_str());
    return 1;
  }
  const Json& result = reply["result"];
  int pictures = 0;
  for (const Json& block : result["content"]) {
    if (block.value("type", "") == "text") {
      std::printf("%s\n", block.value("text", "").c_str());
      continue;
    }
    // Counted from 1 and also when nothing is written; two pictures of a tool called "view" become
    // "view-1.png" and "view-2.png".
    ++pictures;
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(block.value("data", "")));
    const std::string bytes = decoded.toStdString();
    if (images.empty()) {
      std::printf("(picture %d: %zu bytes of PNG; give --images DIR to write it)\n", pictures, bytes.size());
      continue;
    }
    const std::filesystem::path folder = normalPath(pathFromText(images));
    std::error_code ec;
    // The error code is not looked at: if the folder is missing, the stream fails to open and the
    // test after the write reports it.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / (name + "-" + std::to_string(pictures) + ".png");
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out) {
      std::fprintf(stderr, "harvelo tool: could not write %s\n", textFromPath(file).c_str());
      return 1;
    }
    std::printf("Picture: %s\n", textFromPath(file).c_str());
  }
  return result.value("isError", false) ? 1 : 0;
}

}  // namespace harv::host
