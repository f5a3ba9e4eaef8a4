/*
 * Writes a view as one SVG string. A SvgWriter lives for a single call: write sends the drawn
 * primitives to the handler of their kind, which appends markup to body_ and, for hatching, clip
 * paths to defs_, and only then are page header, defs and body joined. Model coordinates go
 * through X and Y, which divide by the scale, while paper sizes such as pen weights and text sizes
 * are written unscaled. Painting follows the order of the primitives, so later ones cover earlier
 * ones.
 */
#include "workspace/drawing/svg.hpp"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "workspace/doc/utf8.hpp"
#include "workspace/drawing/data_url.hpp"
#include "workspace/drawing/hatch.hpp"
#include "workspace/drawing/text_width.hpp"

namespace harv {

namespace {

// A number with at most two decimals, without trailing zeros ("12.5", "-3", "0").
void num(std::string& out, double v) {
  // NaN and infinity would print as words that SVG cannot read. The clamp bounds the length: -1e12
  // takes a sign, 13 digits, a point and two decimals, 17 characters, well inside the buffer.
  if (!std::isfinite(v)) v = 0;
  v = std::clamp(v, -1e12, 1e12);
  double r = std::round(v * 100) / 100;
  if (r == 0) r = 0;  // no "-0"
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2);
  // Two decimals are always printed, so stripping zeros stops at the point at the latest: 100 goes
  // from "100.00" to "100." to "100" and keeps its own zeros.
  char* end = res.ptr;
  while (end > buf && end[-1] == '0') --end;
  if (end > buf && end[-1] == '.') --end;
  out.append(buf, end);
}

void escapeInto(std::string& out, std::string_view text) {
  // Most texts (colours, plain labels) need nothing: copy them as they are.
  bool plain = true;
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b >= 0x80 || ch == '&' || ch == '<' || ch == '>' || ch == '"' || ch == '\'') {
      plain = false;
      break;
    }
  }
  if (plain) {
    out += text;
    return;
  }
  // No increment here: nextCodePoint moves i past the bytes it decodes.
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = nextCodePoint(text, i);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // XML 1.0 holds tab, line feed, carriage return and everything from U+0020 on, except
        // U+FFFE / U+FFFF (the decoder gives no surrogates and nothing past U+10FFFF).
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) break;
        appendUtf8(out, c);
    }
  }
}

// Good for one write: body_, defs_ and clipCount_ only grow, so a second call would repeat the
// earlier markup. The view given to write must be the one given to the constructor, which fixes
// origin and page size. The style is held by reference and has to outlive the writer.
class SvgWriter {
 public:
  SvgWriter(const ViewResult& view, const DrawingStyle& style)
      : style_(style), S_(style.scale > 0 ? style.scale : 100) {
    x0_ = view.bbox.x0;
    y1_ = view.bbox.y1;
    width_ = view.bbox.width() / S_ + 2 * kViewMargin;
    height_ = view.bbox.height() / S_ + 2 * kViewMargin;
  }

  std::string write(const ViewResult& view) {
    body_.reserve(view.prims.size() * 160);
    for (const Primitive& p : view.prims)
      if (isDrawn(p, style_)) primitive(p);

    std::string out;
    out.reserve(body_.size() + defs_.size() + 512);
    out +=
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width=")";
    num(out, width_);
    out += "mm\" height=\"";
    num(out, height_);
    out += "mm\" viewBox=\"0 0 ";
    num(out, width_);
    out += ' ';
    num(out, height_);
    out += "\">\n";
    if (!view.title.empty()) {
      out += "<title>";
      escapeInto(out, view.title);
      out += "</title>\n";
    }
    out += "<rect x=\"0\" y=\"0\" width=\"";
    num(out, width_);
    out += "\" height=\"";
    num(out, height_);
    out += "\" fill=\"#FFFFFF\"/>\n<defs>";
    out += defs_;
    out += "</defs>\n";
    out += body_;
    out += "</svg>\n";
    return out;
  }

 private:
  // visitPrimitive calls the handlers below by name; they are private, so this instantiation needs
  // friendship.
  friend void ::harv::visitPrimitive<>(const Primitive& p, SvgWriter& v);

  double X(double x) const { return (x - x0_) / S_ + kViewMargin; }
  // Flipped, because model y points up and page y down. At S = 50 with y1_ = 3000, y = 1000 lands
  // at 2000 / 50 + 8 = 48 mm from the top.
  double Y(double y) const { return (y1_ - y) / S_ + kViewMargin; }

  void point(std::string& out, Point p) {
    num(out, X(p.x));
    out += ' ';
    num(out, Y(p.y));
  }

  void pathData(std::string& out, const std::vector<Point>& pts, bool close) {
    for (std::size_t i = 0; i < pts.size(); ++i) {
      out += i == 0 ? 'M' : 'L';
      point(out, pts[i]);
    }
    if (close) out += 'Z';
  }

  // Puts the rings into one path, so that the even-odd rule used for fills and clips turns inner
  // rings into holes whatever their direction.
  void ringsData(std::string& out, const std::vector<Ring>& rings) {
    for (const Ring& r : rings)
      if (r.size() >= 2) pathData(out, r, true);
  }

  void attr(const char* name, std::string_view value) {
    body_ += ' ';
    body_ += name;
    body_ += "=\"";
    escapeInto(body_, value);
    body_ += '"';
  }

  void attrNum(const char* name, double v) {
    body_ += ' ';
    body_ += name;
    body_ += "=\"";
    num(body_, v);
    body_ += '"';
  }

  // One negative or non-finite entry, or a sum of zero, drops the attribute and leaves the line
  // solid. `unit` converts the entries to paper mm: pen dashes already are, hatch dashes are
  // passed with 1 / S_.
  void dashAttr(const std::vector<double>& dash, double unit = 1) {
    double total = 0;
    for (double d : dash) {
      if (!std::isfinite(d) || d < 0) return;
      total += d;
    }
    if (dash.empty() || !(total > 0)) return;
    body_ += " stroke-dasharray=\"";
    for (std::size_t i = 0; i < dash.size(); ++i) {
      if (i) body_ += ' ';
      num(body_, dash[i] * unit);
    }
    body_ += '"';
  }

  void stroke(const PenStyle& pen, const std::vector<double>& dash) {
    attr("stroke", pen.color);
    // A width of 0 would paint nothing in SVG, so thin pens are raised to 0.05 mm.
    attrNum("stroke-width", std::max(0.05, pen.weight));
    body_ += R"( stroke-linecap="round" stroke-linejoin="round")";
    dashAttr(dash);
  }

  void primitive(const Primitive& p) { visitPrimitive(p, *this); }

  void line(const Primitive& p) {
    if (p.pts.size() < 2) return;
    body_ += "<path d=\"";
    pathData(body_, p.pts, p.closed);
    body_ += "\" fill=\"none\"";
    stroke(style_.pens.pen(p.pen), p.dash);
    body_ += "/>\n";
  }

  // The path data is built once and shared by background, clip path and outline. The fill goes
  // first so that the outline stays visible on top of it.
  void poly(const Primitive& p) {
    std::string d;
    ringsData(d, p.rings);
    if (d.empty()) return;
    if (p.fill) polyFill(p, d);
    if (p.pen) {
      body_ += "<path d=\"";
      body_ += d;
      body_ += "\" fill=\"none\"";
      stroke(style_.pens.pen(*p.pen), p.dash);
      body_ += "/>\n";
    }
  }

  // Paints the background, then the hatch and insulation lines clipped to the rings. In colour
  // drawings the poly's own background wins; without one, or without colour, the background of the
  // fill definition is used if that fill exists.
  void polyFill(const Primitive& p, const std::string& d) {
    const PolyFill& pf = *p.fill;
    const Fill* def = style_.fills.find(pf.fill);
    std::string bg;
    if (style_.colour && pf.bg)
      bg = *pf.bg;
    else if (def)
      bg = def->background;
    if (!bg.empty()) {
      body_ += "<path d=\"";
      body_ += d;
      body_ += "\"";
      attr("fill", bg);
      body_ += " fill-rule=\"evenodd\" stroke=\"none\"/>\n";
    }

    const PenStyle hatchPen = style_.pens.pen(pf.pen);
    std::string hatches;
    if (def)
      for (const HatchFamily& fam : def->families) {
        auto g = hatchFamilyAt(fam, def->modelScale, S_);
        if (!g) continue;
        const std::vector<HatchSegment> lines = hatchLines(p.rings, *g);
        if (lines.empty()) continue;
        // The helpers write only to body_, so the hatch is written there, then its tail is moved
        // to `hatches` and cut off. This lets the clip group be opened before the lines, and only
        // if there are some.
        const std::size_t start = body_.size();
        body_ += "<path d=\"";
        for (const HatchSegment& s : lines) {
          body_ += 'M';
          point(body_, s.a);
          body_ += 'L';
          point(body_, s.b);
        }
        body_ += "\" fill=\"none\"";
        attr("stroke", hatchPen.color);
        body_ += " stroke-width=\"0.1\"";
        dashAttr(g->dash, 1 / S_);
        body_ += "/>\n";
        hatches.append(body_, start);
        body_.resize(start);
      }
    for (const InsulationBand& band : pf.insulation) {
      const std::vector<Point> wave = insulationWave(band, S_);
      if (wave.size() < 2) continue;
      const std::size_t start = body_.size();
      body_ += "<path d=\"";
      pathData(body_, wave, false);
      body_ += "\" fill=\"none\"";
      attr("stroke", hatchPen.color);
      attrNum("stroke-width", std::max(0.05, hatchPen.weight));
      body_ += R"( stroke-linecap="round" stroke-linejoin="round"/>)";
      body_ += '\n';
      hatches.append(body_, start);
      body_.resize(start);
    }
    if (hatches.empty()) return;
    // The counter gives "c1", "c2" and so on, keeping the ids unique within the document.
    const std::string id = "c" + std::to_string(++clipCount_);
    defs_ += "<clipPath id=\"" + id + "\"><path d=\"";
    defs_ += d;
    defs_ += "\" clip-rule=\"evenodd\"/></clipPath>";
    body_ += "<g clip-path=\"url(#" + id + ")\">\n";
    body_ += hatches;
    body_ += "</g>\n";
  }

  void circle(const Primitive& p) {
    body_ += "<circle";
    attrNum("cx", X(p.c.x));
    attrNum("cy", Y(p.c.y));
    attrNum("r", std::abs(p.r) / S_);
    if (p.fillColor.empty())
      body_ += " fill=\"none\"";
    else
      attr("fill", p.fillColor);
    if (p.pen)
      stroke(style_.pens.pen(*p.pen), p.dash);
    else
      body_ += " stroke=\"none\"";
    body_ += "/>\n";
  }

  void arc(const Primitive& p) {
    const double sweep = arcSweep(p.a0, p.a1);
    if (!(sweep > 0) || !(p.r > 0)) return;
    // A full turn has to be a circle element: the end points of an arc would coincide, and SVG
    // draws nothing for such an arc.
    if (sweep >= 2 * std::numbers::pi) {
      body_ += "<circle";
      attrNum("cx", X(p.c.x));
      attrNum("cy", Y(p.c.y));
      attrNum("r", p.r / S_);
      body_ += " fill=\"none\"";
    } else {
      const Point a{p.c.x + p.r * std::cos(p.a0), p.c.y + p.r * std::sin(p.a0)};
      const Point b{p.c.x + p.r * std::cos(p.a0 + sweep), p.c.y + p.r * std::sin(p.a0 + sweep)};
      body_ += "<path d=\"M";
      point(body_, a);
      body_ += 'A';
      num(body_, p.r / S_);
      body_ += ' ';
      num(body_, p.r / S_);
      // Counter-clockwise in the model stays counter-clockwise on a north-up page, which is
      // SVG's negative sweep direction (its y axis points down).
      body_ += sweep > std::numbers::pi ? " 0 1 0 " : " 0 0 0 ";
      point(body_, b);
      body_ += "\" fill=\"none\"";
    }
    stroke(style_.pens.pen(p.pen), p.dash);
    body_ += "/>\n";
  }

  void rotation(double x, double y, double rot) {
    // SVG turns clockwise for positive angles because its y axis points down, hence the changed
    // sign when it is written.
    if (rot == 0) return;
    body_ += " transform=\"rotate(";
    num(body_, -rot);
    body_ += ' ';
    num(body_, x);
    body_ += ' ';
    num(body_, y);
    body_ += ")\"";
  }

  // SVG places text by its baseline, so other alignments move it down by a share of the size:
  // Middle text of size 2 moves 0.35 × 2 = 0.7 mm. Background box and glyphs are both rotated
  // about the unshifted anchor, so they stay together at any angle.
  void text(const Primitive& p) {
    if (p.text.empty()) return;
    const double x = X(p.at.x), y = Y(p.at.y);
    const double shift = p.baseline == TextBaseline::Middle ? 0.35 * p.size
                         : p.baseline == TextBaseline::Top  ? 0.8 * p.size
                                                            : 0;
    const double baseY = y + shift;
    if (p.bg) {
      // The box follows the anchor: a width of 10 starts 5 left of x for Middle, 10 left for End
      // and at x for Start.
      const double w = textBoxWidth(p.text, p.size);
      const double left = p.anchor == TextAnchor::Middle ? x - w / 2
                          : p.anchor == TextAnchor::End  ? x - w
                                                         : x;
      // 1.2 × size high around the glyph body: from 0.95 above the baseline to 0.25 below.
      body_ += "<rect";
      attrNum("x", left);
      attrNum("y", baseY - 0.95 * p.size);
      attrNum("width", w);
      attrNum("height", 1.2 * p.size);
      body_ += " fill=\"#FFFFFF\" stroke=\"none\"";
      rotation(x, y, p.rot);
      body_ += "/>\n";
    }
    body_ += "<text";
    attrNum("x", x);
    attrNum("y", baseY);
    attrNum("font-size", p.size);
    body_ += " font-family=\"";
    body_ += p.mono ? kMonoFonts : kSansFonts;
    body_ += '"';
    if (p.bold) body_ += " font-weight=\"600\"";
    body_ += p.anchor == TextAnchor::Middle ? " text-anchor=\"middle\""
             : p.anchor == TextAnchor::End  ? " text-anchor=\"end\""
                                            : " text-anchor=\"start\"";
    attr("fill", style_.pens.pen(p.pen).color);
    rotation(x, y, p.rot);
    body_ += '>';
    escapeInto(body_, p.text);
    body_ += "</text>\n";
  }

  // `at` is the lower left corner in the model while SVG wants the upper left, so the height is
  // added before flipping. The picture is stretched to w × h. Sources for which imageDataPayload
  // yields nothing are skipped.
  void image(const Primitive& p) {
    auto payload = imageDataPayload(p.src);
    if (!payload || !(p.w > 0) || !(p.h > 0)) return;
    body_ += "<image";
    attrNum("x", X(p.at.x));
    attrNum("y", Y(p.at.y + p.h));
    attrNum("width", p.w / S_);
    attrNum("height", p.h / S_);
    body_ += " preserveAspectRatio=\"none\"";
    attr("xlink:href", p.src);
    body_ += "/>\n";
  }

  const DrawingStyle& style_;
  double S_;
  double x0_ = 0, y1_ = 0, width_ = 0, height_ = 0;
  // Markup of the primitives in painting order; polyFill also uses its tail as scratch space.
  std::string body_;
  std::string defs_;
  int clipCount_ = 0;
};

}  // namespace

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  escapeInto(out, text);
  return out;
}

std::string viewToSvg(const ViewResult& view, const DrawingStyle& style) {
  return SvgWriter(view, style).write(view);
}

}  // namespace harv
