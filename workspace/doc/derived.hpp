#pragma once
// Derived updates: the fixed list of updates that keep dependent data in step with the model
// after every change (attached grid axes, floor finishes, frame heights, ... automatic
// markers and dimensions, attached MEP runs). Each update is a named slot; the Parts that own
// an update fill its slot at start-up, so the store never needs editing to gain one.
//
// Updates read the whole model only through a ModelIndex that the store keeps up to date
// element by element, so an edit costs in proportion to what it changes.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// What derived updates need to know about all elements at once, updated per element.
class ModelIndex {
 public:
  // Plan extent of walls, slabs and roofs.
  struct Extent {
    double x0, y0, x1, y1;
  };
  // The walls seen along a unit direction d and its left perpendicular e: the extent of
  // their ends along d and e, and the positions along d of the midpoints of the walls that
  // run across d (ends within 50 mm of each other along d).
  struct WallsAlong {
    double dMin, dMax, eMin, eMax;
    const std::multiset<double>* across;
  };

  ModelIndex() = default;
  explicit ModelIndex(const Project& project) { rebuild(project); }

  void rebuild(const Project& project);
  // Re-reads the element `id` of `project` (forgets it when absent).
  void update(const Project& project, std::string_view id);

  std::size_t count(std::string_view kind) const;
  // Ids of the elements of a kind, sorted.
  const std::set<std::string>& idsOfKind(std::string_view kind) const;
  // Ids of the doors and windows whose `wall` is this id.
  const std::set<std::string>& openingsOf(std::string_view wall) const;
  std::optional<Extent> planExtent() const;
  // Empty when there are no walls or d is not a unit vector. The result is cached for the
  // last direction asked and kept up to date as walls change.
  std::optional<WallsAlong> wallsAlong(Point d) const;

 private:
  struct Entry {
    std::string kind;
    std::optional<Extent> extent;  // walls, slabs, roofs
    std::optional<std::pair<Point, Point>> wall;
    std::string host;  // the wall of a door or window
  };
  struct AlongCache {
    bool valid = false;
    Point d;
    std::multiset<double> dEnds, eEnds, across;
  };

  void add(const std::string& id, const Entry& e);
  void drop(const std::string& id, const Entry& e);
  void alongAdd(const std::pair<Point, Point>& wall) const;
  void alongDrop(const std::pair<Point, Point>& wall) const;

  std::unordered_map<std::string, Entry> entries_;
  std::unordered_map<std::string, std::set<std::string>> byKind_;
  std::unordered_map<std::string, std::set<std::string>> openings_;
  std::multiset<double> x0_, y0_, x1_, y1_;
  mutable AlongCache along_;
};

// What a derived update works on: the draft of the change and the index, brought up to date
// with the draft's writes whenever it is asked for.
class DerivedContext {
 public:
  DerivedContext(Draft& draft, ModelIndex& index) : draft(draft), index_(index) {}

  Draft& draft;
  const ModelIndex& index() {
    sync();
    return index_;
  }
  // Reads every element the draft wrote since the last call into the index.
  void sync();
  // Puts the index back to `project` for every element the draft wrote (a failed change).
  void restore(const Project& project);

 private:
  friend class DerivedUpdates;
  ModelIndex& index_;
  std::size_t seen_ = 0;
};

using DerivedUpdate = std::function<void(DerivedContext&)>;

class DerivedUpdates {
 public:
  DerivedUpdates();

  // The slot names in their fixed order: "gridAxes", "floorFinish", "frameHeights",
  // "foundationPassages", "porches", "terrainGrading", "terrainRoads", "areaTops",
  // "autoMarkers", "autoDimensions", "mepRuns".
  static const std::vector<std::string>& slots();

  // Fills a slot (replacing what was there). Throws std::invalid_argument for an unknown slot.
  void fill(std::string_view slot, DerivedUpdate update);
  void clear(std::string_view slot);
  bool filled(std::string_view slot) const;

  // Runs every filled slot in order, or only the named ones (still in the fixed order). A slot
  // that throws loses only its own changes and is logged once ("derived update {slot}
  // failed; skipped"); under tests the error is thrown.
  void run(DerivedContext& ctx) const;
  void run(DerivedContext& ctx, std::initializer_list<std::string_view> only) const;

  // The layout book's follow-up of every change, set by the layout book; empty until then.
  void setLayoutBook(DerivedUpdate update) { layoutBook_ = std::move(update); }
  const DerivedUpdate& layoutBook() const { return layoutBook_; }
  // Runs it, guarded like a slot.
  void runLayoutBook(DerivedContext& ctx) const {
    if (layoutBook_) runSlot("layoutBook", layoutBook_, ctx);
  }

 private:
  void runSlot(const std::string& slot, const DerivedUpdate& update, DerivedContext& ctx) const;

  std::map<std::string, DerivedUpdate, std::less<>> filled_;
  DerivedUpdate layoutBook_;
};

// The program's derived updates: "gridAxes" and "autoMarkers" are filled from the start.
DerivedUpdates& derivedUpdates();

// ---- the updates built here ----

// Grid axes with `attach` follow their wall or beam (midpoint of its reference line) or
// column (centre), positions rounded to 1e-6 mm; a link to an element that is gone or no
// longer a wall, beam or column is dropped.
void followAttachedAxes(DerivedContext& ctx);
// The automatic elevation markers "mk-S", "mk-N", "mk-E", "mk-W" and the automatic section
// marker "mk-auto-sec": made once, then refitted while the user has not moved them.
void autoElevationMarkers(DerivedContext& ctx);
void autoSectionMarkers(DerivedContext& ctx);

}  // namespace harv
