#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace kavenori {

// A turning arc that says work is under way.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int diameter, QColor colour, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {_diameter, _diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int _diameter;
    QColor _colour;
    QVariantAnimation _turn;
};

} // namespace kavenori
