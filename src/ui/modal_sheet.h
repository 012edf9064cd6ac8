#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace kavenori {

// A modal dialog drawn over the screen: a dimmed backdrop and a card in the
// middle. While it shows, the screen beneath takes no input. A dismissible sheet
// closes without an answer on Escape or a click on the backdrop. Enter presses the
// button that has the keyboard focus, else the sheet's confirm button.
class ModalSheet : public QWidget {
    Q_OBJECT
public:
    // screen: the widget it covers; content: what is disabled beneath it.
    ModalSheet(QWidget* screen, QWidget* content, bool dismissible, int cardWidth);
    ~ModalSheet() override;

    QFrame* card() const { return _card; }
    QVBoxLayout* cardLayout() const { return _cardLayout; }
    bool dismissible() const { return _dismissible; }
    void setInitialFocus(QWidget* widget) { _initialFocus = widget; }
    void setConfirmButton(QAbstractButton* button) { _confirm = button; }

    // Shows the sheet and waits until it closes; true when it closed with an answer.
    QCoro::Task<bool> open();
    void accept() { finish(true); }
    void dismiss() { finish(false); }

signals:
    void finished(bool accepted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void finish(bool accepted);

    QPointer<QWidget> _content;
    QPointer<QWidget> _initialFocus;
    QPointer<QAbstractButton> _confirm;
    QFrame* _card;
    QVBoxLayout* _cardLayout;
    bool _dismissible;
    bool _finished = false;
};

} // namespace kavenori
