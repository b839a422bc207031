#pragma once
// Internals shared by the test main and TestSupport.cpp (not for tests).
#include <QUrl>

#include "ScriptedResponder.h"

namespace mxtest::harness {

// Replaces the responder with a fresh one and answers it.
ScriptedResponder& freshResponder();
void recordUrl(const QUrl& url);
void clearUrls();

}  // namespace mxtest::harness
