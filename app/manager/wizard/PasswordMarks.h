// The check marks of the password rules: grey while a rule is not met, green
// when it is.
#pragma once

class QLabel;

namespace PasswordMarks
{
void Set(QLabel* label, bool met);
} // namespace PasswordMarks
