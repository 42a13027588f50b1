#pragma once
// The private sound server that ./test starts: tests that need it fail when it is missing.

#include <QString>

namespace testsupport {

// The null sink of the test server; its monitor is "<sink>.monitor".
QString testSinkName();

// True when the test server answers.
bool soundServerAvailable();

}  // namespace testsupport
