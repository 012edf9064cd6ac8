#pragma once

#include <QFrame>

class QLabel;
class QMenu;
class QToolButton;

namespace kavenori {

class LanguageMenu;
class PosHomeState;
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

private:
    PosHomeState& _state;
    QLabel* _branchName;
    QLabel* _registerName;
    RoundedBadge* _pill;
    PosIconView* _pillIcon;
    QLabel* _pillText;
    RoundedBadge* _pending;
    QLabel* _pendingCount;
    QToolButton* _options;
    QMenu* _menu;
    LanguageMenu* _language;
};

} // namespace kavenori
