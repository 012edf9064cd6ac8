#pragma once

#include <QValidator>

namespace kavenori {

// Keeps only the digits of what is typed or pasted, up to a maximum length: the
// other characters are dropped, not refused.
class DigitsValidator : public QValidator {
    Q_OBJECT
public:
    explicit DigitsValidator(int maximumLength, QObject* parent = nullptr);
    State validate(QString& input, int& position) const override;

private:
    int _maximumLength;
};

} // namespace kavenori
