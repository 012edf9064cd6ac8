#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

namespace kavenori {

// The icons of the screen, each one SVG file of the Heroicons set.
enum class KavenoriHeroicon {
    archiveBox,
    arrowPath,
    banknotes,
    cloud,
    cloudArrowDown,
    envelope,
    exclamationTriangle,
    lockClosed,
    lockOpen,
    magnifyingGlass,
    minus,
    minusCircle,
    plus,
    plusCircle,
    printer,
    shoppingBag,
    trash,
    userCircle,
    xMark,
};

inline constexpr KavenoriHeroicon allHeroicons[] = {
    KavenoriHeroicon::archiveBox,
    KavenoriHeroicon::arrowPath,
    KavenoriHeroicon::banknotes,
    KavenoriHeroicon::cloud,
    KavenoriHeroicon::cloudArrowDown,
    KavenoriHeroicon::envelope,
    KavenoriHeroicon::exclamationTriangle,
    KavenoriHeroicon::lockClosed,
    KavenoriHeroicon::lockOpen,
    KavenoriHeroicon::magnifyingGlass,
    KavenoriHeroicon::minus,
    KavenoriHeroicon::minusCircle,
    KavenoriHeroicon::plus,
    KavenoriHeroicon::plusCircle,
    KavenoriHeroicon::printer,
    KavenoriHeroicon::shoppingBag,
    KavenoriHeroicon::trash,
    KavenoriHeroicon::userCircle,
    KavenoriHeroicon::xMark,
};

// The icon's file name: its name in lower case with hyphens between the words.
QString heroiconFileName(KavenoriHeroicon icon);
// The icon's resource: "assets/icons/heroicons/" + file name + ".svg", in the
// application's resources.
QString heroiconResourcePath(KavenoriHeroicon icon);

// One icon drawn at a size, tinted with a colour when one is given (every
// painted pixel takes the colour and keeps its coverage), else in its own colours.
struct PosIcon {
    KavenoriHeroicon icon;
    qreal size;
    std::optional<QColor> color;

    QPixmap pixmap(qreal devicePixelRatio = 1.0) const;
    // For buttons and fields, which keep the meaning in their own text or tooltip.
    QIcon toIcon() const;
};

// A widget that shows one icon. Screen readers skip it: the control next to it
// carries the meaning.
class PosIconView : public QWidget {
    Q_OBJECT
public:
    explicit PosIconView(PosIcon icon, QWidget* parent = nullptr);
    void setIcon(PosIcon icon);
    const PosIcon& icon() const { return _icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PosIcon _icon;
};

// Keeps PosIconView out of the accessibility tree; call once at start.
void installIconAccessibility();

} // namespace kavenori
