#pragma once

#include <QWidget>

namespace kavenori {

// One line of text cut with an ellipsis when it does not fit. It starts at the
// start edge of the widget's direction and runs in its own direction, so a Latin
// title stays readable inside a right-to-left layout and the reverse.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return _text; }
    // The text as painted now (with its ellipsis when cut).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};

} // namespace kavenori
