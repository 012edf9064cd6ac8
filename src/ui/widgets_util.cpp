#include "widgets_util.h"

#include "pos_button.h"

#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QImageReader>
#include <QPixmap>
#include <QStyle>

namespace kavenori::ui {

QFont font(int pixelSize, QFont::Weight weight) {
    QFont result = QFont();
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, const QString& tone,
              QWidget* parent) {
    auto* result = new QLabel(text, parent);
    // Texts come from the back office (product titles, branch names): never read as markup.
    result->setTextFormat(Qt::PlainText);
    result->setFont(font(pixelSize, weight));
    if (!tone.isEmpty())
        result->setProperty("tone", tone);
    return result;
}

QFrame* divider(QWidget* parent) {
    auto* result = new QFrame(parent);
    result->setProperty("divider", true);
    return result;
}

void setStyleState(QWidget* widget, const char* property, const QString& value) {
    if (widget->property(property).toString() == value)
        return;
    widget->setProperty(property, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void alignToStart(QLabel* label, Qt::LayoutDirection direction) {
    const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
    label->setAlignment(vertical | Qt::AlignAbsolute |
                        (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

QPushButton* button(const QString& kind, QWidget* parent) {
    return new PosButton(kind, parent);
}

QFrame* card(QWidget* parent) {
    auto* result = new QFrame(parent);
    result->setProperty("card", true);
    return result;
}

namespace {

// An image of the application's own, decoded at its first use only: every view
// that shows the logo would otherwise decode the file again.
QImage decodedOnce(const QString& resource) {
    static QHash<QString, QImage> decoded; // the screen's thread only
    auto found = decoded.constFind(resource);
    if (found == decoded.cend()) {
        // Read by the decoder its file name calls for: guessing the format from the
        // content first loads every image plugin, which more than doubles the cost
        // of the first logo at start-up.
        QImageReader reader(resource, QFileInfo(resource).suffix().toLatin1());
        reader.setAutoDetectImageFormat(false);
        // In the form the screen draws and scales, converted once.
        found = decoded.insert(resource,
                               reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return *found;
}

} // namespace

QLabel* logo(int width, int height, int fallbackPixelSize, QWidget* parent,
             const QString& resource) {
    auto* result = new QLabel(parent);
    const QImage image = decodedOnce(resource);
    if (image.isNull()) {
        result->setText(QStringLiteral("kavenori"));
        result->setFont(font(fallbackPixelSize, QFont::ExtraBold));
        result->setProperty("tone", QStringLiteral("primary"));
        return result;
    }
    const qreal ratio = result->devicePixelRatioF();
    const QSize target =
        width > 0 ? QSize(width, qRound(image.height() * qreal(width) / image.width()))
                  : QSize(qRound(image.width() * qreal(height) / image.height()), height);
    QPixmap scaled = QPixmap::fromImage(
        image.scaled(target * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    scaled.setDevicePixelRatio(ratio);
    result->setPixmap(scaled);
    result->setFixedSize(target);
    result->setAccessibleName(QStringLiteral("kavenori"));
    return result;
}

} // namespace kavenori::ui
