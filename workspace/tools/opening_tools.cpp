/*
 * Builds and reshapes doors and windows as Json records inside a draft. `addOpening` finds the
 * host wall, lays the caller's values over the kind's template, applies product, shape and casing,
 * and only then places the centre and tests the fit, because later steps read what earlier ones
 * left. `setShape` edits a copy of a stored opening and puts it back. Both go through
 * `applyShape`, so a shape follows the same rules at creation and afterwards. Bad input ends in
 * `refuse`, which throws, before the opening is put in the draft.
 */
#include "workspace/tools/opening_tools.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/opening_catalog.hpp"
#include "workspace/model/openings.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/kind_templates.hpp"

namespace harv {
namespace {

// How far from a wall's reference line a point given with `at` may lie.
constexpr double kWallSearchRadius = 400;

// Built on first use and kept for the whole run, so callers may hold the returned reference.
const std::vector<std::string>& windowStyles() {
  static const std::vector<std::string> styles = stylesOf("window");
  return styles;
}
const std::vector<std::string>& doorStyles() {
  static const std::vector<std::string> styles = stylesOf("door");
  return styles;
}
const std::vector<std::string>& casingColours() {
  static const std::vector<std::string> colours{"ナチュラル", "オーク", "ウォールナット",
                                                "ホワイト", "ブラック"};
  return colours;
}

// An argument that is present and not null.
const Json* arg(const Json& args, const char* key) {
  // The result points into `args` and is valid only as long as `args` is. Treating null as absent
  // lets a caller send null for an option and still get its default.
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

// A text argument that must be one of `values`.
std::string oneOf(const Json& value, const std::vector<std::string>& values,
                  const std::string& refusal) {
  // A value that is not text is refused with the same message as an unknown one. `refuse` throws,
  // so no return is needed after it.
  if (value.is_string() &&
      std::find(values.begin(), values.end(), value.get<std::string>()) != values.end())
    return value.get<std::string>();
  refuse(refusal);
}

// Borrows the wall record from the project; the pointer must not outlive it.
struct WallLine {
  const Json* wall = nullptr;
  Point a, b;
  double length() const { return distance(a, b); }
};

WallLine wallLine(const Json& wall) {
  // Both ends are needed, since length and direction are derived from them. Distances along the
  // wall count from `a`.
  const auto a = readPoint(wall.value("a", Json())), b = readPoint(wall.value("b", Json()));
  if (!a || !b) refuse("Wall " + textField(wall, "id") + " has no reference line (a, b).");
  return {&wall, *a, *b};
}

// Falls back to the raw story id when no record is found, so a message can still name the story.
std::string storyLabel(const Project& project, const std::string& story) {
  const Json* record = findStory(project, story);
  return record ? storyName(*record) : story;
}

// The lookup accepts an id of any element kind, so the kind is tested separately and the refusal
// names what was found.
const Json& requireHostWall(const Project& project, const Json& id) {
  const std::string wallId = id.is_string() ? id.get<std::string>() : std::string();
  const Json& el = requireElement(project, wallId);
  const std::string kind = textField(el, "kind");
  if (kind != "wall") refuse(wallId + " is a " + kind + ", not a wall.");
  return el;
}

// The host and the centre's distance from its start, when the place decides it (`at`
// without `t` or `offset`).
struct Place {
  // Points into the project. An empty `t` below means the wall was named directly and the centre
  // is still to be chosen by `centreOf`.
  const Json* wall = nullptr;
  std::optional<double> t;
};

// Scans the walls of one story for the one closest to the point. `story` and `at` are dereferenced
// without a test, so the caller must have checked that both are present, as `placeOf` does.
Place nearestWall(const Project& project, const Json& args) {
  const std::string story = requireStory(project, *arg(args, "story"));
  const Point at = checkPoint("at", *arg(args, "at"));
  const Json* best = nullptr;
  SegmentPoint bestFoot;
  // Starting from infinity lets the first usable wall win without a special case.
  bestFoot.distance = std::numeric_limits<double>::infinity();
  project.forEachElement([&](const Json& el) {
    if (textField(el, "kind") != "wall" || textField(el, "story") != story) return;
    const auto a = readPoint(el.value("a", Json())), b = readPoint(el.value("b", Json()));
    // A wall without a readable line is skipped here instead of refused, so one incomplete record
    // does not block the search.
    if (!a || !b) return;
    const SegmentPoint foot = nearestOnSegment(at, *a, *b);
    // The strict comparison keeps the wall visited first when two are equally near, for example at
    // a shared corner.
    if (foot.distance < bestFoot.distance) {
      best = &el;
      bestFoot = foot;
    }
  });
  // A distance of exactly 400 is accepted. The message tells a story without usable walls from one
  // whose nearest wall is too far, and names that wall so the caller can correct the point.
  if (!best || bestFoot.distance > kWallSearchRadius)
    refuse(
        "No wall of " + storyLabel(project, story) + " within " + fmtMm(kWallSearchRadius) +
        " mm of " + fmtPoint(at) +
        (best ? " (nearest: " + textField(*best, "id") + ", " + fmtMm(bestFoot.distance) + " away)"
              : " (it has no walls)") +
        ". Give a point ON the wall line (list_elements kind wall shows the wall lines), or wall + "
        "t.");
  // The foot's `t` is a fraction of the segment, while an opening stores millimetres: 0.25 along a
  // wall of 3,640 gives 910.
  return {best, bestFoot.t * wallLine(*best).length()};
}

// A given `wall` takes precedence, and `story` and `at` are then ignored. `story` without `at`, or
// the reverse, is refused.
Place placeOf(const Project& project, const Json& args) {
  if (const Json* wall = arg(args, "wall")) return {&requireHostWall(project, *wall), std::nullopt};
  if (arg(args, "story") && arg(args, "at")) return nearestWall(project, args);
  refuse(
      "Give wall (its id), or story + at (a point on the wall line), e.g. {\"story\": \"1F\", "
      "\"at\": {\"x\": 2730, "
      "\"y\": 0}, \"kind\": \"window\"}.");
}

// The centre from `t`, or from `offset` to the near jamb at end `from`; else `fallback`.
double centreOf(const Json& args, double length, double width, double fallback) {
  // `t` wins over `offset`, and `offset` wins over the fallback. When both are sent, `offset` is
  // not even checked.
  if (const Json* t = arg(args, "t")) return checkLength("t", *t);
  if (const Json* offset = arg(args, "offset")) {
    const double o = checkLength("offset", *offset);
    const std::string from =
        arg(args, "from") ? oneOf(args["from"], {"a", "b"}, "from must be a or b.") : "a";
    // The offset runs to the near jamb, so half the width is added to reach the centre. With
    // offset 500 and width 780, end a gives 500 + 390 = 890; from end b of a wall of 3,640 it is
    // 3,640 − 500 − 390 = 2,750.
    return from == "a" ? o + width / 2 : length - o - width / 2;
  }
  return fallback;
}

// A plain opening has no kind of its own: it is a door whose style is "opening". The shape and
// casing rules both depend on this test.
bool isPlainOpening(const Json& opening) {
  return textField(opening, "kind") == "door" && textField(opening, "style") == "opening";
}

// The casing, casing colour and head line of a plain opening.
void applyCasing(Json& opening, const Json& args) {
  // Absent arguments leave their fields untouched. If any of the three is given, the opening must
  // already carry its final style, since that decides whether they are allowed.
  const Json* casing = arg(args, "casing");
  const Json* colour = arg(args, "casingColour");
  const Json* headLine = arg(args, "headLine");
  if (!casing && !colour && !headLine) return;
  if (!isPlainOpening(opening))
    refuse(
        "casing, casingColour and headLine are for a plain opening (a door with style "
        "\"opening\").");
  if (casing) {
    const std::string c =
        oneOf(*casing, {"none", "three", "four"}, "casing must be none, three or four.");
    // "none" is stored as the absence of the field, so readers have one form of it to handle.
    if (c == "none")
      opening.erase("casing");
    else
      opening["casing"] = c;
  }
  if (colour)
    opening["casingColour"] =
        oneOf(*colour, casingColours(),
              "casingColour must be one of " + joined(casingColours(), ", ") + ".");
  if (headLine) {
    if (!headLine->is_boolean()) refuse("headLine must be true or false.");
    opening["headLine"] = *headLine;
  }
}

// Describes only the values that matter to the shape's kind. Anything other than a trapezoid or
// triangle is described by its rise, so a new kind needs its own branch here.
std::string heightsText(const Json& shape) {
  const std::string kind = textField(shape, "kind");
  if (kind == "trapezoid")
    return "hL " + fmtMm(numberField(shape, "hL", 0)) + ", hR " +
           fmtMm(numberField(shape, "hR", 0));
  if (kind == "triangle")
    return "hL " + fmtMm(numberField(shape, "hL", 0)) + ", hR " +
           fmtMm(numberField(shape, "hR", 0)) + ", apex " + fmtNum(numberField(shape, "apex", 0.5));
  return "rise " + fmtMm(numberField(shape, "rise", 0));
}

// "window W3 (o-12)".
std::string named(const Json& opening) {
  return textField(opening, "kind") + " " + textField(opening, "mark") + " (" +
         textField(opening, "id") + ")";
}

// ---- opening.setShape ----

EditOutcome setShape(Draft& draft, const Json& params, const ActionServices&) {
  // Works on a copy of the stored element. If `applyShape` refuses, `putElement` is never reached
  // and the draft keeps the old record.
  const std::string id = textField(params, "id");
  Json opening = requireElement(draft.project(), id);
  const std::string kind = textField(params, "kind");
  applyShape(opening, kind, params);
  draft.putElement(opening);
  EditOutcome out;
  out.ids = {id};
  // `applyShape` erases the field for "rect", so a missing shape here means the opening is
  // rectangular again.
  const Json& shape = opening.value("shape", Json());
  if (shape.is_object())
    out.summary = "Shape of " + named(opening) + ": " + kind + ", " + heightsText(shape) + "; " +
                  fmtMm(numberField(opening, "width", 0)) + "×" +
                  fmtMm(numberField(opening, "height", 0)) + ", style " +
                  textField(opening, "style") + ".";
  else
    out.summary = named(opening) + " is rectangular again.";
  // A trapezoid may have changed the height, so the neighbours in the wall are compared again. The
  // draft already holds the new record, hence the test that skips the opening's own id. An overlap
  // only warns; the edit stands.
  const auto self = readOpening(opening);
  for (const Opening& other : openingsIn(draft.project(), textField(opening, "wall")))
    if (other.id != id && conflicts(*self, other))
      out.warnings.push_back(
          "Now overlaps " + other.mark +
          ": change the sill / height (stacked openings need ≥ 50 mm between them).");
  return out;
}

}  // namespace

// The kind checks come first, so a refusal there leaves `opening` untouched. The record is changed
// in place, but the new values are gathered in a separate `shape` and stored only once they have
// all passed.
void applyShape(Json& opening, std::string_view kind, const Json& values) {
  const std::string openingKind = textField(opening, "kind");
  const bool plain = isPlainOpening(opening);
  if (openingKind != "window" && !plain)
    refuse("Only windows and plain openings (doors with style \"opening\") take a shape.");
  if (kind != "rect" && kind != "trapezoid" && kind != "triangle" && kind != "arch")
    refuse("shape kind must be rect, trapezoid, triangle or arch.");
  if (plain && kind != "rect" && kind != "arch")
    refuse("A plain opening may have a square or an arch head (shape kind arch, rise).");
  // Only the shape goes. Style and height are not restored, so a window that became a fixed light
  // stays one.
  if (kind == "rect") {
    opening.erase("shape");
    return;
  }
  const double width = numberField(opening, "width", 0), height = numberField(opening, "height", 0);
  const Json& old = opening.value("shape", Json());
  // Keeping a shape of the same kind lets a caller change one value alone: a trapezoid with hL 600
  // and hR 1,100 that receives only hL 800 keeps hR 1,100. A change of kind starts from defaults
  // based on the opening's present size.
  Json shape =
      old.is_object() && textField(old, "kind") == kind ? old : defaultShape(kind, width, height);
  if (const Json* v = arg(values, "hL")) shape["hL"] = mmValue(checkLength("hL", *v, 0, 10'000));
  if (const Json* v = arg(values, "hR")) shape["hR"] = mmValue(checkLength("hR", *v, 0, 10'000));
  // The apex is a fraction of the width, not a length, so it skips `mmValue`.
  if (const Json* v = arg(values, "apex")) shape["apex"] = checkLength("apex", *v, 0, 1);
  if (const Json* v = arg(values, "rise")) {
    const double rise = checkLength("rise", *v);
    // Zero is refused as well, because a rise of zero would be an arch with a flat head.
    if (rise <= 0) refuse("rise must be > 0 (got " + fmtNum(rise) + ").");
    shape["rise"] = mmValue(rise);
  }
  opening["shape"] = shape;
  // A plain opening keeps its style, which is the very thing that identifies it; setting "fixed"
  // would make it an ordinary door record.
  if (plain) return;
  // A shaped window is a fixed light.
  opening["style"] = "fixed";
  opening.erase("fixedPanel");
  // The overall height follows the taller side: hL 600 and hR 1,100 give height 1,100, whatever
  // height was set before. Other kinds leave the height alone.
  if (kind == "trapezoid")
    opening["height"] = mmValue(std::max(numberField(shape, "hL", 0), numberField(shape, "hR", 0)));
}

// ---- add_opening ----

Schema addOpeningArgs() {
  // The schema cannot make the styles depend on `kind`, so it offers those of windows and doors
  // together, without duplicates. `addOpening` then checks the style against the kind actually
  // given.
  std::vector<std::string> styles = windowStyles();
  for (const std::string& s : doorStyles())
    if (std::find(styles.begin(), styles.end(), s) == styles.end()) styles.push_back(s);
  // Sizes and positions are declared as any value and checked in `addOpening`. The ranges in the
  // descriptions are only text, so changing a limit means changing both places.
  return Schema::object(
      {req("kind", Schema::enumOf({"door", "window"})),
       opt("wall", Schema::string().describe("the host wall's id")),
       opt("t", Schema::any().describe("centre from the wall start a, mm (default: the middle)")),
       opt("offset",
           Schema::any().describe("instead of t: mm from the wall end `from` to the near jamb")),
       opt("from", Schema::enumOf({"a", "b"}).describe("the end offset counts from (default a)")),
       opt("story", Schema::string().describe("with at: story id or name")),
       opt("at", Schema::point().describe(
                     "a point on the wall line; the nearest wall within 400 mm is used")),
       opt("width",
           Schema::any().describe("100…10,000 (door 780, window 1,690, or the product's)")),
       opt("height",
           Schema::any().describe("100…10,000 (door 2,000, window 1,100, or the product's)")),
       opt("sill", Schema::any().describe("above FL, −1,000…10,000 (door 0, window 900)")),
       opt("style", Schema::enumOf(styles).describe(
                        "door single; window sliding from 1,000 wide, else casement")),
       opt("hinge", Schema::enumOf({"left", "right"})),
       opt("swing", Schema::enumOf({"in", "out"})),
       opt("mark", Schema::string().describe("default the next D<n> / W<n>")),
       opt("productId",
           Schema::string().describe("catalogue product (list_library kind \"products\")")),
       opt("slideFit",
           Schema::enumOf({"framed", "outset", "pocket"}).describe("single sliding doors")),
       opt("shape",
           Schema::any().describe("{kind rect|trapezoid|triangle|arch, hL, hR, apex, rise}")),
       opt("casing", Schema::enumOf({"none", "three", "four"}).describe("plain openings")),
       opt("casingColour", Schema::enumOf(casingColours()).describe("plain openings")),
       opt("headLine",
           Schema::boolean().describe("plain openings: dashed head line on the plan"))});
}

// Runs before the kind is checked by `addOpening`, so anything but "door" is labelled as a window.
std::string addOpeningLabel(const Json& args) {
  return textField(args, "kind") == "door" ? "Add door" : "Add window";
}

EditOutcome addOpening(Draft& draft, const Json& args, const NewId& newId) {
  const Project& project = draft.project();
  const Json* kindArg = arg(args, "kind");
  // A missing kind is passed on as null, which `oneOf` refuses with the same message as a wrong
  // one.
  const std::string kind =
      oneOf(kindArg ? *kindArg : Json(), {"door", "window"}, "kind must be door or window.");
  const Place place = placeOf(project, args);
  const Json& wall = *place.wall;
  const WallLine line = wallLine(wall);
  const std::string wallId = textField(wall, "id");

  // The defaults of create_element's template: story, layer, middle, size, sill, hand, style
  // and mark.
  Json templateArgs{{"wall", wallId}};
  // The width goes to the template as well as into the record below, because the default window
  // style depends on it: sliding from 1,000 wide, casement under that.
  if (const Json* w = arg(args, "width"))
    templateArgs["width"] = checkLength("width", *w, 100, 10'000);
  Json opening{{"id", ""}, {"kind", kind}};
  // The template's fields are merged over the bare id and kind. The caller's values must follow
  // this line, or the defaults would overwrite them.
  opening.update(kindTemplate(kind)->make(project, textField(wall, "story"), templateArgs));
  opening["wall"] = wallId;
  for (const char* key : {"width", "height"})
    if (const Json* v = arg(args, key)) opening[key] = mmValue(checkLength(key, *v, 100, 10'000));
  if (const Json* v = arg(args, "sill"))
    opening["sill"] = mmValue(checkLength("sill", *v, -1'000, 10'000));
  if (const Json* v = arg(args, "style"))
    opening["style"] =
        oneOf(*v, kind == "door" ? doorStyles() : windowStyles(),
              "A " + kind + " has the styles " +
                  joined(kind == "door" ? doorStyles() : windowStyles(), ", ") + ".");
  if (const Json* v = arg(args, "hinge"))
    opening["hinge"] = oneOf(*v, {"left", "right"}, "hinge must be left or right.");
  if (const Json* v = arg(args, "swing"))
    opening["swing"] = oneOf(*v, {"in", "out"}, "swing must be in or out.");
  if (const Json* v = arg(args, "mark")) {
    if (!v->is_string() || v->get_ref<const std::string&>().empty())
      refuse("mark must be a text, e.g. \"W4\".");
    opening["mark"] = *v;
  }
  // The use comes from the layer of the host wall, not from the caller: a door in a wall on the
  // exterior wall layer is "exterior", any other is "interior".
  if (kind == "door")
    opening["use"] = textField(wall, "layer") == kExteriorWallLayer ? "exterior" : "interior";
  if (const Json* v = arg(args, "productId")) {
    // An id that is not text is looked up by its JSON form, so the number 12 is searched as "12".
    const std::string id = v->is_string() ? v->get<std::string>() : v->dump();
    const auto product = findProduct(project, id);
    if (!product) refuse("No catalog product \"" + id + "\". Use list_library kind \"products\".");
    try {
      // Runs after the explicit size and style, so whatever the product writes replaces them. A
      // product that does not suit the opening throws `std::invalid_argument`, which becomes a
      // refusal the caller can read.
      applyProduct(opening, *product);
    } catch (const std::invalid_argument& e) {
      refuse(e.what());
    }
  }
  if (const Json* v = arg(args, "slideFit")) {
    if (kind != "door") refuse("slideFit is for single sliding doors.");
    opening["slideFit"] =
        oneOf(*v, {"framed", "outset", "pocket"}, "slideFit must be framed, outset or pocket.");
  }
  // Must follow size and product, since default shapes are worked out from the width and height.
  // It may also set the style and height, overriding what the caller gave.
  if (const Json* v = arg(args, "shape")) {
    if (!v->is_object()) refuse("shape must be {kind, hL, hR, apex, rise}.");
    applyShape(opening, textField(*v, "kind"), *v);
  }
  // Left until the style is final, because casing is accepted only on a plain opening.
  applyCasing(opening, args);

  // Read again from the record, since the template or a product may have decided the width. An
  // offset measured with another width would put the jamb in the wrong place.
  const double width = opening["width"].get<double>();
  // The fallback is the foot of the `at` point when there was one, else the template's position.
  // An explicit `t` or `offset` therefore also overrides the position found from `at`.
  opening["t"] =
      mmValue(centreOf(args, line.length(), width, place.t.value_or(opening["t"].get<double>())));
  // Tested last, on the finished record, because width, height, sill and centre all play a part.
  if (auto problem = fitProblem(project, opening)) refuse(*problem);

  // The id is drawn only after the last refusal, so a rejected request does not use one up.
  opening["id"] = newId("o");
  const double t = opening["t"].get<double>();
  // Converts the distance along the wall into plan coordinates. On a wall from (0, 0) to (3640,
  // 0), t 910 gives (910, 0).
  const Point centre = line.a + unit(line.b - line.a) * t;
  EditOutcome out;
  out.ids = {textField(opening, "id")};
  out.summary = "Added " + kind + " " + textField(opening, "mark") + " " + fmtMm(width) + "×" +
                fmtMm(opening["height"].get<double>()) + ", sill " +
                fmtMm(opening["sill"].get<double>()) + " in wall " + wallId + ", centre " +
                fmtMm(t) + " from the wall start (a), at " + fmtPoint(centre) + " on " +
                storyLabel(project, textField(wall, "story")) + ": style " +
                textField(opening, "style");
  // Hinge and swing say nothing about a plain opening, so its summary leaves them out.
  if (kind == "door" && textField(opening, "style") != "opening")
    out.summary +=
        ", hinge " + textField(opening, "hinge") + ", swing " + textField(opening, "swing");
  if (const Json& product = opening.value("product", Json()); product.is_object())
    out.summary += ", product " + textField(product, "maker") + " " + textField(product, "code");
  out.summary += ".";
  // The record is moved away here, so the summary and ids above must be complete first.
  draft.putElement(std::move(opening));
  return out;
}

void registerAddOpeningTool(ToolRegistry& tools, ProjectSession& session) {
  Tool t{"add_opening",
         "Adds a door or window in a wall: wall + t (centre from the wall start a) or wall + "
         "offset (from end a or b "
         "to the near jamb), or story + at (a point on the wall line; the nearest wall within 400 "
         "mm). Defaults: "
         "door 780×2,000 sill 0 style single swing in; window 1,690×1,100 sill 900, sliding from "
         "1,000 wide else "
         "casement, swing out; hinge left; the next mark D<n> / W<n>. productId takes the "
         "catalogue product's "
         "size, style, code and U-value. shape (windows) makes a fixed light; casing, "
         "casingColour, headLine for "
         "plain openings (style opening). It must fit in the wall and keep 50 mm from openings "
         "stacked above or "
         "below it. One undo step.",
         addOpeningArgs(),
         Json::parse(R"({"story": "1F", "at": {"x": 2730, "y": 0}, "kind": "window", "width": 1690,
                        "height": 1100, "sill": 900})"),
         {}};
  // Holds the session by reference, so the session must outlive the registered tool. The whole
  // addition runs in one `edit` call, which makes it one undo step.
  t.run = [&session](const Json& args) {
    return session.edit(addOpeningLabel(args),
                        [&](Draft& d) { return addOpening(d, args, session.newId); });
  };
  tools.add(std::move(t));
}

// ---- opening actions ----

void addOpeningActions(ActionRegistry& registry) {
  Action shape;
  shape.name = "opening.setShape";
  shape.mode = "edit";
  shape.description =
      "The outline of a window 異形窓 (or the arch head of a plain opening): id, kind rect "
      "(removes the shape), "
      "trapezoid (hL, hR: side heights seen from outside), triangle (apex 0…1 from the left; side "
      "heights above 0 "
      "make a pentagon) or arch (rise > 0). A shaped window becomes fixed and loses its fixed "
      "panel; a "
      "trapezoid's height becomes the larger side height. Warns when it now overlaps a stacked "
      "opening.";
  shape.params = Schema::object(
      {req("id", Schema::string().describe("window (or plain opening) id")),
       req("kind", Schema::enumOf({"rect", "trapezoid", "triangle", "arch"})),
       opt("hL", Schema::any().describe("left side height, mm ≥ 0")),
       opt("hR", Schema::any().describe("right side height, mm ≥ 0")),
       opt("apex", Schema::any().describe("triangle apex 0…1 from the left (default 0.5)")),
       opt("rise", Schema::any().describe("arch rise, mm > 0 (default min(width / 2, height))"))});
  // The handler reads `id` and `kind` without testing for them and relies on this schema to
  // require both.
  shape.run = setShape;
  registry.add("openingShapes", std::move(shape));
}

}  // namespace harv
