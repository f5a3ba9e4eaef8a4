#pragma once
// Derived updates: the fixed list of updates that keep dependent data in step with the model
// after every change (attached grid axes, floor finishes, frame heights, ... automatic
// markers and dimensions, attached MEP runs). Each update is a named slot; the Parts that own
// an update fill its slot at start-up, so the store never needs editing to gain one.
//
// Updates read the whole model only through a ModelIndex that the store keeps up to date
// element by element, so an edit costs in proportion to what it changes. The index knows no
// kind: what it keeps of an element (extent, host, reference line) it asks the features.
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
#include "workspace/doc/features.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// What derived updates need to know about all elements at once, updated per element.
class ModelIndex {
 public:
  // Plan extent of the elements whose features give one (walls, slabs, roofs).
  using Extent = PlanExtent;
  // The reference lines seen along a unit direction d and its left perpendicular e: the
  // extent of their ends along d and e, and the positions along d of the midpoints of the
  // lines that run across d (ends within 50 mm of each other along d).
  struct LinesAlong {
    double dMin, dMax, eMin, eMax;
    const std::multiset<double>* across;
  };

  // The features asked are `registry`'s (default: the program's).
  explicit ModelIndex(const FeatureRegistry* registry = nullptr) : registry_(registry) {}
  explicit ModelIndex(const Project& project, const FeatureRegistry* registry = nullptr)
      : registry_(registry) {
    rebuild(project);
  }
  // Asks `registry` from the next update on (the store's own registry).
  void setFeatures(const FeatureRegistry* registry);

  void rebuild(const Project& project);
  // Re-reads the element `id` of `project` (forgets it when absent).
  void update(const Project& project, std::string_view id);

  std::size_t count(std::string_view kind) const;
  // Ids of the elements of a kind, sorted.
  const std::set<std::string>& idsOfKind(std::string_view kind) const;
  // Ids of the elements hosted by this one (the doors and windows of a wall).
  const std::set<std::string>& hostedBy(std::string_view host) const;
  std::optional<Extent> planExtent() const;
  // Empty when there are no reference lines or d is not a unit vector. The result is cached
  // for the last direction asked and kept up to date as elements change.
  std::optional<LinesAlong> linesAlong(Point d) const;

 private:
  struct Entry {
    std::string kind;
    std::optional<Extent> extent;
    std::optional<std::pair<Point, Point>> line;
    std::string host;
  };
  // The features that fill the index hooks for a kind, looked up once per kind.
  struct KindHooks {
    const Feature* extent = nullptr;
    const Feature* host = nullptr;
    const Feature* line = nullptr;
  };
  const KindHooks& hooksOf(const std::string& kind);
  struct AlongCache {
    bool valid = false;
    Point d;
    std::multiset<double> dEnds, eEnds, across;
  };

  void add(const std::string& id, const Entry& e);
  void drop(const std::string& id, const Entry& e);
  void alongAdd(const std::pair<Point, Point>& line) const;
  void alongDrop(const std::pair<Point, Point>& line) const;

  const FeatureRegistry* registry_ = nullptr;
  std::unordered_map<std::string, KindHooks> hooks_;
  std::size_t hooksFor_ = 0;  // the registry's size when hooks_ was filled
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_map<std::string, std::set<std::string>> byKind_;
  std::unordered_map<std::string, std::set<std::string>> hosted_;
  std::set<std::string> lined_;  // the ids of the elements with a reference line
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

// The program's derived updates, filled by the libraries above (the building model fills
// "gridAxes", "autoMarkers", … with registerModelUpdates).
DerivedUpdates& derivedUpdates();

}  // namespace harv
