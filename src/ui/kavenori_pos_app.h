#pragma once

#include "app/kavenori_pos_app_state.h"
#include "app/pos_home_services.h"

#include <QTranslator>
#include <QWidget>

namespace kavenori {

class PosHome;

// The root of the user interface: the window, the language with Qt's own
// translations and the layout direction, and the one screen.
class KavenoriPosApp : public QWidget {
    Q_OBJECT
public:
    KavenoriPosApp(QString apiBaseUrl, PosHomeServices services, QWidget* parent = nullptr);

    const QString& apiBaseUrl() const { return _apiBaseUrl; }
    KavenoriPosAppState& state() { return _state; }
    PosHome& home() { return *_home; }

private:
    void applyLocale(const QString& code);

    QString _apiBaseUrl;
    KavenoriPosAppState _state;
    QTranslator _qtTranslations;
    PosHome* _home;
};

} // namespace kavenori
