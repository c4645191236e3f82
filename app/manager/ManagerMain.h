// The body of the device manager's entry point, callable in process so that
// tests can run it.
#pragma once

// Returns -1 after a normal run or a failed start-up, 0 when the user
// cancels at the duplicate-instance question.
int ManagerMain(int argc, char** argv);
