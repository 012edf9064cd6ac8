/*
 * Turns an icon value into pixels: the enumerator gives a resource path, the SVG there is rendered
 * and tinted, and the image is cached by icon, size, pixel ratio and colour. PosIcon::pixmap() is
 * the way into that cache, for toIcon() and for PosIconView when it paints. A separate
 * accessibility factory, active once installed, makes the icon widgets invisible to assistive
 * technology.
 */
#include "pos_icon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace kavenori {

QString heroiconFileName(KavenoriHeroicon icon) {
    switch (icon) {
    case KavenoriHeroicon::archiveBox:
        return QStringLiteral("archive-box");
    case KavenoriHeroicon::arrowPath:
        return QStringLiteral("arrow-path");
    case KavenoriHeroicon::banknotes:
        return QStringLiteral("banknotes");
    case KavenoriHeroicon::cloud:
        return QStringLiteral("cloud");
    case KavenoriHeroicon::cloudArrowDown:
        return QStringLiteral("cloud-arrow-down");
    case KavenoriHeroicon::envelope:
        return QStringLiteral("envelope");
    case KavenoriHeroicon::exclamationTriangle:
        return QStringLiteral("exclamation-triangle");
    case KavenoriHeroicon::lockClosed:
        return QStringLiteral("lock-closed");
    case KavenoriHeroicon::lockOpen:
        return QStringLiteral("lock-open");
    case KavenoriHeroicon::magnifyingGlass:
        return QStringLiteral("magnifying-glass");
    case KavenoriHeroicon::minus:
        return QStringLiteral("minus");
    case KavenoriHeroicon::minusCircle:
        return QStringLiteral("minus-circle");
    case KavenoriHeroicon::plus:
        return QStringLiteral("plus");
    case KavenoriHeroicon::plusCircle:
        return QStringLiteral("plus-circle");
    case KavenoriHeroicon::printer:
        return QStringLiteral("printer");
    case KavenoriHeroicon::shoppingBag:
        return QStringLiteral("shopping-bag");
    case KavenoriHeroicon::trash:
        return QStringLiteral("trash");
    case KavenoriHeroicon::userCircle:
        return QStringLiteral("user-circle");
    case KavenoriHeroicon::xMark:
        return QStringLiteral("x-mark");
    }
    // The switch has no default, so a compiler can warn about an enumerator left out. A value
    // outside the enum makes reaching this undefined behaviour, so a new icon needs its case
    // above.
    Q_UNREACHABLE();
}

QString heroiconResourcePath(KavenoriHeroicon icon) {
    return QStringLiteral(":/assets/icons/heroicons/") + heroiconFileName(icon) +
           QStringLiteral(".svg");
}

namespace {

QImage drawnIcon(const PosIcon& icon, qreal devicePixelRatio) {
    // Rounded up so that a fractional size is not cut short: 18 at a ratio of 1.25 is 22.5, which
    // gives 23 pixels.
    const int pixels = int(std::ceil(icon.size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is given its ratio, so everything here
        // is measured in raw pixels.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(heroiconResourcePath(icon.icon));
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        if (icon.color) {
            // SourceIn replaces the colour but scales it by the alpha already there, so the shape
            // and its soft edges stay while the SVG's own colours go.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), *icon.color);
        }
    }
    // Tells Qt that the pixels are denser than logical units; without it a ratio of 2 would show
    // the icon at twice its size.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

struct DrawnKey {
    KavenoriHeroicon icon;
    qreal size;
    qreal devicePixelRatio;
    // Empty for an icon in its own colours, which keeps it apart from each tinted one.
    std::optional<QRgb> color;
    bool operator==(const DrawnKey&) const = default;
};

size_t qHash(const DrawnKey& key, size_t seed = 0) {
    // has_value() is mixed in because an absent colour and fully transparent black would both give
    // 0 as the last part.
    return qHashMulti(seed, int(key.icon), key.size, key.devicePixelRatio, key.color.has_value(),
                      key.color.value_or(0));
}

} // namespace

QPixmap PosIcon::pixmap(qreal devicePixelRatio) const {
    // Drawing an icon parses its SVG, and the screen asks for the same few over and
    // over (every cart line has its buttons): each is drawn once, on the screen's
    // thread. Kept as images, which outlive the application object safely.
    static QHash<DrawnKey, QImage> drawn;
    const DrawnKey key{icon, size, devicePixelRatio,
                       color ? std::optional<QRgb>(color->rgba()) : std::nullopt};
    auto found = drawn.constFind(key);
    if (found == drawn.cend())
        found = drawn.insert(key, drawnIcon(*this, devicePixelRatio));
    return QPixmap::fromImage(*found);
}

QIcon PosIcon::toIcon() const {
    QIcon result;
    // Two densities for QIcon to choose from when it draws: a size of 20 gives pixmaps of 20 and
    // 40 pixels.
    for (const qreal ratio : {1.0, 2.0})
        result.addPixmap(pixmap(ratio));
    return result;
}

PosIconView::PosIconView(PosIcon icon, QWidget* parent) : QWidget(parent), _icon(icon) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // sizeHint() reads _icon, which the initialiser list has already set.
    setFixedSize(sizeHint());
}

void PosIconView::setIcon(PosIcon icon) {
    _icon = icon;
    setFixedSize(sizeHint());
    // Needed when only the icon or its colour changes: the size then stays the same, and no resize
    // would bring a repaint.
    update();
}

QSize PosIconView::sizeHint() const {
    const int side = int(std::ceil(_icon.size));
    return {side, side};
}

void PosIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The ratio is read at each paint, so a window moved to a screen of another density gets an
    // image drawn for it.
    painter.drawPixmap(0, 0, _icon.pixmap(devicePixelRatioF()));
}

namespace {

// An icon is decoration: marked invisible so assistive technology passes over it.
class DecorativeIconAccessible : public QAccessibleWidget {
public:
    explicit DecorativeIconAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    // Empty for each kind of text asked for, name and description included.
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* iconAccessibleFactory(const QString& className, QObject* object) {
    // Compares with the full name from the meta-object, so renaming the class or its namespace
    // means changing this string too; otherwise the icons quietly go back to the default
    // interface.
    if (className == QLatin1String("kavenori::PosIconView") && object && object->isWidgetType())
        return new DecorativeIconAccessible(static_cast<QWidget*>(object));
    // Null tells Qt that this factory does not handle the object, and it goes on looking for
    // another interface.
    return nullptr;
}

} // namespace

void installIconAccessibility() {
    QAccessible::installFactory(iconAccessibleFactory);
}

} // namespace kavenori
