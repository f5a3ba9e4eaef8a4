/*
 * Keeps an index of facts taken from each element and runs the filled update slots over the draft
 * of a change. A DerivedContext joins the two: asking it for the index first replays the draft's
 * element log from the last position read, so a slot sees what earlier slots wrote. The index
 * remembers what each element contributed, which lets one element be taken out and read again
 * without a pass over the model. A slot that throws has its writes undone in the draft and the
 * index before the next one runs.
 */
#include "workspace/doc/derived.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "workspace/doc/features.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/record_fields.hpp"

namespace harv {
namespace {

Point leftOf(Point v) { return {-v.y, v.x}; }

const std::set<std::string>& emptySet() {
  static const std::set<std::string> s;
  return s;
}

}  // namespace

// ---- ModelIndex ----

void ModelIndex::setFeatures(const FeatureRegistry* registry) {
  registry_ = registry;
  hooks_.clear();
}

const ModelIndex::KindHooks& ModelIndex::hooksOf(const std::string& kind) {
  const FeatureRegistry& registry = registry_ ? *registry_ : features();
  // Features added since the hooks were looked up (registrations at start-up) may fill them.
  if (hooksFor_ != registry.features().size()) {
    hooks_.clear();
    hooksFor_ = registry.features().size();
  }
  auto it = hooks_.find(kind);
  if (it != hooks_.end()) return it->second;
  KindHooks h{registry.withHook(kind, &Feature::indexExtent),
              registry.withHook(kind, &Feature::indexHost),
              registry.withHook(kind, &Feature::indexLine)};
  return hooks_.emplace(kind, h).first->second;
}

void ModelIndex::rebuild(const Project& project) {
  entries_.clear();
  byKind_.clear();
  hosted_.clear();
  lined_.clear();
  hooks_.clear();
  x0_.clear();
  y0_.clear();
  x1_.clear();
  y1_.clear();
  // Left invalid, so the lines are not projected while the entries are filled; the next linesAlong
  // call collects them.
  along_ = {};
  for (const std::string& id : project.elementIds()) update(project, id);
}

void ModelIndex::update(const Project& project, std::string_view idView) {
  const std::string id(idView);
  // The old values are taken out by the stored entry, since the project may already hold new ones.
  // An element that is gone stops after this step, which is how deletions reach the index.
  if (auto it = entries_.find(id); it != entries_.end()) {
    drop(id, it->second);
    entries_.erase(it);
  }
  const Json* el = project.element(id);
  if (!el || !el->is_object()) return;
  Entry e;
  if (const std::string* kind = textOf(*el, "kind")) e.kind = *kind;
  const KindHooks& hooks = hooksOf(e.kind);
  if (const Feature* f = hooks.extent)
    e.extent = callGuarded<std::optional<Extent>>(*f, "indexExtent", std::nullopt,
                                                  [&] { return f->indexExtent(*el); });
  if (const Feature* f = hooks.host)
    e.host = callGuarded<std::string>(*f, "indexHost", {}, [&] { return f->indexHost(*el); });
  if (const Feature* f = hooks.line)
    e.line = callGuarded<std::optional<std::pair<Point, Point>>>(
        *f, "indexLine", std::nullopt, [&] { return f->indexLine(*el); });
  // Must come before the entry is moved into the map.
  add(id, e);
  entries_.emplace(id, std::move(e));
}

void ModelIndex::add(const std::string& id, const Entry& e) {
  byKind_[e.kind].insert(id);
  if (!e.host.empty()) hosted_[e.host].insert(id);
  // One multiset per edge, with a copy for each element, keeps the overall extent at hand when the
  // outermost element goes: the next value is already first in order.
  if (e.extent) {
    x0_.insert(e.extent->x0);
    y0_.insert(e.extent->y0);
    x1_.insert(e.extent->x1);
    y1_.insert(e.extent->y1);
  }
  if (e.line) {
    lined_.insert(id);
    if (along_.valid) alongAdd(*e.line);
  }
}

void ModelIndex::drop(const std::string& id, const Entry& e) {
  // Erases through an iterator to remove one copy; erasing by value would remove the edge of every
  // element that shares it, such as two walls that both start at x = 0.
  auto eraseOne = [](std::multiset<double>& s, double v) {
    if (auto it = s.find(v); it != s.end()) s.erase(it);
  };
  if (auto k = byKind_.find(e.kind); k != byKind_.end()) {
    k->second.erase(id);
    if (k->second.empty()) byKind_.erase(k);
  }
  if (!e.host.empty())
    if (auto o = hosted_.find(e.host); o != hosted_.end()) {
      o->second.erase(id);
      if (o->second.empty()) hosted_.erase(o);
    }
  if (e.extent) {
    eraseOne(x0_, e.extent->x0);
    eraseOne(y0_, e.extent->y0);
    eraseOne(x1_, e.extent->x1);
    eraseOne(y1_, e.extent->y1);
  }
  if (e.line) {
    lined_.erase(id);
    if (along_.valid) alongDrop(*e.line);
  }
}

// With d = (1, 0), a line from (100, 0) to (100, 3000) gives the d ends 100 and 100 and the e ends
// 0 and 3000. Its ends differ by 0 along d, within 50, so its midpoint goes into across at 100.
void ModelIndex::alongAdd(const std::pair<Point, Point>& w) const {
  const Point d = along_.d, e = leftOf(d);
  along_.dEnds.insert(dot(w.first, d));
  along_.dEnds.insert(dot(w.second, d));
  along_.eEnds.insert(dot(w.first, e));
  along_.eEnds.insert(dot(w.second, e));
  if (std::abs(dot(w.second - w.first, d)) <= 50)
    along_.across.insert(dot((w.first + w.second) * 0.5, d));
}

// Must compute each number exactly as alongAdd does. The values are looked up as doubles, so
// another order of terms could round differently, find nothing and leave a stale end behind.
void ModelIndex::alongDrop(const std::pair<Point, Point>& w) const {
  auto eraseOne = [](std::multiset<double>& s, double v) {
    if (auto it = s.find(v); it != s.end()) s.erase(it);
  };
  const Point d = along_.d, e = leftOf(d);
  eraseOne(along_.dEnds, dot(w.first, d));
  eraseOne(along_.dEnds, dot(w.second, d));
  eraseOne(along_.eEnds, dot(w.first, e));
  eraseOne(along_.eEnds, dot(w.second, e));
  if (std::abs(dot(w.second - w.first, d)) <= 50)
    eraseOne(along_.across, dot((w.first + w.second) * 0.5, d));
}

std::size_t ModelIndex::count(std::string_view kind) const {
  auto it = byKind_.find(std::string(kind));
  return it == byKind_.end() ? 0 : it->second.size();
}

const std::set<std::string>& ModelIndex::idsOfKind(std::string_view kind) const {
  auto it = byKind_.find(std::string(kind));
  return it == byKind_.end() ? emptySet() : it->second;
}

const std::set<std::string>& ModelIndex::hostedBy(std::string_view host) const {
  auto it = hosted_.find(std::string(host));
  return it == hosted_.end() ? emptySet() : it->second;
}

std::optional<ModelIndex::Extent> ModelIndex::planExtent() const {
  if (x0_.empty()) return std::nullopt;
  return Extent{*x0_.begin(), *y0_.begin(), *x1_.rbegin(), *y1_.rbegin()};
}

std::optional<ModelIndex::LinesAlong> ModelIndex::linesAlong(Point d) const {
  if (std::abs(std::hypot(d.x, d.y) - 1) > 1e-9) return std::nullopt;
  // Only one direction is kept, so asking for two in turn costs a full pass each time.
  if (!along_.valid || !(along_.d == d)) {
    // A new direction: one pass over the lines, then kept up to date element by element.
    along_ = {};
    along_.valid = true;
    along_.d = d;
    for (const std::string& id : lined_)
      if (const auto& l = entries_.at(id).line) alongAdd(*l);
  }
  if (along_.dEnds.empty()) return std::nullopt;
  // The across pointer leads into the cache, so its contents change with the next update or
  // another direction.
  return LinesAlong{*along_.dEnds.begin(), *along_.dEnds.rbegin(), *along_.eEnds.begin(),
                    *along_.eEnds.rbegin(), &along_.across};
}

// ---- DerivedContext ----

void DerivedContext::sync() {
  const auto& log = draft.elementLog();
  for (; seen_ < log.size(); ++seen_) index_.update(draft.project(), log[seen_]);
}

void DerivedContext::restore(const Project& project) {
  const auto& log = draft.elementLog();
  // Only the first seen_ log entries reached the index, so later writes need no undoing.
  for (std::size_t i = 0; i < std::min(seen_, log.size()); ++i) index_.update(project, log[i]);
  seen_ = 0;
}

// ---- DerivedUpdates ----

const std::vector<std::string>& DerivedUpdates::slots() {
  // Both run methods follow this list and not the name-sorted map, so the order here decides which
  // updates see the results of others.
  static const std::vector<std::string> s = {"gridAxes",           "floorFinish", "frameHeights",
                                             "foundationPassages", "porches",     "terrainGrading",
                                             "terrainRoads",       "areaTops",    "autoMarkers",
                                             "autoDimensions",     "mepRuns"};
  return s;
}

DerivedUpdates::DerivedUpdates() = default;

void DerivedUpdates::fill(std::string_view slot, DerivedUpdate update) {
  const auto& names = slots();
  // A misspelt name would otherwise be stored and never run.
  if (std::find(names.begin(), names.end(), slot) == names.end())
    throw std::invalid_argument("No derived update slot \"" + std::string(slot) + "\".");
  filled_[std::string(slot)] = std::move(update);
}

void DerivedUpdates::clear(std::string_view slot) {
  if (auto it = filled_.find(slot); it != filled_.end()) filled_.erase(it);
}

bool DerivedUpdates::filled(std::string_view slot) const {
  auto it = filled_.find(slot);
  return it != filled_.end() && it->second;
}

void DerivedUpdates::runSlot(const std::string& slot, const DerivedUpdate& update,
                             DerivedContext& ctx) const {
  const Draft before = ctx.draft;
  const std::size_t seenBefore = ctx.seen_;
  try {
    update(ctx);
  } catch (...) {
    // Take back the slot's own writes, in the draft and in the index.
    const auto& log = ctx.draft.elementLog();
    // Copied out before the draft is put back, as that replaces the log. With 5 entries read
    // before the slot, 3 written by it and the index brought up to 7, entries 5 and 6 (from 0) are
    // re-read; the last never reached the index. seen_ then returns to 5.
    std::vector<std::string> written(
        log.begin() + static_cast<std::ptrdiff_t>(std::min(seenBefore, log.size())),
        log.begin() + static_cast<std::ptrdiff_t>(std::min(ctx.seen_, log.size())));
    ctx.draft = before;
    for (const std::string& id : written) ctx.index_.update(ctx.draft.project(), id);
    ctx.seen_ = std::min(seenBefore, ctx.draft.elementLog().size());
    if (hookErrorsRethrown()) throw;
    static std::set<std::string> logged;
    if (logged.insert(slot).second) logLine("derived update " + slot + " failed; skipped");
  }
}

void DerivedUpdates::run(DerivedContext& ctx) const {
  for (const std::string& slot : slots())
    if (auto it = filled_.find(slot); it != filled_.end() && it->second)
      runSlot(slot, it->second, ctx);
}

void DerivedUpdates::run(DerivedContext& ctx, std::initializer_list<std::string_view> only) const {
  // Filtering the fixed list keeps its order: {"mepRuns", "gridAxes"} still runs gridAxes first.
  // Names that are no slot are ignored.
  for (const std::string& slot : slots()) {
    if (std::find(only.begin(), only.end(), slot) == only.end()) continue;
    if (auto it = filled_.find(slot); it != filled_.end() && it->second)
      runSlot(slot, it->second, ctx);
  }
}

DerivedUpdates& derivedUpdates() {
  static DerivedUpdates d;
  return d;
}

}  // namespace harv
