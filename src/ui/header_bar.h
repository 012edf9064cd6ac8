#pragma once

#include <QFrame>

class QAbstractButton;
class QLabel;
class QMenu;
class QToolButton;

namespace kavenori {

class LanguageMenu;
class PosHomeState;
class PendingChip;
class PosIconView;
class RoundedBadge;

// The top bar of the selling view: logo, branch and register, the connection
// pill, the count of operations waiting, the options menu and the language.
class HeaderBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int height = 74;

    explicit HeaderBar(PosHomeState& state, QWidget* parent = nullptr);
    void refresh();
    // Builds the options menu afresh and shows it under its button.
    void openOptionsMenu();
    QToolButton* optionsButton() const { return _options; }
    QMenu* optionsMenu() const { return _menu; }
    QAbstractButton* pendingChip() const;

private:
    PosHomeState& _state;
    QLabel* _branchName;
    QLabel* _registerName;
    RoundedBadge* _pill;
    PosIconView* _pillIcon;
    QLabel* _pillText;
    PendingChip* _pending;
    QLabel* _pendingCount;
    QToolButton* _options;
    QMenu* _menu;
    LanguageMenu* _language;
};

} // namespace kavenori
