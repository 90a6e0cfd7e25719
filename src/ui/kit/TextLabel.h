#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

#include "ui/kit/Accessible.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {

// Kit text: lays the text out with QTextLayout at the style's line height (a multiple of the size). One
// line is cut with an ellipsis or faded out when too long; more lines wrap at word boundaries and the
// last allowed line is cut. Setters that change nothing repaint nothing.
class TextLabel : public QWidget, public AccessibleWidget {
  Q_OBJECT

 public:
  enum class Overflow { ellipsis, fade };

  explicit TextLabel(const QString& text = {}, TextStyleSpec style = {}, Role color = Role::text,
                     QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setStyle(const TextStyleSpec& style);
  const TextStyleSpec& style() const { return style_; }
  // A palette role, followed through theme switches.
  void setColorRole(Role role);
  // A fixed colour instead of a role; an invalid colour goes back to the role.
  void setColor(const QColor& color);
  QColor color() const;
  // 1: one line (the default); 0: as many as the text needs; n: at most n.
  void setMaxLines(int lines);
  int maxLines() const { return maxLines_; }
  void setOverflow(Overflow overflow);
  // Wrapped text is laid out in lines of about equal length rather than full lines and a short last one.
  void setBalanced(bool balanced);
  void setAlignment(Qt::Alignment alignment);
  // Reported as a heading to accessibility.
  void setHeading(bool heading);

  // The height of one line box.
  double lineHeight() const;
  // Whether the text is cut at the current width.
  bool truncated() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return maxLines_ != 1; }
  int heightForWidth(int width) const override;

  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Line {
    QString text;
    bool cut = false;
  };
  std::vector<Line> layoutLines(double width) const;
  void changed(bool geometry);

  QString text_;
  TextStyleSpec style_;
  Role role_;
  std::optional<QColor> color_;
  int maxLines_ = 1;
  Overflow overflow_ = Overflow::ellipsis;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  bool heading_ = false;
  bool balanced_ = false;
};

}  // namespace mosaro::kit
