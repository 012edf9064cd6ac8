#pragma once

// Small helpers for building the screen's widgets.

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>

class QFrame;

namespace kavenori::ui {

// A font of the theme at a pixel size and weight.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

// A label with a font and an optional tone of the theme's stylesheet: "muted",
// "fieldLabel", "error", "primary" or "warning".
QLabel* label(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal,
              const QString& tone = QString(), QWidget* parent = nullptr);

// A thin line in the cards' border colour.
QFrame* divider(QWidget* parent = nullptr);

// Sets a property the theme's stylesheet chooses by, and restyles the widget.
void setStyleState(QWidget* widget, const char* property, const QString& value);

// Aligns a label's text to the start edge of the screen's direction, whatever
// the direction of the text itself (a Latin branch name in an Arabic header
// still starts on the right).
void alignToStart(QLabel* label, Qt::LayoutDirection direction);

// A button styled as "primary", "outlined" or "text".
QPushButton* button(const QString& kind, QWidget* parent = nullptr);

// A white card with rounded corners and a thin border.
QFrame* card(QWidget* parent = nullptr);

inline const QString logoResource = QStringLiteral(":/assets/brand/logo-kavenori.png");

// The logo, or the word "kavenori" in bold primary blue when the image cannot be
// loaded. Sized by width (the header) or, with width 0, by height (the sign-in card).
QLabel* logo(int width, int height, int fallbackPixelSize, QWidget* parent = nullptr,
             const QString& resource = logoResource);

} // namespace kavenori::ui
