/*
 * Builds the marks of a drawing, measures the area they cover, and turns them into JSON records
 * and back. The factories fill one shared struct and set its type tag; the extent and both record
 * directions switch on that tag to pick the fields that count. Writing leaves out many fields that
 * still hold their default, and reading starts from the same defaults. Reading goes through small
 * checked helpers that throw std::invalid_argument at the first bad value, so a half-read
 * primitive never reaches the caller.
 */
#include "workspace/drawing/primitive.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace harv {

// Element, dash and label are not parameters of these factories; callers set them on the returned
// primitive.
Primitive Primitive::line(std::string layer, int pen, std::vector<Point> pts, bool closed) {
  Primitive p;
  p.t = PrimType::Line;
  p.layer = std::move(layer);
  p.pen = pen;
  p.pts = std::move(pts);
  p.closed = closed;
  return p;
}

// A missing pen stays missing and is left out of the record, which tells a poly without outline
// from one drawn with pen 0.
Primitive Primitive::poly(std::string layer, std::optional<int> pen, std::vector<Ring> rings,
                          std::optional<PolyFill> fill) {
  Primitive p;
  p.t = PrimType::Poly;
  p.layer = std::move(layer);
  p.pen = pen;
  p.rings = std::move(rings);
  p.fill = std::move(fill);
  return p;
}

Primitive Primitive::circle(std::string layer, int pen, Point c, double r, std::string fillColor) {
  Primitive p;
  p.t = PrimType::Circle;
  p.layer = std::move(layer);
  p.pen = pen;
  p.c = c;
  p.r = r;
  p.fillColor = std::move(fillColor);
  return p;
}

// The angles are stored as given, not brought into one turn; arcSweep settles direction and full
// turns from the pair.
Primitive Primitive::arc(std::string layer, int pen, Point c, double r, double a0, double a1) {
  Primitive p;
  p.t = PrimType::Arc;
  p.layer = std::move(layer);
  p.pen = pen;
  p.c = c;
  p.r = r;
  p.a0 = a0;
  p.a1 = a1;
  return p;
}

Primitive Primitive::label(std::string layer, int pen, Point at, std::string text, double size,
                           TextAnchor anchor) {
  Primitive p;
  p.t = PrimType::Text;
  p.layer = std::move(layer);
  p.pen = pen;
  p.at = at;
  p.text = std::move(text);
  p.size = size;
  p.anchor = anchor;
  return p;
}

Primitive Primitive::image(std::string layer, Point at, double w, double h, std::string src) {
  Primitive p;
  p.t = PrimType::Image;
  p.layer = std::move(layer);
  p.at = at;
  p.w = w;
  p.h = h;
  p.src = std::move(src);
  return p;
}

// From 3π/2 to π/2 the difference is -π, which becomes a sweep of π through angle 0. Equal angles
// give 0, not a full circle.
double arcSweep(double a0, double a1) {
  constexpr double turn = 2 * std::numbers::pi;
  const double d = a1 - a0;
  // Must come before the remainder, which would turn an exact full circle into a sweep of 0. The
  // tolerance catches full turns that rounding left slightly short.
  if (std::abs(d) >= turn - 1e-9) return turn;
  // fmod keeps the sign of the difference, so a negative one needs a turn added: -π/2 becomes
  // 3π/2.
  double s = std::fmod(d, turn);
  if (s < 0) s += turn;
  return s;
}

std::optional<Extent> primitivesExtent(const std::vector<Primitive>& prims) {
  // Starts inside out, so the first finite point sets all four sides and an untouched box can be
  // recognised at the end.
  Extent e{INFINITY, INFINITY, -INFINITY, -INFINITY};
  auto add = [&](Point q) {
    // One NaN or infinite coordinate drops the whole point, so a bad mark cannot spoil the extent
    // of the others.
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
    e.x0 = std::min(e.x0, q.x);
    e.y0 = std::min(e.y0, q.y);
    e.x1 = std::max(e.x1, q.x);
    e.y1 = std::max(e.y1, q.y);
  };
  for (const Primitive& p : prims) {
    switch (p.t) {
      case PrimType::Line:
        for (const Point& q : p.pts) add(q);
        break;
      case PrimType::Poly:
        for (const Ring& ring : p.rings)
          for (const Point& q : ring) add(q);
        break;
      // An arc is measured as its full circle, so the extent can exceed the drawn part: centre
      // (10, 0) with radius 5 gives (5, -5) to (15, 5) whatever the angles.
      case PrimType::Circle:
      case PrimType::Arc:
        add({p.c.x - p.r, p.c.y - p.r});
        add({p.c.x + p.r, p.c.y + p.r});
        break;
      // Text height is in paper mm and no scale is at hand here, so the size of the text cannot be
      // added in model mm.
      case PrimType::Text:
        add(p.at);
        break;
      case PrimType::Image:
        add(p.at);
        add({p.at.x + p.w, p.at.y + p.h});
        break;
    }
  }
  // x and y are taken together, so testing x is enough. Lists whose marks hold no finite point end
  // here too.
  if (e.x0 > e.x1) return std::nullopt;
  return e;
}

ViewResult makeView(std::vector<Primitive> prims, std::string title) {
  ViewResult v;
  // Measured before the list is moved away below. Without an extent the view keeps the default box
  // of its struct.
  if (auto e = primitivesExtent(prims)) v.bbox = *e;
  v.prims = std::move(prims);
  v.title = std::move(title);
  return v;
}

// ---- record form ----

namespace {

// The order must be that of PrimType: the enum value is the index when writing, and the index
// becomes the enum value when reading. A new type also needs the loop limit in primitiveFromJson
// raised.
constexpr std::string_view kTypeNames[] = {"line", "poly", "circle", "arc", "text", "image"};

// Never returns, so the helpers below can use a value right after its check without an else
// branch.
[[noreturn]] void bad(const std::string& what) {
  throw std::invalid_argument("Drawing primitive: " + what);
}

Json pointJson(Point q) { return Json{{"x", q.x}, {"y", q.y}}; }

Json ringJson(const std::vector<Point>& ring) {
  Json a = Json::array();
  for (const Point& q : ring) a.push_back(pointJson(q));
  return a;
}

// Integers and fractions both pass; null, a boolean or a number written as text throws.
double number(const Json& v, const char* field) {
  if (!v.is_number()) bad(std::string("`") + field + "` must be a number");
  return v.get<double>();
}

// Presence is checked first because indexing a const JSON object with a key it lacks is undefined
// behaviour.
Point pointFrom(const Json& v, const char* field) {
  if (!v.is_object() || !v.contains("x") || !v.contains("y"))
    bad(std::string("`") + field + "` must be {x, y}");
  return {number(v["x"], field), number(v["y"], field)};
}

// An empty list is accepted, so a line or ring without points can be read.
std::vector<Point> pointsFrom(const Json& v, const char* field) {
  if (!v.is_array()) bad(std::string("`") + field + "` must be a list of points");
  std::vector<Point> out;
  out.reserve(v.size());
  for (const Json& q : v) out.push_back(pointFrom(q, field));
  return out;
}

std::string textFrom(const Json& v, const char* field) {
  if (!v.is_string()) bad(std::string("`") + field + "` must be a text");
  return v.get<std::string>();
}

// Missing and null both mean false, which matches toJson leaving false flags out. A number such as
// 1 throws.
bool flag(const Json& r, const char* field) {
  auto it = r.find(field);
  if (it == r.end() || it->is_null()) return false;
  if (!it->is_boolean()) bad(std::string("`") + field + "` must be true or false");
  return it->get<bool>();
}

// Null counts as missing, so optional fields may be written either way. The pointer refers into
// the record and is valid only while that record lives unchanged.
const Json* field(const Json& r, const char* name) {
  auto it = r.find(name);
  return it == r.end() || it->is_null() ? nullptr : &*it;
}

// Both 3 and 3.0 give pen 3, while 3.5 and -1 throw. NaN fails too, as it never equals its own
// floor, and the upper limit keeps the cast to int in range.
int penFrom(const Json& v, const char* name) {
  const double d = number(v, name);
  if (d != std::floor(d) || d < 0 || d > 1e6)
    bad(std::string("`") + name + "` must be a pen number");
  return static_cast<int>(d);
}

std::vector<double> dashFrom(const Json& v) {
  if (!v.is_array()) bad("`dash` must be a list of lengths");
  std::vector<double> out;
  for (const Json& d : v) out.push_back(number(d, "dash"));
  return out;
}

}  // namespace

std::string_view typeName(PrimType t) { return kTypeNames[static_cast<int>(t)]; }

// Fields that belong to another type are not written, even when they were set.
Json toJson(const Primitive& p) {
  Json r = Json::object();
  r["t"] = typeName(p.t);
  r["layer"] = p.layer;
  if (p.pen) r["pen"] = *p.pen;
  if (!p.el.empty()) r["el"] = p.el;
  if (!p.dash.empty()) r["dash"] = p.dash;
  switch (p.t) {
    case PrimType::Line:
      r["pts"] = ringJson(p.pts);
      if (p.closed) r["closed"] = true;
      break;
    case PrimType::Poly: {
      Json rings = Json::array();
      for (const Ring& ring : p.rings) rings.push_back(ringJson(ring));
      r["rings"] = std::move(rings);
      if (p.fill) {
        Json f = Json::object();
        f["fill"] = p.fill->fill;
        // Unlike the outline pen, the fill's pen and background are written as null when absent.
        // field() reads null as missing, so they come back as empty optionals.
        f["pen"] = p.fill->pen ? Json(*p.fill->pen) : Json(nullptr);
        f["bg"] = p.fill->bg ? Json(*p.fill->bg) : Json(nullptr);
        if (!p.fill->insulation.empty()) {
          Json bands = Json::array();
          for (const InsulationBand& b : p.fill->insulation)
            bands.push_back(
                Json{{"a", pointJson(b.a)}, {"b", pointJson(b.b)}, {"thickness", b.thickness}});
          f["insulation"] = std::move(bands);
        }
        r["fill"] = std::move(f);
      }
      break;
    }
    case PrimType::Circle:
      r["c"] = pointJson(p.c);
      r["r"] = p.r;
      if (!p.fillColor.empty()) r["fillColor"] = p.fillColor;
      break;
    case PrimType::Arc:
      r["c"] = pointJson(p.c);
      r["r"] = p.r;
      r["a0"] = p.a0;
      r["a1"] = p.a1;
      break;
    case PrimType::Text:
      r["at"] = pointJson(p.at);
      r["text"] = p.text;
      r["size"] = p.size;
      // The anchor is written even at its default, while the baseline below is left out at Bottom,
      // the value that reading starts from.
      r["anchor"] = p.anchor == TextAnchor::Middle ? "middle"
                    : p.anchor == TextAnchor::End  ? "end"
                                                   : "start";
      if (p.baseline != TextBaseline::Bottom)
        r["baseline"] = p.baseline == TextBaseline::Middle ? "middle" : "top";
      if (p.rot != 0) r["rot"] = p.rot;
      if (p.bold) r["bold"] = true;
      if (p.mono) r["mono"] = true;
      if (p.bg) r["bg"] = true;
      break;
    case PrimType::Image:
      r["at"] = pointJson(p.at);
      r["w"] = p.w;
      r["h"] = p.h;
      r["src"] = p.src;
      break;
  }
  if (p.lbl) {
    Json l = Json::object();
    l["g"] = p.lbl->g;
    l["tier"] = p.lbl->tier;
    if (p.lbl->at) l["at"] = pointJson(*p.lbl->at);
    if (p.lbl->zone) l["zone"] = *p.lbl->zone;
    if (p.lbl->drop) l["drop"] = true;
    if (p.lbl->dir) l["dir"] = *p.lbl->dir;
    r["lbl"] = std::move(l);
  }
  if (!p.lod.empty()) r["lod"] = p.lod;
  if (!p.lodBox.empty()) r["lodBox"] = p.lodBox;
  if (!p.role.empty()) r["role"] = p.role;
  return r;
}

// Reads the type first, then the shared fields, then those of the type, and last the label and
// roles. Unknown keys and fields of another type are ignored without an error.
Primitive primitiveFromJson(const Json& r) {
  if (!r.is_object()) bad("a record {t, layer, ...} is needed");
  const Json* t = field(r, "t");
  if (!t || !t->is_string()) bad("`t` must be one of line, poly, circle, arc, text, image");
  Primitive p;
  const std::string type = t->get<std::string>();
  bool known = false;
  // The index is the enum value, so "arc" at index 3 becomes PrimType::Arc.
  for (int i = 0; i < 6; ++i)
    if (kTypeNames[i] == type) {
      p.t = static_cast<PrimType>(i);
      known = true;
    }
  if (!known) bad("unknown type \"" + type + "\"; use line, poly, circle, arc, text or image");

  // A missing layer stays empty and a missing pen stays unset; neither is an error, whatever the
  // type.
  if (const Json* v = field(r, "layer")) p.layer = textFrom(*v, "layer");
  if (const Json* v = field(r, "pen")) p.pen = penFrom(*v, "pen");
  if (const Json* v = field(r, "el")) p.el = textFrom(*v, "el");
  if (const Json* v = field(r, "dash")) p.dash = dashFrom(*v);

  // Fetches a required field, treating null as missing. The returned reference points into the
  // record.
  auto need = [&](const char* name) -> const Json& {
    const Json* v = field(r, name);
    if (!v) bad("a " + type + " needs `" + name + "`");
    return *v;
  };
  switch (p.t) {
    case PrimType::Line:
      p.pts = pointsFrom(need("pts"), "pts");
      p.closed = flag(r, "closed");
      break;
    case PrimType::Poly: {
      const Json& rings = need("rings");
      if (!rings.is_array()) bad("`rings` must be a list of rings");
      for (const Json& ring : rings) p.rings.push_back(pointsFrom(ring, "rings"));
      // A missing or null fill leaves the poly unfilled, while an empty object gives a fill with
      // an empty id and neither pen nor background.
      if (const Json* f = field(r, "fill")) {
        if (!f->is_object()) bad("`fill` must be {fill, pen, bg}");
        PolyFill pf;
        if (const Json* v = field(*f, "fill")) pf.fill = textFrom(*v, "fill.fill");
        if (const Json* v = field(*f, "pen")) pf.pen = penFrom(*v, "fill.pen");
        if (const Json* v = field(*f, "bg")) pf.bg = textFrom(*v, "fill.bg");
        if (const Json* bands = field(*f, "insulation")) {
          if (!bands->is_array()) bad("`fill.insulation` must be a list of bands");
          for (const Json& b : *bands) {
            if (!b.is_object()) bad("an insulation band is {a, b, thickness}");
            // All three parts of a band are required: a missing one is replaced by null, which the
            // checked readers refuse.
            pf.insulation.push_back({pointFrom(b.value("a", Json()), "a"),
                                     pointFrom(b.value("b", Json()), "b"),
                                     number(b.value("thickness", Json()), "thickness")});
          }
        }
        p.fill = std::move(pf);
      }
      break;
    }
    case PrimType::Circle:
      p.c = pointFrom(need("c"), "c");
      p.r = number(need("r"), "r");
      if (const Json* v = field(r, "fillColor")) p.fillColor = textFrom(*v, "fillColor");
      break;
    case PrimType::Arc:
      p.c = pointFrom(need("c"), "c");
      p.r = number(need("r"), "r");
      p.a0 = number(need("a0"), "a0");
      p.a1 = number(need("a1"), "a1");
      break;
    case PrimType::Text: {
      p.at = pointFrom(need("at"), "at");
      p.text = textFrom(need("text"), "text");
      // Without a size the text keeps the struct's 2.5 paper mm.
      if (const Json* v = field(r, "size")) p.size = number(*v, "size");
      if (const Json* v = field(r, "anchor")) {
        const std::string a = textFrom(*v, "anchor");
        if (a == "middle")
          p.anchor = TextAnchor::Middle;
        else if (a == "end")
          p.anchor = TextAnchor::End;
        else if (a == "start")
          p.anchor = TextAnchor::Start;
        else
          bad("`anchor` must be start, middle or end");
      }
      if (const Json* v = field(r, "baseline")) {
        const std::string b = textFrom(*v, "baseline");
        if (b == "middle")
          p.baseline = TextBaseline::Middle;
        else if (b == "top")
          p.baseline = TextBaseline::Top;
        else if (b == "bottom")
          p.baseline = TextBaseline::Bottom;
        else
          bad("`baseline` must be bottom, middle or top");
      }
      if (const Json* v = field(r, "rot")) p.rot = number(*v, "rot");
      p.bold = flag(r, "bold");
      p.mono = flag(r, "mono");
      p.bg = flag(r, "bg");
      break;
    }
    case PrimType::Image:
      p.at = pointFrom(need("at"), "at");
      p.w = number(need("w"), "w");
      p.h = number(need("h"), "h");
      p.src = textFrom(need("src"), "src");
      break;
  }
  if (const Json* l = field(r, "lbl")) {
    if (!l->is_object()) bad("`lbl` must be {g, tier, at, zone, drop, dir}");
    LabelGroup g;
    // A group key that is not text is kept as its JSON form, so the number 7 becomes "7" and is
    // written back as text.
    if (const Json* v = field(*l, "g")) g.g = v->is_string() ? v->get<std::string>() : v->dump();
    if (const Json* v = field(*l, "tier")) g.tier = static_cast<int>(number(*v, "lbl.tier"));
    if (const Json* v = field(*l, "at")) g.at = pointFrom(*v, "lbl.at");
    g.drop = flag(*l, "drop");
    // Zone and direction get copies of their own, so the label does not depend on the record after
    // reading.
    if (const Json* v = field(*l, "zone")) g.zone = std::make_shared<const Json>(*v);
    if (const Json* v = field(*l, "dir")) g.dir = std::make_shared<const Json>(*v);
    p.lbl = std::move(g);
  }
  if (const Json* v = field(r, "lod")) p.lod = textFrom(*v, "lod");
  if (const Json* v = field(r, "lodBox")) p.lodBox = textFrom(*v, "lodBox");
  if (const Json* v = field(r, "role")) p.role = textFrom(*v, "role");
  return p;
}

Json toJson(const ViewResult& v) {
  Json prims = Json::array();
  for (const Primitive& p : v.prims) prims.push_back(toJson(p));
  Json r = Json::object();
  r["prims"] = std::move(prims);
  // Written even for the default box, so reading the view back takes this box instead of measuring
  // again.
  r["bbox"] = Json{{"x0", v.bbox.x0}, {"y0", v.bbox.y0}, {"x1", v.bbox.x1}, {"y1", v.bbox.y1}};
  r["title"] = v.title;
  return r;
}

// A stored extent wins over a measured one, even if it does not fit the primitives. The primitives
// are read first because the measured fallback needs them.
ViewResult viewFromJson(const Json& r) {
  if (!r.is_object()) throw std::invalid_argument("A view is a record {prims, bbox, title}");
  ViewResult v;
  if (const Json* prims = field(r, "prims")) {
    if (!prims->is_array())
      throw std::invalid_argument("A view's `prims` must be a list of primitives");
    for (const Json& p : *prims) v.prims.push_back(primitiveFromJson(p));
  }
  if (const Json* b = field(r, "bbox")) {
    if (!b->is_object()) throw std::invalid_argument("A view's `bbox` must be {x0, y0, x1, y1}");
    // A given box needs all four sides: a missing one becomes null here and number() throws.
    v.bbox = {number(b->value("x0", Json()), "bbox.x0"), number(b->value("y0", Json()), "bbox.y0"),
              number(b->value("x1", Json()), "bbox.x1"), number(b->value("y1", Json()), "bbox.y1")};
  } else if (auto e = primitivesExtent(v.prims)) {
    v.bbox = *e;
  }
  if (const Json* t = field(r, "title")) v.title = textFrom(*t, "title");
  return v;
}

}  // namespace harv
