/*
 * Renders small hand-made lists of primitives to SVG text and searches the result for exact
 * fragments of markup. The fixture holds a project and the drawing style read from it; svgOf wraps
 * the primitives in a view and renders with the style as it stands, so a test changes the style
 * before it renders. With the default 1,000 mm box at 1:100 and 8 mm margins, a model point lands
 * at x = 8 + X/100 and y = 18 − Y/100, which gives the expected coordinates. Matching is textual,
 * so attribute order and number format matter too.
 */
#include "workspace/drawing/svg.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <numbers>
#include <regex>

#include "workspace/doc/catalogue.hpp"

using harv::Json;
using harv::Primitive;

namespace {

// Counts occurrences that do not overlap, since each search resumes after the last match. The
// searched text must not be empty, or the position would never advance.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

// A 1,000 mm square view at 1:100 with the shipped pens and fills.
class Svg : public ::testing::Test {
 protected:
  harv::Project project = harv::emptyProject();
  // Initialised from project, so it must stay declared after it. Each test gets a fresh fixture,
  // so changes to the style do not reach other tests.
  harv::DrawingStyle style = harv::drawingStyle(project, "ps-colour");

  std::string svgOf(std::vector<Primitive> prims, harv::Extent box = {0, 0, 1000, 1000}) {
    harv::ViewResult v;
    v.prims = std::move(prims);
    v.bbox = box;
    v.title = "1F plan";
    return harv::viewToSvg(v, style);
  }

  // The ring starts at the model origin, so its path starts at M8 18. The fill has hatch pen 10,
  // no background of its own and no insulation; an empty pen means no outline.
  static Primitive square(double size, std::string fill, std::optional<int> pen = 3) {
    return Primitive::poly("l-wall-ext", pen, {{{0, 0}, {size, 0}, {size, size}, {0, size}}},
                           harv::PolyFill{std::move(fill), 10, std::nullopt, {}});
  }
};

}  // namespace

TEST_F(Svg, PageIsTheExtentOverTheScalePlusMarginsWithNorthUp) {
  const std::string svg =
      svgOf({Primitive::line("l-anno", 2, {{0, 0}, {1000, 1000}, {1000.0 / 3, 0}})});
  // 1,000 mm at 1:100 is 10 mm, plus 8 mm of margin on either side.
  EXPECT_NE(svg.find(R"(width="26mm" height="26mm" viewBox="0 0 26 26")"), std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<title>1F plan</title>"), std::string::npos);
  EXPECT_NE(svg.find(R"(<rect x="0" y="0" width="26" height="26" fill="#FFFFFF"/>)"),
            std::string::npos);
  // Model (0,0) is at paper (8,18); (1000,1000) at (18,8); numbers with two decimals at most.
  EXPECT_NE(svg.find(R"(d="M8 18L18 8L11.33 18")"), std::string::npos) << svg;
  EXPECT_NE(
      svg.find(
          R"(stroke="#000000" stroke-width="0.18" stroke-linecap="round" stroke-linejoin="round")"),
      std::string::npos);

  // A wider view: 3,000 × 500 mm at 1:50 is 76 × 26 mm.
  style.scale = 50;
  // The box holds two corners, not a corner and a size: x runs from -1000 to 2000. An empty list
  // of primitives still gives a page.
  const std::string wide = svgOf({}, {-1000, 0, 2000, 500});
  EXPECT_NE(wide.find(R"(width="76mm" height="26mm" viewBox="0 0 76 26")"), std::string::npos);
}

TEST_F(Svg, OnlyShownLayersAndNoCompactFrames) {
  // The two frames differ in size so that their paths can be told apart: 100 mm is 1 mm on paper
  // and 200 mm is 2 mm.
  Primitive compact = square(100, "f-empty");
  compact.lodBox = "compact";
  Primitive full = square(200, "f-empty");
  full.lodBox = "full";
  // Each line has its own pen, so the pen's colour in the output shows whether its layer was
  // drawn.
  const std::string svg = svgOf({Primitive::line("l-elec", 11, {{0, 0}, {5, 5}}), compact, full,
                                 Primitive::line("l-anno", 14, {{0, 0}, {5, 5}})});
  EXPECT_EQ(svg.find("#C2185B"), std::string::npos);  // pen 11 on the hidden electrical layer
  EXPECT_NE(svg.find("#3D4650"), std::string::npos);
  EXPECT_EQ(svg.find("M8 18L9 18L9 17L8 17Z"), std::string::npos);  // the compact frame
  EXPECT_NE(svg.find("M8 18L10 18L10 16L8 16Z"), std::string::npos);
}

TEST_F(Svg, HatchesAreClippedToTheRingsAndCapped) {
  // f-diag: 45° every 1 paper mm over a 1,000 mm square at 1:100 → lines across the bounding box.
  const std::string svg = svgOf({square(1000, "f-diag")});
  EXPECT_NE(
      svg.find(
          R"(<clipPath id="c1"><path d="M8 18L18 18L18 8L8 8Z" clip-rule="evenodd"/></clipPath>)"),
      std::string::npos)
      << svg;
  EXPECT_NE(svg.find(R"x(<g clip-path="url(#c1)">)x"), std::string::npos);
  EXPECT_NE(svg.find(R"(stroke="#7A5A3C" stroke-width="0.1")"),
            std::string::npos);  // hatch pen 10 colour
  // Cuts out the text from the clip group to its end, so that the count below sees only hatch
  // lines and not the clip path or the outline.
  const auto hatchAt = svg.find(R"x(<g clip-path="url(#c1)">)x");
  const std::string hatch = svg.substr(hatchAt, svg.find("</g>", hatchAt) - hatchAt);
  // The lines at n·p = k × 100 with n·p spanning −707 … 707 across the square: k = −7 … 7.
  EXPECT_EQ(count(hatch, "M"), 15u);
  // Background of the fill, then the outline with the poly's pen.
  EXPECT_LT(svg.find(R"(fill="#FFFFFF" fill-rule="evenodd")"), hatchAt);
  // The outline comes after the hatch, so it is painted over the ends of the hatch lines.
  EXPECT_GT(svg.find(R"(fill="none" stroke="#3A2A1C" stroke-width="0.35")"), hatchAt);

  // Too fine (0.1 mm) or too many lines (> 2,000 per family): no hatch and no clip path.
  Json fills = project.get("fills");
  fills.push_back(Json::parse(
      R"({"id":"f-fine","name":"Fine","background":null,"families":[{"angle":0,"spacing":0.1}]})"));
  fills.push_back(Json::parse(
      R"({"id":"f-many","name":"Many","background":null,"families":[{"angle":0,"spacing":0.2}]})"));
  // The style carries its own fill table, so the added fills have to be put there; the project
  // itself is unchanged.
  style.fills = harv::FillTable(fills);
  EXPECT_EQ(svgOf({square(1000, "f-fine")}).find("clipPath id"), std::string::npos);
  style.scale = 1;  // 1,000 mm at 1:1 and 0.2 mm apart: 5,001 lines
  EXPECT_EQ(svgOf({square(1000, "f-many")}).find("clipPath id"), std::string::npos);
  // 300 / 0.2 + 1 lines stay under the cap. The spacing is the same as above, so it was the number
  // of lines that dropped the larger square's hatch.
  EXPECT_NE(svgOf({square(300, "f-many")}).find("clipPath id"), std::string::npos);  // 1,501 lines
}

TEST_F(Svg, PolyBackgroundFollowsTheColourSetting) {
  Primitive room = square(500, "f-solid-grey", std::nullopt);
  // A background set on the poly wins over the fill's own while the style is in colour, and is
  // ignored in black and white.
  room.fill->bg = "#E8F0FF";
  EXPECT_NE(svgOf({room}).find(R"(fill="#E8F0FF")"), std::string::npos);
  EXPECT_EQ(svgOf({room}).find("stroke=\"#3A2A1C\""), std::string::npos);  // no pen, no outline
  style = harv::drawingStyle(project, "ps-bw");
  EXPECT_FALSE(style.colour);
  const std::string bw = svgOf({room});
  EXPECT_EQ(bw.find("#E8F0FF"), std::string::npos);
  EXPECT_NE(bw.find(R"(fill="#D6D6D2")"), std::string::npos);  // the fill's own background
}

TEST_F(Svg, InsulationWavesAreDrawnInsideTheClip) {
  Primitive ins = Primitive::poly(
      "l-wall-ext", 3, {{{0, 0}, {900, 0}, {900, 100}, {0, 100}}},
      harv::PolyFill{"f-insulation", 10, std::nullopt, {{{0, 50}, {900, 50}, 100}}});
  const std::string svg = svgOf({ins});
  const auto clip = svg.find(R"x(<g clip-path="url(#c1)">)x");
  ASSERT_NE(clip, std::string::npos) << svg;
  // The group holds only the waves, so their segments are counted without the L commands of the
  // clip path and the outline.
  EXPECT_EQ(count(svg.substr(clip, svg.find("</g>", clip) - clip), "L"), 160u);
  ins.fill->insulation[0].thickness = 20;  // 0.2 paper mm: left out
  // With no wave left to draw, the clip is not written either.
  EXPECT_EQ(svgOf({ins}).find("clip-path"), std::string::npos);
}

TEST_F(Svg, ArcsAndCircles) {
  constexpr double pi = std::numbers::pi;
  // The quarter runs from model (500,0) to (0,500), on paper (13,18) to (8,13). The three-quarter
  // arc ends at (0,-500), on paper (8,23), and sets the large-arc flag. The sweep flag stays 0
  // because paper y points down. A full turn has equal ends, for which an SVG arc draws nothing,
  // so a circle is needed.
  const std::string svg = svgOf({
      Primitive::arc("l-open", 5, {0, 0}, 500, 0, pi / 2),          // quarter: small arc
      Primitive::arc("l-open", 5, {0, 0}, 500, 0, 1.5 * pi),        // three quarters: large arc
      Primitive::arc("l-open", 5, {500, 500}, 100, 1, 1 + 2 * pi),  // full turn: a circle
      Primitive::circle("l-grid", 9, {500, 500}, 225, "#FFFFFF"),
  });
  EXPECT_NE(svg.find(R"(d="M13 18A5 5 0 0 0 8 13")"), std::string::npos) << svg;
  EXPECT_NE(svg.find(R"(d="M13 18A5 5 0 1 0 8 23")"), std::string::npos);
  EXPECT_NE(svg.find(R"(<circle cx="13" cy="13" r="1" fill="none")"), std::string::npos);
  EXPECT_NE(
      svg.find(
          R"(<circle cx="13" cy="13" r="2.25" fill="#FFFFFF" stroke="#9AA3AE" stroke-width="0.1")"),
      std::string::npos);
}

TEST_F(Svg, TextsAnchoredShiftedTurnedAndEscaped) {
  Primitive t = Primitive::label("l-zone", 6, {0, 0}, "洋室 <6帖> & \"LDK\" 'A'\x01", 2,
                                 harv::TextAnchor::Middle);
  t.baseline = harv::TextBaseline::Middle;
  t.rot = 30;
  t.bold = true;
  t.bg = true;
  Primitive mono = Primitive::label("l-dims", 7, {1000, 1000}, "1,820", 2.5, harv::TextAnchor::End);
  mono.baseline = harv::TextBaseline::Top;
  mono.mono = true;
  // Middle moves the baseline down by 0.35 of the size, 18 + 0.7 = 18.7, and Top by 0.8, 8 + 2 =
  // 10. The angle changes sign because paper y points down, and the turn is about the anchor
  // (8,18), not the shifted baseline. The box is 3 × 2 + 17 × 1.16 = 25.72 wide and centred on the
  // anchor, hence x = 8 − 12.86.
  const std::string svg = svgOf({t, mono});
  EXPECT_NE(
      svg.find(
          R"(<text x="8" y="18.7" font-size="2" font-family="'BIZ UDPGothic','Yu Gothic',Meiryo,)"
          R"('Hiragino Sans','Hiragino Kaku Gothic ProN','Noto Sans CJK JP','Segoe UI',sans-serif" )"
          R"x(font-weight="600" text-anchor="middle" fill="#1F5FBF" transform="rotate(-30 8 18)">)x"
          R"(洋室 &lt;6帖&gt; &amp; &quot;LDK&quot; &apos;A&apos;</text>)"),
      std::string::npos)
      << svg;
  // The white box: 3 wide and 17 narrow characters (1 and 0.58 × 2 mm), 1.2 × 2 high.
  EXPECT_NE(
      svg.find(
          R"(<rect x="-4.86" y="16.8" width="25.72" height="2.4" fill="#FFFFFF" stroke="none" )"
          R"x(transform="rotate(-30 8 18)"/>)x"),
      std::string::npos);
  EXPECT_NE(
      svg.find(
          R"(<text x="18" y="10" font-size="2.5" font-family="'Cascadia Mono',Consolas,monospace" )"
          R"(text-anchor="end" fill="#2F7BD9">1,820</text>)"),
      std::string::npos);
  // The literal is split because b is a hex digit and would be read as part of the \x02 escape.
  // The control character is dropped, while the invalid byte becomes U+FFFD.
  EXPECT_EQ(harv::xmlEscape("a\x02"
                            "b\xFF"),
            "ab\xEF\xBF\xBD");
}

TEST_F(Svg, ImagesOnlyFromEmbeddedPngOrJpeg) {
  struct Case {
    const char* src;
    bool kept;
  };
  // Kept sources are base64 data URIs of PNG or JPEG, with the prefix in either case. The payload
  // must be non-empty and hold only base64 characters, so a quote cannot end the attribute early.
  const Case cases[] = {
      {"data:image/png;base64,iVBORw0KGgo=", true},
      {"data:image/jpeg;base64,/9j/4AAQ", true},
      {"DATA:IMAGE/PNG;BASE64,iVBORw0KGgo=", true},
      {"https://example.com/logo.png", false},
      {"file:///etc/passwd", false},
      {"data:image/svg+xml;base64,PHN2Zz4=", false},
      {"data:text/html;base64,PGgxPg==", false},
      {"data:image/png,rawbytes", false},
      {"data:image/png;base64,AAAA\" onload=\"alert(1)", false},
      {"data:image/png;base64,", false},
      {"logo.png", false},
  };
  for (const Case& c : cases) {
    // The point is the image's lower left corner: 100 mm of height is 1 mm on paper, so the top
    // edge is at y = 18 − 1 = 17. A refused source leaves out the whole element.
    const std::string svg = svgOf({Primitive::image("l-anno", {0, 0}, 200, 100, c.src)});
    EXPECT_EQ(svg.find("<image") != std::string::npos, c.kept) << c.src;
    if (c.kept) {
      EXPECT_NE(svg.find(R"(<image x="8" y="17" width="2" height="1" preserveAspectRatio="none")"),
                std::string::npos);
    }
  }
}

TEST_F(Svg, PenWidthsHaveAFloorAndDashesAreInPaperMm) {
  // The width of 0.01 mm is below the floor and comes out as 0.05.
  style.pens.set(150, {"#123456", 0.01});
  Primitive l = Primitive::line("l-anno", 150, {{0, 0}, {100, 0}});
  // Dash lengths are already paper millimetres and are written as given, not divided by the scale.
  l.dash = {3, 1.5};
  const std::string svg = svgOf({l});
  EXPECT_NE(
      svg.find(
          R"(stroke="#123456" stroke-width="0.05" stroke-linecap="round" stroke-linejoin="round" )"
          R"(stroke-dasharray="3 1.5")"),
      std::string::npos)
      << svg;
  // Every number in the document has at most two decimals.
  EXPECT_FALSE(std::regex_search(svg, std::regex(R"(\d\.\d{3})")));
}
