#include "language_menu.h"

#include "pos_colors.h"

#include "app/kavenori_pos_app_state.h"

#include <QAbstractItemView>
#include <QSignalBlocker>

namespace kavenori {

LanguageMenu::LanguageMenu(const QStringList& names, QWidget* parent) : QComboBox(parent) {
    for (qsizetype i = 0; i < KavenoriPosAppState::supportedLanguages.size(); ++i)
        addItem(names.value(i), KavenoriPosAppState::supportedLanguages.at(i));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit languageChosen(itemData(index).toString()); });
}

void LanguageMenu::showPopup() {
    // The list keeps its own colours whatever the field around it looks like (the
    // header's field is transparent, which would leave the entry under the pointer
    // white on white). It is styled when first opened: asking for it earlier builds
    // the whole pop-up with the screen that shows the field.
    if (!_listStyled) {
        _listStyled = true;
        view()->setStyleSheet(
            QStringLiteral("QAbstractItemView { background: white; color: %1;"
                           " selection-background-color: %2; selection-color: %3;"
                           " outline: none; }")
                .arg(colors::text.name(), colors::paleBlue.name(), colors::primary.name()));
    }
    QComboBox::showPopup();
}

void LanguageMenu::showLanguage(const QString& code) {
    const QSignalBlocker quiet(this);
    setCurrentIndex(findData(code)); // a language of none of the entries shows none
}

} // namespace kavenori
