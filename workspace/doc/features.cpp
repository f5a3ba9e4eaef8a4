/*
 * Keeps features in the order they were added and merges what their hooks return. The hooks called
 * here run through callGuarded, so a throwing one yields its fallback and the remaining features
 * still run. Its failure ends in hookFailed, which logs it once, unless the shared hook state asks
 * for a rethrow.
 */
#include "workspace/doc/features.hpp"

#include <cstdlib>
#include <mutex>
#include <set>

#include "workspace/doc/log.hpp"

namespace harv {

bool Feature::owns(std::string_view kind) const {
  for (const std::string& k : kinds)
    if (k == kind) return true;
  return false;
}

std::string Feature::label() const {
  if (kinds.empty()) return name;
  std::string out;
  for (const std::string& k : kinds) out += (out.empty() ? "" : ",") + k;
  return out;
}

// May reallocate the vector, so pointers obtained earlier from featureOf or withHook must not be
// used after an add.
void FeatureRegistry::add(Feature f) { features_.push_back(std::move(f)); }

const Feature* FeatureRegistry::featureOf(std::string_view kind) const {
  for (const Feature& f : features_)
    if (f.owns(kind)) return &f;
  return nullptr;
}

// The result holds raw pointers to the project's elements and is valid only while something keeps
// those elements alive.
ElementList FeatureRegistry::ownElements(const Feature& f, const Project& p) const {
  ElementList out;
  for (const JsonPtr& el : p.elements()) {
    auto k = el->find("kind");
    if (k != el->end() && k->is_string() && f.owns(k->get_ref<const std::string&>())) out.push_back(el.get());
  }
  return out;
}

namespace {
std::vector<Polygon> holes(const std::vector<Feature>& fs, const Project& p, std::string_view story, bool slab) {
  std::vector<Polygon> out;
  for (const Feature& f : fs) {
    const auto& hook = slab ? f.slabHoles : f.ceilingHoles;
    if (!hook) continue;
    auto part = callGuarded<std::vector<Polygon>>(f, slab ? "slabHoles" : "ceilingHoles", {},
                                                  [&] { return hook(p, story); });
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}
}  // namespace

std::vector<Polygon> FeatureRegistry::slabHoles(const Project& p, std::string_view story) const {
  return holes(features_, p, story, true);
}

std::vector<Polygon> FeatureRegistry::ceilingHoles(const Project& p, std::string_view story) const {
  return holes(features_, p, story, false);
}

Project FeatureRegistry::applyDefaults(const Project& p) const {
  Project out = p;
  for (const Feature& f : features_)
    if (f.defaults) out = callGuarded<Project>(f, "defaults", out, [&] { return f.defaults(out); });
  return out;
}

std::vector<std::string> FeatureRegistry::dependents(const Project& p, const std::vector<std::string>& ids) const {
  std::vector<std::string> out;
  for (const Feature& f : features_) {
    if (!f.dependents) continue;
    // Every hook receives the original ids, not those found by earlier features, so chains across
    // features are not followed here.
    auto part = callGuarded<std::vector<std::string>>(f, "dependents", {}, [&] { return f.dependents(p, ids); });
    for (auto& id : part)
      if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
  }
  return out;
}

FeatureRegistry& features() {
  // Built on the first call, so features can be added during static initialisation of other files.
  static FeatureRegistry r;
  return r;
}

namespace {
struct HookState {
  std::mutex m;
  std::set<std::string> logged;
  // The environment is read once, when the state is first used; later only setHookErrorsRethrown
  // changes the flag.
  bool rethrow = [] {
    const char* t = std::getenv("HARVELO_TESTING");
    return t && std::string_view(t) == "1";
  }();
};
HookState& hookState() {
  static HookState s;
  return s;
}
}  // namespace

bool hookErrorsRethrown() { return hookState().rethrow; }
void setHookErrorsRethrown(bool on) { hookState().rethrow = on; }
void resetHookFailureLog() {
  std::lock_guard lock(hookState().m);
  hookState().logged.clear();
}

void detail::hookFailed(const Feature& f, std::string_view hook, const std::exception*) {
  // Built from the label, for example "door,window:slabHoles", so features with equal labels share
  // one entry per hook.
  const std::string key = f.label() + ":" + std::string(hook);
  {
    // The inner scope releases the mutex before logLine, so other threads do not wait on the log
    // output.
    std::lock_guard lock(hookState().m);
    if (!hookState().logged.insert(key).second) return;
  }
  logLine("feature " + key + " failed; skipped in this view");
}

}  // namespace harv
