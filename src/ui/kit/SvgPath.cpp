/*
 * Turns SVG path text into a QPainterPath and cuts a path into dashes. For parsing, the text is
 * first split in full into command letters and numbers; a reader then walks those tokens once,
 * keeping the current point, the start of the subpath and the last cubic control point between
 * commands. Elliptical arcs are converted to cubic curves on the way. Unreadable numbers, or
 * numbers missing or left over for a command, end the parse with a PathFormatError and no partial
 * path. Dashing is independent of the parser: it flattens the path to polygons and walks along
 * their edges.
 */
#include "ui/kit/SvgPath.h"

#include <QTransform>

#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace mosaro::kit {
namespace {

struct Token {
  char command = 0;  // a command letter, or 0 for a number
  double number = 0;
};

// Each letter accepted here needs a case in PathReader::read(): without one, the numbers after it
// would never be consumed and the loop there would not end.
bool isCommand(char c) {
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'M':
    case 'L':
    case 'H':
    case 'V':
    case 'C':
    case 'S':
    case 'A':
    case 'Z':
      return true;
    default:
      return false;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of a number token at `i`: "-"? (digits ("." digits?)? | "." digits) exponent?; 0 when none.
std::size_t numberLength(std::string_view text, std::size_t i) {
  std::size_t j = i;
  if (j < text.size() && text[j] == '-') ++j;
  const std::size_t mantissa = j;
  while (j < text.size() && isDigit(text[j])) ++j;
  const bool intDigits = j > mantissa;
  if (j < text.size() && text[j] == '.') {
    std::size_t k = j + 1;
    while (k < text.size() && isDigit(text[k])) ++k;
    // A second point ends the token, so "1.5.5" reads as 1.5 and then .5.
    if (k > j + 1) {
      j = k;
    } else if (!intDigits) {
      return 0;
    } else {
      j = k;  // "5." reads as 5 and the point is part of the token
    }
  } else if (!intDigits) {
    return 0;
  }
  // An exponent counts only when it has digits; otherwise the token ends before the "e", and "2e"
  // has length 1.
  if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    const std::size_t digits = k;
    while (k < text.size() && isDigit(text[k])) ++k;
    if (k > digits) j = k;
  }
  return j - i;
}

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (isCommand(c)) {
      tokens.push_back({c, 0});
      ++i;
      continue;
    }
    if (const std::size_t length = numberLength(text, i); length > 0) {
      std::string piece(text.substr(i, length));
      if (piece.back() == '.') piece.pop_back();
      double value = 0;
      const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
      (void)end;
      // Catches values out of range for a double, such as "1e999", before they can reach the
      // path's coordinates.
      if (error != std::errc() || !std::isfinite(value)) {
        throw PathFormatError("Unreadable number in SVG path: " + piece, std::string(text));
      }
      tokens.push_back({0, value});
      i += length;
      continue;
    }
    ++i;  // a separator
  }
  return tokens;
}

// Appends the elliptical arc from `from` to `to` as cubic curves, by the endpoint-to-centre conversion of
// the SVG notes; radii too small for the chord are scaled up, and a zero radius gives a line.
void arcTo(QPainterPath& path, QPointF from, double rx, double ry, double rotationDeg, bool largeArc, bool sweep,
           QPointF to) {
  // With equal ends the chord has no length and gives no centre to compute.
  if (from == to) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0) {
    path.lineTo(to);
    return;
  }
  const double phi = rotationDeg * std::numbers::pi / 180;
  const double cosPhi = std::cos(phi);
  const double sinPhi = std::sin(phi);
  const double dx2 = (from.x() - to.x()) / 2;
  const double dy2 = (from.y() - to.y()) / 2;
  const double x1p = cosPhi * dx2 + sinPhi * dy2;
  const double y1p = -sinPhi * dx2 + cosPhi * dy2;
  // Above 1 when the ellipse cannot span the chord. From (0,0) to (10,0) with both radii 2, x1p is
  // -5 and lambda 6.25, so the radii grow by 2.5 to 5 and the centre falls on the chord's
  // midpoint.
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) {
    const double scale = std::sqrt(lambda);
    rx *= scale;
    ry *= scale;
  }
  const double numerator = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // Rounding can leave the numerator slightly below zero when the radii only just reach, and the
  // root would then be NaN.
  double factor = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
  // Two ellipses pass through both ends; the flags choose the centre. From (0,0) to (10,10) with
  // radii 10, differing flags give the centre (0,10) and equal flags (10,0).
  if (largeArc == sweep) factor = -factor;
  const double cxp = factor * rx * y1p / ry;
  const double cyp = -factor * ry * x1p / rx;
  const double cx = cosPhi * cxp - sinPhi * cyp + (from.x() + to.x()) / 2;
  const double cy = sinPhi * cxp + cosPhi * cyp + (from.y() + to.y()) / 2;

  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double theta1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double delta = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  // The angle comes back between minus and plus half a turn, so it may run against the sweep
  // direction. In the example above with both flags set, -90 degrees becomes 270, which is drawn
  // as three cubics.
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;

  // One cubic per quarter turn at most.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
  const double step = delta / segments;
  // The handle length, relative to the radius, for a cubic that follows an arc of `step`: about
  // 0.5523 for a quarter turn. It takes the sign of `step`, so the same formula serves both
  // directions.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  auto point = [&](double ex, double ey) {
    return QPointF(cx + cosPhi * rx * ex - sinPhi * ry * ey, cy + sinPhi * rx * ex + cosPhi * ry * ey);
  };
  double t = theta1;
  for (int i = 0; i < segments; ++i) {
    const double t2 = t + step;
    const double c1 = std::cos(t), s1 = std::sin(t), c2 = std::cos(t2), s2 = std::sin(t2);
    // The last curve ends exactly on `to`, so rounding leaves no gap before the next command,
    // which starts from that point.
    const QPointF end = i + 1 == segments ? to : point(c2, s2);
    path.cubicTo(point(c1 - k * s1, s1 + k * c1), point(c2 + k * s2, s2 - k * c2), end);
    t = t2;
  }
}

class PathReader {
 public:
  explicit PathReader(std::string_view text) : text_(text), tokens_(tokenize(text)) {}

  QPainterPath read() {
    // Numbers before any letter are read as an absolute move.
    char command = 'M';
    bool acceptsNumbers = true;
    while (next_ < tokens_.size()) {
      if (tokens_[next_].command != 0) {
        command = tokens_[next_].command;
        acceptsNumbers = true;
        ++next_;
      } else if (!acceptsNumbers) {
        throw PathFormatError(std::string("Unsupported SVG path command ") + command, std::string(text_));
      }
      const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
      // All relative points of one command are offset from this point, not from each other: "c1 2
      // 3 4 5 6" at (10,10) gives (11,12), (13,14) and (15,16).
      const QPointF start = current_;
      std::optional<QPointF> control;
      switch (std::toupper(static_cast<unsigned char>(command))) {
        case 'M': {
          const QPointF p = point(command, relative, start);
          path_.moveTo(p);
          current_ = subpathStart_ = p;
          // Further pairs after a move are lines, so "M0 0 10 0" moves to (0,0) and draws to
          // (10,0). The case is kept so that they stay relative or absolute.
          command = relative ? 'l' : 'L';
          break;
        }
        case 'L':
          current_ = point(command, relative, start);
          path_.lineTo(current_);
          break;
        case 'H': {
          const double x = number(command);
          current_ = QPointF(relative ? start.x() + x : x, start.y());
          path_.lineTo(current_);
          break;
        }
        case 'V': {
          const double y = number(command);
          current_ = QPointF(start.x(), relative ? start.y() + y : y);
          path_.lineTo(current_);
          break;
        }
        case 'C': {
          const QPointF c1 = point(command, relative, start);
          const QPointF c2 = point(command, relative, start);
          current_ = point(command, relative, start);
          path_.cubicTo(c1, c2, current_);
          control = c2;
          break;
        }
        case 'S': {
          // Mirrors the previous control point about the start for a smooth join: with the start
          // (10,0) and the control (8,4) it gives (12,-4).
          const QPointF c1 = lastControl_ ? 2 * start - *lastControl_ : start;
          const QPointF c2 = point(command, relative, start);
          current_ = point(command, relative, start);
          path_.cubicTo(c1, c2, current_);
          control = c2;
          break;
        }
        case 'A': {
          const double rx = number(command);
          const double ry = number(command);
          const double rotation = number(command);
          const bool largeArc = number(command) != 0;
          const bool sweep = number(command) != 0;
          current_ = point(command, relative, start);
          arcTo(path_, start, rx, ry, rotation, largeArc, sweep, current_);
          break;
        }
        case 'Z':
          path_.closeSubpath();
          current_ = subpathStart_;
          // Closing takes no numbers, so one that follows directly is an error rather than a
          // repeat of the command.
          acceptsNumbers = false;
          break;
      }
      // Empty after anything but C or S, so an S following a line or an arc uses its own start as
      // the first control point.
      lastControl_ = control;
    }
    return path_;
  }

 private:
  double number(char command) {
    if (next_ >= tokens_.size() || tokens_[next_].command != 0) {
      throw PathFormatError(std::string("Missing numbers for SVG path command ") + command, std::string(text_));
    }
    return tokens_[next_++].number;
  }

  QPointF point(char command, bool relative, QPointF origin) {
    // Read in separate statements because the evaluation order of function arguments is
    // unspecified, and x must be taken first.
    const double x = number(command);
    const double y = number(command);
    return relative ? QPointF(origin.x() + x, origin.y() + y) : QPointF(x, y);
  }

  // Only a view, kept for error messages: the caller's text must outlive the reader.
  std::string_view text_;
  std::vector<Token> tokens_;
  std::size_t next_ = 0;
  QPainterPath path_;
  QPointF current_{0, 0};
  QPointF subpathStart_{0, 0};
  std::optional<QPointF> lastControl_;
};

}  // namespace

QPainterPath parseSvgPath(std::string_view text) { return PathReader(text).read(); }

QPainterPath dashedPath(const QPainterPath& path, double dash, double gap, double tolerance) {
  QPainterPath result;
  const double period = dash + gap;
  // Lengths that cannot form a pattern give the path back undashed, with its curves intact. The
  // negated comparisons also catch NaN.
  if (!(dash > 0) || !(period > 0) || !std::isfinite(period)) return path;
  // Qt flattens curves to within about half a unit; scale up so that half a unit is `tolerance`.
  const double scale = 0.5 / std::max(tolerance, 1e-6);
  const QTransform up = QTransform::fromScale(scale, scale);
  for (const QPolygonF& scaled : path.toSubpathPolygons(up)) {
    if (scaled.size() < 2) continue;
    std::vector<QPointF> points;
    points.reserve(scaled.size());
    for (const QPointF& p : scaled) points.push_back(p / scale);
    // Each contour starts with a dash; `phase` is the distance walked into the current dash or gap.
    bool inDash = true;
    bool drawing = false;
    double phase = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const QPointF a = points[i - 1];
      const QPointF b = points[i];
      // `phase` is kept from edge to edge, so dashes bend round corners. With a dash of 3 and
      // edges of 2 and 4, the first dash covers the whole first edge and 1 of the second.
      const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
      if (!(length > 0)) continue;
      double at = 0;
      while (at < length) {
        // What remains of the current dash or gap. A line of 10 with dash 3 and gap 2 is drawn
        // from 0 to 3 and from 5 to 8.
        const double left = (inDash ? dash : gap) - phase;
        const bool stateEnds = left <= length - at;
        const double step = stateEnds ? left : length - at;
        if (inDash && step > 0) {
          // A move is made only where a dash begins; a dash carried over a corner goes on with a
          // line, so it remains one joined piece.
          if (!drawing) result.moveTo(a + (b - a) * (at / length));
          result.lineTo(a + (b - a) * ((at + step) / length));
          drawing = true;
        }
        at += step;
        phase += step;
        if (stateEnds) {
          inDash = !inDash;
          drawing = false;
          phase = 0;
        }
      }
    }
  }
  return result;
}

}  // namespace mosaro::kit
