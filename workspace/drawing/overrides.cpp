/*
 * Recolours and reweights a drawing's primitives by the rules of a layer combination, without
 * touching the view's own pens. applyOverrides first parses the JSON rules into Override records,
 * then finds for each primitive the first record that matches it and turns that into a Style, or
 * takes the grey style when nothing matched and greying is on. restyle writes the Style into the
 * primitive, asking PenMaker for pen numbers. PenMaker fills the result's pen map as it goes, so
 * the returned primitives draw correctly only together with those pens.
 */
#include "workspace/drawing/overrides.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace harv {

namespace {

constexpr std::string_view kStructural[] = {"column", "beam",    "post",      "post-above",
                                            "doshi",  "topbeam", "roofframe", "strut",
                                            "dodai",  "brace",   "hw",        "hiuchi"};

// A pen of an override: colour and weight, each optional.
struct PenSpec {
  std::optional<std::string> color;
  std::optional<double> weight;
};

// One parsed rule. A condition that is set but holds an empty list matches nothing, unlike
// nullopt, which lets everything through.
struct Override {
  // match; nullopt = no condition
  std::optional<std::vector<std::string>> kinds, layers, tags;
  std::optional<bool> structural;
  std::optional<PenSpec> pen;
  bool hasFill = false;
  std::optional<PenSpec> fillPen;
  std::optional<std::string> fillBg;
};

// What restyle applies: an override and the grey style both end up in this form.
struct Style {
  std::string color;
  std::optional<double> weight;      // none = the primitive's own
  std::optional<std::string> hatch;  // none = the colour
  std::optional<std::string> bg;     // none = keep
};

// A value that is neither text nor a list gives an empty list, so a condition built from it can
// match nothing.
std::vector<std::string> texts(const Json& v) {
  std::vector<std::string> out;
  if (v.is_string()) out.push_back(v.get<std::string>());
  if (v.is_array())
    for (const Json& s : v)
      if (s.is_string()) out.push_back(s.get<std::string>());
  return out;
}

// A pen number gives both colour and weight, those of kMissingPen if the table lacks it. A colour
// text leaves the weight open, and an object sets just the fields it has.
std::optional<PenSpec> penSpec(const Json& v, const PenTable& pens) {
  if (v.is_number()) {
    const PenStyle s = pens.pen(static_cast<int>(v.get<double>()));
    return PenSpec{s.color, s.weight};
  }
  if (v.is_string()) return PenSpec{v.get<std::string>(), std::nullopt};
  if (v.is_object()) {
    PenSpec s;
    if (auto c = v.find("color"); c != v.end() && c->is_string()) s.color = c->get<std::string>();
    if (auto w = v.find("weight"); w != v.end() && w->is_number()) s.weight = w->get<double>();
    return s;
  }
  return std::nullopt;
}

Override parseOverride(const Json& o, const PenTable& pens) {
  Override r;
  if (auto m = o.find("match"); m != o.end() && m->is_object()) {
    if (auto v = m->find("kinds"); v != m->end() && !v->is_null()) r.kinds = texts(*v);
    if (auto v = m->find("layers"); v != m->end() && !v->is_null()) r.layers = texts(*v);
    if (auto v = m->find("tag"); v != m->end() && !v->is_null()) r.tags = texts(*v);
    if (auto v = m->find("structural"); v != m->end() && v->is_boolean())
      r.structural = v->get<bool>();
  }
  if (auto p = o.find("pen"); p != o.end() && !p->is_null()) r.pen = penSpec(*p, pens);
  if (auto f = o.find("fill"); f != o.end() && !f->is_null()) {
    // Set for any non-null fill, so the rule counts as having a style even if neither a pen nor a
    // background is read from it.
    r.hasFill = true;
    if (f->is_string()) r.fillBg = f->get<std::string>();
    if (f->is_object()) {
      if (auto p = f->find("pen"); p != f->end() && !p->is_null())
        r.fillPen = penSpec(*p, pens);
      else if (auto c = f->find("color"); c != f->end() && c->is_string())
        r.fillPen = PenSpec{c->get<std::string>(), std::nullopt};
      // Both spellings are read in turn, so "background" wins when both hold texts.
      for (const char* key : {"bg", "background"})
        if (auto b = f->find(key); b != f->end() && b->is_string())
          r.fillBg = b->get<std::string>();
    }
  }
  return r;
}

bool contains(const std::vector<std::string>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

bool matches(const Override& o, const Primitive& p, std::string_view kind) {
  if (o.kinds && !contains(*o.kinds, kind)) return false;
  if (o.layers && !contains(*o.layers, p.layer)) return false;
  // Tags are compared with the role alone, never with the element's kind, so a primitive without a
  // role fails any tag condition.
  if (o.tags && (p.role.empty() || !contains(*o.tags, p.role))) return false;
  if (o.structural && isStructuralKind(kind) != *o.structural) return false;
  return true;
}

// Lets "#b8b8b8" and "#B8B8B8" share one pen.
std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

class PenMaker {
 public:
  explicit PenMaker(std::map<int, PenStyle>& pens) : pens_(pens) {}
  int operator()(const std::string& color, double weight) {
    // Weights are compared exactly; they are copied from rules or pen tables, not computed, so
    // equal ones stay equal.
    for (const auto& [n, s] : pens_)
      if (upper(s.color) == upper(color) && s.weight == weight) return n;
    // Pens are never removed, so the map's size gives the next free number: the first pen is 900,
    // the second 901.
    const int n = pen::overrideFirst + static_cast<int>(pens_.size());
    pens_[n] = {color, weight};
    return n;
  }

 private:
  std::map<int, PenStyle>& pens_;
};

void restyle(Primitive& p, const Style& s, const PenTable& pens, PenMaker& makePen) {
  // The old number must still be in place when its weight is looked up; a style without a weight
  // keeps that one.
  if (p.pen) p.pen = makePen(s.color, s.weight.value_or(pens.pen(*p.pen).weight));
  if (p.t == PrimType::Poly && p.fill) {
    const std::string hatch = s.hatch.value_or(s.color);
    // The hatch keeps the weight of its own pen; the style's weight applies to the stroke alone.
    p.fill->pen = makePen(hatch, pens.pen(p.fill->pen).weight);
    if (s.bg) p.fill->bg = *s.bg;
  }
  // A circle without a fill colour stays unfilled.
  if (p.t == PrimType::Circle && !p.fillColor.empty() && s.bg) p.fillColor = *s.bg;
}

}  // namespace

bool isStructuralKind(std::string_view kind) {
  return std::find(std::begin(kStructural), std::end(kStructural), kind) != std::end(kStructural);
}

OverrideResult applyOverrides(const std::vector<Primitive>& prims, const Json& combo,
                              const PenTable& pens, const Project& project) {
  OverrideResult out;
  out.prims = prims;
  if (!combo.is_object()) return out;

  std::vector<Override> overrides;
  bool grey = false;
  if (auto list = combo.find("overrides"); list != combo.end() && list->is_array())
    for (const Json& o : *list) {
      if (!o.is_object()) continue;
      overrides.push_back(parseOverride(o, pens));
      // One rule with this is enough to grey whatever none of the rules match.
      if (auto e = o.find("else"); e != o.end() && *e == "grey") grey = true;
    }
  // No weight is given, so greyed lines keep their own thickness.
  Style greyStyle{kGreyColor, std::nullopt, std::string(kGreyHatch), std::string(kGreyBackground)};
  if (auto g = combo.find("greyOthers"); g != combo.end() && g->is_object()) {
    grey = true;
    if (auto v = g->find("color"); v != g->end() && v->is_string())
      greyStyle.color = v->get<std::string>();
    if (auto v = g->find("fill"); v != g->end() && v->is_string())
      greyStyle.bg = v->get<std::string>();
    if (auto v = g->find("hatch"); v != g->end() && v->is_string())
      greyStyle.hatch = v->get<std::string>();
  }
  if (overrides.empty() && !grey) return out;

  PenMaker makePen(out.pens);
  for (Primitive& p : out.prims) {
    // The role stands in for the kind, so it is also what the kinds and structural conditions
    // test.
    std::string kind = p.role;
    if (kind.empty() && !p.el.empty())
      if (const Json* e = project.element(p.el); e && e->is_object())
        if (auto k = e->find("kind"); k != e->end() && k->is_string()) kind = k->get<std::string>();

    const Override* hit = nullptr;
    for (const Override& o : overrides)
      if (matches(o, p, kind)) {
        hit = &o;
        break;
      }
    if (!hit) {
      if (grey) restyle(p, greyStyle, pens, makePen);
      continue;
    }
    // A match without a style still ends the search, which exempts the primitive from greying.
    if (!hit->pen && !hit->hasFill) continue;
    Style s;
    s.color = hit->pen && hit->pen->color           ? *hit->pen->color
              : hit->fillPen && hit->fillPen->color ? *hit->fillPen->color
                                                    : "#000000";
    if (hit->pen) s.weight = hit->pen->weight;
    // Left unset without a hatch colour, so restyle gives the hatch the stroke's colour.
    if (hit->fillPen && hit->fillPen->color) s.hatch = *hit->fillPen->color;
    s.bg = hit->fillBg;
    restyle(p, s, pens, makePen);
  }
  return out;
}

}  // namespace harv
