#include "language_menu.h"

#include "app/kavenori_pos_app_state.h"

#include <QSignalBlocker>

namespace kavenori {

LanguageMenu::LanguageMenu(const QStringList& names, QWidget* parent) : QComboBox(parent) {
    for (qsizetype i = 0; i < KavenoriPosAppState::supportedLanguages.size(); ++i)
        addItem(names.value(i), KavenoriPosAppState::supportedLanguages.at(i));
    setCursor(Qt::PointingHandCursor);
    // Its list keeps the theme's colours whatever the field looks like (the header's
    // field is transparent, which would leave the entry under the pointer white on white).
    setProperty("languageMenu", true);
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit languageChosen(itemData(index).toString()); });
}

void LanguageMenu::showLanguage(const QString& code) {
    const QSignalBlocker quiet(this);
    setCurrentIndex(findData(code)); // a language of none of the entries shows none
}

} // namespace kavenori
