// Holds the shared precompiled header of the tests.
