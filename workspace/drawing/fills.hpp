#pragma once
// Fills: a background colour and families of parallel hatch lines, read from the project's
// `fills` records {id, name, background, families: [{angle, spacing, offset, dash}],
// symbol, modelScale}.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

struct HatchFamily {
  double angle = 0;          // degrees counter-clockwise in the model
  double spacing = 0;        // paper mm (model mm for a model-scale fill)
  double offset = 0;         // same unit as spacing
  std::vector<double> dash;  // same unit; empty = solid
};

struct Fill {
  std::string id;
  std::string name;
  std::string background;  // colour; empty = none
  std::vector<HatchFamily> families;
  bool insulation = false;  // symbol "insulation": drawn as waves along the poly's bands
  bool modelScale = false;  // spacing, offset and dashes in model mm
};

// A fill record read leniently: missing or mistyped fields take their defaults.
Fill fillFromJson(const Json& record);

// The fills of a project by id.
class FillTable {
 public:
  FillTable() = default;
  // From a list of fill records (the project's `fills`).
  explicit FillTable(const Json& fills);
  explicit FillTable(const Project& project) : FillTable(project.get("fills")) {}
  // The fill with this id, or nullptr.
  const Fill* find(std::string_view id) const;
  void add(Fill f);

 private:
  std::unordered_map<std::string, Fill> fills_;
};

// The fill of a project with this id.
std::optional<Fill> findFill(const Project& project, std::string_view id);

}  // namespace harv
