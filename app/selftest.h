#pragma once

#include <cstdio>

class QQmlApplicationEngine;

// The program's check of itself, run with "--self-test" against a throw-away
// profile.
namespace brevo::selftest
{

// Counts every warning from now on (fonts of the platform plug-in aside) and
// passes each message on to the handler it replaces.
void installMessageHandler();
int warningCount();

// Runs the checks, prints a line each and the verdict to out; 0 when all passed.
int runChecks(const QQmlApplicationEngine& engine, std::FILE* out);

} // namespace brevo::selftest
