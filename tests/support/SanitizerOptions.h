// The sanitizers' options of every test binary, and the leaks that are Qt's
// own, for the test mains and for the programs tests start.
#pragma once

namespace tbmtest
{

// Test discovery starts every binary at build time only to list its tests:
// no leak check then. Call with main's arguments before anything else.
void NoteListingOnly(int argc, char** argv);

// LeakSanitizer suppressions, one "leak:<where>" a line: what Qt's headless
// platform keeps until the process ends. A test that starts a Qt program of
// the suite hands these to it (LSAN_OPTIONS=suppressions=<file>).
const char* QtLeakSuppressions();

} // namespace tbmtest
