// Writes a project of N walls (bench/large_plan.hpp) to FILE, for the timings of the program
// itself on large files: project_file_maker N FILE
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/large_plan.hpp"
#include "workspace/doc/project_file.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: project_file_maker N FILE\n");
    return 2;
  }
  const int n = std::atoi(argv[1]);
  std::ofstream out(argv[2], std::ios::binary);
  out << harv::serializeProject(harv::bench::wallRows(n));
  return out ? 0 : 1;
}
