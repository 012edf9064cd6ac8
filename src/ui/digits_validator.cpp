/*
 * Rewrites the input in place to its first digits and accepts every result, even an empty one.
 */
#include "digits_validator.h"

namespace kavenori {

DigitsValidator::DigitsValidator(int maximumLength, QObject* parent)
    : QValidator(parent), _maximumLength(maximumLength) {}

QValidator::State DigitsValidator::validate(QString& input, int& position) const {
    QString digits;
    int kept = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || digits.size() >= _maximumLength)
            continue;
        digits += c;
        // Only kept characters before the cursor count: "1a2" with the cursor at 2 becomes "12"
        // with the cursor at 1.
        if (i < position)
            ++kept;
    }
    input = digits;
    position = std::min(kept, int(digits.size()));
    return Acceptable;
}

} // namespace kavenori
