#pragma once

// Texts people read on a screen or a receipt (a branch's name, code or address): a
// bounded length, no control characters, no marks that reorder the text around them
// (bidi embeddings, overrides and isolates), and at least one visible character.

#include <QString>

#include <optional>

namespace kavenori::backoffice {

enum class DisplayTextFault { TooLong, ControlCharacters, NothingVisible };

// What is wrong with the trimmed text; none when it may be stored.
std::optional<DisplayTextFault> displayTextFault(const QString& text, qsizetype maxLength);
// The same as the end of a message about a field, in French.
std::optional<QString> displayTextProblem(const QString& text, qsizetype maxLength);

} // namespace kavenori::backoffice
