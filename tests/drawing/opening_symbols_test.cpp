#include "workspace/drawing/opening_symbols.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/drawing/plan_view.hpp"

namespace harv {
namespace {

// A wall along +x through the origin, 120 thick: u = x, v = y, c = 0.
OpeningFrame straightFrame() { return OpeningFrame{}; }

// The frame of a wall running at `degrees`, faces 60 either side.
OpeningFrame turnedFrame(double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  OpeningFrame f;
  f.d = {std::cos(r), std::sin(r)};
  f.n = leftPerpendicular(f.d);
  return f;
}

Json openingRecord(const char* kind, const char* style, double width, const char* extra = "{}") {
  Json o = Json::parse(extra);
  o["id"] = "o1";
  o["kind"] = kind;
  o["wall"] = "w1";
  o["layer"] = "l-open";
  o["style"] = style;
  o["mark"] = std::string(kind) == "door" ? "D1" : "W1";
  o["width"] = width;
  if (!o.contains("height")) o["height"] = 1100;
  if (!o.contains("sill")) o["sill"] = std::string(kind) == "door" ? 0 : 900;
  if (!o.contains("t")) o["t"] = 2000;
  return o;
}

std::vector<Primitive> draw(const Json& record, const OpeningFrame& frame = straightFrame(),
                            OpeningDrawOptions options = {}) {
  return openingPrimitives(*readOpening(record), record, frame, options);
}

bool near(Point a, Point b) { return distance(a, b) < 0.01; }

// Whether a line of that pen runs through exactly these points (either way round).
bool hasLine(const std::vector<Primitive>& prims, int pen, std::vector<Point> pts) {
  for (const Primitive& p : prims) {
    if (p.t != PrimType::Line || p.pen != pen || p.pts.size() != pts.size()) continue;
    auto same = [&](const std::vector<Point>& q) {
      for (std::size_t i = 0; i < q.size(); ++i)
        if (!near(p.pts[i], q[i])) return false;
      return true;
    };
    std::vector<Point> back(pts.rbegin(), pts.rend());
    if (same(pts) || same(back)) return true;
  }
  return false;
}

const Primitive* findText(const std::vector<Primitive>& prims, const std::string& text) {
  for (const Primitive& p : prims)
    if (p.t == PrimType::Text && p.text == text) return &p;
  return nullptr;
}

struct SymbolCase {
  const char* name;
  const char* kind;
  const char* style;
  double width;
  const char* extra;
  std::vector<std::pair<int, std::vector<Point>>> lines;  // pen, points
};

// Lines are in the straight frame: u = x from the opening's centre, faces at y = ±60.
TEST(OpeningSymbols, StylesDrawTheirSashesAndLeaves) {
  const double cos60 = 0.5, sin60 = std::sqrt(3.0) / 2;
  const std::vector<SymbolCase> cases = {
      // 1,690 sliding: sashes from u0 (−845) over 0…929.5 at c + 15 and 760.5…1,690 at c − 15.
      {"sliding window",
       "window",
       "sliding",
       1690,
       "{}",
       {{5, {{-845, 15}, {-845 + 929.5, 15}}},
        {5, {{-845 + 760.5, -15}, {845, -15}}},
        {3, {{-845, -60}, {-845, 60}}}}},
      // Middle fixed panel of no size in 1,650: fixed 850, operable 400 either side.
      {"middle fixed window",
       "window",
       "fixed",
       1650,
       R"({"fixedPanel": {"at": "middle"}})",
       {{5, {{-425, 10}, {425, 10}}},
        {5, {{-425, -10}, {425, -10}}},
        {1, {{-425, -60}, {-425, 60}}},
        {1, {{425, -60}, {425, 60}}},
        {5, {{-825, 12}, {-425, 12}}},
        {5, {{425, -12}, {825, -12}}}}},
      // Casement swinging in: the sash leaves the inner face into the room at 35°.
      {"casement in",
       "window",
       "casement",
       800,
       R"({"swing": "in"})",
       {{5,
         {{-400, -60},
          {-400 + 800 * std::cos(35 * std::numbers::pi / 180),
           -60 - 800 * std::sin(35 * std::numbers::pi / 180)}}},
        {1, {{-400, 0}, {400, 0}}}}},
      {"casement out",
       "window",
       "casement",
       800,
       R"({"swing": "out"})",
       {{5,
         {{-400, 60},
          {-400 + 800 * std::cos(35 * std::numbers::pi / 180),
           60 + 800 * std::sin(35 * std::numbers::pi / 180)}}}}},
      {"awning",
       "window",
       "awning",
       600,
       R"({"height": 500})",
       {{1, {{-300, 60}, {-300, 180}, {300, 180}, {300, 60}}}}},  // max(120, 0.22 × 500)
      {"hopper",
       "window",
       "hopper",
       600,
       R"({"height": 2000})",
       {{1, {{-300, -60}, {-300, -360}, {300, -360}, {300, -60}}}}},  // min(300, 440)
      {"double-hung",
       "window",
       "double-hung",
       600,
       "{}",
       {{1, {{0, -15}, {0, 15}}}, {5, {{-300, 15}, {300, 15}}}}},
      // Parent-child 1,200 hinged left: the child leaf is 360 at the far end; swinging in.
      {"parent-child",
       "door",
       "parent-child",
       1200,
       R"({"hinge": "left", "swing": "in"})",
       {{5, {{-600, -60}, {-600, -60 - 840}}}, {5, {{600, -60}, {600, -60 - 360}}}}},
      {"double",
       "door",
       "double",
       1600,
       R"({"swing": "out"})",
       {{5, {{-800, 60}, {-800, 860}}}, {5, {{800, 60}, {800, 860}}}}},
      // Folding 1,200: four leaves of 300 zigzag from the hinge end and reach 600 along the wall.
      {"folding",
       "door",
       "folding",
       1200,
       R"({"swing": "out"})",
       {{5,
         {{-600, 60},
          {-600 + 300 * cos60, 60 + 300 * sin60},
          {-600 + 600 * cos60, 60},
          {-600 + 900 * cos60, 60 + 300 * sin60},
          {0, 60}}}}},
      {"narrow folding",
       "door",
       "folding",
       800,
       R"({"hinge": "right", "swing": "in"})",
       {{5, {{400, -60}, {400 - 400 * cos60, -60 - 400 * sin60}, {0, -60}}}}},
      {"sliding door",
       "door",
       "sliding",
       1600,
       "{}",
       {{5, {{-800, 18}, {-800 + 0.53 * 1600, 18}}}, {5, {{-800 + 0.47 * 1600, -18}, {800, -18}}}}},
      {"shutter", "door", "shutter", 2400, "{}", {{5, {{-1200, 40}, {1200, 40}}}}},
      {"four-sided casing with head line",
       "door",
       "opening",
       900,
       R"({"casing": "four", "headLine": true})",
       {{1, {{-426, -60}, {-426, 60}}}, {1, {{-426, 12}, {426, 12}}}, {1, {{-450, 0}, {450, 0}}}}},
  };
  for (const SymbolCase& c : cases) {
    const std::vector<Primitive> prims = draw(openingRecord(c.kind, c.style, c.width, c.extra));
    for (const auto& [pen, pts] : c.lines) {
      std::string where;
      for (Point p : pts) where += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
      EXPECT_TRUE(hasLine(prims, pen, pts)) << c.name << ": pen " << pen << " through " << where;
    }
    for (const Primitive& p : prims) {
      EXPECT_EQ(p.el, "o1") << c.name;
      EXPECT_EQ(p.layer, "l-open") << c.name;
    }
  }
}

TEST(OpeningSymbols, FixedPartsKeepWithinTheirLimits) {
  struct Case {
    const char* panel;
    double width;
    std::vector<std::pair<double, double>> fixed, operable;  // from the opening's start
  };
  const std::vector<Case> cases = {
      {R"({"at": "middle"})", 1650, {{400, 1250}}, {{0, 400}, {1250, 1650}}},
      {R"({"at": "middle"})", 900, {{360, 540}}, {{0, 360}, {540, 900}}},  // 20 % of the width
      {R"({"at": "middle", "size": 2000})",
       1000,
       {{100, 900}},
       {{0, 100}, {900, 1000}}},                                              // at most 80 %
      {R"({"at": "right", "size": 2000})", 1000, {{300, 1000}}, {{0, 300}}},  // at most 70 %
      {R"({"at": "both", "size": 300})", 1000, {{0, 300}, {700, 1000}}, {{300, 700}}},
      {R"({"at": "both", "size": 600})", 1000, {{0, 400}, {600, 1000}}, {{400, 600}}},  // 40 % each
      {R"({"at": "right"})", 1000, {}, {{0, 1000}}},  // no size: all operable
      {R"({"at": "above", "size": 400})", 1000, {}, {{0, 1000}}},
  };
  for (const Case& c : cases) {
    Json record = openingRecord("window", "casement", c.width);
    record["fixedPanel"] = Json::parse(c.panel);
    const Opening o = *readOpening(record);
    std::vector<std::pair<double, double>> fixed, operable;
    for (const OpeningPart& p : openingParts(o, wallHole(o)))
      (p.fixed ? fixed : operable).push_back({p.u0 + c.width / 2, p.u1 + c.width / 2});
    auto same = [](const auto& a, const auto& b) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i].first - b[i].first) > 1e-6 || std::abs(a[i].second - b[i].second) > 1e-6)
          return false;
      return true;
    };
    EXPECT_TRUE(same(fixed, c.fixed)) << c.panel << " in " << c.width;
    EXPECT_TRUE(same(operable, c.operable)) << c.panel << " in " << c.width;
  }
}

// The middle fixed light's operable parts hinge at the outer jambs.
TEST(OpeningSymbols, MiddleFixedPanelHingesBothSashesAtTheJambs) {
  Json record = openingRecord("window", "casement", 1650,
                              R"({"fixedPanel": {"at": "middle"}, "swing": "out"})");
  const std::vector<Primitive> prims = draw(record);
  const double a = 35 * std::numbers::pi / 180;
  EXPECT_TRUE(hasLine(prims, 5, {{-825, 60}, {-825 + 400 * std::cos(a), 60 + 400 * std::sin(a)}}));
  EXPECT_TRUE(hasLine(prims, 5, {{825, 60}, {825 - 400 * std::cos(a), 60 + 400 * std::sin(a)}}));
}

struct PanelBox {
  double from, to, v;
};

std::vector<PanelBox> tateguPanels(const std::vector<Primitive>& prims) {
  std::vector<PanelBox> out;
  for (const Primitive& p : prims) {
    if (p.role != "tategu-panel") continue;
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (Point q : p.rings.at(0)) {
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y),
      y1 = std::max(y1, q.y);
    }
    out.push_back({x0, x1, (y0 + y1) / 2});
  }
  return out;
}

TEST(OpeningSymbols, TateguPanelsLieOnTheirTracks) {
  // Four fusuma over 3,640: panels of 925 on tracks +1, −1, −1, +1 (20 thick: v = ±12).
  const auto four = tateguPanels(draw(
      openingRecord("door", "sliding", 3640, R"({"tategu": {"type": "fusuma", "panels": 4}})")));
  ASSERT_EQ(four.size(), 4u);
  const double from[] = {-1820, -925, 0, 1820 - 925};
  const double track[] = {1, -1, -1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(four[i].to - four[i].from, 925, 1e-6) << i;
    EXPECT_NEAR(four[i].from, from[i], 1e-6) << i;
    EXPECT_NEAR(four[i].v, track[i] * 12, 1e-6) << i;
  }
  // Three shoji (30 thick) over 1,800: 620 each, stepping 590, tracks +1, 0, −1.
  const auto three = tateguPanels(draw(
      openingRecord("door", "sliding", 1800, R"({"tategu": {"type": "shoji", "panels": 3}})")));
  ASSERT_EQ(three.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(three[k].from, -900 + k * 590, 1e-6) << k;
    EXPECT_NEAR(three[k].to - three[k].from, 620, 1e-6) << k;
    EXPECT_NEAR(three[k].v, (1 - k) * 17, 1e-6) << k;
  }
  // A single-slide tategu is one panel over the whole part on track −1, with an arrow head.
  const auto prims =
      draw(openingRecord("door", "single-slide", 900, R"({"tategu": {"type": "fusuma"}})"));
  const auto one = tateguPanels(prims);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NEAR(one[0].from, -450, 1e-6);
  EXPECT_NEAR(one[0].to, 450, 1e-6);
  EXPECT_NEAR(one[0].v, -12, 1e-6);
  // Grooves at c ± 52.5: the 120 wall kept within 60–105.
  EXPECT_TRUE(hasLine(prims, 1, {{-450, 52.5}, {450, 52.5}}));
}

// The leaf, its arc and its glass line, read back from a single swinging door.
struct LeafView {
  Point hingeLineEnd;
  Point arcCentre;
  double glassU = 0;
};

LeafView leafOf(const std::vector<Primitive>& prims) {
  LeafView v;
  for (const Primitive& p : prims) {
    if (p.t == PrimType::Line && p.pen == 5 && p.pts.size() == 2 &&
        std::abs(p.pts[0].x - p.pts[1].x) < 1e-9)
      v.hingeLineEnd = p.pts[1];
    if (p.t == PrimType::Arc) v.arcCentre = p.c;
    if (p.role == "glass-line") v.glassU = p.pts[0].x;
  }
  return v;
}

TEST(OpeningSymbols, RightHingeMirrorsTheLeaf) {
  const char* glass = R"({"swing": "out", "leaf": {"type": "glass"}})";
  Json left = openingRecord("door", "single", 800, glass), right = left;
  left["hinge"] = "left";
  right["hinge"] = "right";
  const LeafView l = leafOf(draw(left)), r = leafOf(draw(right));
  EXPECT_TRUE(near(l.hingeLineEnd, {-400, 860}));
  EXPECT_TRUE(near(r.hingeLineEnd, {400, 860}));
  EXPECT_TRUE(near(l.arcCentre, {-400, 60}));
  EXPECT_TRUE(near(r.arcCentre, {400, 60}));
  // The glass line lies 14 from the hinge end towards the free end, from the stile (60) to r − 60.
  EXPECT_NEAR(l.glassU, -386, 1e-9);
  EXPECT_NEAR(r.glassU, 386, 1e-9);
  const std::vector<Primitive> prims = draw(left);
  EXPECT_TRUE(hasLine(prims, 1, {{-386, 120}, {-386, 800}}));
  // The arc runs the short way (a quarter turn) from the leaf's tip to the free end.
  for (const Primitive& p : prims)
    if (p.t == PrimType::Arc) {
      EXPECT_NEAR(arcSweep(p.a0, p.a1), std::numbers::pi / 2, 1e-9);
    }
}

TEST(OpeningSymbols, SingleSlideDoorFitsDrawTheirLeafAndParking) {
  // Outset (the default), hinge left, swinging in: the leaf 20 outside the inner face over
  // the closed interval −465…465, parked at −1,380…−450 on the leaf's line.
  const std::vector<Primitive> outset = draw(openingRecord("door", "single-slide", 900));
  const Primitive* leaf = nullptr;
  for (const Primitive& p : outset)
    if (p.t == PrimType::Poly) leaf = &p;
  ASSERT_NE(leaf, nullptr);
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (Point q : leaf->rings.at(0))
    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  EXPECT_NEAR(x0, -465, 1e-9);
  EXPECT_NEAR(x1, 465, 1e-9);
  EXPECT_NEAR((y0 + y1) / 2, -80, 1e-9);
  EXPECT_TRUE(hasLine(outset, 1, {{-1380, -80}, {-450, -80}}));
  // The pocket fit: the leaf runs on the wall's middle line.
  const std::vector<Primitive> pocket =
      draw(openingRecord("door", "pocket", 900, R"({"hinge": "right"})"));
  EXPECT_TRUE(hasLine(pocket, 1, {{450, 0}, {450 + 880, 0}}));
  // A framed fit: jambs at the hole (807.5 of 1,645), not at the whole width.
  const std::vector<Primitive> framed =
      draw(openingRecord("door", "single-slide", 1645, R"({"slideFit": "framed"})"));
  EXPECT_TRUE(hasLine(framed, 3, {{822.5 - 807.5, -60}, {822.5 - 807.5, 60}}));
  EXPECT_FALSE(hasLine(framed, 3, {{-822.5, -60}, {-822.5, 60}}));
}

// Tags read upright and keep the mark on top, whichever way the wall runs.
TEST(OpeningTags, WindowTagReadsUprightWithTheMarkOnTop) {
  const struct {
    double wallAngle, rot;
  } cases[] = {{0, 0}, {180, 0}, {90, 90}, {-90, 90}, {135, -45}, {-150, 30}};
  for (const auto& c : cases) {
    OpeningDrawOptions options;
    options.productLines = {"LIXIL EW", "T 07411"};
    const std::vector<Primitive> prims =
        draw(openingRecord("window", "casement", 780), turnedFrame(c.wallAngle), options);
    const Primitive* mark = findText(prims, "W1");
    ASSERT_NE(mark, nullptr);
    const double r = c.rot * std::numbers::pi / 180;
    const Point up{-std::sin(r), std::cos(r)};
    int others = 0;
    for (const Primitive& p : prims) {
      if (p.t != PrimType::Text) continue;
      EXPECT_NEAR(p.rot, c.rot, 1e-9) << c.wallAngle << " " << p.text;
      ASSERT_TRUE(p.lbl.has_value());
      EXPECT_EQ(p.lbl->tier, 2);
      EXPECT_EQ(p.lbl->g, mark->lbl->g);
      if (&p == mark) continue;
      ++others;
      EXPECT_GT(dot(mark->at - p.at, up), 0) << c.wallAngle << ": " << p.text << " above the mark";
    }
    EXPECT_EQ(others, 4) << c.wallAngle;  // two product lines, size, SH
    EXPECT_NE(findText(prims, "780×1100"), nullptr);
    EXPECT_NE(findText(prims, "SH 900"), nullptr);
  }
}

TEST(OpeningTags, WindowTagBoxesAndLevels) {
  const std::vector<Primitive> prims = draw(openingRecord("window", "fixed", 1000));
  int full = 0, compact = 0;
  for (const Primitive& p : prims)
    if (p.t == PrimType::Poly) {
      ASSERT_TRUE(p.fill.has_value());
      EXPECT_EQ(p.fill->fill, "f-empty");
      EXPECT_EQ(p.pen, 5);
      full += p.lodBox == "full";
      compact += p.lodBox == "compact";
      double y0 = 1e9, y1 = -1e9;
      for (Point q : p.rings.at(0)) y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
      // The full box starts 0.8 paper mm (80 at 1:100) beyond the outer face; the compact
      // one holds the mark, which is the farthest line here (the reader's up points away).
      if (p.lodBox == "full") {
        EXPECT_NEAR(y0, 140, 1e-9);
      }
      const Primitive* mark = findText(prims, "W1");
      if (p.lodBox == "compact") {
        EXPECT_TRUE(mark->at.y > y0 && mark->at.y < y1 && std::abs(y1 - y0 - 2.9 * 100) < 1e-6);
      }
    }
  EXPECT_EQ(full, 1);
  EXPECT_EQ(compact, 1);
  EXPECT_EQ(findText(prims, "W1")->lod, "name");
  EXPECT_EQ(findText(prims, "W1")->size, 2);
  EXPECT_EQ(findText(prims, "1000×1100")->lod, "detail");
  EXPECT_EQ(findText(prims, "1000×1100")->size, 1.15);
  // Permit drawings: 1.8 lines and 防火設備 for a fire-rated window.
  OpeningDrawOptions permit;
  permit.permit = true;
  const std::vector<Primitive> fire = draw(
      openingRecord("window", "fixed", 1000, R"({"fireRated": true})"), straightFrame(), permit);
  ASSERT_NE(findText(fire, "防火設備"), nullptr);
  EXPECT_EQ(findText(fire, "SH 900")->size, 1.8);
  EXPECT_EQ(
      findText(draw(openingRecord("window", "fixed", 1000, R"({"fireRated": true})")), "防火設備"),
      nullptr);
}

TEST(OpeningTags, SizeTextsOfShapes) {
  const struct {
    const char* shape;
    const char* text;
  } cases[] = {{"{}", "900×1100"},
               {R"({"shape": {"kind": "trapezoid", "hL": 1100, "hR": 660}})", "900×1100/660"},
               {R"({"shape": {"kind": "triangle"}})", "900×1100△"},
               {R"({"shape": {"kind": "arch", "rise": 450}})", "900×1100⌒"}};
  for (const auto& c : cases) {
    const Json record = openingRecord("window", "fixed", 900, c.shape);
    EXPECT_EQ(openingSizeText(*readOpening(record), record), c.text);
  }
}

TEST(OpeningTags, ProductLinesByTheRule) {
  const Project project = emptyProject("EN");
  const struct {
    const char* extra;
    std::vector<std::string> lines;
  } cases[] = {
      {"{}", {}},
      {R"({"product": {"maker": "ACME", "code": "SXF-16511"}})", {"ACME SXF-16511"}},
      {R"({"product": {"maker": "LIXIL", "code": "TF16013"}})", {"TF16013"}},
      {R"({"product": {"maker": "Permit window list", "code": "T/F16513"}})", {"T/F16513"}},
      {R"({"product": {"maker": "ACME", "code": "TF160130"}})", {"ACME TF160130"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(openingProductLines(project, openingRecord("window", "fixed", 900, c.extra)), c.lines)
        << c.extra;
}

TEST(OpeningTags, DoorTagSidesAndTexts) {
  // Swinging out: the mark on the inner side, at min(0.35 × 800, 900) = 280 from the face.
  const std::vector<Primitive> out =
      draw(openingRecord("door", "single", 800, R"({"swing": "out"})"));
  EXPECT_TRUE(near(findText(out, "D1")->at, {0, -60 - 280}));
  const Primitive* size = findText(out, "800×1100");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->pen, 118);
  EXPECT_EQ(size->role, "opening-size");
  EXPECT_TRUE(size->bg);
  EXPECT_TRUE(near(size->at, {0, 0}));
  // Swinging in: outer side. A sliding door: 1.6 × S from the outer face.
  EXPECT_TRUE(
      near(findText(draw(openingRecord("door", "single", 800, R"({"swing": "in"})")), "D1")->at,
           {0, 60 + 280}));
  EXPECT_TRUE(
      near(findText(draw(openingRecord("door", "sliding", 1600, R"({"swing": "out"})")), "D1")->at,
           {0, 60 + 160}));
  // A plain opening names itself in the drawing's language, the line after the mark.
  const std::vector<Primitive> plain = draw(openingRecord("door", "opening", 800));
  EXPECT_TRUE(near(findText(plain, "開口 opening")->at, {0, 60 + 280 + 240}));
  OpeningDrawOptions ja;
  ja.ja = true;
  EXPECT_NE(findText(draw(openingRecord("door", "opening", 800), straightFrame(), ja), "開口"),
            nullptr);
  // Shutters: "<mark> shutter" 1.5 × S inside the inner face.
  EXPECT_TRUE(near(findText(draw(openingRecord("door", "shutter", 2400)), "D1 shutter")->at,
                   {0, -60 - 150}));
  EXPECT_NE(
      findText(draw(openingRecord("door", "shutter", 2400), straightFrame(), ja), "D1 シャッター"),
      nullptr);
}

TEST(OpeningTags, PermitDoorTagIsAStackOnTheTagSide) {
  OpeningDrawOptions permit;
  permit.permit = true;
  const std::vector<Primitive> prims =
      draw(openingRecord("door", "single", 800, R"({"swing": "in", "fireRated": true})"),
           straightFrame(), permit);
  // Outer side, reading from the top: mark, size, 防火設備 at 5.9, 3.9, 1.5 × S.
  EXPECT_TRUE(near(findText(prims, "D1")->at, {0, 60 + 590}));
  EXPECT_TRUE(near(findText(prims, "800×1100")->at, {0, 60 + 390}));
  EXPECT_EQ(findText(prims, "800×1100")->size, 1.8);
  EXPECT_TRUE(near(findText(prims, "防火設備")->at, {0, 60 + 150}));
}

TEST(OpeningTags, CompactWindowTagIsAnUnboxedStack) {
  OpeningDrawOptions compact;
  compact.compact = true;
  const std::vector<Primitive> flat =
      draw(openingRecord("window", "fixed", 1000), straightFrame(), compact);
  for (const Primitive& p : flat) EXPECT_NE(p.t, PrimType::Poly);
  EXPECT_TRUE(near(findText(flat, "W1")->at, {0, 60 + 150}));
  EXPECT_EQ(findText(flat, "W1")->size, 1.8);
  EXPECT_TRUE(near(findText(flat, "1000×1100")->at, {0, 60 + 390}));
  EXPECT_FALSE(findText(flat, "W1")->bg);
  // A casement opening outwards reaches beyond the face: the texts get white boxes.
  const std::vector<Primitive> out = draw(
      openingRecord("window", "casement", 1000, R"({"swing": "out"})"), straightFrame(), compact);
  EXPECT_TRUE(findText(out, "W1")->bg);
}

// ---- the plan ----

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// EXT-01 about its core: the outer face 97.5 left of the line, the inner 65 right of it.
Project wallWith(std::vector<Json> openings, const char* lang = "EN") {
  Project p = emptyProject(lang);
  p = p.putElement(Json{{"id", "w1"},
                        {"kind", "wall"},
                        {"story", "s-1f"},
                        {"layer", "l-wall-ext"},
                        {"a", pt(0, 0)},
                        {"b", pt(4000, 0)},
                        {"buildUp", "bu-ext01"},
                        {"ref", "core"}});
  for (Json& o : openings) p = p.putElement(std::move(o));
  return p;
}

double ringArea(const Ring& r) {
  double a = 0;
  for (std::size_t i = 0; i < r.size(); ++i) a += cross(r[i], r[(i + 1) % r.size()]);
  return std::abs(a) / 2;
}

double wallOutlineArea(const std::vector<Primitive>& prims) {
  double a = 0;
  for (const Primitive& p : prims)
    if (p.el == "w1" && p.t == PrimType::Poly && p.pen == 3)
      for (const Ring& r : p.rings) a += ringArea(r);
  return a;
}

struct PlanStack : testing::Test {
  Json door = [] {
    Json d = openingRecord("door", "single", 800, R"({"height": 2000, "sill": 0, "swing": "in"})");
    d["id"] = "o-door";
    return d;
  }();
  Json window = [] {
    Json w = openingRecord("window", "fixed", 600, R"({"height": 300, "sill": 2100})");
    w["id"] = "o-win";
    return w;
  }();
};

TEST_F(PlanStack, OnlyThePrimaryCutsTheWall) {
  const PlanOptions options;
  const double full = wallOutlineArea(planPrimitives(wallWith({}), "s-1f", options));
  EXPECT_NEAR(full, 4000 * 162.5, 1);
  const std::vector<Primitive> prims = planPrimitives(wallWith({door, window}), "s-1f", options);
  EXPECT_NEAR(wallOutlineArea(prims), full - 800 * 162.5, 1);
  const Primitive* tag = findText(prims, "W1 (above)");
  ASSERT_NE(tag, nullptr);
  for (const Primitive& p : prims) {
    // Within the wall the window's outline and symbol are dashed (its tag's leader is not).
    const bool inWall =
        std::all_of(p.pts.begin(), p.pts.end(), [](Point q) { return q.y > -66 && q.y < 98.5; });
    if (p.el == "o-win" && p.t == PrimType::Line && inWall) {
      EXPECT_EQ(p.dash, (std::vector<double>{2, 1.2}));
    }
    if (p.el == "o-door" && p.t != PrimType::Text && p.pen == 3) {
      EXPECT_TRUE(p.dash.empty());
    }
  }
  // Moved out one place (6 mm) with a leader from the outer face.
  EXPECT_TRUE(hasLine(prims, 5, {{2000, 97.5}, {2000, 97.5 + 600}}));
  EXPECT_NE(findText(prims, "D1"), nullptr);
  // Japanese drawings say 上.
  EXPECT_NE(findText(planPrimitives(wallWith({door, window}, "JA"), "s-1f", options), "W1 上"),
            nullptr);
}

TEST_F(PlanStack, OpeningsThatTheCutPassesThroughAllCut) {
  // A window beside the door, 1,000 further along: two gaps.
  Json beside = window;
  beside["t"] = 3000;
  beside["sill"] = 900;
  beside["height"] = 1100;
  const std::vector<Primitive> prims =
      planPrimitives(wallWith({door, beside}), "s-1f", PlanOptions{});
  EXPECT_NEAR(wallOutlineArea(prims), (4000 - 800 - 600) * 162.5, 1);
  EXPECT_EQ(findText(prims, "W1 (above)"), nullptr);
  EXPECT_NE(findText(prims, "W1"), nullptr);
}


// Every door and window of the sample house is drawn with its mark on the plan of its story.
TEST(OpeningPlan, SampleHouseDrawsEveryOpeningWithItsMark) {
  const Project house = sampleHouse();
  int openings = 0;
  for (const char* story : {"s-1f", "s-2f"}) {
    const std::vector<Primitive> prims = planPrimitives(house, story, PlanOptions{});
    house.forEachElement([&](const Json& el) {
      const std::string kind = el.value("kind", "");
      if (kind != "door" && kind != "window") return;
      const Json* wall = house.element(el.value("wall", ""));
      if (!wall || wall->value("story", "") != story) return;
      ++openings;
      const std::string mark = el.value("mark", "");
      EXPECT_TRUE(std::any_of(prims.begin(), prims.end(), [&](const Primitive& p) {
        return p.t == PrimType::Text && p.el == el.value("id", "") && p.text.rfind(mark, 0) == 0;
      })) << mark;
    });
  }
  EXPECT_GT(openings, 0);
}

}  // namespace
}  // namespace harv
