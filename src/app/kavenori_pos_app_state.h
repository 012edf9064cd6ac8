#pragma once

#include "core/preferences.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace kavenori {

// The application root's state: the current language, French until the saved
// one is read back after the first frame, saved whenever the user changes it.
class KavenoriPosAppState : public QObject {
    Q_OBJECT
public:
    static const QStringList supportedLanguages; // fr, ar, en

    explicit KavenoriPosAppState(std::shared_ptr<Preferences> prefs, QObject* parent = nullptr);

    const QString& locale() const { return _locale; }

    // Reads the saved language without waiting for it.
    void start();
    // Changes the language at once, then saves it without waiting.
    void _setLocale(const QString& code);

signals:
    void localeChanged(const QString& code);

private:
    QCoro::Task<> restoreSavedLocale();
    QCoro::Task<> saveLocale(QString code);
    void apply(const QString& code);

    std::shared_ptr<Preferences> _prefs;
    QString _locale = QStringLiteral("fr");
};

} // namespace kavenori
