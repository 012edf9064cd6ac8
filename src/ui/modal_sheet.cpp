#include "modal_sheet.h"

#include "widgets_util.h"

#include <QAbstractButton>
#include <QCoroSignal>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace kavenori {

ModalSheet::ModalSheet(QWidget* screen, QWidget* content, bool dismissible, int cardWidth)
    : QWidget(screen), _content(content), _dismissible(dismissible) {
    setObjectName(QStringLiteral("modalSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QGridLayout(this);
    _card = ui::card(this);
    _card->setFixedWidth(cardWidth);
    _cardLayout = new QVBoxLayout(_card);
    _cardLayout->setContentsMargins(24, 22, 24, 18);
    _cardLayout->setSpacing(12);
    layout->addWidget(_card, 0, 0, Qt::AlignCenter);
    screen->installEventFilter(this);
}

ModalSheet::~ModalSheet() {
    if (_content)
        _content->setEnabled(true);
}

QCoro::Task<bool> ModalSheet::open() {
    const QPointer<ModalSheet> self(this);
    setGeometry(parentWidget()->rect());
    _content->setEnabled(false); // nothing beneath takes the keyboard or the mouse
    show();
    raise();
    if (_initialFocus)
        _initialFocus->setFocus();
    else
        setFocus();
    const bool accepted = co_await qCoro(this, &ModalSheet::finished);
    if (self)
        close();
    co_return accepted;
}

void ModalSheet::finish(bool accepted) {
    if (_finished)
        return;
    _finished = true;
    if (_content)
        _content->setEnabled(true);
    emit finished(accepted);
}

bool ModalSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ModalSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (_dismissible)
            dismiss();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Fields and drop-downs let Enter through; a button with the focus takes it.
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        QAbstractButton* pressed = focused ? focused : _confirm.data();
        if (pressed && pressed->isEnabled())
            pressed->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModalSheet::mousePressEvent(QMouseEvent* event) {
    // A press on the card's title, a label or its padding is passed up to here by
    // the widgets that do not take it: only a press beside the card dismisses.
    if (_dismissible && !_card->geometry().contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void ModalSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(15, 23, 42, 110));
}

} // namespace kavenori
