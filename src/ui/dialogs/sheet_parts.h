#pragma once

// The pieces every dialog sheet is made of, so they all look and behave alike.

#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kavenori {

class ModalSheet;

namespace sheet {

QLabel* title(const QString& text, QWidget* parent);
// A field's label above it, which names the field for screen readers (its buddy
// and its accessible name).
QLabel* fieldLabel(const QString& text, QWidget* field);
// A labelled single-line text field added to the layout.
QLineEdit* labelledField(QVBoxLayout* layout, QWidget* parent, const QString& label);
// The most digits an amount (whole dinars) and a quantity field take.
constexpr int amountDigits = 15;
constexpr int quantityDigits = 9;
// A field that keeps only digits (typed or pasted), up to a length, on a numeric keyboard.
QLineEdit* digitsField(QWidget* parent, int maximumLength);
// A labelled drop-down added to the layout, as wide as the sheet; its shown entry
// ends with an ellipsis when too long.
QComboBox* dropDown(QVBoxLayout* layout, QWidget* parent, const QString& label);
// The row of actions at the bottom of the card, on its end side.
QHBoxLayout* actionsRow(QVBoxLayout* layout);
// "Annuler": closes the sheet without an answer.
QPushButton* cancelButton(ModalSheet* sheet, const QString& text);
// The sheet's confirm button, which Enter presses too.
QPushButton* confirmButton(ModalSheet* sheet, const QString& text);

} // namespace sheet
} // namespace kavenori
