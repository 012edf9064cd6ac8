/*
 * Sets up the window around the one screen and keeps the application-wide language in step with
 * the state. A language asked for on the screen goes to the state, whose localeChanged signal
 * comes back through applyLocale(); that also runs once during construction with the state's
 * starting language.
 */
#include "kavenori_pos_app.h"

#include "after_first_paint.h"
#include "pos_home.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QVBoxLayout>

namespace kavenori {

KavenoriPosApp::KavenoriPosApp(QString apiBaseUrl, PosHomeServices services, QWidget* parent)
    : QWidget(parent), _apiBaseUrl(std::move(apiBaseUrl)), _state(services.stores.preferences) {
    setWindowTitle(QStringLiteral("Kavenori POS"));
    resize(1280, 800);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Moved only here, after the initialiser list has read the preferences out of it.
    _home = new PosHome(_apiBaseUrl, std::move(services), this);
    layout->addWidget(_home);

    connect(&_state, &KavenoriPosAppState::localeChanged, this, &KavenoriPosApp::applyLocale);
    connect(_home, &PosHome::onLocaleChanged, &_state, &KavenoriPosAppState::_setLocale);
    applyLocale(_state.locale());
    // The saved language is read after the first frame, never before it; the
    // window's icon (which the frame does not show) is loaded then too.
    afterFirstPaint(this, [this] {
        setWindowIcon(QIcon(QStringLiteral(":/assets/brand/logo-kavenori.png")));
        _state.start();
    });
}

void KavenoriPosApp::applyLocale(const QString& code) {
    // Taken out before reloading, so that when no file loads for the language Qt's own texts stay
    // untranslated.
    QApplication::removeTranslator(&_qtTranslations);
    if (_qtTranslations.load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&_qtTranslations);
    QLocale::setDefault(QLocale(code));
    QApplication::setLayoutDirection(code == QStringLiteral("ar") ? Qt::RightToLeft
                                                                  : Qt::LeftToRight);
    _home->setLocale(code);
}

} // namespace kavenori
