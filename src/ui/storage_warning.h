#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace kavenori {

class PosHomeState;

// The banner under the header while the platform may clear the register's data.
class StorageWarning : public QFrame {
    Q_OBJECT
public:
    explicit StorageWarning(PosHomeState& state, QWidget* parent = nullptr);
    void refresh();

private:
    PosHomeState& _state;
    QLabel* _text;
    QPushButton* _retry;
};

} // namespace kavenori
