#pragma once

#include <QComboBox>

namespace kavenori {

// A drop-down of the three languages, showing the current one; choosing another
// asks for it through the given callback.
class LanguageMenu : public QComboBox {
    Q_OBJECT
public:
    // names: how the three entries read (fr, ar, en), whatever the current language.
    LanguageMenu(const QStringList& names, QWidget* parent = nullptr);
    // Shows the current language without asking for a change.
    void showLanguage(const QString& code);

signals:
    void languageChosen(const QString& code);
};

} // namespace kavenori
