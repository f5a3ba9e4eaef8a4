#pragma once
// Element features: the units that own element kinds and contribute, through optional
// hooks, everything the rest of the program needs from those kinds. The core never switches
// on a kind; it asks the registry.
//
// Hooks whose results belong to higher libraries (plan primitives, 3D geometry, quantity
// rows) name those types by forward declaration; the library that calls the hook defines
// them, so the dependency still points down.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

struct Primitive;      // a drawing primitive (drawing library)
struct PlanOptions;    // scale, colour, permit, kitchenAnno (drawing library)
struct SceneContext;   // the 3D builder's context (render library)
struct QuantitySink;   // the quantity take-off's row adder (quantities library)

using ElementList = std::vector<const Json*>;

// An element's extent in plan, mm.
struct PlanExtent {
  double x0, y0, x1, y1;
};

// An entry of the action catalogue contributed by a feature.
struct FeatureAction {
  std::string name;
  std::string mode;  // "read" or "edit"
  std::string description;
  std::shared_ptr<const Json> params;  // JSON Schema of the parameters
  std::function<Json(const Project&, const Json& params)> run;
};

// Context given to creation templates.
struct KindTemplateContext {
  NewId newId;
};

// A creation template for the tool interface. `make` validates its fields and throws
// std::invalid_argument with a message such as "A pipe shaft needs at = {x, y} in mm.".
struct KindSpec {
  std::string kind;
  std::string title;
  std::string prefix;
  std::string better;
  std::string hint;
  std::function<Json(const Project&, std::string_view story, const Json& fields, const KindTemplateContext&)> make;
};

struct Feature {
  std::string name;                // for logs when `kinds` is empty
  std::vector<std::string> kinds;  // element kinds it owns

  // Adds the feature's project-level defaults (layers, combination visibility) when missing.
  std::function<Project(const Project&)> defaults;
  // Adds the feature's elements to the built-in sample house when not there yet.
  std::function<Project(const Project&)> sample;
  std::function<void(const Project&, std::string_view story, const ElementList& own, const PlanOptions&,
                     std::vector<Primitive>& out)>
      plan;
  std::vector<std::string> planLayers;
  bool planElLayers = false;
  // The plan draws this feature before the walls, so the walls cover it (floor slabs).
  bool planUnderWalls = false;
  std::function<void(const Project&, const ElementList& own, SceneContext&)> scene;
  std::function<bool(const Project&, const Json& element, std::string_view story)> appearsOn;
  std::function<void(const Project&, QuantitySink&)> quantities;
  std::function<bool(const Json& element, Point p, double tolerance, const Project&)> hit;
  std::function<std::vector<Point>(const Json& element, const Project&)> keyPoints;
  std::function<std::vector<Point>(const Json& element, const Project&)> snapCands;
  // Moves, rotates or mirrors an element in place.
  std::function<void(Json& element, const std::function<Point(Point)>& mapPoint,
                     const std::function<double(double)>& mapAngle, bool mirrored)>
      transform;
  std::function<std::vector<Polygon>(const Project&, std::string_view story)> slabHoles;
  std::function<std::vector<Polygon>(const Project&, std::string_view story)> ceilingHoles;
  std::function<std::vector<std::string>(const Project&, const std::vector<std::string>& ids)> dependents;
  // What the store's index keeps of an element, read again whenever the element changes: its
  // extent in plan (the house's extent, which the automatic markers follow), the element it is
  // hosted by (deleted with its host) and its reference line (the lines a section cuts across).
  std::function<std::optional<PlanExtent>(const Json& element)> indexExtent;
  std::function<std::string(const Json& element)> indexHost;
  std::function<std::optional<std::pair<Point, Point>>(const Json& element)> indexLine;
  std::vector<FeatureAction> actions;
  std::vector<KindSpec> kindSpecs;

  bool owns(std::string_view kind) const;
  // "kind1,kind2" or the feature's name: how logs name the feature.
  std::string label() const;
};

// The ordered list of model-side features.
class FeatureRegistry {
 public:
  void add(Feature f);
  const std::vector<Feature>& features() const { return features_; }
  // The first feature that owns the kind, or nullptr.
  const Feature* featureOf(std::string_view kind) const;
  // The first feature that owns the kind and fills `hook`, or nullptr: a kind's hooks may come
  // from the registrations of several layers.
  template <class Hook>
  const Feature* withHook(std::string_view kind, Hook Feature::*hook) const {
    for (const Feature& f : features_)
      if (f.*hook && f.owns(kind)) return &f;
    return nullptr;
  }
  // The elements of a project whose kind the feature owns, in element order.
  ElementList ownElements(const Feature& f, const Project& p) const;
  // Every feature's slab (ceiling) holes of a storey, concatenated.
  std::vector<Polygon> slabHoles(const Project& p, std::string_view story) const;
  std::vector<Polygon> ceilingHoles(const Project& p, std::string_view story) const;
  // Every feature's `defaults`, in order.
  Project applyDefaults(const Project& p) const;
  // Ids that must go with the given ones by every feature's `dependents` hook.
  std::vector<std::string> dependents(const Project& p, const std::vector<std::string>& ids) const;

 private:
  std::vector<Feature> features_;
};

// The registry of the running program.
FeatureRegistry& features();

// Whether a failing hook rethrows (the automated test environment, HARVELO_TESTING=1) or
// is logged once and skipped.
bool hookErrorsRethrown();
void setHookErrorsRethrown(bool on);
// Forgets which feature-and-hook failures were logged.
void resetHookFailureLog();

namespace detail {
void hookFailed(const Feature& f, std::string_view hook, const std::exception* e);
}

// Calls a hook of a feature. When it throws, logs "feature {kinds}:{hook} failed; skipped in
// this view" once per feature and hook and returns `fallback` (or rethrows under tests).
template <class R, class Call>
R callGuarded(const Feature& f, std::string_view hook, R fallback, Call&& call) {
  try {
    return call();
  } catch (const std::exception& e) {
    if (hookErrorsRethrown()) throw;
    detail::hookFailed(f, hook, &e);
  } catch (...) {
    if (hookErrorsRethrown()) throw;
    detail::hookFailed(f, hook, nullptr);
  }
  return fallback;
}

template <class Call>
void callGuardedVoid(const Feature& f, std::string_view hook, Call&& call) {
  callGuarded<bool>(f, hook, false, [&] {
    call();
    return true;
  });
}

}  // namespace harv
